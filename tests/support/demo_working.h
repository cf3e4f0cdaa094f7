#pragma once
// The demo data set: the build makes its working folder once from data/ with
// the data builder (target qv_test_demo), and tests take copies of it, so a
// test may write into its copy and no test pays for a build of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace qvtest {

// The working folder the build made; never write into it.
inline std::filesystem::path built_demo_working() { return QV_BINARY_DIR "/test_demo/work"; }

// Copies the built working folder into `folder` (made when missing); false
// when it is missing or a file cannot be copied.
inline bool copy_demo_working(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(built_demo_working(), ec)) return false;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy(built_demo_working(), folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    return !ec;
}

// A copy of the working folder that lives as long as the test program.
inline const std::filesystem::path& demo_working() {
    static TempDir dir;
    static const std::filesystem::path work = dir.path() / "work";
    static bool copied = false;
    if (!copied) {
        copied = true;
        EXPECT_TRUE(copy_demo_working(work)) << built_demo_working();
    }
    return work;
}

}  // namespace qvtest
