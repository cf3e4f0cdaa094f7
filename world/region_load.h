#pragma once
// Loading a region: its scene group with the statics of its locations, then
// (outside a network client) its mission objects and their scripts.
#include <cstdint>

#include "world/region.h"

struct dynamic;

// Loads `r` once: appended to the loaded regions, its group read from
// "NAME.3DC" ("NULL.3DC" on a planet surface), marked loaded; then, unless
// this is a network client, `load_mission` creates its mission objects and
// `start_scripts` starts the script of every object of the region that has
// one. A null region, or a region whose group cannot be had, ends the
// program (exit code 1). Returns the region.
region* region_load(region* r, bool load_mission, bool start_scripts);

// An object's script set-up (world/script_events.h); each call is counted
// below before it runs.
void script_init_object(region* r, dynamic* object);
struct mission_standin_calls {
    int init_object = 0;
    dynamic* last_object = nullptr;
};
extern mission_standin_calls mission_calls;
