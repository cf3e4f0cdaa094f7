#pragma once
// The navigation reference: the object a navigating object steers at (its
// target, or the jump point of the first leg of a route when the goal lies
// in another region, or a planet's entry object when it lies on a surface
// below), cached in `route_gate`; the point to fly to; and the script ids.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct object_core;

// The object to steer at (also kept in `route_gate`), or null. A crew person
// sent to another region is stopped and marked for evacuation instead.
object_core* nav_reference(dynamic& object);
// The point to steer to: the reference (or the object itself) at its keyed
// record's position, a person's eye, or, with `raise`, a ground structure's
// point a tenth of its height up.
vec3d nav_goal_position(dynamic& object, bool raise);
// The ids `dynamic::script_id` reads.
void set_script_ids(dynamic& object, int16_t first, int16_t second);
