// The flight-symbol block and its combat read-outs (see flight_symbols.h).
#include "hud/flight_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/flight_hud.h"
#include "hud/helpers.h"
#include "hud/hud_map.h"
#include "hud/on_foot.h"
#include "hud/contacts.h"
#include "hud/nav_display.h"
#include "hud/radar_display.h"
#include "hud/weapons.h"
#include "scene/scene.h"
#include "world/world.h"

namespace flight_symbols_detail {

// Draws the flight symbols of the player's craft, taking one of two paths: a person on foot gets
// tapes, a map and a turn cursor or reticle, while a craft gets the heading row, flight HUD,
// target symbols and combat read-outs. hud_draw_flight_symbols is the entry and resolves the craft
// once for its helpers. The aim crosses carry barrel tags from the craft's frame through world and
// camera space to the screen. The gun-sight pointer is a separate entry with its own conditions.
constexpr double min_depth = 4.76837158203125e-7;  // 2^-21
// Palette index for the crosses when a shot costs no energy, and for the name of an object in the
// line of fire.
constexpr int no_energy_colour = 4;
constexpr int patrol_zone_colour = 95;
constexpr int row_height = 15;

// Text right-aligned with its bottom at (x, y), font 0.
void readout_text(const char* text, int x, int y, int palette) {
    g2d_text_pal(text, x, y, 6, 0, uint32_t(palette), false);
}

// Counts by following the handles to the end, so the cost grows with the list; an empty list gives
// 0.
int list_length(platform::handle32 head) {
    int n = 0;
    for (dynamic* d = dynamic_resolve(head); d; d = dynamic_resolve(d->next)) ++n;
    return n;
}

void on_foot_symbols(craft_record& body) {
    // The two tapes go away once the person has landed; the map stays.
    if (!body.landed) {
        hud_draw_altitude(w_units(605), h_units(240), h_units(80), false);
        hud_draw_speed(w_units(35), h_units(240), h_units(80), true);
    }
    hud_draw_map(w_units(560), h_units(90), w_units(65), h_units(65), body.attitude_heading, 0x80FFC000u);
}

void craft_symbols(craft_record& c, const obj_transform& camera) {
    const int half_screen = scene_screen_width() / 2;
    // This call leaves the clip at the full screen, so the symbols after it start from that clip.
    hud_draw_flight_path(half_screen, h_units(123), w_units(100), c.attitude_heading, 1);
    hud_draw_target_marker(h_units(148), camera, hud_view_rect.left + w_units(10), h_units(128),
                           hud_view_rect.right - w_units(10), h_units(311));
    // Class flag 0x20 decides whether the craft has the ladder and the read-outs. They are drawn
    // here without tapes, unlike on foot.
    if (c.class_flags() & 0x20) {
        hud_draw_flight(w_units(241), h_units(140), w_units(402), h_units(317));
        if (c.kind_carrier || c.kind_fighter || c.kind_support)
            hud_draw_altitude(w_units(440), h_units(218), h_units(80), true);
        hud_draw_speed(w_units(200), h_units(219), h_units(80), false);
    }
    if (engaged(c)) hud_draw_range_ring(half_screen, hud_center_y, w_units(40));
    // Called without a condition, because the cue works out for itself whether the target calls
    // for one.
    hud_draw_envelope_cue(w_units(190), h_units(140), h_units(12), h_units(6));
}

void combat_readouts(craft_record& c) {
    const int colour = hud_color();
    if (c.has_weapon_pods()) hud_draw_weapon_status(w_units(180), 315, 460, 315, 460, 300);
    // Four text rows above 315, so at 255 units.
    if (hud_fatal_warning(c)) g2d_text_pal("FATAL", w_units(180), h_units(315 - 4 * row_height), 2, 0, uint32_t(colour), false);
    hud_draw_target_readout(static_cast<object_core*>(head_resolve(c.craft_target)), w_units(460), h_units(135), 6,
                            w_units(460), h_units(150), 6, colour);
}

}  // namespace flight_symbols_detail

void hud_draw_flight_symbols(const obj_transform& camera) {
    using namespace flight_symbols_detail;
    cockpit_call_record("hud_draw_flight_symbols");
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (c) {
        if (c->kind_body) on_foot_symbols(*c);
        else craft_symbols(*c, camera);
    }
    // The target list shows even without a player craft, which is why the craft is tested again
    // after it.
    hud_draw_target_list();
    if (!c) return;
    if (!c->kind_body) combat_readouts(*c);
    // The second column, from its lowest row upwards.
    const int x = w_units(460);
    // The row moves up by 15 only after a line is drawn, so absent lines leave no gap. With the
    // two counts at 270 and 255 the zone tag stands at 240; without them it takes 270.
    int row = 270;
    if (c->kind_body) {
        // While the mouse turns the person, the turn cursor replaces the reticle; nothing below
        // this branch is drawn on foot.
        if (foot_mouse_turn_active(*c)) hud_draw_turn_cursor();
        else hud_draw_weapon_reticle();
        return;
    }
    const int colour = hud_color();
    char text[16];
    if (program_log) {
        const region* r = region_from_handle(c->region);
        // A craft outside any region shows 0 for both objects and shots.
        const int counts[2] = {r ? list_length(r->objects) : 0, r ? list_length(r->shots) : 0};
        for (int n : counts) {
            std::snprintf(text, sizeof text, "%d", n);
            readout_text(text, x, h_units(row), colour);
            row -= row_height;
        }
    }
    // Drawn in blink phase 0 alone, so the tag flashes.
    if (scene_blink_phase() == 0 && hud_in_patrol_zone(*c)) {
        readout_text("PZ", x, h_units(row), patrol_zone_colour);
        row -= row_height;
    }
    // The same two key values pick the mount inside hud_draw_aim_crosses, so its presence is
    // tested with them first.
    if ((c->kind_fighter || c->kind_vehicle) && c->gun_mount_present(c->key_value_a, c->key_value_b))
        hud_draw_aim_crosses(*c, camera);
}

// Slot 0 is left out, and a list shorter than nine slots is read just to its end. The signed cast
// makes a byte of 0xFF read as -1, which means no store; a store without a live target does not
// count either.
bool hud_fatal_warning(craft_record& craft) {
    if (!craft.kind_carrier || !engaged(craft)) return false;
    const std::span<target_slot> slots = craft.targets();
    for (size_t i = 1; i < slots.size() && i <= 8; ++i)
        if (int8_t(slots[i].store_slot) >= 0 && head_resolve(slots[i].target)) return true;
    return false;
}

// Looks the region's index up in the list of craft record 0, not in one of the given craft. No
// region means no tag.
bool hud_in_patrol_zone(const craft_record& craft) {
    const region* r = region_from_handle(craft.region);
    return r && score_list_contains(r->index, craft_record_at(0));
}

// Mounts are numbered four to a group, so key values 1 and 2 give mount 6. A barrel is skipped
// when its tags are missing or its aim point fails the view test, and the result counts the
// crosses really drawn.
int hud_draw_aim_crosses(craft_record& craft, const obj_transform& camera) {
    using namespace flight_symbols_detail;
    const int mount = 4 * craft.key_value_a + craft.key_value_b;
    int drawn = 0;
    for (int k = 0; k < 4; ++k) {
        vec3d m, d;
        if (!gun_mount_tag_vectors(craft, mount, k, m, d)) continue;
        // The ray from the first tag through the second is carried 10,000 units out, which gives a
        // distant point to project instead of the barrel itself.
        const vec3d aim = vec3d_add(m, vec3d_scale(vec3d_normalize(vec3d_sub(d, m)), 10000.0f));
        const vec3d world = vec3d_add(obj_transform_rotate(aim, craft.transform), craft.position);
        const vec3d p = view_from_world(camera, world);
        // Must come before g2d_project, which needs a point in front of the camera and within the
        // int range.
        if (!hud_aim_point_in_view(p)) continue;
        int sx = 0, sy = 0;
        g2d_project(p.x, p.y, p.z, sx, sy);
        g2d_poly poly;
        poly.set_palette_color(hud_color(), 255);
        if (program_log) {
            // With program_log on, the name of the object this barrel would hit is written 26
            // units below the aim point.
            if (dynamic* met = mount_line_of_fire(craft, k)) {
                poly.set_palette_color(no_energy_colour, 255);
                g2d_text_pal(full_name(met), sx, sy + h_units(26), 8, 0, no_energy_colour, true);
            }
        }
        poly.set_palette_color(craft.shot_energy_cost() != 0 ? hud_color() : no_energy_colour, 255);
        hud_draw_aim_cross(poly, sx, sy, 12);
        ++drawn;
    }
    return drawn;
}

// Sideways just extreme points are refused: at depth 10 an x of 640 passes and 650 fails, so a
// passing point may still lie beside the screen.
bool hud_aim_point_in_view(const vec3d& p) {
    using namespace flight_symbols_detail;
    if (p.z < min_depth) return false;
    // Far beside the view the projection would leave the int range; such a
    // point is off the screen anyway.
    if (std::abs(p.x) > 64.0 * p.z) return false;
    const int half_w = scene_screen_width() / 2, half_h = scene_screen_height() / 2;
    return double(std::abs(muldiv_sat(float_to_int(float(p.y)), half_h, half_w))) < p.z;
}

// Clipping is switched off for the cross and then put back, so the caller's batch keeps its
// setting.
void hud_draw_aim_cross(g2d_poly& poly, int x, int y, int arm) {
    const bool clip = poly.clip;
    poly.setClip(false);
    const int gap = w_units(4), side = w_units(arm), up = h_units(arm), down = w_units(arm);
    for (int o = -1; o <= 1; ++o) {
        const int out = o == 0 ? 0 : 1;  // the side lines start a pixel further out
        poly.line(x - gap - out, y + o, x - side, y + o);
        poly.line(x + gap + out, y + o, x + side, y + o);
        poly.line(x + o, y - gap - out, x + o, y - up);
        poly.line(x + o, y + gap + out, x + o, y + down);
    }
    poly.setClip(clip);
}

// Negative values are rounded by magnitude, because a plain shift rounds down: 0x8000 gives 1 and
// -0x8000 gives -1. The 64-bit copy keeps the negation of the lowest int and the added half from
// overflowing.
int hud_fixed_round(int32_t value) {
    const int64_t v = value;
    return int(v >= 0 ? (v + 0x8000) >> 16 : -((-v + 0x8000) >> 16));
}

// At width 640 a pointer at 640 gives 320 * 32767 / 640 = 16383, a quarter turn to the right. A
// width of 0 or less gives an arrow of zeros and avoids the division.
turn_cursor_arrow hud_turn_cursor_arrow(int pointer_x, int width, int height) {
    if (width <= 0) return {};
    // 16-bit binary angle: 65,536 a full turn.
    const int angle = (pointer_x - width / 2) * 32767 / width;
    const double a = angle * (2.0 * 3.14159265358979323846 / 65536.0);
    const double ux = std::sin(a), uy = -std::cos(a);  // 0 points up the screen
    const double cx = width / 2, cy = height / 2;
    const double tip = w_units(12), base = w_units(8), side = w_units(2);
    // Goes through 16.16 fixed point, which holds coordinates below 32768 pixels.
    auto px = [](double v) { return hud_fixed_round(int32_t(std::lround(v * 65536.0))); };
    // The base corners step sideways along the direction turned by 90 degrees. Pointing up, the
    // direction is (0, -1) and the left corner lies two units left of the centre line.
    return {px(cx + ux * tip),               px(cy + uy * tip),
            px(cx + ux * base + uy * side),  px(cy + uy * base - ux * side),
            px(cx + ux * base - uy * side),  px(cy + uy * base + ux * side)};
}

void hud_draw_turn_cursor() {
    cockpit_call_record("hud_draw_turn_cursor");
    const int width = scene_screen_width(), height = scene_screen_height();
    const turn_cursor_arrow t = hud_turn_cursor_arrow(scene_mouse_x(), width, height);
    const int colour = hud_color();
    {
        g2d_poly poly;
        poly.set_palette_color(colour, 255);
        poly.triangle(t.tip_x, t.tip_y, t.left_x, t.left_y, t.right_x, t.right_y);
    }
    // The radius equals the arrowhead's base distance, so the arrow sits on the circle.
    g2d_circle(width / 2, height / 2, w_units(8), colour, 255);
}

void hud_draw_gunsight_pointer() {
    cockpit_call_record("hud_draw_gunsight_pointer");
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c || c->kind_body || c->naval_second_barrel()) return;
    // Needs both controller option 2 and gun mode A; otherwise not even the circle appears.
    if (config.controller() != 2 || !vehicle_gun_mode_a) return;
    const int width = scene_screen_width(), height = scene_screen_height();
    const int cx = width / 2, cy = hud_center_y;
    const int mx = scene_mouse_x(), my = scene_mouse_y();
    const double dx = mx - cx, dy = my - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    const int r = w_units(12);
    const int colour = hud_color();
    // Inside the circle the arrow and the pointer cross are left out, so a direction is never
    // taken from a zero offset.
    if (r < d) {
        // The offsets are divided by the screen size first, so on 640 by 480 an offset of (64, 48)
        // counts as 45 degrees.
        const double a = std::atan2(dy / height, dx / width);
        const double ux = std::cos(a), uy = std::sin(a);
        // The tip grows by one pixel for each 64 of distance: a pointer 128 pixels away lengthens
        // it by two.
        const double tip = w_units(16) + d / 64, side = r / 4.0;
        g2d_poly poly;
        poly.set_palette_color(colour, 255);
        poly.triangle(cx + int(ux * tip), cy + int(uy * tip), cx + int(ux * r - uy * side), cy + int(uy * r + ux * side),
                      cx + int(ux * r + uy * side), cy + int(uy * r - ux * side));
        poly.setClip(true);
        poly.line(mx - w_units(4), my, mx + w_units(4), my);
        poly.line(mx, my - w_units(5), mx, my + w_units(5));
        g2d_circle(mx, my, w_units(4), colour, 255);
    }
    g2d_circle(cx, cy, r, colour, 255);
}
