// People's item managers: `update` and `animate_to` of 500 persons, each
// with a rifle in hand, a pistol on the hip and a launcher on the back, their
// body walking; beside them, in the same run, the reference: the animation
// step alone (`updateTransforms`) of 500 bare body models of the same kind.
// Bodies and animations are read through the game's loaders from bytes the
// model and animation writers made; the item models have no files (empty
// nodes), so the bones and the managers' own work are what is measured.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "render/render.h"

namespace {

constexpr int persons = 500;

model_mesh_desc box(const std::string& name) {
    model_mesh_desc b;
    b.name = name;
    b.boundsMin = {-0.1f, -0.1f, -0.1f};
    b.boundsMax = {0.1f, 0.1f, 0.1f};
    for (int i = 0; i < 4; ++i) b.positions.push_back({i & 1 ? 0.1f : -0.1f, i & 2 ? 0.1f : -0.1f, 0});
    b.normals = b.positions;
    b.uvs.assign(4, {0.f, 0.f});
    b.faces.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    b.materials.push_back(mat);
    return b;
}

struct World {
    GfxCon console;
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<uint8_t> body_bytes;
    std::vector<std::unique_ptr<zrModel>> bodies, bare;
    std::vector<std::unique_ptr<dynamic>> people;

    ~World();
    std::unique_ptr<zrModel> load_body() {
        auto m = std::make_unique<zrModel>();
        byte_reader in(body_bytes);
        m->load(in, "benchbody.3D", nullptr, false);
        return m;
    }

    World() {
        gfx = &console;
        model_animation_files = [this](const std::string& name, std::vector<uint8_t>& out) {
            auto it = files.find(name);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
        weapon_table.assign(37, weapon_entry{});
        for (int r = 0; r < 37; ++r) {
            weapon_entry& w = weapon_table[size_t(r)];
            w.item = 290 + r;
            w.mode_count = 1;
            w.modes[0] = {350, 30, 0.1f, 2.0f, 90, 0, 1, 0, ""};
            std::strcpy(w.text1, r == 5 ? "Rifle" : "0");
            std::strcpy(w.text2, "0");
        }
        model_desc d;
        d.root.mesh = box("Body");
        for (const char* b : {"~Headgear", "~wristlaser", "~rholsterhip", "~weaponback", "~itemback", "~rweapon"}) {
            model_node_desc n;
            n.mesh = box(b);
            d.root.children.push_back(n);
        }
        animation_set_desc set;
        for (const char* name : {"StandIdle", "StandReadyRifle", "WalkRifle"}) {
            animation_entry_desc e;
            e.stem = name;
            e.name = name;
            for (int node = 0; node < 7; ++node) {
                animation_node_frames f;
                f.frames.resize(12);
                for (size_t k = 0; k < f.frames.size(); ++k) f.frames[k].transform[9] = 0.01f * float(k);
                e.nodes.push_back(f);
            }
            set.entries.push_back(e);
        }
        auto out = animation_file_bytes(set, "benchbody.3D");
        files[out->listName] = std::vector<uint8_t>(out->list.begin(), out->list.end());
        for (auto& [name, bytes] : out->files) files[name] = bytes;
        body_bytes = model_file_bytes(d).value();
        for (int i = 0; i < persons; ++i) {
            bodies.push_back(load_body());
            bare.push_back(load_body());
            bare.back()->setAnimation(2, 1);
            auto p = std::make_unique<dynamic>();
            p->person_id = -1;
            zrItemMgr& m = item_manager_make(*p, 0);
            m.set_model(bodies.back().get());
            for (int id : {291, 295, 311, 350}) m.inventory[id] = 3;
            m.loaded[5][0] = 30;
            m.select_item(5);
            for (int k = 0; k < 30; ++k) m.update(0.05f);
            m.set_posture(0);
            m.set_movement(1);
            people.push_back(std::move(p));
        }
    }
};

World::~World() {
    for (auto& p : people) {
        if (items_release) items_release(p->items, nullptr);
        p->items = {};
    }
}

World& world() {
    static World w;
    return w;
}

void BM_ItemManagerUpdate500(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        for (auto& p : w.people) item_manager_of(*p)->update(0.05f);
    state.SetItemsProcessed(int64_t(state.iterations()) * persons);
}
BENCHMARK(BM_ItemManagerUpdate500);

void BM_AnimateTo500(benchmark::State& state) {
    World& w = world();
    int32_t clock = 0;
    for (auto _ : state) {
        clock += 50;
        for (auto& p : w.people) animate_to(*p, clock);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * persons);
}
BENCHMARK(BM_AnimateTo500);

// The reference: the bare bodies' animation step.
void BM_BareBodyAnimation500(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        for (auto& m : w.bare) m->updateTransforms(0.05f);
    state.SetItemsProcessed(int64_t(state.iterations()) * persons);
}
BENCHMARK(BM_BareBodyAnimation500);

}  // namespace
