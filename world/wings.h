#pragma once
// Attack-wing entries and the mission-script entry points the timed events
// call. The entries are filled by the mission loader; wing generation and the
// script calls are stand-ins until the wing generator and the scripts land
// (they only record their calls).
#include <cstddef>
#include <cstdint>

#include "world/region.h"

#pragma pack(push, 1)

// One attack-wing entry of a region's wing table (`region::wings`, an owned
// block of `region::wing_count` entries).
struct wing_entry {
    int32_t period = 0;  // game minutes between two attempts
    int32_t file_value = 0;
    uint16_t chance = 0;  // out of 65535
    int16_t region = 0;   // index of the region the entry belongs to
    uint16_t race = 0;
    uint16_t caste = 0;
    int16_t class_code = 0;
    uint8_t file_bytes[3] = {};
    uint8_t boarder_mask = 0;
    uint16_t boarder_chance = 0;
};

#pragma pack(pop)

static_assert(sizeof(wing_entry) == 24 && offsetof(wing_entry, region) == 10);
static_assert(offsetof(wing_entry, boarder_chance) == 22);

// The region's wing table (null when it has none).
wing_entry* region_wings(const region& r);
// Entry `index` of region `region_index`'s table, or null.
wing_entry* region_wing(int region_index, int index);
// Gives a region a table of `count` zeroed entries (each naming the region),
// freeing an earlier one.
void region_set_wing_count(region& r, int count);

// Stand-ins: generates an attack wing of the entry in `r` (the wing
// generator replaces it); raises user event `id` of the mission scripts;
// re-arms the detection handler at `offset` of the object's script.
void wing_generate(wing_entry* entry, region* r);
void script_user_event(int id);
void script_rearm_detection(dynamic* object, int offset);
struct script_standin_calls {
    int wing_generate = 0, user_event = 0, rearm_detection = 0;
    wing_entry* last_wing = nullptr;
    region* last_wing_region = nullptr;
    int last_user_event = 0;
    dynamic* last_rearm_object = nullptr;
    int last_rearm_offset = 0;
};
extern script_standin_calls script_calls;
