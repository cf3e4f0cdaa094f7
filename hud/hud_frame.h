#pragma once
// The HUD frame: the whole heads-up display of the object the player
// controls, once a frame, in the cockpit stations and the plain on-foot
// view. It owns the order of the HUD's blocks and when each is drawn, and
// lays out the three cockpit displays with their mode and page buttons.
#include <cstdint>

struct obj_transform;
struct region;
struct craft_record;

// Columns and centre panel shown while their hotspots are hovered, although
// the craft's panel visibility hides them: bit 0 fleet lamps, bit 1 status
// blocks, bit 2 centre panel (the main loop clears each bit when its show
// timer runs out).
extern uint8_t hud_panel_request;
// One byte per status block with a read-out (reactor, shield, hyperdrive,
// guns, turrets, cloak, command), set by the hover pass for the block under
// the pointer and cleared by the block when it draws.
extern uint8_t hud_readout_request[7];

// Draws the HUD; nothing while `hud_hidden` is set.
void hud_draw(const obj_transform& camera, region* r);

// One mode or page button of a display, in 640x480 units and icon-sheet
// pixels (sheet 1 of the icons).
struct hud_button {
    int x1, x2, y1, y2;
    int u1, u2, v1, v2;
    bool lit;
};
inline constexpr uint32_t hud_button_lit_colour = 0xFFFFFF3Fu;
inline constexpr uint32_t hud_button_unlit_colour = 0xFF3F3FFFu;
// The buttons of every display that is on, radar first, then navigation,
// then visual data; returns how many were written (at most 16).
int hud_display_buttons(craft_record& craft, hud_button out[16]);

// The globals above back to their start values (tests).
// The gun view's charge gauge: 40 by 10 pixels at the screen centre,
// showing `gun_charge` in percent.
void hud_draw_gun_view_gauge(craft_record& craft);

void hud_frame_reset();
