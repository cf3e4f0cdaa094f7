// The steering and motion of one world tick: `steer` then
// `craft_motion_step` and `commit_motion` for 250, 1,000 and 2,000 active
// craft of one region flying at goal points, the debug log closed (the think
// step is not in it yet); the same over the test planet surface, half of
// them flyers held up by their speed and half ground vehicles on the
// ground, each with its ground contact step. The reference is std::sort of
// as many ints, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The surface of the ground tests (tests/support/surface_fixture.h, which a
// benchmark may not include): a pad of height 10 at the origin, hills
// around it and a coast falling to a seabed of -300 beyond x = 6,000; off the
// map past 20 km.
float surface_height(double x, double y) {
    const double pad_distance = std::max(std::fabs(x), std::fabs(y));
    const double ramp = std::clamp((pad_distance - 400.0) / 400.0, 0.0, 1.0);
    const double hills = 30.0 * std::pow(std::sin(x / 250.0) * std::sin(y / 250.0), 2) * ramp;
    const double sea = std::max(0.0, x - 6000.0) * 0.1;
    return float(std::max(-300.0, 10.0 + hills * (x < 6000.0 ? 1.0 : 0.0) - sea));
}
bool surface_lookup(const region*, double x, double y, float* h) {
    if (std::fabs(x) > 20000 || std::fabs(y) > 20000) return false;
    *h = surface_height(x, y);
    return true;
}

// The region turned into that surface: flyers 100 to 1,000 over the
// ground, ground vehicles standing on it, all driving at goal points.
struct surface_world {
    qvbench::one_region region;
    std::vector<dynamic*> craft;
    std::vector<vec3d> goals;

    explicit surface_world(int count) {
        objdef_table.assign(2, objdef{});
        objdef& f = objdef_table[0];
        f.class_type = 22;
        f.class_flags = 0x08 | 0x20 | 0x80;
        f.yaw_rate = f.pitch_rate = 90.0f;
        f.roll_rate = 60.0f;
        f.cruise_speed = 200;
        f.max_speed = 400;
        f.surface_speed = 60;
        objdef& v = objdef_table[1];
        v.class_type = 14;
        v.class_flags = 0x20 | 0x80;
        v.yaw_rate = 40.0f;
        v.cruise_speed = 20;
        v.max_speed = 30;
        objdef_count = 2;
        regions[0].surface_kind = 3;
        world_import.planet_surface_height = surface_lookup;
        surface_settle = 1;
        std::mt19937 random(1);
        std::uniform_real_distribution<double> spread(-15000.0, 5000.0);
        std::uniform_real_distribution<double> height(100.0, 1000.0);
        for (int i = 0; i < count; ++i) {
            const bool flyer = i % 2 == 0;
            const double x = spread(random), y = spread(random);
            const double ground = surface_height(x, y);
            dynamic* d = qvbench::add_ai_craft(vec3d(x, y, flyer ? ground + height(random) : ground));
            d->objdef = d->core_def = objdef_handle(flyer ? 0 : 1);
            d->class_index = int16_t(flyer ? 0 : 1);
            d->maneuver = 2;
            d->ground_bits = 1 | 2;
            d->landed = flyer ? 0 : 1;
            d->velocity = vec3d(flyer ? 150 : 10, 0, 0);
            craft.push_back(d);
            const double gx = spread(random), gy = spread(random);
            goals.emplace_back(gx, gy, surface_height(gx, gy) + (flyer ? 300 : 0));
        }
    }
    ~surface_world() { world_import = {}; }
};

void BM_SteerAndMoveOverTheSurface(benchmark::State& state) {
    const int count = int(state.range(0));
    surface_world world(count);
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
BENCHMARK(BM_SteerAndMoveOverTheSurface)->Apply(sizes);

// The reference: sorting as many ints as there are craft.
void BM_ReferenceSort(benchmark::State& state) { qvbench::sort_reference(state, int(state.range(0))); }
BENCHMARK(BM_ReferenceSort)->Apply(sizes);

}  // namespace
