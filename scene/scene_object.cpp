/*
 * Draws one object's model at a given frame: the object's state decides whether it shows at all,
 * then light, placing and render states are set around the model's draw. The planet light's tint
 * and the damage overlay's opacity come from two small functions that work on their arguments
 * alone. The last tint sent is kept in scene_planet_diffuse, so a repeated one costs no device
 * call. A separate walk over a group's model gathers its extreme points in game axes and caches
 * them in the group.
 */
#include "scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/backdrop.h"
#include "scene/bitmap2d.h"
#include "scene/frame2d.h"
#include "scene/palette.h"
#include "scene/projection.h"
#include "scene/region_scene.h"
#include "scene/scene_services.h"
#include "world/world.h"

int damage_texture_handles[4] = {-1, -1, -1, -1};
uint8_t exploding_child_fx = 0;

namespace {

// Direct3D's numbers of the states the damage overlay sets.
constexpr int tss_colorop = 1, tss_colorarg1 = 2, tss_colorarg2 = 3, tss_alphaop = 4, tss_alphaarg1 = 5,
              tss_texcoordindex = 11;
constexpr int top_disable = 1, top_selectarg1 = 2, top_blendfactoralpha = 14;
constexpr int ta_current = 1, ta_texture = 2;
constexpr int blend_srcalpha = 5, blend_invsrcalpha = 6;
constexpr int cull_cw = 2, cull_ccw = 3;
constexpr uint32_t always_lit = 0x10000u;

// Model axes to game axes: (x, y, z) -> (z, -x, y).
vec3d game_axes(float x, float y, float z) { return vec3d(z, -x, y); }

bool is_debug_target(const object_core* o) {
    if (!program_log || log_level <= 2) return false;
    const dynamic* pc = dynamics_player_craft();
    if (!pc) return false;
    // The tactical map's selection joins these when the map lands.
    return o == pc || o == dynamic_resolve(pc->target);
}

// The step of the hyperspace anomaly the object travels in (-1: none).
int transit_anomaly_step(const dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.transit);
    // A block too short to hold an anomaly counts as none; the -1 fails the caller's test for step
    // 3, so the object stays visible.
    if (bytes.size() < sizeof(hyperspace_anomaly)) return -1;
    return reinterpret_cast<const hyperspace_anomaly*>(bytes.data())->step;
}


void draw_group_box(const object_core& o, const obj_transform& frame) {
    object_group* group = group_from_handle(o.group);
    zrModel* shared = group ? group_model(group) : nullptr;
    if (!group || !shared) return;
    zrMatrix pivot;
    shared->getPivotMatrix(&pivot);
    vec3d lo, hi;
    if (!group_compute_bounds(*group, pivot, lo, hi)) return;
    const vec3d a = game_axes(float(lo.x), float(lo.y), float(lo.z)), b = game_axes(float(hi.x), float(hi.y), float(hi.z));
    const palette_colour& c = base_palette[4];
    const uint32_t colour = 0xFF000000u | uint32_t(c.r & 63) * 4 << 16 | uint32_t(c.g & 63) * 4 << 8 | uint32_t(c.b & 63) * 4;
    auto corner = [&](int i) {
        return vec3d((i & 1 ? b.x : a.x) + render_origin.x, (i & 2 ? b.y : a.y) + render_origin.y,
                     (i & 4 ? b.z : a.z) + render_origin.z);
    };
    // Bits 0, 1 and 2 of i pick the x, y and z side. An edge is drawn from its corner with the bit
    // clear, so the 12 edges come out once each: corner 5 (binary 101) draws only the edge to 7.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) g2d_world_line(frame, corner(i), corner(i | bit), colour, true);
}

}  // namespace

uint32_t planet_light_tint(double k, const int colour[3]) {
    // The negated test also turns a k that is not a number into black.
    if (!(k > -0.25)) return 0xFF000000u;
    // The factor climbs from 0 at k = -0.25 to 0.75 at k = 0 and stays there. With k = -0.125 it
    // is 0.125 x 3 = 0.375, and a colour part of 200 becomes 75.
    const double i = std::min(k + 0.25, 0.25) * 3;
    const int scale = int(i * double(1 << 30));
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) out |= uint32_t(muldiv_sat(colour[c], scale, 0x3FFFFFFF) & 255) << (16 - 8 * c);
    return out;
}

int damage_overlay_factor(int rebuild_ms, int wreck_minutes) {
    // A wreck time of 0 would divide by nothing: the overlay is then opaque.
    if (wreck_minutes <= 0) return 255;
    // With 20000 ms left of a wreck time of 1 minute this gives 255 x 20000 / 60000 = 85. The
    // clamp catches a countdown longer than the wreck time, or a negative one.
    return std::clamp(muldiv_sat(255, rebuild_ms, wreck_minutes * 60000), 0, 255);
}

void scene_draw_object(region* r, object_core* object, const obj_transform& frame, int lit, int show, int world) {
    if (!gfx) return;
    if (!lit) g2d_untextured_begin();
    dynamic* d = object ? object->as_dynamic() : nullptr;
    // `always` lets a dynamic past the life byte's test below: persons, objects that leave a ship
    // wreck and, at fade level 126, those with a wreck time.
    bool always = false, grenade = false;
    const objdef* def = object ? object->core_definition() : nullptr;
    if (d) {
        grenade = def && is_grenade_type(def->class_type);
        if (d->is_person()) always = true;
        // A HUD picture is refused in transit, under any cloak state but 0 and in states 12 and
        // 13. In the world, a nonzero countdown_1473 lifts the tests for docking, cloak and
        // anomaly step; cloak state 2 still shows while its flicker time lasts.
        if (!world) {
            if (d->transit || d->cloak_state != 0 || d->state == 12 || d->state == 13) return;
        } else if (d->countdown_1473 == 0) {
            if (d->state_bits & state_docked) return;
            if (d->cloak_state == 2 && d->cloak_flicker_ms == 0) return;
            if (d->transit && transit_anomaly_step(*d) == 3) return;
        }
        if (region_keyed_record* k = ti_tag_from_handle(d->keyed_record)) k->keep_alive();
        if (def && def->wreck_minutes && scene_fade_level == 126) always = true;
        if (def && def->leaves_ship_wreck()) always = true;
    }
    gfx->pushMWM();
    gfx->identityMWM();
    zrMatrix m;
    matrix_from_frame(m, frame);
    gfx->setMWM(&m);
    // The object's own model instance, by the object code's table (the handle is no node handle).
    zrModel* model = object ? model_handles().resolve(object->model) : nullptr;
    if (model && object) {
        // Read as signed: above 32 nothing is drawn, 1..32 leaves only effects and special nodes,
        // 0 and below follow `show`. A byte of 200 reads as -56 and so hides nothing.
        const int life = int(int8_t(object->life));
        bool drawn = true;
        if (life > 32 && !always) drawn = false;
        else if (life > 0 && !always) show = 0;
        if (drawn) {
            if (d && r && !region_is_surface(r) && scene_planet_light >= 0) {
                const vec3d at = multiplayer_program ? d->render_position(scene_frame_clock_ms()) : d->position;
                const vec3d from = vec3d_normalize(vec3d(at.x - planet_light_position.x, at.y - planet_light_position.y,
                                                         at.z - planet_light_position.z));
                const uint32_t colour = planet_light_tint(vec3d_dot(sun_direction, from), planet_light_colour);
                if (colour != scene_planet_diffuse) {
                    scene_planet_diffuse = colour;
                    gfx->setLightDiffuse(scene_planet_light, int(colour));
                }
            }
            // The order matters: a shot loses its lighting first, and the always_lit flag, tested
            // after it, can give it back.
            if (!d && (object->flags & object_is_shot)) lit = 0;
            if (object->flags & always_lit) lit = 1;
            gfx->pushState(GFX_STATE_LIGHTING, lit);
            gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 0);
            // A wreck's root draws with its break-up clock at 0, so its
            // direct children stay in place.
            const uint32_t clock = model->breakupClock;
            const uint8_t child_fx = exploding_child_fx;
            // A group member whose model is not the group's shared one borrows the shared model's
            // world matrix for the draw; the object's own frame is set on it afterwards.
            if (object_group* group = group_from_handle(object->group))
                if (zrModel* shared = group_model(group); shared && shared != model) {
                    zrMatrix t;
                    shared->getWorldMatrix(&t);
                    model->setWorldMatrix(&t);
                }
            gfx->pushState(GFX_STATE_CULLMODE, cull_cw);
            const float factor = grenade ? 64.0f : 2.0f;
            const bool wreck = def && def->leaves_ship_wreck();
            const bool picked = d && d->damage_texture >= 0 && d->damage_texture < 4;
            const int overlay_texture =
                !picked ? -1
                : damage_texture_handles[d->damage_texture] >= 0 ? damage_texture_handles[d->damage_texture]
                                                                 : damage_texture_handle(d->damage_texture);
            const bool overlay = d && d->rebuild_countdown != 0 && overlay_texture >= 0;
            if (overlay) {
                gfx->setTexture(overlay_texture, 1);
                const int a = damage_overlay_factor(d->rebuild_countdown, def ? def->wreck_minutes : 0);
                // The opacity is repeated in all four bytes, 85 (0x55) giving 0x55555555; being at
                // most 255, it cannot carry into the next byte.
                gfx->setTextureFactor(int(uint32_t(a) * 0x01010101u));
                // This replaces the culling pushed above, so the pop after the draw still brings
                // back the earlier value; the same holds for the blend switch.
                gfx->setState(GFX_STATE_CULLMODE, cull_ccw);
                gfx->setTextureStageState(1, tss_alphaop, top_selectarg1);
                gfx->setTextureStageState(1, tss_alphaarg1, ta_texture);
                gfx->setTextureStageState(1, tss_colorarg1, ta_texture);
                gfx->setTextureStageState(1, tss_colorarg2, ta_current);
                // Stage 1 mixes the damage texture with stage 0's colour by the factor's alpha: at
                // 85 one third damage and two thirds model, at 255 damage alone.
                gfx->setTextureStageState(1, tss_colorop, top_blendfactoralpha);
                gfx->setTextureStageState(1, tss_texcoordindex, 0);
                gfx->setTextureStageState(2, tss_colorop, top_disable);
                gfx->setTextureStageState(2, tss_alphaop, top_disable);
                gfx->setTextureStageState(0, tss_colorarg1, ta_texture);
                gfx->setTextureStageState(0, tss_colorarg2, ta_current);
                gfx->setPixelShader(-1);
                gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
                gfx->setState(GFX_STATE_SRCBLEND, blend_srcalpha);
                gfx->setState(GFX_STATE_DESTBLEND, blend_invsrcalpha);
                gfx->setState(GFX_STATE_ZENABLE, 1);
                gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
                // Sent now, before the draw: the mesh keeps these states (own-state flag 0).
                gfx->flushStates();
                // The clock and the option are zeroed for this one draw and put back from the
                // saved copies; a clock left at 0 would lose the wreck's break-up time.
                if (wreck) {
                    model->breakupClock = 0;
                    exploding_child_fx = 0;
                }
                model->draw(world != 0, show != 0, factor, false);
                if (wreck) model->breakupClock = clock;
                exploding_child_fx = child_fx;
            } else {
                if (d && wreck) model->breakupClock = 0;
                model->draw(world != 0, show != 0, factor, true);
                if (d && wreck) model->breakupClock = clock;
            }
            g2d_current_material = nullptr;
            if (overlay) {
                // Stage 1 is switched off again, or later draws could still be mixed with the
                // damage texture.
                gfx->setTexture(-1, 1);
                gfx->setTextureStageState(1, tss_colorop, top_disable);
            }
            gfx->popState(GFX_STATE_CULLMODE);
            model->setWorldMatrix(&m);
            gfx->popState(GFX_STATE_ALPHABLENDENABLE);
            gfx->popState(GFX_STATE_LIGHTING);
            if (is_debug_target(object)) draw_group_box(*object, frame);
        }
    }
    gfx->popMWM();
    if (!lit) g2d_untextured_end();
}

void model_extreme_points(object_core& object, zrModel* node, const zrMatrix* matrix) {
    object_group* group = group_from_handle(object.group);
    if (!group || !node) return;
    // A null matrix marks the outer call, which stops at a cached result or else clears the
    // points. The recursive calls pass a matrix, so they add to the same points instead of
    // resetting them.
    if (!matrix) {
        if (group->flags & group_extremes_computed) return;
        group->flags = int16_t(group->flags & ~(group_bounds_computed | group_bounds_valid));
        group->extreme_points.fill(vec3d(0, 0, 0));
    }
    const zrMatrix identity;
    const zrMatrix& placed = matrix ? *matrix : identity;
    for (int i = 0; i < node->getChildCount(); ++i) {
        zrModel* child = node->getChild(i);
        if (!child) continue;
        zrMatrix pivot;
        child->getPivotMatrix(&pivot);
        const zrMatrix combined = placed * pivot;
        model_extreme_points(object, child, &combined);
    }
    if (const zrMesh* mesh = node->getMesh()) {
        std::array<vec3d, 8>& e = group->extreme_points;
        for (const zrVertex& v : mesh->vertices) {
            const zrVector q = placed.transformPoint(zrVector{v.x, v.y, v.z});
            const vec3d p = game_axes(q.x, q.y, q.z);
            // The first test that holds claims the vertex, so one that extends x is not tried for
            // y or z; a vertex that passes none lands in slot 6. The slots start at the origin, so
            // slot 0 never has an x below 0.
            if (p.x > e[0].x) e[0] = p;
            else if (p.x < e[1].x) e[1] = p;
            else if (p.y > e[2].y) e[2] = p;
            else if (p.y < e[3].y) e[3] = p;
            else if (p.z > e[4].z) e[4] = p;
            else if (p.z < e[5].z) e[5] = p;
            else e[6] = p;
        }
    }
    group->flags = int16_t(group->flags | group_extremes_computed);
}
