#pragma once
// A stand-in for the display the key commands selected last (1 navigation, 2
// visual data, 0 none), which the HUD does not show yet. The other display
// settings the keys change live on the player's craft record
// (`command/hud_fields.h`), where the HUD reads them.
#include <cstdint>

struct player_hud_fields {
    uint8_t display_selected = 0;
};
extern player_hud_fields player_hud;

// Back to the start values, with the camera's (tests).
void view_services_reset();
