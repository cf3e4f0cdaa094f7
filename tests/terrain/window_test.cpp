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
#include <set>
#include <utility>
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

namespace {

// A renderer whose tile map "tmap.tga" is a lockable 256 x 256 A8R8G8B8
// texture (every other texture is the console's handle 0).
class TileMapGfx : public GfxCon {
public:
    static constexpr int kTileMap = 7;
    int loadTexture(const char* file, int, unsigned, int, int) override {
        return std::strcmp(file, "tmap.tga") == 0 ? kTileMap : 0;
    }
    void* lockTexture(int handle, int* format, int* pitch) override {
        if (handle != kTileMap) return nullptr;
        *format = 21;
        *pitch = 256 * 4;
        return bits.data();
    }
    int getTextureWidth(int handle) override { return handle == kTileMap ? 256 : 0; }
    int getTextureHeight(int handle) override { return handle == kTileMap ? 256 : 0; }
    uint32_t texel(int c, int r) const {
        uint32_t t = 0;
        std::memcpy(&t, bits.data() + size_t(r) * 1024 + size_t(c) * 4, 4);
        return t;
    }
    std::vector<uint8_t> bits = std::vector<uint8_t>(256 * 1024, 0);
};

// What the demo planet's maps and climate bands make of a cell.
struct MapCell {
    float height;    // world units
    int layer;       // before any scene paints it
    uint32_t shade;  // 0x00RRGGBB
};

// The outpost: the site at cell (128, 128) of tile (1, 1), its cargo at
// (128, 127); each paints its own cell and the one east of it with the
// site layer, and levels the 4 x 4 block from one cell before its own.
constexpr double kOutpost = 307200;
const std::pair<int, int> kPainted[4] = {{128, 128}, {129, 128}, {128, 127}, {129, 127}};

bool painted(int x, int z) {
    return std::find(std::begin(kPainted), std::end(kPainted), std::pair{x, z}) != std::end(kPainted);
}

class TerrainWindowMaps : public TerrainWindow {
protected:
    // The cell `dx`, `dz` cells from the camera's, from the height map, the
    // planet-wide map and the band of its latitude.
    static MapCell mapCell(int dx, int dz) {
        const ded2EngineState& e = ded2Engine;
        const ded2LightState& l = ded2Light;
        const double cornerX = ded2CameraWrappedX() - ded2Camera.cellFracX;
        const double z = ded2CameraWrappedZ() - ded2Camera.cellFracZ + dz * 800.0;
        int band = int(z / e.worldExtent * 510);
        if (band >= 255) band = 510 - band;
        if (band < 0) band = -band;
        const int sx = ded2Camera.wrapX + dx, sz = ded2Camera.wrapZ + dz;
        const int t = ded2HeightMapByte(sx, sz);
        const int g = int(ded2GlobalHeightAt(cornerX + dx * 800.0, z));
        const float h = (float(t - e.waterLevel) - l.bandWater[band] - 112.0f + float(g)) * l.bandScale[band];
        MapCell cell{h * 50.0f, 0, 0};
        const int8_t slope = int8_t(t - (2 * t + ded2HeightMapByte(sx + 1, sz) + ded2HeightMapByte(sx + 1, sz + 1)) / 4);
        if (int(h) >= 0) {
            cell.layer = 2;
            for (int j = 0; j < l.bandTexHeightCount; ++j)
                if (l.bandTexHeights[band][j] < int(h)) cell.layer = j;
            if (slope > 5 || slope < -5) cell.layer = std::max(cell.layer - 1, 1);
        }
        const int s = h < 0 ? int(-2.0f * h) : int(l.bandScale[band] * 16) * (ded2HeightMapByte(sx + 1, sz - 1) - t);
        for (int c = 0; c < 3; ++c) cell.shade |= uint32_t(std::clamp(ded2Tint[c] - s, 0, 255)) << (16 - 8 * c);
        return cell;
    }

    // Walks the camera to world (x, z) in moves of at most ten cells.
    static void walkTo(double x, double z) {
        while (std::fabs(x - ded2Camera.worldX) > 1 || std::fabs(z - ded2Camera.worldZ) > 1) {
            const double sx = std::clamp(x - ded2Camera.worldX, -8000.0, 8000.0);
            const double sz = std::clamp(z - ded2Camera.worldZ, -8000.0, 8000.0);
            ded2SetCamera(ded2Camera.worldX + sx, 10, ded2Camera.worldZ + sz);
        }
    }

    // The tile map the moving builds left equals a full build's, then the
    // window, its image and the patch's cell records against the maps.
    // Counts the patch's coast cells in `coastCells`.
    void checkAgainstTheMaps(const char* where) {
        SCOPED_TRACE(where);
        const std::vector<uint8_t> moved = tileMap.bits;
        ded2Engine.rebuildAll = 1;
        ded2UpdateTerrain(1);
        EXPECT_TRUE(moved == tileMap.bits) << "the tile map after moving builds is a full build's";
        EXPECT_EQ(ded2ActiveCraterCount, 0);
        EXPECT_EQ(ded2Camera.tileX, 1);
        EXPECT_EQ(ded2Camera.tileZ, 1);
        const int n = ded2Engine.viewCells + 1;

        // The outpost's level: its cell's height, or the sea's when below it.
        const MapCell outpost = mapCell(128 - ded2Camera.cellX, 128 - ded2Camera.cellZ);
        const float level = std::max(outpost.height, 0.0f);
        int sea = 0, faults = 0;
        std::set<int> landLayers;
        for (int dz = -128; dz < 128; ++dz)
            for (int dx = -128; dx < 128; ++dx) {
                const int x = (ded2WindowX + dx) & 255, z = (ded2WindowZ + dz) & 255;
                const ded2Cell cell = ded2Cells[x][z];
                const MapCell want = mapCell(dx, dz);
                const bool inPatch = std::abs(dx) <= n && std::abs(dz) <= n;
                const bool levelled = x >= 127 && x <= 130 && z >= 126 && z <= 130;
                if (painted(x, z)) {
                    faults += cell.layer != 128 || cell.variant != 20;
                } else {
                    faults += cell.layer != want.layer;
                    sea += want.layer == 0;
                    if (want.layer != 0) landLayers.insert(want.layer);
                }
                faults += cell.colour != want.shade;
                if (levelled)
                    faults += cell.height != level;
                else if (!inPatch)
                    faults += cell.height != want.height;
                // The image: the layer's block colour of the cell's variant
                // plus its shade, less 190 (a painted cell, and a coast cell
                // whose variant the patch turned into its mask, excepted).
                if (painted(x, z) || (inPatch && want.layer == 0)) continue;
                const uint32_t k = ded2Engine.layers[want.layer].blockColours[cell.variant & 15];
                uint32_t texel = 0xFF000000u;
                for (int shift : {16, 8, 0})
                    texel |= uint32_t(std::clamp(int((k >> shift) & 255) + int((want.shade >> shift) & 255) - 190, 0, 255))
                             << shift;
                faults += tileMap.texel(dx + 128, dz + 128) != texel;
                if (faults > 20) {
                    ADD_FAILURE() << "cell " << dx << "," << dz << " layer " << int(cell.layer) << " (maps "
                                  << want.layer << ") height " << float(cell.height) << " (maps " << want.height << ")";
                    return;
                }
            }
        EXPECT_EQ(faults, 0);
        EXPECT_GT(sea, 1000) << "a third of the map lies under the sea";
        EXPECT_GE(landLayers.size(), 3u);
        EXPECT_EQ(ded2Cells[128][128].levelled, 1);
        EXPECT_EQ(ded2Cells[128][127].levelled, 1);

        // The patch's cell records: corners, base layer, the coast.
        const ded2PatchPool& pool = *ded2Engine.patchPool;
        coastCells = 0;
        for (int i = 0; i < 2 * n; ++i)
            for (int j = 0; j < 2 * n; ++j) {
                const ded2PatchCell& r = *pool.cells[i * 2 * n + j];
                const int x = (ded2WindowX - n + j) & 255, z = (ded2WindowZ - n + i) & 255, q = i * (2 * n + 1) + j;
                const int own = ded2Cells[x][z].layer;
                bool land = false;
                std::set<int> higher;
                for (int ez = -1; ez <= 1; ++ez)
                    for (int ex = -1; ex <= 1; ++ex) {
                        const int l = ded2Cells[(x + ex) & 255][(z + ez) & 255].layer;
                        land |= (ex || ez) && l != 0 && l != ded2WaterLayer;
                        if (l > own) higher.insert(l);
                    }
                const bool isCoast = (own == 0 || own == ded2WaterLayer) && land;
                coastCells += isCoast;
                ASSERT_EQ(r.visible, 1);
                ASSERT_EQ((std::vector<int>{r.corner[0], r.corner[1], r.corner[2], r.corner[3]}),
                          (std::vector<int>{q + 1, q + 2 * n + 2, q, q + 2 * n + 1}));
                ASSERT_EQ(r.layer[0], isCoast ? ded2WaterLayer : own) << x << "," << z;
                ASSERT_EQ(int(r.overlayCount), own < 127 ? std::min<int>(int(higher.size()), 5) : 0) << x << "," << z;
                const int entry = isCoast ? r.variant[0] : ded2Cells[x][z].variant;
                const float* pairs = ded2Engine.tileUV[entry][isCoast ? r.orientation[0] : 0];
                const int pair[4] = {2, 3, 1, 0};
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(float(r.texU[0][k]), pairs[2 * pair[k]]) << x << "," << z;
                    ASSERT_EQ(float(r.texV[0][k]), pairs[2 * pair[k] + 1]) << x << "," << z;
                    if (isCoast) ASSERT_EQ(pool.vertices[r.corner[k]].y, 0.0f) << "a coast cell lies at sea level";
                }
            }
    }

    TileMapGfx tileMap;
    int coastCells = 0;
};

}  // namespace

TEST_F(TerrainWindowMaps, TheDemoPlanetsLayersAndTileMapFollowItsMaps) {
    gfx = &tileMap;
    ASSERT_TRUE(loadDemoPlanet());
    ASSERT_NE(ded2TileMapTexture, 0);
    ASSERT_TRUE(ded2CurrentType->hasWatermap);
    ASSERT_TRUE(ded2CurrentPlanet->hasGheightmap);
    // Block colours of our own, told apart by layer and variant, so that
    // the image shows which layer each cell took.
    for (int l = 0; l < ded2LayerCount; ++l)
        for (int v = 0; v < 16; ++v)
            ded2Engine.layers[l].blockColours[v] =
                uint32_t((l * 37 + v * 11) & 255) << 16 | uint32_t((l * 13 + v * 7) & 255) << 8 | uint32_t((l * 5 + v * 29) & 255);
    ded2Engine.viewCells = 12;

    // Into the outpost from 30 cells west and 20 south, cell by few cells.
    ded2SetCamera(kOutpost - 30 * 800 + 400, 10, kOutpost - 20 * 800 + 400);
    walkTo(kOutpost + 400, kOutpost + 400);
    ASSERT_EQ(ded2Camera.cellX, 128);
    ASSERT_EQ(ded2Camera.cellZ, 128);
    checkAgainstTheMaps("at the outpost");
    if (HasFailure()) return;

    // Then to the shore nearest the outpost, some way from it.
    int best = -1, bestX = 0, bestZ = 0;
    for (int x = 40; x < 216; ++x)
        for (int z = 40; z < 216; ++z) {
            if (ded2Cells[x][z].layer != 0) continue;
            const int d = std::max(std::abs(x - 128), std::abs(z - 128));
            if (d < 20 || (best >= 0 && d >= best)) continue;
            bool land = false;
            for (int e = 0; e < 4; ++e) land |= ded2Cells[x + (e == 0) - (e == 1)][z + (e == 2) - (e == 3)].layer != 0;
            if (land) best = d, bestX = x, bestZ = z;
        }
    ASSERT_GE(best, 0) << "the demo planet has a shore within 88 cells of the outpost";
    walkTo(204800 + bestX * 800 + 400, 204800 + bestZ * 800 + 400);
    ASSERT_EQ(ded2Camera.cellX, bestX);
    checkAgainstTheMaps("at the shore");
    EXPECT_GT(coastCells, 0);
}
