#pragma once
// Start-up and shutdown of the game: game_main (everything WinMain runs
// between opening the window and tearing it down), init (the start-up
// sequence, one program-log line per step; every failure on the way is
// fatal), graphics_kernel_init (brings up the renderer init created) and the
// orderly game_shutdown (run once; also reached from the fatal paths).
#include <cstdint>

#include "platform/platform.h"

struct dynamic;  // the object record

// ---- globals (lifetime: game_main) ----
extern int world_slot;          // profile number 0..9 whose world runs, -1 none
extern dynamic* player_craft;   // the object the player controls, or null
extern uint16_t noise_table[97];
// The resource-set numbers of the archives init opens (0 when not open).
extern int reslib1_set, reslib2_set, reslib3_set, reslib4_set, reslib5_set;
extern bool resources_opened;
extern bool virtual_backbuffer_created;

void game_main();
// game_main's first steps: the hooks every floor needs filled, the text
// table, then init(). Tests that drive the frames themselves start here.
void game_start_up();
// The loop's profile step: a game of this machine loads the configured
// profile into the gamer; true when a new profile is needed (no gamer, or
// the load failed: the gamer is then gone).
bool game_profile_load_step();
// Where a game run starts for a menu choice: the new-career screen when a
// new profile is needed (choice 2 always, choice 4 from the restore screen
// never), the mission screen for instant action, else the return screen.
void game_run_start(int choice, bool new_profile);
// Fills the table of the shell's services that the 2D layer and the HUD
// read, and the damage code's screen flash (game_main does).
void scene_hooks_install();
void init();
// Loads language n - 1 of the text table when n is 1..10; other values do nothing.
void select_language(int n);
// The archive letter of language number n: 'A' + n for 0..4, else 'A'.
char resource_variant_letter(int language);
// The renderer's gamma from the "Gamma" option: "OFF" in any case gives 1.0,
// else the decimal value; a text without a positive number also gives 1.0
// (a gamma of 0 would turn the screen black).
float gamma_option_value(const char* text);
void graphics_kernel_init(platform::window_handle window);
// The shader manager's filtering mode of the option TextureFiltering:
// "BILINEAR" and "TRILINEAR" 0, "ANISO NORMAL" 1, anything else 2.
int texture_filtering_option(const char* text);
// Safe to call any number of times: "-- Game shutting down --" once.
void game_shutdown();
void free_game_tables();
void close_resource_sets();
// Deletes "save\player.sav" and "save\player.log" below the game folder.
void delete_temp_saves();

// Puts the start-up state back (tests).
void startup_reset();
