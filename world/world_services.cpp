#include "world/world_services.h"

int mission_objectives_state = 0;
int world_restart_calls = 0, world_flush_calls = 0, save_game_calls = 0;

bool world_restart() {
    ++world_restart_calls;
    return false;
}

void world_flush() { ++world_flush_calls; }

void save_game_write() { ++save_game_calls; }

void mission_objectives_step() {}

int minute_event_calls = 0, timed_event_calls = 0;

void minute_events_fire(int) { ++minute_event_calls; }
void timed_events_fire(int) { ++timed_event_calls; }
