#pragma once
// Shared by the benchmarks of a world tick: one loaded space region ("Sol",
// with the null-space region beside it) that objects are added to, torn
// down with everything in it; and the std::sort reference of as many ints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace qvbench {

struct one_region {
    one_region() {
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"nulspace", "", "", "", ""};
        connect_read(*connect_file_bytes(list), "connect.dat");
        program_mode_reset();
        dedicated_server = 0;
        object_group* g = group_create("Sol.3DC");
        group_link(g);
        regions[0].group = g->handle;
        regions[0].loaded = 1;
        loaded_regions_append(&regions[0]);
    }
    ~one_region() {
        region_unload_all();
        while (group_flush_one()) {
        }
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        object_handles_reset();
    }
    one_region(const one_region&) = delete;
    one_region& operator=(const one_region&) = delete;
};

// An active AI craft of definition 0, whole (every subsystem and its
// condition at 100), at `position` and listed in the region.
inline dynamic* add_ai_craft(const vec3d& position) {
    auto* d = new dynamic;
    d->flags = object_placed | object_is_dynamic;
    d->owner_slot = -1;
    d->person_id = -1;
    d->objdef = d->core_def = objdef_handle(0);
    d->life = life_active;
    d->condition = d->systems_condition = 100;
    d->health_engines = d->health_weapons = d->health_structure = d->health_systems = 100;
    d->region = region_handle(0);
    d->set_position(position);
    regions[0].add_dynamic(d, nullptr);
    return d;
}

// Sorting `count` ints each iteration: the reference printed beside the
// world tick's figures.
inline void sort_reference(benchmark::State& state, int count) {
    std::mt19937 random(1);
    std::vector<int> source(static_cast<size_t>(count));
    for (int& v : source) v = int(random());
    std::vector<int> work;
    for (auto _ : state) {
        work = source;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace qvbench
