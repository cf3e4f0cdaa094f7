#pragma once
// The craft AI: what a computer-controlled craft decides at each think
// (`ai_think`, think.h) and the behaviours the think routines, the damage
// and destruction code, scripts and default orders call on a craft. None of
// them flies the craft: they set order, state, target and goal, which the
// navigation and motion steps carry out every tick.
#include <cstdint>

struct dynamic;
struct object_core;

// Class flags the AI reads: the classes that may break off, flee and patrol
// fly missions from a home; some classes never search for targets.
inline constexpr uint32_t class_flies_missions = 0x20;
inline constexpr uint32_t class_no_target_search = 0x8000;
// The event bit an EMD hit sets; each think clears it.
inline constexpr uint8_t event_emd_active = 0x80;

// The candidate of this object's region nearest to `centre` that this
// object would attack: active, able, undocked, visible, an enemy of a class
// it fights, within `range` of the centre (0 no limit) and in reach; filter
// bit 0x02 asks for one whose target is `centre`, 0x04 one whose target is
// this object. Equal distances keep the first in list order. Null: none.
dynamic* find_attacker(dynamic& object, dynamic& centre, int range, int filter);
// Ends an attack and heads home (classes that fly missions from a home,
// flag 0x20): without a home it flees; an AI craft whose home has bays hands
// its lead to a wingman, tells the human pilots tracking it and marks its
// bay as returning.
void break_off(dynamic& object);
// Every object of every region in flight group `group` breaks off.
void recall_flight_group(int group);
// The object stops leading: its best follower (by class type, then the
// lowest condition; later on a tie) takes over its goal, leader, escort,
// target and order, and the other followers and attackers turn to it.
void promote_wingman(dynamic& object);
// A random location object of the object's region: planetary bodies
// (kinds 1-3) when `bodies`, jump points (4-6) when `gates`; null on a
// planet surface, without locations, or after ten misses.
object_core* pick_region_location(const dynamic& object, bool gates, bool bodies);
// Home when it can, else off to a random body or gate (order LEAVE, state
// COLLIDE, FOLLOW); the first human pilot tracking it hears that it flees.
void flee(dynamic& object);
// Off to a random planetary body of the region (order LEAVE); a placed
// terrain object on a surface halts; without a body it flees.
void withdraw(dynamic& object);
// A tug takes the last loose wreck of its region in tow to a friendly
// station (or the nearest station, platform or yard by route); else home.
void salvage_derelict(dynamic& object);
// A walking unit that bumped into something backs off (states 22-24 for
// 2.5 s), or pauses after backing off.
void start_evasion(dynamic& object);

// Object tests.
bool class_can_flee(const dynamic& object);
bool order_is_waypoint(const dynamic& object);  // orders 7-10
bool order_is_free(const dynamic& object);      // orders 4-10
bool is_station(const dynamic& object);         // class type 26
bool is_player_vehicle(const dynamic& object);  // owner slots 33-48
bool is_cloaked(const dynamic& object);         // cloak state 2
bool is_captured(const dynamic& object);        // a mission object (script id set)
// Derelict, or in a damage state that takes it out: under water, afloat
// (unless its class floats: flag 0x80000), on the seabed (unless flag
// 0x10) or beached.
bool is_disabled(const dynamic& object);
bool is_beached(const dynamic& object);   // maneuver 7
bool is_in_water(const dynamic& object);  // maneuver 8 or 11
// Naval classes: class types 17, 32 and 33, and 24 without class flag 0x08.
bool is_naval(const dynamic& object);

// The steps of a think that the on-foot AI shares: the orders 28 and 29 and
// the state switch (true when the think ends there), and the player's
// warning when an enemy turned on the player's craft since `first_target`.
bool think_ends_by_order_and_state(dynamic& object);
// The target search (unless the class never searches, tracking is off or
// the object is derelict); true when the think ends there: in a transit,
// or for the player's own craft.
bool think_search_targets(dynamic& object);
void think_warn_player(const dynamic& object, unsigned first_target_raw);
