// The movie path the cutscene player takes: a 300-frame 320 x 240 movie
// read from disk, parsed and every frame converted to RGBA. Printed beside
// it from the same run, `vs_plain_read`: its time over that of reading the
// same file's bytes with plain stdio reads (the least any player must pay).
// The conversion is one pass over each frame's pixels, so the ratio says how
// dear that pass is next to the disk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

namespace {

constexpr int avi_bench_w = 320, avi_bench_h = 240, avi_bench_frames = 300;

class MovieFile {
public:
    MovieFile() : folder_(fs::temp_directory_path() / ("qv-avi-bench-" + std::to_string(std::random_device()()))) {
        fs::create_directories(folder_);
        platform::avi_writer_input in;
        in.width = avi_bench_w;
        in.height = avi_bench_h;
        in.rate = 30;
        for (int f = 0; f < avi_bench_frames; ++f) {
            std::vector<uint8_t> rgba(size_t(avi_bench_w) * avi_bench_h * 4);
            for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 13 + size_t(f) * 7);
            in.frames_rgba.push_back(std::move(rgba));
        }
        path_ = (folder_ / "movie.avi").string();
        platform::write_file_atomic(path_, platform::avi_write(in));
    }
    ~MovieFile() { fs::remove_all(folder_); }
    const std::string& path() const { return path_; }

private:
    fs::path folder_;
    std::string path_;
};

const MovieFile& movie_file() {
    static MovieFile file;
    return file;
}

// The reference: the file's bytes read with fread in 1 MiB pieces.
double plain_read_seconds(const std::string& path, int rounds) {
    std::vector<char> buffer(1 << 20);
    size_t total = 0;
    const steady::time_point start = steady::now();
    for (int r = 0; r < rounds; ++r) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return 0;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
        std::fclose(f);
    }
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(steady::now() - start).count() / rounds;
}

void BM_ReadAndConvertEveryFrame(benchmark::State& state) {
    const std::string& path = movie_file().path();
    std::vector<uint8_t> rgba;
    int rounds = 0;
    const steady::time_point start = steady::now();
    for (auto _ : state) {
        platform::avi_movie movie;
        std::string error;
        if (!platform::avi_read(path, movie, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (size_t i = 0; i < movie.frames.size(); ++i) platform::avi_frame_rgba(movie, i, rgba);
        benchmark::DoNotOptimize(rgba.data());
        ++rounds;
    }
    const double ours = std::chrono::duration<double>(steady::now() - start).count() / std::max(rounds, 1);
    const double plain = plain_read_seconds(path, std::max(rounds, 3));
    state.counters["vs_plain_read"] = plain > 0 ? ours / plain : 0;
    state.counters["frames_per_s"] = avi_bench_frames / ours;
}
BENCHMARK(BM_ReadAndConvertEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
