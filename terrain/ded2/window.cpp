/*
 * Keeps a 256 x 256 window of terrain cells centred on the camera and turns its middle into the
 * vertices of the ground patch. The update runs the steps in order: lighting, then the window,
 * then patch cells, vertices, batches and the near grid, and it stops after the lighting when the
 * camera's cell is unchanged and no rebuild is asked for. The window is a ring: when the camera
 * moves, its centre index shifts and just the rows and columns that came into reach are built,
 * over the ones that dropped out. A cell's content must therefore depend on its place on the
 * planet and not on when it is built.
 */
#include "terrain/ded2/window.h"

#include <algorithm>
#include <cmath>

#include "terrain/ded2/batches.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/cells.h"
#include "terrain/ded2/craters.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/near_grid.h"
#include "terrain/ded2/patch_cells.h"
#include "terrain/ded2/placement.h"
#include "terrain/ded2/textures.h"

// Indexed [z][x], the row order of the uploaded image, whereas ded2Cells is indexed [x][z].
uint32_t ded2CellColours[256][256] = {};
int32_t ded2WindowLastX = 0, ded2WindowLastZ = 0;
int32_t ded2WindowSampleX = 0, ded2WindowSampleZ = 0;
int64_t ded2CellsBuilt = 0;
int32_t ded2UpdateLastX = -200, ded2UpdateLastZ = -200;
int32_t ded2PatchReady = 0;
int32_t ded2PatchWidth = 0, ded2PatchHeight = 0;
int32_t ded2NearCells[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

int32_t ded2ShadeS1 = 0, ded2ShadeS2 = 0;  // shade terms of the cell being built

bool ded2TypeHasWater() { return ded2CurrentType && ded2CurrentType->hasWatermap; }

int32_t ded2Channel(int32_t v) { return std::clamp(v, 0, 255); }

// A cell's variant from a generator seeded by its global cell, so that a
// cell keeps its variant whenever it is built: 0..7, then one in 30 the
// rarer 8..11, then one in 60 the rarest 12..15.
uint8_t ded2CellVariant(int64_t globalX, int64_t globalZ) {
    // The two coordinates are multiplied by different odd constants, so that cells (1, 2) and (2,
    // 1) get different seeds.
    uint64_t state = uint64_t(globalX) * 0x9E3779B97F4A7C15ull ^ uint64_t(globalZ) * 0xC2B2AE3D27D4EB4Full;
    auto next = [&state]() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 33);
    };
    uint8_t v = uint8_t(next() % 8);
    // A later hit replaces an earlier one. The draws share one sequence, so adding or reordering
    // one would change the variants across the planet.
    if (next() % 30 == 1) v = uint8_t(8 + next() % 4);
    if (next() % 60 == 1) v = uint8_t(12 + next() % 4);
    return v;
}

// The global cell `offset` cells from the camera's along an axis, folded
// onto the planet.
int64_t ded2GlobalCellAt(int32_t cameraGlobal, int32_t offset) {
    // The second modulo brings negative remainders back into range. On a planet of size 1 the side
    // is 256 cells: camera 250 with offset 10 gives 4, and camera 0 with offset -1 gives 255.
    const int64_t side = int64_t(std::max(ded2Engine.planetSize, 1)) * 256;
    return ((int64_t(cameraGlobal) + offset) % side + side) % side;
}

// Builds every cell of window row `row` (offset `rows` from the camera's).
void ded2BuildRow(int32_t row, int32_t rows) {
    // The latitude band depends on the row alone, so it is worked out once for 256 cells.
    const int32_t latitude = ded2WindowLatitude(rows);
    for (int32_t q = 0; q < 256; ++q)
        ded2BuildCell(ded2WindowX - 128 + q, row, ded2WindowSampleX + q - 128, ded2WindowSampleZ + rows, latitude);
}

// Height of window cell (x, z), the indices clamped into the window (the
// normals do not reach across its edge).
float ded2ClampedHeight(int32_t x, int32_t z) { return ded2Cells[std::clamp(x, 0, 255)][std::clamp(z, 0, 255)].height; }

void ded2PatchNormal(int32_t px, int32_t pz, float& nx, float& ny, float& nz) {
    auto h = ded2ClampedHeight;
    // Height differences across the 3 x 3 neighbourhood, with the middle row or column weighted
    // double.
    const float gx = -h(px - 1, pz - 1) + h(px + 1, pz - 1) - 2 * h(px - 1, pz) + 2 * h(px + 1, pz) -
                     h(px - 1, pz + 1) + h(px + 1, pz + 1);
    const float gz = -h(px - 1, pz - 1) - 2 * h(px, pz - 1) - h(px + 1, pz - 1) + h(px - 1, pz + 1) +
                     2 * h(px, pz + 1) + h(px + 1, pz + 1);
    // The gradient is brought to unit length before the upward 1 joins it, so a gentle and a steep
    // slope facing the same way get the same normal, with ny about 0.707. Level ground divides 0
    // by 0 here and is caught by the test for NaN at the end.
    float length = std::sqrt(gz * gz + gx * gx);
    float x = gz / length, z = gx / length;
    if (std::fabs(x) < 0.00001f) x = 0;
    if (std::fabs(z) < 0.00001f) z = 0;
    length = std::sqrt(x * x + 1 + z * z);
    nx = x / length;
    ny = 1 / length;
    nz = z / length;
    if (std::isnan(nx) || std::isnan(ny) || std::isnan(nz)) nx = 0, ny = 1, nz = 0;  // a flat neighbourhood
}

}  // namespace

// Averages the cell colour, tint and fog, then applies darkness and weather light, where 200 is
// neutral: three values of 200 with no darkness and a weather light of 200 give 200. The shift and
// c must name the same channel, 16 with 0, 8 with 1 and 0 with 2.
int32_t ded2LitChannel(uint32_t colour, int shift, int c) {
    const int32_t fog[3] = {ded2Engine.fogRed, ded2Engine.fogGreen, ded2Engine.fogBlue};
    const int32_t x = int32_t((colour >> shift) & 255);
    return ded2Channel((x + ded2Tint[c] + fog[c]) / 3 - ded2Engine.darkness + ded2Light.weatherLight[c] - 200);
}

void ded2BuildPatchVertices(int32_t n) {
    ded2PatchPool* pool = ded2Engine.patchPool;
    if (!pool || !pool->vertices) return;
    // This caps the output at 53 x 53 = 2809 vertices for 52 x 52 cells, which the pool's vertex
    // array has to hold.
    n = std::clamp(n, 1, 26);
    const int32_t width = 2 * n + 1;
    ded2PatchWidth = ded2PatchHeight = width;
    pool->vertexCapacity = width * width;
    pool->cellsInUse = (2 * n) * (2 * n);
    ded2PatchVertex* out = pool->vertices;
    // The texture spans four cells, so starting from the camera cell's remainder keeps it fixed to
    // the ground as the patch moves: cell 6 starts at 0.5, and each further cell adds 0.25.
    const float u0 = ded2FloatMod(float(ded2Camera.cellX), 4) / 4, v0 = ded2FloatMod(float(ded2Camera.cellZ), 4) / 4;
    float v = v0;
    for (int32_t r = -n; r <= n; ++r, v += 0.25f) {
        float u = u0;
        for (int32_t c = -n; c <= n; ++c, u += 0.25f) {
            const int32_t px = ded2WrapWindow(ded2WindowX + c), pz = ded2WrapWindow(ded2WindowZ + r);
            ded2Cell& cell = ded2Cells[px][pz];
            float h = cell.height;
            // ded2BuildCell() picks the layer from the truncated height, so a raw height of -0.5
            // counts as land yet is stored as -25. Such a cell is raised to 0 here, in the window
            // too, so that later readers see the same ground.
            if (h < 0 && cell.layer != 0) {
                cell.height = 0;
                h = 0;
            }
            ded2PatchVertex& vertex = *out++;
            vertex.x = float(c * ded2CellUnits);
            vertex.y = h;
            vertex.z = float(-r * ded2CellUnits);
            ded2PatchNormal(px, pz, vertex.nx, vertex.ny, vertex.nz);
            int32_t red = ded2LitChannel(cell.colour, 16, 0), green = ded2LitChannel(cell.colour, 8, 1),
                    blue = ded2LitChannel(cell.colour, 0, 2);
            if (h < 0) red >>= 1, green >>= 1, blue >>= 1;
            // The outer ring gets alpha 0 and the inside is opaque, so alpha ramps across the
            // outermost cells.
            const bool border = c == -n || c == n || r == -n || r == n;
            vertex.colour = (border ? 0u : 0xFF000000u) | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
            vertex.u = u;
            vertex.v = v;
            vertex.u2 = vertex.v2 = 0;
        }
    }
}

float ded2FloatMod(float a, float b) { return std::fmod(a, b); }

int32_t ded2WindowLatitude(int32_t rows) {
    // Falls back to one tile's length, which keeps the division below from dividing by 0.
    const double extent = ded2Engine.worldExtent > 0 ? double(ded2Engine.worldExtent) : double(ded2TileUnits);
    // The camera's cell corner: a cell's band does not depend on where in
    // its cell the camera stands, so a moving build equals a full one.
    const double z = ded2CameraWrappedZ() - ded2Camera.cellFracZ + double(rows) * ded2CellUnits;
    // Folded with a floor modulo: a row past either edge of the planet in z
    // reads the band of the row it stands for on the other side.
    const double steps = std::floor(z / extent * 510.0);
    // One trip round the planet is 510 steps, mirrored at 255 so the bands run up and back down. A
    // quarter of the way gives 127, three quarters gives 382 and so 128; a quarter before the
    // start also folds to 382 and 128.
    int32_t v = int32_t(steps - std::floor(steps / 510.0) * 510.0);
    if (v >= 255) v = 510 - v;
    return std::clamp(v, 0, 255);
}

// Reads the two shade terms that ded2BuildCell() sets just before the call. Below water the depth
// darkens: a height of -30 takes 60 off each tint channel. Otherwise k scales the difference of
// the terms: k = 16 and a difference of 3 take off 48, and a negative difference brightens.
uint32_t ded2CellShadeColour(int32_t k, float h) {
    const int32_t s = h < 0 && ded2TypeHasWater() ? int32_t(-2.0f * h) : k * (ded2ShadeS2 - ded2ShadeS1);
    return uint32_t(ded2Channel(ded2Tint[0] - s)) << 16 | uint32_t(ded2Channel(ded2Tint[1] - s)) << 8 |
           uint32_t(ded2Channel(ded2Tint[2] - s));
}

// Window indices x and z say where the cell is stored and are wrapped here; sx and sz say where
// its height is sampled and must not be wrapped beforehand, since the cell's distance from the
// camera is taken from them.
void ded2BuildCell(int32_t x, int32_t z, int32_t sx, int32_t sz, int32_t latitude) {
    ++ded2CellsBuilt;
    ded2EngineState& e = ded2Engine;
    const ded2LightState& l = ded2Light;
    const int32_t band = std::clamp(latitude, 0, 255);
    // The cell's place relative to the camera's cell, from its sample
    // position: the same in every build that reaches the cell.
    const int32_t dx = sx - ded2WindowSampleX, dz = sz - ded2WindowSampleZ;
    ded2Cell& cell = ded2Cells[ded2WrapWindow(x)][ded2WrapWindow(z)];

    const int32_t t = ded2HeightMapByte(sx, sz);
    const int32_t d = t - e.waterLevel;
    float height;
    if (ded2CurrentPlanet && ded2CurrentPlanet->hasGheightmap) {
        // Measured from the corner of the camera's cell, so the sampled points do not shift while
        // the camera moves inside it.
        const double cornerX = ded2CameraWrappedX() - ded2Camera.cellFracX, cornerZ = ded2CameraWrappedZ() - ded2Camera.cellFracZ;
        const int32_t g = int32_t(ded2GlobalHeightAt(cornerX + double(dx) * ded2CellUnits, cornerZ + double(dz) * ded2CellUnits));
        height = (float(d) - l.bandWater[band] - 112.0f + float(g)) * l.bandScale[band];
    } else {
        height = (float(d) - l.bandWater[band]) * l.bandScale[band];
    }

    int32_t p1 = 0, p2 = 0;
    int32_t craterLayer = -1;
    const uint8_t* profile = ded2CraterSystems[0].profile;
    for (int32_t i = 0; i < ded2ActiveCraterCount; ++i) {
        const ded2Crater& c = *ded2ActiveCraters[i];
        const int32_t r = c.radius;
        if (r <= 0) continue;  // a crater without extent dents nothing
        const int32_t u = c.cellX - ded2Camera.globalCellX, v = c.cellZ - ded2Camera.globalCellZ;
        if (!(u - r < dx && dx < u + r && v - r < dz && dz < v + r)) continue;
        // Maps the crater's width onto 0..128 with its centre at 64: for radius 8, a cell 4 short
        // of the centre gets 32. Keeping to 1..126 leaves room for the neighbour read one row up
        // and one column right.
        const int32_t col = ((dx - (u - r)) * 64) / r, row = ((dz - (v - r)) * 64) / r;
        if (!(0 < col && col < 127 && 0 < row && row < 127)) continue;
        // A profile byte of 128 is level: 64 in a crater of radius 64 lowers the ground by 32.
        // Dents of overlapping craters add up, while the shade terms come from the last one that
        // covers the cell.
        p1 = int32_t(profile[row * 256 + col]) - 128;
        p2 = int32_t(profile[(row - 1) * 256 + col + 1]) - 128;
        height += float((p1 * r) / 128);
        // Each 256-byte profile row holds heights in its first half and surface kinds in the
        // second. Kinds 1 to 3 choose a layer; other values keep what an earlier crater chose.
        const uint8_t kind = profile[row * 256 + 128 + col];
        if (kind != 0 && kind < 4) craterLayer = ded2CraterLayers[kind];
    }

    // The stored height is 50 times the raw one; the shade, water and layer tests below use the
    // raw value.
    cell.height = height * 50.0f;
    cell.levelled = 0;
    const int32_t slope = t - (2 * t + ded2HeightMapByte(sx + 1, sz) + ded2HeightMapByte(sx + 1, sz + 1)) / 4;
    cell.slope = int8_t(slope);
    ded2ShadeS1 = p1 + t;
    // The neighbour lies one column on and one row back, the same diagonal as the second profile
    // sample.
    ded2ShadeS2 = p2 + ded2HeightMapByte(sx + 1, sz - 1);
    cell.colour = ded2CellShadeColour(int32_t(l.bandScale[band] * 16.0f), height);

    const int32_t whole = int32_t(height);
    if (whole < 0) {
        if (!ded2TypeHasWater()) cell.height = 0;
        cell.layer = 0;
    } else if (craterLayer >= 0) {
        cell.layer = uint8_t(craterLayer);
    } else {
        int32_t layer = 2;
        const int32_t steps = std::clamp(l.bandTexHeightCount, 0, 16);
        // There is no early exit, so the last threshold below the height wins: with 0, 10 and 30,
        // a height of 15 gives layer 1. Steep cells then drop one layer, though not below 1.
        for (int32_t j = 0; j < steps; ++j)
            if (l.bandTexHeights[band][j] < whole) layer = j;
        if (cell.slope > 5 || cell.slope < -5) layer = std::max(layer - 1, 1);
        cell.layer = uint8_t(layer);
    }
    cell.variant = ded2CellVariant(ded2GlobalCellAt(ded2Camera.globalCellX, dx), ded2GlobalCellAt(ded2Camera.globalCellZ, dz));

    const uint32_t k = e.layers[cell.layer].blockColours[cell.variant & 15];
    const uint32_t s = cell.colour;
    auto channel = [&](int shift) {
        // A shade of 190 leaves the layer's block colour as it is: 100 with a shade of 200 becomes
        // 110.
        return uint32_t(ded2Channel(int32_t((k >> shift) & 255) + int32_t((s >> shift) & 255) - 190)) << shift;
    };
    ded2CellColours[ded2WrapWindow(z)][ded2WrapWindow(x)] = 0xFF000000u | channel(16) | channel(8) | channel(0);
}

void ded2BuildWindow(int32_t cx, int32_t cz, int32_t wx, int32_t wz) {
    // Set before any cell is built, because ded2BuildCell() measures from these.
    ded2WindowSampleX = wx;
    ded2WindowSampleZ = wz;
    const bool gas = ded2OnGasGiant();
    if (cx != ded2WindowLastX || cz != ded2WindowLastZ || ded2Engine.rebuildAll) {
        // Also has to come first, since each cell is dented by the craters collected here.
        ded2CollectCraters();
        if (ded2Engine.rebuildAll) {
            ded2WindowX = ded2WrapWindow(cx);
            ded2WindowZ = ded2WrapWindow(cz);
            if (!gas)
                for (int32_t r = 0; r < 256; ++r) ded2BuildRow(ded2WindowZ - 128 + r, r - 128);
            ded2WindowLastX = cx;
            ded2WindowLastZ = cz;
            ded2Camera.moveX = ded2Camera.moveY = 0;
            ded2UpdateLighting();
        } else {
            // The camera's step in cells, folded: 255 columns one way are one the other.
            const int32_t dx = ded2WrapWindow(ded2WindowLastX - cx + 128) - 128;
            const int32_t dz = ded2WrapWindow(ded2WindowLastZ - cz + 128) - 128;
            ded2WindowX = ded2WrapWindow(ded2WindowX - dx);
            if (dx != 0 && !gas)
                for (int32_t q = 0; q < std::abs(dx); ++q) {
                    // For a step of -1 the new column is centre - 129, which wraps to centre +
                    // 127, and its sample is wx + 127. The rows still follow the old z centre,
                    // which is why dz enters the sample and the latitude; the row pass below moves
                    // that centre and then fills whole rows around the new x centre.
                    const int32_t column = dx < 0 ? ded2WindowX + dx - 128 + q : ded2WindowX + 128 + q;
                    const int32_t sample = dx < 0 ? wx + dx + 128 + q : wx - 128 + q;
                    for (int32_t r = 0; r < 256; ++r)
                        ded2BuildCell(column, ded2WindowZ - 128 + r, sample, wz + dz + r - 128,
                                      ded2WindowLatitude(dz + r - 128));
                }
            ded2WindowZ = ded2WrapWindow(ded2WindowZ - dz);
            if (dz != 0 && !gas)
                for (int32_t s = 0; s < std::abs(dz); ++s) {
                    const int32_t e = dz < 0 ? dz + 128 + s : -128 + s;
                    ded2BuildRow(dz < 0 ? ded2WindowZ + dz - 128 + s : ded2WindowZ + 128 + s, e);
                }
            ded2WindowLastX = cx;
            ded2WindowLastZ = cz;
        }
    }
    if (!gas) ded2UploadWindowImage(ded2TileMapTexture, &ded2CellColours[0][0]);
}

void ded2UpdateTerrain(int32_t placeObjects) {
    ded2EngineState& e = ded2Engine;
    if (!e.terrainOn) return;
    // Stays 0 on the early returns, so 1 means that this call rebuilt the patch.
    ded2PatchReady = 0;
    e.viewCells = std::clamp(e.viewCells, 0, 25);
    const int32_t n = e.viewCells + 1;
    if (!e.nearCellsOn) std::fill(ded2NearCells, ded2NearCells + 9, -1);
    // Runs before the test for movement, so the lighting is updated even while the camera stays in
    // its cell.
    ded2UpdateLighting();
    if (ded2Camera.cellX == ded2UpdateLastX && ded2Camera.cellZ == ded2UpdateLastZ && !e.rebuildAll && !e.relight)
        return;
    ded2UpdateLastX = ded2Camera.cellX;
    ded2UpdateLastZ = ded2Camera.cellZ;
    ded2BuildWindow(ded2Camera.cellX, ded2Camera.cellZ, ded2Camera.wrapX, ded2Camera.wrapZ);
    const double x = ded2CameraWrappedX(), z = ded2CameraWrappedZ();
    if (ded2OnGasGiant()) {
        // A gas giant has no ground to build, so the requests are cleared here; left set, they
        // would repeat this work on each update.
        e.relight = e.rebuildAll = 0;
        ded2CollectSiteObjects(ded2CurrentPlanetIndex, x, z, 19200.0f, ded2CollectMode);
        return;
    }
    ded2CollectSiteObjects(ded2CurrentPlanetIndex, x, z, 102400.0f, ded2GroundMode);
    if (e.nearCellsOn)
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j) ded2NearCells[3 * i + j] = (n - 1 + i) * 2 * n + (n - 1 + j);
    ded2BuildPatchCells(n);
    ded2BuildPatchVertices(n);
    // Cleared after the window is built, because ded2BuildWindow() reads this to choose between a
    // full and a moving build.
    e.rebuildAll = 0;
    e.relight = 0;
    ded2BuildBatches();
    ded2NearGridRefresh();
    if (placeObjects) ded2CollectSiteObjects(ded2CurrentPlanetIndex, x, z, 19200.0f, ded2CollectMode);
    ded2PatchReady = 1;
}
