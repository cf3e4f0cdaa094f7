// One HUD frame of each kind of player object (carrier, fighter, shuttle,
// ground vehicle, on foot) through a console device whose vertex buffers are
// plain memory and whose draws, state changes and texture-stage settings
// only count: the frame's own cost and how many draw calls and state changes
// it asks of a device. The blocks still to come are stand-ins that draw
// nothing, so the numbers are those of the frame, the display frames and the
// buttons. The reference, from the same run: the same number of line
// vertices written straight into an array (ratio_to_array). The GL pair
// draws the radar scope and the visual data display on each of its pages in
// the carrier, and the on-foot frame with its icon and map, through the
// OpenGL device, against a bare loop of as many triangles (ratio_to_bare),
// and the navigation display's region map with 250 navigation contacts (a
// dot and a stem each) and the grid towards the target; the carrier's whole frame with 250 contacts
// runs there twice in one run, with its status blocks and fleet lamps and
// with both columns off, so the blocks' own share shows beside the rest.
// The Video Link page draws the carrier's target, the demo fighter's model,
// in the page's own viewport each frame; beside it in the same run the same
// page without a target and the bare loop of as many triangles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "bench/demo_folder.h"
#include "gl_bench_device.h"
#include "memory_gfx.h"
#include "radar_world.h"

namespace {

// The memory device that also counts the state changes it is sent.
class CountingGfx : public MemoryGfx {
public:
    void flushStates() override {
        flushStateCache([this](int, int) { ++stateChanges; });
    }
    void setTexture(int, int) override { ++stateChanges; }
    void setTextureStageState(int, int, int) override { ++stateChanges; }
    int64_t stateChanges = 0;
};

dynamic* player = nullptr;
const int slots[] = {0, 1, 17, 33, 66};
const char* const names[] = {"carrier", "fighter", "shuttle", "ground vehicle", "on foot"};

void BM_HudFrame(benchmark::State& state) {
    const int kind = int(state.range(0));
    state.SetLabel(names[kind]);
    if (craft_records_static_build() != 0) {
        state.SkipWithError("no craft records");
        return;
    }
    for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
    craft_record& craft = *craft_record_at(slots[kind]);
    for (uint8_t& t : craft.display_toggles) t = 1;
    player = &craft;
    dynamics_import.player_craft = [] { return player; };
    CountingGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    g2d_kinds_reset();
    g2d_set_clip(0, 0, 639, 479);
    obj_transform camera;
    double start = platform::seconds_now();
    for (auto _ : state) hud_draw(camera, nullptr);
    const double frame = (platform::seconds_now() - start) / double(state.iterations());
    const double per = 1.0 / double(state.iterations());
    // The reference: the frame's line vertices written into an array.
    const double arrayFrame = line_vertex_array_seconds(size_t(double(device.primitives) * per * 2) + 1);
    state.counters["draw_calls"] = double(device.draws) * per;
    state.counters["state_changes"] = double(device.stateChanges) * per;
    state.counters["ratio_to_array"] = arrayFrame > 0 ? frame / arrayFrame : 0;
    g2d_kinds_reset();
    gfx = saved;
    dynamics_import.player_craft = nullptr;
    player = nullptr;
    craft_records_free_targets();
    craft_records_static_tear_down();
}
BENCHMARK(BM_HudFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Runs the benchmark's frames through the OpenGL device (begin, clear, clip,
// `draw`, end, flip, wait for the device) and counts its draw calls a frame
// and its time against the bare loop's.
template <class Draw>
void run_gl_frames(benchmark::State& state, GfxD3D* device, int w, int h, double bare, Draw draw) {
    const uint64_t draws = device->getDevice()->draw_calls();
    const double start = platform::seconds_now();
    for (auto _ : state) {
        device->beginScene();
        device->clear(GFX_CLEAR_TARGET);
        g2d_set_clip(0, 0, w - 1, h - 1);
        draw();
        device->endScene();
        device->flip(-1, 0, 0);
        device->getDevice()->finish();
    }
    const double frame = (platform::seconds_now() - start) / double(state.iterations());
    state.counters["draw_calls"] =
        double(device->getDevice()->draw_calls() - draws) / double(state.iterations());
    state.counters["ratio_to_bare"] = bare > 0 ? frame / bare : 0;
}

// The radar benchmarks' world with a contact list full of space craft ahead
// of the carrier (the eleventh its target), and the OpenGL device of w x h
// the 2D layer measures its units by.
struct contacts_on_gl {
    qvbench::radar_world world;
    std::vector<dynamic*> made;
    qvbench::gl_bench_device bench;
    const char* error = nullptr;
    contacts_on_gl(int w, int h) {
        for (int i = 0; i < contact_capacity; ++i) made.push_back(qvbench::radar_world::add(0, i));
        craft_record_at(0)->craft_target = head_handle(made[10]);
        error = bench.open(w, h);
        static int screen_w, screen_h;
        screen_w = w, screen_h = h;
        scene_host_hooks.screen_width = &screen_w;
        scene_host_hooks.screen_height = &screen_h;
        g2d_kinds_reset();
    }
};

void BM_RadarScopeGl(benchmark::State& state) {
    constexpr int w = 800, h = 600;
    if (!qvbench::start_offscreen_video()) return state.SkipWithError("no video");
    // Two triangles a blip; the bare loop runs before the device is made.
    const double bare = qvbench::bare_triangles_frame_seconds(w, h, 2 * contact_capacity);
    contacts_on_gl gl(w, h);
    if (gl.error) return state.SkipWithError(gl.error);
    GfxD3D* device = gl.bench.device.get();
    obj_transform camera;
    const int x1 = w_units(220), x2 = w_units(419), y1 = h_units(344), y2 = h_units(477);
    run_gl_frames(state, device, w, h, bare, [&] {
        contact_list_invalidate();
        {
            g2d_poly_alpha batch;
            hud_draw_radar_display(batch, x1, x2, y1, y2, camera);
        }
        g2d_untextured_end();
    });
    state.counters["contacts"] = contact_count;
    g2d_kinds_reset();
    scene_host_hooks = {};
}
BENCHMARK(BM_RadarScopeGl)->Unit(benchmark::kMicrosecond);

// The region map of the navigation display in the carrier with the 250
// contacts as navigation objects: each a dot and a stem, the grid towards
// the target.
void BM_RegionMapGl(benchmark::State& state) {
    constexpr int w = 800, h = 600;
    if (!qvbench::start_offscreen_video()) return state.SkipWithError("no video");
    // Two triangles a dot and one line a stem.
    const double bare = qvbench::bare_triangles_frame_seconds(w, h, 3 * contact_capacity);
    contacts_on_gl gl(w, h);
    if (gl.error) return state.SkipWithError(gl.error);
    object_class_list[0].flags |= 0x2;  // navigation objects: the map shows them
    GfxD3D* device = gl.bench.device.get();
    craft_record& carrier = *craft_record_at(0);
    nav_page(carrier) = 0;
    set_map_zoom_exp(carrier, 6);  // the spread-out contacts fill the map
    obj_transform camera;
    const int x1 = w_units(2), x2 = w_units(197), y1 = h_units(344), y2 = h_units(477);
    run_gl_frames(state, device, w, h, bare, [&] {
        contact_list_invalidate();
        hud_draw_nav_display(x1, y1, x2, y2, camera);
        g2d_untextured_end();
    });
    state.counters["contacts"] = contact_count;
    g2d_kinds_reset();
    scene_host_hooks = {};
}
BENCHMARK(BM_RegionMapGl)->Unit(benchmark::kMicrosecond);

// The carrier's whole HUD frame with 250 contacts on the scope through the
// OpenGL device: argument 1 with both block columns shown, 0 with neither.
void BM_CarrierHudGl(benchmark::State& state) {
    constexpr int w = 800, h = 600;
    const bool blocks = state.range(0) != 0;
    state.SetLabel(blocks ? "blocks on" : "blocks off");
    if (!qvbench::start_offscreen_video()) return state.SkipWithError("no video");
    const double bare = qvbench::bare_triangles_frame_seconds(w, h, 2 * contact_capacity);
    contacts_on_gl gl(w, h);
    if (gl.error) return state.SkipWithError(gl.error);
    GfxD3D* device = gl.bench.device.get();
    craft_record& carrier = *craft_record_at(0);
    hud_panel_visibility(carrier) = blocks ? 3 : 0;
    hud_strip_flags(carrier) = blocks ? 0x13 : 0;
    obj_transform camera;
    run_gl_frames(state, device, w, h, bare, [&] {
        contact_list_invalidate();
        hud_draw(camera, &regions[0]);
        g2d_kinds_reset();
    });
    state.counters["contacts"] = contact_count;
    g2d_kinds_reset();
    scene_host_hooks = {};
}
BENCHMARK(BM_CarrierHudGl)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The on-foot frame through the OpenGL device: the commander's body among
// the 250 contacts with a rifle in hand, its icon and the map image made
// here as solid bitmaps, the map's dots, the read-outs and the reticle.
bitmap* solid_bitmap(const char* name, int w, int h) {
    bitmap* b = bitmap_new(w, h, name, BITMAP_8888, false);
    for (int y = 0; y < h; ++y) std::memset(b->row[size_t(y)], 0xC0, size_t(w) * 4);
    b->next = bitmap_list;
    bitmap_list = b;
    return b;
}

void BM_OnFootHudGl(benchmark::State& state) {
    constexpr int w = 800, h = 600;
    if (!qvbench::start_offscreen_video()) return state.SkipWithError("no video");
    const double bare = qvbench::bare_triangles_frame_seconds(w, h, 2 * contact_capacity);
    contacts_on_gl gl(w, h);
    if (gl.error) return state.SkipWithError(gl.error);
    GfxD3D* device = gl.bench.device.get();
    craft_record& body = *craft_record_at(66);
    body.flags = object_placed | object_is_dynamic;
    body.region = region_handle(0);
    body.owner_slot = 66;
    body.transform.set_axis(0, 0, 0, 1);
    body.transform.set_axis(1, 1, 0, 0);
    body.transform.set_axis(2, 0, 1, 0);
    body.target = head_handle(gl.made[10]);
    person_foot_state& person = person_state(body);
    // The rifle in hand through the body's own item manager, its magazine
    // loaded and three magazines in reserve.
    weapon_table.assign(zrItemMgr::rows, weapon_entry{});
    weapon_table[5].item = 405;
    weapon_table[5].mode_count = 1;
    weapon_table[5].modes[0].rounds_per_item = 24;
    zrItemMgr& items = item_manager_make(body, 0);
    items.inventory[405] = 1;
    items.hand = 5;
    items.loaded[5][0] = 24;
    items.reserve[5][0] = 72;
    person.person_radar_step = 3;
    person.person_display_level = 0;
    solid_bitmap("zs10ico.tga", 128, 64);
    solid_bitmap("fphudmap.bmp", 128, 128);
    qvbench::radar_world_player = &body;
    obj_transform camera;
    run_gl_frames(state, device, w, h, bare, [&] {
        hud_draw(camera, &regions[0]);
        g2d_kinds_reset();
    });
    g2d_kinds_reset();
    g2d_texture_cache_clear();
    bitmap_free_all();
    item_manager_release(body);
    weapon_table.clear();
    person_standins_reset();
    hud_on_foot_reset();
    scene_host_hooks = {};
}
BENCHMARK(BM_OnFootHudGl)->Unit(benchmark::kMicrosecond);

// The visual data display in the carrier, one page per run (0-7), each
// frame through the OpenGL device: a command state with every component
// sound, 14 power systems, the demo's crew and craft counts.
void BM_VddPageGl(benchmark::State& state) {
    constexpr int w = 800, h = 600;
    const int page = int(state.range(0));
    if (!qvbench::start_offscreen_video()) return state.SkipWithError("no video");
    const double bare = qvbench::bare_triangles_frame_seconds(w, h, 200);
    if (craft_records_static_build() != 0) return state.SkipWithError("no craft records");
    for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
    auto gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
    std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
    for (int i = 0; i < component_index_count; ++i) gamer->component(i)->condition = 100;
    gamer->power[19] = 10;
    std::string assets = "CLASS SHIP\n{\n  ASSET { CARRIER, COMMAND, SHIP, Ship asset, 1 }\n"
                         "  CRAFTS { FIGHTER, R, Dart asset, 0, 4 }\n  CRAFTS { shuttle, R, Dart asset, 0, 2 }\n";
    for (const char* s : {"solar reactor", "main life support", "engine", "tactical systems", "communication",
                          "navigation systems", "weapon systems", "shield control", "cloaking system",
                          "launch control", "tractor beam", "transporter control"})
        assets += std::string("  POWER { ") + s + ", 50, 0 }\n";
    assets += "}\nCLASS DART\n{\n  ASSET { FIGHTER, R, DART, Dart asset, 0 }\n}\n";
    if (asset_manager.parse(assets.c_str()) != 0) return state.SkipWithError("asset text refused");
    asset_manager.classes[0]->link_crafts(asset_manager);
    std::memcpy(gamer->asset_model, "Ship asset", 11);
    craft_record& carrier = *craft_record_at(0);
    carrier.owner_slot = 0;
    carrier.reactor_on = 1;
    player = &carrier;
    dynamics_import.player_craft = [] { return player; };
    view_mode = 0;
    qvbench::gl_bench_device bench;
    if (const char* error = bench.open(w, h)) return state.SkipWithError(error);
    GfxD3D* device = bench.device.get();
    static int screen_w = w, screen_h = h;
    scene_host_hooks.screen_width = &screen_w;
    scene_host_hooks.screen_height = &screen_h;
    g2d_kinds_reset();
    run_gl_frames(state, device, w, h, bare, [&] {
        vdd_page(carrier) = uint8_t(page);
        hud_draw_vdd(w_units(442), h_units(344), w_units(637), h_units(477));
        g2d_kinds_reset();
    });
    g2d_kinds_reset();
    scene_host_hooks = {};
    view_mode = -1;
    dynamics_import.player_craft = nullptr;
    player = nullptr;
    asset_manager.clear();
    gamer = nullptr;
    craft_records_free_targets();
    craft_records_static_tear_down();
}
BENCHMARK(BM_VddPageGl)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The Video Link page (page 1 of the visual data display) on the carrier's
// target among the 250 contacts: argument 1 the target wears the demo
// fighter's model, drawn each frame in the page's second viewport with the
// demo's programs under the read-outs; argument 0 the same page with no
// target (its "no target" text only), so the picture's own cost shows.
struct demo_video_data {
    std::filesystem::path dir;
    demo_video_data() { dir = bench_demo::build_demo_folder("hudvideo"); }
    ~demo_video_data() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

void BM_VideoLinkPageGl(benchmark::State& state) {
    constexpr int w = 800, h = 600;
    const bool with_target = state.range(0) != 0;
    state.SetLabel(with_target ? "target's model" : "no target");
    static demo_video_data demo;
    if (demo.dir.empty()) return state.SkipWithError("the demo data did not build");
    resfs_archive_defs.push_back({"reslib4", {{(demo.dir / "reslib4").string() + "/", false, {"*"}}}});
    resfs_archive_defs.push_back({"reslib2", {{(demo.dir / "reslib2").string() + "/", false, {"*"}}}});
    struct sets_guard {
        ~sets_guard() { resfs_archive_defs.resize(resfs_archive_defs.size() - 2); }
    } sets;
    if (!qvbench::start_offscreen_video()) return state.SkipWithError("no video");
    int triangles = 0;
    {
        GfxCon console;
        Gfx* saved = gfx;
        gfx = &console;
        zrModel probe("SKEWER.3D");
        gfx = saved;
        if (const zrMesh* mesh = probe.getMesh())
            for (const zrSection& s : mesh->sections) triangles += s.primitiveCount;
    }
    if (triangles == 0) return state.SkipWithError("no SKEWER.3D in the demo data");
    const double bare = qvbench::bare_triangles_frame_seconds(w, h, triangles);
    contacts_on_gl gl(w, h);
    if (gl.error) return state.SkipWithError(gl.error);
    GfxD3D* device = gl.bench.device.get();
    device->defaultTextureFormat = 21;
    ShaderMgr::instance()->init();
    {
        std::unique_ptr<zrModel> model = std::make_unique<zrModel>("SKEWER.3D");
        model->updateTransforms(0);
        dynamic* target = gl.made[10];
        target->radius = 12;
        target->model = with_target ? model_handles().insert(model.get()) : platform::handle32{};
        craft_record& carrier = *craft_record_at(0);
        if (!with_target) carrier.craft_target = {};
        vdd_page(carrier) = 1;
        scene_host_hooks.hud_blink = [] { return 1; };
        msgtree_read_buffer("HUD_NO_TARGET No target\n");
        run_gl_frames(state, device, w, h, bare, [&] {
            hud_draw_vdd(w_units(442), h_units(344), w_units(637), h_units(477));
            ShaderMgr::instance()->clearLists();
            g2d_kinds_reset();
        });
        if (with_target) model_handles().erase(target->model);
        target->model = {};
        msgtree_free();
    }
    state.counters["triangles"] = triangles;
    ShaderMgr::instance()->releaseShaders();
    SkinnedShaderSet::instance()->release();
    g2d_kinds_reset();
    scene_host_hooks = {};
}
BENCHMARK(BM_VideoLinkPageGl)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
