// A region's object lists as the world tick uses them: linking and unlinking
// objects (unlinking forgets each one in every loaded region), the purge of
// 100 dead fragments, and forget_dynamic alone, with 16 to 1,024 objects per
// region and 1 to 4 loaded regions, the debug log closed. The reference is
// the same count of pushes and erases on a std::forward_list in the same run.
#include <benchmark/benchmark.h>

#include <forward_list>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

struct loaded_world {
    std::vector<object_group*> groups;

    explicit loaded_world(int region_total) {
        std::vector<connect_region_desc> list(size_t(region_total) + 1);
        for (int i = 0; i < region_total; ++i) list[size_t(i)].names = {"R" + std::to_string(i), "", "", "", ""};
        list.back().names = {"nulspace", "", "", "", ""};
        connect_read(*connect_file_bytes(list), "connect.dat");
        objdef_table.assign(2, objdef{});
        objdef_count = 2;
        for (int i = 0; i < region_total; ++i) {
            object_group* g = group_create("R.3DC");
            group_link(g);
            regions[i].group = g->handle;
            regions[i].loaded = 1;
            loaded_regions_append(&regions[i]);
        }
    }
    ~loaded_world() {
        region_unload_all();
        while (group_flush_one()) {
        }
        connect_free();
        object_handles_reset();
    }
    static dynamic* make() {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        d->owner_slot = -1;
        d->objdef = objdef_handle(1);
        return d;
    }
    // Every loaded region holds `count` objects.
    void populate(int region_total, int count) {
        for (int r = 0; r < region_total; ++r) {
            for (int i = 0; i < count; ++i) regions[r].add_dynamic(make(), nullptr);
        }
    }
};

void args(benchmark::internal::Benchmark* b) {
    for (int count : {16, 128, 1024}) {
        for (int loaded : {1, 4}) b->Args({count, loaded});
    }
}

void BM_AddRemove(benchmark::State& state) {
    int count = int(state.range(0)), loaded = int(state.range(1));
    loaded_world world(loaded);
    world.populate(loaded, count - 1);
    for (auto _ : state) {
        dynamic* d = loaded_world::make();
        regions[0].add_dynamic(d, nullptr);
        regions[0].remove_dynamic(d, true);
        delete d;
    }
}
BENCHMARK(BM_AddRemove)->Apply(args);

void BM_ForgetDynamic(benchmark::State& state) {
    int count = int(state.range(0)), loaded = int(state.range(1));
    loaded_world world(loaded);
    world.populate(loaded, count);
    dynamic* d = dynamic_resolve(regions[0].objects);
    for (auto _ : state) forget_dynamic(d, true);
}
BENCHMARK(BM_ForgetDynamic)->Apply(args);

void BM_PurgeHundredFragments(benchmark::State& state) {
    int count = int(state.range(0)), loaded = int(state.range(1));
    loaded_world world(loaded);
    world.populate(loaded, count);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 100; ++i) {
            dynamic* fragment = loaded_world::make();
            fragment->lifetime = -1;
            regions[0].add_dynamic(fragment, nullptr);
        }
        state.ResumeTiming();
        regions[0].purge_dead(true);
    }
}
BENCHMARK(BM_PurgeHundredFragments)->Apply(args);

// The reference: a singly linked list of the same length, one push and one
// erase after a linear search, as the region list does.
void BM_ReferenceForwardList(benchmark::State& state) {
    int count = int(state.range(0));
    std::forward_list<int> list;
    for (int i = 0; i < count - 1; ++i) list.push_front(i);
    for (auto _ : state) {
        list.push_front(-1);
        list.remove(-1);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ReferenceForwardList)->Apply(args);

}  // namespace
