// The effects' textures of the demo data set, as the effects load them:
// every name from the sets the renderer searches, the explosions as volumes,
// the scrolling textures tiling, and each one drawn with its effect's blend
// on black: glows bright in the middle, rings bright only at their radius,
// streaks bright along their axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

// Loads named textures through the renderer and checks them in three ways: by handle and size, by
// their texels, and by the pixels they leave on a black target. The table of effect textures
// drives the loading and the drawing test, while the tiling test and the volume checks keep short
// lists of their own. The fixture sets up the demo archives before it brings up the device, so
// load() finds names in those sets. In the drawing test a row's shape picks the pixel checks and
// its blend flag picks the blend states in draw().
enum class shape { none, glow, ring, streak };

// A row stands for one use of a file, not for the file: particle_smoke1.tga has two rows, because
// one effect adds it and another blends it by alpha.
struct effect_texture {
    const char* user;  // the effect that loads it
    const char* name;
    // With none, the texture is still loaded and drawn, but no pixels of it are checked.
    shape drawn;
    bool alpha_blend;  // its effect blends by alpha; else it is added
};

// One line per effect and name.
constexpr effect_texture effect_textures[] = {
    {"sparks, grenade trail", "particle_fire1.tga", shape::glow, false},
    {"smoke tags", "particle_smoke1.tga", shape::glow, false},
    {"dust tags", "particle_smoke1.tga", shape::glow, true},
    {"snow", "particle_snow.tga", shape::glow, false},
    {"glowing particles", "particle_glow3.tga", shape::glow, false},
    {"glowing particles", "particle_glow4.tga", shape::glow, false},
    {"blood splat", "particle_blood1.bmp", shape::glow, false},
    {"smoke child, grenade cloud", "particle_1.png", shape::glow, true},
    {"lights", "flare3.bmp", shape::glow, false},
    {"turret beams' flares", "flare7.bmp", shape::glow, false},
    {"bitmap beam tags", "beam7.tga", shape::streak, false},
    {"turret beams", "beam18.tga", shape::streak, false},
    {"models' sparking", "beam19.tga", shape::streak, false},
    {"thunderstorm bolts", "lightning.tga", shape::streak, false},
    {"jump transit", "bolt.png", shape::streak, false},
    {"shock waves, weak shields", "shock7.tga", shape::ring, false},
    {"strong shields", "shock8.tga", shape::ring, false},
    {"jump tunnel", "hspace.png", shape::none, false},
    {"jump transit", "hjFlare.png", shape::glow, false},
    {"wormhole", "wormhole.png", shape::none, false},
    {"flux field", "fluxfield.png", shape::none, false},
    {"black hole glow", "blackhole.png", shape::none, false},
    {"black hole funnel", "blackhole2.png", shape::none, false},
    {"flight-path trails", "trail.tga", shape::glow, false},
    {"tow strands", "flare_blue_contrail.tga", shape::streak, false},
    {"the guns' bolts", "laser_red.tga", shape::streak, false},
    {"impacts, first frame", "impact1_00.tga", shape::glow, true},
    {"impacts, last frame", "impact2_15.tga", shape::glow, true},
    {"plain flashes, by frame alone", "00.tga", shape::glow, true},
    {"plain flashes, by frame alone", "15.tga", shape::glow, true},
    {"muzzle flashes", "muzzle1.tga", shape::glow, true},
    {"long muzzle flashes", "muzzle6b.tga", shape::glow, true},
};

// The field order and the packing have to match the GFX_VERTEX_SCREEN_TEX1 format that draw()
// passes, since the vertices are handed over as raw memory with sizeof(ScreenVertex) as the
// stride.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// Takes the largest of the three colour channels and ignores alpha, so a pure red beam counts as
// bright as a white one. For example 0xFF204080 gives 128.
int brightness(uint32_t c) { return std::max({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}); }

class EffectTextures : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        // Kept before parse_demo_setup, because TearDown writes this value back even when an
        // assertion ends SetUp early.
        savedSets = resfs_archive_defs;
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the device goes first, then the open archives, and the previous
        // list of sets comes back last.
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
        resfs_archive_defs = savedSets;  // the sets of the tests that follow are their own
    }
    decltype(resfs_archive_defs) savedSets;
    // A negative handle means the load failed. Flags passed by a caller replace the default rather
    // than add to it, so the volume test has to name GFX_TEX_NO_MIPMAPS again.
    int load(const char* name, unsigned flags = GFX_TEX_NO_MIPMAPS) { return gfx->loadTexture(name, 0, flags, 0, 0); }

    // The texture over the screen square of side `side` at (l, t).
    void draw(int handle, bool alpha_blend, float l, float t, float side) {
        const float r = l + side, b = t + side;
        const uint32_t white = 0xFFFFFFFFu;
        // Two triangles share the diagonal from top left to bottom right. Positions are already in
        // pixels, u runs to the right and v runs down, so the image stands upright in the square.
        ScreenVertex v[6] = {{l, t, 0.5f, 1, white, 0, 0}, {l, b, 0.5f, 1, white, 0, 1}, {r, b, 0.5f, 1, white, 1, 1},
                             {l, t, 0.5f, 1, white, 0, 0}, {r, b, 0.5f, 1, white, 1, 1}, {r, t, 0.5f, 1, white, 1, 0}};
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        // On black, the alpha blend leaves colour times alpha, so a channel of 200 with alpha 128
        // shows as about 100. The additive blend leaves the full 200 whatever the alpha is, so an
        // added texture needs dark colour, not just low alpha, where it should not show.
        gfx->setState(GFX_STATE_SRCBLEND, alpha_blend ? 5 : 2);   // source alpha, or one
        gfx->setState(GFX_STATE_DESTBLEND, alpha_blend ? 6 : 2);  // its inverse, or one
        gfx->setTexture(handle, 0);
        gfx->drawPrimitivesUP(v, 2, sizeof(ScreenVertex), int(gfx_vertex_fvf(GFX_VERTEX_SCREEN_TEX1)),
                              GFX_TRIANGLE_LIST);
        gfx->flushStates();
    }
};

TEST_F(EffectTextures, EveryNameLoadsFromTheRenderersSetsAndTheExplosionsAsVolumes) {
    for (const effect_texture& t : effect_textures) {
        const int handle = load(t.name);
        // An expectation rather than an assertion, so one missing name does not hide the others;
        // the width is only asked of a valid handle.
        EXPECT_GE(handle, 0) << t.user << ": " << t.name;
        if (handle >= 0) EXPECT_GT(gfx->getTextureWidth(handle), 1) << t.name;
    }
    for (const char* name : {"explosion.dds", "explosion2.dds", "explosion3.dds"}) {
        const int handle = load(name, GFX_TEX_VOLUME | GFX_TEX_NO_MIPMAPS);
        ASSERT_GE(handle, 0) << name;
        gpu::surface_desc desc;
        ASSERT_TRUE(gfx->getDevice()->describe(gfx->getTextureInfo(handle)->object, &desc));
        EXPECT_EQ(desc.kind, gpu::surface_kind::volume) << name;
        EXPECT_GT(desc.depth, 1) << name;

        // A8R8G8B8 in the file, and the fireball's heart darkens from slice to slice.
        const int set = resfs_open("RESLIB4.RES");
        resource_entry* entry = resfs_find(set, name);
        ASSERT_NE(entry, nullptr) << name;
        const unsigned char* data = resfs_read(set, entry);
        ASSERT_NE(data, nullptr);
        const std::string bytes(reinterpret_cast<const char*>(data), size_t(entry->size));
        uint32_t bits = 0, alpha_mask = 0;
        // Offsets count from the start of the DDS file: the pixel format block begins at byte 76,
        // after the 4-byte magic and 72 bytes of header. Its bit count lies 12 bytes in, at 88,
        // and its alpha mask 28 bytes in, at 104.
        std::memcpy(&bits, bytes.data() + 88, 4);
        std::memcpy(&alpha_mask, bytes.data() + 104, 4);
        EXPECT_EQ(bits, 32u) << name;
        EXPECT_EQ(alpha_mask, 0xFF000000u) << name;
        gpu::dds_image image;
        std::string error;
        ASSERT_TRUE(gpu::dds_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error));
        // Slices lie one after another in argb. With slices of 64 by 64, the middle is 32 * 64 +
        // 32 = 2080, and in slice 2 it is found at 2 * 4096 + 2080 = 10272.
        const size_t slice = size_t(image.width) * size_t(image.height);
        const size_t middle = size_t(image.height / 2) * size_t(image.width) + size_t(image.width / 2);
        // Sums the colour channels weighted by alpha, from 0 to 765, so a slice that only turns
        // more transparent also counts as darker. For example 0x80FF8000 gives about 192.
        auto heart = [&](int s) {
            const uint32_t c = image.argb[size_t(s) * slice + middle];
            return double(c >> 24) / 255 * double((c >> 16 & 255) + (c >> 8 & 255) + (c & 255));
        };
        for (int s = 1; s < image.depth; ++s) EXPECT_LE(heart(s), heart(s - 1)) << name << " slice " << s;
        // The loop above accepts equal neighbours, so a volume that never changes would pass it;
        // this demands a real drop over the whole depth, and also fails if the first slice is
        // already black.
        EXPECT_LT(heart(image.depth - 1), heart(0) / 4) << name;
        resfs_close_set(set);
    }
}

// The tunnel scrolls both ways and the beams along their length: each edge
// row and column continues the one on the opposite side as a neighbour would.
TEST_F(EffectTextures, TheScrollingTexturesTile) {
    struct tiling {
        const char* name;
        bool across;  // also tiles from the left edge to the right
    };
    for (const tiling& t : {tiling{"hspace.png", true}, tiling{"beam7.tga", false}, tiling{"beam18.tga", false},
                            tiling{"beam19.tga", false}, tiling{"lightning.tga", false}, tiling{"bolt.png", false}}) {
        SCOPED_TRACE(t.name);
        const int handle = load(t.name);
        ASSERT_GE(handle, 0);
        const int w = gfx->getTextureWidth(handle), h = gfx->getTextureHeight(handle);
        const std::vector<uint32_t> px = readTexture(handle);
        // at() indexes px without a range check, so the size has to be proven first.
        ASSERT_EQ(px.size(), size_t(w) * size_t(h));
        auto at = [&](int x, int y) { return brightness(px[size_t(y) * size_t(w) + size_t(x)]); };
        // The largest step between neighbouring rows (columns) inside, and across the seam.
        int inside = 0, seam = 0, inside_x = 0, seam_x = 0;
        for (int x = 0; x < w; ++x) {
            for (int y = 1; y < h; ++y) inside = std::max(inside, std::abs(at(x, y) - at(x, y - 1)));
            seam = std::max(seam, std::abs(at(x, 0) - at(x, h - 1)));
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 1; x < w; ++x) inside_x = std::max(inside_x, std::abs(at(x, y) - at(x - 1, y)));
            seam_x = std::max(seam_x, std::abs(at(0, y) - at(w - 1, y)));
        }
        EXPECT_LE(seam, inside + 2);
        if (t.across) EXPECT_LE(seam_x, inside_x + 2);
        if (t.across) EXPECT_GT(inside, 8) << "a texture without a pattern tiles trivially";
    }
}

TEST_F(EffectTextures, EachTextureDrawnWithItsBlendShowsItsShape) {
    // Cells of 64 pixels stand 80 apart, eight to a row, so 16 pixels of black keep neighbours
    // from touching. Entry 10 lands in column 2, row 1, at (168, 88). The 32 entries need a target
    // of at least 632 by 312, and each further eight need 80 more rows.
    constexpr float side = 64, pitch = 80;
    setClear(0xFF000000u);
    gfx->clear(GFX_CLEAR_TARGET);
    std::vector<int> handles;
    for (size_t i = 0; i < std::size(effect_textures); ++i) {
        const effect_texture& t = effect_textures[i];
        handles.push_back(load(t.name));
        ASSERT_GE(handles.back(), 0) << t.name;
        draw(handles.back(), t.alpha_blend, 8 + float(i % 8) * pitch, 8 + float(i / 8) * pitch, side);
    }
    for (size_t i = 0; i < std::size(effect_textures); ++i) {
        const effect_texture& t = effect_textures[i];
        SCOPED_TRACE(std::string(t.user) + ": " + t.name);
        // Has to repeat the cell positions of the drawing loop, or the checks would read another
        // texture's pixels. Here c is 32, the middle of the cell.
        const int l = 8 + int(i % 8) * int(pitch), top = 8 + int(i / 8) * int(pitch), c = int(side) / 2;
        auto at = [&](int x, int y) { return backPixel(l + x, top + y); };
        const int centre = brightness(at(c, c));
        switch (t.drawn) {
        case shape::glow:
            EXPECT_GT(centre, 100);
            // The two passes reach all four corners: 0 gives (0, 0) and (0, 63), and 63 gives (63,
            // 63) and (63, 0).
            for (int corner : {0, int(side) - 1}) {
                EXPECT_LT(brightness(at(corner, corner)), 8);
                EXPECT_LT(brightness(at(corner, int(side) - 1 - corner)), 8);
            }
            break;
        case shape::ring: {
            EXPECT_LT(centre, 16);
            int brightest = 0;
            // Samples 16 points, 22.5 degrees apart, on a circle of radius 0.7 * 32 = 22.4 pixels;
            // k = 2 reads (48, 48). Only the brightest has to pass, so the ring may be uneven
            // around its circumference.
            for (int k = 0; k < 16; ++k) {
                const double a = k * 6.283185307179586 / 16, r = 0.7 * c;
                brightest =
                    std::max(brightest, brightness(at(c + int(std::lround(r * std::cos(a))), c + int(std::lround(r * std::sin(a))))));
            }
            EXPECT_GT(brightest, 80);
            EXPECT_LT(brightness(at(1, 1)), 8);
            break;
        }
        case shape::streak:
            // Rows 4, 32 and 59 test both ends and the middle, as the streak runs from top to
            // bottom. Taking the best of three columns around the centre lets a jagged bolt stray
            // from the axis, while the outermost columns must stay dark.
            for (int y : {4, c, int(side) - 5}) {
                EXPECT_GT(std::max({brightness(at(c - 4, y)), brightness(at(c, y)), brightness(at(c + 4, y))}), 100)
                    << "row " << y;
                EXPECT_LT(brightness(at(0, y)), 16) << "row " << y;
                EXPECT_LT(brightness(at(int(side) - 1, y)), 16) << "row " << y;
            }
            break;
        case shape::none: break;
        }
        // The glow check takes the largest channel and so would accept any hue. Here red has to
        // exceed three times green and three times blue: red 180 passes with green 40 but not with
        // green 60.
        if (std::string(t.name) == "particle_blood1.bmp") {
            const uint32_t p = at(c, c);
            EXPECT_GT(int(p >> 16 & 255), 3 * int(p >> 8 & 255)) << std::hex << p;
            EXPECT_GT(int(p >> 16 & 255), 3 * int(p & 255)) << std::hex << p;
        }
    }
}

}  // namespace
