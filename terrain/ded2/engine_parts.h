#pragma once
// What the engine's start, release and planet load call of the engine's
// other parts. Each entry is a stand-in that the issue named beside it
// fills; until then it keeps only what the load and its callers read back.
#include <cstdint>

// Crater profiles, camera, heights, time of day and light (issue 143).
void ded2LoadCraterProfiles();
void ded2BuildClimateTables();
void ded2InvertHeightMaps();
void ded2SetTimeToDayStart();
void ded2UpdateLighting();
void ded2SetWeather(int32_t level);
extern int32_t ded2WeatherLevel;  // the remembered level; the load resets it to 0
// The terrain camera's origin in terrain units; the stand-in only records it.
struct ded2CameraState {
    double x = 100000.0, height = 10.0, z = 100000.0;
};
extern ded2CameraState ded2Camera;
void ded2SetCamera(double x, double y, double z);

// The cell window and its update (issue 144).
void ded2UpdateTerrain(int32_t rebuild);

// Ground draw: batch buffers and the near grid (issue 147).
void ded2CreateBatchBuffers();
void ded2ReleaseBatchBuffers();
void ded2NearGridInit();
void ded2NearGridRelease();

// Sky dome, far terrain and gas layers (issue 148).
inline constexpr int ded2GasLayerCount = 255;
struct ded2GasLayer {
    char texture[16] = {};
    float speedV = 0, speedU = 0;
    int32_t red = 0, green = 0, blue = 0;
    int32_t alphaBase = 0;
    int32_t flag = 0;
    int32_t repeat = 0;
};
struct ded2SkyLayerSet {
    int32_t layerCount = 0;  // the highest layer set
    int32_t flickerChance = 0;
    ded2GasLayer layers[ded2GasLayerCount];
};
extern ded2SkyLayerSet ded2SkyLayers;
void ded2SetGasLayer(int32_t index, const char* texture, float speedV, float speedU, int32_t red, int32_t green,
                     int32_t blue, int32_t alphaBase, int32_t flag, int32_t repeat);
void ded2LoadGasMap();
void ded2ReleaseGasLayerTexture();
void ded2FarTerrainLoadTexture();
void ded2FarTerrainReleaseTexture();
void ded2FarTerrainReleaseBuffers();
void ded2SkyDomeReleaseBuffers();
void ded2SkyDomeBuild(int32_t segments, float radius);
extern int32_t ded2SkyDomeBuffers;  // 1 while the dome's buffers exist
struct ded2WeatherSystemState {
    uint8_t hasCloudMap = 0;
};
extern ded2WeatherSystemState ded2WeatherSystem;

// Water and clouds (issue 149).
struct ded2WaterStateRecord {
    uint8_t hasWaterMap = 0;
};
extern ded2WaterStateRecord ded2WaterState;
void ded2WaterInit();
void ded2CloudsInit();

// Grass, trees and flocks (issue 150); the two numbers are not used.
void ded2InitGrass(int32_t, int32_t);
void ded2InitTrees(int32_t, int32_t);
void ded2InitFlocks(int32_t, int32_t);
void ded2ReleaseGrassTexture();
void ded2ReleaseTrees();
void ded2ReleaseFlocks();
