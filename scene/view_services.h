#pragma once
// Stand-ins for the camera of the world scene and the HUD fields of the
// player's craft that the joystick hats read and set, until the view modes
// (the scene's camera) and the HUD frame (the cockpit and HUD, which takes
// `player_hud` into its own folder) land and replace them.
#include <cstdint>

// The current view mode (32 the tactical map; 1-5, 7-11, 13-17, 19, 21-23
// and 30 the non-forward cockpit views).
extern int view_mode;
// Set while the external chase view is taken.
extern int external_view_active;
// The cockpit view of key 1..6 (forward, left, right, rear, up, down); the
// stand-in takes view mode key - 1 and clears external_view_active.
void camera_select_cockpit_view(int key);
// The external chase view with preset 0..6; sets external_view_active and
// remembers the preset in `external_view_preset`.
void camera_set_external_view(int preset, int sub_mode_key, float distance_factor);
extern int external_view_preset;

// The HUD fields of the player's craft the hats set, and how often the craft
// was marked engaged.
struct player_hud_fields {
    uint8_t vdd_page = 0;   // 0 system status, 1 video link
    uint8_t hud_focus = 0;  // 0 radar, 1 navigation display, 2 visual-data display
    uint8_t vdd_on = 0;
    int engaged = 0;
};
extern player_hud_fields player_hud;

// Back to the start values (tests).
void view_services_reset();
