#pragma once
// The motion of objects in the world tick: the craft and person motion steps
// that integrate velocity into the working position, the commit of the
// working position, the motion helpers that navigation and flight control
// call, and the efficiencies turning and firing scale by.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct object_core;

// Motion of a non-person object for one update (thrust along the heading,
// ground and deck contact, velocity alignment). Leaves `speed` = |velocity|
// and bit 0x10 of `event_bits` set.
void craft_motion_step(dynamic& object, int32_t ms);
void person_motion_step(dynamic& object, int32_t ms);
// `tick_start` and the position take the working position; a turned
// transform is orthonormalised again.
void commit_motion(dynamic& object);
// Turns the object or shot about its `tumble_axis` by its `tumble_rate`
// (turn units a second) over dt ms, keeping its origin; returns the turn.
int32_t tumble_turn(object_core& object, int32_t dt);
// Position and transform origin, and the object's radar entry. In the
// multiplayer program also the motion sample: a locally mastered object (or
// one in a transit) records where it is and sets `stamp`; a copy mastered
// elsewhere spins and corrects its orientation towards its master's.
void update_position(dynamic& object, const vec3d& position);
// The multiplayer part of `update_position` alone.
void net_motion_sample(dynamic& object, const vec3d& position);
// A copy's orientation received from its master (forward and lateral
// axes): the spin measured between the last two received orientations and
// the correction from the copy's own, spread over the next interval.
void net_motion_target(dynamic& object, const vec3d& forward, const vec3d& lateral);
// Unit columns again: c0, c1, c2 = c0 x c1, c1 = c2 x c0; clears the flag.
void obj_transform_orthonormalize(obj_transform& t);
vec3d vec3d_divide(const vec3d& v, float s);
// Navigation's damping of a reverse drift.
void damp_reverse(dynamic& object, int ms);
// The AI's bank into a turn, the player's roll levelling, evasive jinks.
void bank_into_turn(dynamic& object, int ms);
void roll_level(dynamic& object, int ms);
void jink(dynamic& object, float dt);
// Objects near a planetary body are drawn in, held off or set outside, by
// the world tick's length.
void planet_proximity(dynamic& object, int32_t tick_ms);
// A landed flyer on a planet surface rises off the ground: up two radii and
// forward one a second for 4 s, FOLLOW; a player craft starts its engines
// in VTOL.
void lift_off(dynamic& object);
// The point a craft flies to after a pass: 4-7 reach lengths ahead of the
// reference point, turned about the object's heading at random; on a
// surface on the ground (vehicles) or at least 45.72 above it (flyers).
void pick_break_point(dynamic& object);
// 0-100; the player's craft read the command state (full until the vessel
// systems give them).
int engine_efficiency(const dynamic& object);
int gun_efficiency(const dynamic& object);
// 25-100: the tug's share of the radii along its tow chain.
int towing_speed_percent(const dynamic& object);
bool is_towed(const dynamic& object);
bool is_off_ground(const dynamic& object);
