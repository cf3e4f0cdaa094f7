// Model drawing: the 5,000-face sheet of the model benchmark (four
// materials), read from its resource set, drawn 50 times a frame through
// zrModel::draw with the demo programs on Mesa's software renderer; beside it
// the fastest honest way to draw the same triangles, in the same run: a bare
// OpenGL loop with the mesh's own arrays and the 50 placements in one buffer
// of its own context, one program lit per vertex, one instanced draw a frame.
// The counter ratio_to_bare is the model draw's frame time over the bare
// loop's (above 1: the game's path costs that many times the floor).
// Argument 1 draws them under one spot light of the renderer shining down on
// the grid's middle (the programs light each pixel by it), argument 0 with
// the directional light alone. Beside them, a model with 40 tags against the
// same model without tags (BM_TaggedModelDraw).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/demo_folder.h"
#include "bench/sheet_model.h"
#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace {

using bench_sheet::sheet;

constexpr int copies = 50;  // models a frame
constexpr int width = 1280, height = 720;
constexpr float fov = 60, nearZ = 1, farZ = 2000;

// The demo working folder with the sheet in its models' set, removed at exit.
struct demo_data {
    fs::path dir;
    demo_data() {
        fs::path folder = bench_demo::build_demo_folder("modeldraw");
        if (folder.empty()) return;
        const std::vector<uint8_t> bytes = model_file_bytes(sheet()).value();
        std::ofstream(folder / "reslib4" / "SHEET.3D", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        dir = folder;
    }
    ~demo_data() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

// The copies in a 10 x 5 grid, the camera above and behind looking at it.
zrMatrix placement(int i) {
    zrMatrix m;
    m.setTranslation({float(i % 10) * 60.0f - 300.0f, 0, float(i / 10) * 60.0f});
    return m;
}

zrMatrix camera() {
    // Moved to an eye 350 up and 100 back, then turned 60 degrees down.
    zrMatrix view;
    view.setTranslation({0, -350, 100});
    zrMatrix turn;
    turn.rotateX(-60);
    return turn * view;  // the move first, then the turn
}

// Left-handed perspective of a vertical field of view (degrees), as the device makes it.
zrMatrix perspective(float fovDegrees, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovDegrees * 3.14159265f / 360.0f), xs = ys / aspect, q = zf / (zf - zn);
    zrMatrix p;
    p.m[0] = xs;
    p.m[5] = ys;
    p.m[10] = q;
    p.m[11] = 1;
    p.m[14] = -q * zn;
    p.m[15] = 0;
    return p;
}

// The bare loop runs first, on a context of its own: the sheet is read on
// the console renderer for its arrays (the device's context must not be
// current while another one comes and goes). Its sections are one run of
// triangle-list indices, drawn as one.
double bare_frame_seconds(const zrMatrix& viewProjection) {
    std::vector<zrVertex> vertices;
    std::vector<uint16_t> indices;
    {
        GfxCon console;
        gfx = &console;
        zrModel model("SHEET.3D");
        gfx = nullptr;
        const zrMesh* mesh = model.getMesh();
        if (!mesh) return 0;
        vertices = mesh->vertices;
        // The triangles the sections draw, in their order.
        for (const zrSection& s : mesh->sections)
            indices.insert(indices.end(), mesh->indices.begin() + s.firstIndex,
                           mesh->indices.begin() + s.firstIndex + s.primitiveCount * 3);
    }
    std::vector<float> matrices;
    for (int i = 0; i < copies; ++i) {
        const zrMatrix all = viewProjection * placement(i);  // the placement first
        matrices.insert(matrices.end(), all.m, all.m + 16);
    }
    gpu::bare_gl bare;
    if (!bare.open(width, height)) return 0;
    if (!bare.mesh_buffers(vertices.data(), int(vertices.size()), int(sizeof(zrVertex)), indices.data(),
                           int(indices.size()), matrices.data(), copies))
        return 0;
    bare.mesh_frame();  // the driver compiles its code
    constexpr int frames = 10;
    const double start = platform::seconds_now();
    for (int i = 0; i < frames; ++i) bare.mesh_frame();
    return (platform::seconds_now() - start) / frames;
}

// The demo's model and picture sets, named for the benchmark's run.
struct demo_sets {
    explicit demo_sets(const fs::path& dir) {
        resfs_archive_defs.push_back({"reslib4", {{(dir / "reslib4").string() + "/", false, {"*"}}}});
        resfs_archive_defs.push_back({"reslib2", {{(dir / "reslib2").string() + "/", false, {"*"}}}});
    }
    ~demo_sets() { resfs_archive_defs.resize(resfs_archive_defs.size() - 2); }
};

// A window with the drawing device and its shader manager, viewport 0 set
// up and selected with the benchmark's camera; all released in turn.
struct drawing_device {
    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> device;
    bool ready = false;
    drawing_device() {
        window = platform::create_window("bench", width, height, platform::window_style::captioned, false, quiet,
                                         nullptr);
        device = std::make_unique<GfxD3D>();
        gfx = device.get();
        if (device->createDevice(nullptr, window) != 1) return;
        device->defaultTextureFormat = 21;
        ShaderMgr::instance()->init();
        GfxViewport vp;
        vp.width = width;
        vp.height = height;
        vp.fov = fov;
        vp.nearZ = nearZ;
        vp.farZ = farZ;
        device->setViewport(0, &vp);
        device->selectViewport(0);
        const zrMatrix view = camera();
        device->loadWVM(&view);
        ready = true;
    }
    ~drawing_device() {
        if (ready) {
            ShaderMgr::instance()->releaseShaders();
            SkinnedShaderSet::instance()->release();
        }
        gfx = nullptr;
        device.reset();
        platform::destroy_window(window);
    }
};

void BM_ModelDrawFiftySheets(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    static demo_data demo;
    if (demo.dir.empty()) return state.SkipWithError("the demo data did not build");
    const demo_sets sets(demo.dir);
    std::string error;
    if (!platform::video_start(&error)) return state.SkipWithError("no video");
    const double bare = bare_frame_seconds(perspective(fov, float(width) / float(height), nearZ, farZ) * camera());
    drawing_device d;
    if (!d.ready) return state.SkipWithError("no device");
    GfxD3D* device = d.device.get();
    {
        zrModel model("SHEET.3D");
        if (!model.getMesh() || model.getMesh()->vertices.empty()) return state.SkipWithError("no sheet");
        model.updateTransforms(0);
        int spot = -1;
        if (state.range(0) > 0) {
            spot = device->createLight();
            const zrVector above(0, 200, 120), down(0, -1, 0);
            device->setLightDiffuse(spot, 0x00FFFFFF);
            device->setLightType(spot, GFX_LIGHT_SPOT);
            device->setLightFalloff(spot, 1.0f);
            device->setLightSpotAngles(spot, 0.9f * 1.0471976f, 1.0471976f);
            device->setLightRange(spot, 400);
            device->setLightAttenuation(spot, 1, 0, 0);
            device->setLightDirection(spot, &down);
            device->setLightPosition(spot, &above);
            device->enableLight(spot, true);
        }
        auto frame = [&] {
            device->beginScene();
            device->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
            for (int i = 0; i < copies; ++i) {
                const zrMatrix at = placement(i);
                device->loadMWM(&at);
                model.draw(true, true, 64, true);
            }
            ShaderMgr::instance()->clearLists();
            device->endScene();
            device->flip(-1, 0, 0);
            device->getDevice()->finish();
        };
        frame();  // the driver compiles its code
        const double start = platform::seconds_now();
        for (auto _ : state) frame();
        const double seconds = (platform::seconds_now() - start) / double(state.iterations());
        state.counters["bare_ms"] = bare * 1000;
        state.counters["ratio_to_bare"] = bare > 0 ? seconds / bare : 0;
        if (spot >= 0) device->deleteLight(spot);
    }
}

BENCHMARK(BM_ModelDrawFiftySheets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// A tagged model beside the same model without tags, in one run: a hull box
// with 40 tags (16 flares and strobes, some blinking, 16 sprites of the
// demo's beacon sheet cycling with the world tick, 4 spotlights and 4
// contrails, which without the effects make nothing), read from its
// resource set and drawn 50 times a frame with its quads flushed. The
// counter ratio_to_untagged is the tagged frame's time over the untagged one's.
model_desc tagged_box(bool tags) {
    model_desc d;
    model_node_desc& n = d.root;
    n.mesh.name = "Hull";
    n.mesh.flags = MESH_CORNER_NORMALS;
    const float h = 10;
    n.mesh.boundsMin = {-h, -h, -h};
    n.mesh.boundsMax = {h, h, h};
    for (int i = 0; i < 8; ++i) n.mesh.positions.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    n.mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};  // counter-clockwise round the outward normal
    for (const auto& c : sides)
        for (const auto& t : halves) {
            zrFace f{};
            for (int k = 0; k < 3; ++k) {
                f.position[k] = uint16_t(c[t[k]]);
                f.uv[k] = uint16_t(t[k]);
                n.mesh.normals.push_back({0, 0, 1});
            }
            n.mesh.faces.push_back(f);
        }
    model_material_desc m;
    m.textures.fill("NULLSTRING");
    m.record.colours[0] = 0xFF808080u;
    m.record.opacity = 1;
    n.mesh.materials.push_back(m);
    if (!tags) return d;
    for (int i = 0; i < 40; ++i) {
        const float x = float(i % 10) * 2 - 9, y = float(i / 10) * 2 - 3;
        model_tag_desc t;
        switch (i % 5) {
            case 0: t.text = "/FLARE:REDFLARE.BMP,0,1,1"; t.points = {{x, y, h + 1}}; break;
            case 1: t.text = "/STROBE:STROBE.BMP,0.5,1"; t.points = {{x, y, h + 1}, {x, y + 1, h + 1}, {x, y + 2, h + 1}}; break;
            case 2:
            case 3: t.text = "SINGLEFRAME-BEACONSHEET,-1"; t.points = {{x - 1, y + 1, h + 1}, {x, y, h + 1}, {x + 1, y - 1, h + 1}}; break;
            default: t.text = i % 10 == 4 ? "/SPOTLIGHT:40,2,255,255,255" : "/CONTRAIL:ENGINE"; t.points = {{x, y, -h}, {x, y, -h - 5}}; break;
        }
        n.tags.push_back(t);
    }
    return d;
}

void BM_TaggedModelDraw(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    static demo_data demo;
    if (demo.dir.empty()) return state.SkipWithError("the demo data did not build");
    for (const bool tags : {false, true}) {
        const std::vector<uint8_t> bytes = model_file_bytes(tagged_box(tags)).value();
        std::ofstream(demo.dir / "reslib4" / (tags ? "TAGGED.3D" : "UNTAGGED.3D"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const demo_sets sets(demo.dir);
    std::string error;
    if (!platform::video_start(&error)) return state.SkipWithError("no video");
    drawing_device d;
    if (!d.ready) return state.SkipWithError("no device");
    GfxD3D* device = d.device.get();
    {
        zrModel tagged("TAGGED.3D"), untagged("UNTAGGED.3D");
        if (!tagged.getMesh() || tagged.getTagCount() != 40) return state.SkipWithError("no tagged model");
        tagged.updateTransforms(0);
        untagged.updateTransforms(0);
        auto frame = [&](zrModel& model) {
            device->beginScene();
            device->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
            for (int i = 0; i < copies; ++i) {
                const zrMatrix at = placement(i);
                device->loadMWM(&at);
                model.draw(true, true, 64, true);
            }
            device->flushQuads();
            ++world_tick_count;
            ShaderMgr::instance()->clearLists();
            device->endScene();
            device->flip(-1, 0, 0);
            device->getDevice()->finish();
        };
        frame(untagged);  // the driver compiles its code
        frame(tagged);
        constexpr int reference_frames = 10;
        double start = platform::seconds_now();
        for (int i = 0; i < reference_frames; ++i) frame(untagged);
        const double plain = (platform::seconds_now() - start) / reference_frames;
        start = platform::seconds_now();
        for (auto _ : state) frame(tagged);
        const double seconds = (platform::seconds_now() - start) / double(state.iterations());
        state.counters["untagged_ms"] = plain * 1000;
        state.counters["ratio_to_untagged"] = plain > 0 ? seconds / plain : 0;
    }
}

BENCHMARK(BM_TaggedModelDraw)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
