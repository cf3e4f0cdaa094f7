// The sky over the demo planets on a real device (SDL's offscreen driver):
// the passes in the surface pass's order, the fog and clear colours taken
// from the dome. Noon and midnight, the far hills out to the horizon, the
// eye under water, and the drifting layers of the demo gas giant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/terrain_gl_fixture.h"

namespace {

constexpr uint32_t kBackdrop = 0xFFFF00FF;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

class SkyOnDevice : public TerrainOnDevice {
protected:
    void SetUp() override {
        TerrainOnDevice::SetUp();
        if (HasFatalFailure()) return;
        start();
    }

    // One frame looking from the camera along `look` (drawing space), in
    // the surface pass's order: the dome's colours give the fog and the
    // clear, the dome and the sky plane draw around the eye, then the
    // ground in the world's view. Answers whether the stars were drawn.
    bool drawFrame(const zrVector& look) {
        const bool under = ded2Camera.height < 0;
        ded2SkyDomeColours();
        const uint32_t fog = under ? ded2SkyDome.underwaterColour : ded2SkyDome.fogColour;
        setClear(fog);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        // The water's images hold the clear colour, as the surface pass's
        // copies of a cleared frame would.
        for (int32_t target : {ded2Water.refractionTarget, ded2Water.reflectionTarget})
            if (const GfxTextureInfo* t = target > 0 ? gfx->getTextureInfo(target) : nullptr)
                gfx->getDevice()->color_fill(t->object, nullptr, fog);
        gfx->setFog(GFX_FOG_LINEAR, 20000.0f, 150000.0f, 0.0f, int(fog), true);
        gfx->setState(GFX_STATE_FOGENABLE, 1);
        gfx->beginScene();
        const zrVector eye(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ);
        gfx->setPerspective(60.0f, 5.0f, 250000.0f);
        gfx->identityMWM();
        view = terrain_look_at(zrVector(0, 0, 0), look);
        gfx->setWVM(&view);
        const bool stars = ded2DrawSkyDome();
        const bool giant = ded2CurrentType && ded2CurrentType->gaseous == 1;
        view = terrain_look_at(eye, eye + look);
        gfx->setWVM(&view);
        if (!giant && !under) ded2DrawSkyPlane();
        if (giant) {
            gfx->setState(GFX_STATE_ZENABLE, 0);
            ded2SetPassStates(1);
            view = terrain_look_at(zrVector(0, 0, 0), look);
            gfx->setWVM(&view);
            ded2DrawGasLayers();
        } else if (under) {
            ded2DrawClouds();
            for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
            ded2DrawWater();
            ded2DrawTerrain(0);
        } else {
            ded2SetPassStates(3);
            ded2DrawWater();
            for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
            ded2DrawClouds();
        }
        gfx->endScene();
        gfx->setState(GFX_STATE_FOGENABLE, 0);
        return stars;
    }

    // The back buffer's rows top .. bottom - 1, read in one lock.
    std::vector<uint32_t> rows(int top, int bottom) {
        std::vector<uint32_t> out;
        gpu::device* d = gfx->getDevice();
        gpu::rect area{0, top, 800, bottom};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &area, gpu::LOCK_READONLY, &locked))) return out;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        for (int y = top; y < bottom; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y - top) * size_t(locked.pitch);
            for (int x = 0; x < 800; ++x) out.push_back(gpu::pixel_to_argb(desc.format, row + size_t(x) * 4));
        }
        d->unlock_rect(d->back_buffer());
        return out;
    }
    static uint32_t average(const std::vector<uint32_t>& px) {
        int64_t s[3] = {};
        for (uint32_t p : px)
            for (int c = 0; c < 3; ++c) s[c] += channel(p, 16 - 8 * c);
        const auto n = int64_t(std::max<size_t>(px.size(), 1));
        return uint32_t(s[0] / n) << 16 | uint32_t(s[1] / n) << 8 | uint32_t(s[2] / n);
    }
    // Pixels brighter than the sky around them by more than 60 in every channel.
    int starPoints(int top, int bottom) {
        const std::vector<uint32_t> px = rows(top, bottom);
        const uint32_t sky = average(px);
        int n = 0;
        for (uint32_t p : px)
            n += channel(p, 16) > channel(sky, 16) + 60 && channel(p, 8) > channel(sky, 8) + 60 &&
                 channel(p, 0) > channel(sky, 0) + 60;
        return n;
    }

    void aboveTheOutpost(float height) {
        const double site = 307200;
        ded2SetCamera(site - 200, 0, site + 200);
        ded2SetCamera(site - 200, ded2Camera.groundHeight + height, site + 200);
    }
};

TEST_F(SkyOnDevice, AtNoonTheSkyIsBrighterAndBluerThanAtMidnightWhichShowsStars) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    ASSERT_EQ(ded2SkyDome.built, 1);
    aboveTheOutpost(260.0f);
    const zrVector up(1.0f, 0.6f, 0.3f);  // the top of the frame well above the horizon

    timeAtCamera(720);
    EXPECT_FALSE(drawFrame(up)) << "no stars by day";
    const uint32_t noon = average(rows(0, 150));
    const int noonStars = starPoints(0, 150);
    timeAtCamera(0);
    EXPECT_TRUE(drawFrame(up));
    if (const char* out = std::getenv("QV_SKY_SHOT")) gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    const uint32_t midnight = average(rows(0, 150));
    const int midnightStars = starPoints(0, 150);

    const int noonSum = channel(noon, 16) + channel(noon, 8) + channel(noon, 0);
    const int nightSum = channel(midnight, 16) + channel(midnight, 8) + channel(midnight, 0);
    EXPECT_GT(noonSum, nightSum + 150) << std::hex << noon << " " << midnight;
    EXPECT_GT(channel(noon, 0), channel(noon, 16)) << "blue over red by day " << std::hex << noon;
    EXPECT_EQ(noonStars, 0);
    EXPECT_GT(midnightStars, 5);
}

TEST_F(SkyOnDevice, TheFarHillsReachTheHorizonWithNoBackdropBetweenGroundAndSky) {
    ded2LoadPlanet("OrrinPrime", 1);
    aboveTheOutpost(400.0f);
    timeAtCamera(720);
    ded2FarTerrainRefresh();
    // Level with the horizon: the lower half is ground near and far.
    const zrVector level(1.0f, -0.02f, 0.4f);
    drawFrame(level);
    const uint32_t withHills = average(rows(300, 600));  // with the dome and its fog
    // The same frame with a backdrop clear and no dome: the ground and the
    // far terrain leave no hole down to the bottom of the frame.
    setClear(kBackdrop);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    gfx->beginScene();
    gfx->setPerspective(60.0f, 5.0f, 250000.0f);
    const zrVector eye(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ);
    view = terrain_look_at(eye, eye + level);
    gfx->setWVM(&view);
    ded2DrawSkyPlane();
    ded2SetPassStates(3);
    for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
    gfx->endScene();
    if (const char* out = std::getenv("QV_HILLS_SHOT")) gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    // The horizon stands near the top of the frame (the camera stands in a
    // valley); below the far terrain's fading rim nothing of the backdrop shows.
    int backdrop = 0;
    for (uint32_t p : rows(200, 600)) backdrop += qvgl::channels_near(p, kBackdrop, 8) ? 1 : 0;
    EXPECT_EQ(backdrop, 0) << "the backdrop shows below the horizon";
    int sky = 0;
    for (uint32_t p : rows(0, 100)) sky += qvgl::channels_near(p, kBackdrop, 8) ? 1 : 0;
    EXPECT_GT(sky, 800 * 50) << "the sky above is left to the dome";
    EXPECT_NE(withHills & 0xF0F0F0, ded2SkyDome.fogColour & 0xF0F0F0) << "ground, not sky, below the horizon";
}

TEST_F(SkyOnDevice, WithTheEyeUnderWaterTheFrameClearsToTheUnderwaterColour) {
    ded2LoadPlanet("OrrinPrime", 1);
    aboveTheOutpost(260.0f);
    timeAtCamera(720);
    ded2Camera.height = -30.0f;
    drawFrame(zrVector(1.0f, 0.5f, 0.2f));
    const uint32_t under = ded2SkyDome.underwaterColour;
    EXPECT_NE(under & 0xFFFFFF, ded2SkyDome.fogColour & 0xFFFFFF);
    EXPECT_TRUE(qvgl::channels_near(backPixel(400, 20), under, 3)) << std::hex << backPixel(400, 20) << " " << under;
    EXPECT_TRUE(qvgl::channels_near(backPixel(20, 20), under, 3)) << std::hex << backPixel(20, 20);
}

TEST_F(SkyOnDevice, TheDemoGasGiantShowsItsLayersAndTheyDriftWithTheClock) {
    ded2LoadPlanet("Vashti", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    ded2Camera.height = 5000.0f;
    const zrVector look(1.0f, 0.5f, 0.2f);
    drawFrame(look);
    const std::vector<uint32_t> first = rows(0, 300);
    const uint32_t clear = ded2SkyDome.fogColour;
    int layered = 0;
    for (uint32_t p : first) layered += !qvgl::channels_near(p, clear, 6);
    EXPECT_GT(layered, int(first.size()) / 4) << "the layers cover the upper frame";
    for (int frame = 0; frame < 120; ++frame) ded2DrawGasLayers();  // the clock runs on
    ded2Camera.height = 5000.0f;
    drawFrame(look);
    if (const char* out = std::getenv("QV_GAS_SHOT")) gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    const std::vector<uint32_t> later = rows(0, 300);
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i) changed += !qvgl::channels_near(first[i], later[i], 4);
    EXPECT_GT(changed, int(first.size()) / 20) << "the layers drift";
}

}  // namespace
