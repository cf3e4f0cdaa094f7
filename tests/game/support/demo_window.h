#pragma once
// The single-player game over a real window on the demo data, driven frame
// by frame on a clock of the test's own: keys and the pointer through the
// platform's input script, and a script that runs inside the ship
// computer's own loop (the computer holds the frame while it is open, and
// pumps the window at every pass: each pump takes the script's next step).
// The computer's 640 x 480 picture is read back from the virtual back
// buffer it draws into.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/window_picture.h"
#include "tests/support/test_support.h"

namespace qvtest {

// What runs at each pump of the computer's loop: the steps queued, each for
// a number of pumps, then `next` (which may queue more and set the next
// `next`). A script that does not get where it leads within `budget_ms` of
// real time (counting pumps would not do: a quiet machine presents faster,
// and an unrolling strip pumps once a present)
// gives up: it presses Escape until the computer closes, and the test fails
// on `gave_up`.
struct computer_script {
    struct step {
        std::function<void()> act;  // run once, at the step's first pump
        int pumps = 1;
        // When set, the step lasts until it holds (its pumps counted too).
        std::function<bool()> until = nullptr;
    };
    std::deque<step> steps;
    std::function<void()> next;
    int pumps = 0;
    uint32_t budget_ms = 240000;
    uint32_t first_pass_ms = 0;
    bool gave_up = false;
    bool started = false;

    // The pointer the computer reads: what the script posted, taken at the
    // pump after it was posted, as the window's mouse messages would be.
    // Every window test of a run shares one X display: a window another test
    // opens over this one, or the pointer another game warps into its own
    // window, would move the real pointer over ours, and a scripted click
    // would land where the real pointer is. A test's pointer is its script.
    struct pointer_state {
        int x = -1, y = -1, buttons = 0;
    };
    pointer_state posted, shown;
    void post_pointer(int x, int y, int buttons) {
        platform::input_script_pointer(x, y, buttons);
        posted = {x, y, buttons};
    }
    void pointer(int x, int y, int buttons, int passes) {
        steps.push_back({[=, this] { post_pointer(x, y, buttons); }, passes});
    }
    // The pointer over (x, y) until the loop has seen it, pressed, let go.
    // The release is posted at the pump after the press, in the pass that
    // reads the press: a spot that ends the screen on the press leaves it
    // queued, where the wait for released buttons finds it.
    void click(int x, int y) {
        pointer(x, y, 0, 3);
        pointer(x, y, 1, 1);
        pointer(x, y, 0, 3);
    }
    void hover(int x, int y) { pointer(x, y, 0, 4); }
    void key(int dik) {
        steps.push_back({[=] { platform::input_script_key(dik, true); }, 3});
        steps.push_back({[=] { platform::input_script_key(dik, false); }, 3});
    }
    void then(std::function<void()> act) { steps.push_back({std::move(act), 1}); }
    // Nothing but pumps for `ms` of real time from the step's start: what
    // the computer animates by its clock (a pop-up strip unrolling) is
    // done by then, however slowly the passes come.
    void wait_ms(uint32_t ms) {
        auto until = std::make_shared<uint32_t>(0);
        steps.push_back({[=] { *until = platform::time_ms() + ms; }, 1,
                         [=] { return int32_t(platform::time_ms() - *until) >= 0; }});
    }
    // `next` once `done` holds, pump after pump.
    void when(std::function<bool()> done, std::function<void()> after) {
        next = [this, done, after] {
            if (!done()) return;
            next = nullptr;
            after();
        };
    }
    void pass() {
        started = true;
        shown = posted;
        // Another test's window took the X focus: the input layer would
        // refuse to acquire the keyboard until it came back, and the
        // computer would never read a key (Escape included). A test's keys
        // are its script, so the focus stays.
        platform::input_script_focus(true);
        if (pumps++ == 0) first_pass_ms = platform::time_ms();
        if (!gave_up && platform::time_ms() - first_pass_ms > budget_ms) {
            gave_up = true;
            gave_up_on = describe();
            steps.clear();
            next = nullptr;
            // A press the script left held is let go, or the kit's wait for
            // released buttons would wait for ever; the pointer goes to the
            // corner, out of any open strip (which reads no keys).
            post_pointer(639, 479, 0);
        }
        if (gave_up) {
            // Escape answers the 3D view on every computer screen.
            platform::input_script_key(1, pumps % 6 < 3);
            return;
        }
        if (steps.empty() && next) {
            // A copy runs: the step may put the next one in its place.
            const std::function<void()> step = next;
            step();
        }
        if (steps.empty()) return;
        computer_script::step& s = steps.front();
        if (s.act) {
            const std::function<void()> act = std::move(s.act);
            s.act = nullptr;
            act();
        }
        --s.pumps;
        if (s.pumps <= 0 && (!s.until || s.until())) steps.pop_front();
    }
    bool idle() const { return steps.empty() && !next; }
    // Where the script stood when it gave up (the test's failure message).
    std::string describe() const {
        return "screen " + std::to_string(int(active_screen)) + ", " + std::to_string(steps.size()) +
               " steps left" + (next ? " and a wait" : "") + ", pointer " + std::to_string(shown.x) + "," +
               std::to_string(shown.y) + " buttons " + std::to_string(shown.buttons) + " after " +
               std::to_string(pumps) + " pumps";
    }
    std::string gave_up_on;
};

inline computer_script* active_computer_script = nullptr;
inline void (*computer_window_pump)() = nullptr;

// The demo game in its window, up to the cockpit of the 3D view, with the
// computer's script in the kit's pump.
class DemoWindowTest : public ::testing::Test {
protected:
    // `qvrn -n -w1 -d2` on the demo data as game_main starts it, playing
    // `profile` of the demo folder (-1: the configured one).
    void start(int profile = -1) {
        ASSERT_TRUE(build_demo_folder(dir.path()));
        cwd = std::make_unique<ScopedCwd>(dir.path());
        start_demo_game(profile);
        if (testing::Test::HasFatalFailure()) return;
        started = true;
        clock_ms = 1000;
        active_clock = &clock_ms;
        loop_clock = [] { return *active_clock; };
        main_loop_enter();
        platform::input_script_enable(true);
        computer_window_pump = fe_host.pump_and_tick;
        active_computer_script = &script;
        saved_mouse = {scene_host_hooks.mouse_x, scene_host_hooks.mouse_y, scene_host_hooks.mouse_buttons};
        scene_host_hooks.mouse_x = &script.shown.x;
        scene_host_hooks.mouse_y = &script.shown.y;
        scene_host_hooks.mouse_buttons = &script.shown.buttons;
        fe_host.pump_and_tick = [] {
            if (computer_window_pump) computer_window_pump();
            if (active_computer_script) active_computer_script->pass();
        };
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        player_craft->speed = 0;
    }
    void TearDown() override {
        if (!started) return;
        active_computer_script = nullptr;
        scene_host_hooks.mouse_x = saved_mouse[0];
        scene_host_hooks.mouse_y = saved_mouse[1];
        scene_host_hooks.mouse_buttons = saved_mouse[2];
        fe_host.pump_and_tick = computer_window_pump;
        computer_window_pump = nullptr;
        platform::input_script_pointer(0, 0, 0);
        platform::input_script_key(1, false);
        platform::input_script_key(56, false);
        platform::input_script_enable(false);
        loop_clock = saved_clock;
        end_demo_game();
    }
    // One frame of the main loop, 100 ms of the test's clock later.
    // (The input layer's focus is given back first, as at each pump of the
    // computer: the game reads its commands from the keyboard device.)
    int frame() {
        clock_ms += 100;
        platform::input_script_focus(true);
        return main_loop_frame();
    }
    // Alt and the key pressed through the keyboard; the frames then run
    // until the 3D view is shown again (the computer's screens open and
    // close inside them), at most `limit`.
    bool alt_key(int dik, int limit = 20) {
        bool running = true;
        // The press is lost when another test's window takes the focus in
        // the very frame that reads it (the input layer lets go of every
        // key): a frame that stayed in the 3D view without entering the
        // computer did not take it, and the keys are pressed again.
        for (int attempt = 0; attempt < 3 && running; ++attempt) {
            platform::input_script_key(56, true);
            platform::input_script_key(dik, true);
            platform::input_script_key(dik, false);
            // The computer reads the keyboard on its own: Alt is let go at
            // its first pump (or after the frame that read the key).
            script.steps.push_front({[] { platform::input_script_key(56, false); }, 1});
            const int pumps = script.pumps;
            running = frame() == 1;
            platform::input_script_key(56, false);
            if (script.pumps != pumps || active_screen != screen_3d_view) break;
            script.steps.pop_front();
        }
        for (int i = 0; running && i < limit && active_screen != screen_3d_view; ++i) running = frame() == 1;
        // A key the script left held (Escape, to leave) is let go.
        platform::input_script_key(1, false);
        return running && active_screen == screen_3d_view;
    }
    // The computer's picture as it stands (queued text drawn first).
    static window_picture computer_picture() {
        auto* device = dynamic_cast<GfxD3D*>(gfx);
        if (!device || !device->getDevice() || virtual_backbuffer < 0) return {};
        gfx->flushText();
        gfx->flushStates();
        const GfxTextureInfo* info = device->getTextureInfo(virtual_backbuffer);
        if (!info || !info->object) return {};
        const std::filesystem::path file = std::filesystem::current_path() / "computer_picture.png";
        device->getDevice()->save_surface_png(info->object, file.string().c_str());
        window_picture p = decode_picture(read_file(file));
        std::filesystem::remove(file);
        return p;
    }

    computer_script script;
    TempDir dir;
    std::unique_ptr<ScopedCwd> cwd;
    uint32_t clock_ms = 1000;
    inline static uint32_t* active_clock = nullptr;
    uint32_t (*saved_clock)() = loop_clock;
    std::array<const int*, 3> saved_mouse{};
    bool started = false;
};

}  // namespace qvtest
