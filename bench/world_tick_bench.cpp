// One world tick of a region (`region_update_dynamics`, 100 ms) with 16, 64,
// 256 and 1,024 AI craft and 300 shots in flight, on the stand-in steering,
// motion, collision and navigation steps, the debug log closed: the baseline
// the collision and navigation code is measured against. The reference is
// std::sort of as many ints as the region holds objects, in the same run.
#include <benchmark/benchmark.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "one_region.h"
#include "world/world.h"

namespace {

constexpr int shot_total = 300;

struct ticking_world {
    qvbench::one_region region;

    ticking_world(int count) {
        objdef_table.assign(2, objdef{});
        objdef_table[0].class_type = 22;  // fighters
        objdef_table[1].class_type = 6;   // shots
        objdef_count = 2;
        crt::srand(1);
        for (int i = 0; i < count; ++i) {
            dynamic* d = qvbench::add_ai_craft(vec3d(i * 100.0, 0, 0));
            d->order = 2;
            d->shield = 50;
            d->shield_max = 100;
            d->think_countdown = crt::rand() % 6000;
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
void BM_ReferenceSort(benchmark::State& state) { qvbench::sort_reference(state, int(state.range(0)) + shot_total); }
BENCHMARK(BM_ReferenceSort)->Apply(sizes);

}  // namespace
