#pragma once
// The vertex layouts of the terrain's programs and the clock of the
// caustics' "time" (ded2Settings builds and applies the programs).
#include <cstdint>

#include "platform/platform.h"

// A: the batch vertex (44 bytes): position, normal, colour, two texture sets.
extern const gpu::vertex_element ded2LayoutA[6];
// B: the near-ground vertex (68 bytes): A, then tangent and binormal.
extern const gpu::vertex_element ded2LayoutB[8];
// W: the water vertex (56 bytes).
extern const gpu::vertex_element ded2LayoutW[7];
// D: position, normal and two texture sets (40 bytes).
extern const gpu::vertex_element ded2LayoutD[5];
// E: the reflected vertex (76 bytes; four unread bytes after texture set 0).
extern const gpu::vertex_element ded2LayoutE[8];
// G: one float4 position (16 bytes).
extern const gpu::vertex_element ded2LayoutG[2];

// The millisecond clock of "time"; tests put their own in its place.
extern uint32_t (*ded2ShaderClock)();
// Forgets the first caustics apply, so the next one starts "time" at 0.
void ded2RestartShaderTime();
// Deletes the programs and forgets the set, so the next engine start builds
// it again on the renderer's current device (tests make a device each).
void ded2ReleaseShaders();
