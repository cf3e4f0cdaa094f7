// The ground-height samplers on the demo planet, loaded headless from the
// demo's terrain set: `ded2HeightAt` near the camera (the cell window's
// coarse path; the near grid is not built) and anywhere on the planet
// (outside the window, aliased onto it), and `ded2GroundHeight` over tile
// offsets, and `planet_surface_height` (the surface link's query, game
// axes) on the near grid's fine path with the grid built around the camera.
// Each iteration also runs the reference over the same points: a
// bilinear lookup of the raw 1,024 x 1,024 tile map. Counters: nanoseconds
// per query of both and `vs_bilinear`, ours over the reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/terrain_demo.h"
#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

struct height_point {
    double x, z;
};


std::vector<height_point> height_points(double spread_cells, bool on_tile) {
    std::mt19937 rng(143);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<height_point> points(4096);
    const double extent = ded2Engine.worldExtent;
    for (height_point& p : points) {
        if (on_tile) {
            p = {unit(rng) * 204800, unit(rng) * 204800};
        } else if (spread_cells > 0) {
            p = {ded2Camera.worldX + (unit(rng) - 0.5) * 2 * spread_cells * 800,
                 ded2Camera.worldZ + (unit(rng) - 0.5) * 2 * spread_cells * 800};
        } else {
            p = {unit(rng) * extent, unit(rng) * extent};
        }
    }
    return points;
}

// The reference: the tile map's four bytes around the point, blended.
float height_bilinear(double x, double z) {
    const double cx = x / 800, cz = z / 800;
    const double fx = std::floor(cx), fz = std::floor(cz);
    const int ix = int(fx), iz = int(fz);
    const float u = float(cx - fx), v = float(cz - fz);
    const float a = ded2HeightMapByte(ix, iz), b = ded2HeightMapByte(ix + 1, iz);
    const float c = ded2HeightMapByte(ix, iz + 1), d = ded2HeightMapByte(ix + 1, iz + 1);
    return (a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v;
}

template <class Sampler>
void height_run(benchmark::State& state, const std::vector<height_point>& points, Sampler ours) {
    using steady = std::chrono::steady_clock;
    double ours_s = 0, reference_s = 0;
    float sink = 0;
    for (auto _ : state) {
        const auto start = steady::now();
        for (const height_point& p : points) sink += ours(p);
        const auto middle = steady::now();
        for (const height_point& p : points) sink += height_bilinear(p.x, p.z);
        const auto end = steady::now();
        ours_s += std::chrono::duration<double>(middle - start).count();
        reference_s += std::chrono::duration<double>(end - middle).count();
    }
    benchmark::DoNotOptimize(sink);
    const double queries = double(state.iterations()) * double(points.size());
    state.counters["ns_per_query"] = ours_s * 1e9 / queries;
    state.counters["bilinear_ns_per_query"] = reference_s * 1e9 / queries;
    state.counters["vs_bilinear"] = reference_s > 0 ? ours_s / reference_s : 0;
}

void BM_HeightAtNearTheCamera(benchmark::State& state) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    height_run(state, height_points(120, false), [](const height_point& p) { return ded2HeightAt(p.x, p.z); });
}
BENCHMARK(BM_HeightAtNearTheCamera);

void BM_HeightAtAnywhereOnThePlanet(benchmark::State& state) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    height_run(state, height_points(0, false), [](const height_point& p) { return ded2HeightAt(p.x, p.z); });
}
BENCHMARK(BM_HeightAtAnywhereOnThePlanet);

void BM_GroundHeightOverTileOffsets(benchmark::State& state) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    height_run(state, height_points(0, true),
               [](const height_point& p) { return ded2GroundHeight(float(p.x), float(p.z)); });
}
BENCHMARK(BM_GroundHeightOverTileOffsets);

void BM_SurfaceHeightOnTheFineGrid(benchmark::State& state) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    ded2UpdateTerrain(0);  // the near grid around the camera
    if (!ded2NearGridReady) return state.SkipWithError("the near grid was not built");
    // Points of the camera's own cell and its neighbours: all on the fine grid.
    std::vector<height_point> points = height_points(0.9, false);
    const double half = ded2Engine.worldExtent / 2.0;
    int fine = 0;
    for (const height_point& p : points) fine += planet_in_fine_grid(p.x, p.z);
    if (fine != int(points.size())) return state.SkipWithError("a point fell off the fine grid");
    height_run(state, points, [half](const height_point& p) { return planet_surface_height(half - p.z, p.x - half); });
}
BENCHMARK(BM_SurfaceHeightOnTheFineGrid);

}  // namespace
