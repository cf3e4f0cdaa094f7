// The craft waypoint sets and their order lists.
#include "world/waypoints.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/imports.h"
#include "world/region.h"

using platform::handle32;

// Stores the waypoint sets that craft and teams follow, and the lists of order codes a player can
// cycle through for each group of slots. In a set, parallel arrays give each place an order, a
// kind, a region and either an object or a point, and the end mark in orders closes the used
// places. The editing functions work on the place in current, while last_reached tracks progress
// separately. The static build must run first, since it clears the sets and builds the order
// lists. When an object is forgotten, waypoints aimed at it become fixed points.
std::array<waypoint_set, waypoint_set_count> waypoint_set_table;
// Indexed by person id, giving the number of the set that person follows. 255 means none, as it
// reads as -1 in int8_t.
std::array<uint8_t, team_waypoint_map_size> team_waypoint_map;

namespace {

enum order_group { group_carrier, group_fighters, group_support, group_vehicles, group_teams, group_count };

std::array<std::vector<uint8_t>, group_count> order_lists;

const uint8_t carrier_orders[] = {201, 204, 203, 210, 207, 209, 234, 231, 236, 211, 233, 202, 237, 245};
const uint8_t fighter_orders[] = {201, 204, 203, 210, 207, 208, 205, 209, 234, 236, 211, 202, 237, 245};
// The support list is head, then the codes that depend on the player's vehicles and shuttles, then
// tail.
const uint8_t support_head[] = {201, 209, 233};
const uint8_t support_tail[] = {212, 235, 216, 213, 217, 211, 202, 237, 245};
const uint8_t vehicle_orders[] = {201, 230, 204, 203, 210, 207, 208, 209, 212, 235, 213, 217, 211, 202, 237};
const uint8_t team_orders[] = {201, 204, 203, 210, 207, 208, 209, 211, 202, 237};

// The result indexes order_lists. For -1, waypoint_order_list gives null and cycling leaves the
// order as it is.
int group_of_slot(int slot) {
    if (slot == 0) return group_carrier;
    if (slot >= 1 && slot <= 16) return group_fighters;
    if (slot >= 17 && slot <= 32) return group_support;
    if (slot >= 33 && slot <= 48) return group_vehicles;
    if (slot >= 49 && slot <= 64) return group_teams;
    return -1;
}

// Four codes of their own, then a run from `more` upwards, at most 16 in all.
void append_collect_codes(std::vector<uint8_t>& list, int count, uint8_t first, uint8_t more) {
    // With count 6, first 222 and more 188 the codes are 222 to 225, then 188 and 189. The cap
    // limits the second run to 12 codes, so the run from 176 ends at 187, just before the one from
    // 188.
    count = std::min(count, 16);
    for (int i = 0; i < count; ++i) list.push_back(uint8_t(i < 4 ? first + i : more + (i - 4)));
}

// Moves waypoint `from` into place `to` with everything it holds.
void move_waypoint(waypoint_set& s, int to, int from) {
    s.orders[to] = s.orders[from];
    s.kinds[to] = s.kinds[from];
    s.lifted[to] = s.lifted[from];
    s.regions[to] = s.regions[from];
    // Copies just the entry that the kind selects, so the kind must be moved along with it.
    if (s.kinds[from] == waypoint_object) s.objects[to] = s.objects[from];
    else if (s.kinds[from] == waypoint_point) s.points[to] = s.points[from];
}

object_core* resolve_object(handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

handle32 handle_of(const ::region* r) { return r ? region_handle(r->index) : handle32{}; }

bool valid_index(int n) { return n >= 0 && n < waypoints_per_set; }

}  // namespace

// --- the set's own queries --------------------------------------------------------

object_core* waypoint_set::object_at(int n) const {
    if (!valid_index(n) || kinds[n] != waypoint_object) return nullptr;
    return resolve_object(objects[n]);
}

::region* waypoint_set::region_at(int n) const {
    if (!valid_index(n)) return nullptr;
    // An object waypoint takes the region the object is in now, not the one stored when it was
    // set, so it follows a target that changes region.
    if (kinds[n] == waypoint_object) {
        const object_core* o = object_at(n);
        return o ? region_from_handle(o->region) : nullptr;
    }
    return region_from_handle(regions[n]);
}

bool waypoint_set::advance() {
    // After this, valid_index rejects current, so further calls return false until a place is
    // selected again.
    if (current_code() == 211) {
        current = int8_t(-1);  // 255: finished
        return true;
    }
    // Both the present and the next waypoint need a kind, so an inserted waypoint that has no
    // object or point yet stops the advance. Place 7 has no next one and stops it too.
    const int here = current, next = here + 1;
    if (!valid_index(here) || !valid_index(next) || kinds[here] == waypoint_none || kinds[next] == waypoint_none)
        return false;
    current = int8_t(next);
    return true;
}

uint8_t waypoint_set::current_code() const { return valid_index(current) ? orders[current] : 0; }

int32_t waypoint_set::wait_time() const {
    const ::region* r = region_at(current);
    // Waits apply just to waypoints in a region with a surface; an unresolved region gives 0 as
    // well.
    if (!r || r->surface_kind == 0) return 0;
    const int code = current_code();
    // For example, code 217 gives 300000, code 213 gives 10000 and code 201 gives 0.
    if ((code >= 176 && code <= 199) || (code >= 216 && code <= 230)) return 300000;
    if (code == 202 || (code >= 212 && code <= 215) || code == 245) return 10000;
    return 0;
}

// A point, or an object that no longer resolves, counts as a radius of 100.
float waypoint_set::object_radius(int n) const {
    const object_core* o = object_at(n);
    return o ? o->radius : 100.0f;
}

// Points give x and y alone and take the craft's own z, while object waypoints return a z of their
// own. A waypoint without a kind gives the origin at the craft's height.
vec3d waypoint_set::position_at(int n, const dynamic& craft) {
    vec3d craft_position = craft.position;
    if (!valid_index(n) || kinds[n] == waypoint_none) return {0, 0, craft_position.z};
    vec3d p = points[n];
    if (kinds[n] == waypoint_object) {
        if (const object_core* o = object_at(n)) p = o->position;
    }
    const ::region* here = region_from_handle(craft.region);
    float height = 0;
    // The lifted flag keeps the ground height from being added to a stored point twice: z 100 over
    // ground at 250 becomes 350 and stays there. If the height query fails, the flag stays clear
    // and a later call tries again. Ground below zero counts as zero.
    if (here && here->surface_kind != 0 && !lifted[n] && world_import.planet_surface_height &&
        world_import.planet_surface_height(here, p.x, p.y, &height)) {
        double h = height < 0 ? 0.0 : double(height);
        lifted[n] = 1;
        p.z += h;
        if (kinds[n] == waypoint_point) points[n] = p;
    }
    if (kinds[n] == waypoint_object) return p;
    return {p.x, p.y, craft_position.z};
}

// --- the tables -----------------------------------------------------------------------

waypoint_set* waypoint_sets(int set) {
    // Null for a number out of range; the functions below rely on this as their range check.
    if (set < 0 || set >= waypoint_set_count) return nullptr;
    return &waypoint_set_table[size_t(set)];
}

int waypoints_static_build() {
    // waypoints_clear_set leaves the objects and points as they are, so the table is first reset
    // as a whole.
    waypoint_set_table = {};
    waypoints_reset_all();
    waypoint_order_lists_init();
    return 0;
}

void waypoints_static_tear_down() {
    for (std::vector<uint8_t>& list : order_lists) list = {};
}

void waypoints_clear_set(int set) {
    waypoint_set* s = waypoint_sets(set);
    if (!s) return;
    for (int i = 0; i < waypoints_per_set; ++i) {
        s->orders[i] = order_end_of_list;
        s->kinds[i] = waypoint_none;
        s->lifted[i] = 0;
        s->regions[i] = {};
    }
    // -1 means no place is selected, so the first insert goes to place 0.
    s->current = -1;
    s->last_reached = -1;
    s->wait_stamp = 0;
}

void waypoints_reset_all() {
    for (int i = 0; i < waypoint_set_count; ++i) waypoints_clear_set(i);
    team_waypoint_map.fill(255);
}

// --- editing ---------------------------------------------------------------------------

int waypoints_insert(int set) {
    waypoint_set* s = waypoint_sets(set);
    if (!s) return -1;
    int c = s->current;
    // Refuses when place 7 is selected or already used, because the shift below would push its
    // waypoint out.
    if (c >= 7 || s->orders[7] != order_end_of_list) return -1;
    // Shifts from the top down so that no waypoint is overwritten before it has moved. With place
    // 2 selected, 6 goes to 7, then 5 to 6, 4 to 5 and 3 to 4, which frees place 3.
    if (c >= 0)
        for (int i = 6; i >= c + 1; --i) move_waypoint(*s, i + 1, i);
    int at = c + 1;
    s->orders[at] = order_proceed;
    s->kinds[at] = waypoint_none;
    s->lifted[at] = 0;
    s->regions[at] = {};
    s->current = int8_t(at);
    // Progress beyond the new waypoint is taken back to the one before it. Inserting at 3 when 5
    // was reached sets last_reached to 2, so the new waypoint comes next.
    if (s->last_reached > at) s->last_reached = int8_t(c);
    return at;
}

void waypoints_delete_current(int set) {
    waypoint_set* s = waypoint_sets(set);
    if (!s) return;
    int c = s->current;
    if (!valid_index(c) || s->orders[c] == order_end_of_list) return;
    // Closes the gap from the bottom up, so each waypoint has been copied down before its place is
    // overwritten.
    for (int i = c; i < 7; ++i) move_waypoint(*s, i, i + 1);
    s->orders[7] = order_end_of_list;
    s->kinds[7] = waypoint_none;
    while (c >= 0 && s->orders[c] == order_end_of_list) --c;
    // If the last waypoint was deleted, the selection has stepped back to the one before it, or to
    // -1 when the set is now empty.
    s->current = int8_t(c);
    // Deleting place 2 when 4 was reached sets last_reached to 1, so the waypoint that moved into
    // place 2 comes next.
    if (c < s->last_reached) s->last_reached = int8_t(c - 1);
}

// Moves the selection and leaves last_reached alone. Going forward through three waypoints runs 0,
// 1, 2, 0, and going back from 0 leads to 2.
void waypoints_advance(int set, bool forward) {
    waypoint_set* s = waypoint_sets(set);
    if (!s) return;
    // The stamp is cleared when the selection leaves a wait order that is the next to be reached;
    // in other cases it is kept.
    int next_reached = s->last_reached + 1;
    if (s->current == next_reached && valid_index(next_reached) && s->orders[next_reached] == order_wait)
        s->wait_stamp = 0;
    int c = s->current;
    // With nothing selected, both directions go to place 0.
    if (c == -1) {
        if (s->orders[0] != 0) s->current = 0;
        return;
    }
    if (forward) {
        s->current = int8_t((c > 6 || s->orders[c + 1] == order_end_of_list) ? 0 : c + 1);
        return;
    }
    s->current = int8_t(c > 0 ? c - 1 : waypoints_count(set) - 1);
}

void waypoints_set_current(int set, int index) {
    if (waypoint_set* s = waypoint_sets(set)) s->current = int8_t(index);
}

int waypoints_current(int set) {
    const waypoint_set* s = waypoint_sets(set);
    return s ? s->current : -1;
}

// Counts up to the first end mark, so the waypoints must lie without gaps from place 0.
int waypoints_count(int set) {
    const waypoint_set* s = waypoint_sets(set);
    if (!s) return 0;
    int n = 0;
    while (n < waypoints_per_set && s->orders[n] != order_end_of_list) ++n;
    return n;
}

int waypoints_order_at(int set) {
    const waypoint_set* s = waypoint_sets(set);
    if (!s || !valid_index(s->current)) return 0;
    return s->orders[s->current];
}

void waypoints_set_object(::region* r, int set, object_core* object) {
    waypoint_set* s = waypoint_sets(set);
    if (!s || !valid_index(s->current)) return;
    int c = s->current;
    s->regions[c] = handle_of(r);
    s->kinds[c] = waypoint_object;
    s->objects[c] = head_handle(object);
    // The place has changed, so position_at must apply the ground height afresh.
    s->lifted[c] = 0;
}

void waypoints_set_position(::region* r, int set, const vec3d& point) {
    waypoint_set* s = waypoint_sets(set);
    if (!s || !valid_index(s->current)) return;
    int c = s->current;
    s->regions[c] = handle_of(r);
    s->kinds[c] = waypoint_point;
    // The z of the given point is dropped for a fixed height, to which position_at later adds the
    // ground height.
    s->points[c] = {point.x, point.y, waypoint_point_height};
    s->lifted[c] = 0;
}

// --- order texts -----------------------------------------------------------------------

const char* tactical_order_text(int code) {
    static const char* const fixed[] = {
        "INFO_WS_PROCEED",  "INFO_WS_WAIT",     "INFO_WI_STRIKE",   "INFO_WI_INTERCEPT", "INFO_WI_CAP",
        nullptr,            "INFO_WI_SAD",      "INFO_WI_SEAD",     "INFO_WI_ESCORT",    "INFO_WI_PATROL",
        "INFO_WI_REPEAT",   "INFO_WS_DEL_CARGO", "INFO_WS_DEL_TEAM", "INFO_WS_DEL_DRN",  "INFO_WS_DEL_ATV",
        "INFO_WS_COL_CARGO", "INFO_WS_COL_TEAM", "INFO_WS_COL_DRN1", "INFO_WS_COL_DRN2", "INFO_WS_COL_DRN3",
        "INFO_WS_COL_DRN4", "INFO_WS_COL_OC1",  "INFO_WS_COL_OC2",  "INFO_WS_COL_OC3",  "INFO_WS_COL_OC4",
        "INFO_WT_SAR",      "INFO_WT_RESUPPLY", "INFO_WT_REFUEL",   "INFO_WT_REPAIR",   "INFO_WT_EXTRACT",
        "INFO_WT_MINELAY",  nullptr,            "INFO_WT_TOW",      "INFO_WT_DEFEND",   "INFO_WT_CARGOSWEEP",
        "INFO_WT_MINESWEEP", "INFO_WS_HALT",    "INFO_WP_SHUTDOWN", "INFO_WP_SILENT",   nullptr,
        nullptr,            "INFO_WP_DETACH",   "INFO_WP_ORBIT",    "INFO_WP_DESTRUCT", "INFO_WP_LAND"};
    // An entry's position is its code less 201, so the null entries must stay to keep the later
    // ones in place.
    static_assert(sizeof fixed / sizeof fixed[0] == 245 - 201 + 1);
    // A key missing from the language table comes back as the text itself, so
    // the composed keys must outlive the call: they are made once and kept.
    static const auto numbered = [] {
        std::array<std::array<char, 24>, 24> keys{};
        // Numbers 1 to 4 of both kinds are in the fixed table, so these start at 5: code 176 gives
        // DRN5, 188 gives OC5 and 199 gives OC16.
        for (int i = 0; i < 12; ++i) {
            std::snprintf(keys[i].data(), keys[i].size(), "INFO_WS_COL_DRN%d", i + 5);
            std::snprintf(keys[12 + i].data(), keys[12 + i].size(), "INFO_WS_COL_OC%d", i + 5);
        }
        return keys;
    }();
    if (code >= 176 && code <= 199) return msgtree_lookup(numbered[code - 176].data());
    if (code >= 201 && code <= 245 && fixed[code - 201]) return msgtree_lookup(fixed[code - 201]);
    return "UNASSIGNED";
}

// Decides by the code alone, without looking at the waypoint's kind. A code not listed here counts
// as needing no object.
bool waypoint_order_is_object(int code) {
    switch (code) {
        case 203: case 204: case 209: case 216: case 227: case 228: case 229: case 230: case 233: case 234:
        case 243: return true;
        default: return false;
    }
}

const char* waypoints_order_text(int set, int n) {
    const waypoint_set* s = waypoint_sets(set);
    if (!s || !valid_index(n)) return "";
    return tactical_order_text(s->orders[n]);
}

const char* waypoints_current_order_text(int set) { return waypoints_order_text(set, waypoints_current(set)); }

// --- order lists ------------------------------------------------------------------------

void waypoint_order_lists_init() {
    // assign replaces the old content, so building the lists again does not pile up codes.
    order_lists[group_carrier].assign(std::begin(carrier_orders), std::end(carrier_orders));
    order_lists[group_fighters].assign(std::begin(fighter_orders), std::end(fighter_orders));
    order_lists[group_vehicles].assign(std::begin(vehicle_orders), std::end(vehicle_orders));
    order_lists[group_teams].assign(std::begin(team_orders), std::end(team_orders));
    std::vector<uint8_t>& support = order_lists[group_support];
    support.assign(std::begin(support_head), std::end(support_head));
    // The counts are taken as this runs, so a later change reaches the support list through
    // another call. Without an asset class the list is just head and tail.
    const AssetClass* asset = player_asset_class();
    int vehicles = asset ? asset->oc_count() : 0;
    int shuttles = asset ? asset->sc_count() : 0;
    if (vehicles > 0) {
        support.push_back(215);
        append_collect_codes(support, vehicles, 222, 188);
    }
    if (shuttles > 0) {
        support.push_back(214);
        append_collect_codes(support, shuttles, 218, 176);
    }
    support.insert(support.end(), std::begin(support_tail), std::end(support_tail));
    // The zero must come after the last code, because waypoints_cycle_order finds the length by
    // looking for it.
    for (std::vector<uint8_t>& list : order_lists) list.push_back(0);
}

const uint8_t* waypoint_order_list(int slot) {
    int group = group_of_slot(slot);
    if (group < 0 || order_lists[size_t(group)].empty()) return nullptr;
    // Points into the vector, so building or tearing down the lists makes a kept pointer invalid.
    return order_lists[size_t(group)].data();
}

// The slot number picks both the waypoint set and the order list, so the two must share one
// numbering.
void waypoints_cycle_order(int slot, bool forward) {
    waypoint_set* s = waypoint_sets(slot);
    if (!s || !valid_index(s->current)) return;
    uint8_t& order = s->orders[s->current];
    // Cycling on the end mark turns that place into a proceed order in either direction.
    if (order == order_end_of_list) {
        order = order_proceed;
        return;
    }
    const uint8_t* list = waypoint_order_list(slot);
    if (!list) return;
    int n = 0;
    while (list[n] != 0) ++n;
    for (int i = 0; i < n; ++i) {
        if (list[i] != order) continue;
        // Adding n before taking 1 away keeps the index from going negative: in the 15 vehicle
        // codes, going back from place 0 gives (0 + 14) % 15 = 14. A code that is not in the list
        // stays unchanged.
        order = forward ? list[(i + 1) % n] : list[(i + n - 1) % n];
        return;
    }
}

// --- forgetting ---------------------------------------------------------------------------

void waypoints_forget_object(const object_core* object) {
    handle32 h = head_handle(object);
    // An empty handle would compare equal to object waypoints that hold an empty one.
    if (!h) return;
    for (waypoint_set& s : waypoint_set_table) {
        for (int i = 0; i < waypoints_per_set && s.orders[i] != order_end_of_list; ++i) {
            if (s.kinds[i] != waypoint_object || s.objects[i] != h) continue;
            // The waypoint keeps its order and its place in the set, now aimed at where the object
            // last was.
            s.kinds[i] = waypoint_point;
            s.points[i] = object->position;
            s.objects[i] = {};
            // An object without a region leaves the stored region as it was.
            if (object->region) s.regions[i] = object->region;
        }
    }
}

// --- the object's own set (members of the object record) ------------------------------------

int dynamic::waypoint_order(int n) const {
    // Gives 0 when the owner slot has no set or n is out of range.
    const ::waypoint_set* s = waypoint_sets(owner_slot);
    if (!s || !valid_index(n)) return 0;
    return s->orders[n];
}

::waypoint_set* dynamic::waypoint_set() const {
    ::waypoint_set* s = nullptr;
    // Player craft use the set of their own slot, and it counts as missing while its first
    // waypoint has no kind. Others go through the person map.
    if (is_player_craft()) {
        s = waypoint_sets(owner_slot);
        if (s && s->kinds[0] == waypoint_none) s = nullptr;
    } else if (person_id >= 0 && person_id < team_waypoint_map_size) {
        uint8_t entry = team_waypoint_map[size_t(person_id)];
        // Entries of 128 and above turn negative here and mean no set, as does the 255 that
        // waypoints_reset_all fills in.
        if (int8_t(entry) >= 0) s = waypoint_sets(entry);
    }
    // Deleting the only waypoint after it was reached leaves last_reached at -2 (-1 less 1).
    // Raising it to -1 makes place 0 the next one again.
    if (s && s->last_reached < -1) s->last_reached = -1;
    return s;
}
