#include "core/static_setup.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
