#pragma once
// The sea: one flat animated surface at height 0 of the drawing space (sea
// level), a square grid that follows the camera, blended over the seabed
// the ground passes drew. A device with 2.0 programs draws a 200 x 200-cell
// grid through the water program, which reads the refraction and
// reflection images the surface pass copies into the two render targets;
// any lower device draws a 20 x 20-cell grid of "water1r.tga", distorted by
// "waterbump3.tga" through a small pixel program standing in for the
// environment-bump stage. A second, much smaller copy of the grid is drawn
// around the eye so the texture repeats more densely near it.
#include <cstdint>

class GfxShader;

inline constexpr int32_t ded2WaterShaderCells = 200;
inline constexpr int32_t ded2WaterLowEndCells = 20;
inline constexpr int32_t ded2WaterTargetSize = 256;

// A grid vertex of the water program (layout W, 56 bytes).
struct ded2WaterShaderVertex {
    float x, y, z;
    float scale, unused1, unused2;  // 1/200 in the full grid, 1 in the reduced one
    float nx, ny, nz;
    float u0, v0;
    float u1, v1;
    uint32_t colour;
};
static_assert(sizeof(ded2WaterShaderVertex) == 56);

// A grid vertex of the low-end program (32 bytes): the grid lies in its own
// x-y plane and the world transform lays it flat.
struct ded2WaterLowEndVertex {
    float x, y, z;
    float u0, v0;
    float u1, v1;
    uint32_t colour;
};
static_assert(sizeof(ded2WaterLowEndVertex) == 32);

// Both grid vertices carry this colour, which no program reads.
inline constexpr uint32_t ded2WaterVertexColour = 0xFFFFFFFFu;

struct ded2WaterRecord {
    // Renderer textures (render targets, default pool); 0 is none.
    int32_t refractionTarget = 0;
    int32_t reflectionTarget = 0;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    // Device buffers (managed pool); 0 is none.
    int32_t nearVertexBuffer = 0;
    int32_t farVertexBuffer = 0;
    int32_t indexBuffer = 0;
    // Renderer textures from the terrain set; 0 is none.
    int32_t surfaceTexture = 0;
    int32_t bumpTexture = 0;
    // The low-end program: the vertex stage and the bump stage's pixel program.
    GfxShader* vertexProgram = nullptr;
    uint8_t lowEnd = 0;

    // Once at the engine's start: the path by the probed shader versions,
    // the targets (shader path), the textures (low-end path), the grids.
    void init();
    // The per-frame pass; nothing after a set-up that stopped early.
    void draw();
    // This frame's program constants (called by draw).
    void setConstants();
    // Program start: every handle and both counts cleared.
    void reset();
    // Gives every device object back and forgets the program.
    void release();
    // Draws of the last frame, for the tests: 0, 1 or 2.
    int32_t lastDraws = 0;
};
extern ded2WaterRecord ded2Water;

// The low-end path's bump matrix (m00, m01, m10, m11) and fade phase: they
// advance once a drawn frame and are never reset.
extern float ded2WaterBumpMatrix[4];
extern float ded2WaterFadePhase;
// Clock at the first shader-path constant update; `ded2WaterStarted` says
// whether it was taken.
extern uint32_t ded2WaterStartTime;
extern uint8_t ded2WaterStarted;
// Switches the frame redraw copies every frame ("PteOceanDetailMesh",
// "PteOceanDetailTexture"; "PteNoOceanShader" is ded2NoOceanShader).
extern uint8_t ded2OceanDetailMesh;
extern uint8_t ded2OceanDetailTexture;
// Set by the near grid's cell fill while a patch of the 3 x 3 block around
// the camera is sea.
extern uint8_t ded2SeaNear;
// The millisecond clock of the water's animation; tests put their own here.
extern uint32_t (*ded2WaterClock)();

// The device's hooks: the targets go when the device is lost and come
// back when it is restored (on the shader path, the only one that has them).
void ded2WaterReleaseBuffers();
void ded2WaterCreateBuffers();

// The grids as the set-up fills them (no device), (cells + 1)^2 vertices;
// `reduced` the copy around the eye.
void ded2WaterShaderGrid(bool reduced, ded2WaterShaderVertex* out);
void ded2WaterLowEndGrid(bool reduced, ded2WaterLowEndVertex* out);
// The six indices of every cell, row by row, in either path's winding.
void ded2WaterIndices(bool lowEnd, uint16_t* out);

// What the low-end pass draws at this camera height: 0, 1 (the full grid)
// or 2 (both grids), by the ocean switches and the sea near the camera.
int32_t ded2WaterLowEndDraws(float height);
