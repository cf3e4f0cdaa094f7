/*
 * Keeps a renderer light and a visible fan in step with a moving node. queueBatch aims the light
 * and rebuilds the fan in view space each frame, and renderCustom then draws it under identity
 * matrices, so both need the same view. The renderer light's colour, range and cone are set only
 * in loadTexture, while the fan reads them from params each time.
 */
#include "effects/light.h"

#include <cmath>

#include "render/render.h"

namespace {

// Direct3D's numbers for the states the beam sets.
enum : int { light_cmp_less_equal = 4, light_cull_none = 1, light_tss_alphaop = 4, light_top_selectarg1 = 2,
             light_top_selectarg2 = 3 };
// Vertices 0 and 1 are the same point with u 0 and 1, and 2 is the middle of the far end. The two
// triangles meet along the axis at u 0.5 and reach 0 and 1 at the outer edges.
constexpr uint16_t light_beam_indices[6] = {0, 2, 4, 1, 2, 3};

}  // namespace

zrLight::zrLight(const zrVector& offset, const zrLightParams* p, int blend, const char* name, int type)
    : zrParticleSystem(0, offset, blend, name, type) {
    if (p) params = *p;
    loadTexture();
}

zrLight::~zrLight() { deleteLight(); }

void zrLight::deleteLight() {
    // A reloaded or removed light gives its renderer light back: the
    // renderer holds only so many.
    if (lightHandle >= 0 && gfx && gfx->serialNumber() == lightOwner) gfx->deleteLight(lightHandle);
    lightHandle = -1;
}

int zrLight::loadTexture() {
    zrParticleSystem::loadTexture();
    liveCount = 1;
    deleteLight();
    // If castsLight is false or createLight gives a negative handle, the beam is still drawn,
    // without a renderer light.
    if (params.castsLight && gfx) {
        lightHandle = gfx->createLight();
        lightOwner = gfx->serialNumber();
    }
    if (lightHandle >= 0) {
        gfx->setLightDiffuse(lightHandle, int(params.colour));
        gfx->setLightAmbient(lightHandle, 0);
        gfx->setLightSpecular(lightHandle, 0);
        gfx->setLightType(lightHandle, GFX_LIGHT_SPOT);
        gfx->setLightFalloff(lightHandle, 1.0f);
        // The inner cone is nine tenths of the outer, 54 degrees within the default 60, which
        // leaves a soft rim.
        gfx->setLightSpotAngles(lightHandle, 0.9f * params.coneAngle, params.coneAngle);
        gfx->setLightRange(lightHandle, params.range);
        gfx->setLightAttenuation(lightHandle, 1.0f, 0.0f, 0.0f);
        // Placed before it is enabled, so it does not shine from an unset position.
        placeLight();
        gfx->enableLight(lightHandle, true);
    }
    quads.clear();
    particles.clear();
    return 0;
}

// Needs gfx and a live handle, which both callers check. Clearing the translation makes the matrix
// turn the direction without shifting it.
void zrLight::placeLight() {
    zrMatrix turn = baseMatrix;
    turn.clearTranslation();
    zrVector d = turn.transformPoint(params.direction);
    d.w = 1;
    // A light without a direction keeps the one it had.
    if (d.lengthSquared() > 0) {
        d.normalize();
        gfx->setLightDirection(lightHandle, &d);
    }
    zrVector at = getWorldPosition();
    gfx->setLightPosition(lightHandle, &at);
}

// A range of 100 with the default cone gives about 115.5; queueBatch puts half of that on either
// side of the axis.
float zrLight::beamEndWidth() const { return 2.0f * params.range * std::tan(params.coneAngle * 0.5f); }

void zrLight::queueBatch() {
    zrMatrix view;
    if (gfx) gfx->getWVM(&view);
    const zrMatrix toView = view * baseMatrix;  // the node's frame first, then the view
    zrVector p0 = toView.transformPoint(getLocalOffset());
    p0.w = 1;
    zrMatrix turn = toView;
    turn.clearTranslation();
    zrVector d = turn.transformPoint(params.direction);
    d.w = 1;
    // Done before the early returns, because the light must follow the node even when the beam
    // cannot be drawn.
    if (lightHandle >= 0 && gfx && gfx->serialNumber() == lightOwner) placeLight();
    drawable = false;
    if (!(d.lengthSquared() > 0)) return;
    d.normalize();
    // Equal to d x p0, so it is square to the beam and to the line of sight to its origin. It
    // vanishes when the beam's axis passes through the eye. With p0 = (0,0,10) and d = (1,0,0) the
    // side lies along y.
    zrVector w = d.cross(d + p0);
    if (!(w.lengthSquared() > 0)) return;
    w.normalize();
    w *= params.range * std::tan(params.coneAngle * 0.5f);
    const zrVector p1 = p0 + d * params.range;
    const uint32_t c = params.colour;
    beam[0] = {p0.x, p0.y, p0.z, c, 0, 0.5f};
    beam[1] = {p0.x, p0.y, p0.z, c, 1, 0.5f};
    beam[2] = {p1.x, p1.y, p1.z, 0, 0.5f, 0.5f};
    beam[3] = {p1.x - w.x, p1.y - w.y, p1.z, 0, 1, 0.5f};
    beam[4] = {p1.x + w.x, p1.y + w.y, p1.z, 0, 0, 0.5f};
    drawable = true;
}

void zrLight::renderCustom() {
    if (!gfx || !drawable) return;
    gfx->setTexture(texture, 0);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, light_cull_none);
    gfx->pushState(GFX_STATE_ZFUNC, light_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    // The vertices carry their own colour and no normals, so lighting must be off.
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    sfx_current_manager->setBlendStates(blendMode, texture);
    // The beam is in view space already.
    gfx->pushWVM();
    gfx->identityWVM();
    gfx->pushMWM();
    gfx->identityMWM();
    gfx->setTextureStageState(0, light_tss_alphaop, light_top_selectarg2);
    gfx->drawIndexedUP(beam, GFX_VERTEX_DIFFUSE_TEX1, 5, light_beam_indices, 2, GFX_TRIANGLE_LIST);
    gfx->setTextureStageState(0, light_tss_alphaop, light_top_selectarg1);
    // Popped in the reverse order of the pushes; the texture stage is put back by hand above.
    for (int state : {GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND, GFX_STATE_LIGHTING, GFX_STATE_ALPHABLENDENABLE,
                      GFX_STATE_ZFUNC, GFX_STATE_CULLMODE, GFX_STATE_ZWRITEENABLE})
        gfx->popState(state);
    gfx->popMWM();
    gfx->popWVM();
}
