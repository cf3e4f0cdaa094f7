// The stand-ins the shader manager calls in the effects: the sky box that
// switches the glow on while it has its cube texture, and the recorded calls
// of the fast-particle manager.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include "render/render.h"

namespace {

TEST(ShaderEffects, TheSkyBoxSwitchesTheGlowWhileItHasItsCube) {
    shader_fx_register();
    ShaderMgr* m = ShaderMgr::instance();
    EXPECT_FALSE(m->glowEnabled());
    {
        zrSkyBox box(2000.0f, 0xFFFFFF);
        EXPECT_EQ(m->skyBox, &box);
        EXPECT_FALSE(m->glowEnabled());  // no cube texture loaded
        box.environmentMap = 3;
        EXPECT_TRUE(m->glowEnabled());
        box.environmentMap = -1;  // not a texture of any device
    }
    EXPECT_EQ(m->skyBox, nullptr);
    EXPECT_FALSE(m->glowEnabled());
    render_import = {};
}

TEST(ShaderEffects, TheManagerReachesTheParticleManagerThroughTheStandIns) {
    shader_fx_register();
    shader_fx_log = {};
    ShaderMgr* m = ShaderMgr::instance();
    m->clearLists();
    EXPECT_EQ(shader_fx_log.clearBeams, 1);
    // Before the device objects were first made, a reset touches nothing.
    m->deviceObjectsReady = false;
    m->releaseDeviceObjects();
    m->restoreDeviceObjects();
    EXPECT_EQ(shader_fx_log.releaseShaders, 0);
    EXPECT_EQ(shader_fx_log.restoreDeviceObjects, 0);
    m->deviceObjectsReady = true;
    m->releaseDeviceObjects();
    m->restoreDeviceObjects();
    EXPECT_EQ(shader_fx_log.releaseShaders, 1);
    EXPECT_EQ(shader_fx_log.releaseDeviceObjects, 1);
    EXPECT_EQ(shader_fx_log.createShaders, 1);
    EXPECT_EQ(shader_fx_log.restoreDeviceObjects, 1);
    m->deviceObjectsReady = false;
    render_import = {};
}

}  // namespace
