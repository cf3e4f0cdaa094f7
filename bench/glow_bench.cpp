// The full-screen glow on Mesa's software renderer, with the demo set's glow
// programs read from disk: one glowing section queued, then the whole glow
// (occluders, sections, both blur passes onto the frame), at 640 x 480 and
// 1280 x 720. The glow works in a fixed 512 x 512 target, so its cost stays
// nearly flat while the screen grows; beside it, from the same run, a bare
// OpenGL frame (clear and present) of the same size, which grows with the
// pixels (ratio_to_bare_frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/demo_data.h"
#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace {

const fs::path& demo_folder() { return qvbench::demo_folder("glow"); }

intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

int sky_box_stand_in = 0;

// A renderer of the size on the demo sets with the glow on.
struct Device {
    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> renderer;
    std::unique_ptr<zrModel> model;
    bool open(int width, int height) {
        if (!qvbench::open_demo_sets(demo_folder())) return false;
        window = platform::create_window("bench", width, height, platform::window_style::captioned, false, quiet,
                                         nullptr);
        renderer = std::make_unique<GfxD3D>();
        gfx = renderer.get();
        if (renderer->createDevice(nullptr, window) != 1) return false;
        renderer->defaultTextureFormat = 21;
        ShaderMgr* m = ShaderMgr::instance();
        m->init();
        render_import.skyBoxCubeLoaded = [](const zrSkyBox*) { return true; };
        m->setSkyBox(reinterpret_cast<zrSkyBox*>(&sky_box_stand_in));
        // A box whose one section glows, in the middle of the view.
        model_desc d;
        model_node_desc& n = d.root;
        model_mesh_desc& mesh = n.mesh;
        mesh.name = "Box";
        mesh.boundsMin = {-1, -1, -1};
        mesh.boundsMax = {1, 1, 1};
        for (int i = 0; i < 8; ++i) mesh.positions.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
        mesh.normals = mesh.positions;
        mesh.uvs.assign(8, {0.f, 0.f});
        const int tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        for (const auto& t : tris) {
            const uint16_t a = uint16_t(t[0]), b = uint16_t(t[1]), c = uint16_t(t[2]);
            mesh.faces.push_back({{a, b, c}, {a, b, c}, 0});
        }
        model_material_desc material;
        material.textures.fill("NULLSTRING");
        for (int32_t& tex : material.record.textures) tex = -1;
        mesh.materials.push_back(material);
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        model = std::make_unique<zrModel>();
        byte_reader in(bytes);
        model->load(in, "box.3D", nullptr, false);
        if (!model->mesh || !m->glowTargetsReady()) return false;
        const int white = renderer->createTexture(4, 4, nullptr, 0, 0);
        int format = 0, pitch = 0;
        if (auto* bits = static_cast<uint8_t*>(renderer->lockTexture(white, &format, &pitch))) {
            for (int y = 0; y < 4; ++y) std::memset(bits + y * pitch, 0xFF, 16);
            renderer->unlockTexture(white, 0);
        }
        model->mesh->materials[0].textures[0] = white;
        model->mesh->materials[0].textures[4] = white;
        zrMatrix identity;
        renderer->setPM(&identity);
        renderer->setWVM(&identity);
        return true;
    }
    ~Device() {
        ShaderMgr::instance()->setSkyBox(nullptr);
        ShaderMgr::instance()->clearLists();
        render_import = {};
        model.reset();
        gfx = nullptr;
        renderer.reset();
        if (window) platform::destroy_window(window);
        resfs_archive_defs.clear();
    }
};

// Seconds of one bare frame of the size: clear, present, wait.
double bare_frame_seconds(int width, int height) {
    gpu::bare_gl bare;
    if (!bare.open(width, height)) return 0;
    bare.empty_frame();
    constexpr int rounds = 20;
    const double start = platform::seconds_now();
    for (int i = 0; i < rounds; ++i) bare.empty_frame();
    return (platform::seconds_now() - start) / rounds;
}

void BM_GlowAtScreenSize(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const double bare = bare_frame_seconds(width, height);
    Device d;
    if (!d.open(width, height)) return state.SkipWithError("no device, no demo data or no glow target");
    ShaderMgr* m = ShaderMgr::instance();
    zrMatrix placed;
    placed.m[0] = placed.m[5] = placed.m[10] = 0.25f;
    placed.setTranslation({0, 0, 0.5f});
    gpu::device* device = d.renderer->getDevice();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        m->clearLists();
        m->queueGlowSection(d.model->mesh, 0, placed);
        const double start = platform::seconds_now();
        m->finishFrame();
        device->finish();
        total += platform::seconds_now() - start;
        ++runs;
    }
    state.counters["glow_ms"] = runs ? total / runs * 1000 : 0;
    state.counters["bare_frame_ms"] = bare * 1000;
    state.counters["ratio_to_bare_frame"] = bare > 0 && runs ? total / runs / bare : 0;
}
BENCHMARK(BM_GlowAtScreenSize)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace
