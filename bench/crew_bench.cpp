// One game minute of crew work on a new game's crew of the demo carrier:
// every person's update, then a movement step each, as the minute elapse
// runs them; and the whole five-call minute elapse. The tables are read from a resource-set folder written from the
// demo data, as start-up reads them. Reference from the same run: the random
// draws of a minute alone (six per person).
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"

namespace {

namespace fs = std::filesystem;

struct DemoCrew {
    fs::path root = fs::temp_directory_path() / ("qv_crew_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    GAMER_CLASS* state = nullptr;

    DemoCrew() {
        fs::create_directories(root / "data");
        for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI",
                                 "LBASES.INI", "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI", "ASSETS.INI"}) {
            std::ifstream in(std::string(QV_BENCH_SOURCE_DIR "/data/tables/") + name, std::ios::binary);
            std::stringstream body;
            body << in.rdbuf();
            std::string lower = name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            platform::write_file_atomic((root / "data" / lower).string(), digest_signed_image(body.str()));
        }
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", root.string());
        gamedata_set = resfs_open("reslib1a");
        assets_load(gamedata_set);
        crt::srand(51);
        state = new GAMER_CLASS();
        gamer = state;
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        state->new_game(1);
    }
    ~DemoCrew() {
        gamer = nullptr;
        delete state;
        gamedata_free();
        resfs_static_tear_down();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_CrewMinute(benchmark::State& state) {
    DemoCrew crew;
    int minutes = 0;
    for (auto _ : state) {
        // A fresh crew every game day, so the minutes measured stay those of
        // a crew at work (not one that has starved or rested for weeks).
        if (++minutes == 1440) {
            state.PauseTiming();
            crew.state->new_game(1);
            minutes = 0;
            state.ResumeTiming();
        }
        for (int slot = 0; slot < personnel_slot_count; ++slot) crew.state->person(slot)->update();
        for (int slot = 0; slot < personnel_slot_count; ++slot) crew.state->person(slot)->move_step();
    }
    state.SetItemsProcessed(state.iterations() * personnel_slot_count);
}
BENCHMARK(BM_CrewMinute);

// One whole game minute of the command state: the five calls of the minute
// elapse (systems, crew, craft, medicine and escapees, the officers' checks,
// with the end steps of every call).
void BM_ElapseMinuteCycle(benchmark::State& state) {
    DemoCrew crew;
    gamer_phase = 0;
    int minutes = 0;
    for (auto _ : state) {
        if (++minutes == 1440) {
            state.PauseTiming();
            crew.state->new_game(1);
            gamer_phase = 0;
            minutes = 0;
            state.ResumeTiming();
        }
        for (int call = 0; call < 5; ++call) benchmark::DoNotOptimize(crew.state->elapse_minute());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElapseMinuteCycle);

// Reference: the random draws of a minute alone.
void BM_RandomDrawsOfAMinute(benchmark::State& state) {
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < personnel_slot_count * 6; ++i) sum += rand_float(3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * personnel_slot_count);
}
BENCHMARK(BM_RandomDrawsOfAMinute);

}  // namespace
