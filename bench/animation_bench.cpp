// Animation poses: setFrame every frame for a 5,000-position vertex-animated
// mesh and for a skinned person, and the unchanged call on the person that
// returns at once. The reference, from the same run, is a bare loop that
// blends the same two frames' positions and normals into a vertex array of
// the same size. Meshes and frames are read through the game's loaders from
// files the animation writer made; the upload is the console device's (no
// buffer), so only the blend is measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/core.h"
#include "render/render.h"

namespace {

// A grid sheet is written to model and animation bytes in memory, and the two models loaded back
// from them live in one shared object that the benchmarks pose again and again. Each measured loop
// steps through neighbouring frame pairs so that there is new work every time, except the last,
// which repeats one pair on purpose. The bare loop reads the frame arrays of the loaded morph
// mesh, so both sides blend the same numbers.
constexpr int side = 71;  // 71 x 71 = 5,041 positions

// Positions, normals and uvs are pushed together, row by row, so one index serves all three. The y
// bounds of -2 to 2 leave room for the wave, whose height stays within -1 to 1.
model_mesh_desc grid_mesh(uint32_t flags) {
    model_mesh_desc m;
    m.name = "Sheet";
    m.flags = flags;
    m.boundsMin = {0, -2, 0};
    m.boundsMax = {float(side), 2, float(side)};
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            m.positions.push_back({float(x), 0, float(z)});
            m.normals.push_back({0, 1, 0});
            m.uvs.push_back({float(x) / side, float(z) / side});
        }
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x) {
            // Corners of one cell: at x = 0, z = 0 they are 0, 1, 71 and 72. The indices are 16
            // bits wide, so `side` may not exceed 256.
            uint16_t a = uint16_t(z * side + x), b = uint16_t(a + 1), c = uint16_t(a + side), e = uint16_t(c + 1);
            m.faces.push_back({{a, c, b}, {a, c, b}, 0});
            m.faces.push_back({{b, c, e}, {b, c, e}, 0});
        }
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    m.materials.push_back(mat);
    return m;
}

// The constructor stores the address of `console` in a global and captures `this` in the file
// hook, so the object has to stay where it was built. `console` is declared before the models and
// is therefore destroyed after them.
struct Loaded {
    GfxCon console;
    std::map<std::string, std::vector<uint8_t>> files;
    std::unique_ptr<zrModel> morph, person;

    Loaded() {
        gfx = &console;
        // Serves animation files from the `files` map instead of the disk; it has to be set before
        // the first `load`.
        model_animation_files = [this](const std::string& name, std::vector<uint8_t>& out) {
            auto it = files.find(name);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
        // The morph sheet: 16 frames of a travelling wave.
        {
            model_desc d;
            d.root.mesh = grid_mesh(MESH_VERTEX_ANIMATED);
            animation_set_desc set;
            animation_entry_desc e;
            e.stem = "wave";
            e.name = "Wave";
            animation_node_frames n;
            n.kind = animation_node_kind::morph;
            for (int f = 0; f < 16; ++f) {
                animation_frame_desc fr;
                fr.boundsMin = d.root.mesh.boundsMin;
                fr.boundsMax = d.root.mesh.boundsMax;
                for (const vec3f& p : d.root.mesh.positions) {
                    // The phase moves by one radian a frame: at x = 10 the height is sin(3) = 0.14
                    // in frame 0 and sin(4) = -0.76 in frame 1. The normals stay upright, which
                    // costs the blend just as much.
                    fr.positions.push_back({p.x, std::sin(p.x * 0.3f + float(f)), p.z});
                    fr.normals.push_back({0, 1, 0});
                }
                n.frames.push_back(fr);
            }
            e.nodes = {n};
            set.entries = {e};
            add(set, "sheet.3D");
            morph = load(d, "sheet.3D");
        }
        // The person: three bones, 30 frames.
        {
            model_desc d;
            d.skinned = true;
            d.root.mesh = grid_mesh(0);
            d.root.mesh.name = "Body";
            d.root.mesh.bones = {{"pelvis", -1, {}, {0, 1, 0}, {}}, {"spine", 0, {}, {0, 1.4f, 0}, {}},
                                 {"head", 1, {}, {0, 1.7f, 0}, {}}};
            for (size_t p = 0; p < d.root.mesh.positions.size(); ++p)
                for (int k = 0; k < 4; ++k) d.root.mesh.boneWeights.push_back({k ? -1 : int(p % 3), k ? 0.f : 1.f});
            animation_set_desc set;
            animation_entry_desc e;
            e.stem = "walk";
            e.name = "Walk";
            animation_node_frames n;
            n.kind = animation_node_kind::skinned;
            for (int f = 0; f < 30; ++f) {
                animation_frame_desc fr;
                for (int b = 0; b < 3; ++b) {
                    // Sine and cosine of the same angle give a unit quaternion, a turn of 2h about
                    // x. Frame 10 of bone 1 has h = 1, a turn of 2 radians.
                    const float h = 0.05f * float(f * (b + 1));
                    fr.rotations.push_back({std::sin(h), 0, 0, std::cos(h)});
                    fr.translations.push_back({0, float(b), 0});
                }
                n.frames.push_back(fr);
            }
            e.nodes = {n};
            set.entries = {e};
            add(set, "person.3D");
            person = load(d, "person.3D");
        }
    }
    // Call this before `load` with the same model name, so that the list and frame files are in
    // the map when the loader asks for them.
    void add(const animation_set_desc& set, const std::string& model) {
        auto out = animation_file_bytes(set, model).value();
        files[out.listName] = std::vector<uint8_t>(out.list.begin(), out.list.end());
        for (auto& [name, bytes] : out.files) files[name] = bytes;
    }
    std::unique_ptr<zrModel> load(const model_desc& d, const char* file) {
        auto m = std::make_unique<zrModel>();
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        byte_reader in(bytes);
        m->load(in, file, nullptr, false);
        return m;
    }
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so the set-up is
// not measured.
Loaded& loaded() {
    static Loaded l;
    return l;
}

void BM_MorphSetFrame(benchmark::State& state) {
    zrMesh* mesh = loaded().morph->getMesh();
    int f = 0;
    for (auto _ : state) {
        // The pair changes on every pass and wraps from frame 15 to frame 0, so no call can return
        // early as unchanged.
        mesh->setFrame(f % 16, (f + 1) % 16, 0.37f);
        ++f;
        benchmark::DoNotOptimize(mesh->vertices.data());
    }
    state.counters["positions"] = float(mesh->vertexCount);
}
BENCHMARK(BM_MorphSetFrame);

// Reference: the same blend of two float frames into a vertex array, bare.
void BM_MorphBareLoop(benchmark::State& state) {
    zrMesh* mesh = loaded().morph->getMesh();
    const size_t V = size_t(mesh->vertexCount);
    // Sized by vertices, not positions, because several vertices may share one position.
    std::vector<zrVertex> out(mesh->vertices.size());
    int f = 0;
    for (auto _ : state) {
        // Frames lie end to end with three floats per position, so frame 2 starts at float 2 * V *
        // 3.
        const float* a = &mesh->morphFloats[size_t(f % 16) * V * 3];
        const float* b = &mesh->morphFloats[size_t((f + 1) % 16) * V * 3];
        const float* na = &mesh->morphNormals[size_t(f % 16) * V * 3];
        const float* nb = &mesh->morphNormals[size_t((f + 1) % 16) * V * 3];
        const float t = 0.37f;
        for (size_t i = 0; i < out.size(); ++i) {
            // Maps the vertex to its position's first float: position 10 starts at float 30.
            const size_t p = mesh->vertexSource[i] * size_t(3);
            // With a = 0.14, b = -0.76 and t = 0.37 the result is about -0.19.
            out[i].x = a[p] + t * (b[p] - a[p]);
            out[i].y = a[p + 1] + t * (b[p + 1] - a[p + 1]);
            out[i].z = a[p + 2] + t * (b[p + 2] - a[p + 2]);
            out[i].nx = na[p] + t * (nb[p] - na[p]);
            out[i].ny = na[p + 1] + t * (nb[p + 1] - na[p + 1]);
            out[i].nz = na[p + 2] + t * (nb[p + 2] - na[p + 2]);
        }
        ++f;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MorphBareLoop);

void BM_PersonSetFrame(benchmark::State& state) {
    zrMesh* mesh = loaded().person->getMesh();
    int f = 0;
    for (auto _ : state) {
        mesh->setFrame(f % 30, (f + 1) % 30, 0.5f);
        ++f;
        // For the skinned mesh the bones are kept alive for the optimiser, not the vertices as in
        // the morph case.
        benchmark::DoNotOptimize(mesh->bones.data());
    }
}
BENCHMARK(BM_PersonSetFrame);

void BM_PersonUnchanged(benchmark::State& state) {
    zrMesh* mesh = loaded().person->getMesh();
    // Sets the pose ahead of the timing, so that even the first timed call finds it unchanged.
    mesh->setFrame(3, 4, 0.5f);
    for (auto _ : state) {
        mesh->setFrame(3, 4, 0.5f);
        benchmark::DoNotOptimize(mesh->bones.data());
    }
}
BENCHMARK(BM_PersonUnchanged);

}  // namespace
