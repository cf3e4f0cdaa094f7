// The program log, its rotation, the chat log, the console ring and the fatal path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/log.h"
#include "core/program_mode.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

class Logs : public ::testing::Test {
protected:
    void SetUp() override {
        program_mode_reset();
        log_reset();
    }
    void TearDown() override {
        log_reset();
        program_mode_reset();
    }
    std::string file(const char* name) const { return qvtest::read_file(dir.path() / name); }
    bool exists(const char* name) const { return std::filesystem::exists(dir.path() / name); }
    // Puts the log's write position at `bytes` without writing them.
    static void grow_log_to(long bytes) { ASSERT_EQ(std::fseek(program_log, bytes, SEEK_SET), 0); }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(Logs, StemFollowsTheServerRoleAndLinesAreOnDiskAtOnce) {
    dedicated_server = 1;
    debug_log_open();
    log_printf("server line %d\n", 1);
    EXPECT_EQ(file("qvsdebug.log"), "server line 1\n");  // unbuffered: no flush needed
    log_reset();

    dedicated_server = 0;
    debug_log_open();
    log_printf("client line\n");
    EXPECT_EQ(file("qvdebug.log"), "client line\n");
}

TEST_F(Logs, WritersSkipAClosedLog) {
    log_printf("nowhere\n");
    EXPECT_FALSE(exists("qvdebug.log"));
    EXPECT_FALSE(exists("qvsdebug.log"));
}

TEST_F(Logs, RotatesOnlyPastTheLimitToTheFirstFreeNumber) {
    dir.write("qvsdebug0.log", "zero");
    dir.write("qvsdebug1.log", "one");
    debug_log_open();
    log_printf("old");
    grow_log_to(log_rotate_bytes);  // exactly the limit: stays
    debug_log_open();
    EXPECT_FALSE(exists("qvsdebug2.log"));

    std::fputc('x', program_log);  // one byte more: moved aside
    debug_log_open();
    ASSERT_TRUE(exists("qvsdebug2.log"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "qvsdebug2.log"), uint64_t(log_rotate_bytes + 1));
    EXPECT_EQ(file("qvsdebug2.log").substr(0, 3), "old");
    EXPECT_EQ(file("qvsdebug0.log"), "zero");
    EXPECT_EQ(file("qvsdebug1.log"), "one");
    log_printf("new");
    EXPECT_EQ(file("qvsdebug.log"), "new");
}

TEST_F(Logs, RotationNeverReplacesAFileThatAppearedMeanwhile) {
    debug_log_open();  // the next free number is 0 from here on
    dir.write("qvsdebug0.log", "someone else's");
    log_printf("mine");
    grow_log_to(log_rotate_bytes + 10);
    debug_log_open();
    EXPECT_EQ(file("qvsdebug0.log"), "someone else's");
    ASSERT_TRUE(exists("qvsdebug1.log"));
    EXPECT_EQ(file("qvsdebug1.log").substr(0, 4), "mine");

    // The number moves on: the next rotation takes 2.
    grow_log_to(log_rotate_bytes + 10);
    debug_log_open();
    EXPECT_TRUE(exists("qvsdebug2.log"));
}

// A rotation that an older build cut short between its link and its unlink
// leaves the log under two names; the next start keeps the moved-aside copy.
TEST_F(Logs, NextStartNeverEmptiesTheLogAnotherNameHolds) {
    dir.write("qvsdebug0.log", "the rotated log");
    std::filesystem::create_hard_link(dir.path() / "qvsdebug0.log", dir.path() / "qvsdebug.log");
    debug_log_open();
    log_printf("fresh\n");
    EXPECT_EQ(file("qvsdebug0.log"), "the rotated log");
    EXPECT_EQ(file("qvsdebug.log"), "fresh\n");

    // Rotation itself is one rename: the old name is gone, one name holds the log.
    grow_log_to(log_rotate_bytes + 1);
    debug_log_open();
    EXPECT_EQ(std::filesystem::hard_link_count(dir.path() / "qvsdebug1.log"), 1u);
    EXPECT_EQ(file("qvsdebug.log"), "");
}

// Every file the logs open: a FIFO in its place is not opened (it would wait
// for a reader for ever) and a line on standard error names it.
TEST_F(Logs, AFifoInTheLogsPlaceIsNotOpened) {
    for (const char* name : {"qvdebug.log", "mpchatserver.log", "qvFatalError.log"})
        ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0644), 0) << name;
    testing::internal::CaptureStderr();
    single_player_log_open();
    chat_log_open();
    fatal_error("Graphics Kernel Init Failed!");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(program_log, nullptr);
    EXPECT_EQ(chat_log, nullptr);
    for (const char* name : {"qvdebug.log", "mpchatserver.log", "qvFatalError.log"})
        EXPECT_NE(said.find(std::string(name) + " is not a regular file"), std::string::npos) << name << ": " << said;
}

TEST_F(Logs, RefusedFilesAreReportedToTheLog) {
    single_player_log_open();
    platform::report("Profile x refused\n");
    EXPECT_EQ(file("qvdebug.log"), "Profile x refused\n");
}

TEST_F(Logs, SinglePlayerLogIsQvdebugWhateverTheRole) {
    dedicated_server = 1;
    single_player_log_open();
    log_printf("sp\n");
    EXPECT_EQ(file("qvdebug.log"), "sp\n");
    EXPECT_FALSE(exists("qvsdebug.log"));
}

TEST_F(Logs, ChatLogNames) {
    network_client = 1;
    chat_log_open();
    ASSERT_NE(chat_log, nullptr);
    std::fputs("hello\n", chat_log);
    EXPECT_EQ(file("mpchatclient.log"), "hello\n");
    log_reset();
    network_client = 0;
    chat_log_open();
    EXPECT_TRUE(exists("mpchatserver.log"));
}

TEST_F(Logs, ConsoleKeepsTheNewestLinesAndEchoesThem) {
    console_print("not in console mode");
    EXPECT_EQ(console_line_count(), 0);

    console_mode = 1;
    testing::internal::CaptureStdout();
    console_print("first");
    console_print("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nsecond\n");
    EXPECT_EQ(console_line_count(), 2);
    EXPECT_EQ(console_scroll_position(), 2);

    testing::internal::CaptureStdout();
    for (int i = 2; i < console_ring_lines + 1; ++i) console_print(("line " + std::to_string(i)).c_str());
    testing::internal::GetCapturedStdout();
    // The 16,385th line dropped the first; the view stays at the bottom.
    EXPECT_EQ(console_line_count(), console_ring_lines);
    EXPECT_STREQ(console_line(0), "second\n");
    EXPECT_STREQ(console_line(console_ring_lines - 1), ("line " + std::to_string(console_ring_lines)).c_str());
    EXPECT_EQ(console_scroll_position(), console_ring_lines - 1);
    EXPECT_EQ(console_line(console_ring_lines), nullptr);
}

TEST_F(Logs, FatalErrorLeavesTheExactReport) {
    fatal_error("Graphics Kernel Init Failed!");
    EXPECT_EQ(file("qvFatalError.log"), "Game terminated due to FATAL error:\nGraphics Kernel Init Failed!\n");
}

TEST_F(Logs, FatalErrorThenTheCallersExitCode) {
    EXPECT_EXIT(
        {
            fatal_error("Cannot load LANGUAGE.LNG");
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "FATAL ERROR: Cannot load LANGUAGE.LNG");
    EXPECT_EQ(file("qvFatalError.log"), "Game terminated due to FATAL error:\nCannot load LANGUAGE.LNG\n");
}

TEST_F(Logs, AllocationFailureShutsDownReportsAndExits10) {
    static std::string order;
    order.clear();
    game_shutdown_hook = [] { order += "shutdown "; };
    debug_log_open();
    memory_allocation_failed(nullptr, 7);  // without a file stem: report only, and return
    EXPECT_EQ(order, "shutdown ");
    EXPECT_EQ(file("qvsdebug.log"), "Memory allocation failed at , line 7\n");
    EXPECT_FALSE(exists("qvFatalError.log"));

    EXPECT_EXIT(memory_allocation_failed("Zrmain", 42), ::testing::ExitedWithCode(10), "Memory allocation failed");
    EXPECT_EQ(file("qvFatalError.log"),
              "Game terminated due to FATAL error:\nMemory allocation failed at Zrmain, line 42\n\n");
    game_shutdown_hook = nullptr;
}

}  // namespace
