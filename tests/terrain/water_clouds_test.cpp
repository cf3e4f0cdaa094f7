// The sea's grids and gates, the flat cloud layer's values and the
// billboard clouds' field, colours, recycling and order, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

// ---- water ----

TEST(WaterGrids, BothPathsLayTheirGridsAndTheReducedCopyAroundTheEye) {
    // 201 vertices a side for 200 cells. The first vertex is the corner at -32,000 on both axes
    // and the last the corner at +32,000.
    std::vector<ded2WaterShaderVertex> shader(201 * 201);
    ded2WaterShaderGrid(false, shader.data());
    EXPECT_FLOAT_EQ(shader.front().x, -32000.0f);
    EXPECT_FLOAT_EQ(shader.front().z, -32000.0f);
    EXPECT_FLOAT_EQ(shader.back().x, 32000.0f);
    EXPECT_FLOAT_EQ(shader.back().z, 32000.0f);
    // Vertices are stored row by row, index = row x 201 + column, where the row sets x and the
    // column sets z. Row 100 of 200 gives x = -32,000 + 0.5 x 64,000 = 0, and column 50 gives z =
    // -32,000 + 0.25 x 64,000 = -16,000. Picking different fractions for the two would expose
    // swapped axes.
    const ded2WaterShaderVertex& mid = shader[100 * 201 + 50];  // t = 0.5, s = 0.25
    EXPECT_FLOAT_EQ(mid.x, 0.0f);
    EXPECT_FLOAT_EQ(mid.z, -16000.0f);
    EXPECT_FLOAT_EQ(mid.u0, 30.0f);
    EXPECT_FLOAT_EQ(mid.v0, 15.0f);
    EXPECT_FLOAT_EQ(mid.u1, 101.0f);
    EXPECT_FLOAT_EQ(mid.v1, 100.5f);
    EXPECT_FLOAT_EQ(mid.scale, 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(mid.ny, 1.0f);
    EXPECT_EQ(mid.y, 0.0f);
    EXPECT_EQ(mid.colour, ded2WaterVertexColour);
    std::vector<ded2WaterShaderVertex> near(201 * 201);
    // The reduced grid has the same number of vertices on a fiftieth of the width, 640 instead of
    // 32,000. The texture coordinates stay the same, while `scale` goes from 1/200 to 1.
    ded2WaterShaderGrid(true, near.data());
    EXPECT_FLOAT_EQ(near.front().x, -640.0f);
    EXPECT_FLOAT_EQ(near.back().z, 640.0f);
    EXPECT_FLOAT_EQ(near[100 * 201 + 50].u0, 30.0f) << "the same texture coordinates";
    EXPECT_FLOAT_EQ(near[0].scale, 1.0f);

    // The low end has 20 cells a side and a reduced copy a tenth as wide, 2,400 against 24,000.
    // Row 10, column 5 is again t = 0.5 and s = 0.25, so its texture coordinates match those of
    // the shader grid.
    std::vector<ded2WaterLowEndVertex> low(21 * 21), lowNear(21 * 21);
    ded2WaterLowEndGrid(false, low.data());
    ded2WaterLowEndGrid(true, lowNear.data());
    EXPECT_FLOAT_EQ(low.front().x, -24000.0f);
    EXPECT_FLOAT_EQ(low.back().y, 24000.0f) << "the low-end grid lies in its own x-y plane";
    EXPECT_EQ(low.back().z, 0.0f);
    EXPECT_FLOAT_EQ(lowNear.front().y, -2400.0f);
    EXPECT_FLOAT_EQ(low[10 * 21 + 5].u0, 30.0f);
    EXPECT_FLOAT_EQ(low[10 * 21 + 5].v1, 100.5f);
    EXPECT_EQ(low[7].colour, ded2WaterVertexColour);
}

TEST(WaterGrids, IndicesWindEachCellAsItsPathDoesAndStayInsideTheGrid) {
    struct Row {
        bool lowEnd;
        int n;
        std::vector<uint16_t> firstCell;  // cell (0, 0): a = 0, b = n + 1
    };
    // With a and a + 1 on one row and b and b + 1 on the next, the shader path writes (b + 1, a, a
    // + 1) and (a, b + 1, b), the low end (a, b + 1, a + 1) and (a, b, b + 1). The two wind in
    // opposite directions, so one order cannot stand in for the other.
    const Row rows[] = {
        {false, 200, {202, 0, 1, 0, 202, 201}},
        {true, 20, {0, 22, 1, 0, 21, 22}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lowEnd ? "low end" : "shader");
        const size_t count = size_t(row.n) * row.n * 6;
        // One slot more than needed, holding a marker that must survive. It catches a loop that
        // runs one index too far.
        std::vector<uint16_t> indices(count + 1, 0xBEEF);
        ded2WaterIndices(row.lowEnd, indices.data());
        EXPECT_EQ(indices[count], 0xBEEF) << "writes exactly six indices a cell";
        EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), row.firstCell);
        const int vertices = (row.n + 1) * (row.n + 1);
        // The highest index must be the last vertex, 40,400 for the shader grid and 440 for the
        // low end. Anything larger would read past the vertex buffer.
        EXPECT_EQ(*std::max_element(indices.begin(), indices.begin() + long(count)), vertices - 1);
        // The last cell (n - 1, n - 1) ends at the grid's far corner.
        const int a = (row.n - 1) * (row.n + 1) + row.n - 1;
        // The corner a comes second in the shader path's six and first in the low end's. For 200
        // cells a = 199 x 201 + 199 = 40,198, and a + 202 is the far corner, 40,400.
        EXPECT_EQ(indices[count - 6 + (row.lowEnd ? 0 : 1)], a);
    }
}

TEST(WaterGates, TheLowEndPassDrawsByHeightSwitchesAndTheSeaNearTheCamera) {
    struct Row {
        float height;
        uint8_t mesh, texture, seaNear;
        int32_t draws;
    };
    // The height counts by its size, so above and below the sea behave alike. Both limits are
    // inclusive: 200 still gives two draws and 1,000 still gives one. Without the mesh switch or
    // the sea nearby nothing is drawn; without the texture switch one draw is left.
    const Row rows[] = {
        {150.0f, 1, 1, 1, 2},   {-150.0f, 1, 1, 1, 2},  {250.0f, 1, 1, 1, 1},  {200.0f, 1, 1, 1, 2},
        {1000.0f, 1, 1, 1, 1},  {1000.5f, 1, 1, 1, 0},  {-1000.5f, 1, 1, 1, 0}, {150.0f, 0, 1, 1, 0},
        {150.0f, 1, 0, 1, 1},   {150.0f, 1, 1, 0, 0},
    };
    for (const Row& row : rows) {
        ded2OceanDetailMesh = row.mesh;
        ded2OceanDetailTexture = row.texture;
        ded2SeaNear = row.seaNear;
        EXPECT_EQ(ded2WaterLowEndDraws(row.height), row.draws)
            << row.height << " mesh " << int(row.mesh) << " texture " << int(row.texture) << " sea " << int(row.seaNear);
    }
    // These are globals shared with other tests, so they are put back to both switches on and no
    // sea near.
    ded2OceanDetailMesh = ded2OceanDetailTexture = 1;
    ded2SeaNear = 0;
}

TEST(WaterDraw, NothingIsDrawnWithoutADeviceOrAfterASetUpThatStopped) {
    // The console renderer makes nothing: the set-up stops at once.
    GfxCon console;
    // The global pointer is set to a local object here, so it has to be put back before the
    // function returns and `console` is gone.
    Gfx* saved = gfx;
    gfx = &console;
    ded2Water.init();
    EXPECT_EQ(ded2Water.farVertexBuffer, 0);
    // Drawing after a set-up that made no buffers must be harmless and must report 0, not a count
    // left from before.
    ded2Water.draw();
    EXPECT_EQ(ded2Water.lastDraws, 0);
    ded2Clouds.init();
    ded2Clouds.draw();
    EXPECT_EQ(ded2BillboardClouds.lastQuads, 0);
    gfx = saved;
}

// ---- cloud layer ----

TEST(CloudLayer, TheTextureFactorFollowsCloudLevelAndSkyDimming) {
    struct Row {
        int32_t cloudLevel, skyDim;
        uint32_t factor;
    };
    // Alpha is trunc((level - 255) x 2.5) + 50, not below 0: level 235 gives -50 + 50 = 0, and
    // level 100 would be far below and is held there. Grey is 256 - skyDim, at most 255: a dimming
    // of 96 gives 160, or 0xA0, and 255 gives 1. The same grey fills red, green and blue.
    const Row rows[] = {
        {255, 0, 0x32FFFFFFu},  // alpha 50, grey 256 held at 255
        {235, 0, 0x00FFFFFFu},  // drawn, invisible
        {250, 96, 0x26A0A0A0u}, // the demo's storm: alpha trunc(-12.5) + 50 = 38
        {100, 255, 0x00010101u},
        {0, 0, 0x00FFFFFFu},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ded2CloudLayerFactor(row.cloudLevel, row.skyDim), row.factor) << row.cloudLevel << " " << row.skyDim;
}

TEST(CloudLayer, RampIndicesStayInsideTheRampsAtEveryWeatherLevel) {
    struct Row {
        float level;
        int32_t w, g;
    };
    // Level 0 would read entry 256, one past the ramps: it takes the last entry.
    const Row rows[] = {{0.0f, 0, 255}, {1.0f, 1, 255}, {2.9f, 2, 254}, {128.0f, 128, 128},
                        {255.0f, 255, 1}, {-1.0f, 0, 255}, {300.0f, 255, 1}};
    for (const Row& row : rows) {
        // Starting values that no level can give, so an index left unwritten would fail the check.
        int32_t w = -9, g = -9;
        ded2CloudRampIndices(row.level, &w, &g);
        EXPECT_EQ(w, row.w) << row.level;
        EXPECT_EQ(g, row.g) << row.level;
    }
    // The ramps are filled before they are read, so the test does not depend on an earlier set-up.
    // Entry 255 is the last; its position is 255/256, so the A2 ramp ends just short of 0.7.
    ded2FillCloudRamps();
    EXPECT_FLOAT_EQ(ded2CloudRamps[ded2RampL1][0], 0.3f);
    EXPECT_FLOAT_EQ(ded2CloudRamps[ded2RampL2][128], 0.5f);
    EXPECT_FLOAT_EQ(ded2CloudRamps[ded2RampA2][255], 255.0f / 256.0f - 0.3f);
    EXPECT_FLOAT_EQ(ded2CloudRamps[ded2RampA1][64], 0.575f);
}

TEST(CloudLayer, TheTextureFollowsThePixelVersionAndTheOption) {
    struct Row {
        float version;
        bool noShader;
        const char* file;
    };
    // Pixel version 1.4 and up takes one texture, 1.1 to 1.3 another, and 1.0 the fallback. The
    // option wins over the version, so even a 2.0 device takes the fallback with it. The rows sit
    // on both sides of each limit.
    const Row rows[] = {{2.0f, false, "cloudsP.tga"}, {1.4f, false, "cloudsP.tga"}, {1.3f, false, "cloudsN.tga"},
                        {1.1f, false, "cloudsN.tga"}, {1.0f, false, "clouds_fb.tga"}, {2.0f, true, "clouds_fb.tga"},
                        {1.1f, true, "clouds_fb.tga"}};
    for (const Row& row : rows)
        EXPECT_STREQ(ded2CloudTextureName(row.version, row.noShader), row.file) << row.version << " " << row.noShader;
}

// ---- billboard clouds ----

class Billboards : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random field the same on every run, so the checks on its spread
        // and order give the same answer each time.
        crt::srand(7);
        ded2SkyDome.horizonColour = 0xFF406080;
        ded2SkyDome.fogColour = 0xFF80A0C0;
        ded2Settings::instance()->cloudShade = 0.0f;
        ded2Settings::instance()->cloudScale = 1.0f;
        ded2Light.cloudLevel = 200;
        ded2Camera.globalCellX = ded2Camera.globalCellZ = 0;
        ded2VegetationCamera = {};
        // The record is global, so clouds or a pending update from an earlier test would otherwise
        // carry over.
        field().reset();
        field().clouds.clear();
    }
    void TearDown() override {
        field().clouds.clear();
        field().needsFullUpdate = 0;
        ded2Settings::instance()->cloudShade = 0.0f;
        ded2Light.cloudLevel = 0;
    }
    // A shorthand for the global record, not a copy: changes made through it are seen by the whole
    // engine.
    static ded2BillboardCloudsRecord& field() { return ded2BillboardClouds; }
    // One cloud at `centre` with puffs at the given heights.
    static ded2BillboardCloud cloudAt(const zrVector& centre, std::initializer_list<float> heights) {
        // The puffs differ only in height and keep their default sizes. One height gives a cloud
        // of one puff, which makes cloud number and quad number the same.
        ded2BillboardCloud c;
        c.centre = centre;
        for (float y : heights) {
            ded2CloudPuff p;
            p.offset = zrVector(0, y, 0);
            c.puffs.push_back(p);
        }
        return c;
    }
};

TEST_F(Billboards, AFieldHoldsFiveHundredCloudsOfTenPuffsSpacedAtLeast400Apart) {
    // The spacing is a true distance in space with the limit itself allowed: 399 is too close, 400
    // is not, and (240, 320, 0) is exactly 400 away although no single axis reaches it.
    EXPECT_TRUE(ded2PuffsTooClose(zrVector(0, 0, 0), zrVector(399, 0, 0)));
    EXPECT_FALSE(ded2PuffsTooClose(zrVector(0, 0, 0), zrVector(400, 0, 0)));
    EXPECT_FALSE(ded2PuffsTooClose(zrVector(0, 0, 0), zrVector(240, 320, 0)));
    field().buildField();
    ASSERT_EQ(field().clouds.size(), 500u);
    EXPECT_EQ(field().needsFullUpdate, 1);
    std::set<int32_t> cells;
    for (const ded2BillboardCloud& c : field().clouds) {
        ASSERT_EQ(c.puffs.size(), 10u);
        EXPECT_EQ(c.centre.y, -1.0f) << "placed above the ground later";
        // The half unit allows for float rounding at a distance of 75,000.
        EXPECT_LE(std::hypot(c.centre.x, c.centre.z), 75000.0f + 0.5f);
        EXPECT_FALSE(c.fadingIn);
        for (size_t i = 0; i < c.puffs.size(); ++i) {
            const ded2CloudPuff& p = c.puffs[i];
            EXPECT_LE(std::max({std::abs(p.offset.x), std::abs(p.offset.y), std::abs(p.offset.z)}), 2000.0f);
            EXPECT_EQ(p.halfWidth, 1200.0f);
            EXPECT_EQ(p.halfHeight, 1000.0f);
            cells.insert(p.cell);
            // Compares each puff with those before it in the same cloud, which covers every pair
            // once. Puffs of different clouds may lie closer.
            for (size_t j = 0; j < i; ++j) EXPECT_FALSE(ded2PuffsTooClose(p.offset, c.puffs[j].offset));
        }
    }
    // 5,000 puffs share 16 cells, so a cell missing here points to a fault in how cells are drawn
    // rather than to chance.
    EXPECT_EQ(cells.size(), 16u) << "every atlas cell is drawn";
}

TEST_F(Billboards, EveryAtlasCellIsReachableAndEachShowsItsOwnSquare) {
    // Row and column of the 4 x 4 atlas; cell 5 is column 1, row 1 (the
    // plain cell / 4 would give 1.25, and under wrap addressing only the
    // four diagonal squares would ever show).
    std::set<std::pair<float, float>> squares;
    for (int32_t cell = 0; cell < 16; ++cell) {
        float su = -1, sv = -1;
        // su comes from the whole part of cell / 4 and sv from the remainder, each in quarters.
        // Cell 14 gives 3 and 2, so 0.75 and 0.5; unlike cell 5, it would expose the two being
        // swapped.
        ded2PuffAtlas(cell, &su, &sv);
        EXPECT_GE(su, 0.0f);
        EXPECT_LE(su, 0.75f);
        EXPECT_GE(sv, 0.0f);
        EXPECT_LE(sv, 0.75f);
        // The set keeps each pair once, so 16 entries mean that no two cells share a square.
        squares.insert({su, sv});
    }
    EXPECT_EQ(squares.size(), 16u);
    float su = 0, sv = 0;
    ded2PuffAtlas(5, &su, &sv);
    EXPECT_FLOAT_EQ(su, 0.25f);
    EXPECT_FLOAT_EQ(sv, 0.25f);
    ded2PuffAtlas(14, &su, &sv);
    EXPECT_FLOAT_EQ(su, 0.75f);
    EXPECT_FLOAT_EQ(sv, 0.5f);
}

TEST_F(Billboards, PuffColoursRunFromTheLitTopToTheShadedBaseByCloudShade) {
    // horizon 0x406080 x 2.5 / 255 (held at 1), fog 0x80A0C0 x 1.5 / 255 held at 1, times the shade.
    const float top[3] = {std::min(float(0x40) / 255.0f * 2.5f, 1.0f), std::min(float(0x60) / 255.0f * 2.5f, 1.0f), 1.0f};
    const float fogScaled[3] = {float(0x80) / 255.0f * 1.5f, float(0xA0) / 255.0f * 1.5f, 1.0f};
    struct Row {
        float shade, dim;
    };
    // Shades 2 and 1 dim the base to 0.4 and 0.6. Any other value here, 3 as well as 0, gives 0.8,
    // so more shade does not mean a darker base throughout.
    for (const Row& row : {Row{2.0f, 0.4f}, Row{1.0f, 0.6f}, Row{0.0f, 0.8f}, Row{3.0f, 0.8f}}) {
        SCOPED_TRACE(row.shade);
        ded2Settings::instance()->cloudShade = row.shade;
        field().clouds.clear();
        // Puffs at -500, 0 and 500 with a half height of 1,000 make the cloud reach from -1,500 to
        // 1,500, the range over which the colours are blended.
        field().clouds.push_back(cloudAt(zrVector(0, 0, 0), {-500.0f, 0.0f, 500.0f}));
        field().updateColours();
        const ded2BillboardCloud& c = field().clouds[0];
        EXPECT_FLOAT_EQ(c.extentMin, -1500.0f);
        EXPECT_FLOAT_EQ(c.extentMax, 1500.0f);
        // Packs three channels into 0xRRGGBB, cutting the fraction off instead of rounding. The
        // top byte stays 0, because fillVertices adds the alpha later.
        auto word = [](const float* v) {
            uint32_t w = 0;
            for (int i = 0; i < 3; ++i) w |= uint32_t(int(v[i] * 255.0f)) << (16 - 8 * i);
            return w;
        };
        float base[3];
        for (int i = 0; i < 3; ++i) base[i] = fogScaled[i] * row.dim;
        EXPECT_EQ(c.puffs[0].bottomColour[0], word(base)) << std::hex << c.puffs[0].bottomColour[0];
        EXPECT_EQ(c.puffs[0].bottomColour[1], c.puffs[0].bottomColour[0]);
        EXPECT_EQ(c.puffs[2].topColour[0], word(top)) << std::hex << c.puffs[2].topColour[0];
        EXPECT_EQ(c.puffs[2].topColour[1], c.puffs[2].topColour[0]);
        // The middle puff's top lies at 5/6 of the cloud's height.
        float mid[3];
        // The middle puff's top is at 1,000, so (1,000 + 1,500) / 3,000 = 5/6 of the lit colour
        // and 1/6 of the base colour.
        for (int i = 0; i < 3; ++i) mid[i] = top[i] * (2500.0f / 3000.0f) + base[i] * (500.0f / 3000.0f);
        EXPECT_EQ(c.puffs[1].topColour[0], word(mid));
    }
}

TEST_F(Billboards, ACloudScaleAboveOneBrightensToWhiteWithoutWrapping) {
    ded2SkyDome.horizonColour = 0xFFFFFFFF;
    ded2Settings::instance()->cloudScale = 1.8f;
    // The second puff's top is the top of the cloud and takes the pure lit colour. At 1.8 x 255 =
    // 459 a channel would spill into its neighbour if it were not held at 255.
    field().clouds.push_back(cloudAt(zrVector(0, 0, 0), {0.0f, 400.0f}));
    field().updateColours();
    EXPECT_EQ(field().clouds[0].puffs[1].topColour[0], 0x00FFFFFFu);
    // TearDown does not touch the scale, so it is put back here.
    ded2Settings::instance()->cloudScale = 1.0f;
}

TEST_F(Billboards, AFarCloudIsRecycledOppositeAndFadesInOverFourSeconds) {
    const zrVector eye(0, 0, 0);
    // One cloud a single unit past the limit and one exactly on it, at right angles to each other,
    // so the two cannot be confused once one has moved.
    ded2BillboardCloud far = cloudAt(zrVector(75001.0f, 0, 0), {0.0f});
    far.azimuth = 0.0f;
    ded2BillboardCloud edge = cloudAt(zrVector(0, 0, 75000.0f), {0.0f});
    edge.azimuth = 1.5707964f;
    field().clouds = {far, edge};
    // The remembered cell equals the camera's, so no shift of the origin mixes into the distances.
    ded2VegetationCamera.globalCellX = ded2Camera.globalCellX;
    ded2VegetationCamera.globalCellZ = ded2Camera.globalCellZ;
    field().updateFull(eye);
    // Found by its flag and not by its index, because a full update also sorts the clouds.
    const auto recycled = std::find_if(field().clouds.begin(), field().clouds.end(),
                                       [](const ded2BillboardCloud& c) { return c.fadingIn != 0; });
    ASSERT_NE(recycled, field().clouds.end());
    EXPECT_EQ(std::count_if(field().clouds.begin(), field().clouds.end(),
                            [](const ded2BillboardCloud& c) { return c.fadingIn != 0; }),
              1)
        << "75,000 exactly stays";
    // Half a turn from the old azimuth: 0 becomes pi, so x must no longer be positive.
    EXPECT_FLOAT_EQ(recycled->azimuth, 3.1415927f);
    EXPECT_LE(recycled->centre.x, 0.0f) << "moved to the opposite side";
    EXPECT_LE(std::hypot(recycled->centre.x, recycled->centre.z), 75000.0f + 0.5f);
    // The distance still belongs to the old place, so a check that compares it with the new centre
    // would fail in this frame.
    EXPECT_FLOAT_EQ(recycled->distance, 75001.0f) << "keeps the distance measured before";
    EXPECT_EQ(recycled->fade, 0.0f);

    std::vector<ded2PuffVertex> v(4 * 2);
    ded2Light.cloudLevel = 200;
    ASSERT_EQ(field().fillVertices(v.data(), 2, zrVector(1, 0, 0), zrVector(0, 1, 0)), 2);
    // Each cloud has a single puff, so cloud k owns quad k, whose four vertices begin at 4 x k.
    const size_t k = size_t(recycled - field().clouds.begin());
    EXPECT_EQ(v[4 * k].colour >> 24, 0u) << "from zero opacity";
    // Each second adds a quarter to the fade, and the flag stays on until the fade is full.
    for (float expected : {0.25f, 0.5f, 0.75f}) {
        field().finishFrame(1.0f);
        EXPECT_FLOAT_EQ(recycled->fade, expected);
        EXPECT_TRUE(recycled->fadingIn);
    }
    field().fillVertices(v.data(), 2, zrVector(1, 0, 0), zrVector(0, 1, 0));
    EXPECT_EQ(v[4 * k].colour >> 24, 150u) << "trunc(0.75 x 200)";
    // 0.75 + 1.5 / 4 = 1.125 is held at 1, and reaching 1 is what ends the fade.
    field().finishFrame(1.5f);
    EXPECT_FLOAT_EQ(recycled->fade, 1.0f);
    EXPECT_FALSE(recycled->fadingIn);
}

TEST_F(Billboards, QuadsFaceTheCameraWithTheirCellsAndTheCloudLevelAsAlpha) {
    // Centre and offset add up to (110, 6,020, -20). With the axes (1, 0, 0) and (0, 1, 0) the
    // corners then lie 1,200 to either side and 1,000 above and below.
    ded2BillboardCloud c = cloudAt(zrVector(100, 6000, -50), {0.0f});
    c.puffs[0].offset = zrVector(10, 20, 30);
    c.puffs[0].cell = 5;
    c.puffs[0].topColour[0] = 0x112233;
    c.puffs[0].topColour[1] = 0x445566;
    c.puffs[0].bottomColour[0] = 0x778899;
    c.puffs[0].bottomColour[1] = 0xAABBCC;
    field().clouds = {c};
    // Level 0 is included to show that the quad is still written, with alpha 0, and is not
    // skipped.
    for (uint8_t level : {uint8_t(0), uint8_t(200)}) {
        ded2Light.cloudLevel = level;
        std::vector<ded2PuffVertex> v(4);
        ASSERT_EQ(field().fillVertices(v.data(), 1, zrVector(1, 0, 0), zrVector(0, 1, 0)), 1);
        // The corners go bottom left, bottom right, top right, top left. Bottom colour 0 is on the
        // left but top colour 0 on the right, since the colours follow the walk round the quad.
        // Cell 5 covers 0.25 to 0.5 in both directions; u grows with height and v with width.
        const ded2PuffVertex expected[4] = {
            {110 - 1200, 6020 - 1000, -20, 0x778899u | uint32_t(level) << 24, 0.25f, 0.25f},
            {110 + 1200, 6020 - 1000, -20, 0xAABBCCu | uint32_t(level) << 24, 0.25f, 0.5f},
            {110 + 1200, 6020 + 1000, -20, 0x112233u | uint32_t(level) << 24, 0.5f, 0.5f},
            {110 - 1200, 6020 + 1000, -20, 0x445566u | uint32_t(level) << 24, 0.5f, 0.25f},
        };
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(v[size_t(i)].x, expected[i].x);
            EXPECT_FLOAT_EQ(v[size_t(i)].y, expected[i].y);
            EXPECT_FLOAT_EQ(v[size_t(i)].z, expected[i].z);
            EXPECT_EQ(v[size_t(i)].colour, expected[i].colour) << "level " << int(level);
            EXPECT_FLOAT_EQ(v[size_t(i)].u, expected[i].u);
            EXPECT_FLOAT_EQ(v[size_t(i)].v, expected[i].v);
        }
    }
    std::vector<uint16_t> indices(12);
    ded2PuffIndices(2, indices.data());
    // Two triangles a quad sharing the edge from corner 0 to corner 2; the next quad repeats the
    // pattern with 4 added.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
}

TEST_F(Billboards, TheCloudOrderSettlesFarthestFirstOverFramesOfOneExchangePass) {
    field().buildField();
    // Replaces the height of -1 that marks a cloud not yet placed, so only the ordering is at work
    // here.
    for (ded2BillboardCloud& c : field().clouds) c.centre.y = 5000.0f;  // placed
    const zrVector eye(0, 0, 0);
    // Strictly greater is the right comparison for farthest first; clouds at equal distance count
    // as sorted in either order.
    auto sorted = [&] {
        return std::is_sorted(field().clouds.begin(), field().clouds.end(),
                              [](const ded2BillboardCloud& a, const ded2BillboardCloud& b) {
                                  return a.distance > b.distance;
                              });
    };
    field().updateOrder(eye);
    EXPECT_FALSE(sorted()) << "one pass does not sort a random field";
    int frames = 1;
    // The limit of 600 only ends the loop if the order never settles; the check on 500 below is
    // the real one. The eye stays still, so the distances do not change between passes.
    while (!sorted() && frames < 600) {
        field().updateOrder(eye);
        ++frames;
    }
    EXPECT_TRUE(sorted());
    // Each pass of neighbour exchanges brings at least one more cloud to its final place, so 500
    // clouds need at most 499 passes.
    EXPECT_LE(frames, 500) << "a pass a frame settles within one frame per cloud";
    // A full update sorts at once, clouds and each cloud's puffs.
    field().buildField();
    // The full update measures, places and sorts in a single call, where updateOrder needs many.
    // The puffs inside each cloud must come out farthest first as well.
    field().updateFull(eye);
    EXPECT_TRUE(sorted());
    for (const ded2BillboardCloud& c : field().clouds)
        EXPECT_TRUE(std::is_sorted(c.puffs.begin(), c.puffs.end(), ded2PuffFartherFirst));
}

TEST_F(Billboards, CloudsFollowTheTerrainOriginWhenTheCameraChangesCell) {
    struct Row {
        int32_t dx, dz;
        float moveX, moveZ;
        bool fresh = false;  // a new field waits for its full update too
    };
    // One cell is 800 units. When the camera moves a cell along x the clouds shift back by 800,
    // but along z they shift forward, because drawn z runs against the world's. The rows cover
    // both signs, a diagonal move, no move, and a new field with and without a move.
    const Row rows[] = {{1, 0, -800.0f, 0.0f}, {-1, 0, 800.0f, 0.0f}, {0, 1, 0.0f, 800.0f}, {0, -1, 0.0f, -800.0f},
                        {1, 1, -800.0f, 800.0f}, {0, 0, 0.0f, 0.0f},   {1, 0, -800.0f, 0.0f, true},
                        {0, 0, 0.0f, 0.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << "," << row.dz << (row.fresh ? " fresh" : ""));
        field().clouds = {cloudAt(zrVector(1000, 5000, 2000), {0.0f})};
        // A new field combined with a cell change must still lead to one full update, not two.
        field().needsFullUpdate = row.fresh;
        ded2VegetationCamera.globalCellX = 300;
        ded2VegetationCamera.globalCellZ = 400;
        ded2Camera.globalCellX = 300 + row.dx;
        ded2Camera.globalCellZ = 400 + row.dz;
        // The counter keeps running from row to row, so only its growth is checked.
        const int before = field().fullUpdates;
        field().update(zrVector(0, 0, 0));
        EXPECT_EQ(field().fullUpdates - before, row.dx || row.dz || row.fresh ? 1 : 0)
            << "one full update, on a cell change or a new field only";
        EXPECT_EQ(field().needsFullUpdate, 0);
        EXPECT_FLOAT_EQ(field().clouds[0].centre.x, 1000.0f + row.moveX);
        EXPECT_FLOAT_EQ(field().clouds[0].centre.z, 2000.0f + row.moveZ);
        // No time passes, so the fade is left alone; what matters is that the end of the frame
        // stores the camera's cell. Otherwise the next update would see the same cell change again
        // and shift the clouds twice.
        field().finishFrame(0.0f);
        EXPECT_EQ(ded2VegetationCamera.globalCellX, ded2Camera.globalCellX) << "remembered while the trees are off";
        EXPECT_EQ(ded2VegetationCamera.globalCellZ, ded2Camera.globalCellZ);
    }
    // The camera is global too, so its cell goes back to 0.
    ded2Camera.globalCellX = ded2Camera.globalCellZ = 0;
}

}  // namespace
