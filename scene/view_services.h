#pragma once
// Stand-ins for the HUD fields of the player's craft that the joystick hats
// read and set, until the HUD frame (the cockpit and HUD, which takes
// `player_hud` into its own folder) lands and replaces them.
#include <cstdint>

// The HUD fields of the player's craft the hats set, and how often the craft
// was marked engaged.
struct player_hud_fields {
    uint8_t vdd_page = 0;   // 0 system status, 1 video link
    uint8_t hud_focus = 0;  // 0 radar, 1 navigation display, 2 visual-data display
    uint8_t vdd_on = 0;
    int engaged = 0;
    uint8_t radar_on = 0;
    uint8_t display_selected = 0;
};
extern player_hud_fields player_hud;

// Back to the start values, with the camera's (tests).
void view_services_reset();
