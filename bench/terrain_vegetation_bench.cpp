// The vegetation passes' work on the processor, without a device, over a
// made-up window of meadow: a tree rebuild (move, place, obstacles, the
// radix sort of the 2,536 distances, the back-to-front fill), a grass frame
// (the 3,000 tufts followed and written, the program's constants) and a
// flock step of 256 ground members steering around trees and each other.
// Counters of the tree rebuild: `radix_us` and `std_sort_us`, the radix
// sorter and std::sort ordering the same 2,536 keys in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

ded2Tree bench_trees[4];
ded2TreeSet bench_set;
ded2Flock bench_flock;
ded2FlockSet bench_flocks;

// Meadow (type 2) at height 10 everywhere, four trees growing on it, one
// ground flock of 256 members; the camera in the middle of cell (100, 100).
void meadow() {
    crt::srand(150);
    for (auto& column : ded2Cells)
        for (ded2Cell& c : column) c.layer = 2, c.height = 10.0f;
    ded2NearGridReady = 0;
    ded2Camera = {};
    ded2Camera.cellX = ded2Camera.cellZ = 100;
    ded2Camera.globalCellX = ded2Camera.globalCellZ = 100;
    ded2Camera.cellFracX = ded2Camera.cellFracZ = 400.0f;
    ded2Camera.groundHeight = 10.0f;
    ded2Camera.height = 12.0f;
    ded2VegetationCamera = {100, 100, 400.0f, 400.0f};
    for (int i = 0; i < 4; ++i) {
        bench_trees[i].index = i;
        bench_trees[i].cell = i;
        bench_trees[i].size = 30.0f;
        bench_trees[i].next = i < 3 ? &bench_trees[i + 1] : nullptr;
        bench_set.trees[i] = &bench_trees[i];
    }
    bench_set.texture[0] = 2;
    bench_set.textureCount = 1;
    bench_set.treeCount = 4;
    ded2Light.treeSets = &bench_set;
    ded2TreeList = &bench_trees[0];
    bench_flock.kind = 0;
    bench_flock.f1 = 250;
    bench_flock.f2 = 450;
    bench_flock.f3 = 1.0f;
    bench_flock.i2 = ded2FlockMemberCount;
    bench_flock.i4 = 60;  // a crowded square: the members meet trees and each other
    if (!bench_flock.loaded) bench_flock.loaded = new zrModel();  // no file: nothing to draw
    bench_flocks.flocks[0] = &bench_flock;
    bench_flocks.flockCount = 1;
    ded2Light.flockSets = &bench_flocks;
    ded2GrassOn = ded2TreesOn = ded2FlocksOn = 1;
}

void tree_rebuild(benchmark::State& state) {
    meadow();
    ded2InitTrees(1000, 1000);
    std::vector<ded2VegetationVertex> out(size_t(ded2TreeInstanceCount) * 6);
    // Two camera places a rebuild apart; their keys, sorted in turn, are
    // never in the order the sorter last found.
    std::vector<float> keys[2];
    for (auto& k : keys) {
        ded2Camera.cellFracX += 30.0f;
        ded2RebuildTrees(out.data());
        k.assign(ded2Trees.keys, ded2Trees.keys + ded2TreeInstanceCount);
    }
    int64_t rounds = 0;
    for (auto _ : state) {
        // Back and forth by 30: every round is due and rebuilds.
        ded2Camera.cellFracX += rounds % 2 ? 30.0f : -30.0f;
        ded2RebuildTrees(out.data());
        benchmark::DoNotOptimize(out.data());
        ++rounds;
    }
    state.counters["triangles"] = double(ded2Trees.triangles);
    state.counters["obstacles"] = double(ded2TreeObstacleCount);
    const int64_t sorts = std::max<int64_t>(rounds, 64);
    radix_sorter sorter;
    double start = platform::seconds_now();
    for (int64_t r = 0; r < sorts; ++r) benchmark::DoNotOptimize(sorter.sort(keys[r % 2].data(), ded2TreeInstanceCount).ranks());
    state.counters["radix_us"] = (platform::seconds_now() - start) / double(sorts) * 1e6;
    std::vector<uint32_t> order(static_cast<size_t>(ded2TreeInstanceCount));
    start = platform::seconds_now();
    for (int64_t r = 0; r < sorts; ++r) {
        const std::vector<float>& k = keys[r % 2];
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&k](uint32_t a, uint32_t b) { return k[a] < k[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["std_sort_us"] = (platform::seconds_now() - start) / double(sorts) * 1e6;
    ded2ReleaseTrees();
    ded2TreeList = nullptr;
}
BENCHMARK(tree_rebuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

void grass_frame(benchmark::State& state) {
    meadow();
    ded2InitGrass(1000, 1000);
    ded2UpdateGrass();
    for (auto _ : state) {
        // The eye walks half a unit a frame: tufts leave the square at its
        // edge and are placed again on the other side.
        ded2Camera.cellFracX += 0.5f;
        if (ded2Camera.cellFracX > 700.0f) ded2Camera.cellFracX = 100.0f;
        ded2UpdateGrass();
        ded2SetGrassShaderConstants(0.1f);
        benchmark::DoNotOptimize(ded2Grass.vertices);
    }
    state.counters["triangles"] = double(ded2Grass.triangles);
    ded2ReleaseGrassTexture();
}
BENCHMARK(grass_frame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void flock_step(benchmark::State& state) {
    meadow();
    ded2InitTrees(1000, 1000);
    std::vector<ded2VegetationVertex> out(size_t(ded2TreeInstanceCount) * 6);
    ded2RebuildTrees(out.data());  // the near trees as obstacles
    ded2InitFlocks(1000, 1000);
    ded2FlockClock = [] { return uint32_t(0); };
    for (auto _ : state) {
        ded2DrawObjects();
        benchmark::DoNotOptimize(ded2Flocks.members);
    }
    state.counters["members"] = double(ded2Flocks.movedMembers);
    state.counters["tree_obstacles"] = double(ded2TreeObstacleCount);
    ded2FlockClock = platform::time_ms;
    ded2ReleaseTrees();
    ded2TreeList = nullptr;
}
BENCHMARK(flock_step)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
