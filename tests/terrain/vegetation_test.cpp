// Grass, trees and flocks on a made-up window (one ground type and height
// everywhere unless a test says otherwise) on the console renderer: where
// tufts, trees and members stand, how they follow the camera, what the
// flocks steer by, and the constants the programs receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

// The console renderer with one light whose switching it remembers.
class LightGfx : public GfxCon {
public:
    // A fixed handle that enableLight can tell from other lights.
    int createLight() override { return 3; }
    // Counts every call for light 3, on or off, even one that does not change its state.
    void enableLight(int light, bool on) override {
        if (light == 3) lightOn = on, ++lightSwitches;
    }
    bool lightOn = false;
    int lightSwitches = 0;
};

// Puts the terrain's globals into one known state before each test and clears them after it. Tests
// change the ground, the camera or the sets and then call the terrain functions directly, so no
// planet is loaded.
class Vegetation : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &console;
        // A fixed seed makes the random places and picks the same in every run.
        crt::srand(150);
        ded2CurrentType = nullptr;
        ded2NearGridReady = 0;
        // The tree tests set this one cell to choose the shade.
        ded2NearGrid.cells[1][1].shade = 0;
        ground(2, 10.0f);
        ded2Camera = {};
        ded2Camera.cellX = ded2Camera.cellZ = 100;
        ded2Camera.globalCellX = ded2Camera.globalCellZ = 100;
        ded2Camera.cellFracX = ded2Camera.cellFracZ = 400.0f;
        ded2Camera.groundHeight = 10.0f;
        ded2Camera.height = 12.0f;
        // The remembered camera equals the present one, so the first pass sees no move unless a
        // test makes one.
        ded2VegetationCamera = {100, 100, 400.0f, 400.0f};
        ded2VegetationReplace = 0;
        std::fill(std::begin(ded2NearCells), std::end(ded2NearCells), -1);
        ded2TreeObstacleCount = ded2FlockObstacleCount = 0;
        // Eight trees in two groups of four; set A grows group 0 on type 2,
        // set B group 1 on type 3 and 4.
        for (int i = 0; i < 8; ++i) {
            trees[i].index = i;
            trees[i].cell = i % 4;
            trees[i].size = 30.0f;
            trees[i].next = i < 7 ? &trees[i + 1] : nullptr;
        }
        setA.texture[0] = 2;
        setA.textureCount = 1;
        setA.treeCount = 4;
        setB.texture[0] = 3;
        setB.texture[1] = 4;
        setB.textureCount = 2;
        setB.treeCount = 4;
        // Trees 0 to 3 go to set A and 4 to 7 to set B, so the index of a picked kind tells which
        // set it came from.
        for (int i = 0; i < 4; ++i) setA.trees[i] = &trees[i], setB.trees[i] = &trees[4 + i];
        setA.next = &setB;
        ded2Light.treeSets = &setA;
        ded2Light.flockSets = nullptr;
        ded2Light.skyColour = 0xFF8090A0;
        ded2TreeList = &trees[0];
        ded2GrassOn = ded2TreesOn = ded2FlocksOn = 1;
    }
    void TearDown() override {
        ded2ReleaseTrees();
        ded2ReleaseGrassTexture();
        // These lists and sets point at members of the fixture, which die with it, so the globals
        // must let go of them here.
        ded2TreeList = nullptr;
        ded2FlockList = nullptr;
        ded2Light.treeSets = nullptr;
        ded2Light.flockSets = nullptr;
        ded2GrassOn = ded2TreesOn = ded2FlocksOn = 0;
        ded2Engine.patchPool = savedPool;
        std::fill(std::begin(ded2NearCells), std::end(ded2NearCells), -1);
        std::memset(ded2Cells, 0, sizeof ded2Cells);
        ded2Camera = {};
        ded2VegetationCamera = {};
        ded2VegetationReplace = 0;
        // Last, so the releases above still run on the console renderer.
        gfx = saved;
    }
    // Every window cell of type `layer` at `height`.
    static void ground(uint8_t layer, float height) {
        for (auto& column : ded2Cells)
            for (ded2Cell& c : column) {
                c.layer = layer;
                c.height = height;
            }
    }
    // visible is 0 or 1, so the sum is the count.
    static int visibleTufts() {
        int n = 0;
        for (const ded2GrassTuft& t : ded2Grass.tufts) n += t.visible;
        return n;
    }

    LightGfx console;
    Gfx* saved = nullptr;
    // Taken when the fixture is built, before patchesOf() can put its own pool in place.
    ded2PatchPool* savedPool = ded2Engine.patchPool;
    ded2Tree trees[8];
    ded2TreeSet setA, setB;
};

// ---- grass ----

TEST_F(Vegetation, GrassGrowsByGroundTypeAndOnTheSeaFloorOnlyDeepEnough) {
    ded2InitGrass(1000, 1000);
    // Types 1 and 32 pick among quads 0 to 3, while 33, 64 and 128 grow nothing. Type 0 picks
    // among quads 12 to 15, and only where the ground is low enough: -3.9 grows, -3.7 and 5 do
    // not.
    struct Row {
        uint8_t type;
        float ground;
        bool visible;
        int firstQuad, lastQuad;
    } rows[] = {
        {1, 10.0f, true, 0, 3},    {32, 10.0f, true, 0, 3},   {33, 10.0f, false, 0, 0},
        {64, 10.0f, false, 0, 0},  {0, -3.9f, true, 12, 15},  {0, -3.7f, false, 0, 0},
        {0, 5.0f, false, 0, 0},    {128, -20.0f, false, 0, 0},
    };
    for (const Row& row : rows) {
        ground(row.type, row.ground);
        std::set<int> quads;
        // With 200 tufts to four quads, the lowest and the highest quad of the range both turn up.
        for (int i = 0; i < 200; ++i) {
            ded2GrassTuft& t = ded2Grass.tufts[i];
            t.replace = 1;
            ded2PlaceGrassTuft(t, 0);
            // The request is cleared even where nothing grows, so a hidden tuft is not placed
            // again in each frame.
            EXPECT_EQ(t.replace, 0);
            // The root is 0.2 below the ground, which hides the lower edge on slopes: ground at 10
            // gives 9.8. Hidden tufts get their height too.
            EXPECT_FLOAT_EQ(t.y, row.ground - 0.2f);
            EXPECT_EQ(t.visible, row.visible ? 1 : 0) << int(row.type) << " at " << row.ground;
            if (t.visible) quads.insert(int(t.quad - ded2Grass.quads));
        }
        if (row.visible) {
            EXPECT_EQ(*quads.begin(), row.firstQuad) << int(row.type);
            EXPECT_EQ(*quads.rbegin(), row.lastQuad) << int(row.type);
        }
    }
    // With the switch off nothing is placed.
    ded2GrassOn = 0;
    ded2GrassTuft& t = ded2Grass.tufts[0];
    // A mark that placement could not produce, as the ground is still at -20 from the last row.
    t.y = 77.0f;
    ded2PlaceGrassTuft(t, 0);
    EXPECT_EQ(t.y, 77.0f);
}

TEST_F(Vegetation, GrassDrawsUpTo30AboveTheGroundAndStillMovesTheTuftsAbove) {
    ded2InitGrass(1000, 1000);
    for (float above : {30.0f, 30.01f}) {
        SCOPED_TRACE(above);
        ded2Camera.height = 10.0f + above;
        ded2VegetationCamera = {99, 100, 400.0f, 400.0f};  // the camera crossed one cell in x
        ded2GrassTuft& t = ded2Grass.tufts[5];
        // With the camera at 400 this is 1231. Crossing one cell takes off 800 and leaves 431,
        // which is 31 from the camera and past the half side of 30, so the tuft wraps by 60 to
        // 371.
        t.x = ded2Camera.cellFracX + 800.0f + 31.0f;  // past the square's edge once shifted
        // Cleared, so that only the wrap can cause the new placement.
        t.replace = 0;
        const float phase = ded2Grass.windPhase;
        ded2DrawGrass();
        EXPECT_NEAR(t.x, ded2Camera.cellFracX - 29.0f, 1e-3f) << "shifted a cell, then 60 back";
        EXPECT_EQ(t.replace, 0) << "and placed again";
        EXPECT_FLOAT_EQ(t.y, 9.8f);
        const bool drew = above <= 30.0f;
        EXPECT_EQ(ded2Grass.windPhase != phase, drew) << "the draw step sets the constants";
        // At 30.01 above the ground the pass ends before it remembers the cell, so that value
        // stays at 99.
        EXPECT_EQ(ded2VegetationCamera.globalCellX, drew ? 100 : 99) << "the cell is remembered by a draw";
    }
}

TEST_F(Vegetation, ACameraJumpPlacesEveryTuftAgainInTheFirstGrassFrame) {
    ded2InitGrass(1000, 1000);
    ded2DrawGrass();
    // The height of -99 marks a tuft that was not placed since.
    for (ded2GrassTuft& t : ded2Grass.tufts) t.y = -99.0f, t.replace = 0;
    ded2DrawGrass();
    EXPECT_EQ(ded2Grass.tufts[0].y, -99.0f) << "nothing moved, nothing placed";
    // Two separate causes: the flag alone with the camera still in cell 100, then a jump of 40
    // cells without the flag. Either must place every tuft.
    for (const auto& [flag, cellX] : {std::pair{1, 100}, std::pair{0, 140}}) {
        for (ded2GrassTuft& t : ded2Grass.tufts) t.y = -99.0f;
        ded2VegetationReplace = uint8_t(flag);
        ded2Camera.globalCellX = cellX;
        ded2DrawGrass();
        EXPECT_EQ(ded2VegetationReplace, 0);
        for (const ded2GrassTuft& t : ded2Grass.tufts) ASSERT_FLOAT_EQ(t.y, 9.8f) << flag << " " << cellX;
    }
}

TEST_F(Vegetation, OnlyVisibleTuftsAreWrittenAndTheyAreWrittenTogether) {
    ded2InitGrass(1000, 1000);
    // Stripes of land and rock across x: the rock's tufts are hidden.
    for (int x = 0; x < 256; ++x)
        for (ded2Cell& c : ded2Cells[x]) c.layer = x % 2 ? 2 : 40;
    // Cell 100 is even and so rock, cell 101 is land. From the end of cell 100 the square reaches
    // from 770 to 830, and only tufts at 800 or beyond can be visible.
    ded2Camera.cellFracX = 800.0f;  // the square straddles the line between a rock and a land cell
    ded2VegetationReplace = 1;
    ded2DrawGrass();
    const int visible = visibleTufts();
    // At least 500 tufts on either side, so the test cannot pass with all or none of them hidden.
    ASSERT_GT(visible, 500);
    ASSERT_LT(visible, ded2GrassTuftCount - 500);
    EXPECT_EQ(ded2Grass.triangles, 2 * visible);
    // A hidden tuft may leave no gap among the first triangles * 3 vertices. x is the place of the
    // tuft itself, the same for its six vertices; the corner offsets are kept apart.
    for (int v = 0; v < ded2Grass.triangles * 3; ++v) {
        const ded2VegetationVertex& x = ded2Grass.vertices[v];
        ASSERT_GE(x.x, 800.0f) << "a rock tuft's corner among the drawn ones, vertex " << v;
        ASSERT_EQ(x.colour, 0xFFFF0000u);
    }
    const ded2VegetationVertex* first = ded2Grass.vertices;
    // The second vertex is the top right corner, half a width from the middle, so twice its
    // cornerX is the size. The two triangles run top left, top right, bottom right and top left,
    // bottom right, bottom left, and stand on y = 0.
    const float s = first[1].cornerX * 2.0f;
    const float cornerX[6] = {-s / 2, s / 2, s / 2, -s / 2, s / 2, -s / 2}, cornerY[6] = {s, s, 0, s, 0, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(first[k].cornerX, cornerX[k]);
        EXPECT_FLOAT_EQ(first[k].cornerY, cornerY[k]);
    }
}

// The program's sway: the wrapped angle and the sine series of the
// constants give the sine over many turns of the wind.
TEST_F(Vegetation, GrassConstantsFadeAtDepth10To20AndTheirSineSeriesIsASine) {
    ded2InitGrass(1000, 1000);
    // The call moves the phase on by a tenth of its argument: 90 + 0.1 / 10 = 90.01.
    ded2Grass.windPhase = 90.0f;
    ded2SetGrassShaderConstants(0.1f);
    const float (&c)[14][4] = ded2Grass.constants;
    EXPECT_FLOAT_EQ(ded2Grass.windPhase, 90.01f);
    // The same sum the constants are made for: full strength up to depth 10, then 0.1 less for
    // each unit, so 15 gives 0.5 and 20 gives 0. The clamp holds nearer depths at 1.
    for (const auto& [depth, alpha] : {std::pair{5.0f, 1.0f}, std::pair{10.0f, 1.0f}, std::pair{15.0f, 0.5f},
                                       std::pair{20.0f, 0.0f}})
        EXPECT_NEAR(std::clamp(c[4][3] - (depth * c[4][0] - c[4][1]), 0.0f, 1.0f), alpha, 1e-5f) << depth;
    // About six turns each way, in steps that do not fall on the same angles in each turn.
    for (float a0 = -40.0f; a0 < 40.0f; a0 += 0.37f) {
        // Shifts the angle by half a turn, keeps the fraction of a turn and shifts it back, which
        // leaves an angle between -pi and pi. For example 7 becomes about 0.717. The series below
        // is good only in that range.
        float a = (a0 + c[13][0]) * c[13][1];
        a = (a - std::floor(a)) * c[13][2] - c[13][0];
        const float a2 = a * a;
        // Odd powers of a up to the seventh, nested in a2 so that each step is one multiplication
        // and one addition.
        const float s = a * (c[10][0] + a2 * (c[10][1] + a2 * (c[10][2] + a2 * c[10][3])));
        // Four terms: near +-pi the series is 0.08 short.
        ASSERT_NEAR(s, std::sin(a0), 0.08f) << a0;
    }
    EXPECT_FLOAT_EQ(c[12][0], 3.0f * 90.01f);
    EXPECT_FLOAT_EQ(c[9][0], std::sin(90.01f) / 10.0f);
}

// The turn of the constants lays a billboard's width across the view for
// every direction of the camera.
TEST_F(Vegetation, TheTurnFacesABillboardToTheCamera) {
    for (float degrees = 0.0f; degrees < 360.0f; degrees += 15.0f) {
        const float r = degrees * std::numbers::pi_v<float> / 180.0f;
        const zrVector f(std::cos(r), -0.2f, std::sin(r));
        zrVector z = f;
        z.normalize();
        // The view's right axis, level because up has no x or z part. Together with y and z it
        // fills the columns of the matrix below, with no translation.
        const zrVector x(z.z, 0.0f, -z.x);  // up x forward
        const zrVector y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
        zrMatrix view;
        const float rows[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, 0, 0, 0, 1};
        std::memcpy(view.m, rows, sizeof rows);
        const float t = ded2VegetationTurn(view);
        // The corner (1, 0, 0) through the rows c6, c8 of the turn.
        const zrVector across(std::cos(t), 0.0f, std::sin(t));
        // The width is square to the view when its level part has no share along f. At 0 degrees f
        // points along x, so the width must lie along z.
        EXPECT_NEAR(across.x * f.x + across.z * f.z, 0.0f, 1e-4f) << degrees;
    }
}

// ---- trees ----

TEST_F(Vegetation, TreesStandByTheClimatesSetsAndTheCover) {
    ded2InitTrees(1000, 1000);
    // Type 2 takes set A, types 3 and 4 take set B. A shade of 245 still lets a tree stand and 246
    // hides it. On types 1 and 5, which no set names, the tree is hidden but keeps asking to be
    // placed; type 33 and too much shade hide it and clear the request.
    struct Row {
        uint8_t type;
        float ground;
        int32_t shade;
        bool visible;
        bool replace;
        int firstKind, lastKind;
    } rows[] = {
        {2, 10.0f, 0, true, false, 0, 3},    {3, 10.0f, 0, true, false, 4, 7},
        {4, 10.0f, 245, true, false, 4, 7},  {4, 10.0f, 246, false, false, 0, 0},
        {5, 10.0f, 0, false, true, 0, 0},    {33, 10.0f, 0, false, false, 0, 0},
        {1, 10.0f, 0, false, true, 0, 0},
    };
    for (const Row& row : rows) {
        ground(row.type, row.ground);
        ded2NearGrid.cells[1][1].shade = row.shade;
        std::set<int> kinds;
        for (int i = 0; i < 300; ++i) {
            ded2TreeInstance& t = ded2Trees.instances[i];
            // A fresh instance has no ground type from an earlier row, so its kind is picked anew.
            t = ded2TreeInstance{};
            // Goes through all four variants, so every kind of the group must turn up.
            t.variant = i % 4;
            ded2PlaceTree(t, 0);
            // Trees stand 1 below the ground, visible or not: ground at 10 gives 9.
            EXPECT_FLOAT_EQ(t.y, row.ground - 1.0f);
            ASSERT_EQ(t.visible, row.visible ? 1 : 0) << int(row.type) << " shade " << row.shade;
            ASSERT_EQ(t.replace, row.replace ? 1 : 0) << int(row.type);
            if (t.visible) kinds.insert(int(t.kind - ded2Trees.kinds));
        }
        if (row.visible) {
            EXPECT_EQ(*kinds.begin(), row.firstKind);
            EXPECT_EQ(*kinds.rbegin(), row.lastKind);
        }
    }
    ded2NearGrid.cells[1][1].shade = 0;
}

TEST_F(Vegetation, ATreeIsPickedAgainOnlyWhenItsGroundTypeChanges) {
    ded2InitTrees(1000, 1000);
    ded2TreeInstance t;
    // Variant 2 is kind 2 in the first group and kind 4 + 2 = 6 in the second, which the
    // expectations below follow.
    t.variant = 2;
    ground(2, 10.0f);
    ded2PlaceTree(t, 0);
    const ded2TreeKind* first = t.kind;
    ASSERT_EQ(first, &ded2Trees.kinds[2]);
    // The same type keeps the tree, whatever the generator would pick.
    for (int i = 0; i < 20; ++i) {
        ded2PlaceTree(t, 0);
        ASSERT_EQ(t.kind, first);
    }
    ground(3, 10.0f);
    ded2PlaceTree(t, 0);
    EXPECT_EQ(t.kind, &ded2Trees.kinds[6]);
    EXPECT_EQ(t.groundType, 3);
    // A type of the same set keeps nothing of the old pick but the set's group.
    ground(4, 10.0f);
    ded2PlaceTree(t, 0);
    EXPECT_EQ(t.groundType, 4);
    EXPECT_EQ(t.kind, &ded2Trees.kinds[6]);
}

// A list that ends inside a group of four: the pick stays on the list.
TEST_F(Vegetation, TheKindIndexIsHeldBelowTheKindCount) {
    // The index goes down to a multiple of four, the variant is added and the result is held at
    // count - 1. So 5 with variant 1 of 8 gives 4 + 1 = 5, while 4 with variant 3 of 6 gives 7 and
    // is held at 5.
    struct Row {
        int32_t index, variant, count, kind;
    } rows[] = {{0, 3, 8, 3}, {5, 1, 8, 5}, {4, 3, 6, 5}, {5, 2, 6, 5}, {4, 0, 6, 4}, {9, 0, 10, 8}, {0, 2, 1, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(ded2TreeKindIndex(r.index, r.variant, r.count), r.kind) << r.index << " " << r.variant << " " << r.count;
    // Through the placement: six trees, set B picks trees 4 and 5 only.
    trees[5].next = nullptr;
    // The list and the set are cut before ded2InitTrees, which makes the kinds from the list.
    setB.treeCount = 2;
    ded2InitTrees(1000, 1000);
    ASSERT_EQ(ded2Trees.kindCount, 6);
    ground(3, 10.0f);
    for (int i = 0; i < 200; ++i) {
        ded2TreeInstance& t = ded2Trees.instances[i];
        t = ded2TreeInstance{};
        // Would be kind 7 in the second group, but only six exist, so each tree gets kind 5.
        t.variant = 3;
        ded2PlaceTree(t, 0);
        ASSERT_EQ(t.kind, &ded2Trees.kinds[5]);
    }
}

TEST_F(Vegetation, TreesRebuildWhenDueListNearObstaclesAndWriteFarthestFirst) {
    ded2InitTrees(1000, 1000);
    // Land with a band of rock (no tree) through the trees' square.
    for (ded2Cell& c : ded2Cells[101]) c.layer = 40;
    // The camera has not moved, so the flag asks for the rebuild. The square reaches from -100 to
    // 900 in x, and its part beyond 800 falls on the rock.
    ded2VegetationReplace = 1;
    // Six vertices for each instance, enough even if all trees are visible.
    std::vector<ded2VegetationVertex> out(size_t(ded2TreeInstanceCount) * 6);
    ASSERT_TRUE(ded2TreesRebuildDue());
    ded2RebuildTrees(out.data());
    EXPECT_EQ(ded2Trees.rebuilds, 1);
    // If it stayed set, the steps at the end would be due without any move.
    ded2VegetationReplace = 0;  // the grass pass clears it
    int visible = 0;
    for (const ded2TreeInstance& t : ded2Trees.instances) {
        visible += t.visible;
        // The square has a half side of 500 around the camera at 400.
        EXPECT_LE(std::fabs(t.x - 400.0f), 500.0f);
        EXPECT_LE(std::fabs(t.z - 400.0f), 500.0f);
    }
    ASSERT_GT(visible, 100);
    EXPECT_EQ(ded2Trees.triangles, 2 * visible);
    // Strictly from the farthest to the nearest.
    for (int i = 1; i < visible; ++i) {
        // order holds indices into instances; the instances themselves stay where they are.
        const ded2TreeInstance& a = ded2Trees.instances[ded2Trees.order[i - 1]];
        const ded2TreeInstance& b = ded2Trees.instances[ded2Trees.order[i]];
        ASSERT_GE(std::hypot(a.x - 400.0f, a.z - 400.0f), std::hypot(b.x - 400.0f, b.z - 400.0f)) << i;
        // The tree at place i of the order owns the six vertices from i * 6 on, with z turned to
        // the view's direction.
        ASSERT_FLOAT_EQ(out[size_t(i) * 6].x, b.x);
        ASSERT_FLOAT_EQ(out[size_t(i) * 6].z, -b.z);
    }
    // The obstacles: the visible trees within 100, and only those.
    int near = 0;
    // Counted here independently of the rebuild, with the same strict limit of 100.
    for (const ded2TreeInstance& t : ded2Trees.instances) near += t.visible && std::hypot(t.x - 400.0f, t.z - 400.0f) < 100.0f;
    EXPECT_EQ(ded2TreeObstacleCount, near);
    for (int i = 0; i < ded2TreeObstacleCount; ++i)
        EXPECT_LT(std::hypot(ded2TreeObstacles[i].x - 400.0, ded2TreeObstacles[i].z - 400.0), 100.0);

    // Due again only after a move of more than 25, another cell or a jump.
    struct Step {
        float dx;
        int cells;
        bool due;
    } steps[] = {{25.0f, 0, false}, {0.5f, 0, true}, {0.0f, 1, true}};
    for (const Step& s : steps) {
        // The steps add up. After 25 nothing is due, and 0.5 more makes 25.5 since the last
        // rebuild. That rebuild sets the reference anew, so the last step is due by its cell
        // alone.
        ded2Camera.cellFracX += s.dx;
        ded2Camera.globalCellX += s.cells;
        EXPECT_EQ(ded2TreesRebuildDue(), s.due) << s.dx << " " << s.cells;
        if (s.due) ded2RebuildTrees(out.data());
    }
}

TEST_F(Vegetation, TreesAboveTheirReachStillMoveAndPlaceButWriteNothing) {
    ded2InitTrees(1000, 1000);
    std::vector<ded2VegetationVertex> out(size_t(ded2TreeInstanceCount) * 6);
    for (const auto& [above, drawn] : {std::pair{1000.0f, true}, std::pair{1000.5f, false}}) {
        ded2Camera.height = ded2Camera.groundHeight + above;
        // Far more than the 25 that make a rebuild due, so both heights get one.
        ded2Camera.cellFracX += 600.0f;  // every tree on the far side wraps
        ded2TreeInstance& t = ded2Trees.instances[0];
        // One unit past the half side of 500, so the tree must wrap by 1000 to 499 on the other
        // side.
        t.x = ded2Camera.cellFracX - 501.0f;
        t.y = -50.0f;
        ASSERT_TRUE(ded2TreesRebuildDue());
        ded2RebuildTrees(out.data());
        EXPECT_FLOAT_EQ(t.x, ded2Camera.cellFracX + 499.0f);
        EXPECT_FLOAT_EQ(t.y, 9.0f) << "placed again";
        EXPECT_EQ(ded2Trees.triangles > 0, drawn) << above;
        // The position is remembered even when nothing is written; otherwise each frame high up
        // would find the rebuild due again.
        EXPECT_FLOAT_EQ(ded2VegetationCamera.cellFracX, ded2Camera.cellFracX);
    }
    // An empty buffer asks a rebuild only once the eye is low enough to
    // fill it, not on every frame spent high above the trees.
    ded2Trees.buffer = 1;
    for (const auto& [above, due] : {std::pair{1000.5f, false}, std::pair{1000.0f, true}}) {
        ded2Camera.height = ded2Camera.groundHeight + above;
        ded2Trees.bufferFilled = 0;
        EXPECT_EQ(ded2TreesRebuildDue(), due) << above;
    }
    // No such buffer was created, so the handle goes back to 0 before TearDown releases the trees.
    ded2Trees.buffer = 0;
}

// ---- flocks ----

class Flocks : public Vegetation {
protected:
    // The base goes first, because it sets flockSets to null and puts in the console renderer.
    void SetUp() override {
        Vegetation::SetUp();
        std::strcpy(birds.model, "NOSUCHBIRD");
        birds.kind = 1;
        birds.f1 = 250;
        birds.f2 = 450;
        birds.f3 = 1.0f;
        birds.i2 = 8;
        birds.i4 = 300;
        birds.i5 = 40;
        flockSet.flocks[0] = &birds;
        flockSet.flockCount = 1;
        ded2Light.flockSets = &flockSet;
        // A clock that stands still, so no time passes between two passes.
        ded2FlockClock = [] { return uint32_t(5000); };
        ded2InitTrees(1000, 1000);
        ded2InitFlocks(1000, 1000);
        // Tests that move members directly need a flock on each of them, and ded2InitFlocks must
        // run before this.
        for (ded2FlockMember& m : ded2Flocks.members) m.flock = &birds;
        // The same cell as the camera, so the first pass sees no crossing.
        ded2Flocks.globalCellX = ded2Flocks.globalCellZ = 100;
    }
    void TearDown() override {
        // The pass loads models into these flocks, so they are freed here, before the base gives
        // the old renderer back. Deleting a null one does nothing.
        for (ded2Flock* f : {&birds, &walkers, &swimmers}) {
            delete f->loaded;
            f->loaded = nullptr;
        }
        ded2FlockClock = platform::time_ms;
        ded2TreeObstacleCount = 0;
        ded2FlockObstacleCount = 0;
        Vegetation::TearDown();
    }
    // Fills the climate's one set from its start, so the earlier choice is gone.
    void useFlocks(std::initializer_list<ded2Flock*> flocks) {
        flockSet.flockCount = 0;
        for (ded2Flock* f : flocks) flockSet.flocks[flockSet.flockCount++] = f;
    }
    // A pool of nine patch cells around the camera with base layer `layer`.
    void patchesOf(uint8_t layer) {
        // The near cells hold indices into the pool, here 0 to 8 for the nine records. Pool and
        // records belong to the fixture; the base TearDown puts the old pool back.
        pool.cellCapacity = 9;
        pool.cells = cellPointers;
        for (int i = 0; i < 9; ++i) {
            cellRecords[i] = {};
            cellRecords[i].layer[0] = layer;
            cellPointers[i] = &cellRecords[i];
            ded2NearCells[i] = i;
        }
        ded2Engine.patchPool = &pool;
    }

    ded2Flock birds, walkers, swimmers;
    ded2FlockSet flockSet;
    ded2PatchPool pool;
    ded2PatchCell cellRecords[9];
    ded2PatchCell* cellPointers[9];
};

TEST_F(Flocks, OnlyTheClimatesFlocksAreLoadedAndMoved) {
    // Both flocks are on the global list but only birds is in the climate's set, so a model loaded
    // for walkers would show that the pass went by the list.
    walkers = birds;
    walkers.kind = 0;
    birds.next = &walkers;
    ded2FlockList = &birds;
    ded2FlocksOn = 1;
    ded2Camera.height = 12.0f;
    ded2DrawObjects();
    EXPECT_NE(birds.loaded, nullptr);
    EXPECT_EQ(walkers.loaded, nullptr) << "a flock no climate here shows";
    birds.next = nullptr;
}

TEST_F(Flocks, EachKindFliesAtItsHeightAndOnlyOnItsSideOfTheWater) {
    walkers = birds;
    walkers.kind = 0;
    swimmers = birds;
    swimmers.kind = 2;
    // The water lies at 0. Birds and walkers (kinds 1 and 0) move for an eye above it, swimmers
    // (kind 2) for one at or below it: at 0 the swimmers move and the birds do not.
    struct Row {
        ded2Flock* flock;
        float eye;
        int moved;
    } rows[] = {{&birds, 12.0f, 8}, {&birds, 0.0f, 0}, {&walkers, 12.0f, 8}, {&swimmers, 0.0f, 8},
                {&swimmers, -30.0f, 8}, {&swimmers, 0.5f, 0}};
    for (const Row& row : rows) {
        useFlocks({row.flock});
        // Swimmers get a floor at -60, which leaves them room to stay at -5 or deeper.
        ground(2, row.flock == &swimmers ? -60.0f : 10.0f);
        ded2Camera.height = row.eye;
        // Makes the members take their place on the new ground instead of keeping that of the last
        // row.
        for (ded2FlockMember& m : ded2Flocks.members) m.replace = 1;
        ded2DrawObjects();
        ASSERT_EQ(ded2Flocks.movedMembers, row.moved) << row.flock->kind << " eye " << row.eye;
        for (int i = 0; i < row.moved; ++i) {
            const ded2FlockMember& m = ded2Flocks.members[i];
            EXPECT_EQ(m.flock, row.flock);
            if (row.flock->kind == 1) EXPECT_GE(m.y, 5.0f);
            if (row.flock->kind == 2) EXPECT_LE(m.y, -5.0f);
            if (row.flock->kind == 0) EXPECT_FLOAT_EQ(m.y, 10.0f);
            EXPECT_EQ(m.visible, 1);
        }
        // The obstacles are gathered anew in each pass, so a pass with birds or swimmers leaves
        // none behind.
        EXPECT_EQ(ded2FlockObstacleCount, row.flock->kind == 0 ? row.moved : 0) << "ground members are obstacles";
    }
    // Over water: birds keep 500 above the ground, walkers vanish.
    patchesOf(40);
    // With patches of layer 40 the place counts as water, though the cells are land. Birds must
    // then be at 30 + 500 = 530 or higher.
    ground(2, 30.0f);
    ded2Camera.height = 40.0f;
    for (ded2Flock* f : {&birds, &walkers}) {
        useFlocks({f});
        for (ded2FlockMember& m : ded2Flocks.members) m.replace = 1;
        // More than one frame, so the rule must hold for moving members and not just for newly
        // placed ones.
        for (int frame = 0; frame < 3; ++frame) {
            ded2DrawObjects();
            ASSERT_EQ(ded2Flocks.overWater, 1);
            for (int i = 0; i < 8; ++i) {
                const ded2FlockMember& m = ded2Flocks.members[i];
                if (f == &birds) EXPECT_GE(m.y, 530.0f) << i;
                if (f == &walkers) EXPECT_EQ(m.visible, 0) << i;
            }
        }
    }
    // Layer 31 no longer counts as water.
    patchesOf(31);
    EXPECT_FALSE(ded2FlocksOverWater());
}

TEST_F(Flocks, FlyingFollowersKeepTheLeadersHeadingAndGroundFollowersWander) {
    ded2Camera.height = 40.0f;
    walkers = birds;
    walkers.kind = 0;
    for (ded2Flock* f : {&birds, &walkers}) {
        useFlocks({f});
        // A heading of 0 asks for a new one, so nothing is carried over from the first flock.
        for (ded2FlockMember& m : ded2Flocks.members) m.replace = 1, m.heading = 0;
        float spreadOfFollowers = 0;
        for (int frame = 0; frame < 400; ++frame) {
            ded2DrawObjects();
            const float lead = ded2Flocks.members[0].heading;
            for (int i = 1; i < 8; ++i) {
                float d = std::fabs(ded2Flocks.members[i].heading - lead);
                // The shorter way round the circle: 355 and 5 are 350 apart by subtraction, but
                // only 10 as headings.
                d = std::min(d, 360.0f - d);
                // The largest spread of all 400 frames, as followers on the ground may be near the
                // leader's heading in any single one.
                spreadOfFollowers = std::max(spreadOfFollowers, d);
                if (f == &birds) ASSERT_LE(d, 9.0f + 1e-3f) << "frame " << frame << " member " << i;
            }
        }
        if (f == &walkers) EXPECT_GT(spreadOfFollowers, 9.0f) << "ground followers go their own way";
    }
}

TEST_F(Flocks, SetUpKeepsAnyHeadingButZeroAndTakesItsFlocksSpeed) {
    ded2FlockMember m;
    // Any heading but zero must survive the set-up.
    m.heading = 123.0f;
    ded2SetUpFlockMember(m, &birds);
    EXPECT_EQ(m.heading, 123.0f);
    EXPECT_GE(m.speed, 0.25f);
    EXPECT_LT(m.speed, 0.45f);
    EXPECT_GE(m.y, 10.0f + 40.0f);
    EXPECT_LT(m.y, 10.0f + 55.0f);  // the height offset and up to 14 more
    bool changed = false;
    // The random heading may itself be 0, so one other value in ten tries is enough.
    for (int i = 0; i < 10 && !changed; ++i) {
        m.heading = 0.0f;
        ded2SetUpFlockMember(m, &birds);
        changed = m.heading != 0.0f;
        EXPECT_GE(m.heading, 0.0f);
        EXPECT_LT(m.heading, 360.0f);
    }
    EXPECT_TRUE(changed);
    // A flock whose speeds meet (or cross) still gets a speed.
    birds.f2 = birds.f1;
    // With no range between the two speeds, the lower one is taken as it stands.
    ded2SetUpFlockMember(m, &birds);
    EXPECT_FLOAT_EQ(m.speed, 0.25f);
}

TEST_F(Flocks, GroundMembersTurnAwayFromNearTreesAndFromEachOther) {
    ded2TreeObstacleCount = 1;
    ded2TreeObstacles[0] = {10.0, 0.0, 10.0};
    // The side is the way to turn, 0 for no hit. Along x a step shorter than the gap gives -1,
    // along z it gives 1: from x = 7 the gap is 3 and dx = 1, so -1; from z = 6.5 it is 3.5 and dz
    // = 1, so 1.
    struct TreeRow {
        float x, z, dx, dz;
        int32_t side;
    } treeRows[] = {
        {7.0f, 10.0f, 1.0f, 0.0f, -1},  // tree ahead on x: dx < tree x - x
        {13.0f, 10.0f, 1.0f, 0.0f, 1},  // tree behind
        {10.0f, 6.5f, 0.0f, 1.0f, 1},   // dz below the gap
        {10.0f, 13.5f, 0.0f, 1.0f, -1}, // dz above it
        {14.1f, 10.0f, 1.0f, 0.0f, 0},  // 4.1 away: no hit
        {10.0f, 5.9f, 0.0f, 1.0f, 0},
    };
    for (const TreeRow& r : treeRows)
        EXPECT_EQ(ded2HitsTree(r.x, r.z, r.dx, r.dz, 2.0f), r.side) << r.x << ", " << r.z;

    ded2FlockObstacleCount = 1;
    ded2FlockObstacles[0] = {0.0, 0.0, 0.0, 300.0f};
    // Of two members close together, the one with the smaller heading turns by -1 and the other by
    // 1, so they part. The degrees are compared as plain numbers: 45 is below 300 although both
    // are near 0. A distance of 5.9 hits and 6 does not.
    struct MemberRow {
        float x, heading, obstacleHeading;
        int32_t side;
    } memberRows[] = {
        {5.9f, 45.0f, 300.0f, -1}, {5.9f, 300.0f, 45.0f, 1}, {5.9f, 200.0f, 100.0f, 1},
        {5.9f, 100.0f, 200.0f, -1}, {6.0f, 100.0f, 200.0f, 0},
    };
    for (const MemberRow& r : memberRows) {
        ded2FlockObstacles[0].heading = r.obstacleHeading;
        EXPECT_EQ(ded2HitsFlockMember(r.x, 0.0f, 1.0f, 0.0f, 2.0f, r.heading), r.side) << r.x << " " << r.heading;
    }

    // A leader walking into a tree turns by 50 and decays 10 a frame.
    walkers = birds;
    walkers.kind = 0;
    // Only the tree at 10, 10 is left to avoid. Heading 0 leads along x, so the leader walks from
    // 6 straight towards it.
    ded2FlockObstacleCount = 0;
    ded2FlockMember m;
    m.flock = &walkers;
    m.x = 6.0f;
    m.z = 10.0f;
    m.speed = 1.0f;
    m.heading = 0.0f;
    m.turnFactor = 0.0f;
    ded2MoveFlockLeader(m);
    // The hit sets the turn to -50 and the same frame takes 10 off it.
    EXPECT_EQ(m.avoid, -40.0f);
    EXPECT_FLOAT_EQ(m.x, 7.0f) << "the full step past the tree";
    ded2MoveFlockLeader(m);
    EXPECT_EQ(m.avoid, -40.0f) << "still near the tree: the turn set again, less 10";
    // A bird crosses the tree unmoved by it.
    ded2FlockMember b;
    // The same place and speed as the walker, so only the kind of flock makes the difference.
    b.flock = &birds;
    b.x = 6.0f;
    b.z = 10.0f;
    b.speed = 1.0f;
    ded2MoveFlockLeader(b);
    EXPECT_EQ(b.avoid, 0.0f);
}

// Numbers of a damaged definitions file: no division by zero, no overflow.
TEST_F(Flocks, ASquareOfNoSizeOrOfAnyHugeSizeAndWildSpeedsAreTakenSafely) {
    ded2Camera.height = 40.0f;
    for (int32_t spread : {0, -5, 2147483647}) {
        birds.i4 = spread;
        ded2DrawObjects();
        ded2InitFlocks(1000, 1000);
        // ded2InitFlocks sets the members up anew, so they need their flock again before the next
        // pass.
        for (ded2FlockMember& m : ded2Flocks.members) m.flock = &birds;
        EXPECT_GE(ded2Flocks.side, 0) << spread;
    }
    birds.i4 = 300;
    for (const auto& [low, high] : {std::pair{0.0f, 1e30f}, std::pair{500.0f, 100.0f}, std::pair{NAN, 10.0f}}) {
        ded2FlockMember m;
        birds.f1 = low;
        birds.f2 = high;
        ded2SetUpFlockMember(m, &birds);
        // A range that is reversed or far too wide falls back to the lower speed in thousandths,
        // so 500 gives 0.5. NaN equals nothing, so for it the test only asks that the call
        // returns.
        if (!std::isnan(low)) EXPECT_FLOAT_EQ(m.speed, low / 1000.0f) << low << " " << high;
    }
}

TEST_F(Flocks, The256thMemberEndsThePassWithTheLightOffAndTheStatesRestored) {
    walkers = birds;
    walkers.i2 = 200;
    swimmers = birds;
    swimmers.i2 = 200;
    // Two flocks of 200 ask for 400 members, but there are only 256, so the second flock is cut
    // off after 56.
    useFlocks({&walkers, &swimmers});
    ded2Camera.height = 40.0f;
    // A copy, not a reference, so the pass cannot change what it is compared with.
    const auto before = console.stateCache();
    ded2DrawObjects();
    EXPECT_EQ(ded2Flocks.movedMembers, 256);
    EXPECT_EQ(ded2Flocks.drawnMembers, 256);
    // saved grows when a state is put aside and shrinks when it is brought back, so equal sizes
    // mean that each was brought back even though the pass ended early.
    for (int i = 0; i < GFX_STATE_COUNT; ++i)
        EXPECT_EQ(console.stateCache()[size_t(i)].saved.size(), before[size_t(i)].saved.size()) << "state " << i;
    EXPECT_EQ(console.stateCache()[GFX_STATE_LIGHTING].wanted, before[GFX_STATE_LIGHTING].wanted);
    EXPECT_EQ(ded2Flocks.globalCellX, ded2Camera.globalCellX) << "the end of the pass ran";
    EXPECT_FALSE(console.lightOn) << "the light is off again";
    // At least once on and once off; lightOn alone would also be false if the light had never been
    // used.
    EXPECT_GE(console.lightSwitches, 2);
    // Only the climate's first flock set is used.
    ded2FlockSet second;
    second.flocks[0] = &birds;
    second.flockCount = 1;
    // The first set is empty and the second has birds, so any moved member would have come from
    // the second.
    useFlocks({});
    flockSet.next = &second;
    ded2DrawObjects();
    EXPECT_EQ(ded2Flocks.movedMembers, 0);
    // second is local to the test, so the link is cut before it goes away.
    flockSet.next = nullptr;
}

}  // namespace
