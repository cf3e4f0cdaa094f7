// Fixed frames of the fast particles on the offscreen device with the demo
// data's textures: quads over the explosion volume coloured by the fire ramp,
// a child drawn in its parent's captured frame, the hyperspace tunnel at a
// fixed clock, and the white flash while it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

uint32_t fpgl_now = 50000;

// Particles placed by the test, born with nothing.
class fpgl_system : public zrFastParticles {
public:
    fpgl_system(int count, const char* textureName, unsigned flags = GFX_TEX_NO_MIPMAPS) : zrFastParticles(count) {
        if (gfx) texture = gfx->loadTexture(textureName, 21, flags, 0, 0);
        emitting = false;
    }
    void place(int i, const zrVector& at, float size, float life) {
        particles[size_t(i)].position = at;
        particles[size_t(i)].size = size;
        particles[size_t(i)].life = life;
    }
};

class FastParticlesGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        savedSets = resfs_archive_defs;
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        savedClock = sfx_effect_clock;
        fpgl_now = 50000;
        sfx_effect_clock = [] { return fpgl_now; };
        savedScreen = fast_particle_screen;
        fast_particle_screen = {};
        zrFastParticleManager::instance()->reset();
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
        zrFastParticleManager::instance()->reset();
        fast_particle_screen = savedScreen;
        sfx_effect_clock = savedClock;
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
        resfs_archive_defs = savedSets;
    }
    void frame() {
        gfx->beginScene();
        zrFastParticleManager::instance()->render();
        gfx->endScene();
    }
    // The brightest of each channel in a 9 x 9 square around (x, y).
    uint32_t peak(int x, int y) {
        int r = 0, g = 0, b = 0;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const uint32_t c = backPixel(x + dx, y + dy);
                r = std::max(r, int(c >> 16 & 255)), g = std::max(g, int(c >> 8 & 255)), b = std::max(b, int(c & 255));
            }
        }
        return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    static int red(uint32_t c) { return int(c >> 16 & 255); }
    static int green(uint32_t c) { return int(c >> 8 & 255); }
    static int blue(uint32_t c) { return int(c & 255); }

    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    fast_particle_screen_hooks savedScreen;
    decltype(resfs_archive_defs) savedSets;
};

// Screen x and y of a point at depth z.
int fpgl_x(float x, float z) { return 400 + int(std::lround(x / z * 1.7320508f * 400)); }
int fpgl_y(float y, float z) { return 300 - int(std::lround(y / z * 1.7320508f * 400)); }

TEST_F(FastParticlesGl, TheFireRampOverTheExplosionVolume) {
    auto* s = new fpgl_system(3, "explosion.dds", GFX_TEX_VOLUME | GFX_TEX_NO_MIPMAPS);
    ASSERT_GE(s->texture, 0);
    s->maxLife = 1;
    s->place(0, zrVector(-12, 0, 40), 4, 0.95f);  // young: white to yellow
    s->place(1, zrVector(0, 0, 40), 4, 0.6f);     // orange
    s->place(2, zrVector(12, 0, 40), 4, 0.3f);    // old: dark red
    zrFastParticleManager::instance()->add(s);
    frame();
    const uint32_t young = peak(fpgl_x(-12, 40), 300), orange = peak(400, 300), old = peak(fpgl_x(12, 40), 300);
    EXPECT_GT(red(young), 40);
    EXPECT_GT(green(young), 40);
    EXPECT_GT(red(orange), green(orange));
    EXPECT_LT(blue(orange), 8);
    EXPECT_GT(red(old), 12);
    EXPECT_LT(green(old), 8);
    EXPECT_LT(blue(old), 8);
    EXPECT_LT(peak(fpgl_x(-6, 40), 300), 0x080808u);  // nothing between the quads
}

TEST_F(FastParticlesGl, AChildIsDrawnInItsParentsCapturedFrame) {
    auto* parent = new fpgl_system(1, "particle_glow3.tga");
    auto* child = new fpgl_system(1, "particle_glow3.tga");
    parent->whiteByLife = child->whiteByLife = true;
    parent->place(0, zrVector(0, 0, 40), 2, 1);
    child->place(0, zrVector(0, 8, 40), 2, 1);
    parent->addChild(child);
    parent->useCapturedCamera = true;
    // Captured with the model 10 units to the right, drawn with no model matrix.
    zrMatrix model;
    model.setTranslation(zrVector(10, 0, 0));
    gfx->setMWM(&model);
    parent->captureCamera();
    const zrMatrix identity;
    gfx->setMWM(&identity);
    zrFastParticleManager::instance()->add(parent);
    frame();
    EXPECT_GT(red(peak(fpgl_x(10, 40), 300)), 100);
    EXPECT_GT(red(peak(fpgl_x(10, 40), fpgl_y(8, 40))), 100);
    EXPECT_LT(red(peak(400, fpgl_y(8, 40))), 8);  // not where it would be in the plain frame
    // The next frame has no fresh capture: neither shows.
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    frame();
    EXPECT_LT(red(peak(fpgl_x(10, 40), fpgl_y(8, 40))), 8);
}

TEST_F(FastParticlesGl, TheTunnelAtAFixedClock) {
    zrFastParticleManager& m = *zrFastParticleManager::instance();
    m.setTunnelSuppressed(false);
    m.setFocus(zrMatrix());
    frame();
    // The walls where the tube's middle rings show, fading towards the far
    // end down the middle of the view.
    auto light = [&](int x, int y) {
        const uint32_t c = peak(x, y);
        return std::max({red(c), green(c), blue(c)});
    };
    const int wall = light(400 + 190, 300), wallUp = light(400, 300 - 190), farEnd = light(400 + 46, 300);
    EXPECT_GT(wall, 40);
    EXPECT_GT(wallUp, 40);
    EXPECT_LT(farEnd, wall / 2);
    EXPECT_LT(light(400, 300), 8);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    m.setHyperspaceFX(false);
    frame();
    EXPECT_LT(light(400 + 190, 300), 8);  // the option off draws no tunnel
}

TEST_F(FastParticlesGl, TheWhiteFlashHoldsThenFades) {
    // The wash is the scene's; here a plain fill of the level it is given.
    fast_particle_screen.flashWhite = [](int alpha) {
        const int a = std::clamp(alpha, 0, 255);
        ::gfx->fillRect(0, 0, 800, 600, int(0xFF000000u | uint32_t(a) * 0x010101u));
    };
    zrFastParticleManager& m = *zrFastParticleManager::instance();
    m.startWhiteFlash(6000);
    fpgl_now += 2000;
    frame();
    EXPECT_TRUE(qvgl::channels_near(backPixel(100, 100), 0xFFFFFFFFu, 2));
    fpgl_now += 2500;  // 1,500 ms left of 6,000
    frame();
    EXPECT_TRUE(qvgl::channels_near(backPixel(700, 500) | 0xFF000000u, 0xFF808080u, 3));
}

}  // namespace
