#pragma once
// The terrain engine's one state record and its globals: the loaded planet,
// its maps and ground texture layers, the pool of patch cells. The
// definition reader fills the site layers' names; the planet load fills the
// rest (terrain/ded2/engine.h).
#include <cstdint>

struct ded2Planet;
struct ded2PlanetType;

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
inline constexpr int ded2WaterLayer = 64;
inline constexpr int ded2MaskLayer = 254;
inline constexpr int ded2DetailLayer = 255;

// One cell of the patch build (the cell window fills it).
#pragma pack(push, 1)
struct ded2PatchCell {
    uint8_t overlayCount;
    uint8_t layer[6];        // [0] base layer slot, [1..5] overlays
    uint8_t variant[6];
    uint8_t mask[6];
    uint8_t orientation[6];
    uint8_t visible;
    uint8_t flat;
    int32_t corner[4];       // pool vertex indices
    float texU[6][4], texV[6][4];
    float maskU[6][4], maskV[6][4];
};
#pragma pack(pop)

// A vertex of the patch build: position relative to the camera's cell,
// colour, two texture pairs and the normal (44 bytes).
struct ded2PatchVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    float u2, v2;
    float nx, ny, nz;
};
static_assert(sizeof(ded2PatchVertex) == 44);

inline constexpr int32_t ded2PatchCellCapacity = 3844;  // 62 x 62
inline constexpr int32_t ded2PatchVertexCapacity = 4096;

// The cell records and vertices the patch build fills, allocated once at
// the engine's start so that no frame allocates.
struct ded2PatchPool {
    int32_t cellsInUse = 0;
    int32_t cellCapacity = 0;
    ded2PatchCell** cells = nullptr;  // each into `cellStore`
    ded2PatchCell* cellStore = nullptr;  // the records in one block: one allocation, not 3,844
    int32_t vertexCapacity = 0;  // the build writes the count it used
    ded2PatchVertex* vertices = nullptr;
};

struct ded2EngineState {
    ded2EngineState() { buildTileUV(); }
    // Entry e, orientation o: the four corners' (s, t) of atlas entry e
    // (0..15 the 4 x 4 atlas, 16 two opposite corners, 17 as 0, 18..20
    // the whole texture at scales 16, 200 and 1).
    float tileUV[21][4][8] = {};
    uint32_t ambientBase = 0;
    int32_t dayLength = 0;
    uint8_t terrainOn = 1;
    uint8_t nearCellsOn = 0;
    int32_t viewCells = 12;
    uint8_t fogOn = 0;
    uint8_t rebuildAll = 1;
    uint8_t relight = 1;
    char planetName[64] = {};
    int32_t planetSize = 0;
    int32_t transitionTexture = 0;
    int32_t waterTexture2 = 0;
    int32_t worldExtent = 0;
    int32_t heightSource = 2;
    int32_t timeOfDay = 0;
    int32_t darkness = 0;
    int32_t fogRed = 0, fogGreen = 0, fogBlue = 0;
    int32_t waterLevel = 0;
    // The two maps have no initialiser: the one engine state lives in static
    // storage, zero before its constructor runs, and the program's start
    // does not write 1.1 MB of zeros over zeros (nor touch its pages).
    uint8_t heightMap[1024][1024];
    uint8_t globalHeightMap[256][512];
    ded2TextureLayer layers[ded2LayerCount] = {};
    int32_t climateLayerCount = 0;
    int32_t siteLayerCount = 0;  // [sitetextures] lines read
    ded2PatchPool* patchPool = nullptr;
    uint8_t planetLoaded = 0;

    // Allocates the pool (a failed allocation ends the program with -1),
    // then sets up the near grid; freePatchPool undoes both and may run
    // again harmlessly.
    void createPatchPool();
    void freePatchPool();
    void buildTileUV();
};

extern ded2EngineState ded2Engine;  // the only one: see the maps above
// The resource set of the terrain files ("RESLIB3.RES") and the one opened
// from "RESLIB4.RES"; 0 until the engine's start chooses them.
extern int32_t ded2ResourceSet;
extern int32_t ded2ResourceSet2;

inline constexpr int ded2TileUnits = 204800;   // a tile: 256 cells of 800 units
inline constexpr int ded2CoastHeightBytes = 65536;
inline constexpr int ded2LayerTableBytes = 32 * 32;

extern ded2PlanetType* ded2CurrentType;
// Whether the loaded planet type is a gas giant (no ground, no weather).
bool ded2OnGasGiant();
extern int32_t ded2CurrentPlanetIndex;
extern int32_t ded2Tint[3];           // the planet's tintcolor
extern int32_t ded2TileMapTexture;    // "tmap.tga"
extern int32_t ded2WindowX, ded2WindowZ;
extern uint8_t ded2CraterLayers[4];   // layer slot of crater surface classes 0..3
extern uint8_t ded2DetailFlag;
extern uint8_t ded2CoastHeights[ded2CoastHeightBytes];
extern float ded2PixelShaderVersion, ded2VertexShaderVersion;
// Switches the frame redraw copies from the configuration every frame; the
// shader probe sets the two shader switches on a device below 1.1.
extern uint8_t ded2NoCloudShader, ded2NoOceanShader;
