#pragma once
// The collision response: what a hit found by the region pass does to the
// objects. Each reads `crash_contact` as the test that found the hit left it.
#include <cstdint>

struct dynamic;
struct object_core;

// Body against body (pair kind 0).
void crash_body_body(dynamic& a, dynamic& b);
// Two objects approaching the same target were found close: the smaller
// steps aside.
void crash_formation_spacing(dynamic& a, dynamic& b);
// A weapon or shot strikes a body.
void crash_impact(dynamic& body, object_core& striker);
// A weapon hit: it ends at the contact point, damaging `target` when given.
void crash_weapon_detonate(dynamic& weapon, dynamic* target);
// Shot S found X (a full object) nearest on its path this tick.
void crash_shot_response(dynamic& x, object_core& shot, int32_t tick_ms);
