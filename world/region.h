#pragma once
// The region and static-location records. Their layouts are those of the
// original 32-bit records (the save game and the region list reader depend on
// them), so every reference is a 4-byte handle: regions, locations, link
// arrays and interned strings resolve through the tables of the region list
// reader (world/connect.h); the references owned by later world code (groups,
// object lists, trail markers ...) stay null until that code fills them.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/core.h"
#include "platform/platform.h"

struct object_head;
struct object_core;
struct dynamic;
struct trail_marker;
struct ti_tag;

#pragma pack(push, 1)

// One static location of a region: a planet, moon, station, jump point or
// field site.
struct region_location {
    int32_t reserved = 0;
    platform::handle32 name;            // interned string
    platform::handle32 second_name;     // interned string
    platform::handle32 linked_regions;  // array of `linked_count` region handles
    platform::handle32 static_object;   // set by the group loader, null while unloaded
    int32_t planet_value = 0;           // kinds 1-3 (the day length)
    platform::handle32 planet_string;   // kinds 1-3, interned string
    uint8_t position[24] = {};
    int16_t linked_count = 0;
    int16_t kind = 0;  // 1-3 planetary bodies, 4 and 6 jump points, 5 gate, 10 and 12 field sites
    int16_t id = 0;    // location base + array index
    int16_t value = 0;
    int16_t group_value = 0;  // set by the group loader
    int16_t field_inner = 0;  // kinds 1-3, 10, 12: percent of the static object's radius
    int16_t field_outer = 0;
    int16_t announced = 0;     // 1 once the player was told the location is near
    int16_t field_value = 0;
    float body_radius = 0;     // kinds 1-3, 10, 12: millions of world units
    uint8_t planet_byte = 0;   // kinds 1-3
};

// One region of space or planet surface.
struct region {
    platform::handle32 next_loaded;  // link of the loaded-region list
    int16_t loaded = 0;
    int16_t index = 0;
    platform::handle32 group;
    platform::handle32 objects;
    int16_t trail_count = 0;
    platform::handle32 trails;
    platform::handle32 shots;
    uint8_t surface_kind = 0;  // 0 in space; 5, 6 or 7 below a moon, other body or planet
    uint8_t surface_flag = 0;
    int16_t location_count = 0;
    platform::handle32 locations;  // the first of `location_count` contiguous locations
    int16_t dynamic_count = 0;
    int16_t location_base = 0;  // id of location 0
    platform::handle32 anomalies;
    int16_t cleared_42[3] = {};
    int32_t region_value = 0;  // carried by the save game
    int16_t wing_count = 0;
    platform::handle32 wings;
    int32_t reserved_58 = 0;
    int32_t reserved_62 = 0;
    uint8_t race = 0;
    uint8_t reserved_67 = 0;
    int16_t reserved_68[7] = {};
    int32_t reserved_82 = 0;
    platform::handle32 walk_cursor;
    int32_t walk_phase = 0;
    platform::handle32 names[5];            // interned strings; the first is the region's name
    platform::handle32 surface_strings[3];  // planet surfaces only
    int32_t reserved_126 = 0;
    platform::handle32 parent;           // planet surfaces: the space region above
    platform::handle32 planet_location;  // planet surfaces: the location that leads down here
    int16_t flags = 0;
    int16_t reserved_140 = 0;
    int32_t probe_coverage = 0;
    platform::handle32 ti_tags;
    platform::handle32 asteroid_cells;
    platform::handle32 craters;
    platform::handle32 marks;

    // Clears every field.
    void init() { *this = region{}; }
    // The region's name: the first name of `regions`[index].
    const char* name() const;

    // The walk over everything the region holds: the group's static objects,
    // the dynamics, the shots, the trail markers, each by its head; null at
    // the end. The cursor and phase live here: one walk per region at a time.
    object_head* first_object();
    object_head* next_object();

    // Links a dynamic after `anchor` (returns the dynamic) when the anchor is
    // a full dynamic of the list, else at the tail (returns null).
    dynamic* add_dynamic(dynamic* object, dynamic* anchor);
    // Unlinks a listed dynamic and forgets it (forget_dynamic with `full`).
    void remove_dynamic(dynamic* object, bool full);
    // Links a shot behind the first listed shot of its class (only while a
    // group is loaded).
    void add_shot(object_core* shot);
    // Removes dead objects and shots; with `keep_wrecks` a dead object whose
    // class leaves a wreck becomes a derelict to be rebuilt.
    void purge_dead(bool keep_wrecks);
    // Frees everything the region holds; the caller clears the dynamic
    // count, group and loaded flag.
    void release();
    // While the debug log is open: a cyclic object list ends the program.
    void check_cycles();

    // A new marker at the head of the list, or null at 512 markers.
    trail_marker* new_trail_marker();
    void clear_trails();
    void age_trails(int32_t tick_ms);
    // Per drawn frame (and per world tick on a dedicated server): every
    // object of the walk fades on by one step, and a dying full dynamic runs
    // its dying step with `frame_ms` (world/region_update.cpp).
    void age_objects(int32_t frame_ms);

    ti_tag* find_ti_tag(int32_t key_1, int32_t key_2);
    void add_ti_tag(ti_tag* tag);
    // Unlinks the tag and deletes it.
    void remove_ti_tag(ti_tag* tag);

    // The first location whose field band (percent of its static object's
    // radius) holds the point, or null.
    region_location* field_location_near(const vec3d& point);
    // Orders the group's statics farthest first from the camera.
    void sort_statics_by_distance(const obj_transform& view, const vec3d& camera);
    // Rebuilds the group's static list from the locations' static objects.
    void link_location_statics();

    // --- spawning (world/spawn.cpp) ---
    // A random point around a random location's static object (2-4 radii
    // for a planetary body, else 10-50); (0, 0, 0) without locations.
    vec3d random_point_near_location();
    // A new object of class list type `object_type` at `position` facing
    // `facing`, listed in the region at cruise speed; on a planet surface a
    // person or a class that does not fly stands on the ground.
    dynamic* spawn_dynamic(int object_type, vec3d position, vec3d facing);
    // `count` objects of one class: the leader at `position`, the others in
    // ranks behind it, thinking 1000 ms apart; ordered against `target`, or
    // home or by default order; `follow` makes the members follow the
    // leader, `cloak` lets a carrier's formation cloak. Returns the leader.
    dynamic* spawn_formation(int race, int caste, int count, vec3d position, vec3d facing, int object_type,
                             dynamic* target, dynamic* home, bool follow, bool cloak);
};

#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<region_location>);
static_assert(sizeof(region_location) == 75);
static_assert(offsetof(region_location, name) == 4);
static_assert(offsetof(region_location, second_name) == 8);
static_assert(offsetof(region_location, linked_regions) == 12);
static_assert(offsetof(region_location, static_object) == 16);
static_assert(offsetof(region_location, planet_value) == 20);
static_assert(offsetof(region_location, planet_string) == 24);
static_assert(offsetof(region_location, position) == 28);
static_assert(offsetof(region_location, linked_count) == 52);
static_assert(offsetof(region_location, kind) == 54);
static_assert(offsetof(region_location, id) == 56);
static_assert(offsetof(region_location, value) == 58);
static_assert(offsetof(region_location, group_value) == 60);
static_assert(offsetof(region_location, field_inner) == 62);
static_assert(offsetof(region_location, field_outer) == 64);
static_assert(offsetof(region_location, announced) == 66);
static_assert(offsetof(region_location, field_value) == 68);
static_assert(offsetof(region_location, body_radius) == 70);
static_assert(offsetof(region_location, planet_byte) == 74);

static_assert(std::is_trivially_copyable_v<region>);
static_assert(sizeof(region) == 162);
static_assert(offsetof(region, loaded) == 4);
static_assert(offsetof(region, index) == 6);
static_assert(offsetof(region, group) == 8);
static_assert(offsetof(region, objects) == 12);
static_assert(offsetof(region, trail_count) == 16);
static_assert(offsetof(region, trails) == 18);
static_assert(offsetof(region, shots) == 22);
static_assert(offsetof(region, surface_kind) == 26);
static_assert(offsetof(region, surface_flag) == 27);
static_assert(offsetof(region, location_count) == 28);
static_assert(offsetof(region, locations) == 30);
static_assert(offsetof(region, dynamic_count) == 34);
static_assert(offsetof(region, location_base) == 36);
static_assert(offsetof(region, anomalies) == 38);
static_assert(offsetof(region, cleared_42) == 42);
static_assert(offsetof(region, region_value) == 48);
static_assert(offsetof(region, wing_count) == 52);
static_assert(offsetof(region, wings) == 54);
static_assert(offsetof(region, race) == 66);
static_assert(offsetof(region, reserved_68) == 68);
static_assert(offsetof(region, reserved_82) == 82);
static_assert(offsetof(region, walk_cursor) == 86);
static_assert(offsetof(region, walk_phase) == 90);
static_assert(offsetof(region, names) == 94);
static_assert(offsetof(region, surface_strings) == 114);
static_assert(offsetof(region, reserved_126) == 126);
static_assert(offsetof(region, parent) == 130);
static_assert(offsetof(region, planet_location) == 134);
static_assert(offsetof(region, flags) == 138);
static_assert(offsetof(region, probe_coverage) == 142);
static_assert(offsetof(region, ti_tags) == 146);
static_assert(offsetof(region, asteroid_cells) == 150);
static_assert(offsetof(region, craters) == 154);
static_assert(offsetof(region, marks) == 158);
