#pragma once
// Hits, deaths and scores: what the damage model, the destruction of objects
// and the scoring need beyond the object record.
//
// `damage_import` names the operations of the player's command state (drones,
// components, craft losses, kill counts; they start as the command state's
// own) and the effects of the subsystems above (screen flashes, radio, the
// view target, pod launches, the model break-up), filled at start-up. Each
// entry is skipped while null, except where its comment gives the answer of
// a null entry.
#include <cstdint>
#include "dynamics/blasts.h"
#include "dynamics/explosions.h"

struct dynamic;
struct object_core;
struct craft_record;
class zrModel;

// The command state's own operations: what the entries of `damage_import`
// below start as. Each does nothing while there is no command state.
namespace command_state {
// Drone `drone` (0..15) takes `amount`; at the end of its condition its
// status becomes 3 (destroyed).
void damage_drone(int drone, int amount);
// Component `index` (0..736: the carrier's 65, then the fighters', support
// craft's and ground vehicles' records) takes `amount` (1..100).
void damage_component(int index, int amount);
// Fighter losses by fighter index (owner slot - 1): the pilot ejected, the
// escape pod is lost, the fighter is lost; support craft and ground vehicles
// lost by record index.
void fc_shot_down(int fighter);
void fc_pod_lost(int fighter);
void fc_destroyed(int fighter);
void sc_destroyed(int craft);
void oc_destroyed(int vehicle);
// The kill counter of the pilot in personnel slot `slot` rises.
void credit_kill(int slot);
}  // namespace command_state

bool orbital_strike_running();  // dynamics/orbital_strike.cpp

struct damage_imports {
    // --- the command state (tests put recorders here) ---
    void (*damage_drone)(int drone, int amount) = command_state::damage_drone;
    void (*damage_component)(int index, int amount) = command_state::damage_component;
    void (*fc_shot_down)(int fighter) = command_state::fc_shot_down;
    void (*fc_pod_lost)(int fighter) = command_state::fc_pod_lost;
    void (*fc_destroyed)(int fighter) = command_state::fc_destroyed;
    void (*sc_destroyed)(int craft) = command_state::sc_destroyed;
    void (*oc_destroyed)(int vehicle) = command_state::oc_destroyed;
    void (*credit_kill)(int slot) = command_state::credit_kill;

    // --- effects of the subsystems above ---
    // Full-screen flash of `kind` (0 blue, 1 white, 2 cyan-white, 3 amber).
    void (*screen_flash)(int kind) = nullptr;
    // Full-screen red flash fading over `ms`.
    void (*red_flash)(float ms) = nullptr;
    // The cockpit's view mode (31: the guided-weapon camera); null: 0.
    int (*view_mode)() = nullptr;
    // The view follows `object` (the player's craft or body was lost).
    void (*set_view_target)(dynamic* object) = nullptr;
    // The radar contact of the object is refreshed (its colour).
    void (*radar_contact_refresh)(dynamic* object) = nullptr;
    // A pilot of the player's craft in `slot` radios the text.
    void (*pilot_radio)(int slot, const char* text) = nullptr;
    // The tactical map is left when open.
    void (*tacops_leave)() = nullptr;
    // The guided-weapon sequence runs (no wreck fires meanwhile): the
    // orbital strike's own unless a caller replaces it.
    bool (*guided_weapon_running)() = orbital_strike_running;
    // A person's death animation has played to its end; null: no.
    bool (*death_finished)(dynamic* person) = nullptr;
    // Launches a pod from `victim` (kind 10 cargo pod, 13 pod, 6 escape pod;
    // pod tag `index`; model name or null): the new object, or null when the
    // launch failed. Null: every launch fails.
    dynamic* (*launch_pod)(dynamic& victim, int kind, int index, const char* model) = nullptr;
    // The model breaks apart at `speed` (0: the model's own) under `gravity`.
    void (*model_breakup)(zrModel* model, float speed, float gravity) = model_breakup_start;
    // Fire particles are attached to the model of the wreck.
    void (*wreck_fire)(dynamic* wreck) = nullptr;
};

extern damage_imports damage_import;

// Kills an active object (see `dynamic::destroy`); objects that are not full
// dynamics (statics) are only credited and marked, they do not explode.
void object_destroy(object_core& victim, dynamic* killer, bool drop, const char* reason);

// A hit on any object: full dynamics take `dynamic::damage`, other objects
// lose hit points (a class-list flag 0x1000000 makes them immune).
void object_hit(object_core* object, int32_t amount, object_core* attacker, const char* attacker_text,
                bool bypass_shields, bool body_hit);

// The player's damage cues (voices for the object the player controls) and
// the craft record's shield display.
void craft_damage_cues(dynamic& object, int old_armour_condition, int old_condition, int32_t old_shield,
                       int new_armour_condition);

// The explosions the destruction played (tests read it): how many, and the
// last definition's name.
struct effect_standin_calls {
    int explosions = 0;
    const char* last_explosion = nullptr;
};
extern effect_standin_calls effect_calls;
