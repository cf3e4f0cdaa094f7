#pragma once
// What the object factory asks of other code: the muzzle points of a gun
// mount (dynamics/gun_mounts.cpp); putting a person on the ground is
// `place_on_ground` (dynamics/placement.h). The muzzle flash is the
// object's own (`dynamic::add_muzzle_flash`).
#include "core/core.h"

struct dynamic;

// (dynamics/gun_mounts.cpp) Muzzle `muzzle` (0..3) of gun mount `mount`
// (0..11): the muzzle point and a point along the barrel, in the object's
// axes (x ahead, z up) from its origin. The muzzles are the tags of the
// mount's barrel node whose kind is the mount's tag key, counted from 0.
// False without a barrel node or without such a muzzle. The first muzzle a
// mount finds takes the barrel's rest elevation off both pitch limits, once.
bool gun_mount_tag_vectors(dynamic& object, int mount, int muzzle, vec3d& position, vec3d& direction);
