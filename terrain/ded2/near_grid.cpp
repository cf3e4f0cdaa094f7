/*
 * Turns the 3 x 3 block of cells around the camera into 96 x 96 fine cells and nine drawable
 * patches. A refresh blends each cell's base layer with its masked overlays, adds the coarse
 * surface, settles water and site colours, derives normals and tangents, then writes and uploads
 * the vertices. The steps share ded2NearGrid and keep that order, since each reads what the
 * earlier ones left. The init allocates the vertices, creates the buffers and loads the two mask
 * sheets the blend reads; the release frees the patches and clears the ready flag.
 */
#include "terrain/ded2/near_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"
#include "terrain/ded2/cells.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/water.h"
#include "terrain/ded2/window.h"

// The fine cells are indexed [x][row], but the normals and tangents are flat arrays indexed row *
// ded2NearSide + x. Mixing up the two orders mirrors the terrain about its diagonal without any
// error.
ded2NearGridState ded2NearGrid;
// Set at the end of a completed refresh and cleared by the release, so the init alone leaves it 0.
uint8_t ded2NearGridReady = 0;

namespace {

constexpr int ded2NearVertexUsage = 8;  // write-only, managed

int32_t ded2NearClamp(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

// Coordinates outside 0..95 take the nearest edge cell. The normal pass relies on this when it
// reads neighbours beyond the border.
ded2NearCell& ded2NearAt(int32_t x, int32_t row) {
    return ded2NearGrid.cells[ded2NearClamp(x, 95)][ded2NearClamp(row, 95)];
}

// Byte (x, y) of mask m turned by `rotation`. A turned mask reads 31 - x
// (not 32 - x, which would read the neighbouring mask or past the table).
int32_t ded2MaskByte(const uint8_t* masks, int32_t m, int32_t rotation, int32_t x, int32_t y) {
    x = ded2NearClamp(x, 31);
    y = ded2NearClamp(y, 31);
    int32_t column, row;
    // Quarter turns about the mask's centre. Only the low two bits count, so the lookup may pass
    // rotation + 2: 3 + 2 = 5 turns like 1.
    switch (rotation & 3) {
        case 0: column = x, row = y; break;
        case 1: column = y, row = 31 - x; break;
        case 2: column = 31 - x, row = 31 - y; break;
        default: column = 31 - y, row = x; break;
    }
    // The sheet is 128 bytes wide and holds four 32 x 32 masks per line. Mask 6, row 3, column 5
    // is at (32 + 3) * 128 + 64 + 5 = 4549; the last byte of mask 15 is at 16383.
    return masks[(32 * (m / 4) + row) * 128 + 32 * (m % 4) + column];
}

// Entry 16 holds two opposite corners: the corner mask (5) at the
// rotation's corner and at the one across from it.
int32_t ded2MaskLookup(const uint8_t* masks, int32_t m, int32_t rotation, int32_t x, int32_t y) {
    if (m == 16)
        return std::max(ded2MaskByte(masks, 5, rotation, x, y), ded2MaskByte(masks, 5, rotation + 2, x, y));
    // An unknown mask number weighs 0 everywhere, so its overlay does not show.
    if (m < 0 || m > 15) return 0;
    return ded2MaskByte(masks, m, rotation, x, y);
}

void ded2LoadNearMasks(const char* name, uint8_t* dest) {
    std::string bytes;
    std::string fault;
    if (!ded2FetchFile(ded2ResourceSet, name, bytes))
        fault = ded2MissingFileText(name);
    else
        fault = ded2NearMaskFault(name, bytes.size());
    // Only a file of the exact size is copied, so the copy neither reads past the file's bytes nor
    // leaves part of the sheet unfilled.
    if (fault.empty()) {
        std::memcpy(dest, bytes.data(), ded2NearMaskBytes);
        return;
    }
    // The masks stay 0 (no overlay shows) and the engine goes on.
    char text[160];
    std::snprintf(text, sizeof text, "%i %s", int(ded2NearPatchIndices), fault.c_str());
    log_printf("%s\n", text);
    platform::message_box("DED2 Error", text);
}

// Gives a patch its flat starting shape. 32 steps of 25 make the 800 units of a cell, so the
// centre patch spans x 0..800 and z -800..0. The height and colour here last until a refresh
// writes real ones.
void ded2FillPatchVertices(ded2NearPatch& p, int32_t bx, int32_t bz) {
    for (int32_t r = 0; r < ded2NearPatchSide; ++r)
        for (int32_t c = 0; c < ded2NearPatchSide; ++c) {
            ded2NearVertex& v = p.vertices[r * ded2NearPatchSide + c];
            v = {};
            v.x = 25.0f * float(c) + 800.0f * float(bx);
            v.z = 25.0f * float(r) - 800.0f + 800.0f * float(bz);
            v.y = -0.1f;
            v.colour = 0x11FFFFFF;
            // The first texture set runs 4..8 and the second 64..128 across a patch. Both spans
            // are whole numbers, so a repeating texture meets itself at the border with the next
            // patch.
            v.u0 = (float(c) / 32.0f + 1.0f) * 4.0f;
            v.v0 = (float(r) / 32.0f + 1.0f) * 4.0f;
            v.u1 = (float(c) / 32.0f + 1.0f) * 64.0f;
            v.v1 = (float(r) / 32.0f + 1.0f) * 64.0f;
        }
}

void ded2UploadVertices(int32_t buffer, const ded2NearVertex* vertices) {
    if (!gfx || buffer < 0) return;
    // When the lock fails the buffer keeps its former contents; the next refresh tries again.
    if (void* bits = gfx->lockVertexBuffer(buffer, 0, ded2NearPatchVertices, 0)) {
        std::memcpy(bits, vertices, sizeof(ded2NearVertex) * ded2NearPatchVertices);
        gfx->unlockVertexBuffer(buffer);
    }
}

void ded2UploadIndices(int32_t buffer, const uint16_t* indices) {
    if (!gfx || buffer < 0) return;
    if (uint16_t* bits = gfx->lockIndexBuffer(buffer, 0, ded2NearPatchIndices)) {
        std::memcpy(bits, indices, sizeof(uint16_t) * ded2NearPatchIndices);
        gfx->unlockIndexBuffer(buffer);
    }
}

int32_t ded2NearVertexBuffer() { return gfx ? gfx->createVertexBuffer(ded2NearPatchVertices, GFX_VERTEX_SHADER, ded2NearVertexUsage) : 0; }

// The coarse cell's surface at fine offset (l, k) of its 32 x 32, planar
// on the two triangles split along l + k = 32. `corner` holds the heights
// at offsets (32, 32), (32, 0), (0, 32), (0, 0) (x, row).
float ded2CoarseSurface(const float (&corner)[4], int32_t l, int32_t k) {
    // The diagonal itself goes to the first triangle, and both formulas agree there: at (16, 16)
    // each gives the mean of corner[1] and corner[2]. The surface therefore has no step along the
    // split.
    if (l + k > 31)
        return corner[0] + (corner[1] - corner[0]) * float(32 - k) / 32.0f +
               (corner[2] - corner[0]) * float(32 - l) / 32.0f;
    return corner[3] + (corner[2] - corner[3]) * float(k) / 32.0f + (corner[1] - corner[3]) * float(l) / 32.0f;
}

// Lowers the alpha and keeps the colour: alpha 255 with a drop of 128 gives 127. The result is
// masked to 8 bits, so a drop larger than the alpha wraps around instead of stopping at 0.
uint32_t ded2WithAlpha(uint32_t colour, int32_t alphaDrop) {
    const int32_t a = int32_t(colour >> 24) - alphaDrop;
    return uint32_t(a & 255) << 24 | (colour & 0x00FFFFFFu);
}

// The fine cell's colour before the patch lights it: the colour of the
// window cell beneath, darkened by the fine cell's shade, alpha 255.
uint32_t ded2NearCellBaseColour(int32_t x, int32_t row) {
    // The fine row runs against the window's z, hence the minus sign. Fine cell (40, 70) lies in
    // window column ded2WindowX and window row ded2WindowZ - 1.
    const int32_t cx = ded2WrapWindow(ded2WindowX + x / 32 - 1), cz = ded2WrapWindow(ded2WindowZ + 1 - row / 32);
    const uint32_t c = ded2Cells[cx][cz].colour;
    const int32_t shade = std::clamp(ded2NearGrid.cells[x][row].shade, 0, 255);
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= uint32_t(int32_t((c >> shift) & 255) * shade / 255) << shift;
    return out;
}

// Works in three passes over the grid. The first builds height, shade and kind block by block, the
// second fixes water levels and colours, and the third compares neighbours, which may lie in
// another block and so need their final heights.
void ded2FillNearCells() {
    ded2EngineState& e = ded2Engine;
    ded2PatchPool* pool = e.patchPool;
    const bool water = ded2CurrentType && ded2CurrentType->hasWatermap;
    // Cleared here and set again by any block whose base is the sea, so it describes the latest
    // fill only.
    ded2SeaNear = 0;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            ded2NearPatch& patch = ded2NearGrid.patches[i * 3 + j];
            // Block row 0 is the row north of the camera's (fine rows grow
            // southwards) while the patch counts its rows northwards.
            const int32_t index = ded2NearCells[(2 - i) * 3 + j];
            // A block without a pool record is skipped, and its patch and fine cells keep what the
            // previous fill put there.
            if (index < 0 || index >= pool->cellCapacity) continue;
            const ded2PatchCell& record = *pool->cells[index];
            const int32_t g = record.layer[0];
            const ded2TextureLayer& base = e.layers[g];
            patch.baseLayer = g;
            patch.baseTexture = base.texture;
            patch.baseBumpTexture = base.bump;
            patch.isWater = g == 0 && water;
            if (patch.isWater) ded2SeaNear = 1;
            // Five overlays at most, so the last of a cell's six weights stays 0. Entry 0 of the
            // record's layer, mask and orientation arrays belongs to the base, which is why
            // overlay o reads entry o + 1.
            patch.layerCount = std::min<int32_t>(record.overlayCount, 5);
            for (int32_t k = 0; k < 32; ++k)
                for (int32_t l = 0; l < 32; ++l) {
                    ded2NearCell& cell = ded2NearGrid.cells[32 * j + l][32 * i + k];
                    const float d = float(base.htMap[k][l]) / 2.0f;
                    // Detail heights are stored in half units. The floor of 1.0 also serves flat
                    // records, so the base detail always lifts a cell at least 1.0 above its
                    // coarse surface.
                    cell.height = d < 1.0f || record.flat ? 1.0f : d;
                    cell.shade = g >= ded2FirstSiteLayer || g == ded2WaterLayer ? 255 : base.fmMap[k][l];
                    cell.colour = 0xFF000000u;
                    std::fill(cell.layerWeight, cell.layerWeight + 6, uint8_t(0));
                    cell.coast = 0;
                }
            for (int32_t o = 0; o < patch.layerCount; ++o) {
                const int32_t p = record.layer[o + 1];
                const ded2TextureLayer& over = e.layers[p];
                patch.layers[o].texture = over.texture;
                patch.layers[o].bumpTexture = over.bump;
                for (int32_t ly = 0; ly < 32; ++ly)
                    for (int32_t mx = 0; mx < 32; ++mx) {
                        ded2NearCell& cell = ded2NearGrid.cells[32 * j + mx][32 * i + ly];
                        const int32_t a = ded2TransMask(record.mask[o + 1], record.orientation[o + 1], mx, ly);
                        const int32_t c = ded2CoastMask(record.mask[o + 1], record.orientation[o + 1], mx, ly);
                        const int32_t G = over.htMap[ly][mx], F = over.fmMap[ly][mx];
                        // Overlays are laid one over the other, each blending with the result so
                        // far. Shade 200 under an overlay of weight 64 and shade 100 becomes 150 +
                        // 25 = 175. Layers above 127 count as fully bright.
                        cell.shade = cell.shade * (256 - a) / 256 + (p > 127 ? a * 255 / 256 : F * a / 256);
                        // The height is doubled to match the table's half units, blended, then
                        // halved again: height 10 under an overlay byte of 60 at weight 128 gives
                        // (10 + 30) / 2 = 20.
                        cell.height = (cell.height * 2.0f * float(256 - a) / 256.0f + float(G) * float(a) / 256.0f) / 2.0f;
                        cell.layerWeight[o] = uint8_t(a);
                        // Unlike the weights, there is one coast value per cell, so the last
                        // overlay's value stands.
                        cell.coast = uint8_t(c);
                        // Must follow the blend: wherever a layer above 127 covers more than a
                        // trace, its ground is levelled to the minimum detail height.
                        if (p > 127 && a > 3) cell.height = 1.0f;
                    }
            }
            float corner[4];
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t v = record.corner[c];
                // A corner without a valid vertex counts as height 0.
                corner[c] = v >= 0 && v < pool->vertexCapacity ? pool->vertices[v].y : 0.0f;
            }
            for (int32_t k = 0; k < 32; ++k)
                for (int32_t l = 0; l < 32; ++l) {
                    ded2NearCell& cell = ded2NearGrid.cells[32 * j + l][32 * i + k];
                    // Until here the height was detail only. The coarse surface is added after all
                    // overlays, because their blend would otherwise scale it too.
                    cell.height += ded2CoarseSurface(corner, l, k);
                    if (g != ded2WaterLayer) cell.colour = 0xFFFF0000u;
                    // The tests run in order of precedence: a base layer of 0 is sea whatever its
                    // height, and a cell at exactly 0 becomes water before the site test is
                    // reached.
                    cell.kind = g == 0 ? ded2NearSea
                                : g == ded2WaterLayer || cell.height == 0.0f ? ded2NearWater
                                : g > 127 ? ded2NearSite
                                          : ded2NearLand;
                }
        }
    for (int32_t x = 0; x < ded2NearSide; ++x)
        for (int32_t row = 0; row < ded2NearSide; ++row) {
            ded2NearCell& cell = ded2NearGrid.cells[x][row];
            const uint32_t c = ded2NearCellBaseColour(x, row);
            // Most cells end the pass with alpha 254; those resting on a water surface get the
            // undropped 255 back below, and site cells get 127.
            cell.colour = ded2WithAlpha(c, 1);
            if (cell.kind == ded2NearSea && water) {
                // Sea cells at or above -1 are pulled down to the plane at -1, while deeper ones
                // keep their depth.
                if (cell.height >= -1.0f) {
                    cell.height = -1.0f;
                    cell.colour = c;
                }
            } else if (cell.kind == ded2NearWater) {
                // The tolerance takes in the detail floor: a coarse height of 0 plus 1.0 of detail
                // still settles to a level 0.
                if (cell.height <= 1.5f) {
                    cell.height = 0.0f;
                    cell.colour = c;
                }
            } else if (cell.kind == ded2NearSite) {
                cell.colour = ded2WithAlpha(c, 128);
            }
            // Catches cells of other kinds that also ended at exactly 0.
            if (cell.height == 0.0f) cell.colour = c;
        }
    for (int32_t x = 1; x < ded2NearSide - 1; ++x)
        for (int32_t row = 1; row < ded2NearSide - 1; ++row) {
            float sum = 0;
            for (int32_t a = -1; a <= 1; ++a)
                for (int32_t b = -1; b <= 1; ++b) sum += ded2NearGrid.cells[x + a][row + b].height;
            // Lowers the alpha once more where the 3 x 3 neighbourhood sums above 0. A water cell
            // at 0 with one neighbour at 2 and the rest at 0 drops from 255 to 254. The outer ring
            // lacks a full neighbourhood and is left out. Heights are not changed here, so the
            // visiting order does not matter.
            if (sum > 0) ded2NearGrid.cells[x][row].colour = ded2WithAlpha(ded2NearGrid.cells[x][row].colour, 1);
        }
}

ded2NearVector ded2Normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length also takes the upward vector, not only a zero
    // one.
    if (!(length > 0.0f)) return {0, 1, 0};
    return {x / length, y / length, z / length};
}

void ded2FillNearNormals() {
    auto h = [](int32_t x, int32_t row) { return ded2NearAt(x, row).height; };
    for (int32_t row = 0; row < ded2NearSide; ++row)
        for (int32_t x = 0; x < ded2NearSide; ++x) {
            // The two gradients are 3 x 3 differences with weights 1, 2, 1, which smooth out
            // single-cell noise. On flat ground both are 0 and the normal points straight up.
            const float gx = -h(x - 1, row - 1) + h(x + 1, row - 1) - 2 * h(x - 1, row) + 2 * h(x + 1, row) -
                             h(x - 1, row + 1) + h(x + 1, row + 1);
            const float gr = -h(x - 1, row - 1) - 2 * h(x, row - 1) - h(x + 1, row - 1) + h(x - 1, row + 1) +
                             2 * h(x, row + 1) + h(x + 1, row + 1);
            ded2NearGrid.normals[row * ded2NearSide + x] = ded2Normalised(-gr, 1.0f, -gx);
            // One fine cell is 25 units wide. At x = 95 the neighbour clamps to the cell itself,
            // so the tangent there is level.
            ded2NearGrid.tangents[row * ded2NearSide + x] = ded2Normalised(25.0f, h(x + 1, row) - h(x, row), 0.0f);
        }
}

void ded2FillNearVertices() {
    for (int32_t bz = -1; bz <= 1; ++bz)
        for (int32_t bx = -1; bx <= 1; ++bx) {
            ded2NearPatch& p = ded2NearGrid.patches[(bz + 1) * 3 + (bx + 1)];
            if (!p.vertices) continue;
            for (int32_t r = 0; r < ded2NearPatchSide; ++r)
                for (int32_t c = 0; c < ded2NearPatchSide; ++c) {
                    ded2NearVertex& v = p.vertices[r * ded2NearPatchSide + c];
                    // A patch has 33 vertices a side over 32 cells, so its last column reads the
                    // next block's first cell: column 32 of the left patch and column 0 of the
                    // centre patch both read fine x 32, and the edges meet. At the grid's outer
                    // edge, 96 clamps to 95.
                    const int32_t fx = ded2NearClamp(c + 32 * bx + 32, 95), fr = ded2NearClamp(r + 32 * bz + 32, 95);
                    const ded2NearCell& cell = ded2NearGrid.cells[fx][fr];
                    v.x = 25.0f * float(c) + 800.0f * float(bx);
                    v.z = 25.0f * float(r) - 800.0f + 800.0f * float(bz);
                    v.u0 = (float(c) / 32.0f + 1.0f) * 4.0f;
                    v.v0 = (float(r) / 32.0f + 1.0f) * 4.0f;
                    v.u1 = (float(c) / 32.0f + 1.0f) * 64.0f;
                    v.v1 = (float(r) / 32.0f + 1.0f) * 64.0f;
                    v.y = cell.height;
                    // The colour is lit channel by channel, and the alpha set by the cell pass
                    // goes through untouched.
                    v.colour = (cell.colour & 0xFF000000u) | uint32_t(ded2LitChannel(cell.colour, 16, 0)) << 16 |
                               uint32_t(ded2LitChannel(cell.colour, 8, 1)) << 8 |
                               uint32_t(ded2LitChannel(cell.colour, 0, 2));
                    const ded2NearVector& n = ded2NearGrid.normals[fr * ded2NearSide + fx];
                    const ded2NearVector& t = ded2NearGrid.tangents[fr * ded2NearSide + fx];
                    v.nx = n.x, v.ny = n.y, v.nz = n.z;
                    v.tx = t.x, v.ty = t.y, v.tz = t.z;
                    // The cross product of tangent and normal completes the vertex's three axes.
                    const ded2NearVector b =
                        ded2Normalised(t.y * n.z - t.z * n.y, t.z * n.x - t.x * n.z, t.x * n.y - t.y * n.x);
                    v.bx = b.x, v.by = b.y, v.bz = b.z;
                }
            const bool cloudBase = p.baseLayer == ded2WaterLayer;
            for (int32_t k = 0; k < p.layerCount; ++k) {
                ded2NearLayer& layer = p.layers[k];
                if (!layer.vertices) continue;
                // Overlays share the base patch's positions, normals and lit colours, so this copy
                // must wait until the base vertices are written. Only the alpha differs
                // afterwards.
                std::memcpy(layer.vertices, p.vertices, sizeof(ded2NearVertex) * ded2NearPatchVertices);
                for (int32_t r = 0; r < ded2NearPatchSide; ++r)
                    for (int32_t c = 0; c < ded2NearPatchSide; ++c) {
                        // Here the last column stays inside its own block, unlike the heights.
                        // Weight slot k refers to this patch's overlay k, and the neighbouring
                        // block may keep a different texture in that slot.
                        const ded2NearCell& cell = ded2NearGrid.cells[std::min(c, 31) + 32 * bx + 32][std::min(r, 31) + 32 * bz + 32];
                        ded2NearVertex& v = layer.vertices[r * ded2NearPatchSide + c];
                        const uint32_t w = cell.layerWeight[k];
                        // Over a base of ded2WaterLayer the first overlay keeps the base vertex's
                        // alpha instead of its own weight.
                        const uint32_t alpha = cloudBase && k == 0 ? v.colour >> 24 : w;
                        v.colour = alpha << 24 | (v.colour & 0x00FFFFFFu);
                    }
                ded2UploadVertices(layer.vertexBuffer, layer.vertices);
            }
            ded2UploadVertices(p.vertexBuffer, p.vertices);
            ded2UploadIndices(p.indexBuffer, p.indices);
        }
}

}  // namespace

// Answers an empty text for a usable size. The exact size matters because the mask lookup computes
// its offsets without checking them against the file.
std::string ded2NearMaskFault(const char* name, size_t bytes) {
    if (bytes == size_t(ded2NearMaskBytes)) return "";
    return ded2MissingFileText(name) + " (" + std::to_string(bytes) + " bytes, not " +
           std::to_string(ded2NearMaskBytes) + ")";
}

int32_t ded2TransMask(int32_t mask, int32_t rotation, int32_t x, int32_t y) {
    return ded2MaskLookup(ded2NearGrid.transMasks, mask, rotation, x, y);
}

int32_t ded2CoastMask(int32_t mask, int32_t rotation, int32_t x, int32_t y) {
    return ded2MaskLookup(ded2NearGrid.coastMasks, mask, rotation, x < 1 ? 0 : x, y < 1 ? 0 : y);
}

float ded2NearCellHeight(int32_t x, int32_t row) { return ded2NearAt(x, row).height; }
uint32_t ded2NearCellColour(int32_t x, int32_t row) { return ded2NearAt(x, row).colour; }
uint8_t ded2NearCellLayer(int32_t x, int32_t row, int32_t layer) {
    return layer >= 0 && layer < 6 ? ded2NearAt(x, row).layerWeight[layer] : 0;
}

void ded2NearGridInit() {
    // Releasing first lets the init run again without leaking the previous patches and buffers.
    ded2NearGridRelease();
    ded2NearGridState& grid = ded2NearGrid;
    grid.debugMode = 0;
    ded2Settings::instance()->createShaders();
    for (int32_t bz = -1; bz <= 1; ++bz)
        for (int32_t bx = -1; bx <= 1; ++bx) {
            ded2NearPatch& p = grid.patches[(bz + 1) * 3 + (bx + 1)];
            p.layerCount = 0;
            p.vertexCount = ded2NearPatchVertices;
            p.triangleCount = 2048;
            p.vertices = new (std::nothrow) ded2NearVertex[ded2NearPatchVertices];
            p.indices = new (std::nothrow) uint16_t[ded2NearPatchIndices];
            // The allocations answer null instead of throwing, and running out of memory here ends
            // the program.
            if (!p.vertices || !p.indices) std::exit(-1);
            ded2FillPatchVertices(p, bx, bz);
            for (ded2NearLayer& layer : p.layers) {
                layer.vertices = new (std::nothrow) ded2NearVertex[ded2NearPatchVertices];
                if (!layer.vertices) std::exit(-1);
                std::memcpy(layer.vertices, p.vertices, sizeof(ded2NearVertex) * ded2NearPatchVertices);
                layer.vertexBuffer = ded2NearVertexBuffer();
            }
            uint16_t* out = p.indices;
            auto at = [](int32_t r, int32_t c) { return uint16_t(33 * r + c); };
            for (int32_t r = 0; r < 32; ++r)
                for (int32_t c = 0; c < 32; ++c)
                    for (uint16_t index : {at(r, c + 1), at(r + 1, c), at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)})
                        *out++ = index;
            p.indexBuffer = gfx ? gfx->createIndexBuffer(ded2NearPatchIndices) : -1;
            p.vertexBuffer = ded2NearVertexBuffer();
            ded2UploadIndices(p.indexBuffer, p.indices);
            ded2UploadVertices(p.vertexBuffer, p.vertices);
        }
    ded2LoadNearMasks("trans.raw", grid.transMasks);
    ded2LoadNearMasks("transcoast.raw", grid.coastMasks);
    grid.debugTexture = -1;
    grid.spare = -1;
}

void ded2NearGridRelease() {
    // Cleared before anything is freed. Each pointer and handle is then reset, so a second release
    // finds nothing left to free.
    ded2NearGridReady = 0;
    for (ded2NearPatch& p : ded2NearGrid.patches) {
        for (ded2NearLayer& layer : p.layers) {
            delete[] layer.vertices;
            layer.vertices = nullptr;
            if (gfx && layer.vertexBuffer >= 0) gfx->releaseVertexBuffer(layer.vertexBuffer);
            layer.vertexBuffer = -1;
        }
        delete[] p.vertices;
        delete[] p.indices;
        p.vertices = nullptr;
        p.indices = nullptr;
        if (gfx && p.vertexBuffer >= 0) gfx->releaseVertexBuffer(p.vertexBuffer);
        if (gfx && p.indexBuffer >= 0) gfx->releaseIndexBuffer(p.indexBuffer);
        p.vertexBuffer = p.indexBuffer = -1;
        p.layerCount = 0;
    }
}

void ded2NearGridRefresh() {
    if (ded2Engine.heightSource != 2 || !ded2Engine.patchPool) return;
    // One absent cell among the nine holds back the whole refresh. Either early return leaves the
    // grid and its ready flag as they were, so an earlier result stays in use.
    if (std::any_of(ded2NearCells, ded2NearCells + 9, [](int32_t i) { return i < 0; })) return;
    ded2FillNearCells();
    ded2FillNearNormals();
    ded2FillNearVertices();
    ded2NearGridReady = 1;
}
