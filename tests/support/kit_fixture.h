#pragma once
// The kit against the recording device: a fake clock that sleeps move, a
// mouse that a script moves pass by pass, typed characters, and keys held
// through the input layer's scripted source.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include "core/core.h"
#include "frontend/kit.h"
#include "frontend/frontend.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/held_keys.h"
#include "tests/support/recording_gfx.h"

struct kit_world {
    uint32_t clock = 1000;
    int mouse_x = 0, mouse_y = 0, buttons = 0;
    int pumps = 0;
    bool clicked = false;
    std::deque<int> typed;
    std::function<void(int pump)> script;  // runs on every pump with its number
};
inline kit_world& kit_state() {
    static kit_world w;
    return w;
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit_state() = kit_world{};
        fe_kit_reset();
        gfx = &device;
        scene_host_hooks = {};
        scene_host_hooks.mouse_x = &kit_state().mouse_x;
        scene_host_hooks.mouse_y = &kit_state().mouse_y;
        scene_host_hooks.mouse_buttons = &kit_state().buttons;
        fe_host.clock_ms = [] { return kit_state().clock; };
        fe_host.sleep_ms = [](uint32_t ms) { kit_state().clock += ms; };
        fe_host.pump_and_tick = [] {
            kit_world& w = kit_state();
            w.clock += 1;
            ++w.pumps;
            if (w.script) w.script(w.pumps);
        };
        fe_host.next_typed_char = [] {
            kit_world& w = kit_state();
            if (w.typed.empty()) return 0;
            int c = w.typed.front();
            w.typed.pop_front();
            return c;
        };
        fe_host.flush_typed_chars = [] { kit_state().typed.clear(); };
        active_screen = 18;
        multiplayer_program = false;
        campaign_countdown = 1000000;
    }
    void TearDown() override {
        fe_kit_reset();
        qvtest::release_held_keys();
        // The screens' shared background and panel and a tooltip's saved
        // patch go back to this test's device while it lives: kept, the next
        // test would release their handles on a device that never made them.
        fe_tooltip_hide(true, false);
        fe_release_shared_bitmaps();
        gfx = nullptr;
        scene_host_hooks = {};
        gamer = nullptr;
        gamer_bytes.reset();
    }
    void mouse(int x, int y, int buttons) {
        kit_state().mouse_x = x;
        kit_state().mouse_y = y;
        kit_state().buttons = buttons;
    }
    // A player (the command state with every byte zero): ship kind,
    // location, asset name.
    void player(int kind, const char* location, const char* asset = "Carrier") {
        if (!gamer) {
            gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
            std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
            gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        }
        gamer->craft_group = kind;
        std::snprintf(gamer->dock_location, sizeof gamer->dock_location, "%s", location);
        std::snprintf(gamer->asset_name, sizeof gamer->asset_name, "%s", asset);
    }
    RecordingGfx device;
    std::unique_ptr<uint8_t[]> gamer_bytes;
};
