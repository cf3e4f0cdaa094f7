#pragma once
// What the object factory asks of other code: the muzzle points of a gun
// mount (dynamics/gun_mounts.cpp), and stand-ins for the muzzle flash of the
// effects and putting a person on the ground. The stand-ins are replaced
// here by the code that builds them; until then they record their calls
// (`launch_service_calls`) and change nothing.
#include <string>
#include <vector>

#include "core/core.h"

struct dynamic;

// A muzzle flash at `muzzle` pointing at `aim`, of `size` and effect `kind`.
void add_muzzle_flash(dynamic& object, const vec3d& muzzle, const vec3d& aim, float size, int kind);
// (dynamics/gun_mounts.cpp) Muzzle `muzzle` (0..3) of gun mount `mount`
// (0..11): the muzzle point and a point along the barrel, in the object's
// axes (x ahead, z up) from its origin. The muzzles are the tags of the
// mount's barrel node whose kind is the mount's tag key, counted from 0.
// False without a barrel node or without such a muzzle. The first muzzle a
// mount finds takes the barrel's rest elevation off both pitch limits, once.
bool gun_mount_tag_vectors(dynamic& object, int mount, int muzzle, vec3d& position, vec3d& direction);
// Puts a person down on the ground below it.
void place_on_ground(dynamic& object);

// "muzzle_flash 5 0.8", "place_on_ground"; the latest 256.
extern std::vector<std::string> launch_service_calls;
