#pragma once
// The way between the 3D view and the ship-computer screens: entering the
// front end for a multiplayer start, the main loop's dispatch whenever the
// screen shown is not the 3D view, the in-game options, the profile save,
// and the small steps that run on the way back into the 3D view.
#include <array>
#include <cstdint>

struct dynamic;
struct region;

// The screen the dispatch last set up (-1 at start); the front end was
// entered since the last way back to the 3D view.
extern int16_t last_initialised_screen;
extern bool frontend_entered;
// The counts the transfer list leaves behind when it is cleared: what the
// player jettisons from the trading screens.
extern std::array<int16_t, 462> jettison_table;

// The multiplayer start: the roster screen first (or the server browser);
// without a gamer afterwards both screens become 99 (quit).
void frontend_enter(bool roster_first);
// The main loop's step while active_screen is not 20: the new loop_exit_state
// (1 quit, 2 end of game, else the current state).
int frontend_dispatch();
// The options screen; from_game is handed to the configuration screen.
void ingame_options(int from_game);
// Saves the player-state file, with the world's save game after it, and the
// configuration (not in instant action). False when a file could not be
// written (the log says which): the profile and the save game then still agree.
bool save_profile();

// Steps on the way back to the 3D view (and after a restart).
void apply_pending_navigation();
void jettison_cargo_pod();
void remember_player_region();

// How the jettison launches its pod (the factory's cargo kinds 13 and 14 at
// the launcher's first pod point); tests put a launch of their own here.
extern dynamic* (*cargo_pod_launch)(region* where, int kind, dynamic& launcher);

// Everything above back to its start (tests).
void frontend_glue_reset();
