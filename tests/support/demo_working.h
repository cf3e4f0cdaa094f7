#pragma once
// The demo data set built from data/ by the data builder, once per test
// program, into a temporary working folder that lives as long as the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace qvtest {

inline const std::filesystem::path& demo_working() {
    static TempDir dir;
    static bool built = false;
    static const std::filesystem::path work = dir.path() / "work";
    if (!built) {
        built = true;
        const int rc = platform::wait_process(platform::start_process(
            {QV_BINARY_DIR "/tools/databuild/qvdatabuild", QV_SOURCE_DIR "/data", work.string()}));
        EXPECT_EQ(rc, 0);
    }
    return work;
}

}  // namespace qvtest
