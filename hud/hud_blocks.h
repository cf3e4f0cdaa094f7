#pragma once
// Stand-ins for the HUD blocks that `hud_draw` and `cockpit_view_draw` hand
// their parts of the frame to, until each block's own issue lands here and
// replaces it: the navigation display, the on-foot
// read-outs, map and weapon reticle and the optic overlays. Each records "name
// args" in `cockpit_calls` (command/cockpit_standins.h) while recording is
// on, and draws nothing.
#include <cstdint>

struct obj_transform;
struct dynamic;
struct region;
struct vec3d;

// Every radar contact's screen position to -1, so a contact not drawn
// this frame cannot be clicked (hud/radar.cpp).
void contacts_clear_screen_positions();
// The navigation display over its rectangle in screen pixels.
void hud_draw_nav_display(int x1, int y1, int x2, int y2, const obj_transform& camera);
void hud_draw_on_foot_readouts();
// The on-foot map and reticles of the flight-symbol block.
void hud_draw_map(int x, int y, int half_width, int half_height, int heading, uint32_t argb);
void hud_draw_weapon_reticle();
// The optics of the on-foot view.
void hud_draw_vision_overlay();
void hud_draw_weapon_zoom();

// The mouse turns the person on foot (the on-foot control sets it; the
// turn cursor shows while it is set).
extern bool mouse_turn_active;
// The person's vision device is on, and its mode (the on-foot items issue).
extern uint8_t vision_on;
extern int vision_mode;
// Whether the player's person has an item manager, and the item in hand
// (the on-foot items issue; tests set them).
extern bool hud_standin_item_manager;
extern int hud_standin_current_item;

// Every stand-in value back to its start.
void hud_blocks_reset();
