#pragma once
// The object factory: the one place where objects come into being while the
// world runs. A launch names a kind (below), a launcher and the hardpoint to
// use; the factory checks that the launcher has that hardpoint, creates a
// shot (an `object_core` alone) or a full `dynamic`, places it at the
// hardpoint in the launcher's frame, gives it its velocity, lifetime and
// target, links it into the region and plays the launch's sounds and
// messages. Every impossible launch gives null and changes nothing beyond the
// refire time kinds 1 and 15-18 add first.
#include <cstdint>

#include "platform/platform.h"

struct dynamic;
struct object_core;
struct region;
struct vec3d;

enum launch_kind : int {
    launch_gunfire = 1,          // shot from weapon mount `index` (none for a beam)
    launch_turret_ahead = 2,     // shot from turret `index` along the launcher's first axis
    launch_turret_aimed = 3,     // shot from turret `index` at the target
    launch_missile = 4,          // object of type `value` from tube `index`
    launch_from_bay = 5,         // the craft of bay entry `index`
    launch_escape_pod = 6,       // entry `index` of the class's pod list, at pod point `index`
    launch_pod_object = 7,       // object of type `value` at pod point `index` (probes)
    launch_nothing = 8,
    launch_beside_right = 9,     // class of `model` beside the launcher: +x
    launch_beside_left = 10,     // -x
    launch_beside_up = 11,       // +y
    launch_beside_down = 12,     // -y
    launch_cargo_1 = 13,         // "CARGO1" at pod point `index`
    launch_cargo_2 = 14,         // "CARGO2"
    launch_hand_aimed = 15,      // shot of `model` from the held item, aimed by the local player
    launch_hand_shot = 16,       // shot of `model` from the held item
    launch_hand_object = 17,     // grenade or rocket of `model`
    launch_thrown = 18,          // thrown item of `model` (from the eye point without a held item)
};

// Launches an object of `kind` from `launcher` in region `r`. `index` names
// the hardpoint (the muzzle-flash selector for kinds 15-18, 0 none),
// `value` the object type of kinds 4 and 7, `model` the model file whose
// class kinds 9-18 create, `flash_scale` the muzzle flash of kinds 15-18 and
// `person_id` the person a kind 5 or 9-12 person becomes. Returns the shot
// or object, or null.
object_core* launch_object(region* r, int kind, int index, object_core* target, dynamic* launcher, int value,
                           const char* model, float flash_scale, int16_t person_id);

// What the factory needs of the subsystems above it, filled at start-up; a
// null entry does nothing (a radio message then posts nothing).
struct factory_imports {
    // The pilot (the marines) of the player's craft in `slot` radio the text;
    // true when something was posted.
    bool (*pilot_radio_message)(int slot, const char* text) = nullptr;
    bool (*marine_radio_message)(int slot, const char* text) = nullptr;
    // The on-foot player's aim point in the person's frame (kind 15).
    bool (*player_aim_point)(vec3d& point) = nullptr;
    // The launch sound at an object (the sound library's launch slot).
    void (*play_launch)(dynamic* object, const char* name) = nullptr;
    // A sound at an object, at full volume.
    void (*play_at)(dynamic* object, const char* name) = nullptr;
};
extern factory_imports factory_import;
// Start-up's table: the launch sounds through the game's sound.
factory_imports factory_default_imports();

// The missile the HUD's missile view follows (a missile of kind 3, 4 or 10
// the player launched at a target); null none. Read by the HUD.
extern platform::handle32 missile_view_object;

// The pods of a destroyed object (kind 6 escape pod, 13 cargo unit, 10
// object beside it of `model`) at pod point `index`: the object, or null.
// The damage code launches its pods through this.
dynamic* factory_launch_pod(dynamic& victim, int kind, int index, const char* model);
