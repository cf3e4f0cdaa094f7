#pragma once
// Putting objects down on a planet surface: on the ground or a structure at
// a point, and inside a named map zone of the terrain (mission scripts).
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct region;

// On a planet surface only: the object stands at (x, y) on the structure
// whose model holds the point (attached to it), else on the ground; a point
// under the sea puts it afloat at z 0. It faces the world point (1000, 0, 0).
void place_on_ground(dynamic& object, double x, double y);
// Places the object in map zone `zone` of the planet of `surface`, offset
// (x, y) in the zone, `altitude_feet` up, facing `heading` (65,536 a turn),
// stopped. A flying class above the ground holds that altitude and hunts
// along a random patrol path; anything else stands on the ground. An
// unknown zone or planet leaves it where it was.
// The world point at offset (x, y) inside the map zone at grid (grid_x,
// grid_y) of a planet of half extent `half_extent` (tiles of 204,800), `z` up.
vec3d mzone_point(int grid_x, int grid_y, double half_extent, double x, double y, double z);
void place_in_mzone(dynamic& object, const region* surface, const char* zone, double x, double y, float altitude_feet,
                    int32_t heading);
