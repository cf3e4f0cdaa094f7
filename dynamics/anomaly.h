#pragma once
// Hyperspace anomalies: the record a jump flies through, kept per region
// (newest first, owned blocks chained through `next`), its points on the
// jump line, and the tick that counts its carry and frees it once its object
// came out. The jump sequence that drives the steps is `transit_step`
// (dynamics/jump_transit.cpp).
#include <cstdint>

#include "core/core.h"
#include "platform/platform.h"

struct dynamic;
struct region;

#pragma pack(push, 1)
struct hyperspace_anomaly {
    platform::handle32 next;
    int16_t number = 0;  // counted from 1 in list order when saved
    int32_t elapsed = 0;   // ms of the carry done
    int32_t duration = 0;  // ms the carry lasts
    int32_t step = 0;      // see anomaly_step
    vec3d entry_point;
    vec3d exit_point;
};
#pragma pack(pop)
static_assert(sizeof(hyperspace_anomaly) == 66);
static_assert(offsetof(hyperspace_anomaly, step) == 14 && offsetof(hyperspace_anomaly, entry_point) == 18);

// The steps of a jump; they only move forward.
enum anomaly_step : int32_t {
    anomaly_slow_down = 0,
    anomaly_align = 1,
    anomaly_shimmer_out = 2,
    anomaly_carry = 3,
    anomaly_exit = 4,
    anomaly_shimmer_in = 5,
    anomaly_done = 6,
};

// The record a handle names, or null (none, freed, or too small a block).
hyperspace_anomaly* anomaly_resolve(platform::handle32 h);

// A new anomaly at the head of the region's list: step 0, `duration` ms of
// carry. A failed allocation is fatal.
platform::handle32 Anomaly_create(region& r, int32_t duration);
// A new anomaly in the object's region that becomes its `transit` (the jump
// key, a network copy told to jump); nothing without a region.
void anomaly_create(dynamic& object, int32_t duration);
// The carry time of a jump: rating x 100 / e', e' the engine efficiency
// scaled by the tow's speed percent, at least 25.
int32_t anomaly_duration(int32_t hyperdrive_rating, int engine_efficiency, int towing_speed_percent);

// start + direction x 5 x the object's radius.
vec3d anomaly_entry_point(const vec3d& start, const vec3d& direction, const dynamic& object);
// Fills the entry and exit points on the line from the object to its goal
// (the goal's own exit point while the goal is itself past step 0 of a
// jump); nothing once past step 0.
void anomaly_set_points(hyperspace_anomaly& anomaly, dynamic& object);

// One world tick of the region's anomalies: the carry time of those in step
// 3 (step 4 at the duration), then those done are unlinked, their objects
// let go (the drive starts to recharge) and freed.
void Anomaly_update(region& r, int32_t tick_ms);
