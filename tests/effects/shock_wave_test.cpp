// The shock waves under a fixed clock: when the ring and the sphere end and
// how large they are by then, their strips' counts and the bounds on the
// segment counts a file may give, the sphere's shape, and the tunables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "effects/effects.h"

namespace {

uint32_t shock_test_now = 0;
uint32_t shock_test_clock() { return shock_test_now; }

class ShockWaves : public ::testing::Test {
protected:
    void SetUp() override {
        saved = sfx_effect_clock;
        sfx_effect_clock = shock_test_clock;
        shock_test_now = 5000;
    }
    void TearDown() override {
        sfx_effect_clock = saved;
        sfx_tree.clear();
    }
    // Updates at each time (ms after the first update) until the effect
    // ends; the time it ended at, or -1.
    template <class Effect>
    static int runUntilEnd(Effect& e, int step, int limit) {
        shock_test_now = 5000;
        if (!e.update()) return 0;
        for (int t = step; t <= limit; t += step) {
            shock_test_now = 5000 + uint32_t(t);
            if (!e.update()) return t;
        }
        return -1;
    }
    uint32_t (*saved)() = nullptr;
};

TEST_F(ShockWaves, TheRingAndTheSphereEndWhenTheyFadeOut) {
    zrShockWave ring(zrVector(0, 0, 0), nullptr, 0, "shock7.tga");
    EXPECT_EQ(runUntilEnd(ring, 50, 10000), 2550);
    EXPECT_NEAR(ring.params.outerRadius, 25.51f, 0.01f);
    EXPECT_NEAR(ring.params.innerRadius, 12.76f, 0.01f);
    EXPECT_EQ(ring.params.innerAlpha, 0.0f);  // held at 0 since 2 s

    struct sphere_case {
        const char* what;
        float alphaSpeed, radiusSpeed;
        int endsAt;  // ms; -1 lives on
        float radius;
    } cases[] = {
        {"defaults", 100, 10, 2550, 26.5f},
        {"alpha rising is held at 255", -50, 10, -1, 101},
        {"a shrinking radius", -50, -3, 350, -0.05f},
    };
    for (const sphere_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrShockWave3DParams p;
        p.alphaSpeed = c.alphaSpeed, p.radiusSpeed = c.radiusSpeed;
        zrShockWave3D sphere(zrVector(0, 0, 0), &p, 0, "shock7.tga");
        EXPECT_EQ(runUntilEnd(sphere, 50, 10000), c.endsAt);
        EXPECT_NEAR(sphere.params.radius, c.radius, 0.01f);
        EXPECT_LE(sphere.params.startAlpha, 255.0f);
    }
}

// The strips' sizes, and segment counts from a file bounded before they
// size anything: a ring of at least 3 segments, a sphere of at least 3 x 2
// whose vertices stay within 16-bit indices (else its defaults).
TEST_F(ShockWaves, StripCountsAndTheirBounds) {
    std::istringstream in("[ship.ShockWave.s8]\nNRSegments=8\n[ship.ShockWave.s1]\nNRSegments=1\n"
                          "[ship.ShockWave.neg]\nNRSegments=-5\n[ship.ShockWave.huge]\nNRSegments=2000000000\n"
                          "[ship.ShockWave3D.s42]\nnrUSegs=4\nnrVSegs=2\n[ship.ShockWave3D.s11]\nnrUSegs=1\nnrVSegs=1\n"
                          "[ship.ShockWave3D.s00]\nnrUSegs=0\nnrVSegs=-3\n"
                          "[ship.ShockWave3D.huge]\nnrUSegs=300\nnrVSegs=300\n");
    qvsfx_read(in);
    struct strip_case {
        bool sphere;
        const char* mod;
        size_t vertices, indices;
    } cases[] = {
        {false, "s8", 18, 18},     {false, "s1", 8, 8},          {false, "neg", 8, 8},
        {false, "huge", 65534, 65534}, {true, "s42", 15, 16},   {true, "s11", 12, 12},
        {true, "s00", 12, 12},     {true, "huge", 33 * 33, 2 * 32 * 32},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.mod);
        std::unique_ptr<zrShockWaveBase> e;
        if (c.sphere)
            e = std::make_unique<zrShockWave3D>(zrVector(0, 0, 0), nullptr, 0, "shock7.tga");
        else
            e = std::make_unique<zrShockWave>(zrVector(0, 0, 0), nullptr, 0, "shock7.tga");
        ASSERT_EQ(e->readParameters("ship", c.mod), 0);
        e->update();
        e->queueBatch();
        EXPECT_EQ(e->vertices.size(), c.vertices);
        ASSERT_EQ(e->indices.size(), c.indices);
        EXPECT_LT(*std::max_element(e->indices.begin(), e->indices.end()), e->vertices.size());
    }
}

TEST_F(ShockWaves, TheRingJoinsItsEdgesAndTheSphereIsHalfAsTallAsWide) {
    zrShockWaveParams rp;
    rp.segments = 8, rp.outerRadius = 4, rp.innerRadius = 6;  // the inner edge outside the outer one
    zrShockWave ring(zrVector(1, 2, 3), &rp, 0, "shock7.tga");
    ring.update();
    ring.queueBatch();
    // The strip alternates the edges: outer j, inner j.
    for (int j = 0; j <= 8; ++j) {
        const zrShockVertex& o = ring.vertices[ring.indices[size_t(2 * j)]];
        const zrShockVertex& i = ring.vertices[ring.indices[size_t(2 * j + 1)]];
        EXPECT_NEAR(std::hypot(o.x - 1, o.z - 3), 4, 1e-4) << j;
        EXPECT_NEAR(std::hypot(i.x - 1, i.z - 3), 6, 1e-4) << j;
        EXPECT_FLOAT_EQ(o.y, 2);  // flat in the frame's horizontal plane
        EXPECT_FLOAT_EQ(i.v1 - o.v1, 1);
        EXPECT_EQ(o.colour, 0xFFFFFFFFu);
        EXPECT_EQ(i.colour, 0xC8FFFFFFu);
    }
    EXPECT_FLOAT_EQ(ring.vertices[8].u1 - ring.vertices[0].u1, rp.textureTiling);

    zrShockWave3DParams sp;
    sp.radius = 10;
    zrShockWave3D sphere(zrVector(0, 0, 0), &sp, 0, "shock7.tga");
    sphere.update();
    sphere.queueBatch();
    float width = 0, height = 0;
    for (const zrShockVertex& v : sphere.vertices) {
        width = std::max(width, std::fabs(v.x));
        height = std::max(height, std::fabs(v.y));
    }
    EXPECT_NEAR(width, 10, 0.01f);
    EXPECT_NEAR(height, 5, 0.01f);
}

TEST_F(ShockWaves, ReadParametersStartsFromTheDefaultsWithOrWithoutASection) {
    std::istringstream in("[ship.ShockWave.big]\nOuterRadius=3\nNRSegments=12\nSecondTexture=shock8.tga\n"
                          "[ship.ShockWave3D.slow]\nRadiusSpeed=2\nScrollFX=no\n");
    qvsfx_read(in);
    zrShockWave ring(zrVector(0, 0, 0), nullptr, 0, "shock7.tga");
    ring.params.innerAlpha = 7, ring.params.segments = 5;
    EXPECT_EQ(ring.readParameters("ship", "none"), -1);
    EXPECT_EQ(ring.params.innerAlpha, 200.0f);
    EXPECT_EQ(ring.params.segments, 32);
    ring.params.uSpeed = 9;
    EXPECT_EQ(ring.readParameters("ship", "big"), 0);
    EXPECT_EQ(ring.params.outerRadius, 3.0f);
    EXPECT_EQ(ring.params.segments, 12);
    EXPECT_EQ(ring.params.secondTexture, "shock8.tga");
    EXPECT_EQ(ring.params.uSpeed, 1.0f);

    zrShockWave3D sphere(zrVector(0, 0, 0), nullptr, 0, "shock7.tga");
    EXPECT_EQ(sphere.readParameters("ship", "slow"), 0);
    EXPECT_EQ(sphere.params.radiusSpeed, 2.0f);
    EXPECT_FALSE(sphere.params.scrollFX);
    EXPECT_TRUE(sphere.params.secScrollFX);

    // What is written reads back as it was, the radii as animated so far.
    shock_test_now = 5000;
    ring.update();
    shock_test_now = 6000;
    ring.update();
    ring.writeParameters("ship", "copy");
    zrShockWave copy(zrVector(0, 0, 0), nullptr, 0, "shock7.tga");
    EXPECT_EQ(copy.readParameters("ship", "copy"), 0);
    EXPECT_NEAR(copy.params.outerRadius, 13.0f, 0.01f);
    EXPECT_NEAR(copy.params.outerAlpha, 155.0f, 0.01f);
    EXPECT_EQ(copy.params.segments, 12);
    EXPECT_EQ(copy.params.secondTexture, "shock8.tga");
}

}  // namespace
