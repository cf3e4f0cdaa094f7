#pragma once
// Around the detailed ground: the far terrain, a coarse grid over the whole
// cell window drawn before the ground (its depth cleared after it), and on
// gas worlds the stack of translucent gas layers that moves with the eye.
// Also the two switch records on which the cloud and water passes run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "terrain/ded2/passes.h"

// The sky plane: mode 2 draws the far terrain.
struct ded2SkyPlaneRecord {
    int32_t mode = 2;
};
extern ded2SkyPlaneRecord ded2SkyPlane;
void ded2DrawSkyPlane();

inline constexpr int32_t ded2FarSide = 33;  // vertices a row
inline constexpr int32_t ded2FarVertexCount = ded2FarSide * ded2FarSide;
inline constexpr int32_t ded2FarTriangleCount = 2 * 32 * 32;

// The renderer's vertex format 7: position, normal, colour, two texture pairs.
struct ded2FarVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(ded2FarVertex) == 44);

struct ded2FarTerrainRecord {
    int32_t detailTexture = 0;  // "mapDet.tga"
    uint8_t loaded = 0;
    // The vertices of the last refresh, as sent to the device.
    ded2FarVertex vertices[ded2FarVertexCount] = {};
};
extern ded2FarTerrainRecord ded2FarTerrain;
extern int32_t ded2FarVertexBuffer, ded2FarIndexBuffer;

void ded2FarTerrainLoad();
void ded2FarTerrainLoadTexture();
void ded2FarTerrainReleaseTexture();
// Recomputes the grid from the cell window (only once loaded).
void ded2FarTerrainRefresh();
// The grid's vertices for the camera's cell and window (no device).
void ded2FarTerrainVertices(ded2FarVertex (&out)[ded2FarVertexCount]);
void ded2FarTerrainReleaseBuffers();
void ded2DrawFarTerrain();

inline constexpr int32_t ded2GasLayerCount = 255;
inline constexpr size_t ded2GasMapBytes = 131072;  // 256 rows of 512 bytes

struct ded2GasLayer {
    int32_t texture = 0;
    uint8_t alphaBase = 0;
    int32_t colour = 0;  // 0x00RRGGBB
    int32_t flicker = 0;
    int32_t flickerStep = 0;
    float speedV = 0, speedU = 0;
    float offsetV = 0, offsetU = 0;
    int32_t repeat = 0;
    char name[16] = {};  // the texture's file stem
};

struct ded2SkyLayerSet {
    uint8_t gasMap[256][512] = {};
    int32_t layerCount = 0;  // the highest layer set
    int32_t flickerChance = 0;
    ded2GasLayer layers[ded2GasLayerCount];
    ded2QuadVertex vertices[8] = {};
    ded2QuadVertex baseVertices[8] = {};
    ded2QuadVertex quad[4] = {};
    float scrollV = 0, scrollU = 0;

    ded2SkyLayerSet();
};
extern ded2SkyLayerSet ded2SkyLayers;
// The five quads of a layer, as indices into its eight vertices.
extern const int32_t ded2GasQuads[5][4];

// Loads the layer's texture (name + ".tga", one mip level) and its values.
void ded2SetGasLayer(int32_t index, const char* texture, float speedV, float speedU, int32_t colour,
                     int32_t alphaBase, int32_t repeat);
void ded2AnimateGasLayer(ded2GasLayer& layer);
// One frame of a layer's flicker.
void ded2FlickerGasLayer(ded2GasLayer& layer);
// The eight vertices of layer slot i (0..3) at height fraction `frac`,
// eye height `eye`, before they are drawn.
void ded2GasLayerVertices(const ded2GasLayer& layer, int32_t i, float frac, float eye);
void ded2DrawGasLayers();
// Copies at most the map's 131,072 bytes; answers the bytes copied.
size_t ded2CopyGasMap(std::span<const uint8_t> bytes);
void ded2LoadGasMap();
void ded2BuildGasTexture();
void ded2ReleaseGasLayerTexture();

struct ded2WeatherSystemState {
    uint8_t cloudPlaneOption = 0;  // "PteCloudPlane"
    uint8_t hasCloudMap = 0;
};
extern ded2WeatherSystemState ded2WeatherSystem;
struct ded2WaterStateRecord {
    uint8_t enabled = 1;
    uint8_t hasWaterMap = 0;
};
extern ded2WaterStateRecord ded2WaterState;
// The gates of the cloud and water passes: true when the pass runs.
bool ded2DrawClouds();
bool ded2DrawWater();
