#pragma once
// The single-player game over a real window on the demo data, played from
// the cockpit frame by frame on a clock of the test's own with the scripted
// pointer: the start and end the cockpit's window tests share, their frame
// and click, and the look-ups of a spot of the cockpit's tables and of a
// pop-up menu's rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "command/command.h"
#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/support/test_support.h"

namespace qvtest {

// The middle of record `id` of a table of the cockpit's spots (up to its
// end record), in window pixels.
inline std::pair<int, int> hotspot_middle(const hotspot* table, int id) {
    for (int i = 0; table && table[i].kind != hotspot_end; ++i)
        if (table[i].id == id)
            return {hotspot_scale_x((table[i].x0 + table[i].x1) / 2), hotspot_scale_y(table[i].y0 + table[i].height / 2)};
    ADD_FAILURE() << "no record " << id;
    return {0, 0};
}

// The middle of row n (from 1) of a menu, as drawn.
inline std::pair<int, int> menu_row(const popup_menu* m, int n) {
    int seen = 0;
    for (const popup_menu_item& r : m->rows)
        if (r.kind == popup_menu_item::kind_row && ++seen == n)
            return {(r.rect[0] + r.rect[2]) / 2, (r.rect[1] + r.rect[3]) / 2};
    ADD_FAILURE() << "no row " << n;
    return {0, 0};
}

inline int menu_row_count(const popup_menu* m) {
    int n = 0;
    for (const popup_menu_item& r : m->rows) n += r.kind == popup_menu_item::kind_row;
    return n;
}

// The position (from 1) of the row with this text, 0 without one.
inline int menu_row_named(const popup_menu* m, const std::string& text) {
    int seen = 0;
    for (const popup_menu_item& r : m->rows)
        if (r.kind == popup_menu_item::kind_row) {
            ++seen;
            if (r.text == text) return seen;
        }
    return 0;
}

class CockpitWindowTest : public ::testing::Test {
protected:
    // `qvrn` with `words` on the demo data playing `profile` of the demo
    // folder (-1: the configured one), three frames of its 3D view run, the
    // player's craft stopped, the cockpit view chosen.
    void start(int profile = -1, const char* words = "-n -w1 -d2") {
        ASSERT_TRUE(build_demo_folder(dir.path()));
        cwd = std::make_unique<ScopedCwd>(dir.path());
        start_demo_game(profile, words);
        if (testing::Test::HasFatalFailure()) return;
        started = true;
        clock_ms = 1000;
        active_clock = &clock_ms;
        loop_clock = [] { return *active_clock; };
        main_loop_enter();
        platform::input_script_enable(true);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        player_craft->speed = 0;
        camera_select_cockpit_view(1);
    }
    void TearDown() override {
        platform::input_script_pointer(0, 0, 0);
        platform::input_script_enable(false);
        loop_clock = saved_clock;
        if (started) end_demo_game();
    }
    // One frame of the main loop, 100 ms of the test's clock later.
    int frame() {
        clock_ms += 100;
        return main_loop_frame();
    }
    // The pointer over `at`, pressed, let go: a frame each.
    void click(std::pair<int, int> at) {
        for (int buttons : {0, 1, 0}) {
            platform::input_script_pointer(at.first, at.second, buttons);
            ASSERT_EQ(frame(), 1);
        }
    }

    TempDir dir;
    std::unique_ptr<ScopedCwd> cwd;
    uint32_t clock_ms = 1000;
    inline static uint32_t* active_clock = nullptr;
    uint32_t (*saved_clock)() = loop_clock;
    bool started = false;
};

}  // namespace qvtest
