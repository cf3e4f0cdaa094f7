// File textures of GfxD3D: sharing by name, TextureDB.ini hints, loading
// mode, ageing and reloading, drawing what was loaded, the portrait queries.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "tests/render/gl_fixture.h"
#include "tests/render/image_bytes.h"
#include "tests/render/log_capture.h"

namespace {

using qvgl::channels_near;

TEST(TextureDbParse, ReadsFiveFieldsPerLineAndStripsOnlyLineEnds) {
    TextureDB db;
    std::string longLine = "long t t t 1" + std::string(250, ' ') + "\n";
    texture_db_parse("# comment t t t 1\n"
                     "Hull.TGA  true false T 12\r\n"
                     "\r\n"
                     "short t t t\n"
                     "glass\tf\tt\tf\t-3\n"
                     "hull.tga f f f 5x\n" +
                         longLine + "last t t t 7",
                     db);
    ASSERT_EQ(db.size(), 3u);
    EXPECT_EQ(db.count("short"), 0u);    // four fields
    EXPECT_EQ(db.count("long"), 0u);     // past 253 characters
    EXPECT_EQ(db.count("# comment"), 0u);
    // The later line of the same name wins; the value reads as far as it is a number.
    const TextureDBEntry& hull = db.at("hull.tga");
    EXPECT_FALSE(hull.flag1);
    EXPECT_EQ(hull.value, 5);
    EXPECT_EQ(db.at("glass").value, -3);
    EXPECT_TRUE(db.at("glass").flag2);
    // A last line without a line end keeps its last character.
    TextureDB last;
    texture_db_parse("last t f t 7", last);
    ASSERT_EQ(last.count("last"), 1u);
    EXPECT_EQ(last.at("last").value, 7);
    EXPECT_TRUE(last.at("last").flag3);
}

TEST(TextureFilePart, KeepsWhatFollowsTheLastBackslash) {
    const struct {
        const char* name;
        const char* part;
    } cases[] = {
        {"hull.tga", "hull.tga"},
        {"ships\\hull.tga", "hull.tga"},
        {"a\\b\\hull.tga", "hull.tga"},
        {"\\hull.tga", "\\hull.tga"},  // a leading backslash alone is not a separator
        {"\\a\\hull.tga", "hull.tga"},
    };
    for (const auto& c : cases) EXPECT_STREQ(texture_file_part(c.name), c.part) << c.name;
}

struct ScreenTex {  // format 6
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// 4 x 4 pixels in four 2 x 2 blocks: red, green / blue, white.
std::vector<uint32_t> quadrants() {
    std::vector<uint32_t> p(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p[size_t(y * 4 + x)] = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
    return p;
}

class TextureFilesTest : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        std::vector<uint32_t> rgb;
        for (uint32_t p : quadrants()) rgb.push_back(p & 0xFFFFFF);
        primary.write("quad.tga", qvimg::tga32(4, 4, quadrants()));
        primary.write("only4.tga", qvimg::tga32(4, 4, quadrants()));
        gpu::dds_image flat;
        flat.width = flat.height = 4;
        flat.argb = quadrants();
        auto flatBytes = gpu::dds_file_bytes(flat);
        primary.write("quad.dds", std::string(flatBytes.begin(), flatBytes.end()));
        gpu::dds_image volume;
        volume.kind = gpu::dds_kind::volume;
        volume.width = volume.height = 4;
        volume.depth = 3;
        volume.argb.assign(4 * 4 * 3, 0xFF3060C0u);
        auto volumeBytes = gpu::dds_file_bytes(volume);
        primary.write("boom.dds", std::string(volumeBytes.begin(), volumeBytes.end()));
        primary.write("TextureDB.ini", "quad.tga true false true 42\nquad.bmp f t f 3");
        // A small PNG whose header names 16384 x 16384 pixels, and the quadrants
        // with opaque black in the first pixel, for the colour key.
        std::vector<uint8_t> bomb = gpu::png_file_bytes(1, 1, std::vector<uint32_t>{kRed}.data());
        const uint8_t size[8] = {0, 0, 0x40, 0, 0, 0, 0x40, 0};  // IHDR's width and height
        std::memcpy(bomb.data() + 16, size, sizeof size);
        primary.write("bomb.png", std::string(bomb.begin(), bomb.end()));
        std::vector<uint32_t> keyed = quadrants();
        keyed[0] = 0xFF000000u;
        const std::vector<uint8_t> png = gpu::png_file_bytes(4, 4, keyed.data());
        primary.write("keyed.png", std::string(png.begin(), png.end()));
        supplemental.write("quad.bmp", qvimg::bmp(4, 4, 24, rgb));
        supplemental.write("broken.tga", "not an image at all");
        portraits.write("player_img.tga", qvimg::tga32(64, 64, std::vector<uint32_t>(64 * 64, kRed)));
        portraits.write("player_img.bmp", qvimg::bmp(128, 128, 24, std::vector<uint32_t>(128 * 128, 0x102030)));
        resfs_archive_defs.push_back({"reslib4", {{primary.str() + "/", false, {"*"}}}});
        resfs_archive_defs.push_back({"reslib2", {{supplemental.str() + "/", false, {"*"}}}});
        resfs_archive_defs.push_back({"portraits", {{portraits.str() + "/", false, {"*"}}}});
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        gfx->textureSetA = resfs_open("portraits");
    }
    void TearDown() override {
        if (gfx && gfx->textureSetA) resfs_close_set(gfx->textureSetA);
        qvgl::DeviceFixture::TearDown();
        resfs_archive_defs.resize(resfs_archive_defs.size() - 3);
    }
    // Draws the texture over a 40 x 40 screen rectangle at (l, t).
    void drawTextured(int handle, float l, float t) {
        float r = l + 40, b = t + 40;
        ScreenTex v[6] = {{l, t, 0.5f, 1, kWhite, 0, 0}, {l, b, 0.5f, 1, kWhite, 0, 1}, {r, b, 0.5f, 1, kWhite, 1, 1},
                          {l, t, 0.5f, 1, kWhite, 0, 0}, {r, b, 0.5f, 1, kWhite, 1, 1}, {r, t, 0.5f, 1, kWhite, 1, 0}};
        gfx->setTexture(handle, 0);
        gfx->drawPrimitivesUP(v, 2, sizeof(ScreenTex), int(gfx_vertex_fvf(GFX_VERTEX_SCREEN_TEX1)), GFX_TRIANGLE_LIST);
        gfx->flushStates();
    }
    void expectQuadrants(float l, float t) {
        int x = int(l), y = int(t);
        EXPECT_TRUE(channels_near(backPixel(x + 5, y + 5), kRed));
        EXPECT_TRUE(channels_near(backPixel(x + 35, y + 5), kGreen));
        EXPECT_TRUE(channels_near(backPixel(x + 5, y + 35), kBlue));
        EXPECT_TRUE(channels_near(backPixel(x + 35, y + 35), kWhite));
    }
    GfxTextureInfo& record(int handle) { return const_cast<GfxTextureInfo&>(*gfx->getTextureInfo(handle)); }

    qvtest::TempDir primary, supplemental, portraits;
};

TEST_F(TextureFilesTest, FilesFromEitherSetDrawAsTexturedQuads) {
    int tga = gfx->loadTexture("art\\quad.tga", 0, 0, 0, 0);
    int bmp = gfx->loadTexture("quad.bmp", 0, 0, 0, 0);
    int dds = gfx->loadTexture("quad.dds", 0, 0, 0, 0);
    ASSERT_GE(tga, 0);
    ASSERT_GE(bmp, 0);
    ASSERT_GE(dds, 0);
    EXPECT_STREQ(gfx->getTextureInfo(tga)->name, "quad.tga");
    EXPECT_EQ(gfx->getTextureWidth(tga), 4);
    EXPECT_TRUE(gfx->getTextureInfo(tga)->fromFile);
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    drawTextured(tga, 100, 100);
    drawTextured(bmp, 200, 100);
    drawTextured(dds, 300, 100);
    expectQuadrants(100, 100);
    expectQuadrants(200, 100);
    expectQuadrants(300, 100);
    // Missing, undecodable, or outside the one set a flag names: no texture.
    EXPECT_EQ(gfx->loadTexture("missing.tga", 0, 0, 0, 0), GFX_NONE);
    EXPECT_EQ(gfx->loadTexture("broken.tga", 0, 0, 0, 0), GFX_NONE);
    EXPECT_EQ(gfx->loadTexture("only4.tga", 0, GFX_TEX_FROM_SET_A, 0, 0), GFX_NONE);
    EXPECT_EQ(gfx->loadTexture("player_img.tga", 0, 0, 0, 0), GFX_NONE);
    EXPECT_GE(gfx->loadTexture("player_img.tga", 0, GFX_TEX_FROM_SET_A, 0, 0), 0);
}

// A small file naming a picture of 16384 x 16384 (a gigabyte decoded) is
// refused by its header, with a line naming it; a picture decodes straight
// into its texture, colour key and all.
TEST_F(TextureFilesTest, APictureNamingAHugeSizeIsRefusedByItsHeader) {
    LogCapture log;
    EXPECT_EQ(gfx->loadTexture("bomb.png", 0, 0, 0, 0), GFX_NONE);
    EXPECT_TRUE(log.contains("Texture bomb.png refused: its 16384 x 16384 pixels are more than")) << log.text();
    const int handle = gfx->loadTexture("keyed.png", 0, GFX_TEX_COLOUR_KEY, 0, 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(gfx->getTextureWidth(handle), 4);
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    drawTextured(handle, 100, 100);
    EXPECT_TRUE(channels_near(backPixel(135, 105), kGreen));
    EXPECT_TRUE(channels_near(backPixel(135, 135), kWhite));
}

TEST_F(TextureFilesTest, VolumeTexturesKeepR5G6B5AndSurviveAReset) {
    int boom = gfx->loadTexture("boom.dds", 0, GFX_TEX_VOLUME | GFX_TEX_NO_MIPMAPS, 0, 0);
    ASSERT_GE(boom, 0);
    EXPECT_EQ(gfx->getTextureFormat(boom), gpu::FMT_R5G6B5);
    gpu::surface_desc desc;
    ASSERT_TRUE(gfx->getDevice()->describe(gfx->getTextureInfo(boom)->object, &desc));
    EXPECT_EQ(desc.kind, gpu::surface_kind::volume);
    EXPECT_EQ(desc.depth, 3);
    int format = 0, pitch = 0;
    EXPECT_EQ(gfx->lockTexture(boom, &format, &pitch), nullptr);  // a volume is no rectangle
    // Every slice holds the same colour, so any depth coordinate draws it, as 565 keeps it.
    const uint32_t kept = 0xFF3161C6;
    for (int pass = 0; pass < 2; ++pass) {
        setClear(0xFF000000);
        gfx->clear(GFX_CLEAR_TARGET);
        drawTextured(boom, 100, 100);
        EXPECT_TRUE(channels_near(backPixel(120, 120), kept)) << "pass " << pass;
        // A 2D texture on the same stage afterwards draws as 2D again.
        int tga = gfx->loadTexture("quad.tga", 0, 0, 0, 0);
        drawTextured(tga, 200, 100);
        expectQuadrants(200, 100);
        gfx->releaseTexture(tga);
        ASSERT_TRUE(gfx->resetDevice());
    }
}

TEST_F(TextureFilesTest, TheSameFileSharesOneHandleUntilItsLastRelease) {
    int a = gfx->loadTexture("quad.tga", 0, 0, 0, 0);
    ASSERT_GE(a, 0);
    EXPECT_EQ(gfx->loadTexture("QUAD.TGA", 0, 0, 0, 0), a);
    EXPECT_EQ(gfx->getTextureInfo(a)->refCount, 2);
    // Flags that differ only in the bits 0xF8 match; a different 0x1 does not.
    for (int flags : {0x8, 0x10, 0x20, 0x40, 0x80, -1}) EXPECT_EQ(gfx->findTexture("quad.tga", false, 0, 0, flags), a);
    EXPECT_EQ(gfx->findTexture("quad.tga", false, 4, 4, 0), a);
    EXPECT_EQ(gfx->findTexture("quad.tga", false, 8, 0, 0), GFX_NONE);
    EXPECT_EQ(gfx->findTexture("quad.tga", false, 0, 0, GFX_TEX_NO_MIPMAPS), GFX_NONE);
    int oneLevel = gfx->loadTexture("quad.tga", 0, GFX_TEX_NO_MIPMAPS, 0, 0);
    EXPECT_NE(oneLevel, a);
    // A created texture of the same name was not loaded from a file: never found.
    int made = gfx->createTexture(4, 4, "made.tga", 0, 0);
    EXPECT_EQ(gfx->findTexture("made.tga", false, 0, 0, -1), GFX_NONE);
    gfx->releaseTexture(a);
    EXPECT_NE(gfx->getTextureInfo(a), nullptr);
    gfx->releaseTexture(a);
    EXPECT_EQ(gfx->getTextureInfo(a), nullptr);
    EXPECT_NE(gfx->loadTexture("quad.tga", 0, 0, 0, 0), a);  // loaded afresh under a new handle
    gfx->releaseTexture(oneLevel);
    gfx->releaseTexture(made);
}

TEST_F(TextureFilesTest, TextureDbHintsFollowTheNameIntoEveryTexture) {
    int tga = gfx->loadTexture("quad.tga", 0, 0, 0, 0);
    int bmp = gfx->loadTexture("Quad.BMP", 0, 0, 0, 0);  // the list is keyed by lower-case names
    int made = gfx->createTexture(4, 4, nullptr, 0, 0);
    EXPECT_TRUE(gfx->textureDBFlag1(tga));
    EXPECT_FALSE(gfx->textureDBFlag2(tga));
    EXPECT_TRUE(gfx->textureDBFlag3(tga));
    EXPECT_EQ(gfx->textureDBValue(tga), 42);
    EXPECT_TRUE(gfx->textureDBFlag2(bmp));  // the last line, without a line end
    EXPECT_EQ(gfx->textureDBValue(bmp), 3);
    EXPECT_FALSE(gfx->textureDBFlag1(made));
    EXPECT_EQ(gfx->textureDBValue(made), 0);
    EXPECT_FALSE(gfx->textureDBFlag1(GFX_NONE));
    EXPECT_EQ(gfx->textureDBValue(123456), 0);
}

TEST_F(TextureFilesTest, LoadingModeKeepsOnlyTheRecordUntilFirstUse) {
    gfx->setLoadingMode(true);
    int t = gfx->loadTexture("quad.tga", 0, 0, 0, 0);
    ASSERT_GE(t, 0);
    EXPECT_FALSE(gfx->getTextureInfo(t)->created);
    EXPECT_EQ(gfx->getTextureInfo(t)->object, 0);
    EXPECT_EQ(gfx->getTextureWidth(t), 4);
    EXPECT_EQ(gfx->getTextureFormat(t), gpu::FMT_A8R8G8B8);
    gfx->setTexture(t, 0);  // still loading: nothing is made
    EXPECT_FALSE(gfx->getTextureInfo(t)->created);
    gfx->setLoadingMode(false);
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    drawTextured(t, 100, 100);
    EXPECT_TRUE(gfx->getTextureInfo(t)->created);
    expectQuadrants(100, 100);
}

TEST_F(TextureFilesTest, AgeingDropsUnusedFileTexturesAndUseLoadsThemAgain) {
    int old = gfx->loadTexture("quad.tga", 0, 0, 0, 0);
    int recent = gfx->loadTexture("quad.bmp", 0, 0, 0, 0);
    int made = gfx->createTexture(4, 4, nullptr, 0, 0);
    gfx->flip(-1, 0, 0);  // the first pass keeps what was loaded before any flip
    EXPECT_TRUE(gfx->getTextureInfo(old)->created);
    unsigned now = GfxD3D::lastFlipTime;
    record(old).lastUsed = now - 300001;
    record(recent).lastUsed = now - 200000;
    record(made).lastUsed = now - 400000;
    gfx->lastAgingTime = now - 5000;  // the next flip runs the ageing pass
    gfx->flip(-1, 0, 0);
    EXPECT_FALSE(gfx->getTextureInfo(old)->created);
    EXPECT_EQ(gfx->getTextureInfo(old)->refCount, 1);
    EXPECT_TRUE(gfx->getTextureInfo(recent)->created);
    EXPECT_TRUE(gfx->getTextureInfo(made)->created);  // not from a file: kept
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    drawTextured(old, 100, 100);
    EXPECT_TRUE(gfx->getTextureInfo(old)->created);
    expectQuadrants(100, 100);
}

TEST_F(TextureFilesTest, ReloadLoadsEveryFileTextureAgainAndStopsAtAFailure) {
    int t = gfx->loadTexture("quad.tga", 0, 0, 0, 0);
    ASSERT_GE(t, 0);
    EXPECT_EQ(gfx->reloadTextures(), 0);
    EXPECT_TRUE(gfx->getTextureInfo(t)->created);
    EXPECT_EQ(readTexture(t)[15], kWhite);
    std::filesystem::remove(primary.path() / "quad.tga");
    EXPECT_NE(gfx->reloadTextures(), 0);
    EXPECT_FALSE(gfx->getTextureInfo(t)->created);
}

TEST_F(TextureFilesTest, PortraitSearchAsksTheRendererForA128PixelSquare) {
    ASSERT_EQ(config_textures, &gfx_config_textures);  // installed by the device
    Gfx* saved = ::gfx;
    ::gfx = gfx.get();
    int before = gfx->getTextureCount();
    player_image_name.reset();
    config.findPlayerImage();
    ASSERT_TRUE(player_image_name.has_value());
    EXPECT_EQ(*player_image_name, "player_img.bmp");  // the 64-pixel tga before it is not taken
    EXPECT_EQ(gfx->getTextureCount(), before);        // the test texture was released
    player_image_name.reset();
    ::gfx = saved;
}

}  // namespace
