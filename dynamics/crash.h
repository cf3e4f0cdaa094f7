#pragma once
// Collision detection: the geometric tests every caller shares (object
// against object over one tick, a segment against an object's model, a
// segment against a model group, a ray against one triangle) and the
// contact record they leave for the collision response.
//
// Axes: world vectors have z up; models use other axes. A world vector
// (x, y, z) is the model vector (-y, z, x); a model vector (x, y, z) is the
// world vector (z, -x, y). `crash_to_model` and `crash_to_world` are the only
// conversions used here.
#include <cstdint>

#include "core/core.h"
#include "dynamics/ray_test.h"

struct object_core;
struct dynamic;
struct region;

// What the last successful test found. Responses read it right after the
// test that filled it; nothing else may test in between.
struct crash_contact_record {
    vec3d point;                // world: where the hit happened
    zrVector normal;            // model axes: the face or box side that was hit
    uint8_t hit = 0;            // crash_pair_test: the bounding spheres met
    int face = -1;              // last ray test: face index (a box side: 3 x its triangle), -1 none
    vec3d surface_normal;       // world, unit: left by the surface probe
    int probe_hit = 0;          // 1 when the surface probe hit an object
    int pair_tests = 0;         // diagnostics, only ever grow
    int detailed_tests = 0;
};
extern crash_contact_record crash_contact;

// The collision switch (the diagnostics menu flips it): while set no region
// pass runs; the tests themselves stay available.
extern uint8_t disable_collision_detect;

inline vec3d crash_to_model(const vec3d& w) { return {-w.y, w.z, w.x}; }
inline vec3d crash_to_world(const vec3d& m) { return {m.z, -m.x, m.y}; }

// Two-sided Moller-Trumbore: the segment from `origin` along `direction`
// against one triangle. A determinant within +-0.000001 gives false; `t` is
// in units of `direction`; `u` and `v` stay undivided by the determinant.
bool crash_ray_triangle(const zrVector& origin, const zrVector& direction, const zrVector& v0, const zrVector& v1,
                        const zrVector& v2, float& t, float& u, float& v);

// The mover's tick segment (collision_start to tick_start) against the
// target's collision model placed at `target_position`. `keep_segment`
// tests the segment as it stands (probes, shots); otherwise it is grown by
// the mover's model box (or radius) and a target below radius 1.0 is hit at
// once. On a hit the contact point and normal are filled.
bool crash_segment_test(object_core& target, object_core& mover, const vec3d& target_position, bool keep_segment,
                        bool box_only, float margin);

// Whether a and b touched during the tick. Mode 0 reacts at three times the
// contact distance, 1 at contact of the spheres, 2 only when the models meet
// (the detailed test); `same_target` widens the reach fourfold.
bool crash_pair_test(object_core& a, object_core& b, int mode, bool same_target, bool box_only);

// The height (world z) of the surface met on the segment from `from` to
// `to`: `object`'s model when one is given and met (probe hit set, with the
// contact point and the world surface normal), else the ground under `from`
// (0 where the terrain cannot tell).
float crash_surface_probe(const region* r, const vec3d& from, const vec3d& to, const object_core* object);
// The contact normal the last test left (model axes of `other`), in the
// world and of unit length.
vec3d crash_contact_world_normal(const object_core& other);

// The object's fixed-ness for the pair rules: its terrain-instance tag has
// flag 0x20, or it keeps a fixed orbit.
bool crash_is_fixed(const dynamic& d);

// Weapon (class flag 0x4000) and class type of an object or shot; a record
// without a class is neither.
bool crash_is_weapon(const object_core& o);
int crash_class_type(const object_core& o);
