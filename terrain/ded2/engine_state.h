#pragma once
// The terrain engine's one state record and its globals: the loaded planet,
// its maps and ground texture layers. The definition reader fills the site
// layers' names; the planet load fills the rest.
#include <cstdint>

struct ded2PatchPool;

// One ground texture of the engine: slots 0 .. n - 1 are the planet type's
// textures, then "rock2", "rock1", "mud1"; 64 the first water map; 128 on
// the site textures; 254 the transition mask and 255 the detail texture.
struct ded2TextureLayer {
    int32_t texture = 0;       // "%s.dds" (0 when not loaded)
    int32_t current = 0;       // the texture drawn for the layer
    uint32_t blockColours[16] = {};  // average colour of each 64 x 64 block
    char name[16] = {};
    int32_t textureA = 0;
    int32_t bump = 0;          // "%s_bump_DOT3.tga"
    uint8_t htMap[32][32] = {};  // "%s_ht.raw": detail heights
    uint8_t fmMap[32][32] = {};  // "%s_fm.raw": shade
};

inline constexpr int ded2LayerCount = 256;
inline constexpr int ded2FirstSiteLayer = 128;

struct ded2EngineState {
    float tileUV[21][4][8] = {};
    uint32_t ambientBase = 0;
    int32_t dayLength = 0;
    uint8_t terrainOn = 0;
    uint8_t nearCellsOn = 0;
    int32_t viewCells = 0;
    uint8_t fogOn = 0;
    uint8_t rebuildAll = 0;
    uint8_t relight = 0;
    char planetName[64] = {};
    int32_t planetSize = 0;
    int32_t transitionTexture = 0;
    int32_t waterTexture2 = 0;
    int32_t worldExtent = 0;
    int32_t heightSource = 0;
    int32_t timeOfDay = 0;
    int32_t darkness = 0;
    int32_t fogRed = 0, fogGreen = 0, fogBlue = 0;
    int32_t waterLevel = 0;
    uint8_t heightMap[1024][1024] = {};
    uint8_t globalHeightMap[256][512] = {};
    ded2TextureLayer layers[ded2LayerCount] = {};
    int32_t climateLayerCount = 0;
    int32_t siteLayerCount = 0;  // [sitetextures] lines read
    ded2PatchPool* patchPool = nullptr;
    uint8_t planetLoaded = 0;
};

extern ded2EngineState ded2Engine;
// The resource set of the terrain files ("RESLIB3.RES") and the one opened
// from "RESLIB4.RES"; 0 until the engine's start chooses them.
extern int32_t ded2ResourceSet;
extern int32_t ded2ResourceSet2;
