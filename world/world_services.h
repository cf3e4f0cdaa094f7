#pragma once
// Stand-ins for the world services start-up, the game loop and the main loop
// call: the craft records, the world restart and flush, the save game and the
// mission step. The craft records, restart, save game and missions of the
// world replace them here when they land.
#include <array>
#include <cstdint>
#include <vector>

// One target of a craft record (the real record is an 18-byte slot).
struct target_slot {
    void* object = nullptr;
    int value = 0;
    uint8_t index = 255;
    // Pointer and value 0, the byte 255.
    void clear();
};

enum : uint8_t {
    craft_kind_carrier = 1,
    craft_kind_fighter = 2,
    craft_kind_shuttle = 3,
    craft_kind_vehicle = 4,
    craft_kind_team = 5,
    craft_kind_own_body = 6,
};

// What start-up sets up in each of the 67 craft records.
struct craft_record {
    std::array<void*, 16> drones{};
    std::vector<std::pair<int16_t, int16_t>> short_pairs;
    uint8_t slot_state = 0;  // 1 manned
    uint8_t kind = 0;
    void* region = nullptr;
    std::vector<target_slot> targets;
    int owner_slot = 0;
    std::array<uint8_t, 3> displays{};
};

constexpr int craft_record_count = 67;
extern std::array<craft_record, craft_record_count> craft_records;

// The static set-up step of the craft records (each built empty); its
// tear-down frees their target slots.
int craft_records_static_build();
void craft_records_static_tear_down();

// Sets up slot i as start-up does ("Allocate mtd states"): kind by slot
// number, owner slot i, nine target slots for the carrier and one otherwise,
// the three displays on for every record but the carrier's.
void craft_record_setup(int i);
// Frees and clears every record's target slots (free_game_tables).
void craft_records_free_targets();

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

// The event queues of the object code (its event queues replace these):
// fire the minute events due at game minute `minute`, the timed events due at
// `clock_ms`. The stand-ins only count their calls (tests).
void minute_events_fire(int minute);
void timed_events_fire(int clock_ms);
extern int minute_event_calls, timed_event_calls;
