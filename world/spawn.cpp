// Spawning objects and formations in a region.
#include <new>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/region.h"

// Puts new objects into a region, singly or as a formation. One method picks a point around a
// randomly chosen location. spawn_dynamic builds one object, arms a person, settles it on the
// ground where needed and adds it to the region at cruise speed. spawn_formation calls
// spawn_dynamic for the leader first, because each member's place, race, goal and target are read
// from the finished leader.
vec3d region::random_point_near_location() {
    const auto locations = region_locations(*this);
    if (locations.empty()) return {0, 0, 0};
    const region_location& l = locations[size_t(crt::rand()) % locations.size()];
    const object_head* object = head_resolve(l.static_object);
    // A location whose static object is not loaded gives the point itself.
    const vec3d centre = object ? object->position : vec3d{};
    const double r = object ? object->radius : 0;
    const bool planetary = l.kind >= 1 && l.kind <= 3;
    // The distance scales with the object's radius: at radius 50 a planetary kind gives 100 to 200
    // from the centre, other kinds 500 to 2500.
    const vec3d offset = planetary ? random_point_in_shell(2 * r, 4 * r, 100) : random_point_in_shell(10 * r, 50 * r, 100);
    return vec3d_add(centre, offset);
}

dynamic* region::spawn_dynamic(int object_type, vec3d position, vec3d facing) {
    dynamic* object = new (std::nothrow) dynamic;
    if (!object) memory_allocation_failed("Region", 781);
    object->init(this, object_type, nullptr, false, true);
    const objdef* def = object->definition();
    if (object->is_person()) {
        fp_init_inventory(*object, 0, 0, 0);
        fp_select_best_weapon(*object, 0);
    }
    // On a surface, people, objects without a definition and classes lacking flag 0x20 start
    // landed. Both points get z 0, so the object stands on the ground and looks level.
    if (surface_kind != 0 && (object->is_person() || !def || (def->class_flags & 0x20) == 0)) {
        object->landed = 1;
        object->ground_bits = uint8_t(object->ground_bits & ~1u);
        position.z = 0;
        facing.z = 0;
    }
    add_dynamic(object, nullptr);
    object->speed = def ? object->within_class_speed(float(def->cruise_speed)) : 0.0f;
    object->place_facing(position, facing);
    return object;
}

dynamic* region::spawn_formation(int race, int caste, int count, vec3d position, vec3d facing, int object_type,
                                 dynamic* target, dynamic* home, bool follow, bool cloak) {
    if (count == 0) return nullptr;
    // A target that is not a full object is dropped here, so the leader takes the branch without a
    // target.
    if (target && !target->is_full()) target = nullptr;
    int think = 1000;
    dynamic* leader = spawn_dynamic(object_type, position, facing);
    if (!leader) return nullptr;
    const objdef* def = leader->definition();
    const float cruise = def ? leader->within_class_speed(float(def->cruise_speed)) : 0.0f;
    if (home) leader->home = head_handle(home);
    leader->race = uint8_t(race);
    leader->caste = uint8_t(caste);
    if (target) {
        leader->goal = head_handle(target);
        set_target(*leader, target);
        leader->order = 1;
        leader->add_relation(target, true);
    } else {
        leader->order = 4;
        if (!home) assign_default_orders(*leader);
    }
    leader->leader = {};
    leader->speed = cruise;
    leader->think_countdown = leader->think_period = 1000;
    leader->maneuver = 2;
    const bool carrier = def && def->class_type == 24;
    if (cloak && carrier) cloak_random(*leader);

    // Members alternate sides and fall back by rank. With count 3 and radius r, m = 2 gives rank 2
    // and offset (-6r, -6r, -3r), then m = 1 gives rank 1 and (-3r, 3r, -1.5r). Think periods grow
    // by 1000 per member, so these two get 2000 and 3000.
    for (int m = count - 1; m >= 1; --m) {
        const int rank = m / 2 + 1;
        const double d = 3.0 * leader->radius * rank;
        const vec3d offset(-d, (m % 2 != 0) ? d : -d, -d / 2);
        const vec3d at = vec3d_add(leader->position, obj_transform_rotate(offset, leader->transform));
        const vec3d towards = vec3d_add(at, leader->transform.axis(0));
        dynamic* member = spawn_dynamic(object_type, at, towards);
        if (!member) break;
        if (cloak && carrier) member->cloak_tactics = leader->cloak_tactics;
        if (home) member->home = head_handle(home);
        member->race = leader->race;
        member->caste = leader->caste;
        think += 1000;
        member->think_countdown = member->think_period = think;
        member->speed = cruise;
        member->maneuver = 2;
        // Without a home, a member that receives default orders keeps them and is not tied to the
        // leader. Otherwise it copies the leader's goal and target.
        if (home || !assign_default_orders(*member)) {
            if (follow) set_leader(*member, leader);
            member->goal = leader->goal;
            set_target(*member, leader->get_target());
        }
    }
    return leader;
}
