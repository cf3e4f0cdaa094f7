// The text readers that take a file line by line, each read from disk into
// a fresh buffer and parsed, at 100k, 400k and 1.6M lines: skybox.ini (whose
// first reader scanned the rest of the buffer for every line and took 6.7 s
// for 800k lines), TextureDB.ini and an INI profile. Each prints, from the
// same run, `vs_line_count`: its time over that of reading the same file and
// counting its lines with std::count. A reader in linear time keeps that
// ratio flat across the three sizes; the fitted complexity says the same.
// Where a reader's own storage (the INI profile keeps three strings a line)
// outgrows what the allocator keeps between rounds, each round also pays
// the system for fresh pages, which a virtual machine makes dear: that cost
// is linear in the bytes, but shows as a step at the largest size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "effects/effects.h"
#include "platform/platform.h"
#include "render/render.h"

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

namespace {

// A file of `lines` lines made by `line` in a fresh folder, removed at the end.
class LinesFile {
public:
    template <typename Line>
    LinesFile(const char* name, int lines, Line line)
        : folder_(fs::temp_directory_path() / ("qv-lines-bench-" + std::to_string(std::random_device()()))) {
        fs::create_directories(folder_);
        std::string text;
        for (int i = 0; i < lines; ++i) text += line(i);
        path_ = (folder_ / name).string();
        platform::write_file_atomic(path_, text);
    }
    ~LinesFile() { fs::remove_all(folder_); }
    const std::string& path() const { return path_; }

private:
    fs::path folder_;
    std::string path_;
};

std::string read(const std::string& path) { return platform::read_whole_file(path, uint64_t{1} << 30).value_or(""); }

// The reference: the same file read from disk and its lines counted.
double line_count_seconds(const std::string& path, int rounds) {
    size_t lines = 0;
    const steady::time_point start = steady::now();
    for (int r = 0; r < rounds; ++r) {
        const std::string text = read(path);
        lines += size_t(std::count(text.begin(), text.end(), '\n'));
    }
    benchmark::DoNotOptimize(lines);
    return std::chrono::duration<double>(steady::now() - start).count() / rounds;
}

template <typename Parse>
void run(benchmark::State& state, const LinesFile& file, Parse parse) {
    const steady::time_point start = steady::now();
    for (auto _ : state) benchmark::DoNotOptimize(parse(read(file.path())));
    const double ours = std::chrono::duration<double>(steady::now() - start).count() / double(state.iterations());
    state.counters["vs_line_count"] = ours / line_count_seconds(file.path(), 3);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

std::string numbered(const char* prefix, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%07d", prefix, i);
    return text;
}

void BM_SkyboxIni(benchmark::State& state) {
    LinesFile file("skybox.ini", int(state.range(0)),
                   [](int i) { return numbered("sky", i) + " " + std::to_string(i % 256) + " 34 56\n"; });
    run(state, file, [](const std::string& text) {
        SkyboxParser parser;
        parser.parse(text.data(), text.size());
        return parser.colours.size();
    });
}

void BM_TextureDbIni(benchmark::State& state) {
    LinesFile file("TextureDB.ini", int(state.range(0)),
                   [](int i) { return numbered("tex", i) + ".tga t f t " + std::to_string(i % 7) + "\r\n"; });
    run(state, file, [](const std::string& text) {
        TextureDB db;
        texture_db_parse(text, db);
        return db.size();
    });
}

void BM_ProfileIni(benchmark::State& state) {
    LinesFile file("qvconfig.ini", int(state.range(0)), [](int i) {
        return (i % 1000 == 0 ? "[section" + std::to_string(i / 1000) + "]\r\n" : std::string()) +
               numbered("Key", i) + "=value " + std::to_string(i) + "\r\n";
    });
    run(state, file, [](const std::string& text) { return platform::profile_document(text).section_names().size(); });
}

// A warm-up and a few rounds at every size: the first parse of 1.6M lines
// alone pays for the process's first touch of some hundred megabytes.
#define QV_LINE_READER(bm)                                                                                   \
    BENCHMARK(bm)->Arg(100'000)->Arg(400'000)->Arg(1'600'000)->MinWarmUpTime(1.0)->MinTime(2.0)->Complexity() \
        ->Unit(benchmark::kMillisecond)
QV_LINE_READER(BM_SkyboxIni);
QV_LINE_READER(BM_TextureDbIni);
QV_LINE_READER(BM_ProfileIni);
#undef QV_LINE_READER

}  // namespace
