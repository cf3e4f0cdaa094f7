/*
 * Draws one frame of a planet surface by running a table of replaceable steps in a fixed order.
 * The terrain follows the view first, and nothing is drawn if that fails. The back buffer then
 * serves twice as scratch space, for the water's refraction and reflection textures, and is
 * cleared after each copy before the visible frame is built up in it. Matrix p holds only the
 * view's turn and serves the sky dome and the gas layers; q adds the eye's place and serves what
 * stands on the ground. The steps share the device's states, so each one depends on what was set
 * before it and every push needs its pop.
 */
#include "scene/surface_pass.h"

#include "core/core.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/backdrop.h"
#include "scene/camera.h"
#include "scene/effects_pass.h"
#include "scene/frame2d.h"
#include "scene/projection.h"
#include "scene/region_scene.h"
#include "scene/scene_services.h"
#include "scene/shapes.h"
#include "scene/weather.h"
#include "terrain/terrain.h"
#include "world/world.h"

zrMatrix surface_view_matrix;
uint8_t night_vision_on = 0;

namespace {

// Direct3D's numbers, as the state cache keeps them.
constexpr int sp_blend_one = 2, sp_blend_zero = 1;
constexpr int sp_cull_none = 1, sp_cull_cw = 2, sp_cull_ccw = 3;
constexpr int sp_zfunc_lessequal = 4;

// The terrain follows the view: its planet, its camera and the eye kept
// above its ground (the frame's anchor, origin and camera move with a
// raised eye); then the engine's own update around it.
int follow_view(region* r, const obj_transform& camera) {
    planet_view view;
    view.focus = camera_anchor;
    view.eye_offset = camera_eye_offset;
    view.origin = render_origin;
    if (!planet_surface_update(r, camera, false, true, view)) return 0;
    // A raised eye changes the frame's own anchor and origin. The camera origin is worked out from
    // both, so they must be stored first.
    if (view.raised) {
        camera_anchor = view.focus;
        render_origin = view.origin;
        camera_frame.origin = obj_transform_rotate(
            vec3d_add(vec3d_sub(camera_eye_offset, camera_anchor), render_origin), camera_frame);
    }
    return 1;
}

void draw_sky_dome() { ded2DrawSkyDome(); }

void draw_objects(region* r, const obj_transform& camera, bool& pending) {
    // This step can run twice in a frame, for the reflection and for the visible picture, and
    // works out the depth ranges anew each time.
    scene_depth_ranges(r, camera);
    scene_draw_objects(r, camera, pending);
}

bool gas_giant() { return ded2OnGasGiant(); }
// Kept apart from gas_giant(): a giant gets the gas layers alone, while a marked planet gets them
// on top of its ground, water and clouds. With no current planet this is false.
bool gas_marked() { return ded2CurrentPlanet && ded2CurrentPlanet->gaseous; }

void stage_unbind(int stage) { gfx->setTexture(GFX_NONE, stage); }

void stage_alpha_arguments() {
    // Stage 0 takes its alpha from the texture and stage 1 hands on what stage 0 made.
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(1, gpu::TSS_ALPHAARG1, gpu::TA_CURRENT);
}

// Source times one plus target times zero: a new pixel replaces the old one.
void blend_one_zero() {
    gfx->setState(GFX_STATE_SRCBLEND, sp_blend_one);
    gfx->setState(GFX_STATE_DESTBLEND, sp_blend_zero);
}

// The dome around the eye, its depth neither tested nor written.
void sky_dome_pass(const zrMatrix& p) {
    // Only the depth switch is put back at the end. The matrix, the blending turned off and the
    // empty stage 1 stay as set here, so the caller must set its own matrix before it draws
    // anything else.
    blend_one_zero();
    gfx->setWVM(&p);
    gfx->pushState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 0);
    stage_unbind(1);
    gfx->setPixelShader(GFX_NONE);
    if (surface_pass_steps.sky_dome) surface_pass_steps.sky_dome();
    gfx->popState(GFX_STATE_ZENABLE);
}

// Clears the target alone to `colour`.
void clear_target(uint32_t colour) {
    const int c = int(colour);
    gfx->setClearValue(GFX_CLEAR_VALUE_COLOUR, &c);
    gfx->clear(GFX_CLEAR_TARGET);
}

// Target, depth and stencil, the target in the frame's clear colour.
void clear_all(uint32_t colour) {
    const int c = int(colour);
    // 1.0 is the far end of the depth range, so the first thing drawn at any pixel passes the
    // less-or-equal test.
    const float depth = 1.0f;
    gfx->setClearValue(GFX_CLEAR_VALUE_COLOUR, &c);
    gfx->setClearValue(GFX_CLEAR_VALUE_DEPTH, &depth);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
}

// The whole back buffer stretched over level 0 of a water texture (none
// yet: nothing). The water samples it at each pixel's place on the screen,
// so the copy must hold the whole screen, not its top-left corner.
void copy_back_buffer(int32_t texture) {
    if (texture > 0) gfx->grabScreen(texture, 0, 0, 0, 0, -1, -1);
}

void call_ground(int32_t phase) {
    // A null entry skips its step, so a partly filled table still runs.
    if (surface_pass_steps.ground) surface_pass_steps.ground(phase);
}
void call_clouds() {
    if (surface_pass_steps.clouds) surface_pass_steps.clouds();
}
void call_water() {
    if (surface_pass_steps.water) surface_pass_steps.water();
}
void call_gas_layers() {
    if (surface_pass_steps.gas_layers) surface_pass_steps.gas_layers();
}

}  // namespace

surface_pass_step_table surface_pass_default_steps() {
    // The entries start null and a null step is passed over silently, so a new step needs its line
    // here to be drawn at all.
    surface_pass_step_table t;
    t.follow_view = follow_view;
    t.sky_dome = draw_sky_dome;
    t.sky_plane = ded2DrawSkyPlane;
    t.ground = ded2DrawTerrain;
    t.clouds = ded2DrawClouds;
    t.water = ded2DrawWater;
    t.gas_layers = ded2DrawGasLayers;
    t.trees = ded2DrawTrees;
    t.terrain_models = ded2DrawObjects;
    t.grass = ded2DrawGrass;
    t.objects = draw_objects;
    t.effects = scene_effects_pass;
    t.weather = weather_draw;
    return t;
}

surface_pass_step_table surface_pass_steps = surface_pass_default_steps();

surface_fog surface_fog_for(float h, uint32_t fog_colour, uint32_t underwater_colour) {
    // A height of exactly 0 counts as out of the water here.
    if (h < 0) return {0.0f, 5000.0f, underwater_colour};
    return {5000.0f, 60000.0f, fog_colour};
}

void scene_background_pass(region* r, const obj_transform& camera, bool& pending) {
    if (!gfx) return;
    // 1. The space sky box goes; the backdrop builds it again in space.
    if (skybox_object) skybox_release();
    // 2.
    if (!surface_pass_steps.follow_view || !surface_pass_steps.follow_view(r, camera)) return;
    // The returns above come before any state is pushed. From here the pass runs to its end, so
    // that each push meets its pop; an early return added below would leave the device's states
    // and matrices changed.
    ded2Settings& settings = *ded2Settings::instance();
    const float h = ded2_camera_height();
    // At a height of exactly 0 both are false: the frame has the fog of open air and takes the
    // last branch of step 11, but gets no objects in the reflection and no sky plane.
    const bool under = h < 0, above = h > 0;
    const bool giant = gas_giant(), marked = gas_marked();
    // 3. Matrices: p turns with the view only, q carries the eye's place
    // over the ground.
    gfx->discardQuads();
    zrMatrix saved_mwm, saved_wvm;
    gfx->getMWM(&saved_mwm);
    gfx->getWVM(&saved_wvm);
    const zrMatrix identity;
    gfx->setMWM(&identity);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    zrMatrix p, q;
    matrix_from_frame_plain(p, camera);
    p.clearTranslation();
    float c1 = 0, c2 = 0;
    ded2_camera_offset(&c1, &c2);
    // The eye's place over the ground is turned into the camera's axes, and its negative becomes
    // the translation, which brings the eye to the origin. With an unturned camera, c1 = 3, c2 = 4
    // and h = 10 put the eye at (-4, 3, 10) and the translation at (4, -3, -10).
    const vec3d eye = obj_transform_rotate(vec3d(-c2, c1, h), camera);
    matrix_from_frame_plain(q, camera);
    q.setTranslation(zrVector(float(-eye.x), float(-eye.y), float(-eye.z)));
    surface_view_matrix = q;  // the weather reads this frame's view of the ground
    gfx->pushState(GFX_STATE_SPECULARENABLE, 0);
    g2d_device_state(g2d_rs_alphatestenable, 0);
    gfx->setState(GFX_STATE_FOGENABLE, 1);
    // 4. The dome gives this frame's fog and clear colours.
    ded2SkyDomeColours();
    const surface_fog fog = surface_fog_for(h, ded2SkyDome.fogColour, ded2SkyDome.underwaterColour);
    gfx->setFog(GFX_FOG_LINEAR, fog.start, fog.end, 100.0f, int(fog.colour), false);
    // 5. Night vision whitens the light (not on the tactical map).
    const bool night_vision = night_vision_on && view_mode != view_mode_tactical_map;
    zrDirLight& light = zrDirLight::instance();
    // The light is one shared object held by reference, so its colours are copied before they are
    // whitened. The answer in `night_vision` is kept too, so that whitening and restoring agree
    // even if the flag changes during the pass.
    float saved_light[3] = {light.colour[0], light.colour[1], light.colour[2]};
    if (night_vision) light.colour[0] = light.colour[1] = light.colour[2] = 1.0f;
    // 6.
    ded2UpdateTerrain(1);
    settings.setPassFlag(false);
    // Stays 1 through both water copies, the refraction as well as the reflection, and goes back
    // to 0 before the visible frame.
    settings.reflectionPass = 1;
    // 7. Refraction: the ground under the water.
    gfx->setState(GFX_STATE_ZENABLE, 1);
    clear_all(fog.colour);
    gfx->setWVM(&q);
    call_ground(0);
    // From under water the ground just drawn is wiped again, so the refraction texture becomes one
    // flat colour. The copy has to come before the next clear.
    if (under) clear_target(ded2SkyDome.fogColour);
    copy_back_buffer(ded2Water.refractionTarget);
    clear_all(fog.colour);
    // 8. Reflection: the sky, the clouds and the objects mirrored.
    sky_dome_pass(p);
    ded2SetTexture(GFX_NONE, 0);
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->setState(GFX_STATE_FOGENABLE, 1);
    gfx->setState(GFX_STATE_CULLMODE, sp_cull_ccw);
    zrMatrix mirror;
    mirror.setScale(zrVector(1, -1, 1));
    // The point (2, 5, 1) becomes (2, -5, 1) before q moves it into view; multiplied the other way
    // round, the mirror would flip the picture in the eye's axes instead.
    const zrMatrix mirrored = q * mirror;  // the mirror first, then q
    gfx->setWVM(&mirrored);
    // The setting adds up by level: below 2 the reflection has the sky alone, from 2 also the
    // objects when the eye is above the water, from 3 also the clouds.
    if (settings.waterReflection >= 3) call_clouds();
    ded2SetTexture(GFX_NONE, 0);
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->setWVM(&q);
    gfx->setState(GFX_STATE_FOGENABLE, 1);
    // With culling off, triangles of either winding are drawn into the reflection; the pop after
    // the objects ends this.
    gfx->pushState(GFX_STATE_CULLMODE, sp_cull_none);
    gfx->setState(GFX_STATE_ZFUNC, sp_zfunc_lessequal);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    gfx->setState(GFX_STATE_FOGENABLE, 0);
    if (above) {
        if (GfxShader* water = settings.waterShader) {
            zrMatrix projection, inverse, t;
            gfx->getPM(&projection);
            const zrMatrix qp = projection * q;  // q first, then the projection
            // The shader gets the matrix with rows and columns swapped: element 1 of qp lands in
            // element 4 of t.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) t.m[i * 4 + j] = qp.m[j * 4 + i];
            water->getVertexConstants()->set_matrix("waterMatrix", t.m);
            // If q has no inverse, the constant is not set and keeps what it held.
            if (zrMatrix::inverse(inverse, q)) {
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) t.m[i * 4 + j] = inverse.m[j * 4 + i];
                water->getVertexConstants()->set_matrix("waterMatrixInv", t.m);
            }
        }
        // The meshes that draw in the reflection (naval hulls) go through
        // the water's program while it is set.
        zrFastParticleManager* particles = zrFastParticleManager::instance();
        if (particles) particles->setMeshOverlay(settings.waterShader);
        ShaderMgr* shaders = ShaderMgr::instance();
        if (shaders) shaders->setReflectionPass(true);
        if (settings.waterReflection >= 2 && surface_pass_steps.objects) {
            gfx->setWVM(&q);
            surface_pass_steps.objects(r, camera, pending);
        }
        // Both switches must be off before step 10 draws the same objects for the visible frame,
        // or those meshes would go through the water's program there as well.
        if (shaders) shaders->setReflectionPass(false);
        if (particles) particles->setMeshOverlay(nullptr);
    }
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->setState(GFX_STATE_CULLMODE, sp_cull_cw);
    gfx->setState(GFX_STATE_ZFUNC, sp_zfunc_lessequal);
    // As with the refraction, an eye under water gets a flat colour in place of the picture drawn
    // so far.
    if (under) clear_target(ded2SkyDome.underwaterColour);
    copy_back_buffer(ded2Water.reflectionTarget);
    settings.setPassFlag(false);
    settings.reflectionPass = 0;
    // 9. The sky.
    gfx->setState(GFX_STATE_FOGENABLE, 1);
    // Wipes the reflection, already copied, off the back buffer. What is drawn from here on is the
    // visible frame.
    clear_all(fog.colour);
    sky_dome_pass(p);
    if (!giant && above && surface_pass_steps.sky_plane) {
        gfx->setWVM(&q);
        surface_pass_steps.sky_plane();
    }
    // 10. The region's objects.
    g2d_device_state(g2d_rs_alphatestenable, 1);
    gfx->pushState(GFX_STATE_LIGHTING, 1);
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    blend_one_zero();
    stage_alpha_arguments();
    // The objects draw under the matrix the caller had set; the terrain passes after them need the
    // identity again.
    gfx->setMWM(&saved_mwm);
    gfx->setWVM(&q);
    if (surface_pass_steps.objects) surface_pass_steps.objects(r, camera, pending);
    gfx->setMWM(&identity);
    if (ShaderMgr* shaders = ShaderMgr::instance()) shaders->finishFrame();
    gfx->popState(GFX_STATE_LIGHTING);
    // 11. The translucent terrain passes.
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    g2d_device_state(g2d_rs_alphatestenable, 0);
    // Three orders of drawing, because translucent layers blend over what is already there. A gas
    // giant has only its layers, drawn around the eye without depth.
    if (giant) {
        gfx->setState(GFX_STATE_ZENABLE, 0);
        ded2SetPassStates(1);
        gfx->setWVM(&p);
        call_gas_layers();
    } else if (under) {
        gfx->pushState(GFX_STATE_ZENABLE, 1);
        // Clouds lie beyond the water's surface for an eye below it, so they come first, and write
        // no depth that could hide the ground drawn after them.
        gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
        gfx->setWVM(&q);
        gfx->setState(GFX_STATE_FOGENABLE, 1);
        call_clouds();
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        for (int32_t phase : {1, 2, 3}) call_ground(phase);
        // The water writes no depth, so that ground phase 0, drawn after it, is not rejected where
        // it lies behind the surface.
        gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
        call_water();
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        call_ground(0);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
        gfx->setWVM(&p);
        if (marked) call_gas_layers();
        gfx->popState(GFX_STATE_ZENABLE);
    } else {
        ded2SetPassStates(3);
        gfx->pushState(GFX_STATE_ZENABLE, 1);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setState(GFX_STATE_CULLMODE, sp_cull_ccw);
        gfx->setWVM(&q);
        // Seen from above, water comes first and clouds last. Ground phase 0 is not drawn in this
        // branch: it was captured in the refraction texture in step 7.
        call_water();
        // The states are set again after the water, since a step is free to change them.
        gfx->setState(GFX_STATE_CULLMODE, sp_cull_ccw);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setState(GFX_STATE_ZENABLE, 1);
        for (int32_t phase : {1, 2, 3}) call_ground(phase);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setState(GFX_STATE_ZENABLE, 1);
        gfx->setState(GFX_STATE_ZFUNC, sp_zfunc_lessequal);
        // The clouds are tested against the ground but write no depth, so the trees and models of
        // step 12 are not cut away behind them.
        gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
        gfx->setState(GFX_STATE_FOGENABLE, 1);
        call_clouds();
        if (marked) {
            gfx->setWVM(&p);
            call_gas_layers();
        }
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->popState(GFX_STATE_ZENABLE);
    }
    // 12. Vegetation and the terrain's models, on solid ground only.
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    g2d_device_state(g2d_rs_alphatestenable, 1);
    if (!giant) {
        gfx->setWVM(&q);
        if (surface_pass_steps.trees) surface_pass_steps.trees();
        if (surface_pass_steps.terrain_models) surface_pass_steps.terrain_models();
        if (surface_pass_steps.grass) surface_pass_steps.grass();
    }
    gfx->popState(GFX_STATE_SPECULARENABLE);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    // Stage 0 now passes on the vertex colour and ignores the texture, and stage 1 is off. The
    // effects start from this plain state.
    for (int type : {gpu::TSS_COLOROP, gpu::TSS_ALPHAOP}) gfx->setTextureStageState(0, type, gpu::TOP_SELECTARG2);
    for (int type : {gpu::TSS_COLORARG2, gpu::TSS_ALPHAARG2}) gfx->setTextureStageState(0, type, gpu::TA_DIFFUSE);
    for (int type : {gpu::TSS_COLOROP, gpu::TSS_ALPHAOP}) gfx->setTextureStageState(1, type, gpu::TOP_DISABLE);
    // 13.
    if (surface_pass_steps.effects) surface_pass_steps.effects(r, camera);
    // 14.
    gfx->setWVM(&q);
    if (surface_pass_steps.weather) surface_pass_steps.weather();
    // 15. Back to the states the frame expects.
    g2d_device_state(g2d_rs_alphatestenable, 1);
    stage_alpha_arguments();
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    blend_one_zero();
    gfx->setMWM(&saved_mwm);
    gfx->setWVM(&q);
    gfx->setMWM(&identity);
    // Meets the push of step 3; the one of step 10 has been popped already.
    gfx->popState(GFX_STATE_LIGHTING);
    zrMatrix view;
    // Quads gathered during the pass are drawn with the camera's own view and an identity model
    // matrix, so the flush must come before the caller's matrices return.
    gfx->setWVM(&view_matrix_from_frame(view, camera));
    gfx->flushQuads();
    gfx->setWVM(&saved_wvm);
    // 16. The green of night vision over the whole screen.
    if (night_vision && region_is_surface(r)) {
        // The 640 x 480 layout is scaled to the real screen: at a width of 1280 the right edge is
        // 640 * 1280 / 640 = 1280. With a bevel of 0 the box is a full rectangle, and its alpha of
        // 0x88, 136 of 255, lays the green on at about 53 percent.
        g2d_fill_bevel_box_alpha(0, 0, float_muldiv(640, float(scene_screen_width()), 640),
                                 float_muldiv(480, float(scene_screen_height()), 480), 0, 0x88008800u);
    }
    // The light goes back whenever it was whitened.
    if (night_vision) light.colour[0] = saved_light[0], light.colour[1] = saved_light[1], light.colour[2] = saved_light[2];
    gfx->setMWM(&saved_mwm);
}

void surface_pass_reset() {
    surface_view_matrix = zrMatrix();
    night_vision_on = 0;
    // Also drops any recorders a test has put in the table.
    surface_pass_steps = surface_pass_default_steps();
}
