#pragma once
// The collision ray test against an object's model group (stand-in until the
// collision tests land: nothing is hit).
struct object_group;
struct vec3d;

// A segment in model axes against the group and, unless `box_only`, its
// sub-groups; `best_t` keeps the smallest fraction hit so far. True on a hit.
bool crash_group_ray_test(object_group* group, float& best_t, const vec3d& start, const vec3d& end, bool box_only,
                          float margin);
