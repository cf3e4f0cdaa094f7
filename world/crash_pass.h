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
