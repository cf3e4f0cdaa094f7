// Patrol lists and random patrol paths.
#include "dynamics/patrol.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "ai/ai.h"
#include "dynamics/factory.h"
#include "dynamics/handles.h"
#include "dynamics/navigation.h"
#include "dynamics/orders.h"
#include "dynamics/steering.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Keeps the point and stop lists a patrolling craft travels by, and runs its patrol step. Both
// lists sit in handle blocks with a count and a cursor on the object, so a block and its numbers
// have to change together. follow_patrol alternates between two phases: patrol_next_stop sends the
// craft to a stop in COLLIDE, and patrol_arrive ends that leg in HALT with a wait or a mine. A
// positive wait holds the tour, and only a sweep acts during it, by looking for prey. When the
// stops run out, the craft hops to another region, starts over or goes home.
constexpr const char* patrol_module_stem = "Dyn_gen";

// A location without a static object can't be a stop, since the list stores that object's handle.
// make_patrol_list uses this one test both to count and to fill, and the two passes must agree.
bool patrol_stop(const region_location& l) {
    if (!l.static_object) return false;
    switch (l.kind) {
    case 4: case 5: case 6: case 8: case 9: case 11:
        return true;
    default:
        return false;
    }
}

}  // namespace

void clear_path_points(dynamic& object) {
    block_free(object.path_points);
    object.path_point_count = 0;
    object.path_point_cursor = 0;
}

void clear_all_path_points(dynamic& object) {
    clear_path_points(object);
    block_free(object.patrol_objects);
    object.patrol_object_count = 0;
    object.patrol_object_cursor = 0;
}

// Any random path is dropped along with the old stops. If the region doesn't resolve, both lists
// stay empty with zero counts.
void make_patrol_list(dynamic& object) {
    clear_all_path_points(object);
    const region* r = region_from_handle(object.region);
    if (!r) return;
    const auto locations = region_locations(*r);
    // The count sizes the block exactly, so the filling loop below would write past its end if it
    // accepted more locations than were counted here.
    const int count = int(std::count_if(locations.begin(), locations.end(), patrol_stop));
    object.patrol_object_count = int16_t(count);
    // Leaving here also keeps the shuffle from taking a remainder by zero.
    if (count == 0) return;
    object.patrol_objects = block_alloc(size_t(count) * sizeof(platform::handle32), patrol_module_stem, 6432);
    auto* stops = reinterpret_cast<platform::handle32*>(block_bytes(object.patrol_objects).data());
    int n = 0;
    for (const region_location& l : locations)
        if (patrol_stop(l)) stops[n++] = l.static_object;
    // This is a light shuffle: eight swaps move at most 16 stops, so in a list of 20 at least four
    // keep their place. A round that draws the same index twice swaps nothing.
    for (int swap = 0; swap < 8; ++swap) {
        const int i = crt::rand() % count;
        const int j = crt::rand() % count;
        if (i != j) std::swap(stops[i], stops[j]);
    }
    object.patrol_object_cursor = 0;
}

vec3d make_patrol_path(dynamic& object) {
    const region* r = region_from_handle(object.region);
    if (!r || r->surface_kind == 0) return {0, 0, 0};
    // An existing list is read at its cursor and not drawn again, with a negative cursor read as
    // 0. A cursor beyond the block gives the zero vector, the same answer as in space.
    auto bytes = block_bytes(object.path_points);
    if (!bytes.empty()) {
        const size_t cursor = size_t(std::max<int16_t>(object.path_point_cursor, 0));
        if ((cursor + 1) * sizeof(path_point) > bytes.size()) return {0, 0, 0};
        return reinterpret_cast<const path_point*>(bytes.data())[cursor].position;
    }
    const int count = crt::rand() % 6 + 5;
    object.path_points = block_alloc(size_t(count) * sizeof(path_point), patrol_module_stem, 6468);
    object.path_point_count = int16_t(count);
    // Point 0 is where the object stands now, so travel starts with point 1.
    object.path_point_cursor = 1;
    auto* points = reinterpret_cast<path_point*>(block_bytes(object.path_points).data());
    const objdef* def = object.definition();
    const double cruise = def ? def->cruise_speed : 0;
    const bool flies = def && (def->class_flags & 8) != 0;
    points[0] = path_point{object.position, -1, 0};
    for (int i = 1; i < count; ++i) {
        vec3d direction = object.transform.axis(0);
        // The first leg runs along the object's own axis 0 and later ones in a random direction
        // with z 0, which keeps the height the first leg ended at. The draws are separate
        // statements because C++ leaves the evaluation order of function arguments open, and the
        // sequence of rand() calls would then vary.
        if (i > 1) {
            // Drawn in this order: y first, each as rand() - rand().
            const int y1 = crt::rand();
            const int y2 = crt::rand();
            const int x1 = crt::rand();
            const int x2 = crt::rand();
            direction = vec3d_normalize(vec3d(x1 - x2, y1 - y2, 0));
        }
        // With a cruise speed of 500 a leg is 10000 to 19999 long, or 40000 to 79996 when the
        // class flag 8 is set. At 1000 with the flag it could reach 159992 and is cut to 100000.
        // Without a definition the speed is 0 and every point falls on the start.
        double leg = double(crt::rand() % 10000 + 10000) * cruise / 500.0;
        if (flies) leg *= 4;
        leg = std::min(leg, 100000.0);
        const vec3d from = points[i - 1].position;
        points[i] = path_point{vec3d(from.x + direction.x * leg, from.y + direction.y * leg, from.z + direction.z * leg),
                               -1, 0};
    }
    return points[1].position;
}

// ---- point lists

namespace {

// Appends one point to a list whose storage doubles when full; the count
// stays exact (the save game writes exactly that many).
int patrol_append_point(platform::handle32& list, int16_t& count, const path_point& point) {
    // One more point would wrap the 16-bit count to a negative number. The caller gets the
    // unchanged count back, which is how it can tell that nothing was added.
    if (count >= INT16_MAX) return count;
    const size_t used = size_t(std::max<int16_t>(count, 0));
    std::span<uint8_t> bytes = block_bytes(list);
    // Capacity is judged from the block's size in bytes, since only the exact count is stored.
    // Four points fill 116 bytes; a fifth needs 145, so a block for eight, 232 bytes, is
    // requested.
    if ((used + 1) * sizeof(path_point) > bytes.size()) {
        const size_t capacity = std::max<size_t>(1, used * 2);
        platform::handle32 grown = block_alloc(capacity * sizeof(path_point), patrol_module_stem, 6520);
        std::span<uint8_t> into = block_bytes(grown);
        // A block that came back too small leaves the old list and its count in use.
        if (into.size() < (used + 1) * sizeof(path_point)) return count;
        // The old points have to be copied before their block is freed on the next line.
        if (used) std::memcpy(into.data(), bytes.data(), std::min(bytes.size(), used * sizeof(path_point)));
        block_free(list);
        list = grown;
        bytes = into;
    }
    std::memcpy(bytes.data() + used * sizeof(path_point), &point, sizeof point);
    count = int16_t(used + 1);
    return count;
}

}  // namespace

int add_path_point(dynamic& object, const vec3d& position, int32_t key, uint8_t kind) {
    return patrol_append_point(object.path_points, object.path_point_count, path_point{position, key, kind});
}

void add_avoid_point(dynamic& object, const vec3d& position, int32_t key) {
    patrol_append_point(object.avoid_points, object.avoid_point_count, path_point{position, key, 0});
}

void clear_avoid_points(dynamic& object) {
    block_free(object.avoid_points);
    object.avoid_point_count = 0;
    object.avoid_point_cursor = 0;
    if (object.maneuver == 15) object.maneuver = 2;
}

// ---- the patrol step

namespace {

enum : int8_t { patrol_order = 7, lay_order = 8, sweep_order = 9 };
enum : int8_t { patrol_collide = 2, patrol_pursue = 7, patrol_halt = 14 };
constexpr int32_t patrol_stop_wait_ms = 30000;
constexpr int32_t patrol_prey_wait_ms = 15000;
constexpr int patrol_probe_type = 12;
constexpr int patrol_cargo_type = 4;

// The -1 for a null object or a missing definition matches none of the class types compared
// against here.
int patrol_class_type(const dynamic* o) {
    const objdef* def = o ? o->definition() : nullptr;
    return def ? def->class_type : -1;
}

// The count is capped by what the block really holds, so a count without a block gives an empty
// span and the loops over it simply don't run.
std::span<platform::handle32> patrol_stops(dynamic& d) {
    std::span<uint8_t> bytes = block_bytes(d.patrol_objects);
    const size_t count = std::min<size_t>(size_t(std::max<int16_t>(d.patrol_object_count, 0)),
                                          bytes.size() / sizeof(platform::handle32));
    return {reinterpret_cast<platform::handle32*>(bytes.data()), count};
}

std::span<int16_t> patrol_region_list(dynamic& d) {
    std::span<uint8_t> bytes = block_bytes(d.patrol_regions);
    const size_t count = std::min<size_t>(size_t(std::max<int16_t>(d.patrol_region_count, 0)),
                                          bytes.size() / sizeof(int16_t));
    return {reinterpret_cast<int16_t*>(bytes.data()), count};
}

// Stays put at the end of its stops instead of going home.
bool patrol_stays(const dynamic& d) {
    // Four kinds of craft stay: class type 12, the craft of record 0, a captured one, and one that
    // has a leader.
    const craft_record* carrier = craft_record_at(0);
    return patrol_class_type(&d) == patrol_probe_type || (carrier && &d == static_cast<const dynamic*>(carrier)) ||
           is_captured(d) || d.leader;
}

// Step 2a: a stop reached in COLLIDE.
void patrol_arrive(dynamic& d) {
    const objdef* def = d.definition();
    const object_core* goal = static_cast<const object_core*>(head_resolve(d.goal));
    const float reach = def ? def->nav_distance : 0.0f;
    // Being within either distance is enough to arrive. For a craft of radius 50 and a goal of
    // radius 1000 the margin is 3 * (50 + 25000 + 1000) = 78150. A goal that no longer resolves
    // counts with radius 0.
    const float margin = 3.0f * (d.radius + 25000.0f + (goal ? goal->radius : 0.0f));
    if (!(d.goal_distance < reach || d.goal_distance < margin)) return;
    // The reference is looked up and signalled before target and goal are cleared below, while the
    // craft still points at its stop.
    object_core* ref = nav_reference(d);
    if (ref && ref != &d) script_signal_reach(&d, region_location_id(region_from_handle(d.region), ref), 0);
    steer_block.position = d.position;
    d.target = {};
    d.goal = {};
    // Leaving COLLIDE is what makes follow_patrol choose the next stop once the wait is over. A
    // LAY patrol sets no wait after its mine and can move on at the next tick.
    d.state = patrol_halt;
    if (d.order == lay_order) patrol_lay_mine(d);
    else d.patrol_wait_ms = patrol_stop_wait_ms;
}

// Step 2b: the next stop, a region hop, or the end of the tour.
void patrol_next_stop(dynamic& d) {
    // An empty list is built on demand. Class type 12 rewinds a finished list here, so it circles
    // its stops and doesn't fall through to the region hops or the return home.
    if (d.patrol_object_count <= 0) make_patrol_list(d);
    else if (patrol_class_type(&d) == patrol_probe_type && d.patrol_object_cursor >= d.patrol_object_count)
        d.patrol_object_cursor = 0;
    const objdef* def = d.definition();
    // A region list whose every entry is the current region loops no more
    // than once round it per tick.
    for (int round = 0; round <= std::max<int16_t>(d.patrol_region_count, 0); ++round) {
        std::span<platform::handle32> stops = patrol_stops(d);
        for (size_t i = size_t(std::max<int16_t>(d.patrol_object_cursor, 0)); i < stops.size(); ++i) {
            if (def) d.cruise_speed = def->cruise_speed;
            // Objects gone since the list was made resolve to null and are passed over.
            object_core* stop = static_cast<object_core*>(head_resolve(stops[i]));
            if (!stop) continue;
            set_target(d, stop);
            d.goal = head_handle(stop);
            // The cursor names the stop after this one: leaving for stop 2 of 5 stores 3, and
            // leaving for the last stores 5, which ends the loop at the next call.
            d.patrol_object_cursor = int16_t(i + 1);
            d.state = patrol_collide;
            return;
        }
        std::span<int16_t> hops = patrol_region_list(d);
        if (hops.empty()) {
            d.patrol_object_cursor = 0;
            if (!patrol_stays(d)) return_to_base(d);
            return;
        }
        // The cursor moves before it is read, so a list starting at 0 gives entry 1 first. With
        // three entries, cursor 2 wraps to 0.
        d.patrol_region_cursor = int16_t((std::max<int16_t>(d.patrol_region_cursor, 0) + 1) % int(hops.size()));
        const int16_t entry = hops[size_t(d.patrol_region_cursor)];
        // An entry equal to region_count stands for the current region: the same stops are toured
        // again from the first.
        if (entry == region_count) {
            d.patrol_object_cursor = 0;
            continue;
        }
        // While goal_region is set, follow_patrol returns early, so the tour rests until it is -1
        // again.
        d.goal_region = entry;
        return;
    }
}

// Step 4: the nearest prey of the swept class type becomes the goal.
void patrol_sweep(dynamic& d) {
    const int prey_type = int(d.order_value & 0xFFFF);
    // Prey of the right type renews the wait each tick, and that keeps the craft from moving on to
    // its next stop. With another dynamic goal the wait isn't renewed, and no new prey is looked
    // for.
    if (dynamic* goal = dynamic_resolve(d.goal)) {
        if (patrol_class_type(goal) == prey_type) d.patrol_wait_ms = patrol_prey_wait_ms;
        return;
    }
    region* r = region_from_handle(d.region);
    if (!r) return;
    dynamic* best = nullptr;
    int32_t best_distance = 0;
    const bool sees_cloaked = d.cloak_system_ready();
    for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) {
        if (o == &d || o->life != life_active || patrol_class_type(o) != prey_type || o->towed_by) continue;
        if (o->cloak_state != 0 && !sees_cloaked) continue;
        const float distance = vec3d_length(vec3d_sub(o->position, d.position));
        if (!best || distance < float(best_distance)) {
            best = o;
            // The cap keeps the conversion inside the int32_t range. The stored value is cut to a
            // whole number, so after prey at 1200.7 one at 1200.5 doesn't replace it, because
            // 1200.5 isn't below 1200.
            best_distance = int32_t(std::min(distance, 2.0e9f));
        }
    }
    if (!best) return;
    set_target(d, best);
    d.goal = head_handle(best);
    // Class type 4 is approached like a stop, without a relation being added; other prey gets the
    // relation and is pursued.
    if (prey_type == patrol_cargo_type) {
        d.state = patrol_collide;
    } else {
        d.add_relation(best, true);
        d.state = patrol_pursue;
    }
}

}  // namespace

object_core* patrol_lay_mine(dynamic& d) {
    craft_record* carrier = craft_record_at(0);
    if (carrier && &d == static_cast<dynamic*>(carrier)) {
        std::span<target_slot> slots = carrier->targets();
        if (!gamer || slots.empty()) return nullptr;
        for (int n = 0; n < 10; ++n) {
            if (gamer->carrier_extra_weapon_item(n) == 9999) continue;
            const uint8_t kept = slots[0].store_slot;
            // Store 20 + n, such as 23 for item 3, is selected only for the duration of the
            // launch. The slot's former store is put back before returning, whether or not a mine
            // came out.
            slots[0].store_slot = uint8_t(20 + n);
            object_core* mine = carrier->launch(8);
            slots[0].store_slot = kept;
            return mine;
        }
        return nullptr;
    }
    region* r = region_from_handle(d.region);
    if (!r) return nullptr;
    const char* model = (crt::rand() & 1) ? "MINE_LEECH.3D" : "MINE_CRAB.3D";
    object_core* mine = launch_object(r, launch_beside_left, 0, nullptr, &d, 0, model, 1.0f, -1);
    if (dynamic* placed = mine ? mine->as_dynamic() : nullptr) {
        order_stop(*placed);
        // The lifetime falls between 300000 and 1799940.
        placed->lifetime = (crt::rand() % 25000 + 5000) * 60;
    }
    return mine;
}

void follow_patrol(dynamic& d) {
    if (d.patrol_wait_ms > 0) {
        if (d.order == sweep_order) patrol_sweep(d);
        return;
    }
    // The order of these tests matters: a wait comes before a pending region hop, and both come
    // before any choice of stop.
    if (d.goal_region != -1) return;
    if (d.state == patrol_collide) patrol_arrive(d);
    else patrol_next_stop(d);
}
