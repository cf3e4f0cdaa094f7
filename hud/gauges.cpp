// Level gauges and seven-segment characters.
#include "hud/gauges.h"

#include <algorithm>
#include <cstdio>

#include "scene/scene.h"

// Draws level gauges whose colour follows their percentage, and characters built from bar
// segments. The gauges share two tables of 21 colours, one per five percent, filled on first use
// and emptied by hud_gauges_reset. hud_draw_gauge passes its work to the ladder form unless a
// solid bar without ticks is asked for. The horizontal gauges and the characters end the current
// untextured run before drawing and begin it again afterwards. For a character a mask picks
// segments, and segment_bits draws them from triangles.
uint32_t gauge_ramps[2][21] = {};

namespace {

uint32_t gauge_argb(int a, int r, int g, int b) {
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

// The first entry serves as the "not built" mark. That works because a built entry has an alpha of
// at least 64 and so is never 0.
void gauge_ramps_ready() {
    if (gauge_ramps[0][0] == 0) hud_build_gauge_ramps();
}

// The text colour of a ramp colour: 0x00BBGGRR.
uint32_t gauge_text_colour(uint32_t argb) {
    // Swaps red and blue and drops the alpha: 0xFFC01010 becomes 0x1010C0.
    return (argb & 0xFFu) << 16 | (argb & 0xFF00u) | (argb >> 16 & 0xFFu);
}

int gauge_clamp(int percent) { return std::clamp(percent, 0, 100); }

// The unclipped batch every gauge draws into.
void gauge_poly_setup(g2d_poly& poly) {
    poly.setClip(false);
    poly.setDepthTest(false);
    poly.setDepth(0.0f);
}

// A given text takes precedence over the number. The buffer is declared outside the branch because
// text may point into it until the draw call.
void gauge_number(int ramp, int percent, int number, const char* text, int x, int y, int flags, int slot) {
    char buffer[16];
    if (!text) {
        std::snprintf(buffer, sizeof buffer, "%d", number);
        text = buffer;
    }
    g2d_text(text, x, y, flags, slot, gauge_text_colour(hud_ramp_colour(ramp, percent)), 0x010101, false, true);
}

}  // namespace

// Ramp 0 keeps blue full while alpha, red and green rise together from 64 to 231. Ramp 1 runs from
// red at index 0 through yellow at index 10 to green at index 20.
void hud_build_gauge_ramps() {
    for (int i = 0; i < 21; ++i) {
        const int a = 64 + 176 * i / 21;
        gauge_ramps[0][i] = gauge_argb(a, a, a, 0xFF);
        gauge_ramps[1][i] = i < 10 ? gauge_argb(0xFF, 192 + 48 * i / 10, 16 + 224 * i / 10, 16)
                                   : gauge_argb(0xFF, 240 - 224 * (i - 10) / 11, 240, 16);
    }
}

uint32_t hud_ramp_colour(int ramp, int percent) {
    gauge_ramps_ready();
    // The clamp keeps the index within 0 to 20, so 97 percent reads entry 19. A ramp number other
    // than 0 selects ramp 1.
    return gauge_ramps[ramp == 0 ? 0 : 1][gauge_clamp(percent) / 5];
}

// Marks stand every five percent up to the value, wide at the tens and half wide between, joined
// by a line along x1. When solid, bands of rows fill the bar instead.
void hud_draw_vbar_gauge(int x1, int y_bottom, int x2, int y_top, int percent, int number, int ramp, bool solid) {
    gauge_ramps_ready();
    percent = gauge_clamp(percent);
    const int span = y_bottom - y_top + 1;
    // Screen y grows downwards, so the level is subtracted: from 200 to 101 the span is 100 and 50
    // percent lies at 150.
    auto y_at = [&](int p) { return y_bottom - span * p / 100; };
    // Signed half width, so a gauge with x2 left of x1 is mirrored: 10 to 30 gives 11, 30 to 10
    // gives -11.
    const int w = (x2 - x1) / 2 + (x1 < x2 ? 1 : -1);
    {
        g2d_poly poly;
        gauge_poly_setup(poly);
        bool full = true;
        for (int p = 0; p <= percent; p += 5, full = !full) {
            poly.setColour(hud_ramp_colour(ramp, p));
            const int y = y_at(p);
            if (solid) {
                // Taking the difference of two truncated positions makes neighbouring bands meet:
                // a span of 50 gives 2 rows, then 3.
                const int band = span * (p + 5) / 100 - span * p / 100;
                for (int i = 0; i < band && p + i <= percent; ++i) poly.hline(x1, x2, y - i);
                continue;
            }
            if (full) {
                poly.hline(x1, x2, y);
                if (p == 0) poly.hline(x1, x2, y - 1);
                if (p == 100) poly.hline(x1, x2, y + 1);
            } else {
                poly.hline(x1, x1 + w, y);
            }
            // The joining line stops at the exact value, not at a mark: at 37 percent the last
            // mark is 35 and the line runs on to 37.
            poly.line(x1, y, x1, y_at(std::min(p + 10, percent)));
        }
    }
    gauge_number(ramp, percent, number, nullptr, x2, y_at(percent), x1 < x2 ? 1 : 5, 2);
}

// Zero lies at x_start and the level grows towards a smaller x_end; from 100 to 1 the span is 100
// and 50 percent lies at 50. The last parameter is ignored.
void hud_draw_ladder_gauge(int x_start, int y1, int x_end, int y2, int percent, int number, int ramp, bool ticks,
                           bool show_number, const char* text, bool) {
    gauge_ramps_ready();
    percent = gauge_clamp(percent);
    const int span = x_start - x_end + 1;
    auto x_at = [&](int p) { return x_start - span * p / 100; };
    const int w = (y2 - y1) / 2 + (y1 < y2 ? 1 : -1);
    g2d_untextured_end();
    {
        g2d_poly poly;
        gauge_poly_setup(poly);
        bool full = true;
        for (int p = 0; p <= percent; p += 5, full = !full) {
            poly.setColour(hud_ramp_colour(ramp, p));
            const int x = x_at(p);
            if (full) {
                // Without ticks just the two ends have full height, the other tens are half high
                // and the fives are left out. With ticks the tens are full and the fives half.
                const bool whole = ticks || p == 0 || p == 100;
                poly.line(x, y1, x, whole ? y2 : y1 + w);
                if (p == 0) poly.line(x - 1, y1, x - 1, y2);
                if (p == 100) poly.line(x + 1, y1, x + 1, y2);
            } else if (ticks) {
                poly.line(x, y1, x, y1 + w);
            }
            poly.hline(x, x_at(std::min(p + 10, percent)), y1);
        }
    }
    // The text is drawn before the untextured run resumes. Its gap of 4 pixels is for a width of
    // 640 and becomes 8 at 1280.
    if (show_number)
        gauge_number(ramp, percent, number, text, x_at(percent) + 4 * scene_screen_width() / 640, std::min(y1, y2), 0,
                     2);
    g2d_untextured_begin();
}

void hud_draw_gauge(int x_start, int y1, int x_end, int y2, int percent, int number, int ramp, bool ticks,
                    bool show_number, const char* text, bool solid) {
    // The ladder form handles the untextured run itself, so this branch must return before the
    // calls below end it again.
    if (!solid || ticks) {
        hud_draw_ladder_gauge(x_start, y1, x_end, y2, percent, number, ramp, ticks, show_number, text, solid);
        return;
    }
    gauge_ramps_ready();
    percent = gauge_clamp(percent);
    g2d_untextured_end();
    {
        g2d_poly poly;
        gauge_poly_setup(poly);
        // Both corners at one x share a colour, so the shading changes along the bar and not
        // across it.
        auto box = [&](int xa, uint32_t ca, int xb, uint32_t cb) {
            g2d_shaded_triangle(poly, xa, y1, ca, xb, y1, cb, xb, y2, cb);
            g2d_shaded_triangle(poly, xa, y1, ca, xb, y2, cb, xa, y2, ca);
        };
        // The bar is split at 50 percent because a single blend from end to end would miss the
        // ramp's middle colour. At 30 percent one box ends at 30; at 80 there is one to 50 and
        // another from 50 to 80.
        const int q = std::min(percent, 50);
        const int xq = x_start + (x_end - x_start) * q / 100;
        box(x_start, hud_ramp_colour(ramp, 5), xq, hud_ramp_colour(ramp, q));
        if (percent > 49)
            box(xq, hud_ramp_colour(ramp, q), x_start + (x_end - x_start) * percent / 100,
                hud_ramp_colour(ramp, percent));
    }
    if (show_number) {
        const int span = x_start - x_end + 1;
        gauge_number(ramp, percent, number, text, x_start - span * percent / 100 + 4 * scene_screen_width() / 640,
                     (y1 + y2) / 2, 1, 0);
    }
    g2d_untextured_begin();
}

// The low seven bits are the classic segments as segment_bits reads them: '7' is 0x23, the top and
// both right-hand bars. Higher bits give full-height strokes and diagonals. An unlisted character,
// lower case included, gives 0 and draws nothing.
uint32_t hud_segment_mask(char c) {
    switch (c) {
    case '0': return 0xF7;
    case '1': return 0x22;
    case '2': return 0x5B;
    case '3': return 0x6B;
    case '4': return 0x2E;
    case '5': return 0x6D;
    case '6': return 0x7D;
    case '7': return 0x23;
    case '8': return 0x7F;
    case '9': return 0x6F;
    case 'A': return 0x3F;
    case 'B': return 0x7F;
    case 'C': return 0x55;
    case 'F': return 0x1D;
    case 'M': return 0x3600;
    case 'N': return 0xE00;
    case 'P': return 0x1F;
    case 'S': return 0x806D;
    case 'T': return 0x101;
    default: return 0;
    }
}

// A bar with pointed ends, made of two tips and a rectangle of two triangles. Here y is the upper
// edge: with t = 2 and y = 10 it reaches down to 15 and its tips lie at 12.
void hud_seg_horizontal(g2d_poly& poly, int x1, int x2, int y, int t) {
    const int bl = x1 + t, br = x2 - t - 1, top = y, bottom = y + 2 * t + 1;
    poly.triangle(x1, y + t, bl, top, bl, bottom);
    poly.triangle(bl, top, br, top, br, bottom);
    poly.triangle(bl, top, br, bottom, bl, bottom);
    poly.triangle(x2, y + t, br, bottom, br, top);
}

// Here x is the middle of the bar. The body starts 2t + 1 below y1, level with the lower edge of a
// horizontal bar at y1, so the two meet at their tips.
void hud_seg_vertical(g2d_poly& poly, int y1, int y2, int x, int t) {
    const int ya = y1 + 2 * t + 1;
    poly.triangle(x, ya - t, x + t, ya, x - t, ya);
    poly.triangle(x - t, ya, x + t, ya, x + t, y2);
    poly.triangle(x - t, ya, x + t, y2, x - t, y2);
    poly.triangle(x, y2 + t, x - t, y2, x + t, y2);
}

// Has the ends of a vertical bar, but the body leans from x1 to x2; its thickness is measured
// along the horizontal.
void hud_seg_diagonal(g2d_poly& poly, int y1, int y2, int x1, int x2, int t) {
    const int ya = y1 + 2 * t + 1;
    poly.triangle(x1, ya - t, x1 + t, ya, x1 - t, ya);
    poly.triangle(x1 - t, ya, x1 + t, ya, x2 + t, y2);
    poly.triangle(x1 - t, ya, x2 + t, y2, x2 - t, y2);
    poly.triangle(x2, y2 + t, x2 - t, y2, x2 + t, y2);
}

namespace {

void segment_bits(g2d_poly& poly, uint32_t bits, int x, int y, int width, int height, int t) {
    // The height given is that of half a character: y = 0 and height 10 put the three horizontal
    // bars at 0, 10 and 21.
    const int x0 = x, x1 = x + width, y0 = y, ym = y0 + height, yl = ym + height, yb = yl + 1, xc = x0 + width / 2;
    if (bits & 0x1) hud_seg_horizontal(poly, x0, x1, y0, t);
    if (bits & 0x2) hud_seg_vertical(poly, y0, ym - 1, x1, t);
    if (bits & 0x4) hud_seg_vertical(poly, y0, ym - 1, x0, t);
    if (bits & 0x8) hud_seg_horizontal(poly, x0, x1, ym, t);
    if (bits & 0x10) hud_seg_vertical(poly, ym, yl, x0, t);
    if (bits & 0x20) hud_seg_vertical(poly, ym, yl, x1, t);
    if (bits & 0x40) hud_seg_horizontal(poly, x0, x1, yb, t);
    if (bits & 0x100) hud_seg_vertical(poly, y0, yb, xc, t);
    if (bits & 0x200) hud_seg_vertical(poly, y0, yb, x0, t);
    if (bits & 0x400) hud_seg_vertical(poly, y0, yb, x1, t);
    if (bits & 0x800) hud_seg_diagonal(poly, y0 + 1, yl, x0, x1, t);
    if (bits & 0x1000) hud_seg_diagonal(poly, y0, ym, x0, xc, t);
    if (bits & 0x2000) hud_seg_diagonal(poly, y0, ym, x1, xc, t);
}

}  // namespace

// The black copy, one pixel right and down, must come first so that the lit segments cover it and
// leave a shadow edge.
void hud_draw_segment_char(int x, int y, int width, int height, int thickness, char c) {
    g2d_untextured_end();
    {
        g2d_poly poly;
        poly.setClip(false);
        poly.setBlend(5, 6);
        poly.setDepthTest(false);
        poly.setDepth(0.01f);
        const uint32_t mask = hud_segment_mask(c);
        poly.set_color(0, 0, 0, 255);
        segment_bits(poly, mask, x + 1, y + 1, width, height, thickness);
        poly.set_color(255, 192, 0, 255);
        segment_bits(poly, mask, x, y, width, height, thickness);
        // Unlit segments are shown dimly just for masks of up to 0xFF: '1' (0x22) leaves 0x5D.
        // Shapes with higher bits do not fit the seven-segment pattern and get no dim part.
        if (mask != 0 && mask <= 0xFF) {
            poly.set_color(128, 112, 16, 255);
            segment_bits(poly, ~mask & 0x7F, x, y, width, height, thickness);
        }
        // Sends the triangles out while the untextured run is still ended.
        poly.flush();
    }
    g2d_untextured_begin();
}

// Zeroing the tables also clears the "not built" mark, so the next gauge builds them anew.
void hud_gauges_reset() {
    for (auto& ramp : gauge_ramps)
        for (uint32_t& e : ramp) e = 0;
}
