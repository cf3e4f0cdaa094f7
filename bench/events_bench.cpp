// 2,500, 10,000 and 40,000 events posted at random times and fired, in the
// minute queue (user events) and the timed queue (Set Sound, played once
// each with the sound off), against the same times through a
// std::multimap.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "dynamics/dynamics.h"

namespace {

std::vector<int32_t> random_times(int event_total) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> pick(0, 100000);
    std::vector<int32_t> times(static_cast<size_t>(event_total));
    for (int32_t& t : times) t = pick(random);
    return times;
}

void BM_minute_queue_post_and_fire(benchmark::State& state) {
    const int event_total = int(state.range(0));
    const std::vector<int32_t> times = random_times(event_total);
    for (auto _ : state) {
        for (int32_t t : times) event_post(event_one_off, nullptr, t, minute_event_queue, 0, 1, 0);
        benchmark::DoNotOptimize(events_fire_due(minute_event_queue, 100000));
    }
    state.SetItemsProcessed(state.iterations() * event_total);
}
BENCHMARK(BM_minute_queue_post_and_fire)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_timed_queue_post_and_fire(benchmark::State& state) {
    const int event_total = int(state.range(0));
    const std::vector<int32_t> times = random_times(event_total);
    for (auto _ : state) {
        for (int32_t t : times) event_post_sound("hum.wav", t, timed_event_queue, 1, 100, 50, 0);
        benchmark::DoNotOptimize(events_fire_due(timed_event_queue, 100000));
    }
    state.SetItemsProcessed(state.iterations() * event_total);
}
BENCHMARK(BM_timed_queue_post_and_fire)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The earlier form: a queue without a time index (not one of the world's
// two) is walked on every insertion.
void BM_reference_walked_queue(benchmark::State& state) {
    const int event_total = int(state.range(0));
    const std::vector<int32_t> times = random_times(event_total);
    event* queue = nullptr;
    for (auto _ : state) {
        for (int32_t t : times) event_post(event_one_off, nullptr, t, queue, 0, 1, 0);
        benchmark::DoNotOptimize(events_fire_due(queue, 100000));
    }
    state.SetItemsProcessed(state.iterations() * event_total);
}
BENCHMARK(BM_reference_walked_queue)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The reference: the same times into an ordered multimap, then taken in order.
void BM_reference_multimap(benchmark::State& state) {
    const int event_total = int(state.range(0));
    const std::vector<int32_t> times = random_times(event_total);
    for (auto _ : state) {
        std::multimap<int32_t, int> queue;
        for (int32_t t : times) queue.emplace(t, 1);
        int fired = 0;
        while (!queue.empty() && queue.begin()->first <= 100000) {
            fired += queue.begin()->second;
            queue.erase(queue.begin());
        }
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * event_total);
}
BENCHMARK(BM_reference_multimap)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
