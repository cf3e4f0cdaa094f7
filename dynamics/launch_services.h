#pragma once
// Stand-ins for what the object factory asks of code not built yet: the
// muzzle flash of the effects, the joints of a craft's gun mounts, putting a
// person on the ground, and the flash sizes the effects read from a weapon
// class. Each is replaced here by the code that builds it; until then the
// flash, the mounts and the ground placement record their calls
// (`launch_service_calls`) and change nothing, and the flash sizes are 0.
#include <string>
#include <vector>

#include "core/core.h"

struct dynamic;
struct objdef;

// A muzzle flash at `muzzle` pointing at `aim`, of `size` and effect `kind`.
void add_muzzle_flash(dynamic& object, const vec3d& muzzle, const vec3d& aim, float size, int kind);
// Muzzle `muzzle` (0..3) of gun mount `mount` (0..11) in the object's frame;
// false when the mount has no such muzzle (no mount is built yet: always).
bool gun_mount_tag_vectors(dynamic& object, int mount, int muzzle, vec3d& position, vec3d& direction);
// Puts a person down on the ground below it.
void place_on_ground(dynamic& object);
// The flash kind (class variable 30) and the flash sizes of a weapon class.
int muzzle_flash_kind(const objdef& weapon);
int muzzle_flash_size(const objdef& weapon);
int turret_flash_size(const objdef& weapon);

// "muzzle_flash 5 0.8", "gun_mount 4 2", "place_on_ground"; the latest 256.
extern std::vector<std::string> launch_service_calls;
