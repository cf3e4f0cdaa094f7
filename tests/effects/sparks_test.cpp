// The sparks under a fixed clock: births one interval apart, the end
// without "AlwaysAlive" and rebirth with it, gravity, the colour ramp, the
// flare's brightness by the viewing angle, and the tunables.
#include <gtest/gtest.h>

#include <sstream>

#include "effects/effects.h"

namespace {

uint32_t sparks_test_now = 0;
uint32_t sparks_test_clock() { return sparks_test_now; }

class Sparks : public ::testing::Test {
protected:
    void SetUp() override {
        saved = sfx_effect_clock;
        sfx_effect_clock = sparks_test_clock;
        sparks_test_now = 100000;
    }
    void TearDown() override {
        sfx_effect_clock = saved;
        sfx_frame_time = 0;
        sfx_tree.clear();
    }
    // Updates every `step` ms from the first; the ms after the first update
    // at which it ended, or -1.
    static int runUntilEnd(zrSparks& s, int step, int limit) {
        for (int t = 0; t <= limit; t += step) {
            sparks_test_now = 100000 + uint32_t(t);
            if (!s.update()) return t;
        }
        return -1;
    }
    uint32_t (*saved)() = nullptr;
};

TEST_F(Sparks, BirthsExpiryAndRebirth) {
    struct timing_case {
        const char* what;
        int count;
        float birthRate, size;
        bool alwaysAlive;
        int endsAt;  // ms after the first update; -1 lives on
    } cases[] = {
        {"10 slots over one lifetime end after 4.86 s", 10, 0, 1, false, 4860},
        {"an interval past the lifetime ends with its first spark", 4, 0.25f, 1, false, 2560},
        {"always alive lives on", 10, 0, 1, true, -1},
        {"size 0 never shows", 10, 0, 0, false, 0},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrSparksParams p;
        p.birthRate = c.birthRate, p.size = c.size, p.alwaysAlive = c.alwaysAlive;
        zrSparks s(c.count, zrVector(0, 0, 0), &p, 0, "particle_fire1.tga");
        EXPECT_EQ(runUntilEnd(s, 10, 20000), c.endsAt);
    }

    // Births one interval (0.256 s) apart: after 0.3 s two sparks are out.
    zrSparks s(10, zrVector(0, 0, 0), nullptr, 0, "particle_fire1.tga");
    sparks_test_now = 100000;
    s.update();
    EXPECT_EQ(s.liveCount, 1);
    EXPECT_NEAR(s.particles[1].birthTime - s.particles[0].birthTime, 0.256f, 1e-4);
    sparks_test_now = 100300;
    s.update();
    EXPECT_EQ(s.liveCount, 2);
    EXPECT_NEAR(s.particles[0].alpha, 255 - 30, 0.01f);

    // With "AlwaysAlive" an expired spark is born again within the last
    // frame, between the emitter's last and present places.
    zrSparksParams p;
    p.alwaysAlive = true, p.speed = 0;
    zrSparks reborn(1, zrVector(0, 0, 0), &p, 0, "particle_fire1.tga");
    sparks_test_now = 100000;
    reborn.update();
    sparks_test_now = 102600;
    reborn.setLocalOffset(zrVector(26, 0, 0));
    reborn.update();
    const zrParticle& q = reborn.particles[0];
    EXPECT_GE(q.birthTime, 100.0f - 0.001f);
    EXPECT_LE(q.birthTime, 102.6f + 0.001f);
    EXPECT_GE(q.spawnPoint.x, 0.0f);
    EXPECT_LE(q.spawnPoint.x, 26.0f);
    EXPECT_TRUE(q.flags & 1);
}

TEST_F(Sparks, GravityBendsTheWholePath) {
    zrSparksParams p;
    p.useDirection = true, p.direction = zrVector(1, 0, 0), p.variation = 0, p.speed = 10, p.gravity = -4;
    zrSparks s(1, zrVector(0, 5, 0), &p, 0, "particle_fire1.tga");
    sparks_test_now = 100000;
    s.update();
    sparks_test_now = 101000;
    s.update();
    // One second: 10 along x, and the velocity already bent by the gravity of that second.
    EXPECT_NEAR(s.particles[0].position.x, 10, 1e-3);
    EXPECT_NEAR(s.particles[0].position.y, 5, 1e-3);  // the path is taken from the velocity before this update's pull
    EXPECT_NEAR(s.particles[0].velocity.y, -4, 1e-3);
}

TEST_F(Sparks, TheRampColoursByAlpha) {
    struct ramp_case {
        float alpha;
        uint32_t colour;
    } cases[] = {
        {255, 0xFFFFFFFFu}, {192, 0xFFFFFF00u}, {160, 0xFFFF8000u}, {128, 0xFFFF0000u},
        {64, 0xFF0000FFu},  {32, 0x80000080u}, {0, 0},  {-5, 0},
    };
    for (const ramp_case& c : cases) EXPECT_EQ(sfx_spark_ramp(c.alpha), c.colour) << c.alpha;
}

// The eye sits at the origin of the view and the node at (0, 0, 10): the
// eye is at (0, 0, -10) in the node's frame, the emitter at its origin.
TEST_F(Sparks, TheFlareFollowsTheViewingAngleOrRamps) {
    auto brightness = [](const zrVector& direction, bool fade, int frames) {
        zrSparksParams p;
        p.direction = direction, p.fadeFlare = fade, p.flareSize = 2;
        zrSparks s(1, zrVector(0, 0, 0), &p, 0, "particle_fire1.tga");
        zrMatrix node;
        node.m[14] = 10;
        s.followMatrix(&node);
        s.flareTexture = 1;  // as if "FlareTexture" had loaded
        sfx_frame_time = 0.1f;
        for (int i = 0; i < frames; ++i) s.buildBillboards();
        s.flareTexture = -1;
        return s.flareBrightness;
    };
    EXPECT_NEAR(brightness(zrVector(0, 0, -1), true, 1), 255, 0.01f);  // straight at the eye
    EXPECT_NEAR(brightness(zrVector(0, 1, -1), true, 1), 180.31f, 0.01f);
    EXPECT_EQ(brightness(zrVector(0, 0, 1), true, 1), 0.0f);  // away from it
    EXPECT_EQ(brightness(zrVector(0, 0, -1), false, 1), 100.0f);
    EXPECT_EQ(brightness(zrVector(0, 0, -1), false, 4), 255.0f);
    EXPECT_EQ(brightness(zrVector(0, 0, 1), false, 4), 0.0f);
}

TEST_F(Sparks, ReadParametersStartsFromTheDefaults) {
    std::istringstream in("[grenade.Sparks.trail]\nTexture=particle_fire1.tga\nNumParticles=20\nColorify=yes\n"
                          "Gravity=-9\nFadeFlare=no\nFlareTexture=flare3.bmp\nFlareSize=3\n");
    qvsfx_read(in);
    zrSparksParams p;
    p.direction = zrVector(0, 0, 1), p.speed = 7, p.fadeFlare = false;
    zrSparks s(1, zrVector(0, 0, 0), &p, 0, "particle_fire1.tga");
    EXPECT_EQ(s.readParameters("grenade", "none"), -1);
    EXPECT_EQ(s.params.speed, 1.0f);
    EXPECT_FLOAT_EQ(s.params.direction.z, 1);  // the direction and the flare's mode stay
    EXPECT_FALSE(s.params.fadeFlare);
    s.params.fadeFlare = true;
    ASSERT_EQ(s.readParameters("grenade", "trail"), 0);
    EXPECT_EQ(s.particles.size(), 20u);
    EXPECT_TRUE(s.params.colorify);
    EXPECT_EQ(s.params.gravity, -9.0f);
    EXPECT_FALSE(s.params.fadeFlare);
    EXPECT_EQ(s.params.flareTexture, "flare3.bmp");
    EXPECT_FLOAT_EQ(s.interval, 2.56f / 20);

    s.writeParameters("grenade", "copy");
    zrSparks copy(1, zrVector(0, 0, 0), nullptr, 0, "particle_fire1.tga");
    ASSERT_EQ(copy.readParameters("grenade", "copy"), 0);
    EXPECT_EQ(copy.params.gravity, -9.0f);
    EXPECT_EQ(copy.params.flareSize, 3.0f);
    EXPECT_EQ(copy.particles.size(), 20u);
}

}  // namespace
