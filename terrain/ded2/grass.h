#pragma once
// Grass: 3,000 small camera-facing tufts scattered in a 60 x 60 square
// around the camera, cut from one atlas ("grass01.tga"), faded out between
// view depths 10 and 20 and swayed at the top by the vertex program. Land
// tufts grow on ground types 1 to 32, sea-floor weeds on type 0 below
// height -4. The tufts follow the camera every frame; they are drawn only
// while the eye is at most 30 above the ground.
#include <cstdint>

#include "terrain/ded2/vegetation.h"

class GfxShader;

inline constexpr int32_t ded2GrassTuftCount = 3000;
inline constexpr int32_t ded2GrassQuadCount = 16;
inline constexpr float ded2GrassHalfWidth = 30.0f;
inline constexpr float ded2GrassEyeReach = 30.0f;

struct ded2GrassQuad {
    ded2VegetationVertex vertices[4];  // top-left, top-right, bottom-right, bottom-left
};

struct ded2GrassTuft {
    float x = 0, y = 0, z = 0;  // from the camera cell's corner; y the height
    float scale = 1.0f;         // width and height
    uint8_t replace = 1;
    uint8_t visible = 1;
    int32_t slot = 0;
    ded2GrassQuad* quad = nullptr;
};

struct ded2GrassState {
    ded2GrassQuad quads[ded2GrassQuadCount] = {};
    int32_t quadCount = 0;
    ded2GrassTuft tufts[ded2GrassTuftCount];
    ded2VegetationVertex vertices[ded2GrassTuftCount * 6] = {};
    int32_t triangles = 0;       // of the last build
    int32_t texture = -1;        // -1 until the first draw
    GfxShader* program = nullptr;
    float windPhase = 90.0f;
    float constants[14][4] = {}; // the registers of the last constants call
    uint8_t drawn = 0;           // the last pass drew its triangles
};
extern ded2GrassState ded2Grass;
// The grass switch: on in the multiplayer program, "PteGrass" in the other.
extern uint8_t ded2GrassOn;

// Places one tuft on the ground; with heightOnly only its height.
void ded2PlaceGrassTuft(ded2GrassTuft& tuft, int32_t heightOnly);
// The vertex program and its constants (fade factor).
void ded2CreateGrassShader();
void ded2SetGrassShaderConstants(float fade);
// The tufts moved with the camera and placed again where needed, and the
// frame's vertices written (no drawing): the first six steps of the pass.
void ded2UpdateGrass();
