// Object markers and the scope projection (see markers.h).
#include "hud/markers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/helpers.h"
#include "hud/object_fields.h"
#include "hud/radar.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// Draws the marks that stand over objects in the 3D view and places points on the round radar
// scope. hud_draw_object_markers walks the player's region twice and hands the chosen objects,
// moved into camera space, to hud_draw_object_marker. That routine rejects points off the screen,
// draws one shape and passes the gap g it leaves to labels, which sets the texts round it.
// hud_label_flags decides which labels appear. radar_project stands apart and shares no state with
// the rest.
int hud_marker_colour = 0;
int hud_label_flags = 0;

namespace {

constexpr double min_depth = 4.76837158203125e-7;  // 2^-21
constexpr int tag_colour = 14;
constexpr int sos_colour = 9;

// Sizes are given for a 640 by 480 screen and stretched to the real one: scale_x(6) is 6 at width
// 640 and 12 at width 1280.
int scale_x(int n) { return float_muldiv(float(n), float(scene_screen_width()), 640.0f); }
int scale_y(int n) { return float_muldiv(float(n), float(scene_screen_height()), 480.0f); }

uint32_t base_argb(int index) {
    const palette_colour& c = base_palette[size_t(index & 0xFF)];
    return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
}

double length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// The clip saved on entry comes back on every way out.
struct clip_guard {
    hud_clip_record saved;
    clip_guard() {
        hud_save_clip(saved);
        hud_clip_full_screen();
    }
    ~clip_guard() { hud_restore_clip(saved); }
};

// A clear bit shows the label. A set bit hides it, except on the tactical map while the key is
// held down.
bool label_shown(int bit, int scan_code) {
    return !(hud_label_flags & bit) || (view_mode == view_mode_tactical_map && key_down(scan_code));
}

void flush_text() {
    if (gfx) gfx->flushText();
}

bool is_timed_weapon(int class_type) { return class_type == 10 || class_type == 38 || class_type == 40; }

// Style 6: the name and range tag, only within the distance band of the
// player's surroundings.
void name_tag(dynamic& object, const vec3d& viewer, int sx, int sy, double depth_length, int colour) {
    // The object's apparent size lifts the text clear of it: radius 10 at depth 100 on a screen
    // 480 high gives 48 pixels.
    const int offset = float_to_int(float(scene_screen_height() * double(object.radius) / depth_length));
    const vec3d apart = vec3d_sub(object.position, viewer);
    const float d = float(length(apart.x, apart.y, apart.z));
    const dynamic* p = dynamics_player_craft();
    const region* r = p ? region_from_handle(p->region) : nullptr;
    const bool surface = r && r->surface_kind != 0;
    const bool person = object.is_person();
    bool shown;
    // The bounds themselves are excluded. Without a player region the bands of the next line
    // apply, where a person is tagged out to 1000 units and other objects start only there.
    if (surface) shown = person ? d > 1 && d < 100 : d > 25 && d < 50000;
    else shown = person ? d > 1 && d < 1000 : d > 1000 && d < 150000;
    if (!shown) return;
    char range[48];
    hud_format_km(range, sizeof range, " : ", d);
    char text[160];
    std::snprintf(text, sizeof text, "%s%s", short_name(&object), range);
    g2d_text_pal(text, sx, sy - offset, 0x109, 2, uint32_t(colour) << 16, true);
    flush_text();
}

void landing_tag(int sx, int sy, int colour) {
    const dynamic* p = dynamics_player_craft();
    char text[48];
    hud_format_km(text, sizeof text, "CALS : ", p ? object_landing_approach_distance(*p) : 0.0f);
    g2d_text_pal(text, sx, sy, 0x10A, 2, uint32_t(colour) << 16, true);
    g2d_marker_down(sx, sy + 6, sx, sx, p ? hud_color() : 10, scale_x(6));
    flush_text();
}

void number_text(int sx, int sy, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number + 1);
    g2d_text_pal(text, sx, sy, 9, 0, 0, true);
}

// The name comes first whatever is known of the object. Full detail needs a full object and either
// the identified flag or an identification above 99 percent; otherwise only a range is added. g is
// the distance from the centre to the texts, and u adds the label box bit to their mode.
void labels(dynamic& object, const vec3d& viewer, int sx, int sy, int g, int colour, int u, int identified) {
    const bool full = object.is_full();
    char text[96];
    if (label_shown(0x1, 42))
        g2d_text_pal(object.display_name(false), sx, sy + g + 1, u + 8, 0, uint32_t(colour), true);
    const int p = identified ? 100 : identified_percent(&object);
    const bool numbers = label_shown(0x2, 56);
    if (p > 99 && full) {
        if (label_shown(0x4, 29)) {
            std::snprintf(text, sizeof text, "%s/%s", race_code(object.race), caste_code(object.caste));
            g2d_text_pal(text, sx, sy + g + scale_y(9), u + 8, 0, uint32_t(colour), true);
        }
        if (numbers && !(object.class_flags() & 0x1000000)) {
            const objdef* def = object.definition();
            if (def && is_timed_weapon(def->class_type)) {
                // Lifetime is in milliseconds: 125000 gives 125 seconds and reads 2:05, with the
                // colon blanked in blink phase 1.
                const int s = object.lifetime / 1000;
                std::snprintf(text, sizeof text, "%d%c%02d", s / 60, scene_blink_phase() == 1 ? ' ' : ':', s % 60);
            } else {
                std::snprintf(text, sizeof text, "%d", object.shield);
            }
            g2d_text_pal(text, sx - g, sy, u + 5, 0, uint32_t(colour), true);
            std::snprintf(text, sizeof text, "%d", object.armour);
            g2d_text_pal(text, sx + g, sy, u + 1, 0, uint32_t(colour), true);
            std::snprintf(text, sizeof text, "%d", object.condition);
            g2d_text_pal(text, sx, sy - g, u + 10, 0, uint32_t(colour), true);
        }
        return;
    }
    const dynamic* player = dynamics_player_craft();
    if (!player || !numbers) return;
    // The single-player program measures from the stored position.
    const vec3d at = multiplayer_program ? object.position_at(scene_frame_clock_ms()) : object.position;
    const vec3d apart = vec3d_sub(at, viewer);
    // Both radii come off, so the range runs from hull to hull and not between centres; it goes
    // negative when the two spheres overlap.
    const float r = float(length(apart.x, apart.y, apart.z)) - object.radius - player->radius;
    hud_format_km(text, sizeof text, "", r);
    g2d_text_pal(text, sx, sy - g + 1, u + 10, 0, uint32_t(colour), true);
}

int marker_colour_of(dynamic& d) { return radar_contact_color(&d, d.class_flags()); }

}  // namespace

void hud_markers_reset() {
    hud_marker_colour = 0;
    hud_label_flags = 0;
}

// Object checks come first, so a docked or flickering object leaves hud_marker_colour as it was; a
// point rejected later for its position has already set it. A null object skips those checks and
// gets a shape without labels.
void hud_draw_object_marker(dynamic* object, const vec3d& viewer, double x, double y, double z, int colour, int style,
                            int identified, int sos_ring, int number) {
    // 1.-2.
    const int u = style & marker_label_box;
    const bool full = object && object->is_full();
    bool tagged = false;
    if (full) {
        if (object->state_bits & state_docked) {
            contact_count = -1;
            return;
        }
        tagged = view_mode != view_base_foot && object_tag_countdown_ms(*object) != 0;
        // Under an EMD hit the marker flickers.
        if ((object->event_bits & 0x80) && (crt::rand() & 4)) return;
    }
    // 3.-4.
    hud_marker_colour = colour;
    // Written as a negated test so that a NaN depth is refused too.
    if (!(z >= min_depth)) return;
    const int half_w = scene_screen_width() / 2, half_h = scene_screen_height() / 2;
    if (!(std::abs(double(muldiv_sat(int(std::trunc(std::clamp(y, -2e9, 2e9))), half_h, half_w))) < z)) return;
    int sx = 0, sy = 0;
    g2d_project(x, y, z, sx, sy);
    if (!(std::fabs(x) < z)) return;
    // 5. The point must be on the screen.
    clip_guard clip;
    const int cx = scene_screen_width() / 2, cy = (hud_view_rect.top + hud_view_rect.bottom) / 2;
    // The clipper serves as a visibility test: a line from the point to the view centre must come
    // back with its first end unmoved. A point at x = -5 would be pulled to the edge and is
    // refused.
    if (g2d_clip_line(sx, sy, cx, cy) != 0 || g2d_clipped_line.x1 != sx || g2d_clipped_line.y1 != sy) return;
    // 6.-8.
    const double depth_length = length(x, y, z);
    int a = 2;
    // The half size in pixels falls with distance and stops at 2: radius 50 at distance 1000 gives
    // 30, while at 100000 it would give 0.3 and stays at 2.
    if (object) a = std::max(2, float_to_int(float(double(object->radius) * 600 / depth_length)));
    if (a > 4 && style != marker_name_tag) {
        g2d_fill_rect(sx - 2, sy - 2, sx + 2, sy + 2, base_argb(colour), true);
        if (tagged) g2d_box_pal(sx - 3, sy - 3, sx + 3, sy + 3, tag_colour, true);
    }
    // An object that would fill the view gets the smallest frame instead. The centre dot above was
    // decided with the size before this step.
    if (a > 200) a = 2;
    // 9.
    if (full && (object->surrendered & 1) && sos_ring) g2d_circle(sx, sy, a + scene_hud_pulse(), sos_colour, 255);
    // 10.
    g2d_poly poly;
    poly.setClip(true);
    poly.set_palette_color(colour, 255);
    int g = 0;
    switch (style) {
    case marker_bracket:
        poly.line(sx - a, sy - a - 1, sx + a, sy - a - 1);
        poly.line(sx - a, sy + a + 1, sx + a, sy + a + 1);
        poly.line(sx - a - 1, sy - a, sx - a - 1, sy + a);
        poly.line(sx + a + 1, sy - a, sx + a + 1, sy + a);
        // A marker too small for the centre dot has nowhere to show the tag box, so the tag
        // becomes a second frame two pixels further out.
        if (tagged && a <= 4) {
            poly.set_palette_color(tag_colour, 255);
            poly.line(sx - a - 2, sy - a - 3, sx + a + 2, sy - a - 3);
            poly.line(sx - a - 2, sy + a + 3, sx + a + 2, sy + a + 3);
            poly.line(sx - a - 3, sy - a - 2, sx - a - 3, sy + a + 2);
            poly.line(sx + a + 3, sy - a - 2, sx + a + 3, sy + a + 2);
        }
        g = a + 3;
        break;
    case marker_plus:
        poly.line(sx - 3, sy, sx + 3, sy);
        poly.line(sx, sy - 3, sx, sy + 3);
        g = 5;
        break;
    case marker_corners: {
        const int h = scale_x(4), k = scale_x(3);
        for (const int dx : {-1, 1})
            for (const int dy : {-1, 1}) {
                const int px = sx + dx * h, py = sy + dy * h;
                poly.line(px, py, px, py - dy * k);
                poly.line(px, py, px - dx * k, py);
            }
        return;
    }
    case marker_disc:
        g2d_fill_circle(sx, sy, scale_x(6), colour, 255);
        number_text(sx, sy, number);
        return;
    case marker_square: {
        const int s = scale_x(6);
        g2d_fill_rect(sx - s, sy - s, sx + s, sy + s, base_argb(colour), true);
        number_text(sx, sy, number);
        return;
    }
    case marker_name_tag:
        if (object) name_tag(*object, viewer, sx, sy, depth_length, colour);
        return;
    case marker_landing:
        landing_tag(sx, sy, colour);
        return;
    default:
        // Also reached by a style carrying the label box bit, since such a value matches no case
        // above.
        g2d_box_pal(sx - a, sy - a, sx + a, sy + a, colour, true);
        g = a + 2;
        break;
    }
    // 11.
    if (object) labels(*object, viewer, sx, sy, g, colour, u, identified);
}

void hud_draw_object_markers(const obj_transform& camera) {
    cockpit_call_record("hud_draw_object_markers");
    dynamic* p = dynamics_player_craft();
    region* r = p ? region_from_handle(p->region) : nullptr;
    if (!r) return;
    // 1. Persons, and tagged objects, with their name and range.
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (!d->is_full() || d == p) continue;
        if (object_tag_countdown_ms(*d) == 0) {
            const objdef* def = d->definition();
            if (!def || !def->is_person()) continue;
        }
        const vec3d c = view_from_world(camera, d->position);
        hud_draw_object_marker(d, p->position, c.x, c.y, c.z, marker_colour_of(*d), marker_name_tag, 0, 0, 0);
    }
    // 2. Tagged objects, and the target while the player flies.
    const craft_record* rec = craft_record_of(p);
    const object_head* target = rec ? head_resolve(rec->craft_target) : nullptr;
    const bool flying = object_flying(*p);
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (!d->is_full()) continue;
        // A tagged object already got its name in the first pass and gets its bracket here; the
        // craft target joins only while the player flies.
        if (object_tag_countdown_ms(*d) == 0 && !(flying && target == d)) continue;
        const vec3d c = view_from_world(camera_frame, d->position);
        hud_draw_object_marker(d, p->position, c.x, c.y, c.z, marker_colour_of(*d), marker_bracket, 1, 0, 0);
    }
}

// Works in polar form: the angle off the nose becomes the distance from the centre, and the
// bearing about the view axis the direction. With r = 100 a point straight abeam is 16384 of 32768
// off the nose and lands 50 pixels out. A zero vector counts as the centre and succeeds, although
// other points within 10 units fail.
bool radar_project(const vec3d& v, int& px, int& py, int r) {
    // 1.-2.
    if (v.x == 0 && v.y == 0 && v.z == 0) {
        px = py = 0;
        return true;
    }
    const double d = double(float(length(v.x, v.y, v.z)));
    if (d <= 10) return false;
    // 3. The bearing about the view axis, from +x towards +y.
    auto scaled = [](double ratio) {
        // The clamp keeps a ratio of exactly 1 below 2^31, which an int cannot hold.
        return int(std::clamp(std::trunc(ratio * 2147483648.0), -2147483647.0, 2147483647.0));
    };
    const double h = std::sqrt(v.x * v.x + v.y * v.y);
    int b = 0;
    if (v.x == 0) b = v.y > 0 ? 16384 : v.y < 0 ? -16384 : 0;
    else {
        // The divisor is never smaller than the numerator, so rounding can't push the sine above
        // 1. The arcsine covers only the right half, hence the mirror for negative x: v = (-1, 1)
        // gives 8192, then 24576, which is 135 degrees.
        b = asin_table(scaled(v.y / std::max(h, std::fabs(v.y))));
        if (v.x < 0) b = 32768 - b;
    }
    // 4. The angle off the nose.
    int e = 0;
    if (h == 0) e = v.z < 0 ? 32768 : 0;
    else {
        e = acos_table(scaled(std::fabs(v.z) / std::max(d, std::fabs(v.z))));
        if (v.z < 0) e = 32768 - e;
    }
    // 5.-6.
    const int radius = int(int64_t(e) * r / 32768);
    int c = 0, s = 0;
    // Shifting by 16 turns the 16-bit angle into a full 32-bit turn; a negative bearing wraps, so
    // -16384 becomes 0xC0000000.
    sincos_bam(c, s, uint32_t(b) << 16);
    px = fixed_mul(radius, c);
    py = fixed_mul(radius, s);
    return std::abs(px) <= r && std::abs(py) <= r;
}
