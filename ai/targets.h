#pragma once
// Target lists, the target search and the bay launches. Every armed object
// keeps its nearest objects in its tracked slots, refreshed at each think;
// the search reads them: the player's carrier and fighters report and
// engage, a person takes cover, a carrier, station or base answers a threat
// by launching craft and marines from its bays, and a mother ship sends a
// shuttle to bring a crippled bay craft home.
#include <array>
#include <cstdint>

struct dynamic;
struct vec3d;

// Refills the tracked slots, nearest first (equal distances behind the
// entries already there), with every object of the region the object could
// track, and gives each turret the first of them it can engage (a turret
// that finds none keeps what an earlier turret gave it, or its old target).
// Friends are listed too: every reader filters with `is_enemy`.
void build_target_list(dynamic& object);
// Whether `candidate` at `distance` (between the hulls) is within the
// object's reach: always in space; on a planet surface never beyond
// 250,000, never under 500 between two non-persons, and for ground and naval
// units only inside the class's height envelope.
bool target_in_reach(dynamic& object, const dynamic& candidate, float distance);
// The search of a think (the craft AI and the on-foot AI call it).
void search_targets(dynamic& object);
// Marines may be sent to this object's site: not in a crowded region, and
// on a planet surface only where fewer than 8 of its friends stand already.
bool site_has_room(dynamic& object);

// The force a response wants, by launch order: persons, then class types
// 18, 19, 22, 23, 24, 21 and 20.
using response_force = std::array<int, 8>;
inline constexpr int response_types[8] = {7, 18, 19, 22, 23, 24, 21, 20};  // [0]: the persons' type in space
// Sends the force against `threat`: bay craft already out against it count,
// idle ones out are sent, the rest is launched. Returns 0.
int dispatch_response(dynamic& object, dynamic& threat, const response_force& wanted);
// Launches up to `count` craft from free bays (class type `type` and class
// `class_index` when not 0): the first leads (STRIKE against the target, or
// SAD without one), the others escort it. With a target, nothing is
// launched while two are out against it or an idle one is out (which
// takes the target instead). Returns the leader, or null.
dynamic* launch_bay_craft(dynamic& object, dynamic* target, int type, int class_index, int count);
// A bay craft out that is crippled, derelict or without engines is brought
// home by a shuttle (towed, or a person recovered), unless one tows it.
void recover_bay_craft(dynamic& object);

// The response table as data: which force a threat of one class type calls
// for, by the object's class type or name and whether the threat attacks.
// Null when the pair launches nothing.
const response_force* response_for(const dynamic& object, const dynamic& threat, bool attacking);

// The planet sites of the current planet, which the terrain fills at
// start-up; while null there is no current planet (and no site).
struct targets_imports {
    // The site at a surface position, or -1.
    int (*planet_site_at)(const vec3d& position) = nullptr;
    // Whether the site holds the position.
    bool (*planet_site_contains)(int site, const vec3d& position) = nullptr;
};
extern targets_imports targets_import;
