#pragma once
// Stand-in for the ship-computer front end until its screens land (they
// replace fe_enter here): the screen ids the game loop switches by, and a
// front end that goes straight to the 3D view.
#include <cstdint>

enum : int16_t {
    screen_mission = 10,
    screen_commlink = 17,
    screen_3d_view = 20,
    screen_profile_new = 27,
    screen_end_of_game = 98,
    screen_quit = 99,
};

extern int16_t active_screen;  // the screen shown (20: the 3D view)
extern int16_t return_screen;  // where the front end returns to
extern char screen_message[64];

// Runs the front end at `screen` until the player leaves it. The stand-in
// leaves at once for the 3D view (active and return screen 20).
void fe_enter(int screen);
