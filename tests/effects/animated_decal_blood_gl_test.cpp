// Fixed frames on the offscreen device with the demo data's textures: a
// video frame copied into textures of three formats with an odd width, a
// decal half faded on the frame its age picks, a spiral round its node's
// axis, rising bubbles, and blood drops in flight and the marks they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "effects/effects.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/effects/effects_gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

class AnimatedDecalBloodGl : public qvtest::EffectsGl {
protected:
    void TearDown() override {
        animated_texture_caches_clear();
        tag_video_folder.clear();
        qvtest::EffectsGl::TearDown();
    }
    // One drawn frame at `seconds` past 50 s on the effects clock.
    void frameAt(double seconds) {
        now = 50000 + uint32_t(std::lround(seconds * 1000));
        sfx_effect_clock = [] { return now; };
        setClear(0xFF000000u);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        frame();
    }
    static inline uint32_t now = 50000;
};
using qvtest::screen_x;
using qvtest::screen_y;

// Pixel (x, y) of frame n: red 30 x + 10 n, green 40 y + 5, blue 200 - 50 n.
std::vector<uint8_t> gl_movie_frame(int w, int h, int n) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[size_t(y * w + x) * 4];
            p[0] = uint8_t(30 * x + 10 * n), p[1] = uint8_t(40 * y + 5), p[2] = uint8_t(200 - 50 * n), p[3] = 255;
        }
    return rgba;
}

TEST_F(AnimatedDecalBloodGl, AVideoFrameLandsInTexturesOfEachFormatPixelByPixel) {
    qvtest::TempDir tmp;
    platform::avi_writer_input in;
    in.width = 7, in.height = 5, in.bits = 24, in.rate = 10;
    for (int n = 0; n < 3; ++n) in.frames_rgba.push_back(gl_movie_frame(7, 5, n));
    tmp.write("gfx/avi/odd.avi", platform::avi_write(in));
    tag_video_folder = tmp.str();
    AviTexture video;
    ASSERT_EQ(video.open("odd"), 0);
    EXPECT_EQ(video.textureFormat, 20);
    const std::vector<uint8_t> want = gl_movie_frame(7, 5, 1);
    for (int format : {20, 21, 23}) {
        SCOPED_TRACE(format);
        const int texture = gfx->createTexture(7, 5, nullptr, format, 1);
        ASSERT_GE(texture, 0);
        ASSERT_EQ(video.copyFrame(texture, 4, true), 0);  // frame 1, by way of the loop
        int locked = 0, pitch = 0;
        auto* bits = static_cast<const uint8_t*>(gfx->lockTexture(texture, &locked, &pitch));
        ASSERT_NE(bits, nullptr);
        const int bytes = locked == 20 ? 3 : locked == 23 ? 2 : 4;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const uint8_t* w = &want[size_t(y * 7 + x) * 4];
                const uint8_t* p = bits + y * pitch + x * bytes;
                if (locked == 23) {
                    const unsigned v = unsigned(p[0] | p[1] << 8);
                    EXPECT_EQ(v >> 11, unsigned(w[0] >> 3)) << x << "," << y;
                    EXPECT_EQ(v >> 5 & 63, unsigned(w[1] >> 2)) << x << "," << y;
                    EXPECT_EQ(v & 31, unsigned(w[2] >> 3)) << x << "," << y;
                } else {
                    EXPECT_EQ(p[0], w[2]) << x << "," << y;
                    EXPECT_EQ(p[1], w[1]) << x << "," << y;
                    EXPECT_EQ(p[2], w[0]) << x << "," << y;
                }
            }
        gfx->unlockTexture(texture, 0);
        gfx->releaseTexture(texture);
    }
}

int gl_world_ticks = 0;

// The demo data's beacon and station screen tags, as their models carry
// them: the beacon's sprite steps through beacon00 ... beacon04 with the
// world tick, and the screen copies the movie's frames in turn, looping.
TEST_F(AnimatedDecalBloodGl, TheDemoBeaconStepsThroughItsPicturesAndTheScreenLoopsItsMovie) {
    tag_video_folder = qvtest::demo_working().string();
    animated_texture_register();
    const int* savedTicks = tag_world_ticks;
    tag_world_ticks = &gl_world_ticks;
    zrModel node;
    node.mesh = nullptr;
    const std::pair<const char*, std::vector<zrVector>> texts[] = {
        {"SINGLEFRAME-BEACON,-1", {{-0.5f, 2, 40}, {0, 0, 40}, {0.5f, 1, 40}}},
        {"#SINGLEFRAME-SCREEN,-1,0,3", {{6, -4, 40}, {-6, -4, 40}, {-6, 4, 40}, {6, 4, 40}}},
    };
    for (const auto& [text, points] : texts) {
        zrTag t;
        parseTag(&t, text);
        t.pointCount = int32_t(points.size());
        for (size_t i = 0; i < points.size(); ++i) t.points[i] = points[i];
        node.addTag(&t);
    }
    zrTag* beacon = node.tags;
    zrTag* screen = beacon->next;
    static const uint32_t bars[4] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E0E0};
    std::vector<int> frames;
    for (gl_world_ticks = 0; gl_world_ticks < 15; ++gl_world_ticks) {
        SCOPED_TRACE(gl_world_ticks);
        gfx->beginScene();
        node.drawTagEffects(true);
        gfx->endScene();
        ASSERT_EQ(beacon->state3, TAG_SOURCE_FRAMES);
        ASSERT_EQ(screen->state3, TAG_SOURCE_VIDEO);
        const FrameSequence* series = animated_texture_sequence("BEACON");
        ASSERT_NE(series, nullptr);
        ASSERT_EQ(series->frameCount, 5);
        const int shown = render_import.frameSequenceFrame("BEACON", beacon->paramDStart + 1);
        frames.push_back(int(std::find(series->frames.begin(), series->frames.end(), shown) - series->frames.begin()));
        // The screen's texture holds frame paramDStart of four: its left bar.
        int format = 0, pitch = 0;
        auto* bits = static_cast<const uint8_t*>(gfx->lockTexture(screen->state1, &format, &pitch));
        ASSERT_NE(bits, nullptr);
        ASSERT_EQ(format, 21);
        const uint8_t* p = bits + 12 * pitch;
        const uint32_t left = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        gfx->unlockTexture(screen->state1, 0);
        EXPECT_EQ(left, bars[screen->paramDStart % 4]) << std::hex << left;
    }
    tag_world_ticks = savedTicks;
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}));
}

// Two decals of the demo scorch series on frame 2 (a ring at 0.6 of the
// half edge): one still held, one half way through its fade.
TEST_F(AnimatedDecalBloodGl, ADecalHalfFadedShowsTheFrameItsAgePicks) {
    auto make = [](float x, float hold, float fade) {
        zrDecalParams p;
        p.holdTime = hold, p.fadeTime = fade, p.size = 6, p.frameRate = 1;
        p.centre = zrVector(x, 0, 40), p.pointU = zrVector(x, 1, 40), p.pointV = zrVector(x + 1, 0, 40);
        return static_cast<zrDecal*>(sfx_manager.add(new zrDecal(&p, 0, "scorch")));
    };
    frameAt(0);
    zrDecal* held = make(-8, 10, 10);
    zrDecal* fading = make(8, 1, 2);
    ASSERT_EQ(held->frames->frameCount, 4);
    frameAt(2.0);
    EXPECT_NEAR(fading->particles[0].alpha, 127.5f, 0.5f);
    EXPECT_EQ(held->texture, held->frames->frames[2]);
    // Frame 2's ring, not frame 0's (at 0.2) nor frame 3's (at 0.8).
    auto at = [&](float centre, float r) { return light(screen_x(centre + r * 6, 40), 300); };
    EXPECT_GT(at(-8, 0.6f), 2 * at(-8, 0.2f) + 20);
    EXPECT_GT(at(-8, 0.6f), 2 * at(-8, 0.85f) + 20);
    // Half as bright while half faded.
    int sumHeld = 0, sumFading = 0;
    for (float r = -1; r <= 1; r += 0.05f) sumHeld += at(-8, r), sumFading += at(8, r);
    ASSERT_GT(sumHeld, 500);
    EXPECT_NEAR(double(sumFading) / sumHeld, 0.5, 0.08);
    // Nothing outside the squares.
    EXPECT_LT(light(400, 300), 8);
    EXPECT_LT(light(screen_x(-8, 40), screen_y(7, 40)), 8);
}

TEST_F(AnimatedDecalBloodGl, ASpiralWindsOutRoundItsNodesAxis) {
    zrSpiralParams p;
    p.size = 1.5f, p.launchSpeed = 0.5f, p.radialSpeed = 10, p.angularSpeed = 2, p.decaySpeed = 100;
    const zrMatrix node = facing(zrVector(0, 0, 60));  // the node's xz plane faces the eye
    auto* spiral = new zrSpiral(16, zrVector(0, 0, 0), &p, 0, "particle_glow4.tga");
    spiral->followMatrix(&node);
    sfx_manager.add(spiral);
    for (double t = 0; t <= 2.0001; t += 0.1) frameAt(t);
    // Each particle is lit where it swirled to; none beyond the oldest's reach.
    int seen = 0;
    for (const zrParticle& q : spiral->particles) {
        if (!(q.flags & 1)) continue;
        ++seen;
        EXPECT_GT(light(screen_x(q.position.x, 60 + q.position.y), screen_y(q.position.z, 60 + q.position.y)), 20);
        EXPECT_LT(std::hypot(q.position.x, q.position.z), 21.0f);
    }
    EXPECT_GE(seen, 12);
    const LitArea lit = litArea(0, 0, 800, 600);
    ASSERT_GT(lit.count, 100);
    EXPECT_GT(lit.left, screen_x(-23, 60));
    EXPECT_LT(lit.right, screen_x(23, 60));
}

TEST_F(AnimatedDecalBloodGl, BubblesRiseTogetherFromTheirSource) {
    zrBubblesParams p;
    p.riseVelocity = zrVector(0, 4, 0), p.growthRate = 0.5f, p.minGrowth = 1, p.maxGrowth = 1.5f;
    const zrMatrix source = [] {
        zrMatrix m;
        m.m[13] = -8, m.m[14] = 40;
        return m;
    }();
    auto* bubbles = new zrBubbles(4, zrVector(0, 0, 0), &p, 0, "particle_glow4.tga");
    bubbles->followMatrix(&source);
    bubbles->loadTexture();  // born at the source it now follows
    sfx_manager.add(bubbles);
    for (double t = 0; t <= 2.0001; t += 0.25) frameAt(t);
    // Up 8 from the source, and grown by 1.
    EXPECT_NEAR(bubbles->particles[0].position.y, 0, 1e-3f);
    EXPECT_GT(light(screen_x(0, 40), screen_y(0, 40)), 40);
    EXPECT_LT(light(screen_x(0, 40), screen_y(-8, 40)), 8);
    EXPECT_LT(light(screen_x(0, 40), screen_y(5, 40)), 8);
}

// Looking down on the ground from 40 above: drops thrown along +x fall, and
// land 6.9 along, where their marks lie flat round the landing point.
TEST_F(AnimatedDecalBloodGl, BloodDropsFlyThenLeaveMarksOnTheGround) {
    zrMatrix view;  // world (x, y, z) to view (x, z, 40 - y)
    view.m[5] = 0, view.m[6] = -1, view.m[9] = 1, view.m[10] = 0, view.m[14] = 40;
    gfx->setWVM(&view);
    zrBloodParams p;
    p.useDirection = true, p.direction = zrVector(1, 0, 0), p.speed = 4, p.variation = 0, p.gravity = -2;
    p.birthRate = 5, p.size = 0.6f, p.splat.size = 1.2f;
    auto* blood = new zrBlood(10, zrVector(0, 6, 0), &p, 1, "particle_blood1.bmp");
    sfx_manager.add(blood);
    const float landing = 4 * std::sqrt(3.0f);  // 6 - 2 t^2 = 0
    auto depth = [](float y) { return 40 - y; };
    auto markLight = [&] { return light(screen_x(landing, 40), screen_y(0.5f, 40)); };
    for (double t = 0; t <= 1.0001; t += 0.1) frameAt(t);
    // In flight: the first drop 4 along and 2 down; no mark yet.
    EXPECT_TRUE(blood->splatEffect()->particles.empty());
    EXPECT_GT(light(screen_x(4, depth(4)), screen_y(0, depth(4))), 20);
    EXPECT_LT(markLight(), 8);
    for (double t = 1.1; t <= 2.5001; t += 0.1) frameAt(t);
    ASSERT_FALSE(blood->splatEffect()->particles.empty());
    for (const zrParticle& m : blood->splatEffect()->particles) EXPECT_NEAR(m.position.x, landing, 0.8f);
    // The marks reach across the path, where no drop flies.
    EXPECT_GT(markLight(), 20);
    EXPECT_GT(light(screen_x(landing, 40), screen_y(-0.5f, 40)), 20);
    EXPECT_LT(light(screen_x(-4, 40), 300), 8);
}

}  // namespace
