#pragma once
// The scratch steering block the navigation, steering and motion steps share
// during one object's update, and the steering steps. The steps are
// stand-ins until the steering issue (58) builds them here: they record
// their call and turn nothing.
#include <cstdint>

#include "core/core.h"

struct dynamic;

struct steering_scratch {
    vec3d position;  // the working position, copied from the object at the start of its update
    vec3d goal;
    uint8_t goal_set = 0;
};
extern steering_scratch steer_block;

// One steering step towards the scratch goal over `seconds`.
void steer(dynamic& object, float seconds);
// Turns the object's axis `axis` (a direction of the object) towards `towards`.
void turn_towards(dynamic& object, int mode, const vec3d& towards, int axis, float scale, int at_most);
// The object levels itself (lift-off).
void self_level(dynamic& object);
// One terrain-following step on a planet surface.
void terrain_follow(dynamic& object);
