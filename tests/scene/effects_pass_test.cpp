// The values the effects pass draws by: trail colours by life, the frames
// of the animated flash kinds and their texture names, the sprite shapes,
// the long flash's rise and fall, and the tow strands' fade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/core.h"
#include "scene/effects_pass.h"
#include "scene/palette.h"

namespace {

TEST(EffectsPass, TrailColourFadesToBlackAndClearTogether) {
    palette_load(0);
    const palette_colour c = palette[40];
    struct row {
        int life;
        uint32_t alpha;
        double share;
    };
    for (const row r : {row{5000, 255, 1.0}, row{2500, 127, 0.5}, row{0, 0, 0.0}}) {
        const uint32_t v = trail_vertex_colour(r.life, 40);
        EXPECT_EQ(v >> 24, r.alpha) << r.life;
        EXPECT_NEAR(double(v >> 16 & 255), std::min(255.0, 4.0 * c.r * r.share), 1.0) << r.life;
        EXPECT_NEAR(double(v & 255), std::min(255.0, 4.0 * c.b * r.share), 1.0) << r.life;
    }
}

TEST(EffectsPass, BucketFramesAndTextureNames) {
    struct row {
        int kind, remaining, frame;
        const char* name;
    };
    const row rows[] = {
        {2, 1500, -1, nullptr},           // not yet shown
        {2, 1499, 0, "impact1_00.tga"},   // first frame
        {3, 100, 14, "impact2_14.tga"},
        {0, 0, 15, "15.tga"},             // the empty stem: the frame alone
        {1, 700, 8, "08.tga"},
        {4, 125, 0, "muzzle1.tga"},       // one texture, always frame 0
        {15, 5000, 0, "muzzle6b.tga"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(flash_sprite_frame(r.kind, r.remaining), r.frame) << r.kind << " " << r.remaining;
        if (!r.name) continue;
        char name[32];
        flash_sprite_texture_name(r.kind, r.frame, name);
        EXPECT_STREQ(name, r.name);
    }
}

TEST(EffectsPass, LongFlashRisesFastThenFallsToZero) {
    struct row {
        int remaining;
        float half;
    };
    // size 8: full half length 4 at 117.1875 ms.
    for (const row r : {row{400, 0}, row{126, 0}, row{125, 0}, row{124, 0.512f}, row{118, 3.584f},
                        row{117, 3.9936f}, row{60, 2.048f}, row{0, 0}})
        EXPECT_NEAR(long_flash_half_length(8, r.remaining), r.half, 1e-3) << r.remaining;
}

TEST(EffectsPass, SpriteShapes) {
    const vec3d m(0, 0, 100), a(1, 0, 0), b(0, 2, 0);
    struct row {
        int kind, remaining;
        vec3d p0, p1, p2, p3;
    };
    const row rows[] = {
        // An impact: a screen-aligned diamond of its size, whatever its axes.
        {2, 500, {0, 3, 100}, {3, 0, 100}, {0, -3, 100}, {-3, 0, 100}},
        // A short muzzle flash: its axes scaled by the time left over 125.
        {4, 125, {1, 0, 100}, {0, 2, 100}, {-1, 0, 100}, {0, -2, 100}},
        {5, 0, {0, 0, 100}, {0, 0, 100}, {0, 0, 100}, {0, 0, 100}},
        // A long flash at its peak: a square starting at the muzzle along A.
        {10, 117, {0, 2.9952, 100}, {0, -2.9952, 100}, {5.9904, -2.9952, 100}, {5.9904, 2.9952, 100}},
    };
    for (const row& r : rows) {
        const flash_shape s = flash_sprite_shape(r.kind, 3 * (r.kind >= 10 ? 2.0f : 1.0f), r.remaining, m, a, b);
        ASSERT_TRUE(s.drawn);
        vec3d p[4];
        flash_sprite_corners(r.kind, s, p);
        const vec3d want[4] = {r.p0, r.p1, r.p2, r.p3};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(p[i].x, want[i].x, 1e-3) << r.kind << " corner " << i;
            EXPECT_NEAR(p[i].y, want[i].y, 1e-3) << r.kind << " corner " << i;
            EXPECT_NEAR(p[i].z, want[i].z, 1e-3) << r.kind << " corner " << i;
        }
    }
    // A long flash straight along the view axis has no width: not drawn.
    EXPECT_FALSE(flash_sprite_shape(12, 6, 100, m, vec3d(0, 0, 1), b).drawn);
}

TEST(EffectsPass, TowStrandsFadeWithTheAnomaly) {
    struct row {
        int state;
        float progress;
        int alpha;
    };
    for (const row r : {row{-1, 0.3f, 255}, row{2, 0.25f, 191}, row{2, 1.0f, 0}, row{5, 0.5f, 127}, row{3, 0.5f, -1},
                        row{4, 0.0f, -1}, row{1, 0.9f, 255}, row{5, 1.5f, 255}, row{2, 1.5f, 0}})
        EXPECT_EQ(tow_strand_alpha(r.state, r.progress), r.alpha) << r.state << " " << r.progress;
}

}  // namespace
