#pragma once
// The collision response: what a hit found by the region pass does to the
// objects. Each reads `crash_contact` as the test that found the hit left it.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct object_core;

// The velocity exchange of two bodies meeting at `contact`, `b_position`
// being B's centre; writes the new velocities of the objects not kept,
// limited to their class's maximum speed.
void crash_impulse(const vec3d& contact, const vec3d& b_position, const vec3d& a_velocity, const vec3d& b_velocity,
                   object_core& a, object_core& b, float a_size, float b_size, float restitution, bool flat,
                   bool keep_a, bool keep_b);
// A weapon or shot strikes a body.
void crash_impact(dynamic& body, object_core& striker);
// The spin an impact gives a small free body.
void crash_impact_spin(dynamic& body, int other_size, const vec3d& relative_velocity);
// Body against body: exchange, damage by impact (unless exempt), grace.
void crash_ship_ship(dynamic& a, dynamic& b, bool with_damage, bool keep_a, bool keep_b);
// Body against body (pair kind 0).
void crash_body_body(dynamic& a, dynamic& b);
// Body against a piece of asteroid-field debris (the debris keeps its way).
void crash_ship_debris(dynamic& body, object_core& debris);
// Two objects approaching the same target were found close: the smaller
// steps aside.
void crash_formation_spacing(dynamic& a, dynamic& b);
// A weapon hit: it ends at the contact point, damaging `target` when given.
void crash_weapon_detonate(dynamic& weapon, dynamic* target);
// Shot S found X (a full object) nearest on its path this tick.
void crash_shot_response(dynamic& x, object_core& shot, int32_t tick_ms);
// The shot's own damage and the end of its flight.
void crash_shot_hit(dynamic& x, object_core& shot);
