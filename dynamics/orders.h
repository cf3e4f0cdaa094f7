#pragma once
// Orders: the operations that give an object its order, navigation state and
// links (the only way menus, radio, keys, scripts, the AI and transitions
// change what an object does), the return to base, the default order of a
// new formation's craft by caste, and the random cloak of cloaking warships
// (dynamics/cloak.h). Each operation given the object itself as its other
// object does nothing; given null it clears only the links that point at
// what is released.
#include <cstdint>
#include <string>

#include "core/core.h"

struct dynamic;
struct object_core;
struct region_location;

// The first step of every order: no formation offset, both point lists
// emptied for a new target, `target` = other, no route leg. Returns other.
object_core* set_target(dynamic& object, object_core* other);
// Dock at `station` (order 0): stay 0 vanishes, -1 stays for good, minutes
// otherwise; from a planet surface to a station in space it leaves the
// planet first.
void order_dock(dynamic& object, dynamic* station, int stay, int value);
// Free hunting in a region (orders 4, 5, 6); a bad region index keeps the
// old goal region.
void order_sad(dynamic& object, int region_index, int value);
void order_sead(dynamic& object, int region_index, int value);
void order_cap(dynamic& object, int region_index, int value);
void order_patrol(dynamic& object, int region_index);
void order_lay(dynamic& object, int region_index, int value);
// Sweep a region for objects of class type `value`.
void order_sweep(dynamic& object, int region_index, int value);
// SAR (order 10): a patrol with its own target filter; the value kept.
void order_sar(dynamic& object, int region_index, int value);
bool order_recover(dynamic& object, object_core* other, int value);
void order_strike(dynamic& object, object_core* other);
// Fly in escort of a leader (null: leave the leader).
void set_leader(dynamic& object, dynamic* leader);
// Defend `other` (null: stop defending).
void order_escort(dynamic& object, dynamic* other);
// Take `other` in tow and deliver it to `destination` (the second call on a
// locked tow starts the delivery).
void order_tow(dynamic& object, object_core* other, int mode, object_core* destination, int after);
void order_goto_location(dynamic& object, region_location* location);
// Leave for another region; nothing without a route there.
void order_goto_region(dynamic& object, int region_index);
void order_fly_to(dynamic& object, object_core* other);
// HOLD: no target, no goal region, HALT.
void order_stop(dynamic& object);
// A player craft asks the player for orders on the radio ("FC3" and the
// question); nothing for any other object (defined with the docking in world/).
void ask_for_orders(dynamic& object);
// Back to the waypoint set (WAYFOLLOW).
void resume_waypoints(dynamic& object);
// Home to the object's platform, or the nearest suitable one by its class
// type's preference list; persons without medkits are lost.
void return_to_base(dynamic& object);

// The default order of a new craft without a leader, by its caste; false
// when its caste has none.
bool assign_default_orders(dynamic& object);
// A warship or carrier (class types 23, 24) of a caste above technology
// level 3 cloaks at once with a chance of 1/3 (1/5 for caste 0).
void cloak_random(dynamic& object);

// The orders still to come (the AI's and the scripts'): each call is
// recorded until its code lands.
struct order_standin_calls {
    int calls = 0;
    std::string last;  // "withdraw", "flee 26", "salvage", "fly_to 2050", ...
    dynamic* object = nullptr;
};
extern order_standin_calls order_calls;
void order_standin_record(dynamic& object, const std::string& what);
