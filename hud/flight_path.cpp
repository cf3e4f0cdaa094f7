// The heading read-out and the row of steering markers (see flight_hud.h).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/flight_hud.h"
#include "hud/helpers.h"
#include "scene/scene.h"
#include "world/world.h"

namespace flight_path_detail {

// Draws the heading in degrees and a row of markers that slide with the bearing of the navigation
// reference, the target, the next waypoint and, for a commander, the nearest jump point and supply
// platform. World positions are first turned into the craft's own frame, then hud_strip_offset
// makes a row offset of that vector and hud_strip_marker draws the symbol there. A commander also
// gets fixed legend symbols with distances left of the row. No state is kept here between draws.
vec3d direction_to(const dynamic& craft, const vec3d& point) {
    return obj_transform_unrotate(vec3d_sub(point, craft.position), craft.transform);
}

// Distance between the two hulls taken as spheres, not between centres; it goes negative once the
// spheres overlap.
float gap_between(const dynamic& craft, const object_core& other) {
    return vec3d_length(vec3d_sub(other.position, craft.position)) - craft.radius - other.radius;
}

// A legend distance at the row's left end: the kilometres and a space.
void legend_distance(int x, int y, float metres) {
    char text[40];
    // The limit is one short of the buffer so that the trailing space still fits.
    hud_format_km(text, sizeof text - 1, " ", metres);
    std::strncat(text, " ", sizeof text - std::strlen(text) - 1);
    g2d_text_pal(text, x, y, 4, 0, uint32_t(hud_color()), false);
}

// The three waypoint texts: boxed in the HUD colour unless its index is 0.
void waypoint_text(const char* text, int x, int y) {
    const int c = hud_color();
    // The boxed form takes its colour in the upper 16 bits, while the plain form takes it in the
    // lower ones.
    if (c != 0) g2d_text_pal(text, x, y, 0x104, 0, uint32_t(c) << 16, false);
    else g2d_text_pal(text, x, y, 4, 0, 0, false);
}

// Works on the waypoint after the current one and draws nothing without a set or past its last
// slot. A current index of -1 is valid and leads to slot 0, labelled "WP 1".
void next_waypoint(dynamic& craft, int x, int y, int half_width, int th, int step) {
    waypoint_set* w = craft.waypoint_set();
    if (!w) return;
    const int i = w->current + 1;
    if (i < 0 || i >= waypoints_per_set) return;
    region* r = w->region_at(i);
    char text[48];
    // A bearing and a range are worked out just for a waypoint in the craft's own region; for
    // another region its name takes the place of the distance.
    if (r && r == region_from_handle(craft.region)) {
        const vec3d d = direction_to(craft, w->position_at(i, craft));
        hud_strip_marker(x, y, half_width, th, step, strip_waypoint, d, true);
        // The range is counted from the craft's hull, and to the hull of the object when the
        // waypoint is tied to one.
        float dist = vec3d_length(d) - craft.radius;
        if (const object_core* o = w->object_at(i)) dist -= o->radius;
        hud_format_km(text, sizeof text, "R:", dist);
        waypoint_text(text, x + half_width, y + h_units(34));
    } else if (r) {
        if (region_is_surface(r)) std::snprintf(text, sizeof text, "%s", r->name());
        else std::snprintf(text, sizeof text, " (%s) ", region_display_name(r->name()));
        waypoint_text(text, x + half_width, y + h_units(34));
    }
    // The label is drawn even when the slot has no region, so it can stand alone without marker or
    // distance.
    std::snprintf(text, sizeof text, "WP %d", i + 1);
    waypoint_text(text, x + half_width, y + h_units(21));
}

}  // namespace flight_path_detail

// Adding 91, about half a degree, before the truncating division rounds to the nearest degree. A
// heading of -91 gives 0, -92 wraps to 65535 and gives 359.
int hud_heading_degrees(int heading) {
    // The sum wraps as a 16-bit angle: just below 0 reads 359.
    return ((heading + 91) & 0xFFFF) * 360 / 65536;
}

// The heading is drawn before the craft is checked, so it shows without a player craft; the
// markers need one. The last parameter is ignored.
void hud_draw_flight_path(int x, int y, int half_width, int heading, int) {
    using namespace flight_path_detail;
    hud_clip_full_screen();
    dynamic* craft = dynamics_player_craft();
    const int th = h_units(9), step = 32;
    const uint32_t colour = uint32_t(hud_color());
    char text[96];
    std::snprintf(text, sizeof text, "%d", hud_heading_degrees(heading));
    g2d_text_pal(text, x, y + th / 2 - 1, 9, 0, colour, false);
    if (!craft) return;
    object_core* nav = nav_reference(*craft);
    // The craft itself is passed over, since the vector to its own position has no bearing.
    if (nav && nav != craft) {
        std::snprintf(text, sizeof text, "%s %s", msgtree_lookup("HUD_FPP"), full_name(nav));
        g2d_text_pal(text, x, y - 3, 10, 0, colour, false);
        hud_strip_marker(x, y, half_width, th, step, strip_nav, direction_to(*craft, nav->position), true);
    }
    // The legends are three rows ten units apart: target, jump point, supply platform. Each
    // distance is placed four units higher than its symbol.
    const int legend_x = x - half_width - w_units(16), distance_x = x - half_width - w_units(24);
    const bool commander = craft->is_commander_body();
    object_core* target = craft->get_target();
    if (target && target != craft) {
        hud_strip_marker(x, y, half_width, th, step, strip_caret, direction_to(*craft, target->position), true);
        if (commander) {
            hud_strip_marker(legend_x, y - h_units(8), half_width, th, step, strip_caret, {}, false);
            legend_distance(distance_x, y - h_units(12), gap_between(*craft, *target));
        }
    }
    if (commander) {
        // The nearest jump point, and the nearest supply platform among the rest.
        dynamic* jump = nullptr;
        dynamic* supply = nullptr;
        double jump_d2 = 0, supply_d2 = 0;
        region* r = region_from_handle(craft->region);
        // One pass over the region's object list finds both. The null test lets the first
        // candidate in whatever its distance, and on a tie the earlier object stays.
        for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next)) {
            const vec3d v = vec3d_sub(d->position, craft->position);
            // Squared distances are enough for comparing and spare a root; doubles keep precision
            // in the squares of large offsets.
            const double d2 = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
            if (d->is_djp_class()) {
                if (!jump || d2 < jump_d2) jump = d, jump_d2 = d2;
            } else if (d->is_supply_platform()) {
                if (!supply || d2 < supply_d2) supply = d, supply_d2 = d2;
            }
        }
        if (jump) {
            hud_strip_marker(x, y, half_width, th, step, strip_jump_point, direction_to(*craft, jump->position), true);
            hud_strip_marker(legend_x, y + h_units(2), half_width, th, step, strip_jump_point, {}, false);
            legend_distance(distance_x, y - h_units(2), gap_between(*craft, *jump));
        }
        if (supply) {
            hud_strip_marker(x, y, half_width, th, step, strip_supply, direction_to(*craft, supply->position), true);
            hud_strip_marker(legend_x, y + h_units(12), half_width, th, step, strip_supply, {}, false);
            legend_distance(distance_x, y + h_units(8), gap_between(*craft, *supply));
        }
    }
    next_waypoint(*craft, x, y, half_width, th, step);
}

void hud_draw_next_waypoint(dynamic& craft, int x, int y, int half_width, int text_height, int step) {
    flight_path_detail::next_waypoint(craft, x, y, half_width, text_height, step);
}

// Turns a direction into a bearing and scales it to pixels, with 1820 angle units (ten degrees) to
// one step. With step 32 and half_width 100, 30 degrees (5461) gives 96 and stays; 35 degrees
// (6372) gives 112, so it is pinned at 100 or hidden by the blink.
bool hud_strip_offset(const vec3d& direction, int half_width, int step, int& offset) {
    vec3d d = direction;
    // Without the vertical part the normalized lateral component is the sine of the bearing,
    // whatever the height difference.
    d.z = 0;
    d = vec3d_normalize(d);
    // A sine of exactly 1 would scale to 2^31, one more than an int holds, hence the clamp before
    // the cast.
    const double scaled = std::clamp(double(d.y) * 2147483648.0, double(INT_MIN), double(INT_MAX));
    int b = asin_table(int(scaled));
    // Angles above half a turn stand for negative ones, which lie left of the row's centre.
    if (b > 0x8000) b -= 0x10000;
    // Something behind the craft sits at the row's end on its side.
    if (d.x < 0) b = b < 0 ? -0x8000 : 0x8000;
    offset = muldiv_sat(b, step, 1820);
    if (std::abs(offset) > half_width) {
        if (scene_blink_phase() == 1) return false;
        offset = offset < 0 ? -half_width : half_width;
    }
    return true;
}

// With a direction the symbol hangs below the row and may be blinked away; without one it stays at
// (x, y), and half_width, step and text_height play no part. In either case (px, py) is the top
// middle of the symbol.
void hud_strip_marker(int x, int y, int half_width, int text_height, int step, int kind, vec3d direction,
                      bool use_direction) {
    int px = x, py = y;
    if (use_direction) {
        int offset = 0;
        if (!hud_strip_offset(direction, half_width, step, offset)) return;
        px = x + offset;
        py = y + text_height + 5;
    }
    const int colour = hud_color();
    g2d_poly poly;
    poly.set_palette_color(colour, 255);
    poly.setClip(false);
    const int w1 = w_units(1), w3 = w_units(3), w4 = w_units(4), w6 = w_units(6);
    switch (kind) {
    case strip_caret:
        poly.line(px - w4, py + w4, px, py);
        poly.line(px + w4, py + w4, px, py);
        break;
    case strip_nav:
        // Line k reaches k pixels to either side, which fills a small triangle with its tip up.
        // Its size is in pixels and does not scale with the screen.
        for (int k = 0; k <= 4; ++k) poly.line(px - k, py + k, px + k, py + k);
        break;
    case strip_waypoint:
        g2d_fill_rect(px - w1, py, px + w1, py + h_units(5), hud_palette_argb(colour), false);
        break;
    case strip_jump_point:
        // A stem three pixels wide on a foot two pixels thick.
        for (int dx = -1; dx <= 1; ++dx) poly.line(px + dx, py, px + dx, py + w6);
        poly.line(px - w6, py + w6, px + w6, py + w6);
        poly.line(px - w6, py + w6 + 1, px + w6, py + w6 + 1);
        break;
    case strip_supply:
        // A double stem that splits into two legs, with a second pair of legs two pixels below.
        poly.line(px - 1, py, px - 1, py + w3);
        poly.line(px + 1, py, px + 1, py + w3);
        poly.line(px - 1, py + w3, px - w6, py + w6 + 1);
        poly.line(px + 1, py + w3, px + w6, py + w6 + 1);
        poly.line(px, py + w3 + 2, px - w6, py + w6 + 3);
        poly.line(px, py + w3 + 2, px + w6, py + w6 + 3);
        break;
    default:
        break;
    }
}
