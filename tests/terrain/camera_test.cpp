// The terrain camera's origin and wrap, and the height samplers over the
// cell window, the near grid and the planet-wide map, on a planet of 4
// tiles whose window the tests fill themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "terrain/terrain.h"

namespace {

constexpr double cameraTile = 204800.0;

// A planet of 4 tiles with nothing loaded; the window, the near grid and
// the camera as a fresh program has them afterwards.
class TerrainCamera : public ::testing::Test {
protected:
    void SetUp() override {
        ded2Engine.planetSize = 4;
        ded2Engine.worldExtent = 4 * 204800;
        ded2Engine.rebuildAll = 1;
        ded2Engine.dayLength = 1440;
        ded2CurrentType = nullptr;
        ded2CurrentPlanet = nullptr;
    }
    void TearDown() override {
        std::memset(ded2Cells, 0, sizeof ded2Cells);
        for (auto& column : ded2NearGrid.cells)
            for (ded2NearCell& c : column) c.height = 0;
        std::memset(ded2Engine.heightMap, 0, sizeof ded2Engine.heightMap);
        std::memset(ded2Engine.globalHeightMap, 0, sizeof ded2Engine.globalHeightMap);
        ded2NearGridReady = 0;
        ded2Camera = ded2CameraRecord{};
        ded2Light = ded2LightState{};
        ded2Engine.planetSize = ded2Engine.worldExtent = ded2Engine.dayLength = 0;
        ded2Engine.rebuildAll = ded2Engine.relight = 1;
        ded2CurrentType = nullptr;
        ded2CurrentPlanet = nullptr;
    }
    // Whole heights, so that the interpolation's sums are exact.
    static void fillWindow(std::mt19937& rng, int low, int high) {
        std::uniform_int_distribution<int> h(low, high);
        for (auto& column : ded2Cells)
            for (ded2Cell& cell : column) cell.height = float(h(rng));
    }
};

// What the camera's fields must be at world coordinate v, computed directly.
struct cameraAxis {
    int tile;
    float offset;
    int cell, global, wrap;
    float frac;
};
cameraAxis cameraAxisAt(double v) {
    const double t = std::floor(v / cameraTile);
    const double offset = v - t * cameraTile;
    cameraAxis a{};
    a.tile = int(((static_cast<long long>(t) % 4) + 4) % 4);
    a.offset = float(offset);
    a.cell = int(std::floor(offset / 800));
    a.global = a.tile * 256 + a.cell;
    a.wrap = a.tile * 256 + a.cell;
    a.frac = float(offset - a.cell * 800.0);
    return a;
}

// One axis of the camera against its direct computation.
void expectCameraAxis(const cameraAxis& got, const cameraAxis& want, const char* what) {
    EXPECT_EQ(got.tile, want.tile) << what;
    EXPECT_EQ(got.offset, want.offset) << what;
    EXPECT_EQ(got.cell, want.cell) << what;
    EXPECT_EQ(got.global, want.global) << what;
    EXPECT_EQ(got.wrap, want.wrap) << what;
    EXPECT_EQ(got.frac, want.frac) << what;
}

void expectCameraAt(double x, double z, const char* what) {
    const ded2CameraRecord& c = ded2Camera;
    expectCameraAxis({c.tileX, c.offsetX, c.cellX, c.globalCellX, c.wrapX, c.cellFracX}, cameraAxisAt(x), what);
    expectCameraAxis({c.tileZ, c.offsetZ, c.cellZ, c.globalCellZ, c.wrapZ, c.cellFracZ}, cameraAxisAt(z), what);
}

}  // namespace

TEST_F(TerrainCamera, RandomWalksKeepTheFieldsEqualToADirectComputation) {
    std::mt19937 rng(143);
    // The window is built from the tile map around the camera as it moves.
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& row : ded2Engine.heightMap)
        for (uint8_t& b : row) b = uint8_t(byte(rng));
    for (float& scale : ded2Light.bandScale) scale = 0.1f;
    // Positions on a 1/16-unit grid, so that every path's sums are exact.
    auto grid = [](double v) { return std::round(v * 16) / 16; };
    std::uniform_real_distribution<double> unit(0, 1);
    const double extent = 4 * cameraTile;
    double x = 409600, z = 409600;
    ded2SetCamera(x, 10, z);
    int incremental = 0, recentred = 0;
    for (int step = 0; step < 600; ++step) {
        const int kind = step % 10 < 6 ? 0 : step % 10 < 8 ? 2 : step % 10 == 8 ? 3 : 4;
        double nx = x, nz = z;
        if (kind == 0) {  // small steps
            nx = grid(x + (unit(rng) - 0.5) * 2 * 19199);
            nz = grid(z + (unit(rng) - 0.5) * 2 * 19199);
        } else if (kind == 2) {  // across a tile edge, either way
            const double edge = std::floor(x / cameraTile + 0.5) * cameraTile;
            nx = grid(edge + (unit(rng) - 0.5) * 64);
            nz = grid(z + (unit(rng) - 0.5) * 64);
        } else if (kind == 3) {  // jumps anywhere, below 0 and past the extent
            nx = grid((unit(rng) * 4 - 1.5) * extent);
            nz = grid((unit(rng) * 4 - 1.5) * extent);
        } else {  // the incremental reach's own edge
            nx = x + (unit(rng) < 0.5 ? 19200 : -19199.9375);
        }
        const double dx = nx - ded2Camera.worldX, dz = nz - ded2Camera.worldZ;
        const bool shifts = std::fabs(dx) < 19200 && std::fabs(dz) < 19200;
        const float y = float(grid((unit(rng) - 0.5) * 2000));
        ded2SetCamera(nx, y, nz);
        x = nx;
        z = nz;
        expectCameraAt(x, z, "walk");
        EXPECT_EQ(ded2Camera.moveX, shifts ? float(dx) : 0.0f) << "step " << step;
        (shifts ? incremental : recentred) += 1;
        EXPECT_EQ(ded2Camera.groundHeight, ded2GroundHeight(ded2Camera.offsetX, ded2Camera.offsetZ));
        EXPECT_GE(ded2Camera.height, ded2Camera.groundHeight + 0.5f) << "step " << step;
        EXPECT_EQ(ded2Camera.height, std::max(y, ded2Camera.groundHeight + 0.5f)) << "step " << step;
        if (HasFailure()) break;
    }
    EXPECT_GT(incremental, 250);
    EXPECT_GT(recentred, 60);
}

TEST_F(TerrainCamera, TheReachAndTheTileEdges) {
    ded2SetCamera(409600, 10, 409600);
    ded2SetCamera(409600 + 19199, 10, 409600);
    EXPECT_EQ(ded2Camera.moveX, 19199.0f) << "19,199 units shift the origin";
    ded2SetCamera(409600 + 19199 + 19200, 10, 409600);
    EXPECT_EQ(ded2Camera.moveX, 0.0f) << "19,200 units re-centre";
    EXPECT_EQ(ded2VegetationReplace, 1);

    ded2SetCamera(204799.9, 10, 100);
    ded2SetCamera(204800.1, 10, 100);
    EXPECT_EQ(ded2Camera.tileX, 1);
    EXPECT_NEAR(ded2Camera.offsetX, 0.1, 0.02);
    EXPECT_NE(ded2Camera.moveX, 0.0f);
    ded2SetCamera(100, 10, 100);
    ded2SetCamera(-100, 10, 100);
    EXPECT_EQ(ded2Camera.tileX, 3) << "leaving tile 0 backwards";
    EXPECT_EQ(ded2Camera.offsetX, 204700.0f);
    EXPECT_DOUBLE_EQ(ded2Camera.worldX, 3 * cameraTile + 204700);
}

// A re-centre anywhere gives a tile of the planet and an offset below one
// tile (the single-precision form gave negative cells and cell 256).
TEST_F(TerrainCamera, ARecentreAnywhereLandsInsideATile) {
    const struct {
        double x;
        int tile;
        float offset;
    } rows[] = {
        {-0.5, 3, 204799.5f},
        {-1e-9, 0, 0.0f},                 // rounds up onto the edge: the next tile's start
        {204800 - 1e-7, 1, 0.0f},
        {819200 + 5, 0, 5.0f},            // past the extent
        {-3 * 819200.0 - 100, 3, 204700.0f},
        {2 * 819200.0 + 409600 + 800, 2, 800.0f},
        {1e300, 0, 0.0f},                 // far beyond any planet: still a tile
        {std::nan(""), 0, 0.0f},
    };
    for (const auto& row : rows) {
        ded2Engine.rebuildAll = 1;
        ded2SetCamera(row.x, 10, row.x);
        EXPECT_EQ(ded2Camera.tileX, row.tile) << row.x;
        EXPECT_EQ(ded2Camera.offsetX, row.offset) << row.x;
        EXPECT_EQ(ded2Camera.tileZ, row.tile) << row.x;
        EXPECT_GE(ded2Camera.cellX, 0) << row.x;
        EXPECT_LT(ded2Camera.cellX, 256) << row.x;
        EXPECT_GE(ded2Camera.wrapX, 0) << row.x;
        EXPECT_LT(ded2Camera.wrapX, 1024) << row.x;
    }
    // A shift a rounding error below the edge stays at the edge of its tile.
    ded2SetCamera(400, 10, 400);
    ded2MoveCamera(-400.001f, 0, 0);
    EXPECT_EQ(ded2Camera.tileX, 0);
    EXPECT_EQ(ded2Camera.offsetX, 0.0f);
}

TEST_F(TerrainCamera, TheSceneReadsHeightAndOffsetInItsCell) {
    ded2SetCamera(409600 + 1234.5, 77, 409600 + 300.25);
    float c1 = 0, c2 = 0;
    ded2_camera_offset(&c1, &c2);
    EXPECT_EQ(c1, 434.5f);
    EXPECT_EQ(c2, 300.25f);
    EXPECT_EQ(ded2_camera_height(), 77.0f);
}

TEST_F(TerrainCamera, CoarseHeightsAreExactAtCornersAndContinuousAcrossEdgesAndTheDiagonal) {
    std::mt19937 rng(1143);
    fillWindow(rng, -200, 600);
    std::uniform_int_distribution<int> cell(0, 255);
    std::uniform_real_distribution<float> along(0.0f, 1.0f);
    auto h = [](int x, int z) { return ded2Cells[x & 255][z & 255].height; };
    auto at = [](double x, double z) { return ded2GroundHeight(float(x), float(z)); };
    // The surface rises at most 800 per cell, 1 per unit; a position near
    // the tile's end is good to 1/64 unit in single precision.
    const float eps = 1.0f / 64, slack = 2 * (eps + 1.0f / 64) + 0.02f;
    for (int i = 0; i < 3000; ++i) {
        const int ix = cell(rng), iz = cell(rng);
        const double x0 = ix * 800.0, z0 = iz * 800.0;
        ASSERT_EQ(at(x0, z0), h(ix, iz)) << ix << "," << iz;
        const float t = along(rng);
        const float diagonal = h(ix, iz) + (h(ix + 1, iz + 1) - h(ix, iz)) * t;
        EXPECT_NEAR(at(x0 + t * 800, z0 + t * 800), diagonal, 0.05f);
        EXPECT_NEAR(at(x0 + t * 800, z0 + t * 800 + eps), diagonal, slack) << "just above the diagonal";
        EXPECT_NEAR(at(x0 + t * 800, z0), h(ix, iz) + (h(ix + 1, iz) - h(ix, iz)) * t, 0.05f);
        EXPECT_NEAR(at(x0, z0 + t * 800), h(ix, iz) + (h(ix, iz + 1) - h(ix, iz)) * t, 0.05f);
        // From inside the cell towards its far edges, the neighbours' lines.
        EXPECT_NEAR(at(x0 + 800 - eps, z0 + t * 800), h(ix + 1, iz) + (h(ix + 1, iz + 1) - h(ix + 1, iz)) * t,
                    slack);
        EXPECT_NEAR(at(x0 + t * 800, z0 + 800 - eps), h(ix, iz + 1) + (h(ix + 1, iz + 1) - h(ix, iz + 1)) * t,
                    slack);
        if (HasFailure()) break;
    }
}

TEST_F(TerrainCamera, TheNearGridAnswersAroundTheCameraCellOnly) {
    ded2SetCamera(100 * 800 + 400, 10, 100 * 800 + 400);  // camera cell (100, 100) of tile 0
    for (int a = 0; a < 96; ++a)
        for (int b = 0; b < 96; ++b) ded2NearGrid.cells[a][b].height = float(a * 100 + b);
    for (auto& column : ded2Cells)
        for (ded2Cell& cell : column) cell.height = 7;
    const struct {
        float x, z;       // offset in the tile
        bool ready;
        float height;     // -1: outside
        int fineX, fineZ;
    } rows[] = {
        // A fine corner answers the row below it in z: (u, 63 - iz + 1).
        {100 * 800 + 5 * 25, 100 * 800 + 7 * 25, true, 37 * 100 + 57, 37, 56},
        {99 * 800 + 3 * 25, 101 * 800 + 2 * 25, true, 3 * 100 + 30, 3, 29},
        {102 * 800 + 100, 100 * 800 + 100, true, -1, 1, 1},   // two cells away
        {99 * 800 + 10, 100 * 800 + 100, true, -1, 1, 1},    // u = 0
        {100 * 800 + 100, 101 * 800 + 790, true, -1, 1, 1},  // w = 0
        {100 * 800 + 5 * 25, 100 * 800 + 7 * 25, false, -1, 1, 1},  // no near grid yet
    };
    for (const auto& row : rows) {
        ded2NearGridReady = row.ready;
        int fx = -5, fz = -5;
        EXPECT_EQ(ded2NearHeight(row.x, row.z, &fx, &fz), row.height) << row.x << "," << row.z;
        EXPECT_EQ(fx, row.fineX) << row.x << "," << row.z;
        EXPECT_EQ(fz, row.fineZ) << row.x << "," << row.z;
        fx = fz = -5;
        EXPECT_EQ(ded2GroundHeightCell(row.x, row.z, &fx, &fz), row.height == -1 ? 7.0f : row.height)
            << "outside the near grid the window answers";
        EXPECT_EQ(fx, row.fineX);
    }
    ded2PlanetType gas;
    gas.gaseous = 1;
    ded2CurrentType = &gas;
    EXPECT_EQ(ded2GroundHeight(100 * 800 + 5 * 25, 100 * 800 + 7 * 25), 0.0f) << "a gas giant has no ground";
    EXPECT_EQ(ded2HeightAt(5000, 5000), 0.0f);
}

TEST_F(TerrainCamera, HeightsAtWorldPositionsAliasOntoTheWindow) {
    std::mt19937 rng(7);
    fillWindow(rng, 0, 500);
    const struct {
        double x, z;
        float offX, offZ;
    } rows[] = {
        {1000, 2000, 1000, 2000},
        {1000 + cameraTile, 2000 + 3 * cameraTile, 1000, 2000},
        {409600.5, 100, 0.5f, 100},
        {-1000, 2000, -1000, 2000},  // the window's torus takes the negative offset
    };
    for (const auto& row : rows)
        EXPECT_EQ(ded2HeightAt(row.x, row.z), ded2GroundHeight(row.offX, row.offZ)) << row.x << "," << row.z;
    EXPECT_EQ(ded2GroundHeight(-800, 0), float(ded2Cells[255][0].height));
    EXPECT_EQ(ded2CellHeight(-1, 256), float(ded2Cells[255][0].height));
    EXPECT_EQ(ded2CellHeight(511, -257), float(ded2Cells[255][255].height));
}

TEST_F(TerrainCamera, MapBytesWrapAndThePlanetWideMapInterpolates) {
    ded2Engine.heightMap[0][1023] = 11;
    ded2Engine.heightMap[5][0] = 12;
    ded2Engine.globalHeightMap[255][511] = 13;
    ded2Engine.globalHeightMap[0][0] = 14;
    const struct {
        int x, z;
        uint8_t tile, global;
    } rows[] = {{-1, 0, 11, 0}, {1024, 5, 12, 0}, {512, 256, 0, 14}, {-1, -1, 0, 13}, {1023 + 2048, -2048, 11, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(ded2HeightMapByte(row.x, row.z), row.tile) << row.x << "," << row.z;
        EXPECT_EQ(ded2GlobalMapByte(row.x, row.z), row.global) << row.x << "," << row.z;
    }
    // One planet-wide step is extent / 512 in x, extent / 256 in z: 1,600 and 3,200 units.
    ded2Engine.globalHeightMap[10][20] = 100;
    ded2Engine.globalHeightMap[10][21] = 200;
    ded2Engine.globalHeightMap[11][20] = 50;
    ded2Engine.globalHeightMap[11][21] = 150;
    const struct {
        double fx, fz;  // within the step
        float height;
    } samples[] = {{0, 0, 100}, {0.5, 0, 150}, {0, 0.5, 75}, {0.25, 0.5, 100}, {0.75, 0.75, 137.5f}, {1, 1, 150}};
    for (const auto& s : samples)
        EXPECT_FLOAT_EQ(ded2GlobalHeightAt((20 + s.fx) * 1600, (10 + s.fz) * 3200), s.height) << s.fx << "," << s.fz;
}

TEST_F(TerrainCamera, InvertedMapsReadNegated) {
    ded2Planet planet;
    ded2CurrentPlanet = &planet;
    const struct {
        int tileInvert, globalInvert;
        uint8_t tile, global;
    } rows[] = {{1, 0, 251, 5}, {0, 1, 5, 251}, {1, 1, 251, 251}, {0, 0, 5, 5}, {2, 0, 5, 5}};
    for (const auto& row : rows) {
        planet.heightmapInvert = row.tileInvert;
        planet.gheightmapInvert = row.globalInvert;
        ded2Engine.heightMap[1023][1023] = 5;
        ded2Engine.globalHeightMap[255][511] = 5;
        ded2InvertHeightMaps();
        EXPECT_EQ(ded2Engine.heightMap[1023][1023], row.tile);
        EXPECT_EQ(ded2Engine.globalHeightMap[255][511], row.global);
        EXPECT_EQ(ded2Engine.heightMap[0][0], 0) << "0 stays 0";
    }
}

TEST(TerrainColours, ClampOrWrap) {
    const struct {
        int value;
        bool clamp;
        int result;
    } rows[] = {{-5, true, 0}, {300, true, 255}, {128, true, 128}, {-5, false, 250}, {300, false, 45}, {128, false, 128},
                {-300, false, -45}};
    for (const auto& row : rows) {
        int v = row.value;
        ded2ClampOrWrap(0, 255, &v, row.clamp);
        EXPECT_EQ(v, row.result) << row.value << (row.clamp ? " clamp" : " wrap");
    }
}
