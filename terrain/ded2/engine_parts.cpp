#include "terrain/ded2/engine_parts.h"

#include <cstdio>

int32_t ded2WeatherLevel = 0;
ded2CameraState ded2Camera;
ded2SkyLayerSet ded2SkyLayers;
int32_t ded2SkyDomeBuffers = 0;
ded2WeatherSystemState ded2WeatherSystem;
ded2WaterStateRecord ded2WaterState;

void ded2LoadCraterProfiles() {}
void ded2BuildClimateTables() {}
void ded2InvertHeightMaps() {}
void ded2SetTimeToDayStart() {}
void ded2UpdateLighting() {}
void ded2SetWeather(int32_t level) { ded2WeatherLevel = level; }
void ded2SetCamera(double x, double y, double z) { ded2Camera = {x, y, z}; }

void ded2UpdateTerrain(int32_t) {}

void ded2CreateBatchBuffers() {}
void ded2ReleaseBatchBuffers() {}
void ded2NearGridInit() {}
void ded2NearGridRelease() {}

void ded2SetGasLayer(int32_t index, const char* texture, float speedV, float speedU, int32_t red, int32_t green,
                     int32_t blue, int32_t alphaBase, int32_t flag, int32_t repeat) {
    if (index < 0 || index >= ded2GasLayerCount) return;
    ded2GasLayer& l = ded2SkyLayers.layers[index];
    std::snprintf(l.texture, sizeof l.texture, "%s", texture ? texture : "");
    l.speedV = speedV;
    l.speedU = speedU;
    l.red = red;
    l.green = green;
    l.blue = blue;
    l.alphaBase = alphaBase;
    l.flag = flag;
    l.repeat = repeat;
    if (index > ded2SkyLayers.layerCount) ded2SkyLayers.layerCount = index;
}
void ded2LoadGasMap() {}
void ded2ReleaseGasLayerTexture() {}
void ded2FarTerrainLoadTexture() {}
void ded2FarTerrainReleaseTexture() {}
void ded2FarTerrainReleaseBuffers() {}
void ded2SkyDomeReleaseBuffers() { ded2SkyDomeBuffers = 0; }
void ded2SkyDomeBuild(int32_t, float) { ded2SkyDomeBuffers = 1; }

void ded2WaterInit() {}
void ded2CloudsInit() {}

void ded2InitGrass(int32_t, int32_t) {}
void ded2InitTrees(int32_t, int32_t) {}
void ded2InitFlocks(int32_t, int32_t) {}
void ded2ReleaseGrassTexture() {}
void ded2ReleaseTrees() {}
void ded2ReleaseFlocks() {}
