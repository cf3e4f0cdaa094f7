// Planets seen from space: four ringed planets with the demo planet's
// surface picture (read from the demo's terrain set on disk at the first
// frame), drawn at the finest level through planet_draw with the demo
// programs on Mesa's software renderer; beside it, in the same run, a bare
// OpenGL loop drawing the same triangles (the level-0 mesh's own arrays,
// four placements, one instanced draw). The counter ratio_to_bare is the
// planet draw's frame time over the bare loop's. BM_PlanetMeshesBuild times
// the eight meshes' build at start-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/demo_folder.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

constexpr int planets = 4;
constexpr int width = 1280, height = 720;
constexpr float fov = 60, nearZ = 100, farZ = 40000;
constexpr float radius = 1000;

struct planet_demo {
    fs::path dir;
    planet_demo() { dir = bench_demo::build_demo_folder("planet"); }
    ~planet_demo() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

// The four planets in a row, 10 radii ahead.
vec3d planet_place(int i) { return vec3d((i - 1.5) * 2.6 * radius, 0, 10 * radius); }

zrMatrix planet_perspective() {
    const float ys = 1.0f / std::tan(fov * 3.14159265f / 360.0f), xs = ys / (float(width) / height),
                q = farZ / (farZ - nearZ);
    zrMatrix p;
    p.m[0] = xs, p.m[5] = ys, p.m[10] = q, p.m[11] = 1, p.m[14] = -q * nearZ, p.m[15] = 0;
    return p;
}

intptr_t planet_quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

int planet_use_bitmap(bitmap* b) { return g2d_use_bitmap(b, &g2d_default_material); }

// A region with one ringed planet location leading down to the demo
// planet's surface, and four objects standing for it.
bool planet_world() {
    std::vector<connect_region_desc> list(3);
    list[0].names = {"Orrin", "", "", "", ""};
    list[0].location_base = 100;
    connect_location_desc prime;
    prime.id = 100, prime.kind = 1, prime.name = "Orrin Prime", prime.body_radius = 1, prime.links = {1};
    prime.field_inner = 110, prime.field_outer = 140, prime.planet_value = 1310;
    list[0].locations = {prime};
    list[1].names = {"OrrinPrime", "", "", "", ""};
    list[1].surface_kind = 7, list[1].surface_flag = 1;
    list[2].names = {"NulSpace", "", "", "", ""};
    auto bytes = connect_file_bytes(list);
    if (!bytes || !connect_read(*bytes, "connect.dat").empty() || craft_records_static_build() != 0) return false;
    for (int i = 0; i < planets; ++i) {
        dynamic& d = craft_records[i];
        d.flags = object_placed;
        d.class_index = 100;
        d.position = d.transform.origin = planet_place(i);
        d.radius = radius;
        d.region = region_handle(0);
    }
    return true;
}

double bare_frame_seconds(const zrMesh& mesh) {
    std::vector<uint16_t> indices = mesh.listIndices;
    std::vector<float> matrices;
    const zrMatrix projection = planet_perspective();
    for (int i = 0; i < planets; ++i) {
        zrMatrix place;
        const float s = radius / planet_model_radius;
        place.setScale(zrVector(s, s, s));
        const vec3d at = planet_place(i);
        place.setTranslation(zrVector(float(at.x), float(at.y), float(at.z)));
        const zrMatrix all = projection * place;  // the placement first
        matrices.insert(matrices.end(), all.m, all.m + 16);
    }
    gpu::bare_gl bare;
    if (!bare.open(width, height)) return 0;
    if (!bare.mesh_buffers(mesh.vertices.data(), int(mesh.vertices.size()), int(sizeof(zrVertex)), indices.data(),
                           int(indices.size()), matrices.data(), planets))
        return 0;
    bare.mesh_frame();
    constexpr int frames = 10;
    const double start = platform::seconds_now();
    for (int i = 0; i < frames; ++i) bare.mesh_frame();
    return (platform::seconds_now() - start) / frames;
}

void BM_FourRingedPlanetsDraw(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    static planet_demo demo;
    if (demo.dir.empty()) return state.SkipWithError("the demo data did not build");
    if (!planet_world()) return state.SkipWithError("no region list");
    std::string error;
    if (!platform::video_start(&error)) return state.SkipWithError("no video");
    double bare = 0;
    {
        GfxCon console;
        gfx = &console;
        std::unique_ptr<zrMesh> mesh(planet_build_mesh(0));
        gfx = nullptr;
        bare = bare_frame_seconds(*mesh);
    }
    resfs_archive_defs.push_back({"reslib3", {{(demo.dir / "reslib3").string() + "/", false, {"*"}}}});
    platform::window_handle window =
        platform::create_window("bench", width, height, platform::window_style::captioned, false, planet_quiet, nullptr);
    {
        auto device = std::make_unique<GfxD3D>();
        gfx = device.get();
        if (device->createDevice(nullptr, window) == 1) {
            device->defaultTextureFormat = 21;
            device->textureSetB = resfs_open("reslib3");
            ShaderMgr::instance()->init();
            GfxViewport vp;
            vp.width = width, vp.height = height, vp.fov = fov, vp.nearZ = nearZ, vp.farZ = farZ;
            device->setViewport(0, &vp);
            device->selectViewport(0);
            const zrMatrix view;
            device->loadWVM(&view);
            planet_bitmaps = {&planet_use_bitmap, &bitmap_split_tiles, &g2d_texture_cache_drop};
            planet_draw_origin = {};
            palette_load(0);
            auto frame = [&] {
                device->beginScene();
                device->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
                for (int i = 0; i < planets; ++i) planet_draw(craft_records[i], 0, true);
                device->endScene();
                device->flip(-1, 0, 0);
                device->getDevice()->finish();
            };
            frame();  // the meshes built, the picture read, the driver's code compiled
            if (!planet_texture_latest()) state.SkipWithError("the demo planet's picture was not read");
            const double start = platform::seconds_now();
            for (auto _ : state) frame();
            const double seconds = (platform::seconds_now() - start) / double(state.iterations());
            state.counters["bare_ms"] = bare * 1000;
            state.counters["ratio_to_bare"] = bare > 0 ? seconds / bare : 0;
            planet_release();
            planet_texture_cache_clear();
            ShaderMgr::instance()->releaseShaders();
            SkinnedShaderSet::instance()->release();
        } else {
            state.SkipWithError("no device");
        }
        planet_bitmaps = {};
        bitmap_free_all();
        gfx = nullptr;
    }
    platform::destroy_window(window);
    resfs_close_all();
    resfs_archive_defs.pop_back();
}

BENCHMARK(BM_FourRingedPlanetsDraw)->Unit(benchmark::kMillisecond)->Iterations(20);

// The eight levels' meshes as start-up builds them (on the console renderer:
// the CPU work, no upload). Beside it the same number of vertices written
// into a plain array, the floor of any build.
void BM_PlanetMeshesBuild(benchmark::State& state) {
    GfxCon console;
    gfx = &console;
    int vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (int level = 0; level < planet_lod_count; ++level) {
            std::unique_ptr<zrMesh> m(planet_build_mesh(level));
            vertices += m->uniqueVertexCount;
        }
    }
    gfx = nullptr;
    const double start = platform::seconds_now();
    std::vector<zrVertex> plain;
    constexpr int rounds = 20;
    for (int r = 0; r < rounds; ++r) {
        plain.assign(size_t(vertices), zrVertex{});
        for (int i = 0; i < vertices; ++i) plain[size_t(i)].x = float(i);
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["plain_fill_ms"] = (platform::seconds_now() - start) / rounds * 1000;
    state.counters["vertices"] = vertices;
}

BENCHMARK(BM_PlanetMeshesBuild)->Unit(benchmark::kMillisecond);

}  // namespace
