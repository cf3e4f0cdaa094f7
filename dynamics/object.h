#pragma once
// The object record. Every simulated thing of the world is a `dynamic`; a shot
// is only its common head, an `object_core`. Both are byte-packed records
// whose layout is a file format (craft records go into the save game as raw
// images), so every field stands at a fixed offset, checked below, and every
// reference is a 4-byte handle:
//   head refs   `next`, `target`, `home` ... resolve through the head table
//               (dynamics/handles.h), shared by every record the region walk
//               returns
//   block refs  owned arrays, lists, texts and script bytes: the owned-block
//               table
//   def refs    `core_def`, `objdef`, `class_entry`: the start-up tables
//   others      models, groups, regions: their own tables
// The in-memory record always has the multiplayer layout; the single-player
// program's shorter image is made by the image codec (dynamics/image.h).
//
// Packed fields are read and written by value: never bind a reference or a
// pointer to one (vec3d, obj_transform and handle32 are byte-aligned and are
// the exception).
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"

#pragma pack(push, 1)

// The head that begins every record the region walk returns (objects, shots,
// static objects, trail markers): one table of handles serves them all.
struct object_head {
    platform::handle32 next;  // next record of the same list
    uint32_t flags = 0;
    vec3d position;
    float radius = 0;
};

// `flags` bits.
inline constexpr uint32_t object_placed = 0x80000000u;
inline constexpr uint32_t object_is_shot = 0x40000000u;
inline constexpr uint32_t object_is_dynamic = 0x20000000u;
inline constexpr uint32_t object_remote = 0x10000000u;  // mastered by another machine
inline constexpr uint32_t object_evacuate = 0x08000000u;
inline constexpr uint32_t object_client_body = 0x04000000u;  // controlled by a network client
inline constexpr uint32_t object_local_shot = 0x02000000u;
inline constexpr uint32_t shot_no_miss_log = 0x00020000u;
inline constexpr uint32_t shot_outlives_lifetime = 0x00000010u;

// `life` codes; any other value is a destruction sequence in progress.
inline constexpr uint8_t life_active = 0x80;
inline constexpr uint8_t life_deactivated = 0x7F;
inline constexpr uint8_t life_vanished = 0x7E;
inline constexpr uint8_t life_destroyed = 0x81;

// A `zrVector` as it lies inside a record: the virtual-table slot of the
// class stays 0 here (it is meaningless in an image) and the four floats
// follow. Converted to and from `zrVector` at use, so that copying a record
// is copying its bytes.
struct stored_vector {
    uint32_t table_slot = 0;
    float x = 0, y = 0, z = 0, w = 1;

    zrVector get() const {
        zrVector v(x, y, z);
        v.w = w;
        return v;
    }
    void set(const zrVector& v) { x = v.x; y = v.y; z = v.z; w = v.w; }
};

// Network motion smoothing of an object mastered elsewhere (multiplayer
// program only; the single-player image has none).
struct motion_blend {
    int32_t sample_time = 0;  // world clock, ms
    vec3d position;
    vec3d velocity;
    vec3d acceleration;
    vec3d forward_axis;
    vec3d lateral_axis;
    vec3d spin_axis;
    vec3d correction_axis;
    double spin_rate = 0;           // radians per second
    double correction_applied = 0;  // radians
    double correction_target = 0;   // radians
};

struct wheel {
    vec3d point_a;
    vec3d point_b;
    float rolling_angle = 0;
    float radius_factor = 0;
    platform::handle32 tire_node;  // the model's "tire" node
    uint8_t built = 0;             // 1 once found on the model
};

class zrModel;

// One barrel of a weapon set: the turret node turns about its y axis, the
// barrel node below it elevates; angles in degrees.
struct gun_mount {
    platform::handle32 yaw_node;    // the turret node
    platform::handle32 pitch_node;  // the barrel node, which carries the muzzles
    stored_vector vectors[8];  // the barrel's child nodes' offsets (point_count of them)
    int32_t point_count = 0;
    float yaw = 0;
    float pitch = 0;
    float pitch_min = 0;
    float pitch_max = 45.0f;
    uint8_t present = 0;
    uint8_t built = 0;
    uint8_t reserved_190 = 0;
    int32_t tag_key = 0;  // the model tag key of the mount

    gun_mount() = default;
    // Every member in record order; the result equals the source byte for byte.
    gun_mount& operator=(const gun_mount& source);

    // (dynamics/gun_mounts.cpp) A mount on `turret` and `barrel` with the
    // weapon tag type: angles 0, pitch limits 0..45, the barrel's points.
    void init(zrModel* turret, zrModel* barrel, int tag_type);
    // The offsets of `node`'s descendants (depth first, eight at most) from
    // their parents become the mount's points.
    void collect_points(zrModel* node);
    // A quarter of the way towards the demanded pitch and yaw (degrees) per
    // call, pitch kept within the limits; the model nodes follow. Nothing
    // when both demands are 0.
    void steer(float pitch_demand, float yaw_demand);
    // Places `node`'s descendants at their points turned by the mount's yaw;
    // `counter` walks the points.
    void apply_points(zrModel* node, int& counter);
};

struct dynamic;
struct relation_node;
struct region;        // a region of the world (world/region.h)
struct region_location;
struct object_group;  // a cached model group (world/group.h)
struct drone_record;  // the player's drone record (player/)
struct waypoint_set;  // a craft's waypoint set (world/)

// The common head of every object; the whole record of a shot.
struct object_core : object_head {
    int32_t reserved_36 = 0;
    int32_t reserved_40 = 0;
    int16_t save_region = 0;  // written by the save game's numbering pass
    int32_t save_number = 0;
    platform::handle32 group;  // object group of the class model
    obj_transform transform;
    int16_t class_index = 0;  // index into the object definitions
    uint8_t life = 0;
    uint8_t hit_points = 0;  // objects that are not full records (statics)
    platform::handle32 region;
    uint8_t race = 0;
    uint8_t caste = 0;
    uint8_t derelict = 0;
    uint8_t reserved_126 = 0;
    platform::handle32 keyed_record;  // region keyed record of a generated object
    platform::handle32 model;         // model instance, made on first use
    vec3d box_min;
    vec3d box_max;
    int32_t reserved_183 = 0;
    int32_t reserved_187 = 0;
    uint8_t box_state = 0;  // 0 not computed, 1 being computed, 2 computed
    uint8_t model_optimized = 0;  // "OptimizeModels" when the model was built
    uint8_t reserved_193 = 0;
    uint8_t reserved_194 = 0;
    platform::handle32 home;
    vec3d velocity;
    platform::handle32 core_def;  // the class's object definition
    float speed = 0;
    float cruise_speed = 0;
    int32_t lifetime = 0;  // ms; 0 unlimited, -1 expired, -2 energy depleted
    int32_t stamp = 0;     // world clock of creation (multiplayer only)
    int16_t damage = 0;
    uint8_t reserved_245[2] = {};
    platform::handle32 grace_object;
    int32_t grace_ms = 0;
    vec3d tumble_axis;
    int32_t tumble_rate = 0;
    vec3d collision_start;
    vec3d tick_start;
    float walk_speed = 0;
    float ground_height = 0;  // multiplayer only
    int32_t reserved_339 = 0;
    int32_t reserved_343 = 0;
    int32_t reserved_347 = 0;

    object_core();
    ~object_core();
    object_core(const object_core&) = delete;
    object_core& operator=(const object_core&) = delete;

    // The base part of the constructor: position, radius 1.0, transform,
    // the model box, byte 192, `group`, `region`, `keyed_record`, `model`.
    void init_blank();
    // Frees the model instance and clears `model`.
    void free_model();

    // The class record through `core_def`; null when it does not resolve.
    const ::objdef* core_definition() const;
    bool is_full() const { return (flags & object_is_dynamic) != 0; }
    // A full record's `dynamic`, or null for a shot.
    dynamic* as_dynamic();
    const dynamic* as_dynamic() const;

    // Any object or shot: its class is a mine (type 10) without turrets.
    bool is_armed_mine() const;

    // --- class set-up and placement (dynamics/object_setup.cpp) ---
    // Gives a fresh record its class (definition index `class_index`): side
    // (the launcher's, else the region's race and caste 0), model group,
    // placement template, class values, speed (plus the launcher's), a grace
    // period of 3000 ms against the launcher; the record becomes a shot
    // record (flag 0x40000000). The single-player program sets no `stamp`
    // and no `ground_height` (its record has neither).
    void set_class(::region* r, int class_index, object_core* launcher);
    // The model instance, made first when there is none (with the
    // "OptimizeModels" switch).
    zrModel* get_model();
    // Makes the model instance from the class's model name; optimised only
    // for non-persons when `high_detail`. Nothing for a class without a name.
    void load_model(bool high_detail);
    // Position and drawing transform; for objects and shots also the two
    // previous positions; for full dynamics the three motion samples (now,
    // now - 1000, now - 2000 ms, no velocity).
    void set_position(const vec3d& p);
    // Placed at `p` with its forward axis towards `facing`.
    void place_facing(const vec3d& p, const vec3d& facing);
    // A full dynamic of a person class.
    bool is_person() const;
    // The region's surface flag is 0; false without a region.
    bool in_space() const;
    // Centre distance less both radii; 0x3FFFFFFF without `other`.
    float surface_distance(const object_core* other) const;
    // (Defined with the groups in world/.) The velocity of an object or shot
    // in the sound library's axes (z, -x, y), zero for a static; always 1.
    int sound_velocity(zrVector& out) const;
    // Where to draw an object or shot at time `time_ms`: a full dynamic's
    // `render_position`, a shot's `extrapolated_position`, a static's stored
    // position. The single-player program never extrapolates: always the
    // stored position.
    vec3d position_at(int32_t time_ms) const;
    // The position moved along the velocity (per second) from the last
    // update (the world clock) to `time_ms`; the stored position at that time.
    vec3d extrapolated_position(int32_t time_ms) const;
    // The distance from the model's origin down to the bottom of its box,
    // measured once per class (every call for persons, whose bounds move).
    float model_bottom_offset();

    // --- names (dynamics/names.cpp) ---
    // The name every log line, label and radio message shows: in one of four
    // rotating 80-character buffers, so a text stays valid until four more
    // names are made. `with_prefix` puts the race/caste codes first.
    // (`full_name` and `short_name` in dynamics/names.h take the object.)
    const char* display_name(bool with_prefix) const;
    // The class's flag word; a location object's by its kind.
    uint32_t class_flags() const;
    // Objects that stand for a location of their region (class index at or
    // above the region's location base): the location, null for others.
    region_location* location_record() const;
    int location_kind() const;  // -1 without a location
    bool is_planetary_location() const;
    bool is_map_location() const;
    bool is_gate_location() const;
    // The first region the location leads to, or null.
    ::region* location_linked_region() const;
    // ARGB map colour by kind; 0xFFFFFFFF (-1) for other kinds.
    uint32_t location_map_colour() const;
};

// `state_bits` and `event_bits`.
inline constexpr uint8_t state_missile_at_player = 0x04;
inline constexpr uint8_t state_docked = 0x20;
inline constexpr uint8_t state_initialised = 0x40;
inline constexpr uint8_t event_fleet_member = 0x08;
inline constexpr uint8_t event_towed = 0x10;

// The whole simulated object.
struct dynamic : object_core {
    // Full records come from their own pool (dynamics/record_pool.h) while
    // `dynamic_record_pool_enabled` is set, from the general heap otherwise;
    // either frees the other's. Arrays and derived records use the heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;

    int16_t owner_slot = 0;  // craft-record slot of a player-owned object, -1 none
    int16_t person_id = 0;
    uint8_t order = 0;
    uint8_t state = 0;
    uint8_t maneuver = 0;
    uint8_t jink_code = 0;
    int32_t break_timer_ms = 0;
    int32_t hit_timer_ms = 0;
    int32_t expiry = 0;
    platform::handle32 target;
    platform::handle32 leader;
    platform::handle32 escorted;
    platform::handle32 goal;
    platform::handle32 tracked;  // block of `tracked_count` head handles
    platform::handle32 orbit_centre;
    platform::handle32 route_gate;
    platform::handle32 tractor_candidate;
    platform::handle32 standing_on;
    platform::handle32 standing_on_2;  // second landing reference
    platform::handle32 attached;       // list of carried objects
    int32_t reserved_415 = 0;
    vec3d motion_dir;
    vec3d avoid_vector;
    int32_t avoid_countdown_ms = 0;
    int32_t align_timer_ms = 0;
    platform::handle32 tow_target;
    platform::handle32 towed_by;
    platform::handle32 tow_destination;
    int32_t order_value = 0;  // the tow order: low half `tow_mode`, high half `tow_after`
    int16_t reserved_491 = 0;
    int16_t reserved_493 = 0;
    int32_t think_countdown = 0;
    int32_t think_period = 0;
    int32_t rebuild_countdown = 0;
    int32_t damage_texture = 0;
    float goal_distance = 0;
    float cruise_altitude = 0;
    float terrain_clearance = 0;
    float pitch_rate = 0;
    float roll_rate = 0;
    float yaw_rate = 0;
    int32_t contact_index = 0;
    int32_t spin_angle[3] = {};
    int16_t orbit_tilt[2] = {};
    int16_t reserved_555 = 0;
    vec3d orbit_point;
    vec3d push;
    int32_t orbit_radius = 0;
    motion_blend blends[3];
    platform::handle32 objdef;  // the class's object definition
    platform::handle32 class_entry;  // the class list entry
    int32_t jump_countdown_ms = 0;
    int32_t refire_ms = 0;
    int32_t shield = 0;
    int32_t shield_max = 0;
    int32_t armour = 0;
    int32_t armour_max = 0;
    platform::handle32 bay_slots;
    int16_t bay_capacity = 0;
    int16_t missile_kinds = 0;
    int16_t missile_total = 0;
    platform::handle32 bay_craft;
    platform::handle32 tubes;
    platform::handle32 missile_stock;
    platform::handle32 turrets;
    platform::handle32 cargo;
    platform::handle32 inventory;
    platform::handle32 mounts;
    platform::handle32 text_1;
    platform::handle32 custom_name;
    platform::handle32 text_3;
    platform::handle32 text_4;
    platform::handle32 text_5;
    platform::handle32 script;  // the object's script bytes
    // Script positions: offset + 1 into `script`, 0 none. Offsets, not
    // references, so they survive an image unchanged.
    uint32_t nav_cursor = 0;
    uint32_t script_position_2 = 0;
    uint32_t handler_start = 0;
    int16_t script_length = 0;
    int16_t script_id_main = 0;  // the mission id (`script_id`); read through script_id()
    int16_t script_id_alt = 0;
    int16_t flight_group = 0;
    int16_t condition = 0;
    int16_t systems_condition = 0;
    int16_t attack_announced = 0;
    int16_t reserved_1317 = 0;
    vec3d formation_offset;
    vec3d reference_direction;
    int32_t reserved_1367 = 0;
    float transit_countdown = 0;  // seconds, -200 none
    int32_t shockwave_reference = 0;
    int32_t arrival_fx_timer = 0;
    platform::handle32 transit;
    vec3d break_point;
    vec3d landing_point;
    int16_t landing_pad = 0;
    platform::handle32 nav_region;
    platform::handle32 home_region;
    int32_t identification = 0;
    int32_t cloak_state = 0;
    int32_t cloak_flicker_ms = 0;
    int32_t cloak_detect_ms = 0;
    int32_t liftoff_ms = 0;
    int32_t sink_ms = 0;
    int32_t seabed_ms = 0;
    int32_t countdown_1473 = 0;
    int32_t stranded_timer = 0;
    int8_t blink_phase = 0;
    uint8_t landed = 0;
    int16_t route_position = 0;
    uint8_t route_state = 0;
    int8_t skill = 0;
    uint8_t state_bits = 0;
    uint8_t marker_bits = 0;  // the marker byte: bit 7 travels to the copies elsewhere
    uint8_t cargo_kinds = 0;
    int16_t patrol_region_count = 0;
    int16_t patrol_region_cursor = 0;
    int16_t patrol_object_count = 0;
    int16_t patrol_object_cursor = 0;
    int16_t path_point_count = 0;
    int16_t path_point_cursor = 0;
    int16_t avoid_point_count = 0;
    int16_t avoid_point_cursor = 0;
    platform::handle32 patrol_regions;
    platform::handle32 path_points;
    platform::handle32 avoid_points;
    platform::handle32 patrol_objects;
    int32_t patrol_wait_ms = 0;
    platform::handle32 impact_marks;
    uint8_t surrendered = 0;
    uint8_t hold_position = 0;  // script switch, bit 0
    uint8_t weapons_switch = 0;
    uint8_t bays_switch = 0;
    uint8_t cloak_switch = 0;
    uint8_t invulnerable = 0;
    uint8_t relation_filter = 0;  // the relation-override byte (script switch)
    uint8_t takes_orders = 0;
    uint8_t health_engines = 0;
    uint8_t health_weapons = 0;
    uint8_t health_structure = 0;
    uint8_t health_systems = 0;
    uint8_t cloak_tactics = 0;
    uint8_t class_byte_1543 = 0;
    uint8_t ground_bits = 0;
    float ground_lift = 0;
    platform::handle32 dock_station;
    int32_t dock_stay_ms = 0;
    int16_t goal_region = 0;
    platform::handle32 relations;  // relation list
    uint8_t event_bits = 0;
    int32_t reach_signal = 0;
    int32_t air = 0;
    int32_t foot_value_1572 = 0;
    int32_t foot_movement_1576 = 0;
    int32_t reserved_1580 = 0;
    uint8_t foot_view_mode = 0;
    uint8_t vision_mode = 0;
    uint8_t foot_value_1586 = 0;
    uint8_t foot_value_1587 = 0;
    uint8_t foot_value_1588 = 0;
    uint8_t posture = 0;
    uint8_t foot_value_1590 = 0;
    uint8_t footstep_value = 0;
    uint8_t weapon_slot_in_hand = 0;
    uint8_t weapon_slot_value = 0;
    uint8_t medkit_uses = 0;
    uint8_t armour_kit_uses = 0;
    int32_t medical_value = 0;
    int32_t choke_ms = 0;
    int32_t item_selection = 0;
    int32_t item_selection_2 = 0;
    int32_t fuse_time = 0;
    int32_t footstep_timer = 0;
    int32_t foot_countdown_1620 = 0;
    int32_t foot_countdown_1624 = 0;
    int32_t gesture_step = 0;
    int32_t gesture_timer = 0;
    int32_t gesture_posture = 0;
    int32_t gesture_movement = 0;
    int32_t gesture_item = 0;
    int32_t foot_posture_value = 0;
    int32_t stamina = 0;
    uint8_t foot_flag_1656 = 0;
    int32_t exertion = 0;
    int32_t thrown_value_1661 = 0;
    int32_t thrown_value_1665 = 0;
    int32_t contact_countdown = 0;
    int32_t station_refill = 0;
    int32_t station_use = 0;
    int32_t station_wait = 0;
    int32_t station_service_ms = 0;
    int32_t animation_start = 0;
    platform::handle32 items;  // the on-foot item manager
    uint8_t weapon_attached = 0;
    int32_t attached_item = 0;
    int32_t kept_record_kind = 0;  // 0 none, 1 SC, 2 FC, 3 OC
    platform::handle32 kept_record;
    platform::handle32 kept_asset_class;
    uint8_t tracked_count = 0;
    platform::handle32 last_marker;
    int32_t dustoff_ms = 0;
    int32_t tow_time_ms = 0;
    int16_t leader_person = 0;
    // Multiplayer program only (absent from the single-player image).
    uint16_t mp_id = 0;                  // multiplayer id, 0 none
    int16_t mp_nav_reference_id = 0;     // mp id of the navigation reference the master sent, -1 none
    platform::handle32 mp_status_copy;   // owned block: the last status message sent (32 bytes)
    int32_t mp_next_pos_ms = 0;          // tick clock when the next motion message is due
    int32_t mp_next_status_ms = 0;       // tick clock when the next status check is due
    uint8_t mp_send_all = 0;             // the next messages go to every client, forced
    // The maximum shield and hull last sent in an upgrades message (at
    // initialisation: the class's values).
    int32_t mp_sent_shield_max = 0;
    int32_t mp_sent_armour_max = 0;
    uint8_t contents_revision = 0;
    // End of the multiplayer fields.
    uint8_t reserved_1755[54] = {};
    wheel wheels[8];
    int32_t gun_weapon_set = 0;
    int32_t gun_mount_value = 0;
    uint8_t person_value_2305 = 0;
    uint8_t countdown_byte = 0;
    vec3d aim_point;
    uint8_t has_gun_mounts = 0;
    gun_mount gun_mounts[12];  // weapon set s, barrel b at [4 s + b]

    dynamic();
    ~dynamic() = default;
    dynamic(const dynamic&) = delete;
    // The member-wise copy; the result equals the source byte for byte.
    dynamic& operator=(const dynamic& source);

    // Code texts (constant texts).
    const char* order_name() const;
    const char* state_name() const;
    const char* maneuver_name() const;

    int16_t tow_mode() const { return int16_t(uint32_t(order_value) & 0xffff); }
    int16_t tow_after() const { return int16_t(uint32_t(order_value) >> 16); }
    void set_tow_mode(int16_t v) { order_value = int32_t((uint32_t(order_value) & 0xffff0000u) | uint16_t(v)); }
    void set_tow_after(int16_t v) { order_value = int32_t((uint32_t(order_value) & 0xffffu) | (uint32_t(uint16_t(v)) << 16)); }

    // The class record through `objdef`; null when it does not resolve.
    const ::objdef* definition() const;
    // A speed demand held within the class's limits: no faster than its
    // maximum speed either way (unchanged without a class or a maximum).
    float within_class_speed(float demand) const;

    bool not_last_group_slot() const { return owner_slot != 16 && owner_slot != 32 && owner_slot != 48; }
    bool is_missile() const;
    dynamic* bump_contents_revision();
    int16_t script_id() const { return script_id_main != 0 ? script_id_main : script_id_alt; }
    bool is_afloat() const { return maneuver == 8 || maneuver == 9 || maneuver == 10; }
    bool is_under_water() const { return maneuver == 11; }
    bool is_on_seabed() const { return maneuver == 12; }
    bool is_commander_body() const { return owner_slot == 66; }
    bool is_player_fighter() const { return owner_slot >= 1 && owner_slot <= 16; }
    bool is_player_shuttle() const { return owner_slot >= 17 && owner_slot <= 32; }
    bool has_tow_link() const;
    bool can_be_towed() const;
    // Where to draw the object at `time_ms`: its stored position while it
    // orbits a body; the tow point behind a tug that tows it; else the
    // extrapolated position.
    vec3d render_position(int32_t time_ms) const;
    // The velocity the draw frame at `time_ms` shows (lead markers, the
    // closing read-out): the one `render_position` extrapolates along.
    vec3d frame_velocity(int32_t time_ms) const;
    // (dynamics/altitude.cpp) The height of the model's bottom in feet
    // (metres / 0.3048): above sea level when asked, else above the ground
    // below it, where a point on or under the ground reads (and writes) its
    // height above sea level instead. With a buffer (24 bytes at least) the
    // whole feet are written, "12.3" for 12,345 when `thousands` is asked and
    // the value passes 1000, followed by " MSL" or " AGL" when `with_unit`.
    float altitude_text(char* buffer, bool with_unit, bool above_sea_level, bool thousands);
    // The altitude ceiling over a planet in metres: 4267.2, or 0.85 times the
    // class's upper height for class types 20, 22 and 24 whose value is higher.
    float max_altitude() const;
    // For an owner slot 0-48 (the player's craft), empties that slot's
    // waypoint set; nothing for others.
    void clear_owner_waypoints();
    dynamic* get_target() const;
    bool is_djp_class() const;
    // The designation of a player craft: the ship's name, "FC-n", "SC-n",
    // "OC-n"; null for other slots (16, 32, 48 included).
    const char* craft_slot_name() const;
    bool is_supply_platform() const;
    bool is_standing_structure() const;

    // Relations (dynamics/relations.h). The player's craft are the objects
    // with an owner slot.
    bool is_player_craft() const;
    // This object's link to `other`, or null.
    relation_node* find_relation(const object_core* other) const;
    // Table tests of this object's race and caste toward a side.
    bool is_hostile_to(int other_race, int other_caste) const;
    bool is_friendly_to(int other_race, int other_caste) const;
    // The full tests: the relation list, then the filters (surrendered,
    // restricted to the player's craft, towed, rebuilding), then the tables.
    // `force` lets a surrendered other count as an enemy.
    bool is_enemy(const object_core* other, bool force) const;
    bool is_friend(const object_core* other) const;
    // Links the two objects (each keeps its own link); returns this object's
    // link to other, made hostile when `hostile`; null when other is null or
    // not a full object.
    relation_node* add_relation(object_core* other, bool hostile);
    // Frees this object's links (with the object).
    void free_relations();

    // Frees what the object owns before the record is freed or reused, each
    // reference cleared: the carried-object list, the special effect, the
    // model's effect attachments, then (unless `keep_inventory`) the item
    // manager and the own model, and every owned array, list and text.
    // `model` is cleared in every case.
    void release(bool keep_inventory);
    // The damage texture a wreck shows; a stand-in until the damage visuals
    // exist: it keeps the texture the object has.
    void pick_damage_texture();

    // --- set-up from the class (dynamics/object_setup.cpp) ---
    // Makes this record a full object of class list type `object_type` in
    // `r`: the class, every simulation field at its start value, and the
    // per-object tables of the class's hardpoints (tubes, missile stock,
    // bays, turrets, mounts, tracked targets); the class's tag tables are
    // counted and collected by its first object. `launcher` passes on side,
    // ground state, flight group and enemies; `keep_identity` keeps the
    // owner slot, person, script ids and flight group; `assign_mp_id` asks
    // the multiplayer program for a network id. Returns this record.
    dynamic* init(::region* r, int object_type, dynamic* launcher, bool keep_identity, bool assign_mp_id);
    // Fills the wheel records from the "tire" nodes below `node` (eight at
    // most; `counter` counts the records filled). True when `node` is itself
    // a tire (its parent records it).
    bool collect_tires(zrModel* node, int& counter);
    // (dynamics/gun_mounts.cpp) Whether barrel `barrel` (0..3) of weapon set
    // `set` (0..2) exists; the first call builds all twelve mounts from the
    // model (tag types 8, 6, 3 for the sets).
    bool gun_mount_present(int set, int barrel);
    // Mounts [set][count...] from the "turret" nodes below `node` whose
    // children carry the weapon tag; four at most. True when `node` is
    // itself a turret (its parent collects it).
    bool collect_turret_mounts(zrModel* node, int& count, int set, int tag_type);
    // --- model effects (dynamics/model_effects.cpp) ---
    // Attaches the trail of the object's kind to its model's effect tags
    // (state bit 0x01; bit 0x02 when the model has none for the kind): -1
    // for a class without a trail kind, else 0.
    int start_trail();
    // Releases the trail when it is attached (bit 0x01 goes, 0x02 stays).
    void release_model_effects();
    // Two muzzle-flash records at the end of the impact-mark list, 125 ms each.
    void add_muzzle_flash(const vec3d& position, const vec3d& aim, float size, int16_t kind);
    // Ages every impact mark by dt ms and frees those at 0 or below.
    void expire_impact_marks(int32_t dt);
    // The flight-path trail step: a marker behind the object when the view
    // shows its trail and it moved 2 radii from its last one (trail_markers.h).
    void drop_trail_marker();
    // The air a person starts with, ms: 1,800,000, or 3,540,000 with the
    // debug log open.
    static int32_t air_supply_ms();
    // Puts `object` at `point` of the anchor's frame, facing `facing` (both
    // in the anchor's frame).
    static void place_at_local_offset(const dynamic* anchor, object_core* object, const vec3d& point,
                                      const vec3d& facing);
    // The player's side, across the craft records, their probe and drone
    // slots and waypoint sets (defined with the craft records in world/).
    // A drone (class type 18) listed in the carrier's drone slots: the
    // player's record of that drone slot; else null.
    ::drone_record* drone_record() const;
    // A probe (class type 12) held in one of the carrier's probe slots.
    bool is_player_probe() const;
    // An owner slot or a person id, or a player drone or probe.
    bool is_player_asset() const;
    // Whether the local player may give this object orders: his own craft
    // and probes, the followers of what he flies, and (by the fleet command
    // level, dynamics/fleet.h) the combat classes of his side.
    bool takes_player_orders() const;
    // Removes every reference to this object as a target (it cloaks): the
    // craft records' targets and target slots, the tactical map, and the
    // tracked lists and targets (missiles keep theirs) of its region.
    void drop_as_target();
    // The order code of waypoint n of this craft's own slot set.
    int waypoint_order(int n) const;
    // The player's craft's slot set (null while its first waypoint is
    // empty), or the set of the marine team of its person id.
    ::waypoint_set* waypoint_set() const;
    // Equipment of the player's craft by their asset (defined with the craft
    // stores in world/): turret arrays, guns, weapon pods, mine laying and
    // the cloak; the readiness of the carrier's jump drive, random weapon,
    // cloak and ion disruptor (crew aboard and on station, stock, power,
    // components).
    bool has_turret_arrays() const;
    bool has_guns() const;
    bool has_weapon_pods() const;
    bool can_lay_mines() const;
    bool has_cloak() const;
    // Whether the object can use an electromagnetic disruptor now: active,
    // not surrendered, condition 50 or more, cloak off and a fighter, cruiser
    // or carrier class; then the player's carrier by its weapons computer
    // (asset system 13), a player fighter by its EMD (system 2), an AI
    // object when it is a mission object or its caste's level is above 1.
    bool has_emd() const;
    bool carrier_jump_drive_ready() const;
    // Whether the move towards the navigation reference is a jump (more
    // than 150,000 units beyond the approach point); the player's carrier
    // pays for it with item 71 and is refused when it cannot (defined with
    // the craft stores in world/).
    bool check_jump_fuel();
    bool random_weapon_available() const;
    bool cloak_system_ready() const;
    bool ion_disruptor_ready() const;
    // The random weapon's readiness with its reasons: with `spoken`, each
    // failing reason goes on the radio (channel 0, "BEEP12.WAV") in order.
    bool random_weapon_ready(bool spoken) const;
    // The store list of the player's carrier (20 entries, total 10), a
    // fighter or a ground vehicle (10 entries, total 5) in `missile_stock`:
    // {present, class} per store slot. The sync empties the store slot of
    // every entry no longer present.
    void build_store_list();
    void sync_store_list();

    // Zeroes the position (offset 8) of a record that begins with a head:
    // the constructor of small records with their position there.
    static object_head* position_clear(object_head* record);

    // --- damage (dynamics/damage.cpp) ---
    // A hit of `amount` units by `attacker` (an object or a shot; or the
    // cause `attacker_text` when there is none): shields, then armour and subsystems (the
    // generic model) or the components of the player's own craft; break-off,
    // surrender, derelicts, destruction. `body_hit` asks for the body-hit
    // sound of the player's own person.
    void damage(int32_t amount, object_core* attacker, const char* attacker_text, bool bypass_shields, bool body_hit);
    // Takes `amount` from one random subsystem byte; false when all four
    // are 0 (nothing taken).
    bool take_subsystem_damage(int32_t& amount);

    // --- destruction (dynamics/destroy.cpp) ---
    // Kills an active object (nothing for any other): credits and announces
    // the kill, then a full dynamic explodes.
    void destroy(dynamic* killer, bool drop, const char* reason);
    // The death of a full dynamic: sinking, break-up, blast, score, logs,
    // losses of the player's side, pods, bail-out, bays and wingman.
    void explode(dynamic* killer, bool drop, const char* reason);
    // Silent removal (no explosion, no score).
    void vanish();

    // --- docking, capture and held items (defined with the craft records in
    // world/: they hand the player's craft to the transit) ---
    // Ends the docking of this craft with `station`: the player's small
    // craft go into their bays, crew persons board their vehicle, the
    // docked handlers run, a towed object docks first, a home bay starts its
    // service time, a planet's market is resupplied, a pending delivery is
    // posted, and an AI craft vanishes or stays hidden for its stay time.
    void dock(dynamic& station);
    // False (with the reason told) while a player shuttle tows anything but
    // the player's own small craft into the carrier.
    bool shuttle_may_dock(dynamic& station);
    // Whether this tug may hand `towed` over to `destination` as a capture.
    bool can_capture(const dynamic* towed, const dynamic* destination) const;
    // This craft passes to the capturer's side: its launched bay craft flee,
    // every loaded region's links to it are cut as sides require, the news
    // goes on the radio and to the probes.
    void capture(dynamic& capturer);
    // The count of item 0..461 this object holds, wherever it is kept.
    int item_count(int item);
    // Changes that count by `change` (never below 0).
    void use_items(int item, int change);
    // `count` random cargo entries of `quantity` each within a random space
    // budget.
    void fill_random_cargo(int count, int quantity);
    // A naval craft starts listing (8,000 ms) unless already sinking.
    void start_sinking();
    // Fire particles on a wreck in the viewed region.
    void start_wreck_fire();
    // Exchanges two records whole; each keeps its own list link and owner slot.
    static void swap_contents(dynamic& a, dynamic& b);

    // --- activation and derelicts (dynamics/derelict.cpp) ---
    void set_derelict(bool on);
    // Not derelict any more, with its systems restored (full dynamics).
    void clear_derelict();
    // The first call hides the object and removes every reference to it; a
    // second call (while hidden or coming back) makes it vanish.
    void deactivate();
    // A hidden object comes back at the next update step.
    void activate();
    // The disabled object's five-minute countdown (not for the player's
    // craft or mission objects); renewed while derelict and surrendered.
    void set_expiry();
    void renew_expiry();
    // `condition` from the health bytes the class counts (a person: its
    // health); `systems_condition` follows it down unless just captured.
    void update_condition();

    // --- the update step (dynamics/update.cpp) ---
    // One world tick of a locally simulated object: timers, countdowns,
    // repair and shields, weapons, thinking, navigation and motion, towing.
    void update(int32_t dt);
    // Keeps a towed object at its tug's tow point.
    void follow_tug();
    // Lowers a running rebuild countdown by `ms`, never below 1 (the next
    // update ends it); 0 and 0x80000000 stay.
    void advance_rebuild(int32_t ms);
    // The per-frame step of a dying object (life neither active, vanished
    // nor hidden): its blast, a wreck's rebuild countdown, a person's death.
    void dying_step(int32_t dt);
    // Points every weapon mount along the transform turned by `rotation`.
    void aim_mounts_at(const obj_transform& rotation);
};

#pragma pack(pop)

// The class's type number of an object, -1 without a definition.
int class_type_of(const dynamic& object);

// The element records behind owned blocks that other objects are named in.
struct attachment_node {
    platform::handle32 next;
    platform::handle32 object;  // the carried object
    vec3d offset;               // its position in the carrier's frame
};
inline constexpr size_t turret_entry_bytes = 157;
inline constexpr size_t turret_target_offset = 65;

// Globals of the object factory that name objects: the object-id table of
// the multiplayer messages, the docking target and the weapon launched last
// (the one the cockpit's video link follows).
inline constexpr int object_id_table_size = 1024;
extern platform::handle32 object_id_table[object_id_table_size];
extern platform::handle32 dock_target;
extern platform::handle32 last_launched;

// Zeroes two consecutive vec3d (a model-tag vector pair); returns the pair.
vec3d* vector_pair_init(vec3d* pair);

// The rotation about a unit axis by a 32-bit angle (2^32 a full turn), from
// the fixed-point sine table, with the dirty byte set; an angle of 0 or an
// axis with no component above 2^-21 in magnitude resets the transform to
// identity instead.
obj_transform& matrix_from_axis_angle(obj_transform& matrix, double x, double y, double z, uint32_t angle);

// The effect tunables record (special effects); opaque here.
struct sfx_record;
// When the record has the key, result becomes its value read as a decimal
// number; otherwise result is left as it was.
void sfx_param_float(const sfx_record* record, const char* key, float& result);

// --- the layout ---------------------------------------------------------------
// Offsets of records with a base class are computed by the compiler as for a
// standard-layout record (single inheritance, no virtual members).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static_assert(sizeof(object_head) == 36);
static_assert(sizeof(attachment_node) == 32 && offsetof(attachment_node, offset) == 8);
static_assert(offsetof(object_head, flags) == 4 && offsetof(object_head, position) == 8);
static_assert(offsetof(object_head, radius) == 32);
static_assert(sizeof(stored_vector) == 20);
static_assert(sizeof(motion_blend) == 196);
static_assert(offsetof(motion_blend, position) == 4 && offsetof(motion_blend, velocity) == 28);
static_assert(offsetof(motion_blend, acceleration) == 52 && offsetof(motion_blend, forward_axis) == 76);
static_assert(offsetof(motion_blend, lateral_axis) == 100 && offsetof(motion_blend, spin_axis) == 124);
static_assert(offsetof(motion_blend, correction_axis) == 148 && offsetof(motion_blend, spin_rate) == 172);
static_assert(offsetof(motion_blend, correction_applied) == 180);
static_assert(offsetof(motion_blend, correction_target) == 188);
static_assert(sizeof(wheel) == 61);
static_assert(offsetof(wheel, point_b) == 24 && offsetof(wheel, rolling_angle) == 48);
static_assert(offsetof(wheel, radius_factor) == 52 && offsetof(wheel, tire_node) == 56);
static_assert(offsetof(wheel, built) == 60);
static_assert(sizeof(gun_mount) == 195);
static_assert(offsetof(gun_mount, pitch_node) == 4 && offsetof(gun_mount, vectors) == 8);
static_assert(offsetof(gun_mount, point_count) == 168 && offsetof(gun_mount, yaw) == 172);
static_assert(offsetof(gun_mount, pitch) == 176 && offsetof(gun_mount, pitch_min) == 180);
static_assert(offsetof(gun_mount, pitch_max) == 184 && offsetof(gun_mount, present) == 188);
static_assert(offsetof(gun_mount, built) == 189 && offsetof(gun_mount, reserved_190) == 190);
static_assert(offsetof(gun_mount, tag_key) == 191);

static_assert(sizeof(object_core) == 351);
static_assert(offsetof(object_core, next) == 0);
static_assert(offsetof(object_core, reserved_36) == 36);
static_assert(offsetof(object_core, reserved_40) == 40);
static_assert(offsetof(object_core, save_region) == 44);
static_assert(offsetof(object_core, save_number) == 46);
static_assert(offsetof(object_core, group) == 50);
static_assert(offsetof(object_core, transform) == 54);
static_assert(offsetof(object_core, class_index) == 115);
static_assert(offsetof(object_core, life) == 117);
static_assert(offsetof(object_core, hit_points) == 118);
static_assert(offsetof(object_core, region) == 119);
static_assert(offsetof(object_core, race) == 123);
static_assert(offsetof(object_core, caste) == 124);
static_assert(offsetof(object_core, derelict) == 125);
static_assert(offsetof(object_core, reserved_126) == 126);
static_assert(offsetof(object_core, keyed_record) == 127);
static_assert(offsetof(object_core, model) == 131);
static_assert(offsetof(object_core, box_min) == 135);
static_assert(offsetof(object_core, box_max) == 159);
static_assert(offsetof(object_core, reserved_183) == 183);
static_assert(offsetof(object_core, reserved_187) == 187);
static_assert(offsetof(object_core, box_state) == 191);
static_assert(offsetof(object_core, model_optimized) == 192);
static_assert(offsetof(object_core, reserved_193) == 193);
static_assert(offsetof(object_core, reserved_194) == 194);
static_assert(offsetof(object_core, home) == 195);
static_assert(offsetof(object_core, velocity) == 199);
static_assert(offsetof(object_core, core_def) == 223);
static_assert(offsetof(object_core, speed) == 227);
static_assert(offsetof(object_core, cruise_speed) == 231);
static_assert(offsetof(object_core, lifetime) == 235);
static_assert(offsetof(object_core, stamp) == 239);
static_assert(offsetof(object_core, damage) == 243);
static_assert(offsetof(object_core, reserved_245) == 245);
static_assert(offsetof(object_core, grace_object) == 247);
static_assert(offsetof(object_core, grace_ms) == 251);
static_assert(offsetof(object_core, tumble_axis) == 255);
static_assert(offsetof(object_core, tumble_rate) == 279);
static_assert(offsetof(object_core, collision_start) == 283);
static_assert(offsetof(object_core, tick_start) == 307);
static_assert(offsetof(object_core, walk_speed) == 331);
static_assert(offsetof(object_core, ground_height) == 335);
static_assert(offsetof(object_core, reserved_339) == 339);
static_assert(offsetof(object_core, reserved_343) == 343);
static_assert(offsetof(object_core, reserved_347) == 347);

static_assert(sizeof(dynamic) == 4672);
static_assert(offsetof(dynamic, owner_slot) == 351);
static_assert(offsetof(dynamic, person_id) == 353);
static_assert(offsetof(dynamic, order) == 355);
static_assert(offsetof(dynamic, state) == 356);
static_assert(offsetof(dynamic, maneuver) == 357);
static_assert(offsetof(dynamic, jink_code) == 358);
static_assert(offsetof(dynamic, break_timer_ms) == 359);
static_assert(offsetof(dynamic, hit_timer_ms) == 363);
static_assert(offsetof(dynamic, expiry) == 367);
static_assert(offsetof(dynamic, target) == 371);
static_assert(offsetof(dynamic, leader) == 375);
static_assert(offsetof(dynamic, escorted) == 379);
static_assert(offsetof(dynamic, goal) == 383);
static_assert(offsetof(dynamic, tracked) == 387);
static_assert(offsetof(dynamic, orbit_centre) == 391);
static_assert(offsetof(dynamic, route_gate) == 395);
static_assert(offsetof(dynamic, tractor_candidate) == 399);
static_assert(offsetof(dynamic, standing_on) == 403);
static_assert(offsetof(dynamic, standing_on_2) == 407);
static_assert(offsetof(dynamic, attached) == 411);
static_assert(offsetof(dynamic, reserved_415) == 415);
static_assert(offsetof(dynamic, motion_dir) == 419);
static_assert(offsetof(dynamic, avoid_vector) == 443);
static_assert(offsetof(dynamic, avoid_countdown_ms) == 467);
static_assert(offsetof(dynamic, align_timer_ms) == 471);
static_assert(offsetof(dynamic, tow_target) == 475);
static_assert(offsetof(dynamic, towed_by) == 479);
static_assert(offsetof(dynamic, tow_destination) == 483);
static_assert(offsetof(dynamic, order_value) == 487);
static_assert(offsetof(dynamic, reserved_491) == 491);
static_assert(offsetof(dynamic, reserved_493) == 493);
static_assert(offsetof(dynamic, think_countdown) == 495);
static_assert(offsetof(dynamic, think_period) == 499);
static_assert(offsetof(dynamic, rebuild_countdown) == 503);
static_assert(offsetof(dynamic, damage_texture) == 507);
static_assert(offsetof(dynamic, goal_distance) == 511);
static_assert(offsetof(dynamic, cruise_altitude) == 515);
static_assert(offsetof(dynamic, terrain_clearance) == 519);
static_assert(offsetof(dynamic, pitch_rate) == 523);
static_assert(offsetof(dynamic, roll_rate) == 527);
static_assert(offsetof(dynamic, yaw_rate) == 531);
static_assert(offsetof(dynamic, contact_index) == 535);
static_assert(offsetof(dynamic, spin_angle) == 539);
static_assert(offsetof(dynamic, orbit_tilt) == 551);
static_assert(offsetof(dynamic, reserved_555) == 555);
static_assert(offsetof(dynamic, orbit_point) == 557);
static_assert(offsetof(dynamic, push) == 581);
static_assert(offsetof(dynamic, orbit_radius) == 605);
static_assert(offsetof(dynamic, blends) == 609);
static_assert(offsetof(dynamic, objdef) == 1197);
static_assert(offsetof(dynamic, class_entry) == 1201);
static_assert(offsetof(dynamic, jump_countdown_ms) == 1205);
static_assert(offsetof(dynamic, refire_ms) == 1209);
static_assert(offsetof(dynamic, shield) == 1213);
static_assert(offsetof(dynamic, shield_max) == 1217);
static_assert(offsetof(dynamic, armour) == 1221);
static_assert(offsetof(dynamic, armour_max) == 1225);
static_assert(offsetof(dynamic, bay_slots) == 1229);
static_assert(offsetof(dynamic, bay_capacity) == 1233);
static_assert(offsetof(dynamic, missile_kinds) == 1235);
static_assert(offsetof(dynamic, missile_total) == 1237);
static_assert(offsetof(dynamic, bay_craft) == 1239);
static_assert(offsetof(dynamic, tubes) == 1243);
static_assert(offsetof(dynamic, missile_stock) == 1247);
static_assert(offsetof(dynamic, turrets) == 1251);
static_assert(offsetof(dynamic, cargo) == 1255);
static_assert(offsetof(dynamic, inventory) == 1259);
static_assert(offsetof(dynamic, mounts) == 1263);
static_assert(offsetof(dynamic, text_1) == 1267);
static_assert(offsetof(dynamic, custom_name) == 1271);
static_assert(offsetof(dynamic, text_3) == 1275);
static_assert(offsetof(dynamic, text_4) == 1279);
static_assert(offsetof(dynamic, text_5) == 1283);
static_assert(offsetof(dynamic, script) == 1287);
static_assert(offsetof(dynamic, nav_cursor) == 1291);
static_assert(offsetof(dynamic, script_position_2) == 1295);
static_assert(offsetof(dynamic, handler_start) == 1299);
static_assert(offsetof(dynamic, script_length) == 1303);
static_assert(offsetof(dynamic, script_id_main) == 1305);
static_assert(offsetof(dynamic, script_id_alt) == 1307);
static_assert(offsetof(dynamic, flight_group) == 1309);
static_assert(offsetof(dynamic, condition) == 1311);
static_assert(offsetof(dynamic, systems_condition) == 1313);
static_assert(offsetof(dynamic, attack_announced) == 1315);
static_assert(offsetof(dynamic, reserved_1317) == 1317);
static_assert(offsetof(dynamic, formation_offset) == 1319);
static_assert(offsetof(dynamic, reference_direction) == 1343);
static_assert(offsetof(dynamic, reserved_1367) == 1367);
static_assert(offsetof(dynamic, transit_countdown) == 1371);
static_assert(offsetof(dynamic, shockwave_reference) == 1375);
static_assert(offsetof(dynamic, arrival_fx_timer) == 1379);
static_assert(offsetof(dynamic, transit) == 1383);
static_assert(offsetof(dynamic, break_point) == 1387);
static_assert(offsetof(dynamic, landing_point) == 1411);
static_assert(offsetof(dynamic, landing_pad) == 1435);
static_assert(offsetof(dynamic, nav_region) == 1437);
static_assert(offsetof(dynamic, home_region) == 1441);
static_assert(offsetof(dynamic, identification) == 1445);
static_assert(offsetof(dynamic, cloak_state) == 1449);
static_assert(offsetof(dynamic, cloak_flicker_ms) == 1453);
static_assert(offsetof(dynamic, cloak_detect_ms) == 1457);
static_assert(offsetof(dynamic, liftoff_ms) == 1461);
static_assert(offsetof(dynamic, sink_ms) == 1465);
static_assert(offsetof(dynamic, seabed_ms) == 1469);
static_assert(offsetof(dynamic, countdown_1473) == 1473);
static_assert(offsetof(dynamic, stranded_timer) == 1477);
static_assert(offsetof(dynamic, blink_phase) == 1481);
static_assert(offsetof(dynamic, landed) == 1482);
static_assert(offsetof(dynamic, route_position) == 1483);
static_assert(offsetof(dynamic, route_state) == 1485);
static_assert(offsetof(dynamic, skill) == 1486);
static_assert(offsetof(dynamic, state_bits) == 1487);
static_assert(offsetof(dynamic, marker_bits) == 1488);
static_assert(offsetof(dynamic, cargo_kinds) == 1489);
static_assert(offsetof(dynamic, patrol_region_count) == 1490);
static_assert(offsetof(dynamic, patrol_region_cursor) == 1492);
static_assert(offsetof(dynamic, patrol_object_count) == 1494);
static_assert(offsetof(dynamic, patrol_object_cursor) == 1496);
static_assert(offsetof(dynamic, path_point_count) == 1498);
static_assert(offsetof(dynamic, path_point_cursor) == 1500);
static_assert(offsetof(dynamic, avoid_point_count) == 1502);
static_assert(offsetof(dynamic, avoid_point_cursor) == 1504);
static_assert(offsetof(dynamic, patrol_regions) == 1506);
static_assert(offsetof(dynamic, path_points) == 1510);
static_assert(offsetof(dynamic, avoid_points) == 1514);
static_assert(offsetof(dynamic, patrol_objects) == 1518);
static_assert(offsetof(dynamic, patrol_wait_ms) == 1522);
static_assert(offsetof(dynamic, impact_marks) == 1526);
static_assert(offsetof(dynamic, surrendered) == 1530);
static_assert(offsetof(dynamic, hold_position) == 1531);
static_assert(offsetof(dynamic, weapons_switch) == 1532);
static_assert(offsetof(dynamic, bays_switch) == 1533);
static_assert(offsetof(dynamic, cloak_switch) == 1534);
static_assert(offsetof(dynamic, invulnerable) == 1535);
static_assert(offsetof(dynamic, relation_filter) == 1536);
static_assert(offsetof(dynamic, takes_orders) == 1537);
static_assert(offsetof(dynamic, health_engines) == 1538);
static_assert(offsetof(dynamic, health_weapons) == 1539);
static_assert(offsetof(dynamic, health_structure) == 1540);
static_assert(offsetof(dynamic, health_systems) == 1541);
static_assert(offsetof(dynamic, cloak_tactics) == 1542);
static_assert(offsetof(dynamic, class_byte_1543) == 1543);
static_assert(offsetof(dynamic, ground_bits) == 1544);
static_assert(offsetof(dynamic, ground_lift) == 1545);
static_assert(offsetof(dynamic, dock_station) == 1549);
static_assert(offsetof(dynamic, dock_stay_ms) == 1553);
static_assert(offsetof(dynamic, goal_region) == 1557);
static_assert(offsetof(dynamic, relations) == 1559);
static_assert(offsetof(dynamic, event_bits) == 1563);
static_assert(offsetof(dynamic, reach_signal) == 1564);
static_assert(offsetof(dynamic, air) == 1568);
static_assert(offsetof(dynamic, foot_value_1572) == 1572);
static_assert(offsetof(dynamic, foot_movement_1576) == 1576);
static_assert(offsetof(dynamic, reserved_1580) == 1580);
static_assert(offsetof(dynamic, foot_view_mode) == 1584);
static_assert(offsetof(dynamic, vision_mode) == 1585);
static_assert(offsetof(dynamic, foot_value_1586) == 1586);
static_assert(offsetof(dynamic, foot_value_1587) == 1587);
static_assert(offsetof(dynamic, foot_value_1588) == 1588);
static_assert(offsetof(dynamic, posture) == 1589);
static_assert(offsetof(dynamic, foot_value_1590) == 1590);
static_assert(offsetof(dynamic, footstep_value) == 1591);
static_assert(offsetof(dynamic, weapon_slot_in_hand) == 1592);
static_assert(offsetof(dynamic, weapon_slot_value) == 1593);
static_assert(offsetof(dynamic, medkit_uses) == 1594);
static_assert(offsetof(dynamic, armour_kit_uses) == 1595);
static_assert(offsetof(dynamic, medical_value) == 1596);
static_assert(offsetof(dynamic, choke_ms) == 1600);
static_assert(offsetof(dynamic, item_selection) == 1604);
static_assert(offsetof(dynamic, item_selection_2) == 1608);
static_assert(offsetof(dynamic, fuse_time) == 1612);
static_assert(offsetof(dynamic, footstep_timer) == 1616);
static_assert(offsetof(dynamic, foot_countdown_1620) == 1620);
static_assert(offsetof(dynamic, foot_countdown_1624) == 1624);
static_assert(offsetof(dynamic, gesture_step) == 1628);
static_assert(offsetof(dynamic, gesture_timer) == 1632);
static_assert(offsetof(dynamic, gesture_posture) == 1636);
static_assert(offsetof(dynamic, gesture_movement) == 1640);
static_assert(offsetof(dynamic, gesture_item) == 1644);
static_assert(offsetof(dynamic, foot_posture_value) == 1648);
static_assert(offsetof(dynamic, stamina) == 1652);
static_assert(offsetof(dynamic, foot_flag_1656) == 1656);
static_assert(offsetof(dynamic, exertion) == 1657);
static_assert(offsetof(dynamic, thrown_value_1661) == 1661);
static_assert(offsetof(dynamic, thrown_value_1665) == 1665);
static_assert(offsetof(dynamic, contact_countdown) == 1669);
static_assert(offsetof(dynamic, station_refill) == 1673);
static_assert(offsetof(dynamic, station_use) == 1677);
static_assert(offsetof(dynamic, station_wait) == 1681);
static_assert(offsetof(dynamic, station_service_ms) == 1685);
static_assert(offsetof(dynamic, animation_start) == 1689);
static_assert(offsetof(dynamic, items) == 1693);
static_assert(offsetof(dynamic, weapon_attached) == 1697);
static_assert(offsetof(dynamic, attached_item) == 1698);
static_assert(offsetof(dynamic, kept_record_kind) == 1702);
static_assert(offsetof(dynamic, kept_record) == 1706);
static_assert(offsetof(dynamic, kept_asset_class) == 1710);
static_assert(offsetof(dynamic, tracked_count) == 1714);
static_assert(offsetof(dynamic, last_marker) == 1715);
static_assert(offsetof(dynamic, dustoff_ms) == 1719);
static_assert(offsetof(dynamic, tow_time_ms) == 1723);
static_assert(offsetof(dynamic, leader_person) == 1727);
static_assert(offsetof(dynamic, mp_id) == 1729);
static_assert(offsetof(dynamic, mp_nav_reference_id) == 1731);
static_assert(offsetof(dynamic, mp_status_copy) == 1733);
static_assert(offsetof(dynamic, mp_next_pos_ms) == 1737);
static_assert(offsetof(dynamic, mp_next_status_ms) == 1741);
static_assert(offsetof(dynamic, mp_send_all) == 1745);
static_assert(offsetof(dynamic, mp_sent_shield_max) == 1746);
static_assert(offsetof(dynamic, mp_sent_armour_max) == 1750);
static_assert(offsetof(dynamic, contents_revision) == 1754);
static_assert(offsetof(dynamic, reserved_1755) == 1755);
static_assert(offsetof(dynamic, wheels) == 1809);
static_assert(offsetof(dynamic, gun_weapon_set) == 2297);
static_assert(offsetof(dynamic, gun_mount_value) == 2301);
static_assert(offsetof(dynamic, person_value_2305) == 2305);
static_assert(offsetof(dynamic, countdown_byte) == 2306);
static_assert(offsetof(dynamic, aim_point) == 2307);
static_assert(offsetof(dynamic, has_gun_mounts) == 2331);
static_assert(offsetof(dynamic, gun_mounts) == 2332);

#pragma GCC diagnostic pop

// Where new full records come from: their pool (set, the default) or the
// general heap (the form before the pool, kept for the benchmarks' reference).
extern bool dynamic_record_pool_enabled;
// Whether `record` lies in the records' pool.
bool dynamic_record_pooled(const dynamic* record);
