#pragma once
// Clouds over a planet surface, chosen every frame by the cloud quality:
// at LOW one huge flat layer 10,000 units above sea level, centred over the
// camera, with two pairs of cloud textures drifting against each other (a
// pixel program on 1.4 devices, fixed stages on 1.1, a plain texture
// below); at MEDIUM and above a field of 500 billboard clouds of ten
// camera-facing puffs each, about 5,800 units above the ground within
// 75,000 units of the camera, drawn back to front in one draw.
#include <cstdint>
#include <vector>

#include "core/core.h"

class GfxShader;

// The millisecond clock of the layer's drift and the billboards' fade-in;
// tests put their own here.
extern uint32_t (*ded2CloudClock)();

// The layer quad's vertex: position and one texture pair.
struct ded2CloudVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(ded2CloudVertex) == 20);
// E, F, G, H: a fan of two triangles (E, F, G), (E, G, H).
extern const ded2CloudVertex ded2CloudQuadVertices[4];

// The six colour ramps of the layer's pixel program: L1 .. L4, A1, A2.
enum { ded2RampL1, ded2RampL2, ded2RampL3, ded2RampL4, ded2RampA1, ded2RampA2, ded2RampCount };
extern float ded2CloudRamps[ded2RampCount][256];
void ded2FillCloudRamps();

struct ded2CloudsRecord {
    int32_t cloudQuad = 0;      // device vertex buffer; 0 is none
    int32_t cloudTexture = 0;   // renderer texture; 0 is none
    GfxShader* vertexProgram = nullptr;
    int32_t pixelProgram = 0;   // the device's pixel-shader slot; 0 is none
    float driftX = -0.005585f;
    float driftY = 0.000915f;
    float timeScale = 0.001f;
    // The constants of the last setConstants, for the tests.
    float vertexDrift[2] = {};
    float pixelConstants[7][4] = {};  // c0 .. c6; rows 1 .. 6 written
    uint8_t pixelConstantsSet = 0;     // this frame's setConstants wrote them
    // What the last draw did: 0 nothing, 1 the flat layer, 2 the billboards.
    int32_t lastDraw = 0;

    // Once at the engine's start: texture by pixel version and option,
    // quad, programs, ramps (the tree pass's set-up makes the billboards).
    void init();
    // The layer's program constants at `height` for weather `level`.
    void setConstants(float height, float level);
    // The per-frame pass.
    void draw();
    // Forgets every handle (program start).
    void reset();
    // The billboards' device objects, then the quad, texture and programs.
    void release();
};
extern ded2CloudsRecord ded2Clouds;

// The layer's texture factor at this weather: alpha << 24 | grey x 3.
uint32_t ded2CloudLayerFactor(int32_t cloudLevel, int32_t skyDim);
// The ramp indices (w, g) of a weather level: w = trunc(level), g = 256 - w
// held at 255 (entry 256 lies past the ramps).
void ded2CloudRampIndices(float level, int32_t* w, int32_t* g);
// The texture file the layer takes at a pixel version and option.
const char* ded2CloudTextureName(float pixelVersion, bool noCloudShader);

// ---- billboard clouds ----
inline constexpr int32_t ded2BillboardCloudCount = 500;
inline constexpr int32_t ded2PuffsPerCloud = 10;
inline constexpr int32_t ded2BillboardQuadCapacity = 6000;
inline constexpr float ded2BillboardReach = 75000.0f;

// A puff's vertex: position, diffuse colour, texture pair (24 bytes).
struct ded2PuffVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ded2PuffVertex) == 24);

struct ded2CloudPuff {
    zrVector offset;         // from the cloud's centre
    zrVector worldPosition;  // centre + offset, refreshed every frame
    int32_t cell = 0;        // atlas cell 0..15
    uint32_t topColour[2] = {};
    uint32_t bottomColour[2] = {};
    float halfWidth = 1200.0f;
    float halfHeight = 1000.0f;
    float distanceSq = 0;
};

struct ded2BillboardCloud {
    zrVector centre;  // y = -1 until placed above the ground
    float azimuth = 0;
    float distance = 0;
    float extentMin = 0, extentMax = 0;
    uint8_t fadingIn = 0;
    float fade = 0;
    std::vector<ded2CloudPuff> puffs;

    // The puffs' colours from a lit top colour to a darker base (0..1 each).
    void updateColours(const float top[3], const float base[3]);
};

// A puff attempt closer than 400 units to an earlier puff of its cloud.
bool ded2PuffsTooClose(const zrVector& a, const zrVector& b);

bool ded2CloudFartherFirst(const ded2BillboardCloud& a, const ded2BillboardCloud& b);
bool ded2PuffFartherFirst(const ded2CloudPuff& a, const ded2CloudPuff& b);

// The camera cell and place the vegetation passes drew at last, shared
// with grass and trees; the billboards keep it while the trees are off.
struct ded2VegetationCameraRecord {
    int32_t globalCellX = 0, globalCellZ = 0;
    float cellFracX = 0, cellFracZ = 0;
};
extern ded2VegetationCameraRecord ded2VegetationCamera;
// The tree switch ("PteTrees"); the tree pass remembers the camera while it is on.
extern uint8_t ded2TreesOn;

struct ded2BillboardCloudsRecord {
    int32_t vertexBuffer = 0;  // device buffers (dynamic, default pool); 0 is none
    int32_t indexBuffer = 0;
    std::vector<ded2BillboardCloud> clouds;
    uint32_t lastDrawTime = 0;
    int32_t puffTexture = 0;   // renderer texture; 0 is none
    uint8_t needsFullUpdate = 0;
    int32_t lastQuads = 0;     // quads of the last draw
    int32_t fullUpdates = 0;   // counted, for the tests

    // Texture, buffers, then a new field.
    void init();
    void draw();
    // Texture and buffers.
    void release();
    void reset();
    // The dynamic buffers alone, for a lost and a restored device: the
    // texture and the field stay. The index buffer is written once here.
    void releaseBuffers();
    void createBuffers();
    // The field alone (no device): 500 new clouds, a full update scheduled.
    void buildField();
    void updateOrder(const zrVector& eye);
    void updateFull(const zrVector& eye);
    void updateColours();
    // Quads of the field written at the eye, right and up directions
    // (normalised); answers how many.
    int32_t fillVertices(ded2PuffVertex* out, int32_t capacity, const zrVector& right, const zrVector& up);
    // The frame's updates as the draw runs them (no device).
    void update(const zrVector& eye);
    // The fade-in of `seconds` and the remembered camera, as the draw ends.
    void finishFrame(float seconds);
};
extern ded2BillboardCloudsRecord ded2BillboardClouds;

// A puff's atlas square: column (cell div 4) / 4, row (cell mod 4) / 4.
void ded2PuffAtlas(int32_t cell, float* su, float* sv);
// The quad indices 4k, 4k + 1, 4k + 2, 4k + 2, 4k + 3, 4k for `quads` quads.
void ded2PuffIndices(int32_t quads, uint16_t* out);

// The device hooks of the terrain: the water's targets and the tree buffer
// (which carries the billboards' buffers) go on device loss and come back
// after a reset (the billboards' texture and field stay as they were).
void ded2TerrainDeviceLost();
void ded2TerrainDeviceRestored();
