// One drawn frame of the tactical map: the held camera keys, the camera
// frame looking at the focus from the zoom, the backdrop, the opening space
// grid, the region's scene and effects, then the overlays, the panel and the
// pointer sample the mouse handler reads.
#include <cmath>
#include <cstdint>

#include "command/cockpit_standins.h"
#include "command/hotspot_dispatch.h"
#include "command/perscan.h"
#include "command/popup_menu.h"
#include "command/tacops.h"
#include "command/tacops_planet.h"
#include "command/tacops_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

GfxViewport tacops_viewport;
float view_fov = 60.0f;
region* tacops_chosen_region = nullptr;

namespace {

constexpr double tacops_grid_spacing = 33554432.0;  // 2^25

bool tacops_frame_surface(const region* r) { return region_is_surface(r); }

// The base palette's colour as opaque ARGB.
uint32_t tacops_base_argb(int index) {
    const palette_colour& c = base_palette[size_t(index & 0xFF)];
    return 0xFF000000u | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

// The map keeps showing a region the player can still observe: his craft is
// there or just above it, it was chosen from a menu, it is flagged open, or
// one of the carrier's probes lies in it.
bool tacops_region_observed(const region* r) {
    if (!in_game) return true;
    const dynamic* craft = dynamics_player_craft();
    const region* own = craft ? region_from_handle(craft->region) : nullptr;
    if (own == r || (own && own == region_from_handle(r->parent))) return true;
    if (r == tacops_chosen_region || (r->flags & 0x10)) return true;
    if (const craft_record* carrier = craft_record_at(0))
        for (const probe_slot& p : carrier->probes)
            if (const dynamic* probe = dynamic_resolve(p.object); probe && region_from_handle(probe->region) == r)
                return true;
    return false;
}

void tacops_set_states() {
    gfx->setState(GFX_STATE_FOGENABLE, 0);
    gfx->setState(GFX_STATE_LIGHTING, 0);
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    gfx->setState(GFX_STATE_CULLMODE, 3);
    gfx->setState(GFX_STATE_AMBIENT, int(0xFFFFFFFEu));
}

void tacops_held_keys(int frame_ms) {
    // In 64 bits: frame_ms x 655,360 leaves int32 after 3.3 s.
    int64_t wide = int64_t(frame_ms) * 655360;
    if (key_down(0x38)) wide /= 10;
    const uint32_t step = uint32_t(wide);
    const auto turn = [step](int32_t& angle, int plus, int minus) {
        if (key_down(plus))
            angle = int32_t(uint32_t(angle) + step);
        else if (key_down(minus))
            angle = int32_t(uint32_t(angle) - step);
    };
    if (!key_down(0x2A)) {
        if (tacops_detail == 1 || tacops_detail == 2) return;
        turn(tacops_pitch, 0x50, 0x48);
        turn(tacops_yaw, 0x4D, 0x4B);
        turn(tacops_roll, 0x52, 0x53);
        const int rate = key_down(0x4F) ? -1 : key_down(0x47) ? 1 : key_down(0x49) ? 5 : key_down(0x51) ? -5 : 0;
        if (rate != 0) tacops_zoom = float(tacops_zoom * (double(frame_ms) * rate + 1000) * 0.001);
        if (tacops_detail == 3 && tacops_zoom > 25600.0f) tacops_zoom = 25600.0f;
        return;
    }
    // Shift pans along the last frame's screen axes (by the unwrapped step:
    // a long frame pans far, it does not wrap back).
    const double d = tacops_zoom / 65536.0 * double(wide);
    const vec3d up = obj_transform_unrotate(vec3d(0, d, 0), camera_frame);
    const vec3d right = obj_transform_unrotate(vec3d(d, 0, 0), camera_frame);
    if (key_down(0x50)) tacops_camera = vec3d_add(tacops_camera, up);
    if (key_down(0x48)) tacops_camera = vec3d_sub(tacops_camera, up);
    if (key_down(0x4D)) tacops_camera = vec3d_add(tacops_camera, right);
    if (key_down(0x4B)) tacops_camera = vec3d_sub(tacops_camera, right);
}

void tacops_forced_values() {
    if (tacops_zoom > tacops_zoom_widest) tacops_zoom = tacops_zoom_widest;
    if (tacops_zoom < tacops_zoom_closest) tacops_zoom = tacops_zoom_closest;
    if (tacops_detail == 1 || tacops_detail == 2) {
        tacops_tracked = nullptr;
        tacops_yaw = tacops_roll = 0;
        tacops_pitch = tacops_pitch_down;
        if (tacops_detail == 1) tacops_camera = vec3d(-0.15 * tacops_zoom, 0, 0);
    } else if (tacops_tracked) {
        tacops_camera = tacops_tracked->position_at(scene_frame_clock_ms());
    }
    // Positions are always chosen looking straight down.
    if (tacops_pick == tacops_pick_transporter || tacops_pick == tacops_pick_detonation ||
        tacops_pick == tacops_pick_waypoint_position)
        tacops_pitch = tacops_pitch_down;
}

// The camera looks along its first axis at the focus from the zoom; the
// render origin follows the focus in jumps of more than 30,000.
void tacops_build_camera() {
    obj_transform t;
    obj_transform_rotate_z(t, uint32_t(tacops_yaw));
    obj_transform_rotate_y(t, uint32_t(tacops_pitch));
    obj_transform_rotate_x(t, uint32_t(tacops_roll));
    camera_eye_offset = vec3d_scale(t.axis(0), tacops_zoom);
    camera_anchor = tacops_camera;
    if (vec3d_sub(camera_anchor, render_origin).longer_than(30000.0f)) render_origin = camera_anchor;
    // The scene's own step turns the axes into the frame's rows (side, up,
    // ahead) and places the eye.
    camera_frame = t;
    camera_finalise();
}

void tacops_view_window(const region* r) {
    const int w = scene_screen_width(), h = scene_screen_height();
    g2d_set_clip(0, 0, w - 1, h - 1);
    view_centre_x = view_half_width = (g2d_clip.right + 1 - g2d_clip.left) / 2;
    view_centre_y = view_half_height = (g2d_clip.bottom + 1 - g2d_clip.top) / 2;
    view_fov = 60.0f;
    viewport_whole_screen(tacops_viewport, 0, view_fov, tacops_frame_surface(r) ? 0.6f : 10.0f, 80000000.0f);
    gfx->getPM(&g2d_projection);
}

void tacops_contact_symbols(bool surface) {
    if (!contact_buffer) return;
    const dynamic* own = dynamics_player_craft();
    const bool log_open = command_host_hooks.log_open && command_host_hooks.log_open();
    for (int i = 0; i < contact_count; ++i) {
        const contact_entry& e = contact_buffer[i];
        if (!e.object) continue;
        const dynamic* d = e.object->as_dynamic();
        if (surface && !tacops_planet_contact_shown(d)) continue;
        const vec3d p = e.object->position_at(scene_frame_clock_ms());
        const uint32_t colour = tacops_base_argb(e.colour);
        if (log_open && d && d == own) {
            // The debug log draws the player's craft as a field of markers.
            const double r = own->radius / 2;
            for (double a = -8 * r; a < 8 * r; a += r)
                for (double b = -8 * r; b < 8 * r; b += r) {
                    const vec3d q(p.x + a, p.y + b, p.z);
                    tacops_draw_marker(camera_frame, q, q, colour, surface, false, float(0.4 * r), false);
                }
            continue;
        }
        tacops_draw_marker(camera_frame, p, p, colour, surface, false, 4.0f, true);
    }
}

// The space grid opens from its middle: two more lines a side every 32 ms,
// each settling on its colour after 256 ms.
void tacops_draw_grid() {
    const int n = 2 * (tacops_anim_ms / 32);
    const double half = std::trunc(32 * tacops_grid_spacing);
    const double z = tacops_camera.z;
    for (int i = -32; i <= 32; ++i) {
        const int reach = i < 0 ? -i : i;
        if (reach > n) continue;
        const int c = n - reach;
        const uint32_t colour = tacops_base_argb(c >= 16 ? 106 : 159 - c);
        const double off = std::trunc(i * tacops_grid_spacing);
        g2d_world_line(camera_frame, vec3d(off, half, z), vec3d(off, -half, z), colour, true);
        g2d_world_line(camera_frame, vec3d(half, off, z), vec3d(-half, off, z), colour, true);
    }
}

}  // namespace

void tacops_set_time_of_day(const region* r) {
    const region_location* place = location_from_handle(r->planet_location);
    if (!place) return;
    // A location without a day length keeps a day of 24 hours.
    const uint32_t day = place->planet_value > 0 ? uint32_t(place->planet_value) : 1440u;
    ded2SetTimeOfDay(int32_t((uint32_t(minute_counter) + uint32_t(restart_time_of_day_offset)) % day));
}

void tacops_draw(int frame_ms) {
    region* r = tacops_region;
    if (!r || !gfx) return;
    view_fov = 60.0f;
    // 2. The personnel scanner's screen stands in for the map.
    if (perscan_shown) {
        g2d_clear();
        tacops_set_states();
        g2d_untextured_begin();
        perscan_draw();
        return;
    }
    // 3.
    tacops_anim_ms += frame_ms;
    if (!tacops_region_observed(r)) {
        const dynamic* craft = dynamics_player_craft();
        tacops_region = craft ? region_from_handle(craft->region) : nullptr;
        tacops_reset_view(true);
        tacops_selected = nullptr;
        tacops_cursor = tacops_camera;
        tacops_static_frame();
        popup_view_key = view_mode_tactical_map;
        popup_menu_view_check();
        return;
    }
    // 4-8.
    last_drawn_region = r;
    tacops_held_keys(frame_ms);
    tacops_forced_values();
    const bool surface = tacops_frame_surface(r);
    if (tacops_detail < 3) tacops_weather_sounds_off();
    // 9-11.
    tacops_build_camera();
    tacops_view_window(r);
    // 12.
    ShaderMgr::instance()->clearLists();
    g2d_clear();
    tacops_set_states();
    g2d_untextured_begin();
    if (!(surface && tacops_detail > 1)) horizon_draw(r, camera_frame);
    // 13.
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    tacops_set_time_of_day(r);
    r->age_objects(frame_ms);
    scene_fade_level = -128;
    tacops_label_count = 0;
    radar_build_contacts(r);
    // 14-16.
    if ((tacops_display_flags & tacops_flag_grid) && !surface) tacops_draw_grid();
    if (surface) tacops_draw_planet_layers();
    if ((tacops_display_flags & tacops_flag_enter) && (tacops_detail >= 3 || !surface)) {
        const zrMatrix identity;
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        scene_draw_region(r);
    }
    // 17. The particles always; the effects advance and draw only where the
    // scene does, so in the planet overviews they stand still. Everything
    // from here on is drawn without depth test.
    ShaderMgr::instance()->finishFrame();
    zrFastParticleManager::instance()->render();
    gfx->setState(GFX_STATE_ZENABLE, 0);
    if (tacops_detail > 2 || !surface) {
        gfx->pushWVM();
        gfx->identityWVM();
        zrMatrix view;
        gfx->setWVM(&view_matrix_from_frame(view, camera_frame));
        sfx_manager_frame();
        gfx->popWVM();
    }
    g2d_untextured_end();
    // 18. The chosen orbital weapon left the store.
    if (!store_item_is_dual_weapon(tacops_ots_weapon)) {
        tacops_ots_weapon = -1;
        tacops_ots_state = 0;
        if (tacops_pick == tacops_pick_detonation) tacops_pick = tacops_pick_none;
    }
    // 19-21.
    tacops_draw_contacts(surface);
    if (tacops_detail != 1 && (tacops_display_flags & tacops_flag_grid)) tacops_contact_symbols(surface);
    if (tacops_detail != 1 && (tacops_display_flags & 0x20)) tacops_draw_routes();
    // 22.
    tacops_panel_draw();
    if (chat_log_visible) hud_draw_chat_log();
    tacops_mouse_x = scene_mouse_x();
    tacops_mouse_y = scene_mouse_y();
    tacops_mouse_buttons = scene_mouse_buttons();
    last_view_mode = view_mode;
    // The carrier's alternate view would turn the popup check's key to the
    // cockpit's; the map keeps its own for this check.
    const uint8_t alt_view = hud_hidden;
    hud_hidden = 0;
    popup_view_key = view_mode_tactical_map;
    popup_menu_view_check();
    hud_hidden = alt_view;
    hotspot_draw_tooltip();
}
