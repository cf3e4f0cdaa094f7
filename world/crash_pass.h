#pragma once
// The region's collision pass, run once per world tick after its objects and
// shots moved (see world/crash_pass.cpp).
#include <cstdint>

struct region;

// Finds what touched during the tick (body against body, weapon against
// body and mine, the region's shots against objects) and hands each hit to
// the collision response. Nothing while `disable_collision_detect` is set.
void crash_region_pass(region& r);
// The pass finds its pairs through a sweep over the objects' tick boxes (on)
// or by testing every pair (off, for comparison); both visit the same pairs
// in the same order.
extern bool crash_broad_phase;
// Whether the shot scan, with the broad phase on, looks only at the objects
// whose box meets a shot's path (off: every object for every shot, the
// form benchmarks compare with); on by default.
extern bool crash_shot_broad_phase;
// Whether the pass takes each object's handle from the list walk and reads
// only the timers of idle beam mounts and turrets (off: a handle lookup per
// pair and every entry read whole, the form benchmarks compare with); the
// same pairs, hits and order either way; on by default.
extern bool crash_pass_lean;

// What the collision passes of the last world tick did: the pairs they
// looked at and the full tests made of those that passed the skip rules.
// The tick clears them before its regions run.
struct crash_tick_counters {
    int32_t tests = 0;
    int32_t pairs = 0;
};
extern crash_tick_counters crash_counters;
