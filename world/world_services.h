#pragma once
// The world services start-up, the game loop and the main loop call: the
// world restart and flush (world/restart.h) and the save game
// (world/save_game.h).
#include <string>

// The world restart of the main loop (`restart`): true when the player has a
// craft afterwards.
bool world_restart();
// Forgets the running world (`restart_flush_world`).
void world_flush();
// Writes the save game of the running world (save_game).
void save_game_write();
// The save game of the running world, built but not written (save_game_bytes):
// the profile that carries a copy of it is written first.
bool save_game_take(std::string& bytes);
// One step of the mission objectives (mission_objectives_tick).
void mission_objectives_step();
// Counts of the calls above (tests).
extern int world_restart_calls, world_flush_calls, save_game_calls;


// The step of the player's transition sequence (a jump, a planet approach),
// 0 while none runs. A stand-in global until the transitions issue drives it:
// nothing sets it yet, so the AI never waits for a transition.
extern int transit_mode;
