// The placement of a planet's scene objects: a scene of 256 single objects
// made into objects of the surface (tags made, objects set up, placed and
// listed), beside as many bare object set-ups (set up and listed) in the
// same run; then the same 256 placements again, every object found through
// its TI tag. Counters: microseconds per pass and `vs_bare`, the placement
// over the bare set-ups.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/one_region.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

constexpr int items = 256;

// Sets up the region, class and planet tables that a placement needs. These are globals, so one
// instance at a time should live. Each pass calls fill(), then place(); clear() empties the region
// again.
struct placement_world {
    qvbench::one_region world_region;
    ded2ObjectDef hut;

    placement_world() {
        objdef_table.assign(2, objdef{});
        for (objdef& d : objdef_table) d.turret_count = d.tube_count = d.bay_count = d.mount_count = 0;
        objdef_count = 2;
        // Entry 0 is a filler, so HUT sits at index 1, the index the bare set-ups pass to init.
        object_class_list = {{"UNUSED.3D", "", 0}, {"HUT.3D", "", 0}};
        const std::vector<class_desc> classes = {{"HUT", 101, 1}};
        class_read(*class_file_bytes(classes), "objclass.dat");
        object_group* g = group_create("HUT.3D");
        g->radius = 10;
        group_link(g);
        ded2FreeAllDefinitions();
        ded2ParseTypesAndDefs("", "[planet]\nname Bench\nsize 4\n[region] 0 0 3 3 a b c\n[mzone] z 1 1\n[endplanet]\n");
        ded2CurrentPlanet = ded2FindPlanet("Bench");
        std::strcpy(hut.name, "HUT");
    }
    ~placement_world() {
        // The objects go first, while the class and planet tables they were made from still exist.
        clear();
        ded2FreeAllDefinitions();
        class_table.clear();
        object_class_list.clear();
    }
    // A copy's destructor would empty the global tables under the original, and the placements
    // hold the address of this instance's hut.
    placement_world(const placement_world&) = delete;
    placement_world& operator=(const placement_world&) = delete;

    // Writes a 16 by 16 grid at a spacing of 400: item 17 lands at x = z = 205200, item 255 at
    // 210800. Keys and positions are the same on every call, so a second place() meets the objects
    // of the first.
    void fill() {
        for (int i = 0; i < items; ++i) {
            ded2Placement& p = ded2Placements[i];
            p = {};
            p.def = &hut;
            p.x = 204800 + 400.0 * (i % 16);
            p.z = 204800 + 400.0 * (i / 16);
            p.y = 10;
            p.rotation[1] = float(i);
            p.key = i;
            p.region = ded2CurrentPlanet->regions;
        }
        ded2PlacementCount = items;
    }
    void place() {
        planet_link.place_from_engine_table = true;
        planet_place_objects(&regions[0], 0, 0);
    }
    static void clear() {
        ::region& r = regions[0];
        // The list head is read anew each turn because removal changes it. An object leaves the
        // region before it is released and deleted.
        while (dynamic* d = dynamic_resolve(r.objects)) {
            r.remove_dynamic(d, true);
            d->release(false);
            delete d;
        }
        while (ti_tag* t = ti_tag_from_handle(r.ti_tags)) r.remove_ti_tag(t);
    }
};

void BM_PlaceASceneOf256BesideBareSetUps(benchmark::State& state) {
    placement_world world;
    using steady = std::chrono::steady_clock;
    double placing = 0, bare = 0;
    for (auto _ : state) {
        world.fill();
        const auto start = steady::now();
        world.place();
        const auto middle = steady::now();
        // Empties the region so that the bare set-ups start from no objects, as the placement did.
        // Filling and clearing stay outside both timed spans, though the library's own time
        // includes them.
        placement_world::clear();
        const auto bare_start = steady::now();
        for (int i = 0; i < items; ++i) {
            auto* d = new dynamic;
            d->init(&regions[0], 1, nullptr, false, false);
            d->set_position(vec3d(i, 0, 0));
            // The region's list now holds the object; the clear() below deletes it.
            regions[0].add_dynamic(d, nullptr);
        }
        const auto end = steady::now();
        placement_world::clear();
        placing += std::chrono::duration<double>(middle - start).count();
        bare += std::chrono::duration<double>(end - bare_start).count();
    }
    const double n = double(state.iterations());
    state.counters["place_us"] = n > 0 ? placing * 1e6 / n : 0;
    state.counters["bare_us"] = n > 0 ? bare * 1e6 / n : 0;
    state.counters["vs_bare"] = bare > 0 ? placing / bare : 0;
}
BENCHMARK(BM_PlaceASceneOf256BesideBareSetUps)->Unit(benchmark::kMillisecond);

void BM_PlaceTheSceneAgainFindingEveryObjectByItsTag(benchmark::State& state) {
    placement_world world;
    world.fill();
    // This untimed pass makes the objects and tags. Nothing is cleared inside the loop, so each
    // round finds them; its time includes rewriting the table in fill().
    world.place();
    for (auto _ : state) {
        world.fill();
        world.place();
        benchmark::DoNotOptimize(regions[0].objects);
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_PlaceTheSceneAgainFindingEveryObjectByItsTag)->Unit(benchmark::kMicrosecond);

}  // namespace
