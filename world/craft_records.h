#pragma once
// The craft records: the 67 craft of the player's side, one per owner slot
// (0 carrier, 1-16 fighters, 17-32 support craft, 33-48 ground vehicles,
// 49-64 teams, 65 another start craft, 66 the player's body). Each is a full
// `dynamic` followed by the craft part. The save game writes a record as a
// raw image, so the craft part keeps its offsets (checked below) and its
// references are 4-byte handles like those of the object record.
//
// The table is built by a step of the static set-up list and lives until its
// tear-down; every record keeps one head handle for the whole run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"

struct region;
class AssetClass;

#pragma pack(push, 1)

// One target of a craft's targeting (the carrier has nine, other records one).
struct target_slot {
    int16_t screen_x = 0;  // the seeker pip while seeking, the target's point once acquired
    int16_t screen_y = 0;
    uint8_t state = 0;  // 0 seeking, 1 acquired, 2 locked
    int32_t seeker_a = 0;  // 65,536ths of a turn (the low 16 bits count): the pip's path
    int32_t seeker_b = 0;
    uint8_t store_slot = 255;  // the store feeding this slot; read signed, -1 (255) none
    platform::handle32 target;

    // State and both seeker angles 0, no store (255), no target; the radar
    // contact list is rebuilt.
    void clear();
};

// One of the carrier's ten probe pods and the probe launched from it.
struct probe_slot {
    platform::handle32 object;  // the probe in space
    int32_t launch_time = 0;    // game minutes of the gamer's clock
    int32_t state = 0;          // 0 none, 1 ready, 2 navigating, 3 in orbit
    int32_t detached = 0;       // non-zero: out of coverage and announcements
    int32_t jumps = 0;
    int32_t item = 9999;  // 196, 197, 198; 9999 none
    int32_t pod = 0;      // pod index in the player object
};


// Slot states (`slot_state`).
inline constexpr uint8_t slot_aboard = 0;
inline constexpr uint8_t slot_in_space = 1;
inline constexpr uint8_t slot_bailed_out = 2;
inline constexpr uint8_t slot_lost = 3;
inline constexpr uint8_t slot_stolen = 4;
inline constexpr uint8_t slot_stolen_away = 5;

constexpr int craft_record_count = 67;
constexpr int carrier_target_slots = 9;
constexpr int craft_probe_slots = 10;
constexpr int craft_drone_slots = 16;
constexpr int craft_passenger_slots = 64;
// The record's bytes after the `dynamic`.
constexpr size_t craft_part_bytes = 1078;
// Bit 7 of `craft_bits`: the player's O2 indicator (`engine_loop_on`).
inline constexpr uint8_t craft_air_supply = 0x80;

struct craft_record : dynamic {
    // The flight control's turn rates, binary-angle units a second (the
    // ground model's yaw in degrees a second): smoothed and applied this
    // frame (roll, pitch, yaw), commanded (pitch, yaw, roll).
    vec3d rate_damped;
    float rate_input[3] = {};
    vec3d rate_applied;
    int32_t control_values[3] = {};
    // The attitude read-outs of the cockpit views, written by the camera
    // every frame: binary angles (65,536 a turn), then the pitch's cosine and
    // sine and the roll and heading ratios to that cosine (2^30 = 1.0).
    int16_t attitude_pitch = 0;
    int16_t attitude_roll = 0;
    int16_t attitude_heading = 0;
    int32_t attitude_cos_pitch = 0;
    int32_t attitude_sin_pitch = 0;
    int32_t attitude_cos_roll = 0;
    int32_t attitude_sin_roll = 0;
    int32_t attitude_cos_heading = 0;
    int32_t attitude_sin_heading = 0;
    vec3d transit_position;
    vec3d transit_position_2;
    vec3d transit_position_3;
    // The steering demands of the keys and the controller, about -500..500
    // (`pitch_demand`, `roll_demand`, `yaw_demand`).
    int16_t control_axes[3] = {};
    int32_t fleet_command = 0;
    int32_t display_setting = 0;
    platform::handle32 planet_location;  // a region location
    uint8_t hud_colour = 0;
    uint8_t cockpit_display = 0;
    uint8_t byte_194 = 0;
    uint8_t right_page = 0;
    uint8_t left_page = 0;
    uint8_t right_sub_state = 0;
    uint8_t key_state = 0;  // the controller aims the guns (`gun_aim_mode`)
    uint8_t radar_filter = 0;
    uint8_t radar_mode = 0;  // 0 air, 1 ground, 2 space, 3 support locator
    uint8_t display_toggles[3] = {};
    int32_t radar_mask = 0;
    uint8_t weapon_power = 0;
    uint8_t second_power = 0;
    uint8_t cockpit_bytes[8] = {};
    uint8_t power_page_bytes[8] = {};
    uint8_t state_bytes[4] = {};
    uint8_t nav_bytes[4] = {};  // [1]: the selected leg of the current route
    platform::handle32 craft_target;  // the radar target of the craft
    platform::handle32 held_object;   // held or thrown
    probe_slot probes[craft_probe_slots];
    platform::handle32 drones[craft_drone_slots];
    int32_t current_speed = 0;  // the throttle's requested speed (`throttle_speed`)
    uint8_t slot_state = 0;
    uint8_t state_591 = 0;
    int16_t index_word = 0;
    uint8_t weapons_engaged = 0;
    uint8_t warning_state = 0;
    uint8_t byte_596 = 0;
    uint8_t engines_on = 0;
    uint8_t reactor_on = 0;
    uint8_t sensor_state = 0;
    uint8_t status_line = 0;
    uint8_t state_601 = 0;
    uint8_t autopilot = 0;
    uint8_t keep_target = 0;
    uint8_t order_bits = 0;
    uint8_t kind_carrier = 0;
    uint8_t kind_fighter = 0;
    uint8_t kind_support = 0;
    uint8_t kind_vehicle = 0;
    uint8_t kind_team = 0;
    uint8_t kind_body = 0;
    uint8_t station_state = 0;
    uint8_t flight_mode = 0;
    uint8_t flight_state = 0;    // bit 0: full forward thrust this frame
    uint8_t flight_state_2 = 0;  // full reverse thrust this frame
    uint8_t incoming_warnings[5] = {};  // [1]: missiles locked on the craft
    uint8_t alarm_state = 0;
    uint8_t boarding_state = 0;
    int32_t key_value_a = 0;  // a ground vehicle's selected gun set (0..2)
    int32_t key_value_b = 0;  // and barrel (0..3)
    vec3d stored_position;
    int32_t energy = 0;
    int32_t solar_power = 0;
    int32_t shield_level = 0;  // the shield display, 0..50,000
    int32_t weapon_energy = 0;
    uint8_t unused_670[12] = {};
    int32_t power_store = 0;
    int32_t fuel = 0;
    int16_t upgrade_a = 0;
    int16_t upgrade_b = 0;
    int16_t shield_command = 0;
    int16_t pilot_life = 0;
    int16_t copilot_life = 0;
    uint8_t launch_state = 0;
    uint8_t route_state_701 = 0;
    int32_t cloak_energy = 0;
    int32_t landing_hold_ms = 0;
    // The target-slot array (an owned block of 9 or 1 slots). The one
    // reference a raw image keeps: the image reader restores it.
    platform::handle32 target_slots;
    uint8_t glitches[3][5] = {};
    int32_t rates[5][5] = {};
    obj_transform transform_2;  // the guns' aim relative to the craft
    uint8_t passengers[craft_passenger_slots] = {};  // crew ids, 255 free
    int32_t cloak_heat = 0;
    uint8_t craft_bits = 0;
    int32_t damaged_component = 0;   // the component hit last, -1 none
    int32_t damaged_display_ms = 0;  // how long the HUD still shows it
    int32_t throttle_percent = 0;   // the throttle lever, 0..100
    int32_t control_countdown_ms = 0;
    uint8_t cockpit_975 = 0;
    uint8_t map_a = 0;
    uint8_t map_b = 0;
    uint8_t cleared_block[100] = {};

    // The dynamic part, zero control blocks and positions, the identity
    // second transform, then `reset`.
    craft_record();
    ~craft_record();
    craft_record(const craft_record&) = delete;
    craft_record& operator=(const craft_record&) = delete;

    // Every field with a reset value; the kind flags, the owner slot and the
    // target-slot array stay.
    void reset();
    // Glitches, upgrade levels, crew lives, power store, energy pool and
    // rate accumulators.
    void reset_systems();

    bool has_passenger(int crew_id) const;
    bool has_passengers() const;
    // True when aboard already or stored now; false when all 64 are used.
    bool add_passenger(int crew_id);
    // Frees the first byte holding the id; false when absent.
    bool remove_passenger(int crew_id);

    // Stores the mode; a change marks the radar contact list for rebuilding.
    void set_radar_mode(int mode);
    // Slot state 1 or 5.
    bool is_manned() const { return slot_state == slot_in_space || slot_state == slot_stolen_away; }
    // The air-supply flag of `craft_bits`: on while the player's body breathes
    // from its suit (the O2 indicator); it starts the rebreather loop.
    bool engine_loop_on() const { return (craft_bits & craft_air_supply) != 0; }

    // The target slots the record owns (empty before the start-up set-up).
    std::span<target_slot> targets();
    // The slots the targeting uses: 9 for the carrier, 1 for a fighter or
    // ground vehicle, none for other kinds.
    int used_target_slots() const;

    // --- stores (world/craft_stores.cpp). Store slots: the carrier's
    // launchers 0-19 and mine launchers 20-29, a fighter's or ground
    // vehicle's ten item slots; target slot n's index byte names the store
    // slot that feeds weapon mount n (negative: none).
    // The item in a store slot; -1 for a slot the craft does not have.
    int store_item_raw(int slot);
    // The same with 9999 for -1.
    int store_item(int slot);
    // The item feeding mount n; 9999 when its target slot names none.
    int mount_item(int n);
    // Takes the item out of the store slot feeding mount n: the carrier's
    // launchers are reloaded by the command state, a small craft's slot
    // becomes 9999.
    void consume_mount_item(int n);
    // 0 without a store slot; 4 (missile) for launchers and small-craft
    // slots 0-9, 8 (mine) for the carrier's mine launchers, else 0.
    int mount_launch_kind(int n);
    // Whether the craft has nothing to fire: the carrier's missiles (dual
    // weapons do not count) and mines as asked; a small craft's ten slots.
    bool stores_empty(bool missiles, bool mines);
    // The mean condition (0..100) of the craft's components that its asset
    // has; the body's: its person's health; 100 for others. (The object
    // record already has a field `systems_condition`.)
    int component_condition();
    // Whether an action needing `amount` units on power system `system` may
    // go ahead: always without a player craft; the carrier (reactor on)
    // moves free power to the system when it can; another craft needs its
    // engines on or enough stored energy.
    bool ensure_power(int system, int amount);
    // The weapon energy a gun shot of the player's craft costs; 0 when it
    // cannot fire (no power, power level 0, a reloading beam mount, too
    // little energy).
    int32_t shot_energy_cost();
    // How well the craft's electromagnetic disruptor works (0..100): 0 when
    // it cannot use one now (`dynamic::has_emd`); a fighter's own EMD
    // component (slot 2); the carrier's tactical and weapons computers
    // (components 12 and 13), their mean. Support craft and ground vehicles
    // carry no EMD: 0.
    int emd_efficiency();
    // The gun view of a naval craft is on: a gun mode (`vehicle_gun_mode_a`
    // or `_b`) of a ground vehicle of class type 17 whose selected gun mount
    // (set `key_value_a`, barrel `key_value_b`) exists, and weapon set 0 has
    // a second barrel.
    bool naval_second_barrel() const;
    // The asset class of a player-owned object: a captured craft's kept
    // asset in slots 16, 32 and 48; the fleet's class while the carrier is
    // out; else the player's asset.
    static const AssetClass* asset_class(const dynamic& object);

    // --- the player's craft actions (world/craft_actions.cpp) ---
    // The shield command by mode: 0 percent of `shield_max`, 1 up by a
    // quarter (at most the maximum), 2 the maximum, 3 down by a quarter (not
    // below 0), 4 off; other modes leave it. Nothing without shields or, on
    // the carrier, without shield power; a command other than 0 lets the tow
    // go; the player's carrier confirms a change by voice.
    void set_shields(int mode, int percent);
    // Level and command 0 at once (no tow release); the player's craft hears
    // the shields fail.
    void shields_down();
    // The engines need the reactor, power and fuel (see craft_actions.cpp).
    void engines_start();
    // Not running, speed 0, model effects released.
    void engines_stop();
    // The carrier's reactor: start needs the carrier active, fuelled and not
    // disabled; stop shuts shields, engines, tow and cloak down first.
    void reactor_start();
    void reactor_stop();
    // The weapons-engaged flag.
    void engage();
    void clear_engaged();
    // The tractor beam of the carrier or a support craft locks on the current
    // target (a full object): it needs the tractor system, power and a beam
    // component of condition 20 or more (else "MAINLOOP_TRACTOR_DAMAGED");
    // the shields go down. The lock itself is made by the object update.
    void engage_tractor();
    // The carrier or a support craft lets its tow go (not in transit).
    void release_tow();
    // The carrier's cloak: needs the cloaking system, its power and a charge
    // (item 58 or cloak energy); engages from off, turns a fade-in back.
    void cloak_on();
    // The carrier's cloak fades in, unless it is off or fading in already.
    void cloak_off();
    // Launches by kind (world/craft_launch.cpp): 1 the main guns and 3 the
    // second gun group on weapon energy (or, on the carrier with its
    // disruptor switched on and ready, the mounts aim and nothing leaves);
    // 4 and 8 the missile or mine of the selected store slot (a missile
    // needs a target and a lock, and flies guided only once locked); 5 a
    // probe from the carrier's next loaded pod. The last object launched, or
    // null; nothing in transit.
    object_core* launch(int kind);
};

#pragma pack(pop)

// `craft_record::set_shields` on the player's craft (null: nothing), also
// when its class has no shields.
void player_set_shields(int mode, int percent);

// The table: null before the set-up step and after its tear-down.
extern craft_record* craft_records;
// The record of a slot; null outside 0..66 or without the table.
craft_record* craft_record_at(int slot);
// The table record this object is, or null.
craft_record* craft_record_of(const object_core* object);

// The static set-up step: constructs the 67 records with their permanent
// head handles. The tear-down frees their target slots and destroys them.
int craft_records_static_build();
void craft_records_static_tear_down();

// Start-up's set-up of slot i ("Allocate mtd states"): no drones, the head's
// next link and flags and the region cleared, slot state 0, the kind flags
// and owner slot by slot number, a fresh target-slot array (9 for the
// carrier, 1 otherwise, each cleared), and the display toggles on for every
// slot but the carrier's.
void craft_record_setup(int i);
// Frees and forgets every record's target-slot array (the game tables'
// release at shutdown).
void craft_records_free_targets();

// Raw images of a craft record: the object record's image in the layout,
// then the craft part.
constexpr size_t craft_image_size(record_layout layout) { return dynamic_image_size(layout) + craft_part_bytes; }
// Writes the image into `out` (exactly the image size), else false.
bool craft_write_image(const craft_record& record, record_layout layout, std::span<uint8_t> out);
// Reads an image of exactly the image size (else false, the record
// untouched). Every reference is cleared except the target-slot array, which
// stays the record's own.
bool craft_read_image(std::span<const uint8_t> image, record_layout layout, craft_record& record);

// --- probe slots

// Object none, time, state, detached flag, jumps and pod 0, item 9999.
void probe_slot_clear(probe_slot& slot);
// The jumps a probe's item allows: 196 8, 197 6, 198 4, else 0.
int probe_max_jumps(const probe_slot& slot);
// The coverage weight of a probe item: 196 100, 197 75, 198 50, else 0.
int probe_coverage_weight(int item);
// The region's probe coverage: the cached value when non-zero; otherwise,
// with the carrier manned (slot state 1), the weights of the probes
// navigating or in orbit, not detached, in this region (a sum of 0 is not
// cached).
int32_t probe_coverage(region& r);
// Launches the probe of the carrier's pod 0..9 into its region (not in
// transit; it needs 2 units of power system 5, else the crew says why): the
// pod's slot follows the probe, navigating, and the pod counts it as out.
// The probe, or null.
dynamic* probe_launch(int pod);
// With the carrier manned, announces the first probe navigating or in orbit,
// not detached, in the region: the prepared text goes to radio channel 0
// (500 ms, colour 15, no voice).
void probe_announce_in_region(region* r, const char* text);

// --- the player's side

// Gives the player's race and caste to the 67 records, the objects of the
// carrier's probe and drone slots, and every dynamic with a person id in
// every loaded region.
void apply_player_race_caste();

// Step 8 of forgetting an object: the records' targets, held objects and
// target slots; for an object that is no longer active, the carrier's probe
// slots (the pod is reloaded) and drone slots.
void craft_records_forget(object_core* object);

// --- offsets of the craft part --------------------------------------------------
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(target_slot) == 18);
static_assert(offsetof(target_slot, state) == 4 && offsetof(target_slot, seeker_a) == 5);
static_assert(offsetof(target_slot, seeker_b) == 9 && offsetof(target_slot, store_slot) == 13);
static_assert(offsetof(target_slot, target) == 14);
static_assert(sizeof(probe_slot) == 28);
static_assert(offsetof(probe_slot, launch_time) == 4 && offsetof(probe_slot, state) == 8);
static_assert(offsetof(probe_slot, detached) == 12 && offsetof(probe_slot, jumps) == 16);
static_assert(offsetof(probe_slot, item) == 20 && offsetof(probe_slot, pod) == 24);

#define QV_CRAFT_AT(field, offset) static_assert(offsetof(craft_record, field) == sizeof(dynamic) + (offset))
static_assert(sizeof(craft_record) == 5750);
QV_CRAFT_AT(rate_damped, 0);
QV_CRAFT_AT(rate_input, 24);
QV_CRAFT_AT(rate_applied, 36);
QV_CRAFT_AT(control_values, 60);
QV_CRAFT_AT(attitude_pitch, 72);
QV_CRAFT_AT(attitude_roll, 74);
QV_CRAFT_AT(attitude_heading, 76);
QV_CRAFT_AT(attitude_cos_pitch, 78);
QV_CRAFT_AT(attitude_sin_pitch, 82);
QV_CRAFT_AT(attitude_cos_roll, 86);
QV_CRAFT_AT(attitude_sin_roll, 90);
QV_CRAFT_AT(attitude_cos_heading, 94);
QV_CRAFT_AT(attitude_sin_heading, 98);
QV_CRAFT_AT(transit_position, 102);
QV_CRAFT_AT(transit_position_2, 126);
QV_CRAFT_AT(transit_position_3, 150);
QV_CRAFT_AT(control_axes, 174);
QV_CRAFT_AT(fleet_command, 180);
QV_CRAFT_AT(display_setting, 184);
QV_CRAFT_AT(planet_location, 188);
QV_CRAFT_AT(hud_colour, 192);
QV_CRAFT_AT(cockpit_display, 193);
QV_CRAFT_AT(byte_194, 194);
QV_CRAFT_AT(right_page, 195);
QV_CRAFT_AT(left_page, 196);
QV_CRAFT_AT(right_sub_state, 197);
QV_CRAFT_AT(key_state, 198);
QV_CRAFT_AT(radar_filter, 199);
QV_CRAFT_AT(radar_mode, 200);
QV_CRAFT_AT(display_toggles, 201);
QV_CRAFT_AT(radar_mask, 204);
QV_CRAFT_AT(weapon_power, 208);
QV_CRAFT_AT(second_power, 209);
QV_CRAFT_AT(cockpit_bytes, 210);
QV_CRAFT_AT(power_page_bytes, 218);
QV_CRAFT_AT(state_bytes, 226);
QV_CRAFT_AT(nav_bytes, 230);
QV_CRAFT_AT(craft_target, 234);
QV_CRAFT_AT(held_object, 238);
QV_CRAFT_AT(probes, 242);
QV_CRAFT_AT(drones, 522);
QV_CRAFT_AT(current_speed, 586);
QV_CRAFT_AT(slot_state, 590);
QV_CRAFT_AT(state_591, 591);
QV_CRAFT_AT(index_word, 592);
QV_CRAFT_AT(weapons_engaged, 594);
QV_CRAFT_AT(warning_state, 595);
QV_CRAFT_AT(byte_596, 596);
QV_CRAFT_AT(engines_on, 597);
QV_CRAFT_AT(reactor_on, 598);
QV_CRAFT_AT(sensor_state, 599);
QV_CRAFT_AT(status_line, 600);
QV_CRAFT_AT(state_601, 601);
QV_CRAFT_AT(autopilot, 602);
QV_CRAFT_AT(keep_target, 603);
QV_CRAFT_AT(order_bits, 604);
QV_CRAFT_AT(kind_carrier, 605);
QV_CRAFT_AT(kind_fighter, 606);
QV_CRAFT_AT(kind_support, 607);
QV_CRAFT_AT(kind_vehicle, 608);
QV_CRAFT_AT(kind_team, 609);
QV_CRAFT_AT(kind_body, 610);
QV_CRAFT_AT(station_state, 611);
QV_CRAFT_AT(flight_mode, 612);
QV_CRAFT_AT(flight_state, 613);
QV_CRAFT_AT(flight_state_2, 614);
QV_CRAFT_AT(incoming_warnings, 615);
QV_CRAFT_AT(alarm_state, 620);
QV_CRAFT_AT(boarding_state, 621);
QV_CRAFT_AT(key_value_a, 622);
QV_CRAFT_AT(key_value_b, 626);
QV_CRAFT_AT(stored_position, 630);
QV_CRAFT_AT(energy, 654);
QV_CRAFT_AT(solar_power, 658);
QV_CRAFT_AT(shield_level, 662);
QV_CRAFT_AT(weapon_energy, 666);
QV_CRAFT_AT(unused_670, 670);
QV_CRAFT_AT(power_store, 682);
QV_CRAFT_AT(fuel, 686);
QV_CRAFT_AT(upgrade_a, 690);
QV_CRAFT_AT(upgrade_b, 692);
QV_CRAFT_AT(shield_command, 694);
QV_CRAFT_AT(pilot_life, 696);
QV_CRAFT_AT(copilot_life, 698);
QV_CRAFT_AT(launch_state, 700);
QV_CRAFT_AT(route_state_701, 701);
QV_CRAFT_AT(cloak_energy, 702);
QV_CRAFT_AT(landing_hold_ms, 706);
QV_CRAFT_AT(target_slots, 710);
QV_CRAFT_AT(glitches, 714);
QV_CRAFT_AT(rates, 729);
QV_CRAFT_AT(transform_2, 829);
QV_CRAFT_AT(passengers, 890);
QV_CRAFT_AT(cloak_heat, 954);
QV_CRAFT_AT(craft_bits, 958);
QV_CRAFT_AT(damaged_component, 959);
QV_CRAFT_AT(damaged_display_ms, 963);
QV_CRAFT_AT(throttle_percent, 967);
QV_CRAFT_AT(control_countdown_ms, 971);
QV_CRAFT_AT(cockpit_975, 975);
QV_CRAFT_AT(map_a, 976);
QV_CRAFT_AT(map_b, 977);
QV_CRAFT_AT(cleared_block, 978);
#undef QV_CRAFT_AT
#pragma GCC diagnostic pop
