// The radar contact list over a region of 5,000 objects (most of them
// ground objects the space mode rejects, 200 listed), and one HUD frame of
// the carrier with 250 contacts plotted on the scope and its target marked,
// on a memory device that only counts draws. References from the same run:
// std::sort of 5,000 ints, and the frame's line vertices written straight
// into an array.
#include <benchmark/benchmark.h>

#include <vector>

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

void BM_BuildContacts(benchmark::State& state) {
    radar_world world;
    for (int i = 0; i < 5000; ++i) radar_world::add(i % 25 == 0 ? 0 : 1, i);
    for (auto _ : state) {
        contact_list_invalidate();
        benchmark::DoNotOptimize(radar_build_contacts(&regions[0]));
    }
    state.counters["listed"] = contact_count;
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_BuildContacts)->Unit(benchmark::kMicrosecond);

void BM_SortReference(benchmark::State& state) { qvbench::sort_reference(state, 5000); }
BENCHMARK(BM_SortReference)->Unit(benchmark::kMicrosecond);

void BM_HudFrameWith250Contacts(benchmark::State& state) {
    radar_world world;
    std::vector<dynamic*> made;
    for (int i = 0; i < contact_capacity; ++i) made.push_back(radar_world::add(0, i));
    craft_record_at(0)->craft_target = head_handle(made[10]);
    MemoryGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    g2d_kinds_reset();
    g2d_set_clip(0, 0, 639, 479);
    obj_transform camera;
    const double start = platform::seconds_now();
    for (auto _ : state) {
        contact_list_invalidate();
        hud_draw(camera, &regions[0]);
    }
    const double frame = (platform::seconds_now() - start) / double(state.iterations());
    const double per = 1.0 / double(state.iterations());
    const double array_frame = line_vertex_array_seconds(size_t(double(device.primitives) * per * 2) + 1);
    state.counters["contacts"] = contact_count;
    state.counters["draw_calls"] = double(device.draws) * per;
    state.counters["ratio_to_array"] = array_frame > 0 ? frame / array_frame : 0;
    g2d_kinds_reset();
    gfx = saved;
}
BENCHMARK(BM_HudFrameWith250Contacts)->Unit(benchmark::kMicrosecond);

}  // namespace
