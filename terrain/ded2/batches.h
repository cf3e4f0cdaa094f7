#pragma once
// The ground of the patch around the camera sorted into batches by ground
// texture: one indexed draw per base texture and one per overlay texture.
// Ordinary base cells share the patch's grid vertices; base types from 64
// (the water ground) and every overlay layer add four vertices of their own.
#include <cstdint>

struct ded2TerrainBatch {
    int32_t type = -1;           // ground layer slot; -1 in a free slot
    int32_t secondTexture = -1;  // the type's second water map for overlays (read by nobody)
    int32_t pass = 0;            // 10 water ground, 3 other base, 5 overlay
    int32_t firstIndex = 0;
    int32_t triangleCount = 0;
    int32_t extraStart = 0;      // overlay: extra vertices written before it
    int32_t extraCount = 0;
};

inline constexpr int32_t ded2BatchSlots = 32;
struct ded2BatchTable {
    ded2TerrainBatch slots[ded2BatchSlots];
    int32_t count = 0;
};
extern ded2BatchTable ded2BaseBatches, ded2OverlayBatches;

// The buffers reach as far as 16-bit indices do, which holds the worst
// patch (viewCells 25) but its overlay vertices: a build that would pass a
// buffer stops adding cells there, with one log line.
inline constexpr int32_t ded2BatchVertexCapacity = 65536;
inline constexpr int32_t ded2BatchIndexCapacity = 98304;
extern int32_t ded2BatchVertexBuffer, ded2BatchIndexBuffer;  // -1 while none
extern int32_t ded2BatchVertexCount, ded2BatchTriangleCount;  // what the last build wrote
extern int32_t ded2BatchCellsDropped;                         // cells the last build left out

// At the engine's start: the buffers, filled with a flat 65 x 65 grid far
// below the ground until the first build. Release may run twice.
void ded2CreateBatchBuffers();
void ded2ReleaseBatchBuffers();
// After each patch build: the tables and both buffers from the patch pool.
void ded2BuildBatches();
// Phase 0 the seabed under every base batch (a type with a water map), 1
// the base batches, 2 and 4 the overlays through their masks.
void ded2DrawBatches(int32_t phase);
