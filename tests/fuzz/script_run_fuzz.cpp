// Any bytes as an object's script: the object is set up as its region loads
// it and every event is fired at it (the user events, reach ids and docking
// keys its handlers name among them), then its navigation list is run to
// its end. Nothing may crash, read outside the script or hang.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/world.h"

namespace {

// Fills in by hand the fields this harness needs and hands the object to the region's list. An
// owner_slot of -1 marks a plain heap object, since craft records carry a slot of 0 or more.
dynamic* make(region& r, int16_t id) {
    auto* d = new dynamic;
    d->flags = object_placed | object_is_dynamic;
    d->owner_slot = -1;
    d->person_id = -1;
    d->life = life_active;
    d->radius = 10;
    d->script_id_main = id;
    r.add_dynamic(d, nullptr);
    return d;
}

// Describes two regions, turns them into file bytes and reads those back, so the region table
// comes from the real reader. False if either step fails, and then no input is run.
bool world_ready() {
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Sol", "", "", "", ""};
    list[1].names = {"nulspace", "", "", "", ""};
    auto bytes = connect_file_bytes(list);
    return bytes && connect_read(*bytes, "connect.dat").empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = world_ready();
    // The cap bounds the run time and keeps the size within the int16_t script_length set below.
    if (!ready || size > 4096) return 0;
    script_strings = {"", "text"};
    region& r = regions[0];
    loaded_regions_append(&r);
    dynamic* other = make(r, 2049);
    dynamic* self = make(r, 2048);
    // One byte more than the input, for the end record that stops the walk; script_length leaves
    // it out. Ten input bytes give an 11-byte block with the end at index 10 and a length of 10.
    self->script = block_alloc(size + 1, "Fuzz", __LINE__);
    if (size) std::memcpy(block_bytes(self->script).data(), data, size);
    block_bytes(self->script)[size] = script_code::end;
    self->script_length = int16_t(size);
    const platform::handle32 other_handle = head_handle(other);
    self->tracked = block_alloc(sizeof other_handle, "Fuzz", __LINE__);
    std::memcpy(block_bytes(self->tracked).data(), &other_handle, sizeof other_handle);
    self->tracked_count = 1;

    const platform::handle32 me = head_handle(self);
    // A handler may destroy either object, so both handles are resolved again before the raw
    // pointers are used.
    auto alive = [&] { return dynamic_resolve(me) == self && dynamic_resolve(other_handle) == other; };
    script_init_object(&r, self);
    // The keys the handlers name.
    std::vector<std::pair<uint8_t, int16_t>> keys;
    // The keys are copied out before an event fires, while the script is still there to walk; 64
    // of them bound the work.
    for (long p = script_first_handler(self); p >= 0 && keys.size() < 64; p = script_next_handler(self, size_t(p))) {
        const std::span<uint8_t> s = block_bytes(self->script);
        // The key is two bytes at offset 3, so a record at 10 needs bytes 13 and 14, hence a
        // length of at least 5.
        if (script_record_length(s, size_t(p)) >= 5) keys.push_back({s[size_t(p)], script_i16(s, size_t(p) + 3)});
    }
    if (alive()) script_on_scenario_start(self);
    if (alive()) script_on_start(self);
    if (alive()) script_on_seen(self);
    for (const auto& [code, key] : keys) {
        if (!alive()) break;
        if (code == script_code::on_user_event) script_user_event(key);
        if (code == script_code::on_docked) script_on_docked(self, key);
        if (code == script_code::on_landed) script_on_landed(self, key);
        if (code == script_code::on_enter_region) script_on_enter_region(self, key);
        // The id goes in whole with 0, then its high byte with 1: key 0x0203 signals 515, then 2.
        // The first signal may destroy an object, hence the check between.
        if (code == script_code::on_reach) {
            script_signal_reach(self, key, 0);
            if (alive()) script_signal_reach(self, key >> 8, 1);
        }
    }
    if (alive()) script_on_attacked(other, self);
    if (alive()) script_on_damage_band(other, 100, 0);
    if (alive()) script_on_detection(self);
    if (alive()) script_on_crippled(other);
    if (alive()) script_on_picked_up(other, self);
    if (alive()) script_on_region_clear();
    // The step limit ends a navigation list that loops, and alive() comes first so that nav_cursor
    // is not read from a destroyed object.
    for (int i = 0; i < 64 && alive() && self->nav_cursor; ++i) script_run_nav_order(*self);
    if (alive()) script_on_destroyed_by(other, self);
    if (alive()) script_on_destroyed(self);

    // Regions, queues and script state are global and outlive the call, so they are emptied here
    // to keep one input from affecting the next.
    region_unload_all();
    events_free_all(minute_event_queue);
    events_free_all(timed_event_queue);
    mission_objectives_free();
    visitors_free_all();
    script_flags.fill(0);
    script_detection = {};
    script_deferred_calls.clear();
    script_calls = {};
    loss_calls.clear();
    return 0;
}
