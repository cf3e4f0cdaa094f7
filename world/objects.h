#pragma once
// The world's object-list operations beyond one region: the list of loaded
// regions, finding a region by name, flushing the world, and forgetting an
// object that leaves it.
#include <span>

#include "platform/platform.h"
#include "world/region.h"

struct object_core;

// Head of the loaded regions (region handles linked through `next_loaded`).
extern platform::handle32 loaded_regions;
// Appends a region at the tail of `loaded_regions` (once).
void loaded_regions_append(region* r);
// Calls `visit` for every loaded region in list order.
template <typename F>
void for_each_loaded_region(F visit) {
    for (region* r = region_from_handle(loaded_regions); r; r = region_from_handle(r->next_loaded)) visit(*r);
}

// The region whose first name equals `name` (without case); otherwise
// "Could not find Region %s" goes to fatal_error and the answer is null.
region* region_find(const char* name);

// Releases every region of the table, clears each one's flags, empties
// `loaded_regions` and clears the tactical map's region.
void region_unload_all();

// Removes every reference to an object that leaves its region (`full`) or
// fades out: the subsystems above through `world_import`, the TI tags of its
// region, the object factory's globals, and the references of every object
// and shot of every loaded region.
void forget_dynamic(object_core* object, bool full);
// forget_dynamic (`full`) of each object in turn, as a purge unlinks them
// one after the other (each still listed after the ones before it are
// gone), with one walk over the loaded regions for all of them. The objects
// are no longer listed.
void forget_dynamics(std::span<object_core* const> objects);

// Removes every reference to an object that a script hides for a while (it
// is no longer active): its sounds, waypoints naming it, the factory's
// globals, the view, the craft records (targets, probe and drone slots), the
// tactical map, and every object's relations, tracked targets, target, goal,
// leader, escort, tow and landing links, route gate, tractor candidate,
// turret targets and carried-object nodes. Its home, events and keyed
// record stay: it comes back.
void forget_hidden_object(object_core* object);
