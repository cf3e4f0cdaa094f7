// The lightning bolt of a node: a jagged line between two mesh positions
// built by random midpoint displacement, wobbling every frame, smoothed and
// drawn as a thin additive ribbon; after a random lifetime it jumps on from
// its end to a new position. Packed mesh positions are unpacked first.
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"
#include "render/gfx.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/model/node_effects.h"
#include "render/model/tag_effects.h"
#include "render/services.h"
#include "render/shader/gfx_shader.h"

namespace {

constexpr int bolt_last = 20;
constexpr int bolt_cull_none = 1, bolt_blend_one = 2;

// rand() / (32767 / n + 1): 0 to n - 1 (0 when n is below 1 or above 32766).
int bolt_random(int n) {
    if (n < 1 || n > 32766) return 0;
    return crt::rand() / (crt::rand_max / n + 1);
}

zrVector bolt_unit(zrVector v) {
    if (v.length() > 0) v.normalize();
    return v;
}

void displace(zrVector* p, int a, int b) {
    if (b - a < 4) return;
    const zrVector d = bolt_unit(p[b] - p[a]);
    const zrVector o = bolt_unit(zrVector{0, 0, 1}.cross(d)) * (float(bolt_random(15)) / 15.0f * 5.0f);
    int m = (a + b) / 2;
    m -= m % 2;
    p[m] = (p[a] + p[b]) * 0.5f + o;
    displace(p, a, m);
    displace(p, m, b);
}

zrVector catmull_rom(const zrVector& before, const zrVector& p1, const zrVector& p2, const zrVector& after) {
    const zrVector m1 = (p2 - before) * 0.5f, m2 = (after - p1) * 0.5f;
    const float s = 0.15f, s2 = s * s, s3 = s2 * s;
    return p1 * (2 * s3 - 3 * s2 + 1) + m1 * (s3 - 2 * s2 + s) + p2 * (-2 * s3 + 3 * s2) + m2 * (s3 - s2);
}

struct ribbon_vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ribbon_vertex) == 24);

bool named_turret(const std::string& name) {
    static const char turret[] = "turret";
    if (name.size() < 6) return false;
    for (int i = 0; i < 6; ++i)
        if (std::tolower(static_cast<unsigned char>(name[size_t(i)])) != turret[i]) return false;
    return true;
}

}  // namespace

void zrModel::drawLightning() {
    if (!mesh || mesh->vertexCount <= 0 || named_turret(mesh->name) || !gfx) return;
    zrVector* p = boltPoints;
    // 1. A new bolt from the old one's end.
    if (boltState[0] == -1) {
        boltState[1] = boltState[1] == -1 ? bolt_random(mesh->vertexCount) : boltState[2];
        boltState[2] = bolt_random(mesh->vertexCount);
        boltState[0] = bolt_random(10) * 50 + 300;
        p[0] = mesh->position(boltState[1]);
        p[bolt_last] = mesh->position(boltState[2]);
        displace(p, 0, bolt_last);
    }
    // 2. The wobble; the changes add up from frame to frame.
    const uint32_t now = node_effect_clock();
    const float since = float(int32_t(now - uint32_t(boltStart)));
    for (int i = 1; i <= 9; ++i) {
        const int k = 2 * i;
        const zrVector d = bolt_unit(p[k + 2] - p[k]);
        const zrVector s = bolt_unit(zrVector{0, 1, 0}.cross(d)) * 2.0f;
        const float theta = 10.0f * float(i) + since;
        p[k].x += std::sin(theta) * s.x;
        p[k].y += 5 * std::cos(theta) * s.y;
        p[k].z += std::cos(theta) * s.z;
    }
    // 3. The odd points: a step along the curve through the even ones.
    for (int k = 1; k < bolt_last; k += 2) p[k] = p[k - 1];
    for (int t = 3; t <= 17; t += 2) p[t] = catmull_rom(p[t - 2], p[t - 1], p[t + 1], p[t + 2]);
    // 4. The ribbon in view space.
    const zrMatrix v = gfx_model_view();
    ribbon_vertex ribbon[44];
    for (int k = 0; k < 22; ++k) {
        const zrVector q = p[k].transformed(v);
        const float tv = (k % 2) ? 1.0f : 0.0f;
        ribbon[2 * k] = {q.x - 2, q.y - 2, q.z, 0, 0, tv};
        ribbon[2 * k + 1] = {q.x + 2, q.y + 2, q.z, 0, 1, tv};
    }
    // 5.-7. An additive strip with the bolt texture.
    gfx->setPixelShader(-1);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_CURRENT);
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    gfx->setTextureStageState(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
    gfx->pushMWM();
    gfx->pushWVM();
    gfx->identityWVM();
    gfx->identityMWM();
    gfx->pushState(GFX_STATE_CULLMODE, bolt_cull_none);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, bolt_blend_one);
    gfx->pushState(GFX_STATE_DESTBLEND, bolt_blend_one);
    if (gpu::device* d = shader_device()) d->set_texture(0, gpu::surface_id(render_import.boltTexture ? render_import.boltTexture() : 0));
    const unsigned format = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | (1u << gpu::FVF_TEXCOUNT_SHIFT);
    gfx->drawPrimitivesUP(ribbon, 40, sizeof(ribbon_vertex), int(format), GFX_TRIANGLE_STRIP);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popMWM();
    gfx->popWVM();
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    // 8. A spent bolt makes way for the next, from its end.
    if (int32_t(now - uint32_t(boltStart)) >= boltState[0]) {
        boltStart = int32_t(now);
        boltState[0] = -1;
    }
}

void lightning_pass(zrModel* node) {
    if (node) node->drawLightning();
}
