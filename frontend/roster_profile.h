#pragma once
// The profile screens: ten profiles (one player-state file each) with up to
// ten slots each, a slot being a player-state file that carries the slot's
// name as its title. Restore (screen 26) picks a profile and optionally a
// slot and plays on; new career (27, and 11 without a player) makes a new
// player in an empty profile with the new-profile form or deletes one; store
// (25) writes the running game into a slot of the current profile.
#include <array>

#include "frontend/kit.h"

constexpr int roster_profile_count = 10;
constexpr int roster_slot_count = 10;
constexpr int roster_slot_title_bytes = 32;
constexpr int roster_slot_name_chars = 25;

enum : int { roster_mode_restore = 0, roster_mode_store = 1, roster_mode_new = 2 };
// Profile row states: no hot spot, a loaded profile, an empty one that can
// take a new player.
enum : int { roster_row_blank = 0, roster_row_loaded = 1, roster_row_empty = 3 };

struct roster_row_entry {
    int state = roster_row_blank;
    bool slot_available = false;  // the slot of the same number can be clicked
};
extern roster_row_entry roster_rows[roster_profile_count];
extern char roster_slot_titles[roster_slot_count][roster_slot_title_bytes];
extern int roster_selected_profile;  // -1 none
extern int roster_selected_slot;     // -1 none
extern int roster_screen_mode;
extern bool roster_prompt_open;

// The screens: the next screen id.
int roster_profile_screen(bool new_career);
int roster_store_screen();
// The new-profile form as the server browser opens it in the multiplayer
// program: the names from the configuration's MPName and MPAssetName, a new
// player without a profile when accepted (1), none when cancelled (the
// form's answer).
int roster_mp_profile_form();
// Modal yes/no box: true for yes.
bool roster_confirm_prompt();

// Fills the slot titles and availability of `profile` from its slot files
// and draws the slot column (when a renderer is there).
void roster_list_slots(bool all_available, int profile);
// Writes slot `slot` of the current profile under `name`.
void roster_store_slot(int slot, const char* name);
// Replaces the player object, player.log and player.sav from slot `slot`
// of the current profile; a slot that does not load changes nothing.
void roster_restore_slot(int slot);
// Deletes the profile's state file and slots (every regular file of the
// save folder named "player<profile>.<anything>"); -1.
int roster_delete_profile_files(int profile);

// The row state of a profile: whether its file loaded, whether its player
// bears the new-profile name, the screen mode.
int roster_row_state(bool loaded, bool new_name, int mode);
// The action buttons at y 430, x 60, 130 and 200: the picture and the
// value its hot spot gives (0: drawn dim, without a hot spot).
struct roster_action_button {
    const char* picture;
    int value;
};
std::array<roster_action_button, 3> roster_action_buttons(int mode, bool form_open, int profile, int slot);

// The screens' state back to its start, their pictures released (tests).
void roster_profile_reset();
