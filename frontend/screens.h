#pragma once
// Stand-in for the ship-computer front end until its screens land (they
// replace fe_enter here): the screen ids the game loop switches by, the
// flags the screens share with the game, and a front end that goes straight
// to the 3D view.
#include <cstdint>
#include <vector>

enum : int16_t {
    screen_options = 7,
    screen_navigation = 8,
    screen_mission = 10,
    screen_roster = 11,
    screen_commlink = 17,
    screen_3d_view = 20,
    screen_profile_new = 27,
    screen_server_browser = 29,
    screen_end_of_game = 98,
    screen_quit = 99,
};

extern int16_t active_screen;  // the screen shown (20: the 3D view)
extern int16_t return_screen;  // where the front end returns to
extern char screen_message[64];

// Set by the navigation screen when the player chose a course (the game
// sets it on the way back to the 3D view).
extern uint8_t pending_navigation;
// The options screen was opened from the running game.
extern uint8_t options_from_game;
// Read by the profile screens: 1 when the menu asked for a roster.
extern uint8_t roster_flag;

// Runs the front end at `screen` until the player leaves it. The stand-in
// notes the screen in `fe_screens_run`, leaves for the 3D view (active and
// return screen 20) and then calls `fe_stand_in_player` (when set), which
// plays the part of the player on that screen; without it, the roster
// (screen 11) chooses the configured profile, or makes a new one when that
// does not load. On the new-career screen (27)
// it first makes the new player (`fe_new_profile`); when it cannot, it
// leaves for screen 98 (the run ends, the main menu comes back).
void fe_enter(int screen);
// The new-career screen's player, until the profile screens land: the first
// profile without a file gets a new commander with the new-profile form's
// first choices (the first carrier of the asset table, the first region in
// space), made by new game and saved; the last player's log and saved world
// are removed. False, with a log line, when no profile is free or the data
// offers no carrier or region.
bool fe_new_profile();
extern std::vector<int> fe_screens_run;
extern void (*fe_stand_in_player)(int screen);
// The stand-in's state back to its start (tests).
void fe_reset();
