// The HUD map on foot (see hud_map.h).
#include "hud/hud_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/flight_hud.h"
#include "hud/helpers.h"
#include "hud/radar.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

namespace hud_map_detail {

// Draws the map shown on foot: a turned background, the heading, filter letter and range marks,
// carets around the edge that point at objects, and dots for contacts in range. hud_draw_map runs
// the whole picture; hud_map_contacts walks the region's objects and passes each through the
// filter and hud_map_dot, while a caret gets its place from hud_map_caret_place. Angles are 16-bit
// turns shifted left by 16 for sincos_bam, and its results are divided by this constant to give
// -1..1. Dots and the "D:" and "S:" carets appear only for a commander body.
constexpr double unit = 1073741824.0;  // 2^30
// Share of the map's half size that the full range covers: with a half width of 50 and a range of
// 1000, an object 1000 away would sit 32.5 pixels out.
constexpr float rim = 0.65f;

// Kept between frames (see bitmap_names.h).
bitmap* map_bitmap(const char* name) {
    // Built on the first call and never deleted, so the cache lives until the program ends.
    static bitmap_name_cache* const kept = new bitmap_name_cache(BITMAP_BMP, BITMAP_FORMAT_1555, BITMAP_PURGEABLE);
    return kept->get(name);
}

// Converting a double outside int's range is undefined, and a direction of exactly 1.0 times 2^31
// is one above INT_MAX; it is held to 2147483647.
int clamp_int(double v) { return int(std::clamp(v, double(INT_MIN), double(INT_MAX))); }

// Turns the world offset into the player's own axes, so a caret moves round the map as the player
// turns.
vec3d direction_to(const dynamic& player, const vec3d& point) {
    return obj_transform_unrotate(vec3d_sub(point, player.position), player.transform);
}

// Distance between the two bounding spheres, not the centres. It is negative when they overlap,
// which hud_format_km then shows as 0.
float gap_between(const dynamic& player, const object_core& other) {
    return vec3d_length(vec3d_sub(other.position, player.position)) - player.radius - other.radius;
}

// A caret with its distance text "D:1.20 " at the caret's label point.
void caret_with_distance(const dynamic& player, const object_core& other, int x, int y, int hw, int hh, int u1,
                         int v1, int u2, int v2, uint32_t colour, const char* label) {
    int lx = 0, ly = 0;
    hud_map_caret(x, y, hw, hh, u1, v1, u2, v2, 10, 10, direction_to(player, other.position), colour, lx, ly);
    // Without a label only the caret is drawn, with no distance beside it.
    if (!label) return;
    char text[48];
    // One byte less than the buffer is offered, so the space appended next still fits after a text
    // that was cut.
    hud_format_km(text, sizeof text - 1, label, gap_between(player, other));
    std::strncat(text, " ", sizeof text - std::strlen(text) - 1);
    g2d_text_pal(text, lx, ly, 9, 0, uint32_t(hud_color()), false);
}

}  // namespace hud_map_detail

const char* hud_map_filter_letter(int filter) {
    static const char* const letters[4] = {"P", "V", "C", "A"};
    return filter >= 0 && filter < 4 ? letters[filter] : "";
}

bool hud_map_filter_shows(int filter, int t) {
    auto in = [t](int lo, int hi) { return t >= lo && t <= hi; };
    switch (filter) {
    case 0: return t == 5 || in(7, 9) || in(34, 39);
    case 1: return t == 14 || in(17, 18) || in(27, 28) || in(32, 33);
    case 2: return in(19, 24);
    case 3: return t == 5 || in(7, 9) || t == 14 || in(17, 24) || in(27, 28) || in(32, 39);
    default: return true;
    }
}

float hud_map_range(int level) {
    static const float ranges[4] = {5000, 1000, 200, 40};
    // A level outside 0..3 falls back to the widest range.
    return level >= 0 && level < 4 ? ranges[level] : 5000;
}

bool hud_map_dot(const vec3d& offset, float range, int x, int y, int half_width, int half_height, int c, int s,
                 int& dot_x, int& dot_y) {
    using namespace hud_map_detail;
    // Written as a negation so that a NaN range is turned away together with zero and negative
    // ones.
    if (!(range > 0)) return false;
    const double rx = offset.x * (rim / range * half_width);
    const double ry = offset.y * (rim / range * half_height);
    // Measured before the turn, which does not change the length. The limit is a circle fitted to
    // the smaller half size, and the height offset.z plays no part.
    if (!(std::sqrt(rx * rx + ry * ry) < rim * std::min(half_width, half_height))) return false;
    // With c 2^30 and s 0, half sizes of 50 and a range of 1000, an offset of (500, 0) scales to
    // 16.25 and puts the dot 16 pixels above the centre; (0, 500) puts it 16 pixels to the left.
    dot_x = x - int(std::trunc((s * rx + c * ry) / unit));
    dot_y = y - int(std::trunc((c * rx - s * ry) / unit));
    return true;
}

// Returns the dots in the order of the region's object list, and nothing when the player's region
// does not resolve. The player and objects that are not full are skipped.
std::vector<hud_map_contact> hud_map_contacts(dynamic& player, int filter, int level, int x, int y, int half_width,
                                              int half_height, int heading) {
    std::vector<hud_map_contact> out;
    int c = 0, s = 0;
    sincos_bam(c, s, uint32_t(heading) << 16);
    const float range = hud_map_range(level);
    const object_core* target = player.get_target();
    region* r = region_from_handle(player.region);
    for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next)) {
        if (d == &player || !d->is_full()) continue;
        const bool is_target = d == target;
        // The target passes whatever the filter says, but hud_map_dot still drops it when it is
        // out of range.
        if (!is_target && !hud_map_filter_shows(filter, class_type_of(*d))) continue;
        int dx = 0, dy = 0;
        if (!hud_map_dot(vec3d_sub(d->position, player.position), range, x, y, half_width, half_height, c, s, dx, dy))
            continue;
        int rr = 0, gg = 0, bb = 0, aa = 0;
        hud_tint_color(rr, gg, bb, aa, radar_contact_color(d, d->class_flags()), 1);
        out.push_back({d, dx, dy, uint32_t(aa) << 24 | uint32_t(rr) << 16 | uint32_t(gg) << 8 | uint32_t(bb)});
    }
    return out;
}

hud_caret_place hud_map_caret_place(int x, int y, int half_width, int half_height, vec3d direction) {
    using namespace hud_map_detail;
    // Only the bearing counts, so the height is dropped before normalizing; otherwise a target far
    // above would shorten x and bend the angle.
    direction.z = 0;
    direction = vec3d_normalize(direction);
    int g = asin_table(clamp_int(double(direction.x) * 2147483648.0));
    // The arcsine covers only half a turn, so the sign of y picks the other half by mirroring. For
    // (0, 1, 0) g goes from 0 to 0x8000, and the half turn added next wraps it to 0, the right
    // edge of the map.
    if (direction.y > 0) g = 0x8000 - g;
    g = (g + 0x8000) & 0xFFFF;
    int co = 0, si = 0;
    sincos_bam(co, si, uint32_t(g) << 16);
    hud_caret_place p{};
    // The label sits 1.2 times as far out as the caret: with a half width of 50, at most 60 pixels
    // from the centre against 50.
    p.label_x = int(std::trunc(half_width * (co / unit) * 1.2 + x));
    p.label_y = int(std::trunc(half_height * (si / unit) * 1.2 + y));
    p.x = float(x + half_width * (co / unit));
    p.y = float(y + half_height * (si / unit));
    p.angle = g;
    return p;
}

void hud_map_caret(int x, int y, int half_width, int half_height, int u1, int v1, int u2, int v2,
                   int sprite_half_width, int sprite_half_height, vec3d direction, uint32_t colour, int& label_x,
                   int& label_y) {
    using namespace hud_map_detail;
    const hud_caret_place p = hud_map_caret_place(x, y, half_width, half_height, direction);
    // Set before the bitmap is looked up, so the caller can place its text even when the caret
    // bitmap is absent.
    label_x = p.label_x;
    label_y = p.label_y;
    int co2 = 0, si2 = 0;
    // At angle 0x4000, the bottom of the map, the turn is 0 and the sprite is drawn upright. A
    // negative difference wraps through the unsigned cast: 0xC000, the top, gives half a turn.
    sincos_bam(co2, si2, uint32_t(0x4000 - p.angle) << 16);
    const float wc = float(sprite_half_width * (co2 / unit)), ws = float(sprite_half_width * (si2 / unit));
    const float hc = float(sprite_half_height * (co2 / unit)), hs = float(sprite_half_height * (si2 / unit));
    bitmap* b = map_bitmap("caret.bmp");
    if (!b) return;
    g2d_draw_bitmap_quad_px(p.x - wc - ws, p.y - hc + hs, p.x + wc - ws, p.y - hc - hs, p.x + wc + ws, p.y + hc - hs,
                            p.x - wc + ws, p.y + hc + hs, float(u1), float(v1), float(u2), float(v2), b, 1, colour);
}

// Without a player craft the heading, background, filter letter and range marks are still drawn,
// with filter and level taken as 0; everything that needs a position comes after the early return.
void hud_draw_map(int x, int y, int half_width, int half_height, int heading, uint32_t colour) {
    using namespace hud_map_detail;
    char trace[64];
    std::snprintf(trace, sizeof trace, "hud_draw_map %d,%d,%d,%d", x, y, half_width, half_height);
    cockpit_call_record(trace);
    // 1. The clip stays the full screen afterwards.
    hud_clip_full_screen();
    const int hud = hud_color();
    char text[32];
    std::snprintf(text, sizeof text, "%d", hud_heading_degrees(heading));
    // 2.
    int c = 0, s = 0;
    sincos_bam(c, s, uint32_t(heading) << 16);
    const float wc = float(half_width * (c / unit)), ws = float(half_width * (s / unit));
    const float hc = float(half_height * (c / unit)), hs = float(half_height * (s / unit));
    // 3.
    g2d_fill_rect(x, y, x + 1, y + 1, hud_palette_argb(hud), false);
    // 4.
    if (bitmap* b = map_bitmap("fphudmap.bmp"))
        g2d_draw_bitmap_quad_px(float(x) - wc - ws, float(y) - hc + hs, float(x) + wc - ws, float(y) - hc - hs,
                                float(x) + wc + ws, float(y) + hc - hs, float(x) - wc + ws, float(y) + hc + hs, 0, 0,
                                127, 127, b, 1, colour);
    dynamic* player = dynamics_player_craft();
    const person_foot_state* p = player ? &person_state(*player) : nullptr;
    const int filter = p ? p->person_radar_step : 0, level = p ? p->person_display_level : 0;
    // 5.
    const int ty = y - half_height - half_height / 2 + h_units(9) / 2 + 1;
    g2d_text_pal(text, x, ty, 8, 0, uint32_t(hud), false);
    g2d_text_pal(hud_map_filter_letter(filter), x - 28, ty, 8, 0, uint32_t(hud), false);
    // Lights level + 1 of the four marks: the widest range, level 0, lights one and level 3 lights
    // all.
    for (int k = 0; k < 4; ++k)
        g2d_fill_rect(x + 20 + 6 * k, ty + 6, x + 24 + 6 * k, ty + 10, k <= level ? 0xFF00FF00u : 0xFF000000u, false);
    if (!player) return;
    // 6.
    int lx = 0, ly = 0;
    object_core* nav = nav_reference(*player);
    if (nav && nav != player)
        hud_map_caret(x, y, half_width, half_height, 62, 0, 112, 29, 10, 10, direction_to(*player, nav->position),
                      colour, lx, ly);
    // 7.
    const bool commander = player->is_commander_body();
    object_core* target = player->get_target();
    if (target && target != player)
        caret_with_distance(*player, *target, x, y, half_width, half_height, 62, 0, 112, 29, colour,
                            commander ? "T:" : nullptr);
    // 8.
    if (commander) {
        region* r = region_from_handle(player->region);
        dynamic* jump = nullptr;
        dynamic* supply = nullptr;
        double jump_d2 = 0, supply_d2 = 0;
        const int half = scene_screen_width() >= 1024 ? 2 : 1;
        for (dynamic* d = r ? dynamic_resolve(r->objects) : nullptr; d; d = dynamic_resolve(d->next)) {
            const vec3d v = vec3d_sub(d->position, player->position);
            // Squared distances are enough to find the nearest object and save a square root for
            // each one.
            const double d2 = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
            if (d->is_djp_class()) {
                if (!jump || d2 < jump_d2) jump = d, jump_d2 = d2;
            } else if (d->is_supply_platform()) {
                if (!supply || d2 < supply_d2) supply = d, supply_d2 = d2;
            }
        }
        if (jump) caret_with_distance(*player, *jump, x, y, half_width, half_height, 119, 0, 167, 29, colour, "D:");
        if (supply)
            caret_with_distance(*player, *supply, x, y, half_width, half_height, 169, 0, 251, 56, colour, "S:");
        // Points into dots, which is const and outlives the use below, so the address stays valid.
        const hud_map_contact* target_dot = nullptr;
        const std::vector<hud_map_contact> dots =
            hud_map_contacts(*player, filter, level, x, y, half_width, half_height, heading);
        for (const hud_map_contact& dot : dots) {
            g2d_fill_rect(dot.x - half, dot.y - half, dot.x + half, dot.y + half, dot.argb, false);
            if (dot.object == target) target_dot = &dot;
        }
        // Drawn after all the dots, so the enlarged target covers its neighbours while the blink
        // is on; a half size of 2 grows to 3.
        if (target_dot && scene_hud_blink() == 1) {
            const int big = half + 1;
            g2d_fill_rect(target_dot->x - big, target_dot->y - big, target_dot->x + big, target_dot->y + big,
                          target_dot->argb, false);
        }
    }
    // 9.
    hud_draw_next_waypoint(*player, x, y, half_width, h_units(9), 32);
    hud_clip_full_screen();
}

// Blends a palette colour towards white and makes it opaque. The lower the level, the paler the
// result: level 1 gives k 222, so a component of 0 rises to 222, while from level 223 on k is 0
// and the colour stays as it is. At level -32 or below it is pure white.
void hud_tint_color(int& r, int& g, int& b, int& a, int palette, int level) {
    const uint32_t argb = hud_palette_argb(palette);
    a = 255;
    int parts[3] = {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
    const int l = std::clamp(level + 32, 0, 255), k = 255 - l;
    for (int& part : parts) {
        const int up = muldiv_sat(255 - part, k, 255);
        if (up > 0) part += up;
        part = std::clamp(part, 0, 255);
    }
    r = parts[0], g = parts[1], b = parts[2];
}
