#pragma once
// What grass, trees and flocks share: the 32-byte billboard vertex, the
// atlas rectangle of a quad, the ground type under a point, the turn that
// faces a billboard to the camera, and the vertex programs of the two
// billboard passes (GLSL texts whose constants are the array `c`, set
// register by register).
#include <cstdint>

#include "core/core.h"

class GfxShader;

// The blend factors and cull mode the passes set, by their Direct3D codes.
inline constexpr int32_t ded2VegetationSrcAlpha = 5, ded2VegetationInvSrcAlpha = 6,
                         ded2VegetationInvDestAlpha = 8, ded2VegetationCullNone = 1;

// Moves a coordinate by whole square sides until it lies within `half` of
// `centre`; true when it moved.
bool ded2VegetationWrap(float& v, float centre, float half, float side);

// A billboard corner: position, colour, one texture pair and the corner's
// offset from the foot (x across, y up), which the program turns to the
// camera.
struct ded2VegetationVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    float cornerX, cornerY;
};
static_assert(sizeof(ded2VegetationVertex) == 32);

// The four corners of a billboard `size` wide and high, in the order
// top-left, top-right, bottom-right, bottom-left, at position 0, white,
// textured from entry `entry` (0..15) of the engine's atlas table, first
// orientation.
void ded2VegetationQuad(ded2VegetationVertex out[4], int32_t entry, float size);

// The ground texture layer of the window cell under a point inside the
// current tile (cell indices wrapped into the window).
int32_t ded2VegetationGroundType(float offsetX, float offsetZ);

// The angle (radians) about y that turns a billboard to the camera of the
// world-view matrix `wv`.
float ded2VegetationTurn(const zrMatrix& wv);

// Eye above the ground under the camera.
float ded2EyeAboveGround();

// A billboard pass's vertex program: the text `file` with the billboard
// declaration. When the text does not compile the box "Failed to set up
// Vertex Shader2" is shown (never blocking) and null comes back; when the
// declaration cannot be made, "Failed to set up Billboard Shader2". Null on
// a renderer without a device.
GfxShader* ded2CreateBillboardProgram(const char* file);
// Register `r` of the program's vertex constants; `out`, when given,
// keeps a copy (the tests read them there).
void ded2SetBillboardRegister(GfxShader* program, int r, const float v[4], float (*out)[4] = nullptr);
// The constants both billboard programs share: c0..c3 the transposed
// world x view x projection, c4 the fade, c5 the sky colour, c6..c8 the
// turn to the camera.
void ded2SetBillboardConstants(GfxShader* program, float fade, float (*out)[4]);
