#pragma once
// Stand-ins for HUD fields of the player's craft that some key commands
// still set, until they move onto the craft record's own settings
// (`command/hud_fields.h`: `vdd_page`, `active_display`, the display
// switches), where the HUD and the joystick hats already read and write
// them.
#include <cstdint>

struct player_hud_fields {
    uint8_t vdd_page = 0;   // 0 system status, 1 video link
    uint8_t hud_focus = 0;  // 0 radar, 1 navigation display, 2 visual-data display
    uint8_t vdd_on = 0;
    uint8_t radar_on = 0;
    uint8_t display_selected = 0;
};
extern player_hud_fields player_hud;

// Back to the start values, with the camera's (tests).
void view_services_reset();
