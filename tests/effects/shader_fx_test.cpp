// What the shader manager calls in the effects: the sky box that switches
// the glow on while it has its cube texture, and the beams' frame.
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

TEST(ShaderEffects, TheFramesStartEmptiesTheBeams) {
    shader_fx_register();
    zrFastParticleManager* fx = zrFastParticleManager::instance();
    fx->addBeam(zrVector(0, 0, 10), zrVector(0, 1, 10), zrVector(0, 0, 0), zrMatrix(), 0);
    ShaderMgr::instance()->clearLists();
    EXPECT_TRUE(fx->beams.empty());
    render_import = {};
}

}  // namespace
