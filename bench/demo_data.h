#pragma once
// The demo working folder for the benchmarks that start from the demo data:
// built once per program by the data builder from data/ and removed at exit.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace qvbench {

// The build folder: the benchmark programs live in build/.../bench/.
inline std::filesystem::path build_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

struct demo_data {
    std::filesystem::path dir;
    explicit demo_data(const std::string& label) {
        namespace fs = std::filesystem;
        fs::path folder = fs::temp_directory_path() / ("qvbench-" + label + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        platform::process p = platform::start_process({(build_folder() / "tools/databuild/qvdatabuild").string(),
                                                       (fs::path(QV_BENCH_SOURCE_DIR) / "data").string(),
                                                       folder.string()});
        if (p.valid() && platform::wait_process(p) == 0)
            dir = folder;
        else
            fs::remove_all(folder);
    }
    ~demo_data() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

// The program's demo folder; empty when it did not build.
inline const std::filesystem::path& demo_folder(const std::string& label) {
    static demo_data data(label);
    return data.dir;
}

}  // namespace qvbench
