#pragma once
// The near grid: the 3 x 3 cells around the camera's cell divided into
// 96 x 96 fine cells of 25 units, each with a height made of the coarse
// surface plus the detail relief of its ground layers, a colour and the
// blend weights of up to six layers from the cells' transition masks.
// Nine patches of 33 x 33 vertices (one per coarse cell) carry it to the
// device. Everything is allocated at the engine's start; a refresh
// rewrites it in place.
#include <cstddef>
#include <cstdint>
#include <string>

struct ded2NearCell {
    uint32_t colour;         // ARGB; alpha is the base texture's blend
    float height;            // world units
    uint8_t layerWeight[6];  // blend weight of overlay 0..5
    uint8_t coast;           // coast mask value of the last overlay written
    uint8_t kind;            // ded2NearLand, ded2NearSea, ded2NearWater, ded2NearSite
    int32_t shade;           // 0..255
};
inline constexpr uint8_t ded2NearLand = 0, ded2NearSea = 1, ded2NearWater = 2, ded2NearSite = 3;

// A patch vertex (the shaders' 68-byte layout).
struct ded2NearVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u0, v0;
    float u1, v1;
    float tx, ty, tz;
    float bx, by, bz;
};
static_assert(sizeof(ded2NearVertex) == 68);

inline constexpr int32_t ded2NearSide = 96;
inline constexpr int32_t ded2NearPatchSide = 33;
inline constexpr int32_t ded2NearPatchVertices = 33 * 33;
inline constexpr int32_t ded2NearPatchIndices = 32 * 32 * 6;
inline constexpr int32_t ded2NearMaskBytes = 128 * 128;

struct ded2NearLayer {
    int32_t texture = 0;
    int32_t unused = 0;
    int32_t bumpTexture = 0;
    ded2NearVertex* vertices = nullptr;  // a copy of the base vertices, alpha the layer's weight
    int32_t vertexBuffer = -1;  // -1 none (the renderer's handles count from 0)
};

struct ded2NearPatch {
    int32_t layerCount = 0;  // overlays 0..5
    ded2NearLayer layers[6];
    uint8_t isWater = 0;     // base is the sea layer of a type with a water map
    int32_t baseTexture = 0;
    int32_t baseLayer = 0;   // the base texture's layer slot
    int32_t baseBumpTexture = 0;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    ded2NearVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    int32_t indexBuffer = -1;
    int32_t vertexBuffer = -1;
};

struct ded2NearVector {
    float x, y, z;
};

struct ded2NearGridState {
    int32_t debugMode = 0;
    int32_t spare = -1;
    // First index the column (grows with x), second the row (grows as z
    // falls); row 0 lies at the far edge of the cell north of the camera's.
    ded2NearCell cells[ded2NearSide][ded2NearSide] = {};
    int32_t debugTexture = -1;
    // Patch (bx, bz), bx and bz in -1..1, at (bz + 1) * 3 + (bx + 1).
    ded2NearPatch patches[9];
    uint8_t transMasks[ded2NearMaskBytes] = {};  // "trans.raw": 16 masks of 32 x 32, 4 x 4
    uint8_t coastMasks[ded2NearMaskBytes] = {};  // "transcoast.raw"
    ded2NearVector normals[ded2NearSide * ded2NearSide] = {};   // row * 96 + column
    ded2NearVector tangents[ded2NearSide * ded2NearSide] = {};  // along x
};
extern ded2NearGridState ded2NearGrid;
// Set by a refresh, cleared at set-up and release: the height samplers ask
// the grid only while it holds the ground around the camera.
extern uint8_t ded2NearGridReady;

// At the engine's start: the nine patches with their device buffers and
// the two mask files (a missing or damaged one shows its box and leaves
// its masks at 0). Release frees it all and may run twice.
void ded2NearGridInit();
void ded2NearGridRelease();
// Refills the fine cells, normals, tangents and patch vertices from the
// patch's cell records around the camera (the update calls it after each
// patch build).
void ded2NearGridRefresh();
// The fine cells; both indices clamped into 0..95.
float ded2NearCellHeight(int32_t x, int32_t row);
uint32_t ded2NearCellColour(int32_t x, int32_t row);
uint8_t ded2NearCellLayer(int32_t x, int32_t row, int32_t layer);
// The blend weight 0..255 of mask `mask` (0..15, or 16: the two opposite-
// corner masks 5 combined) turned by `rotation` (0..3) at (x, y), each
// clamped into 0..31; from "trans.raw" and "transcoast.raw".
int32_t ded2TransMask(int32_t mask, int32_t rotation, int32_t x, int32_t y);
int32_t ded2CoastMask(int32_t mask, int32_t rotation, int32_t x, int32_t y);
// Checks a mask file: "" when `bytes` is one, else the box's text.
std::string ded2NearMaskFault(const char* name, size_t bytes);
