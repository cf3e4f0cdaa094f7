// The sky box's faces, loading and drawing, and the sky colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/skybox_scan.h"

namespace {

// The recording device as the Direct3D renderer, with the untransformed
// indexed draws and sampler states recorded; `missing` names files that do
// not load.
class SkyGfx : public RecordingGfx {
public:
    bool isD3D() override { return true; }
    int loadTexture(const char* file, int format, unsigned flags, int w, int h) override {
        formats.push_back(format);
        for (const std::string& m : missing)
            if (m == file) return GFX_NONE;
        return RecordingGfx::loadTexture(file, format, flags, w, h);
    }
    int drawIndexedUP(const void* vertices, int format, int count, const uint16_t* indices, int primitives,
                      int type) override {
        std::vector<zrSkyTile::vertex> v(static_cast<size_t>(count));
        std::memcpy(v.data(), vertices, sizeof(zrSkyTile::vertex) * size_t(count));
        quads.push_back({v, texture0, format, primitives, type, indices[5], stateCache()[GFX_STATE_ZFUNC].wanted,
                         stateCache()[GFX_STATE_CULLMODE].wanted});
        return 0;
    }
    void setSamplerState(int sampler, int type, int value) override { samplers.push_back({sampler, type, value}); }

    struct Quad {
        std::vector<zrSkyTile::vertex> vertices;
        int texture, format, primitives, type, lastIndex, zfunc, cull;
    };
    std::vector<Quad> quads;
    std::vector<StageState> samplers;
    std::vector<int> formats;
    std::vector<std::string> missing;
};

class SkyBox : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
    }
    void TearDown() override { gfx = saved; }
    SkyGfx rec;
    Gfx* saved = nullptr;
};

TEST_F(SkyBox, LoadsSixFacesAndDrawsTheOnesThatLoaded) {
    rec.missing = {"sky\\sol_DN.png"};
    {
        zrSkyBox box(2000.0f, 0x102030);
        EXPECT_TRUE(box.load("sky\\sol", ".png", 23));
        EXPECT_EQ(rec.loads, (std::vector<std::string>{"sky\\sol_BK.png", "sky\\sol_FR.png", "sky\\sol_LF.png",
                                                       "sky\\sol_RT.png", "sky\\sol_UP.png"}));
        for (int f : rec.formats) EXPECT_EQ(f, 23);
        EXPECT_EQ(box.faces[4].tileCount, 0);  // the missing face has no tile
        EXPECT_EQ(box.environmentMap, -1);     // no cube map in any set

        zrMatrix m;
        m.m[12] = 5;
        m.m[1] = 0.5f;
        box.setOrientation(m);
        const int zfunc = rec.stateCache()[GFX_STATE_ZFUNC].wanted;
        const int cull = rec.stateCache()[GFX_STATE_CULLMODE].wanted;
        EXPECT_EQ(box.orientation.m[12], 0.0f);
        EXPECT_EQ(box.orientation.m[1], 0.5f);
        box.draw();
        ASSERT_EQ(rec.quads.size(), 5u);
        // The back face: z = +size, corners in drawing order, uv inset, alpha forced.
        const auto& back = rec.quads[0];
        EXPECT_EQ(back.format, GFX_VERTEX_DIFFUSE_TEX1);
        EXPECT_EQ(back.primitives, 2);
        EXPECT_EQ(back.type, GFX_TRIANGLE_LIST);
        EXPECT_EQ(back.lastIndex, 3);
        EXPECT_EQ(back.zfunc, 8);  // always: the sky lies behind everything
        EXPECT_EQ(back.cull, 1);
        EXPECT_GE(back.texture, 0);
        const float corners[4][5] = {
            {2000, 2000, 2000, 0.00001f, 0.00001f},
            {-2000, 2000, 2000, 0.99999f, 0.00001f},
            {-2000, -2000, 2000, 0.99999f, 0.99999f},
            {2000, -2000, 2000, 0.00001f, 0.99999f},
        };
        for (int k = 0; k < 4; ++k) {
            const zrSkyTile::vertex& v = back.vertices[size_t(k)];
            EXPECT_EQ(v.x, corners[k][0]);
            EXPECT_EQ(v.y, corners[k][1]);
            EXPECT_EQ(v.z, corners[k][2]);
            EXPECT_FLOAT_EQ(v.u, corners[k][3]);
            EXPECT_FLOAT_EQ(v.v, corners[k][4]);
            EXPECT_EQ(v.diffuse, 0xFF102030u);
        }
        // The up face (the fifth drawn): y = +size.
        for (const auto& v : rec.quads[4].vertices) EXPECT_EQ(v.y, 2000.0f);
        // The sampler address goes back to wrap and the states are popped.
        ASSERT_GE(rec.samplers.size(), 2u);
        EXPECT_EQ(rec.samplers[rec.samplers.size() - 1].value, 1);
        EXPECT_EQ(rec.stateCache()[GFX_STATE_ZFUNC].wanted, zfunc);
        EXPECT_EQ(rec.stateCache()[GFX_STATE_CULLMODE].wanted, cull);
    }
    EXPECT_EQ(rec.liveTextures(), 0);  // every tile released its texture
}

TEST_F(SkyBox, AnotherRendererLoadsAndDrawsNothing) {
    RecordingGfx plain;
    gfx = &plain;
    zrSkyBox box(2000.0f, 0xFFFFFF);
    box.load("sky\\sol", ".png", 20);
    EXPECT_TRUE(plain.loads.empty());
    box.draw();
    EXPECT_TRUE(plain.draws.empty());
    for (const zrSkyFace& f : box.faces) EXPECT_EQ(f.tileCount, 0);
}

TEST(SkyColours, ParseTable) {
    SkyboxParser p;
    const char text[] =
        "sol 10 20 30\n"
        "Nebula 255 0 128\r\n"
        "\n"
        "sol 1 2 3\n"
        "odd 300 -1 7\n"
        "last 4 5 6";  // no line feed at the end
    p.parse(text, std::strlen(text));
    struct {
        const char* name;
        uint32_t colour;
    } cases[] = {
        {"sol", 0x010203},     // a later line replaces an earlier one
        {"Nebula", 0xFF0080},  // names keep their case
        {"nebula", 0x1F1F1F},  // and are compared exactly
        {"last", 0x040506},
        {"odd", 0x2CFF07},     // each channel stays in its byte
        {"unknown", 0x1F1F1F},
    };
    for (const auto& c : cases) EXPECT_EQ(p.colourOf(c.name), c.colour) << c.name;
    EXPECT_EQ(p.colourOf(nullptr), 0x1F1F1Fu);

    SkyboxParser cut;
    const char partial[] = "abc 1 2 3";
    cut.parse(partial, 5);  // the buffer ends inside the line: only what it holds is read
    EXPECT_EQ(cut.colours.size(), 1u);
    EXPECT_TRUE(cut.colours.count("abc"));
    cut.parse(nullptr, 10);
    EXPECT_EQ(cut.colours.size(), 1u);
}

// The line reader reads in one pass what the scan per line read, quirks and
// all: lines short of numbers take them from later lines or keep the last
// ones, runs of blank lines, NULs, long names and numbers past any range.
TEST(SkyColours, TheLinearReaderStoresWhatTheScanOfEveryLineStored) {
    const std::vector<std::string> pieces = {
        "sol",  "Nebula", "12",   "-7", "+3", "300", "99999999999999999999", "-", "x1", std::string(300, 'n'),
        " ",    "\t",     "\n",   "\n", "\r\n", "\n\n\n", std::string("\0", 1), "\v", "0", "255"};
    std::mt19937 random(12103);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()] + (random() % 3 ? " " : "");
        SkyboxParser p;
        p.parse(text.data(), text.size());
        ASSERT_EQ(p.colours, qvtest::skybox_scanned_per_line(text.data(), text.size())) << "round " << round;
    }
    // 200,000 blank lines before a colour: each line's scan would cross all
    // the rest; the reader crosses them once.
    std::string blank(200000, '\n');
    blank += "deep 1 2 3\n";
    SkyboxParser deep;
    deep.parse(blank.data(), blank.size());
    EXPECT_EQ(deep.colourOf("deep"), 0x010203u);
}

}  // namespace
