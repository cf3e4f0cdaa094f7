// Resource sets from disk: building a set of 10,000 files over folders and
// zip archives and finding each of them; reading one deflated member of 64
// and 512 MiB from a cold start, side by side with `unzip -p` of the same
// archive; a set of 10,000 include lines over 70,000 members.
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

// A folder of fixtures made once per run and removed at exit.
struct Fixture {
    fs::path root;
    std::vector<std::string> names;  // every file of the 10,000-file set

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
            std::vector<platform::zip_new_member> members;
            for (int i = 0; i < members_per_archive; ++i) {
                std::string name = "packed_" + std::to_string(a) + "_" + std::to_string(i) + ".ini";
                members.push_back({"models\\" + name, "[data]\nvalue=" + std::to_string(i) + "\n"});
                names.push_back(name);
            }
            platform::write_file_atomic((root / "packs" / ("pack" + std::to_string(a) + ".zip")).string(),
                                        platform::zip_archive_bytes(members).value_or(""));
        }
        parse();
    }
    // The 10,000-file set's definitions (other benchmarks put their own in place).
    void parse() const {
        resfs_parse_setup_text("[resource]\n"
                               "archive=bench.res\ndirectory=.\\loose\\ /s\ninclude=*.*\n"
                               "directory=.\\packs\\ /z\ninclude=*.*\n",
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
    fixture().parse();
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
    f.parse();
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

// Text-like bytes that deflate to about a third, as game data does.
std::string text_like(size_t size) {
    std::string big;
    big.reserve(size);
    std::mt19937 rng(7);
    static const char* const words[] = {"vertex ", "normal ", "0.125 ", "-3.5 ", "texture ", "hull ",
                                         "1024 ",   "\n",       "face ",  "77 ",   "light ",   "bone "};
    while (big.size() < size) big += words[rng() % 12];
    big.resize(size);
    return big;
}

// The game's whole path for one deflated member, each iteration from cold:
// the set opened from disk, the member found and read into a fresh shared
// buffer (closing the set frees it), the set closed. `unzip -p` of the same
// member to /dev/null runs in the same iteration. speed_vs_unzip_p is its
// time over ours (at least 1: as fast or faster).
void BM_ReadDeflatedMember(benchmark::State& state) {
    Fixture& f = fixture();
    size_t size = static_cast<size_t>(state.range(0)) << 20;
    fs::path folder = f.root / ("member" + std::to_string(state.range(0)));
    fs::path archive = folder / "big.zip";
    if (!fs::exists(archive)) {
        fs::create_directories(folder);
        platform::write_file_atomic(archive.string(),
                                    platform::zip_archive_bytes({{"terrain/big.dat", text_like(size)}}).value_or(""));
    }
    resfs_parse_setup_text("[resource]\narchive=big.res\ndirectory=big.zip\ninclude=*.*\n", folder.string());
    double ours = 0, theirs = 0;
    bool unzip_ran = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int set = resfs_open("big.res");
        const unsigned char* data = resfs_load(set, "big.dat");
        bool ok = data != nullptr;
        benchmark::DoNotOptimize(data);
        resfs_close_all();
        double t = seconds_since(start);
        if (!ok) {
            state.SkipWithError("the member could not be read");
            break;
        }
        state.SetIterationTime(t);
        ours += t;

        start = std::chrono::steady_clock::now();
        platform::process p = platform::start_process(
            {"sh", "-c", "exec unzip -p \"$1\" \"$2\" >/dev/null", "sh", archive.string(), "terrain/big.dat"});
        unzip_ran = unzip_ran && platform::wait_process(p) == 0;
        theirs += seconds_since(start);
    }
    resfs_static_tear_down();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    if (unzip_ran && theirs > 0 && ours > 0) {
        state.counters["unzip_p_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
        state.counters["speed_vs_unzip_p"] = theirs / ours;
    }
}
BENCHMARK(BM_ReadDeflatedMember)->Arg(64)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// 10,000 include lines over one archive of 70,000 members: the set opened
// from disk.
void BM_OpenSetWith10000IncludesOver70000Members(benchmark::State& state) {
    Fixture& f = fixture();
    fs::path folder = f.root / "includes";
    if (!fs::exists(folder / "many.zip")) {
        fs::create_directories(folder);
        std::vector<platform::zip_new_member> members;
        for (int i = 0; i < 70000; ++i)
            members.push_back({"models\\part" + std::to_string(i % 7) + "\\mesh_" + std::to_string(i) + ".x", "m", true});
        platform::write_file_atomic((folder / "many.zip").string(),
                                    platform::zip_archive_bytes(members).value_or(""));
    }
    std::string text = "[resource]\narchive=many.res\ndirectory=many.zip\n";
    for (int i = 0; i < 10000; ++i) text.append("include=*mesh_").append(std::to_string(i * 7)).append(".x\n");
    resfs_parse_setup_text(text, folder.string());
    size_t entries = 0;
    for (auto _ : state) {
        int set = resfs_open("many.res");
        entries = set > 0 ? resource_sets[set - 1].entries.size() : 0;
        resfs_close_all();
    }
    resfs_static_tear_down();
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_OpenSetWith10000IncludesOver70000Members)->Unit(benchmark::kMillisecond);

}  // namespace
