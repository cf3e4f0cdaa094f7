// One pass of the ship computer's modal loop without its 20 ms sleep over
// eight layers of 200 spots each, the mouse over the lowest spot of layer 0
// (so the hit test walks every spot above it), against the reference from
// the same run: a plain scan of the same 1,600 rectangles in an array
// (ratio_to_scan).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "memory_gfx.h"

namespace {

struct bench_rect {
    int top, left, bottom, right;
};

int bench_mouse_x = 0, bench_mouse_y = 0, bench_buttons = 0;

// Spots of 20 x 30 on a grid, each layer's last one under the mouse in
// layer 0 only.
std::vector<bench_rect> bench_spots() {
    std::vector<bench_rect> out;
    for (int layer = 0; layer < fe_layer_count; ++layer)
        for (int i = 0; i < 200; ++i) {
            const int top = 20 + (i / 20) * 40, left = 10 + (i % 20) * 31;
            out.push_back({top + (layer ? 500 : 0), left, top + 19 + (layer ? 500 : 0), left + 29});
        }
    return out;
}

double bench_scan_seconds(const std::vector<bench_rect>& rects, int y, int x, int64_t rounds) {
    const double start = platform::seconds_now();
    int64_t hits = 0;
    for (int64_t r = 0; r < rounds; ++r) {
        for (const bench_rect& q : rects)
            if (q.top <= y && y <= q.bottom && q.left <= x && x <= q.right) ++hits;
        benchmark::DoNotOptimize(hits);
    }
    return (platform::seconds_now() - start) / double(rounds);
}

void BM_LoopPass(benchmark::State& state) {
    MemoryGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    fe_kit_reset();
    scene_host_hooks = {};
    scene_host_hooks.mouse_x = &bench_mouse_x;
    scene_host_hooks.mouse_y = &bench_mouse_y;
    scene_host_hooks.mouse_buttons = &bench_buttons;
    fe_host.sleep_ms = [](uint32_t) {};
    const std::vector<bench_rect> rects = bench_spots();
    for (size_t i = 0; i < rects.size(); ++i)
        fe_area_button(rects[i].top, rects[i].left, rects[i].bottom, rects[i].right, int(i / 200), int(i), nullptr);
    // The first spot pushed in layer 0 is the last one its list holds.
    bench_mouse_y = rects[0].top + 5;
    bench_mouse_x = rects[0].left + 5;
    const double start = platform::seconds_now();
    for (auto _ : state) benchmark::DoNotOptimize(fe_run_loop(fe_loop_one_pass));
    const double pass = (platform::seconds_now() - start) / double(state.iterations());
    const double scan = bench_scan_seconds(rects, bench_mouse_y, bench_mouse_x, state.iterations());
    state.counters["ratio_to_scan"] = scan > 0 ? pass / scan : 0;
    fe_kit_reset();
    scene_host_hooks = {};
    gfx = saved;
}
BENCHMARK(BM_LoopPass)->Unit(benchmark::kMicrosecond);

}  // namespace
