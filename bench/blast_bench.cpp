// A station's blast in a busy region: the station throws its 100 fragments
// into the shot list of a region of 2,000 craft, one region tick of 100 ms
// moves everything, and the fragments, expired, are purged; the reference in
// the same run is the same tick of the same region without the blast.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "one_region.h"
#include "world/world.h"

namespace {

constexpr int blast_bench_objects = 2000;

struct blast_world {
    qvbench::one_region region;
    dynamic* station = nullptr;

    blast_world() {
        // Definition 0 the craft, 1 the station, 2..8 the fragments FRAG0..FRAG6.
        objdef_table.assign(9, objdef{});
        objdef_table[0].class_type = 22;
        objdef_table[1].class_type = 26;
        class_table.clear();
        class_table.resize(9);
        for (int i = 2; i < 9; ++i) {
            objdef_table[size_t(i)].lifetime_ms = 3000;
            const std::string name = "FRAG" + std::to_string(i - 2);
            class_table[size_t(i)].name = std::make_unique<char[]>(name.size() + 1);
            std::memcpy(class_table[size_t(i)].name.get(), name.c_str(), name.size() + 1);
            class_table[size_t(i)].object_type = int16_t(i);
        }
        objdef_count = 9;
        blast_classes_reset();
        std::mt19937 random(1);
        std::uniform_real_distribution<double> spread(-20000.0, 20000.0);
        for (int i = 1; i < blast_bench_objects; ++i)
            qvbench::add_ai_craft(vec3d(spread(random), spread(random), spread(random)));
        station = qvbench::add_ai_craft(vec3d(0, 0, 0));
        station->objdef = station->core_def = objdef_handle(1);
        station->radius = 300;
    }
    ~blast_world() {
        class_table.clear();
        blast_classes_reset();
    }
};

void BM_RegionTickWithStationBlast(benchmark::State& state) {
    blast_world world;
    crt::srand(1);
    int64_t fragments = 0;
    for (auto _ : state) {
        create_blast(*world.station);
        region_update_dynamics(100, regions[0], false);
        for (object_head* h = static_cast<object_head*>(head_resolve(regions[0].shots)); h;
             h = static_cast<object_head*>(head_resolve(h->next))) {
            static_cast<object_core*>(h)->lifetime = -1;
            ++fragments;
        }
        regions[0].purge_dead(false);
    }
    state.counters["fragments"] = double(fragments) / double(state.iterations());
    state.counters["objects"] = double(regions[0].dynamic_count);
}
BENCHMARK(BM_RegionTickWithStationBlast)->Unit(benchmark::kMillisecond);

void BM_ReferenceRegionTick(benchmark::State& state) {
    blast_world world;
    crt::srand(1);
    for (auto _ : state) {
        region_update_dynamics(100, regions[0], false);
        regions[0].purge_dead(false);
    }
    state.counters["objects"] = double(regions[0].dynamic_count);
}
BENCHMARK(BM_ReferenceRegionTick)->Unit(benchmark::kMillisecond);

}  // namespace
