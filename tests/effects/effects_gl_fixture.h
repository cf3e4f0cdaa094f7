#pragma once
// The effects' fixed frames on the offscreen device with the demo data's
// textures: the eye at the origin looking along +z, 60 degrees across an
// 800 x 600 frame, the effects clock held, the effects manager emptied
// after each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace qvtest {

class EffectsGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        savedSets = resfs_archive_defs;
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        savedClock = sfx_effect_clock;
        sfx_effect_clock = [] { return uint32_t(50000); };
        // The eye at the origin looking along +z, 60 degrees across.
        const float zn = 1, zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * 800 / 600;
        zrMatrix p;
        p.m[0] = xs, p.m[5] = ys, p.m[10] = zf / (zf - zn), p.m[11] = 1, p.m[14] = -zn * zf / (zf - zn), p.m[15] = 0;
        const zrMatrix identity;
        gfx->setPM(&p);
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        setClear(0xFF000000u);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    }
    void TearDown() override {
        sfx_manager.clearAll();
        sfx_effect_clock = savedClock;
        sfx_frame_time = 0;
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
        resfs_archive_defs = savedSets;  // the sets of the tests that follow are their own
    }
    // One pass of the effects, as the frame runs it.
    void frame() {
        gfx->beginScene();
        sfx_manager_frame();
        gfx->endScene();
    }
    int light(int x, int y) {
        const uint32_t c = backPixel(x, y);
        return std::max({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)});
    }
    // The node's frame: the ring's plane (x, z) turned to face the eye, at `at`.
    static zrMatrix facing(const zrVector& at) {
        zrMatrix m;
        m.m[5] = 0, m.m[6] = 1, m.m[9] = 1, m.m[10] = 0;  // y <-> z
        m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
        return m;
    }

    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    decltype(resfs_archive_defs) savedSets;
};

// Screen x of a point x units across at depth z (the y of the screen likewise).
inline int screen_x(float x, float z) { return 400 + int(std::lround(x / z * 1.7320508f * 400)); }
inline int screen_y(float y, float z) { return 300 - int(std::lround(y / z * 1.7320508f * 400 / 300 * 300)); }


}  // namespace qvtest
