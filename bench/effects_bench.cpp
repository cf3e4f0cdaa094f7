// The scene's effects pass on Mesa's software renderer: 2,000 sprites of
// one region (512 flight-path trail markers, 744 stretched laser bolts and
// 744 flash sprites of impacts and muzzle flashes on 24 hosts, over the
// demo set's textures) built in camera space and drawn each frame, the
// frame presented and finished. Beside it, from the same run, a bare OpenGL
// loop drawing as many textured point sprites from client memory in one
// call (ratio_to_bare_sprites). The two loops draw in turn, a block of
// frames each, on contexts of their own, and the medians are compared.
// And the asteroid fields on the processor: a viewer crossing a dense field
// (50 rocks a cell) one cell a frame, the cells around it made and those
// left behind aged out (rocks made and freed a frame printed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/demo_data.h"
#include "bench/frames_beside_bare.h"
#include "bench/gl_bench_device.h"
#include "bench/one_region.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kTrails = 512, kBolts = 744, kFlashes = 744, kHosts = 24;
constexpr int kSprites = kTrails + kBolts + kFlashes;
constexpr double kDepth = 60;

// A bare OpenGL loop of `count` textured point sprites spread over the
// view, on a context of its own beside the device's.
struct bare_sprites {
    gpu::bare_gl gl;
    gpu::current_gl_context context;
    std::vector<float> xyz;
    std::vector<uint32_t> colours;
    int count;

    explicit bare_sprites(int n) : xyz(size_t(n) * 3), colours(size_t(n), 0xC0FFA040u), count(n) {
        for (int i = 0; i < n; ++i) {
            xyz[size_t(i) * 3] = -0.9f + 1.8f * float(i % 50) / 50;
            xyz[size_t(i) * 3 + 1] = -0.9f + 1.8f * float(i / 50 % 40) / 40;
        }
    }
    bool open() {
        if (!gl.open(kWidth, kHeight)) return false;
        context = gpu::current_gl_context();
        return true;
    }
    double frame() {
        context.restore();
        const double start = platform::seconds_now();
        for (size_t k = 0; k < xyz.size(); k += 3) xyz[k] = xyz[k] > 0.9f ? -0.9f : xyz[k] + 0.001f;
        // 12 pixels: about the side of the pass's sprites at their depth.
        gl.point_sprites_frame(xyz.data(), colours.data(), count, 12);
        return platform::seconds_now() - start;
    }
};

// The demo's resource sets (its textures and rock models), opened once.
bool demo_sets() {
    static const bool open = qvbench::open_demo_sets(qvbench::demo_folder("effects"));
    return open;
}

// The stretched bolt's texture: the demo guns' red laser.
const char* bench_bolt_texture(int index) { return index == 1 ? "laser_red" : nullptr; }

void BM_EffectsPassBesideBareSprites(benchmark::State& state) {
    if (!demo_sets()) return state.SkipWithError("no demo data or no video");
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    const gpu::current_gl_context deviceContext;
    bare_sprites bare(kSprites);
    if (!bare.open()) return state.SkipWithError("no bare context");
    deviceContext.restore();
    static const int w = kWidth, h = kHeight;
    const scene_host_hook_table saved_hooks = scene_host_hooks;
    scene_host_hooks.screen_width = &w;
    scene_host_hooks.screen_height = &h;
    palette_load(0);
    qvbench::view_along_z(kWidth, kHeight);

    {
        qvbench::one_region world;
        objdef_table.assign(2, objdef{});
        objdef_count = 2;
        objdef_table[1].class_flags = 0x40400;  // a laser bolt, stretched along its flight
        const objdef_model_hooks saved_models = objdef_models;
        objdef_models.effect_tag_name = bench_bolt_texture;
        region* r = &regions[0];
        auto spread = [](int i, int n) { return -30.0 + 60.0 * double(i % n) / n; };
        for (int i = 0; i < kTrails; ++i) {
            trail_marker* m = r->new_trail_marker();
            if (!m) return state.SkipWithError("the trail cap is below 512");
            const vec3d p(spread(i, 32), spread(i / 32, 16) * 0.7, kDepth + i % 7);
            m->flags = trail_marker_flags;
            m->colour = uint32_t(9 + i % 6);
            m->life_ms = 5000 - (i * 37) % 5000;
            m->corners[0] = vec3d_add(p, vec3d(0, 0, 1));
            m->corners[1] = vec3d_add(p, vec3d(0.5, 0, 0));
            m->corners[2] = vec3d_sub(p, vec3d(0.5, 0, 0));
        }
        std::vector<std::unique_ptr<object_core>> bolts;
        for (int i = 0; i < kBolts; ++i) {
            auto bolt = std::make_unique<object_core>();
            bolt->flags = object_placed | object_is_shot;
            bolt->class_index = 1;
            bolt->core_def = objdef_handle(1);
            bolt->radius = 0.3f;
            bolt->position = vec3d(spread(i, 31), spread(i / 31, 24) * 0.7, kDepth);
            bolt->collision_start = vec3d_add(bolt->position, vec3d(-0.5, -0.3, 3));
            bolt->velocity = vec3d(50, 30, -300);
            bolt->region = region_handle(0);
            r->add_shot(bolt.get());
            bolts.push_back(std::move(bolt));
        }
        std::vector<dynamic*> hosts;
        for (int k = 0; k < kHosts; ++k) {
            dynamic* host = qvbench::add_ai_craft(vec3d(spread(k, 6), spread(k / 6, 4) * 0.7, kDepth));
            host->radius = 5;
            host->model = {};
            host->group = {};
            for (int i = 0; i < kFlashes / kHosts; ++i) {
                impact_mark* mark = impact_mark_append(host->impact_marks, __LINE__);
                const int kind = i % 16;
                mark->kind = int16_t(kind);
                mark->flags = kind >= 4 ? impact_mark_flash : 8u;
                mark->size = 1.5f;
                // Hits part way through their animation, flashes fresh; the
                // long ones (10..15) near their widest.
                mark->lifetime = kind < 4 ? 200 + 80 * (i % 16) : kind >= 10 ? 118 : muzzle_flash_lifetime;
                mark->position = vec3d(double(i % 5) - 2, double(i / 5 % 5) - 2, 0);
                mark->axes[0] = vec3d(1, 0, 0);
                mark->axes[1] = vec3d(0, 1, 0);
            }
            hosts.push_back(host);
        }
        gpu::device* device = d.device->getDevice();
        const obj_transform camera;
        auto frame = [&] {
            gfx->beginScene();
            gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
            scene_effects_pass(r, camera);
            gfx->endScene();
            gfx->flip(-1, 0, 0);
            device->finish();
        };
        qvbench::frames_beside_bare(state, frame, bare, deviceContext, "pass_frame_ms");
        state.counters["sprites"] = kSprites;
        for (dynamic* host : hosts)
            while (impact_mark* m = impact_mark_from_handle(host->impact_marks)) {
                platform::handle32 dead = host->impact_marks;
                host->impact_marks = m->next;
                block_free(dead);
            }
        r->shots = {};
        r->clear_trails();
        objdef_models = saved_models;
        bitmap_free_all();
    }
    scene_host_hooks = saved_hooks;
}
BENCHMARK(BM_EffectsPassBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

// A Gfx for the field alone: every cell in view.
class all_visible_gfx : public GfxCon {
public:
    bool isSphereVisible(const zrMatrix*, const zrVector*, float, float) override { return true; }
};

void BM_AsteroidFieldCrossedAndAged(benchmark::State& state) {
    constexpr int kRocksPerCell = 50;
    // The rocks take the demo's models, as in the game.
    if (!demo_sets()) return state.SkipWithError("no demo data or no video");
    constexpr double kRadius = 16000;  // cells of 1,000 units
    std::vector<std::string> names = {"NONE", "FIELD"};
    for (int i = 1; i <= 24; ++i) names.push_back("ASTEROID" + std::to_string(i));
    object_class_list.clear();
    for (const std::string& name : names) object_class_list.push_back({name + ".3D", name, 0});
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Sol", "", "", "", ""};
    list[1].names = {"nulspace", "", "", "", ""};
    connect_location_desc field;
    field.kind = 12;
    field.name = "Debris";
    field.field_inner = 0;
    field.field_outer = 200;
    field.field_value = kRocksPerCell;
    list[0].locations = {field};
    connect_read(*connect_file_bytes(list), "connect.dat");
    program_mode_reset();
    dedicated_server = 0;
    object_group* g = group_create("Sol.3DC");
    group_link(g);
    region* r = &regions[0];
    r->group = g->handle;
    r->loaded = 1;
    loaded_regions_append(r);
    objdef_table.assign(object_class_list.size(), objdef{});
    objdef_count = int(objdef_table.size());
    object_core centre;
    centre.class_index = 1;
    centre.radius = float(kRadius);
    region_locations(*r)[0].static_object = head_handle(&centre);
    all_visible_gfx viewer_gfx;
    Gfx* saved = gfx;
    gfx = &viewer_gfx;
    asteroid_clock_reset();
    asteroid_class_index = -1;
    const int saved_frame = frame_ms;
    frame_ms = 20;
    const obj_transform view;
    int step = 0;
    int64_t rocks = 0;
    // The first 125 cells (and the rock models' first load) before the
    // clock runs: each frame after makes the 25 cells ahead.
    asteroid_fields_update(r, vec3d(-14000 + 500, 500, 500), view);
    for (auto _ : state) {
        // One cell further each frame along a line through the field, back
        // and forth.
        const int x = step % 56 < 28 ? step % 56 : 56 - step % 56;
        ++step;
        const vec3d anchor(-14000 + 1000.0 * x + 500, 500, 500);
        asteroid_fields_update(r, anchor, view);
        asteroid_fields_age(frame_ms, false);
        for (const asteroid_cell* c = asteroid_cells_of(r); c; c = c->next) rocks += c->rock_count;
    }
    state.counters["rock_slots_held"] = benchmark::Counter(double(rocks), benchmark::Counter::kAvgIterations);
    asteroid_fields_age(0, true);
    gfx = saved;
    frame_ms = saved_frame;
    region_locations(*r)[0].static_object = {};
    region_unload_all();
    while (group_flush_one()) {
    }
    connect_free();
    objdef_table.clear();
    objdef_count = 0;
    object_class_list.clear();
    asteroid_class_index = -1;
    object_handles_reset();
}
BENCHMARK(BM_AsteroidFieldCrossedAndAged)->Unit(benchmark::kMicrosecond);

}  // namespace
