// Objects from their class: the class set-up every new record goes
// through, the full object set-up with its hardpoint tables, and the small
// placement helpers.
#include "dynamics/object_setup.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/model_tags.h"
#include "dynamics/net_motion.h"
#include "dynamics/relations.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "world/world.h"
#include "dynamics/lists_epoch.h"

namespace {

// Handed to every block_alloc call below together with a line argument; those arguments are fixed
// literals and do not follow the position of the call in the source.
constexpr const char* setup_module_stem = ".\\Dyn_gen.cpp";

// Writable access to the class definition shared by all objects of the class. A negative index or
// one past the table gives null, so callers have to test the result.
objdef* mutable_definition(int index) {
    if (index < 0 || size_t(index) >= objdef_table.size()) return nullptr;
    return &objdef_table[size_t(index)];
}

// Has to match the plain new in load_model, which installs it as the release function for models.
void delete_model(zrModel* model) { delete model; }

platform::handle32 region_of(const region* r) { return r ? region_handle(r->index) : platform::handle32{}; }

// Never null, so the result can go straight into a %s of the log even for an object without a
// group.
const char* group_name(const object_core& o) {
    const object_group* g = group_from_handle(o.group);
    return g ? g->name.c_str() : "";
}

// The whole model of the object's group and the matrix that places it.
zrModel* group_root(const object_core& o) { return group_model(group_from_handle(o.group)); }

// The hardpoint tag table of one kind in the definition: counted and
// collected by the first object of the class (`count` below 0 until then).
void cache_tags(int kind, int16_t& count, platform::handle32& data, zrModel* root, const dynamic* object,
                int alloc_line) {
    // A negative count means the model was not scanned yet. Zero is a result like any other: a
    // class without such tags is not scanned again for its next object.
    if (count >= 0) return;
    count = 0;
    model_count_tags(kind, count, root);
    // root is dereferenced further down, so the way on is open only after tags have really been
    // counted on it.
    if (count <= 0) return;
    data = block_alloc(size_t(count) * tag_pair_bytes, setup_module_stem, alloc_line);
    auto bytes = block_bytes(data);
    // If the block is too small, count stays positive but no vectors are written. objdef_tag_pairs
    // makes the same size test, so readers get null instead of reading past the block.
    if (bytes.size() < size_t(count) * tag_pair_bytes) return;
    vec3d* cursor = reinterpret_cast<vec3d*>(bytes.data());
    model_collect_tag_vectors(kind, cursor, root, node_matrix(*root), object);
}

// The definition's fields are packed: they go through locals.
#define CACHE_TAGS(kind, count_field, data_field, line)                \
    do {                                                                \
        int16_t count_ = def->count_field;                              \
        platform::handle32 data_ = def->data_field;                     \
        cache_tags(kind, count_, data_, root, this, line);              \
        def->count_field = count_;                                      \
        def->data_field = data_;                                        \
    } while (0)

// Typed view of a block, without a copy. It gives null for a count of zero or less and for a block
// that is too small, which is why the filling loops in init test the pointer along with the index.
template <typename T>
T* block_array(platform::handle32 h, int count) {
    auto bytes = block_bytes(h);
    if (count <= 0 || bytes.size() < size_t(count) * sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(bytes.data());
}

// Axis 0 is the direction the object faces, axes 1 and 2 complete the frame. The origin is left
// alone.
void set_direction_columns(obj_transform& t, const vec3d& x, const vec3d& y, const vec3d& z) {
    t.set_axis(0, x.x, x.y, x.z);
    t.set_axis(1, y.x, y.y, y.z);
    t.set_axis(2, z.x, z.y, z.z);
}

}  // namespace

// --- definition caches ------------------------------------------------------------

vec3d objdef_cockpit_point(const objdef& def) {
    // The definition holds the point as raw bytes, so it is copied out rather than read through a
    // cast pointer.
    vec3d p;
    std::memcpy(&p, def.cockpit_control, sizeof p);
    return p;
}

void objdef_set_cockpit_point(objdef& def, const vec3d& point) {
    // The copy below uses the size of vec3d; a changed field size stops the build here instead of
    // overwriting the neighbouring fields.
    static_assert(sizeof(objdef::cockpit_control) == sizeof(vec3d));
    std::memcpy(def.cockpit_control, &point, sizeof point);
}

// Tag i has its two points at [2 * i] and [2 * i + 1]. The pointer leads into the block itself, so
// it is good only as long as the block is; a count of zero or a short block gives null.
const vec3d* objdef_tag_pairs(platform::handle32 data, int count) {
    auto bytes = block_bytes(data);
    if (count <= 0 || bytes.size() < size_t(count) * tag_pair_bytes) return nullptr;
    return reinterpret_cast<const vec3d*>(bytes.data());
}

// --- class set-up -------------------------------------------------------------------

object_core* planet_surface_template(object_core* record, region* r, int class_index, object_group* group, int race,
                                     int caste, bool load_model) {
    // The flags start from nothing here, so whatever a caller wants to add, such as the shot or
    // dynamic flag, has to be set after this function returns.
    record->flags = 0;
    record->next = {};
    record->reserved_36 = 0;
    record->reserved_40 = 0;
    record->region = region_of(r);
    record->race = uint8_t(race);
    record->caste = uint8_t(caste);
    record->derelict = 0;
    record->group = group ? group->handle : platform::handle32{};
    // A record reused for another placement gives its old model back first.
    record->free_model();
    // Must be set before load_model, which takes the model name from the class index.
    record->class_index = int16_t(class_index);
    if (load_model) record->load_model(config.optimizeModels());
    record->flags |= object_placed;
    // Without a group the radius is not touched and keeps the value the record had.
    if (group) record->radius = group->radius;
    record->transform.reset();
    record->life = life_active;
    record->hit_points = 255;
    record->reserved_126 = 0;
    record->keyed_record = {};
    record->reserved_183 = 0;
    record->reserved_187 = 0;
    record->box_state = 0;
    record->model_optimized = 0;
    record->reserved_193 = 0;
    record->reserved_194 = 0;
    return record;
}

// Base set-up for shots and full objects alike. It resets the record through
// planet_surface_template, marks it as a shot, then takes speed, lifetime and damage from the
// definition and adds what comes from the launcher. dynamic::init calls it first and changes the
// shot flag afterwards.
void object_core::set_class(::region* r, int class_index, object_core* launcher) {
    // Without a launcher the race comes from the region and the caste is 0; a launcher overrides
    // both.
    int side_race = r ? r->race : 0, side_caste = 0;
    if (launcher) {
        side_race = launcher->race;
        side_caste = launcher->caste;
    }
    object_group* model_group = nullptr;
    // A class index outside the list leaves the group null, and the record then gets an empty
    // group handle.
    if (class_index >= 0 && size_t(class_index) < object_class_list.size())
        model_group = group_find_or_load(object_class_list[size_t(class_index)].name.c_str());
    // The model is not loaded here: get_model loads it when it is first asked for.
    planet_surface_template(this, r, class_index, model_group, side_race, side_caste, false);
    if (multiplayer_program) stamp = net_motion_clock();
    reserved_339 = 0;
    reserved_343 = 0;
    keyed_record = {};
    home = head_handle(launcher);
    flags |= object_is_shot;
    core_def = objdef_handle(class_index);
    // An index without a definition skips the block, and cruise speed, lifetime and damage keep
    // their former values.
    if (const objdef* def = objdef_from_handle(core_def)) {
        cruise_speed = float(def->cruise_speed);
        lifetime = def->lifetime_ms;
        int16_t first;
        // Only the leading two bytes of blast_strength are wanted, read as a signed 16-bit number;
        // the copy avoids a cast to a differently typed field.
        std::memcpy(&first, &def->blast_strength, sizeof first);
        damage = first;
        // The definition's value is scaled down by a thousand: 250 becomes 0.25.
        speed = float(def->surface_speed * 0.001);
    }
    if (multiplayer_program) ground_height = 0;
    if (launcher) {
        // Added to the class speed and not put in its place: 0.25 from the definition and 0.1 from
        // the launcher give 0.35.
        speed += launcher->speed;
        if (multiplayer_program) ground_height = launcher->ground_height;
    }
    grace_ms = 3000;
    grace_object = head_handle(launcher);
    tumble_axis = {};
    tumble_rate = 0;
    velocity = {};
    walk_speed = 0;
    reserved_347 = 0;
}

// --- models ---------------------------------------------------------------------------

void object_core::load_model(bool high_detail) {
    // An unknown class or an empty name returns before free_model, so the model the object already
    // has stays in place.
    if (class_index < 0 || size_t(class_index) >= object_class_list.size()) return;
    const std::string& name = object_class_list[size_t(class_index)].name;
    if (name.empty()) return;
    // Installed before the first model gets a handle, so that a release function is there by the
    // time a model has to be given back.
    if (!model_release) model_release = delete_model;
    free_model();
    // Persons are loaded without optimisation whatever the caller asks for; model_optimized below
    // records what was really used.
    const bool optimise = high_detail && !is_person();
    auto* instance = new zrModel(name.c_str(), nullptr, optimise);
    model = model_handles().insert(instance);
    model_optimized = optimise ? 1 : 0;
}

// Loads on demand and resolves the handle again afterwards. It still returns null when load_model
// gave up on the class index or name, so callers have to test it.
zrModel* object_core::get_model() {
    if (!model_handles().resolve(model)) load_model(config.optimizeModels());
    return model_handles().resolve(model);
}

// Distance from the object's origin down to the lowest point of its model. It is measured once and
// kept in the definition for all objects of the class, with -1 standing for not measured yet.
float object_core::model_bottom_offset() {
    objdef* def = mutable_definition(class_index);
    if (!def) return 0;
    // Putting the marker back makes a person measured anew on every call, so the value follows the
    // model as it is now.
    if (is_person()) def->bottom_distance = -1.0f;
    if (def->bottom_distance == -1.0f) {
        zrModel* m = get_model();
        if (!m) return 0;
        zrVector low(1e20f, 1e20f, 1e20f), high(-1e20f, -1e20f, -1e20f);
        m->getBounds(&low, &high);
        // With the lowest point at y = -2 and the model at y = 0.5 the offset is 2 - 0.5 = 1.5.
        float offset = -low.y - m->position.y;
        // A true result of exactly -1 would read as not measured, so it is stored as 0.
        def->bottom_distance = offset == -1.0f ? 0.0f : offset;
    }
    return def->bottom_distance;
}

// --- placement -------------------------------------------------------------------------

void object_core::set_position(const vec3d& p) {
    // The position is held twice, in the record and as the origin of the transform, and both have
    // to change together. The region index is told only after the new value is in place.
    position = p;
    transform.origin = p;
    region_index_moved(*this);
    // The start points of the movement jump along with the object, so that the way from the old
    // place to the new one is not taken for a movement.
    if (flags & (object_is_shot | object_is_dynamic)) {
        collision_start = p;
        tick_start = p;
    }
    if (dynamic* d = as_dynamic()) {
        // The history is filled as if the object had been standing at p: with now = 50000 the
        // samples are at 50000, 49000 and 48000, all with zero velocity. Old samples left here
        // would blend the object back towards its former place.
        const int32_t now = multiplayer_program ? net_motion_clock() : dynamics_world_clock();
        for (int i = 0; i < 3; ++i) {
            d->blends[i].sample_time = now - 1000 * i;
            d->blends[i].position = p;
            d->blends[i].velocity = {};
        }
    }
}

// facing is a point to look at, not a direction. If it coincides with p there is no direction, and
// the object keeps the orientation that reset gave it.
void object_core::place_facing(const vec3d& p, const vec3d& facing) {
    set_position(p);
    transform.reset();
    // set_position has already written the origin, but the reset works on the whole transform, so
    // it is written again before the direction is set.
    transform.origin = p;
    obj_transform_set_direction(transform, vec3d_sub(facing, p));
}

void dynamic::place_at_local_offset(const dynamic* anchor, object_core* object, const vec3d& point,
                                    const vec3d& facing) {
    // Both points are given in the anchor's frame: they are rotated by its transform and then
    // moved by its origin. Both are worked out before anything is moved, so object may also be the
    // anchor itself.
    const vec3d origin = anchor->transform.origin;
    const vec3d p = vec3d_add(obj_transform_rotate(point, anchor->transform), origin);
    const vec3d f = vec3d_add(obj_transform_rotate(facing, anchor->transform), origin);
    // obj_transform_set_direction builds orthonormal columns: nothing is
    // left to re-orthonormalise.
    object->place_facing(p, f);
}

// Builds the three axes from one direction, with z as the world's up. For (1, 0, 0) axis 1 is up x
// d = (0, 1, 0) and axis 2 is d x y = (0, 0, 1).
void obj_transform_set_direction(obj_transform& t, const vec3d& direction) {
    const vec3d d = vec3d_normalize(direction);
    // A zero direction leaves the transform as it was.
    if (d.x == 0 && d.y == 0 && d.z == 0) return;
    const vec3d up(0, 0, 1);
    // Near the vertical the cross product with up shrinks towards zero and gives no usable axis.
    // From 0.99 on, about 8 degrees off the vertical, fixed axes are used and the direction
    // becomes exactly vertical.
    if (std::fabs(vec3d_dot(d, up)) < 0.99f) {
        const vec3d y = vec3d_normalize(vec3d_cross(up, d));
        const vec3d z = vec3d_normalize(vec3d_cross(d, y));
        set_direction_columns(t, d, y, z);
    } else if (d.z > 0) {
        set_direction_columns(t, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
    } else {
        set_direction_columns(t, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});
    }
}

// --- tests of the object ----------------------------------------------------------------

bool object_core::is_person() const {
    // Only a full object has a definition to ask, so this test must come before as_dynamic is
    // used.
    if (!is_full()) return false;
    const ::objdef* def = as_dynamic()->definition();
    return def && def->is_person();
}

bool object_core::in_space() const {
    const ::region* r = region_from_handle(region);
    // An object whose region does not resolve counts as not in space.
    return r && r->surface_flag == 0;
}

// Gap between the two bounding spheres: centres 100 apart with radii 30 and 20 give 50.
// Overlapping spheres give a negative value, and a missing object counts as very far away.
float object_core::surface_distance(const object_core* other) const {
    if (!other) return float(0x3FFFFFFF);
    return vec3d_length(vec3d_sub(position, other->position)) - radius - other->radius;
}

// --- random helpers -----------------------------------------------------------------------

vec3d random_unit_vector() {
    // The directions are made once and then drawn from the table. The first call takes at least
    // 1536 numbers from crt::rand (two or more for each of 768 components), so it moves the random
    // sequence much further than later calls.
    static vec3d table[256];
    static bool made = false;
    if (!made) {
        auto component = [] {
            int v = 0;
            while (v == 0) v = crt::rand();
            return (crt::rand() & 1) ? -double(v) : double(v);
        };
        for (vec3d& v : table) {
            const double x = component(), y = component(), z = component();
            v = vec3d_normalize({x, y, z});
        }
        made = true;
    }
    return table[crt::rand() & 255];
}

// Offset from the origin in a random direction, at one of steps equally spaced distances. With min
// 100, max 200 and 4 steps these are 100, 125, 150 and 175: max itself is not reached. Zero or
// fewer steps give min.
vec3d random_point_in_shell(double min, double max, int steps) {
    const vec3d u = random_unit_vector();
    const int k = steps > 0 ? crt::rand() % steps : 0;
    const double distance = steps > 0 ? min + k * (max - min) / steps : min;
    return {u.x * distance, u.y * distance, u.z * distance};
}

int eject_pod_class() {
    // Found once per loaded class list (a new list is searched again).
    static const void* searched = nullptr;
    static size_t searched_size = 0;
    static int first = -1, last = -1;
    // The address and size of the table serve as the mark of the loaded list; a change in either
    // starts a new search.
    if (searched != objdef_table.data() || searched_size != objdef_table.size()) {
        searched = objdef_table.data();
        searched_size = objdef_table.size();
        first = -1;
        last = -1;
        // Starts at 1 because a returned 0 means that no such class was found.
        for (size_t i = 1; i < objdef_table.size() && i < object_class_list.size(); ++i) {
            if (objdef_table[i].class_type != 22) continue;
            if (platform::equal_nocase(object_class_list[i].name, "EJECTPOD.3D")) continue;
            if (first < 0) first = int(i);
            last = int(i);
        }
    }
    if (first < 0) return 0;
    // Counts back from the last index over the whole span: first = 12 and last = 15 give 15 down
    // to 12.
    return last - crt::rand() % (last - first + 1);
}

// --- the full object ----------------------------------------------------------------------

int32_t dynamic::air_supply_ms() { return program_log ? 3540000 : 1800000; }

// Depth-first search for tire nodes. A node only reports that it is a tire itself; the parent,
// which holds the child, fills the wheel. That is why a tire at the very top is reported but not
// entered, and nothing below a tire is searched.
bool dynamic::collect_tires(zrModel* node, int& counter) {
    if (counter >= 8 || !node) return false;
    const char* name = node->getMeshName();
    if (name && std::strstr(name, "tire")) return true;
    // counter is shared by the whole recursion, so wheels are filled without gaps in the order
    // found, and the search stops at 8.
    for (int i = 0; i < node->getChildCount() && counter < 8; ++i) {
        zrModel* child = node->getChild(i);
        if (!child || !collect_tires(child, counter)) continue;
        float d = 0;
        if (const zrMesh* mesh = child->getMesh()) d = mesh->boundsMax[1] - mesh->boundsMin[1];
        wheel& w = wheels[counter];
        w.rolling_angle = 0;
        // The mesh height d stands for the wheel's diameter: a height of 1 gives about 18.24, a
        // height of 2 half of that.
        w.radius_factor = float(180.0 / (std::numbers::pi * std::numbers::pi * d));
        w.tire_node = child->handle();
        w.built = 1;
        ++counter;
    }
    return false;
}

// Makes a full object from its class. After the class lookup, set_class resets the shared part of
// the record; then come the orders and state, the hardpoint tables from tags and class lists, and
// the multiplayer values. The first object of a class also fills the tag caches in the definition.
// The returned pointer is always this, even when an unknown type or a missing definition ends the
// set-up early.
dynamic* dynamic::init(::region* r, int object_type, dynamic* launcher, bool keep_identity, bool assign_mp_id) {
    // 1
    foot_flag_1656 = 0;
    transit_countdown = -200.0f;
    foot_posture_value = 0;
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    keyed_record = {};
    impact_marks = {};
    // Has to be empty before the launcher's enemies are added further down.
    relations = {};
    route_state = 0;
    route_position = 0;
    shockwave_reference = 0;
    // 2
    ::class_entry* entry = class_find_by_type(object_type);
    if (!entry) return this;
    this->class_entry = class_tree_handle(entry);
    // The index comes from the class entry found, not from the requested type; everything after
    // this uses it.
    const int def_index = entry->object_type;
    objdef = objdef_handle(def_index);
    ::objdef* def = mutable_definition(def_index);
    // 3-6
    set_class(r, def_index, launcher);
    home_region = region_of(r);
    // set_class has just marked the record as a shot, so the exchange for the dynamic flag must
    // follow it.
    flags = (flags & ~object_is_shot) | object_is_dynamic;
    // Only the low two bits are replaced, by the launcher's if there is one; the others keep their
    // value.
    ground_bits &= uint8_t(~3u);
    if (launcher) {
        ground_bits |= uint8_t(launcher->ground_bits & 3u);
        ground_lift = launcher->ground_lift;
    }
    contact_index = -1;
    maneuver = 2;
    pitch_rate = 0;
    roll_rate = 0;
    yaw_rate = 0;
    // 7
    if (program_log && log_level > 3)
        log_printf("Init dynamic:%s(%s)\n", group_name(*this), entry->name ? entry->name.get() : "");
    // 8
    arrival_fx_timer = 0;
    transit = {};
    // With keep_identity the person, owner slot, script ids and flight group survive, so an
    // existing character can be set up again as another class.
    if (!keep_identity) {
        person_id = -1;
        owner_slot = -1;
    }
    leader_person = 0;
    order = 1;
    state = 7;
    jink_code = 0;
    break_timer_ms = 0;
    hit_timer_ms = 0;
    expiry = 0;
    target = {};
    leader = {};
    escorted = {};
    goal = {};
    orbit_centre = {};
    tractor_candidate = {};
    standing_on = {};
    standing_on_2 = {};
    attached = {};
    tow_target = {};
    towed_by = {};
    tow_destination = {};
    route_gate = {};
    reserved_491 = 0;
    reserved_493 = 0;
    cargo_kinds = 0;
    cargo = {};
    inventory = {};
    // 9
    const int class_type = def ? def->class_type : 0;
    // A random start keeps objects made together from thinking at the same moment: 15000 to 29999
    // for class type 14, 4000 to 9999 for the others.
    think_countdown = class_type == 14 ? crt::rand() % 15000 + 15000 : crt::rand() % 6000 + 4000;
    think_period = think_countdown;
    // 10
    rebuild_countdown = 0;
    damage_texture = -1;
    goal_distance = 0;
    cruise_altitude = 76.2f;
    terrain_clearance = 0;
    orbit_point = {};
    push = {};
    orbit_radius = 0;
    std::memset(spin_angle, 0, sizeof spin_angle);
    orbit_tilt[0] = 0;
    orbit_tilt[1] = 0;
    // 11
    text_1 = {};
    custom_name = {};
    text_3 = {};
    text_4 = {};
    text_5 = {};
    script = {};
    ++object_lists_epoch;
    nav_cursor = 0;
    script_position_2 = 0;
    handler_start = 0;
    script_length = 0;
    skill = -1;
    condition = 100;
    systems_condition = 100;
    attack_announced = 0;
    // Base size of the tracked list, raised below by 2 each for a missile, bay or mount list and
    // by 2 for every turret. All three lists and 4 turrets give 6 + 6 + 8 = 20.
    tracked_count = 6;
    // 12
    formation_offset = {};
    reference_direction = {1, 0, 0};
    reserved_1367 = -1;
    break_point = {};
    landing_point = {};
    landing_pad = -1;
    nav_region = {};
    identification = 0x7fffffff;
    // 13
    if (!keep_identity) {
        script_id_main = 0;
        script_id_alt = 0;
        flight_group = 0;
    }
    mp_id = 0;
    // 14: a new object inherits its launcher's enemies.
    if (launcher) {
        // Comes after the reset above, so the launcher's flight group wins even when the identity
        // is kept.
        flight_group = launcher->flight_group;
        if (launcher->is_player_craft()) identification = 0x7fffffff;
        // Follows the launcher's chain until a handle no longer resolves. The next handle is taken
        // before add_relation runs, and friendly entries are passed over.
        for (platform::handle32 h = launcher->relations; const relation_node* node = relation_from_handle(h);) {
            h = node->next;
            if (node->hostile) add_relation(static_cast<object_core*>(head_resolve(node->object)), true);
        }
    }
    // 15
    cloak_state = 0;
    blink_phase = 0;
    tubes = {};
    missile_stock = {};
    missile_kinds = 0;
    missile_total = 0;

    zrModel* root = group_root(*this);
    const char* name = group_name(*this);
    // 16: the cockpit control.
    int16_t cockpits = 0;
    model_count_tags(TAG_COCKPIT, cockpits, root);
    // pair has room for the two points of one tag, so the collection may run only when there is
    // exactly one. With several, the definition keeps the point it had.
    if (cockpits == 1) {
        vec3d pair[2];
        vector_pair_init(pair);
        vec3d* cursor = pair;
        model_collect_tag_vectors(TAG_COCKPIT, cursor, root, node_matrix(*root), this);
        if (def) objdef_set_cockpit_point(*def, pair[0]);
    } else if (cockpits > 1 && program_log) {
        log_printf("Warning: %s has more than one cockpit control object\n", name);
    }
    if (!def) return this;  // an object type without a definition: the class fatal path ended before

    // 17: missile tubes and the missile stock.
    CACHE_TAGS(TAG_MISSILE, tube_count, tube_data, 824);
    if (def->tube_count > 0) {
        if (program_log && log_level > 3) log_printf("allocate missile tubes for %s\n", name);
        tubes = block_alloc(size_t(def->tube_count) * sizeof(tube_entry), setup_module_stem, 835);
    }
    if (const class_var* list = hardpoint_find(entry, hardpoint_missiles)) {
        tracked_count += 2;
        missile_kinds = int16_t(hardpoint_count(list));
        if (missile_kinds != 0) {
            missile_stock = block_alloc(size_t(missile_kinds) * sizeof(missile_stock_entry), setup_module_stem, 852);
            auto* stock = block_array<missile_stock_entry>(missile_stock, missile_kinds);
            // One entry for each missile kind in the class list, while missile_total sums the
            // counts over all kinds.
            for (int d = 0; stock && d < missile_kinds; ++d) {
                const hardpoint_entry e = hardpoint_entry_at(*list, d);
                stock[d].count = e.count;
                stock[d].missile_class = e.object_type;
                missile_total = int16_t(missile_total + e.count);
            }
        }
    }
    // 18
    missile_total = int16_t(missile_total / 2);
    // 19-20: fighter bays and the craft in them.
    bay_slots = {};
    bay_craft = {};
    reserved_415 = 0;
    bay_capacity = 0;
    CACHE_TAGS(TAG_SHIP, bay_count, bay_data, 879);
    if (def->bay_count > 0) {
        bay_slots = block_alloc(size_t(def->bay_count) * 2, setup_module_stem, 889);
        if (auto* slots = block_array<int16_t>(bay_slots, def->bay_count))
            for (int i = 0; i < def->bay_count; ++i) slots[i] = -1;
    }
    if (const class_var* list = hardpoint_find(entry, hardpoint_bays)) {
        tracked_count += 2;
        if (program_log && log_level > 3) log_printf("allocate fighters for %s\n", name);
        const int entries = hardpoint_count(list);
        int capacity = 0;
        // The counts are summed first because the block needs its full size before any craft is
        // written.
        for (int e = 0; e < entries; ++e) capacity += hardpoint_entry_at(*list, e).count;
        bay_capacity = int16_t(capacity);
        if (bay_capacity > 0) {
            bay_craft = block_alloc(size_t(bay_capacity) * sizeof(bay_entry), setup_module_stem, 905);
            auto* craft = block_array<bay_entry>(bay_craft, bay_capacity);
            int slot = 0;
            for (int e = 0; craft && e < entries; ++e) {
                const hardpoint_entry h = hardpoint_entry_at(*list, e);
                int16_t k = h.object_type;
                // Type 0 with alternatives means a free choice. It is drawn once for each list
                // entry, so all craft of that entry share one class.
                if (k == 0 && !h.alternatives.empty())
                    k = h.alternatives[size_t(crt::rand()) % h.alternatives.size()];
                // Entries are laid out one after another: counts of 2 and 3 fill slots 0 to 1 and
                // 2 to 4. The slot test keeps the writes inside the block.
                for (int c = 0; c < h.count && slot < bay_capacity; ++c, ++slot) {
                    craft[slot] = bay_entry{};
                    craft[slot].craft_class = k;
                }
            }
        }
    }
    // 21: turrets, dropped for good when the list does not match the tags.
    turrets = {};
    CACHE_TAGS(TAG_TURRET, turret_count, turret_mounts, 942);
    if (def->turret_count > 0) {
        const class_var* list = hardpoint_find(entry, hardpoint_turrets);
        if (!list || hardpoint_count(list) != def->turret_count) {
            // Written into the shared definition as 0 and not -1, so cache_tags does not count
            // again and later objects of the class have no turrets either.
            def->turret_count = 0;
        } else {
            if (program_log && log_level > 3) log_printf("allocate turrets for %s\n", name);
            turrets = block_alloc(size_t(def->turret_count) * sizeof(turret_entry), setup_module_stem, 958);
            auto* t = block_array<turret_entry>(turrets, def->turret_count);
            const vec3d* pairs = objdef_tag_pairs(def->turret_mounts, def->turret_count);
            for (int i = 0; t && i < def->turret_count; ++i) {
                t[i] = turret_entry{};
                // The turret faces from the first point of its tag pair to the second. Tag i and
                // list entry i belong together purely by their order.
                if (pairs) obj_transform_set_direction(t[i].mount, vec3d_sub(pairs[2 * i + 1], pairs[2 * i]));
                t[i].weapon_class = hardpoint_entry_at(*list, i).object_type;
                tracked_count = uint8_t(tracked_count + 2);
            }
        }
    }
    // 22: weapon mounts.
    mounts = {};
    CACHE_TAGS(TAG_GUN, mount_count, mount_data, 995);
    if (def->mount_count > 0) {
        if (const class_var* list = hardpoint_find(entry, hardpoint_mounts)) {
            tracked_count += 2;
            if (hardpoint_count(list) != def->mount_count) {
                // As with the turrets, a mismatch removes the mounts from the whole class.
                def->mount_count = 0;
            } else {
                mounts = block_alloc(size_t(def->mount_count) * sizeof(mount_entry), setup_module_stem, 1016);
                auto* m = block_array<mount_entry>(mounts, def->mount_count);
                for (int i = 0; m && i < def->mount_count; ++i) {
                    m[i] = mount_entry{};
                    m[i].weapon_class = hardpoint_entry_at(*list, i).object_type;
                }
            }
        }
    }
    // 23
    if (tracked_count > 24) tracked_count = 24;
    tracked = {};
    if (tracked_count > 0) tracked = block_alloc(size_t(tracked_count) * sizeof(platform::handle32), setup_module_stem, 1035);
    // 24: pods.
    CACHE_TAGS(TAG_POD, pod_count, pod_data, 1046);
    class_byte_1543 = uint8_t(def->pod_count);
    // 25
    shield_max = def->shield_base;
    // The object starts with full shield and armour, and the mp_sent values start equal to them.
    shield = shield_max;
    mp_sent_shield_max = shield;
    armour_max = def->hull_base;
    armour = armour_max;
    mp_sent_armour_max = armour;
    refire_ms = def->reload_ms;
    jump_countdown_ms = 0;
    landed = 0;
    // 26
    patrol_region_count = 0;
    patrol_region_cursor = 0;
    patrol_object_count = 0;
    patrol_object_cursor = 0;
    path_point_count = 0;
    path_point_cursor = 0;
    avoid_point_count = 0;
    avoid_point_cursor = 0;
    patrol_regions = {};
    path_points = {};
    avoid_points = {};
    patrol_objects = {};
    patrol_wait_ms = 0;
    surrendered = 0;
    invulnerable = 0;
    relation_filter = 0;
    avoid_countdown_ms = 0;
    align_timer_ms = 0;
    cloak_flicker_ms = 0;
    cloak_detect_ms = 0;
    liftoff_ms = 0;
    sink_ms = 0;
    seabed_ms = 0;
    countdown_1473 = 0;
    stranded_timer = 0;
    dustoff_ms = 0;
    tow_time_ms = 0;
    // 27
    air = air_supply_ms();
    foot_value_1572 = 0;
    station_wait = 0;
    station_service_ms = 0;
    station_use = 0;
    // 28
    takes_orders = (class_type == 15 || class_type == 26) ? 1 : 0;
    hold_position = 0;
    weapons_switch = 0;
    bays_switch = 0;
    cloak_switch = 0;
    health_engines = 100;
    health_weapons = 100;
    health_structure = 100;
    health_systems = 100;
    cloak_tactics = 0;
    goal_region = -1;
    dock_station = {};
    dock_stay_ms = 0;
    order_value = 0;
    // 29
    event_bits &= uint8_t(~(0x20u | 0x40u | 0x80u | 0x08u | 0x04u));
    reach_signal = -1;
    // The lowest two bits are not in this mask; they are cleared separately just before
    // start_trail.
    state_bits = uint8_t((state_bits & ~(0x04u | 0x08u | 0x10u | 0x20u | 0x80u)) | state_initialised);
    // 30: the on-foot values.
    last_marker = {};
    foot_posture_value = -1;
    foot_movement_1576 = 0;
    animation_start = dynamics_world_clock();
    foot_value_1586 = 0;
    foot_view_mode = 0;
    vision_mode = 1;
    foot_value_1587 = 0;
    posture = 255;
    weapon_slot_in_hand = 0;
    weapon_slot_value = 0;
    item_selection_2 = 0;
    foot_value_1590 = 0;
    fuse_time = 0;
    footstep_timer = 0;
    foot_countdown_1620 = 0;
    foot_countdown_1624 = 0;
    gesture_step = 0;
    gesture_timer = 0;
    item_selection = -1;
    foot_flag_1656 = 0;
    stamina = 60000;
    exertion = 0;
    medical_value = 0;
    choke_ms = 0;
    medkit_uses = 0;
    armour_kit_uses = 0;
    foot_value_1588 = 0;
    thrown_value_1661 = 0;
    thrown_value_1665 = 0;
    contact_countdown = 0;
    person_value_2305 = 0;
    countdown_byte = 0;
    // 31-32
    state_bits &= uint8_t(~0x03u);
    start_trail();
    // 33
    items = {};
    weapon_attached = 0;
    attached_item = -1;
    kept_record_kind = 0;
    kept_record = {};
    kept_asset_class = {};
    // 34: wheels and gun mounts are found on the model later.
    for (wheel& w : wheels) {
        w.tire_node = {};
        w.built = 0;
    }
    has_gun_mounts = 0;
    gun_weapon_set = 0;
    gun_mount_value = 0;
    for (gun_mount& g : gun_mounts) {
        g.present = 0;
        g.built = 0;
        g.yaw_node = {};
        g.pitch_node = {};
    }
    // 35
    std::memset(reserved_1755, 0, sizeof reserved_1755);
    mp_id = 0;
    mp_status_copy = {};
    mp_nav_reference_id = -1;
    mp_send_all = 0;
    contents_revision = 0;
    // Asked for last, when the rest of the object is set up, because the hook receives the object
    // itself. Without the request or without a hook the id stays 0.
    if (assign_mp_id && dynamics_import.mp_assign_id) mp_id = dynamics_import.mp_assign_id(this);
    mp_next_pos_ms = 0;
    mp_next_status_ms = 0;
    return this;
}
