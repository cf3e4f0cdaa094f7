#include "world/world_services.h"

std::array<craft_record, craft_record_count> craft_records;
int mission_objectives_state = 0;
int world_restart_calls = 0, world_flush_calls = 0, save_game_calls = 0;

void target_slot::clear() {
    object = nullptr;
    value = 0;
    index = 255;
}

int craft_records_static_build() {
    craft_records = {};
    return 0;
}

void craft_records_static_tear_down() { craft_records_free_targets(); }

void craft_record_setup(int i) {
    if (i < 0 || i >= craft_record_count) return;
    craft_record& r = craft_records[i];
    r.drones.fill(nullptr);
    r.short_pairs.clear();
    r.slot_state = 0;
    r.kind = i == 0    ? craft_kind_carrier
             : i <= 16 ? craft_kind_fighter
             : i <= 32 ? craft_kind_shuttle
             : i <= 48 ? craft_kind_vehicle
             : i == 66 ? craft_kind_own_body
                       : craft_kind_team;
    r.region = nullptr;
    r.targets.assign(i == 0 ? 9 : 1, target_slot{});
    for (target_slot& t : r.targets) t.clear();
    r.owner_slot = i;
    if (i != 0) r.displays.fill(1);
}

void craft_records_free_targets() {
    for (craft_record& r : craft_records) r.targets = {};
}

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
