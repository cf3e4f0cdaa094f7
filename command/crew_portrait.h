#pragma once
// The crew portrait panel: one crew member's portrait with a column of
// gauges (kills, missions, ratings, points, training, fatigue, health,
// hunger, air) and the name, drawn by the HUD on foot and by the officer
// and pilot status pages.

// What the panel shows, in `flags`.
enum : int {
    crew_panel_portrait = 1,
    crew_panel_name = 2,
    crew_panel_training = 4,
    crew_panel_points = 8,
    crew_panel_no_numbers = 16,
};

// The panel of person `id` (0 the player) in column `column` at (x, y)
// pixels: gauges `gauge_width` and lines `line_height` 640 x 480 units
// wide and high, labels in palette colour `colour`. `mode` is passed by
// every caller as 1 and does not change the panel. Nothing is drawn for a
// person record that is not active.
void crew_portrait_draw(int id, int mode, int column, int x, int y, int gauge_width, int line_height, int flags,
                        int colour);

// The portrait's file name of person `id` on the panel (null: no portrait).
const char* crew_panel_portrait_name(int id);

// The log-scale fill of a count: 100 x trunc(log10(v held to 1..limit)) /
// digits.
int crew_panel_log_fill(int value, int limit, int digits);
