// The 2D layer's shape routines.
#include "scene/shapes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/core.h"
#include "scene/batch.h"
#include "scene/frame2d.h"
#include "scene/scene_services.h"

namespace {

constexpr float kFarDepth = 0.999999f;
constexpr float kNearDepth = 0.01f;
constexpr int kSrcAlpha = 5, kInvSrcAlpha = 6, kOne = 2;

// Both triangles share the diagonal from (0, 0) to (w, h), so together they fill the rectangle.
void wash(uint32_t argb) {
    const int w = scene_screen_width() - 1, h = scene_screen_height() - 1;
    g2d_poly p;
    p.setColour(argb);
    p.setDepth(kFarDepth);
    p.triangle(w, h, 0, h, 0, 0);
    p.triangle(w, 0, w, h, 0, 0);
}

// Nothing is masked here, so each channel must already lie in 0..255: a red of 256 would carry
// into the alpha byte.
uint32_t argb_of(int alpha, int r, int g, int b) {
    return uint32_t(alpha) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int byte_of(int value) { return std::clamp(value, 0, 255); }

// The position brought into its range: held at the end, or not drawn at all
// (false) while the HUD blinks.
bool marker_position(int& at, int lo, int hi) {
    // Both ends count as inside. With a range of 0..639, a position of 700 becomes 639 in the
    // caller's variable, or the marker is left out while the HUD blinks.
    if (at >= lo && at <= hi) return true;
    if (scene_hud_blink()) return false;
    at = at < lo ? lo : hi;
    return true;
}

void bevel_box(int x1, int y1, int x2, int y2, int bevel, uint32_t argb, int dest) {
    g2d_untextured_end();
    g2d_poly p;
    p.setColour(argb);
    p.setBlend(kSrcAlpha, dest);
    // The inset falls by one a row along the top corners and grows again along the bottom ones.
    // With rows 0..9 and a bevel of 2 it is 2, 1, then 0 for rows 2 to 7, then 1, 2. A bevel of 0
    // gives a plain rectangle, because the last increment comes after the last row is drawn.
    int inset = bevel;
    for (int y = y1; y <= y2; ++y) {
        p.hline(x1 + inset, x2 - inset, y);
        if (y < y1 + bevel) --inset;
        if (y >= y2 - bevel) ++inset;
    }
    p.flush();
}

}  // namespace

void g2d_line_pal(int x1, int y1, int x2, int y2, int palette, bool clip) {
    g2d_poly p;
    p.set_palette_color(palette, 255);
    p.setClip(clip);
    p.line(x1, y1, x2, y2);
}

void g2d_line(int x1, int y1, int x2, int y2, uint32_t argb, bool clip) {
    g2d_poly p;
    p.setColour(argb);
    p.setClip(clip);
    p.line(x1, y1, x2, y2);
}

void g2d_point_pal(int x, int y, int palette) {
    g2d_poly p;
    p.set_palette_color(palette, 255);
    p.point(x, y);
}

void g2d_box_pal(int x1, int y1, int x2, int y2, int palette, bool clip) {
    g2d_poly p;
    p.set_palette_color(palette, 255);
    p.setClip(clip);
    p.hline(x1, x2, y1);
    p.hline(x1, x2, y2);
    p.line(x1, y1, x1, y2);
    p.line(x2, y1, x2, y2);
}

void g2d_box_bracket(int x1, int y1, int x2, int y2, int palette, bool clip) {
    // Integer division: a box 100 wide gets ticks of 3, and one 20 wide would get 0, so it is
    // raised to 1.
    int tick = (x2 - x1) / 32;
    if (tick == 0) tick = 1;
    g2d_poly p;
    p.set_palette_color(palette, 255);
    p.setClip(clip);
    p.line(x1, y1, x1, y2);
    p.line(x2, y1, x2, y2);
    for (int y : {y1, y2}) {
        p.hline(x1, x1 + tick, y);
        p.hline(x2 - tick, x2, y);
    }
}

void g2d_fill_bevel_box(int x1, int y1, int x2, int y2, int bevel, uint32_t argb) {
    bevel_box(x1, y1, x2, y2, bevel, argb, kOne);
}

void g2d_fill_bevel_box_alpha(int x1, int y1, int x2, int y2, int bevel, uint32_t argb) {
    bevel_box(x1, y1, x2, y2, bevel, argb, kInvSrcAlpha);
}

// The order is left, right, top, bottom, unlike the x1, y1, x2, y2 of the other boxes.
void g2d_fill_box_alpha(int left, int right, int top, int bottom, uint32_t argb) {
    g2d_poly p;
    p.setColour(argb);
    p.setBlend(kSrcAlpha, kInvSrcAlpha);
    p.setDepthTest(false);
    p.setDepth(kFarDepth);
    p.triangle(left, top, right, top, right, bottom);
    p.triangle(left, top, right, bottom, left, bottom);
}

void g2d_fill_rect(int x1, int y1, int x2, int y2, uint32_t argb, bool clip) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (clip) {
        const g2d_rect& c = g2d_clip;
        // A rectangle wholly outside must leave before the clamping: columns 0..5 against a clip
        // of 10..20 would come out as left 10, right 5, turned inside out.
        if (c.bottom < top || bottom < c.top || c.right < left || right < c.left) return;
        left = std::max(left, c.left);
        right = std::min(right, c.right);
        top = std::max(top, c.top);
        bottom = std::min(bottom, c.bottom);
    }
    g2d_device_state(g2d_rs_alphatestenable, 0);
    g2d_poly p;
    p.setBlend(kSrcAlpha, kInvSrcAlpha);
    p.setColour(argb);
    p.setDepthTest(false);
    p.setDepth(kNearDepth);
    // The far edges go one pixel further so that the right column and bottom row are filled: x1 =
    // x2 = 10 spans 10 to 11, one column.
    p.triangle(right + 1, bottom + 1, left, bottom + 1, left, top);
    p.triangle(right + 1, bottom + 1, left, top, right + 1, top);
}

void g2d_fill_triangle(uint32_t argb, int y1, int x1, int z1, int y2, int x2, int, int y3, int x3, int) {
    g2d_poly p;
    p.setBlend(kSrcAlpha, kInvSrcAlpha);
    p.setColour(argb);
    p.setDepthTest(false);
    p.setDepth(z1 > 6 ? kFarDepth : kNearDepth);
    p.triangle(x1, y1, x2, y2, x3, y3);
}

// A fan from the first corner, so the corners must follow the outline in order. Both halves pass
// z1 first and so land at the same depth.
void g2d_fill_quad(uint32_t argb, int y1, int x1, int z1, int y2, int x2, int z2, int y3, int x3, int z3, int y4,
                   int x4, int z4) {
    g2d_fill_triangle(argb, y1, x1, z1, y2, x2, z2, y3, x3, z3);
    g2d_fill_triangle(argb, y1, x1, z1, y3, x3, z3, y4, x4, z4);
}

void g2d_fade_grey(int level) {
    // The level moves only the shade of grey; the alpha stays at 127.
    const int l = byte_of(level);
    wash(argb_of(127, l, l, l));
}

void g2d_flash_white(int alpha) { wash(argb_of(byte_of(alpha), 255, 255, 255)); }

void g2d_flash_red(int alpha) { wash(argb_of(byte_of(alpha), 255, 0, 0)); }

void g2d_screen_flash_overlay() {
    const uint32_t c = screen_flash_colour;
    // The flash colour holds red in its top byte, then green and blue, and its low byte is not
    // used. The level counts in thousandths: 500 gives an alpha of 127, and anything above 1000 is
    // held at 255.
    wash(argb_of(byte_of(screen_flash_level * 255 / 1000), int(c >> 24), int(c >> 16 & 255), int(c >> 8 & 255)));
}

void g2d_marker_up(int x, int y, int xmin, int xmax, int palette, int size) {
    if (!marker_position(x, xmin, xmax)) return;
    g2d_poly p;
    p.set_palette_color(palette, 255);
    // The tip is at (x, y) and each row is two pixels wider: a size of 3 gives widths 1, 3 and 5.
    for (int i = 0; i < size; ++i) p.hline(x - i, x + i, y + i);
}

void g2d_marker_down(int x, int y, int xmin, int xmax, int palette, int size) {
    if (!marker_position(x, xmin, xmax)) return;
    g2d_poly p;
    p.set_palette_color(palette, 255);
    for (int i = 0; i < size; ++i) p.hline(x - i, x + i, y - i);
}

namespace {

// Columns x + step * i from y - i to y + i: a black drop shadow one pixel
// right and down, then the colour.
void side_marker(int x, int y, int ymin, int ymax, int palette, int size, bool clip, int step) {
    if (!marker_position(y, ymin, ymax)) return;
    g2d_poly p;
    p.setClip(clip);
    p.set_palette_color(0, 255);
    // The whole shadow goes first: with step -1 the shadow of column i falls on column i - 1 and
    // would black out its colour if the two loops were one.
    for (int i = 0; i < size; ++i) p.line(x + step * i + 1, y - i + 1, x + step * i + 1, y + i + 1);
    p.set_palette_color(palette, 255);
    for (int i = 0; i < size; ++i) p.line(x + step * i, y - i, x + step * i, y + i);
}

}  // namespace

void g2d_marker_left(int x, int y, int ymin, int ymax, int palette, int size, bool clip) {
    side_marker(x, y, ymin, ymax, palette, size, clip, 1);
}

void g2d_marker_right(int x, int y, int ymin, int ymax, int palette, int size, bool clip) {
    side_marker(x, y, ymin, ymax, palette, size, clip, -1);
}

void g2d_circle(int cx, int cy, int r, int palette, int alpha) {
    g2d_poly p;
    p.set_palette_color(palette, alpha & 255);
    p.setClip(true);
    // Walks one eighth of the circle and mirrors it; the sign of d tells whether x stays or drops
    // by one. For r = 3 the steps are (3, 0), (3, 1), (2, 2), then y meets x and the walk ends. A
    // negative r draws nothing.
    int x = r, y = 0, d = 3 - 2 * r;
    while (x >= y) {
        const int points[8][2] = {{cx - y, cy + x}, {cx - y, cy - x}, {cx - x, cy + y}, {cx - x, cy - y},
                                  {cx + y, cy + x}, {cx + y, cy - x}, {cx + x, cy + y}, {cx + x, cy - y}};
        for (const auto& pt : points) p.point(pt[0], pt[1]);
        if (y == x) break;
        if (d < 0) {
            d += 4 * y + 6;
        } else {
            d += 4 * (y - x) + 10;
            --x;
        }
        ++y;
    }
}

void g2d_fill_circle(int cx, int cy, int r, int palette, int alpha) {
    g2d_poly p;
    p.set_palette_color(palette, alpha & 255);
    p.setClip(true);
    int x = r, y = 0, d = 3 - 2 * r;
    while (x >= y) {
        p.hline(cx - x, cx + x, cy - y);
        // Each row is drawn once, so a translucent colour is not laid twice over the same row: row
        // 0 has no mirror image, and the rows at cy + x and cy - x wait until x is about to drop,
        // when y is at its widest for them. For r = 3 the rows 0, 1, 2, 3 from the centre reach 3,
        // 3, 2 and 1 pixels to each side.
        if (y != 0) p.hline(cx - x, cx + x, cy + y);
        if (y == x) break;
        if (d < 0) {
            d += 4 * y + 6;
        } else {
            p.hline(cx - y, cx + y, cy + x);
            p.hline(cx - y, cx + y, cy - x);
            d += 4 * (y - x) + 10;
            --x;
        }
        ++y;
    }
}

void g2d_noise(int x1, int y1, int x2, int y2) {
    const uint16_t* words = scene_host_hooks.noise_patterns;
    // The run length is drawn modulo x2: with x2 at or left of x1 there is
    // no row to fill, and with |x2| below 2 every run is empty and a row
    // would never end.
    if (!words || x2 <= x1 || std::abs(x2) < 2) return;
    int word = crt::rand() % noise_pattern_count;
    unsigned mask = 1;
    g2d_poly p;
    p.set_palette_color(255, 255);
    for (int y = y1; y < y2; ++y) {
        // About one row in eight gets noise.
        if ((crt::rand() & 7) != 0) continue;
        bool drawn = true;
        for (int x = x1; x < x2;) {
            // A run is 0..x2 - 1 pixels long, cut at the right edge. A run of 0 only flips
            // `drawn`, so the loop still gets on.
            int length = crt::rand() % x2;
            if (length > x2 - x) length = x2 - x;
            if (drawn) {
                for (int px = x; px < x + length; ++px) {
                    // The pattern moves one bit per pixel of a drawn run, from the low bit up, and
                    // stands still over gaps. After bit 15 it goes to the next word and wraps from
                    // word 96 to word 0; it carries on from row to row.
                    if (words[word] & mask) p.point(px, y);
                    mask <<= 1;
                    if (mask > 0x8000u) {
                        mask = 1;
                        word = (word + 1) % noise_pattern_count;
                    }
                }
            }
            x += length;
            drawn = !drawn;
        }
    }
}
