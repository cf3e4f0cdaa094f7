#pragma once
// The carrier's small craft between flights: 16 fighters (FC), 16 shuttles
// (SC), 16 ground vehicles (OC) and 16 drones, kept in fixed arrays of
// GAMER_CLASS. Their layouts are part of the player-state file.
#include <cstddef>
#include <cstdint>

#include "player/component.h"

// Craft status codes.
enum : int16_t {
    craft_destroyed = 3,
    craft_ready = 6,
    craft_readying = 7,
    craft_engineering = 8,
    craft_offline = 9,
    craft_deployed = 10,
    craft_pod = 13,
    craft_deployed_b = 14,
    craft_destroyed_b = 15,
    craft_stolen = 16,
};

constexpr int craft_status_count = 17;
// The name of each status code (literal texts, not looked up); null outside.
extern const char* const craft_status_names[craft_status_count];
const char* craft_status_name(int status);

constexpr int16_t empty_item = 9999;
constexpr int16_t mission_unassigned = 0x7FFF;

#pragma pack(push, 1)
struct fc_record {
    int32_t reserved;
    int16_t index;
    component_record components[16];  // indices 65 + 16 x index + slot
    int16_t weapons[10];
    int16_t status;
    int16_t reactor_charge;
    int16_t readying_left;
    uint8_t config_a;
    uint8_t config_b;  // 12: never re-armed from its loadout
    int16_t mission;   // loadout row 0..9, mission_unassigned
    int16_t spare;

    void init(int index);
    bool is_aboard() const;
    bool is_intact() const;
    // Judges readying again with `time` (15 or more) minutes of work: under
    // repair (8), unable to ready (9) or readying (7); the combat officer of
    // the command state tells each new status once.
    void set_readiness(int time);
    const char* mission_name() const;
    // mission = n and the ten weapons of LOADOUTS row n (a missing row leaves the weapons).
    void set_loadout(int n);
    // Empty weapon slots take the item of the same slot of the mission's row.
    void fill_loadout();
};

struct sc_record {
    int16_t index;
    component_record components[12];  // indices 321 + 12 x index + slot
    int16_t status;
    uint8_t hull;
    int16_t mission;
    int16_t cargo[462];
    int16_t energy;
    uint8_t drone;  // drone carried, 99 none
    uint8_t oc;     // OC carried, 99 none
    uint8_t reserved[2];

    void init(int index);
    const char* status_name() const { return craft_status_name(status); }
    bool is_aboard() const;
    bool is_usable() const;
};

struct oc_record {
    int16_t index;
    component_record components[14];  // indices 513 + 14 x index + slot
    int16_t status;
    uint8_t hull;
    int16_t mission;
    int16_t cargo[462];
    int16_t energy;
    int16_t weapons[10];
    int16_t site;  // place where it was put down

    void init(int index);
    const char* status_name() const { return craft_status_name(status); }
    bool is_aboard() const;
    bool is_usable() const;
};

struct drone_record {
    int16_t status;
    uint8_t condition;
    int16_t items[10];
    int16_t counts[10];
    int16_t site;  // 0 none

    void init();
    const char* status_name() const { return craft_status_name(status); }
    bool is_aboard() const;
    // "FULL" above 999 units, else "<n>% FULL"; one shared buffer that the
    // next call overwrites.
    const char* fill_text() const;
    // One game minute of collecting at the site, then condition recovery.
    void collect();
};
#pragma pack(pop)

// The weights of the collectable items 42.. (the first weight stands for
// item 42), ended by -1.
extern const float drone_yield_weights[54];

static_assert(sizeof(fc_record) == 870);
static_assert(offsetof(fc_record, index) == 4);
static_assert(offsetof(fc_record, components) == 6);
static_assert(offsetof(fc_record, weapons) == 838);
static_assert(offsetof(fc_record, status) == 858);
static_assert(offsetof(fc_record, reactor_charge) == 860);
static_assert(offsetof(fc_record, readying_left) == 862);
static_assert(offsetof(fc_record, config_a) == 864);
static_assert(offsetof(fc_record, config_b) == 865);
static_assert(offsetof(fc_record, mission) == 866);
static_assert(offsetof(fc_record, spare) == 868);

static_assert(sizeof(sc_record) == 1561);
static_assert(offsetof(sc_record, components) == 2);
static_assert(offsetof(sc_record, status) == 626);
static_assert(offsetof(sc_record, hull) == 628);
static_assert(offsetof(sc_record, mission) == 629);
static_assert(offsetof(sc_record, cargo) == 631);
static_assert(offsetof(sc_record, energy) == 1555);
static_assert(offsetof(sc_record, drone) == 1557);
static_assert(offsetof(sc_record, oc) == 1558);
static_assert(offsetof(sc_record, reserved) == 1559);

static_assert(sizeof(oc_record) == 1683);
static_assert(offsetof(oc_record, components) == 2);
static_assert(offsetof(oc_record, status) == 730);
static_assert(offsetof(oc_record, hull) == 732);
static_assert(offsetof(oc_record, mission) == 733);
static_assert(offsetof(oc_record, cargo) == 735);
static_assert(offsetof(oc_record, energy) == 1659);
static_assert(offsetof(oc_record, weapons) == 1661);
static_assert(offsetof(oc_record, site) == 1681);

static_assert(sizeof(drone_record) == 45);
static_assert(offsetof(drone_record, condition) == 2);
static_assert(offsetof(drone_record, items) == 3);
static_assert(offsetof(drone_record, counts) == 23);
static_assert(offsetof(drone_record, site) == 43);
