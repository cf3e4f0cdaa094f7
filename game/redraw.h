#pragma once
// The drawing step of every frame and the screenshot key.
#include <cstdint>

// The display switches copied from the configuration every frame (the
// backdrop, the effects and the terrain read them).
struct display_switch_values {
    uint8_t dynamic_stars = 0, leak_damage = 0, impact_damage = 0, exploding_child_particles = 0;
    uint8_t ocean_detail_mesh = 0, ocean_detail_texture = 0, ground_detail_mesh = 0, ground_detail_texture = 0;
    uint8_t cloud_plane = 0, no_cloud_shader = 0, no_ocean_shader = 0, flight_path_trails = 0, specular = 0;
    uint8_t explosion_fragments = 0, grass = 0, trees = 0, flocks = 0, terrain_extra = 0;
};
extern display_switch_values display_switches;
extern uint8_t screenshot_requested;
extern int screenshot_number;

// Copies the switches, then in the 3D view draws the world (or the tactical
// map), takes a requested screenshot and updates the player craft's sounds
// and the listener.
void Redraw_The_World();
// The loops of the player's craft chosen again (nothing without a craft).
void player_craft_sounds_update();
void request_screenshot();
// Saves the frame as SHOTS\PHOTOnnn.PNG under the first number from
// `screenshot_number` on whose file does not exist (the folder is made when
// missing); nothing when all of 000..998 exist.
void take_screenshot();
