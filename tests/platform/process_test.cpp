/*
 * Starts real programs to check how arguments, exit codes and failed starts come back, and
 * compares the program's folder with what /proc says. Message boxes and the millisecond clock are
 * checked here as well.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "tests/support/test_support.h"

namespace {

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    // Passed on as one argument, this names a single odd file. A shell would split it at the
    // semicolon and run both touch commands, leaving files in the current folder, which is the
    // temporary one.
    std::string marker = dir.str() + "/made; touch injected $(touch injected2)";
    auto p = platform::start_process({"touch", marker});
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(platform::wait_process(p), 0);
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "injected"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "injected2"));
}

TEST(Process, ExitCodesAndFailures) {
    EXPECT_EQ(platform::wait_process(platform::start_process({"sh", "-c", "exit 3"})), 3);
    // Either outcome passes: the start itself fails, or it gives a valid process that ends with a
    // code other than 0.
    EXPECT_FALSE(platform::start_process({"/no/such/program"}).valid() &&
                 platform::wait_process(platform::start_process({"/no/such/program"})) == 0);
    EXPECT_FALSE(platform::start_process({}).valid());
    EXPECT_EQ(platform::wait_process(platform::process{}), -1);
}

TEST(Process, TheProgramFolderHoldsTheRunningProgram) {
    const std::string folder = platform::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST(MessageBox, NeverBlocksUnderTest) {
    // Checked first, because a box that could really show would hold up the run.
    ASSERT_FALSE(platform::message_box_can_show());
    testing::internal::CaptureStderr();
    platform::message_box("FATAL ERROR:", "disk on fire");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL ERROR: disk on fire\n");
}

TEST(Clock, ElapsedStartsAtItsFirstCallAndGrows) {
    uint32_t first = elapsed_ms();
    EXPECT_LT(first, 1000u);
    platform::sleep_ms(20);
    uint32_t later = elapsed_ms();
    EXPECT_GE(later - first, 15u);
}

}  // namespace
