// Fixed frames of the fast particles on the offscreen device with the demo
// data's textures: quads over the explosion volume coloured by the fire ramp,
// a child drawn in its parent's captured frame, the hyperspace tunnel at a
// fixed clock, the white flash while it holds, and the effects the game
// makes: a large explosion's fire and its dark tail, a contrail behind a
// moving model and a smoke grenade's cloud.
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

// The model the burning effects are sized to: the size they were tuned on,
// so their scale is (1, 1, 1).
class FastEffectsGl : public FastParticlesGl {
protected:
    void SetUp() override {
        FastParticlesGl::SetUp();
        random_seed(1, 2);
        model.boundsMin = zrVector(0, 0, 0);
        model.boundsMax = zrVector(8.6314f, 7.083f, 11.38256f);
    }
    void TearDown() override {
        zrFastParticleManager::instance()->reset();  // before the model goes
        FastParticlesGl::TearDown();
    }
    // The system's camera captured with the model at `at` (turned by
    // `turn`), as the model's draw captures it, then the identity again.
    void captureAt(zrFastParticles* s, const zrVector& at, zrMatrix turn = zrMatrix()) {
        turn.setTranslation(at);
        gfx->setMWM(&turn);
        s->captureCamera();
        const zrMatrix identity;
        gfx->setMWM(&identity);
    }
    zrModel model;
};

TEST_F(FastEffectsGl, ALargeExplosionHalfBurntIsRedWithADarkGreyTail) {
    // A large explosion half a second old: its last particle of the fire
    // (350) on the left, its first of the dark tail (351) on the right.
    model.largeExplosion = true;
    auto* boom = new zrFastExplosion(&model, nullptr, 0);
    ASSERT_EQ(boom->capacity, 1250);
    while (!boom->children.empty()) delete boom->children.front();  // the smoke is not looked at here
    boom->update(0.5f);
    for (int i = 0; i < 1250; ++i) boom->particles[size_t(i)].life = i == 350 || i == 351 ? 0.5f : 0;
    boom->particles[350].position = zrVector(-8, 0, 0);
    boom->particles[351].position = zrVector(8, 0, 0);
    boom->particles[350].size = boom->particles[351].size = 2;
    zrFastParticleManager::instance()->add(boom);
    captureAt(boom, zrVector(0, 0, 40));
    frame();
    const uint32_t fire = peak(fpgl_x(-8, 40), 300), tail = peak(fpgl_x(8, 40), 300);
    EXPECT_GT(red(fire), 40);
    EXPECT_LT(green(fire), 8);  // the ramp's red at half life
    EXPECT_GT(std::max({red(tail), green(tail), blue(tail)}), 0);  // the tail shows ...
    EXPECT_LT(red(tail) * 6, red(fire));                           // ... dark
    EXPECT_LT(peak(400, 300), 0x040404u);
}

TEST_F(FastEffectsGl, AContrailStreamsBehindAModelAndGoesWithIt) {
    // The model flies to the right (its +z along the world's +x): the trail
    // streams out to its left.
    zrMatrix right;
    right.m[0] = 0, right.m[2] = -1, right.m[8] = 1, right.m[10] = 0;
    auto* trail = new zrFastContrail(&model, "particle_smoke1.tga", zrVector(0, 0, 0), 1, false);
    ASSERT_GE(trail->texture, 0);
    for (int i = 0; i < 20; ++i) trail->update(0.05f);
    zrFastParticleManager::instance()->add(trail);
    auto lit = [&](float x) {
        const uint32_t c = peak(fpgl_x(x, 40), 300);
        return std::max({red(c), green(c), blue(c)});
    };
    captureAt(trail, zrVector(-5, 0, 40), right);
    frame();
    EXPECT_GT(lit(-8), 8);  // behind the model
    EXPECT_LT(lit(-1), 4);  // ahead of it
    const int behind = lit(-8);
    // The next frame with the model moved 10 to the right: the trail with it.
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    trail->update(0.05f);
    captureAt(trail, zrVector(5, 0, 40), right);
    frame();
    EXPECT_GT(lit(2), behind / 2);
    EXPECT_LT(lit(-8), 4);
    EXPECT_LT(lit(9), 4);
}

TEST_F(FastEffectsGl, ASmokeGrenadesCloudAfterThreeSeconds) {
    // Gone off 5 below the eye's line, 40 ahead; drawn through its stored
    // upright matrix, with no model.
    auto* cloud = new zrFastSmokeGrenade();
    ASSERT_GE(cloud->texture, 0);
    cloud->useStoredMatrix = true;
    cloud->cameraMatrix.setTranslation(zrVector(0, -5, 40));
    for (int i = 0; i < 60; ++i) cloud->update(0.05f);
    zrFastParticleManager::instance()->add(cloud);
    frame();
    const uint32_t middle = peak(400, fpgl_y(-4, 40));
    EXPECT_GT(red(middle), 60);  // white puffs, many over each other
    EXPECT_LT(std::abs(red(middle) - blue(middle)), 6);
    EXPECT_LT(std::max({red(peak(400, 20)), green(peak(400, 20))}), 4);  // nothing far above it
    EXPECT_LT(red(peak(fpgl_x(-20, 40), fpgl_y(-5, 40))), 4);            // nor far beside
}

}  // namespace
