// The category list of the target menus over regions of 2,000 and 5,000
// objects (a twentieth of them space craft the space radar lists, the rest
// ground objects it rejects): the contact list built again, each contact
// tested against the category and one row made per listed object. The
// reference, in the same run: a plain walk of the region's object list with
// the same category test and no contact list, rows or menu.
#include <benchmark/benchmark.h>

#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "memory_gfx.h"
#include "one_region.h"
#include "radar_world.h"

namespace {

using qvbench::radar_world;

// The neutral craft are listed under Other.
constexpr int bench_category = 11;

void fill(int count) {
    for (int i = 0; i < count; ++i) radar_world::add(i % 20 == 0 ? 0 : 1, i);
}

void BM_ObjectClassTargets(benchmark::State& state) {
    radar_world world;
    fill(int(state.range(0)));
    MemoryGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    g2d_set_clip(0, 0, 639, 479);
    menu_region = &regions[0];
    menu_order_code = 13;
    menu_target_category = bench_category;
    int rows = 0;
    for (auto _ : state) {
        contact_list_invalidate();
        popup_menu* m = menu_object_class_targets(nullptr, 0);
        rows = m ? m->count - 1 : 0;
        popup_menus_reset();
    }
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    gfx = saved;
}
BENCHMARK(BM_ObjectClassTargets)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PlainRegionScan(benchmark::State& state) {
    radar_world world;
    fill(int(state.range(0)));
    menu_order_code = 13;
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (dynamic* d = dynamic_resolve(regions[0].objects); d; d = dynamic_resolve(d->next))
            if (menu_target_category_matches(d, radar_contact_color(d, 0), bench_category, 13)) ++matched;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = matched;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainRegionScan)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
