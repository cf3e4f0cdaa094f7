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

namespace {

dynamic* player = nullptr;

// Class 0 a space craft, class 1 a ground object.
struct radar_world {
    qvbench::one_region region;
    radar_world() {
        objdef_table.assign(2, objdef{});
        objdef_table[0].class_type = 22;
        objdef_table[1].class_type = 14;
        objdef_count = 2;
        object_class_list = {{"SHIP.3D", "SHIP", 0x1020}, {"TANK.3D", "TANK", 0x410}};
        craft_records_static_build();
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        craft_record& c = *craft_record_at(0);
        c.flags = object_placed | object_is_dynamic;
        c.region = region_handle(0);
        c.slot_state = slot_in_space;
        c.radar_mode = 2;
        c.radar_mask = 0x63FD | 0x1000;
        for (uint8_t& t : c.display_toggles) t = 1;
        c.transform.set_axis(0, 0, 0, 1);
        c.transform.set_axis(1, 1, 0, 0);
        c.transform.set_axis(2, 0, 1, 0);
        player = &c;
        dynamics_import.player_craft = [] { return player; };
        radar_install();
    }
    ~radar_world() {
        radar_uninstall();
        dynamics_import.player_craft = nullptr;
        player = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        object_class_list.clear();
    }
    // An identified object of the class ahead of the player, spread out.
    static dynamic* add(int class_index, int i) {
        dynamic* d = qvbench::add_ai_craft({double(i % 50) * 40 - 1000, double(i / 50 % 50) * 30 - 750, 3000.0 + i});
        d->objdef = d->core_def = objdef_handle(class_index);
        d->class_index = int16_t(class_index);
        d->identification = 0x7fffff;
        d->race = 3;
        return d;
    }
};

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
