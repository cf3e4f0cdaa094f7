#pragma once
// The 2D layer's shapes in screen pixels. Each routine draws through a
// g2d_poly batch of its own. A palette argument is an index into the
// working palette drawn opaque; a clip argument limits the shape to the 2D
// clip rectangle `g2d_clip`.
#include <cstdint>

void g2d_line_pal(int x1, int y1, int x2, int y2, int palette, bool clip);
void g2d_line(int x1, int y1, int x2, int y2, uint32_t argb, bool clip);
// One point inside the screen (the clip rectangle is not used).
void g2d_point_pal(int x, int y, int palette);
// Rectangle outline.
void g2d_box_pal(int x1, int y1, int x2, int y2, int palette, bool clip);
// Both vertical sides and corner ticks of (x2 - x1) / 32 pixels (at least 1).
void g2d_box_bracket(int x1, int y1, int x2, int y2, int palette, bool clip);
// Filled boxes with 45-degree corners cut by `bevel` pixels: additive, and
// alpha-blended.
void g2d_fill_bevel_box(int x1, int y1, int x2, int y2, int bevel, uint32_t argb);
void g2d_fill_bevel_box_alpha(int x1, int y1, int x2, int y2, int bevel, uint32_t argb);
// Alpha-blended box from two triangles, at the far depth.
void g2d_fill_box_alpha(int left, int right, int top, int bottom, uint32_t argb);
// Alpha-blended rectangle covering both corner pixels, in any corner order.
void g2d_fill_rect(int x1, int y1, int x2, int y2, uint32_t argb, bool clip);
// Alpha-blended triangle; corners as (y, x, z): the first z above 6 puts it
// at the far depth, else near.
void g2d_fill_triangle(uint32_t argb, int y1, int x1, int z1, int y2, int x2, int z2, int y3, int x3, int z3);
void g2d_fill_quad(uint32_t argb, int y1, int x1, int z1, int y2, int x2, int z2, int y3, int x3, int z3, int y4,
                   int x4, int z4);
// Whole-screen washes, drawn with the blend pair the kind holds.
void g2d_fade_grey(int level);
void g2d_flash_white(int alpha);
void g2d_flash_red(int alpha);
// The screen flash as a wash, for frames that are not cleared.
void g2d_screen_flash_overlay();
// Solid triangle markers pointing up, down, left, right from (x, y) with
// rows or columns 0..size - 1. The position along the edge is held to its
// range; while the HUD blinks, a marker outside its range is not drawn.
void g2d_marker_up(int x, int y, int xmin, int xmax, int palette, int size);
void g2d_marker_down(int x, int y, int xmin, int xmax, int palette, int size);
void g2d_marker_left(int x, int y, int ymin, int ymax, int palette, int size, bool clip);
void g2d_marker_right(int x, int y, int ymin, int ymax, int palette, int size, bool clip);
// Midpoint circles, clipped; alpha is the low byte.
void g2d_circle(int cx, int cy, int r, int palette, int alpha);
void g2d_fill_circle(int cx, int cy, int r, int palette, int alpha);
// Static noise in white over rows y1..y2 - 1 and columns x1..x2 - 1, from
// the start-up's random patterns.
void g2d_noise(int x1, int y1, int x2, int y2);
