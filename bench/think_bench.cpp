// The think step and one region tick with it: 250, 1,000 and 2,000 AI
// craft of one region, half on each of two hostile sides, every one thinking
// each iteration (the countdown forced to 0) so the attacker search walks
// the whole region each time; then one tick of the region update
// (`region_update_dynamics`, 100 ms: think as the timers say, the craft
// navigation, steering and motion) over the same craft, and the same tick
// with every craft's target list in use; and a tick of 500 craft beside 500
// people on foot of the same two sides, thinking and walking through the
// on-foot AI and the person navigation. Goal: 2,000 active objects per
// region tick within 10 ms on one core. The reference is std::sort of as
// many ints, in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "one_region.h"
#include "world/world.h"

namespace {

struct hunting_world {
    qvbench::one_region region;
    std::vector<dynamic*> craft;

    // `people` persons on foot besides the craft (class 1, type 5).
    explicit hunting_world(int count, int people = 0) {
        alliance_init();
        objdef_table.assign(2, objdef{});
        objdef& f = objdef_table[0];
        f.class_type = 22;
        f.class_flags = 0x08 | 0x20;
        f.yaw_rate = f.pitch_rate = 90.0f;
        f.roll_rate = 60.0f;
        f.cruise_speed = 200;
        f.max_speed = 400;
        f.mount_count = 1;
        objdef& p = objdef_table[1];
        p.class_type = 5;
        p.yaw_rate = 90.0f;
        p.weapon_range = 400;
        p.reload_ms = 500;
        p.nav_distance = 3;
        objdef_count = 2;
        std::mt19937 random(1);
        std::uniform_real_distribution<double> spread(-200000.0, 200000.0);
        for (int i = 0; i < count; ++i) {
            const vec3d at(spread(random), spread(random), spread(random));
            dynamic* d = qvbench::add_ai_craft(at);
            d->maneuver = 2;
            d->order = 4;
            d->state = 8;
            // Two sides at war: race 1 caste 0 against race 2 caste 7.
            d->race = i % 2 == 0 ? 1 : 2;
            d->caste = i % 2 == 0 ? 0 : 7;
            d->think_countdown = d->think_period = 1000 + i % 9000;
            craft.push_back(d);
        }
        std::uniform_real_distribution<double> near(-300.0, 300.0);
        for (int i = 0; i < people; ++i) {
            dynamic* d = qvbench::add_ai_craft(vec3d(near(random), near(random), 0));
            d->class_index = 1;
            d->objdef = d->core_def = objdef_handle(1);
            d->radius = 0.5f;
            d->landed = 1;
            d->order = 4;
            d->state = 8;
            d->race = i % 2 == 0 ? 1 : 2;
            d->caste = i % 2 == 0 ? 0 : 7;
            d->think_countdown = d->think_period = 1000 + i % 9000;
            item_manager_make(*d, 0);
            craft.push_back(d);
        }
    }
};

void sizes(benchmark::internal::Benchmark* b) {
    for (int count : {250, 1000, 2000}) b->Arg(count);
}

// Every craft thinks once per iteration.
void BM_ThinkStep(benchmark::State& state) {
    const int count = int(state.range(0));
    hunting_world world(count);
    for (auto _ : state) {
        for (dynamic* d : world.craft) {
            d->think_countdown = 0;
            think_step(*d, 100);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ThinkStep)->Apply(sizes)->Unit(benchmark::kMillisecond);

// One region tick: each craft thinks when its timer runs out (a tenth to a
// hundredth of them per tick), then navigates, steers and moves.
void BM_RegionTickWithThink(benchmark::State& state) {
    const int count = int(state.range(0));
    hunting_world world(count);
    for (auto _ : state) region_update_dynamics(100, regions[0], true);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RegionTickWithThink)->Apply(sizes)->Unit(benchmark::kMillisecond);

// One region tick with target lists: every craft keeps 8 tracked slots, so
// each think (every 4 to 10 s by its own timer) refills its list from the
// whole region before the search and the attacker search run.
void BM_RegionTickWithTargetLists(benchmark::State& state) {
    const int count = int(state.range(0));
    hunting_world world(count);
    for (dynamic* d : world.craft) {
        d->tracked_count = 8;
        d->tracked = block_alloc(8 * sizeof(platform::handle32), "think_bench", __LINE__);
    }
    for (auto _ : state) region_update_dynamics(100, regions[0], true);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RegionTickWithTargetLists)->Apply(sizes)->Unit(benchmark::kMillisecond);

// One region tick of 500 craft and 500 people on foot: the people think
// through the on-foot AI, walk through the person navigation and shoot
// through the on-foot fire step.
void BM_RegionTickCraftAndPeople(benchmark::State& state) {
    hunting_world world(500, 500);
    for (auto _ : state) region_update_dynamics(100, regions[0], true);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RegionTickCraftAndPeople)->Unit(benchmark::kMillisecond);

// The reference: sorting as many ints as there are craft.
void BM_ReferenceSort(benchmark::State& state) { qvbench::sort_reference(state, int(state.range(0))); }
BENCHMARK(BM_ReferenceSort)->Apply(sizes);

}  // namespace
