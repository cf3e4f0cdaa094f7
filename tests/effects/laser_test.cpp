// The beam under fixed frame times: its fading and its end, a rising
// brightness held at 255, the fade as it turns to the eye, the scroll,
// "Length", and the tunables starting from the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "effects/effects.h"

namespace {

class LaserBeam : public ::testing::Test {
protected:
    void TearDown() override {
        sfx_frame_time = 0;
        sfx_tree.clear();
    }
    // Frames of `dt` seconds until the beam ends; the frames run, or -1.
    static int framesUntilEnd(zrLaser& beam, float dt, int limit) {
        sfx_frame_time = dt;
        for (int n = 1; n <= limit; ++n)
            if (!beam.update()) return n;
        return -1;
    }
};

TEST_F(LaserBeam, FadesToItsEndUnlessItsSpeedsLetItLive) {
    struct fade_case {
        const char* what;
        float startSpeed, endSpeed, endAlpha;
        int frames;  // of 0.01 s until the end; -1 lives on
    } cases[] = {
        {"defaults end together after 1.02 s", 250, 250, 255, 102},
        {"the slower end decides", 250, 125, 255, 204},
        {"a negative speed brightens to 255 and lives", 250, -100, 100, -1},
        {"no speed never ends", 0, 0, 255, -1},
    };
    for (const fade_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrLaserParams p;
        p.endPoint = zrVector(0, 0, 50);
        p.startAlphaSpeed = c.startSpeed, p.endAlphaSpeed = c.endSpeed, p.endAlpha = c.endAlpha;
        zrLaser beam(zrVector(0, 0, 0), &p, 0, "beam7.tga");
        EXPECT_NEAR(framesUntilEnd(beam, 0.01f, 1000), c.frames, c.frames < 0 ? 0 : 1);
        EXPECT_GE(beam.params.endAlpha, 0.0f);
        EXPECT_LE(beam.params.endAlpha, 255.0f);
        if (c.endSpeed < 0) EXPECT_EQ(beam.params.endAlpha, 255.0f);
    }
}

// The eye sits at the view's origin: a beam from (0, 0, 10) going away
// along a direction that makes the cosine A with the line to the eye.
TEST_F(LaserBeam, FadesAsItTurnsToTheEyeAndScrollsByItsSpeed) {
    struct eye_case {
        float cosine;
        uint32_t startColour;
    } cases[] = {{0.0f, 0xFFFFFFFFu}, {0.9f, 0xFFFFFFFFu}, {0.985f, 0x80808080u}, {0.9999f, 0x01010101u}};
    for (const eye_case& c : cases) {
        SCOPED_TRACE(c.cosine);
        // A = -(S/|S| . D) with S = (0, 0, 10): D leans from -z by the angle of A.
        const float sine = std::sqrt(1 - c.cosine * c.cosine);
        zrLaserParams p;
        p.endPoint = zrVector(0, 0, 10) + zrVector(sine, 0, -c.cosine) * 5.0f;
        p.startAlphaSpeed = p.endAlphaSpeed = 0;
        zrLaser beam(zrVector(0, 0, 10), &p, 0, "beam7.tga");
        beam.update();
        beam.queueBatch();
        ASSERT_TRUE(beam.drawable);
        EXPECT_NEAR(double(beam.beam[3].colour >> 24), double(c.startColour >> 24), 1.0);
        EXPECT_EQ(beam.beam[3].colour & 0xFF, beam.beam[3].colour >> 24);  // all four bytes alike
    }

    // Pointing straight at the eye, or of no length: nothing to draw.
    for (const zrVector& end : {zrVector(0, 0, 5), zrVector(0, 0, 10)}) {
        zrLaserParams p;
        p.endPoint = end;
        zrLaser beam(zrVector(0, 0, 10), &p, 0, "beam7.tga");
        beam.queueBatch();
        EXPECT_FALSE(beam.drawable);
    }

    // Tiling 10 and scroll 0.5 repeats a second: one repeat every 2 s, whatever the length.
    zrLaserParams p;
    p.endPoint = zrVector(40, 0, 10);
    p.scrollSpeed = 0.5f, p.startAlphaSpeed = p.endAlphaSpeed = 0;
    zrLaser beam(zrVector(0, 0, 10), &p, 0, "beam7.tga");
    sfx_frame_time = 0.5f;
    for (int i = 0; i < 4; ++i) beam.update();
    beam.queueBatch();
    EXPECT_NEAR(beam.beam[3].v, 1.01f, 1e-5);
    EXPECT_NEAR(beam.beam[0].v - beam.beam[3].v, 10 - 0.02f, 1e-5);
    // The quad's width is twice the thickness, across the beam.
    EXPECT_NEAR(std::hypot(beam.beam[2].x - beam.beam[3].x, beam.beam[2].y - beam.beam[3].y), 4, 1e-4);
}

TEST_F(LaserBeam, TheFlareFollowsTheViewingAngleOrRampsByFrameTime) {
    auto flareAt = [](bool fade, float cosine, int frames) {
        zrLaserParams p;
        const float sine = std::sqrt(1 - cosine * cosine);
        p.endPoint = zrVector(0, 0, 10) + zrVector(sine, 0, -cosine) * 5.0f;
        p.fadeFlare = fade;
        zrLaser beam(zrVector(0, 0, 10), &p, 0, "beam7.tga");
        beam.flareTexture = 1;  // as if "FlareTexture" had loaded
        sfx_frame_time = 0.1f;
        for (int i = 0; i < frames; ++i) beam.queueBatch();
        beam.flareTexture = -1;
        return beam.flareBrightness;
    };
    EXPECT_NEAR(flareAt(true, 0.5f, 1), 127.5f, 0.01f);
    EXPECT_EQ(flareAt(true, -0.5f, 1), 0.0f);
    EXPECT_EQ(flareAt(false, 0.5f, 1), 100.0f);  // 1000 a second
    EXPECT_EQ(flareAt(false, 0.5f, 5), 255.0f);
    EXPECT_EQ(flareAt(false, -0.5f, 5), 0.0f);
}

TEST_F(LaserBeam, ReadParametersStartsFromTheDefaultsAndLengthMovesTheEnd) {
    std::istringstream in("[ship.Laser.gun]\nLength=100\nThickness=3\nStartALpha=90\nFadeFlare=no\n"
                          "[ship.Laser.plain]\nTiling=4\n");
    qvsfx_read(in);
    zrLaserParams p;
    p.endPoint = zrVector(1, 2 + 30, 3);  // 30 units above the node's offset
    p.thickness = 9, p.endAlpha = 0;
    zrLaser beam(zrVector(1, 2, 3), &p, 0, "beam7.tga");
    EXPECT_EQ(beam.readParameters("ship", "none"), -1);
    EXPECT_EQ(beam.params.thickness, 2.0f);
    EXPECT_EQ(beam.params.endAlpha, 255.0f);
    EXPECT_FLOAT_EQ(beam.params.endPoint.y, 32);  // the end point survives

    ASSERT_EQ(beam.readParameters("ship", "gun"), 0);
    EXPECT_FLOAT_EQ(beam.params.endPoint.x, 1);
    EXPECT_FLOAT_EQ(beam.params.endPoint.y, 102);
    EXPECT_EQ(beam.params.thickness, 3.0f);
    EXPECT_EQ(beam.params.startAlpha, 90.0f);
    EXPECT_FALSE(beam.params.fadeFlare);

    ASSERT_EQ(beam.readParameters("ship", "plain"), 0);
    EXPECT_FLOAT_EQ(beam.params.endPoint.y, 102);  // no "Length": the length stays
    EXPECT_TRUE(beam.params.fadeFlare);
    beam.writeParameters("ship", "copy");
    zrLaser copy(zrVector(1, 2, 3), nullptr, 0, "beam7.tga");
    copy.params.endPoint = zrVector(1, 3, 3);
    ASSERT_EQ(copy.readParameters("ship", "copy"), 0);
    EXPECT_FLOAT_EQ(copy.params.endPoint.y, 102);
    EXPECT_EQ(copy.params.tiling, 4.0f);
}

}  // namespace
