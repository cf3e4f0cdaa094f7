// One tactical map frame on a memory device that only counts draws: over a
// region of 2,000 craft (the contact list full at its 250, every craft
// slot's route of eight waypoints in the region) beside the same frame over
// an empty region, in one run. And the pick of the labels under the pointer
// over a full table of 2,048 beside a plain scan of 2,048 points for the
// nearest one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "memory_gfx.h"
#include "one_region.h"
#include "radar_world.h"

namespace {

using qvbench::radar_world;

// The map over region `shown` (0 or the empty 1), the player's region holding 2,000 craft and every
// craft slot's eight waypoints, looking straight down on the crowd.
struct map_world {
    radar_world world;
    MemoryGfx device;
    Gfx* saved = nullptr;
    explicit map_world(int shown) {
        for (int i = 0; i < 2000; ++i) radar_world::add(0, i);
        waypoints_static_build();
        waypoints_reset_all();
        for (int slot = 0; slot < waypoint_set_count; ++slot) {
            waypoint_set* set = waypoint_sets(slot);
            for (int n = 0; n < waypoints_per_set; ++n) {
                set->points[n] = vec3d(double(slot) * 30 - 1000, double(n) * 180 - 700, 3000);
                set->regions[n] = region_handle(0);
                set->kinds[n] = 1;
                set->orders[n] = 201;
            }
            set->current = 2;
            set->last_reached = 1;
        }
        saved = gfx;
        gfx = &device;
        g2d_kinds_reset();
        tacops_state_reset();
        in_game = 0;  // a server's map: no fallback to the player's region
        tacops_region = &regions[shown];
        tacops_display_flags |= 0x20;
        tacops_camera = vec3d(0, 0, 3000);
        tacops_zoom = 4000;
        tacops_pitch = int32_t(0xC0000000u);
    }
    ~map_world() {
        tacops_state_reset();
        g2d_kinds_reset();
        gfx = saved;
        waypoints_static_tear_down();
    }
};

void frame(benchmark::State& state, bool crowded) {
    map_world map(crowded ? 0 : 1);
    map.device.draws = map.device.primitives = 0;
    for (auto _ : state) tacops_draw(16);
    const double per = 1.0 / double(state.iterations());
    state.counters["contacts"] = contact_count;
    state.counters["labels"] = tacops_label_count;
    state.counters["draw_calls"] = double(map.device.draws) * per;
    state.counters["primitives"] = double(map.device.primitives) * per;
}

void BM_TacopsFrame2000Craft(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_TacopsFrame2000Craft)->Unit(benchmark::kMicrosecond);

void BM_TacopsFrameEmptyRegion(benchmark::State& state) { frame(state, false); }
BENCHMARK(BM_TacopsFrameEmptyRegion)->Unit(benchmark::kMicrosecond);

// A full table: labels spread over the screen, a few under the pointer.
void BM_TacopsPickLabels(benchmark::State& state) {
    tacops_state_reset();
    for (int i = 0; i < tacops_label_capacity; ++i)
        tacops_add_label(i * 37 % 640, i * 53 % 480, i, 0, tacops_label_position_waypoint, i, i, 0);
    tacops_mouse_x = 320;
    tacops_mouse_y = 240;
    vec3d lo, hi;
    int count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tacops_pick_labels(lo, hi, count));
    state.counters["labels"] = tacops_label_count;
    state.counters["picked"] = count;
    tacops_state_reset();
}
BENCHMARK(BM_TacopsPickLabels)->Unit(benchmark::kMicrosecond);

// The reference: the nearest of 2,048 points within ten pixels.
void BM_PlainNearestScan2048(benchmark::State& state) {
    std::vector<int32_t> xs(2048), ys(2048);
    for (int i = 0; i < 2048; ++i) xs[size_t(i)] = i * 37 % 640, ys[size_t(i)] = i * 53 % 480;
    for (auto _ : state) {
        int nearest = -1;
        int64_t best = 100;
        for (size_t i = 0; i < xs.size(); ++i) {
            const int64_t dx = 320 - xs[i], dy = 240 - ys[i], d2 = dx * dx + dy * dy;
            if (d2 < best) best = d2, nearest = int(i);
        }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_PlainNearestScan2048)->Unit(benchmark::kMicrosecond);

}  // namespace
