#pragma once
// The kit on the OpenGL device with the demo data set's pictures: a scripted
// mouse, the device's first texture set the demo's RESLIB1A, a cleared frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

inline int gl_mouse_x = 0, gl_mouse_y = 0, gl_buttons = 0;
inline int gl_pumps = 0;
inline std::vector<uint32_t> gl_band_pixels;  // read at each present of the strip test
inline uint32_t (*gl_read_pixel)(int x, int y) = nullptr;

constexpr uint32_t gl_ground = 0xff406080;

class KitGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        set = resfs_open("reslib1a.res");
        ASSERT_GT(set, 0);
        gfx->textureSetA = set;
        fe_kit_reset();
        scene_host_hooks = {};
        scene_host_hooks.mouse_x = &gl_mouse_x;
        scene_host_hooks.mouse_y = &gl_mouse_y;
        scene_host_hooks.mouse_buttons = &gl_buttons;
        fe_host.sleep_ms = [](uint32_t) {};
        gl_pumps = 0;
        gl_buttons = 0;
        setClear(gl_ground);
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET);
        g2d_set_clip(0, 0, 799, 599);
    }
    void TearDown() override {
        if (::gfx == gfx.get()) {
            fe_kit_reset();
            gfx->endScene();
            ::gfx = saved;
        }
        scene_host_hooks = {};
        gl_read_pixel = nullptr;
        if (set > 0) resfs_close_set(set);
        qvgl::DeviceFixture::TearDown();
    }
public:
    uint32_t pixel(int x, int y) { return backPixel(x, y); }
    // Pixels of the rectangle (inclusive) near the colour.
    int count(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 40) {
        gfx->flushText();
        gfx->flushStates();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += qvgl::channels_near(pixel(x, y), colour, tolerance);
        return n;
    }

protected:
    // Pixels of the rectangle brighter than the dark background (text or a fill).
    int ink(int x0, int y0, int x1, int y1) {
        // What a present shows: the queued text drawn over the blits.
        gfx->flushText();
        gfx->flushStates();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint32_t p = backPixel(x, y);
                n += (p >> 16 & 255) > 0x60 || (p >> 8 & 255) > 0x60 || (p & 255) > 0x60;
            }
        return n;
    }
    Gfx* saved = nullptr;
    int set = 0;
};

// The kit with the demo's game data loaded and the front end's font made;
// new_carrier() starts a commander on the fleet carrier, unload_data() ends
// the commander and releases what the set-up loaded.
class KitDataGl : public KitGl {
protected:
    void SetUp() override {
        KitGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(config.build());
        gamedata_set = set;
        multiplayer_program = false;
        gamedata_load();
        assets_load(set);
        Initialize_System();
        ASSERT_TRUE(fe_font_create(fe_font));
    }
    void new_carrier() {
        gamer = new GAMER_CLASS();
        std::strcpy(gamer->asset_model, "Maravel fleet carrier");
        gamer->new_game(7);
    }
    void unload_data(bool screen_font = false) {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        entity_table.clear();
        fe_release_system();
        fe_release_shared_bitmaps();
        if (screen_font) fe_font_delete(fe_screen_font);
        fe_font_delete(fe_font);
        gamedata_free();
        asset_manager.clear();
        gamedata_set = 0;
        config.tear_down();
        scene_host_hooks = {};
    }
};
