// One world tick of a region (`region_update_dynamics`, 100 ms) with 16, 64,
// 256 and 1,024 AI craft and 300 shots in flight, on the stand-in steering,
// motion, collision and navigation steps, the debug log closed: the baseline
// the collision and navigation code is measured against. The reference is
// std::sort of as many ints as the region holds objects, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

constexpr int shot_total = 300;

struct ticking_world {
    ticking_world(int count) {
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"nulspace", "", "", "", ""};
        connect_read(*connect_file_bytes(list), "connect.dat");
        objdef_table.assign(2, objdef{});
        objdef_table[0].class_type = 22;  // fighters
        objdef_table[1].class_type = 6;   // shots
        objdef_count = 2;
        program_mode_reset();
        dedicated_server = 0;
        object_group* g = group_create("Sol.3DC");
        group_link(g);
        regions[0].group = g->handle;
        regions[0].loaded = 1;
        loaded_regions_append(&regions[0]);
        crt::srand(1);
        for (int i = 0; i < count; ++i) {
            auto* d = new dynamic;
            d->flags = object_placed | object_is_dynamic;
            d->owner_slot = -1;
            d->person_id = -1;
            d->objdef = d->core_def = objdef_handle(0);
            d->life = life_active;
            d->order = 2;
            d->condition = d->systems_condition = 100;
            d->health_engines = d->health_weapons = d->health_structure = d->health_systems = 100;
            d->shield = 50;
            d->shield_max = 100;
            d->think_countdown = crt::rand() % 6000;
            d->set_position(vec3d(i * 100.0, 0, 0));
            regions[0].add_dynamic(d, nullptr);
        }
        for (int i = 0; i < shot_total; ++i) {
            auto* s = new object_core;
            s->flags = object_placed | object_is_shot;
            s->core_def = objdef_handle(1);
            s->class_index = 1;
            s->life = life_active;
            s->lifetime = 2000000000;
            regions[0].add_shot(s);
        }
    }
    ~ticking_world() {
        region_unload_all();
        while (group_flush_one()) {
        }
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        object_handles_reset();
    }
};

void sizes(benchmark::internal::Benchmark* b) {
    for (int count : {16, 64, 256, 1024}) b->Arg(count);
}

void BM_RegionTick(benchmark::State& state) {
    const int count = int(state.range(0));
    ticking_world world(count);
    for (auto _ : state) region_update_dynamics(100, regions[0], true);
    state.SetItemsProcessed(state.iterations() * (count + shot_total));
}
BENCHMARK(BM_RegionTick)->Apply(sizes);

// The reference: sorting as many ints as the region holds objects.
void BM_ReferenceSort(benchmark::State& state) {
    const int count = int(state.range(0));
    std::mt19937 random(1);
    std::vector<int> source(size_t(count) + shot_total);
    for (int& v : source) v = int(random());
    std::vector<int> work;
    for (auto _ : state) {
        work = source;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * (count + shot_total));
}
BENCHMARK(BM_ReferenceSort)->Apply(sizes);

}  // namespace
