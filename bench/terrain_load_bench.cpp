// The terrain engine's start and a load of the demo planet on the console
// renderer (definitions, maps, layer tables and coast heights read from the
// demo's terrain set on disk, released again), beside reading the same
// files from the same set and copying them, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "bench/terrain_demo.h"
#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

void BM_TerrainStartAndLoadDemoPlanet(benchmark::State& state) {
    if (!qvbench::terrain_demo_set()) return state.SkipWithError("the demo data did not build");
    for (auto _ : state) {
        ded2ResourceSet = resfs_open("reslib3");
        ded2Init();
        ded2LoadPlanet("OrrinPrime", 1);
        benchmark::DoNotOptimize(ded2Engine.heightMap[512][512]);
        ded2Release();
        resfs_close_all();
        ded2ResourceSet = 0;
    }
}
BENCHMARK(BM_TerrainStartAndLoadDemoPlanet)->Unit(benchmark::kMillisecond);

// Reference: the files the start and the load read, read and copied.
void BM_ReadTheSameFilesFromTheSet(benchmark::State& state) {
    if (!qvbench::terrain_demo_set()) return state.SkipWithError("the demo data did not build");
    std::vector<std::string> files = {"pteObjects.ini", "pteScene.ini", "ptetypes.ini", "ptedefs.ini",
                                      "coastheight.ref", "orrin_prime.pte", "orrin_prime.ghm"};
    for (const char* layer : {"seabed", "shingle", "meadow", "heath", "scree", "snow"})
        for (const char* table : {"_ht.raw", "_fm.raw"}) files.push_back(std::string(layer) + table);
    std::vector<uint8_t> copy;
    for (auto _ : state) {
        const int set = resfs_open("reslib3");
        for (const std::string& file : files) {
            std::span<const uint8_t> image;
            if (!resource_image(set, file.c_str(), image)) return state.SkipWithError(file.c_str());
            copy.assign(image.begin(), image.end());
            benchmark::DoNotOptimize(copy.data());
        }
        resfs_close_all();
    }
}
BENCHMARK(BM_ReadTheSameFilesFromTheSet)->Unit(benchmark::kMillisecond);

}  // namespace
