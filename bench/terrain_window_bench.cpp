// The cell window on the demo planet, loaded headless: the moving build as
// the camera crosses one cell (a column, a row, a diagonal), each beside a
// full window build at the same camera in the same run. Counters: the
// microseconds of each and `vs_full`, the moving build's time over the full one's.
// The near grid's refresh (cells, normals, patch vertices and their layer
// copies) beside its reference, a plain copy of as many vertex bytes.
// The whole update after a one-cell move (the moving build, the ground
// query, the patch's cell records and vertices, the batches, the near grid
// and the collect query) at viewCells 12 and 25, beside a plain copy of the
// bytes it writes; and the placement query over a scene of 256 items,
// beside the 256 ground-height lookups it makes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/terrain_demo.h"
#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {


// Crosses one cell by (dx, dz) cells and back each iteration, timing the
// two moving window builds, then a full window build at the camera. The
// camera moves with the update switched off, so that both timings hold the
// window build alone.
void window_cross(benchmark::State& state, int dx, int dz) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    using steady = std::chrono::steady_clock;
    const double x = ded2Camera.worldX - ded2Camera.cellFracX + 400, z = ded2Camera.worldZ - ded2Camera.cellFracZ + 400;
    ded2Engine.rebuildAll = 1;
    ded2SetCamera(x, 10, z);
    ded2Engine.terrainOn = 0;
    auto build = [] { ded2BuildWindow(ded2Camera.cellX, ded2Camera.cellZ, ded2Camera.wrapX, ded2Camera.wrapZ); };
    double moving = 0, full = 0;
    int64_t builds = 0;
    for (auto _ : state) {
        ded2SetCamera(x + dx * 800, 10, z + dz * 800);
        auto start = steady::now();
        build();
        moving += std::chrono::duration<double>(steady::now() - start).count();
        ded2SetCamera(x, 10, z);
        start = steady::now();
        build();
        const auto middle = steady::now();
        ded2Engine.rebuildAll = 1;
        build();
        ded2Engine.rebuildAll = 0;
        const auto end = steady::now();
        moving += std::chrono::duration<double>(middle - start).count();
        full += std::chrono::duration<double>(end - middle).count();
        builds += 2;
    }
    ded2Engine.terrainOn = 1;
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

// A console device whose vertex and index buffers are memory, so that the
// update's batch build writes its vertices and indices as on a device.
class BufferMemoryGfx : public GfxCon {
public:
    int createVertexBuffer(int count, int format, int) override {
        vertexBuffers.emplace_back(size_t(count) * size_t(gfx_vertex_size(format)));
        vertexSizes.push_back(size_t(gfx_vertex_size(format)));
        return int(vertexBuffers.size()) - 1;
    }
    void* lockVertexBuffer(int handle, int first, int, int) override {
        if (handle < 0 || handle >= int(vertexBuffers.size())) return nullptr;
        return vertexBuffers[size_t(handle)].data() + size_t(first) * vertexSizes[size_t(handle)];
    }
    int createDynamicIndexBuffer(int count) override {
        indexBuffers.emplace_back(size_t(count));
        return int(indexBuffers.size()) - 1;
    }
    int createIndexBuffer(int count) override { return createDynamicIndexBuffer(count); }
    uint16_t* lockIndexBuffer(int handle, int first, int) override {
        if (handle < 0 || handle >= int(indexBuffers.size())) return nullptr;
        return indexBuffers[size_t(handle)].data() + first;
    }
    std::vector<std::vector<uint8_t>> vertexBuffers;
    std::vector<size_t> vertexSizes;
    std::vector<std::vector<uint16_t>> indexBuffers;
};

// The demo planet with the batch and near-grid buffers in memory.
bool terrain_demo_with_buffers() {
    static bool ready = [] {
        if (!qvbench::terrain_demo_planet()) return false;
        static BufferMemoryGfx device;
        gfx = &device;
        ded2CreateBatchBuffers();
        ded2NearGridRelease();
        ded2NearGridInit();
        return true;
    }();
    return ready;
}

// The bytes the last update wrote: the window column it built, the patch's
// cell records and vertices, the batch vertices and indices, the near
// grid's vertices (nine patches of a base and six layers).
size_t terrain_update_bytes() {
    const ded2PatchPool& pool = *ded2Engine.patchPool;
    return size_t(256) * (sizeof(ded2Cell) + sizeof(uint32_t)) + size_t(pool.cellsInUse) * sizeof(ded2PatchCell) +
           size_t(pool.vertexCapacity) * sizeof(ded2PatchVertex) + size_t(ded2BatchVertexCount) * 44 +
           size_t(ded2BatchTriangleCount) * 3 * sizeof(uint16_t) + size_t(9 * 7) * ded2NearPatchVertices * sizeof(ded2NearVertex);
}

// Crosses one column east and back each iteration, timing the update the
// frame runs after each crossing (the camera moves with the update switched
// off), beside a copy of the bytes it writes.
void BM_UpdateAfterACellMove(benchmark::State& state) {
    if (!terrain_demo_with_buffers()) return state.SkipWithError("the demo data did not build");
    using steady = std::chrono::steady_clock;
    ded2Engine.viewCells = int(state.range(0));
    const double x = ded2Camera.worldX - ded2Camera.cellFracX + 400, z = ded2Camera.worldZ - ded2Camera.cellFracZ + 400;
    ded2Engine.rebuildAll = 1;
    ded2SetCamera(x, 10, z);
    const size_t bytes = terrain_update_bytes();
    std::vector<char> from(bytes, 1), to(bytes);
    double update = 0, copy = 0;
    int64_t updates = 0;
    auto crossTo = [&update](double cx) {
        ded2Engine.terrainOn = 0;
        ded2SetCamera(cx, 10, ded2Camera.worldZ);
        ded2Engine.terrainOn = 1;
        const auto start = steady::now();
        ded2UpdateTerrain(1);
        update += std::chrono::duration<double>(steady::now() - start).count();
    };
    for (auto _ : state) {
        crossTo(x + 800);
        crossTo(x);
        const auto start = steady::now();
        for (int k = 0; k < 2; ++k) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
        }
        copy += std::chrono::duration<double>(steady::now() - start).count();
        updates += 2;
    }
    if (ded2PatchReady != 1 || ded2BatchTriangleCount == 0) return state.SkipWithError("the update built no ground");
    state.counters["update_us"] = updates ? update * 1e6 / double(updates) : 0;
    state.counters["copy_us"] = updates ? copy * 1e6 / double(updates) : 0;
    state.counters["vs_copy"] = copy > 0 ? update / copy : 0;
    state.counters["patch_cells"] = ded2Engine.patchPool->cellsInUse;
    state.counters["triangles"] = ded2BatchTriangleCount;
    ded2Engine.viewCells = 12;
}
BENCHMARK(BM_UpdateAfterACellMove)->Arg(12)->Arg(25)->Unit(benchmark::kMillisecond);

// Two sites of a 128-item scene beside the camera, in a zone of the
// camera's tile put first on the demo planet for the benchmark.
void BM_PlacementQuery256Items(benchmark::State& state) {
    if (!qvbench::terrain_demo_planet()) return state.SkipWithError("the demo data did not build");
    using steady = std::chrono::steady_clock;
    ded2Scene* scene = ded2FindScene("BENCH_256");
    if (!scene) {
        scene = ded2AddScene("BENCH_256");
        for (int i = 0; i < 128; ++i)
            scene->addItem("OUTPOST", float(i % 16) * 300 - 2400, 2, float(i / 16) * 300 - 1200, float(i), 0, 0, 0, 0);
    }
    const double x = ded2CameraWrappedX(), z = ded2CameraWrappedZ();
    ded2MZone zone;
    zone.index = 1;
    zone.tileX = ded2Camera.tileX;
    zone.tileZ = ded2Camera.tileZ;
    for (int k = 1; k >= 0; --k) {  // the zone deletes its sites
        auto* site = new ded2Site;
        site->index = k;
        site->x = x + (k ? 2000 : -2000);
        site->z = z + 500;
        site->scene = scene;
        site->next = zone.sites;
        zone.sites = site;
    }
    ded2Planet& planet = ded2Planets[ded2CurrentPlanetIndex];
    zone.next = planet.mzones;
    planet.mzones = &zone;
    // The reference: the ground height under each item, as the query takes it.
    std::vector<std::pair<double, double>> points;
    for (const ded2Site* site = zone.sites; site; site = site->next)
        for (const ded2SceneItem* item = scene->items; item; item = item->next)
            points.emplace_back(item->x + site->x, item->z + site->z);
    double query = 0, heights = 0;
    int32_t placed = 0;
    for (auto _ : state) {
        const auto start = steady::now();
        placed = ded2CollectSiteObjects(ded2CurrentPlanetIndex, x, z, 19200.0f, ded2CollectMode);
        const auto middle = steady::now();
        float sum = 0;
        for (const auto& [px, pz] : points) sum += ded2HeightAt(px, pz);
        benchmark::DoNotOptimize(sum);
        const auto end = steady::now();
        query += std::chrono::duration<double>(middle - start).count();
        heights += std::chrono::duration<double>(end - middle).count();
    }
    planet.mzones = zone.next;
    zone.next = nullptr;
    if (placed != 256) return state.SkipWithError("the query did not place the 256 items");
    const double n = double(state.iterations());
    state.counters["query_us"] = n ? query * 1e6 / n : 0;
    state.counters["heights_us"] = n ? heights * 1e6 / n : 0;
    state.counters["vs_heights"] = heights > 0 ? query / heights : 0;
}
BENCHMARK(BM_PlacementQuery256Items)->Unit(benchmark::kMicrosecond);

}  // namespace
