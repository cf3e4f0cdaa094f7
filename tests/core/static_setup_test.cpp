#include "core/static_setup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "core/resfs.h"
#include "platform/platform.h"

namespace {

std::string trace;

TEST(StaticSetup, BuildsInOrderAndTearsDownInReverse) {
    trace.clear();
    const static_setup_step steps[] = {
        {"a", [] { trace += "+a"; return 0; }, [] { trace += "-a"; }},
        {"b", [] { trace += "+b"; return 0; }, nullptr},
        {"c", [] { trace += "+c"; return 0; }, [] { trace += "-c"; }},
    };
    EXPECT_EQ(static_setup_run(steps), 0);
    static_teardown();
    static_teardown();  // a second tear-down does nothing
    EXPECT_EQ(trace, "+a+b+c-c-a");
}

TEST(StaticSetup, AFailingStepTearsDownWhatWasBuiltAndGivesItsCode) {
    trace.clear();
    const static_setup_step steps[] = {
        {"a", [] { trace += "+a"; return 0; }, [] { trace += "-a"; }},
        {"setup file", [] { trace += "!"; return -1; }, [] { trace += "-never"; }},
        {"c", [] { trace += "+c"; return 0; }, [] { trace += "-c"; }},
    };
    EXPECT_EQ(static_setup_run(steps), -1);
    EXPECT_EQ(trace, "+a!-a");
    static_teardown();
    EXPECT_EQ(trace, "+a!-a");
}

// SIGTERM while the set-up runs: nothing after the step that was running is
// built, what was built is torn down, and the program ends as a quit does.
TEST(StaticSetup, QuitSignalDuringTheSetUpEndsItAsAQuit) {
    trace.clear();
    platform::install_quit_signal_handler();
    platform::clear_quit_signal();
    const static_setup_step steps[] = {
        {"a", [] { trace += "+a"; return 0; }, [] { trace += "-a"; }},
        {"slow", [] { trace += "+slow"; std::raise(SIGTERM); return 0; }, [] { trace += "-slow"; }},
        {"c", [] { trace += "+c"; return 0; }, [] { trace += "-c"; }},
    };
    EXPECT_EQ(static_setup_run(steps), static_setup_quit);
    EXPECT_EQ(trace, "+a+slow-slow-a");

    // The archive list stops reading at once.
    resfs_parse_setup_text("[resource]\narchive=a\ndirectory=x\\\ninclude=*.*\n", "/tmp");
    EXPECT_TRUE(resfs_archive_defs.empty());
    platform::clear_quit_signal();
    resfs_parse_setup_text("[resource]\narchive=a\ndirectory=x\\\ninclude=*.*\n", "/tmp");
    EXPECT_EQ(resfs_archive_defs.size(), 1u);
    resfs_static_tear_down();
}

}  // namespace
