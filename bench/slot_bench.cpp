// Storing and restoring a profile slot: a new game on the demo carrier with a
// 2 MB save game and a player log, stored into "save\player0.sg0" and
// restored from it (player object, player.log and player.sav replaced), each
// beside `cp` of the same slot file in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/profile_fixture.h"
#include "core/core.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "player/player.h"

namespace {

namespace fs = std::filesystem;
using qvbench_profile::profile_fixture;
using qvbench_profile::run_tool;
using qvbench_profile::seconds_since;
using steady = std::chrono::steady_clock;

constexpr size_t slot_save_game_bytes = 2 << 20;
const std::string slot_log = [] {
    std::string log;
    for (int i = 0; i < 100; ++i) log.append("    12:00 - System").push_back('\0');
    return log;
}();

// The fixture's player handed to `gamer`, which the restore replaces and
// deletes; the last one is deleted here.
struct slot_fixture {
    profile_fixture f{slot_save_game_bytes};
    slot_fixture() {
        config_static_build();
        config.setPlayerProfile(0);
        gamer = f.state.release();
    }
    ~slot_fixture() {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        config_static_tear_down();
    }
    fs::path slot() const { return f.folder / "save" / "player0.sg0"; }
    // The log as it was, so that every store copies the same entries.
    void reset_log() const { std::ofstream(f.folder / "save" / "player.log", std::ios::binary | std::ios::trunc) << slot_log; }
};

// `ours` once per iteration, then `cp` of the slot file; the ratio is cp's
// time over ours.
template <typename Ours>
void slot_versus_cp(benchmark::State& state, slot_fixture& s, Ours ours_once) {
    const fs::path copy = s.f.folder / "copy.sg0";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset_log();
        state.ResumeTiming();
        auto start = steady::now();
        if (!ours_once()) {
            state.SkipWithError("the game's path failed");
            break;
        }
        ours += seconds_since(start);
        start = steady::now();
        if (run_tool("exec cp \"$1\" \"$2\"", s.slot(), copy) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        theirs += seconds_since(start);
    }
    if (fs::exists(s.slot())) state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(s.slot())));
    if (ours > 0 && theirs > 0) {
        state.counters["cp_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
        state.counters["speed_vs_cp"] = theirs / ours;
    }
}

void BM_StoreSlot(benchmark::State& state) {
    slot_fixture s;
    if (!s.f.ready()) {
        state.SkipWithError("the demo tables did not load");
        return;
    }
    slot_versus_cp(state, s, [&] {
        roster_store_slot(0, "BENCH");
        return fs::exists(s.slot());
    });
}
BENCHMARK(BM_StoreSlot)->Unit(benchmark::kMillisecond);

void BM_RestoreSlot(benchmark::State& state) {
    slot_fixture s;
    s.reset_log();
    roster_store_slot(0, "BENCH");
    if (!s.f.ready() || !fs::exists(s.slot())) {
        state.SkipWithError("no slot to restore");
        return;
    }
    slot_versus_cp(state, s, [&] {
        roster_profile_changed = false;
        roster_restore_slot(0);
        return roster_profile_changed && fs::file_size(s.f.folder / "save" / "player.sav") == slot_save_game_bytes;
    });
}
BENCHMARK(BM_RestoreSlot)->Unit(benchmark::kMillisecond);

}  // namespace
