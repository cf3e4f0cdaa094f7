// The save game of a world of two loaded regions with 16, 256 and 1,024
// objects each (every object names a target in the other region): save_game
// to disk, and load_game from disk into a flushed world, with the file size
// as a counter. The references are writing and reading as many bytes
// through the same platform calls, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Gives the region an empty group named after it, with no data read from disk. The constructor
// calls it directly for both regions and also installs it as the save code's load_region hook, so
// a region brought in through that hook is set up the same way.
void load_region(region* r) {
    object_group* g = group_create(std::string(r->name()) + ".3DC");
    group_link(g);
    r->group = g->handle;
    r->loaded = 1;
    loaded_regions_append(r);
}

// Builds the world in the program's globals and undoes it in the destructor. Only one may live at
// a time: the globals and the fixed folder name are shared.
struct saved_world {
    explicit saved_world(int count) : folder(std::filesystem::temp_directory_path() / "qv_save_bench") {
        std::filesystem::create_directories(folder);
        game_folder = folder.string();
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Vega", "", "", "", ""};
        list[2].names = {"nulspace", "", "", "", ""};
        connect_read(*connect_file_bytes(list), "connect.dat");
        objdef_table.assign(1, objdef{});
        objdef_table[0].class_type = 22;
        objdef_table[0].bottom_distance = -1;
        objdef_table[0].turret_count = objdef_table[0].mount_count = objdef_table[0].tube_count = -1;
        objdef_table[0].bay_count = objdef_table[0].pod_count = -1;
        objdef_count = 1;
        object_class_list.assign(1, {"NONE.3D", "", 0});
        const std::vector<class_desc> classes = {{"FIGHTER", 500, 0}};
        class_read(*class_file_bytes(classes), "objclass.dat");
        craft_records_static_build();
        waypoints_static_build();
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        // Zeroed raw storage stands in for the profile: no GAMER_CLASS constructor or destructor
        // runs. gamer only borrows the bytes, so the destructor clears it before this member frees
        // them.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        save_game_import.load_region = load_region;
        load_region(&regions[0]);
        load_region(&regions[1]);
        std::vector<dynamic*> made[2];
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < count; ++i) {
                auto* d = new dynamic;
                d->init(&regions[r], 0, nullptr, false, false);
                d->flags |= object_placed | object_is_dynamic;
                // Objects stand 100 apart along x and the two regions' rows 1000 apart in y:
                // object 3 of the second region is at (300, 1000, 0).
                d->set_position(vec3d(i * 100.0, r * 1000.0, 0));
                regions[r].add_dynamic(d, nullptr);
                made[r].push_back(d);
            }
        // A second pass, because a target's handle can be taken only once the object exists. Equal
        // indices pair up: object 5 of each region targets object 5 of the other.
        for (int i = 0; i < count; ++i) {
            made[0][size_t(i)]->target = head_handle(made[1][size_t(i)]);
            made[1][size_t(i)]->target = head_handle(made[0][size_t(i)]);
        }
    }
    // The world is flushed first, while the tables it was built on still stand; the folder goes
    // last.
    ~saved_world() {
        flush();
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        gamer = nullptr;
        save_game_import = {};
        class_free_all();
        object_class_list.clear();
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        object_handles_reset();
        game_folder.clear();
        std::filesystem::remove_all(folder);
    }
    // Empties the world but keeps the tables, so a load can follow. Groups go one per call until
    // none is left, then each craft record is released and its next link reset. Static, as it
    // works on globals alone.
    static void flush() {
        region_unload_all();
        while (group_flush_one()) {
        }
        for (int i = 0; i < craft_record_count; ++i) {
            craft_record_at(i)->release(false);
            craft_record_at(i)->next = {};
        }
    }
    std::filesystem::path folder;
    std::unique_ptr<uint8_t[]> gamer_bytes;
};

void sizes(benchmark::internal::Benchmark* b) {
    for (int count : {16, 256, 1024}) b->Arg(count);
}

void BM_SaveGame(benchmark::State& state) {
    saved_world world(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(save_game());
    state.counters["file_bytes"] = double(save_image().size());
}
BENCHMARK(BM_SaveGame)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state) {
    saved_world world(int(state.range(0)));
    // One save before the loop gives each load the same file to read.
    save_game();
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed. The first pass clears the built world, later ones what the previous load left.
        saved_world::flush();
        state.ResumeTiming();
        benchmark::DoNotOptimize(load_game());
    }
    state.counters["file_bytes"] = double(save_image().size());
}
BENCHMARK(BM_LoadGame)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The references: the same bytes written and read back whole.
void BM_ReferenceWriteRead(benchmark::State& state) {
    saved_world world(int(state.range(0)));
    const std::vector<uint8_t> image = save_image();
    const std::string bytes(reinterpret_cast<const char*>(image.data()), image.size());
    const std::string path = player_save_game_path() + ".ref";
    // save_game never runs in this benchmark, so the folder is made here before the first write.
    platform::make_folder(game_folder + "\\save");
    for (auto _ : state) {
        // Write and read are timed together, so the figure compares with a save plus a load, not
        // with either alone.
        platform::write_file_atomic(path, bytes);
        benchmark::DoNotOptimize(platform::read_whole_file(path, 1u << 30));
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReferenceWriteRead)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace
