// The near grid on the demo planet: its fine heights meet the cell window
// at its edge, its normals are unit vectors, a cell's overlays take their
// weights from the transition masks, and the mask lookups stay inside
// their mask whatever the rotation and position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/terrain/demo_planet.h"

namespace {

class NearGrid : public qvtest::TerrainDemoTest {
protected:
    // The camera at engine (x, z) with the window, patch and near grid built there.
    static void standAt(double x, double z) {
        ded2SetCamera(x, 10, z);
        ded2UpdateTerrain(0);
    }
    // The largest detail relief a ground layer can add: half its highest byte.
    static float detailRelief() {
        int highest = 2;
        for (const ded2TextureLayer& l : ded2Engine.layers)
            for (const auto& row : l.htMap) highest = std::max<int>(highest, *std::max_element(row, row + 32));
        return float(highest) / 2.0f;
    }
};

}  // namespace

TEST_F(NearGrid, FineHeightsMeetTheWindowAtTheGridEdgeAndNormalsAreUnit) {
    ASSERT_TRUE(loadDemoPlanet());
    const float relief = detailRelief();
    std::mt19937 rng(145);
    std::uniform_real_distribution<double> anywhere(0.0, double(ded2Engine.worldExtent));
    std::uniform_real_distribution<double> along(0.02, 0.98);
    int crossings = 0, land = 0;
    for (int spot = 0; spot < 12; ++spot) {
        standAt(anywhere(rng), anywhere(rng));
        ASSERT_EQ(ded2NearGridReady, 1);
        for (const ded2NearVector& n : ded2NearGrid.normals)
            ASSERT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-4f);
        // The fine grid covers [corner - 775, corner + 1575) on both axes.
        const double cornerX = ded2Camera.worldX - ded2Camera.cellFracX;
        const double cornerZ = ded2Camera.worldZ - ded2Camera.cellFracZ;
        for (int line = 0; line < 40; ++line) {
            const int side = line % 4;
            const double t = -775.0 + 2350.0 * along(rng);
            const double edge = side % 2 == 0 ? -775.0 : 1575.0;
            const double inward = side % 2 == 0 ? 1.0 : -1.0;
            double xi, zi, xo, zo;  // just inside and just outside
            if (side < 2) {
                xi = cornerX + edge + inward * 0.5, xo = cornerX + edge - inward * 0.5, zi = zo = cornerZ + t;
            } else {
                zi = cornerZ + edge + inward * 0.5, zo = cornerZ + edge - inward * 0.5, xi = xo = cornerX + t;
            }
            ASSERT_TRUE(planet_in_fine_grid(xi, zi)) << xi << " " << zi;
            ASSERT_FALSE(planet_in_fine_grid(xo, zo)) << xo << " " << zo;
            double sx, cell, sz;
            bool found, fine;
            const float inside = planet_grid_height(xi, zi, &sx, &cell, &sz, &found, &fine);
            ASSERT_TRUE(found && fine);
            const float outside = planet_grid_height(xo, zo, &sx, &cell, &sz, &found, &fine);
            ASSERT_TRUE(found && !fine);
            // One unit apart: the coarse slope over that unit, plus the detail.
            const float step = float((std::fabs(sx) + std::fabs(sz)) / cell) + 0.01f;
            EXPECT_LE(std::fabs(inside - outside), relief + step) << "spot " << spot << " line " << line;
            ++crossings;
            land += outside > 0;
            planet_half_extent = ded2Engine.worldExtent / 2.0;
        }
    }
    EXPECT_EQ(crossings, 480);
    EXPECT_GT(land, 0) << "some lines cross land";
}

TEST_F(NearGrid, EachMaskOverlaysTheCellByItsWeights) {
    ASSERT_TRUE(loadDemoPlanet());
    standAt(ded2Engine.worldExtent / 2.0 + 300, ded2Engine.worldExtent / 2.0 + 300);
    const int32_t cx = ded2WindowX, cz = ded2WindowZ;
    // One neighbour set for each mask entry (1..16) of the transition rule.
    const uint16_t sets[] = {
        ded2Neighbour(0, 1),                                              // 1
        ded2Neighbour(0, -1) | ded2Neighbour(-1, 0),                      // 3
        ded2Neighbour(-1, -1) | ded2Neighbour(1, -1),                     // 4
        ded2Neighbour(-1, -1),                                            // 5
        ded2Neighbour(-1, -1) | ded2Neighbour(1, -1) | ded2Neighbour(-1, 1),  // 7
        ded2Neighbour(-1, -1) | ded2Neighbour(1, -1) | ded2Neighbour(-1, 1) | ded2Neighbour(1, 1),  // 8
        ded2Neighbour(0, -1) | ded2Neighbour(-1, 1),                      // 9
        ded2Neighbour(0, -1) | ded2Neighbour(1, 1),                       // 10
        ded2Neighbour(0, -1) | ded2Neighbour(-1, 1) | ded2Neighbour(1, 1),  // 11
        ded2Neighbour(0, -1) | ded2Neighbour(-1, 0) | ded2Neighbour(1, 1),  // 12
        ded2Neighbour(0, -1) | ded2Neighbour(0, 1),                       // 13
        ded2Neighbour(0, -1) | ded2Neighbour(-1, 0) | ded2Neighbour(1, 0),  // 14
        ded2Neighbour(0, -1) | ded2Neighbour(-1, 0) | ded2Neighbour(1, 0) | ded2Neighbour(0, 1),  // 15
        ded2Neighbour(-1, -1) | ded2Neighbour(1, 1),                      // 16
    };
    const ded2TextureLayer& base = ded2Engine.layers[3];
    int masksSeen = 0;
    for (uint16_t set : sets) {
        uint8_t mask, orientation;
        ded2TransitionFor(set, mask, orientation);
        SCOPED_TRACE("mask " + std::to_string(mask));
        for (int dz = -2; dz <= 2; ++dz)
            for (int dx = -2; dx <= 2; ++dx) {
                ded2Cell& c = ded2Cells[ded2WrapWindow(cx + dx)][ded2WrapWindow(cz + dz)];
                const bool over = std::abs(dx) <= 1 && std::abs(dz) <= 1 && (set & ded2Neighbour(dx, dz));
                c.layer = over ? 5 : 3;
                c.height = 200;
                c.levelled = 0;
            }
        const int32_t n = ded2Engine.viewCells + 1;
        ded2BuildPatchCells(n);
        ded2BuildPatchVertices(n);
        ded2NearGridRefresh();
        const ded2PatchCell& record = *ded2Engine.patchPool->cells[ded2NearCells[4]];
        ASSERT_EQ(record.overlayCount, 1);
        EXPECT_EQ(record.layer[1], 5);
        EXPECT_EQ(record.mask[1], mask);
        int clear = 0;
        for (int k = 0; k < 32; ++k)
            for (int l = 0; l < 32; ++l) {
                const int32_t a = ded2TransMask(mask, orientation, l, k);
                ASSERT_EQ(ded2NearCellLayer(32 + l, 32 + k, 0), a) << l << " " << k;
                if (a != 0) continue;
                // Weight 0 keeps the base layer's detail over the flat ground.
                const float d = float(base.htMap[k][l]) / 2.0f;
                EXPECT_FLOAT_EQ(ded2NearCellHeight(32 + l, 32 + k), 200.0f + (d < 1.0f ? 1.0f : d));
                ++clear;
            }
        EXPECT_GT(clear, 0);
        ++masksSeen;
    }
    EXPECT_EQ(masksSeen, 14);
}

TEST(NearGridMasks, LookupsStayInsideTheirMaskAndTurnAsTheyShould) {
    // Each byte of the atlas names its column, then its row.
    std::vector<uint8_t> columns(ded2NearMaskBytes), rows(ded2NearMaskBytes);
    for (int i = 0; i < ded2NearMaskBytes; ++i) columns[i] = uint8_t(i % 128), rows[i] = uint8_t(i / 128);
    auto at = [&](int m, int r, int x, int y) {
        std::copy(columns.begin(), columns.end(), ded2NearGrid.transMasks);
        const int column = ded2TransMask(m, r, x, y);
        std::copy(rows.begin(), rows.end(), ded2NearGrid.transMasks);
        return std::pair{column, ded2TransMask(m, r, x, y)};
    };
    struct {
        int rotation, x, y, column, row;  // inside the mask
    } turns[] = {
        {0, 3, 5, 3, 5}, {1, 3, 5, 5, 28}, {2, 3, 5, 28, 26}, {3, 3, 5, 26, 3},
        {1, 0, 0, 0, 31},   // 31 - x: the mask's own last row, not the next mask's first
        {2, 0, 0, 31, 31}, {3, 0, 0, 31, 0},
        {0, -4, 40, 0, 31},  // clamped
    };
    for (const auto& t : turns) {
        const auto [column, row] = at(6, t.rotation, t.x, t.y);
        EXPECT_EQ(column - 64, t.column) << t.rotation << " " << t.x << " " << t.y;
        EXPECT_EQ(row - 32, t.row) << t.rotation << " " << t.x << " " << t.y;
    }
    for (int m = 0; m < 16; ++m)
        for (int r = 0; r < 4; ++r)
            for (int x = -2; x <= 33; x += 5)
                for (int y = -2; y <= 33; y += 7) {
                    const auto [column, row] = at(m, r, x, y);
                    ASSERT_EQ(column / 32, m % 4);
                    ASSERT_EQ(row / 32, m / 4);
                }
    // Entry 16: the corner mask at its corner and at the one across.
    std::fill(ded2NearGrid.transMasks, ded2NearGrid.transMasks + ded2NearMaskBytes, uint8_t(0));
    ded2NearGrid.transMasks[(32 + 0) * 128 + 32 + 0] = 200;  // mask 5 at (0, 0)
    EXPECT_EQ(ded2TransMask(16, 0, 0, 0), 200);
    EXPECT_EQ(ded2TransMask(16, 0, 31, 31), 200);
    EXPECT_EQ(ded2TransMask(16, 0, 31, 0), 0);
    EXPECT_EQ(ded2TransMask(17, 0, 0, 0), 0) << "no mask past the table";
    std::fill(ded2NearGrid.transMasks, ded2NearGrid.transMasks + ded2NearMaskBytes, uint8_t(0));
    EXPECT_EQ(ded2NearMaskFault("trans.raw", 16384), "");
    EXPECT_EQ(ded2NearMaskFault("trans.raw", 100), "Cannot find file trans.raw (100 bytes, not 16384)");
}
