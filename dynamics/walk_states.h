// The walking states 18-24 of the navigation step, shared by craft and by
// people on foot.
#pragma once

#include <cstdint>

struct dynamic;

// One call of `dt` milliseconds in walking state `state`: the walking speed
// and velocity along the forward axis, and the turn about the up axis.
void walk_state_step(dynamic& object, int state, int32_t dt);
