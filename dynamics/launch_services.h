#pragma once
// Stand-ins for what the object factory asks of code not built yet: the
// muzzle flash of the effects, the joints of a craft's gun mounts, putting a
// person on the ground. Each is replaced here by the code that builds it;
// until then they record their calls (`launch_service_calls`) and change
// nothing.
#include <string>
#include <vector>

#include "core/core.h"

struct dynamic;

// A muzzle flash at `muzzle` pointing at `aim`, of `size` and effect `kind`.
void add_muzzle_flash(dynamic& object, const vec3d& muzzle, const vec3d& aim, float size, int kind);
// Muzzle `muzzle` (0..3) of gun mount `mount` (0..11) in the object's frame;
// false when the mount has no such muzzle (no mount is built yet: always).
bool gun_mount_tag_vectors(dynamic& object, int mount, int muzzle, vec3d& position, vec3d& direction);
// Puts a person down on the ground below it.
void place_on_ground(dynamic& object);

// "muzzle_flash 5 0.8", "gun_mount 4 2", "place_on_ground"; the latest 256.
extern std::vector<std::string> launch_service_calls;
