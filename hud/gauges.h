#pragma once
// Level gauges and seven-segment characters of the HUD, the status pages and
// the crew portraits: two colour ramps indexed by percent / 5, a vertical
// bar gauge, a horizontal gauge in solid or ladder form, and the segment
// character drawer. All coordinates are screen pixels.
#include <cstdint>

class g2d_poly;

// Ramp 0 light blue to white with rising alpha, ramp 1 red through yellow to
// green; 21 ARGB entries each, built on the first gauge drawn.
extern uint32_t gauge_ramps[2][21];
void hud_build_gauge_ramps();
// The ramp entry of a percent, the percent held to 0..100 first (a caller's
// value outside it must not read past the table).
uint32_t hud_ramp_colour(int ramp, int percent);

// A vertical gauge from y_bottom up to y_top; the number in "%d" beside x2.
void hud_draw_vbar_gauge(int x1, int y_bottom, int x2, int y_top, int percent, int number, int ramp, bool solid);
// A horizontal gauge from x_start towards x_end (solid when `solid` and not
// `ticks`, else the ladder form); with `show_number`, the text (or "%d" of
// the number) beside the level.
void hud_draw_gauge(int x_start, int y1, int x_end, int y2, int percent, int number, int ramp, bool ticks,
                    bool show_number, const char* text, bool solid);
void hud_draw_ladder_gauge(int x_start, int y1, int x_end, int y2, int percent, int number, int ramp, bool ticks,
                           bool show_number, const char* text, bool solid);

// The segments a character lights (0: an unlisted character draws nothing).
uint32_t hud_segment_mask(char c);
// One seven-segment character in amber with a black drop shadow; the digits
// and the letters without the extra strokes also show their unlit segments
// dimmed.
void hud_draw_segment_char(int x, int y, int width, int height, int thickness, char c);
// One segment of thickness t into the batch.
void hud_seg_horizontal(g2d_poly& poly, int x1, int x2, int y, int t);
void hud_seg_vertical(g2d_poly& poly, int y1, int y2, int x, int t);
void hud_seg_diagonal(g2d_poly& poly, int y1, int y2, int x1, int x2, int t);

// The ramps back to unbuilt (tests).
void hud_gauges_reset();
