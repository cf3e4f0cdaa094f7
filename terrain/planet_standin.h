#pragma once
// Stand-ins for the space-view planet drawing until the planet engine lands:
// a planet object is drawn as a sphere of its radius in one flat colour, lit
// from the sun's side on the CPU, so the region's planet can be seen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/core.h"

struct object_core;
struct region;
struct obj_transform;

// What the scene hands the stand-in before its location pass: the point the
// frame's coordinates are relative to and the sun's direction (unit, world
// axes). The real planet drawing takes both from the scene itself.
extern vec3d planet_draw_origin;
extern vec3d planet_draw_sun;
// The sphere's colour (RGB).
inline constexpr uint32_t planet_standin_colour = 0x5A7896;

// Draws the planet object at mesh level `mesh` (0 the coarsest; `near`
// the near-mesh path). The stand-in draws one sphere whatever the level.
void planet_draw(const object_core& planet, int mesh, bool near);
// What the scene asked of the stand-in, for tests: when set, every
// `planet_draw` appends its planet, mesh level and near flag.
struct planet_draw_call {
    const object_core* planet;
    int mesh;
    bool near;
};
extern std::vector<planet_draw_call>* planet_draw_calls;
// The depth of the planet's nearest visible surface point in the camera
// frame, -1 when unknown (always, until the planet meshes land).
float planet_near_depth(const object_core& planet, int level, const obj_transform& camera);
// The triangles the stand-in sphere is made of (tests).
int planet_standin_triangles();
