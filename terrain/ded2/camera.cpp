#include "terrain/ded2/camera.h"

#include <algorithm>
#include <cmath>

#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/window.h"

ded2CameraRecord ded2Camera;
uint8_t ded2VegetationReplace = 0;

namespace {

// The planet's side in tiles; never 0, so that a camera set before any
// planet is loaded still lands in a tile.
int32_t ded2CameraPlanetSize() { return std::max(ded2Engine.planetSize, 1); }

int32_t ded2WrapTile(long long tile, int32_t size) { return int32_t(((tile % size) + size) % size); }

// Tile and offset of a world coordinate, in double with a floor modulo: a
// position below 0, past the extent or on a rounding edge gives a tile of
// the planet and an offset below one tile (in single precision the offset
// of a position just below a tile edge would round up to the edge itself).
void ded2PlaceOnAxis(double v, int32_t& tile, float& offset) {
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1e15, 1e15);
    const double t = std::floor(v / ded2TileUnits);
    long long whole = static_cast<long long>(t);
    float rest = float(v - t * ded2TileUnits);
    if (!(rest >= 0.0f)) rest = 0.0f;
    if (rest >= float(ded2TileUnits)) {  // rounded up onto the edge: the next tile's start
        rest = 0.0f;
        ++whole;
    }
    tile = ded2WrapTile(whole, ded2CameraPlanetSize());
    offset = rest;
}

// One wrap of a shifted offset into its tile.
void ded2ShiftOnAxis(float delta, int32_t& tile, float& offset) {
    const int32_t size = ded2CameraPlanetSize();
    offset += delta;
    if (offset < 0.0f) {
        offset += float(ded2TileUnits);
        if (offset >= float(ded2TileUnits)) {
            // A step a rounding error below the edge: it stays at the edge of its tile.
            offset = 0.0f;
        } else {
            tile = ded2WrapTile(static_cast<long long>(tile) - 1, size);
        }
    } else if (offset >= float(ded2TileUnits)) {
        offset -= float(ded2TileUnits);
        tile = ded2WrapTile(static_cast<long long>(tile) + 1, size);
    }
}

void ded2LiftCameraAboveGround() {
    ded2CameraRecord& c = ded2Camera;
    c.groundHeight = ded2GroundHeight(c.offsetX, c.offsetZ);
    if (c.height < c.groundHeight + 0.5f) c.height = c.groundHeight + 0.5f;
}

int32_t ded2WrapPosition(int32_t tile, int32_t cell) {
    int32_t w = (tile % 4) * 256 + cell;
    if (w < 0) w += 1024;
    if (w >= 1024) w -= 1024;
    return w;
}

}  // namespace

void ded2DeriveCameraCells() {
    ded2CameraRecord& c = ded2Camera;
    c.cellX = std::clamp(int32_t(std::floor(c.offsetX / float(ded2CellUnits))), 0, ded2CellsPerTile - 1);
    c.cellZ = std::clamp(int32_t(std::floor(c.offsetZ / float(ded2CellUnits))), 0, ded2CellsPerTile - 1);
    c.globalCellX = c.tileX * ded2CellsPerTile + c.cellX;
    c.globalCellZ = c.tileZ * ded2CellsPerTile + c.cellZ;
    c.cellFracX = c.offsetX - float(c.cellX * ded2CellUnits);
    c.cellFracZ = c.offsetZ - float(c.cellZ * ded2CellUnits);
    c.wrapX = ded2WrapPosition(c.tileX, c.cellX);
    c.wrapZ = ded2WrapPosition(c.tileZ, c.cellZ);
}

void ded2MoveCamera(float dx, float dy, float dz) {
    ded2CameraRecord& c = ded2Camera;
    c.prevGlobalCellX = c.globalCellX;
    c.prevGlobalCellZ = c.globalCellZ;
    c.height += dy;
    ded2ShiftOnAxis(dx, c.tileX, c.offsetX);
    ded2ShiftOnAxis(dz, c.tileZ, c.offsetZ);
    c.moveX = dx;
    c.moveY = dy;
    c.moveZ = dz;
    c.groundHeight = 0;
    c.worldX = double(c.tileX) * ded2TileUnits + c.offsetX;
    c.worldZ = double(c.tileZ) * ded2TileUnits + c.offsetZ;
    ded2DeriveCameraCells();
    if (c.globalCellX != c.prevGlobalCellX || c.globalCellZ != c.prevGlobalCellZ) {
        ded2UpdateTerrain(1);
        ded2FarTerrainRefresh();
    }
    ded2LiftCameraAboveGround();
}

void ded2SetCamera(double x, double y, double z) {
    ded2CameraRecord& c = ded2Camera;
    if (!ded2Engine.rebuildAll) {
        const float dx = float(x - c.worldX), dz = float(z - c.worldZ);
        if (-ded2IncrementalReach < dx && dx < ded2IncrementalReach && -ded2IncrementalReach < dz &&
            dz < ded2IncrementalReach) {
            ded2MoveCamera(dx, float(y) - c.height, dz);
            return;
        }
    }
    c.worldX = x;
    c.worldZ = z;
    ded2PlaceOnAxis(x, c.tileX, c.offsetX);
    ded2PlaceOnAxis(z, c.tileZ, c.offsetZ);
    c.height = float(y);
    c.moveX = c.moveY = c.moveZ = 0;
    ded2DeriveCameraCells();
    ded2Engine.rebuildAll = 1;
    ded2UpdateTerrain(1);
    ded2FarTerrainRefresh();
    ded2LiftCameraAboveGround();
    ded2VegetationReplace = 1;
}

double ded2CameraWrappedX() { return double(ded2Camera.tileX) * ded2TileUnits + ded2Camera.offsetX; }
double ded2CameraWrappedZ() { return double(ded2Camera.tileZ) * ded2TileUnits + ded2Camera.offsetZ; }

void ded2ClampOrWrap(int32_t low, int32_t high, int32_t* value, bool clamp) {
    if (!value) return;
    int32_t& v = *value;
    if (clamp) {
        if (v < low) v = low;
        if (v > high) v = high;
        return;
    }
    if (v < low) v += high;
    if (v > high) v -= high;
}

float ded2_camera_height() { return ded2Camera.height; }

void ded2_camera_offset(float* c1, float* c2) {
    if (c1) *c1 = ded2Camera.cellFracX;
    if (c2) *c2 = ded2Camera.cellFracZ;
}
