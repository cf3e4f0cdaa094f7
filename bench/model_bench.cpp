// Models: the first load of a 5,000-face model from its resource set (file
// read, node and mesh reading, geometry built) against a load the mesh cache
// serves, and the geometry build alone; the reference is reading the same
// file's bytes with std::ifstream in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "bench/sheet_model.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace {

using bench_sheet::grid;
using bench_sheet::sheet;

struct Fixture {
    fs::path root;
    fs::path file;
    std::vector<uint8_t> bytes;
    GfxCon* console = nullptr;

    Fixture() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("qv-model-bench-" + std::to_string(rd()));
        fs::create_directories(root / "models");
        bytes = model_file_bytes(sheet()).value();
        file = root / "models" / "sheet.3d";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
        resfs_parse_setup_text("[resource]\narchive=reslib4.res\ndirectory=.\\models\\\ninclude=*.*\n",
                               root.string());
        console = new GfxCon;  // opens RESLIB4, the models' set
        gfx = console;
    }
    ~Fixture() {
        gfx = nullptr;
        delete console;
        resfs_static_tear_down();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReferenceReadFile(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<char> buffer(f.bytes.size());
    for (auto _ : state) {
        std::ifstream in(f.file, std::ios::binary);
        in.read(buffer.data(), std::streamsize(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(BM_ReferenceReadFile)->Unit(benchmark::kMicrosecond);

// Each model is deleted again, so its meshes leave the cache: every load is a first one.
void BM_ModelFirstLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zrModel model("sheet.3D");
        benchmark::DoNotOptimize(model.getMesh());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(BM_ModelFirstLoad)->Unit(benchmark::kMicrosecond);

// One model stays loaded, so every further load finds its meshes in the cache.
void BM_ModelCachedLoad(benchmark::State& state) {
    Fixture& f = fixture();
    zrModel held("sheet.3D");
    for (auto _ : state) {
        zrModel model("sheet.3D");
        benchmark::DoNotOptimize(model.getMesh());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(BM_ModelCachedLoad)->Unit(benchmark::kMicrosecond);

// Welding, sections and the texture-coordinate scale of the 5,000 faces.
void BM_GeometryBuild(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        zrMesh mesh;
        byte_reader in(f.bytes);
        in.take(4 + 2 + 48 + 2);
        mesh.readHeader(in, false);
        mesh.readBody(in, {});
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.buildGeometry());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * grid * grid * 2);
}
BENCHMARK(BM_GeometryBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
