// The craft records: the table, reset, passengers, radar mode, raw images,
// probe slots, and what the player's side does across them.
#include "world/craft_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"

using platform::handle32;

// Keeps one table of craft records, built and torn down once, with record 0 as the carrier, whose
// probes and drones stand for the player's own. A record is constructed into its reset state, then
// craft_record_setup gives it its kind by index and its own block of target slots. Other objects
// are named by handle, so when one goes away craft_records_forget or drop_as_target must walk the
// table and blank each matching handle. Raw images copy the part of a record behind its dynamic
// base as bytes, and reading one blanks the references that mean nothing in another session.
// Changes that touch the contact display ask for a rebuild through an import that may be absent.
craft_record* craft_records = nullptr;

namespace {

void contact_list_rebuild() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// The craft part is taken to start right behind the dynamic base. The constructor, the images and
// the offsets below all count from here, so the base must stay first in the record.
unsigned char* part_of(craft_record& r) { return reinterpret_cast<unsigned char*>(&r) + sizeof(dynamic); }
const unsigned char* part_of(const craft_record& r) {
    return reinterpret_cast<const unsigned char*>(&r) + sizeof(dynamic);
}

// Offsets in the craft part of the references a raw image cannot keep.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t part_offset(size_t record_offset) { return record_offset - sizeof(dynamic); }
constexpr size_t planet_location_at = part_offset(offsetof(craft_record, planet_location));
constexpr size_t craft_target_at = part_offset(offsetof(craft_record, craft_target));
constexpr size_t held_object_at = part_offset(offsetof(craft_record, held_object));
constexpr size_t probes_at = part_offset(offsetof(craft_record, probes));
constexpr size_t drones_at = part_offset(offsetof(craft_record, drones));
constexpr size_t target_slots_at = part_offset(offsetof(craft_record, target_slots));
#pragma GCC diagnostic pop

// Zeroes handles in the raw bytes: three single ones, the first four bytes of each probe slot, and
// the whole drone array. A handle field added to the craft part needs an entry here, or an image
// would bring back a stale reference.
void clear_part_references(unsigned char* part) {
    for (size_t at : {planet_location_at, craft_target_at, held_object_at}) std::memset(part + at, 0, 4);
    for (int i = 0; i < craft_probe_slots; ++i) std::memset(part + probes_at + i * sizeof(probe_slot), 0, 4);
    std::memset(part + drones_at, 0, craft_drone_slots * 4);
}

// Copied whole over a record's rates by reset_systems, so its shape must match that field.
constexpr int32_t rate_reset[5][5] = {
    {0, 0, 0, 256, 1000}, {0, 0, 0, 256, 0}, {0, 0, 1000, 256, 200}, {0, 0, 0, 256, 0}, {0, 0, 0, 256, 0}};

// A probe counts for a region while its state is 2 or 3, it is not detached, its handle still
// resolves and it is in that very region. A null region handle matches nothing.
bool probe_watching(const probe_slot& slot, handle32 region_h) {
    if (slot.state != 2 && slot.state != 3) return false;
    if (slot.detached != 0) return false;
    const object_core* probe = static_cast<const object_core*>(head_resolve(slot.object));
    return probe && region_h && probe->region == region_h;
}

// The target slots the record uses that name the object: slot 0 loses its
// target and state byte in place, any other is cleared whole.
void drop_from_target_slots(craft_record& r, handle32 object) {
    std::span<target_slot> slots = r.targets();
    // Limited by the block as well as by the kind, so a record without a full block is not read
    // past its end.
    size_t used = std::min(slots.size(), size_t(r.used_target_slots()));
    for (size_t s = 0; s < used; ++s) {
        if (slots[s].target != object) continue;
        // Slot 0 keeps its seeker and store values, so the choice of store outlives the target;
        // this path asks for no contact list rebuild, while clear() does.
        if (s == 0) {
            slots[s].target = {};
            slots[s].state = 0;
        } else {
            slots[s].clear();
        }
    }
}

// The test is the carrier's slot state alone; no crew is looked at.
bool carrier_manned() {
    const craft_record* carrier = craft_record_at(0);
    return carrier && carrier->slot_state == slot_in_space;
}

}  // namespace

// --- target slots --------------------------------------------------------------

void target_slot::clear() {
    state = 0;
    seeker_a = 0;
    seeker_b = 0;
    // 255 stands for no store, since 0 would be a valid-looking index.
    store_slot = 255;
    target = {};
    contact_list_rebuild();
}

// --- construction and reset ------------------------------------------------------

craft_record::craft_record() {
    // Must come before the assignments below, as it wipes the whole craft part, the target block
    // handle included.
    std::memset(part_of(*this), 0, craft_part_bytes);
    rate_damped = {};
    rate_applied = {};
    transit_position = {};
    transit_position_2 = {};
    transit_position_3 = {};
    stored_position = {};
    transform_2.reset();
    reset();
}

craft_record::~craft_record() { block_free(target_slots); }

// Puts the working state back to its start values but leaves the target block alone;
// craft_record_setup replaces that. No contact list rebuild is asked for, even though the radar
// mode is written.
void craft_record::reset() {
    region = {};
    // The one state bit of the object record a fresh craft must not carry.
    state_bits = uint8_t(state_bits & 0x7F);
    fleet_command = 0;
    display_setting = 26;
    planet_location = {};
    hud_colour = 3;
    cockpit_display = 3;
    right_page = 1;
    left_page = 0;
    right_sub_state = 0;
    radar_filter = 0;
    radar_mode = 2;
    for (uint8_t& t : display_toggles) t = 1;
    radar_mask = 0x63FD;
    weapon_power = 10;
    second_power = 10;
    std::memset(cockpit_bytes, 0, sizeof cockpit_bytes);
    std::memset(power_page_bytes, 0, sizeof power_page_bytes);
    std::memset(state_bytes, 0, sizeof state_bytes);
    std::memset(nav_bytes, 0, sizeof nav_bytes);
    craft_target = {};
    held_object = {};
    current_speed = 0;
    slot_state = slot_aboard;
    state_591 = 1;
    index_word = -1;
    // Depends on the kind flags, so the result follows whatever they hold at the time of the call.
    weapons_engaged = (kind_carrier || kind_fighter || kind_vehicle) ? 1 : 0;
    warning_state = 0;
    engines_on = 0;
    reactor_on = 0;
    sensor_state = 3;
    status_line = 0;
    state_601 = 0;
    autopilot = 0;
    keep_target = 0;
    order_bits = 0;
    station_state = 0;
    flight_mode = 0;
    flight_state = 0;
    flight_state_2 = 0;
    std::memset(incoming_warnings, 0, sizeof incoming_warnings);
    alarm_state = 0;
    boarding_state = 0;
    stored_position = {};
    energy = 0;
    solar_power = 0;
    shield_level = 0;
    fuel = 0;
    shield_command = 20;
    launch_state = 0;
    route_state_701 = 0;
    cloak_energy = 0;
    landing_hold_ms = 0;
    transform_2.reset();
    cloak_heat = 0;
    // Bit 0x20 is the one craft bit that survives a reset.
    craft_bits = uint8_t(craft_bits & 0x20);
    damaged_component = -1;
    damaged_display_ms = 0;
    throttle_percent = 0;
    control_countdown_ms = 0;
    cockpit_975 = 0;
    map_a = 0;
    map_b = 0;
    reset_systems();
    for (probe_slot& p : probes) probe_slot_clear(p);
    for (handle32& d : drones) d = {};
    // 255 marks a free seat, so each byte must be filled with it; zero would read as crew member 0
    // being aboard.
    std::memset(passengers, 255, sizeof passengers);
    std::memset(cleared_block, 0, sizeof cleared_block);
}

// Also run by reset(); on its own it restores glitches, upgrades, crew life, stores and rates
// without touching position, orders or passengers.
void craft_record::reset_systems() {
    std::memset(glitches, 0, sizeof glitches);
    upgrade_a = 100;
    upgrade_b = 100;
    pilot_life = 100;
    copilot_life = 100;
    power_store = 10000;
    weapon_energy = 29999;
    std::memcpy(rates, rate_reset, sizeof rates);
}

// --- passengers and radar ----------------------------------------------------------

bool craft_record::has_passenger(int crew_id) const {
    for (uint8_t p : passengers)
        if (p == crew_id) return true;
    return false;
}

bool craft_record::has_passengers() const {
    for (uint8_t p : passengers)
        if (p != 255) return true;
    return false;
}

// Adding someone already aboard succeeds without taking a second seat; false means every seat is
// taken. Ids must stay below 255, because they are stored in a byte and 255 means free.
bool craft_record::add_passenger(int crew_id) {
    if (has_passenger(crew_id)) return true;
    for (uint8_t& p : passengers) {
        if (p == 255) {
            p = uint8_t(crew_id);
            return true;
        }
    }
    return false;
}

// Frees the first matching seat, which is enough because add_passenger does not seat anyone twice.
bool craft_record::remove_passenger(int crew_id) {
    for (uint8_t& p : passengers) {
        if (p == crew_id) {
            p = 255;
            return true;
        }
    }
    return false;
}

void craft_record::set_radar_mode(int mode) {
    // An unchanged mode returns early and saves the contact list rebuild.
    if (radar_mode == uint8_t(mode)) return;
    radar_mode = uint8_t(mode);
    contact_list_rebuild();
}

// Views the block in place, so the span must not be kept across a free or a new setup of the
// record.
std::span<target_slot> craft_record::targets() {
    std::span<uint8_t> bytes = block_bytes(target_slots);
    return {reinterpret_cast<target_slot*>(bytes.data()), bytes.size() / sizeof(target_slot)};
}

// Can be less than what is allocated: a support craft gets a block of one slot from
// craft_record_setup but uses none.
int craft_record::used_target_slots() const {
    if (kind_carrier) return carrier_target_slots;
    if (kind_fighter || kind_vehicle) return 1;
    return 0;
}

// --- the table ---------------------------------------------------------------------

craft_record* craft_record_at(int slot) {
    if (!craft_records || slot < 0 || slot >= craft_record_count) return nullptr;
    return &craft_records[slot];
}

// Finds the record by address, so it takes any object and answers null for one outside the table.
// The launch code uses this to tell whether a launcher is itself a craft record.
craft_record* craft_record_of(const object_core* object) {
    if (!craft_records || !object) return nullptr;
    for (int i = 0; i < craft_record_count; ++i)
        if (static_cast<const object_core*>(&craft_records[i]) == object) return &craft_records[i];
    return nullptr;
}

// Returns 0 on success or when the table already exists, and 1 when memory runs out. The records
// still need craft_record_setup before they have kinds or target slots.
int craft_records_static_build() {
    if (craft_records) return 0;
    craft_records = new (std::nothrow) craft_record[craft_record_count];
    if (!craft_records) return 1;
    for (int i = 0; i < craft_record_count; ++i) head_handle(&craft_records[i]);
    return 0;
}

void craft_records_static_tear_down() {
    // Runs each record's destructor, which frees its target block.
    delete[] craft_records;
    craft_records = nullptr;
}

// Prepares one record by its index; an index outside the table does nothing. The ranges are 0
// carrier, 1 to 16 fighters, 17 to 32 support craft, 33 to 48 vehicles and 49 upwards team, so
// index 20 is support craft 3 counted from zero.
void craft_record_setup(int i) {
    craft_record* r = craft_record_at(i);
    if (!r) return;
    for (handle32& d : r->drones) d = {};
    ++object_lists_epoch;
    r->next = {};
    r->flags = 0;
    r->region = {};
    r->slot_state = slot_aboard;
    r->kind_carrier = i == 0;
    r->kind_fighter = i >= 1 && i <= 16;
    r->kind_support = i >= 17 && i <= 32;
    r->kind_vehicle = i >= 33 && i <= 48;
    r->kind_team = i >= 49;
    // Record 66 is flagged as team too, so code that treats the body apart has to test kind_body
    // before kind_team.
    r->kind_body = i == 66;
    r->owner_slot = int16_t(i);
    // The old block goes before its handle is overwritten, which lets setup run again on a used
    // record.
    block_free(r->target_slots);
    int count = i == 0 ? carrier_target_slots : 1;
    r->target_slots = block_alloc(count * sizeof(target_slot), "Restart", __LINE__);
    // Fresh slots need clear() because their empty store value is 255. Each call also asks for a
    // contact list rebuild.
    for (target_slot& t : r->targets()) t.clear();
    if (i != 0)
        for (uint8_t& t : r->display_toggles) t = 1;
}

void craft_records_free_targets() {
    if (!craft_records) return;
    for (int i = 0; i < craft_record_count; ++i) block_free(craft_records[i].target_slots);
}

// --- images --------------------------------------------------------------------------

bool craft_write_image(const craft_record& record, record_layout layout, std::span<uint8_t> out) {
    // The buffer must have exactly the image size of the layout. The dynamic head is written first
    // in that layout, then the craft part follows as raw bytes, references included;
    // craft_read_image drops those.
    if (out.size() != craft_image_size(layout)) return false;
    size_t head = dynamic_image_size(layout);
    if (!dynamic_write_image(record, layout, out.first(head))) return false;
    std::memcpy(out.data() + head, part_of(record), craft_part_bytes);
    return true;
}

bool craft_read_image(std::span<const uint8_t> image, record_layout layout, craft_record& record) {
    if (image.size() != craft_image_size(layout)) return false;
    size_t head = dynamic_image_size(layout);
    // Saved before the copy, which overwrites the handle with one from the image; putting it back
    // keeps the record's own block in use and its contents unchanged.
    handle32 own_targets = record.target_slots;
    // A failure here returns before the craft part is touched.
    if (!dynamic_read_image(image.first(head), layout, record)) return false;
    unsigned char* part = part_of(record);
    std::memcpy(part, image.data() + head, craft_part_bytes);
    clear_part_references(part);
    std::memcpy(part + target_slots_at, &own_targets, sizeof own_targets);
    return true;
}

// --- probe slots -----------------------------------------------------------------------

void probe_slot_clear(probe_slot& slot) {
    slot.object = {};
    slot.launch_time = 0;
    slot.state = 0;
    slot.detached = 0;
    slot.jumps = 0;
    // 9999 is no probe item, so an empty slot gets no jumps from probe_max_jumps and no weight
    // from probe_coverage_weight.
    slot.item = 9999;
    slot.pod = 0;
}

int probe_max_jumps(const probe_slot& slot) {
    switch (slot.item) {
        case 196: return 8;
        case 197: return 6;
        case 198: return 4;
        default: return 0;
    }
}

int probe_coverage_weight(int item) {
    switch (item) {
        case 196: return 100;
        case 197: return 75;
        case 198: return 50;
        default: return 0;
    }
}

int32_t probe_coverage(region& r) {
    // A non-zero sum is kept in the region and returned as it is, so it has to be zeroed for a
    // recount after probes change. Zero doubles as "not counted yet" and is worked out again on
    // each call.
    if (r.probe_coverage != 0) return r.probe_coverage;
    if (!carrier_manned()) return 0;
    handle32 h = region_handle(r.index);
    int32_t sum = 0;
    for (const probe_slot& slot : craft_records[0].probes)
        if (probe_watching(slot, h)) sum += probe_coverage_weight(slot.item);
    r.probe_coverage = sum;
    return sum;
}

void probe_announce_in_region(region* r, const char* text) {
    if (!r || !carrier_manned()) return;
    handle32 h = region_handle(r->index);
    for (const probe_slot& slot : craft_records[0].probes) {
        if (!probe_watching(slot, h)) continue;
        if (world_import.radio_message_post)
            world_import.radio_message_post(0, text ? text : "", nullptr, nullptr, 500, 15, 0);
        // One message is enough, however many probes watch the region.
        return;
    }
}

// --- the player's side -----------------------------------------------------------------

void apply_player_race_caste() {
    if (!gamer || !craft_records) return;
    uint8_t race = uint8_t(gamer->race);
    uint8_t caste = uint8_t(gamer->caste);
    auto give = [&](object_core* o) {
        if (!o) return;
        o->race = race;
        o->caste = caste;
    };
    for (int i = 0; i < craft_record_count; ++i) give(&craft_records[i]);
    const craft_record& carrier = craft_records[0];
    for (const probe_slot& p : carrier.probes) give(static_cast<object_core*>(head_resolve(p.object)));
    for (handle32 d : carrier.drones) give(static_cast<object_core*>(head_resolve(d)));
    for_each_loaded_region([&](::region& r) {
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next))
            if (d->person_id >= 0) give(d);
    });
}

void craft_records_forget(object_core* object) {
    if (!craft_records || !object) return;
    handle32 h = head_handle(object);
    // Empty fields hold a null handle, so going on with one would match them all.
    if (!h) return;
    for (int i = 0; i < craft_record_count; ++i) {
        craft_record& r = craft_records[i];
        if (r.craft_target == h) r.craft_target = {};
        if (r.held_object == h) r.held_object = {};
        drop_from_target_slots(r, h);
    }
    craft_record& carrier = craft_records[0];
    // An object still active keeps its place among the carrier's probes and drones; only the aim
    // and hold references above are dropped for it.
    if (!carrier.kind_carrier || object->life == life_active) return;
    for (probe_slot& p : carrier.probes) {
        if (p.object != h) continue;
        // Read before the slot is cleared, since clearing sets the pod to 0.
        int pod = p.pod;
        if (gamer && pod >= 0 && pod < 10) gamer->reload_pod(pod);
        log_printf("Probe in slot %d detached\n", pod);
        probe_slot_clear(p);
    }
    for (handle32& d : carrier.drones)
        if (d == h) d = {};
}

// --- object tests of the player's side (members of the object record) -------------------

::drone_record* dynamic::drone_record() const {
    if (!gamer || !craft_records) return nullptr;
    const ::objdef* def = definition();
    if (!def || def->class_type != 18) return nullptr;
    handle32 h = head_handle(this);
    // The carrier's drone handles and the gamer's drone records run in parallel, so the index
    // found in one picks the entry in the other.
    for (int i = 0; i < craft_drone_slots; ++i)
        if (h && craft_records[0].drones[i] == h) return &gamer->drones[i];
    return nullptr;
}

bool dynamic::is_player_probe() const {
    if (!craft_records) return false;
    const ::objdef* def = definition();
    if (!def || def->class_type != 12) return false;
    handle32 h = head_handle(this);
    // The check on h keeps an object without a handle from matching an empty slot.
    for (const probe_slot& p : craft_records[0].probes)
        if (h && p.object == h) return true;
    return false;
}

bool dynamic::is_player_asset() const {
    // These two cheap tests come first; the searches through the carrier's drones and probes run
    // only when both fail.
    if (owner_slot >= 0 || person_id >= 0) return true;
    return drone_record() != nullptr || is_player_probe();
}

// Makes everything stop aiming at this object: the craft records, the tacops import and the
// objects in its own region. Unlike craft_records_forget it leaves held objects, probes and drones
// alone.
void dynamic::drop_as_target() {
    handle32 h = head_handle(this);
    if (!h) return;
    if (craft_records) {
        for (int i = 0; i < craft_record_count; ++i) {
            craft_record& r = craft_records[i];
            if (r.craft_target == h) r.craft_target = {};
            drop_from_target_slots(r, h);
        }
    }
    if (world_import.tacops_forget_object) world_import.tacops_forget_object(this);
    ::region* r = region_from_handle(region);
    if (!r) return;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        std::span<uint8_t> tracked = block_bytes(d->tracked);
        // The block is read as a packed run of handles, and leftover bytes too short for one are
        // ignored. A match is zeroed in place, so the other entries keep their positions.
        for (size_t at = 0; at + sizeof(handle32) <= tracked.size(); at += sizeof(handle32)) {
            handle32 value;
            std::memcpy(&value, tracked.data() + at, sizeof value);
            if (value == h) std::memset(tracked.data() + at, 0, sizeof value);
        }
        // Missiles keep their target. Any other object that loses it also stops being the last
        // launched one.
        if (d->target == h && !d->is_missile()) {
            d->target = {};
            if (last_launched == head_handle(d)) last_launched = {};
        }
    }
}
