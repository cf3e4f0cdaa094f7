// The target view's camera basis and the read-outs' decisions.
#include "hud/target_view.h"

#include <cstdio>

namespace target_view_detail {

// Works out the target view's camera rows, depth planes, texts and choices from plain values,
// without drawing and without state kept between calls. The camera rows rely on the zero vector
// returned here to notice a direction that has no usable cross product. The two countdown texts
// share one split into hours, minutes and seconds, and the missile texts take their labels from
// the message table.
zrVector unit_or_zero(const zrVector& v) {
    const float length = v.length();
    return length > 0 ? v * (1.0f / length) : zrVector(0, 0, 0);
}

bool is_zero(const zrVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Hours, minutes and seconds of a millisecond count.
void split_clock(int32_t ms, int& hours, int& minutes, int& seconds) {
    // 3725000 ms gives 1, 2 and 5. Hours are not wrapped at 24.
    hours = ms / 3600000;
    minutes = (ms / 60000) % 60;
    seconds = (ms / 1000) % 60;
}

}  // namespace target_view_detail

target_view_basis hud_target_view_basis(const zrVector& f) {
    using namespace target_view_detail;
    target_view_basis b;
    b.f = f;
    b.s = unit_or_zero(zrVector(0, 0, 1).cross(f));
    // Straight up or down, the cross product with the z axis vanishes, so the y axis supplies `u`
    // and `s` follows from it. Without this branch both rows would be zero and the picture would
    // collapse.
    if (is_zero(b.s)) {
        b.u = unit_or_zero(zrVector(0, 1, 0).cross(f));
        b.s = unit_or_zero(b.u.cross(f));
    } else {
        b.u = unit_or_zero(f.cross(b.s));
    }
    return b;
}

target_view_planes hud_target_view_planes(float radius, bool map_location) {
    if (map_location) return {600000.0f / 65536.0f, 600000.0f};
    const float span = 2.0f * radius;
    // Radius 50 gives planes at 10 and 200. The page's usual camera stands two radii away, so the
    // object spans 50 to 150 and lies between them.
    return {span / 10.0f, 2.0f * span};
}

std::string hud_health_fields(int mask, const uint8_t health[4]) {
    char text[32];
    if (mask & 0x10) {
        std::snprintf(text, sizeof text, "%03d ", health[3]);
        return text;
    }
    std::string out;
    struct field {
        int bit, byte;
        const char* blank;
    };
    // Listed in print order, not byte order. A dashed field is as wide as a printed one, so the
    // line keeps its length and the fields do not shift.
    static constexpr field fields[4] = {{0x8, 3, "--- "}, {0x4, 0, "--- "}, {0x2, 1, "--- "}, {0x1, 2, "---"}};
    for (const field& f : fields) {
        if (mask & f.bit) {
            std::snprintf(text, sizeof text, f.bit == 0x1 ? "%03d" : "%03d ", health[f.byte]);
            out += text;
        } else {
            out += f.blank;
        }
    }
    return out;
}

std::string hud_rebuild_text(int32_t c) {
    if (c <= 0 || c == 0x7FFFFFFF) return "";
    int h = 0, m = 0, s = 0;
    target_view_detail::split_clock(c, h, m, s);
    char text[48];
    std::snprintf(text, sizeof text, " REBUILD %d:%02d:%02d ", h, m, s);
    return text;
}

std::string hud_eta_text(int32_t t, bool blink) {
    if (t < 0) t = 0;
    int h = 0, m = 0, s = 0;
    target_view_detail::split_clock(t, h, m, s);
    char text[48];
    std::snprintf(text, sizeof text, blink ? "  ETA: %d %02d %02d  " : "  ETA: %d:%02d:%02d  ", h, m, s);
    return text;
}

const char* hud_state_word(const target_state& s) {
    // An afloat object always gets one of these three words, so its orders are not looked at.
    if (s.afloat) return s.maneuver == 9 ? " LISTING " : s.maneuver == 10 ? " SINKING " : " FLOATING ";
    if (s.under_water) return " SINKING ";
    if (s.aground) return " BEACHED ";
    if (s.towed) return " TOWED ";
    if (s.in_transit) return " HJ ";
    if (s.orbiting) return " ORBIT ";
    if (s.navigating) return " NAV ";
    if (s.order == 0) return " RTB ";
    if (s.order == 26) return " FLEE ";
    // Orders 1 and 3 need their goal or escort as well; without it the tests below still run, and
    // the word can come from them.
    if (s.order == 1 && s.has_goal) return " STRIKE/INTERCEPT ";
    if (s.order == 3 && s.escorting) return " ESCORT ";
    if (s.waypoint_order) return " PATROL ";
    if (s.free_order) return " SAD ";
    return "";
}

bool hud_clamp_gauge_points(int32_t& points, int32_t maximum) {
    // Callers divide by the maximum only after a true result, so this test also keeps a maximum of
    // 0 out of the percentage.
    if (maximum <= 1) return false;
    if (points < 0) points = 0;
    if (points > maximum) points = maximum;
    return true;
}

capture_form hud_capture_form(bool towed_by_player, bool blink, bool towable) {
    // Tested before the blink, so the hooked caption stays steady while the box and cross flash.
    if (towed_by_player) return capture_form::hooked;
    if (blink) return capture_form::hidden;
    return towable ? capture_form::box : capture_form::cross;
}

manifest_paging hud_manifest_paging(int count, int rows, int stored_page) {
    manifest_paging p;
    // A rectangle without room for a row pages nothing (the count would
    // be divided by 0).
    if (rows > 0) p.pages = count / rows + (count % rows ? 1 : 0);
    p.page = stored_page < 0 ? 0 : stored_page;
    // A stored page 7 of 3 becomes 2. With no pages this gives -1, which `draw_manifest` takes as
    // nothing to list.
    if (p.page >= p.pages) p.page = p.pages - 1;
    return p;
}

std::string hud_missile_burn_text(int32_t lifetime_ms) {
    char text[64];
    // Whole seconds, cut and not rounded: 12900 ms reads 12.
    std::snprintf(text, sizeof text, "%s: %2d", msgtree_lookup("HUD_MC_BURN"), lifetime_ms / 1000);
    return text;
}

std::string hud_missile_speed_text(double speed) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %5f", msgtree_lookup("HUD_MC_SPEED"), speed * 0.001);
    return text;
}
