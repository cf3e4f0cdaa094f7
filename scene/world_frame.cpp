// One frame of the 3D world: camera, backdrop, scene, flares, effects, the
// cockpit layer and the frame-rate line.
#include "scene/world_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/backdrop.h"
#include "scene/batch.h"
#include "scene/camera.h"
#include "scene/frame2d.h"
#include "scene/palette.h"
#include "scene/projection.h"
#include "scene/region_scene.h"
#include "scene/scene_object.h"
#include "scene/scene_services.h"
#include "scene/shapes.h"
#include "scene/text2d.h"
#include "terrain/terrain.h"
#include "world/world.h"

// draw_all puts this back to 60 each frame before set_main_viewport may narrow or widen it, so a
// value set elsewhere does not last.
float camera_fov = 60.0f;
GfxViewport main_viewport;
region* last_drawn_region = nullptr;
int view_centre_x = 0, view_centre_y = 0, view_half_width = 0, view_half_height = 0;
uint8_t fps_display = 0;
float fps_value = 0;
int fps_frames = 0;
uint32_t fps_period_start = 0;
// -1 until a frame has been drawn.
int last_view_mode = -1;
int planet_lod_bias = 0;
world_frame_hook_table world_frame_hooks;

namespace {

// Needed because a period start of 0 is also a valid clock reading.
bool fps_started = false;

// Hides and shows again the model of every placed object of the region:
// hiding lets go of the models' tag effects, which would otherwise keep
// running in the effect passes of another region's frame; showing them again
// lets the effects attach afresh when the region is drawn next.
void region_models_hide_and_show(region* r) {
    // The region keeps the place of this walk itself, so nothing in the loop may start another
    // walk over the same region.
    for (object_head* h = r->first_object(); h; h = r->next_object()) {
        if (!(h->flags & object_placed) || (h->flags & object_trail_marker)) continue;
        zrModel* model = model_handles().resolve(static_cast<object_core*>(h)->model);
        if (!model) continue;
        // The order matters: each model ends up shown, whatever its state was before.
        model->setShown(false);
        model->setShown(true);
    }
}

bool planet_surface(const region* r) { return region_is_surface(r); }


// `y` is in half pixels, as in the debug panel: 12 lands on screen row 24. class_panel bypasses
// this and works in full pixels.
void text_line(const char* text, int y, uint32_t colour) { g2d_text_pal(text, 0, 2 * y, 0, 0, colour, false); }

// The name of an object's class: its entry of the class list, "?" without one.
const char* class_name_of(const object_core* o) {
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one. The result is never null, so it can go straight to a %s.
    if (!o || o->class_index < 0 || size_t(o->class_index) >= object_class_list.size()) return "?";
    const std::string& name = object_class_list[size_t(o->class_index)].name;
    return name.empty() ? "?" : name.c_str();
}

// The class panel: the definition's values, one a line, in the right part of the screen.
void class_panel(const objdef& def) {
    const int step = h_units(12);
    const int x = w_units(500);
    // The block is placed from the bottom up: 18 steps above unit 479, with 17 lines to print,
    // leaves one step free. A further line uses up that step, and more than one needs a larger
    // count here.
    int y = h_units(479) - 18 * step;
    // Values reach snprintf unchanged, so each call must cast to the type its format names. Each
    // call also moves y down one step.
    auto put = [&](const char* format, auto... values) {
        char line[96];
        std::snprintf(line, sizeof line, format, values...);
        g2d_text_pal(line, x, y, 0, 0, 15, false);
        y += step;
    };
    // Energy is the shield maximum, value the hit value; the speeds are the
    // top, slow and cruise speeds; the charge time is the refire time.
    put("ENERGY %d", def.shield_base);
    put("FLAGS %04X", unsigned(def.class_flags));
    put("CLASS %d", int(def.class_type));
    put("VALUE %d", def.blast_strength);
    put("ACC %f", double(def.thrust_gain));
    put("DEC %f", double(def.nav_distance));
    put("VMAX %ld", long(def.max_speed));
    put("VMIN %ld", long(def.surface_speed));
    put("VCRS %ld", long(def.cruise_speed));
    put("SPIN %d,%d,%d", def.spin_rate[0], def.spin_rate[1], def.spin_rate[2]);
    put("RATES %f,%f,%f", double(def.yaw_rate), double(def.roll_rate), double(def.pitch_rate));
    put("GRANGE %ld", long(def.weapon_range));
    put("TGCHARGE %ld", long(def.reload_ms));
    put("TMRELOAD %ld", long(def.tube_reload_ms));
    put("TMACQ %ld", long(def.lock_count));
    put("MIN R %ld", long(def.min_range));
    put("MAX R %ld", long(def.max_range));
}

// Step 10: the frame's viewport.
void set_main_viewport(const region* r) {
    // The near plane is closer on a surface than in space, and closer still on foot without zoom.
    float near_plane = planet_surface(r) ? 0.6f : 2.0f;
    camera_fov = 60.0f;
    const craft_record* craft = craft_record_of(dynamics_player_craft());
    if (view_mode == view_base_foot && craft && craft->kind_body) {
        near_plane = 0.05f;
        // A zoom of 4 narrows the view to 21.25 degrees; weapon_zoom must not be 0. Zooming also
        // moves the near plane back out to 0.6.
        camera_fov = 85.0f / weapon_zoom;
        if (weapon_zoom != 1.0f) near_plane = 0.6f;
    }
    viewport_whole_screen(main_viewport, 0, camera_fov, near_plane, 90000.0f);
    // Read after the viewport is selected, so that the 2D layer's copy of the projection belongs
    // to this frame's field of view.
    gfx->getPM(&g2d_projection);
}


// The network line of the frame-rate line. The merge counters count in
// 42-byte units; a session that has not run a measurable time yet shows 0
// a second instead of dividing by 0.
std::string network_line(const session_stats& s) {
    // The factor is 64-bit, so large counters do not overflow an int. A counter of 1000 is 42000
    // bytes, or 4200.00 a second over a ten-second session.
    const long long merged[2] = {42LL * s.merge[0], 42LL * s.merge[1]};
    const double per_second[2] = {s.session_s > 0 ? double(merged[0]) / s.session_s : 0.0,
                                  s.session_s > 0 ? double(merged[1]) / s.session_s : 0.0};
    char text[200];
    std::snprintf(text, sizeof text,
                  "Ping %.2fms Sent %.2f Recv %.2f Resent %d compd %lld merg %lld:%lld (%.2f:%.2f/sec) Lost %d",
                  s.round_trip_s * 1000.0, s.send_rate, s.receive_rate, s.lost_packets,
                  (long long)s.compression[0] - s.compression[1], merged[0], merged[1], per_second[0], per_second[1],
                  s.lost_packets);
    return text;
}

// Step 18.
void frame_rate_line() {
    const uint32_t t = platform::time_ms();
    if (!fps_started) {
        fps_started = true;
        // Starting the first period at the current time keeps the whole clock value from counting
        // as one long period.
        fps_period_start = t;
    }
    ++fps_frames;
    // The unsigned difference stays right when the clock wraps. With 30 frames in 510 ms the value
    // becomes 58.8, and it stands until the next period of more than half a second ends.
    if (t - fps_period_start > 500) {
        fps_value = float(fps_frames) * 1000.0f / float(t - fps_period_start);
        fps_period_start = t;
        fps_frames = 0;
    }
    g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1);
    std::string line;
    char part[160];
    // What the last tick's collision passes did: the share of the pairs
    // looked at that needed a full test, and the pairs.
    if (program_log && log_level >= 3 && crash_counters.pairs != 0) {
        // With 50 full tests among 200 pairs this shows 25%. The test for zero pairs above keeps
        // the division defined.
        std::snprintf(part, sizeof part, "CD %d%%  %06d  ", muldiv_sat(crash_counters.tests, 100, crash_counters.pairs),
                      int(crash_counters.pairs));
        line += part;
    }
    // Until the first period is measured there is no frame time to show: 0.0 ms.
    const float ms = fps_value > 0 ? 1000.0f / fps_value : 0.0f;
    std::snprintf(part, sizeof part, "v%s%s, %2.1f ms,%2.1f FPS", game_version, "", double(ms), double(fps_value));
    line += part;
    if (program_log) {
        // The bias counts down from 8: a bias of 0 shows as LOD 8, and a bias of 3 as LOD 5.
        std::snprintf(part, sizeof part, " LOD %d", 8 - planet_lod_bias);
        line += part;
    }
    g2d_text_pal(line.c_str(), scene_screen_width(), 0, 4, 0, 15, false);
    session_stats stats;
    if (multiplayer_program) {
        if (world_frame_hooks.session_statistics && world_frame_hooks.session_statistics(stats))
            g2d_text_pal(network_line(stats).c_str(), scene_screen_width(), 16, 4, 0, 15, false);
    } else if (camera_debug_hooks.debug_view_offset) {
        // Single-player only: the offset as entered, then the same offset turned by the player
        // craft's transform. Without a craft both lines show the same numbers.
        const vec3d& o = *camera_debug_hooks.debug_view_offset;
        std::snprintf(part, sizeof part, "offset_add: %5.2f %5.2f %5.2f", o.x, o.y, o.z);
        g2d_text_pal(part, scene_screen_width(), 20, 4, 0, 15, false);
        const dynamic* own = dynamics_player_craft();
        const vec3d turned = own ? obj_transform_rotate(o, own->transform) : o;
        std::snprintf(part, sizeof part, "lgvo: %5.2f %5.2f %5.2f", turned.x, turned.y, turned.z);
        g2d_text_pal(part, scene_screen_width(), 40, 4, 0, 15, false);
    }
}

}  // namespace

// The position in the list is the posture number, so entries must not be reordered. A number
// outside 0..8 gives an empty text, not null.
const char* posture_name(int posture) {
    static const char* const names[] = {"Stand", "Crouch", "Prone", "Jump", "Float", "Swim", "Die", "Fly", "ProneDive"};
    return posture >= 0 && posture < int(std::size(names)) ? names[posture] : "";
}

const char* movement_name(int movement) {
    // The empty entry holds number 4 so that Run stays at 5.
    static const char* const names[] = {"Stop", "Walk", "WalkLeft", "WalkRight", "", "Run", "RunBack", "Die"};
    return movement >= 0 && movement < int(std::size(names)) ? names[movement] : "";
}

// Builds the tail of a person's status line, such as "  Stand Walk UNKNOWN ANIMATION"; the first
// two spaces enclose the empty action text. Without an item manager the tail is empty and the line
// stays as it was.
std::string person_panel_suffix(dynamic& person) {
    const zrItemMgr* items = item_manager_of(person);
    if (!items) return "";
    // No action text is kept for a person yet: it shows empty.
    const zrModel* model = person.get_model();
    // A negative index means no animation is running; this case, a null name and an empty one all
    // end as UNKNOWN ANIMATION.
    const char* animation = model && model->currentAnimation >= 0 ? model->getAnimationName(model->currentAnimation) : nullptr;
    std::string out = " ";
    out += " ";
    out += posture_name(items->getPosture());
    out += " ";
    out += movement_name(items->getMotion());
    out += " ";
    out += animation && *animation ? animation : "UNKNOWN ANIMATION";
    return out;
}

// Reads the device's state cache. Without a device, or for a state outside the cache, the result
// is 0, which a caller cannot tell from a real 0.
int render_state_value(int state) {
    if (!gfx || state < 0 || state >= GFX_STATE_COUNT) return 0;
    return gfx->stateCache()[size_t(state)].wanted;
}

// Prints one object's state from row `y` downwards, in the half pixels of text_line. Each line
// printed moves y on, so absent facts leave no gaps. For the topmost panel it also calls itself
// for the leader and the navigation target.
void object_debug_panel(dynamic* object, int y, const char* name) {
    if (!object) return;
    char line[256];
    const char* class_name = class_name_of(object);
    // An object that is not full gets only its name, class and radius; the return keeps the code
    // below from treating it as a full one.
    if (!object->is_full()) {
        text_line(name, y + 2, 14);
        y += h_units(10);
        std::snprintf(line, sizeof line, "%s (instance of %s), radius %f", full_name(object), class_name,
                      double(object->radius));
        text_line(line, y, 15);
        return;
    }
    // Only a panel that starts above row 22 opens others. The offsets for leader and target must
    // carry them past that row, since this is what ends the recursion, for instance when two
    // objects lead to each other.
    if (y < 22) {
        if (const objdef* def = object->definition()) class_panel(*def);
        object_debug_panel(dynamic_resolve(object->leader), y + h_units(62), "LEADER");
        object_core* reference = nav_reference(*object);
        dynamic* target = reference ? reference->as_dynamic() : nullptr;
        // An object that is its own reference would otherwise print its panel twice.
        if (target && target != object) object_debug_panel(target, y + h_units(112), "TARGET");
    }
    y += h_units(2);
    text_line(name, y, 14);
    y += h_units(8);
    const int step = h_units(6);
    std::snprintf(line, sizeof line, "%s(%s)id:%d,way:%d,state:%s,%s,%s,RANGE: %f Km", full_name(object), class_name,
                  int(object->script_id()), int(object->route_position), object->order_name(), object->state_name(),
                  object->maneuver_name(), double(object->goal_distance) / 1000.0);
    text_line(line, y, 15);
    y += step;
    if (planet_surface(region_from_handle(object->region)))
        std::snprintf(line, sizeof line, "speed: %f mps,ALT: %f,JINK %d", double(object->speed),
                      object->render_position(scene_frame_clock_ms()).z / 0.3048, int(object->order));
    else
        std::snprintf(line, sizeof line, "speed: %f mps,JUMP %d,JINK %d", double(object->speed),
                      int(object->jump_countdown_ms), int(object->order));
    if (object->is_person()) {
        const std::string suffix = person_panel_suffix(*object);
        // strncat's limit counts the characters added without the terminator, hence the extra 1; a
        // long suffix is cut to fit the line.
        std::strncat(line, suffix.c_str(), sizeof line - std::strlen(line) - 1);
    }
    // A person whose life byte has bit 0x80 clear is printed in colour 4 instead of 15.
    text_line(line, y, object->is_person() && !(object->life & 0x80) ? 4 : 15);
    y += step;
    if (const dynamic* body = dynamic_resolve(object->orbit_centre)) {
        std::snprintf(line, sizeof line, "ORBIT: %s, RANGE: %f Km", full_name(body),
                      double(vec3d_length(vec3d_sub(body->position, object->position))) / 1000.0);
        text_line(line, y, 15);
        y += step;
    }
    // Where it comes from, what it hit last and where it is going.
    const auto named_line = [&](const char* format, const char* text) {
        // A missing text returns before y moves, so the following line closes up.
        if (!text) return;
        std::snprintf(line, sizeof line, format, text);
        text_line(line, y, 15);
        y += step;
    };
    if (const object_core* launcher = static_cast<const object_core*>(head_resolve(object->home)))
        named_line("LAUNCH PLATFORM: %s", full_name(launcher));
    if (const object_core* support = static_cast<const object_core*>(head_resolve(object->dock_station)))
        named_line("SUPPORT PLATFORM: %s", full_name(support));
    if (object->person_id != 0) {
        // The name may be written into this buffer, so it has to live until named_line has
        // formatted it.
        char pilot[64];
        const char* name = person_name(pilot, sizeof pilot, object->person_id);
        if (name && *name) named_line("PILOT: %s", name);
    }
    if (const object_core* hit = static_cast<const object_core*>(head_resolve(object->grace_object)))
        named_line("Last collided with:%s", full_name(hit));
    if (const region* goal = region_from_handle(region_handle(object->goal_region)))
        named_line("Navigating to %s", goal->name());
    // The tracked objects, six a line.
    const std::span<uint8_t> tracked = block_bytes(object->tracked);
    // The stored count is held to what the block has room for: a count of 10 over room for 8
    // handles lists 8.
    const size_t count = std::min(size_t(object->tracked_count), tracked.size() / sizeof(platform::handle32));
    // With 14 tracked objects this prints rows of 6, 6 and 2, each with its own heading.
    for (size_t first = 0; first < count; first += 6) {
        std::string list = "Tracking: ";
        for (size_t i = first; i < std::min(count, first + 6); ++i) {
            platform::handle32 h;
            // Copied out because the block is plain bytes, with no promise of alignment for a
            // handle.
            std::memcpy(&h, tracked.data() + i * sizeof h, sizeof h);
            if (i > first) list += " ";
            // A handle that no longer resolves shows as "?", so it still takes its place in the
            // row.
            list += class_name_of(static_cast<const object_core*>(head_resolve(h)));
        }
        text_line(list.c_str(), y, 15);
        y += step;
    }
    const objdef* def = object->definition();
    std::snprintf(line, sizeof line, "SIZE: %f HEIGHT ABOVE GROUND %f", double(object->radius),
                  double(def ? def->bottom_distance : 0.0f));
    text_line(line, y, 15);
    y += step;
    // The turrets' targets, on a line of its own further down.
    const std::span<uint8_t> turret_bytes = block_bytes(object->turrets);
    // Without a definition, or with no turrets in it, the count is 0 and the section is skipped.
    // Otherwise it is held to the whole entries in the block.
    const size_t turrets = def && def->turret_count > 0
                               ? std::min(size_t(def->turret_count), turret_bytes.size() / turret_entry_bytes)
                               : 0;
    if (turrets) {
        // The number is the definition's turret count; only turrets whose target resolves add a
        // name, so the list can be shorter.
        std::snprintf(line, sizeof line, "Turrets (%d): ", int(def->turret_count));
        std::string list = line;
        for (size_t i = 0; i < turrets; ++i) {
            platform::handle32 h;
            // Entries lie turret_entry_bytes apart, and the target handle sits at a fixed offset
            // inside each.
            std::memcpy(&h, turret_bytes.data() + i * turret_entry_bytes + turret_target_offset, sizeof h);
            if (const object_core* target = static_cast<const object_core*>(head_resolve(h))) {
                list += full_name(target);
                list += " ";
            }
        }
        y += h_units(12);
        text_line(list.c_str(), y, 15);
        y += step;
    }
    if (const dynamic* tower = dynamic_resolve(object->towed_by)) {
        std::snprintf(line, sizeof line, "TRACTORED BY: %s", full_name(tower));
        text_line(line, y, 15);
    }
}

// Fills the viewport from the current screen size, stores it in the device and then selects it. It
// uses gfx unchecked, so callers must have a device, as draw_all makes sure by returning early.
void viewport_whole_screen(GfxViewport& vp, int index, float fov, float nearZ, float farZ) {
    vp.x = vp.y = 0;
    vp.width = scene_screen_width();
    vp.height = scene_screen_height();
    vp.ortho = 0;
    vp.fov = fov;
    vp.nearZ = nearZ;
    vp.farZ = farZ;
    gfx->setViewport(index, &vp);
    gfx->selectViewport(index);
}

// Draws one frame in a fixed order: choose the region, place the camera, set viewport and device
// state, draw backdrop and scene, then effects, cockpit layer and tooltips. Later steps rely on
// globals set by earlier ones, such as the clip, the camera frame and the render origin, so steps
// cannot be moved freely.
void draw_all() {
    // 1-2.
    camera_fov = 60.0f;
    if (view_submode != submode_spectator) spectator_region = nullptr;
    // The tactical map's region comes before the player's own.
    region* r = tacops_region;
    if (!r) {
        const dynamic* own = dynamics_player_craft();
        r = own ? region_from_handle(own->region) : nullptr;
    }
    // Checked before the device, so a missing region is fatal even when nothing could be drawn.
    if (!r) fatal_exit("NULL region in draw_all()", 1);
    if (!gfx) return;
    // 3. A followed object without a region keeps the region chosen above.
    if (region* placed = camera_place(r)) r = placed;
    // 4. Device coordinates stay small: the origin jumps to the anchor.
    if (vec3d_sub(camera_anchor, render_origin).longer_than(30000.0f)) render_origin = camera_anchor;
    // 5. A region change brings the palette back and lets go of the tag
    // effects of the models the tactical map drew last.
    if (r != last_drawn_region) {
        palette_load(0);
        // The test is for the first frame, when there is no earlier region to let go of.
        if (last_drawn_region) region_models_hide_and_show(last_drawn_region);
    }
    // 6-7.
    camera_finalise();
    g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1);
    // The clip's right edge is inclusive, hence the + 1: 0..799 gives a centre of 400. The half
    // sizes can equal the centre because the clip starts at 0.
    view_centre_x = (g2d_clip.right + 1 - g2d_clip.left) >> 1;
    view_centre_y = (g2d_clip.bottom + 1 - g2d_clip.top) >> 1;
    view_half_width = view_centre_x;
    view_half_height = view_centre_y;
    // 8-12.
    const bool draw_world = !(perscan_shown && view_mode == view_base_carrier);
    const bool planet = planet_surface(r);
    gfx->setState(GFX_STATE_CULLMODE, 3);
    set_main_viewport(r);
    g2d_clear();
    gfx->setState(GFX_STATE_FOGENABLE, 0);
    gfx->setState(GFX_STATE_LIGHTING, 0);
    // The depth test is off for the backdrop and comes on again after horizon_draw, so the sky is
    // not tested against scene depth.
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    gfx->setState(GFX_STATE_AMBIENT, int(0xFFFFFFFEu));
    g2d_untextured_begin();
    // 13.
    if (draw_world) {
        if (planet) {
            palette_update_daylight();
            // Night sight on foot sees the ground at midnight's light.
            const dynamic* own = dynamics_player_craft();
            const bool night_sight =
                own && view_mode == view_base_foot && fp_sensor_view(*own) && own->vision_mode == 3;
            planet_terrain_clock(r, uint32_t(scene_game_minutes()), night_sight);
        } else {
            skybox_draw(camera_frame, r);
        }
        horizon_draw(r, camera_frame);
        gfx->setState(GFX_STATE_ZENABLE, 1);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        // Ageing happens inside the drawn-world branch, so objects do not age here on frames that
        // leave the world out.
        r->age_objects(scene_frame_ms());
        scene_fade_level = -128;
        // Fog changes made while the region is drawn end at the matching popState, so they do not
        // leak into the flares and debug layer.
        gfx->pushState(GFX_STATE_FOGENABLE, 0);
        // Kept so that a move of the origin during drawing is undone at the end of this branch.
        const vec3d origin = render_origin;
        const zrMatrix identity;
        // Clears transforms left from earlier drawing before the region sets up its own.
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        scene_draw_region(r);
        // Read before the pop, which would restore 0. The scene's last fog setting is pushed again
        // below, so the effects are drawn with the same fog as the scene.
        const int fog = render_state_value(GFX_STATE_FOGENABLE);
        gfx->popState(GFX_STATE_FOGENABLE);
        if (!planet || program_log) lens_flares_draw(r);
        g2d_untextured_end();
        if (program_log) {
            dynamic* followed = dynamic_resolve(view_target);
            if (external_view_active && !hud_hidden && followed) object_debug_panel(followed, h_units(12), "SHIP");
            // Holding both buttons fades the picture by mouse position: 0 at the left edge, 32 at
            // mid-screen. The max keeps a zero width from dividing.
            if ((scene_mouse_buttons() & 3) == 3)
                g2d_fade_grey(muldiv_sat(scene_mouse_x(), 64, std::max(1, scene_screen_width())));
        }
        gfx->pushState(GFX_STATE_FOGENABLE, fog);
        // The effects need the camera's view matrix; the push and pop give the earlier matrix back
        // to what follows.
        gfx->pushWVM();
        gfx->identityWVM();
        zrMatrix view;
        gfx->setWVM(&view_matrix_from_frame(view, camera_frame));
        effect_managers_render();
        gfx->popWVM();
        gfx->popState(GFX_STATE_FOGENABLE);
        render_origin = origin;
    }
    // 14-17.
    if (!planet) ShaderMgr::instance()->finishFrame();
    // A treatment at an on-foot station blanks the world under the cockpit layer.
    if (const craft_record* own = craft_record_of(dynamics_player_craft()); own && own->station_state) g2d_clear();
    if (world_frame_hooks.cockpit_view_draw) world_frame_hooks.cockpit_view_draw(r, camera_frame);
    // Stored after the cockpit hook, so during that call it still holds the previous frame's mode.
    last_view_mode = view_mode;
    popup_view_key = view_mode;
    popup_menu_view_check();
    hotspot_draw_tooltip();
    // 18.
    if (fps_display) frame_rate_line();
}

// Hooks and the main viewport are left as they are. Clearing last_drawn_region makes the next
// frame load the palette again without touching the old region's models, and clearing fps_started
// opens a new measuring period.
void world_frame_reset() {
    camera_fov = 60.0f;
    last_drawn_region = nullptr;
    view_centre_x = view_centre_y = view_half_width = view_half_height = 0;
    fps_display = 0;
    fps_value = 0;
    fps_frames = 0;
    fps_period_start = 0;
    fps_started = false;
    last_view_mode = -1;
    planet_lod_bias = 0;
}
