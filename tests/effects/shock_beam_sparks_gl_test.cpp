// Fixed frames of the geometry effects on the offscreen device, with the
// demo data's textures: a ring dark in its middle and brighter with its
// second layer, a sphere half as tall as wide, a beam across the view with
// its flare, and sparks with their ramp and flare.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/effects/effects_gl_fixture.h"

namespace {

class GeometryEffectsGl : public qvtest::EffectsGl {};
using qvtest::screen_x;
using qvtest::screen_y;

TEST_F(GeometryEffectsGl, ARingIsDarkInItsMiddleAndItsSecondLayerAdds) {
    const zrMatrix left = facing(zrVector(-12, 0, 40)), right = facing(zrVector(12, 0, 40));
    zrShockWaveParams p;
    p.innerRadius = 2, p.outerRadius = 5, p.innerAlpha = p.outerAlpha = 255;
    p.innerAlphaSpeed = p.outerAlphaSpeed = 0, p.textureTiling = 1, p.secondTiling = 3;
    auto* one = new zrShockWave(zrVector(0, 0, 0), &p, 0, "shock7.tga");
    p.secondTexture = "shock8.tga";
    auto* two = new zrShockWave(zrVector(0, 0, 0), &p, 0, "shock7.tga");
    ASSERT_GE(one->texture, 0);
    ASSERT_GE(two->secondTexture, 0);
    one->followMatrix(&left), two->followMatrix(&right);
    sfx_manager.add(one), sfx_manager.add(two);
    frame();
    const int l = screen_x(-12, 40), r = screen_x(12, 40);
    EXPECT_LT(light(l, 300), 8);
    EXPECT_LT(light(r, 300), 8);
    // Summed down a line from the centre across the band (2 to 5 units up).
    int sumOne = 0, sumTwo = 0;
    for (int y = screen_y(5.2f, 40); y <= screen_y(1.8f, 40); ++y) sumOne += light(l, y), sumTwo += light(r, y);
    EXPECT_GT(sumOne, 200);
    EXPECT_GT(sumTwo, sumOne + 200);
    // Nothing outside the outer edge.
    EXPECT_LT(light(l, screen_y(6, 40)), 8);
}

TEST_F(GeometryEffectsGl, TheSphereIsHalfAsTallAsWide) {
    zrShockWave3DParams p;
    p.radius = 8, p.alphaSpeed = 0, p.radiusSpeed = 0, p.backfaceCull = false;
    const zrMatrix at = [] {
        zrMatrix m;
        m.m[14] = 60;
        return m;
    }();
    // An even grey texture, so that the lit area is the sphere's outline.
    auto* sphere = new zrShockWave3D(zrVector(0, 0, 0), &p, 0, "hull_plates.png");
    sphere->followMatrix(&at);
    sfx_manager.add(sphere);
    frame();
    const LitArea lit = litArea(0, 0, 800, 600);
    ASSERT_GT(lit.count, 100);
    const double width = lit.right - lit.left + 1, height = lit.bottom - lit.top + 1;
    EXPECT_NEAR(height / width, 0.5, 0.08) << width << " x " << height;
    EXPECT_NEAR((lit.left + lit.right) / 2.0, 400, 3);
}

TEST_F(GeometryEffectsGl, ABeamAcrossTheViewWithItsFlare) {
    zrLaserParams p;
    p.endPoint = zrVector(10, 0, 0);  // from (-10, 0, 50) to (0, 0, 50) in the node's frame
    p.startAlphaSpeed = p.endAlphaSpeed = 0, p.thickness = 0.5f;
    p.flareTexture = "flare7.bmp", p.flareSize = 8;
    const zrMatrix at = [] {
        zrMatrix m;
        m.m[12] = -10, m.m[14] = 50;
        return m;
    }();
    auto* beam = new zrLaser(zrVector(0, 0, 0), &p, 0, "beam18.tga");
    ASSERT_GE(beam->flareTexture, 0);
    beam->followMatrix(&at);
    sfx_manager.add(beam);
    frame();
    // Bright along its length, dark above and below it and past its end.
    for (float x : {-8.0f, -5.0f, -2.0f}) {
        EXPECT_GT(light(screen_x(x, 50), 300), 60) << x;
        EXPECT_LT(light(screen_x(x, 50), screen_y(1.5f, 50)), 8) << x;
    }
    EXPECT_LT(light(screen_x(3, 50), 300), 8);
    // The flare at its start, as bright as the beam turns to the eye:
    // A = 10 / |(-10, 0, 50)|.
    EXPECT_NEAR(beam->flareBrightness, 255 * 10 / std::sqrt(2600.0f), 0.5f);
    EXPECT_GT(light(screen_x(-10, 50), screen_y(0.8f, 50)), 8);
    EXPECT_LT(light(screen_x(-10, 50), screen_y(2.5f, 50)), 8);
}

TEST_F(GeometryEffectsGl, SparksWithTheirRampAndFlare) {
    zrSparksParams p;
    p.speed = 0, p.gravity = 0, p.size = 3, p.colorify = true, p.decaySpeed = 160;  // alpha 160 after 0.59 s
    p.flareTexture = "flare7.bmp", p.flareSize = 0.5f, p.direction = zrVector(0, 0, -1);
    const zrMatrix at = [] {
        zrMatrix m;
        m.m[14] = 30;
        return m;
    }();
    auto* sparks = new zrSparks(1, zrVector(0, 0, 0), &p, 0, "particle_glow4.tga");
    ASSERT_GE(sparks->flareTexture, 0);
    sparks->followMatrix(&at);
    sfx_manager.add(sparks);
    uint32_t now = 50000;
    sfx_effect_clock = [] { return uint32_t(50000); };
    frame();
    static uint32_t later;
    later = now + 594;
    sfx_effect_clock = [] { return later; };
    setClear(0xFF000000u);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    frame();
    EXPECT_NEAR(sparks->particles[0].alpha, 160, 1);
    EXPECT_EQ(sparks->flareBrightness, 255.0f);  // the emitter aims at the eye
    // The ramp at alpha 160: red and half green, no blue; the flare adds white over it.
    const uint32_t c = backPixel(400, 300);
    EXPECT_GT(int(c >> 16 & 255), 200);
    // Beside the centre, past most of the small flare, the spark's orange shows.
    const uint32_t side = backPixel(400 + 20, 300);
    EXPECT_GT(int(side >> 16 & 255), int(side & 255) + 40) << std::hex << side;
}

// A shield around a box that lies off its model's origin: the hit from the
// right lights the right of the mesh, around the mesh's own centre.
TEST_F(GeometryEffectsGl, AShieldGlowsInACapOnTheHitSide) {
    g_shield_pixel_shader = GFX_NONE;  // this test's device makes its own
    zrShieldParams p;
    p.radius = 8, p.pulse = false, p.alphaStart = 0, p.slices = 32, p.rings = 32, p.texRotSpeed = 0;
    p.texMovSpeed = 0;
    // The model's origin 6 below the box's centre, which sits at (0, 0, 40).
    const zrMatrix at = [] {
        zrMatrix m;
        m.m[13] = -6, m.m[14] = 40;
        return m;
    }();
    auto* shield = new zrShield(zrVector(0, 6, 0), &p, 0, "hull_plates.png");
    ASSERT_NE(g_shield_pixel_shader, GFX_NONE);
    shield->followMatrix(&at);
    sfx_manager.add(shield);
    // The hit lies on the right of the box, level with its centre.
    shield->addHit(zrVector(5, 6, 0), 0.5f, 0);
    frame();
    const int y = screen_y(0, 40);
    EXPECT_GT(light(screen_x(7, 40), y), 40);
    EXPECT_LT(light(screen_x(-7, 40), y), 8);
    // Nothing above or below the cap's cone.
    EXPECT_LT(light(screen_x(0, 40), screen_y(7.5f, 40)), 8);
    EXPECT_LT(light(screen_x(0, 40), screen_y(-7.5f, 40)), 8);
}

uint32_t gl_smoke_now = 50000;

TEST_F(GeometryEffectsGl, SmokePuffsRiseFromTheirEmitter) {
    zrSmokeParams p;
    p.windDirection = zrVector(0, 4, 0), p.windDistortion = 0, p.alwaysAlive = true;
    p.initSizeMin = p.initSizeMax = 1.5f, p.scaleSpeed = 0.5f, p.initEnergyMin = p.initEnergyMax = 25;
    p.energySpeed = 5, p.birthRate = 5;
    const zrMatrix at = [] {
        zrMatrix m;
        m.m[13] = -6, m.m[14] = 40;
        return m;
    }();
    auto* smoke = new zrSmoke(10, zrVector(0, 0, 0), &p, 0, "particle_smoke1.tga");
    smoke->followMatrix(&at);
    sfx_manager.add(smoke);
    sfx_effect_clock = [] { return gl_smoke_now; };
    for (int t = 0; t <= 2000; t += 100) {
        gl_smoke_now = 50000 + uint32_t(t);
        setClear(0xFF000000u);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        frame();
    }
    // A column from the emitter up to about 8 units above it, none below.
    for (float up : {1.0f, 4.0f, 7.0f}) EXPECT_GT(light(screen_x(0, 40), screen_y(-6 + up, 40)), 20) << up;
    EXPECT_LT(light(screen_x(0, 40), screen_y(-9, 40)), 8);
    EXPECT_LT(light(screen_x(6, 40), screen_y(-2, 40)), 8);
}

TEST_F(GeometryEffectsGl, ASparkRingsSubSystemsSitOnItsCircle) {
    zrSparkRingParams p;
    p.rotateSpeed = 0, p.gravity = 0, p.size = 1.5f, p.numSystems = 8, p.radius = 10;
    const zrMatrix at = [] {
        zrMatrix m;
        m.m[14] = 50;
        return m;
    }();
    auto* ring = new zrSparkRing(80, zrVector(0, 0, 0), &p, 0, "particle_glow4.tga");
    ring->followMatrix(&at);
    sfx_manager.add(ring);
    frame();
    frame();
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.78539816f;
        EXPECT_GT(light(screen_x(10 * std::cos(a), 50), screen_y(10 * std::sin(a), 50)), 40) << i;
    }
    EXPECT_LT(light(400, 300), 8);
    EXPECT_LT(light(screen_x(5, 50), screen_y(0, 50)), 8);
}

}  // namespace
