// The single-player program's keys of the 3D view: Ctrl+V flips the offset
// display without taking the key, and I, O, J, K and L move the offset only
// while it is shown, and change it only while the debug log is open.
#include <gtest/gtest.h>

#include <cstdio>

#include "singleplayer/singleplayer.h"

namespace {

class OffsetKeys : public ::testing::Test {
protected:
    void TearDown() override {
        debug_view_offset = vec3d();
        debug_view_offset_on = 0;
        if (program_log) std::fclose(program_log);
        program_log = nullptr;
    }
};

TEST_F(OffsetKeys, MoveTheOffsetWhileShownAndTheLogIsOpen) {
    struct row {
        int code;
        double x, y, z;
    } rows[] = {{23, 0, 0, -0.01}, {24, 0.01, 0, 0}, {36, 0, -0.01, 0}, {37, 0, 0.01, 0}, {38, -0.01, 0, 0}};
    for (bool log_open : {false, true}) {
        program_log = log_open ? std::tmpfile() : nullptr;
        for (const row& r : rows) {
            debug_view_offset = vec3d();
            debug_view_offset_on = 0;
            EXPECT_FALSE(singleplayer_view_key(r.code));  // shut: the key's own row
            EXPECT_FALSE(singleplayer_view_key(447));     // Ctrl+V's own row runs too
            EXPECT_EQ(debug_view_offset_on, 1);
            EXPECT_TRUE(singleplayer_view_key(r.code));
            EXPECT_NEAR(debug_view_offset.x, log_open ? r.x : 0, 1e-6) << r.code;
            EXPECT_NEAR(debug_view_offset.y, log_open ? r.y : 0, 1e-6) << r.code;
            EXPECT_NEAR(debug_view_offset.z, log_open ? r.z : 0, 1e-6) << r.code;
        }
        if (program_log) std::fclose(program_log);
        program_log = nullptr;
    }
    // Five presses of O.
    program_log = std::tmpfile();
    debug_view_offset = vec3d();
    for (int i = 0; i < 5; ++i) singleplayer_view_key(24);
    EXPECT_NEAR(debug_view_offset.x, 0.05, 1e-6);
    EXPECT_FALSE(singleplayer_view_key(25));  // P is not an offset key
}

}  // namespace
