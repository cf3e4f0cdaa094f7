/*
 * Finds the ground height under a position, from the fine near grid where it covers the spot and
 * otherwise from the coarse window of cells. Both split each square into two triangles and blend
 * three corners. ded2HeightAt turns a world position into a tile offset and ends in
 * ded2GroundHeightCell, which tries ded2NearHeight first and takes -1 as the sign to use the
 * coarse cells. ded2GlobalHeightAt stands apart and reads only the planet-wide byte map.
 */
#include "terrain/ded2/heights.h"

#include <cmath>

#include "terrain/ded2/camera.h"
#include "terrain/ded2/cells.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/near_grid.h"

namespace {

// Near-grid column offset of cell `c` from the camera's cell `camera`: 0,
// -1 or +1, or 2 for any other cell (no wrap across the tile edge).
int32_t ded2NearColumn(int32_t c, int32_t camera) {
    if (c == camera) return 0;
    if (camera == c + 1) return -1;
    if (c == camera + 1) return 1;
    return 2;
}

float ded2NearFine(int32_t a, int32_t b) { return ded2NearCellHeight(a, b); }

// Any finite value keeps its place within the tile; anything else reads as 0.
float ded2TileOffset(float v) {
    // Below this limit a division by 800 gives at most 125,000, well within a 32-bit cell number,
    // so the value can pass untouched.
    if (std::fabs(v) < 1e8f) return v;
    return std::isfinite(v) ? std::fmod(v, float(ded2TileUnits)) : 0.0f;
}

// A map coordinate brought into one repeat of the map with a floor modulo,
// so that a position below 0 blends towards the same neighbours as the
// position it stands for (a non-finite one reads as 0).
double ded2MapCoordinate(double v, double repeat) {
    if (!std::isfinite(v)) return 0.0;
    // With a repeat of 512, -0.5 becomes 511.5. A tiny negative value can round up to the repeat
    // itself, which the next line turns into 0.
    v -= std::floor(v / repeat) * repeat;
    return v < repeat ? v : 0.0;
}

// A window coordinate of the coarse path brought into [0, 256) once.
float ded2WindowCoordinate(float v) {
    if (v < 0.0f) v += 256.0f;
    if (v >= 256.0f) v -= 256.0f;
    return v;
}

}  // namespace

float ded2CellHeight(int32_t ix, int32_t iz) {
    // The window is a torus: any index lands on one of its cells.
    return ded2Cells[ix & (ded2WindowCells - 1)][iz & (ded2WindowCells - 1)].height;
}

float ded2NearHeight(float offX, float offZ, int32_t* fineX, int32_t* fineZ) {
    int32_t unusedX, unusedZ;
    if (!fineX) fineX = &unusedX;
    if (!fineZ) fineZ = &unusedZ;
    offX = ded2TileOffset(offX);
    offZ = ded2TileOffset(offZ);
    const float cx = std::floor(offX / 800.0f), cz = std::floor(offZ / 800.0f);
    const int32_t gx = ded2NearColumn(int32_t(cx), ded2Camera.cellX);
    const int32_t gz = ded2NearColumn(int32_t(cz), ded2Camera.cellZ);
    // The place within the cell in 32 fine steps.
    const float px = (offX - cx * 800.0f) / 800.0f * 32.0f, pz = (offZ - cz * 800.0f) / 800.0f * 32.0f;
    const float ix = std::floor(px), iz = std::floor(pz);
    // The grid spans three cells a side, the camera's cell filling columns 32 to 63. With the
    // camera in cell 10, an offset of 8100 lies 100 into that cell, so 4 steps, and gives column
    // 36. Rows run against z, so the same offset in z gives row 59.
    const int32_t u = int32_t(ix) + 32 * gx + 32;
    const int32_t w = 63 - int32_t(iz) - 32 * gz;
    // The upper limit leaves room for the neighbours at u + 1 and w + 1 read below. Anything
    // outside reports fine cell 1, 1 and the height -1.
    if (!ded2NearGridReady || gx == 2 || gz == 2 || u < 1 || u > 95 || w < 1 || w > 95) {
        *fineX = *fineZ = 1;
        return -1.0f;
    }
    *fineX = u;
    *fineZ = w;
    const float p = ded2NearFine(u, w), q = ded2NearFine(u, w + 1), r = ded2NearFine(u + 1, w + 1),
                s = ded2NearFine(u + 1, w);
    // Because rows run against z, row w + 1 lies at the low z edge of the square, so ft is 1 there
    // and 0 at the high edge.
    const float fs = px - ix, ft = 1.0f - (pz - iz);
    // The square is split along the diagonal from q to s. On it fs + ft is 1 and both formulas
    // give the same height, so the ground has no step between the triangles.
    if (fs + ft <= 1.0f) return p + fs * (s - p) + ft * (q - p);
    return r + (q - r) * (1.0f - fs) + (s - r) * (1.0f - ft);
}

float ded2GroundHeightCell(float offX, float offZ, int32_t* fineX, int32_t* fineZ) {
    int32_t unusedX, unusedZ;
    if (!fineX) fineX = &unusedX;
    if (!fineZ) fineZ = &unusedZ;
    *fineX = *fineZ = 1;
    if (ded2OnGasGiant()) return 0.0f;
    offX = ded2TileOffset(offX);
    offZ = ded2TileOffset(offZ);
    // Only this height source has a fine grid to ask; when the near lookup answers, the caller
    // also receives its fine cell.
    if (ded2Engine.heightSource == 2) {
        const float h = ded2NearHeight(offX, offZ, fineX, fineZ);
        if (h != -1.0f) return h;
    }
    const float cx = ded2WindowCoordinate(offX / 800.0f), cz = ded2WindowCoordinate(offZ / 800.0f);
    const int32_t ix = int32_t(cx), iz = int32_t(cz);
    const float fx = cx - float(ix), fz = cz - float(iz);
    // ix + 1 may reach 256; ded2CellHeight wraps it to the other edge of the window.
    const float h00 = ded2CellHeight(ix, iz), h01 = ded2CellHeight(ix, iz + 1);
    const float h11 = ded2CellHeight(ix + 1, iz + 1), h10 = ded2CellHeight(ix + 1, iz);
    // The cell's two triangles, split along its (0,0)-(1,1) diagonal.
    if (fz <= fx) return h10 + (h00 - h10) * (1.0f - fx) + (h11 - h10) * fz;
    return h01 + (h11 - h01) * fx + (h00 - h01) * (1.0f - fz);
}

float ded2GroundHeight(float offX, float offZ) { return ded2GroundHeightCell(offX, offZ, nullptr, nullptr); }

// Counts the position in tiles and keeps the fraction, scaled to 204,800 units. Truncation keeps
// the sign, so a quarter tile below 0 gives -51,200, cell -64, which the coarse path lifts to 192,
// the same place as three quarters of a tile. An extent or planet size of 0 or less falls back to
// one tile.
float ded2HeightAt(double x, double z) {
    const double extent = ded2Engine.worldExtent > 0 ? double(ded2Engine.worldExtent) : double(ded2TileUnits);
    const double size = ded2Engine.planetSize > 0 ? double(ded2Engine.planetSize) : 1.0;
    const double fx = x / extent * size, fz = z / extent * size;
    const double offX = (fx - std::trunc(fx)) * 256.0 * 800.0, offZ = (fz - std::trunc(fz)) * 256.0 * 800.0;
    return ded2GroundHeight(float(offX), float(offZ));
}

// The row is z. The masks repeat the map in both directions, so negative and oversized indices are
// allowed.
uint8_t ded2HeightMapByte(int32_t x, int32_t z) { return ded2Engine.heightMap[z & 1023][x & 1023]; }

uint8_t ded2GlobalMapByte(int32_t x, int32_t z) { return ded2Engine.globalHeightMap[z & 255][x & 511]; }

float ded2GlobalHeightAt(double x, double z) {
    const double extent = ded2Engine.worldExtent > 0 ? double(ded2Engine.worldExtent) : double(ded2TileUnits);
    // The map has 512 columns but 256 rows over the same extent, so a sample covers twice as much
    // in z as in x. The neighbours at e + 1 and f + 1 wrap through the masks.
    const double ex = ded2MapCoordinate(x * 512.0 / extent, 512.0);
    const double ez = ded2MapCoordinate(z * 256.0 / extent, 256.0);
    const int32_t e = int32_t(std::trunc(ex)), f = int32_t(std::trunc(ez));
    const float g = ded2GlobalMapByte(e, f), h = ded2GlobalMapByte(e + 1, f);
    const float l = ded2GlobalMapByte(e, f + 1), m = ded2GlobalMapByte(e + 1, f + 1);
    const float o = float(ex - e), d = float(ez - f);
    if (o + d > 1.0f) return m + (h - m) * (1.0f - d) + (l - m) * (1.0f - o);
    return g + o * (h - g) + d * (l - g);
}

void ded2InvertHeightMaps() {
    if (!ded2CurrentPlanet) return;
    auto negate = [](uint8_t* bytes, size_t n) {
        // Negates modulo 256: 1 becomes 255, while 0 and 128 stay. A second run restores the old
        // bytes, so this must run just once for each load of the maps.
        for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(-bytes[i]);
    };
    if (ded2CurrentPlanet->gheightmapInvert == 1) negate(&ded2Engine.globalHeightMap[0][0], sizeof ded2Engine.globalHeightMap);
    if (ded2CurrentPlanet->heightmapInvert == 1) negate(&ded2Engine.heightMap[0][0], sizeof ded2Engine.heightMap);
}
