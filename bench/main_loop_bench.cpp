// An empty world tick and an idle dedicated-server frame (without its wait
// for the next tick), against std::sort of 1,000 ints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "core/core.h"
#include "game/game.h"

namespace {

void BM_world_tick_empty(benchmark::State& state) {
    main_loop_reset();
    for (auto _ : state) world_tick();
}
BENCHMARK(BM_world_tick_empty);

void BM_idle_server_frame(benchmark::State& state) {
    // The server frame writes its log in the current folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qvbench-server-frame";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    main_loop_reset();
    // The dedicated server's headless window, as "-s -console" gives it.
    parse_command_line(qvrnmp_command_line, "-s -console");
    if (create_main_window(1) != 0) {
        state.SkipWithError("no headless window");
        return;
    }
    mp_host_hooks = main_loop_mp_hooks();
    mp_host_hooks.ms_to_next_tick = [] { return 0; };  // measure the work, not the wait
    main_loop_enter();
    for (auto _ : state) benchmark::DoNotOptimize(main_loop_frame());
    main_loop_reset();
}
BENCHMARK(BM_idle_server_frame);

void BM_reference_sort_1000(benchmark::State& state) {
    std::vector<int> source(1000);
    std::mt19937 random(7);
    for (int& v : source) v = int(random());
    for (auto _ : state) {
        std::vector<int> v = source;
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_reference_sort_1000);

}  // namespace
