#pragma once
// Routes between regions: the jump points to pass, region by region, found
// by a depth-limited search over the jump points (locations of kind 4 and
// 6, each leading to its first linked region) and kept in a cache with a
// reference count, so a craft follows its route hop by hop without
// searching again. The save game writes the cache.
#include <cstdint>

struct dynamic;
struct region;
struct object_core;

constexpr int route_hop_capacity = 32;
constexpr int route_search_limit = 31;  // hops searched at most
constexpr int route_not_found = 33;     // `route_length` when a search found nothing

struct region_route {
    region_route* next = nullptr;  // link of `route_cache`
    int16_t references = 0;
    int16_t from = 0;
    int16_t to = 0;
    int16_t reserved = 0;
    // Hop n: location id of the jump point to take, index of the region it
    // is in, index of the region it leads to.
    int16_t hops[route_hop_capacity][3] = {};
    // Hops the route takes (kept beside the saved record; 0 for a route the
    // save game gave).
    int16_t hop_count = 0;
};

// Newest first.
extern region_route* route_cache;
// Hops of the route the last search found, 0 when it came from the cache,
// `route_not_found` when none was found.
extern int32_t route_length;
// The HUD's current route (one of the holders of a route); cleared when that
// route is freed. Held here until the HUD brings its own.
extern region_route* route_hud_current;

// Bit 0x01 of each region's flags is the search's visited mark.
void route_clear_marks();
// From the cache (a reference more, `route_length` 0) or a new route found
// within `limit` hops (one reference, at the head of the cache); null when
// none. "%s Searching for route from %s to %s\n" goes to the debug log.
region_route* route_find(int from, int to, const char* label, int limit);
// One step of the search from `region_index` at `depth`; true when the
// target is reached within `limit` hops from here (hops filled on the way
// back). Regions of a found route stay marked.
bool route_search_depth(region_route& route, int depth, int limit, int region_index, int target);
void route_hop_set(int16_t* hop, int location_id, int from, int to);
// One reference less; the last frees the route (and clears the HUD's).
void route_release(region_route* route);
// Frees every cached route (the save-game reader, before it reads them).
void route_cache_free();
// Marks cleared, then `route_find`(from, to, "", 32): a holder's route or null.
region_route* route_between(int from, int to);
// The jump point's object of the first hop from `from` to `to` for `craft`
// (its route position becomes `from`, its route state 0); null without a
// route. The route is released before returning.
object_core* route_first_gate(dynamic& craft, int from, int to);
// The navigation computer's course to the region named `name` + "Z": the
// player's craft steers at the first jump point, with the radio's answer.
void route_autopilot_to(int current, const char* name);
// The friendly, active object of class type a, b or c fewest jump hops
// away from the craft (an object in its own region at once); null when
// none can be reached.
dynamic* route_nearest_of_types(dynamic& craft, int a, int b, int c);
