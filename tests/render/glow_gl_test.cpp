// The full-screen glow on the offscreen device with the demo set's glow
// programs: a glowing section brightens the pixels around it and not behind
// a queued occluder; no glow without a sky box or pixel shaders; both paths
// and both sets run; afterwards the device has the frame's own states,
// target and depth surface.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/render/shader_fixture.h"
#include "tests/support/box_node.h"

namespace {

using qvshader::counts;

int callbacks = 0;

class GlowTest : public qvshader::ShaderTest {
protected:
    void SetUp() override {
        qvshader::ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        sm = ShaderMgr::instance();
        sm->init();
        ASSERT_NE(sm->glowShader, nullptr);
        ASSERT_TRUE(sm->glowTargetsReady());
        counts.skyCube = true;
        sm->skyBox = reinterpret_cast<zrSkyBox*>(&skyBoxStandIn);
        callbacks = 0;
        model_desc d;
        d.root = qvtest::box_node("Box", 1);
        model = qvtest::load_model(d, "box.3D");
        mesh = model->mesh;
        ASSERT_NE(mesh, nullptr);
        mesh->materials[0].textures[0] = texture(0xFFFFFFFF);
        mesh->materials[0].textures[4] = texture(0xFFFFFFFF);
        zrMatrix identity;
        gfx->setPM(&identity);
        gfx->setWVM(&identity);
        // The frame's draws have sent the render-state cache before the glow runs.
        gfx->flushStates();
    }
    void TearDown() override {
        model.reset();
        if (sm) {
            sm->skyBox = nullptr;
            sm->clearLists();
        }
        qvshader::ShaderTest::TearDown();
    }
    int texture(uint32_t colour) {
        int t = gfx->createTexture(4, 4, nullptr, 0, 0);
        writeTexture(t, std::vector<uint32_t>(16, colour));
        return t;
    }
    // The box scaled to clip space: x and y across +-s, z from `z` - sz to `z` + sz.
    static zrMatrix placed(float s, float sz, float z) {
        zrMatrix m;
        m.m[0] = s, m.m[5] = s, m.m[10] = sz;
        m.setTranslation({0, 0, z});
        return m;
    }
    // One frame: black, the glowing box (clip x and y -0.25..0.25: screen
    // columns 300-500, rows 225-375), the occluder when asked, the glow.
    void frame(bool occluded = false) {
        dev().set_render_target(dev().back_buffer());
        dev().clear(nullptr, 0, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0, 1.0f, 0);
        sm->clearLists();
        sm->queueGlowSection(mesh, 0, placed(0.25f, 0.25f, 0.5f));
        sm->queueGlowSectionCallback(mesh, 0, placed(0.25f, 0.25f, 0.5f),
                                     [](float, zrMesh*, zrMatrix) { ++callbacks; }, 1.0f);
        if (occluded) sm->queueOccluder(mesh, placed(0.4f, 0.05f, 0.1f));
        sm->finishFrame();
    }
    int red(int x, int y) { return int(backPixel(x, y) >> 16 & 255); }

    ShaderMgr* sm = nullptr;
    std::unique_ptr<zrModel> model;
    zrMesh* mesh = nullptr;
    int skyBoxStandIn = 0;
};

TEST_F(GlowTest, ASectionGlowsAroundItselfOnEveryPathAndSet) {
    const struct {
        const char* what;
        float version;
        int quality;
        int callbacks;
    } paths[] = {
        {"2.0 set, high quality", 2.0f, 2, 1},
        {"2.0 set, standard path", 2.0f, 0, 0},
        {"1.1 set, standard path with its second program", 1.1f, 0, 0},
    };
    for (const auto& p : paths) {
        versions(p.version, p.version);
        SkinnedShaderSet::instance()->release();
        sm->quality = p.quality;
        sm->init();
        sm->setUp();
        if (p.version < 2.0f) {
            ASSERT_NE(sm->glowShader2, nullptr);
            EXPECT_NE(sm->glowShader2->pixelShader, 0) << "the second program compiled";
        }
        callbacks = 0;
        frame();
        EXPECT_GT(red(400, 300), 160) << p.what;  // the section itself
        // Beside its edge (column 300) the glow spreads, and fades with the distance.
        EXPECT_GT(red(296, 300), 8) << p.what;
        EXPECT_GE(red(294, 300), red(290, 300)) << p.what;
        EXPECT_EQ(red(200, 300), 0) << p.what;  // far away: nothing
        EXPECT_EQ(red(400, 100), 0) << p.what;
        // Callback sections are drawn on the high-quality path only.
        EXPECT_EQ(callbacks, p.callbacks) << p.what;
    }
}

TEST_F(GlowTest, AnOccluderInFrontHidesTheGlow) {
    frame(true);
    EXPECT_EQ(red(400, 300), 0);
    EXPECT_EQ(red(296, 300), 0);
    frame(false);
    EXPECT_GT(red(400, 300), 160);
}

TEST_F(GlowTest, NoGlowWithoutASkyBoxCubeOrPixelShaders) {
    counts.skyCube = false;
    frame();
    EXPECT_EQ(red(400, 300), 0);
    counts.skyCube = true;
    gfx->pixelShadersOn = false;
    frame();
    EXPECT_EQ(red(400, 300), 0);
    gfx->pixelShadersOn = true;
    frame();
    EXPECT_GT(red(400, 300), 160);
}

TEST_F(GlowTest, AfterwardsTheDeviceHasTheFramesOwnStatesTargetAndDepth) {
    // The frame draws into a target of its own, with a depth surface of its own.
    gpu::surface_id target = 0, depth = 0;
    ASSERT_FALSE(gpu::failed(dev().create_render_target(800, 600, gpu::FMT_A8R8G8B8, &target)));
    ASSERT_FALSE(gpu::failed(dev().create_depth_stencil_surface(800, 600, gpu::FMT_D24S8, &depth)));
    for (int quality : {2, 0}) {
        sm->quality = quality;
        sm->clearLists();
        sm->queueGlowSection(mesh, 0, placed(0.25f, 0.25f, 0.5f));
        dev().set_render_target(target);
        dev().set_depth_stencil_surface(depth);
        dev().set_sampler_state(0, gpu::SAMP_ADDRESSU, gpu::TADDRESS_MIRROR);
        sm->finishFrame();
        EXPECT_EQ(dev().render_target(), target) << quality;
        EXPECT_EQ(dev().depth_stencil_surface(), depth) << quality;
        EXPECT_EQ(dev().get_render_state(gpu::RS_SRCBLEND), 5u) << quality;
        EXPECT_EQ(dev().get_render_state(gpu::RS_DESTBLEND), 6u) << quality;
        EXPECT_EQ(dev().get_render_state(gpu::RS_ZENABLE), 1u) << quality;
        EXPECT_EQ(dev().get_sampler_state(0, gpu::SAMP_ADDRESSU), gpu::TADDRESS_WRAP) << quality;
        EXPECT_EQ(dev().get_sampler_state(0, gpu::SAMP_ADDRESSV), gpu::TADDRESS_WRAP) << quality;
        EXPECT_EQ(dev().pixel_program(), 0) << quality;
        EXPECT_GT(pixelOf(target, 400, 300) >> 16 & 255, 160u) << quality;
    }
    dev().set_render_target(dev().back_buffer());
    dev().set_depth_stencil_surface(dev().back_buffer());
    dev().release(target);
    dev().release(depth);
    // Without its target (a reset not yet restored) neither path draws.
    sm->releaseDeviceObjects();
    sm->clearLists();
    sm->queueGlowSection(mesh, 0, placed(0.25f, 0.25f, 0.5f));
    dev().clear(nullptr, 0, gpu::CLEAR_TARGET, 0, 1.0f, 0);
    for (int quality : {2, 0}) {
        sm->quality = quality;
        sm->finishFrame();
        EXPECT_EQ(red(400, 300), 0);
    }
    sm->restoreDeviceObjects();
}

TEST_F(GlowTest, TextureLevelsAndTheDepthBinding) {
    gpu::surface_id level = -1, plain = 0, depth = 0;
    EXPECT_FALSE(gpu::failed(dev().surface_level(sm->glowTarget, 0, &level)));
    EXPECT_EQ(level, sm->glowTarget);
    EXPECT_TRUE(gpu::failed(dev().surface_level(sm->glowTarget, 1, &level)));
    ASSERT_FALSE(gpu::failed(dev().create_offscreen_plain_surface(4, 4, gpu::FMT_A8R8G8B8, gpu::pool::managed, &plain)));
    EXPECT_TRUE(gpu::failed(dev().surface_level(plain, 0, &level)));
    EXPECT_TRUE(gpu::failed(dev().surface_level(9999, 0, &level)));
    EXPECT_EQ(dev().depth_stencil_surface(), dev().back_buffer());
    EXPECT_TRUE(gpu::failed(dev().set_depth_stencil_surface(plain)));
    ASSERT_FALSE(gpu::failed(dev().create_depth_stencil_surface(8, 8, gpu::FMT_D24S8, &depth)));
    EXPECT_FALSE(gpu::failed(dev().set_depth_stencil_surface(depth)));
    dev().release(depth);
    EXPECT_EQ(dev().depth_stencil_surface(), 0);  // a released surface is not kept bound
    EXPECT_FALSE(gpu::failed(dev().set_depth_stencil_surface(dev().back_buffer())));
    dev().release(plain);
}

}  // namespace
