#pragma once
// The craft waypoint sets: up to eight waypoints for each of the 67 craft
// slots (a point or an object to go to and the order to carry out there),
// the marine teams' map from personnel id to set, and the order lists the
// tactical map cycles a waypoint's order through. Objects and regions are
// handles, so a set names nothing stale and is saved as it stands.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"

struct region;

constexpr int waypoint_set_count = 67;
constexpr int waypoints_per_set = 8;
constexpr int team_waypoint_map_size = 237;

// Waypoint kinds and the order codes the sets themselves use.
inline constexpr uint8_t waypoint_none = 0;
inline constexpr uint8_t waypoint_point = 1;
inline constexpr uint8_t waypoint_object = 2;
inline constexpr uint8_t order_end_of_list = 200;
inline constexpr uint8_t order_proceed = 201;
inline constexpr uint8_t order_wait = 202;
// The height a point waypoint is stored at.
inline constexpr double waypoint_point_height = 1524.0;

#pragma pack(push, 1)
struct waypoint_set {
    vec3d points[waypoints_per_set];
    platform::handle32 objects[waypoints_per_set];
    platform::handle32 regions[waypoints_per_set];
    uint8_t lifted[waypoints_per_set] = {};  // 1 once raised to the terrain height
    uint8_t kinds[waypoints_per_set] = {};
    uint8_t orders[waypoints_per_set] = {};  // 200 ends the list
    int8_t current = -1;
    int8_t last_reached = -1;
    int32_t wait_stamp = 0;  // world minute a WAIT waypoint holds the craft until

    // The object of waypoint n when it is an object waypoint, else null.
    object_core* object_at(int n) const;
    // An object waypoint: its object's current region (null without one);
    // otherwise the stored region.
    ::region* region_at(int n) const;
    // The object's radius for an object waypoint with its object, else 100.
    float object_radius(int n) const;
    // Where the craft goes for waypoint n. Kind 0: (0, 0, the craft's
    // height). On a planet surface a waypoint not yet lifted is raised once
    // by the ground height (negative heights count as 0) when the terrain
    // gives one. An object waypoint gives the (raised) object position; a
    // point waypoint its x and y at the craft's height.
    vec3d position_at(int n, const dynamic& craft);

    // Moves on to the next waypoint: at a current code of 211 the set is
    // finished (current 255) whatever follows; false when the current or the
    // next waypoint is empty (kind 0), else true with the index moved on.
    bool advance();
    // The order code at the current index (0 without a current waypoint).
    uint8_t current_code() const;
    // How long a craft waits on the ground at the current waypoint: 0 unless
    // its region is a planet surface; then by the order code.
    int32_t wait_time() const;
};
#pragma pack(pop)

static_assert(sizeof(waypoint_set) == 286);
static_assert(offsetof(waypoint_set, objects) == 192 && offsetof(waypoint_set, regions) == 224);
static_assert(offsetof(waypoint_set, lifted) == 256 && offsetof(waypoint_set, kinds) == 264);
static_assert(offsetof(waypoint_set, orders) == 272 && offsetof(waypoint_set, current) == 280);
static_assert(offsetof(waypoint_set, last_reached) == 281 && offsetof(waypoint_set, wait_stamp) == 282);

// The tables (what the save game writes and reads).
extern std::array<waypoint_set, waypoint_set_count> waypoint_set_table;
// Per personnel id, the index of its team's set; 255 none.
extern std::array<uint8_t, team_waypoint_map_size> team_waypoint_map;
// The set of an index; null outside 0..66.
waypoint_set* waypoint_sets(int set);

// The static set-up step: every set cleared, no team mapped, the order
// lists built for no asset. The tear-down has nothing to free.
int waypoints_static_build();
void waypoints_static_tear_down();

// Every waypoint order 200, kind 0, not lifted, no region; current and last
// reached -1, wait stamp 0. Objects and points stay as they are.
void waypoints_clear_set(int set);
// Clears the 67 sets and maps no personnel id to a team.
void waypoints_reset_all();

// Opens an empty PROCEED waypoint after the current one and makes it
// current; -1 when the set index is negative, the current index is 7 or
// more or waypoint 7 is used.
int waypoints_insert(int set);
// Deletes the current waypoint; the later ones move down.
void waypoints_delete_current(int set);
// Moves the current index forward (past the last used waypoint back to 0)
// or backward (from 0 to the last used one).
void waypoints_advance(int set, bool forward);
void waypoints_set_current(int set, int index);
// The current index, -1 for an invalid set.
int waypoints_current(int set);
// The waypoints before the first end of list (0..8).
int waypoints_count(int set);
// The current waypoint's order code, 0 when there is none.
int waypoints_order_at(int set);

// At the current waypoint (nothing without one): an object waypoint.
void waypoints_set_object(::region* r, int set, object_core* object);
// At the current waypoint: a point waypoint at the point, stored at 1524.0.
void waypoints_set_position(::region* r, int set, const vec3d& point);

// The order texts: waypoint n's, the current one's; "" for a negative set or
// index.
const char* waypoints_order_text(int set, int n);
const char* waypoints_current_order_text(int set);
// The text of an order code (a key of the text table; "UNASSIGNED" for a code
// without one).
const char* tactical_order_text(int code);
// Orders that take an object as their waypoint.
bool waypoint_order_is_object(int code);

// Builds the five zero-terminated order lists; the support craft's list
// names the player's asset's ground vehicles and shuttle items.
void waypoint_order_lists_init();
// The order list of a slot's group; null outside 0..64.
const uint8_t* waypoint_order_list(int slot);
// Cycles the current waypoint's order of the slot's set through the slot's
// list: an empty waypoint becomes PROCEED; a code not in the list stays.
void waypoints_cycle_order(int slot, bool forward);

// Every object waypoint (before each list's end) that names the object
// becomes a point waypoint at the object's position.
void waypoints_forget_object(const object_core* object);
