// The world tick on the demo data: the demo world after a restart, its
// player's region grown to 250 ... 4,000 objects by fighter formations of
// two sides at war spawned through the factory around the region's
// locations, then one world tick of 100 ms (the update marks, the trail
// markers, every marked region's update with its think steps, the manned
// craft) as the main loop runs it, with the program log closed and open.
//
// The reference in the same run is the same tick with the searches of the
// think walking the region's list (`region_index_enabled` off: the form
// the index replaced), at the same sizes, so the growth of both shows. A
// further case has every craft of the region think in the one tick.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/core.h"
#include "demo_data.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// The demo world, opened once per process in the demo folder.
bool world_open() {
    static const bool opened = [] {
        const fs::path& dir = qvbench::demo_folder("world-tick");
        if (dir.empty()) return false;
        const static_setup_step steps[] = {
            sqrt_table_setup_step,
            {"craft records", craft_records_static_build, craft_records_static_tear_down},
            {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
        };
        if (static_setup_run(steps) != 0) return false;
        fs::current_path(dir);
        if (resfs_parse_setup("qvsetup.ini") != 0 || !world_headless_open(false)) return false;
        gamer_load_profile();
        return true;
    }();
    return opened;
}

// The class-list index of a model's class, or -1.
int class_of_model(const char* model) {
    for (size_t i = 0; i < object_class_list.size(); ++i)
        if (platform::equal_nocase(object_class_list[i].name.c_str(), model)) return int(i);
    return -1;
}

// Two race and caste pairs that are at war with each other.
bool hostile_sides(int side[2][2]) {
    for (int r1 = 0; r1 < 8; ++r1)
        for (int c1 = 0; c1 < 8; ++c1)
            for (int r2 = 0; r2 < 8; ++r2)
                for (int c2 = 0; c2 < 8; ++c2)
                    if (alliance_is_hostile_to(r1, c1, r2, c2) && alliance_is_hostile_to(r2, c2, r1, c1)) {
                        side[0][0] = r1, side[0][1] = c1, side[1][0] = r2, side[1][1] = c2;
                        return true;
                    }
    return false;
}

// The demo world's player region grown to `total` objects.
region* grow_world(benchmark::State& state, int total) {
    const dynamic* player = dynamics_player_craft();
    region* r = player ? region_from_handle(player->region) : nullptr;
    const int fighter = class_of_model("SKEWER.3D");
    int side[2][2];
    if (!r || fighter < 0 || !hostile_sides(side)) {
        state.SkipWithError("the demo world has no player region, fighter class or war");
        return nullptr;
    }
    crt::srand(7);
    for (int n = 0; r->dynamic_count < total; ++n) {
        const int count = std::min(4, total - r->dynamic_count);
        const vec3d at = r->random_point_near_location();
        const vec3d towards = vec3d_add(at, vec3d(1000, 0, 0));
        r->spawn_formation(side[n % 2][0], side[n % 2][1], count, at, towards, fighter, nullptr, nullptr, false, false);
    }
    return r;
}

// A fresh demo world whose player region holds `total` objects.
region* grown_world(benchmark::State& state, int total) {
    if (!world_open()) {
        state.SkipWithError("the demo world does not open");
        return nullptr;
    }
    world_restart();
    return grow_world(state, total);
}

void tick(benchmark::State& state, bool log_open, bool indexed) {
    const int total = int(state.range(0));
    region* r = grown_world(state, total);
    if (!r) return;
    region_index_enabled = indexed;
    if (log_open) single_player_log_open();
    // A few ticks first: the formations' first thinks come a second on.
    for (int i = 0; i < 20; ++i) {
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    for (auto _ : state) {
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    log_reset();
    region_index_enabled = true;
    state.counters["objects"] = double(r->dynamic_count);
    state.SetItemsProcessed(state.iterations() * total);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int total : {250, 500, 1000, 2000, 4000}) b->Arg(total);
    b->Unit(benchmark::kMillisecond);
}

void BM_WorldTick(benchmark::State& s) { tick(s, false, true); }
void BM_WorldTickLogOpen(benchmark::State& s) { tick(s, true, true); }
void BM_ReferencePlainWalkTick(benchmark::State& s) { tick(s, false, false); }
void BM_ReferencePlainWalkTickLogOpen(benchmark::State& s) { tick(s, true, false); }
BENCHMARK(BM_WorldTick)->Apply(sizes);
BENCHMARK(BM_WorldTickLogOpen)->Apply(sizes);
BENCHMARK(BM_ReferencePlainWalkTick)->Apply(sizes);
BENCHMARK(BM_ReferencePlainWalkTickLogOpen)->Apply(sizes);

// Every craft of the region thinks in the one tick (their countdowns set to
// 0 before it, untimed), with the log open.
void all_think(benchmark::State& state, bool indexed) {
    const int total = int(state.range(0));
    region* r = grown_world(state, total);
    if (!r) return;
    region_index_enabled = indexed;
    single_player_log_open();
    for (auto _ : state) {
        state.PauseTiming();
        for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) d->think_countdown = 0;
        state.ResumeTiming();
        world_tick_marks(100, false);
        world_tick_updates(100);
    }
    log_reset();
    region_index_enabled = true;
    state.SetItemsProcessed(state.iterations() * total);
}
void BM_EveryCraftThinks(benchmark::State& s) { all_think(s, true); }
void BM_ReferencePlainWalkEveryCraftThinks(benchmark::State& s) { all_think(s, false); }
BENCHMARK(BM_EveryCraftThinks)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferencePlainWalkEveryCraftThinks)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// Spawning the objects of a region, one formation of 4 at a time, with the
// program log open (each link runs its share of the list's cycle check).
void BM_SpawnWithLogOpen(benchmark::State& state) {
    const int total = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!world_open()) {
            state.SkipWithError("the demo world does not open");
            return;
        }
        world_restart();
        single_player_log_open();
        state.ResumeTiming();
        grow_world(state, total);
        state.PauseTiming();
        log_reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_SpawnWithLogOpen)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
