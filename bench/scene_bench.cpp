// The world frame: one `draw_all` of the single-player game's demo start
// (the carrier's cockpit view of the start region), then the same region
// grown to 300 models placed ahead of the camera; last a surface frame of the
// demo planet at noon (sky, ground, water copies) with rain at "ULTRA"
// falling around the eye. Each is drawn on offscreen
// OpenGL (Mesa's software renderer), the frame shown as soon as it is done
// (no present throttle), and on a counting console device that only walks
// the scene on the CPU. The references from the same run: a bare OpenGL
// loop that clears and shows an empty frame of the same size (what any frame
// costs the driver), and std::sort of as many distances as the region holds
// models (the least a scene walk that orders its objects does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/demo_folder.h"
#include "bench/memory_gfx.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "effects/effects.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

constexpr int grown_models = 300;


// The single-player program's globals, as its own start sets them up.
const static_setup_step setup_steps[] = {
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

// The console device that counts the draws, the meshes' indexed ones too:
// the frame's CPU side without a driver.
struct counting_gfx : MemoryGfx {
    int64_t indexed_draws = 0;
    void drawIndexed(int, int, int, int, int, int, int) override { ++indexed_draws; }
    void drawIndexedShader(int, int, int, int, int, int, GfxShader*, int) override { ++indexed_draws; }
    void drawIndexedCurrent(int, int, int, int, int, int, int) override { ++indexed_draws; }
    void reset() { draws = primitives = indexed_draws = 0; }
};

// The bare loop's empty frame at the size the game's window opens at, on a
// context of its own that comes and goes before the game's device exists.
double bare_empty_frame_seconds(int width, int height) {
    gpu::bare_gl bare;
    if (!bare.open(width, height)) return 0;
    bare.empty_frame();
    constexpr int frames = 20;
    const double start = platform::seconds_now();
    for (int i = 0; i < frames; ++i) bare.empty_frame();
    return (platform::seconds_now() - start) / frames;
}

// The demo data built into a temporary working folder and the game started
// in it in a window, as `qvrn -n -w1` starts; everything undone at exit.
struct demo_game {
    fs::path dir, previous;
    bool running = false;
    double bare_seconds = 0;  // the bare loop's empty frame
    int bare_width = 800, bare_height = 600;
    uint32_t (*saved_clock)() = nullptr;

    demo_game() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("QV_NO_MESSAGE_BOX", "1", 0);
        fs::path folder = bench_demo::build_demo_folder("scene");
        if (folder.empty()) return;
        dir = folder;
        std::string error;
        if (!platform::video_start(&error)) return;
        bare_seconds = bare_empty_frame_seconds(bare_width, bare_height);
        previous = fs::current_path();
        fs::current_path(dir);
        object_record_layout = record_layout::single_player;
        if (static_setup_run(setup_steps) != 0) return;
        shell_reset();
        log_reset();
        startup_reset();
        process_exit = [](int) {};
        program_hooks_install(false);
        if (resfs_parse_setup() != 0) return;
        parse_command_line(qvrn_command_line, "-n -w1 -d2");
        if (create_main_window(1) != 0) return;
        game_start_up();
        if (!gamer || gamer_load_profile() != 0) return;
        active_screen = return_screen = screen_3d_view;
        // A stopped clock: the frames draw one unchanging world.
        saved_clock = loop_clock;
        loop_clock = [] { return 1000u; };
        main_loop_enter();
        for (int i = 0; i < 3; ++i)
            if (main_loop_frame() != 1) return;
        if (!player_craft) return;
        player_craft->speed = 0;
        camera_select_cockpit_view(1);
        // Shown at once: the frame's cost, not the present throttle's wait.
        scene_host_hooks.present_frame = [] {
            if (gfx) gfx->flip(-1, 0, 0);
        };
        running = true;
    }
    ~demo_game() {
        if (saved_clock) loop_clock = saved_clock;
        if (running) {
            world_flush();
            game_shutdown();
            startup_reset();
            platform::destroy_window(main_window);
            shell_reset();
            log_reset();
            static_teardown();
        }
        std::error_code ignored;
        if (!previous.empty()) fs::current_path(previous, ignored);
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    region* player_region() const {
        return player_craft ? region_from_handle(player_craft->region) : nullptr;
    }

    // The models the region's walk holds (full dynamics with a model).
    int model_count() const {
        region* r = player_region();
        int count = 0;
        if (!r) return 0;
        for (object_head* h = r->first_object(); h; h = r->next_object()) count += (h->flags & object_is_dynamic) ? 1 : 0;
        return count;
    }

    // Copies of the region's other craft until it holds `total` models, in
    // ranks ahead of the player's craft, facing it.
    void grow_to(int total) {
        region* r = player_region();
        if (!r) return;
        std::vector<int> classes;
        for (object_head* h = r->first_object(); h; h = r->next_object())
            if ((h->flags & object_is_dynamic) && h != player_craft) classes.push_back(static_cast<dynamic*>(h)->class_index);
        if (classes.empty()) classes.push_back(player_craft->class_index);
        const vec3d forward(1, 0, 0), back(-1, 0, 0);
        obj_transform_set_direction(player_craft->transform, forward);
        const vec3d at = player_craft->position;
        for (int n = model_count(), i = 0; n < total; ++n, ++i) {
            const vec3d place(at.x + 600 + 150 * (i / 25), at.y + 60 * double(i % 5 - 2),
                              at.z + 60 * double((i / 5) % 5 - 2));
            r->spawn_dynamic(classes[size_t(i) % classes.size()], place, back);
        }
    }
};

demo_game& game() {
    static demo_game g;
    return g;
}

void draw_on_gl(benchmark::State& state, int models) {
    demo_game& g = game();
    if (!g.running) return state.SkipWithError("the demo game did not start");
    if (models) g.grow_to(models);
    const double bare = g.bare_seconds;
    draw_all();  // the driver compiles its code
    const double start = platform::seconds_now();
    for (auto _ : state) draw_all();
    const double seconds = (platform::seconds_now() - start) / double(state.iterations());
    state.counters["models"] = g.model_count();
    state.counters["bare_empty_ms"] = bare * 1000;
    // The reference was drawn at 800 x 600: a game window of another size says so.
    state.counters["screen_w"] = scene_screen_width();
    state.counters["ratio_to_bare"] = bare > 0 ? seconds / bare : 0;
}

void draw_on_cpu(benchmark::State& state, int models) {
    demo_game& g = game();
    if (!g.running) return state.SkipWithError("the demo game did not start");
    if (models) g.grow_to(models);
    const int count = g.model_count();
    // The reference: ordering as many distances as there are models.
    std::mt19937 random(7);
    std::vector<float> distances(size_t(count) + 1);
    double sort_seconds = 0;
    {
        constexpr int rounds = 200;
        const double start = platform::seconds_now();
        for (int i = 0; i < rounds; ++i) {
            for (float& d : distances) d = float(random() % 100000);
            std::sort(distances.begin(), distances.end());
        }
        sort_seconds = (platform::seconds_now() - start) / rounds;
    }
    // One counting device for the whole run, never freed: what the frame
    // makes on it (the 2D layer's buffers) stays valid whatever keeps it.
    static counting_gfx* counting = new counting_gfx;
    Gfx* shown = gfx;
    gfx = counting;
    draw_all();
    counting->reset();
    const double start = platform::seconds_now();
    for (auto _ : state) draw_all();
    const double seconds = (platform::seconds_now() - start) / double(state.iterations());
    gfx = shown;
    state.counters["models"] = count;
    state.counters["draws_per_frame"] = double(counting->draws + counting->indexed_draws) / double(state.iterations());
    state.counters["sort_us"] = sort_seconds * 1e6;
    state.counters["ratio_to_sort"] = sort_seconds > 0 ? seconds / sort_seconds : 0;
}

// The demo start first, then the grown region (growing is one way); the
// OpenGL frame before the counting device's in each.
void BM_DrawAllDemoStartCPU(benchmark::State& state) { draw_on_cpu(state, 0); }
void BM_DrawAllDemoStartGL(benchmark::State& state) { draw_on_gl(state, 0); }
void BM_DrawAll300ModelsCPU(benchmark::State& state) { draw_on_cpu(state, grown_models); }
void BM_DrawAll300ModelsGL(benchmark::State& state) { draw_on_gl(state, grown_models); }

// The surface pass over the demo planet, the terrain's camera placed above
// the outpost at noon, raining at "ULTRA"; the drops drawn by the
// fast-particle manager after it, as the frame does.
void BM_SurfaceFrameRainUltraGL(benchmark::State& state) {
    demo_game& g = game();
    if (!g.running) return state.SkipWithError("the demo game did not start");
    ded2LoadPlanet("OrrinPrime", 1);
    if (!ded2Engine.planetLoaded) return state.SkipWithError("the demo planet did not load");
    const double site = 307200;
    ded2SetCamera(site - 200, 0, site + 200);
    ded2SetCamera(site - 200, ded2Camera.groundHeight + 260.0f, site + 200);
    const int day = ded2Engine.dayLength > 0 ? ded2Engine.dayLength : 1440;
    const double extent = double(ded2Engine.worldExtent);
    ded2SetTimeOfDay(day / 2 - int((ded2CameraWrappedX() - extent / 2) / extent * day));
    ded2UpdateTerrain(1);
    const std::string quality = option_weather_quality() ? option_weather_quality() : "";
    config.setString("WeatherQuality", "ULTRA");
    const int32_t condition = weather_condition;
    weather_condition = 4;  // "rain"
    const surface_pass_step_table steps = surface_pass_steps;
    // The terrain's camera is placed here; the frame's own region is not drawn.
    surface_pass_steps.follow_view = [](region*, const obj_transform&) { return 1; };
    surface_pass_steps.objects = [](region*, const obj_transform&, bool&) {};
    surface_pass_steps.effects = [](region*, const obj_transform&) {};
    region surface;
    surface.surface_kind = 7;
    obj_transform camera;
    const float turn[9] = {-1, 0, 0, 0, -0.34f, 0.94f, 0, 0.94f, 0.34f};  // level, a little upwards
    for (int i = 0; i < 9; ++i) camera.r[i] = turn[i];
    const auto frame = [&] {
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gfx->beginScene();
        gfx->setPerspective(60.0f, 5.0f, 250000.0f);
        const zrMatrix identity;
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        bool pending = false;
        scene_background_pass(&surface, camera, pending);
        gfx->setWVM(&identity);
        zrFastParticleManager::instance()->render();
        gfx->endScene();
        gfx->flip(-1, 0, 0);
    };
    frame();  // the driver compiles its code; the rain is made
    const int drops = weather_particles ? weather_particles->capacity : 0;
    for (auto _ : state) frame();
    state.counters["drops"] = drops;
    state.counters["bare_empty_ms"] = g.bare_seconds * 1000;
    surface_pass_steps = steps;
    const weather_sound_hook_table sounds = weather_sound_hooks;
    weather_reset();  // the rain goes
    weather_sound_hooks = sounds;
    weather_condition = condition;
    config.setString("WeatherQuality", quality.c_str());
}

BENCHMARK(BM_DrawAllDemoStartGL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DrawAllDemoStartCPU)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DrawAll300ModelsGL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DrawAll300ModelsCPU)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
BENCHMARK(BM_SurfaceFrameRainUltraGL)->Unit(benchmark::kMillisecond)->Iterations(10);
