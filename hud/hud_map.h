#pragma once
// The small round map of the HUD on foot: the heading-up map image turned
// with the heading, the heading above it, the filter letter and the range
// gauge, carets on the rim towards the navigation reference, the target,
// the nearest jump point and supply platform, the dots of the objects
// around the player, the next waypoint. The placement rules are small
// functions the drawing uses and the tests check.
#include <cstdint>
#include <vector>

#include "core/core.h"

struct dynamic;

// The filter (0..3 "P", "V", "C", "A"; another value shows every class and
// no letter) and the range level (0..3) the on-foot keys step.
const char* hud_map_filter_letter(int filter);
bool hud_map_filter_shows(int filter, int class_type);
// World units from the player to 65 % of the radius; 5000 outside 0..3.
float hud_map_range(int level);

// A contact's dot centre: `offset` from the player (its vertical part
// ignored) on a map of the half sizes turned by (c, s) in 2^30 fixed point.
// False when it lies outside the plotted circle.
bool hud_map_dot(const vec3d& offset, float range, int x, int y, int half_width, int half_height, int c, int s,
                 int& dot_x, int& dot_y);

// The contact dots of the player's region on a map centred on (x, y) and
// turned by the heading: every full object but the player whose class the
// filter shows, and the current target whatever the filter, within the
// level's range. Colours are the contact colours lightened by level 1.
struct hud_map_contact {
    const dynamic* object;
    int x, y;
    uint32_t argb;
};
std::vector<hud_map_contact> hud_map_contacts(dynamic& player, int filter, int level, int x, int y, int half_width,
                                              int half_height, int heading);

// Where a caret sits on the rim and where its label goes, for a direction
// in the player's frame.
struct hud_caret_place {
    int label_x, label_y;
    float x, y;  // the caret's centre
    int angle;   // its binary angle
};
hud_caret_place hud_map_caret_place(int x, int y, int half_width, int half_height, vec3d direction);

// One caret from "caret.bmp" (source u1, v1 to u2, v2) of the sprite half
// size, turned towards `direction`; the label point is written out.
void hud_map_caret(int x, int y, int half_width, int half_height, int u1, int v1, int u2, int v2,
                   int sprite_half_width, int sprite_half_height, vec3d direction, uint32_t colour, int& label_x,
                   int& label_y);

// The map centred on (x, y); `colour` tints the map image. Leaves the clip
// rectangle the full screen.
void hud_draw_map(int x, int y, int half_width, int half_height, int heading, uint32_t colour);

// A palette entry lightened by a level, as 0..255 components.
void hud_tint_color(int& r, int& g, int& b, int& a, int palette, int level);
