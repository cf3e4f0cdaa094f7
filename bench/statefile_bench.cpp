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

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo tables in a scratch folder and a new game over them.
struct profile_fixture {
    fs::path folder = fs::temp_directory_path() / ("qv-statefile-bench-" + std::to_string(std::random_device{}()));
    std::unique_ptr<GAMER_CLASS> state;

    profile_fixture() {
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "save");
        for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI",
                                 "LBASES.INI", "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI", "ASSETS.INI"}) {
            std::string lower = name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            std::ofstream(folder / "data" / lower, std::ios::binary)
                << digest_signed_image(read_all(std::string(QV_BENCH_SOURCE_DIR "/data/tables/") + name));
        }
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", folder.string());
        gamedata_set = resfs_open("reslib1a");
        assets_load(gamedata_set);
        game_folder = folder.string();
        state = std::make_unique<GAMER_CLASS>();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        state->new_game(0);
        std::ofstream(folder / "save" / "player.sav", std::ios::binary) << std::string(64 << 10, 's');
        for (int day = 0; day < 100; ++day) state->log_event("System: ", "Save Game Profile 0");
    }
    ~profile_fixture() {
        gamer = nullptr;
        state.reset();
        gamedata_free();
        resfs_static_tear_down();
        game_folder.clear();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    bool ready() const { return gamedata_set != 0; }
};

int run_tool(const char* script, const fs::path& a, const fs::path& b) {
    return platform::wait_process(platform::start_process({"sh", "-c", script, "sh", a.string(), b.string()}));
}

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
