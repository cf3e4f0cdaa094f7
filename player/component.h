#pragma once
// One repairable system of the carrier or of a small craft: its condition,
// state, the repair under way and the materials a repair still needs. The
// record lies inside GAMER_CLASS, which the player-state file holds raw, so
// its layout is a file format.
//
// A packed field is read by value; the plain read accessors of the record
// (condition, state, type, repair kind) are its fields.
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

class LOCATION;

// Repair states.
enum : int16_t {
    component_repair_ordered = 0,
    component_operational = 1,
    component_damaged = 2,
    component_destroyed = 3,
    component_under_repair = 4,
    component_suspended = 5,
};

// Number of component indices: 65 carrier components, 16 x 16 FC, 16 x 12 SC
// and 16 x 14 OC components.
constexpr int component_index_count = 737;

#pragma pack(push, 1)
struct component_record {
    int32_t assigned_at;    // game minute the repair team last changed
    int16_t state;          // component_repair_ordered .. component_suspended
    int8_t condition;       // 0..100
    int8_t repair_from;     // condition when the repair was ordered
    int8_t repair_target;   // condition the repair will reach
    int8_t leg_start;       // condition when the current leg began
    int16_t remaining;      // engineer-minutes of work left
    int16_t leg_total;      // work of the current leg
    int16_t repair_kind;    // 0 none, 1 materials, 2 spare item, 3 upgrade
    int16_t index;          // component index 0..736
    int16_t type;           // row of the system table
    platform::handle32 location;     // the LOCATION that holds it
    int16_t location_id;             // -1 when none
    platform::handle32 power_level;  // an int16 power setting scaling its output
    uint8_t resume_repair;           // damage struck during a repair
    uint8_t parts_needed[20];        // [0] spare item needed; [i] units of material i
    uint8_t spare;

    void init(int index, int type);
    // A full instant repair; index, type, location, power level and
    // resume_repair are kept.
    void restore();
    void update_state();

    bool is_destroyed() const { return condition < 15; }
    bool is_damaged() const { return condition < 90; }
    void set_state(int s) { state = static_cast<int16_t>(s); }
    int16_t remaining_work() const { return remaining; }
    void set_repair_kind(int k) { repair_kind = static_cast<int16_t>(k); }
    void set_assigned_at(int32_t minute) { assigned_at = minute; }

    // The location that holds it (by handle) and its id; LOCATION::add_component
    // and LOCATION::remove_component call these.
    void set_location(LOCATION* where);
    void clear_location();
    LOCATION* get_location() const;

    // The power setting that scales the output (null: none); registers it in
    // power_setting_handles.
    void set_power_level(int16_t* setting);
    // 0 when destroyed; else the condition, times the power setting when set.
    int effective_level() const;

    const char* schedule_text() const;  // PAPI_SCHEDULED / PAPI_SUSPENDED / PAPI_UNSCHEDULED
    uint32_t state_colour() const;      // ARGB for the repair screens
    int repair_percent() const;

    // Damage (0..100, clamped by the callers) with the material lottery.
    void damage(int amount);
    // Starts a repair leg for `taken` supplied and `missing` lacking units.
    void start_repair(int taken, int missing);
    void add_repair_work(int minutes);
    // One engineer-minute of work; true when the work is over.
    bool repair_tick();
};
#pragma pack(pop)

static_assert(sizeof(component_record) == 52);
static_assert(offsetof(component_record, state) == 4);
static_assert(offsetof(component_record, condition) == 6);
static_assert(offsetof(component_record, repair_from) == 7);
static_assert(offsetof(component_record, repair_target) == 8);
static_assert(offsetof(component_record, leg_start) == 9);
static_assert(offsetof(component_record, remaining) == 10);
static_assert(offsetof(component_record, leg_total) == 12);
static_assert(offsetof(component_record, repair_kind) == 14);
static_assert(offsetof(component_record, index) == 16);
static_assert(offsetof(component_record, type) == 18);
static_assert(offsetof(component_record, location) == 20);
static_assert(offsetof(component_record, location_id) == 24);
static_assert(offsetof(component_record, power_level) == 26);
static_assert(offsetof(component_record, resume_repair) == 30);
static_assert(offsetof(component_record, parts_needed) == 31);
static_assert(offsetof(component_record, spare) == 51);
