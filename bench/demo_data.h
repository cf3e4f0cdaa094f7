#pragma once
// The demo working folder for the benchmarks that start from the demo data:
// built once per program by the data builder from data/ and removed at exit.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "core/core.h"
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

// The renderer's two resource sets on the demo folder (its RESLIB4 primary,
// RESLIB2 supplemental) and the video on SDL's offscreen driver; false when
// the folder did not build or the video does not start.
inline bool open_demo_sets(const std::filesystem::path& demo) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    if (demo.empty()) return false;
    resfs_archive_defs.push_back({"reslib4", {{(demo / "reslib4").string() + "/", false, {"*"}}}});
    resfs_archive_defs.push_back({"reslib2", {{(demo / "reslib2").string() + "/", false, {"*"}}}});
    std::string error;
    return platform::video_start(&error);
}

}  // namespace qvbench
