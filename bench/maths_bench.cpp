// Costs of the shared maths on the per-object, per-frame path: binary-angle
// sine and cosine, the saturating multiply-divide, and the radix sorter that
// orders the terrain's tree billboards every frame, beside std::sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "core/core.h"

namespace {

// Angles spread over every quadrant and the small-angle ranges.
void BM_SinCosBam(benchmark::State& state) {
    sine_table_build();
    uint32_t angle = 0;
    for (auto _ : state) {
        int c, s;
        sincos_bam(c, s, angle);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(s);
        angle += 0x9e3779b9u;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SinCosBam);

void BM_MuldivSat(benchmark::State& state) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> value(-100000, 100000), divisor(1, 20000);
    struct triple {
        int a, b, c;
    };
    std::vector<triple> inputs(1024);
    for (triple& t : inputs) t = {value(rng), value(rng), divisor(rng)};
    size_t i = 0;
    for (auto _ : state) {
        const triple& t = inputs[i++ & 1023];
        benchmark::DoNotOptimize(muldiv_sat(t.a, t.b, t.c));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MuldivSat);

std::vector<float> shuffled_keys(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> distance(-5000.0f, 20000.0f);
    std::vector<float> keys(n);
    for (float& k : keys) k = distance(rng);
    return keys;
}

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start) {
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

// The radix sort and std::sort on the same shuffled data, timed side by side.
// Two key sets alternate so that every radix sort is a full one (the same set
// twice would be recognised as already in order). std::sort is timed on the
// values themselves and on an index list (the radix sorter's own result);
// copying the input back is not timed. The reported time is the radix sort's;
// the counters give both and their ratios (above 1: the radix sort is faster).
void BM_RadixVsStdSort(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const std::vector<float> sets[2] = {shuffled_keys(n, 1), shuffled_keys(n, 2)};
    std::vector<float> values(n);
    std::vector<uint32_t> indices(n);
    radix_sorter sorter;
    double radix_s = 0, std_values_s = 0, std_indices_s = 0;
    int flip = 0;
    for (auto _ : state) {
        const std::vector<float>& keys = sets[flip];
        flip ^= 1;

        auto start = bench_clock::now();
        sorter.sort(keys.data(), uint32_t(n));
        double radix = seconds_since(start);
        benchmark::DoNotOptimize(sorter.ranks());

        values = keys;
        start = bench_clock::now();
        std::sort(values.begin(), values.end());
        std_values_s += seconds_since(start);
        benchmark::DoNotOptimize(values.data());

        std::iota(indices.begin(), indices.end(), 0u);
        start = bench_clock::now();
        std::sort(indices.begin(), indices.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        std_indices_s += seconds_since(start);
        benchmark::DoNotOptimize(indices.data());

        radix_s += radix;
        state.SetIterationTime(radix);
    }
    const double runs = double(state.iterations());
    state.counters["radix_ms"] = radix_s * 1e3 / runs;
    state.counters["std_sort_ms"] = std_values_s * 1e3 / runs;
    state.counters["std_sort_idx_ms"] = std_indices_s * 1e3 / runs;
    state.counters["std_sort/radix"] = std_values_s / radix_s;
    state.counters["std_sort_idx/radix"] = std_indices_s / radix_s;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_RadixVsStdSort)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame-after-frame case: the previous ranks still hold and one walk
// decides it.
void BM_RadixSortCoherent(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<float> keys = shuffled_keys(n, 3);
    radix_sorter sorter;
    sorter.sort(keys.data(), uint32_t(n));
    for (auto _ : state) benchmark::DoNotOptimize(sorter.sort(keys.data(), uint32_t(n)).ranks());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_RadixSortCoherent)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
