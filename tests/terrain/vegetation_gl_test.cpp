// Grass, trees and the flock of the demo planet on a real device (SDL's
// offscreen driver), drawn after the ground as the surface pass draws them:
// trees, flocks, grass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/terrain_gl_fixture.h"

namespace {

// Adds up the differences of the three low bytes and leaves the top byte (alpha) out, so the
// result lies between 0 and 765. For example 0xFF102030 against 0x00112233 gives 1 + 2 + 3 = 6.
int colour_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
    return d;
}

// Milliseconds that move only when a test or frame() moves them, so the flocks, clouds and water
// do not depend on how fast the machine draws.
uint32_t fake_now = 1000;
uint32_t fake_clock() { return fake_now; }

// A test loads the planet first, then calls onTheMeadow(), which reads the loaded cells, and then
// frame(). The vegetation switches start off, so each test turns on just the passes it wants to
// see.
class VegetationOnDevice : public TerrainOnDevice {
protected:
    void SetUp() override {
        TerrainOnDevice::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before gfx is used.
        if (HasFatalFailure()) return;
        fake_now = 1000;
        ded2FlockClock = fake_clock;
        ded2CloudClock = fake_clock;
        ded2WaterClock = fake_clock;
        start();
        ded2GrassOn = ded2TreesOn = ded2FlocksOn = 0;
        // Read before any vegetation is drawn: these are the values frame() and TearDown put back.
        cull = gfx->stateCache()[GFX_STATE_CULLMODE].wanted;
        bias = gfx->stateCache()[GFX_STATE_DEPTHBIAS].wanted;
    }
    void TearDown() override {
        ded2GrassOn = ded2TreesOn = ded2FlocksOn = 0;
        releaseEngine();
        ded2FlockClock = platform::time_ms;
        ded2CloudClock = platform::time_ms;
        ded2WaterClock = platform::time_ms;
        gfx->setState(GFX_STATE_CULLMODE, cull);  // the grass leaves culling off
        gfx->setState(GFX_STATE_DEPTHBIAS, bias);
        // Last, because the two setState calls above still go through gfx.
        releaseDevice(true);
    }

    // The eye 1.5 above the meadow near the outpost at noon: a place whose
    // ground grows grass (type 2 or 3) all around the camera.
    bool onTheMeadow() {
        const double site = 307200;
        // The search widens as it goes away from the site: r = 1 tries x offsets of -50 to 50 at z
        // + 650, r = 39 offsets of -1950 to 1950 at z + 2550. The first place that fits wins.
        for (int r = 1; r < 40; ++r)
            for (int k = -r; k <= r; ++k) {
                const double x = site + k * 50.0, z = site + 600.0 + r * 50.0;
                // The height of 0 is only a probe. The call is made for the cell and the ground
                // height that the checks below read, and the real height follows once a place is
                // found.
                ded2SetCamera(x, 0, z);
                bool meadow = true;
                for (int i = -1; i <= 1 && meadow; ++i)
                    for (int j = -1; j <= 1 && meadow; ++j) {
                        // The window wraps at 256 cells: from cellX 0 the neighbour at -1 is
                        // column 255.
                        const int layer = ded2Cells[(ded2Camera.cellX + i) & 255][(ded2Camera.cellZ + j) & 255].layer;
                        meadow = (layer == 2 || layer == 3) && ded2Camera.groundHeight > 5.0f;
                    }
                if (!meadow) continue;
                ded2SetCamera(x, ded2Camera.groundHeight + 1.5f, z);
                timeAtCamera(720);
                return true;
            }
        return false;
    }

    // One frame looking along `look`: the sky, the ground's phases, then
    // trees, flocks and grass.
    void frame(const zrVector& look) {
        // Must come before the clear and the fog, which both take fogColour from the result, so
        // that distant ground fades into the background colour.
        ded2SkyDomeColours();
        setClear(ded2SkyDome.fogColour);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gfx->setFog(GFX_FOG_LINEAR, 20000.0f, 150000.0f, 0.0f, int(ded2SkyDome.fogColour), true);
        gfx->setState(GFX_STATE_FOGENABLE, 1);
        // What the vegetation leaves set goes back as the scene's next frame
        // sets it.
        gfx->setState(GFX_STATE_CULLMODE, cull);
        gfx->setState(GFX_STATE_DEPTHBIAS, bias);
        gfx->beginScene();
        gfx->setPerspective(60.0f, 0.5f, 250000.0f);
        gfx->identityMWM();
        // The dome is drawn with the eye at the origin, so it turns with the camera but never
        // comes nearer. The view is built again from the real eye before the ground.
        view = terrain_look_at(zrVector(0, 0, 0), look);
        gfx->setWVM(&view);
        ded2DrawSkyDome();
        const zrVector eye = this->eye();
        view = terrain_look_at(eye, eye + look);
        gfx->setWVM(&view);
        for (int phase : {0, 1, 2, 3}) ded2DrawTerrain(phase);
        ded2DrawTrees();
        ded2DrawObjects();
        ded2DrawGrass();
        gfx->endScene();
        gfx->setState(GFX_STATE_FOGENABLE, 0);
        fake_now += 20;
    }
    int cull = 0, bias = 0;
    // Terrain z runs against view z, hence the changed sign. Positions of trees and flock members
    // need the same change before they are compared with the view.
    static zrVector eye() { return zrVector(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ); }

    // Reads a rectangle of the back buffer row by row from its top left, right and bottom
    // excluded. The vector is empty if the lock fails.
    std::vector<uint32_t> pixels(int top, int bottom, int left = 0, int right = 800) {
        std::vector<uint32_t> out;
        gpu::device* d = gfx->getDevice();
        gpu::rect area{left, top, right, bottom};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &area, gpu::LOCK_READONLY, &locked))) return out;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        for (int y = top; y < bottom; ++y) {
            // The locked bits begin at the corner of the area, not of the surface, so rows and
            // columns are counted from top and left. Rows lie pitch bytes apart, which may be more
            // than their pixels take.
            const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y - top) * size_t(locked.pitch);
            for (int x = left; x < right; ++x) out.push_back(gpu::pixel_to_argb(desc.format, row + size_t(x - left) * 4));
        }
        d->unlock_rect(d->back_buffer());
        return out;
    }
    // Pixels are paired by index, so both images must come from rectangles of the same shape. A
    // difference equal to the tolerance does not count.
    static int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += colour_distance(a[i], b[i]) > tolerance;
        return n;
    }
    // The variable holds the path of the picture; without it nothing is saved.
    void shot(const char* variable) {
        if (const char* out = std::getenv(variable))
            gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    }
};

TEST_F(VegetationOnDevice, GrassFillsTheLowerViewAndTreesStandBeyondWithTheSwitchesOn) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    ASSERT_NE(ded2Grass.program, nullptr) << "the grass program compiles";
    ASSERT_NE(ded2Trees.program, nullptr) << "the tree program compiles";
    ASSERT_TRUE(onTheMeadow());
    ASSERT_NE(ded2Light.treeSets, nullptr);
    // A direction with no tree close in front, so the trees beyond show.
    ded2TreesOn = 1;
    // Run for its side effect: it places the trees, whose positions the search below reads. Where
    // it looks does not matter.
    frame(zrVector(1.0f, 0.0f, 0.0f));
    ded2TreesOn = 0;
    zrVector look(1.0f, -0.12f, 0.35f);
    for (int degrees = 0; degrees < 360; degrees += 10) {
        const float a = float(degrees) * 0.017453292f;
        bool clear = true;
        for (const ded2TreeInstance& t : ded2Trees.instances) {
            const float dx = t.x - ded2Camera.cellFracX, dz = -(t.z - ded2Camera.cellFracZ);
            const float d = std::hypot(dx, dz);
            // A tree blocks a heading if it is nearer than 60 and within 0.7 radians (about 40
            // degrees) of it. One 30 ahead and 10 aside has d = 31.6, and 30 > 31.6 * 0.765 =
            // 24.2, so it blocks.
            if (t.visible && d < 60.0f && (dx * std::cos(a) + dz * std::sin(a)) > d * std::cos(0.7f)) clear = false;
        }
        if (clear) {
            look = zrVector(std::cos(a), -0.12f, std::sin(a));
            break;
        }
    }

    frame(look);
    // The picture without vegetation that all later frames are measured against.
    const std::vector<uint32_t> bare = pixels(0, 600);
    ded2GrassOn = ded2TreesOn = 1;
    frame(look);
    shot("QV_VEGETATION_SHOT");
    EXPECT_EQ(ded2Grass.drawn, 1);
    EXPECT_EQ(ded2Trees.drawn, 1);
    EXPECT_GT(ded2Grass.triangles, 2000);
    EXPECT_GT(ded2Trees.triangles, 200);
    const std::vector<uint32_t> lowerBare(bare.begin() + 450 * 800, bare.end());
    // A quarter of the 120000 pixels in the lowest 150 rows has to change.
    EXPECT_GT(changed(pixels(450, 600), lowerBare, 24), 150 * 800 / 4) << "tufts fill the lower part of the view";

    // With only the trees left on, what still differs from the bare picture is theirs.
    ded2GrassOn = 0;
    frame(look);
    const std::vector<uint32_t> trees = pixels(0, 600);
    int beyond = 0;
    for (size_t i = 0; i < 400 * 800; ++i) beyond += colour_distance(trees[i], bare[i]) > 24;
    EXPECT_GT(beyond, 2000) << "tree billboards stand on the ground beyond";
    EXPECT_LT(changed(pixels(560, 600), std::vector<uint32_t>(bare.begin() + 560 * 800, bare.end()), 24), 800 * 40 / 4)
        << "without the grass the near ground shows";

    ded2TreesOn = 0;
    frame(look);
    // Below the sky (whose dome blends by the states the last pass left).
    EXPECT_EQ(changed(pixels(150, 600), std::vector<uint32_t>(bare.begin() + 150 * 800, bare.end()), 6), 0)
        << "with the switches off neither shows";
    EXPECT_EQ(ded2Grass.drawn, 0);
    EXPECT_EQ(ded2Trees.drawn, 0);
}

TEST_F(VegetationOnDevice, TheGullsShowInAFrameThatLooksAtThem) {
    // The models draw through the renderer's mesh techniques.
    ShaderMgr::instance()->init();
    ShaderMgr::instance()->useDefaultTechnique();
    // The destructor also runs when an ASSERT leaves the test early, and before TearDown releases
    // the device.
    struct Techniques {
        ~Techniques() {
            ShaderMgr::instance()->clearLists();
            ShaderMgr::instance()->releaseShaders();
        }
    } techniques;
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(onTheMeadow());
    ASSERT_NE(ded2Light.flockSets, nullptr);
    ded2FlocksOn = 1;
    frame(zrVector(1.0f, 0.3f, 0.0f));
    ASSERT_GT(ded2Flocks.drawnMembers, 0);
    // A reference, so the later frames' movement of the leader is seen through it.
    const ded2FlockMember& leader = ded2Flocks.members[0];
    ASSERT_EQ(leader.visible, 1);
    ASSERT_NE(leader.flock, nullptr);
    ASSERT_NE(leader.flock->loaded, nullptr);
    EXPECT_NE(leader.flock->loaded->getMesh(), nullptr) << "the gull's model loaded";
    // The camera 20 from the leader along both axes and 25 below it; a
    // second time once the members took their place around the new cell
    // (near the outpost's site they keep the height they keep over water).
    for (int pass = 0; pass < 2; ++pass) {
        const double x = ded2Camera.worldX + (leader.x - 20.0f - ded2Camera.cellFracX);
        const double z = ded2Camera.worldZ + (leader.z - 20.0f - ded2Camera.cellFracZ);
        ded2SetCamera(x, leader.y - 25.0f, z);
        frame(zrVector(1.0f, 0.3f, 0.0f));
        ASSERT_EQ(leader.visible, 1);
    }
    zrVector look = zrVector(leader.x, leader.y, -leader.z) - eye();
    // Offsets of 20, 20 and 25 make about 37.7, which leaves a little room for the leader's own
    // step in the frame.
    ASSERT_LT(look.length(), 40.0f);
    look.normalize();

    ded2FlocksOn = 0;
    frame(look);
    // The middle 200 by 200 pixels of the 800 by 600 picture, where the leader must appear.
    const std::vector<uint32_t> sky = pixels(200, 400, 300, 500);
    ded2FlocksOn = 1;
    frame(look);
    shot("QV_FLOCK_SHOT");
    EXPECT_GT(changed(pixels(200, 400, 300, 500), sky, 24), 40) << "the leader in the middle of the view";
}

TEST_F(VegetationOnDevice, DeviceLossTakesTheTreeAndBillboardBuffersAndTheResetBringsThemBack) {
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(onTheMeadow());
    ded2TreesOn = 1;
    const zrVector look(1.0f, -0.12f, 0.35f);
    frame(look);
    ASSERT_GT(ded2Trees.buffer, 0);
    ASSERT_EQ(ded2Trees.bufferFilled, 1);
    ASSERT_GT(ded2BillboardClouds.vertexBuffer, 0);
    // Static, so the lambda below can write it without a capture. It stays -1 if the hook is not
    // called, which the check for 0 would show.
    static int32_t lost = -1;
    gfxDeviceHooks.releaseTerrain = [] {
        ded2TerrainDeviceLost();
        lost = ded2Trees.buffer + ded2BillboardClouds.vertexBuffer + ded2BillboardClouds.indexBuffer;
    };
    gfx->simulateDeviceLoss();
    gfx->endDeviceLoss();
    gfx->waitForDevice();
    gfxDeviceHooks.releaseTerrain = ded2TerrainDeviceLost;
    EXPECT_EQ(lost, 0) << "released when the device was lost";
    EXPECT_GT(ded2Trees.buffer, 0);
    EXPECT_EQ(ded2Trees.bufferFilled, 0) << "a new buffer holds nothing";
    EXPECT_GT(ded2BillboardClouds.vertexBuffer, 0);
    EXPECT_GT(ded2BillboardClouds.indexBuffer, 0);
    // Neither camera nor look changes from here on, so one more rebuild can only come from the
    // empty buffer.
    const int32_t rebuilds = ded2Trees.rebuilds;
    frame(look);
    EXPECT_EQ(ded2Trees.rebuilds, rebuilds + 1) << "the camera stood still, yet the empty buffer is filled";
    EXPECT_EQ(ded2Trees.drawn, 1);
}

TEST_F(VegetationOnDevice, AProgramThatCannotBeMadeLeavesThePassDrawingNothing) {
    EXPECT_EQ(ded2CreateBillboardProgram("no_such_program.vsh"), nullptr);
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_TRUE(onTheMeadow());
    delete ded2Grass.program;
    // Cleared after the delete so that nothing reaches the freed program, and so that the pass
    // finds no program at all.
    ded2Grass.program = nullptr;
    ded2GrassOn = 1;
    const uint64_t draws = gfx->getDevice()->draw_calls();
    ded2DrawGrass();
    EXPECT_EQ(gfx->getDevice()->draw_calls(), draws);
    EXPECT_EQ(ded2Grass.drawn, 0);
    EXPECT_GT(ded2Grass.triangles, 0) << "the tufts are still placed";
}

}  // namespace
