// The billboard clouds' work on the processor, without a device: a frame
// of the cheap update (placement, distances, one exchange pass, colours)
// and the fill of all 5,000 quads, and a full update with its sorts (the
// clouds, then each cloud's puffs). Counter `bare_ms`: a plain loop writing
// as many vertices into the same buffer in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "terrain/terrain.h"

namespace {

// The demo's noon sky over a field placed above the ground.
void clouds_field() {
    crt::srand(11);
    ded2SkyDome.horizonColour = 0xFF8CB4E6;
    ded2SkyDome.fogColour = 0xFFB4C8DC;
    ded2Light.cloudLevel = 200;
    ded2Camera.globalCellX = ded2Camera.globalCellZ = 0;
    ded2VegetationCamera = {};
    ded2BillboardClouds.buildField();
    for (ded2BillboardCloud& c : ded2BillboardClouds.clouds) c.centre.y = 6000.0f;
    ded2BillboardClouds.update(zrVector(0, 0, 0));
    ded2BillboardClouds.finishFrame(0.0f);
}

// As many vertices written by a plain loop: the corners of a quad around a
// point, a colour and a texture pair.
double bare_fill_seconds(std::vector<ded2PuffVertex>& out, int64_t rounds) {
    const double start = platform::seconds_now();
    for (int64_t r = 0; r < rounds; ++r) {
        for (size_t k = 0; k + 4 <= out.size() && k < size_t(4 * ded2BillboardCloudCount * ded2PuffsPerCloud); k += 4) {
            const float x = float(k), y = 6000.0f + float(r & 7);
            out[k] = {x - 1200, y - 1000, 0, 0x80FFFFFFu, 0.0f, 0.0f};
            out[k + 1] = {x + 1200, y - 1000, 0, 0x80FFFFFFu, 0.0f, 0.25f};
            out[k + 2] = {x + 1200, y + 1000, 0, 0x80FFFFFFu, 0.25f, 0.25f};
            out[k + 3] = {x - 1200, y + 1000, 0, 0x80FFFFFFu, 0.25f, 0.0f};
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return rounds ? (platform::seconds_now() - start) / double(rounds) : 0.0;
}

void billboard_frame(benchmark::State& state) {
    clouds_field();
    std::vector<ded2PuffVertex> vertices(size_t(4 * ded2BillboardQuadCapacity));
    const zrVector right(1, 0, 0), up(0, 1, 0);
    int64_t frames = 0, quads = 0;
    float drift = 0;
    for (auto _ : state) {
        drift += 1.0f;
        ded2BillboardClouds.update(zrVector(drift, 0, 0));  // the eye moves inside its cell
        quads = ded2BillboardClouds.fillVertices(vertices.data(), ded2BillboardQuadCapacity, right, up);
        ded2BillboardClouds.finishFrame(0.016f);
        benchmark::DoNotOptimize(vertices.data());
        ++frames;
    }
    state.counters["quads"] = double(quads);
    state.counters["full_updates"] = double(ded2BillboardClouds.fullUpdates);
    state.counters["bare_ms"] = bare_fill_seconds(vertices, std::max<int64_t>(frames, 1)) * 1e3;
    ded2BillboardClouds.clouds.clear();
}
BENCHMARK(billboard_frame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void billboard_full_update(benchmark::State& state) {
    clouds_field();
    std::vector<ded2PuffVertex> vertices(size_t(4 * ded2BillboardQuadCapacity));
    int64_t rounds = 0;
    for (auto _ : state) {
        // The camera walks a cell on each round, as a full update follows it.
        ++ded2Camera.globalCellX;
        ded2BillboardClouds.updateFull(zrVector(float(rounds % 800), 0, 0));
        ded2VegetationCamera.globalCellX = ded2Camera.globalCellX;
        benchmark::DoNotOptimize(ded2BillboardClouds.clouds.data());
        ++rounds;
    }
    state.counters["bare_ms"] = bare_fill_seconds(vertices, std::max<int64_t>(rounds, 1)) * 1e3;
    ded2Camera.globalCellX = 0;
    ded2BillboardClouds.clouds.clear();
}
BENCHMARK(billboard_full_update)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
