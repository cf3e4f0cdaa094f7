// The markets' minute step: every game minute each of the chart's markets
// drifts (two random draws each). 200 places, against the bare draws alone
// (crt::rand twice per market) from the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"

namespace {

void set_up_places(int count) {
    item_table.assign(item_row_count, item_entry{});
    for (int i = 0; i < item_row_count; ++i) {
        item_table[i].price = 10 + i;
        item_table[i].maximum_inventory_ = 300;
        std::memcpy(item_table[i].item_type, "SP", 3);
    }
    nav_points.clear();
    for (int i = 0; i < count; ++i) {
        nav_point p{};
        p.name = "PLACE " + std::to_string(i);
        std::strcpy(p.origin_code_, i % 2 ? "SP" : "WP");
        p.market_level = static_cast<uint8_t>(i % 5);
        p.allows_special_goods_ = static_cast<uint8_t>(i % 2);
        p.market_size_ = static_cast<uint8_t>(i % 7);
        nav_points.push_back(p);
    }
    crt::srand(51);
    markets::set_up();
}

void BM_MarketsDriftAll(benchmark::State& state) {
    set_up_places(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        markets::drift_all(1);
        benchmark::DoNotOptimize(markets::at(0)->level);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    markets::release();
}
BENCHMARK(BM_MarketsDriftAll)->Arg(200);

// Reference: the two draws per market alone.
void BM_RandomDrawsAlone(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < state.range(0); ++i) sum += crt::rand() + crt::rand();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RandomDrawsAlone)->Arg(200);

// Set-up draws for all 461 items of every market (gamedata_load, market load).
void BM_MarketsSetUp(benchmark::State& state) {
    set_up_places(static_cast<int>(state.range(0)));
    for (auto _ : state) markets::set_up();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    markets::release();
}
BENCHMARK(BM_MarketsSetUp)->Arg(200);

}  // namespace
