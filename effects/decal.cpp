/*
 * Ages, fades and draws one textured square. loadTexture() restarts it: it births the single
 * particle, works out the plane's two unit axes and loads the picture series. After that, update()
 * turns the particle's age into an alpha and a frame, queueBatch() turns the alpha and axes into
 * four vertices, and renderCustom() draws those, so they belong in that order. A listed decal gets
 * its vertices too, but leaves the drawing to its owner.
 */
#include "effects/decal.h"

#include <algorithm>
#include <cmath>

#include "render/render.h"

namespace {

// Direct3D's numbers for the states the decal sets.
enum : int {
    decal_cmp_less_equal = 4, decal_cull_none = 1, decal_tss_alphaop = 4, decal_top_selectarg1 = 2,
    decal_samp_addressu = 1, decal_samp_addressv = 2, decal_address_wrap = 1, decal_address_clamp = 3,
};
constexpr uint16_t decal_indices[6] = {0, 1, 2, 0, 2, 3};
constexpr int decal_type = 17;

float decal_now() { return float(sfx_effect_clock()) * 0.001f; }

}  // namespace

zrDecal::zrDecal(const zrDecalParams* p, int blend, const char* frameName)
    : zrParticleSystem(1, zrVector(0, 0, 0), blend, nullptr, decal_type) {
    // Set before loadTexture(), which reads it to decide whether there is a series to load.
    textureName = frameName ? frameName : "";
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

zrDecal::~zrDecal() { zrDecal::clearParticles(); }

int zrDecal::loadTexture() {
    updatePosition();
    texture = -1;
    // Sized before the birth: a pool a re-tune emptied gets its one square back.
    particles.resize(1);
    quads.resize(1);
    respawnAll();
    // Stamped after the respawn, because initParticle() writes a birth time of 0, which would make
    // the decal as old as the clock.
    particles[0].birthTime = decal_now();
    liveCount = 1;
    uAxis = params.pointU - params.centre;
    vAxis = params.pointV - params.centre;
    const zrVector n = uAxis.cross(vAxis);
    // Squares the second axis to the first while staying in the plane. With centre 0, U (0,0,1)
    // and V (1,0,1), n is (0,1,0) and V becomes (1,0,0). Points in a line give a zero n and so a
    // zero V, which must not be normalized.
    vAxis = n.cross(uAxis);
    hasSquare = uAxis.lengthSquared() > 0 && vAxis.lengthSquared() > 0;
    if (hasSquare) uAxis.normalize(), vAxis.normalize();
    setLocalOffset(params.centre);
    updatePosition();
    frames.reset();
    animated = !textureName.empty();
    if (animated) {
        frames = std::make_unique<FrameSequence>();
        frames->load(textureName.c_str(), decal_max_frames);
    }
    return 0;
}

void zrDecal::clearParticles() {
    if (animated) {
        frames.reset();
        animated = false;
    }
    // The list must still exist whenever the decal is cleared or destroyed.
    if (params.listed && params.ownerList) {
        std::vector<zrDecal*>& list = *params.ownerList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    zrParticleSystem::clearParticles();
}

void zrDecal::initParticle(zrParticle& p) {
    p.flags |= 1;
    p.birthTime = 0;
    p.colour = 0xFFFFFFFFu;
    p.alpha = 255;
    p.spawnPoint = params.centre;
    p.size = params.size;
}

bool zrDecal::update() {
    if (particles.empty()) return false;
    zrParticle& p = particles[0];
    const float age = decal_now() - p.birthTime;
    float a = 255;
    if (age > params.holdTime) {
        const float t = age - params.holdTime;
        // With a hold and a fade of 10 s, age 15 gives t = 5 and alpha 127.5. A fadeTime of 0
        // returns here, before the division below.
        if (t > params.fadeTime) {
            p.flags &= ~1u;
            return false;
        }
        a = (params.fadeTime - t) * 255 / params.fadeTime;
    }
    p.alpha = a;
    if (a == 0) {
        p.flags &= ~1u;
        return false;
    }
    if (animated && frames) texture = frames->frameAt(int(age * params.frameRate), params.loopFrames);
    return true;
}

void zrDecal::queueBatch() {
    quads.resize(particles.size());
    if (particles.empty() || !(particles[0].flags & 1) || !hasSquare) return;
    const zrVector c = getLocalOffset();
    const float s = params.size;
    const uint32_t k = uint32_t(sfx_round(particles[0].alpha)) << 24 | 0x00FFFFFFu;
    const zrVector sum = (uAxis + vAxis) * s, diff = (uAxis - vAxis) * s;
    // The corners go round the square, so the two triangles share the diagonal from 0 to 2. The
    // axes have length 1, so a size of 10 gives an edge of 20.
    const zrVector corner[4] = {c + sum, c + diff, c - sum, c - diff};
    static const float uv[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        vertices[i] = {corner[i].x, corner[i].y, corner[i].z, k, uv[i][0], uv[i][1]};
}

void zrDecal::renderCustom() {
    if (params.listed || !hasSquare || !gfx || !gfx->isD3D()) return;
    if (particles.empty() || !(particles[0].flags & 1)) return;
    gfx->pushMWM();
    gfx->setMWM(&baseMatrix);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, decal_cull_none);
    gfx->pushState(GFX_STATE_ZFUNC, decal_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    if (sfx_current_manager->device) sfx_current_manager->device->set_alpha_test(false);
    // Clamped, so that the picture's edge does not bleed in from the other side.
    gfx->setSamplerState(0, decal_samp_addressu, decal_address_clamp);
    gfx->setSamplerState(0, decal_samp_addressv, decal_address_clamp);
    gfx->setTexture(texture, 0);
    sfx_current_manager->setBlendStates(blendMode, texture);
    gfx->flushStates();
    gfx->drawIndexedUP(vertices, GFX_VERTEX_DIFFUSE_TEX1, 4, decal_indices, 2, GFX_TRIANGLE_LIST);
    // The alpha operation and the addressing were not pushed, so fixed values are set here instead
    // of popping earlier ones.
    gfx->setTextureStageState(0, decal_tss_alphaop, decal_top_selectarg1);
    gfx->setSamplerState(0, decal_samp_addressu, decal_address_wrap);
    gfx->setSamplerState(0, decal_samp_addressv, decal_address_wrap);
    gfx->popMWM();
    for (int state : {GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZFUNC,
                      GFX_STATE_CULLMODE, GFX_STATE_ZWRITEENABLE})
        gfx->popState(state);
}
