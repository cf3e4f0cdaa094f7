#pragma once
// Evasive jinks of fighters under fire, and where a shot meets a moving
// target.
#include "core/core.h"

struct dynamic;

// An active fighter (class type 22) not already jinking, not halting or
// landing, starts a jink of 500-1499 ms of a kind 1-10 when the jink switch
// is on (`dynamics_import.jink_switch`; the multiplayer program has none).
void start_jink(dynamic& object);

// The time (seconds) a shot at `speed` from `shooter` takes to meet a
// target at `target` moving at `target_velocity`, and with `point` where it
// meets; false when the shot is not faster than the target.
bool intercept_time(vec3d* point, double& time, const vec3d& target, const vec3d& target_velocity,
                    const vec3d& shooter, double speed);
