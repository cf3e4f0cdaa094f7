// Models: the first load of a 5,000-face model from its resource set (file
// read, node and mesh reading, geometry built) against a load the mesh cache
// serves, and the geometry build alone; the reference is reading the same
// file's bytes with std::ifstream in the same run. The merge of a 100-node
// model into one mesh beside the same file loaded unmerged, and the preload
// of the demo working folder's Models folder beside reading those files
// with std::ifstream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "bench/demo_folder.h"
#include "bench/sheet_model.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace {

using bench_sheet::grid;
using bench_sheet::sheet;

// A box of half size `half` at `at`, its own material colour.
model_node_desc box(const std::string& name, float half, vec3f at, uint32_t colour) {
    model_node_desc n;
    n.pivot[9] = at.x, n.pivot[10] = at.y, n.pivot[11] = at.z;
    model_mesh_desc& m = n.mesh;
    m.name = name;
    m.boundsMin = {-half, -half, -half};
    m.boundsMax = {half, half, half};
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    m.normals = m.positions;
    m.uvs.assign(8, {0.f, 0.f});
    const int tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                             {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& t : tris) {
        const uint16_t a = uint16_t(t[0]), b = uint16_t(t[1]), c = uint16_t(t[2]);
        m.faces.push_back({{a, b, c}, {a, b, c}, 0});
    }
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    mat.record.colours[0] = colour;
    m.materials.push_back(mat);
    return n;
}

// A root and 99 parts: nine rows of eleven, every fourth part a child of the
// one before it, four colours.
model_desc hundred_nodes() {
    model_desc d;
    d.root = box("Base", 20, {0, 0, 0}, 1);
    for (int row = 0; row < 9; ++row)
        for (int i = 0; i < 11; ++i) {
            const int n = row * 11 + i;
            model_node_desc part = box("Part" + std::to_string(n), 1, {float(i) * 4 - 20, 22, float(row) * 4 - 16},
                                       uint32_t(n % 4 + 2));
            if (i % 4 == 3) d.root.children.back().children.push_back(part);
            else d.root.children.push_back(part);
        }
    return d;
}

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
        const std::vector<uint8_t> tree = model_file_bytes(hundred_nodes()).value();
        std::ofstream(root / "models" / "hundred.3d", std::ios::binary)
            .write(reinterpret_cast<const char*>(tree.data()), std::streamsize(tree.size()));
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

// The reference of the merge: the same 100-node file loaded node by node.
void BM_HundredNodesUnmerged(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        zrModel model("hundred.3D", nullptr, false);
        benchmark::DoNotOptimize(model.getMesh());
    }
}
BENCHMARK(BM_HundredNodesUnmerged)->Unit(benchmark::kMicrosecond);

// The whole tree merged into one mesh, then built.
void BM_HundredNodesMerged(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        zrModel model("hundred.3D", nullptr, true);
        if (model.getChildCount() != 0) return state.SkipWithError("the model was not merged");
        benchmark::DoNotOptimize(model.getMesh());
    }
}
BENCHMARK(BM_HundredNodesMerged)->Unit(benchmark::kMicrosecond);

// ---- preloading the demo folder ----------------------------------------------------------

// The demo working folder, built once and removed at exit.
struct demo_data {
    fs::path dir = bench_demo::build_demo_folder("preload");
    std::vector<fs::path> models;  // the files of its Models folder
    demo_data() {
        if (dir.empty()) return;
        for (const auto& e : fs::directory_iterator(dir / "Models")) models.push_back(e.path());
    }
    ~demo_data() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

demo_data& demo() {
    static demo_data d;
    return d;
}

// The reference: every file of the Models folder read with std::ifstream.
void BM_ReferenceReadModelsFolder(benchmark::State& state) {
    demo_data& d = demo();
    if (d.dir.empty()) return state.SkipWithError("the demo data did not build");
    std::vector<char> buffer;
    for (auto _ : state)
        for (const fs::path& file : d.models) {
            buffer.resize(size_t(fs::file_size(file)));
            std::ifstream(file, std::ios::binary).read(buffer.data(), std::streamsize(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.models.size()));
}
BENCHMARK(BM_ReferenceReadModelsFolder)->Unit(benchmark::kMicrosecond);

// The folder search and every model's first load from the demo's model set,
// freed again so each round starts with a cold mesh cache.
void BM_PreloadDemoFolder(benchmark::State& state) {
    demo_data& d = demo();
    if (d.dir.empty()) return state.SkipWithError("the demo data did not build");
    resfs_static_tear_down();
    resfs_parse_setup_text("[resource]\narchive=reslib4.res\ndirectory=.\\reslib4\\\ninclude=*.*\n", d.dir.string());
    GfxCon console;  // opens the demo's RESLIB4
    Gfx* saved = gfx;
    gfx = &console;
    preload_working_folder = d.dir.string();
    for (auto _ : state) {
        preload_models();
        benchmark::DoNotOptimize(preloaded_models.data());
        free_preloaded_models();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.models.size()));
    preload_working_folder.clear();
    gfx = saved;
}
BENCHMARK(BM_PreloadDemoFolder)->Unit(benchmark::kMicrosecond);

}  // namespace
