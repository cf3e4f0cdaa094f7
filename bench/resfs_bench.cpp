// Resource sets: building a set of 10,000 files over folders and zip
// archives and finding each of them, and reading one 64 MiB deflated member
// side by side with `unzip -p` of the same archive.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr int loose_folders = 10, files_per_folder = 500;
constexpr int archives = 5, members_per_archive = 1000;
constexpr size_t big_member_size = 64u << 20;

// A folder of fixtures made once per run and removed at exit.
struct Fixture {
    fs::path root;
    std::vector<std::string> names;  // every file of the 10,000-file set
    fs::path big_archive;

    Fixture() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("qv-resfs-bench-" + std::to_string(rd()));
        fs::create_directories(root);
        for (int f = 0; f < loose_folders; ++f) {
            fs::path folder = root / "loose" / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < files_per_folder; ++i) {
                std::string name = "loose_" + std::to_string(f) + "_" + std::to_string(i) + ".ini";
                std::ofstream(folder / name) << "[data]\nvalue=" << i << "\n";
                names.push_back(name);
            }
        }
        fs::create_directories(root / "packs");
        for (int a = 0; a < archives; ++a) {
            std::vector<platform::zip_test_member> members;
            for (int i = 0; i < members_per_archive; ++i) {
                std::string name = "packed_" + std::to_string(a) + "_" + std::to_string(i) + ".ini";
                members.push_back({"models\\" + name, "[data]\nvalue=" + std::to_string(i) + "\n"});
                names.push_back(name);
            }
            platform::write_zip_for_tests((root / "packs" / ("pack" + std::to_string(a) + ".zip")).string(), members);
        }
        // Text-like bytes that deflate to about a third, as game data does.
        std::string big;
        big.reserve(big_member_size);
        std::mt19937 rng(7);
        static const char* const words[] = {"vertex ", "normal ", "0.125 ", "-3.5 ", "texture ", "hull ",
                                             "1024 ",   "\n",       "face ",  "77 ",   "light ",   "bone "};
        while (big.size() < big_member_size) big += words[rng() % 12];
        big.resize(big_member_size);
        big_archive = root / "big" / "big.zip";
        fs::create_directories(big_archive.parent_path());
        platform::write_zip_for_tests(big_archive.string(), {{"terrain/big.dat", std::move(big)}});

        resfs_parse_setup_text("[resource]\n"
                               "archive=bench.res\ndirectory=.\\loose\\ /s\ninclude=*.*\n"
                               "directory=.\\packs\\ /z\ninclude=*.*\n"
                               "archive=big.res\ndirectory=.\\big\\big.zip\ninclude=*.*\n",
                               root.string());
    }
    ~Fixture() {
        resfs_static_tear_down();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenSetOf10000(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        int set = resfs_open("bench.res");
        benchmark::DoNotOptimize(set);
        resfs_close_all();
    }
    state.SetItemsProcessed(state.iterations() * (loose_folders * files_per_folder + archives * members_per_archive));
}
BENCHMARK(BM_OpenSetOf10000)->Unit(benchmark::kMillisecond);

// Opening the set and finding every file once, as start-up does with its tables.
void BM_OpenAndFindEvery(benchmark::State& state) {
    Fixture& f = fixture();
    size_t found = 0;
    for (auto _ : state) {
        int set = resfs_open("bench.res");
        for (const std::string& name : f.names) found += resfs_find(set, name.c_str()) != nullptr;
        resfs_close_all();
    }
    if (found != state.iterations() * f.names.size()) state.SkipWithError("a file of the set was not found");
    state.SetItemsProcessed(static_cast<int64_t>(found));
}
BENCHMARK(BM_OpenAndFindEvery)->Unit(benchmark::kMillisecond);

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our read of the 64 MiB member, timed; `unzip -p` of the same member run in
// each iteration too, and the ratio of the two reported (below 1: faster).
void BM_ReadDeflated64MiB(benchmark::State& state) {
    Fixture& f = fixture();
    int set = resfs_open("big.res");
    double ours = 0, theirs = 0;
    bool unzip_ran = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const unsigned char* data = resfs_load(set, "big.dat");
        double t = seconds_since(start);
        if (!data) {
            state.SkipWithError("the member could not be read");
            break;
        }
        benchmark::DoNotOptimize(data);
        state.SetIterationTime(t);
        ours += t;

        start = std::chrono::steady_clock::now();
        platform::process p = platform::start_process(
            {"sh", "-c", "exec unzip -p \"$1\" \"$2\" >/dev/null", "sh", f.big_archive.string(), "terrain/big.dat"});
        unzip_ran = unzip_ran && platform::wait_process(p) == 0;
        theirs += seconds_since(start);
    }
    resfs_close_all();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big_member_size));
    if (unzip_ran && theirs > 0) {
        state.counters["unzip_p_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
        state.counters["ratio_to_unzip_p"] = ours / theirs;
    }
}
BENCHMARK(BM_ReadDeflated64MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
