// Orders and targets, the return to base, default orders and the random
// cloak (see orders.h).
#include "dynamics/orders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/cloak.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/patrol.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

// Turns commands such as dock, escort, tow or go home into an object's order, state, target, goal
// and region fields, which other code then acts on. Functions that aim at an object mostly go
// through set_target, which also drops the navigation data of the old target; the region orders
// store a goal region and a number in order_value instead. return_to_base looks for a home by
// class-specific preference lists, and assign_default_orders picks one of these commands by caste.
// Links between objects are handles that are resolved on use, so a result may be null and is
// tested before it is read.
order_standin_calls order_calls;

void order_standin_record(dynamic& object, const std::string& what) {
    ++order_calls.calls;
    order_calls.last = what;
    order_calls.object = &object;
}

namespace {

// Goes into landing_point.z together with state 9, when an object on a surface is sent to
// something that is not there.
constexpr double leave_planet_altitude = 152400.0;

object_core* resolve(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

const objdef* class_of(const dynamic& d) { return d.definition(); }
// Gives -1 for null, for an object that is not dynamic and for a missing definition, so such an
// object matches no type in the lists below.
int class_type(const object_core* o) {
    const dynamic* d = o ? o->as_dynamic() : nullptr;
    const objdef* def = d ? d->definition() : nullptr;
    return def ? def->class_type : -1;
}
bool flies(const dynamic& d) {
    const objdef* def = class_of(d);
    return def && (def->class_flags & 0x08);
}
void cruise_from_class(dynamic& d) {
    if (const objdef* def = class_of(d)) d.cruise_speed = d.within_class_speed(float(def->cruise_speed));
}
bool valid_region(int index) { return index >= 0 && index < region_count; }
// An index out of range leaves the earlier goal region standing; that is how the -1 passed by
// assign_default_orders means "no new region".
void goal_region_if_valid(dynamic& d, int index) {
    if (valid_region(index)) d.goal_region = int16_t(index);
}
// Replaces bits 0-15 and keeps the rest: 0x00050007 with value 4 becomes 0x00050004. The cast to
// uint16_t stops a negative value from spreading into the high half.
void set_low_half(dynamic& d, int value) {
    d.order_value = int32_t((uint32_t(d.order_value) & 0xffff0000u) | uint16_t(value));
}
bool orders_on_surface(const object_core& o) {
    const region* r = region_from_handle(o.region);
    return r && r->surface_kind != 0;
}
craft_record* player_record(dynamic& d) { return d.owner_slot >= 0 ? craft_record_of(&d) : nullptr; }
bool is_player_carrier(const dynamic& d) {
    const craft_record* carrier = craft_record_at(0);
    return carrier && static_cast<const dynamic*>(carrier) == &d;
}
// Empties the link only if it still leads to the released object, so a goal or target set since
// then by another order survives. With a null `released` nothing is cleared.
void clear_link(platform::handle32& link, const object_core* released) {
    if (released && resolve(link) == released) link = {};
}

// --- return to base ---

// Entry codes of the home preference lists (ended by 9).
enum : int8_t {
    home_type_11 = 0,
    home_type_25 = 1,
    home_type_24_unless_vertical = 2,
    home_type_25_2_3 = 3,
    home_route_search = 4,
    home_vanish = 5,
    home_destroy = 7,
    home_type_28 = 8,
    home_end = 9,
};
constexpr int8_t person_list[] = {home_type_25_2_3, home_type_28, home_destroy, home_end};
constexpr int8_t support_list[] = {home_type_11, home_type_25, home_type_24_unless_vertical, home_vanish, home_end};
constexpr int8_t shuttle_list[] = {home_type_11, home_route_search, home_end};
constexpr int8_t ship_list[] = {home_route_search, home_end};
constexpr int8_t fighter_list[] = {home_type_11, home_type_25, home_type_24_unless_vertical, home_route_search,
                                   home_end};

const int8_t* home_list(int type) {
    switch (type) {
    case 5: case 7: case 8: case 9: case 34: case 35: case 36: case 37: return person_list;
    case 19: return support_list;
    case 20: return shuttle_list;
    case 21: case 23: case 24: return ship_list;
    case 22: return fighter_list;
    default: return nullptr;
    }
}

// The nearest active, able object of the own region of one of the types
// that does not take the object for an enemy; the earlier one on a tie.
dynamic* nearest_of(dynamic& d, std::initializer_list<int> types) {
    const region* r = region_from_handle(d.region);
    if (!r) return nullptr;
    dynamic* best = nullptr;
    double best_distance = 0;
    for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) {
        // Skips the object itself, since it sits in the same region list and would win at distance
        // 0.
        if (o == &d || o->life != life_active || o->derelict) continue;
        const int t = class_type(o);
        bool fits = false;
        for (int type : types) fits = fits || t == type;
        if (!fits || o->is_enemy(&d, false)) continue;
        const double distance = vec3d_length(vec3d_sub(o->position, d.position));
        if (!best || distance < best_distance) {
            best = o;
            best_distance = distance;
        }
    }
    return best;
}

dynamic* route_search_home(dynamic& d) {
    const objdef* def = class_of(d);
    // The player's craft and an object without a definition search with 43 as the second type too;
    // others use the home type of their class.
    const int second = &d == dynamics_player_craft() ? 43 : def ? def->home_type() : 43;
    return route_nearest_of_types(d, 26, second, 43);
}

// Walks the preference list; false when the object vanished or was lost.
bool find_home_on_surface(dynamic& d, dynamic*& home) {
    const objdef* def = class_of(d);
    // A class without a list leaves `home` null and still returns true: nothing was found, but the
    // object is still there.
    const int8_t* list = home_list(def ? def->class_type : -1);
    if (!list) return true;
    // Entries are tried in order until one yields a home, so vanish and destroy are reached only
    // when the searches before them failed. A class of type 19 tries 11, then 25, then 24 if it
    // does not fly, and then vanishes; a type 22 goes on to the route search instead.
    for (; *list != home_end && !home; ++list) {
        switch (*list) {
        case home_type_11: home = nearest_of(d, {11}); break;
        case home_type_25: home = nearest_of(d, {25}); break;
        case home_type_24_unless_vertical:
            if (!flies(d)) home = nearest_of(d, {24});
            break;
        case home_type_25_2_3: home = nearest_of(d, {25, 2, 3}); break;
        case home_type_28: home = nearest_of(d, {28}); break;
        case home_route_search: home = route_search_home(d); break;
        case home_vanish: d.vanish(); return false;
        case home_destroy: d.destroy(nullptr, false, "Lack of medkits"); return false;
        default: break;
        }
    }
    return true;
}

}  // namespace

// Stores the target and returns `other` unchanged, so callers can set the goal from the same
// expression. The formation offset and route gate are dropped even for a null target, but avoid
// and path points only when there is a new one.
object_core* set_target(dynamic& d, object_core* other) {
    d.formation_offset = vec3d();
    if (other) {
        clear_avoid_points(d);
        clear_path_points(d);
    }
    d.target = head_handle(other);
    region_index_retargeted(d);
    d.route_gate = {};
    return other;
}

// A null station or the object itself leaves the current orders untouched. A stay of 3 is stored
// as 180000 ms, one of 35792 minutes or more is capped at INT32_MAX, and zero or a negative stay
// is stored as it is.
void order_dock(dynamic& d, dynamic* station, int stay, int value) {
    if (!station || station == &d) return;
    // Player slot 0's craft docks without a stay, and the zero value means its order_value is not
    // overwritten below.
    if (is_player_carrier(d)) stay = value = 0;
    d.goal = head_handle(set_target(d, station));
    d.dock_station = head_handle(station);
    cruise_from_class(d);
    // A stay is given in minutes; a script's huge stay waits as long as the
    // field holds rather than wrapping round to a negative time.
    d.dock_stay_ms = stay < 1 ? stay : int32_t(std::min<int64_t>(int64_t(stay) * 60000, INT32_MAX));
    d.order = 0;
    // A station off the surface needs a climb first: the point straight above the present position
    // becomes the landing point, and state 9 replaces the usual 2.
    if (orders_on_surface(d) && !orders_on_surface(*station)) {
        d.landing_point = d.position;
        d.landing_point.z = leave_planet_altitude;
        d.state = 9;
    } else {
        d.state = 2;
    }
    // Zero means "no value given", so the former order_value remains.
    if (value != 0) d.order_value = value;
}

static void order_hunt(dynamic& d, int region_index, int value, int order) {
    goal_region_if_valid(d, region_index);
    set_low_half(d, value);
    // Clears bits 16-23 and leaves the top byte alone: 0x12345678 with value 5 is 0x12340005 after
    // the line above and 0x12000005 after this one.
    d.order_value = int32_t(uint32_t(d.order_value) & 0xff00ffffu);  // the low byte of the high half
    d.order = int8_t(order);
}
void order_sad(dynamic& d, int region_index, int value) { order_hunt(d, region_index, value, 4); }
void order_sead(dynamic& d, int region_index, int value) { order_hunt(d, region_index, value, 5); }
void order_cap(dynamic& d, int region_index, int value) { order_hunt(d, region_index, value, 6); }

void order_patrol(dynamic& d, int region_index) {
    goal_region_if_valid(d, region_index);
    d.order = 7;
}

// Unlike the hunt orders, keeps the whole high half of order_value.
void order_lay(dynamic& d, int region_index, int value) {
    goal_region_if_valid(d, region_index);
    set_low_half(d, value);
    d.order = 8;
}

void order_sweep(dynamic& d, int region_index, int value) {
    d.patrol_wait_ms = 7500;
    d.goal = {};
    goal_region_if_valid(d, region_index);
    set_low_half(d, value);
    d.order = 9;
}

// Overwrites all 32 bits of order_value, where the sweep and lay orders change only the low half.
void order_sar(dynamic& d, int region_index, int value) {
    goal_region_if_valid(d, region_index);
    d.order_value = value;
    d.order = 10;
}

bool order_recover(dynamic& d, object_core* other, int value) {
    if (!other || other == &d) return false;
    // A fixed object becomes target and goal without a change of order or state, and the result is
    // still true.
    if (other->as_dynamic()) {
        d.order = 11;
        d.state = 2;
        d.order_value = value;
    }
    d.goal = head_handle(set_target(d, other));
    return true;
}

void order_strike(dynamic& d, object_core* other) {
    if (other == &d) return;
    // A null target withdraws the strike's links but leaves order and state as they were.
    if (!other) {
        d.target = {};
        d.goal = {};
        return;
    }
    d.goal = head_handle(set_target(d, other));
    d.state = 7;
    d.order = 1;
    d.add_relation(other, true);
}

void set_leader(dynamic& d, dynamic* leader) {
    if (leader == &d) return;
    if (!leader) {
        // The old leader is resolved before d.leader is emptied, because the three links are
        // cleared only where they lead to that same object.
        const object_core* old = resolve(d.leader);
        clear_link(d.goal, old);
        clear_link(d.target, old);
        clear_link(d.escorted, old);
        d.leader = {};
        return;
    }
    d.order = 3;
    d.state = 7;
    set_target(d, leader);
    d.escorted = d.leader = d.goal = head_handle(leader);
    if (leader == dynamics_player_craft() && dynamics_import.priority_target_push)
        dynamics_import.priority_target_push(&d);
}

void order_escort(dynamic& d, dynamic* other) {
    if (other == &d) return;
    if (!other) {
        const object_core* old = resolve(d.escorted);
        clear_link(d.goal, old);
        clear_link(d.target, old);
        d.escorted = {};
        return;
    }
    d.order = 3;
    d.state = 7;
    set_target(d, other);
    d.escorted = d.goal = head_handle(other);
    // An existing leader is kept, so escorting one object while following another is possible;
    // set_leader replaces the leader outright.
    if (!resolve(d.leader)) d.leader = head_handle(other);
}

void order_tow(dynamic& d, object_core* other, int mode, object_core* destination, int after) {
    if (other == &d) return;
    // Both settings are stored before `other` is examined, so they change even when the call only
    // releases a tow. Two branches below override them.
    d.set_tow_mode(int16_t(mode));
    d.set_tow_after(int16_t(after));
    dynamic* current = dynamic_resolve(d.tow_target);
    // Frees the object towed so far when another one, or none, is named; otherwise it would go on
    // pointing at this tug.
    if (current && current != other) current->towed_by = {};
    if (!other) {
        const object_core* old = resolve(d.tow_target);
        clear_link(d.goal, old);
        clear_link(d.target, old);
        d.tow_target = {};
        return;
    }
    dynamic* towed = other->as_dynamic();
    if (!towed) return;
    // The object is already on the hook, so a repeated order means "take it there": the target
    // becomes the destination rather than the towed object, with mode 0 and after 1 whatever was
    // passed.
    if (current == towed && dynamic_resolve(towed->towed_by) == &d) {
        d.tow_destination = head_handle(destination);
        d.target = head_handle(destination);
        region_index_retargeted(d);
        d.state = 2;
        d.order = 27;
        d.set_tow_mode(0);
        d.set_tow_after(1);
        clear_link(d.goal, towed);
        return;
    }
    d.goal = d.tow_target = head_handle(set_target(d, towed));
    // Naming the towed object as its own destination stands for having no destination; mode 2 and
    // after 1 then replace the arguments.
    if (destination == other) {
        d.tow_destination = {};
        d.set_tow_mode(2);
        d.set_tow_after(1);
    } else {
        d.tow_destination = head_handle(destination);
    }
    d.state = 7;
    d.order = 27;
}

void order_goto_location(dynamic& d, region_location* location) {
    if (!location) return;
    std::span<const platform::handle32> links = location_links(*location);
    if (links.empty()) return;
    object_core* place = resolve(location->static_object);
    // Kinds 4 and 6 lead to another region, so the first link's region becomes the goal and the
    // target is emptied. Kind 5 is flown to as an object in its own right. Other kinds return
    // before anything is changed.
    if (location->kind == 4 || location->kind == 6) {
        const region* next = region_from_handle(links[0]);
        d.goal_region = int16_t(next ? next->index : -1);
        set_target(d, nullptr);
        d.goal = {};
    } else if (location->kind == 5) {
        d.goal_region = -1;
        d.goal = head_handle(set_target(d, place));
    } else {
        return;
    }
    d.route_gate = {};
    clear_avoid_points(d);
    clear_all_path_points(d);
    d.nav_cursor = 0;
    d.dock_station = {};
    // Order 0 is the one docking and the return to base set, so it gives way to 4; a different
    // order stays in force on the way.
    if (d.order == 0) d.order = 4;
    cruise_from_class(d);
    d.leader = {};
    d.state = 2;
    if (craft_record* record = player_record(d)) {
        record->craft_target = head_handle(place);
        record->right_page = 1;
        record->display_toggles[2] = 1;
        record->order_bits = uint8_t(record->order_bits | 0x01);
    }
}

void order_goto_region(dynamic& d, int region_index) {
    const region* here = region_from_handle(d.region);
    if (region_index < 0 || !here) return;
    // Without a route the function returns here and the old orders stay complete; the links are
    // cleared only once the region is known to be reachable.
    region_route* route = route_between(here->index, region_index);
    if (!route) return;
    // The navigation finds its own legs again: this search only proves the
    // region can be reached.
    route_release(route);
    d.target = d.escorted = d.leader = d.goal = {};
    d.nav_cursor = 0;
    d.dock_station = {};
    d.goal_region = int16_t(region_index);
    d.order = 26;
}

void order_fly_to(dynamic& d, object_core* other) {
    if (!other || other == &d) return;
    d.nav_cursor = 0;
    if (d.order == 0) d.order = 4;
    cruise_from_class(d);
    d.escorted = {};
    // A leader is given up only when the destination lies in another region.
    if (other->region != d.region) d.leader = {};
    d.goal = head_handle(set_target(d, other));
    // Something that can move gets state 7, as in escort and strike; a fixed object gets state 2.
    d.state = other->as_dynamic() ? 7 : 2;
    if (craft_record* record = player_record(d)) record->order_bits = uint8_t(record->order_bits | 0x01);
}

void order_stop(dynamic& d) {
    set_target(d, nullptr);
    d.goal_region = -1;
    d.state = 14;
    d.order = 12;
    // Applies only to an object under water that is neither derelict nor afloat; the others keep
    // their maneuver.
    if (!d.derelict && !d.is_afloat() && d.is_under_water()) d.maneuver = 0;
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&d);
    if (d.is_person()) fp_stop(d);
}

void resume_waypoints(dynamic& d) {
    // A player's craft needs a record that is not marked as stolen away; an object with no owner
    // slot goes on only if it is a person.
    if (d.owner_slot >= 0) {
        const craft_record* record = craft_record_of(&d);
        if (!record || record->slot_state == slot_stolen_away) return;
    } else if (d.person_id < 0) {
        return;
    }
    // Set before the waypoint set is checked, so state 6 holds even when there is no usable
    // waypoint.
    d.state = 6;
    waypoint_set* set = d.waypoint_set();
    if (!set || set->current < 0 || set->current >= waypoints_per_set) return;
    const int n = set->current;
    object_core* next = set->object_at(n);
    d.target = head_handle(next);
    region_index_retargeted(d);
    const region* there = region_from_handle(set->regions[n]);
    // A waypoint in the present region needs only the target; the links and goal region are
    // replaced just for a journey to another one.
    if (!there || set->regions[n] == d.region) return;
    d.escorted = d.goal = {};
    d.goal_region = -1;
    d.nav_region = set->regions[n];
    if (there->surface_kind == 0) {
        d.goal_region = there->index;
    } else if (there->parent == d.region) {
        // The waypoint is on a surface directly below this region, so the target becomes the
        // planet's location object while nav_region keeps the surface. orbital_strike_due tests
        // this order and target, and orbital_strike_begin takes the region to enter from
        // nav_region.
        d.order = 16;
        const region_location* down = location_from_handle(there->planet_location);
        d.target = down ? down->static_object : platform::handle32{};
        region_index_retargeted(d);
    } else {
        d.goal_region = there->index;
    }
}

void return_to_base(dynamic& d) {
    dynamic* home = dynamic_resolve(d.home);
    // A person does not travel between regions to get home: with no home here it is flagged for
    // evacuation and stopped.
    if (d.person_id >= 0 && (!home || home->region != d.region)) {
        d.flags |= object_evacuate;
        order_stop(d);
        return;
    }
    if (d.keyed_record || !class_can_flee(d)) return;
    if (home && home->life != life_active) {
        const objdef* home_def = home->definition();
        // An inactive home is forgotten so that a new one can be sought, except for a person whose
        // home's class has a nonzero wreck_minutes.
        if (!(d.is_person() && home_def && home_def->wreck_minutes != 0)) {
            home = nullptr;
            d.home = {};
        }
    }
    craft_record* record = player_record(d);
    if (d.owner_slot >= 0) {
        // A player-owned craft goes home only in slot states 1, 2 and 5; one without a record is
        // left alone.
        if (!record || !(record->slot_state == 1 || record->slot_state == 2 || record->slot_state == 5)) return;
    }
    if (!home) {
        // The player's own craft is stopped rather than given a home picked by search.
        if (&d == dynamics_player_craft()) {
            order_stop(d);
            return;
        }
        if (orders_on_surface(d)) {
            // False means the object vanished or was destroyed during the search, so nothing more
            // may be written to it.
            if (!find_home_on_surface(d, home)) return;
        } else {
            home = route_search_home(d);
        }
        d.home = head_handle(home);
    }
    if (!home) return;
    const bool here = home->region == d.region;
    // A home in another region is out of reach for an object that is neither in space nor able to
    // fly; its orders stay as they were, though d.home may already hold the new home.
    if (!(here || d.in_space() || flies(d))) return;
    d.leader = {};
    d.order = 0;
    d.dock_station = d.goal = d.target = head_handle(home);
    region_index_retargeted(d);
    d.route_gate = {};
    d.state = 2;
    if (!here && orders_on_surface(d) && flies(d)) {
        // Only the height is set here; x and y of the landing point keep their earlier values,
        // whereas order_dock takes them from the position.
        d.landing_point.z = leave_planet_altitude;
        d.state = 9;
    }
    if (record) record->craft_target = head_handle(home);
}

// Returns false when the caste has no default, leaving the object unchanged. True means a command
// was called, not that it took effect, since return_to_base may give up early.
bool assign_default_orders(dynamic& object) {
    switch (object.caste) {
    case 1:
        if (crt::rand() % 2 == 0) withdraw(object);
        else flee(object);
        return true;
    case 2:
        withdraw(object);
        return true;
    case 3: case 9: case 12: case 17:
        return_to_base(object);
        return true;
    case 11:
        salvage_derelict(object);
        return true;
    case 13: case 15:
        // The -1 keeps the goal region, and 4 goes into the low half of order_value.
        order_sweep(object, -1, 4);
        return true;
    case 16: case 18:
        order_patrol(object, -1);
        return true;
    default:
        return false;
    }
}

void cloak_random(dynamic& object) {
    const objdef* def = object.definition();
    if (!def || (def->class_type != 23 && def->class_type != 24)) return;
    // The upper bound is tested first because caste indexes caste_levels; castes of level 3 or
    // lower do not cloak.
    if (object.caste >= alliance_castes || caste_levels[object.caste] <= 3) return;
    // One chance in three, or one in five for caste 0: a draw of 9 passes at odds of 3, a draw of
    // 10 does not.
    const int odds = object.caste != 0 ? 3 : 5;
    if (crt::rand() % odds != 0) return;
    // Both tactic bits are added before cloak_now runs, and bits already set are kept.
    object.cloak_tactics = uint8_t(object.cloak_tactics | 0x02 | 0x04);
    cloak_now(object);
}
