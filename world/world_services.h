#pragma once
// Stand-ins for the world services start-up, the game loop and the main loop
// call: the world restart and flush, the save game and the mission step. The
// restart, save game and missions of the world replace them here when they
// land.

// The world restart of the main loop. The stand-in builds no world and
// reports no player craft: false.
bool world_restart();
// Forgets the running world.
void world_flush();
// Writes the save game of the running world (nothing in the stand-in).
void save_game_write();
// One step of the mission objectives; their state (4: objectives reached).
void mission_objectives_step();
extern int mission_objectives_state;
// Counts of the calls above (tests).
extern int world_restart_calls, world_flush_calls, save_game_calls;

