// The flight HUD: velocity marker, chevrons, boresight, ladder, tapes and the
// envelope cue (see flight_hud.h).
#include "hud/flight_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/helpers.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Draws the player's flight symbols and works out whether a target lies within its envelope. Each
// drawing entry looks up the player's craft afresh and draws nothing without one. hud_draw_flight
// places the velocity marker first, because the point it returns becomes the origin of the pitch
// ladder; the rungs reach hud_ladder_line through the shared hud_rotation_center. The altitude and
// speed read-outs share the tape helpers, which count ticks upwards from below the tape. Routines
// that narrow the clip save it first and restore it. The globals here carry the alarm, the gun's
// last state and the markers' references between frames.
int32_t ground_alarm_timer = 0;
// The shot cost seen in the last frame, kept so that gun_sight can tell a change from a steady
// state.
int32_t gun_ready_last = 0;
// Resolved again at each draw, so the " M" tag goes as soon as the handle no longer resolves.
platform::handle32 speed_match_target;
// Empty means that no reference line is drawn beside the altitude tape.
std::optional<float> terrain_reference_height;

namespace flight_hud_detail {

constexpr double forward_threshold = 4.76837158203125e-7;  // 2^-21
constexpr int unready_colour = 4;
constexpr float metres_per_foot = 0.3048f;

int centre_x() { return scene_screen_width() / 2; }
int half_width() { return scene_screen_width() / 2; }

bool on_surface(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return region_is_surface(r);
}

// Lines in one colour; each routine opens its own.
struct hud_lines {
    g2d_poly poly;
    hud_lines(int palette, bool clip) {
        poly.set_palette_color(palette, 255);
        poly.setClip(clip);
    }
    void operator()(int x1, int y1, int x2, int y2) { poly.line(x1, y1, x2, y2); }
};

// Step 1 of the flight HUD: the velocity marker; the ladder's origin out.
hud_point velocity_marker(craft_record& c) {
    const int cx = centre_x(), cy = hud_center_y;
    const vec3d v = vec3d_normalize(obj_transform_unrotate(c.frame_velocity(scene_frame_clock_ms()), c.transform));
    const float f = float(v.x), s = float(v.y), u = float(v.z);
    if (c.kind_vehicle || std::fabs(double(f)) <= forward_threshold) return {cx, cy};
    // Nearly sideways the projection runs far off the screen: held well
    // outside it, so the marker's ends cannot overflow.
    constexpr int far_off = 1 << 20;
    // Half the width is the scale on both axes, so drift equal to forward speed (s = f) lands on
    // the screen's right edge. Rows grow downwards, hence the minus on u.
    const int x = cx + std::clamp(float_muldiv(float(half_width()), s, f), -far_off, far_off);
    const int y = cy + std::clamp(float_muldiv(float(half_width()), -u, f), -far_off, far_off);
    const int colour = hud_color();
    // Moving backwards, the projection shows the point opposite the motion; the missing circle
    // tells the two apart.
    if (f > 0) g2d_circle(x, y, w_units(4), colour, 255);
    hud_lines lines(colour, true);
    lines(x + w_units(4), y, x + w_units(10), y);
    lines(x - w_units(4), y, x - w_units(10), y);
    lines(x, y - h_units(4), x, y - h_units(8));
    // A marker outside the clip would carry the ladder off the screen with it, so the ladder then
    // falls back to the centre.
    const bool inside = x >= g2d_clip.left && x <= g2d_clip.right && y >= g2d_clip.top && y <= g2d_clip.bottom;
    return inside ? hud_point{x, y} : hud_point{cx, cy};
}

// Draws two chevrons that close on the centre as the magnitude of hud_ground_clearance grows. The
// timer runs down even in frames with nothing to draw, so it measures time and not alarms.
void ground_chevrons() {
    ground_alarm_timer = std::max(0, ground_alarm_timer - scene_frame_ms());
    const float v = hud_ground_clearance;
    if (v == 0) return;
    const int cx = centre_x(), cy = hud_center_y;
    hud_clip_record saved;
    hud_save_clip(saved);
    g2d_set_clip(cx - 50, hud_view_rect.top, cx + 50, hud_view_rect.bottom);
    // k is the gap from the centre in pixels: a value of 60 gives 20, 100 gives 0 and 110 gives
    // -5. Above 0 the chevrons are steady, at 0 they blink, and below 0 they double in size and
    // sound the alarm.
    int k = int(50.0f - std::fabs(v * 0.5f));
    int s = 0;
    if (k > 0 || scene_hud_blink() == 1) s = w_units(9);
    if (k < 0) {
        if (ground_alarm_timer == 0) {
            hud_play_sound("ZRV15.WAV", 1.0f);
            // Spaces the alarm out to once in 500 ms while the state lasts.
            ground_alarm_timer = 500;
        }
        s = w_units(18);
        // The strokes use offsets k to k + 2, so -1 centres the three of them on the middle
        // column.
        k = -1;
    }
    if (s != 0) {
        hud_lines lines(hud_color(), true);
        for (int i = k; i < k + 3; ++i) {
            lines(cx + i, cy, cx + s + i, cy + s);
            lines(cx + i, cy, cx + s + i, cy - s);
            lines(cx - i, cy, cx - s - i, cy + s);
            lines(cx - i, cy, cx - s - i, cy - s);
        }
    }
    hud_restore_clip(saved);
}

// A mount's line of fire meets an object that is no enemy of the craft.
bool friend_in_line_of_fire(craft_record& c) {
    const objdef* def = c.definition();
    for (int m = 0; def && m < def->mount_count; ++m) {
        dynamic* met = mount_line_of_fire(c, m);
        if (met && !met->is_enemy(&c, false)) return true;
    }
    return false;
}

void gun_sight(craft_record& c) {
    // A cost of 0 is read as a gun that cannot fire, and turns the sight to the unready colour.
    const int32_t ready = c.shot_energy_cost();
    const int colour = ready != 0 ? hud_color() : unready_colour;
    const int cx = centre_x(), cy = hud_center_y;
    const vec3d a = c.transform_2.axis(0);
    // A gun turned to the side or behind has no point ahead to mark (the
    // projection would mirror it or divide by nearly nothing).
    const bool ahead = a.x > 0 && std::abs(a.y) < 64.0 * a.x && std::abs(a.z) < 64.0 * a.x;
    if (gun_sight_on(c)) {
        if (ahead) {
            int sx = 0, sy = 0;
            // The mark stands for a point a million units along the gun's axis, so the distance
            // between gun and eye hardly shifts it.
            g2d_project(a.y * 1e6, a.z * 1e6, a.x * 1e6, sx, sy);
            const int r = h_units(16);
            hud_clip_record saved;
            hud_save_clip(saved);
            hud_clip_full_screen();
            // The icon sheet holds the two forms of the sight 64 units apart; this offset picks
            // one.
            const float u = c.ion_disruptor_ready() ? 64.0f : 0.0f;
            g2d_draw_bitmap_uv(float(sy - r), float(sy + r), float(sx - r), float(sx + r), bitmap_icons(2), 192.0f,
                               255.0f, u, u + 63.0f, 3, 0xFFFFFFFFu);
            hud_restore_clip(saved);
        }
    } else if (hud_center_y != 0) {
        // The cheap tests come first, so the mounts' lines of fire are traced only when logging is
        // at level 3 or more.
        if (program_log && log_level >= 3 && friend_in_line_of_fire(c) && scene_hud_blink() == 1) {
            const int s = w_units(12);
            hud_lines x(unready_colour, false);
            x(cx - s, cy - s, cx + s + 1, cy + s + 1);
            x(cx + s, cy - s, cx - s - 1, cy + s + 1);
        }
        if (!c.kind_vehicle) {
            hud_lines lines(colour, false);
            lines(cx - w_units(3), cy, cx - w_units(2), cy);
            lines(cx + w_units(2), cy, cx + w_units(3), cy);
            lines(cx + w_units(1), cy - w_units(3), cx + w_units(1), cy - w_units(2));
            lines(cx + w_units(1), cy + w_units(2), cx + w_units(1), cy + w_units(3));
        }
    }
    if (ready != gun_ready_last) {
        // Stored for any craft, with the sight on or off, so switching the sight on later does not
        // sound for an old change. The sound follows any change to a value other than 0.
        gun_ready_last = ready;
        if (ready != 0 && c.kind_carrier && gun_sight_on(c)) hud_play_sound("BEEP09.WAV", 0.9f);
    }
}

void ladder_label(int x, int y, int32_t cr, int32_t sr, const char* text) {
    hud_ladder_label(-x, y, cr, sr, text);
    hud_ladder_label(x, y, cr, sr, text);
}

// Draws a rung for every ten degrees from -120 to 120, where negative values lie above the
// horizon. Carriers and vehicles have no ladder, nor has a craft that is engaged away from a
// surface.
void pitch_ladder(craft_record& c, hud_point origin, int x1, int y1, int x2, int y2) {
    if (c.kind_carrier || c.kind_vehicle) return;
    if (!on_surface(c) && engaged(c)) return;
    // Must be set before the first rung, since hud_ladder_line turns its points about it.
    hud_rotation_center = origin;
    int c4 = 0, s4 = 0;
    // The rungs slant by a quarter of the pitch, over the 24 pixels between their inner and outer
    // ends. At 90 degrees the quarter is 22.5, and 24 * tan 22.5 gives 9 after cutting.
    sincos_bam(c4, s4, uint32_t(int32_t(c.attitude_pitch) >> 2) << 16);
    // Both values lose the same 15 bits, which leaves their ratio alone and keeps 24 * s4 inside
    // an int.
    c4 >>= 15;
    s4 >>= 15;
    const int t = c4 != 0 ? 24 * s4 / c4 : 0;
    const int32_t cr = c.attitude_cos_roll, sr = c.attitude_sin_roll;
    // The part of the origin's offset that lies along the ladder. Taking it off each rung makes
    // the marker shift the ladder only sideways: with no roll and the origin 30 rows low, off is
    // 30, and adding the origin back later cancels it.
    const int off = fixed_mul(origin.y - hud_center_y, cr) - fixed_mul(origin.x - centre_x(), sr);
    hud_clip_record saved;
    hud_save_clip(saved);
    g2d_set_clip(x1, y1, x2, y2);
    constexpr int inner = 20, outer = 44, tick = 8;
    char text[8];
    for (int e = -120; e <= 120; e += 10) {
        // There are 182 angle units to a degree, and 19656 is 108 * 182, so the screen's width
        // covers 108 degrees. At 640 wide and level flight the rung for -10 stands at -1820 * 640
        // / 19656 = -59, which is 59 rows up.
        const int yy = (int(c.attitude_pitch) + 182 * e) * 2 * half_width() / 19656 - off;
        const bool dashed = e > 0;
        if (e == 0) {
            hud_ladder_line(inner, yy, outer, yy, cr, sr, false);
            hud_ladder_line(-inner, yy, -outer, yy, cr, sr, false);
            ladder_label(60, yy, cr, sr, "0");
        } else if (std::abs(e) == 90) {
            // The two verticals are a full bar with a cross stroke and a word in place of a
            // number.
            hud_ladder_line(outer, yy, -outer, yy, cr, sr, dashed);
            hud_ladder_line(0, yy - 24, 0, yy + 24, cr, sr, dashed);
            ladder_label(60, yy, cr, sr, msgtree_lookup(e < 0 ? "HUD_PL_UP" : "HUD_PL_DOWN"));
        } else {
            // Beyond 90 the rungs slant and tick the other way: both point
            // towards the horizon.
            const bool past = std::abs(e) > 90;
            const int slant = past ? -t : t;
            const int tick_end = (e < 0) != past ? yy + tick : yy - tick;
            hud_ladder_line(inner, yy + slant, outer, yy, cr, sr, dashed);
            hud_ladder_line(-inner, yy + slant, -outer, yy, cr, sr, dashed);
            hud_ladder_line(outer, yy, outer, tick_end, cr, sr, false);
            hud_ladder_line(-outer, yy, -outer, tick_end, cr, sr, false);
            // Past the vertical the count comes down again: 100 reads 80 and 120 reads 60.
            std::snprintf(text, sizeof text, "%d", past ? 180 - std::abs(e) : std::abs(e));
            ladder_label(60, yy, cr, sr, text);
        }
    }
    hud_restore_clip(saved);
}

// Decides whether the pilot is shown the ceiling. It takes career 0, 2 or 9, and on a carrier also
// at least 5 units of power in system 3. gamer is tested before it is read, since it may be null.
bool ceiling_marker_wanted(craft_record& c) {
    if (is_disabled(c) || c.is_commander_body() || c.kind_vehicle || dynamic_resolve(c.towed_by)) return false;
    if (!gamer) return false;
    const int career = gamer->career;
    if (career != 0 && career != 2 && career != 9) return false;
    return !(c.kind_carrier && gamer->system_power(3) < 5);
}

// The markers beside a tape or compact read-out: pinned to the range ends.
void altitude_marker(int marker_x, int m, int y, int half_height, const char* text) {
    g2d_marker_left(marker_x, m, y - half_height, y + half_height, hud_color(), 8, false);
    // The marker takes the true row together with the range; the text needs the row already held
    // inside it.
    m = std::clamp(m, y - half_height, y + half_height);
    g2d_text_pal(text, marker_x + 8, m, 257, 0, uint32_t(hud_color()) << 16, false);
}

// The rows of a marker `feet` below a read-out (4 a thousand feet), held
// far enough off the tape to pin it without overflowing the row.
int feet_rows(double feet) { return float_to_int(float(std::clamp(feet * 4 * 0.001, -1e6, 1e6))); }

// Four pixels for a thousand feet, positive downwards: something 2000 feet below the craft stands
// 8 pixels under the read-out.
int feet_pixels(double metres) { return muldiv_sat(4, float_to_int(float(metres) / metres_per_foot), 1000); }

// A tape clips only vertically: it may stand outside the 3D view.
void clip_band(int top, int bottom) { g2d_set_clip(0, top, scene_screen_width() - 1, bottom); }

// The tape's labels stay off the read-out box: one copy above it, one below.
void tape_label(const char* text, int x, int yy, int flags, int y, int half_height, bool whole_tape) {
    hud_clip_record saved;
    hud_save_clip(saved);
    if (whole_tape) {
        clip_band(y - half_height, y + half_height);
        g2d_text_pal(text, x, yy, flags, 0, uint32_t(hud_color()), true);
    } else {
        clip_band(y - half_height, y - h_units(7));
        g2d_text_pal(text, x, yy, flags, 0, uint32_t(hud_color()), true);
        clip_band(y + h_units(7), y + half_height);
        g2d_text_pal(text, x, yy, flags, 0, uint32_t(hud_color()), true);
    }
    hud_restore_clip(saved);
}

// The half height of 7 units is the same gap that tape_label keeps free; the two must change
// together.
void readout_box(int x, int y) {
    g2d_box_pal(x - w_units(24) - 1, y - h_units(7), x + w_units(24) + 1, y + h_units(7), hud_color(), false);
}

// Where a tape's first tick (its lowest, at or below the bottom of the
// tape) stands, and the band it labels: `pixels` for every `per` units of
// the value, a label every `band` units.
struct tape_tick {
    int major;
    int yy;
};
// With 4 pixels per 1000, bands of 10000, a half height of 60 and a value of 32000, the tape's
// bottom is 32000 - 15000 = 17000. That gives band 1 and a tick 7000 * 4 / 1000 = 28 rows under
// the bottom, where 10000 belongs. The 64-bit bottom cannot overflow in the subtraction.
tape_tick tape_first_tick(int value, int y, int half_height, int band, int pixels, int per) {
    const int64_t bottom = int64_t(value) - muldiv_sat(half_height, per, pixels);
    int major = int(bottom / band);
    if (bottom >= 0) return {major, y + half_height + muldiv_sat(int(bottom % band), pixels, per)};
    // Division cuts towards zero, so below zero the band is one lower: a bottom of -3000 divides
    // to 0 but belongs to band -1.
    return {major - 1, y + half_height + muldiv_sat(int(band - 1 - (-bottom) % band), pixels, per)};
}

// The altitude tape; the marker x out.
int altitude_tape(craft_record& c, int x, int y, int half_height, int alt, const char* text) {
    g2d_text_pal(text, x, y - 1, 9, 0, uint32_t(hud_color()), false);
    // Bodies get a tape a hundred times finer, so a label of 1 means 100 instead of 10000. The
    // text drawn above keeps the true altitude.
    if (c.kind_body) alt = muldiv_sat(alt, 100, 1);
    readout_box(x, y);
    const int X = x + w_units(24) + 4;
    auto [major, yy] = tape_first_tick(alt, y, half_height, 10000, 4, 1000);
    // The first tick always starts a band, so i counts from 0 and comes back to 0 at each label.
    int i = 0;
    bool negative = major < 0;
    int lowest = y;
    hud_clip_record saved;
    hud_save_clip(saved);
    clip_band(y - half_height, y + half_height);
    {
        hud_lines lines(hud_color(), true);
        char label[16];
        while (yy >= y - half_height) {
            const bool long_tick = i == 0 || i == 5;
            // Below zero the ticks slope and carry no labels.
            if (negative) lines(X, yy, long_tick ? X - 3 : X - w_units(3), yy + 3);
            else lines(X, yy, long_tick ? X - 3 : X - w_units(1) - 1, yy);
            // Finds the row of the lowest tick that is not negative, so that the tape's upright
            // line ends at zero.
            if (!negative) lowest = std::max(lowest, yy);
            if (i == 0) {
                if (!negative) {
                    std::snprintf(label, sizeof label, "%ld", long(major));
                    tape_label(label, X - 4, yy, 5, y, half_height, false);
                }
                major += 1;
            }
            i = (i + 1) % 10;
            // major was already raised at the label, so it names the band about to start. The
            // slope therefore ends exactly on the zero tick.
            if (i == 0 && major >= 0) negative = false;
            yy -= 4;
        }
        // The upright line is drawn with clipping off, so its end is held to the tape here.
        lowest = std::min(lowest, y + half_height);
        lines.poly.setClip(false);
        lines(X, y - half_height, X, lowest);
    }
    hud_restore_clip(saved);
    // The ground 1.5 s ahead, and the height the terrain following holds.
    const vec3d p = c.render_position(scene_frame_clock_ms() + 1500);
    const float g = ground_at(c, p.x, p.y);
    const uint32_t argb = hud_palette_argb(hud_color());
    const int k = feet_pixels(p.z - double(g));
    g2d_fill_rect(X + 1, y + k + 1, X + w_units(4), y + k + h_units(12), argb, true);
    if (terrain_reference_height) {
        const int k2 = feet_pixels(p.z - double(*terrain_reference_height));
        g2d_fill_rect(X + 1, y + k2, X + w_units(4), y + k2, argb, true);
    }
    return X + w_units(10);
}

}  // namespace flight_hud_detail

// The rectangle bounds only the ladder; the other parts set their own clips.
void hud_draw_flight(int x1, int y1, int x2, int y2) {
    using namespace flight_hud_detail;
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c) return;
    const hud_point origin = velocity_marker(*c);
    if (!c->kind_vehicle) ground_chevrons();
    // The clearance is used up by each frame: unless it is set again, the chevrons do not appear
    // in the next. It is cleared for vehicles too, which draw none.
    hud_ground_clearance = 0;
    gun_sight(*c);
    pitch_ladder(*c, origin, x1, y1, x2, y2);
}

// Turns both ends about hud_rotation_center and drops the line when they lie beyond the same edge.
// A line that crosses a corner is left to the batch's own clipping.
void hud_ladder_line(int x1, int y1, int x2, int y2, int32_t cos, int32_t sin, bool dashed) {
    const hud_point o = hud_rotation_center;
    const int X1 = fixed_mul(x1, cos) - fixed_mul(y1, sin) + o.x, Y1 = fixed_mul(y1, cos) + fixed_mul(x1, sin) + o.y;
    const int X2 = fixed_mul(x2, cos) - fixed_mul(y2, sin) + o.x, Y2 = fixed_mul(y2, cos) + fixed_mul(x2, sin) + o.y;
    const g2d_rect& k = g2d_clip;
    if ((X1 < k.left && X2 < k.left) || (X1 > k.right && X2 > k.right) || (Y1 < k.top && Y2 < k.top) ||
        (Y1 > k.bottom && Y2 > k.bottom))
        return;
    flight_hud_detail::hud_lines lines(hud_color(), true);
    if (!dashed) {
        lines(X1, Y1, X2, Y2);
        return;
    }
    const int dx = X2 - X1, dy = Y2 - Y1;
    constexpr int pieces[5][2] = {{0, 1}, {3, 5}, {7, 9}, {11, 13}, {15, 16}};
    for (const auto& p : pieces)
        lines(X1 + dx * p[0] / 16, Y1 + dy * p[0] / 16, X1 + dx * p[1] / 16, Y1 + dy * p[1] / 16);
}

// Draws nothing away from a surface region. The compact form writes only the number, but both
// forms give the column where the ceiling and hold markers then stand.
void hud_draw_altitude(int x, int y, int half_height, bool compact) {
    using namespace flight_hud_detail;
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c || !on_surface(*c)) return;
    const bool ceiling_wanted = ceiling_marker_wanted(*c);
    hud_clip_record saved;
    hud_save_clip(saved);
    char text[32];
    const int alt = float_to_int(c->altitude_text(text, false, false, false));
    int marker_x = 0;
    if (compact) {
        g2d_text_pal(text, x + w_units(8), y + h_units(2), 5, 0, uint32_t(hud_color()), false);
        marker_x = x + w_units(10);
    } else {
        marker_x = altitude_tape(*c, x, y, half_height, alt, text);
    }
    const double z = c->position.z;
    const float ceiling = c->max_altitude();
    // Below the ceiling the marker is steady; at or above it the marker blinks.
    if (ceiling_wanted && (z < double(ceiling) || scene_blink_phase() == 0)) {
        // The difference is negative below the ceiling, which puts the marker above the read-out:
        // 10000 feet to go gives 40 rows up, pinned if the tape is shorter.
        const int m = y + feet_rows((z - double(ceiling)) / double(metres_per_foot));
        altitude_marker(marker_x, m, y, half_height, "O ");
    }
    const float hold = c->cruise_altitude;
    // A negative value means that no height is held. The held height counts from the ground, so
    // the ground's own height is taken off as well.
    if (hold >= 0) {
        const float g = ground_at(*c, c->position.x, c->position.y);
        const int m = y + feet_rows((z - double(hold) - double(g)) / double(metres_per_foot));
        std::snprintf(text, sizeof text, "H %d", float_to_int(hold / metres_per_foot));
        altitude_marker(marker_x, m, y, half_height, text);
    }
    hud_restore_clip(saved);
}

void hud_draw_speed(int x, int y, int half_height, bool with_tape) {
    using namespace flight_hud_detail;
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c) return;
    // A body shows its full speed. Other craft show only the part along their forward axis, so
    // reversing comes out negative.
    const double speed =
        c->kind_body ? double(vec3d_length(c->velocity)) : obj_transform_unrotate(c->velocity, c->transform).x;
    int r = float_to_int(float(speed));
    // Reversing and values past five digits make the read-out blink, as the sign is not written.
    bool bad = r < 0;
    if (r < -99999 || r > 99999) bad = true;
    r = std::clamp(r, -99999, 99999);
    const bool hidden = bad && scene_blink_phase() == 1;
    const int colour = hud_color();
    char text[16];
    std::snprintf(text, sizeof text, "%ld", long(std::abs(r)));
    if (!hidden) g2d_text_pal(text, x, y - 1, 9, 0, uint32_t(colour), false);
    hud_clip_record saved;
    hud_save_clip(saved);
    int X = x - 20;
    if (with_tape) {
        if (!hidden) readout_box(x, y);
        // Six pixels for each 100 and a label for each 1000, so the labels stand 60 rows apart.
        auto [major, yy] = tape_first_tick(r, y, half_height, 1000, 6, 100);
        X = x - w_units(24) - 4;
        clip_band(y - half_height, y + half_height);
        hud_lines lines(colour, true);
        int i = 0;
        while (yy >= y - half_height) {
            lines(X, yy, i == 0 || i == 5 ? X + w_units(3) : X + w_units(1) + 1, yy);
            if (i == 0) {
                std::snprintf(text, sizeof text, "%ld", long(std::abs(major)));
                tape_label(text, X + 4, yy, 1, y, half_height, hidden);
                major += 1;
            }
            i = (i + 1) % 10;
            yy -= 6;
        }
        lines.poly.setClip(false);
        lines(X, y - half_height, X, y + half_height);
    }
    // The marker shows the commanded speed against the present one. A throttle of 50 with
    // current_speed 2000 commands 1000; at a speed of 800 that is 200 * 6 / 100 = 12 rows above
    // the read-out.
    const int cmd = muldiv_sat(c->throttle_percent, c->current_speed, 100);
    const int t = muldiv_sat(cmd - r, 6, 100);
    // At 5 percent throttle or less the marker blinks.
    if (!(c->throttle_percent <= 5 && scene_blink_phase() == 1))
        g2d_marker_right(X - 1, y - t, y - half_height, y + half_height, colour, 8, false);
    // Opens the tape's band again, so the tag beside the marker is not bound by it.
    hud_clip_full_screen();
    const int m = std::clamp(y - t, y - half_height, y + half_height);
    // A live speed match takes the place of the flight mode's text.
    const char* tag = dynamic_resolve(speed_match_target) ? " M" : player_flight_mode_text(*c);
    if (tag) g2d_text_pal(tag, X - 8, m, 0x105, 0, uint32_t(colour) << 16, false);
    hud_restore_clip(saved);
}

// Tests the target's range and the height difference against the limits in the target's
// definition. Types outside the list leave checked unset, and the caller then draws nothing.
hud_envelope_state hud_envelope_of(const dynamic& craft, const dynamic& target, int sensor) {
    hud_envelope_state e;
    const objdef* def = target.definition();
    if (!def) return e;
    const int type = def->class_type;
    static constexpr int checked_types[] = {2, 3, 11, 13, 14, 17, 18, 25, 28, 32, 33};
    e.checked = std::find(std::begin(checked_types), std::end(checked_types), type) != std::end(checked_types) ||
                (type == 24 && !(def->class_flags & 8));
    if (!e.checked) return e;
    // Measured between the hulls, not the centres, so it is negative when the two overlap; near is
    // then false.
    const float range = vec3d_length(vec3d_sub(target.position, craft.position)) - target.radius - craft.radius;
    const float dz = float(craft.position.z - target.position.z);
    e.inside = range <= 250000.0f;
    e.near = range >= 500.0f;
    e.above = dz >= 0;
    // A top height of 0 means that the target has no such envelope, and this part of the cue stays
    // off.
    e.below_top = def->height_high != 0;
    const float h_low = def->height_low, h_high = def->height_high;
    const float r_low = def->min_range, r_high = def->max_range;
    float reach = r_low;
    const objdef* own = craft.definition();
    if (own && (own->class_flags & 8)) {
        if (dz < h_low) e.above = false;
        // The reach changes in a straight line between the two heights. With heights 0 and 10000,
        // ranges 20000 and 60000 and the craft 5000 above, it is 40000. Far below the lower height
        // the line could go negative, so it stops at 0.
        if (dz > h_high) e.below_top = false;
        // Equal heights leave no slope to follow: the lower range holds.
        if (h_high != h_low) reach = std::max(0.0f, r_low + (dz - h_low) * (r_high - r_low) / (h_high - h_low));
    }
    // Any sensor setting but 2 cuts the reach to a quarter: the 40000 above becomes 10000, and a
    // target at 30000 is out of it.
    if (sensor != 2) reach *= 0.25f;
    if (reach < range) e.inside = false;
    return e;
}

void hud_draw_envelope_cue(int x, int y, int half_size, int marker_size) {
    using namespace flight_hud_detail;
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c || is_disabled(*c) || !on_surface(*c)) return;
    const dynamic* target = dynamic_resolve(c->craft_target);
    if (!target) return;
    const hud_envelope_state e = hud_envelope_of(*c, *target, sensor_setting(*c));
    if (!e.checked) return;
    // With all four conditions met the whole cue blinks, box included.
    if (e.inside && e.near && e.above && e.below_top && scene_blink_phase() == 1) return;
    const int s = half_size, d = marker_size, colour = hud_color();
    // The box in palette 0 lies one pixel down and right and is drawn first, so the coloured box
    // stays on top.
    g2d_box_pal(x - s + 1, y - s + 1, x + s + 1, y + s + 1, 0, false);
    g2d_box_pal(x - s, y - s, x + s, y + s, colour, false);
    if (e.near) g2d_marker_left(x + s - d - 1, y, y - s, y + s, colour, d, false);
    if (e.inside) g2d_marker_right(x - s + d + 1, y, y - s, y + s, colour, d, false);
    x += 1;
    if (e.above) g2d_marker_up(x, y + s - d - 1, x - s, x + s, colour, d);
    if (e.below_top) g2d_marker_down(x, y - s + d + 1, x - s, x + s, colour, d);
}

// hud_ground_clearance and hud_rotation_center are not touched here: hud_draw_flight clears the
// first, and the ladder sets the second before using it.
void hud_flight_reset() {
    ground_alarm_timer = 0;
    gun_ready_last = 0;
    speed_match_target = {};
    terrain_reference_height.reset();
}
