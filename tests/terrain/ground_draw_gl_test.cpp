// The ground on a real device (SDL's offscreen driver) over the demo data:
// every terrain program compiles and links in both sets, each apply binds
// its program and loads its constants, an empty program still draws, and a
// frame of the demo planet above the outpost at noon shows textured ground
// with no backdrop through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/terrain_gl_fixture.h"

namespace {

// Opaque magenta: red and blue full, green zero. A pixel within 8 of it on its channels counts as
// one the ground left uncovered.
constexpr uint32_t kBackdrop = 0xFFFF00FF;

// Set by hand so that the shader time can be checked against exact numbers. It sits at file scope
// because the plain function below, which stands in for platform::time_ms, has no other way to
// reach it.
uint32_t fixed_clock_ms = 0;
uint32_t fixed_clock() { return fixed_clock_ms; }

// A test draws with drawFrame and then reads pixels of the back buffer, which hold only the latest
// frame. drawFrame also leaves its view matrix behind, and onScreen projects with it, so onScreen
// answers for the last frame drawn.
class GroundOnDevice : public TerrainOnDevice {
protected:
    // The states are left as the frames set them.
    void TearDown() override {
        // The engine goes before the device, so that whatever it holds there is let go while the
        // device still exists.
        releaseEngine();
        releaseDevice(false);
    }
    // A constant read back from a program's table.
    static std::vector<float> constant(gpu::constant_table* table, const char* name) {
        // Sixteen floats hold a 4 x 4 matrix, the largest constant asked for here. The result is
        // cut to the count reported, so callers can check the size as well as the values.
        float out[16] = {};
        int count = 0;
        // A name the table does not have gives an empty vector, which fails a caller's size check
        // instead of passing for zeros.
        if (gpu::failed(table->get(name, out, &count))) return {};
        return std::vector<float>(out, out + count);
    }

    // One frame from `eye` towards `at` (drawing space): the backdrop, then
    // pass 3 and the ground phases in the scene's order for an eye above
    // the sea, the seabed standing in for the water until it is drawn.
    void drawFrame(const zrVector& eye, const zrVector& at, bool seabed, bool land = true) {
        gfx->setPerspective(60.0f, 5.0f, 40000.0f);
        gfx->identityMWM();
        // Kept in the fixture rather than in a local, because onScreen needs the same view to find
        // where a point landed.
        view = terrain_look_at(eye, at);
        gfx->setWVM(&view);
        setClear(kBackdrop);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gfx->beginScene();
        // Set once ahead of the phases, since the preset fixes the texture stages and the blending
        // that the ground draws start from.
        ded2SetPassStates(3);
        // The seabed has to come before the land phases: the water ground is blended over it and
        // would otherwise have only the backdrop beneath.
        if (seabed) ded2DrawTerrain(0);
        if (land)
            for (int phase : {1, 2, 3}) ded2DrawTerrain(phase);
        gfx->endScene();
    }
    // Local noon where the camera stands, the light and the ground rebuilt for it.
    static void noonAtCamera() { timeAtCamera(720); }
    // Where a point of the drawing space lands on the 800 x 600 back buffer
    // (false behind the eye or off the screen).
    bool onScreen(const zrVector& p, int* x, int* y) {
        zrMatrix projection;
        gfx->getPM(&projection);
        // The view is applied first and the projection second, the point standing on the right of
        // the product.
        const zrMatrix both = projection * view;
        const zrVector c = both.transformPoint(p);
        // Rejecting w up to 1 drops points behind or almost at the eye and keeps the divisions
        // below away from zero. After them, x/w = 0.5 lands on column 600 and y/w = 0.5 on row
        // 150, as rows count downwards.
        if (c.w <= 1.0f) return false;
        *x = int((c.x / c.w + 1.0f) * 400.0f);
        *y = int((1.0f - c.y / c.w) * 300.0f);
        // The margin of 8 pixels also keeps the later pixel reads inside the buffer.
        return *x >= 8 && *x < 792 && *y >= 8 && *y < 592;
    }
};

}  // namespace

TEST_F(GroundOnDevice, EveryProgramCompilesAndLinksInBothSetsAndThe11SetLeavesTheModel2ProgramsOut) {
    // The version is passed to the probe instead of being asked of the device, so one device can
    // exercise both sets.
    const struct {
        float version;
        bool model2;
    } sets[] = {{2.0f, true}, {1.1f, false}};
    for (const auto& set : sets) {
        // The old programs go first, so that the checks below see what createShaders made for this
        // version and not leftovers of the previous round.
        ded2ReleaseShaders();
        ded2ProbeShaderVersions(set.version, set.version);
        ded2Settings& s = *ded2Settings::instance();
        s.createShaders();
        const struct {
            const char* name;
            GfxShader* shader;
            // "pixel" is false for programs with a vertex half only; "present" says whether the
            // program object should exist at all in this set.
            bool pixel, present;
        } programs[] = {
            {"fadeTerrain", s.fadeTerrainShader, false, true}, {"mesh", s.meshShader, false, true},
            {"fade", s.fadeShader, true, true},                {"caustics", s.fadeCausticsShader, true, true},
            {"unlit", s.fadeUnlitShader, true, true},          {"glow", s.glowShader, true, true},
            {"fadePos", s.fadePosShader, true, true},          {"bump", s.fadeBumpShader, true, set.model2},
            {"water", s.waterShader, true, set.model2},        {"reflect", s.fadeReflectShader, true, set.model2},
        };
        for (const auto& p : programs) {
            ASSERT_EQ(p.shader != nullptr, p.present) << p.name << " at " << set.version;
            // A program that is rightly absent has passed with the line above; there is nothing in
            // it to look at.
            if (!p.shader) continue;
            EXPECT_NE(p.shader->vertexShader, 0) << p.name << " at " << set.version;
            // Checked in both directions: fadeTerrain and mesh must have no pixel program, the
            // others must have one.
            EXPECT_EQ(p.shader->pixelShader != 0, p.pixel) << p.name << " at " << set.version;
            EXPECT_NE(p.shader->declaration, 0) << p.name << " at " << set.version;
        }
        EXPECT_GT(s.waterRefractTexture, 0);
        s.setPassFlag(true);
        EXPECT_EQ(s.bumpPass != 0, set.model2) << "no bump without its program";
        // With the pass flag on, the same call picks the bump program where it exists and falls
        // back to the plain fade program in the 1.1 set.
        s.applyFadeShader(0.001f);
        EXPECT_EQ(s.currentShader, set.model2 ? s.fadeBumpShader : s.fadeShader);
        // The settings are one shared instance, and with the flag left on a later applyFadeShader
        // would choose the bump program again.
        s.setPassFlag(false);
    }
}

TEST_F(GroundOnDevice, EachApplyBindsItsProgramAndLoadsItsConstantsByName) {
    start(2.0f, 2.0f);
    ded2Settings& s = *ded2Settings::instance();
    zrDirLight& light = zrDirLight::instance();
    // Length 2 on purpose: the expected dlightPos is (0, -1, 0), so the direction must reach the
    // programs normalised.
    light.setDirection(zrVector(0, -2, 0));
    light.setColour(0.5f, 0.75f, 0.25f);
    light.ambient[0] = 0.2f, light.ambient[1] = 0.4f, light.ambient[2] = 0.6f;
    ded2SetSkyColour(100, 0, 50, 255);  // (100 + 50) / 2 x 2.5 / 255
    // About 0.735. The expected light colour takes this as its red in place of the 0.5 set above,
    // while green and blue keep their 0.75 and 0.25.
    const float skyLight = 75.0f * 2.5f / 255.0f;
    ded2ShaderClock = fixed_clock;
    ded2RestartShaderTime();
    // Not zero, so that the start of the shader time shows: the first caustics apply must load 0,
    // where a time counted from clock zero would give 0.2.
    fixed_clock_ms = 1000;

    using V = std::vector<float>;
    const V lightPos{0, -1, 0, 1}, lightColour{skyLight, 0.75f, 0.25f, 1}, ambient{0.2f, 0.4f, 0.6f, 10};
    // The caustics pixel program gets the ambient halved in all four components, the last one
    // included: 10 becomes 5.
    const V halfAmbient{0.1f, 0.2f, 0.3f, 5}, power{15};
    // Member pointers let one loop run the four applies. The constants are listed per table, as a
    // program may take a value in its vertex half, its pixel half or both.
    const struct {
        const char* apply;
        void (ded2Settings::*call)(float);
        GfxShader* ded2Settings::*program;
        std::map<std::string, V> vs, ps;
    } rows[] = {
        {"fade", &ded2Settings::applyFadeShader, &ded2Settings::fadeShader,
         {{"dlightPos", lightPos}, {"ambient", ambient}, {"specularPower", power}},
         {{"dlightPos", lightPos}, {"dlightColor", lightColour}, {"ambient", ambient}, {"specularPower", power}}},
        {"caustics", &ded2Settings::applyCausticsShader, &ded2Settings::fadeCausticsShader,
         {{"dlightPos", lightPos}, {"specularPower", power}, {"time", {0}}},
         {{"dlightPos", lightPos}, {"dlightColor", lightColour}, {"ambient", halfAmbient}, {"specularPower", power},
          {"time", {0}}}},
        {"fadeTerrain", &ded2Settings::applyFadeTerrainShader, &ded2Settings::fadeTerrainShader,
         {{"dlightPos", lightPos}, {"dlightColor", lightColour}, {"ambient", ambient}},
         {}},
        {"mesh", &ded2Settings::applyMeshShader, &ded2Settings::meshShader,
         {{"dlightPos", lightPos}, {"ambient", ambient}},
         {}},
    };
    gpu::device& d = *gfx->getDevice();
    for (const auto& row : rows) {
        (s.*row.call)(0.5f);
        GfxShader* program = s.*row.program;
        ASSERT_NE(program, nullptr) << row.apply;
        EXPECT_EQ(s.currentShader, program) << row.apply;
        EXPECT_EQ(d.vertex_program(), program->vertexShader) << row.apply;
        // For fadeTerrain and mesh this handle is 0. They run after two programs with a pixel
        // half, so the check also shows that the earlier pixel program does not stay bound.
        EXPECT_EQ(d.pixel_program(), program->pixelShader) << row.apply;
        EXPECT_EQ(d.vertex_declaration(), program->declaration) << row.apply;
        EXPECT_EQ(constant(program->getVertexConstants(), "vA"), (V{2.5f, 2, 0.5f, 1})) << row.apply;
        // Only the presence and size of the matrix are checked; its values depend on the camera
        // state at the time.
        EXPECT_EQ(constant(program->getVertexConstants(), "view_proj_matrix").size(), 16u) << row.apply;
        // The vertex-only programs have an empty second map, so their pixel table is never
        // queried.
        for (const auto& [table, expected] : {std::pair{program->getVertexConstants(), &row.vs},
                                              std::pair{program->getPixelConstants(), &row.ps}})
            for (const auto& [name, values] : *expected) {
                const V got = constant(table, name.c_str());
                // Must stop the test on a mismatch: a missing constant comes back empty and the
                // loop below would read past its end.
                ASSERT_EQ(got.size(), values.size()) << row.apply << " " << name;
                for (size_t i = 0; i < values.size(); ++i)
                    EXPECT_NEAR(got[i], values[i], 1e-5f) << row.apply << " " << name << "[" << i << "]";
            }
    }
    // "time" counts from the first caustics apply, one a five seconds.
    fixed_clock_ms = 11000;
    // The first caustics apply was at 1000 ms, so 10000 ms have passed, and 10000 / 5000 gives the
    // 2.0 expected.
    s.applyCausticsShader(0.5f);
    EXPECT_EQ(constant(s.fadeCausticsShader->getPixelConstants(), "time"), V{2.0f});
    EXPECT_EQ(d.texture(3) != 0, true) << "the caustics texture on stage 3";
    // The clock pointer and the light outlive this test, so both are put back for the tests that
    // follow.
    ded2ShaderClock = platform::time_ms;
    light.setDirection(zrVector(0, -1, 0));
}

TEST_F(GroundOnDevice, AFrameAboveTheOutpostAtNoonShowsTexturedGroundWithNoBackdropThroughIt) {
    start();
    ded2LoadPlanet("OrrinPrime", 1);
    ASSERT_EQ(ded2Engine.planetLoaded, 1);
    zrDirLight::instance().setDirection(zrVector(0.3f, -1.0f, 0.2f));
    const double site = 307200;  // the outpost
    ded2SetCamera(site - 200, 0, site + 200);
    // The first call is there to find the ground height under this spot; only then can the camera
    // be placed 260 above it. That is low enough for the near grid, which stops at 1000 above the
    // ground.
    ded2SetCamera(site - 200, ded2Camera.groundHeight + 260.0f, site + 200);
    // Comes after the camera is placed, because local noon depends on where it stands.
    noonAtCamera();
    ASSERT_EQ(ded2NearGridReady, 1);

    // The drawing space: the camera's cell corner, z the other way.
    const zrVector eye(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ);
    // The device's counter keeps running, so the frame's own draws are the difference.
    const uint64_t drawsBefore = gfx->getDevice()->draw_calls();
    // Looking at the outpost itself, 200 east and 200 south of the camera.
    drawFrame(eye, zrVector(eye.x + 200.0f, ded2Camera.groundHeight, eye.z + 200.0f), true);
    EXPECT_GT(gfx->getDevice()->draw_calls() - drawsBefore, 9u);
    // Optional picture for looking at the frame by eye; it is written only when the variable is
    // set, and no check depends on it.
    if (const char* out = std::getenv("QV_GROUND_SHOT")) gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);

    int backdrop = 0;
    std::map<uint32_t, int> tones;
    // Every fourth pixel both ways gives 200 x 150 = 30000 samples, the total behind the
    // thresholds below.
    for (int y = 0; y < 600; y += 4)
        for (int x = 0; x < 800; x += 4) {
            const uint32_t p = backPixel(x, y);
            if (qvgl::channels_near(p, kBackdrop, 8)) ++backdrop;
            // Keeps the top three bits of each colour channel and drops alpha, so 0x60 to 0x7F
            // fall into one tone. Small differences of texture and light then do not count as
            // separate colours.
            ++tones[p & 0x00E0E0E0u];
        }
    EXPECT_EQ(backdrop, 0) << "the backdrop shows through the ground";
    int common = 0;
    // More than 150 samples is over half a percent of the picture, which keeps stray tones out of
    // the count.
    for (const auto& [tone, count] : tones) common += count > 150;
    EXPECT_GE(common, 3) << "several layer colours";
    // The site's pad (grey) under the outpost, the meadow (green) around it.
    const uint32_t pad = backPixel(400, 300);
    const int r = int(pad >> 16 & 255), g = int(pad >> 8 & 255), b = int(pad & 255);
    EXPECT_TRUE(std::abs(r - g) < 16 && b < g && g > 60) << std::hex << pad;
    // Tones are already cut to steps of 32, so "more than 16 above red" means at least one whole
    // step greener.
    int green = 0;
    for (const auto& [tone, count] : tones)
        green += int((tone >> 8 & 255) > (tone >> 16 & 255) + 16) * count;
    EXPECT_GT(green, 1000) << "meadow around the pad";
}

TEST_F(GroundOnDevice, FromAboveTheCoastTheSeabedFillsTheSeaAndTheWaterGroundDrawsWithTheLand) {
    start();
    ded2LoadPlanet("OrrinPrime", 1);
    // A coast: sea, water ground and land among the cells around the camera.
    auto around = [](int type) {
        // Counts base layers in the 7 x 7 cells around the camera. A negative type stands for land
        // as a whole, layers 1 to 63; 0 and the water layer are counted by exact match.
        int n = 0;
        const ded2PatchPool& pool = *ded2Engine.patchPool;
        for (int i = 0; i < pool.cellsInUse; ++i) {
            // The patch is 2 x (viewCells + 1) cells wide with the camera's cell at (viewCells,
            // viewCells). With viewCells 25 a row has 52 cells, and index 1325 is row 25, column
            // 25.
            const int row = i / (2 * (ded2Engine.viewCells + 1)), column = i % (2 * (ded2Engine.viewCells + 1));
            if (std::abs(row - ded2Engine.viewCells) <= 3 && std::abs(column - ded2Engine.viewCells) <= 3)
                n += type < 0 ? int(pool.cells[i]->layer[0] > 0 && pool.cells[i]->layer[0] < 64)
                              : int(pool.cells[i]->layer[0] == type);
        }
        return n;
    };
    bool found = false;
    const double extent = ded2Engine.worldExtent;
    for (int step = 0; step < 64 && !found; ++step) {
        // Walks the centres of an 8 x 8 division of the world: step 10 is column 2, row 1, so x is
        // 2.5 eighths and z 1.5 eighths of the extent. The camera stays where the search succeeds,
        // and the code below relies on that.
        ded2SetCamera(extent * ((step % 8) + 0.5) / 8.0, 3000, extent * ((step / 8) + 0.5) / 8.0);
        found = around(0) >= 6 && around(ded2WaterLayer) >= 3 && around(-1) >= 6;
    }
    ASSERT_TRUE(found) << "no coast on the demo planet";
    // Ground below zero counts as zero, so over the sea the eye is measured from the surface and
    // not from the seabed.
    const float ground = std::max(ded2Camera.groundHeight, 0.0f);
    // At 2500 above the ground the near grid is out of range, so the land seen here comes from the
    // batches.
    ded2SetCamera(ded2Camera.worldX, ground + 2500.0f, ded2Camera.worldZ);
    noonAtCamera();
    const zrVector eye(ded2Camera.cellFracX, ded2Camera.height, -ded2Camera.cellFracZ);
    const zrVector at(eye.x + 300.0f, ground, eye.z - 300.0f);

    // Nine points inside each sea and water-ground cell in view.
    struct Spot {
        // The cell index is kept so that the points of one water-ground cell can be judged
        // together later.
        int x, y, type, cell;
    };
    std::vector<Spot> spots;
    // Has to run before the points are gathered, because onScreen uses this frame's matrices. It
    // is also the reference picture in which the sea cells have no seabed.
    drawFrame(eye, at, false);
    const ded2PatchPool& pool = *ded2Engine.patchPool;
    for (int i = 0; i < pool.cellsInUse; ++i) {
        const ded2PatchCell& cell = *pool.cells[i];
        const int type = cell.layer[0];
        if (type != 0 && type != ded2WaterLayer) continue;
        // Corner 2 is the cell's (0, 0), corner 1 its (1, 1).
        const ded2PatchVertex& a = pool.vertices[cell.corner[2]];
        const ded2PatchVertex& b = pool.vertices[cell.corner[1]];
        // The quarter points stay clear of the cell's edges, where a neighbour's colour could be
        // read instead.
        for (float u : {0.25f, 0.5f, 0.75f})
            for (float v : {0.25f, 0.5f, 0.75f}) {
                int x, y;
                // The height is the mean of two opposite corners, so on a slope the point is an
                // approximation.
                const zrVector p(a.x + (b.x - a.x) * u, (a.y + b.y) / 2, a.z + (b.z - a.z) * v);
                if (onScreen(p, &x, &y)) spots.push_back({x, y, type, i});
            }
    }
    std::vector<uint32_t> without, seabedAlone;
    // Read at once, as the next frame overwrites the back buffer. The three readings follow the
    // order of spots, so one index matches them up.
    for (const Spot& s : spots) without.push_back(backPixel(s.x, s.y));
    drawFrame(eye, at, true, false);
    for (const Spot& s : spots) seabedAlone.push_back(backPixel(s.x, s.y));
    // The complete frame comes last, since every pixel read from here on belongs to it.
    drawFrame(eye, at, true);
    if (const char* out = std::getenv("QV_COAST_SHOT")) gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), out);
    // Points of sea cells the seabed changed; water-ground cells with a point
    // the land phases changed over the seabed.
    int sea = 0, seabedShown = 0;
    std::map<int, bool> waterGroundCells;
    for (size_t i = 0; i < spots.size(); ++i) {
        const uint32_t p = backPixel(spots[i].x, spots[i].y);
        EXPECT_FALSE(qvgl::channels_near(p, kBackdrop, 8)) << spots[i].x << "," << spots[i].y;
        if (spots[i].type == 0) {
            ++sea;
            seabedShown += int(!qvgl::channels_near(p, without[i], 4));
        } else {
            // The entry is created as false on first use and turns true with any changed point.
            // The map's size is therefore the number of cells seen, including those that never
            // changed.
            waterGroundCells[spots[i].cell] |= !qvgl::channels_near(p, seabedAlone[i], 4);
        }
    }
    int waterGround = int(waterGroundCells.size()), waterGroundDrawn = 0;
    for (const auto& [cell, drawn] : waterGroundCells) waterGroundDrawn += int(drawn);
    ASSERT_GT(sea, 2);
    ASSERT_GT(waterGround, 0);
    // More than half of the points must differ from the frame without seabed: of 10 points, 6 are
    // enough and 5 are not.
    EXPECT_GT(seabedShown * 2, sea) << "the seabed fills the sea cells";
    // The water map is mostly clear inside a coast cell: some of its points show it.
    EXPECT_GT(waterGroundDrawn, 0) << "the water ground draws over the seabed";
    int backdrop = 0;
    for (int y = 0; y < 600; y += 8)
        for (int x = 0; x < 800; x += 8) backdrop += int(qvgl::channels_near(backPixel(x, y), kBackdrop, 8));
    EXPECT_EQ(backdrop, 0);
}

TEST_F(GroundOnDevice, AMissingProgramTextLeavesAnEmptyProgramAndTheGroundStillDraws) {
    start();
    ded2LoadPlanet("OrrinPrime", 1);
    ded2SetCamera(307200 - 200, 0, 307200 + 200);
    ded2SetCamera(307200 - 200, ded2Camera.groundHeight + 600.0f, 307200 + 200);
    noonAtCamera();
    ded2Settings& s = *ded2Settings::instance();
    auto* empty = new GfxShader("missing", "dod4_not_there.vsh", "vs_main", "vs_1_1", false, "", "");
    // The vertex layout is made separately from the program text, so the object has a declaration
    // although its program is 0.
    empty->createDeclaration(ded2LayoutA);
    EXPECT_EQ(empty->vertexShader, 0);
    // After the swap the settings hold the empty program and "empty" points at the real one, which
    // is what the delete frees.
    std::swap(s.fadeTerrainShader, empty);
    delete empty;
    // The near grid stays away (the camera is too high): only the batches draw.
    const zrVector eye(ded2Camera.cellFracX, ded2Camera.height + 600.0f, -ded2Camera.cellFracZ);
    // Raises only the height the near grid is judged by, now 1600 above the ground. The eye was
    // computed before this and stays at 1200.
    ded2Camera.height += 1000.0f;
    drawFrame(eye, zrVector(eye.x + 400.0f, ded2Camera.groundHeight, eye.z + 400.0f), false);
    EXPECT_EQ(s.currentShader, s.fadeTerrainShader);
    int backdrop = 0;
    for (int y = 0; y < 600; y += 8)
        for (int x = 0; x < 800; x += 8) backdrop += int(qvgl::channels_near(backPixel(x, y), kBackdrop, 8));
    EXPECT_EQ(backdrop, 0) << "the fixed pipeline draws the batches";
}
