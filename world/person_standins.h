#pragma once
// The on-foot values of a person that the object record has no field for
// live in one side table here (`person_state`), keyed by the object's
// handle; what the person carries and holds is its item manager's
// (ai/item_manager.h).
#include <cstdint>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

struct dynamic;
struct object_core;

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
