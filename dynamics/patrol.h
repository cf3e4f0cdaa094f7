#pragma once
// What a craft on a free patrol visits: in space the region's navigation
// locations in a shuffled order (`patrol_objects`), on a planet surface a
// random route of a few points around where it stands (`path_points`).
#include <cstddef>
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct object_core;

#pragma pack(push, 1)
// One point of a path or avoidance list.
struct path_point {
    vec3d position;     // z is the altitude on a planet surface
    int32_t key = -1;   // script key signalled when reached; negative for none
    uint8_t kind = 0;   // 0 plain, 1 landing point, 2 reach kind 0
};
#pragma pack(pop)
static_assert(sizeof(path_point) == 29 && offsetof(path_point, key) == 24);

// Appends a point to the path list (its storage doubles as it fills);
// returns the new count.
int add_path_point(dynamic& object, const vec3d& position, int32_t key, uint8_t kind);
// Appends an avoidance point (kind 0).
void add_avoid_point(dynamic& object, const vec3d& position, int32_t key);
// Frees the path points (count and cursor 0).
void clear_path_points(dynamic& object);
// Frees the avoidance points (count and cursor 0); an AVOID FOLLOW
// manoeuvre falls back to FOLLOW.
void clear_avoid_points(dynamic& object);
// Frees the path points and the patrol objects (counts and cursors 0).
void clear_all_path_points(dynamic& object);
// Fills `patrol_objects` with the static objects of the region's navigation
// locations (kinds 4, 5, 6, 8, 9, 11), shuffled by eight random swaps; the
// cursor at 0.
void make_patrol_list(dynamic& object);
// The path point at the cursor, building a random path of 5 to 10 points
// first when the object has none; (0, 0, 0) in space.
vec3d make_patrol_path(dynamic& object);

// The patrol step of orders PATROL, LAY, SWEEP and SAR, every tick: the
// stops of `patrol_objects` in turn (a wait at each, a mine laid under
// LAY), the region hops of `patrol_regions`, and under SWEEP the hunt for
// the nearest object of the swept class type.
void follow_patrol(dynamic& object);
// The mine a LAY patrol leaves at a stop (the carrier launches one of its
// mine stores); the mine, or null.
object_core* patrol_lay_mine(dynamic& object);
