#pragma once
// The demo working folder for benchmarks that start from the demo data:
// qvdatabuild (from this build) run over the project's data/ into a fresh
// temporary folder.
#include <filesystem>
#include <random>
#include <string>

#include "platform/platform.h"

namespace bench_demo {

// The build folder this benchmark program was built in.
inline std::filesystem::path build_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The new folder "qvbench-NAME-<random>" holding the demo working folder, or
// an empty path (nothing left behind) when the builder failed.
inline std::filesystem::path build_demo_folder(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("qvbench-" + name + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    platform::process p = platform::start_process({(build_folder() / "tools/databuild/qvdatabuild").string(),
                                                   (fs::path(QV_BENCH_SOURCE_DIR) / "data").string(),
                                                   folder.string()});
    if (!p.valid() || platform::wait_process(p) != 0) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return {};
    }
    return folder;
}

}  // namespace bench_demo
