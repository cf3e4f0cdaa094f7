#pragma once
// The kit on the OpenGL device with the demo data set's pictures: a scripted
// mouse, the device's first texture set the demo's RESLIB1A, a cleared frame.
#include <gtest/gtest.h>

#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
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
