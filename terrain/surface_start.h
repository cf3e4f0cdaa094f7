#pragma once
// Where a restart puts the player's craft on a planet surface when no start
// object of the region takes it: the planet's terrain loaded, then the
// player's base entry, its map zone, a start point a scenario script set or
// the zone's site with the start waypoints of its scene groups.
#include <cstdint>
#include <string>

#include "core/core.h"

struct dynamic;
struct region;

struct planet_start_request {
    // The player's planet start names; a base entry found replaces the zone
    // and site names (read them back) and names the scene file.
    std::string planet, zone, site;
    std::string scene_file;
    int32_t script_x = -1, script_y = -1;  // map point set by a script; negative: none
    int32_t script_height_feet = 0;
    uint16_t script_heading = 0;
    int choice = 0;             // a multiplayer start's choice of start point
    bool shared_world = false;  // a multiplayer client or server: choices, not chance
};

// What the start found, in game coordinates.
struct planet_start_plan {
    vec3d base{-512201, 1741305, 485};  // F
    vec3d start{};                      // S, local
    vec3d facing{100, 0, 0};            // U, local
    obj_transform placement;            // P (identity unless a waypoint gave one)
    bool found = false;
    bool aboard = false;   // afloat or aboard: ground bit set, not landed
    bool lifted = false;   // a script's start height: off the ground
    bool stopped = false;  // a scene's start waypoint: the craft starts at rest
    const char* how = "base point";
};

// The start point over the loaded planet (`planet_terrain_load` first):
// the steps from the base entry to the site's scene groups. Moves the
// engine's camera to the start's ground.
planet_start_plan planet_start_find(planet_start_request& request);
// The whole surface start of `craft` in `surface`: false (nothing moved)
// when the terrain cannot load the region's planet.
bool planet_surface_start(dynamic* craft, region* surface, uint32_t world_minutes, planet_start_request& request);
