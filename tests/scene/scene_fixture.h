#pragma once
// The 2D layer on a recording device of 640 x 480 with a fresh state: batch
// kinds, flash, frame, clip, fonts and the application's table (fakes that
// log the calls the frame makes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"

namespace qvtest {

inline std::vector<std::string> host_calls;
inline int host_blink = 0;

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        reset();
        scene_host_hooks = {};
        host_calls.clear();
        host_blink = 0;
        scene_host_hooks.present_frame = [] { host_calls.push_back("present"); };
        scene_host_hooks.pump_messages = [] { host_calls.push_back("pump"); };
        scene_host_hooks.hud_blink = [] { return host_blink; };
        g2d_set_clip(0, 0, 639, 479);
    }
    void TearDown() override {
        reset();
        scene_host_hooks = {};
        gfx = saved;
    }
    static void reset() {
        frame2d_reset();
        g2d_kinds_reset();
        g2d_fonts_shutdown();
        for (g2d_font_slot& s : g2d_fonts) s = {};
        disable_font_display = 0;
        g2d_texture_cache_clear();
        g2d_current_material = nullptr;
        disable_icon_display = 0;
        scene_sun_light = -1;
        view_mode = 0;
        palette_load(0);
    }
    int state(size_t draw, int index) const { return rec.draws.at(draw).states[size_t(index)]; }
    // The drawn vertices of every draw call from `first` on, as pixel pairs.
    std::vector<std::pair<int, int>> pixels(size_t first = 0) const {
        std::vector<std::pair<int, int>> out;
        for (size_t i = first; i < rec.draws.size(); ++i)
            for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) out.emplace_back(int(v.x + 0.5f), int(v.y + 0.5f));
        return out;
    }

    RecordingGfx rec;
    Gfx* saved = nullptr;
};

}  // namespace qvtest
