#pragma once
// The ship computer's shell: the screen ids, the dispatcher that runs one
// screen after another, the resources every screen shares, the exit dialog,
// and the choice of the region and market the next game starts at.
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/kit.h"

enum : int16_t {
    screen_start_point = 1,  // 1, 2, 5, 6: play starts at a point of the region
    screen_start_base = 4,   // play starts at a base of the region
    screen_options = 7,      // CONFIG
    screen_navigation = 8,   // NAVITRON
    screen_trade = 9,        // TRADCOM
    screen_mission = 10,     // MISCON
    screen_roster = 11,      // ROSTER
    screen_commlink = 17,
    screen_logistix = 18,
    screen_tactical = 19,
    screen_3d_view = 20,     // leave the computer
    screen_profile_store = 25,
    screen_profile_restore = 26,
    screen_profile_new = 27,
    screen_server_browser = 29,
    screen_end_of_game = 98,  // the exit dialog
    screen_quit = 99,         // the game's own: back to the roster, then the options
};

extern int16_t active_screen;  // the screen shown (20: the 3D view)
extern int16_t return_screen;  // where the front end returns to
extern char screen_message[64];  // a place name or a COMMLINK order letter

// Set when NAVITRON is dispatched; the game applies the player's course on
// the way back to the 3D view and clears it.
extern uint8_t pending_navigation;
// The options screen was opened from the running game.
extern uint8_t options_from_game;
// Read by the profile screens: 1 when the menu asked for a roster.
extern uint8_t roster_flag;

// The shared pictures, loaded by Initialize_System.
extern fe_bitmap fe_arrows[6][2];
extern fe_bitmap fe_corners[4];  // top-left, top-right, bottom-left, bottom-right
extern fe_bitmap fe_box;

// The shell's state.
extern int fe_ship_kind_cache;
extern int fe_craft_index_cache;
extern int fe_location_kind_value;
extern char fe_nav_centre[11];
extern int fe_current_region;  // index into nav_regions, -1 none
extern int fe_current_system;  // index into nav_systems, -1 none
extern std::string fe_commlink_target;

// A fixed text field up to its first NUL (at most `size` characters).
std::string_view fe_field(const char* text, size_t size);
template <size_t N>
std::string_view fe_field(const char (&text)[N]) {
    return fe_field(text, N);
}

// The player's location names the place: the same name, or a name cut to
// the location field's 11 or 12 characters (the field keeps no longer name;
// a place whose name begins with it is meant). An empty location names none.
bool fe_location_names(std::string_view place, std::string_view location, bool ignore_case);
// The player's location (empty without a player).
std::string_view fe_player_location();

// Opens the computer at `screen`; returns 0.
int fe_enter(int screen);
// Runs screens until one answers 0 or the loop exit state is set; returns
// the id dispatched last. 0 takes the first id from the modal loop.
int fe_run_screens(int screen);
void Initialize_System();
void fe_release_system();
bool fe_exit_dialog();
void fe_select_start_location();
int fe_location_kind();
int fe_location_kind_get();
void fe_location_kind_set(int kind);
void fe_update_ship_mode();
int fe_ship_type();

// The shell's state back to its start, the shared pictures released (tests).
void fe_shell_reset();
