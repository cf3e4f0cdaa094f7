// The display frames.
#include "hud/display_frames.h"

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// Draws the outlines of the radar, navigation and visual-data displays. A shape function picks the
// tab rows from the kind of the player's craft at that moment, hud_frame_outline turns the shape
// into a closed run of points in 640x480 units, and draw_frame scales them to the screen and joins
// them. Nothing is kept between calls, so a change of craft shows at the next draw.
const craft_record* frames_player_record() { return craft_record_of(dynamics_player_craft()); }
bool player_is_carrier() {
    const craft_record* c = frames_player_record();
    return c && c->kind_carrier;
}
bool player_is_vehicle() {
    const craft_record* c = frames_player_record();
    return c && c->kind_vehicle;
}

void draw_frame(const hud_frame_shape& shape, int red, int green, int blue) {
    const hud_frame_points p = hud_frame_outline(shape);
    const float w = float(scene_screen_width()), h = float(scene_screen_height());
    g2d_poly poly;
    poly.set_color(red, green, blue, 255);
    for (int i = 0; i + 1 < 17; ++i)
        poly.line(float_muldiv(float(p.x[i]), w, 640), float_muldiv(float(p.y[i]), h, 480),
                  float_muldiv(float(p.x[i + 1]), w, 640), float_muldiv(float(p.y[i + 1]), h, 480));
}

}  // namespace

// The points run round the display from its top left corner, then round the tab from the bottom
// up. The display's side is left open beside the tab, so both share one outline. The x and y
// tables pair by index and must change together. For the navigation shape (2, 197, outer 217) the
// left-hand tab stands at 2 + 197 - 217 = -18, and mirroring brings it back to 217.
hud_frame_points hud_frame_outline(const hud_frame_shape& s) {
    // Worked out for a tab on the left; a right tab is the mirror image
    // about the display's centre, which keeps the display where it is.
    const int outer = s.tab_right ? s.x1 + s.x2 - s.tab_outer : s.tab_outer;
    const int x[17] = {s.x1 - 1, s.x1,      s.x2 - 1,  s.x2,          s.x2,          s.x2 - 1,
                       s.x1,     s.x1 - 1,  s.x1 - 1,  s.x1 - 2,      outer,         outer - 1,
                       outer - 1, outer,    s.x1 - 2,  s.x1 - 1,      s.x1 - 1};
    const int y[17] = {s.y1 + 1,       s.y1,           s.y1,       s.y1 + 1,   s.y2 - 1,   s.y2,
                       s.y2,           s.y2 - 1,       s.tab_y2 + 2, s.tab_y2 + 1, s.tab_y2 + 1, s.tab_y2,
                       s.tab_y1 + 1,   s.tab_y1,       s.tab_y1,   s.tab_y1 - 1, s.y1 + 1};
    hud_frame_points p{};
    for (int i = 0; i < 17; ++i) {
        p.x[i] = s.tab_right ? s.x1 + s.x2 - x[i] : x[i];
        p.y[i] = y[i];
    }
    return p;
}

hud_frame_shape hud_radar_frame_shape() {
    return {220, 419, 344, 477, false, 201, player_is_vehicle() ? 362 : 350, 403};
}
hud_frame_shape hud_nav_frame_shape() {
    return {2, 197, 344, 477, true, 217, 416, player_is_carrier() ? 473 : 459};
}
// This tab grows at both ends: rows 351 to 464 on the carrier, 365 to 436 elsewhere.
hud_frame_shape hud_vdd_frame_shape() {
    const bool carrier = player_is_carrier();
    return {442, 637, 344, 477, false, 423, carrier ? 351 : 365, carrier ? 464 : 436};
}

void hud_draw_radar_frame(int red, int green, int blue) { draw_frame(hud_radar_frame_shape(), red, green, blue); }
void hud_draw_nav_display_frame(int red, int green, int blue) { draw_frame(hud_nav_frame_shape(), red, green, blue); }
void hud_draw_vdd_frame(int red, int green, int blue) { draw_frame(hud_vdd_frame_shape(), red, green, blue); }
