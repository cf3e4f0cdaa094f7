// Saving and loading a player profile: a new game on the demo carrier with a
// 64 KiB save game and a player log, written to "save\player0.sgd" and read
// back from disk, each beside a system tool on the same file in the same run
// (`cp` of the saved file for the save, `md5sum` of it for the load).
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "bench/profile_fixture.h"

namespace {

namespace fs = std::filesystem;
using qvbench_profile::profile_fixture;
using qvbench_profile::run_tool;
using qvbench_profile::seconds_since;
using steady = std::chrono::steady_clock;

// Runs `ours` once per iteration and then the system tool on the saved file,
// reporting the tool's time and the ratio under `tool`'s name.
template <typename Ours>
void versus_tool(benchmark::State& state, profile_fixture& f, const char* tool, const char* script, Ours ours_once) {
    const fs::path saved = f.folder / "save" / "player0.sgd", copy = f.folder / "copy.sgd";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = steady::now();
        if (!ours_once()) {
            state.SkipWithError("the game's path failed");
            break;
        }
        ours += seconds_since(start);
        start = steady::now();
        if (run_tool(script, saved, copy) != 0) {
            state.SkipWithError("the tool failed");
            break;
        }
        theirs += seconds_since(start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(saved)));
    if (ours > 0 && theirs > 0) {
        state.counters[std::string(tool) + "_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
        state.counters[std::string("speed_vs_") + tool] = theirs / ours;
    }
}

void BM_SaveProfile(benchmark::State& state) {
    profile_fixture f;
    if (!f.ready() || f.state->save_game(0) != 0) {
        state.SkipWithError("the demo tables did not load");
        return;
    }
    versus_tool(state, f, "cp", "exec cp \"$1\" \"$2\"", [&] { return f.state->save_game(0) == 0; });
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond);

void BM_LoadProfile(benchmark::State& state) {
    profile_fixture f;
    if (!f.ready() || f.state->save_game(0) != 0) {
        state.SkipWithError("no profile to load");
        return;
    }
    versus_tool(state, f, "md5sum", "exec md5sum \"$1\" >/dev/null", [&] { return f.state->load_game(0) == 0; });
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond);

}  // namespace
