// The terrain engine's textures on a real device (SDL's offscreen driver):
// the average colour of a texel rectangle, and a demo planet's load with its
// ground textures and their block colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

class TerrainTextures : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        saved = ::gfx;
        ::gfx = gfx.get();
        // The renderer's first texture is handle 0, which the terrain reads
        // as "none"; in the game the start-up's own textures come first.
        first = gfx->createTexture(4, 4, "first", 21, 0);
    }
    void TearDown() override {
        ded2Release();
        ded2ResourceSet = ded2ResourceSet2 = 0;
        resfs_static_tear_down();
        gfx->releaseTexture(first);
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
    }
    Gfx* saved = nullptr;
    int first = GFX_NONE;
};

// Each channel of two 0x00RRGGBB colours within `tolerance`.
bool terrain_colour_near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > tolerance) return false;
    return true;
}

}  // namespace

TEST_F(TerrainTextures, TheAverageColourOfARectangleReadsRedGreenAndBlueAndStaysInsideTheTexture) {
    const int handle = gfx->createTexture(8, 8, "average", 21, 0);
    ASSERT_GT(handle, 0);
    std::vector<uint32_t> texels(64, 0xFF000000);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels[size_t(y * 8 + x)] = x < 4 ? 0xFF102030 : (y < 4 ? 0xFF305070 : 0xFF0000FF);
    writeTexture(handle, texels);
    const struct {
        int x, y, width, height;
        uint32_t average;
    } rows[] = {
        {0, 0, 4, 8, 0x102030},   // the left half
        {4, 0, 4, 4, 0x305070},   // the top right quarter
        {4, 4, 4, 4, 0x0000FF},   // blue stays blue
        {4, 0, 4, 8, 0x1828B7},   // two colours, truncated
        {6, 6, 64, 64, 0x0000FF}, // clipped to the texture
        {8, 8, 4, 4, 0},          // nothing inside
    };
    for (const auto& row : rows)
        EXPECT_EQ(ded2TextureAverageColour(handle, row.x, row.y, row.width, row.height), row.average)
            << row.x << "," << row.y;
    EXPECT_EQ(ded2TextureAverageColour(0, 0, 0, 4, 4), 0u);
    // Every block read in one lock gives what each gives alone.
    std::vector<ded2TextureBlock> blocks;
    for (const auto& row : rows) blocks.push_back({row.x, row.y, row.width, row.height});
    std::vector<uint32_t> averages(blocks.size(), 0xDEADBEEF);
    ded2TextureAverageColours(handle, blocks.data(), int(blocks.size()), averages.data());
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(averages[i], rows[i].average) << "block " << i;
    averages.assign(blocks.size(), 0xDEADBEEF);
    ded2TextureAverageColours(0, blocks.data(), int(blocks.size()), averages.data());
    EXPECT_EQ(averages, std::vector<uint32_t>(blocks.size(), 0u));
    gfx->releaseTexture(handle);
}

TEST_F(TerrainTextures, ADemoLoadFillsTheGroundTexturesAndTheirBlockColours) {
    ASSERT_TRUE(qvtest::parse_demo_setup());
    ASSERT_NE(resfs_open("RESLIB3.RES"), 0);
    ded2Init();
    gfx->textureSetB = ded2ResourceSet;
    ded2LoadPlanet("OrrinPrime", 1);
    // The middle colour of each layer's generated pattern.
    const struct {
        const char* name;
        uint32_t middle;
    } layers[] = {{"seabed", 0x6e6850}, {"shingle", 0xb4a482}, {"meadow", 0x5a823a}, {"heath", 0x6e6a3c},
                  {"scree", 0x7e7a74},  {"snow", 0xdce2ea},    {"rock2", 0x5c5650},  {"rock1", 0x6a625a},
                  {"mud1", 0x54463a}};
    for (int i = 0; i < 9; ++i) {
        const ded2TextureLayer& layer = ded2Engine.layers[i];
        EXPECT_STREQ(layer.name, layers[i].name);
        ASSERT_GT(layer.texture, 0) << layer.name;
        EXPECT_GT(layer.bump, 0) << layer.name;
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(terrain_colour_near(layer.blockColours[k], layers[i].middle, 24))
                << layer.name << " block " << k << ": " << std::hex << layer.blockColours[k];
    }
    EXPECT_GT(ded2Engine.layers[128].texture, 0);
    EXPECT_GT(ded2Engine.layers[64].texture, 0);
    EXPECT_GT(ded2Engine.transitionTexture, 0);
    EXPECT_GT(ded2TileMapTexture, 0);
    const int before = gfx->getTextureCount();
    ded2LoadPlanet("OrrinPrime", 1);
    EXPECT_EQ(gfx->getTextureCount(), before) << "a reload releases what it loads again";
}

// The engine's programs are the renderer's: released with the engine, and
// made again by the next start. Kept, a start on the next renderer (the game
// ended and began again, or its window was made again) found them built and
// drew through programs of a device that was gone: the sea drew nothing.
TEST_F(TerrainTextures, TheProgramsGoWithTheEngineAndTheNextStartMakesThemAgain) {
    ASSERT_TRUE(qvtest::parse_demo_setup());
    ASSERT_NE(resfs_open("RESLIB3.RES"), 0);
    ded2Settings& s = *ded2Settings::instance();
    ded2Init();
    ASSERT_NE(s.waterShader, nullptr);
    ASSERT_NE(s.fadeTerrainShader, nullptr);
    ded2Release();
    EXPECT_EQ(s.waterShader, nullptr);
    EXPECT_EQ(s.fadeTerrainShader, nullptr);
    EXPECT_EQ(s.shadersCreated, 0);
    ded2Init();
    EXPECT_NE(s.waterShader, nullptr);
    EXPECT_NE(s.fadeTerrainShader, nullptr);
}
