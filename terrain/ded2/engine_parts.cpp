#include "terrain/ded2/engine_parts.h"

#include <cstdio>

ded2SkyLayerSet ded2SkyLayers;
int32_t ded2SkyDomeBuffers = 0;
ded2WeatherSystemState ded2WeatherSystem;
ded2WaterStateRecord ded2WaterState;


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
ded2SkyDomeColours ded2SkyDome;
void ded2SetSkyColour(int32_t r, int32_t g, int32_t b, int32_t a) {
    ded2SkyDome.skyColour = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
void ded2FarTerrainRefresh() {}
void ded2BuildGasTexture() {}

void ded2WaterInit() {}
void ded2CloudsInit() {}

void ded2InitGrass(int32_t, int32_t) {}
void ded2InitTrees(int32_t, int32_t) {}
void ded2InitFlocks(int32_t, int32_t) {}
void ded2ReleaseGrassTexture() {}
void ded2ReleaseTrees() {}
void ded2ReleaseFlocks() {}
