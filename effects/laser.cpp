/*
 * Draws a beam as one quad and its flare as a second, both rebuilt in view space for each frame.
 * update fades the two ends and moves the scroll, queueBatch turns the node's matrices and the
 * current view into vertices, and renderCustom draws them under identity matrices. queueBatch
 * therefore has to run first, under the same view. Reading parameters ends in loadTexture, which
 * revives the beam and restarts its scroll.
 */
#include "effects/laser.h"

#include <algorithm>
#include <cmath>

#include "render/render.h"

float sfx_frame_time = 0;

namespace {

// Direct3D's numbers for the states the beam sets.
enum : int {
    laser_cmp_less_equal = 4, laser_cmp_always = 8, laser_cull_none = 1, laser_tss_alphaop = 4,
    laser_top_selectarg1 = 2, laser_top_selectarg2 = 3, laser_samp_addressu = 1, laser_samp_addressv = 2,
    laser_address_wrap = 1, laser_address_clamp = 3,
};
constexpr uint16_t laser_quad_indices[6] = {0, 1, 2, 0, 2, 3};

using laser_field = sfx_key<zrLaserParams>;
// Reading and writing share this table, so changing a key's spelling changes both. The end point
// is not in it: readParameters and writeParameters handle it through Length.
const laser_field laser_keys[] = {
    {"EndAlpha", &zrLaserParams::endAlpha},
    {"StartALpha", &zrLaserParams::startAlpha},
    {"Thickness", &zrLaserParams::thickness},
    {"StartAlphaSpeed", &zrLaserParams::startAlphaSpeed},
    {"EndAlphaSpeed", &zrLaserParams::endAlphaSpeed},
    {"Tiling", &zrLaserParams::tiling},
    {"ScrollSpeed", &zrLaserParams::scrollSpeed},
    {"FlareTexture", nullptr, nullptr, nullptr, &zrLaserParams::flareTexture},
    {"FadeFlare", nullptr, nullptr, &zrLaserParams::fadeFlare},
    {"FlareSize", &zrLaserParams::flareSize},
};

// The same byte goes into all four channels, so a fading end loses colour as well as alpha and
// also dims under additive blending: 128 gives 0x80808080.
uint32_t laser_grey(float alpha) {
    const uint32_t c = uint32_t(std::clamp(sfx_round(alpha), 0, 255));
    return c << 24 | c << 16 | c << 8 | c;
}

}  // namespace

zrLaser::zrLaser(const zrVector& position, const zrLaserParams* p, int blend, const char* name, int type)
    : zrParticleSystem(0, position, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

zrLaser::~zrLaser() {
    if (flareTexture >= 0 && gfx) gfx->releaseTexture(flareTexture);
}

// Can be called again on a live beam: the old flare is released before the new one is loaded, and
// -1 stands for no flare. The alphas in params are left as they are.
int zrLaser::loadTexture() {
    zrParticleSystem::loadTexture();
    liveCount = 1;
    scroll = 0;
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Set once here, in the corner order of queueBatch, which rewrites only the flare's positions
    // and colour.
    for (int k = 0; k < 4; ++k) flare[k].u = uv[k][0], flare[k].v = uv[k][1];
    if (flareTexture >= 0 && gfx) gfx->releaseTexture(flareTexture);
    flareTexture = -1;
    if (!params.flareTexture.empty() && gfx) flareTexture = gfx->loadTexture(params.flareTexture.c_str(), 0, 0, 0, 0);
    particles.clear();
    quads.clear();
    return 0;
}

bool zrLaser::update() {
    const float dt = sfx_frame_time;
    params.startAlpha = std::clamp(params.startAlpha - params.startAlphaSpeed * dt, 0.0f, 255.0f);
    params.endAlpha = std::clamp(params.endAlpha - params.endAlphaSpeed * dt, 0.0f, 255.0f);
    scroll += params.scrollSpeed * dt;
    if (params.startAlpha <= 0 && params.endAlpha <= 0) liveCount = 0;
    return liveCount > 0;
}

void zrLaser::queueBatch() {
    zrMatrix view;
    if (gfx) gfx->getWVM(&view);
    const zrVector s = view.transformPoint(worldPosition);
    zrVector end = baseMatrix.transformPoint(params.endPoint);
    end.w = 1;
    const zrVector e = view.transformPoint(end);
    // The eye is the origin of view space, so e is also the line of sight to the end, and d x e is
    // square to both. With s = (0,0,10) and e = (10,0,10) it is (0,-100,0), which a thickness of 2
    // turns into 2 units on either side.
    zrVector d = e - s, w = d.cross(e);
    drawable = d.lengthSquared() > 0 && w.lengthSquared() > 0;
    if (!drawable) return;
    d.normalize();
    w = d.cross(e);
    w.normalize();
    w *= params.thickness;
    zrVector toEye = s;
    // Near 1 when the beam runs from its start straight at the eye, negative when it runs away. A
    // start exactly at the eye has no direction to it and counts as 0.
    const float cosine = toEye.lengthSquared() > 0 ? (toEye.normalize(), -toEye.dot(d)) : 0.0f;
    float as = params.startAlpha, ae = params.endAlpha;
    // Seen almost end-on, the flat quad would show, so it fades out over the last 14 degrees or
    // so: the factor is 1 at 0.97, 0.5 at 0.985 and 0 at 1.
    if (cosine > 0.97f) {
        const float fade = 1 - (cosine - 0.97f) / (1 - 0.97f);
        as *= fade, ae *= fade;
    }
    const uint32_t cs = laser_grey(as), ce = laser_grey(ae);
    // The 0.01 insets keep the coordinates off the texture's exact edges: tiling 10 with no scroll
    // runs from 0.01 to 9.99.
    const float far = params.tiling + scroll - 0.01f, near = scroll + 0.01f;
    beam[0] = {e.x - w.x, e.y - w.y, e.z, ce, 0.01f, far};
    beam[1] = {e.x + w.x, e.y + w.y, e.z, ce, 0.99f, far};
    beam[2] = {s.x + w.x, s.y + w.y, s.z, cs, 0.99f, near};
    beam[3] = {s.x - w.x, s.y - w.y, s.z, cs, 0.01f, near};
    if (flareTexture < 0) return;
    // With fadeFlare the brightness follows the angle directly, 0.5 giving 127.5. Otherwise only
    // the sign counts and the flare ramps by 1000 a second, full in about a quarter of a second; a
    // second call in one frame would double that step.
    if (params.fadeFlare)
        flareBrightness = std::max(cosine, 0.0f) * 255.0f;
    else
        flareBrightness = std::clamp(flareBrightness + (cosine > 0 ? 1000.0f : -1000.0f) * sfx_frame_time, 0.0f,
                                     255.0f);
    static const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const float size = params.flareSize * params.thickness;
    const uint32_t colour = uint32_t(sfx_round(flareBrightness)) << 24 | 0x00FFFFFFu;
    for (int k = 0; k < 4; ++k) {
        flare[k].x = s.x + corner[k][0] * size;
        flare[k].y = s.y + corner[k][1] * size;
        flare[k].z = s.z;
        flare[k].colour = colour;
    }
}

void zrLaser::renderCustom() {
    if (!gfx || !gfx->isD3D() || !drawable) return;
    gfx->setTexture(texture, 0);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, laser_cull_none);
    gfx->pushState(GFX_STATE_ZFUNC, laser_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    if (sfx_current_manager->device) sfx_current_manager->device->set_alpha_test(false);
    // Pushed before setBlendStates picks the factors, so that the pops at the end bring back the
    // caller's.
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    sfx_current_manager->setBlendStates(blendMode, texture);
    // The quads are in view space already.
    gfx->pushWVM();
    gfx->identityWVM();
    gfx->pushMWM();
    gfx->identityMWM();
    gfx->drawIndexedUP(beam, GFX_VERTEX_DIFFUSE_TEX1, 4, laser_quad_indices, 2, GFX_TRIANGLE_LIST);
    if (flareTexture >= 0) {
        gfx->setSamplerState(0, laser_samp_addressu, laser_address_clamp);
        gfx->setSamplerState(0, laser_samp_addressv, laser_address_clamp);
        // The flare ignores depth, so nearer geometry does not cut into it. The pop of ZFUNC below
        // undoes this too.
        gfx->setState(GFX_STATE_ZFUNC, laser_cmp_always);
        gfx->flushStates();
        gfx->setTexture(flareTexture, 0);
        gfx->setTextureStageState(0, laser_tss_alphaop, laser_top_selectarg2);
        gfx->drawIndexedUP(flare, GFX_VERTEX_DIFFUSE_TEX1, 4, laser_quad_indices, 2, GFX_TRIANGLE_LIST);
        gfx->setSamplerState(0, laser_samp_addressu, laser_address_wrap);
        gfx->setSamplerState(0, laser_samp_addressv, laser_address_wrap);
    }
    gfx->setTextureStageState(0, laser_tss_alphaop, laser_top_selectarg1);
    for (int state : {GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZFUNC,
                      GFX_STATE_CULLMODE, GFX_STATE_ZWRITEENABLE})
        gfx->popState(state);
    gfx->popMWM();
    gfx->popWVM();
}

// Without a section it returns -1 with params already at their defaults, the end point and the
// loaded textures kept.
int zrLaser::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "Laser", mod);
    if (!section) return -1;
    clearParticles();
    if (flareTexture >= 0 && gfx) gfx->releaseTexture(flareTexture);
    flareTexture = -1;
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, laser_keys);
    zrLaserParams& p = params;
    float length = 0;
    // Length moves the end along its present direction from localOffset: an end 50 away with a
    // length of 100 moves to twice the distance.
    if (getFloat(section, "Length", length)) {
        zrVector along = p.endPoint - localOffset;
        // A beam without a direction keeps its end where it is.
        if (along.lengthSquared() > 0) {
            along.normalize();
            p.endPoint = localOffset + along * length;
        }
    }
    loadTexture();
    return 0;
}

int zrLaser::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "Laser", mod);
    zrParticleSystem::writeParameters(model, mod);
    setString(section, "Texture", textureName.c_str());
    sfx_write_keys(section, params, laser_keys);
    const zrLaserParams& p = params;
    setFloat(section, "Length", (p.endPoint - localOffset).length());
    return 0;
}
