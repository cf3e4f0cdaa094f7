// The patch's cell records: the atlas corners of tileUV, the overlays a
// cell takes from its higher neighbours, and the coast rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "terrain/terrain.h"

namespace {

// Runs the cell builder on a small hand-made neighbourhood, with a planet type owned by the
// fixture so that a test can switch the water map on and off.
class PatchCells : public ::testing::Test {
protected:
    void SetUp() override {
        // Cells that a test does not write then have layer 0 and height 0.
        std::memset(ded2Cells, 0, sizeof ded2Cells);
        savedType = ded2CurrentType;
        ded2CurrentType = &type;
    }
    void TearDown() override {
        // The global would otherwise point into a fixture that is about to be destroyed.
        ded2CurrentType = savedType;
        std::memset(ded2Cells, 0, sizeof ded2Cells);
    }
    // Window cells around (100, 100): `own` at the centre, the neighbours
    // as listed row by row from (-1, -1), every cell at height 50.
    static ded2PatchCell build(uint8_t own, const std::vector<uint8_t>& around) {
        // k moves on only for neighbours, as the centre is skipped, so `around` has to hold eight
        // layers.
        int k = 0;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                ded2Cell& c = ded2Cells[100 + dx][100 + dz];  // packed: written field by field
                c.layer = dx == 0 && dz == 0 ? own : around[size_t(k++)];
                c.height = 50;
                c.variant = 6;
            }
        for (int dz = 0; dz <= 1; ++dz)
            for (int dx = 0; dx <= 1; ++dx) ded2Cells[100 + dx][100 + dz].height = 50;
        ded2PatchCell record{};
        // The builder expects the cell's own layer in slot 0 before it runs. It may change that
        // slot, as the coast rule does, and it adds the overlays from slot 1 on.
        record.layer[0] = own;
        ded2BuildPatchCell(100, 100, record);
        return record;
    }

    ded2PlanetType type;
    ded2PlanetType* savedType = nullptr;
};

}  // namespace

TEST(PatchCellAtlas, TileUVCornersByEntryAndOrientation) {
    // The indexes are atlas entry, then orientation, then four corners as u, v pairs.
    const float(&e5)[4][8] = ded2Engine.tileUV[5];
    // Entry 5 is column 1, row 1 of a 4 x 4 atlas, so u and v both run from 0.25 to 0.5.
    // Orientation 1 starts with the corner at (0.25, 0.5).
    const float expected[8] = {0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(e5[1][k], expected[k]) << k;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(ded2Engine.tileUV[17][0][k], ded2Engine.tileUV[0][0][k]);
    // Element 4 is the u of the third corner, the far side from 0 in orientation 0; a value of 16
    // repeats the texture that many times.
    EXPECT_EQ(ded2Engine.tileUV[20][0][4], 1.0f);  // the whole texture
    EXPECT_EQ(ded2Engine.tileUV[18][0][4], 16.0f);
    EXPECT_EQ(ded2Engine.tileUV[16][3][6], 0.5f);  // the fixed two-corner rows
    EXPECT_EQ(ded2Engine.tileUV[16][1][7], 0.25f);
}

TEST_F(PatchCells, OverlaysFromHigherNeighbours) {
    struct {
        const char* what;
        uint8_t own;
        std::vector<uint8_t> around;  // (-1,-1) (0,-1) (1,-1) (-1,0) (1,0) (-1,1) (0,1) (1,1)
        // Overlays come in ascending layer order, each with the mask for the places its own layer
        // holds. In the second case layer 4 holds all four edges, giving mask 15, while 5 and 9
        // hold one corner each, giving mask 5 turned to that corner. The lower layers 3 and 2 add
        // nothing.
        std::vector<uint8_t> layers, masks, orientations;
    } cases[] = {
        {"rock east of grass", 3, {3, 3, 3, 3, 5, 3, 3, 3}, {5}, {1}, {1}},
        {"four edges, any corners", 3, {5, 4, 9, 4, 4, 3, 4, 2}, {4, 5, 9}, {15, 5, 5}, {0, 0, 3}},
        {"layers 4 and 6: two overlays, 4 first", 3, {3, 6, 3, 4, 3, 3, 3, 3}, {4, 6}, {1, 1}, {3, 2}},
        {"lower neighbours lay nothing", 3, {1, 2, 0, 1, 2, 0, 1, 2}, {}, {}, {}},
        {"a site cell takes none", 127, {200, 200, 200, 200, 200, 200, 200, 200}, {}, {}, {}},
        {"six higher layers: the five lowest", 1, {2, 3, 4, 5, 6, 7, 1, 1}, {2, 3, 4, 5, 6}, {5, 1, 5, 1, 1},
         {0, 2, 3, 3, 1}},
        {"200 and up rank together, after lower ones", 3, {210, 4, 3, 3, 3, 3, 3, 201}, {4, 210, 201}, {1, 5, 5},
         {2, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ded2PatchCell r = build(c.own, c.around);
        // Fatal, because the loop below indexes the record by the expected count.
        ASSERT_EQ(r.overlayCount, c.layers.size());
        for (size_t t = 0; t < c.layers.size(); ++t) {
            EXPECT_EQ(r.layer[t + 1], c.layers[t]) << t;
            EXPECT_EQ(r.mask[t + 1], c.masks[t]) << t;
            EXPECT_EQ(r.orientation[t + 1], c.orientations[t]) << t;
            // Layers below 128 keep the variant of the window cell, set to 6 by build; the others
            // get 20.
            EXPECT_EQ(r.variant[t + 1], c.layers[t] < 128 ? 6 : 20) << t;
        }
        EXPECT_EQ(r.layer[0], c.own);
        // Slot 0 is the cell's own ground, which is laid whole and has no mask.
        EXPECT_EQ(r.mask[0], 0);
    }
}

TEST_F(PatchCells, ASeaCellBesideLandBecomesFlatCoastOnlyWithAWaterMap) {
    // Land fills the row at dz = 1, which makes up the last three entries.
    const std::vector<uint8_t> land_north = {0, 0, 0, 0, 0, 3, 3, 3};
    type.hasWatermap = 0;
    ded2PatchCell r = build(0, land_north);
    EXPECT_EQ(r.layer[0], 0);
    EXPECT_EQ(r.overlayCount, 1);
    EXPECT_EQ(float(ded2Cells[101][101].height), 50.0f);
    type.hasWatermap = 1;
    // build writes the nine cells again, so the second pass does not start from what the first one
    // left.
    r = build(0, land_north);
    EXPECT_EQ(r.layer[0], ded2WaterLayer);
    uint8_t mask, orientation;
    // The coast piece is chosen by the same rule as overlays, from the set of land neighbours. The
    // three positions hold the row of two corners, but the single edge (0, 1) comes later in the
    // table and wins with mask 1, orientation 0.
    ded2TransitionFor(ded2Neighbour(-1, 1) | ded2Neighbour(0, 1) | ded2Neighbour(1, 1), mask, orientation);
    EXPECT_EQ(r.variant[0], mask);
    EXPECT_EQ(r.orientation[0], orientation);
    // The choice is written back to the window as well as to the record.
    EXPECT_EQ(ded2Cells[100][100].variant, mask);
    // Its four corners lie at sea level; the cells beyond keep their height.
    for (int dz = 0; dz <= 1; ++dz)
        for (int dx = 0; dx <= 1; ++dx) EXPECT_EQ(float(ded2Cells[100 + dx][100 + dz].height), 0.0f) << dx << dz;
    // The cell's corners are the heights of cells 100 and 101 on both axes, so its neighbour at
    // (99, 99) is not flattened.
    EXPECT_EQ(float(ded2Cells[99][99].height), 50.0f);
    EXPECT_EQ(r.overlayCount, 1) << "the land still spills over the coast";
    // All water around: no coast.
    r = build(0, {0, 64, 0, 0, 0, 64, 0, 0});
    EXPECT_EQ(r.layer[0], 0);
}

namespace {

// The transition rule as its table reads: the positions of each row by
// their offsets (dx, dz), then the mask and orientation it gives.
struct TransitionRuleRow {
    std::vector<std::pair<int, int>> positions;
    int mask, orientation;
};

const std::vector<std::pair<int, int>> kCorners = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> kEdges = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};

// The order of the rows is part of the rule, since a later row overrides an earlier one. Single
// corners come first and all four edges last, and most patterns appear once for each quarter turn.
// It is written in offsets so that it checks the packed table independently.
const TransitionRuleRow kTransitionRule[46] = {
    {{{-1, -1}}, 5, 0},
    {{{1, -1}}, 5, 3},
    {{{-1, 1}}, 5, 1},
    {{{1, 1}}, 5, 2},
    {{{-1, -1}, {1, 1}}, 16, 0},
    {{{1, -1}, {-1, 1}}, 16, 1},
    {{{-1, -1}, {1, -1}}, 4, 0},
    {{{1, -1}, {1, 1}}, 4, 3},
    {{{1, 1}, {-1, 1}}, 4, 2},
    {{{-1, 1}, {-1, -1}}, 4, 1},
    {{{-1, -1}, {1, -1}, {-1, 1}}, 7, 0},
    {{{1, -1}, {1, 1}, {-1, -1}}, 7, 3},
    {{{1, 1}, {-1, 1}, {1, -1}}, 7, 2},
    {{{-1, 1}, {-1, -1}, {1, 1}}, 7, 1},
    {kCorners, 8, 0},
    {{{0, -1}}, 1, 2},
    {{{-1, 0}}, 1, 3},
    {{{1, 0}}, 1, 1},
    {{{0, 1}}, 1, 0},
    {{{0, -1}, {-1, 1}}, 9, 0},
    {{{-1, 0}, {1, 1}}, 9, 1},
    {{{1, 0}, {-1, -1}}, 9, 3},
    {{{0, 1}, {1, -1}}, 9, 2},
    {{{0, -1}, {1, 1}}, 10, 0},
    {{{-1, 0}, {1, -1}}, 10, 1},
    {{{1, 0}, {-1, 1}}, 10, 3},
    {{{0, 1}, {-1, -1}}, 10, 2},
    {{{0, -1}, {-1, 1}, {1, 1}}, 11, 0},
    {{{-1, 0}, {1, -1}, {1, 1}}, 11, 1},
    {{{1, 0}, {-1, 1}, {-1, -1}}, 11, 3},
    {{{0, 1}, {-1, -1}, {1, -1}}, 11, 2},
    {{{0, -1}, {0, 1}}, 13, 2},
    {{{-1, 0}, {1, 0}}, 13, 1},
    {{{0, -1}, {-1, 0}}, 3, 3},
    {{{-1, 0}, {0, 1}}, 3, 0},
    {{{1, 0}, {0, -1}}, 3, 2},
    {{{0, 1}, {1, 0}}, 3, 1},
    {{{0, -1}, {-1, 0}, {1, 1}}, 12, 0},
    {{{-1, 0}, {0, 1}, {1, -1}}, 12, 1},
    {{{1, 0}, {0, -1}, {-1, 1}}, 12, 3},
    {{{0, 1}, {1, 0}, {-1, -1}}, 12, 2},
    {{{0, -1}, {-1, 0}, {1, 0}}, 14, 1},
    {{{-1, 0}, {0, 1}, {0, -1}}, 14, 2},
    {{{1, 0}, {0, -1}, {0, 1}}, 14, 0},
    {{{0, 1}, {1, 0}, {-1, 0}}, 14, 3},
    {kEdges, 15, 0},
};

uint16_t neighbourSet(const std::vector<std::pair<int, int>>& positions) {
    uint16_t set = 0;
    // Each position adds its own bit, so the order in which a row lists its positions makes no
    // difference.
    for (const auto& [dx, dz] : positions) set |= ded2Neighbour(dx, dz);
    return set;
}

}  // namespace

TEST(PatchCellTransitions, EachRowOfTheRuleGivesItsMaskAndOrientation) {
    // Has to stop the test on a mismatch, as the loop indexes both tables up to 46.
    ASSERT_EQ(ded2TransitionRows.size(), 46u);
    for (size_t k = 0; k < 46; ++k) {
        const TransitionRuleRow& row = kTransitionRule[k];
        SCOPED_TRACE("row " + std::to_string(k + 1));
        const uint16_t set = neighbourSet(row.positions);
        EXPECT_EQ(ded2TransitionRows[k].positions, set);
        EXPECT_EQ(ded2TransitionRows[k].mask, row.mask);
        EXPECT_EQ(ded2TransitionRows[k].orientation, row.orientation);
        // A set of exactly a row's positions ends on that row: every later
        // row asks for a position it lacks.
        uint8_t mask = 0, orientation = 0;
        ded2TransitionFor(set, mask, orientation);
        EXPECT_EQ(mask, row.mask);
        EXPECT_EQ(orientation, row.orientation);
    }
}

TEST(PatchCellTransitions, EveryNeighbourSetTakesTheLastRowItHolds) {
    const std::pair<int, int> around[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // Each value from 0 to 255 is one subset of the eight neighbours, bit b standing for
    // around[b], so no set goes untested.
    for (int bits = 0; bits < 256; ++bits) {
        std::vector<std::pair<int, int>> held;
        for (int b = 0; b < 8; ++b)
            if (bits & (1 << b)) held.push_back(around[b]);
        // The result when no row is held. That happens only for the empty set, because each single
        // neighbour has a row of its own.
        int mask = 1, orientation = 1;
        // There is no early exit: the last row held has to win. For (0, -1), (-1, 1) and (1, 1)
        // the result passes through masks 1, 9 and 10 before it ends at 11.
        for (const TransitionRuleRow& row : kTransitionRule) {
            const bool all = std::all_of(row.positions.begin(), row.positions.end(), [&](const auto& p) {
                return std::find(held.begin(), held.end(), p) != held.end();
            });
            if (all) mask = row.mask, orientation = row.orientation;
        }
        // No row gives mask 0, so a lookup that left its output unwritten would show up.
        uint8_t gotMask = 0, gotOrientation = 0;
        ded2TransitionFor(neighbourSet(held), gotMask, gotOrientation);
        ASSERT_EQ(gotMask, mask) << "neighbour bits " << bits;
        ASSERT_EQ(gotOrientation, orientation) << "neighbour bits " << bits;
    }
    // The cell's own bit is no neighbour: it changes nothing.
    uint8_t mask = 0, orientation = 0;
    // Mask 1 with orientation 1 is the same answer as for the empty set.
    ded2TransitionFor(ded2Neighbour(0, 0), mask, orientation);
    EXPECT_EQ(mask, 1);
    EXPECT_EQ(orientation, 1);
}
