// The cell window on the demo planet: moving builds against full builds
// along camera walks, the work a camera move costs, and indexes wrapping
// onto the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/terrain/demo_planet.h"

namespace {

// The demo planet loaded on the console renderer.
class TerrainWindow : public qvtest::TerrainDemoTest {
protected:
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
};

}  // namespace

TEST_F(TerrainWindow, MovingBuildsAlongRandomWalksEqualAFullBuild) {
    ASSERT_TRUE(loadDemoPlanet());
    // Window builds alone: the coast rule of the patch's cell records lowers
    // window cells around the camera where it meets the shore (its own
    // tests), which a later full build would not repeat away from it.
    ded2CurrentType->hasWatermap = 0;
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
        {-800, 800, 512},      // a diagonal: a column and a row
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
    // From cell 255 of a tile to cell 0 of the next: one column.
    ded2Engine.rebuildAll = 1;
    ded2SetCamera(2 * 204800.0 - 400, 10, z);
    ASSERT_EQ(ded2Camera.cellX, 255);
    const int64_t before = ded2CellsBuilt;
    ded2SetCamera(2 * 204800.0 + 400, 10, z);
    EXPECT_EQ(ded2Camera.cellX, 0);
    EXPECT_EQ(ded2CellsBuilt - before, 256);
}

TEST_F(TerrainWindow, ThePatchAroundTheCamera) {
    ASSERT_TRUE(loadDemoPlanet());
    const struct {
        int viewCells, width;
    } rows[] = {{12, 27}, {30, 53}, {0, 3}};
    for (const auto& row : rows) {
        ded2Engine.viewCells = row.viewCells;
        ded2Engine.relight = 1;
        ded2UpdateTerrain(1);
        EXPECT_EQ(ded2PatchWidth, row.width) << row.viewCells;
        EXPECT_EQ(ded2Engine.patchPool->vertexCapacity, row.width * row.width);
        EXPECT_EQ(ded2Engine.patchPool->cellsInUse, (row.width - 1) * (row.width - 1));
        EXPECT_EQ(ded2PatchReady, 1);
        const int n = (row.width - 1) / 2;
        for (int r = -n; r <= n; ++r)
            for (int c = -n; c <= n; ++c) {
                const ded2PatchVertex& v = ded2Engine.patchPool->vertices[(r + n) * row.width + (c + n)];
                const bool border = std::abs(r) == n || std::abs(c) == n;
                ASSERT_EQ(v.colour >> 24, border ? 0u : 255u) << r << "," << c;
                ASSERT_EQ(v.x, float(c * 800));
                ASSERT_EQ(v.z, float(-r * 800));
                ASSERT_EQ(v.y, float(ded2Cells[(ded2WindowX + c) & 255][(ded2WindowZ + r) & 255].height));
                const bool up = v.nx == 0 && v.nz == 0 && v.ny == 1;
                ASSERT_TRUE(up || std::fabs(v.ny - 0.70710677f) < 1e-5f) << "straight up or tilted by 45 degrees";
                ASSERT_FLOAT_EQ(v.u, std::fmod(float(ded2Camera.cellX), 4.0f) / 4 + 0.25f * float(c + n));
            }
    }
    ded2Engine.viewCells = 12;
    ded2Engine.relight = 1;
    ded2UpdateTerrain(1);
    EXPECT_EQ(std::vector<int>(ded2NearCells, ded2NearCells + 9),
              (std::vector<int>{324, 325, 326, 350, 351, 352, 376, 377, 378}));
}

TEST(TerrainWindowIndex, AnyIndexWrapsOntoTheTorus) {
    // Negative indexes come from samples behind the window's origin.
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},   {255, 255}, {256, 0},     {511, 255},
                                                {-1, 255}, {-256, 0}, {-257, 255}, {INT32_MIN, 0}};
    for (const auto& [index, wrapped] : rows) EXPECT_EQ(ded2WrapWindow(index), wrapped) << index;
}

TEST(TerrainCells, HeightLayerAndShadeOfACell) {
    ded2PlanetType type;
    ded2Planet planet;
    ded2CurrentType = &type;
    ded2CurrentPlanet = &planet;
    ded2Engine.waterLevel = 96;
    for (int c = 0; c < 3; ++c) ded2Tint[c] = 200;
    const uint8_t steps[6] = {255, 0, 2, 6, 14, 22};
    for (int k = 0; k < 6; ++k) ded2Light.bandTexHeights[0][k] = steps[k];
    ded2Light.bandTexHeightCount = 6;
    ded2Light.bandScale[0] = 1.0f;
    for (auto& layer : ded2Engine.layers)
        for (uint32_t& colour : layer.blockColours) colour = 0x00646464;
    const struct {
        int byte, neighbours;  // the cell's map byte and that of its neighbours in +x
        bool water;            // the type has a water map
        float height;
        int layer, shade;      // shade: a channel of the cell's colour (-1: the slope's, not checked)
    } rows[] = {
        {96, 96, true, 0, 2, 200},      // at the water level: height 0, a climate layer
        {95, 95, true, -50, 0, 198},    // one below: the sea, shaded by its depth (-2h)
        {95, 95, false, 0, 0, 200},     // without a water map the sea floor is flattened
        {110, 110, true, 700, 3, 200},  // the last step below 14 is 6: layer 3
        {110, 90, true, 700, 2, -1},    // slope 10: one layer lower
        {97, 117, true, 50, 1, -1},     // slope -10: layer 2 becomes 1
    };
    for (const auto& row : rows) {
        type.hasWatermap = row.water;
        std::memset(ded2Engine.heightMap, row.neighbours, sizeof ded2Engine.heightMap);
        ded2Engine.heightMap[10][10] = uint8_t(row.byte);
        ded2WindowSampleX = ded2WindowSampleZ = 0;
        ded2BuildCell(3, 4, 10, 10, 0);
        const ded2Cell cell = ded2Cells[3][4];
        EXPECT_EQ(float(cell.height), row.height) << row.byte << "," << row.neighbours;
        EXPECT_EQ(int(cell.layer), row.layer) << row.byte << "," << row.neighbours;
        EXPECT_LT(int(cell.variant), 16);
        EXPECT_EQ(ded2CellColours[4][3] >> 24, 0xFFu);
        if (row.shade < 0) continue;
        EXPECT_EQ(cell.colour & 0xFF, uint32_t(row.shade)) << row.byte;
        EXPECT_EQ(ded2CellColours[4][3] & 0xFF, uint32_t(std::clamp(100 + row.shade - 190, 0, 255))) << row.byte;
    }
    std::memset(ded2Engine.heightMap, 0, sizeof ded2Engine.heightMap);
    std::memset(ded2Cells, 0, sizeof ded2Cells);
    for (auto& layer : ded2Engine.layers)
        for (uint32_t& colour : layer.blockColours) colour = 0;
    ded2Light = ded2LightState{};
    ded2Engine.waterLevel = 0;
    for (int& c : ded2Tint) c = 0;
    ded2CurrentType = nullptr;
    ded2CurrentPlanet = nullptr;
}

namespace {

// A renderer with one lockable 256 x 256 texture (handle 1) of a chosen format.
class UploadGfx : public GfxCon {
public:
    void* lockTexture(int handle, int* format, int* pitch) override {
        if (handle != 1) return nullptr;
        *format = textureFormat;
        *pitch = 256 * 4;
        return bits.data();
    }
    int getTextureWidth(int) override { return 256; }
    int getTextureHeight(int) override { return 256; }
    int textureFormat = 21;
    std::vector<uint8_t> bits = std::vector<uint8_t>(256 * 256 * 4, 0xEE);
};

}  // namespace

TEST(TerrainUpload, TheWindowImageTurnsAroundTheWindowsOriginInEachFormat) {
    static uint32_t image[256][256];
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) image[r][c] = 0x80000000u | uint32_t(c) << 16 | uint32_t(r) << 8 | 0x3Fu;
    UploadGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    ded2WindowX = 130;  // origin column (130 - 128) = 2
    ded2WindowZ = 5;    // origin row (5 - 128) mod 256 = 133
    const struct {
        int format;
        uint32_t texel;  // texel (c 254, r 200) as its bytes read little-endian
        int bytes;
    } rows[] = {
        {21, 0x80000000u | 0u << 16 | 77u << 8 | 0x3F, 4},  // column (254 + 2) mod 256 = 0, row (200 + 133) mod 256 = 77
        {22, 0x80000000u | 0u << 16 | 77u << 8 | 0x3F, 4},
        {25, 1u << 15 | 0u << 10 | (77u >> 3) << 5 | (0x3Fu >> 3), 2},
        {23, 0u << 11 | (77u >> 2) << 5 | (0x3Fu >> 3), 2},
        {26, 0xEEEEu, 2},  // a format the engine does not write is left alone
    };
    for (const auto& row : rows) {
        device.textureFormat = row.format;
        std::fill(device.bits.begin(), device.bits.end(), 0xEE);
        ded2UploadWindowImage(1, &image[0][0]);
        uint32_t texel = 0;
        std::memcpy(&texel, device.bits.data() + 200 * 1024 + 254 * row.bytes, size_t(row.bytes));
        EXPECT_EQ(texel, row.texel) << row.format;
    }
    device.textureFormat = 21;
    ded2UploadImage(1, &image[0][0]);
    uint32_t texel = 0;
    std::memcpy(&texel, device.bits.data() + 200 * 1024 + 254 * 4, 4);
    EXPECT_EQ(texel, image[200][254]) << "a plain upload keeps the image's place";
    ded2UploadWindowImage(2, &image[0][0]);  // a texture that cannot be locked: nothing happens
    gfx = saved;
    ded2WindowX = ded2WindowZ = 0;
}
