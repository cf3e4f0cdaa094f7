// MD5 throughput on a 64 MiB buffer, side by side with the system's md5sum
// over the same bytes. The signed tables and player files are hashed whole at
// load and save, so this is what a load pays per byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

namespace {

constexpr size_t buffer_size = 64u << 20;

const std::string& buffer() {
    static const std::string bytes = [] {
        std::string b(buffer_size, '\0');
        std::mt19937_64 random(1321);
        for (size_t i = 0; i + 8 <= b.size(); i += 8) {
            uint64_t v = random();
            for (int k = 0; k < 8; ++k) b[i + k] = static_cast<char>(v >> (8 * k));
        }
        return b;
    }();
    return bytes;
}

void BM_Md5_64MiB(benchmark::State& state) {
    const std::string& bytes = buffer();
    for (auto _ : state) benchmark::DoNotOptimize(md5_hex(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Md5_64MiB)->Unit(benchmark::kMillisecond);

// Each iteration hashes the buffer here and has md5sum check the same bytes,
// written to a temporary file first (so md5sum reads them from the page cache
// and pays its process start). md5sum --status -c prints nothing and fails
// unless our digest is its digest. Counters: both throughputs and
// speed_vs_md5sum, our throughput over md5sum's (above 1: faster).
void BM_Md5_VersusMd5sum(benchmark::State& state) {
    const std::string& bytes = buffer();
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-digest-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    std::string data_path = (folder / "buffer.bin").string();
    std::string check_path = (folder / "buffer.md5").string();
    if (!platform::write_file_atomic(data_path, bytes) ||
        !platform::write_file_atomic(check_path, md5_hex(bytes) + "  " + data_path + "\n")) {
        state.SkipWithError("cannot write the temporary files");
        std::filesystem::remove_all(folder);
        return;
    }
    using clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = clock::now();
        benchmark::DoNotOptimize(md5_hex(bytes));
        auto middle = clock::now();
        int code = platform::wait_process(platform::start_process({"md5sum", "--status", "-c", check_path}));
        auto end = clock::now();
        if (code != 0) {
            state.SkipWithError("md5sum failed or disagrees with our digest");
            break;
        }
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - middle).count();
    }
    std::filesystem::remove_all(folder);
    if (ours <= 0 || theirs <= 0) return;
    double mib = static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["ours_MiB/s"] = mib / ours;
    state.counters["md5sum_MiB/s"] = mib / theirs;
    state.counters["speed_vs_md5sum"] = theirs / ours;
}
BENCHMARK(BM_Md5_VersusMd5sum)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
