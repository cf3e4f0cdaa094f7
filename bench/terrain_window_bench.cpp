// The cell window on the demo planet, loaded headless: the moving build as
// the camera crosses one cell (a column, a row, a diagonal), each beside a
// full window build at the same camera in the same run. Counters: the
// microseconds of each and `vs_full`, the moving build's time over the full one's.
// The near grid's refresh (cells, normals, patch vertices and their layer
// copies) beside its reference, a plain copy of as many vertex bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/terrain_demo.h"
#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {


// Crosses one cell by (dx, dz) cells and back each iteration, timing the
// two moving builds, then a full build at the camera.
void window_cross(benchmark::State& state, int dx, int dz) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    using steady = std::chrono::steady_clock;
    const double x = ded2Camera.worldX - ded2Camera.cellFracX + 400, z = ded2Camera.worldZ - ded2Camera.cellFracZ + 400;
    ded2Engine.rebuildAll = 1;
    ded2SetCamera(x, 10, z);
    double moving = 0, full = 0;
    int64_t builds = 0;
    for (auto _ : state) {
        const auto start = steady::now();
        ded2SetCamera(x + dx * 800, 10, z + dz * 800);
        ded2SetCamera(x, 10, z);
        const auto middle = steady::now();
        ded2Engine.rebuildAll = 1;
        ded2BuildWindow(ded2Camera.cellX, ded2Camera.cellZ, ded2Camera.wrapX, ded2Camera.wrapZ);
        ded2Engine.rebuildAll = 0;
        const auto end = steady::now();
        moving += std::chrono::duration<double>(middle - start).count();
        full += std::chrono::duration<double>(end - middle).count();
        builds += 2;
    }
    state.counters["moving_us"] = builds ? moving * 1e6 / double(builds) : 0;
    state.counters["full_us"] = state.iterations() ? full * 1e6 / double(state.iterations()) : 0;
    state.counters["vs_full"] = full > 0 ? (moving / double(builds)) / (full / double(state.iterations())) : 0;
}

void BM_WindowCrossAColumn(benchmark::State& state) { window_cross(state, 1, 0); }
BENCHMARK(BM_WindowCrossAColumn)->Unit(benchmark::kMillisecond);
void BM_WindowCrossARow(benchmark::State& state) { window_cross(state, 0, 1); }
BENCHMARK(BM_WindowCrossARow)->Unit(benchmark::kMillisecond);
void BM_WindowCrossADiagonal(benchmark::State& state) { window_cross(state, 1, 1); }
BENCHMARK(BM_WindowCrossADiagonal)->Unit(benchmark::kMillisecond);

void BM_NearGridRefresh(benchmark::State& state) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    ded2UpdateTerrain(0);
    if (!ded2NearGridReady) return state.SkipWithError("the near grid was not built");
    using steady = std::chrono::steady_clock;
    // Every vertex a refresh writes: nine patches of a base and six layers.
    const size_t bytes = size_t(9 * 7) * ded2NearPatchVertices * sizeof(ded2NearVertex);
    std::vector<char> from(bytes, 1), to(bytes);
    double refresh = 0, copy = 0;
    for (auto _ : state) {
        const auto start = steady::now();
        ded2NearGridRefresh();
        const auto middle = steady::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        const auto end = steady::now();
        refresh += std::chrono::duration<double>(middle - start).count();
        copy += std::chrono::duration<double>(end - middle).count();
    }
    const double n = double(state.iterations());
    state.counters["refresh_us"] = n ? refresh * 1e6 / n : 0;
    state.counters["copy_us"] = n ? copy * 1e6 / n : 0;
    state.counters["vs_copy"] = copy > 0 ? refresh / copy : 0;
}
BENCHMARK(BM_NearGridRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
