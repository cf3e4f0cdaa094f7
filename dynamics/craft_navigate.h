#pragma once
// The craft navigation step: once a tick every navigating craft, station or
// vehicle turns its order and navigation state into one steering goal (the
// route gate of a pending leg, its target, its leader, its waypoint or its
// path point), measures the distance to it, switches state when a leg is
// done and hands over to the arrival step, the throttle step and the
// steering step. Also the arrival step with the waypoint orders and the
// waypoint stepping, the descent onto a planet, and the throttle step.
#include <cstdint>

struct dynamic;
struct object_core;
struct waypoint_set;

// One navigation tick of `dt` milliseconds.
void craft_navigate(dynamic& object, int32_t dt);

// What the order was for, at `reference` (the target, or the route gate
// when that is what the craft flew at): dock, pass a jump point, leave the
// region, pick up, deliver a tow.
void arrive(dynamic& object, object_core* reference);
// The current waypoint's order: 0 stay here, 1 go on, 2 done here.
int waypoint_action(dynamic& object, waypoint_set& set);
// Moves the set on: 0 the list has ended, 1 it came round to `start`, 2 it
// moved on to another waypoint (whose object becomes the target).
int next_waypoint(dynamic& object, waypoint_set*& set, int start);
// Down onto the surface below `planet` when it is near enough: 1 when the
// object went down into the planet's surface region (or vanished, leaving),
// else 0.
int enter_planet(dynamic& object, object_core* planet, int32_t distance, waypoint_set* set);
// A player craft remembers where it comes out when it climbs from `planet`:
// beside the planet on the side where the craft went down.
void set_planet_exit_point(dynamic& object, const object_core& planet);

// The throttle step of a craft flying at `goal` (or nothing) at
// `goal_distance`: full speed far away, easing to its cruise speed (or a
// little above the goal's speed) as it closes in, slower near the ground.
// It sets the speed change the next motion step applies.
void hyperspace_jump(dynamic& object, object_core* goal, int32_t dt);

// The diagnostics menu's gun-tracking switch: while set, navigation never
// asks the guns to fire.
extern uint8_t disable_gun_tracking;
// The diagnostics menu's missile- and turret-tracking switches: flipped by
// the menu; the guided-missile and turret steering will read them.
extern uint8_t disable_missile_tracking, disable_turret_tracking;
