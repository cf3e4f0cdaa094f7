// Start-up on the demo data, from process start to "init() completed" in
// the program log: the dedicated server, and the single-player program in a
// window (`qvrn -w1`, on SDL's offscreen video and Mesa's software GL unless
// SDL_VIDEODRIVER says otherwise), against starting and ending /bin/true;
// the single-player program also against a bare OpenGL window's start.
// Each start is timed on its own and a /bin/true run follows it, untimed, so
// the counters give the medians of both from the same minutes (median_ms,
// true_median_ms): the goal for qvrn is a median of 0.5 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// The build folder: this program lives in build/.../bench/.
fs::path build_folder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// The demo working folder, built once by the data builder from data/ and
// removed at exit.
struct demo_data {
    fs::path dir;
    demo_data() {
        fs::path folder = fs::temp_directory_path() / ("qvbench-startup-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        fs::path source = fs::path(QV_BENCH_SOURCE_DIR) / "data";
        platform::process p = platform::start_process(
            {(build_folder() / "tools/databuild/qvdatabuild").string(), source.string(), folder.string()});
        if (p.valid() && platform::wait_process(p) == 0) dir = folder;
        else fs::remove_all(folder);
    }
    ~demo_data() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

const fs::path& demo_folder() {
    static demo_data data;
    return data.dir;
}

using steady = std::chrono::steady_clock;

double ms_since(steady::time_point start) {
    return std::chrono::duration<double, std::milli>(steady::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The peer of one start: /bin/true started and waited for, in milliseconds.
double true_run_ms() {
    const steady::time_point start = steady::now();
    platform::wait_process(platform::start_process({"/bin/true"}));
    return ms_since(start);
}

// The medians of the starts and of their /bin/true peers.
void report_medians(benchmark::State& state, const std::vector<double>& starts, const std::vector<double>& trues) {
    state.counters["median_ms"] = median(starts);
    state.counters["true_median_ms"] = median(trues);
}

bool log_says_ready(const fs::path& log) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("init() completed\n") != std::string::npos;
}

void BM_server_startup_to_init_completed(benchmark::State& state) {
    const fs::path& dir = demo_folder();
    if (dir.empty()) {
        state.SkipWithError("the demo data could not be built");
        return;
    }
    fs::current_path(dir);
    std::string program = (build_folder() / "programs/qvrnmp").string();
    std::vector<double> starts, trues;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(dir / "qvsdebug.log");
        state.ResumeTiming();
        const steady::time_point start = steady::now();
        platform::process p = platform::start_process({program, "-s", "-console", "-l2"});
        while (!log_says_ready(dir / "qvsdebug.log")) platform::sleep_ms(1);
        starts.push_back(ms_since(start));
        state.PauseTiming();
        platform::request_quit(p);
        platform::wait_process(p);
        trues.push_back(true_run_ms());
        state.ResumeTiming();
    }
    report_medians(state, starts, trues);
}
BENCHMARK(BM_server_startup_to_init_completed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare window's start: the platform layer's window and OpenGL context,
// one frame, then its line in `log`; in milliseconds, or -1 when it failed.
double bare_window_ms(const fs::path& log) {
    fs::remove(log);
    const steady::time_point start = steady::now();
    platform::process p = platform::start_process({(build_folder() / "bench/bare_window").string(), log.string()});
    if (!p.valid()) return -1;
    while (!log_says_ready(log)) {
        if (ms_since(start) > 60000) {
            platform::request_quit(p);
            platform::wait_process(p);
            return -1;
        }
        platform::sleep_ms(1);
    }
    const double ms = ms_since(start);
    return platform::wait_process(p) == 0 ? ms : -1;
}

// The single-player program: its window, the GL device, the shaders, the
// fonts and the data, until init() completes (goal: 0.5 s, the median).
// After each start, untimed, a bare window's start (bare_window_median_ms):
// what the loader, the window and the driver cost alone in the same minutes;
// ours_ms is the difference of the two medians.
void BM_qvrn_startup_to_init_completed(benchmark::State& state) {
    const fs::path& dir = demo_folder();
    if (dir.empty()) {
        state.SkipWithError("the demo data could not be built");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    fs::current_path(dir);
    std::string program = (build_folder() / "programs/qvrn").string();
    std::vector<double> starts, trues, bares;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(dir / "qvdebug.log");
        state.ResumeTiming();
        const steady::time_point start = steady::now();
        platform::process p = platform::start_process({program, "-w1", "-d1", "-x"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!log_says_ready(dir / "qvdebug.log")) {
            if (std::chrono::steady_clock::now() > deadline) {
                platform::request_quit(p);
                platform::wait_process(p);
                state.SkipWithError("qvrn did not complete init() within a minute");
                return;
            }
            platform::sleep_ms(1);
        }
        starts.push_back(ms_since(start));
        state.PauseTiming();
        platform::request_quit(p);
        platform::wait_process(p);
        trues.push_back(true_run_ms());
        const double bare = bare_window_ms(dir / "bare_window.log");
        if (bare < 0) {
            state.SkipWithError("the bare window could not be opened");
            return;
        }
        bares.push_back(bare);
        state.ResumeTiming();
    }
    report_medians(state, starts, trues);
    state.counters["bare_window_median_ms"] = median(bares);
    state.counters["ours_ms"] = median(starts) - median(bares);
}
BENCHMARK(BM_qvrn_startup_to_init_completed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Reference: a process that does nothing, started and waited for.
void BM_reference_true(benchmark::State& state) {
    for (auto _ : state) platform::wait_process(platform::start_process({"/bin/true"}));
}
BENCHMARK(BM_reference_true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
