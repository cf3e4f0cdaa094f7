#pragma once
// A new game on the demo carrier over the demo tables in a scratch folder,
// with a save game of the given size and a player log: the fixture of the
// benchmarks of the player-state file and its slots.
#include <chrono>
#include <cctype>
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

namespace qvbench_profile {


namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

inline double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

inline std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo tables in a scratch folder and a new game over them.
struct profile_fixture {
    fs::path folder = fs::temp_directory_path() / ("qv-profile-bench-" + std::to_string(std::random_device{}()));
    std::unique_ptr<GAMER_CLASS> state;

    explicit profile_fixture(size_t save_bytes = 64 << 10) {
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
        std::ofstream(folder / "save" / "player.sav", std::ios::binary) << std::string(save_bytes, 's');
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

inline int run_tool(const char* script, const fs::path& a, const fs::path& b) {
    return platform::wait_process(platform::start_process({"sh", "-c", script, "sh", a.string(), b.string()}));
}

}  // namespace qvbench_profile
