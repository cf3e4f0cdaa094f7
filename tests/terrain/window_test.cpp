// The cell window on the demo planet: moving builds against full builds
// along camera walks, and the work a camera move costs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"

namespace {

// The demo planet loaded on the console renderer.
class TerrainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &console;
    }
    void TearDown() override {
        ded2Release();
        gfx = saved;
        ded2ResourceSet = ded2ResourceSet2 = 0;
        resfs_static_tear_down();
    }
    // Read from the built demo folder itself (nothing here writes): the
    // program's working copy does not outlive the death tests of this
    // program, whose children's exit removes it.
    static bool loadDemoPlanet() {
        const std::filesystem::path work = qvtest::built_demo_working();
        if (!std::filesystem::is_regular_file(work / "qvsetup.ini")) return false;
        resfs_parse_setup_text(qvtest::read_file(work / "qvsetup.ini"), work.string());
        if (resfs_open("RESLIB3.RES") == 0) return false;
        ded2Init();
        ded2LoadPlanet("OrrinPrime", 1);
        return ded2Engine.planetLoaded == 1;
    }
    // The window as it stands, then the same camera built in full.
    static void expectEqualToAFullBuild(const char* what) {
        static ded2Cell cells[256][256];
        static uint32_t colours[256][256];
        std::memcpy(cells, ded2Cells, sizeof cells);
        std::memcpy(colours, ded2CellColours, sizeof colours);
        const int32_t windowX = ded2WindowX, windowZ = ded2WindowZ;
        ded2Engine.rebuildAll = 1;
        ded2BuildWindow(ded2Camera.cellX, ded2Camera.cellZ, ded2Camera.wrapX, ded2Camera.wrapZ);
        ded2Engine.rebuildAll = 0;
        EXPECT_EQ(ded2WindowX, windowX) << what;
        EXPECT_EQ(ded2WindowZ, windowZ) << what;
        int cellFaults = 0, colourFaults = 0;
        for (int x = 0; x < 256; ++x)
            for (int z = 0; z < 256; ++z) {
                cellFaults += std::memcmp(&cells[x][z], &ded2Cells[x][z], sizeof(ded2Cell)) != 0;
                colourFaults += colours[z][x] != ded2CellColours[z][x];
            }
        EXPECT_EQ(cellFaults, 0) << what;
        EXPECT_EQ(colourFaults, 0) << what;
    }

    GfxCon console;
    Gfx* saved = nullptr;
};

}  // namespace

TEST_F(TerrainWindow, MovingBuildsAlongRandomWalksEqualAFullBuild) {
    ASSERT_TRUE(loadDemoPlanet());
    // A crater near the path, so that dents are part of what moves.
    ded2AddCrater("OrrinPrime", 409600 + 30 * 800, 409600 - 20 * 800, 12);
    std::mt19937 rng(144);
    std::uniform_real_distribution<double> step(-19000, 19000);
    double x = ded2Camera.worldX, z = ded2Camera.worldZ;
    ded2SetCamera(x, 10, z);  // re-centres: the crater's rebuild
    // North-east across a tile edge and the window's wrap, then back
    // south-west across three more (positions stay on the planet, as the
    // surface link gives them).
    const struct {
        double driftX, driftZ;
        int steps;
    } legs[] = {{6000, 3000, 50}, {-9000, -9000, 45}};
    int moved = 0, tilesCrossed = 0;
    for (const auto& leg : legs)
        for (int i = 0; i < leg.steps; ++i) {
            x += leg.driftX + step(rng) / 2;
            z += leg.driftZ + step(rng) / 2;
            const int32_t cellBefore = ded2Camera.globalCellX * 100000 + ded2Camera.globalCellZ;
            const int32_t tileBefore = ded2Camera.tileX * 100 + ded2Camera.tileZ;
            ded2SetCamera(x, 10, z);
            ASSERT_NE(ded2Camera.moveX, 0.0f) << "each step is a move, not a re-centre: step " << i << " at " << x << "," << z << " world " << ded2Camera.worldX;
            moved += cellBefore != ded2Camera.globalCellX * 100000 + ded2Camera.globalCellZ;
            tilesCrossed += tileBefore != ded2Camera.tileX * 100 + ded2Camera.tileZ;
            expectEqualToAFullBuild("walk");
            if (HasFailure()) return;
        }
    EXPECT_GT(moved, 80);
    EXPECT_GE(tilesCrossed, 4);
}

TEST_F(TerrainWindow, AMoveBuildsOnlyTheCellsThatEnterTheWindow) {
    ASSERT_TRUE(loadDemoPlanet());
    const double x = ded2Camera.worldX - ded2Camera.cellFracX + 400, z = ded2Camera.worldZ - ded2Camera.cellFracZ + 400;
    ded2SetCamera(x, 10, z);
    const struct {
        double dx, dz;
        int64_t cells;
    } rows[] = {
        {100, -300, 0},        // inside the cell
        {800, 0, 256},         // one column
        {0, -800, 256},        // one row
        {-800, 800, 512 - 0},  // a diagonal: a column and a row
        {3 * 800, 0, 3 * 256},
    };
    double cx = x, cz = z;
    for (const auto& row : rows) {
        const int64_t before = ded2CellsBuilt;
        cx += row.dx;
        cz += row.dz;
        ded2SetCamera(cx, 10, cz);
        ded2UpdateTerrain(1);  // the frame's own update after the move
        EXPECT_EQ(ded2CellsBuilt - before, row.cells) << row.dx << "," << row.dz;
    }
}
