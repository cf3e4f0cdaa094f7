#pragma once
// Contact with a planet surface: the motion step hands craft to
// `ground_contact`, people to `person_ground_contact`, naval and floating
// objects to `water_step` and people in the water to `person_swim_step`.
// Sea level is z = 0; the terrain height is negative under water. All four
// work on the steering block's working position (`steer_block.position`).
#include <cstdint>

#include "core/core.h"

struct dynamic;

// How far the world has settled after a launch from a station or a restart,
// 0..1: the world tick raises it by 0.01 a tick. While it is below 1 the
// waves barely rock ships and floating heights blend towards the hull's
// bottom, so objects put down at once do not jump.
extern float surface_settle;
// The two wave clocks (ms): the first runs with the world tick, the second
// a sixteenth faster, so the two rocking axes drift apart. Both wrap at
// 6,553,500 ms, where the waves of every hull repeat.
extern int32_t wave_clock[2];
// One world tick of the settling and the wave clocks.
void surface_tick(int32_t tick_ms);
// A launch from a station or a restart: the surface settles again.
void surface_settle_restart();

// Craft on a planet surface: map presence, lift by forward speed and the
// ceiling push, touch-down with its bounce or impact damage, landing,
// taking off and alignment with the ground.
void ground_contact(dynamic& object, int32_t ms);
// Floating, listing, sinking and the seabed; the waves rock ships.
void water_step(dynamic& object, int32_t ms);
// People on a planet surface: falling, touch-down, thin air, standing.
void person_ground_contact(dynamic& object, float seconds);
// People in the water: swimming, floating, the seabed, breath.
void person_swim_step(dynamic& object, int32_t ms);
// Uses up air (`percent` of a world tick's worth; 100 under water); without
// air the person chokes, losing 1 health every 300 ms, and dies of it.
void breathe(dynamic& object, int32_t ms, int percent);
// The ground's unit normal at (x, y) of the object's region from the
// terrain heights around it; (0, 0, 1) where the terrain knows none.
vec3d terrain_normal(const dynamic& object, double x, double y);
