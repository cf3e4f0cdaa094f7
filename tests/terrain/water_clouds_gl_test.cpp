// The sea and the clouds of the demo planet on a real device (SDL's
// offscreen driver), in the surface pass's order. The water's images are
// filled here as the surface pass copies them: the seabed for the
// refraction, the sky for the reflection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/terrain_gl_fixture.h"

namespace {

// The shift picks the byte of a packed ARGB word: 16 for red, 8 for green, 0 for blue. The mask
// drops whatever lies above it.
int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Sums the absolute differences of red, green and blue, so the result runs from 0 to 765. Alpha is
// left out: 0xFF102030 against 0x00112233 gives 1 + 2 + 3 = 6. The tolerances passed to changed()
// are on this summed scale, not per channel.
int colour_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(channel(a, shift) - channel(b, shift));
    return d;
}

// Milliseconds, moved only by the tests themselves, so a ripple or an animation step between two
// frames is exactly as long as a test asks for.
uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

// Brings the engine up on the device with both clocks replaced by fake_clock. The frame helpers
// share one pattern: refresh the sky colours, open with beginFrame, draw, close with endFrame, and
// leave the picture in the back buffer for rows() to read. Two frames can be compared pixel by
// pixel only if they use the same look vector and the same camera.
class WaterCloudsOnDevice : public TerrainOnDevice {
protected:
    void SetUp() override {
        TerrainOnDevice::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here before the engine is started on a device that may not exist.
        if (HasFatalFailure()) return;
        // A start other than 0 lets a test tell time measured from the first update from the raw
        // clock value.
        fake_now = 1000;
        // The clocks are swapped before start(), so that start-up already reads the fake time and
        // no real time stamp gets mixed in.
        ded2WaterClock = fake_clock;
        ded2CloudClock = fake_clock;
        ded2WaterStarted = 0;
        start();
        ded2WeatherSystem.cloudPlaneOption = 1;
        ded2NoCloudShader = ded2NoOceanShader = 0;
    }
    void TearDown() override {
        // The engine lets go of its resources while the device still exists, so the device is
        // released last. The globals in between are put back because they outlive the fixture, and
        // one test has the cloud set-up switch ded2NoCloudShader on by itself.
        releaseEngine();
        ded2WaterClock = platform::time_ms;
        ded2CloudClock = platform::time_ms;
        ded2WeatherSystem.cloudPlaneOption = 0;
        ded2NoCloudShader = ded2NoOceanShader = 0;
        ded2SetCloudQuality(1);
        releaseDevice(true);
    }

    // The camera `height` above sea level over open sea near the outpost:
    // a place whose ground lies well below the water all around.
    bool overTheSea(float height) {
        // 384 steps of 800, so the candidate places below fall on whole multiples of the step.
        const double site = 307200;
        ded2SetCamera(site, 300, site);
        // Walks square rings outwards, from 3,200 to 71,200 units, so the first match lies on the
        // nearest ring that has one. The four pairs are the ring's four sides; corners come up
        // twice, which costs time but changes nothing.
        for (int r = 4; r < 90; ++r)
            for (int k = -r; k <= r; ++k)
                for (const auto& [dx, dz] : {std::pair{k, -r}, std::pair{k, r}, std::pair{-r, k}, std::pair{r, k}}) {
                    const double x = site + dx * 800.0, z = site + dz * 800.0;
                    bool deep = true;
                    // Samples 5 x 5 points 800 apart, so the ground must be lower than -20 over a
                    // square reaching 1,600 units each way. The first shallow point clears `deep`
                    // and ends both loops.
                    for (int i = -2; i <= 2 && deep; ++i)
                        for (int j = -2; j <= 2 && deep; ++j) deep = ded2HeightAt(x + i * 800.0, z + j * 800.0) < -20.0f;
                    if (!deep) continue;
                    ded2SetCamera(x, height, z);
                    ded2SetCamera(x, height, z);
                    ded2UpdateTerrain(1);
                    return true;
                }
        // No place within the rings was deep enough. Callers assert on the result, since their
        // pixel checks mean nothing over land.
        return false;
    }

    // Opens a frame in two steps: the sky dome with the eye at the origin, then the view for
    // everything else from the camera's place. The caller draws next and must finish with
    // endFrame.
    void beginFrame(uint32_t clear, const zrVector& look) {
        setClear(clear);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gfx->setFog(GFX_FOG_LINEAR, 20000.0f, 150000.0f, 0.0f, int(ded2SkyDome.fogColour), true);
        gfx->setState(GFX_STATE_FOGENABLE, 1);
        gfx->beginScene();
        gfx->setPerspective(60.0f, 5.0f, 250000.0f);
        gfx->identityMWM();
        // With the eye at the origin the dome stays centred on the viewer, wherever the camera
        // stands in its cell.
        view = terrain_look_at(zrVector(0, 0, 0), look);
        gfx->setWVM(&view);
        ded2DrawSkyDome();
        // Positions are relative to the camera's cell, so only the fraction within the cell enters
        // the eye, with z negated because drawn z runs against the world's z. A camera 300 into
        // its cell along z stands at -300 here.
        const zrVector eye(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ);
        view = terrain_look_at(eye, eye + look);
        gfx->setWVM(&view);
    }
    void endFrame() {
        gfx->endScene();
        gfx->setState(GFX_STATE_FOGENABLE, 0);
    }
    // Turns an engine texture handle into the surface the device calls need. Handles of 0 or less
    // mean no texture, and both that case and an unknown handle give 0.
    gpu::surface_id targetObject(int32_t handle) {
        const GfxTextureInfo* t = handle > 0 ? gfx->getTextureInfo(handle) : nullptr;
        return t ? t->object : 0;
    }
    // The water's images as the surface pass makes them: the seabed frame
    // for the refraction, the sky colour for the reflection.
    void fillWaterImages(const zrVector& look) {
        // Comes before fogColour is read, because the clear, the fog and the reflection fill all
        // take that one colour.
        ded2SkyDomeColours();
        beginFrame(ded2SkyDome.fogColour, look);
        ded2DrawTerrain(0);
        endFrame();
        gpu::device* d = gfx->getDevice();
        // Copies the finished seabed frame, scaled to the target's size. It has to happen before
        // the next frame, whose clear wipes the back buffer.
        d->stretch_rect(d->back_buffer(), nullptr, targetObject(ded2Water.refractionTarget), nullptr, true);
        // One flat colour instead of a mirrored scene, so a test knows exactly which tint the
        // water should lean towards.
        d->color_fill(targetObject(ded2Water.reflectionTarget), nullptr, ded2SkyDome.fogColour);
    }
    // The frame above water: sky, water, the land's phases, clouds.
    void surfaceFrame(const zrVector& look, bool water) {
        // Phase 0, the seabed, is not drawn here: under the water it can show only through the
        // refraction image, so on the shader path fillWaterImages has to run first. The clouds
        // come last because they blend over what is already there, and
        // ded2WeatherSystem.cloudPlaneOption decides whether they show.
        ded2SkyDomeColours();
        beginFrame(ded2SkyDome.fogColour, look);
        ded2SetPassStates(3);
        if (water) ded2DrawWater();
        for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
        ded2DrawClouds();
        endFrame();
    }
    // The seabed as if no water lay over it.
    void seabedFrame(const zrVector& look) {
        // The reference for the water tests: the same view with all four terrain phases and
        // neither water nor clouds.
        ded2SkyDomeColours();
        beginFrame(ded2SkyDome.fogColour, look);
        ded2DrawTerrain(0);
        for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
        endFrame();
    }

    // Reads rows top to bottom - 1 of the back buffer, 800 pixels each, as ARGB words in reading
    // order. A failed lock gives an empty vector, which changed() and meanDistance() both turn
    // into 0.
    std::vector<uint32_t> rows(int top, int bottom) {
        std::vector<uint32_t> out;
        gpu::device* d = gfx->getDevice();
        gpu::rect area{0, top, 800, bottom};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &area, gpu::LOCK_READONLY, &locked))) return out;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        for (int y = top; y < bottom; ++y) {
            // The locked bits begin at the area's first row, hence y - top. Rows are stepped by
            // the pitch, since a row may take more bytes than its 800 pixels of 4.
            const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y - top) * size_t(locked.pitch);
            for (int x = 0; x < 800; ++x) out.push_back(gpu::pixel_to_argb(desc.format, row + size_t(x) * 4));
        }
        d->unlock_rect(d->back_buffer());
        return out;
    }
    // Counts the pixels whose summed difference is strictly above the tolerance. Only the length
    // both pictures share is compared.
    static int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += colour_distance(a[i], b[i]) > tolerance;
        return n;
    }
    // The average distance of a picture from one colour; an empty picture gives 0 rather than a
    // division by zero.
    static double meanDistance(const std::vector<uint32_t>& px, uint32_t to) {
        double s = 0;
        for (uint32_t p : px) s += colour_distance(p, to);
        return px.empty() ? 0 : s / double(px.size());
    }
    // Saves the back buffer as a PNG only if the named environment variable holds a path, so
    // ordinary runs write no files. Call it before the next frame is drawn.
    void shot(const char* variable) {
        if (const char* out = std::getenv(variable))
            gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    }
};

// ---- water ----

TEST_F(WaterCloudsOnDevice, TheSeaCarriesTheSkysTintOverTheSeabedAndMovesWithTheClock) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    ASSERT_FALSE(ded2Water.lowEnd) << "the device reports 2.0";
    ASSERT_GT(ded2Water.refractionTarget, 0);
    ASSERT_GT(ded2Water.reflectionTarget, 0);
    ASSERT_TRUE(overTheSea(150.0f));
    timeAtCamera(720);
    ded2WeatherSystem.cloudPlaneOption = 0;  // the sea alone
    const zrVector look(1.0f, -0.35f, 0.3f);  // the lower frame is sea

    // All pictures use this one look vector, so pixel i of the seabed and pixel i of the sea lie
    // on the same line of sight.
    seabedFrame(look);
    const std::vector<uint32_t> seabed = rows(400, 600);
    fillWaterImages(look);
    surfaceFrame(look, true);
    ASSERT_EQ(ded2Water.lastDraws, 2) << "the full grid and the reduced one";
    shot("QV_WATER_SHOT");
    // 200 rows of 800 make 160,000 pixels, so the limits below come to 80,000 changed pixels for
    // the sea over the seabed and 8,000 for the moving ripples.
    const std::vector<uint32_t> sea = rows(400, 600);
    const uint32_t sky = ded2SkyDome.fogColour;
    // The water must bring the picture at least a fifth closer to the sky colour: from a mean
    // distance of 100 over the bare seabed, for example, to below 80.
    EXPECT_LT(meanDistance(sea, sky), meanDistance(seabed, sky) * 0.8) << "the water leans towards the sky";
    EXPECT_GT(changed(sea, seabed, 12), int(sea.size()) / 2);

    fake_now += 20000;
    // The images are made again from the same view, so the clock is what sets this sea apart from
    // the first.
    fillWaterImages(look);
    surfaceFrame(look, true);
    const std::vector<uint32_t> later = rows(400, 600);
    EXPECT_GT(changed(sea, later, 6), int(sea.size()) / 20) << "the ripples move with the clock";
    // The top 100 rows look above the sea. They are kept from the frame just drawn and compared
    // with a frame 20 seconds later, to show that the clock moves the water and not the whole
    // picture.
    const std::vector<uint32_t> skyRows = rows(0, 100);
    fake_now += 20000;
    surfaceFrame(look, true);
    EXPECT_EQ(changed(skyRows, rows(0, 100), 2), 0) << "only where the water is";
}

// The engine's start writes the grids straight into the device's buffers:
// each holds exactly its grid, and the index buffer the path's cells.
TEST_F(WaterCloudsOnDevice, TheWaterBuffersHoldTheFullAndReducedGridsAndTheirCells) {
    ASSERT_FALSE(ded2Water.lowEnd);
    const size_t vertices = size_t(ded2Water.vertexCount);
    // One more vertex than cells on each side: 200 cells need 201 x 201 = 40,401 vertices, which
    // 16-bit indices can still address.
    ASSERT_EQ(vertices, size_t((ded2WaterShaderCells + 1) * (ded2WaterShaderCells + 1)));
    std::vector<ded2WaterShaderVertex> grid(vertices);
    // ded2WaterIndices writes six indices a cell, 240,000 for 200 x 200 cells, so the triangle
    // count must match the grid for this vector to hold them.
    std::vector<uint16_t> cells(size_t(ded2Water.triangleCount) * 3);
    ded2WaterIndices(false, cells.data());
    gpu::device* d = shader_device();
    const struct {
        int32_t buffer;
        bool reduced;
    } rows[] = {{ded2Water.farVertexBuffer, false}, {ded2Water.nearVertexBuffer, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reduced ? "reduced" : "full");
        ded2WaterShaderGrid(row.reduced, grid.data());
        void* bits = nullptr;
        ASSERT_EQ(d->lock_buffer(row.buffer, 0, 0, gpu::LOCK_READONLY, &bits), gpu::OK);
        // Compared byte by byte, which is stricter than comparing numbers: even a zero of the
        // other sign would count as a difference.
        EXPECT_EQ(std::memcmp(bits, grid.data(), vertices * sizeof grid[0]), 0);
        d->unlock_buffer(row.buffer);
    }
    void* bits = nullptr;
    ASSERT_EQ(d->lock_buffer(ded2Water.indexBuffer, 0, 0, gpu::LOCK_READONLY, &bits), gpu::OK);
    EXPECT_EQ(std::memcmp(bits, cells.data(), cells.size() * sizeof cells[0]), 0);
    d->unlock_buffer(ded2Water.indexBuffer);
}

TEST_F(WaterCloudsOnDevice, TheFullGridFadesAt32000AndTheReducedOneAt200InTheSameFrame) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(overTheSea(150.0f));
    GfxShader* program = ded2Settings::instance()->waterShader;
    ASSERT_NE(program, nullptr);
    EXPECT_GT(ded2Water.surfaceTexture, 0) << "read by the set-up, not by the draw";
    float value[16] = {};
    int count = 0;
    // Called without a draw, this leaves the full grid's values in the constants, so the larger
    // fade can be read before the draw overwrites it.
    ded2Water.setConstants();
    ASSERT_EQ(program->getPixelConstants()->get("fadeDist", value, &count), gpu::OK);
    EXPECT_EQ(value[0], 32000.0f);
    ASSERT_EQ(program->getPixelConstants()->get("time", value, &count), gpu::OK);
    EXPECT_EQ(value[0], 0.0f) << "the clock starts at the first update";
    fake_now += 25000;
    // Both grids go through the same program, so after the draw the constants hold what the last
    // grid set. Reading 200 therefore also shows that the reduced grid is drawn second.
    ded2Water.draw();
    EXPECT_EQ(ded2Water.lastDraws, 2);
    ASSERT_EQ(program->getPixelConstants()->get("fadeDist", value, &count), gpu::OK);
    EXPECT_EQ(value[0], 200.0f) << "the reduced grid's fade, after the full one's";
    ASSERT_EQ(program->getPixelConstants()->get("time", value, &count), gpu::OK);
    EXPECT_FLOAT_EQ(value[0], 1.0f);
    ASSERT_EQ(program->getPixelConstants()->get("moveVector", value, &count), gpu::OK);
    // The camera's place within its cell as a fraction of the 800-unit cell, negated along x only.
    // The third value is the elapsed time in seconds: 25,000 ms gives 25, while the same step
    // gives 1 in `time`.
    EXPECT_FLOAT_EQ(value[0], -ded2Camera.cellFracX / 800.0f);
    EXPECT_FLOAT_EQ(value[1], ded2Camera.cellFracZ / 800.0f);
    EXPECT_FLOAT_EQ(value[2], 25.0f);
}

TEST_F(WaterCloudsOnDevice, TheLowEndPathDrawsByItsGatesWithAndWithoutTheBumpStage) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(overTheSea(150.0f));
    // A device with 2.0 vertex programs and 1.4 pixel programs takes the low end.
    ded2Water.release();
    ded2PixelShaderVersion = 1.4f;
    ded2Water.init();
    ASSERT_TRUE(ded2Water.lowEnd);
    // 20 cells a side: 21 x 21 = 441 vertices and 20 x 20 x 2 = 800 triangles.
    EXPECT_EQ(ded2Water.vertexCount, 441);
    EXPECT_EQ(ded2Water.triangleCount, 800);
    ASSERT_GT(ded2Water.surfaceTexture, 0);
    ASSERT_GT(ded2Water.bumpTexture, 0);
    EXPECT_EQ(ded2Water.refractionTarget, 0) << "no targets at the low end's set-up";
    // This flag gates both low-end draws. Were it off, the counts below would be 0 whatever the
    // height.
    ASSERT_TRUE(ded2SeaNear);
    const zrVector look(1.0f, -0.35f, 0.3f);

    // fillWaterImages is not called in this test, as the low end has no targets to fill.
    seabedFrame(look);
    const std::vector<uint32_t> seabed = rows(400, 600);
    const float before = ded2WaterFadePhase;
    surfaceFrame(look, true);
    EXPECT_EQ(ded2Water.lastDraws, 2);
    EXPECT_GT(ded2WaterFadePhase, before) << "the animation advances once a drawn frame";
    shot("QV_WATER_LOW_SHOT");
    EXPECT_GT(changed(rows(400, 600), seabed, 12), 1000) << "the surface texture shows";

    // The height steps through the gates: up to 200 both grids are drawn, up to 1,000 only one,
    // and above that none. 250 and 1,000.5 lie just past each limit.
    ded2Camera.height = 250.0f;
    ded2Water.draw();
    EXPECT_EQ(ded2Water.lastDraws, 1);
    ded2Camera.height = 1000.5f;
    ded2Water.draw();
    EXPECT_EQ(ded2Water.lastDraws, 0);

    // Without the ocean shader the bump texture is not needed at draw time;
    // with it, the draw never reads a file (the set-up read it once).
    ded2Camera.height = 150.0f;
    gfx->releaseTexture(ded2Water.bumpTexture);
    // The handle is cleared with the texture, so the record does not keep a number that no longer
    // names one and the draw sees the bump texture as absent.
    ded2Water.bumpTexture = 0;
    ded2NoOceanShader = 1;
    ded2Water.draw();
    EXPECT_EQ(ded2Water.lastDraws, 2);
    EXPECT_EQ(ded2Water.bumpTexture, 0);
    ded2NoOceanShader = 0;
    ded2Water.draw();
    EXPECT_EQ(ded2Water.bumpTexture, 0) << "not read at draw time";

    // Without its buffers and program (a set-up that stopped early) the
    // pass draws nothing; so do the billboards without theirs.
    ded2Water.release();
    ded2Water.draw();
    EXPECT_EQ(ded2Water.lastDraws, 0);
    ded2BillboardClouds.release();
    ded2BillboardClouds.draw();
    EXPECT_EQ(ded2BillboardClouds.lastQuads, 0);
}

TEST_F(WaterCloudsOnDevice, DeviceLossTakesTheTargetsAndBillboardBuffersAndTheResetBringsThemBack) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(overTheSea(150.0f));
    // Static, so the hook's lambda can write them without capturing anything.
    static int32_t lostTargets, lostBuffers;
    const GfxDeviceHooks savedHooks = gfxDeviceHooks;
    // Stands in for the engine's hook: it does the release, then notes the handles at that moment.
    // After the reset they would be filled again and the release could no longer be seen.
    gfxDeviceHooks.releaseTerrain = [] {
        ded2TerrainDeviceLost();
        lostTargets = ded2Water.refractionTarget + ded2Water.reflectionTarget;
        lostBuffers = ded2BillboardClouds.vertexBuffer + ded2BillboardClouds.indexBuffer;
    };
    for (bool lowEnd : {false, true}) {
        SCOPED_TRACE(lowEnd ? "low end" : "shader path");
        // The shader path goes first because the device starts on it; the second round rebuilds
        // the water for the low end and repeats the loss.
        if (lowEnd) {
            ded2Water.release();
            ded2PixelShaderVersion = 1.4f;
            ded2Water.init();
            ASSERT_TRUE(ded2Water.lowEnd);
        }
        ASSERT_GT(ded2BillboardClouds.vertexBuffer, 0);
        ASSERT_FALSE(ded2BillboardClouds.clouds.empty());
        // Taken afresh in each round, because the frame drawn at the end of a round may place,
        // sort or update the field.
        const zrVector firstCentre = ded2BillboardClouds.clouds[0].centre;
        const int32_t puffTexture = ded2BillboardClouds.puffTexture;
        const int32_t fullUpdates = ded2BillboardClouds.fullUpdates;
        const uint8_t pending = ded2BillboardClouds.needsFullUpdate;
        // -1 is neither a released sum nor a sum of live handles, so a 0 afterwards proves that
        // the hook ran.
        lostTargets = lostBuffers = -1;
        gfx->simulateDeviceLoss();
        gfx->endDeviceLoss();
        gfx->waitForDevice();
        EXPECT_EQ(lostTargets, 0) << "released when the device was lost";
        EXPECT_EQ(lostBuffers, 0);
        // The shader path's targets come back; the low end never had any.
        EXPECT_EQ(ded2Water.refractionTarget > 0, !lowEnd);
        EXPECT_EQ(ded2Water.reflectionTarget > 0, !lowEnd);
        EXPECT_GT(ded2BillboardClouds.vertexBuffer, 0);
        EXPECT_GT(ded2BillboardClouds.indexBuffer, 0);
        // The billboards keep their texture and their field.
        EXPECT_EQ(ded2BillboardClouds.puffTexture, puffTexture);
        // An unchanged count and an unchanged pending flag show that the reset made new buffers
        // without building or updating the field again.
        EXPECT_EQ(ded2BillboardClouds.fullUpdates, fullUpdates);
        EXPECT_EQ(ded2BillboardClouds.needsFullUpdate, pending);
        EXPECT_EQ(ded2BillboardClouds.clouds[0].centre.x, firstCentre.x);
        EXPECT_EQ(ded2BillboardClouds.clouds[0].centre.z, firstCentre.z);
        // The new index buffer holds the whole fixed pattern at once.
        std::vector<uint16_t> pattern(size_t(6 * ded2BillboardQuadCapacity));
        ded2PuffIndices(ded2BillboardQuadCapacity, pattern.data());
        void* bits = nullptr;
        ASSERT_EQ(shader_device()->lock_buffer(ded2BillboardClouds.indexBuffer, 0, 0, gpu::LOCK_READONLY, &bits),
                  gpu::OK);
        EXPECT_EQ(std::memcmp(bits, pattern.data(), pattern.size() * sizeof pattern[0]), 0);
        shader_device()->unlock_buffer(ded2BillboardClouds.indexBuffer);
        const zrVector look(1.0f, 0.1f, 0.3f);
        surfaceFrame(look, true);
        EXPECT_EQ(ded2Water.lastDraws, 2);
        // 500 clouds of 10 puffs, one quad each.
        EXPECT_EQ(ded2BillboardClouds.lastQuads, 5000);
    }
    gfxDeviceHooks = savedHooks;
}

// ---- clouds ----

TEST_F(WaterCloudsOnDevice, AtTheStormTheFlatLayerTintsTheSkyAndBillboardsStandAboveTheHorizon) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(overTheSea(150.0f));
    timeAtCamera(720);
    const zrVector look(1.0f, 0.12f, 0.3f);  // the horizon low in the frame
    // Sets weather, cloud quality and the cloud switch, draws one frame without water and returns
    // its top 300 rows, 240,000 pixels. Quality 0 gives the flat layer and 1 the billboards.
    auto frame = [&](int32_t weather, int32_t quality, bool clouds) {
        ded2SetWeather(weather);
        ded2SetCloudQuality(quality);
        ded2WeatherSystem.cloudPlaneOption = clouds ? 1 : 0;
        surfaceFrame(look, false);
        return rows(0, 300);
    };
    // The clear picture is taken in storm weather with the clouds switched off, so the later
    // differences come from the clouds and not from a darker sky.
    const std::vector<uint32_t> clear = frame(255, 0, false);
    ASSERT_EQ(ded2Light.cloudLevel, 250) << "the storm sets the clouds near full";
    ded2WeatherSystem.cloudPlaneOption = 1;
    ASSERT_TRUE(ded2DrawClouds());

    const std::vector<uint32_t> layer = frame(255, 0, true);
    shot("QV_CLOUD_LAYER_SHOT");
    EXPECT_EQ(ded2Clouds.lastDraw, 1);
    EXPECT_GT(changed(layer, clear, 10), int(layer.size()) / 2) << "the layer tints the sky";

    // The billboards: the first frame places the field above the ground.
    frame(255, 1, true);
    const std::vector<uint32_t> billboards = frame(255, 1, true);
    shot("QV_CLOUD_BILLBOARD_SHOT");
    EXPECT_EQ(ded2Clouds.lastDraw, 2);
    EXPECT_EQ(ded2BillboardClouds.lastQuads, 5000);
    EXPECT_GT(changed(billboards, clear, 10), int(billboards.size()) / 4) << "clouds stand in the sky";
    // The comparison below the horizon needs its own pair of frames, with and without clouds,
    // because frame() returns only the upper rows.
    ded2WeatherSystem.cloudPlaneOption = 0;
    surfaceFrame(look, false);
    const std::vector<uint32_t> groundClear = rows(420, 600);
    ded2WeatherSystem.cloudPlaneOption = 1;
    surfaceFrame(look, false);
    EXPECT_EQ(changed(rows(420, 600), groundClear, 3), 0) << "none below the horizon";

    // Clear weather: cloud level 0, neither form shows.
    for (int32_t quality : {0, 1}) {
        SCOPED_TRACE(quality);
        // Both pictures share weather and quality and differ only in the switch, so at cloud level
        // 0 the clouds must leave no trace.
        const std::vector<uint32_t> calm = frame(0, quality, true);
        ASSERT_EQ(ded2Light.cloudLevel, 0);
        const std::vector<uint32_t> none = frame(0, quality, false);
        EXPECT_EQ(changed(calm, none, 3), 0);
    }
}

TEST_F(WaterCloudsOnDevice, TheLayersDetailFollowsThePixelVersionAndTheOption) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_GT(ded2Clouds.cloudTexture, 0);
    ASSERT_GT(ded2Clouds.pixelProgram, 0) << "a 2.0 device takes the pixel program";
    ASSERT_NE(ded2Clouds.vertexProgram, nullptr);
    const int32_t texture = ded2Clouds.cloudTexture;
    ded2SetWeather(255);
    ded2SetCloudQuality(0);
    ded2Clouds.draw();
    EXPECT_EQ(ded2Clouds.lastDraw, 1);
    ASSERT_TRUE(ded2Clouds.pixelConstantsSet);
    int32_t w = 0, g = 0;
    // At level 255 the indices are w = 255 and g = 1. The constants checked below take one value
    // by each index, so swapped indices would show.
    ded2CloudRampIndices(255.0f, &w, &g);
    EXPECT_FLOAT_EQ(ded2Clouds.pixelConstants[2][0], ded2CloudRamps[ded2RampL1][g]);
    EXPECT_FLOAT_EQ(ded2Clouds.pixelConstants[5][3], ded2CloudRamps[ded2RampA2][w]);
    // The option turned on later: fixed stages, the same texture, no pixel constants.
    ded2NoCloudShader = 1;
    ded2Clouds.draw();
    EXPECT_EQ(ded2Clouds.lastDraw, 1);
    EXPECT_FALSE(ded2Clouds.pixelConstantsSet);
    EXPECT_EQ(ded2Clouds.cloudTexture, texture);
    // MEDIUM draws the billboards, and leaves the layer's constants alone.
    ded2NoCloudShader = 0;
    ded2SetCloudQuality(1);
    ded2Clouds.draw();
    EXPECT_EQ(ded2Clouds.lastDraw, 2);
    // Still false from the fixed-stage draw before. Had the billboard path filled the layer's
    // constants, it would be true again.
    EXPECT_FALSE(ded2Clouds.pixelConstantsSet);
    // A 1.0 device falls back to the plain texture and switches the shader off.
    ded2Clouds.release();
    ded2PixelShaderVersion = 1.0f;
    ded2Clouds.init();
    // The set-up itself turned the option on: the test had set it back to 0 further up.
    EXPECT_EQ(ded2NoCloudShader, 1);
    EXPECT_GT(ded2Clouds.cloudTexture, 0);
    EXPECT_EQ(ded2Clouds.pixelProgram, 0);
    const GfxTextureInfo* info = gfx->getTextureInfo(ded2Clouds.cloudTexture);
    ASSERT_NE(info, nullptr);
    // Searched for within the name, so a folder in front of the file name does not matter.
    EXPECT_NE(std::strstr(info->name, "clouds_fb.tga"), nullptr) << info->name;
}

}  // namespace
