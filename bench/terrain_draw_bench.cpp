// A surface frame of the demo planet on the offscreen device: the sky dome
// with the star points, the far terrain, then the ground phases (the
// seabed, base ground, overlays, near land) and the near sea, with the
// water's two grids after the seabed as the surface pass draws it, above the
// outpost at local noon, at viewCells 12 and 25. Counters: the
// triangles and draw calls of a frame, its milliseconds, and `bare_ms`, a
// bare OpenGL loop drawing as many triangles from client memory in the same
// run (after the device is gone: the two never share a context).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/demo_data.h"
#include "bench/gl_bench_device.h"
#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

bool terrain_draw_sets() {
    static bool ready = [] {
        const std::filesystem::path& demo = qvbench::demo_folder("terrain");
        if (!qvbench::open_demo_sets(demo)) return false;
        resfs_archive_defs.push_back({"reslib3", {{(demo / "reslib3").string() + "/", false, {"*"}}}});
        return true;
    }();
    return ready;
}

zrMatrix terrain_look_at(const zrVector& eye, const zrVector& at) {
    zrVector z = at - eye;
    z.normalize();
    zrVector x(z.z, 0, -z.x);
    x.normalize();
    const zrVector y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    zrMatrix m;
    const float rows[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                            -(x.x * eye.x + x.y * eye.y + x.z * eye.z), -(y.x * eye.x + y.y * eye.y + y.z * eye.z),
                            -(z.x * eye.x + z.y * eye.y + z.z * eye.z), 1};
    std::memcpy(m.m, rows, sizeof rows);
    return m;
}

// The triangles a frame draws: the dome, the far terrain, the batch tables,
// the near patches and the water's grids.
int64_t terrain_frame_triangles() {
    int64_t n = ded2SkyDome.triangleCount + ded2FarTriangleCount + int64_t(ded2Water.lastDraws) * ded2Water.triangleCount;
    for (const ded2BatchTable* table : {&ded2BaseBatches, &ded2OverlayBatches})
        for (int s = 0; s < table->count; ++s) n += table->slots[s].triangleCount;
    for (const ded2NearPatch& p : ded2NearGrid.patches) n += int64_t(2048) * (1 + p.layerCount);
    return n;
}

void terrain_frame(benchmark::State& state) {
    if (!terrain_draw_sets()) return state.SkipWithError("the demo data did not build");
    double frame = 0;
    int64_t triangles = 0, draws = 0;
    {
        qvbench::gl_bench_device bench;
        if (const char* why = bench.open(kWidth, kHeight)) return state.SkipWithError(why);
        GfxD3D& d3d = *bench.device;
        const int set = resfs_open("reslib3");
        d3d.textureSetB = set;
        ded2ReleaseShaders();
        ded2Init();
        ded2LoadPlanet("OrrinPrime", 1);
        ded2Engine.viewCells = int(state.range(0));
        ded2Engine.rebuildAll = 1;
        const double site = 307200;
        ded2SetCamera(site - 200, 0, site + 200);
        ded2SetCamera(site - 200, ded2Camera.groundHeight + 260.0f, site + 200);
        const int day = ded2Engine.dayLength > 0 ? ded2Engine.dayLength : 1440;
        const double extent = double(ded2Engine.worldExtent);
        ded2SetTimeOfDay(day / 2 - int((ded2CameraWrappedX() - extent / 2) / extent * day));
        ded2UpdateTerrain(1);
        const zrVector eye(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ);
        const zrMatrix view = terrain_look_at(eye, zrVector(eye.x + 1200.0f, ded2Camera.groundHeight, eye.z + 400.0f));
        zrMatrix around = view;  // the dome's view: the same turn about the eye
        around.clearTranslation();
        d3d.setPerspective(60.0f, 5.0f, 250000.0f);
        d3d.identityMWM();
        gpu::device& device = *d3d.getDevice();
        auto draw = [&] {
            d3d.clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
            d3d.beginScene();
            d3d.setWVM(&around);
            ded2DrawSkyDome();
            ded2SkyDome.drawStars();  // noon has none: drawn as a night frame would
            d3d.setWVM(&view);
            ded2DrawSkyPlane();
            ded2SetPassStates(3);
            ded2DrawTerrain(0);
            ded2DrawWater();
            for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
            d3d.endScene();
            device.present();
            device.finish();
        };
        draw();
        triangles = terrain_frame_triangles();
        const uint64_t before = device.draw_calls();
        int64_t frames = 0;
        for (auto _ : state) {
            const double start = platform::seconds_now();
            draw();
            frame += platform::seconds_now() - start;
            ++frames;
        }
        draws = frames ? int64_t(device.draw_calls() - before) / frames : 0;
        frame = frames ? frame / double(frames) : 0;
        ded2Release();
        ded2ReleaseShaders();
        resfs_close_set(set);
        ded2ResourceSet = ded2ResourceSet2 = 0;
    }
    state.counters["triangles"] = double(triangles);
    state.counters["draw_calls"] = double(draws);
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["bare_ms"] = qvbench::bare_triangles_frame_seconds(kWidth, kHeight, int(triangles)) * 1e3;
}
BENCHMARK(terrain_frame)->Arg(12)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
