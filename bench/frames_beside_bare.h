#pragma once
// The GL benchmarks' measure: the device's frames and a bare OpenGL loop's
// taken in turn on contexts of their own, so the machine's load weighs on
// both alike, and their medians compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/platform.h"

namespace qvbench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The device's frames and the bare loop's taken in blocks of eight; the
// first frame after each change of context is not counted (Mesa revalidates
// the context's state then). The iteration's time is the device's frame;
// the counters are the medians and their ratio. `Bare` is any loop whose
// frame() makes its own context current and returns its seconds.
template <class Frame, class Bare>
void frames_beside_bare(benchmark::State& state, Frame device_frame, Bare& bare,
                        const gpu::current_gl_context& device_context, const char* counter) {
    constexpr int kBlock = 8;
    std::vector<double> ours, theirs;
    auto bare_block = [&] {
        bare.frame();
        for (int k = 0; k < kBlock; ++k) theirs.push_back(bare.frame());
        device_context.restore();
        device_frame();
    };
    bare_block();
    int inBlock = 0;
    for (auto _ : state) {
        if (inBlock == kBlock) {
            bare_block();
            inBlock = 0;
        }
        const double start = platform::seconds_now();
        device_frame();
        const double seconds = platform::seconds_now() - start;
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        ++inBlock;
    }
    const double mine = median(ours), bare_median = median(theirs);
    state.counters[counter] = mine * 1000;
    state.counters["bare_sprites_ms"] = bare_median * 1000;
    state.counters["ratio_to_bare_sprites"] = bare_median > 0 ? mine / bare_median : 0;
}

}  // namespace qvbench
