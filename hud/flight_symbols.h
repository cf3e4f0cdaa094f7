#pragma once
// The flight-symbol block of the HUD's 3D view and its combat read-outs
// (the weapon status, FATAL, the target read-out, the debug counts, the
// patrol-zone tag, the aim crosses of the selected gun mount); the two text
// panels of the top-left corner (the priority target list and the chat
// log); the pointer to the gun sight while the controller aims the guns.
#include <cstdint>

struct craft_record;
struct obj_transform;
struct vec3d;
class g2d_poly;

// The block: on foot the tapes and the map; in a craft the heading row,
// the target pointer, the flight HUD with its tapes, the range ring and the
// envelope cue; then the target list and the read-outs.
void hud_draw_flight_symbols(const obj_transform& camera);
// The carrier is engaged and one of its fire-control target slots (1 to 8)
// holds a store and a target.
bool hud_fatal_warning(craft_record& craft);
// The patrol-zone tag shows: the craft's region is one of the carrier's
// patrol regions.
bool hud_in_patrol_zone(const craft_record& craft);
// The aim crosses of barrels 0-3 of the selected gun mount; the number drawn.
int hud_draw_aim_crosses(craft_record& craft, const obj_transform& camera);
// A camera-space aim point gets a cross: in front of the view plane and
// neither above nor below the view.
bool hud_aim_point_in_view(const vec3d& camera_point);
// A cross of arm length `arm` about (x, y) with a gap of 4 at its centre,
// three pixels thick.
void hud_draw_aim_cross(g2d_poly& poly, int x, int y, int arm);

// The target list shows while this runs (ms; the targeting keys set 4000,
// the main loop counts it down, opening the chat log clears it).
extern int32_t target_list_timer;
// The chat log panel is shown (the chat key toggles it).
extern uint8_t chat_log_visible;
void hud_draw_target_list();
void hud_draw_chat_log();
// The chat header: "%d MESSAGE%s (%d UNREAD)".
void hud_chat_header_text(char* out, int size, int lines, int unread);

// The arrow from the HUD centre to the pointer and the circles, while the
// controller (option 2) aims a ground vehicle's guns.
void hud_draw_gunsight_pointer();

// A 16.16 fixed-point value rounded to the nearest integer, halves away
// from zero.
int hud_fixed_round(int32_t value);
// The turn cursor's arrowhead in pixels about the screen centre: the
// pointer's offset from the middle of the screen turns it (the left or
// right edge a quarter turn), 0 pointing up.
struct turn_cursor_arrow {
    int tip_x, tip_y, left_x, left_y, right_x, right_y;
};
turn_cursor_arrow hud_turn_cursor_arrow(int pointer_x, int width, int height);
// The arrowhead and a circle round the centre, while the mouse turns the
// person on foot.
void hud_draw_turn_cursor();

// Start values (tests).
void hud_flight_symbols_reset();
