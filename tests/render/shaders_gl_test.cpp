// Pixel shaders from their assembly text and the display's gamma ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "render/device/ps_assembly.h"
#include "tests/render/gl_fixture.h"

namespace {

using qvgl::channels_near;

// Assembly texts are turned into shaders and judged by the pixels they leave: a test creates a
// shader, sets texture, blending and constants, draws a 20-pixel quad and reads back a point
// inside it. The remaining cases feed the translator texts it has to refuse, check how handles are
// given out, and compare gamma ramps with a formula worked out here. Texture, constants and blend
// states must be set before the quad that depends on them is drawn.
const char* const kShield = "ps.1.1 tex t0 mov r0.rgb, t0 +mad_sat r0.a, v0.a, c0.b, c0.a ";

TEST(PsAssembly, RefusesWhatDoesNotAssemble) {
    const struct {
        const char* what;
        const char* text;
    } refused[] = {
        {"no version", "tex t0 mov r0, t0"},
        {"a vertex shader", "vs.1.1 mov oPos, v0"},
        {"unknown instruction", "ps.1.1 texkill t0 mov r0, t0"},
        {"missing operand", "ps.1.1 mad r0, v0, c0"},
        {"unknown register", "ps.1.1 mov r0, c9"},
        {"writes an input", "ps.1.1 mov v0, c0"},
        {"bad write mask", "ps.1.1 mov r0.q, c0"},
        {"unknown modifier", "ps.1.1 mov_x8 r0, c0"},
        {"def of a temporary", "ps.1.1 def r0, 1, 1, 1, 1 mov r0, c0"},
        {"def without numbers", "ps.1.1 def c0, a, b, c, d mov r0, c0"},
        {"writes nothing", "ps.1.1 tex t0"},
        {"empty", ""},
    };
    for (const auto& c : refused) {
        // Both strings are new for each row, so a message left by one refusal cannot satisfy the
        // check for the next.
        std::string glsl, error;
        EXPECT_FALSE(ps_assembly_to_glsl(c.text, glsl, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Seven 4-byte fields, 28 bytes in all. Their order has to agree with the GFX_VERTEX_SCREEN_TEX1
// format passed in drawQuad, where sizeof gives the stride.
struct ScreenTex {  // format 6
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

class PixelShaderTest : public qvgl::DeviceFixture {
protected:
    void drawQuad(float l, float t, uint32_t diffuse) {
        float r = l + 20, b = t + 20;
        // Two triangles share the diagonal from (l, t) to (r, b), and u and v run from 0 to 1
        // across the square.
        ScreenTex v[6] = {{l, t, 0.5f, 1, diffuse, 0, 0}, {l, b, 0.5f, 1, diffuse, 0, 1},
                          {r, b, 0.5f, 1, diffuse, 1, 1}, {l, t, 0.5f, 1, diffuse, 0, 0},
                          {r, b, 0.5f, 1, diffuse, 1, 1}, {r, t, 0.5f, 1, diffuse, 1, 0}};
        gfx->drawPrimitivesUP(v, 2, sizeof(ScreenTex), int(gfx_vertex_fvf(GFX_VERTEX_SCREEN_TEX1)), GFX_TRIANGLE_LIST);
        gfx->flushStates();
    }
    // A 4 x 4 texture of one colour on stage 0.
    int solidTexture(uint32_t colour) {
        int t = gfx->createTexture(4, 4, nullptr, 0, 0);
        writeTexture(t, std::vector<uint32_t>(16, colour));
        gfx->setTexture(t, 0);
        return t;
    }
    // Over black the destination term is zero, so a pixel is the shader's colour times its alpha.
    // This makes the alpha readable as brightness: red at alpha 0.5 reads back as 0x80.
    void blendOverBlack() {
        setClear(0xFF000000);
        gfx->clear(GFX_CLEAR_TARGET);
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->setState(GFX_STATE_SRCBLEND, 5);   // source alpha
        gfx->setState(GFX_STATE_DESTBLEND, 6);  // one minus source alpha
    }
};

TEST_F(PixelShaderTest, TheShieldProgramTakesTheTexturesColourAndScalesTheVertexAlpha) {
    int shield = gfx->createPixelShader(kShield, -1);
    ASSERT_GE(shield, 0);
    solidTexture(0xFFFF0000);
    blendOverBlack();
    // alpha = 0.5 x 0.8 + 0.1 = 0.5; the diffuse colour is not used.
    const float c0[4] = {0, 0, 0.8f, 0.1f};
    gfx->setPixelShaderConstants(0, c0, 1);
    ASSERT_TRUE(gfx->setPixelShader(shield));
    drawQuad(100, 100, 0x8000FF00);
    EXPECT_TRUE(channels_near(backPixel(110, 110), 0xFF800000, 3));
    // Clamped: 1.0 x 0.8 + 0.9 is 1.
    const float bright[4] = {0, 0, 0.8f, 0.9f};
    // The constants change while the shader stays selected, and the next draw has to pick them up.
    // The quad goes to a new place so that the earlier one cannot answer for it.
    gfx->setPixelShaderConstants(0, bright, 1);
    drawQuad(200, 100, 0xFF00FF00);
    EXPECT_TRUE(channels_near(backPixel(210, 110), 0xFFFF0000, 3));
    // Without a shader the stages draw again: texture times diffuse.
    gfx->setPixelShader(GFX_NONE);
    EXPECT_EQ(gfx->getDevice()->pixel_shader(), 0);
    drawQuad(300, 100, 0xFFFFFFFF);
    EXPECT_TRUE(channels_near(backPixel(310, 110), 0xFFFF0000, 3));
}

TEST_F(PixelShaderTest, ArithmeticModifiersAndCoIssueReadSourcesBeforeWrites) {
    const char* text =
        "ps.1.1 ; arithmetic\n"
        "def c1, 0.25, 0.5, 0.0, 0.5\n"
        "mul_x2 r0, 1-v0, c1      // (0.5, 1, 0, 1) for v0 = 0\n"
        "mov r0.rgb, c1.a\n"
        "+mov r0.a, r0.g          ; the green of before the pair: 1\n"
        "lrp r1, c1.a, r0, c1     ; (0.375, 0.5, 0.25, 0.75)\n"
        "add_sat r1.r, r1, c1_bx2 ; 0.375 - 0.5, clamped to 0\n"
        "mul r0.rgb, r1, r0.a\n";
    std::string glsl, error;
    // Translating the text directly first means that a failure prints the translator's own
    // message, which the handle from createPixelShader does not carry.
    ASSERT_TRUE(ps_assembly_to_glsl(text, glsl, &error)) << error;
    int shader = gfx->createPixelShader(text, -1);
    ASSERT_GE(shader, 0);
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    gfx->setPixelShader(shader);
    drawQuad(100, 100, 0x00000000);
    // The last mul gives (0, 0.5, 0.25) x 1, or 00 80 40. Had the paired mov read green after the
    // write, r0.a would be 0.5 and the pixel 00 40 20, well outside the tolerance of 3.
    EXPECT_TRUE(channels_near(backPixel(110, 110), 0xFF008040, 3));
}

TEST_F(PixelShaderTest, HandlesCountOnlySuccessesAndShadersSurviveAReset) {
    int first = gfx->createPixelShader(kShield, -1);
    EXPECT_EQ(gfx->createPixelShader("ps.1.1 frobnicate r0", -1), GFX_NONE);
    EXPECT_EQ(gfx->createPixelShader(kShield, 6), GFX_NONE);  // only "ps.1.1"
    int second = gfx->createPixelShader(kShield, -1);
    EXPECT_EQ(second, first + 1);
    gfx->setPixelShader(first);
    EXPECT_NE(gfx->getDevice()->pixel_shader(), 0);
    gfx->setPixelShader(123456);  // not registered: none
    EXPECT_EQ(gfx->getDevice()->pixel_shader(), 0);
    ASSERT_TRUE(gfx->resetDevice());
    // Texture, blending and constants are set up again after the reset, while the handle in second
    // dates from before it.
    solidTexture(0xFF0000FF);
    blendOverBlack();
    // With c0.b = 0 and c0.a = 1 the alpha is 1 whatever the vertex holds, so the pixel is the
    // plain blue of the texture.
    const float c0[4] = {0, 0, 0, 1};
    gfx->setPixelShaderConstants(0, c0, 1);
    gfx->setPixelShader(second);
    drawQuad(100, 100, 0xFF000000);
    EXPECT_TRUE(channels_near(backPixel(110, 110), 0xFF0000FF, 3));
}

TEST_F(PixelShaderTest, VersionsComeFromTheDeviceAndZeroMeansNoPixelShaders) {
    EXPECT_TRUE(gfx->hasPixelShaders());
    GfxAdapterInfo& a = gfxEnum.adapters[size_t(gfxEnum.chosen)];
    float& version = a.devices[size_t(a.currentDevice)].pixelShaderVersion;
    float saved = version;
    version = 0.0f;
    EXPECT_FALSE(gfx->hasPixelShaders());
    // gfxEnum outlives this test, so the version is put back for the tests that follow.
    version = saved;
}

TEST_F(PixelShaderTest, GammaRampsFollowTheFormulaInEveryEntry) {
    for (float g : {1.0f, 2.0f, 0.7f}) {
        gfx->setGamma(g);
        EXPECT_EQ(gfx->gamma, g);
        const uint16_t* ramp = gfx->getDevice()->gamma_ramp();
        for (int i = 0; i < 256; ++i) {
            // Gamma 1 has its own rule: i x 257 reaches 65535 at entry 255, whereas the power
            // formula divides by 256 and would stop at 65279.
            double expected = g == 1.0f ? i * 257 : std::min(65535.0, std::floor(65535.0 * std::pow(i / 256.0, g) + 0.5));
            ASSERT_EQ(ramp[i], uint16_t(expected)) << "gamma " << g << " entry " << i;
        }
    }
    gfx->setGamma(2.0f);
    // (128 / 256)^2 is 0.25, and 65535 x 0.25 + 0.5 = 16384.25, which floors to 16384.
    EXPECT_EQ(gfx->getDevice()->gamma_ramp()[128], 16384);
    EXPECT_EQ(gfx->getDevice()->gamma_ramp()[255], 65024);
    uint16_t ramp[256];
    GfxD3D::gammaRamp(std::nanf(""), ramp);  // no number: the top of the range
    EXPECT_EQ(ramp[10], 65535);
}

}  // namespace
