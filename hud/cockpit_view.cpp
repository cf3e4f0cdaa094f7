// The cockpit view.
#include "hud/cockpit_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/helpers.h"
#include "hud/contacts.h"
#include "hud/nav_display.h"
#include "hud/hud_frame.h"
#include "hud/markers.h"
#include "hud/on_foot.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Draws the flat layer over the 3D view once a frame, choosing by view_mode between the HUD, the
// scanner, the on-foot optics and a text caption. cockpit_view_draw first lowers the zoom sound
// hold-off and sets the drawing area, then draws the view's own part, and last the centre notice
// and the landing marker, so those lie on top. On foot, weapon_zoom_step must run before the
// overlay is picked, because that choice reads the weapon_zoom it has just set. The latches and
// the hold-off carry over between frames, and the host's wheel and notice time come in through
// cockpit_hooks.
uint8_t zoom_in_latch = 0, zoom_out_latch = 0;
int zoom_sound_holdoff_ms = 0;
cockpit_host_hook_table cockpit_hooks;

namespace {

int hook_value(const int* p) { return p ? *p : 0; }

void radio_strip() { radio_messages_draw(0, scene_screen_width() - 1, 0, h_units(12)); }

// The request is recorded before sound_play is called, so the record holds it whatever comes of
// the playing.
void zoom_sound(const char* name, dynamic* craft) {
    cockpit_call_record(std::string("sound ") + name);
    sound_play(name, nullptr, craft, 0.0f, 1.0f, 0);
}

// The on-foot weapon zoom of one frame.
void weapon_zoom_step(dynamic* craft) {
    // 8 is the limit of the vision device alone. An item's own limit replaces it even with the
    // device on: item 7 stops at 5, not 8.
    float maximum = 8.0f;
    bool allowed = foot_vision_on(*craft);
    foot_hand hand;
    foot_hand_of(*craft, hand);
    if (const float limit = item_zoom_limit(hand.item); limit > 0) {
        allowed = true;
        maximum = limit;
    }
    if (!allowed) {
        // Losing the item or the device drops the zoom at once, to the exact 1.0 that
        // cockpit_view_draw compares with.
        weapon_zoom = 1.0f;
        return;
    }
    const float ms = float(scene_frame_ms());
    const float wheel = float(cockpit_hooks.mouse_wheel_delta ? cockpit_hooks.mouse_wheel_delta() : 0);
    if (key_down(0x47) || wheel <= -120) {
        // The latch allows one sound for each press. It is set only once the hold-off has run out,
        // so a key still held at that moment sounds then. Latch and hold-off are taken even at
        // full zoom-out, where nothing is left to hear.
        if (zoom_sound_holdoff_ms == 0 && !zoom_out_latch) {
            zoom_out_latch = 1;
            zoom_sound_holdoff_ms = 1000;
            if (weapon_zoom > 1.0f) zoom_sound("WEAPON_ZOOM_OUT.WAV", craft);
        }
        // The rate grows with the wheel. In a 20 ms frame the key alone takes off 0.06; one notch
        // back (-120) takes off 0.06 + 0.24 = 0.30.
        weapon_zoom -= ms * 0.003f - ms * wheel * 0.0001f;
        if (weapon_zoom < 1.0f) weapon_zoom = 1.0f;
    } else {
        zoom_out_latch = 0;
    }
    if (key_down(0x4F) || wheel >= 120) {
        if (zoom_sound_holdoff_ms == 0 && !zoom_in_latch) {
            zoom_in_latch = 1;
            zoom_sound_holdoff_ms = 1000;
            if (weapon_zoom < maximum) zoom_sound("WEAPON_ZOOM_IN.WAV", craft);
        }
        weapon_zoom += ms * wheel * 0.0001f + ms * 0.003f;
        if (weapon_zoom > maximum) weapon_zoom = maximum;
    } else {
        zoom_in_latch = 0;
    }
}

// The message key of a view's caption, or null for none. Station modes run in blocks of six, so
// the remainder picks the station: 3 gives the right view, and 0, the block's base view, gives
// null.
const char* caption_key(int mode, int submode) {
    static const char* const stations[6] = {nullptr, "COCKPIT_REAR_VIEW", "COCKPIT_LEFT_VIEW", "COCKPIT_RIGHT_VIEW",
                                            "COCKPIT_UP_VIEW", "COCKPIT_DOWN_VIEW"};
    static const char* const external[8] = {nullptr,
                                            "COCKPIT_VIEW_LOCKED",
                                            "COCKPIT_VIEW_FLOATING",
                                            "COCKPIT_VIEW_STATIC",
                                            "COCKPIT_SPECTATOR_VIEW",
                                            "COCKPIT_VIEW_TACTICAL",
                                            "COCKPIT_VIEW_ITACTICAL",
                                            "COCKPIT_THIRD_PERSON_VIEW"};
    if (mode == view_vehicle_left) return stations[2];
    // The ground vehicle's left station (20) has its own mode, 30.
    if (mode >= 0 && mode < view_external && mode != view_base_vehicle + 2) return stations[mode % 6];
    if (mode == view_external && submode >= 1 && submode <= 7) return external[submode];
    return nullptr;
}

object_core* view_target_object() {
    object_head* head = head_resolve(view_target);
    // The flags are tested before the cast, since a handle may resolve to an object that is
    // neither a dynamic nor a shot and so is no object_core to this code.
    if (!head || !(head->flags & (object_is_dynamic | object_is_shot))) return nullptr;
    return static_cast<object_core*>(head);
}

void append(std::string& text, const char* format, const char* a, const char* b) {
    char piece[512];
    // A piece longer than 511 characters is cut here; the caption itself may grow to any length.
    std::snprintf(piece, sizeof piece, format, a, b);
    text += piece;
}

// Line 3 of the caption: heading, then speed and altitude where they apply.
std::string heading_line(object_core& target, const region* r) {
    char piece[256];
    std::snprintf(piece, sizeof piece, "%s: %03d", msgtree_lookup("HEADING"), caption_heading(target.transform));
    std::string line = piece;
    const objdef* def = target.core_definition();
    if (def && (def->class_flags & 0x20)) {
        std::snprintf(piece, sizeof piece, " %s %f MPS ", msgtree_lookup("SPEED"),
                      double(vec3d_length(target.velocity)));
        line += piece;
    }
    // Without a surface region the line ends after the speed. A target that is no dynamic has its
    // z turned from metres to feet and cut to a whole number: 1000 gives 3280.
    if (region_is_surface(r)) {
        line += " ";
        line += msgtree_lookup("ALTITUDE");
        line += ": ";
        // A craft's height above the ground (or the sea); a shot's above the sea.
        if (dynamic* d = target.as_dynamic()) d->altitude_text(piece, true, false, false);
        else std::snprintf(piece, sizeof piece, "%d MSL", int(target.position.z / 0.3048));
        line += piece;
    }
    return line;
}

void caption_block() {
    std::string caption;
    object_core* target = view_target_object();
    dynamic* craft = dynamics_player_craft();
    // A cockpit station names the player's craft. The external view names the view first, then the
    // target, then what the target itself refers to.
    if (view_mode != view_external) {
        if (const char* key = caption_key(view_mode, view_submode))
            append(caption, "%s: %s", msgtree_lookup(key), full_name(craft));
    } else {
        if (const char* key = caption_key(view_mode, view_submode)) caption = msgtree_lookup(key);
        if (target) {
            append(caption, " %s %s", msgtree_lookup("COCKPIT_VIEW_OF"), full_name(target));
            // is_full must hold before the cast to dynamic. A reference equal to the target is
            // left out, as it would only repeat the name just written.
            if (target->is_full()) {
                object_core* reference = nav_reference(*static_cast<dynamic*>(target));
                if (reference && reference != target)
                    append(caption, "(%s %s)", msgtree_lookup("COCKPIT_VIEW_TARGET"), full_name(reference));
            }
        }
    }
    // No caption means no target lines either, so a station's base view stays clear even while
    // view_target is set.
    if (caption.empty()) return;
    const uint32_t colour = 15;
    g2d_text_pal(caption.c_str(), 1, h_units(444), 0, 0, colour, false);
    if (!target) return;
    region* r = region_from_handle(target->region);
    const char* region_name = r ? r->name() : nullptr;
    char line[512];
    std::snprintf(line, sizeof line, "%s:%s/%s/%s/%s", msgtree_lookup("REGION"), region_name ? region_name : "",
                  planet_region_owner_text(target->position, '-', ded2CurrentPlanet),
                  planet_mzone_text(target->position, ded2CurrentPlanet),
                  planet_site_text(target->position, ded2CurrentPlanet));
    g2d_text_pal(line, 1, h_units(456), 0, 0, colour, false);
    g2d_text_pal(heading_line(*target, r).c_str(), 1, h_units(468), 0, 0, colour, false);
    if (program_log) {
        std::snprintf(line, sizeof line, "P,R,Y Dist: %g (%08X,%08X,%08X)", double(camera_distance), camera_pitch,
                      camera_roll, camera_yaw);
        g2d_text_pal(line, scene_screen_width() - 1, h_units(468), 1 << 2, 0, colour, false);
    }
}

void centre_notice(const char* text) {
    g2d_text_pal(text, scene_screen_width() / 2, scene_screen_height() / 2, 1 | (2 << 2) | g2d_text_background, 0,
                 uint32_t(hud_color()) << 16, false);
}

}  // namespace

// 0 stands for no zoom of the item's own; weapon_zoom_step then allows zoom only through the
// vision device.
float item_zoom_limit(int item) {
    switch (item) {
        case 5: case 6: case 9: case 23: return 4.0f;
        case 7: case 8: return 5.0f;
        case 12: return 8.0f;
        case 13: case 14: return 6.0f;
        default: return 0.0f;
    }
}

int caption_heading(const obj_transform& k) {
    // The forward axis (a, b, c): its elevation e, then the heading from
    // b / cos e, turned into the back half when a / cos e is negative.
    const int elevation = asin_table(int(std::clamp(std::trunc(double(k.r[6]) * 2147483648.0), -2147483648.0,
                                                    2147483647.0)));
    int cos_e = 0, sin_e = 0;
    sincos_bam(cos_e, sin_e, uint32_t(uint16_t(elevation)) << 16);
    // A vertical axis has no heading, and both divisions below would be by zero.
    if (cos_e == 0) return 0;
    const int b = int(std::clamp(std::trunc(double(k.r[3]) * 1073741824.0), -2147483648.0, 2147483647.0));
    const int a = int(std::clamp(std::trunc(double(k.r[0]) * 1073741824.0), -2147483648.0, 2147483647.0));
    // The limit keeps the doubling in the next line inside an int: 2 * 0x3FFFFFFF is 0x7FFFFFFE.
    // Rounding can push the ratio slightly past one near the vertical.
    const int ratio = std::clamp(fixed_div(b, cos_e), -0x3FFFFFFF, 0x3FFFFFFF);
    int h = asin_table(2 * ratio);
    if (fixed_div(a, cos_e) < 0) h = 32768 - h;
    // A full turn is 65536, so 91 is half a degree and the cut rounds to the nearest degree. The
    // 16-bit cast wraps negative angles: -16384 becomes 49243, which gives 270.
    return int((int64_t(uint16_t(h + 91)) * 360) / 65536);
}

void cockpit_view_draw(region* r, const obj_transform& camera) {
    // The main loop's frame time lowers the hold-off once a frame.
    zoom_sound_holdoff_ms = std::max(0, zoom_sound_holdoff_ms - std::max(0, scene_frame_ms()));
    dynamic* craft = dynamics_player_craft();
    // 1.
    hud_color();
    hud_view_rect = {0, 0, scene_screen_width() - 1, scene_screen_height() - 1};
    g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1);
    // 2.
    switch (view_mode) {
        case view_base_carrier:
            if (perscan_shown) perscan_draw();
            else hud_draw(camera, r);
            break;
        case view_base_fighter:
        case view_base_shuttle:
        case view_base_vehicle: hud_draw(camera, r); break;
        case view_base_foot:
            // Without a craft, or when foot_hand_of fails, the ordinary HUD is drawn and the zoom
            // step is skipped.
            if (foot_hand hand; !craft || !foot_hand_of(*craft, hand)) {
                hud_draw(camera, r);
                break;
            }
            weapon_zoom_step(craft);
            // The vision device comes before the zoom, so with both in use its overlay is the one
            // drawn.
            if (foot_vision_on(*craft)) {
                hud_draw_vision_overlay();
                radio_strip();
            } else if (weapon_zoom != 1.0f) {
                // The exact comparison with 1.0 works because the zoom step assigns 1.0 itself
                // when zooming out ends.
                hud_draw_weapon_zoom();
                radio_strip();
            } else {
                hud_draw(camera, r);
            }
            break;
        default:
            caption_block();
            radio_strip();
            break;
    }
    // 3.
    if (view_mode != view_base_foot) weapon_zoom = 1.0f;
    // 4. The single-player program never sets the notice time.
    if (station_notice_text) centre_notice(station_notice_text);
    else if (hook_value(cockpit_hooks.mp_notice_ms) > 0) centre_notice(msgtree_lookup("MP_NOT_AVAILABLE"));
    // 5.
    const craft_record* record = craft_record_of(craft);
    // The marker needs both state 15 and the lowest autopilot bit.
    if (craft && craft->state == 15 && record && (record->autopilot & 1)) {
        // The render origin is taken off in double before narrowing to float, so a point far from
        // the world's origin keeps its fine position. The rotation follows, and the camera frame's
        // origin is added last.
        const vec3d point = craft->landing_point;
        zrVector p(float(point.x - render_origin.x), float(point.y - render_origin.y),
                   float(point.z - render_origin.z));
        const obj_transform& k = camera_frame;
        const vec3d in_camera{double(k.r[0] * p.x + k.r[1] * p.y + k.r[2] * p.z) + k.origin.x,
                              double(k.r[3] * p.x + k.r[4] * p.y + k.r[5] * p.z) + k.origin.y,
                              double(k.r[6] * p.x + k.r[7] * p.y + k.r[8] * p.z) + k.origin.z};
        hud_draw_object_marker(nullptr, craft->position, in_camera.x, in_camera.y, in_camera.z, hud_color(),
                               marker_landing, 0, 0, 0);
    }
}

// The hooks go back to null as well, so the wheel and the notice time read 0 until they are filled
// again. weapon_zoom is left as it is.
void cockpit_view_reset() {
    zoom_in_latch = zoom_out_latch = 0;
    zoom_sound_holdoff_ms = 0;
    cockpit_hooks = {};
}
