#pragma once
// What the engine's start, release and planet load call of the engine's
// other parts. Each entry is a stand-in that the issue named beside it
// fills; until then it keeps only what the load and its callers read back.
#include <cstdint>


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
// The light update's sky colour for the dome (ARGB); kept until the dome draws.
struct ded2SkyDomeColours {
    uint32_t skyColour = 0;
};
extern ded2SkyDomeColours ded2SkyDome;
void ded2SetSkyColour(int32_t r, int32_t g, int32_t b, int32_t a);
void ded2FarTerrainRefresh();
void ded2BuildGasTexture();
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
