#pragma once
// The terrain camera: a position inside one tile of 204,800 units plus the
// tile's column and row on the planet, and the cell fields derived from it.
// Every ground-height answer of the engine comes from the maps built
// around this origin.
#include <cstdint>

inline constexpr int32_t ded2CellUnits = 800;
inline constexpr int32_t ded2CellsPerTile = 256;
// A move shorter than this on both axes shifts the origin; a longer one re-centres.
inline constexpr float ded2IncrementalReach = 19200.0f;

struct ded2CameraRecord {
    double worldX = 100000.0, worldZ = 100000.0;  // world units
    float offsetX = 100.0f, offsetZ = 100.0f;      // inside the tile, 0 <= v < 204,800
    float height = 10.0f;
    int32_t tileX = 0, tileZ = 0;                  // 0 .. planetSize - 1
    int32_t globalCellX = 0, globalCellZ = 0;      // tile x 256 + cell
    int32_t cellX = 0, cellZ = 0;                  // cell within the tile
    float cellFracX = 0, cellFracZ = 0;            // offset - cell x 800
    int32_t wrapX = 0, wrapZ = 0;                  // 0..1023 in the tile map's repeat
    float moveX = 0, moveY = 0, moveZ = 0;         // the last incremental move
    float groundHeight = 0;                        // the ground under the camera
    int32_t prevGlobalCellX = 0, prevGlobalCellZ = 0;
};
extern ded2CameraRecord ded2Camera;

// Raised by every re-centre; the grass pass clears it, grass and trees
// place their items again while it is set.
extern uint8_t ded2VegetationReplace;

// Moves the origin to world (x, height y, z): a short move shifts it, a
// long one (or any while the engine's rebuildAll is set) re-centres. Any x
// and z are taken: below 0 and past the planet's extent they wrap onto the
// planet. Afterwards the camera stands at least 0.5 above the ground.
void ded2SetCamera(double x, double y, double z);
// Shifts the origin by (dx, dy, dz), |dx|, |dz| < 19,200.
void ded2MoveCamera(float dx, float dy, float dz);
// The derived fields (cells, global cells, fractions, wrap positions) of
// the current tile and offset.
void ded2DeriveCameraCells();
// The camera's position folded onto the planet, 0 <= v < worldExtent.
double ded2CameraWrappedX();
double ded2CameraWrappedZ();

// clamp: value < low -> low, value > high -> high. Otherwise one wrap:
// value < low -> value + high, then value > high -> value - high.
void ded2ClampOrWrap(int32_t low, int32_t high, int32_t* value, bool clamp);

// The camera as the scene's surface pass reads it: the height (0 is the
// water level) and the horizontal position inside the camera's cell.
float ded2_camera_height();
void ded2_camera_offset(float* c1, float* c2);
