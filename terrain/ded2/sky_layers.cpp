/*
 * Builds and draws a 33 x 33 height grid sampled from the cell window, and up to four translucent
 * gas layers around the eye's height. The grid goes through load, refresh and draw: the draw loads
 * it on first use and recomputes its vertices while ded2PatchReady is set. Gas layers are first
 * filled by ded2SetGasLayer; a frame then animates, flickers, builds and draws the ones near the
 * eye. Animating also advances a shared scroll, which ded2BuildGasTexture turns into the image of
 * ded2TileMapTexture, the same texture the grid draws with.
 */
#include "terrain/ded2/sky_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/cells.h"
#include "terrain/ded2/clouds.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/sky.h"
#include "terrain/ded2/textures.h"
#include "terrain/ded2/water.h"
#include "terrain/ded2/window.h"

ded2SkyPlaneRecord ded2SkyPlane;
ded2FarTerrainRecord ded2FarTerrain;
int32_t ded2FarVertexBuffer = -1, ded2FarIndexBuffer = -1;
ded2SkyLayerSet ded2SkyLayers;
ded2WeatherSystemState ded2WeatherSystem;
ded2WaterStateRecord ded2WaterState;

// Corners are listed in order round the quad, with the same winding in all five, so a triangle fan
// can draw them. The third quad is the inner square; the other four are the trapezoids between it
// and the rim.
const int32_t ded2GasQuads[5][4] = {{0, 1, 3, 2}, {0, 2, 4, 6}, {2, 3, 5, 4}, {1, 7, 5, 3}, {4, 5, 7, 6}};

namespace {

constexpr int32_t ded2FarUsage = 8;  // write-only, managed
constexpr int32_t ded2CullCounterClockwise = 3;

// Heights below zero count as 0, so no grid vertex ends up lower than -500 after the drop in
// ded2FarTerrainVertices.
float ded2FarSample(int32_t sx, int32_t sz) {
    const float h = ded2Cells[ded2WrapWindow(sx)][ded2WrapWindow(sz)].height;
    return h > 0.0f ? h : 0.0f;
}

// The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
// again: -3 gives 5, which keeps the result in 0..7 for negative cells too.
int32_t ded2Mod8(int32_t v) { return ((v % 8) + 8) % 8; }

// Brings a scroll value back into [0, 512).
float ded2WrapScroll(float v) {
    if (!std::isfinite(v)) return 0.0f;
    v = std::fmod(v, 512.0f);
    return v < 0.0f ? v + 512.0f : v;
}

}  // namespace

void ded2DrawSkyPlane() {
    if (ded2SkyPlane.mode == 2) ded2DrawFarTerrain();
}

void ded2FarTerrainVertices(ded2FarVertex (&out)[ded2FarVertexCount]) {
    // The grid samples every eighth cell, and this offset moves the samples by the camera's place
    // within its block of eight. ded2DrawFarTerrain shifts the drawn mesh by the same number of
    // cells, so both must change together. Camera cell 13 gives -5 here and a shift of -4000 units
    // there.
    const int32_t ox = -ded2Mod8(ded2Camera.cellX), oz = -ded2Mod8(ded2Camera.cellZ);
    const uint32_t sky = ded2SkyDome.skyColour & 0x00FFFFFFu;
    constexpr float step = 6400.0f;
    for (int32_t i = 0; i < ded2FarSide; ++i)
        for (int32_t j = 0; j < ded2FarSide; ++j) {
            const int32_t sx = ded2WindowX - 128 + ox + 8 * i, sz = ded2WindowZ - 128 + oz - 8 * j;
            ded2FarVertex& v = out[i * ded2FarSide + j];
            v.x = float(i) * step - 102400.0f;
            v.z = float(j) * step - 102400.0f;
            v.y = ded2FarSample(sx, sz) - 500.0f;
            v.u = float(ox + 8 * i) / 256.0f;
            v.v = float(oz - 8 * j) / 256.0f;
            // The second texture pair repeats the detail texture twice over a grid square.
            v.u2 = float(2 * i);
            v.v2 = float(2 * j);
            // The outermost ring has alpha 0 and the rest 255, so the interpolated alpha falls to
            // nothing across the last square of 6400 units.
            const bool border = i == 0 || j == 0 || i == ded2FarSide - 1 || j == ded2FarSide - 1;
            v.colour = sky | (border ? 0u : 0xFF000000u);
            // The slope of the window heights about the sample; drawing z
            // runs against the window's z.
            const float dx = (ded2FarSample(sx + 8, sz) - ded2FarSample(sx - 8, sz)) / (2.0f * step);
            const float dz = (ded2FarSample(sx, sz - 8) - ded2FarSample(sx, sz + 8)) / (2.0f * step);
            const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
            v.nx = -dx / length;
            v.ny = 1.0f / length;
            v.nz = -dz / length;
        }
}

// Releasing first lets a repeated load replace the buffers instead of losing their handles. A
// detail texture already held is kept. Without a renderer `loaded` stays 0, so a later draw tries
// again.
void ded2FarTerrainLoad() {
    ded2FarTerrainReleaseBuffers();
    if (ded2FarTerrain.detailTexture <= 0) ded2FarTerrain.detailTexture = ded2LoadTexture("mapDet.tga", 0, 0);
    if (!gfx) return;
    ded2FarVertexBuffer = gfx->createVertexBuffer(ded2FarVertexCount, GFX_VERTEX_NORMAL_DIFFUSE_TEX2, ded2FarUsage);
    ded2FarIndexBuffer = gfx->createIndexBuffer(3 * ded2FarTriangleCount);
    if (ded2FarVertexBuffer >= 0)
        if (auto* v = static_cast<ded2FarVertex*>(gfx->lockVertexBuffer(ded2FarVertexBuffer, 0, ded2FarVertexCount, 0))) {
            // Until the first refresh the grid lies flat at -10000, far below the eye, as the draw
            // may come before the window heights are ready.
            for (int32_t i = 0; i < ded2FarSide; ++i)
                for (int32_t j = 0; j < ded2FarSide; ++j)
                    v[i * ded2FarSide + j] = {float(i) * 6400.0f - 102400.0f, -10000.0f, float(j) * 6400.0f - 102400.0f,
                                              0.0f, 1.0f, 0.0f, 0xFFFFFFFFu, float(i) / 32.0f, float(j) / 32.0f,
                                              0.0f, 0.0f};
            gfx->unlockVertexBuffer(ded2FarVertexBuffer);
        }
    if (ded2FarIndexBuffer >= 0)
        if (uint16_t* out = gfx->lockIndexBuffer(ded2FarIndexBuffer, 0, 3 * ded2FarTriangleCount)) {
            for (int32_t k = 0; k < ded2FarSide - 1; ++k)
                for (int32_t j = 0; j < ded2FarSide - 1; ++j) {
                    // Vertices are numbered row by row, so a + 1 is the next j and a + 33 the next
                    // i. The first square gives triangles 1, 33, 0 and 1, 34, 33, which share the
                    // edge from 1 to 33. The largest index is 1088, well within 16 bits.
                    const int32_t a = k * ded2FarSide + j;
                    for (int32_t i : {a + 1, a + 33, a, a + 1, a + 34, a + 33}) *out++ = uint16_t(i);
                }
            gfx->unlockIndexBuffer(ded2FarIndexBuffer);
        }
    ded2FarTerrain.loaded = 1;
}

void ded2FarTerrainLoadTexture() {
    ded2FarTerrainReleaseTexture();
    ded2FarTerrain.detailTexture = ded2LoadTexture("mapDet.tga", 0, 0);
}

void ded2FarTerrainReleaseTexture() {
    ded2ReleaseTexture(ded2FarTerrain.detailTexture);
    ded2FarTerrain.detailTexture = 0;
}

// The vertices are computed even without a device, so the record's copy stays current; the upload
// is skipped when there is no buffer or the lock fails.
void ded2FarTerrainRefresh() {
    if (!ded2FarTerrain.loaded) return;
    ded2FarTerrainVertices(ded2FarTerrain.vertices);
    if (!gfx || ded2FarVertexBuffer < 0) return;
    if (void* v = gfx->lockVertexBuffer(ded2FarVertexBuffer, 0, ded2FarVertexCount, 0)) {
        std::memcpy(v, ded2FarTerrain.vertices, sizeof ded2FarTerrain.vertices);
        gfx->unlockVertexBuffer(ded2FarVertexBuffer);
    }
}

// Clearing `loaded` makes the next ded2DrawFarTerrain build the buffers again. The detail texture
// is not touched; it has its own release.
void ded2FarTerrainReleaseBuffers() {
    ded2FarTerrain.loaded = 0;
    if (gfx && ded2FarVertexBuffer >= 0) gfx->releaseVertexBuffer(ded2FarVertexBuffer);
    if (gfx && ded2FarIndexBuffer >= 0) gfx->releaseIndexBuffer(ded2FarIndexBuffer);
    ded2FarVertexBuffer = ded2FarIndexBuffer = -1;
}

void ded2DrawFarTerrain() {
    if (!gfx) return;
    if (!ded2FarTerrain.loaded) ded2FarTerrainLoad();
    // While the window is not ready the buffer keeps the vertices of its last refresh. The load
    // above must come first, since the refresh does nothing on an unloaded grid.
    if (ded2PatchReady) ded2FarTerrainRefresh();
    ded2SetPassStates(9);
    gfx->setState(GFX_STATE_CULLMODE, ded2CullCounterClockwise);
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    ded2SetTexture(ded2TileMapTexture, 0);
    ded2SetTexture(ded2FarTerrain.detailTexture, 1);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 1);
    gfx->pushState(GFX_STATE_ZENABLE, 1);
    gfx->pushWVM();
    zrMatrix view;
    gfx->getWVM(&view);
    const zrVector origin(-float(ded2Mod8(ded2Camera.cellX)) * 800.0f, 0.0f, float(ded2Mod8(ded2Camera.cellZ)) * 800.0f);
    // The origin is carried through the matrix before it becomes the translation, so the shift is
    // made in the grid's own axes. Its z is positive because drawing z runs against the window's
    // z.
    view.setTranslation(view.transformPoint(origin));
    gfx->setWVM(&view);
    ded2Settings::instance()->applyMeshShader(1.0f);
    gfx->drawIndexedCurrent(ded2FarVertexBuffer, 0, ded2FarVertexCount, ded2FarIndexBuffer, 0, ded2FarTriangleCount,
                            GFX_TRIANGLE_LIST);
    gfx->popWVM();
    // Depth is needed while the grid draws, so that its near hills hide the far ones. Clearing it
    // afterwards lets whatever is drawn next cover the grid, however near the coarse surface came.
    gfx->clear(GFX_CLEAR_DEPTH);
    gfx->popState(GFX_STATE_ZENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
}

// Vertices 0, 1, 6 and 7 form the transparent rim at 8000 units, the others the opaque inner
// square at 4800. Texture pairs follow position evenly: -4800 is 3200 of 16000 units across, and
// 7.5 x 0.2 is 1.5, so the image does not bend at the inner edge.
ded2SkyLayerSet::ded2SkyLayerSet() {
    const struct {
        float x, z;
        uint32_t colour;
        float u, v;
    } table[8] = {
        {-8000, -8000, 0x00FFFFFF, 0, 0},    {8000, -8000, 0x00FFFFFF, 7.5f, 0},  {-4800, -4800, 0xFFFFFFFF, 1.5f, 1.5f},
        {4800, -4800, 0xFFFFFFFF, 6, 1.5f},  {-4800, 4800, 0xFFFFFFFF, 1.5f, 6},  {4800, 4800, 0xFFFFFFFF, 6, 6},
        {-8000, 8000, 0x00FFFFFF, 0, 7.5f},  {8000, 8000, 0x00FFFFFF, 7.5f, 7.5f},
    };
    for (int k = 0; k < 8; ++k) {
        baseVertices[k] = {table[k].x, 0.0f, table[k].z, table[k].colour, table[k].u, table[k].v};
        vertices[k] = baseVertices[k];
    }
}

void ded2SetGasLayer(int32_t index, const char* texture, float speedV, float speedU, int32_t colour,
                     int32_t alphaBase, int32_t repeat) {
    if (index < 0 || index >= ded2GasLayerCount) return;
    ded2GasLayer& l = ded2SkyLayers.layers[index];
    std::snprintf(l.name, sizeof l.name, "%s", texture ? texture : "");
    ded2ReleaseTexture(l.texture);  // a layer set again holds one texture
    l.texture = ded2LoadTextureInFormat((std::string(l.name) + ".tga").c_str(), 1);
    l.speedV = speedV;
    l.speedU = speedU;
    // The top byte is cleared because ded2GasLayerVertices adds the opacity into it.
    l.colour = colour & 0x00FFFFFF;
    l.alphaBase = uint8_t(std::clamp(alphaBase, 0, 255));
    // Whole-number division: a repeat of 12 becomes 2, and one below 5 becomes 0.
    l.repeat = repeat / 5;
    l.offsetV = float(crt::rand()) / 100.0f;
    l.offsetU = float(crt::rand()) / 100.0f;
    l.flicker = 0;
    l.flickerStep = 1;
    ded2SkyLayers.layerCount = std::max(ded2SkyLayers.layerCount, index);
}

// The layer mesh stays centred on the eye, so the camera's movement is put into the texture
// offsets instead. The shared scroll moves once for each layer drawn, so several layers in a frame
// add up their speeds.
void ded2AnimateGasLayer(ded2GasLayer& l) {
    ded2SkyLayerSet& s = ded2SkyLayers;
    l.offsetV -= ded2Camera.moveZ / 25600.0f + l.speedV;
    l.offsetU += ded2Camera.moveX / 25600.0f + l.speedU;
    s.scrollV = ded2WrapScroll(s.scrollV + l.speedV * 5.0f);
    s.scrollU = ded2WrapScroll(s.scrollU + l.speedU * 5.0f);
    for (float* o : {&l.offsetV, &l.offsetU}) {
        if (!std::isfinite(*o)) *o = 0.0f;
        // Stepping by 100 moves the texture by a whole number of repeats, while keeping the offset
        // small enough for float precision.
        if (*o > 100.0f) *o -= 100.0f;
        if (*o < -100.0f) *o += 100.0f;
    }
}

// A flicker climbs by its step until it passes 100, then draws a step of 0 to -4 each frame while
// it stays above 100, and ends when it falls to 0. A chance of 1 or less starts none, since a
// remainder by 1 cannot be 1.
void ded2FlickerGasLayer(ded2GasLayer& l) {
    if (l.flicker != 0) {
        l.flicker += l.flickerStep;
        if (l.flicker > 100) l.flickerStep = -(crt::rand() % 5);
        if (l.flicker < 0) l.flicker = 0;
    }
    const int32_t chance = ded2SkyLayers.flickerChance > 0 ? ded2SkyLayers.flickerChance : 1;
    if (crt::rand() % chance == 1 && l.flicker == 0) {
        l.flicker = 1;
        l.flickerStep = crt::rand() % 5;
    }
}

void ded2GasLayerVertices(const ded2GasLayer& l, int32_t i, float frac, float eye) {
    ded2SkyLayerSet& s = ded2SkyLayers;
    int32_t a = std::clamp(int32_t(l.alphaBase) + l.flicker, 0, 255);
    if (int32_t(l.alphaBase) + l.flicker < 0) a = 1;
    // Slots lie 200 apart, measured from the eye. At height 1250 the fraction is 50, so the slots
    // sit at -250, -50, 150 and 350.
    const float y = float(i - 1) * 200.0f - frac;
    const float above = y + eye - ded2Camera.groundHeight;
    // On such a planet a layer fades out over its last 255 units above the ground: an alpha of 200
    // at 51 units becomes 40.
    if (ded2CurrentPlanet && ded2CurrentPlanet->gaseous == 1 && above < 255.0f)
        a = int32_t(std::trunc(above * float(a) / 255.0f));
    // A layer is faintest where the eye passes through it. With a fraction of 50, slots 0 and 2
    // take 0.75 of the alpha, slots 1 and 3 take 0.25. When the eye enters the next step of 200,
    // each layer moves down one slot with its share unchanged, so nothing pops.
    const float share = (i == 0 || i == 2) ? (200.0f - frac) / 200.0f : frac / 200.0f;
    int32_t opacity = int32_t(std::trunc(share * float(a)));
    if (opacity <= 0) opacity = 1;
    for (int k = 0; k < 8; ++k) {
        const ded2QuadVertex& b = s.baseVertices[k];
        ded2QuadVertex& v = s.vertices[k];
        v.x = b.x;
        v.z = b.z;
        v.y = y;
        const bool rim = k == 0 || k == 1 || k == 6 || k == 7;
        v.colour = (rim ? 0u : uint32_t(std::min(opacity, 255)) << 24) + uint32_t(l.colour);
        v.u = float(l.repeat) * b.u + l.offsetU;
        v.v = float(l.repeat) * b.v + l.offsetV;
    }
}

void ded2DrawGasLayers() {
    ded2SkyLayerSet& s = ded2SkyLayers;
    ded2SetPassStates(2);
    const float eye = std::clamp(ded2Camera.height, 400.0f, 20000.0f);
    // The clamped height is written back, so this pass also limits the camera itself to
    // 400..20000.
    ded2Camera.height = eye;
    int32_t level = int32_t(eye) / 200;
    const float frac = eye - float(level) * 200.0f;
    // layerCount is the highest index set, so the upper limit keeps the last slot, level + 3, on a
    // layer that exists. With fewer than three the level turns negative, and the loop skips those
    // slots.
    level = std::min(std::max(level, 3), s.layerCount - 3);
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t index = level + i;
        if (index < 0 || index >= ded2GasLayerCount) continue;
        ded2GasLayer& l = s.layers[index];
        ded2SetTexture(l.texture, 0);
        ded2SetPassStates(2);
        ded2AnimateGasLayer(l);
        ded2FlickerGasLayer(l);
        ded2GasLayerVertices(l, i, frac, eye);
        for (const auto& q : ded2GasQuads) {
            for (int k = 0; k < 4; ++k) s.quad[k] = s.vertices[q[k]];
            ded2DrawQuadFan(s.quad);
        }
    }
}

// A short file leaves the rest of the map as it was, and a longer one is cut.
size_t ded2CopyGasMap(std::span<const uint8_t> bytes) {
    const size_t n = std::min(bytes.size(), ded2GasMapBytes);
    if (n > 0) std::memcpy(&ded2SkyLayers.gasMap[0][0], bytes.data(), n);
    return n;
}

void ded2LoadGasMap() {
    std::string bytes;
    if (!ded2FetchFile(ded2ResourceSet, "gasmap.ref", bytes)) ded2EndForMissingFile(ded2MissingFileText("gasmap.ref"));
    ded2CopyGasMap(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Averages two patterns held side by side in the map's rows: columns 0..255 move at the full
// scroll, columns 256..511 at half of it. The result is averaged with the tint, so a grey of 200
// and a tint of 100 give 150. No channel can pass 255, so the shifted parts do not overlap.
void ded2BuildGasTexture() {
    const ded2SkyLayerSet& s = ded2SkyLayers;
    int32_t a = int32_t(s.scrollU), b = int32_t(s.scrollV);
    if (a > 255) a -= 256;
    if (b > 255) b -= 256;
    const int32_t c = int32_t(s.scrollU / 2.0f), d = int32_t(s.scrollV / 2.0f);
    const int32_t tint[3] = {ded2Tint[0] & 255, ded2Tint[1] & 255, ded2Tint[2] & 255};
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t q = 0; q < 256; ++q) {
            const int32_t g = (s.gasMap[ded2WrapWindow(b + r)][ded2WrapWindow(a + q)] +
                               s.gasMap[ded2WrapWindow(d + r)][256 + ded2WrapWindow(c + q)]) >> 1;
            ded2CellColours[r][q] = 0xFF000000u | uint32_t((g + tint[0]) / 2) << 16 |
                                    uint32_t((g + tint[1]) / 2) << 8 | uint32_t((g + tint[2]) / 2);
        }
    if (ded2TileMapTexture > 0) ded2UploadImage(ded2TileMapTexture, &ded2CellColours[0][0]);
}

void ded2ReleaseGasLayerTexture() {
    // Every layer took a reference of its texture: each gives it back.
    for (ded2GasLayer& l : ded2SkyLayers.layers) {
        // Setting the handle to 0 keeps a second call, or a later ded2SetGasLayer, from giving the
        // same reference back twice.
        ded2ReleaseTexture(l.texture);
        l.texture = 0;
    }
}

// Gas worlds have no cloud plane, whichever of the two tests finds them. With no current planet
// the pass is off.
bool ded2DrawClouds() {
    const bool gaseous = (ded2CurrentPlanet && ded2CurrentPlanet->gaseous) || ded2OnGasGiant();
    const bool on = !gaseous && ded2CurrentPlanet && ded2CurrentPlanet->clouds != 0 &&
                    ded2WeatherSystem.hasCloudMap && ded2WeatherSystem.cloudPlaneOption;
    if (on) ded2Clouds.draw();
    return on;
}

bool ded2DrawWater() {
    const bool on = ded2WaterState.enabled && ded2WaterState.hasWaterMap;
    if (on) ded2Water.draw();
    return on;
}
