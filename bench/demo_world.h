#pragma once
// Shared by the benchmarks of a world tick on the demo data: the demo world
// opened once per process in the demo folder, and its player's region
// grown by fighter formations of two sides at war spawned through the
// factory around the region's locations.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/core.h"
#include "demo_data.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace qvbench {

// The demo world, opened once per process in the demo folder.
inline bool world_open() {
    static const bool opened = [] {
        const std::filesystem::path& dir = demo_folder("world-tick");
        if (dir.empty()) return false;
        const static_setup_step steps[] = {
            sqrt_table_setup_step,
            {"craft records", craft_records_static_build, craft_records_static_tear_down},
            {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
        };
        if (static_setup_run(steps) != 0) return false;
        std::filesystem::current_path(dir);
        if (resfs_parse_setup("qvsetup.ini") != 0 || !world_headless_open(false)) return false;
        gamer_load_profile();
        return true;
    }();
    return opened;
}

// The class-list index of a model's class, or -1.
inline int class_of_model(const char* model) {
    for (size_t i = 0; i < object_class_list.size(); ++i)
        if (platform::equal_nocase(object_class_list[i].name.c_str(), model)) return int(i);
    return -1;
}

// Two race and caste pairs that are at war with each other.
inline bool hostile_sides(int side[2][2]) {
    for (int r1 = 0; r1 < 8; ++r1)
        for (int c1 = 0; c1 < 8; ++c1)
            for (int r2 = 0; r2 < 8; ++r2)
                for (int c2 = 0; c2 < 8; ++c2)
                    if (alliance_is_hostile_to(r1, c1, r2, c2) && alliance_is_hostile_to(r2, c2, r1, c1)) {
                        side[0][0] = r1, side[0][1] = c1, side[1][0] = r2, side[1][1] = c2;
                        return true;
                    }
    return false;
}

// The demo world's player region grown to `total` objects.
inline region* grow_world(benchmark::State& state, int total) {
    const dynamic* player = dynamics_player_craft();
    region* r = player ? region_from_handle(player->region) : nullptr;
    const int fighter = class_of_model("SKEWER.3D");
    int side[2][2];
    if (!r || fighter < 0 || !hostile_sides(side)) {
        state.SkipWithError("the demo world has no player region, fighter class or war");
        return nullptr;
    }
    crt::srand(7);
    for (int n = 0; r->dynamic_count < total; ++n) {
        const int count = std::min(4, total - r->dynamic_count);
        const vec3d at = r->random_point_near_location();
        const vec3d towards = vec3d_add(at, vec3d(1000, 0, 0));
        r->spawn_formation(side[n % 2][0], side[n % 2][1], count, at, towards, fighter, nullptr, nullptr, false, false);
    }
    return r;
}

// A fresh demo world whose player region holds `total` objects.
inline region* grown_world(benchmark::State& state, int total) {
    if (!world_open()) {
        state.SkipWithError("the demo world does not open");
        return nullptr;
    }
    world_restart();
    return grow_world(state, total);
}

}  // namespace qvbench
