// Routes between regions: the search, the cache and the route queries (see
// routes.h).
#include "world/routes.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region_index.h"

// Finds the shortest chain of jump points between two regions and shares the results through a
// reference-counted list. A query clears the visited marks, then asks `route_find`, which returns
// a cached route or runs the breadth-first search and caches what it finds. Whoever receives a
// route owes one `route_release`, and the last release unlinks and deletes it, so the list holds
// routes still in use. The queries below turn a route into a first gate, an autopilot order or the
// closest craft of given types.
region_route* route_cache = nullptr;
// Outcome of the latest `route_find`: the hop count of a new route, 0 for a cache hit,
// `route_not_found` on failure. The next call overwrites it, so read it at once.
int32_t route_length = 0;
region_route* route_hud_current = nullptr;

namespace {

// One bit of the region's `flags`; the code that sets or clears it must leave the other bits
// alone.
constexpr int16_t visited = 0x01;

// Null for an index out of range, so the -1 of `leads_to` can be passed straight in.
region* region_at(int index) { return index >= 0 && index < region_count && regions ? &regions[index] : nullptr; }

bool is_jump_point(const region_location& l) { return l.kind == 4 || l.kind == 6; }

// The region a jump point leads to (its first linked region), or -1.
int leads_to(const region_location& l) {
    std::span<const platform::handle32> links = location_links(l);
    if (links.empty()) return -1;
    const region* r = region_from_handle(links[0]);
    return r ? r->index : -1;
}

region_location* location_by_id(int region_index, int id) {
    region* r = region_at(region_index);
    if (!r) return nullptr;
    for (region_location& l : region_locations(*r)) {
        if (l.id == id) return &l;
    }
    return nullptr;
}

// A hop stores the location's id rather than its array index, so the location has to be searched
// for again in the hop's from-region.
object_core* first_gate_object(const region_route& route) {
    const region_location* l = location_by_id(route.hops[0][1], route.hops[0][0]);
    return l ? static_cast<object_core*>(head_resolve(l->static_object)) : nullptr;
}

// The route the iterative deepening of `route_search_depth` finds, found in
// time linear in the chart. Deepening finds the fewest hops d first, and at
// that depth its walk takes, at every region, the first jump point (in
// array order) from which the target is still d - k - 1 hops away: a
// breadth-first count of hops to the target over the regions the walk may
// enter (neither marked before the search nor the start) gives that test
// directly. The marks end as the walk leaves them: the route's regions but
// the target marked on success, the start's mark cleared on failure.
bool route_search_breadth(region_route& route, int from, int to, int limit, int& hops) {
    // `limit` is exclusive: a limit of 5 accepts at most 4 hops, and a limit of 1 or less finds
    // nothing. Both indices must already be valid, since they index the arrays below unchecked;
    // `route_find` sees to that.
    const int deepest = std::min(limit - 1, route_search_limit);
    if (deepest < 1) return false;
    const size_t count = size_t(region_count);
    std::vector<uint8_t> marked_before(count);
    for (size_t i = 0; i < count; ++i) marked_before[i] = (regions[i].flags & visited) != 0;
    // The jump points into each region, as (from region, location index).
    std::vector<std::vector<std::pair<int, int>>> into(count);
    for (int r = 0; r < region_count; ++r) {
        const std::span<region_location> locations = region_locations(regions[r]);
        for (size_t l = 0; l < locations.size(); ++l) {
            if (!is_jump_point(locations[l])) continue;
            const int next = leads_to(locations[l]);
            if (region_at(next)) into[size_t(next)].push_back({r, int(l)});
        }
    }
    constexpr int far = 1 << 30;
    // Hops from each region to the target, counted backwards from it through `into`, because a
    // jump point need not have a counterpart leading back.
    std::vector<int> to_target(count, far);
    if (!marked_before[size_t(to)]) {
        to_target[size_t(to)] = 0;
        std::vector<int> frontier{to};
        // The vector doubles as the queue and grows while it is walked, so it is read by index; an
        // iterator could be invalidated by `push_back`.
        for (size_t at = 0; at < frontier.size(); ++at) {
            const int v = frontier[at];
            for (auto [u, l] : into[size_t(v)]) {
                (void)l;
                // The start is never entered again; marked regions never.
                if (to_target[size_t(u)] != far || (marked_before[size_t(u)] && u != from)) continue;
                to_target[size_t(u)] = to_target[size_t(v)] + 1;
                // The start gets its count but is not expanded, so no other region's count relies
                // on a path through it.
                if (u != from) frontier.push_back(u);
            }
        }
    }
    // With start and target equal the count would be 0 and give an empty route; `far` makes that
    // case fail instead.
    const int shortest = from == to ? far : to_target[size_t(from)];
    if (shortest > deepest) {
        regions[from].flags = int16_t(regions[from].flags & ~visited);
        return false;
    }
    int here = from;
    // Walks down the counts. With `shortest` 3, the first hop must enter a region 2 hops from the
    // target, the second a region 1 hop away, and the third the target itself.
    for (int depth = 0; depth < shortest; ++depth) {
        regions[here].flags = int16_t(regions[here].flags | visited);
        const std::span<region_location> locations = region_locations(regions[here]);
        for (const region_location& l : locations) {
            if (!is_jump_point(l)) continue;
            const int next = leads_to(l);
            if (!region_at(next) || next == from) continue;
            const bool last = depth == shortest - 1;
            if (last ? next != to : (next == to || to_target[size_t(next)] != shortest - depth - 1)) continue;
            route_hop_set(route.hops[depth], l.id, here, next);
            here = next;
            break;
        }
    }
    hops = shortest;
    return true;
}

// `key` names both the message text and the voice file. The voice pointer is valid only until this
// function returns.
void radio(const char* key) {
    const std::string voice = std::string(key) + ".WAV";
    if (world_import.radio_message_post)
        world_import.radio_message_post(4, msgtree_lookup(key), voice.c_str(), nullptr, 500, 15, 4);
}

}  // namespace

// Needed before each new search: a successful one leaves its regions marked, and marked regions
// are closed to the next.
void route_clear_marks() {
    for (int i = 0; i < region_count; ++i) regions[i].flags = int16_t(regions[i].flags & ~visited);
}

void route_hop_set(int16_t* hop, int location_id, int from, int to) {
    hop[0] = int16_t(location_id);
    hop[1] = int16_t(from);
    hop[2] = int16_t(to);
}

// `limit` counts the hops still allowed, `depth` the slot to fill. Hops are written as the
// recursion unwinds, last one first, so a failed branch writes none. A dead end clears its own
// mark so that another path may enter the region.
bool route_search_depth(region_route& route, int depth, int limit, int region_index, int target) {
    region* r = region_at(region_index);
    if (!r || depth >= route_hop_capacity) return false;
    r->flags = int16_t(r->flags | visited);
    for (const region_location& l : region_locations(*r)) {
        if (!is_jump_point(l)) continue;
        const int next = leads_to(l);
        const region* n = region_at(next);
        if (!n || (n->flags & visited)) continue;
        if (next == target || (limit > 1 && route_search_depth(route, depth + 1, limit - 1, next, target))) {
            route_hop_set(route.hops[depth], l.id, region_index, next);
            return true;
        }
    }
    r->flags = int16_t(r->flags & ~visited);
    return false;
}

region_route* route_find(int from, int to, const char* label, int limit) {
    if (program_log) {
        const region* a = region_at(from);
        const region* b = region_at(to);
        log_printf("%s Searching for route from %s to %s\n", label ? label : "", a ? a->name() : "?",
                   b ? b->name() : "?");
    }
    // A hit ignores `limit`, so the route returned may be longer than the caller asked for.
    for (region_route* r = route_cache; r; r = r->next) {
        if (r->from == from && r->to == to) {
            ++r->references;
            route_length = 0;
            return r;
        }
    }
    // Set before the checks so that every failing path below reports it.
    route_length = route_not_found;
    if (!region_at(from) || !region_at(to)) return nullptr;
    auto* route = new (std::nothrow) region_route;
    if (!route) {
        memory_allocation_failed("Connect", 103);
        return nullptr;
    }
    int depth = 0;
    if (route_search_breadth(*route, from, to, limit, depth)) {
        route->references = 1;
        route->from = int16_t(from);
        route->to = int16_t(to);
        route->hop_count = int16_t(depth);
        route->next = route_cache;
        route_cache = route;
        route_length = depth;
        return route;
    }
    delete route;
    return nullptr;
}

// Null is accepted. Do not use the pointer after this call, as it may have been the last
// reference.
void route_release(region_route* route) {
    if (!route || --route->references > 0) return;
    // Following the address of each link lets the head and later entries be unlinked the same way.
    for (region_route** link = &route_cache; *link; link = &(*link)->next) {
        if (*link == route) {
            *link = route->next;
            break;
        }
    }
    if (route_hud_current == route) route_hud_current = nullptr;
    delete route;
}

// Deletes routes whatever their reference count, so pointers still held elsewhere become invalid
// and must not be released afterwards.
void route_cache_free() {
    while (route_cache) {
        region_route* next = route_cache->next;
        delete route_cache;
        route_cache = next;
    }
    route_hud_current = nullptr;
}

// The caller owns a reference to the result; null when there is no route or both regions are the
// same.
region_route* route_between(int from, int to) {
    route_clear_marks();
    return route_find(from, to, "", route_hop_capacity);
}

// The route is released before returning, which is fine because the gate object is not part of it.
// The craft's route fields change only when a route exists.
object_core* route_first_gate(dynamic& craft, int from, int to) {
    route_clear_marks();
    region_route* route = route_find(from, to, full_name(&craft), route_hop_capacity);
    if (!route) return nullptr;
    craft.route_position = int16_t(from);
    craft.route_state = 0;
    object_core* gate = first_gate_object(*route);
    route_release(route);
    return gate;
}

void route_autopilot_to(int current, const char* name) {
    // The region name is matched with a trailing Z: "abc" looks for "ABCZ", ignoring case, and the
    // first match wins.
    const std::string wanted = platform::upper_ascii(name ? name : "") + "Z";
    route_clear_marks();
    int destination = -1;
    for (int i = 0; i < region_count && destination < 0; ++i) {
        const char* n = regions[i].name();
        if (n && platform::equal_nocase(n, wanted)) destination = i;
    }
    region_route* route = destination >= 0 ? route_find(current, destination, "CC", route_hop_capacity) : nullptr;
    dynamic* player = dynamics_player_craft();
    // Also taken when the destination is the current region, since `route_find` has no route for
    // that.
    if (!route || !player) {
        if (route) route_release(route);
        radio("ZRV82BNO");
        return;
    }
    player->route_position = int16_t(current);
    player->route_state = 0;
    nav_reference(*player);
    const region_location* hop = location_by_id(route->hops[0][1], route->hops[0][0]);
    object_core* gate = hop ? static_cast<object_core*>(head_resolve(hop->static_object)) : nullptr;
    player->target = head_handle(gate);
    region_index_retargeted(*player);
    // A player craft without a record still receives its target, goal and order; only the record's
    // settings are skipped.
    if (craft_record* record = craft_record_of(player)) {
        record->craft_target = head_handle(gate);
        record->radar_filter = 1;
        record->left_page = 1;
        record->nav_bytes[1] = 0;  // the route's first leg
        record->display_toggles[0] = 1;
        // Clears the two lowest bits and keeps the rest: 0x07 becomes 0x04.
        record->order_bits = uint8_t(record->order_bits & ~0x03);
    }
    player->goal_region = int16_t(destination);
    player->state = 2;
    player->order = 13;
    radio("ZRV82ANO");
    // The craft keeps only the goal region and first gate, not the route, so this reference can
    // go.
    route_release(route);
}

dynamic* route_nearest_of_types(dynamic& craft, int a, int b, int c) {
    int best = route_not_found;
    dynamic* result = nullptr;
    const region* own = region_from_handle(craft.region);
    // Surface regions are skipped below, so a craft on a surface searches from the parent region.
    if (own && own->surface_kind != 0) own = region_from_handle(own->parent);
    const dynamic* carrier = craft_record_at(0);
    bool done = false;
    for_each_loaded_region([&](region& r) {
        // Returning ends only this region's visit; `done` turns the remaining visits into no-ops.
        if (done || r.surface_kind != 0) return;
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
            const int type = class_type_of(*d);
            if (type != a && type != b && type != c) continue;
            if (d->life != life_active || d->derelict || d == carrier) continue;
            // Hostility in either direction rules the candidate out.
            if (d->is_enemy(&craft, false) || craft.is_enemy(d, false)) continue;
            // A match in the craft's own region beats any found earlier. It is the first in the
            // object list, not the closest by distance.
            if (&r == own) {
                result = d;
                done = true;
                return;
            }
            if (!own) continue;
            route_clear_marks();
            // Passing `best` as the limit makes a new search accept only shorter routes: with
            // `best` 3, at most 2 hops.
            region_route* route = route_find(own->index, r.index, full_name(&craft), best);
            if (!route) continue;
            // A cached route reports no length: its hop count decides.
            const int hops = route_length != 0 ? route_length : route->hop_count;
            route_release(route);
            // Still needed because a cached route can exceed the limit. On a tie the earlier find
            // stays.
            if (hops < best) {
                result = d;
                best = hops;
            }
            break;  // the rest of this region is as far
        }
    });
    return result;
}
