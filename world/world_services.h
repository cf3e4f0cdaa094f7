#pragma once
// Stand-ins for the world services start-up, the game loop and the main loop
// call: the world restart and flush and the save game. The restart and save
// game of the world replace them here when they land.

// The world restart of the main loop. The stand-in builds no world and
// reports no player craft: false.
bool world_restart();
// Forgets the running world.
void world_flush();
// Writes the save game of the running world (nothing in the stand-in).
void save_game_write();
// One step of the mission objectives (mission_objectives_tick).
void mission_objectives_step();
// Counts of the calls above (tests).
extern int world_restart_calls, world_flush_calls, save_game_calls;

