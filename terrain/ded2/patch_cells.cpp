/*
 * Turns the window cells around the camera into patch records that say which ground textures to
 * lay over each cell and through which masks. ded2BuildPatchCells walks the patch, sets a record's
 * defaults, lets ded2BuildPatchCell compare the cell with its eight neighbours, then looks up the
 * texture coordinates for the result. Those come from the engine's tileUV table, so buildTileUV
 * has to run first. Building is not read-only: a coast cell also changes heights and its variant
 * in the shared window.
 */
#include "terrain/ded2/patch_cells.h"

#include <algorithm>
#include <cstring>

#include "terrain/ded2/cells.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/transitions.h"
#include "terrain/ded2/window.h"

namespace {

// The fixed corners of entry 16 (two opposite corners), pairs (s, t).
constexpr float ded2OppositeCornersUV[4][8] = {
    {0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0.75f, 0.5f},
    {0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f},
    {0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f},
    {0.25f, 0.5f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f},
};

// The record's corners take the entry's pairs 2, 3, 1, 0.
constexpr int ded2CornerPair[4] = {2, 3, 1, 0};

// `u` and `v` point into a packed record: written bytewise, never bound
// as float arrays.
void ded2SetCornerUV(void* u, void* v, int32_t entry, int32_t orientation) {
    // An entry outside 0..20 is clamped and the orientation wraps at 4, so the lookup stays inside
    // the table. At orientation 0 the reordered pairs make s grow with x and t fall as z grows.
    const float* pairs = ded2Engine.tileUV[std::clamp(entry, 0, 20)][orientation & 3];
    float us[4], vs[4];
    for (int k = 0; k < 4; ++k) {
        us[k] = pairs[2 * ded2CornerPair[k]];
        vs[k] = pairs[2 * ded2CornerPair[k] + 1];
    }
    std::memcpy(u, us, sizeof us);
    std::memcpy(v, vs, sizeof vs);
}

bool ded2PatchTypeHasWater() { return ded2CurrentType && ded2CurrentType->hasWatermap; }

}  // namespace

void ded2EngineState::buildTileUV() {
    constexpr float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int e = 0; e < 21; ++e) {
        // Entry 16 does not fit the 4 x 4 sheet formula. In its fixed rows pairs 0 and 2 are
        // equal, so two opposite corners of the cell read the same point.
        if (e == 16) {
            for (int o = 0; o < 4; ++o) std::copy_n(ded2OppositeCornersUV[o], 8, tileUV[16][o]);
            continue;
        }
        // Entries 0..15 are the squares of a 4 x 4 sheet: entry 6 has x = 2, y = 1 and spans s
        // 0.5..0.75, t 0.25..0.5. Entry 17 equals entry 0, 18 repeats the texture 16 times, 19
        // repeats it 200 times and 20 shows it once.
        const float d = e < 18 ? 4.0f : e == 18 ? 0.0625f : e == 19 ? 0.005f : 1.0f;
        const float x = e < 16 ? float(e % 4) : 0.0f, y = e < 16 ? float(e / 4) : 0.0f;
        for (int o = 0; o < 4; ++o)
            for (int k = 0; k < 4; ++k) {
                // Starting o corners further on turns the picture by o quarter turns.
                const int j = (k + o) % 4;
                tileUV[e][o][2 * k] = (corners[j][0] + x) / d;
                tileUV[e][o][2 * k + 1] = (corners[j][1] + y) / d;
            }
    }
}

void ded2BuildPatchCell(int32_t x, int32_t z, ded2PatchCell& record) {
    ded2Cell& cell = ded2Cells[ded2WrapWindow(x)][ded2WrapWindow(z)];
    record.mask[0] = 0;
    record.variant[0] = cell.variant;
    record.flat = cell.levelled;
    uint8_t around[9];
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            around[3 * (dz + 1) + (dx + 1)] = ded2Cells[ded2WrapWindow(x + dx)][ded2WrapWindow(z + dz)].layer;
    const uint8_t own = around[4];

    // The distinct higher neighbour layers, lowest first (200 and above
    // rank together); a cell holds five overlays, so the five lowest stay.
    uint8_t overlays[8];
    int32_t count = 0;
    if (own < 127)
        for (int m = 0; m < 9; ++m)
            if (around[m] > own && std::find(overlays, overlays + count, around[m]) == overlays + count)
                overlays[count++] = around[m];
    // With own layer 3 and neighbours met in the order 7, 5, 210, 205 the result is 5, 7, 210,
    // 205: the stable sort keeps equal ranks in scan order.
    std::stable_sort(overlays, overlays + count,
                     [](uint8_t a, uint8_t b) { return std::min<int>(a, 200) < std::min<int>(b, 200); });
    count = std::min(count, 5);
    record.overlayCount = uint8_t(count);

    auto neighbours = [&](auto holds) {
        uint16_t set = 0;
        for (int32_t dz = -1; dz <= 1; ++dz)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if ((dx || dz) && holds(around[3 * (dz + 1) + (dx + 1)])) set |= ded2Neighbour(dx, dz);
        return set;
    };

    // Must come before the overlay loop, which reads the cell's variant after this block may have
    // replaced it with the coast mask.
    if ((own == 0 || own == ded2WaterLayer) && ded2PatchTypeHasWater()) {
        const uint16_t land = neighbours([](uint8_t l) { return l != 0 && l != ded2WaterLayer; });
        if (land) {
            uint8_t mask, orientation;
            ded2TransitionFor(land, mask, orientation);
            // The corners are shared with the adjoining cells, so their ground is pulled to sea
            // level here too.
            for (int32_t dz = 0; dz <= 1; ++dz)
                for (int32_t dx = 0; dx <= 1; ++dx) ded2Cells[ded2WrapWindow(x + dx)][ded2WrapWindow(z + dz)].height = 0;
            cell.variant = mask;
            record.layer[0] = ded2WaterLayer;
            record.variant[0] = mask;
            record.orientation[0] = orientation;
        }
    }

    for (int32_t t = 0; t < count; ++t) {
        const uint8_t layer = overlays[t];
        record.layer[t + 1] = layer;
        // Slot 0 is the base, hence t + 1. Site layers take entry 20, the whole texture once per
        // cell; other layers use the cell's own square of the sheet.
        record.variant[t + 1] = layer < ded2FirstSiteLayer ? cell.variant : 20;
        uint8_t mask, orientation;  // the record is packed: no reference into it
        ded2TransitionFor(neighbours([layer](uint8_t l) { return l == layer; }), mask, orientation);
        record.mask[t + 1] = mask;
        record.orientation[t + 1] = orientation;
    }
}

void ded2BuildPatchCells(int32_t n) {
    ded2PatchPool* pool = ded2Engine.patchPool;
    if (!pool || !pool->cells) return;
    const int32_t side = 2 * n;
    for (int32_t i = 0; i < side; ++i)
        for (int32_t j = 0; j < side; ++j) {
            const int32_t index = i * side + j;
            // The index only grows, so nothing after the first one past the pool's capacity could
            // fit either.
            if (index >= pool->cellCapacity) return;
            ded2PatchCell& record = *pool->cells[index];
            const int32_t x = ded2WrapWindow(ded2WindowX - n + j), z = ded2WrapWindow(ded2WindowZ - n + i);
            // Vertices lie side + 1 to a row, one more than the cells. With n = 2, cell i = 1, j =
            // 2 gives q = 7 and corners 8, 13, 7, 12.
            const int32_t q = i * (side + 1) + j;
            record.visible = 1;
            record.flat = 0;
            record.corner[0] = q + 1;
            record.corner[1] = q + side + 2;
            record.corner[2] = q;
            record.corner[3] = q + side + 1;
            // Layer and orientation of slot 0 are set before the call because ded2BuildPatchCell
            // writes them only for a coast cell.
            record.layer[0] = ded2Cells[x][z].layer;
            record.orientation[0] = 0;
            ded2BuildPatchCell(x, z, record);
            if (record.layer[0] == ded2WaterLayer)
                ded2SetCornerUV(record.texU[0], record.texV[0], record.variant[0], record.orientation[0]);
            else
                ded2SetCornerUV(record.texU[0], record.texV[0], ded2Cells[x][z].variant, 0);
            for (int32_t w = 1; w <= record.overlayCount; ++w) {
                // The ground texture stays unturned; only its mask follows the orientation of the
                // transition.
                ded2SetCornerUV(record.texU[w], record.texV[w], record.variant[w], 0);
                ded2SetCornerUV(record.maskU[w], record.maskV[w], record.mask[w], record.orientation[w]);
            }
        }
}
