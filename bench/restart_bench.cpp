// A world restart of the demo world grown to 16, 256 and 1,024 mission
// objects per space region (the demo scenario plus scripted fillers), as the
// game runs it: start-up's data steps once, then each restart flushes the
// world and builds it again from the scenario's files on disk. The reference
// is `unzip -p` of the same scenario's mission file to /dev/null, in the same
// iteration (speed_vs_unzip_p: the restart's time over the tool's), and
// the old form beside it: the same restart with the start events walking
// every loaded region for their listeners instead of the listener index
// (walked_restart_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

fs::path build_folder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// The demo data with `per_region` mission objects in each of its two space
// regions, built by the data builder into a temporary folder.
struct grown_demo {
    fs::path dir;
    explicit grown_demo(int per_region) {
        const fs::path root =
            fs::temp_directory_path() / ("qvbench-restart-" + std::to_string(std::random_device{}()));
        const fs::path data = root / "data";
        fs::create_directories(root);
        fs::copy(fs::path(QV_BENCH_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
        // Fillers take the ids after the demo's own and bring each space
        // region up to `per_region` objects.
        const fs::path file = data / "missions" / "orrin.txt";
        std::map<std::string, int> have;
        int id = 0;
        {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                int n = 0;
                char where[64] = {};
                if (std::sscanf(line.c_str(), "[object %d \"%63[^\"]\"]", &n, where) != 2) continue;
                ++have[where];
                id = std::max(id, n + 1);
            }
        }
        std::ofstream mission(file, std::ios::app);
        for (const char* name : {"VERGEZ", "DEEPZ"})
            for (int i = have[name]; i < per_region; ++i)
                mission << "\n[object " << id++ << " \"" << name << "\"]\nclass SKEWER\nname \"Filler " << i
                        << "\"\n\n[script]\nstart 0 random\nnav_end\n";
        mission.close();
        platform::process p = platform::start_process(
            {(build_folder() / "tools/databuild/qvdatabuild").string(), data.string(), (root / "work").string()});
        if (p.valid() && platform::wait_process(p) == 0) dir = root / "work";
    }
    ~grown_demo() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir.parent_path(), ignored);
    }
};

const fs::path& demo_folder(int per_region) {
    static std::map<int, std::unique_ptr<grown_demo>> built;
    auto& d = built[per_region];
    if (!d) d = std::make_unique<grown_demo>(per_region);
    return d->dir;
}

void BM_restart_of_the_demo_world(benchmark::State& state) {
    const fs::path& dir = demo_folder(int(state.range(0)));
    if (dir.empty()) {
        state.SkipWithError("the grown demo data could not be built");
        return;
    }
    static const bool tables_built = [] {
        const static_setup_step steps[] = {
            sqrt_table_setup_step,
            {"craft records", craft_records_static_build, craft_records_static_tear_down},
            {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
        };
        return static_setup_run(steps) == 0;
    }();
    fs::current_path(dir);
    if (!tables_built || resfs_parse_setup("qvsetup.ini") != 0 || !world_headless_open(false)) {
        state.SkipWithError("the demo data does not open");
        world_headless_close();
        resfs_static_tear_down();
        return;
    }
    gamer_load_profile();
    double restart_s = 0, walked_s = 0, unzip_s = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        world_restart();
        auto t1 = std::chrono::steady_clock::now();
        platform::wait_process(platform::start_process(
            {"/bin/sh", "-c", "unzip -p reslib1a.zip cmdr_R0000.MIS > /dev/null"}));
        auto t2 = std::chrono::steady_clock::now();
        script_listener_index_enabled = false;
        world_restart();
        script_listener_index_enabled = true;
        auto t3 = std::chrono::steady_clock::now();
        restart_s += std::chrono::duration<double>(t1 - t0).count();
        unzip_s += std::chrono::duration<double>(t2 - t1).count();
        walked_s += std::chrono::duration<double>(t3 - t2).count();
    }
    world_headless_close();
    resfs_static_tear_down();
    state.counters["objects_per_region"] = double(state.range(0));
    state.counters["restart_ms"] = 1000 * restart_s / double(state.iterations());
    state.counters["walked_restart_ms"] = 1000 * walked_s / double(state.iterations());
    state.counters["unzip_p_ms"] = 1000 * unzip_s / double(state.iterations());
    state.counters["speed_vs_unzip_p"] = unzip_s > 0 ? restart_s / unzip_s : 0;
}
BENCHMARK(BM_restart_of_the_demo_world)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
