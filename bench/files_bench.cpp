// The paths the game takes through files, measured from disk with a fresh
// buffer each time, side by side with the system's own tools in the same run:
// - a 256 MiB signed table checked from disk (hashed in chunks, as the check
//   does), against `md5sum` of the same file (speed_vs_md5sum: above 1 is
//   faster; the goal is at least 0.9);
// - the same file read whole and hashed as its pieces land, into a fresh
//   buffer and into one kept from load to load;
// - the same file read whole into a fresh buffer and then hashed, the path of
//   a load that keeps the image;
// - qvsetup.ini with 100,000 archive lines, read and parsed;
// - a 10,000-file folder set opened from qvsetup.ini, with the system calls
//   it costs per file counted by `strace -c` (the goal is at most 2);
// - whole processes, for the paths that are a one-time load: the lean child
//   `files_child` (beside this program; it links only the file paths, as the
//   tools link only theirs) started to read and check the 256 MiB table
//   against `md5sum` (the table written in one write and 4 KiB at a time;
//   the earlier form, mapped and then hashed over the image, runs beside
//   it as earlier_*), to open the folder set against
//   `find -type f`, to open a set over a zip of 100,000 members against
//   Python's zipfile listing it, and to read a deflated member of 64 and
//   512 MiB against `unzip -p` (the medians of the runs; speed_vs_*: their
//   time over ours; *_cpu_ms: the median user and system time of each;
//   load_average: the machine's one-minute load as the runs began).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

namespace {

double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

fs::path scratch(const char* what) {
    fs::path p = fs::temp_directory_path() / (std::string("qv-files-bench-") + what + "-" +
                                              std::to_string(std::random_device()()));
    fs::create_directories(p);
    return p;
}

// ---------------------------------------------------------------------------
// Read whole, then hash

constexpr size_t hash_file_size = 256u << 20;

// A signed table of 256 MiB of random bytes in a fresh folder. Written in
// one write, the kernel keeps it cached in huge pages, which map cheaply;
// written 4 KiB at a time (as a tool copying by small blocks writes it), in
// 4 KiB pages, each a trap at its first touch through a map on a virtual
// machine.
fs::path make_signed_file(const fs::path& folder, bool small_writes = false) {
    std::string bytes(hash_file_size, '\0');
    std::mt19937_64 random(99);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    fs::path file = folder / "table.bin";
    if (!small_writes) return platform::write_file_atomic(file.string(), digest_signed_image(bytes)) ? file : fs::path();
    const std::string image = digest_signed_image(bytes);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(nullptr, 0);
    out.open(file, std::ios::binary);
    for (size_t at = 0; out && at < image.size(); at += 4096)
        out.write(image.data() + at, static_cast<std::streamsize>(std::min<size_t>(4096, image.size() - at)));
    return out.flush() ? file : fs::path();
}

// `ours` runs the game's path once; md5sum of the same file follows it.
template <typename Ours>
void versus_md5sum(benchmark::State& state, Ours ours_once) {
    fs::path folder = scratch("hash");
    fs::path file = make_signed_file(folder);
    if (file.empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = steady::now();
        if (!ours_once(file)) {
            state.SkipWithError("the game's path failed");
            break;
        }
        double t = seconds_since(start);
        ours += t;
        state.SetIterationTime(t);

        start = steady::now();
        int code = platform::wait_process(
            platform::start_process({"sh", "-c", "exec md5sum \"$1\" >/dev/null", "sh", file.string()}));
        theirs += seconds_since(start);
        if (code != 0) {
            state.SkipWithError("md5sum failed");
            break;
        }
    }
    fs::remove_all(folder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * hash_file_size));
    if (ours > 0 && theirs > 0) {
        state.counters["md5sum_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
        state.counters["speed_vs_md5sum"] = theirs / ours;
    }
}

void BM_CheckSignedFile256MiB(benchmark::State& state) {
    versus_md5sum(state, [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return digest_check_stream(in) == 33;
    });
}
BENCHMARK(BM_CheckSignedFile256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same into a buffer kept from one load to the next, never cleared first.
void BM_ReadWholeIntoKeptBufferThenHash256MiB(benchmark::State& state) {
    platform::file_buffer buffer;
    versus_md5sum(state, [&buffer](const fs::path& file) {
        return platform::read_whole_file(file.string(), hash_file_size + 33, buffer) &&
               digest_check_buffer(buffer.data(), buffer.size()) == 33;
    });
}
BENCHMARK(BM_ReadWholeIntoKeptBufferThenHash256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Read in pieces and checked as each lands: a fresh buffer each time, and
// one kept from one load to the next.
void BM_ReadWholeAndCheck256MiB(benchmark::State& state) {
    versus_md5sum(state, [](const fs::path& file) {
        platform::file_buffer buffer;
        return digest_read_and_check(file.string(), hash_file_size + 33, buffer) == 33;
    });
}
BENCHMARK(BM_ReadWholeAndCheck256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadWholeAndCheckIntoKeptBuffer256MiB(benchmark::State& state) {
    platform::file_buffer buffer;
    versus_md5sum(state, [&buffer](const fs::path& file) {
        return digest_read_and_check(file.string(), hash_file_size + 33, buffer) == 33;
    });
}
BENCHMARK(BM_ReadWholeAndCheckIntoKeptBuffer256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadWholeThenHash256MiB(benchmark::State& state) {
    versus_md5sum(state, [](const fs::path& file) {
        // A fresh buffer each time, as a load that keeps the image gets.
        std::optional<std::string> bytes = platform::read_whole_file(file.string(), hash_file_size + 33);
        return bytes && digest_check_buffer(bytes->data(), bytes->size()) == 33;
    });
}
BENCHMARK(BM_ReadWholeThenHash256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------------------
// qvsetup.ini with many archive lines

void BM_ParseSetupOf100000ArchiveLines(benchmark::State& state) {
    fs::path folder = scratch("setup");
    {
        std::string text = "[resource]\n";
        for (int i = 0; i < 100000; ++i) {
            text.append("archive=reslib").append(std::to_string(i)).append(".res\ndirectory=data");
            text.append(std::to_string(i % 10)).append("\\\ninclude=*.*\n");
        }
        std::ofstream(folder / "qvsetup.ini") << text;
    }
    fs::path saved = fs::current_path();
    fs::current_path(folder);
    for (auto _ : state) {
        if (resfs_parse_setup("qvsetup.ini") != 0) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    if (resfs_archive_defs.size() != 100000) state.SkipWithError("wrong number of definitions");
    state.counters["definitions"] = static_cast<double>(resfs_archive_defs.size());
    resfs_static_tear_down();
    fs::current_path(saved);
    fs::remove_all(folder);
}
BENCHMARK(BM_ParseSetupOf100000ArchiveLines)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// A folder set of 10,000 files

constexpr int set_folders = 20, files_per_folder = 500;

void make_folder_set(const fs::path& root, int files_each) {
    for (int f = 0; f < set_folders; ++f) {
        fs::path folder = root / "data" / ("part" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < files_each; ++i)
            std::ofstream(folder / ("file_" + std::to_string(f) + "_" + std::to_string(i) + ".ini")) << "x=" << i;
    }
    std::ofstream(root / "qvsetup.ini") << "[resource]\narchive=folders.res\ndirectory=data\\ /s\ninclude=*.*\n";
}

// The lean child that does one load per run (bench/files_child).
const std::string& child_path() {
    static const std::string path = (fs::canonical("/proc/self/exe").parent_path() / "files_child").string();
    return path;
}

// System calls of one child run opening the folder set (the set's
// definitions from qvsetup.ini, then the set opened), as `strace -f -c`
// counts them; -1 when strace fails.
long count_system_calls(const fs::path& root) {
    fs::path summary = root / "strace.txt";
    int code = platform::wait_process(platform::start_process(
        {"strace", "-f", "-c", "-o", summary.string(), child_path(), "--open-folder-set", root.string()}));
    if (code != 0) return -1;
    std::ifstream in(summary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(" total") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string percent, seconds, per_call;
        long calls = -1;
        fields >> percent >> seconds >> per_call >> calls;
        return calls;
    }
    return -1;
}

void BM_OpenFolderSetOf10000(benchmark::State& state) {
    fs::path root = scratch("set");
    fs::path empty = scratch("set-empty");
    make_folder_set(root, files_per_folder);
    make_folder_set(empty, 0);
    fs::path saved = fs::current_path();
    fs::current_path(root);
    if (resfs_parse_setup("qvsetup.ini") != 0) state.SkipWithError("no qvsetup.ini");
    for (auto _ : state) {
        int set = resfs_open("folders.res");
        benchmark::DoNotOptimize(set);
        resfs_close_all();
    }
    resfs_static_tear_down();
    fs::current_path(saved);
    state.SetItemsProcessed(state.iterations() * set_folders * files_per_folder);

    // The same folders without their files give the calls that do not depend
    // on the number of files.
    long with_files = count_system_calls(root), without = count_system_calls(empty);
    if (with_files >= 0 && without >= 0)
        state.counters["syscalls_per_file"] =
            static_cast<double>(with_files - without) / (set_folders * files_per_folder);
    fs::remove_all(root);
    fs::remove_all(empty);
}
BENCHMARK(BM_OpenFolderSetOf10000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Whole processes against the system's tools

// One run: its wall time (-1 when it failed) and its processor time.
struct process_run {
    double seconds = -1, cpu_seconds = 0;
};

process_run run_process(const std::vector<std::string>& argv) {
    const platform::cpu_time before = platform::waited_children_cpu_time();
    const auto start = steady::now();
    const int code = platform::wait_process(platform::start_process(argv));
    const double wall = seconds_since(start);
    const platform::cpu_time after = platform::waited_children_cpu_time();
    return {code == 0 ? wall : -1, (after.user - before.user) + (after.system - before.system)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each iteration runs our child and the tool's once; the reported time and
// the ratio are the medians.
// With `reference` (the earlier form of our path), it runs too, each
// iteration, and its median and ratio show beside ours.
void ours_versus_tool(benchmark::State& state, const std::vector<std::string>& ours, const std::vector<std::string>& tool,
                      const char* counter, const std::vector<std::string>& reference = {}) {
    std::vector<double> mine, theirs, mine_cpu, theirs_cpu, earlier, earlier_cpu;
    // The machine's load beside the figures: other work slows both sides,
    // but not always alike.
    double load = -1;
    getloadavg(&load, 1);
    for (auto _ : state) {
        const process_run a = run_process(ours), b = run_process(tool);
        const process_run r = reference.empty() ? process_run{0, 0} : run_process(reference);
        if (a.seconds < 0 || b.seconds < 0 || r.seconds < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(a.seconds);
        mine.push_back(a.seconds);
        theirs.push_back(b.seconds);
        mine_cpu.push_back(a.cpu_seconds);
        theirs_cpu.push_back(b.cpu_seconds);
        earlier.push_back(r.seconds);
        earlier_cpu.push_back(r.cpu_seconds);
    }
    if (!reference.empty()) {
        state.counters["earlier_median_ms"] = median(earlier) * 1000;
        state.counters["earlier_cpu_ms"] = median(earlier_cpu) * 1000;
        state.counters[std::string("earlier_speed_vs_") + counter] = median(theirs) / median(earlier);
    }
    state.counters["ours_median_ms"] = median(mine) * 1000;
    state.counters[std::string(counter) + "_median_ms"] = median(theirs) * 1000;
    state.counters[std::string("speed_vs_") + counter] = median(theirs) / median(mine);
    state.counters["ours_cpu_ms"] = median(mine_cpu) * 1000;
    state.counters[std::string(counter) + "_cpu_ms"] = median(theirs_cpu) * 1000;
    state.counters["load_average"] = load;
}

// Arg 0: the table written in one write; 1: written 4 KiB at a time.
void BM_ProcessReadWholeAndCheck256MiB(benchmark::State& state) {
    fs::path folder = scratch("process-hash");
    fs::path file = make_signed_file(folder, state.range(0) == 1);
    if (file.empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    ours_versus_tool(state, {child_path(), "--read-whole-and-check", file.string()},
                     {"sh", "-c", "exec md5sum \"$1\" >/dev/null", "sh", file.string()}, "md5sum",
                     {child_path(), "--read-whole-then-check", file.string()});
    fs::remove_all(folder);
}
BENCHMARK(BM_ProcessReadWholeAndCheck256MiB)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_ProcessOpenFolderSetOf10000(benchmark::State& state) {
    fs::path root = scratch("process-set");
    make_folder_set(root, files_per_folder);
    ours_versus_tool(state, {child_path(), "--open-folder-set", root.string()},
                     {"sh", "-c", "exec find \"$1\" -type f >/dev/null", "sh", (root / "data").string()}, "find");
    fs::remove_all(root);
}
BENCHMARK(BM_ProcessOpenFolderSetOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_ProcessOpenZipSetOf100000Members(benchmark::State& state) {
    fs::path root = scratch("process-zip");
    std::vector<platform::zip_new_member> members;
    for (int i = 0; i < 100000; ++i) members.push_back({"data/member_" + std::to_string(i) + ".ini", "x=1\n"});
    platform::write_file_atomic((root / "many.zip").string(), platform::zip_archive_bytes(members).value_or(""));
    std::ofstream(root / "qvsetup.ini") << "[resource]\narchive=zipped.res\ndirectory=many.zip\ninclude=*.*\n";
    ours_versus_tool(state, {child_path(), "--open-zip-set", root.string()},
                     {"python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).infolist()",
                      (root / "many.zip").string()},
                     "python_zipfile");
    fs::remove_all(root);
}
BENCHMARK(BM_ProcessOpenZipSetOf100000Members)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_ProcessReadZipMember(benchmark::State& state) {
    fs::path root = scratch("process-member");
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    std::string bytes;
    bytes.reserve(size);
    std::mt19937 random(7);
    static const char* const words[] = {"vertex ", "normal ", "0.125 ", "-3.5 ", "texture ", "hull ", "1024 ", "\n"};
    while (bytes.size() < size) bytes += words[random() % 8];
    bytes.resize(size);
    platform::write_file_atomic((root / "big.zip").string(),
                                platform::zip_archive_bytes({{"terrain/big.dat", bytes}}).value_or(""));
    std::ofstream(root / "qvsetup.ini") << "[resource]\narchive=member.res\ndirectory=big.zip\ninclude=*.*\n";
    ours_versus_tool(state, {child_path(), "--read-member", root.string()},
                     {"sh", "-c", "exec unzip -p \"$1\" terrain/big.dat >/dev/null", "sh", (root / "big.zip").string()},
                     "unzip_p");
    fs::remove_all(root);
}
BENCHMARK(BM_ProcessReadZipMember)->Arg(64)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
