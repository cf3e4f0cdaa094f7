// Node effects on the offscreen device: the ramp fills in both texel
// formats and directions, the uniform fill, and the jump transit's draw at
// its sample times (the jump program's factor, the glow sections and the
// flare that shows while its alpha byte is 1).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/render/shader_fixture.h"
#include "tests/support/box_node.h"

namespace {

uint32_t clock_ms = 0;
std::vector<float> jump_factors;
std::vector<bool> directions;

class NodeEffectsGl : public qvshader::ShaderTest {
protected:
    void SetUp() override {
        qvshader::ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        ShaderMgr::instance()->init();
        node_effects_reset();
        clock_ms = 0;
        node_effect_clock = [] { return clock_ms; };
        jump_factors.clear();
        directions.clear();
        render_import.setHyperjumpConstants = [](zrMesh*, float f) {
            jump_factors.push_back(f);
            ShaderMgr::instance()->useDefaultTechnique();
        };
        render_import.setHyperjumpDirection = [](bool reverse) { directions.push_back(reverse); };
        render_import.flareTexture = [] { return int(shader_texture_from_sets(*shader_device(), "hjFlare.png")); };
    }
    void TearDown() override {
        model.reset();
        node_effect_clock = &platform::time_ms;
        node_effects_reset();
        ShaderMgr::instance()->clearLists();
        qvshader::ShaderTest::TearDown();
    }
    // A ramp texture's 256 bytes of the alpha (A8R8G8B8) or the high byte (A1R5G5B5).
    std::vector<int> ramp(int texture, int format) {
        int f = 0, pitch = 0;
        auto* bits = static_cast<const uint8_t*>(gfx->lockTexture(texture, &f, &pitch));
        std::vector<int> out;
        if (!bits) return out;
        EXPECT_EQ(f, format);
        const int bytes = format == gpu::FMT_A8R8G8B8 ? 4 : 2;
        for (int i = 0; i < 256; ++i) out.push_back(bits[i * bytes + bytes - 1]);
        gfx->unlockTexture(texture, 0);
        return out;
    }
    int red(int x, int y) { return int(backPixel(x, y) >> 16 & 255); }
    std::unique_ptr<zrModel> model;
};

TEST_F(NodeEffectsGl, RampFillsInBothFormatsAndDirections) {
    const int a8 = gfx->createTexture(256, 1, "ramp a8", gpu::FMT_A8R8G8B8, 0);
    const int a1 = gfx->createTexture(256, 1, "ramp a1", gpu::FMT_A1R5G5B5, 0);
    struct row {
        int texture, format, level;
        bool reverse;
        std::vector<std::pair<int, int>> texels;  // (i, value)
    };
    const row rows[] = {
        {a8, gpu::FMT_A8R8G8B8, 100, false, {{0, 255}, {89, 255}, {90, 255}, {95, 127}, {99, 25}, {100, 0}, {255, 0}}},
        {a8, gpu::FMT_A8R8G8B8, 100, true, {{0, 0}, {90, 0}, {95, 127}, {99, 229}, {100, 255}, {101, 255}}},
        {a8, gpu::FMT_A8R8G8B8, 0, false, {{0, 0}, {1, 0}}},
        {a8, gpu::FMT_A8R8G8B8, 255, true, {{244, 0}, {250, 127}, {255, 255}}},
        {a1, gpu::FMT_A1R5G5B5, 100, false, {{0, 255}, {100, 255}, {101, 0}, {255, 0}}},
        {a1, gpu::FMT_A1R5G5B5, 100, true, {{0, 0}, {100, 0}, {101, 255}, {255, 255}}},
    };
    for (const row& r : rows) {
        zrModel::fillAlphaRamp(r.texture, r.level, r.reverse);
        const std::vector<int> got = ramp(r.texture, r.format);
        ASSERT_EQ(got.size(), 256u);
        for (auto [i, v] : r.texels)
            EXPECT_EQ(got[size_t(i)], v) << "format " << r.format << " level " << r.level << " reverse " << r.reverse
                                         << " texel " << i;
    }
    const struct {
        float f;
        int a8, a1;
    } uniform[] = {{0.5f, 127, 255}, {0.0f, 0, 0}, {2.0f, 255, 255}, {-1.0f, 0, 0}, {0.003f, 0, 0}};
    for (const auto& u : uniform) {
        zrModel::fillAlphaUniform(a8, u.f);
        zrModel::fillAlphaUniform(a1, u.f);
        EXPECT_EQ(ramp(a8, gpu::FMT_A8R8G8B8)[17], u.a8) << u.f;
        EXPECT_EQ(ramp(a1, gpu::FMT_A1R5G5B5)[200], u.a1) << u.f;
    }
    // Another format is left as it was.
    const int other = gfx->createTexture(256, 1, "ramp other", gpu::FMT_X8R8G8B8, 0);
    zrModel::fillAlphaUniform(other, 1.0f);
    zrModel::fillAlphaRamp(other, 100, false);
    EXPECT_EQ(node_effect_ramp_level(), 100);
}

TEST_F(NodeEffectsGl, TheJumpDrawAtItsSampleTimes) {
    model_desc d;
    d.root = qvtest::box_node("Box", 10);
    model = qvtest::load_model(d, "box.3D");
    model->mesh->materials[0].textures[4] = gfx->createTexture(4, 4, nullptr, 0, 0);
    model->updateTransforms(0);
    // The root's ramp texture is named by the process-wide count.
    const GfxTextureInfo* info = gfx->getTextureInfo(model->getAlphaRampTexture());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Alpha Channel Effect 0");

    // A 90 degree perspective over the square of the screen, the model 2,000 ahead.
    zrMatrix projection, identity, ahead;
    const float n = 1, f = 10000;
    projection.m[10] = f / (f - n), projection.m[11] = 1, projection.m[14] = -n * f / (f - n), projection.m[15] = 0;
    ahead.setTranslation({0, 0, 2000});
    gfx->setPM(&projection);
    gfx->setWVM(&identity);
    clock_ms = 10000;
    model->setNodeEffect(1, 100.0f, 100, nullptr, false, false, false);
    const struct {
        uint32_t ms;
        int A;  // 0: no jump program
        bool flare;
    } samples[] = {
        {2500, 0, false},   // level 127: the ordinary draw
        {4500, 38, true},   // level 25: A 38, B 6, the flare's alpha byte 1
        {4900, 58, false},  // level 5: B 26, the flare's alpha byte 0
    };
    for (const auto& s : samples) {
        jump_factors.clear();
        ShaderMgr::instance()->clearLists();
        dev().clear(nullptr, 0, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0, 1.0f, 0);
        clock_ms = 10000 + s.ms;
        gfx->setMWM(&ahead);
        model->draw(true, true, 0, true);
        ASSERT_EQ(jump_factors.size(), s.A ? 1u : 0u) << s.ms;
        if (s.A) {
            EXPECT_NEAR(jump_factors[0], std::sin(float(s.A) / 64.0f * 3.14159265f / 2.0f), 1e-5);
            ASSERT_EQ(ShaderMgr::instance()->glowCallbackSections.size(), 1u);
            EXPECT_EQ(ShaderMgr::instance()->glowCallbackSections[0].callbackValue, float(s.A) / 64.0f);
        } else {
            EXPECT_TRUE(ShaderMgr::instance()->glowCallbackSections.empty()) << s.ms;
        }
        // The flare is 2 x 254 wide at 2,000 ahead: about 50 pixels either side of the centre.
        EXPECT_EQ(red(400 + 20, 300) > 40, s.flare) << s.ms << ": " << std::hex << backPixel(420, 300);
        EXPECT_EQ(red(400 + 120, 300), 0) << s.ms;
    }
    EXPECT_EQ(directions, (std::vector<bool>{false, false, false}));
    // Reverse: the jump draw from the start (A 63 at level 0), the glow value negative.
    model->setNodeEffect(1, 100.0f, 100, nullptr, true, false, false);
    clock_ms += 10000;
    jump_factors.clear();
    ShaderMgr::instance()->clearLists();
    gfx->setMWM(&ahead);
    model->draw(true, true, 0, true);
    ASSERT_EQ(jump_factors.size(), 1u);
    EXPECT_NEAR(jump_factors[0], std::sin(63.0f / 64.0f * 3.14159265f / 2.0f), 1e-5);
    ASSERT_EQ(ShaderMgr::instance()->glowCallbackSections.size(), 1u);
    EXPECT_EQ(ShaderMgr::instance()->glowCallbackSections[0].callbackValue, -63.0f / 64.0f);
    EXPECT_TRUE(directions.back());
}

}  // namespace
