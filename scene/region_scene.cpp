/*
 * Draws one region through the current camera. scene_draw_region sets the lights, then hands a
 * surface to the background pass; otherwise it measures two depth extents and draws locations,
 * objects, queued quads and effects in that order. Locations and objects have separate depth
 * ranges, so a huge distant planet does not use up the depth precision of nearby craft. A shared
 * `pending` flag delays each viewport until something needs it, and must be raised again between
 * the two passes.
 */
#include "scene/region_scene.h"

#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "command/command.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/backdrop.h"
#include "scene/batch.h"
#include "scene/bitmap2d.h"
#include "scene/camera.h"
#include "scene/effects_pass.h"
#include "scene/frame2d.h"
#include "scene/projection.h"
#include "scene/scene_object.h"
#include "scene/scene_services.h"
#include "scene/weather.h"
#include "scene/world_frame.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Negative means the light has not been made; lights_setup makes it along with the sun's.
int scene_planet_light = -1;
int planet_light_colour[3] = {255, 255, 255};
uint32_t scene_planet_diffuse = 0;
vec3d planet_light_position;
int planets_detailed = 0;
float location_depth_near = 0, location_depth_far = 0;
uint8_t disable_planet_rendering = 0, disable_dynamic_rendering = 0, disable_laser_rendering = 0;
uint8_t specular_lighting_fx = 0;

const GfxMaterial planet_material_gloss = {{1, 1, 1, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, 20};
const GfxMaterial planet_material_matte = {{1, 1, 1, 1}, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

namespace {

constexpr float float_max = 3.4028235e38f;
constexpr int light_point = 1, light_directional = 3;

// The flag word of an object's class (beams: both 0x40000 and 0x400).
bool is_beam(const object_core& o) {
    const uint32_t f = o.class_flags();
    return (f & 0x40000u) && (f & 0x400u);
}

// The object's location record, when it stands for one of the region's locations.
const region_location* location_of(const object_core& o) { return o.location_record(); }

// The radius a location is drawn and ranged with: the second ring radius
// (percent of the radius) when the two ring radii differ.
float location_radius(const object_core& o, const region_location& l) {
    // The outer value is a percentage: 150 with a radius of 1000 gives 1500.
    if (l.field_inner != l.field_outer) return float(l.field_outer) / 100.0f * o.radius;
    return o.radius;
}

// True while the tactical map has a region and the view target resolves to no object, so the view
// is not tied to a craft.
bool tactical_map_own_view() { return tacops_region && !dynamic_resolve(view_target); }

// The object's model record, made on first use (null for a class without one).
zrModel* model_record(object_core& o) { return o.get_model(); }

void location_viewport(bool& pending, GfxViewport& vp) {
    if (!pending) return;
    // Five percent of slack at both ends keeps surfaces that lie exactly on the measured extent
    // from being clipped.
    viewport_whole_screen(vp, 0, camera_fov, location_depth_near * 0.95f, location_depth_far * 1.05f);
    pending = false;
}

// The same one-shot rule as location_viewport, but with the depth extent of the ordinary objects.
// A flag left over from the location pass would keep this range from being set.
void object_viewport(bool& pending) {
    static GfxViewport vp;
    if (!pending) return;
    viewport_whole_screen(vp, 0, camera_fov, scene_depth_near * 0.95f, scene_depth_far * 1.05f);
    pending = false;
}

// Copies one byte into red, green and blue: 63 becomes 0x3F3F3F. The mask stops a level outside
// 0..255 from spilling into the neighbouring byte.
uint32_t grey(int level) { return uint32_t(level & 255) * 0x010101u; }

void lights_setup(region* r) {
    // The planet light is made only on the call that makes the sun, so the two indices belong
    // together. If the sun still has no index afterwards, the function returns and sets up neither
    // light.
    if (scene_sun_light < 0) {
        scene_sun_light = gfx->createLight();
        if (scene_planet_light < 0) scene_planet_light = gfx->createLight();
    }
    if (scene_sun_light < 0) return;
    const int sun = scene_sun_light;
    gfx->setLightType(sun, light_directional);
    // The way the light travels: away from the sun.
    zrVector travel{float(-sun_direction.x), float(-sun_direction.y), float(-sun_direction.z)};
    // A directional light needs a direction of nonzero length, so a zero sun vector falls back to
    // straight along z.
    if (travel.x == 0 && travel.y == 0 && travel.z == 0) travel = {0, 0, 1};
    gfx->setLightDirection(sun, &travel);
    // The root of the largest float, so that the square of the range still fits in a float.
    gfx->setLightRange(sun, std::sqrt(float_max));
    if (region_is_surface(r)) {
        // Noon stands in when there is no current planet or its local time cannot be found, which
        // gives full daylight.
        int minutes = 720;
        if (ded2CurrentPlanet) {
            const vec3d at = camera_world_point();
            int32_t local = 0;
            if (planet_local_time(r, at.x, at.y, &local)) minutes = local;
        }
        const surface_light_levels l = surface_light_at(minutes, specular_lighting_fx != 0);
        zrDirLight& shader_light = zrDirLight::instance();
        // The shader gets about twice the device's ambient share, with red slightly stronger:
        // level 63 gives about 0.497 in red.
        shader_light.ambient[0] = float(l.ambient) * 2.01f / 255.0f;
        shader_light.ambient[1] = float(l.ambient) * 1.98f / 255.0f;
        shader_light.ambient[2] = float(l.ambient) * 1.98f / 255.0f;
        // Clearing the lowest bit takes at most one step off blue: ambient 63 becomes 0xFF3F3F3E.
        gfx->setLightAmbient(sun, int((0xFF000000u | grey(l.ambient)) & ~1u));
        gfx->setLightDiffuse(sun, int((0xFF000000u | grey(l.diffuse)) & ~1u));
        gfx->setLightSpecular(sun, int(grey(l.specular) & ~1u));
    } else {
        gfx->setLightSpecular(sun, specular_lighting_fx ? 0x00FFFFFF : 0);
        gfx->setLightAmbient(sun, int(0xFF7F7F7Fu));
        gfx->setLightDiffuse(sun, int(0xFFFFFFFEu));
    }
    // A constant term of 1 and no distance terms, so the light does not weaken with distance.
    gfx->setLightAttenuation(sun, 1, 0, 0);
    const zrVector origin{0, 0, 0};
    gfx->setLightPosition(sun, &origin);
    gfx->setLightFalloff(sun, 0);
    gfx->enableLight(sun, true);
    // The shader light takes the direction the light travels, as the
    // device's light does (the demo shaders light a surface by N . -L): the
    // way from the sun, not towards it.
    zrDirLight::instance().setDirection(travel);
    if (scene_planet_light >= 0) {
        const int planet = scene_planet_light;
        gfx->setLightType(planet, light_point);
        gfx->setLightRange(planet, std::sqrt(float_max));
        gfx->setLightAmbient(planet, 0);
        // Packs the three components under a full alpha, each masked to a byte. The result stays
        // in a global, so other code can read the colour last given to the light.
        scene_planet_diffuse = 0xFF000000u | uint32_t(planet_light_colour[0] & 255) << 16 |
                               uint32_t(planet_light_colour[1] & 255) << 8 | uint32_t(planet_light_colour[2] & 255);
        gfx->setLightDiffuse(planet, int(scene_planet_diffuse));
        gfx->setLightSpecular(planet, 0);
        gfx->setLightAttenuation(planet, 1, 0, 0);
        const zrVector at{float(planet_light_position.x), float(planet_light_position.y),
                          float(planet_light_position.z)};
        gfx->setLightPosition(planet, &at);
        gfx->setLightFalloff(planet, 0);
        // On a surface the planet light is still configured but switched off; it shines only in
        // other regions.
        gfx->enableLight(planet, !region_is_surface(r));
    }
}

// The frame of an object drawn at `at` (a world point), relative to render_origin.
obj_transform frame_at(const object_core& o, const vec3d& at) {
    obj_transform f = o.transform;
    // Subtracting in double before the frame becomes a float matrix keeps objects steady far from
    // the world's origin. The view matrix then expects exactly these relative positions.
    f.origin = vec3d(at.x - render_origin.x, at.y - render_origin.y, at.z - render_origin.z);
    return f;
}

// The single-player program keeps stored positions; the multiplayer one
// draws where the object is at the frame's clock.
vec3d drawn_position(const object_core& o) {
    return multiplayer_program ? o.position_at(scene_frame_clock_ms()) : o.position;
}

// A planet's pictures go through the 2D layer's texture cache with its
// default material.
int scene_planet_use_bitmap(bitmap* b) { return g2d_use_bitmap(b, &g2d_default_material); }

// Draws the placed objects that stand for locations: planetary ones as planet meshes, the others
// as models. Kinds 4..7 are left to the second walk in scene_draw_objects. The caller sets the
// view matrix, planet_draw_origin and the bitmap hooks first, and the location depths must already
// be measured.
void location_pass(region* r, const obj_transform& camera, bool& pending) {
    static GfxViewport planets_vp, others_vp;
    for (object_head* h = r->first_object(); h; h = r->next_object()) {
        if (!(h->flags & object_placed)) continue;
        auto& o = static_cast<object_core&>(*h);
        const region_location* l = location_of(o);
        if (!l) continue;
        if (is_planetary_kind(l->kind)) {
            const vec3d v = view_from_world(camera, o.position);
            const float radius = location_radius(o, *l);
            // Comes before the disable check, so even with planets switched off the viewport is
            // set and the flag used up.
            location_viewport(pending, planets_vp);
            if (disable_planet_rendering) continue;
            const zrMatrix identity;
            const zrVector centre{float(v.x), float(v.y), float(v.z)};
            // The centre is already in camera space, hence the identity matrix.
            if (!gfx->isSphereVisible(&identity, &centre, radius, 0)) continue;
            g2d_set_material(l->kind == 2 ? &planet_material_matte : &planet_material_gloss);
            const double distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            const int level = planet_mesh_level(distance, radius);
            // At most four planets a frame get a detailed textured mesh, taken in list order and
            // not by nearness. scene_draw_region sets the count back to zero; level -1 means too
            // far away for one.
            if (planets_detailed < 4 && level >= 0) {
                planet_draw(o, level, true);
                ++planets_detailed;
            } else {
                // Untextured, a planet is far or small: the coarsest mesh.
                planet_draw(o, planet_lod_count - 1, false);
            }
            continue;
        }
        if (l->kind == 10 || l->kind == 12) {
            // These two kinds appear in the tactical map view, or in any view while program_log is
            // set.
            if (!program_log && view_mode != view_mode_tactical_map) continue;
        } else if (l->kind >= 4 && l->kind <= 7) {
            continue;
        }
        location_viewport(pending, others_vp);
        obj_transform g;
        obj_transform_compose(g, camera, frame_at(o, o.position));
        const int saved_fade = scene_fade_level;
        // An object's life doubles as its fade, read as a signed byte; at 127 the object is not
        // drawn. The global is put back afterwards, so one object's fade does not reach the next.
        scene_fade_level = int(int8_t(o.life));
        if (scene_fade_level != 127 && model_record(o)) scene_draw_object(r, &o, g, 1, 1, 1);
        scene_fade_level = saved_fade;
    }
}

}  // namespace

// Turns minutes of the day into light levels with fixed-point weights, where 0x10000 is one: d for
// day, n for night, s for highlights. Outside the three spans below, the starting values mean full
// night: diffuse 0, ambient 16.
surface_light_levels surface_light_at(int t, bool specular_on) {
    int d = 0, n = 0x10000, s = 0;
    if (t >= 300 && t < 480) {
        // Dawn runs from minute 300 to 480. At 390 both weights are 0x8000, which gives diffuse
        // 127 and ambient 40.
        d = s = muldiv_sat(0x10000, t - 300, 180);
        n = 0x10000 - d;
    } else if (t >= 480 && t <= 1080) {
        d = s = 0x10000;
        n = 0;
    } else if (t > 1080 && t <= 1260) {
        // Dusk mirrors dawn from 1080 to 1260: the night weight grows and the day weight is what
        // remains.
        n = muldiv_sat(0x10000, t - 1080, 180);
        d = s = 0x10000 - n;
    }
    surface_light_levels out;
    out.diffuse = d * 255 / 0x10000;
    // Night takes 47 off the daytime 63. The division truncates towards zero, so the half-way step
    // is -23 and not -24.
    out.ambient = n * -47 / 0x10000 + 63;
    out.specular = specular_on ? s * 255 / 0x10000 : 0;
    return out;
}

int planet_mesh_level(double distance, double radius) {
    // Written as a negated test so that a NaN distance also yields -1 and never reaches the loop.
    if (!(distance < 80 * radius)) return -1;
    // Finds the largest power of two, in radii, that does not exceed the distance. At 10 radii the
    // steps 128, 64, 32 and 16 are too large and 8 fits, so the level is 3; below 2 radii it is 0.
    // The limit of 80 means 6 is the highest level returned.
    int level = 7;
    while (level != 0 && distance < std::ldexp(radius, level)) --level;
    return level;
}

bool player_craft_shown() {
    // Seen from outside or on the map, the craft is an object like the others.
    if (external_view_active || tacops_region || view_mode == view_mode_tactical_map) return true;
    const dynamic* pc = dynamics_player_craft();
    // On foot the body shows only without zoom and without a sensor view; with no player craft the
    // sensor test is skipped.
    if (view_mode == view_base_foot && weapon_zoom == 1.0f && !(pc && fp_sensor_view(*pc))) return true;
    // From the naval gun view the craft's own guns and deck show.
    const craft_record* craft = craft_record_of(pc);
    return craft && craft->naval_second_barrel();
}

// Measures the near and far ends that the two viewports use, so it must run before either pass
// draws. Trail markers and ordinary objects widen the scene extent; planets and the remaining
// location kinds widen the location extent. Spheres wholly behind the eye count for neither.
void scene_depth_ranges(region* r, const obj_transform& camera) {
    // Starts inside out, near at the largest float and far at zero, so the first sphere replaces
    // both.
    scene_depth_near = location_depth_near = float_max;
    scene_depth_far = location_depth_far = 0;
    const dynamic* pc = dynamics_player_craft();
    const int now = scene_frame_clock_ms();
    for (object_head* h = r->first_object(); h; h = r->next_object()) {
        if (!(h->flags & (object_placed | object_trail_marker))) continue;
        // Tested before the cast to object_core below, since a marker lacks that type's fields.
        if (h->flags & object_trail_marker) {
            // A trail marker has only its head and its three corners.
            const auto& t = static_cast<const trail_marker&>(*h);
            for (const vec3d& p : t.corners) {
                const vec3d v = view_from_world(camera, p);
                if (sphere_not_behind(v, t.radius)) depth_range_include(v.x, v.y, v.z, t.radius);
            }
            continue;
        }
        auto& o = static_cast<object_core&>(*h);
        const region_location* l = location_of(o);
        if (!l || l->kind == 10 || (l->kind >= 4 && l->kind <= 7)) {
            // From inside, the player's own craft would pull the near end to the eye, so it is
            // left out unless the view is external or the map's own.
            if (&o == pc && !external_view_active && !tactical_map_own_view()) continue;
            zrModel* m = model_record(o);
            if (!m) continue;
            vec3d points[2];
            int count = 1;
            points[0] = drawn_position(o);
            if ((h->flags & object_is_shot) && !(h->flags & object_is_dynamic) && is_beam(o)) {
                // A beam: where it is now and where it was a frame ago (the
                // single-player program keeps only the stored position).
                count = 2;
                if (multiplayer_program) {
                    points[0] = o.extrapolated_position(now);
                    points[1] = o.extrapolated_position(now - scene_frame_ms());
                } else {
                    points[1] = o.position;
                }
            }
            for (int i = 0; i < count; ++i) {
                const vec3d v = view_from_world(camera, points[i]);
                // The first point gets a margin: radius 10 counts as 13, or as 50 while the
                // model's breakup clock runs and its pieces spread. A beam's second point uses the
                // plain radius.
                const float extent = i == 0 ? o.radius * (m->breakupClock != 0 ? 5.0f : 1.3f) : o.radius;
                if (sphere_not_behind(v, extent)) depth_range_include(v.x, v.y, v.z, extent);
            }
            continue;
        }
        const vec3d v = view_from_world(camera, o.position);
        const float radius = location_radius(o, *l);
        if (sphere_not_behind(v, radius)) {
            const float d = float(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
            // Half the gap to the sphere is used, which leaves room in front. A planet 5000 away
            // with radius 1000 gives 2000.
            location_depth_near = std::min(location_depth_near, (d - radius) * 0.5f);
            location_depth_far = std::max(location_depth_far, d + radius);
            if (l->field_inner != l->field_outer) {
                // A location with differing ring radii can reach nearer than its sphere suggests;
                // a result of -1 is ignored.
                const float e = planet_near_depth(o, 1, camera);
                if (e != -1.0f && e < location_depth_near) location_depth_near = e;
            }
        }
    }
    // Pads both ends by 500 and then keeps the near end positive, as a perspective projection
    // needs. A near end of 300 becomes -200 and then 1. With nothing measured, near is still huge
    // and becomes 0.1, while far becomes 500.
    scene_depth_near -= 500;
    scene_depth_far += 500;
    if (scene_depth_near <= 1)
        scene_depth_near = 1;
    else if (scene_depth_near >= 2000000)
        scene_depth_near = 0.1f;
    if (view_mode == view_base_foot && pc) {
        const int item = fp_current_item(*pc);
        // The item in the hand is drawn with this same depth range just before the eye, so the
        // near plane has to come in to 0.1 or the item would be cut off.
        if (item != -1 && item < 30) scene_depth_near = std::min(scene_depth_near, 0.1f);
    }
    if (scene_depth_far < 1) scene_depth_far = 1;
    if (location_depth_near <= 100) location_depth_near = 100;
}

// The item in the player's hands in his own view. On foot in the cockpit
// view while his body shows (no zoom, no sensor view), his item manager is
// in the first-person view: the view model of the item in hand rides on the
// weapon offset before the eye, in the camera's own space, with the model's
// axes turned as every object's are (its -x to the right). Items from the
// jetpack on have no view model to draw.
static void draw_view_model(bool& pending) {
    dynamic* pc = dynamics_player_craft();
    zrItemMgr* m = pc ? item_manager_of(*pc) : nullptr;
    if (!m) return;
    // Refreshed before the early return, so the flag also turns false on frames that draw no item.
    m->first_person = !external_view_active && view_mode == view_base_foot && player_craft_shown();
    const int item = m->held_item();
    zrModel* model = m->view_model;
    if (!m->first_person || !model || item < 0 || item >= 30) return;
    object_viewport(pending);
    // The offset must be in place before updateTransforms, which must run before the draw.
    model->setPosition(m->offset);
    model->updateTransforms(0);
    zrMatrix eye, mirror;
    // Mirrors x to match the negated first row of matrix_from_frame. The mirror reverses the
    // winding, so the cull mode below has to suit mirrored triangles.
    mirror.m[0] = -1;
    gfx->pushWVM();
    gfx->setWVM(&eye);
    gfx->pushMWM();
    gfx->setMWM(&mirror);
    gfx->pushState(GFX_STATE_LIGHTING, 1);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, 2);  // clockwise, as the objects
    model->draw(true, true, 0.0f, true);
    // Popped in the reverse order of the pushes, so each state gets its own saved value back.
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_LIGHTING);
    gfx->popMWM();
    gfx->popWVM();
}

// Draws everything that is not a trail marker or a beam in two walks: ordinary objects first, then
// locations of kind 4..7, and last the item in the player's hands. The location pass must have
// ended and `pending` be true, so the first draw here sets the objects' own viewport.
void scene_draw_objects(region* r, const obj_transform& camera, bool& pending) {
    gfx->pushWVM();
    zrMatrix view;
    gfx->setWVM(&view_matrix_from_frame(view, camera));
    r->sort_statics_by_distance(camera, camera_world_point());
    const dynamic* pc = dynamics_player_craft();
    auto draw = [&](object_core& o, int show) {
        object_viewport(pending);
        // The frame is only made relative to render_origin; the view matrix set above does the
        // camera's turn, so composing the camera here would apply it twice.
        const obj_transform f = frame_at(o, drawn_position(o));
        const int saved_fade = scene_fade_level;
        scene_fade_level = int(int8_t(o.life));
        scene_draw_object(r, &o, f, 1, show, 1);
        scene_fade_level = saved_fade;
    };
    for (object_head* h = r->first_object(); h; h = r->next_object()) {
        // Bit 0 is cleared on every object in the list, even those skipped next.
        h->flags &= ~1u;
        if (!(h->flags & object_placed)) continue;
        auto& o = static_cast<object_core&>(*h);
        // The player's craft is still handed on when it is hidden, with show 0, and is not skipped
        // here.
        const int show = &o == pc ? (player_craft_shown() ? 1 : 0) : 1;
        if ((h->flags & object_is_dynamic) && disable_dynamic_rendering) continue;
        if ((h->flags & object_is_shot) && !(h->flags & object_is_dynamic)) {
            // Shots whose class has bit 0x40000 are not drawn here, whatever the laser switch
            // says.
            if (disable_laser_rendering || (o.class_flags() & 0x40000u)) continue;
        }
        // Checked again for each object, because drawing the previous one may have turned the
        // switch off.
        if (!g2d_untextured) g2d_untextured_begin();
        if (location_of(o) || int8_t(o.life) == 127 || !model_record(o)) continue;
        draw(o, show);
    }
    if (!g2d_untextured) g2d_untextured_begin();
    // A separate walk, so these locations come after all ordinary objects whatever their place in
    // the list.
    for (object_head* h = r->first_object(); h; h = r->next_object()) {
        if (!(h->flags & object_placed) || (h->flags & (object_is_dynamic | object_is_shot))) continue;
        if (scene_fade_level == 127) continue;
        auto& o = static_cast<object_core&>(*h);
        const region_location* l = location_of(o);
        if (!l || l->kind < 4 || l->kind > 7 || !model_record(o)) continue;
        draw(o, 1);
    }
    draw_view_model(pending);
    gfx->popWVM();
    // Both lights go off here, before the caller flushes the quads and runs the effects pass;
    // lights_setup turns them on again for the next region.
    if (scene_sun_light >= 0) gfx->enableLight(scene_sun_light, false);
    if (scene_planet_light >= 0) gfx->enableLight(scene_planet_light, false);
}

// The entry point for one region; without a region or a device it does nothing. The lighting state
// pushed near the top is popped once at the end on either branch, so an early return added in
// between would leave it unbalanced.
void scene_draw_region(region* r) {
    if (!r || !gfx) return;
    // The tunnel may show from the first drawn region on.
    zrFastParticleManager::instance()->setTunnelSuppressed(false);
    if (ShaderMgr* shaders = ShaderMgr::instance()) shaders->clearLists();
    g2d_current_material = nullptr;
    gfx->pushState(GFX_STATE_LIGHTING, 1);
    lights_setup(r);
    planets_detailed = 0;
    bool pending = false;
    // A missing hook counts as yes. When the hook says no, even a surface region takes the second
    // branch.
    const bool draws = !restart_import.runs_game || restart_import.runs_game();
    if (region_is_surface(r) && draws) {
        weather_show();
        scene_background_pass(r, camera_frame, pending);
        gfx->setState(GFX_STATE_FOGENABLE, 0);
    } else {
        // Drops quads still queued from earlier, so the flush below draws only those queued by
        // this region's passes.
        gfx->discardQuads();
        weather_hide();
        pending = true;
        // planet_draw works from this origin and these bitmap hooks, so both are set before the
        // location pass.
        planet_draw_origin = render_origin;
        planet_bitmaps = {&scene_planet_use_bitmap, &bitmap_split_tiles, &g2d_texture_cache_drop};
        // Must precede both passes, whose viewports read the depths measured here.
        scene_depth_ranges(r, camera_frame);
        gfx->pushWVM();
        zrMatrix view;
        gfx->setWVM(&view_matrix_from_frame(view, camera_frame));
        location_pass(r, camera_frame, pending);
        // Raised again even if no location was drawn, so the objects replace the location depth
        // range with their own.
        pending = true;
        gfx->popWVM();
        scene_draw_objects(r, camera_frame, pending);
        gfx->pushWVM();
        // scene_draw_objects has popped its view matrix, so the same one is set again for the
        // queued quads.
        gfx->setWVM(&view_matrix_from_frame(view, camera_frame));
        gfx->flushQuads();
        gfx->popWVM();
        // The effects come last, over the finished objects and quads.
        scene_effects_pass(r, camera_frame);
    }
    gfx->popState(GFX_STATE_LIGHTING);
}

// Puts the planet light, depths and switches back to their start. The light's index is forgotten
// without a call to the device, and planet_light_position and specular_lighting_fx keep their
// values.
void region_scene_reset() {
    scene_planet_light = -1;
    planet_light_colour[0] = planet_light_colour[1] = planet_light_colour[2] = 255;
    scene_planet_diffuse = 0;
    planets_detailed = 0;
    location_depth_near = location_depth_far = 0;
    disable_planet_rendering = disable_dynamic_rendering = disable_laser_rendering = 0;
}
