#pragma once
// The collision ray test against an object's model group.
struct object_group;
struct vec3d;

// A segment in model axes (the group's parent space) against the group and,
// unless `box_only`, its sub-groups; `best_t` keeps the smallest fraction hit
// so far (0 or less: none yet). True on a hit; the face index and contact
// normal of `crash_contact` (dynamics/crash.h) tell what was hit.
bool crash_group_ray_test(object_group* group, float& best_t, const vec3d& start, const vec3d& end, bool box_only,
                          float margin);
