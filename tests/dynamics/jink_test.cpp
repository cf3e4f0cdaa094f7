// Jinks start only for active fighters with the switch on; the intercept
// time and point of a shot at a moving target.
#include <gtest/gtest.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"

namespace {

bool switch_on = true;

class Jink : public testing::Test {
protected:
    void SetUp() override {
        objdef_table.assign(3, objdef{});
        objdef_table[1].class_type = 22;
        objdef_table[2].class_type = 23;
        objdef_count = 3;
        dynamics_import.jink_switch = [] { return switch_on; };
        switch_on = true;
    }
    void TearDown() override {
        objdefs_free();
        dynamics_import = {};
        object_handles_reset();
    }
};

TEST_F(Jink, OnlyActiveFightersWithTheSwitchOn) {
    struct row {
        const char* what;
        int type;
        uint8_t life, state, jink;
        bool on, starts;
    };
    const row table[] = {
        {"fighter", 1, life_active, 7, 0, true, true},
        {"switch off", 1, life_active, 7, 0, false, false},
        {"warship", 2, life_active, 7, 0, true, false},
        {"halting", 1, life_active, 14, 0, true, false},
        {"landing", 1, life_active, 15, 0, true, false},
        {"already jinking", 1, life_active, 7, 4, true, false},
        {"deactivated", 1, life_deactivated, 7, 0, true, false},
    };
    for (const row& x : table) {
        SCOPED_TRACE(x.what);
        dynamic d;
        d.flags = object_is_dynamic;
        d.objdef = objdef_handle(x.type);
        d.life = x.life;
        d.state = x.state;
        d.jink_code = x.jink;
        switch_on = x.on;
        start_jink(d);
        if (x.starts) {
            EXPECT_GE(int{d.jink_code}, 1);
            EXPECT_LE(int{d.jink_code}, 10);
            EXPECT_GE(int{d.break_timer_ms}, 500);
            EXPECT_LE(int{d.break_timer_ms}, 1499);
        } else {
            EXPECT_EQ(int{d.jink_code}, x.jink);
            EXPECT_EQ(int{d.break_timer_ms}, 0);
        }
    }
    // The multiplayer program has no switch at all.
    dynamics_import.jink_switch = nullptr;
    dynamic d;
    d.flags = object_is_dynamic;
    d.objdef = objdef_handle(1);
    d.life = life_active;
    start_jink(d);
    EXPECT_EQ(int{d.jink_code}, 0);
}

TEST_F(Jink, InterceptTimeAndPoint) {
    double t = -1;
    vec3d p;
    // A still target 300 away at speed 100: 3 s, the point is the target.
    ASSERT_TRUE(intercept_time(&p, t, vec3d(300, 0, 0), vec3d(0, 0, 0), vec3d(0, 0, 0), 100));
    EXPECT_DOUBLE_EQ(t, 3.0);
    EXPECT_DOUBLE_EQ(p.x, 300.0);
    // Moving at 60 across: time = 400 / sqrt(100^2 - 60^2) = 5 s.
    ASSERT_TRUE(intercept_time(&p, t, vec3d(0, 400, 0), vec3d(60, 0, 0), vec3d(0, 0, 0), 100));
    EXPECT_DOUBLE_EQ(t, 5.0);
    EXPECT_DOUBLE_EQ(p.x, 300.0);
    EXPECT_DOUBLE_EQ(p.y, 400.0);
    // No point asked; a target as fast as the shot has no solution.
    EXPECT_TRUE(intercept_time(nullptr, t, vec3d(0, 0, 50), vec3d(0, 0, 0), vec3d(0, 0, 0), 10));
    EXPECT_DOUBLE_EQ(t, 5.0);
    EXPECT_FALSE(intercept_time(&p, t, vec3d(0, 400, 0), vec3d(100, 0, 0), vec3d(0, 0, 0), 100));
}

}  // namespace
