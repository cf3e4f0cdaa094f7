/*
 * Passes each service on to the restart, save game or objectives code; the counters go up before
 * the call, so a failed one counts too, and both ways of saving share save_game_calls.
 */
#include "world/world_services.h"

#include "dynamics/dynamics.h"
#include "world/losses.h"
#include "world/mission_objectives.h"
#include "world/restart.h"
#include "world/save_game.h"

int transit_mode = 0;
int world_restart_calls = 0, world_flush_calls = 0, save_game_calls = 0;

bool world_restart() {
    ++world_restart_calls;
    restart();
    return restart_player_craft() != nullptr;
}

void world_flush() {
    ++world_flush_calls;
    restart_flush_world();
}

void save_game_write() {
    ++save_game_calls;
    save_game();
}

bool save_game_take(std::string& bytes) {
    ++save_game_calls;
    return save_game_bytes(bytes);
}

void mission_objectives_step() { mission_objectives_tick(); }


