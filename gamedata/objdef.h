#pragma once
// The object definition: one 213-byte record per object class, stored in
// objdefs.dat exactly as the program holds it. The run-time references are
// 4-byte handles that the definition reader clears and that object set-up
// fills on first use, together with the hardpoint counts (negative until
// counted).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/platform.h"

#pragma pack(push, 1)

struct objdef {
    int32_t blast_strength = 0;       // its first int16 is the hit value of a shot
    int32_t cockpit_control[6] = {};  // position of the model's cockpit control object
    int32_t lifetime_ms = 0;          // lifetime of a new object
    int32_t shield_base = 0;
    int32_t hull_base = 0;
    int16_t class_type = 0;
    uint32_t class_flags = 0;  // 0x800 see fallback_class, 0x200000 can be towed
    uint8_t unused_46[4] = {};
    int32_t wreck_minutes = 0;  // 0 = no wreck
    float bottom_distance = 0;  // run time: -1 until computed from the model
    float height_low = 0;
    float height_high = 0;
    float nav_distance = 0;
    float thrust_gain = 0;  // 0..1
    uint8_t unused_74[4] = {};
    int32_t max_speed = 0;
    int32_t cruise_speed = 0;
    int32_t surface_speed = 0;
    int32_t jump_range = 0;  // 0 = no jump drive
    int32_t jump_recharge_ms = 0;
    int32_t spin_rate[3] = {};
    float yaw_rate = 0;  // degrees per second at full demand
    float roll_rate = 0;
    float pitch_rate = 0;
    float bounce_factor = 0;
    int32_t turnaround = 0;
    int32_t weapon_range = 0;
    int32_t reload_ms = 0;
    int32_t tube_reload_ms = 0;
    int32_t lock_count = 0;
    uint8_t unused_146[4] = {};
    float min_range = 0;
    float max_range = 0;
    uint8_t weapon_kind = 0;  // built-in weapon kind, 0 = none
    int16_t turret_count = 0;  // model tag type 6; negative = count on first use
    platform::handle32 turret_mounts;
    int16_t mount_count = 0;  // model tag type 8
    platform::handle32 mount_data;
    int16_t tube_count = 0;  // model tag type 3
    platform::handle32 tube_data;
    int16_t bay_count = 0;  // model tag type 4
    platform::handle32 bay_data;
    int16_t pod_count = 0;  // model tag type 2
    platform::handle32 pod_data;
    mutable platform::handle32 effect_texture;  // run time: the effect texture's name, kept by effect_texture_name
    mutable int32_t effect_model_value = 0;  // run time: the tag count of the effect model, kept with its texture name
    // The class's flash sprites (class variables 30, 31 and 32), computed on
    // first use while negative and kept here after.
    mutable int32_t flash_kind_cache = -1;
    mutable float muzzle_flash_size_cache = -1;
    mutable float turret_flash_size_cache = -1;
    uint8_t unused_209[4] = {};

    // Class-type groups: pure functions of the class type (offset 40), the
    // class flags (42; 0x4000 weapons), the weapon sub-kind (158) and the
    // wreck lifetime (50) that the object code decides by.
    bool is_person() const;                // types 5, 7, 8, 9, 34-37
    const char* explosion_file() const;    // the explosion definition, or null
    int hit_effect_kind() const;           // 0..3
    // Class types 12 to 15 answer a sensor ping on the radar.
    bool is_class_type_12_to_15() const { return class_type >= 12 && class_type <= 15; }
    bool shows_shield_effect() const;
    bool is_heavy_warhead() const;
    bool weapon_trail_flag() const;
    bool is_mine() const;
    bool leaves_ship_wreck() const;
    int subsystem_mask() const;            // 0x01 structure, 0x02 weapons, 0x04 engines, 0x08/0x10 systems
    int home_type() const;                 // the second class type searched for a home
    bool has_launch_bays() const;
    int fragment_count() const;            // blast fragments in units of 20
    bool is_fighter_cruiser_carrier() const;

    // The class's flash sprites, looked up in the object class tree for this
    // definition's object type (its place in `objdef_table`), the class's own
    // variables first, then its parents' depth first: the flash kind (0
    // when the class names none) and the muzzle and turret flash sizes (the
    // values x 0.01, 1.0 when absent). A definition outside the table or
    // without a class has the absent values.
    int muzzle_flash_kind() const;
    float muzzle_flash_size() const;
    float turret_flash_size() const;
    // The texture of the class's lasers and weapon flashes: the name of the
    // last tag of kind 10 of the class's model (`objdef_models`), lower-cased,
    // with ".tga" appended. Null when the class has no such tag (a class
    // without an effect texture draws no such effects). Asked of the model
    // layer once and kept, the absence too; while nothing fills the hook the
    // answer is null and nothing is kept.
    const char* effect_texture_name() const;
};

#pragma pack(pop)

// Class types 29, 30, 38, 39 and 40.
bool is_grenade_type(int class_type);

// What the class values need of the model layer above the game data. Filled
// by the scene at start-up; a null entry answers nothing.
struct objdef_model_hooks {
    // The name in the last tag of kind 10 (SINGLEFRAME) of the model of
    // class-list entry `class_index` (its model group found or loaded); null
    // when the class has no model or the model has no such tag.
    const char* (*effect_tag_name)(int class_index) = nullptr;
    // The number of tags of that model (0 without a model), kept in
    // `effect_model_value` together with the name.
    int (*effect_tag_count)(int class_index) = nullptr;
};
extern objdef_model_hooks objdef_models;

static_assert(std::is_trivially_copyable_v<objdef>);
static_assert(sizeof(objdef) == 213);
static_assert(offsetof(objdef, cockpit_control) == 4);
static_assert(offsetof(objdef, lifetime_ms) == 28);
static_assert(offsetof(objdef, shield_base) == 32);
static_assert(offsetof(objdef, hull_base) == 36);
static_assert(offsetof(objdef, class_type) == 40);
static_assert(offsetof(objdef, class_flags) == 42);
static_assert(offsetof(objdef, wreck_minutes) == 50);
static_assert(offsetof(objdef, bottom_distance) == 54);
static_assert(offsetof(objdef, height_low) == 58);
static_assert(offsetof(objdef, height_high) == 62);
static_assert(offsetof(objdef, nav_distance) == 66);
static_assert(offsetof(objdef, thrust_gain) == 70);
static_assert(offsetof(objdef, max_speed) == 78);
static_assert(offsetof(objdef, cruise_speed) == 82);
static_assert(offsetof(objdef, surface_speed) == 86);
static_assert(offsetof(objdef, jump_range) == 90);
static_assert(offsetof(objdef, jump_recharge_ms) == 94);
static_assert(offsetof(objdef, spin_rate) == 98);
static_assert(offsetof(objdef, yaw_rate) == 110);
static_assert(offsetof(objdef, roll_rate) == 114);
static_assert(offsetof(objdef, pitch_rate) == 118);
static_assert(offsetof(objdef, bounce_factor) == 122);
static_assert(offsetof(objdef, turnaround) == 126);
static_assert(offsetof(objdef, weapon_range) == 130);
static_assert(offsetof(objdef, reload_ms) == 134);
static_assert(offsetof(objdef, tube_reload_ms) == 138);
static_assert(offsetof(objdef, lock_count) == 142);
static_assert(offsetof(objdef, min_range) == 150);
static_assert(offsetof(objdef, max_range) == 154);
static_assert(offsetof(objdef, weapon_kind) == 158);
static_assert(offsetof(objdef, turret_count) == 159);
static_assert(offsetof(objdef, turret_mounts) == 161);
static_assert(offsetof(objdef, mount_count) == 165);
static_assert(offsetof(objdef, mount_data) == 167);
static_assert(offsetof(objdef, tube_count) == 171);
static_assert(offsetof(objdef, tube_data) == 173);
static_assert(offsetof(objdef, bay_count) == 177);
static_assert(offsetof(objdef, bay_data) == 179);
static_assert(offsetof(objdef, pod_count) == 183);
static_assert(offsetof(objdef, pod_data) == 185);
static_assert(offsetof(objdef, effect_texture) == 189);
static_assert(offsetof(objdef, effect_model_value) == 193);
static_assert(offsetof(objdef, flash_kind_cache) == 197);
static_assert(offsetof(objdef, muzzle_flash_size_cache) == 201);
static_assert(offsetof(objdef, turret_flash_size_cache) == 205);
