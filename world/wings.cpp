// Wing tables and the stand-ins of wing generation and the mission scripts.
#include "world/wings.h"

#include "dynamics/dynamics.h"
#include "world/connect.h"

wing_entry* region_wings(const region& r) {
    auto bytes = block_bytes(r.wings);
    if (r.wing_count <= 0 || bytes.size() < size_t(r.wing_count) * sizeof(wing_entry)) return nullptr;
    return reinterpret_cast<wing_entry*>(bytes.data());
}

wing_entry* region_wing(int region_index, int index) {
    if (region_index < 0 || region_index >= region_count || !regions) return nullptr;
    const region& r = regions[region_index];
    if (index < 0 || index >= r.wing_count) return nullptr;
    wing_entry* table = region_wings(r);
    return table ? table + index : nullptr;
}

void region_set_wing_count(region& r, int count) {
    block_free(r.wings);
    r.wing_count = 0;
    if (count <= 0) return;
    r.wings = block_alloc(size_t(count) * sizeof(wing_entry), "Mission", 0);
    r.wing_count = int16_t(count);
    wing_entry* table = region_wings(r);
    for (int i = 0; table && i < count; ++i) table[i].region = r.index;
}

script_standin_calls script_calls;

void wing_generate(wing_entry* entry, region* r) {
    ++script_calls.wing_generate;
    script_calls.last_wing = entry;
    script_calls.last_wing_region = r;
}

void script_user_event(int id) {
    ++script_calls.user_event;
    script_calls.last_user_event = id;
}

void script_rearm_detection(dynamic* object, int offset) {
    ++script_calls.rearm_detection;
    script_calls.last_rearm_object = object;
    script_calls.last_rearm_offset = offset;
}
