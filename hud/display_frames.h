#pragma once
// The frames of the three cockpit displays: each outlines its display and
// the column of mode or page buttons beside it, in one closed line with
// every corner cut by one unit.

// Colours the callers use: the display last chosen, the others.
inline constexpr int hud_frame_bright[3] = {255, 169, 42};
inline constexpr int hud_frame_dim[3] = {160, 106, 26};

// Each draws its frame as lines of an untextured 2D batch in (r, g, b,
// alpha 255). The radar's tab is shorter in a ground vehicle; the
// navigation and visual-data tabs are longer on the carrier.
void hud_draw_radar_frame(int red, int green, int blue);
void hud_draw_nav_display_frame(int red, int green, int blue);
void hud_draw_vdd_frame(int red, int green, int blue);

// A frame's outline in 640x480 units: a display rectangle and its button tab.
struct hud_frame_shape {
    int x1, x2, y1, y2;   // the display
    bool tab_right;       // the tab's side
    int tab_outer;        // the tab's far x (left tab: its least x; right tab: its greatest)
    int tab_y1, tab_y2;   // the tab's rows
};
// The points of the closed outline, first point repeated at the end (17).
struct hud_frame_points {
    int x[17], y[17];
};
hud_frame_points hud_frame_outline(const hud_frame_shape& shape);
// The shapes for the player's craft as it stands.
hud_frame_shape hud_radar_frame_shape();
hud_frame_shape hud_nav_frame_shape();
hud_frame_shape hud_vdd_frame_shape();
