#pragma once
// Stand-ins for the operations of a person on foot and its item manager that
// the on-foot keys call, until the on-foot issues land (their operations
// replace these here). Each operation records its call through
// `standin_record` with its name and arguments ("select_item 3") and keeps
// the little state the keys read back, so a second press sees what the first
// one did. The on-foot values of a person that the object record has no
// field for live in one side table here (`person_state`).
#include <cstdint>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

struct dynamic;
struct object_core;

// What the on-foot keys, the HUD and the person messages still read of a
// person's items: the carried mask, the item in hand and its rounds. They
// move to the person's `zrItemMgr` (ai/item_manager.h) with the on-foot
// people; until then this record stands in for it.
class foot_items_standin {
public:
    // Item ids 0..63.
    bool has_item(int item) const { return item >= 0 && item < 64 && (carried >> item) & 1; }
    int current_item() const { return in_hand; }
    bool item_ready(int item) const { return has_item(item) && ready; }
    void next_fire_mode();

    // The counts of the gear items (rows 290 to 334 of the item table); 0
    // for any other row.
    int item_count(int item) const { return is_gear(item) ? gear[item - gear_first] : 0; }
    void set_item_count(int item, int count) {
        if (is_gear(item)) gear[item - gear_first] = int16_t(count);
    }
    static constexpr int gear_first = 290, gear_last = 334;
    static bool is_gear(int item) { return item >= gear_first && item <= gear_last; }

    // The on-foot items 0..36 (the item in hand's numbering): the state of
    // each (its fire mode less one), and the rounds loaded and magazines
    // left per item and state; 0 outside.
    static constexpr int hand_items = 37, item_states = 4;
    int item_state(int item) const { return in_range(item, 0) ? states[item] : 0; }
    int item_count(int item, int state) const { return in_range(item, state) ? rounds[item][state] : 0; }
    int magazines_left(int item, int state) const { return in_range(item, state) ? magazines[item][state] : 0; }
    void set_item_state(int item, int state) {
        if (in_range(item, state)) states[item] = uint8_t(state);
    }
    void set_ammunition(int item, int state, int loaded, int left) {
        if (!in_range(item, state)) return;
        rounds[item][state] = int16_t(loaded);
        magazines[item][state] = int16_t(left);
    }
    static bool in_range(int item, int state) {
        return item >= 0 && item < hand_items && state >= 0 && state < item_states;
    }

    // Posture (0 stand, 1 crouch, 2 prone, 3 jump, 4 float, 5 swim, 6 dead,
    // 7 fly, 8 prone dive) and movement (0 idle, 1 walk, 2 walk left, 3 walk
    // right, 4 walk back, 5 run, 6 run back, 7 dead); -1 until first set.
    int getPosture() const { return posture; }
    int getMotion() const { return movement; }
    // Nothing once dead (6) or when unchanged; dead also sets movement 7.
    // The animation index is chosen by the animation code: 0 here.
    int set_posture(int p);
    int set_movement(int m);
    // Draws `item` into the hand (-1 holsters): the draw (2) or holster (1)
    // motion starts; the same item again changes nothing.
    bool select_item(int item);

    uint64_t carried = 0;  // bit n: item n is carried
    int in_hand = -1;      // -1 none
    bool ready = true;
    int posture = -1;
    int movement = -1;
    // 0 idle sway, 1 holstering, 2 drawing, 4 recoil, 5-7 reload phases.
    int weapon_motion = 0;
    int16_t gear[gear_last - gear_first + 1] = {};
    uint8_t states[hand_items] = {};
    int16_t rounds[hand_items][item_states] = {};
    int16_t magazines[hand_items][item_states] = {};
};

// The on-foot values of a person that the object record has no field for,
// one set per person. Those it has are its own fields: the DIE display is
// `foot_view_mode` 1 (2 once the death animation started), the run lock
// `foot_value_1586` (highlights the status text), the item armed for a throw
// `item_selection` (-1 none) with its fuse left `fuse_time` (ms), the
// jet-pack mode `exertion` (0 off, 1 flying, 3 flying at double thrust) and
// fuel `stamina` (ms, full at 60,000), the jet-pack effect `foot_flag_1656`,
// the footstep countdown `footstep_timer` (ms) and foot `footstep_value`, the
// station visit `station_service_ms`.
struct person_foot_state {
    uint8_t person_radar_step = 0;     // 0..3
    uint8_t person_display_level = 0;  // 0..3
    foot_items_standin items;
    // A person made without one carries nothing and aims nothing.
    bool has_item_manager = true;
    // What the HUD shows of the person: the status text of the last action
    // ("WALK", "FLY ASCEND TURN LEFT"), the armour and medical bytes, the
    // object the weapon locks on and the lock's countdown (ms).
    std::string movement_text;
    uint8_t armour_byte = 0;
    uint8_t medical_byte = 0;
    platform::handle32 lock_object;
    int lock_countdown_ms = 0;
    // The mouse steers the body (the turn cursor shows while it is set).
    bool mouse_turn_active = false;
    // The gait: 0 forward, 1 left, 2 back, 3 right, 4 running forward, 6
    // running back, 255 stopped.
    uint8_t walk_direction = 255;
    // The sidestep velocity of this frame, added to the velocity at the end
    // of the control step.
    vec3d impulse;
    // Exertion not yet counted as fatigue, and the fatigue it does not
    // recover below (the floor + 1). Leaving a craft is to set the player's
    // from his crew record; until that exit is built it stays 0.
    int fatigue_accumulator = 0;
    uint8_t fatigue_floor = 0;
};

// The person's state, made on first use (keyed by the object's handle, so a
// reused record starts afresh).
person_foot_state& person_state(const dynamic& person);

// The person's inventory from a kit (`fp_init_inventory` with the kit flag
// set): one of each gear item whose bit the two masks set (items 290 to 321
// in the first, 322 on in the second).
void fp_init_inventory_kit(dynamic& person, uint32_t mask_low, uint32_t mask_high);
// The two gear masks of what the person carries (a count not 0).
void fp_gear_masks(const dynamic& person, uint32_t& mask_low, uint32_t& mask_high);

// The designation timer of an object (ms; the designate keys and the
// designator set 300000). The object record has no field for it yet, so it
// is kept here by the object's handle; 0 for an object never designated.
void designation_timer_set(const object_core& object, int ms);
int designation_timer_of(const object_core& object);
// Runs every designation down by a world tick's ms; a timer that reaches 0
// is forgotten, so the tag box and the tagged markers go with it.
void designation_timers_step(int ms);

// Forget every person's state and designation (tests and a new run).
void person_standins_reset();
