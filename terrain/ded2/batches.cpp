/*
 * Turns the cells of the patch pool into ground batches, one per texture type, and draws them by
 * phase. A build first collects which types occur, then writes the shared grid vertices, followed
 * by the quads that need vertices of their own, into one vertex and one index buffer. The indices
 * of a batch lie side by side, so one indexed call draws it. The two batch tables carry the result
 * from build to draw, where a batch without triangles is skipped. The buffers have to exist before
 * a build can write to them.
 */
#include "terrain/ded2/batches.h"

#include <algorithm>

#include "core/core.h"
#include "render/render.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/passes.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/window.h"

ded2BatchTable ded2BaseBatches, ded2OverlayBatches;
int32_t ded2BatchVertexBuffer = GFX_NONE, ded2BatchIndexBuffer = GFX_NONE;
int32_t ded2BatchVertexCount = 0, ded2BatchTriangleCount = 0;
int32_t ded2BatchCellsDropped = 0;

namespace {

// The renderer's vertex format 7: position, normal, colour, two texture pairs.
struct ded2BatchVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
    float u2, v2;
};
// Six floats of position and normal, one colour word and four texture floats: 24 + 4 + 16 = 44
// bytes. The locked buffer is written as an array of this struct, so padding would shift every
// vertex after the first.
static_assert(sizeof(ded2BatchVertex) == 44);

constexpr int32_t ded2BatchVertexUsage = 0x200 | 0x8;  // dynamic, write-only
constexpr int32_t ded2StartGridSide = 65;

ded2BatchVertex ded2GridVertex(const ded2PatchVertex& p) {
    return {p.x, p.y, p.z, p.nx, p.ny, p.nz, p.colour, p.u, p.v, 0.0f, 0.0f};
}

// The writer of one build: it never passes either buffer.
struct ded2BatchWriter {
    ded2BatchVertex* vertices;
    uint16_t* indices;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t extraVertices = 0;
    bool full = false;

    // Asks for the vertices and the six indices of one quad before anything is written. Each
    // refusal raises ded2BatchCellsDropped, so a cell with two refused overlays counts twice,
    // while the log line comes once per writer. A refusal does not end the build: a later quad
    // that needs no new vertices can still fit.
    bool room(int32_t newVertices) {
        if (vertexCount + newVertices <= ded2BatchVertexCapacity && indexCount + 6 <= ded2BatchIndexCapacity)
            return true;
        if (!full) log_printf("DED2: the ground batches are full; cells are left out\n");
        full = true;
        ++ded2BatchCellsDropped;
        return false;
    }
    // Corners a, b, c, d become the triangles a b c and b d c, which share the edge b-c and wind
    // the same way. The cast loses nothing, as room() keeps vertex numbers below 65536.
    void quad(int32_t a, int32_t b, int32_t c, int32_t d) {
        for (int32_t i : {a, b, c, b, d, c}) indices[indexCount++] = uint16_t(i);
    }
    // Four copies of the corners; `uv` sets the first pair, `uv2` the second.
    template <class UV, class UV2>
    void ownQuad(const ded2PatchVertex* grid, const ded2PatchCell& cell, UV uv, UV2 uv2) {
        const int32_t n = vertexCount;
        for (int32_t k = 0; k < 4; ++k) {
            ded2BatchVertex v = ded2GridVertex(grid[cell.corner[k]]);
            uv(k, v);
            uv2(k, v, grid[cell.corner[k]]);
            vertices[vertexCount++] = v;
        }
        extraVertices += 4;
        quad(n, n + 1, n + 2, n + 3);
    }
};

// The record is packed: its corners are read by value, never through a pointer.
bool ded2CornersInside(const ded2PatchCell& cell, int32_t gridCount) {
    // A corner outside the copied grid would point at an unrelated vertex, so one bad corner rules
    // out the whole cell.
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t v = cell.corner[k];
        if (v < 0 || v >= gridCount) return false;
    }
    return true;
}

bool ded2TypeHasWaterMap() { return ded2CurrentType && ded2CurrentType->hasWatermap; }

// Base types get slots in the order the cells first show them, overlay types in ascending order
// through the flag array. Both tables stop at 32 types; cells of a further type find no batch and
// that layer is not written.
void ded2CollectBatchTypes(const ded2PatchPool& pool, int32_t cells) {
    for (ded2BatchTable* table : {&ded2BaseBatches, &ded2OverlayBatches}) {
        for (ded2TerrainBatch& b : table->slots) b = {};
        table->count = 0;
    }
    bool overlay[256] = {};
    for (int32_t i = 0; i < cells; ++i) {
        const ded2PatchCell& cell = *pool.cells[i];
        const int32_t type = cell.layer[0];
        ded2BatchTable& base = ded2BaseBatches;
        const bool known = std::any_of(base.slots, base.slots + base.count,
                                       [&](const ded2TerrainBatch& b) { return b.type == type; });
        if (!known && base.count < ded2BatchSlots) {
            ded2TerrainBatch& b = base.slots[base.count++];
            b.type = type;
            b.secondTexture = -1;
            b.pass = type == ded2WaterLayer ? 10 : 3;
        }
        // layer[0] is the base, so overlay k sits in layer[k + 1]; the cap of 5 keeps that index
        // at 5 or below.
        for (int32_t k = 0; k < std::min<int32_t>(cell.overlayCount, 5); ++k) overlay[cell.layer[k + 1]] = true;
    }
    for (int32_t type = 0; type < 256 && ded2OverlayBatches.count < ded2BatchSlots; ++type) {
        if (!overlay[type]) continue;
        ded2TerrainBatch& b = ded2OverlayBatches.slots[ded2OverlayBatches.count++];
        b.type = type;
        b.secondTexture = ded2Engine.waterTexture2;
        b.pass = 5;
    }
}

void ded2WriteBatches(const ded2PatchPool& pool, int32_t cells, int32_t gridCount, ded2BatchWriter& w) {
    const ded2PatchVertex* grid = pool.vertices;
    // Grid vertex i lands at buffer position i, so a cell's corner numbers serve directly as
    // indices. Quads with their own vertices are appended after gridCount.
    for (int32_t i = 0; i < gridCount; ++i) w.vertices[i] = ded2GridVertex(grid[i]);
    w.vertexCount = gridCount;
    for (int32_t s = 0; s < ded2BaseBatches.count; ++s) {
        ded2TerrainBatch& b = ded2BaseBatches.slots[s];
        b.firstIndex = w.indexCount;
        // The cells are scanned again for each batch, which keeps the indices of a batch in one
        // unbroken run from firstIndex.
        for (int32_t i = 0; i < cells; ++i) {
            const ded2PatchCell& cell = *pool.cells[i];
            if (cell.layer[0] != b.type || !cell.visible || !ded2CornersInside(cell, gridCount)) continue;
            if (b.type < ded2WaterLayer) {
                if (!w.room(0)) continue;
                w.quad(cell.corner[0], cell.corner[1], cell.corner[2], cell.corner[3]);
            } else {
                if (!w.room(4)) continue;
                // Neighbouring water cells can differ in texture coordinates at a shared corner,
                // so the cell's own values go into copies and the grid vertex stays as it is.
                w.ownQuad(grid, cell, [&](int32_t k, ded2BatchVertex& v) { v.u = cell.texU[0][k], v.v = cell.texV[0][k]; },
                          [](int32_t, ded2BatchVertex&, const ded2PatchVertex&) {});
                b.extraCount += 4;
            }
            b.triangleCount += 2;
            ded2BatchTriangleCount += 2;
        }
    }
    for (int32_t s = 0; s < ded2OverlayBatches.count; ++s) {
        ded2TerrainBatch& b = ded2OverlayBatches.slots[s];
        b.firstIndex = w.indexCount;
        // Counts the extra vertices of the base batches too: after three water cells the first
        // overlay batch starts at 12.
        b.extraStart = w.extraVertices;
        for (int32_t i = 0; i < cells; ++i) {
            const ded2PatchCell& cell = *pool.cells[i];
            if (!cell.visible || !ded2CornersInside(cell, gridCount)) continue;
            for (int32_t k = 0; k < std::min<int32_t>(cell.overlayCount, 5); ++k) {
                const int32_t layer = k + 1;
                if (cell.layer[layer] != b.type || !w.room(4)) continue;
                w.ownQuad(
                    grid, cell, [&](int32_t c, ded2BatchVertex& v) { v.u = cell.maskU[layer][c], v.v = cell.maskV[layer][c]; },
                    [&](int32_t c, ded2BatchVertex& v, const ded2PatchVertex& p) {
                        // The first pair addresses the mask. The second addresses the layer's
                        // texture: types from ded2WaterLayer bring coordinates per cell, the
                        // others reuse the grid's so that the texture runs on across cells.
                        const bool own = b.type >= ded2WaterLayer;
                        v.u2 = own ? cell.texU[layer][c] : p.u;
                        v.v2 = own ? cell.texV[layer][c] : p.v;
                    });
                b.extraCount += 4;
                b.triangleCount += 2;
                ded2BatchTriangleCount += 2;
            }
        }
    }
}

}  // namespace

void ded2CreateBatchBuffers() {
    // Creating again would otherwise lose the ids of the buffers already held.
    ded2ReleaseBatchBuffers();
    if (!gfx) return;
    const int32_t vb = gfx->createVertexBuffer(ded2BatchVertexCapacity, GFX_VERTEX_NORMAL_DIFFUSE_TEX2, ded2BatchVertexUsage);
    const int32_t ib = gfx->createDynamicIndexBuffer(ded2BatchIndexCapacity);
    ded2BatchVertexBuffer = vb;
    ded2BatchIndexBuffer = ib;
    // The flat start grid, far below the ground, until the first build.
    constexpr int32_t side = ded2StartGridSide;
    if (vb >= 0)
        if (auto* v = static_cast<ded2BatchVertex*>(gfx->lockVertexBuffer(vb, 0, ded2BatchVertexCapacity, 0x2000))) {
            // The 65 vertices of a row run from -25600 to -25600 + 64 * 800 = 25600, so the grid
            // is centred on the origin.
            for (int32_t row = 0; row < side; ++row)
                for (int32_t column = 0; column < side; ++column)
                    v[row * side + column] = {-25600.0f + 800.0f * float(column), -10000.0f, -25600.0f + 800.0f * float(row),
                                              0.0f, 1.0f, 0.0f, 0xFFFFFFFFu, float(column) / 64.0f, float(row) / 64.0f,
                                              0.0f, 0.0f};
            gfx->unlockVertexBuffer(vb);
        }
    if (ib >= 0)
        if (uint16_t* out = gfx->lockIndexBuffer(ib, 0, ded2BatchIndexCapacity)) {
            for (int32_t column = 0; column < side - 1; ++column)
                for (int32_t row = 0; row < side - 1; ++row) {
                    // 65 vertices a side make 64 * 64 cells, which take 24576 of the 98304
                    // indices.
                    const int32_t a = column * side + row;
                    for (int32_t i : {a + 1, a + side, a, a + 1, a + side + 1, a + side}) *out++ = uint16_t(i);
                }
            gfx->unlockIndexBuffer(ib);
        }
    ded2BatchVertexCount = side * side;
    ded2BatchTriangleCount = 0;
}

// Setting the ids to GFX_NONE lets a second call release nothing, and the emptied tables leave
// ded2DrawBatches no batch to draw.
void ded2ReleaseBatchBuffers() {
    if (gfx && ded2BatchVertexBuffer >= 0) gfx->releaseVertexBuffer(ded2BatchVertexBuffer);
    if (gfx && ded2BatchIndexBuffer >= 0) gfx->releaseIndexBuffer(ded2BatchIndexBuffer);
    ded2BatchVertexBuffer = ded2BatchIndexBuffer = GFX_NONE;
    ded2BatchVertexCount = ded2BatchTriangleCount = 0;
    ded2BaseBatches = {};
    ded2OverlayBatches = {};
}

void ded2BuildBatches() {
    const ded2PatchPool* pool = ded2Engine.patchPool;
    if (!pool) return;
    const int32_t cells = std::clamp(pool->cellsInUse, 0, pool->cellCapacity);
    // The tables are rebuilt before the buffers are checked. If there is no buffer or a lock
    // fails, the new batches keep zero triangles and the draw skips them.
    ded2CollectBatchTypes(*pool, cells);
    ded2BatchTriangleCount = 0;
    ded2BatchCellsDropped = 0;
    if (!gfx || ded2BatchVertexBuffer < 0 || ded2BatchIndexBuffer < 0) return;
    // Limited to what the pool holds and the buffer takes; cells whose corners lie beyond this
    // count are skipped later.
    const int32_t gridCount =
        std::clamp(ded2PatchWidth * ded2PatchHeight, 0, std::min(pool->vertexCapacity, ded2BatchVertexCapacity));
    auto* vertices =
        static_cast<ded2BatchVertex*>(gfx->lockVertexBuffer(ded2BatchVertexBuffer, 0, ded2BatchVertexCapacity, 0x2000));
    if (!vertices) return;
    uint16_t* indices = gfx->lockIndexBuffer(ded2BatchIndexBuffer, 0, ded2BatchIndexCapacity);
    // The vertex buffer is already locked here and has to be unlocked before leaving.
    if (!indices) {
        gfx->unlockVertexBuffer(ded2BatchVertexBuffer);
        return;
    }
    ded2BatchWriter writer{vertices, indices};
    ded2WriteBatches(*pool, cells, gridCount, writer);
    ded2BatchVertexCount = writer.vertexCount;
    gfx->unlockVertexBuffer(ded2BatchVertexBuffer);
    gfx->unlockIndexBuffer(ded2BatchIndexBuffer);
}

// Any phase other than 0, 1, 2 and 4 sets the shared states but draws no batch.
void ded2DrawBatches(int32_t phase) {
    if (!gfx) return;
    ded2Settings::instance()->applyFadeTerrainShader(0.0001f);
    gfx->setState(GFX_STATE_DEPTHBIAS, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    const bool water = ded2TypeHasWaterMap();
    const ded2TextureLayer* layers = ded2Engine.layers;
    auto draw = [](const ded2TerrainBatch& b) {
        ded2SetPassStates(b.pass);
        // The vertex range covers the whole build, because a batch may use grid vertices as well
        // as appended ones.
        gfx->drawIndexedCurrent(ded2BatchVertexBuffer, 0, ded2BatchVertexCount, ded2BatchIndexBuffer, b.firstIndex,
                                b.triangleCount, GFX_TRIANGLE_LIST);
    };
    // The batch cells are wound the other way from the near patches (whose
    // draw culls clockwise): only the counter-clockwise side is culled here,
    // so the ground faces up whatever the pass before left.
    gfx->pushState(GFX_STATE_CULLMODE, 3);
    if (phase == 0 || phase == 1) {
        for (int32_t s = 0; s < ded2BaseBatches.count; ++s) {
            const ded2TerrainBatch& b = ded2BaseBatches.slots[s];
            // With a water map, phase 0 lays texture 0 under every base batch, so phase 1 leaves
            // out type 0, which would repeat it. Without one, phase 0 draws nothing and phase 1
            // draws all types.
            if (b.triangleCount == 0 || (phase == 0 && !water) || (phase == 1 && water && b.type == 0)) continue;
            ded2SetTexture(layers[phase == 0 ? 0 : b.type].texture, 0);
            draw(b);
        }
    } else if (phase == 2 || phase == 4) {
        for (int32_t s = 0; s < ded2OverlayBatches.count; ++s) {
            const ded2TerrainBatch& b = ded2OverlayBatches.slots[s];
            if (b.triangleCount == 0) continue;
            // The mask goes to stage 0 and the layer's texture to stage 1, matching the two
            // coordinate pairs written for overlay quads.
            ded2SetTexture(ded2Engine.transitionTexture, 0);
            ded2SetTexture(layers[b.type].texture, 1);
            draw(b);
        }
    }
    gfx->popState(GFX_STATE_CULLMODE);
}
