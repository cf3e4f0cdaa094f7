#pragma once
// The status line with the game date and time (and the local time on a
// planet surface), the store panels of missile tubes and mine slots, and
// the lamp row below the 3D view, whose lamps carry their hotspots along.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct craft_record;
struct hotspot;

// The status line's text: the game time, on a planet surface the local
// time in " ( ... )"; on foot cut where the "INFO_LOCAL" text begins and
// closed with " ) ".
std::string hud_status_line_text(craft_record& craft, bool on_foot);
void hud_draw_status_line();

// Missile tubes (while bit 4 of `hud_strip_flags` is set): 20 squares on
// the carrier, 10 on fighters and ground vehicles, rows of 10, each
// numbered; the mine slots 20-29 of the carrier while its mine panel is on.
void hud_draw_missile_panel(int x, int y, int size);
void hud_draw_mine_panel(int x, int y, int size);
// The palette colour of a missile square and of a mine square.
int hud_missile_slot_colour(craft_record& craft, int slot);
int hud_mine_slot_colour(craft_record& craft, int slot);

// Lamp colours (ARGB).
constexpr uint32_t lamp_lit = 0xFFFFFF3Fu, lamp_unlit = 0xFF3F3FFFu, lamp_green = 0xFF3FFF3Fu,
                   lamp_red = 0xFFFF3F3Fu, lamp_yellow = 0xFFFFFF00u;
enum class hud_lamp_kind { power, alert, emd, sos, friendly_target, tractor_beam, autopilot };
struct hud_lamp {
    hud_lamp_kind kind;
    uint32_t colour;
};
// The lamps the player's craft shows now, in row order, with their colours.
std::vector<hud_lamp> hud_lamp_row_lamps(craft_record& craft);
uint32_t hud_sos_lamp(craft_record& craft);
uint32_t hud_friendly_target_lamp(craft_record& craft);
uint32_t hud_autopilot_lamp(craft_record& craft);
// The left edge (640 x 480 units) of lamp i of n.
int hud_lamp_left(int i, int n);
// Draws the row and moves the hotspots of the EMD, tractor-beam and
// autopilot lamps onto their lamps.
void hud_draw_lamp_row();
