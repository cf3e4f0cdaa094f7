#pragma once
// The per-object tables object set-up builds from the class's hardpoints,
// the class-wide caches it fills in the object definition, and the small
// placement and random helpers of the object code.
#include <cstddef>
#include <cstdint>

#include "core/core.h"
#include "dynamics/object.h"
#include "platform/platform.h"

#pragma pack(push, 1)

struct turret_entry {
    obj_transform mount;  // the mount's orientation, first axis along the tag
    int32_t countdown_61 = 0;
    platform::handle32 target;
    int16_t weapon_class = 0;
    int32_t aiming_ms = 0;
    int32_t reload_ms = 0;
    int32_t countdown_79 = 0;
    vec3d muzzle;
    vec3d aim_point;
    vec3d aim_direction;
    uint8_t byte_155 = 0;
    uint8_t byte_156 = 0;
};

struct mount_entry {
    int16_t weapon_class = 0;
    int32_t aiming_ms = 0;
    int32_t reload_ms = 0;
    int32_t countdown = 0;
    vec3d muzzle;
    vec3d aim_point;
    uint8_t reserved_62[24] = {};
};

struct tube_entry {
    int32_t reload_ms = 0;
    int32_t flight_ms = 0;  // time since the last launch while its missile flies
    int32_t value_8 = 0;
};

struct bay_entry {
    int16_t state = 0;
    int16_t craft_class = 0;
    platform::handle32 craft;
    int32_t ready_time = 0;
    uint8_t byte_12 = 0;
};

struct missile_stock_entry {
    int16_t count = 0;
    int16_t missile_class = 0;
};

#pragma pack(pop)

static_assert(sizeof(turret_entry) == turret_entry_bytes);
static_assert(offsetof(turret_entry, target) == turret_target_offset);
static_assert(offsetof(turret_entry, weapon_class) == 69 && offsetof(turret_entry, aiming_ms) == 71);
static_assert(offsetof(turret_entry, countdown_79) == 79 && offsetof(turret_entry, byte_155) == 155);
static_assert(sizeof(mount_entry) == 86 && offsetof(mount_entry, countdown) == 10);
static_assert(offsetof(mount_entry, reserved_62) == 62);
static_assert(sizeof(tube_entry) == 12);
static_assert(sizeof(bay_entry) == 13 && offsetof(bay_entry, ready_time) == 8);
static_assert(sizeof(missile_stock_entry) == 4);

// One collected model tag: two points in world axes (A, then B); 48 bytes.
inline constexpr size_t tag_pair_bytes = 2 * sizeof(vec3d);

// The cockpit-control point cached in definition bytes 4-27.
vec3d objdef_cockpit_point(const objdef& def);
void objdef_set_cockpit_point(objdef& def, const vec3d& point);

// The class's cached tag pairs of one hardpoint table (`data` a block of the
// definition) as `count` pairs; null when the block is shorter than that.
const vec3d* objdef_tag_pairs(platform::handle32 data, int count);

// The placement of a record in a region without creating an object: region,
// side, group (and its radius), class index, identity transform, active
// life, placed flag; with `load_model` the model at once. Returns the record.
object_core* planet_surface_template(object_core* record, region* r, int class_index, object_group* group, int race,
                                     int caste, bool load_model);

// Turns `t` so that its first axis is `direction` (unit length taken), its
// second horizontal and its third up; a direction within about 8 degrees
// of vertical gets fixed columns. A zero direction leaves `t` as it is.
void obj_transform_set_direction(obj_transform& t, const vec3d& direction);

// A unit vector from a table of 256 made on first use.
vec3d random_unit_vector();
// A random direction at distance min + k (max - min) / steps, k below steps.
vec3d random_point_in_shell(double min, double max, int steps);
// A random fighter class (class type 22) between the first and the last
// whose model is not "EJECTPOD.3D"; 0 when the class list has none.
int eject_pod_class();
