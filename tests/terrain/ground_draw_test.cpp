// The ground's passes against a recording renderer: each pass preset's
// states, the batch rules over a hand-made patch (one batch per type,
// overlays ascending, invisible cells without triangles, own vertices from
// type 64, the capacity stop), the batch phases with and without a water
// map, and the gates of the near grid's draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/recording_gfx.h"

namespace {

// The recording renderer with the indexed draws of the current program and
// the textures bound on each stage at that moment.
class GroundGfx : public RecordingGfx {
public:
    // One recorded draw, with textures and states copied by value so that later binds do not alter
    // it.
    struct Indexed {
        int vertexBuffer, vertexCount, indexBuffer, startIndex, triangles;
        std::array<int, 4> textures;
        std::array<int, GFX_STATE_COUNT> states;
    };
    // Dynamic index buffers land in the same recorded list as static ones, which lets the fixture
    // read the batch indices back by handle.
    int createDynamicIndexBuffer(int count) override { return createIndexBuffer(count); }
    void setTexture(int handle, int stage) override {
        RecordingGfx::setTexture(handle, stage);
        // A negative handle unbinds all four stages, whatever stage is named with it.
        if (handle < 0) stages.fill(-1);
        else if (stage >= 0 && stage < 4) stages[size_t(stage)] = handle;
    }
    void drawIndexedCurrent(int vb, int, int vertexCount, int ib, int start, int triangles, int) override {
        Indexed d{vb, vertexCount, ib, start, triangles, stages, {}};
        // Takes the value asked for through the state cache, so a state counts even when the cache
        // had no need to send it on.
        for (int i = 0; i < GFX_STATE_COUNT; ++i) d.states[size_t(i)] = stateCache()[size_t(i)].wanted;
        indexed.push_back(d);
    }
    // -1 stands for a stage with nothing bound.
    std::array<int, 4> stages{-1, -1, -1, -1};
    std::vector<Indexed> indexed;
};

// Mirrors the bytes of the batch vertex buffer: ten floats and one colour, 44 bytes without
// padding. The order must match what the batch build writes, as vertex() copies the bytes straight
// in.
struct BatchVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v, u2, v2;
};

// A patch of side x side cells made by hand, the pool's way: vertex (c, r)
// at r x (side + 1) + c, the corners of cell q in the order the patch build
// writes them.
class GroundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder takes the global renderer's place before the batch buffers are created, so
        // that their handles belong to it.
        saved = ::gfx;
        ::gfx = &rec;
        savedType = ded2CurrentType;
        ded2CreateBatchBuffers();
    }
    void TearDown() override {
        // Runs while the recorder is still the global renderer, because the buffers were made
        // there.
        ded2ReleaseBatchBuffers();
        // The pool is a member of this fixture, so the engine must not keep a pointer to it.
        ded2Engine.patchPool = nullptr;
        ded2CurrentType = savedType;
        ::gfx = saved;
    }
    void makePatch(int side) {
        // Vertices per row, one more than the cells.
        const int width = side + 1;
        vertices.assign(size_t(width * width), {});
        for (int r = 0; r < width; ++r)
            for (int c = 0; c < width; ++c) {
                ded2PatchVertex& v = vertices[size_t(r * width + c)];
                // Drawing space, where z falls as the row grows.
                v.x = 800.0f * float(c), v.z = -800.0f * float(r), v.colour = 0xFF808080u;
                v.u = 0.25f * float(c), v.v = 0.25f * float(r), v.ny = 1.0f;
            }
        records.assign(size_t(side * side), {});
        // The pool refers to cells by address, so records must not be resized once the pointers
        // are taken.
        pointers.clear();
        for (int i = 0; i < side * side; ++i) {
            ded2PatchCell& cell = records[size_t(i)];
            // The cell's first vertex; the row counts in vertices, not cells. With side 3, cell 4
            // is row 1, column 1, so q is 5 and the corners are 6, 10, 5 and 9.
            const int q = (i / side) * width + i % side;
            cell.corner[0] = q + 1, cell.corner[1] = q + width + 1, cell.corner[2] = q, cell.corner[3] = q + width;
            cell.visible = 1;
            cell.layer[0] = 3;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 6; ++l) {
                    // Each value tells where it came from: the tens give the array, the units the
                    // layer and, for u, the tenths the corner. A u of 32.0 can only be maskU of
                    // layer 2, corner 0.
                    cell.texU[l][k] = 10.0f + float(l) + 0.1f * float(k), cell.texV[l][k] = 20.0f + float(l);
                    cell.maskU[l][k] = 30.0f + float(l) + 0.1f * float(k), cell.maskV[l][k] = 40.0f + float(l);
                }
            pointers.push_back(&cell);
        }
        pool = {};
        pool.cellsInUse = pool.cellCapacity = side * side;
        pool.cells = pointers.data();
        pool.vertexCapacity = width * width;
        pool.vertices = vertices.data();
        // Both are counted in vertices, so a patch of 3 x 3 cells sets 4.
        ded2PatchWidth = ded2PatchHeight = width;
        ded2Engine.patchPool = &pool;
    }
    void overlays(int i, std::initializer_list<int> types) {
        ded2PatchCell& cell = records[size_t(i)];
        cell.overlayCount = uint8_t(types.size());
        // Layer 0 is the base, so overlays start at 1. With six layers to a cell, at most five
        // types may be passed.
        int k = 1;
        for (int t : types) cell.layer[k++] = uint8_t(t);
    }
    const RecordingGfx::Buffer& vertexBuffer() const { return rec.vertexBuffers.at(size_t(ded2BatchVertexBuffer)); }
    BatchVertex vertex(int i) const {
        BatchVertex v;
        // Copied out as bytes, since the recorded buffer is a plain byte array with no vertex type
        // or alignment of its own.
        std::memcpy(&v, vertexBuffer().bytes.data() + size_t(i) * sizeof v, sizeof v);
        return v;
    }
    uint16_t index(int i) const {
        uint16_t v;
        // Indices are 16 bits wide, hence the step of 2 bytes.
        std::memcpy(&v, rec.indexBuffers.at(size_t(ded2BatchIndexBuffer)).bytes.data() + size_t(i) * 2, 2);
        return v;
    }

    GroundGfx rec;
    Gfx* saved = nullptr;
    ded2PlanetType* savedType = nullptr;
    std::vector<ded2PatchVertex> vertices;
    std::vector<ded2PatchCell> records;
    std::vector<ded2PatchCell*> pointers;
    ded2PatchPool pool;
};

using GroundBatches = GroundFixture;

}  // namespace

TEST(GroundPasses, EachPresetSetsItsStagesInOrderAndItsBlendThroughTheCache) {
    constexpr int M = gpu::TOP_MODULATE, OFF = gpu::TOP_DISABLE, T = gpu::TA_TEXTURE, D = gpu::TA_DIFFUSE;
    constexpr int CO = gpu::TSS_COLOROP, C1 = gpu::TSS_COLORARG1, C2 = gpu::TSS_COLORARG2;
    constexpr int AO = gpu::TSS_ALPHAOP, A1 = gpu::TSS_ALPHAARG1, A2 = gpu::TSS_ALPHAARG2;
    using S = RecordingGfx::StageState;
    // Ends the texture chain after stage 0; the passes that blend a second texture set stage 1 up
    // instead.
    const std::vector<S> off1 = {{1, CO, OFF}, {1, AO, OFF}};
    auto join = [](std::vector<S> a, const std::vector<S>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<S> colour0 = {{0, CO, M}, {0, C1, T}, {0, C2, D}};
    const std::vector<S> alpha0 = {{0, AO, M}, {0, A1, T}, {0, A2, D}};
    const struct {
        // The stage list is compared as a sequence, so the order of the calls is part of what is
        // checked, including values that are set and then overwritten, such as the alpha operation
        // of pass 1.
        int pass;
        std::vector<S> stages;
        int src, dest, blend, cull;  // -1: left as it was
    } presets[] = {
        {1, join(join(join(colour0, {{0, AO, OFF}}), alpha0), off1), 5, 2, 1, 1},
        {2, join(join(colour0, alpha0), off1), 5, 2, -1, -1},
        {3, join(join(colour0, {{0, AO, OFF}, {0, A1, D}}), off1), 5, 6, -1, -1},
        {5, join(join(colour0, alpha0), {{1, CO, M}, {1, C1, T}, {1, C2, D}, {1, AO, OFF}}), 5, 6, -1, -1},
        {6, join(join(colour0, {{0, AO, OFF}}), off1), 5, 2, -1, -1},
        {9, join(join(colour0, {{0, A1, D}}), {{1, CO, M}, {1, C1, gpu::TA_CURRENT}, {1, C2, T}, {1, AO, OFF}}), 5, 6,
         -1, -1},
        {10, join(join(colour0, alpha0), off1), 5, 6, -1, -1},
        {11, join({{0, CO, M}, {0, C1, T}, {0, C2, gpu::TA_TFACTOR}, {0, AO, gpu::TOP_SELECTARG1}, {0, A1, T}}, off1),
         5, 6, -1, -1},
        {4, {}, -1, -1, -1, -1},
    };
    for (const auto& p : presets) {
        // A fresh recorder for each preset: a state the pass does not touch still reads -1, and
        // nothing carries over from the previous pass.
        RecordingGfx rec;
        Gfx* saved = ::gfx;
        ::gfx = &rec;
        ded2SetPassStates(p.pass);
        ::gfx = saved;
        // The two texture coordinate indices come first for every pass, even for 4, which sets
        // nothing else. The global renderer is already restored here, so a failing ASSERT cannot
        // leave it pointing at the local recorder.
        const std::vector<S> expected = join({{0, gpu::TSS_TEXCOORDINDEX, 0}, {1, gpu::TSS_TEXCOORDINDEX, 1}}, p.stages);
        ASSERT_EQ(rec.stageStates.size(), expected.size()) << "pass " << p.pass;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(rec.stageStates[i].stage, expected[i].stage) << "pass " << p.pass << " step " << i;
            EXPECT_EQ(rec.stageStates[i].type, expected[i].type) << "pass " << p.pass << " step " << i;
            EXPECT_EQ(rec.stageStates[i].value, expected[i].value) << "pass " << p.pass << " step " << i;
        }
        const auto& cache = rec.stateCache();
        EXPECT_EQ(cache[GFX_STATE_SRCBLEND].wanted, p.src) << "pass " << p.pass;
        EXPECT_EQ(cache[GFX_STATE_DESTBLEND].wanted, p.dest) << "pass " << p.pass;
        EXPECT_EQ(cache[GFX_STATE_ALPHABLENDENABLE].wanted, p.blend) << "pass " << p.pass;
        EXPECT_EQ(cache[GFX_STATE_CULLMODE].wanted, p.cull) << "pass " << p.pass;
    }
}

TEST_F(GroundBatches, OneBatchPerTypeOverlaysAscendInvisibleCellsDrawNothingAndWaterGroundHasItsOwnVertices) {
    makePatch(3);
    const int bases[9] = {3, 1, 3, 64, 1, 3, 4, 3, 3};
    for (int i = 0; i < 9; ++i) records[size_t(i)].layer[0] = uint8_t(bases[i]);
    // The cell keeps its base type 4 and overlay 9, and both still get a batch, only with no
    // triangles.
    records[6].visible = 0;
    // Given out of order, so that the ascending overlay table below comes from the build and not
    // from the input.
    overlays(0, {7, 2});
    overlays(1, {5});
    overlays(6, {9});
    overlays(8, {2});
    ded2BuildBatches();

    // Base batches follow the first appearance of their type in the cells. Type 3 covers cells 0,
    // 2, 5, 7 and 8, so 5 x 2 = 10 triangles; the one water-ground cell brings 4 vertices of its
    // own.
    const struct {
        int type, pass, triangles, extra;
    } base[] = {{3, 3, 10, 0}, {1, 3, 4, 0}, {64, 10, 2, 4}, {4, 3, 0, 0}};
    ASSERT_EQ(ded2BaseBatches.count, 4);
    // The batches lie back to back in the index buffer, three indices to a triangle, so they start
    // at 0, 30, 42 and 48.
    int first = 0;
    for (int s = 0; s < 4; ++s) {
        const ded2TerrainBatch& b = ded2BaseBatches.slots[s];
        EXPECT_EQ(b.type, base[s].type);
        EXPECT_EQ(b.pass, base[s].pass);
        EXPECT_EQ(b.triangleCount, base[s].triangles) << "type " << b.type;
        EXPECT_EQ(b.extraCount, base[s].extra) << "type " << b.type;
        EXPECT_EQ(b.firstIndex, first);
        first += 3 * b.triangleCount;
    }
    // Type 2 lies on cells 0 and 8 and so has two quads, 4 triangles in one batch.
    const struct {
        int type, triangles;
    } over[] = {{2, 4}, {5, 2}, {7, 2}, {9, 0}};
    ASSERT_EQ(ded2OverlayBatches.count, 4);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(ded2OverlayBatches.slots[s].type, over[s].type);
        EXPECT_EQ(ded2OverlayBatches.slots[s].pass, 5);
        EXPECT_EQ(ded2OverlayBatches.slots[s].triangleCount, over[s].triangles);
    }
    EXPECT_EQ(ded2BatchTriangleCount, 16 + 8);
    // The 16 grid vertices, 4 of the water-ground cell, 4 of each of 4 overlay quads.
    EXPECT_EQ(ded2BatchVertexCount, 16 + 4 + 16);

    // Cell 0 shares the grid: corners 0, 1, 2, 1, 3, 2 of its record.
    const int cell0[6] = {1, 5, 0, 5, 4, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(index(i), cell0[i]);
    // The water-ground cell (3: grid corners 5, 9, 4, 8) gets four copies with its own texture pair.
    const ded2TerrainBatch& waterGround = ded2BaseBatches.slots[2];
    // Its vertices start right behind the 16 of the grid.
    EXPECT_EQ(index(waterGround.firstIndex), 16);
    const BatchVertex own = vertex(16);
    // Position comes from the grid vertex of corner 0, while the texture pair is the cell's own:
    // texU and texV of layer 0, corner 0.
    EXPECT_FLOAT_EQ(own.x, vertices[5].x);
    EXPECT_FLOAT_EQ(own.u, 10.0f);
    EXPECT_FLOAT_EQ(own.v, 20.0f);
    EXPECT_FLOAT_EQ(vertex(5).u, vertices[5].u) << "the grid copy keeps the grid's pair";
    // The first overlay quad (type 2 of cell 0, its layer 2): mask pair first, the grid's pair second.
    const BatchVertex mask = vertex(20);
    EXPECT_FLOAT_EQ(mask.u, 32.0f);
    EXPECT_FLOAT_EQ(mask.v, 42.0f);
    EXPECT_FLOAT_EQ(mask.u2, vertices[1].u);
    // Counted from the end of the grid: 16 + 4 is the vertex 20 read above.
    EXPECT_EQ(ded2OverlayBatches.slots[0].extraStart, 4);
    for (int i = 0; i < 3 * ded2BatchTriangleCount; ++i) ASSERT_LT(index(i), ded2BatchVertexCount);
}

TEST_F(GroundBatches, AFullPatchStopsAtTheBuffersAndTheTables) {
    // The worst patch (viewCells 25): water ground under five overlays in every
    // cell: more vertices than 16-bit indices reach; the last three cells
    // bring 45 overlay types in all, of which the first 32 are batched.
    makePatch(52);
    for (int i = 0; i < 52 * 52; ++i) {
        records[size_t(i)].layer[0] = 64;
        // The ordinary cells cycle through six groups of five, types 70 to 99, 30 in all. The last
        // three cells bring 210 to 214, 205 to 209 and 200 to 204, in that order.
        const int t = i < 52 * 52 - 3 ? 70 + (i % 6) * 5 : 200 + 5 * (52 * 52 - 1 - i);
        overlays(i, {t, t + 1, t + 2, t + 3, t + 4});
    }
    ded2BuildBatches();
    EXPECT_EQ(ded2OverlayBatches.count, 32);
    EXPECT_EQ(ded2OverlayBatches.slots[29].type, 99);
    // The table keeps the lowest type numbers, not the first met: the cell with 210 to 214 comes
    // earlier in the patch, yet the last two slots go to 200 and 201.
    EXPECT_EQ(ded2OverlayBatches.slots[31].type, 201);
    // The demand is 53 x 53 grid vertices plus 24 for each of 2704 cells, 67705 in all, or 52
    // fewer without the 13 overlay types that found no slot. Either number is beyond the 65536
    // that 16 bits can address.
    EXPECT_GT(ded2BatchCellsDropped, 0);
    EXPECT_LE(ded2BatchVertexCount, ded2BatchVertexCapacity);
    // Fewer than four vertices are left free, so the build went on until no further quad would
    // fit.
    EXPECT_GT(ded2BatchVertexCount, ded2BatchVertexCapacity - 4);
    int triangles = 0;
    for (const ded2BatchTable* table : {&ded2BaseBatches, &ded2OverlayBatches})
        for (int s = 0; s < table->count; ++s) triangles += table->slots[s].triangleCount;
    // The per-batch counts must add up to the total even after cells were dropped, or a draw would
    // run into another batch's indices.
    EXPECT_EQ(triangles, ded2BatchTriangleCount);
    EXPECT_LE(3 * triangles, ded2BatchIndexCapacity);
    for (int i = 0; i < 3 * triangles; ++i) ASSERT_LT(index(i), ded2BatchVertexCount);
}

TEST_F(GroundBatches, PhasesDrawTheSeabedOnlyWithAWaterMapAndOverlaysThroughTheMask) {
    makePatch(2);
    records[0].layer[0] = 0;
    records[1].layer[0] = 3;
    records[2].layer[0] = 3;
    records[3].layer[0] = 0;
    overlays(1, {5});
    // Texture 100 + type makes a recorded handle name the layer drawn.
    for (int i = 0; i < 8; ++i) ded2Engine.layers[i].texture = 100 + i;
    ded2Engine.transitionTexture = 99;
    ded2PlanetType type{};
    ded2CurrentType = &type;
    // Built once for all rows: the water map is switched afterwards, so it has to be looked at
    // when drawing and not when building.
    ded2BuildBatches();
    struct Draw {
        int stage0, stage1, triangles;
    };
    // Type 0 moves between phases: without a water map phase 1 draws it with the land, with one
    // phase 0 draws it, twice, and phase 1 leaves it out. Overlays take the transition mask on
    // stage 0 and their own texture, 105, on stage 1.
    const struct {
        bool water;
        int phase;
        std::vector<Draw> draws;
    } rows[] = {
        {false, 0, {}},
        {true, 0, {{100, -1, 4}, {100, -1, 4}}},
        {false, 1, {{100, -1, 4}, {103, -1, 4}}},
        {true, 1, {{103, -1, 4}}},
        {true, 2, {{99, 105, 2}}},
        {false, 4, {{99, 105, 2}}},
        {true, 3, {}},
    };
    for (const auto& row : rows) {
        type.hasWatermap = row.water;
        rec.indexed.clear();
        // Clears what the last row bound, so that -1 in a draw means this phase left the stage
        // empty.
        rec.stages.fill(-1);
        ded2DrawBatches(row.phase);
        ASSERT_EQ(rec.indexed.size(), row.draws.size()) << row.water << " phase " << row.phase;
        for (size_t i = 0; i < row.draws.size(); ++i) {
            const GroundGfx::Indexed& d = rec.indexed[i];
            EXPECT_EQ(d.textures[0], row.draws[i].stage0) << row.water << " phase " << row.phase;
            EXPECT_EQ(d.textures[1], row.draws[i].stage1) << row.water << " phase " << row.phase;
            EXPECT_EQ(d.triangles, row.draws[i].triangles);
            // The vertex range given is the whole shared buffer, not the batch's own part.
            EXPECT_EQ(d.vertexCount, ded2BatchVertexCount);
            EXPECT_EQ(d.states[GFX_STATE_ALPHABLENDENABLE], 1);
            EXPECT_EQ(d.states[GFX_STATE_DEPTHBIAS], 0);
        }
    }
    // Phase 2 of the ground ends with the depth bias step and every stage unbound.
    rec.binds.clear();
    ded2DrawTerrain(2);
    ASSERT_FALSE(rec.binds.empty());
    EXPECT_EQ(rec.binds.back()[1], -1);
    EXPECT_EQ(rec.stateCache()[GFX_STATE_DEPTHBIAS].saved.size(), 1u) << "the cache entry is restored";
    // The engine's layers are global and would carry these made-up handles into other tests.
    for (int i = 0; i < 8; ++i) ded2Engine.layers[i].texture = 0;
    ded2Engine.transitionTexture = 0;
}

TEST_F(GroundBatches, TheNearGridDrawsItsPatchesOnlyLowOverTheGroundWithDetailOnOrInTheReflection) {
    ded2Settings& settings = *ded2Settings::instance();
    // Distinct number ranges for vertex buffers, index buffers and textures, so a mixed-up handle
    // shows. The first three patches are water, the other six land.
    for (int i = 0; i < 9; ++i) {
        ded2NearPatch& p = ded2NearGrid.patches[i];
        p.vertexBuffer = 10 + i;
        p.indexBuffer = 20 + i;
        p.isWater = i < 3;
        p.baseTexture = 200 + i;
        p.layerCount = 0;
    }
    ded2NearGrid.patches[4].layerCount = 2;  // a land patch with two overlays
    ded2NearGrid.patches[4].layers[0].vertexBuffer = 40;
    ded2NearGrid.patches[4].layers[1].vertexBuffer = 41;
    settings.waterRefractTexture = 77;
    // The eight draws are six land patches plus the two overlays on patch 4; the three are the
    // water patches.
    const struct {
        float above;
        uint8_t detail, reflection;
        bool water;
        size_t draws;
        bool caustics;
    } rows[] = {
        {1000.0f, 1, 0, false, 8, false},  // six land patches, two overlays on one
        {1000.5f, 1, 0, false, 0, false},  // too high
        {1000.5f, 1, 1, false, 8, false},  // the reflection draws at any height
        {10.0f, 0, 0, true, 0, false},     // the detail switch off
        {10.0f, 0, 1, true, 3, false},     // the reflection ignores it and takes no caustics
        {10.0f, 1, 0, true, 3, true},      // the sea near the camera with its caustics
    };
    for (const auto& row : rows) {
        ded2Camera.groundHeight = 50.0f;
        // The limit applies to the height over the ground, not to the height itself: a difference
        // of 1000 still draws and 1000.5 does not.
        ded2Camera.height = 50.0f + row.above;
        ded2GroundDetailMesh = row.detail;
        settings.reflectionPass = row.reflection;
        rec.indexed.clear();
        rec.binds.clear();
        ded2NearGridDraw(row.water);
        EXPECT_EQ(rec.indexed.size(), row.draws) << row.above << " " << int(row.detail) << int(row.reflection);
        for (const GroundGfx::Indexed& d : rec.indexed) {
            // A patch is 32 x 32 cells: two triangles each make 2048, and 33 x 33 vertices make
            // 1089.
            EXPECT_EQ(d.triangles, 2048);
            EXPECT_EQ(d.vertexCount, 1089);
            EXPECT_EQ(d.states[GFX_STATE_CULLMODE], 2);
            EXPECT_EQ(d.states[GFX_STATE_ZWRITEENABLE], 1);
        }
        // Binds are recorded as stage and handle, so this looks for the refract texture on stage 3
        // at any time in the draw, even if it was unbound again before the end.
        const bool caustics = std::any_of(rec.binds.begin(), rec.binds.end(),
                                          [](const std::array<int, 2>& b) { return b[0] == 3 && b[1] == 77; });
        EXPECT_EQ(caustics, row.caustics) << row.above << " " << int(row.detail) << int(row.reflection);
        // Checked for the rows without draws too, as leaving early must not upset the saved cull
        // mode.
        EXPECT_EQ(rec.stateCache()[GFX_STATE_CULLMODE].saved.size(), 1u) << "cull mode restored";
    }
    // The last row drew water, so its first draw is patch 0.
    EXPECT_EQ(rec.indexed.front().vertexBuffer, 10);
    EXPECT_EQ(rec.indexed.front().textures[0], 200);
    settings.reflectionPass = 0;
    settings.waterRefractTexture = 0;
    ded2GroundDetailMesh = 1;
    // The patches are global, and their handles belong to no real buffers, so none may be left for
    // later code to find.
    for (ded2NearPatch& p : ded2NearGrid.patches) p = ded2NearPatch{};
}
