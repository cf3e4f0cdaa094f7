// The surface pass on a real device (SDL's offscreen driver) over the demo
// planets: the terrain loaded and its camera placed by the test, everything
// else the pass's own. Sky above and ground below the horizon at noon with
// rain falling around the eye, the underwater clear, and a gas giant's layers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/core.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/terrain_gl_fixture.h"
#include "world/world.h"

namespace {

constexpr uint32_t kBackdrop = 0xFFFF00FF;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

class SurfacePassOnDevice : public TerrainOnDevice {
protected:
    void SetUp() override {
        TerrainOnDevice::SetUp();
        if (HasFatalFailure()) return;
        start();
        surface_pass_reset();
        weather_reset();
        // The test places the terrain's camera itself; the region has no objects.
        surface_pass_steps.follow_view = [](region*, const obj_transform&) { return ded2Engine.planetLoaded ? 1 : 0; };
        surface_pass_steps.objects = [](region*, const obj_transform&, bool&) {};
        surface_pass_steps.effects = [](region*, const obj_transform&) {};
        surface.surface_kind = 7;
        surface.surface_flag = 1;
        // Looking along the ground a little upwards: forward mostly along
        // the game's y, up mostly along its z (a proper turn: right is -x).
        const float r[9] = {-1, 0, 0, 0, -0.34f, 0.94f, 0, 0.94f, 0.34f};
        for (int i = 0; i < 9; ++i) camera.r[i] = r[i];
    }
    void TearDown() override {
        weather_reset();
        surface_pass_reset();
        releaseEngine();
        // The pass leaves the culling changed too.
        if (gfx) gfx->setState(GFX_STATE_CULLMODE, 3);
        releaseDevice(true);
    }
    void aboveTheOutpost(float height) {
        const double site = 307200;
        ded2SetCamera(site - 200, 0, site + 200);
        ded2SetCamera(site - 200, ded2Camera.groundHeight + height, site + 200);
    }

    // One frame of the pass over a backdrop-coloured target.
    void frame() {
        setClear(kBackdrop);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gfx->beginScene();
        gfx->setPerspective(60.0f, 5.0f, 250000.0f);
        const zrMatrix identity;
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        bool pending = false;
        scene_background_pass(&surface, camera, pending);
        gfx->endScene();
    }
    std::vector<uint32_t> rows(int top, int bottom) {
        std::vector<uint32_t> out;
        for (int y = top; y < bottom; y += 4)
            for (int x = 0; x < 800; x += 4) out.push_back(backPixel(x, y));
        return out;
    }
    static int near_count(const std::vector<uint32_t>& px, uint32_t colour, int tolerance) {
        int n = 0;
        for (uint32_t p : px) n += qvgl::channels_near(p, colour, tolerance) ? 1 : 0;
        return n;
    }
    void shot(const char* variable) {
        if (const char* out = std::getenv(variable)) gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    }

    region surface;
    obj_transform camera;
};

TEST_F(SurfacePassOnDevice, AtNoonSkyAboveGroundBelowAndRainAroundTheEye) {
    weather_condition = 0;  // "boiling": dry
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    aboveTheOutpost(260.0f);
    timeAtCamera(720);
    ded2FarTerrainRefresh();
    frame();
    shot("QV_SURFACE_SHOT");
    const std::vector<uint32_t> top = rows(0, 100), bottom = rows(500, 600);
    EXPECT_EQ(near_count(top, kBackdrop, 8), 0) << "the sky covers the top";
    EXPECT_EQ(near_count(bottom, kBackdrop, 8), 0) << "the ground covers the bottom";
    const uint32_t sky = top[top.size() / 2];
    EXPECT_GT(channel(sky, 0), channel(sky, 16)) << "a blue day sky " << std::hex << sky;
    EXPECT_LT(near_count(bottom, ded2SkyDome.fogColour, 6), int(bottom.size()) / 4) << "ground, not fog, below";
    // The pass leaves the view of the ground for the weather.
    EXPECT_NE(surface_view_matrix.m[13], 0.0f);

    // Rain: the same frame with the drops drawn by the fast-particle
    // manager around the eye.
    const std::vector<uint32_t> dry = rows(0, 600);
    weather_condition = 4;
    frame();
    ASSERT_EQ(weather_mode, 1);
    ASSERT_NE(dynamic_cast<zrFastWeatherFXRain*>(weather_particles), nullptr);
    EXPECT_GT(weather_particles->capacity, 100);
    gfx->beginScene();
    const zrMatrix identity;
    gfx->setWVM(&identity);
    zrFastParticleManager::instance()->render();
    gfx->endScene();
    shot("QV_RAIN_SHOT");
    const std::vector<uint32_t> wet = rows(0, 600);
    int changed = 0;
    for (size_t i = 0; i < dry.size(); ++i) changed += !qvgl::channels_near(dry[i], wet[i], 10);
    EXPECT_GT(changed, 20) << "drops show over the frame";
}

TEST_F(SurfacePassOnDevice, WithTheEyeUnderWaterTheSkyClearsToTheUnderwaterColour) {
    ded2LoadPlanet("OrrinPrime", 1);
    aboveTheOutpost(260.0f);
    timeAtCamera(720);
    ded2Camera.height = -30.0f;
    // The sea's surface, seen from below, lies over the top of the frame:
    // the clear shows without it.
    const auto water = surface_pass_steps.water;
    surface_pass_steps.water = nullptr;
    frame();
    surface_pass_steps.water = water;
    shot("QV_UNDERWATER_SHOT");
    const uint32_t under = ded2SkyDome.underwaterColour;
    EXPECT_NE(under & 0xFFFFFF, ded2SkyDome.fogColour & 0xFFFFFF);
    EXPECT_TRUE(qvgl::channels_near(backPixel(400, 10), under, 4)) << std::hex << backPixel(400, 10);
}

TEST_F(SurfacePassOnDevice, TheGasGiantShowsItsLayersWithoutGround) {
    ded2LoadPlanet("Vashti", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    ded2Camera.height = 5000.0f;
    frame();
    shot("QV_GAS_SURFACE_SHOT");
    const std::vector<uint32_t> px = rows(0, 600);
    EXPECT_EQ(near_count(px, kBackdrop, 8), 0);
    EXPECT_LT(near_count(px, ded2SkyDome.fogColour, 6), int(px.size()) * 3 / 4) << "the layers cover the frame";
}

}  // namespace
