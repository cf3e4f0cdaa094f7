// Shader programs on Mesa's software renderer, from the demo data on disk.
// - The shader manager's set-up of each set (2.0 and 1.1: every program
//   compiled and linked from its text in the resource set, the declarations,
//   the normalisation cube map and the textures, the skinned set), beside a
//   bare OpenGL loop compiling and linking the same texts in the same run
//   (ratio_to_bare).
// - 1,000 matrix loads by name into posShader's constant table, beside a
//   bare loop loading a matrix through a location looked up once
//   (ratio_to_bare).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/demo_data.h"
#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace {

const fs::path& demo_folder() { return qvbench::demo_folder("shader"); }

intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

// A renderer on the demo sets, made `gfx` so the shader manager works on it.
struct Device {
    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> renderer;
    bool open() {
        if (!qvbench::open_demo_sets(demo_folder())) return false;
        window = platform::create_window("bench", 640, 480, platform::window_style::captioned, false, quiet, nullptr);
        renderer = std::make_unique<GfxD3D>();
        gfx = renderer.get();
        return renderer->createDevice(nullptr, window) == 1;
    }
    void versions(float vs, float ps) {
        GfxAdapterInfo& a = gfxEnum.adapters[size_t(gfxEnum.chosen)];
        a.devices[size_t(a.currentDevice)].vertexShaderVersion = vs;
        a.devices[size_t(a.currentDevice)].pixelShaderVersion = ps;
    }
    ~Device() {
        gfx = nullptr;
        renderer.reset();
        if (window) platform::destroy_window(window);
        resfs_archive_defs.clear();
    }
};

// The head lines the device layer puts before a stage.
std::string stage_text(const std::string& text, bool vertex) {
    return std::string("#version 450 compatibility\n") + (vertex ? "#define VERTEX_SHADER 1\n#define vs_main main\n"
                                                                  : "#define PIXEL_SHADER 1\n#define ps_main main\n") +
           "#line 1\n" + text;
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Seconds for the bare loop to compile and link every text of a set with a pixel part.
double bare_set_seconds(const std::vector<std::string>& files) {
    gpu::bare_gl bare;
    if (!bare.open(64, 64)) return 0;
    std::vector<std::pair<std::string, std::string>> stages;
    for (const std::string& f : files) {
        std::string text = file_text(demo_folder() / "reslib2" / f);
        stages.push_back({stage_text(text, true), stage_text(text, false)});
    }
    constexpr int rounds = 3;
    double start = platform::seconds_now();
    for (int i = 0; i < rounds; ++i)
        for (auto& [v, p] : stages) bare.compile_and_link(v.c_str(), p.c_str());
    return (platform::seconds_now() - start) / rounds;
}

const std::vector<std::string> files20 = {
    "envmap_2_0_hi.vsh", "envmapSpec_2_0_hi.vsh", "dlight_2_0_hi.vsh", "dlightSpec_2_0_hi.vsh",
    "planet_2_0_hi.vsh", "planetCloud_2_0.vsh", "planetglow_1_1.vsh", "glowFullScreen_2_0.vsh",
    "glowFullScreen8Tap_2_0.vsh", "pos.vsh", "planetGlowFade_1_1.vsh"};
const std::vector<std::string> files11 = {
    "specularAdd_1_1.vsh", "specularAddSpec_1_1.vsh", "dlight_1_1_hi.vsh", "dlight_1_1_hi.vsh",
    "envmap_1_1_lo.vsh", "envmapSpec_1_1_hi.vsh", "pos.vsh", "planet_1_1_hi.vsh", "glowFullScreen_1_1.vsh",
    "glowFullScreen2_1_1.vsh", "planetglow_1_1.vsh", "planetCloud_1_1_lo.vsh", "planetGlowFade_1_1.vsh"};

void BM_SetUpPerSet(benchmark::State& state) {
    bool two = state.range(0) == 2;
    double bare = bare_set_seconds(two ? files20 : files11);
    Device d;
    if (!d.open()) return state.SkipWithError("no device or no demo data");
    d.versions(two ? 2.0f : 1.1f, two ? 2.0f : 1.1f);
    ShaderMgr* m = ShaderMgr::instance();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        // The skinned set is built only where missing: released so each run builds it.
        state.PauseTiming();
        SkinnedShaderSet::instance()->release();
        state.ResumeTiming();
        double start = platform::seconds_now();
        m->setUp();
        total += platform::seconds_now() - start;
        ++runs;
    }
    if (!m->posShader || !m->posShader->vertexShader) state.SkipWithError("the set did not build");
    state.counters["bare_compile_link_ms"] = bare * 1000;
    state.counters["ratio_to_bare"] = bare > 0 && runs ? total / runs / bare : 0;
}
BENCHMARK(BM_SetUpPerSet)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThousandMatrixLoadsByName(benchmark::State& state) {
    double bare = 0;
    {
        gpu::bare_gl b;
        if (b.open(64, 64)) {
            b.matrix_loads(1000);
            double start = platform::seconds_now();
            for (int i = 0; i < 20; ++i) b.matrix_loads(1000);
            bare = (platform::seconds_now() - start) / 20;
        }
    }
    Device d;
    if (!d.open()) return state.SkipWithError("no device or no demo data");
    ShaderMgr* m = ShaderMgr::instance();
    gpu::constant_table* table = m->posShader ? m->posShader->getVertexConstants() : nullptr;
    if (!table || table->empty()) return state.SkipWithError("posShader did not build");
    zrMatrix matrix;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        double start = platform::seconds_now();
        for (int i = 0; i < 1000; ++i) {
            matrix.m[12] = float(i);
            table->set_matrix("view_proj_matrix", matrix.m);
        }
        d.renderer->getDevice()->finish();
        total += platform::seconds_now() - start;
        ++runs;
    }
    state.counters["bare_1000_loads_us"] = bare * 1e6;
    state.counters["ratio_to_bare"] = bare > 0 && runs ? total / runs / bare : 0;
}
BENCHMARK(BM_ThousandMatrixLoadsByName)->Unit(benchmark::kMicrosecond);

}  // namespace
