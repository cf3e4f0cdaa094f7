// The steering and motion of one world tick: `steer` then
// `craft_motion_step` and `commit_motion` for 250, 1,000 and 2,000 active
// craft of one region flying at goal points, the debug log closed (the think
// step is not in it yet). The reference is std::sort of as many ints, in the
// same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "one_region.h"
#include "world/world.h"

namespace {

struct flying_world {
    qvbench::one_region region;
    std::vector<dynamic*> craft;
    std::vector<vec3d> goals;

    explicit flying_world(int count) {
        objdef_table.assign(1, objdef{});
        objdef& f = objdef_table[0];
        f.class_type = 22;
        f.class_flags = 0x08 | 0x20 | 0x80;
        f.yaw_rate = f.pitch_rate = 90.0f;
        f.roll_rate = 60.0f;
        f.cruise_speed = 200;
        f.max_speed = 400;
        objdef_count = 1;
        std::mt19937 random(1);
        std::uniform_real_distribution<double> spread(-20000.0, 20000.0);
        for (int i = 0; i < count; ++i) {
            auto* d = new dynamic;
            d->flags = object_placed | object_is_dynamic;
            d->owner_slot = -1;
            d->objdef = d->core_def = objdef_handle(0);
            d->life = life_active;
            d->maneuver = 2;
            d->health_engines = 100;
            d->set_position(vec3d(spread(random), spread(random), spread(random)));
            regions[0].add_dynamic(d, nullptr);
            craft.push_back(d);
            goals.emplace_back(spread(random), spread(random), spread(random));
        }
    }
};

void sizes(benchmark::internal::Benchmark* b) {
    for (int count : {250, 1000, 2000}) b->Arg(count);
}

void BM_SteerAndMove(benchmark::State& state) {
    const int count = int(state.range(0));
    flying_world world(count);
    for (auto _ : state) {
        for (size_t i = 0; i < world.craft.size(); ++i) {
            dynamic& d = *world.craft[i];
            steer_block.position = d.position;
            steer_block.goal = world.goals[i];
            steer_block.goal_set = 1;
            d.speed = 10.0f;
            steer(d, 0.1f);
            craft_motion_step(d, 100);
            commit_motion(d);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SteerAndMove)->Apply(sizes);

// The reference: sorting as many ints as there are craft.
void BM_ReferenceSort(benchmark::State& state) { qvbench::sort_reference(state, int(state.range(0))); }
BENCHMARK(BM_ReferenceSort)->Apply(sizes);

}  // namespace
