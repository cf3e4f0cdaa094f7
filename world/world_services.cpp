#include "world/world_services.h"

#include "dynamics/dynamics.h"
#include "world/losses.h"
#include "world/mission_objectives.h"

int world_restart_calls = 0, world_flush_calls = 0, save_game_calls = 0;

bool world_restart() {
    ++world_restart_calls;
    station_capture_count = 0;
    // A new world starts with empty event queues.
    events_free_all(minute_event_queue);
    events_free_all(timed_event_queue);
    return false;
}

void world_flush() { ++world_flush_calls; }

void save_game_write() { ++save_game_calls; }

void mission_objectives_step() { mission_objectives_tick(); }


