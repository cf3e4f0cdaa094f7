/*
 * Draws an ellipsoid as a blended triangle strip with two separate glows, one over the whole
 * surface and one around the latest hit. loadTexture builds the mesh and resets the animation,
 * update moves both glows and the texture by the effect clock, and addHit restarts the glow and
 * writes the hit's shape into the vertex alphas. renderCustom passes the two levels to a pixel
 * shader that combines them with those alphas. Rebuilding the mesh discards the shape of the last
 * hit, so parameters are read before it.
 */
#include "effects/shield.h"

#include <algorithm>
#include <cmath>

int g_shield_pixel_shader = GFX_NONE;
// Colour comes straight from the texture. Alpha is vertex alpha times the hit level in c0.b plus
// the surface level in c0.a, saturated: 0.5 * 0.4 + 0.2 gives 0.4.
const char* const shield_pixel_shader_text = "ps.1.1 tex t0 mov r0.rgb, t0 +mad_sat r0.a, v0.a, c0.b, c0.a ";

namespace {

// Direct3D's numbers for the states the shield sets.
enum : int {
    shield_blend_one = 2, shield_blend_src_alpha = 5, shield_cmp_less_equal = 4, shield_cull_none = 1,
    shield_cull_ccw = 3, shield_tss_colorop = 1, shield_tss_alphaop = 4, shield_tss_texcoordindex = 11,
    shield_tss_transform_flags = 24, shield_ttff_count2 = 2, shield_ttff_disable = 0, shield_top_selectarg1 = 2,
    shield_top_modulate = 4, shield_samp_addressu = 1, shield_samp_addressv = 2, shield_address_wrap = 1,
};
constexpr float shield_two_pi = 6.2831853f;

// The device serial the shader was made on: a new device makes its own.
uint64_t shield_shader_serial = 0;

void shield_make_pixel_shader() {
    if (!gfx) return;
    const gpu::device* d = shader_device();
    const uint64_t serial = d ? d->serial() : 0;
    // The shader is shared by all shields and kept while the serial is the same. While the handle
    // is still GFX_NONE, each call tries again.
    if (g_shield_pixel_shader != GFX_NONE && serial == shield_shader_serial) return;
    g_shield_pixel_shader = gfx->createPixelShader(shield_pixel_shader_text, -1);
    shield_shader_serial = serial;
}

}  // namespace

zrShield::zrShield(const zrVector& position, const zrShieldParams* p, int blend, const char* name, int type)
    : zrParticleSystem(0, position, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

// Rings run from the +y pole to the -y pole, and each has one vertex more than slices, the last
// lying on the first. With 16 slices and 8 rings that makes 17 * 9 = 153 vertices and 2 * 16 * 8 =
// 256 indices.
void zrShield::buildSphere(const zrVector& c, const zrVector& s, int slices, int rings, float radius) {
    // 16-bit indices: at most 256 x 256 vertices.
    const int a = std::clamp(slices, 1, 255), b = std::clamp(rings, 1, 255);
    meshVertices.assign(size_t(a + 1) * size_t(b + 1), zrSpriteVertex{});
    meshIndices.clear();
    meshIndices.reserve(size_t(2 * a * b));
    const float dTheta = shield_two_pi / float(a), dPhi = 3.14159265f / float(b);
    for (int i = 0; i <= b; ++i)
        for (int j = 0; j <= a; ++j) {
            const float phi = float(i) * dPhi, theta = float(j) * dTheta, rho = radius * std::sin(phi);
            zrVector p(std::cos(theta) * rho * s.x, radius * std::cos(phi) * s.y, std::sin(theta) * rho * s.z);
            zrSpriteVertex& v = meshVertices[size_t(i * (a + 1) + j)];
            v.x = c.x + p.x, v.y = c.y + p.y, v.z = c.z + p.z;
            v.colour = 0xFFFFFFFFu;
            // The position is stored before this, because p now becomes a direction. Its x and z
            // serve as texture coordinates, which projects the pattern along y: (0, 0) at the
            // poles, length 1 at the equator.
            if (p.lengthSquared() > 0) p.normalize();
            v.u = p.x, v.v = p.z;
        }
    // One strip covers all rings. With 4 slices, ring 0 gives 0,5,1,6,2,7,3,8 and ring 1 starts
    // with 5,10. Vertex 5 lies where the closing vertex 9 does, so the triangles 3,8,5 and 8,5,10
    // close the seam, one in each ring, and no restart is needed.
    for (int i = 0; i < b; ++i)
        for (int j = 0; j < a; ++j) {
            meshIndices.push_back(uint16_t(i * (a + 1) + j));
            meshIndices.push_back(uint16_t(i * (a + 1) + j + a + 1));
        }
}

int zrShield::loadTexture() {
    liveCount = 1;
    shieldAlpha = hitAlpha = 0;
    buildSphere(getLocalOffset(), params.scale, params.slices, params.rings, params.radius);
    // All ones means "no tick yet", which makes the first update take no time.
    lastTick = 0xFFFFFFFFu;
    falling = false;
    // The pulse stays inside 0..255.
    if (params.alphaStart + params.alphaRange > 255)
        params.alphaRange = 254.99f - params.alphaStart;
    else if (params.alphaStart - params.alphaRange < 0)
        params.alphaRange = params.alphaStart - 0.01f;
    texAngle = texOffset = 0;
    shield_make_pixel_shader();
    zrSparksParams& sparks = params.sparks;
    // The sparks follow the shield's size, replacing what the parameters held: a radius of 50
    // gives speed 5 and size 2.
    sparks.birthRate = 200, sparks.speed = params.radius * 0.1f, sparks.size = params.radius * 0.04f;
    sparks.useDirection = false, sparks.alwaysAlive = false, sparks.decaySpeed = 500;
    return zrParticleSystem::loadTexture();
}

bool zrShield::update() {
    const uint32_t now = sfx_effect_clock();
    if (lastTick == 0xFFFFFFFFu) lastTick = now;
    const float dt = float(now - lastTick) * 0.001f;
    lastTick = now;
    const float d = params.alphaSpeed * dt;
    if (params.pulse) {
        const float top = params.alphaStart + params.alphaRange, bottom = params.alphaStart - params.alphaRange;
        shieldAlpha += falling ? -d : d;
        if (shieldAlpha > top) {
            // The overshoot is reflected, not cut off: with a top of 200, a level of 203 becomes
            // 197 and starts falling. This keeps the pulse's timing independent of the frame rate.
            shieldAlpha = 2 * top - shieldAlpha;
            falling = !falling;
        } else if (shieldAlpha < bottom) {
            shieldAlpha = 2 * bottom - shieldAlpha;
            falling = !falling;
        }
    } else {
        // Without the pulse the surface glow only fades; addHit is what raises it again.
        shieldAlpha = std::clamp(shieldAlpha - d, 0.0f, 255.0f);
    }
    if (hitAlpha > 0) hitAlpha -= params.decalAlphaSpeed * dt;
    texAngle += params.texRotSpeed * dt;
    texOffset += params.texMovSpeed * dt;
    // Taking off a full turn leaves sine and cosine the same and keeps the angle small enough to
    // stay precise.
    if (texAngle > shield_two_pi) texAngle -= shield_two_pi;
    return true;
}

// The point must be in the mesh's own space, since only the local offset is taken off and no
// matrix is applied. An unknown mode returns before anything changes.
void zrShield::addHit(const zrVector& point, float spread, int mode) {
    if (mode != 0 && mode != 1) return;
    // Measured from the mesh's centre, where the ellipsoid is.
    const zrVector c = getLocalOffset();
    zrVector p = point - c;
    if (mode == 0) {
        const zrVector& s = params.scale;
        float sum = 0;
        for (auto [v, k] : {std::pair{p.x, s.x}, std::pair{p.y, s.y}, std::pair{p.z, s.z}})
            if (k != 0) sum += v * v / (k * k);
        if (sum > 0) p = p * std::sqrt(params.radius * params.radius / sum);
    }
    hitAlpha = params.decalAlphaStart;
    // A pulsing shield keeps its own level, so a hit does not make the pulse jump.
    if (!params.pulse) shieldAlpha = params.alphaStart;
    // A hit at the very centre has no side: it restarts the glow only.
    const bool sided = p.lengthSquared() > 0;
    if (sided) p.normalize();
    // All vertices are rewritten, so a new hit replaces the shape of the one before.
    for (zrSpriteVertex& v : meshVertices) {
        float g = 0;
        if (sided) {
            zrVector m(v.x - c.x, v.y - c.y, v.z - c.z);
            if (m.lengthSquared() > 0) m.normalize();
            // The glow falls from 255 in the hit's direction to 0 where the cosine reaches 1 -
            // spread. With spread 0.5 a cosine of 0.75 gives 255 * 0.25 / 0.5 = 127.5, stored as
            // 127. A spread above 1 lights the whole mesh evenly.
            g = spread > 1 ? 255.0f : spread > 0 ? 255.0f * (m.dot(p) - (1 - spread)) / spread : 0.0f;
        }
        if (g <= 0)
            v.colour = 0;
        else
            v.colour = (v.colour & 0x00FFFFFFu) | uint32_t(std::min(g, 255.0f)) << 24;
    }
}

void zrShield::renderCustom() {
    if (!gfx || !gfx->isD3D()) return;
    if (shieldAlpha <= 0 && hitAlpha <= 0) return;
    // A strip of n indices has n - 2 triangles and the last is not drawn, so the call below passes
    // n - 3. Fewer than 4 indices would ask for none; a mesh of 1 slice and 1 ring has 2.
    if (meshIndices.size() < 4) return;
    gfx->pushMWM();
    gfx->setMWM(&baseMatrix);
    // Depth is tested but not written, so the translucent surface does not hide what is drawn
    // behind it later.
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, params.cullBack ? shield_cull_ccw : shield_cull_none);
    gfx->setTexture(texture, 0);
    gfx->pushState(GFX_STATE_ZFUNC, shield_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    // The shield is added to the picture by its alpha and can only brighten it.
    gfx->pushState(GFX_STATE_DESTBLEND, shield_blend_one);
    gfx->pushState(GFX_STATE_SRCBLEND, shield_blend_src_alpha);
    gfx->setSamplerState(0, shield_samp_addressu, shield_address_wrap);
    gfx->setSamplerState(0, shield_samp_addressv, shield_address_wrap);
    // The pattern turns by the angle, then slides by the offset along u and v.
    zrMatrix turn, slide;
    const float c = std::cos(texAngle), s = std::sin(texAngle);
    turn.m[0] = c, turn.m[1] = s, turn.m[4] = -s, turn.m[5] = c;
    // Direct3D extends a two-part coordinate to (u, v, 1), so the slide belongs in the third row
    // and not the fourth. At angle 0 an offset of 0.25 moves u from 0.5 to 0.75.
    slide.m[8] = slide.m[9] = texOffset;
    const zrMatrix textureMatrix = slide * turn;  // the turn first
    gfx->setTextureStageState(0, shield_tss_transform_flags, shield_ttff_count2);
    if (sfx_current_manager->device) sfx_current_manager->device->set_texture_transform(0, &textureMatrix);
    // Levels of 0 to 255 become the shader's 0 to 1. Only the last two parts are read there, the
    // hit level as blue and the surface level as alpha.
    const float c0[4] = {1.0f, 1.0f, hitAlpha / 255.0f, shieldAlpha / 255.0f};
    gfx->setPixelShader(g_shield_pixel_shader);
    gfx->setPixelShaderConstants(0, c0, 1);
    gfx->setTextureStageState(0, shield_tss_texcoordindex, 0);
    // The strip's last triangle lies at the bottom pole, where its corners meet: not drawn.
    gfx->drawIndexedUP(meshVertices.data(), GFX_VERTEX_DIFFUSE_TEX1, int(meshVertices.size()), meshIndices.data(),
                       int(meshIndices.size()) - 3, GFX_TRIANGLE_STRIP);
    // The shader, stage and sampler settings were not pushed, so they are set back by hand for the
    // drawing that follows.
    gfx->setPixelShader(-1);
    gfx->setTextureStageState(0, shield_tss_transform_flags, shield_ttff_disable);
    gfx->setSamplerState(0, shield_samp_addressu, shield_address_wrap);
    gfx->setSamplerState(0, shield_samp_addressv, shield_address_wrap);
    gfx->setTextureStageState(0, shield_tss_alphaop, shield_top_selectarg1);
    gfx->setTextureStageState(0, shield_tss_colorop, shield_top_modulate);
    // Pops each state pushed above once; a push added there needs its entry here.
    for (int st : {GFX_STATE_ZWRITEENABLE, GFX_STATE_CULLMODE, GFX_STATE_ZFUNC, GFX_STATE_ALPHABLENDENABLE,
                   GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND})
        gfx->popState(st);
    gfx->popMWM();
}

namespace {

using shield_field = sfx_key<zrShieldParams>;
const shield_field shield_keys[] = {
    {"AlphaStart", &zrShieldParams::alphaStart},
    {"AlphaSpeed", &zrShieldParams::alphaSpeed},
    {"AlphaRange", &zrShieldParams::alphaRange},
    {"DecalAlphaSpeed", &zrShieldParams::decalAlphaSpeed},
    {"DecalAlphaStart", &zrShieldParams::decalAlphaStart},
    {"TexRotSpeed", &zrShieldParams::texRotSpeed},
    {"TexMovSpeed", &zrShieldParams::texMovSpeed},
};

}  // namespace

// The parameters are not reset here, so the caller sets defaults first. Without a section they
// stay untouched and the answer is false.
bool shield_tunables(zrShieldParams& params, const char* model, const char* mod) {
    const sfxMod* section = zrSFXBase::findMod(model, "Shield", mod);
    if (section) sfx_read_keys(section, params, shield_keys);
    return section != nullptr;
}

int zrShield::readParameters(const char* model, const char* mod) {
    // The reset comes before the lookup, so a missing section returns -1 with default parameters
    // but the old mesh.
    params.setDefaults();
    const sfxMod* section = findMod(model, "Shield", mod);
    if (!section) return -1;
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, shield_keys);
    // Comes last because the mesh, the pulse's range and the spark sizes are all derived from the
    // parameters.
    loadTexture();
    return 0;
}
