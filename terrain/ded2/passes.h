#pragma once
// The render-state presets of the terrain's passes and the small drawing
// helpers every pass shares. Texture-stage states go to the renderer as
// they stand; render states go through its state cache (sent at the next
// flush).
#include <cstdint>

// The preset of pass 1, 2, 3, 5, 6, 9, 10 or 11; any other number sets only
// the texture sets of stages 0 and 1 that every preset starts with.
void ded2SetPassStates(int32_t pass);
// Binds a texture to stage 0 or 1 (a negative handle unbinds every stage).
void ded2SetTexture(int32_t handle, int32_t stage);
// A vertex of ded2DrawQuadFan: position, diffuse colour, one texture pair.
struct ded2QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ded2QuadVertex) == 24);
// Four vertices in memory as a fan of two triangles.
void ded2DrawQuadFan(const ded2QuadVertex* vertices);
