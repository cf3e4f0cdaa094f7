/*
 * Draws the animated sea as a wide square grid and a smaller, denser copy around the eye, both
 * alpha blended. Set-up picks one of two paths from the device's shader versions and fills the
 * buffers; the frame pass then follows that choice, sets the program constants, draws the wide
 * grid, changes a few constants and draws the near one. The shader path borrows its program from
 * the settings, while the low-end path owns its program. The state sits in one global record,
 * where a handle of 0 means absent, and in a few animation globals that outlast a release.
 */
#include "terrain/ded2/water.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/matrix.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/sky.h"
#include "terrain/ded2/textures.h"

ded2WaterRecord ded2Water;
float ded2WaterBumpMatrix[4] = {};
float ded2WaterFadePhase = 0;
uint32_t ded2WaterStartTime = 0;
uint8_t ded2WaterStarted = 0;
uint8_t ded2OceanDetailMesh = 1;
uint8_t ded2OceanDetailTexture = 1;
uint8_t ded2SeaNear = 0;
uint32_t (*ded2WaterClock)() = platform::time_ms;

namespace {

constexpr int32_t ded2WaterCullNone = 1;
constexpr int32_t ded2WaterSrcAlpha = 5, ded2WaterInvSrcAlpha = 6;

// The low-end grid vertex as the program reads it.
const gpu::vertex_element ded2WaterLowEndLayout[5] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 20, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    {0, 28, gpu::DECLTYPE_D3DCOLOR, 0, gpu::DECLUSAGE_COLOR, 0},
    gpu::DECL_END,
};

// A managed, write-only buffer of `bytes` that `fill` writes in place (the
// grids go straight into the device's memory, with no copy of their own to
// make, clear and copy over); 0 when it cannot be made.
template <class Fill>
int32_t ded2WaterBuffer(gpu::device& d, bool indices, size_t bytes, Fill fill) {
    gpu::buffer_id id = 0;
    const gpu::result r = indices ? d.create_index_buffer(int(bytes), gpu::USAGE_WRITEONLY, gpu::pool::managed, &id)
                                  : d.create_vertex_buffer(int(bytes), gpu::USAGE_WRITEONLY, 0, gpu::pool::managed, &id);
    // Failure is reported as 0 because draw() tests the handles for <= 0 and then skips the whole
    // pass.
    if (gpu::failed(r)) return 0;
    void* bits = nullptr;
    if (!gpu::failed(d.lock_buffer(id, 0, 0, 0, &bits)) && bits) {
        fill(bits);
        d.unlock_buffer(id);
    }
    return id;
}

// Zeroes the caller's handle whether or not a device is left, so releasing twice does nothing the
// second time.
void ded2ReleaseBuffer(int32_t& id) {
    if (id > 0)
        if (gpu::device* d = shader_device()) d->release_buffer(id);
    id = 0;
}

// Turns a missing renderer or a failed creation into 0, the value that set-up and the restore hook
// take as leave to try again.
int32_t ded2WaterTarget(const char* name) {
    if (!gfx) return 0;
    const int32_t h = gfx->createTexture(ded2WaterTargetSize, ded2WaterTargetSize, name, gpu::FMT_X8R8G8B8,
                                         GFX_TEX_RENDER_TARGET);
    return h > 0 ? h : 0;
}

void ded2SetVector(gpu::constant_table* t, const char* name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    t->set_vector(name, v);
}

// Register `r` of the low-end vertex program.
void ded2LowEndRegister(int r, float x, float y, float z, float w) {
    // The constant table is addressed by name, so a register number becomes text: 11 gives
    // "c[11]", six bytes with its terminator. Eight bytes leave room for four digits.
    char name[8];
    std::snprintf(name, sizeof name, "c[%d]", r);
    ded2SetVector(ded2Water.vertexProgram->getVertexConstants(), name, x, y, z, w);
}

// The render states both paths draw with, through the renderer's cache.
void ded2WaterStates() {
    gfx->setTextureStageState(0, gpu::TSS_TEXCOORDINDEX, 0);
    gfx->setState(GFX_STATE_ZENABLE, 1);
    // Depth is tested, so nearer ground hides the sea, but not written: both grids lie in the same
    // plane, and written depth would set the near copy against the wide one.
    gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->setState(GFX_STATE_CULLMODE, ded2WaterCullNone);
    gfx->setState(GFX_STATE_LIGHTING, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setState(GFX_STATE_SRCBLEND, ded2WaterSrcAlpha);
    gfx->setState(GFX_STATE_DESTBLEND, ded2WaterInvSrcAlpha);
    gfx->flushStates();
}

// One index buffer serves both grids of a path, because they differ in coordinates but not in
// layout. The stride has to match the vertex type of the path that filled the buffer.
void ded2WaterDrawGrid(gpu::device& d, int32_t buffer, int stride) {
    d.set_indices(ded2Water.indexBuffer);
    d.set_stream_source(buffer, stride);
    d.draw_indexed_primitive(gpu::PT_TRIANGLELIST, 0, 0, ded2Water.vertexCount, 0, ded2Water.triangleCount);
    ++ded2Water.lastDraws;
}

void ded2StageOps(int stage, int colourArg2, int alphaArg2) {
    gfx->setTextureStageState(stage, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(stage, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(stage, gpu::TSS_COLORARG2, colourArg2);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAARG2, alphaArg2);
}

// Expects a vertex program, which draw() has checked. The wide grid is drawn with the constants
// from setConstants(), the near one after registers 9 and 11 are replaced.
void ded2DrawLowEnd(gpu::device& d) {
    ded2WaterRecord& w = ded2Water;
    // Leaving before setConstants() also holds the bump matrix and the fade phase still while
    // nothing is drawn.
    if (ded2WaterLowEndDraws(ded2Camera.height) == 0) return;
    w.setConstants();
    ded2WaterStates();
    w.vertexProgram->apply();
    if (ded2NoOceanShader) {
        // The surface texture alone: no bump stage, no pixel program.
        w.vertexProgram->unbindPixelShader();
        gfx->setTexture(w.surfaceTexture, 0);
        ded2StageOps(0, gpu::TA_CURRENT, gpu::TA_CURRENT);
    } else {
        // The bump stage: the pixel program turns the bump texel by the
        // matrix and reads the surface through the turned coordinates.
        const float* m = ded2WaterBumpMatrix;
        ded2SetVector(w.vertexProgram->getPixelConstants(), "bumpMatrix", m[0], m[1], m[2], m[3]);
        gfx->setTexture(w.bumpTexture, 0);
        gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG2);
        gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        gfx->setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    }
    gfx->setTexture(w.surfaceTexture, 1);
    ded2StageOps(1, gpu::TA_CURRENT, gpu::TA_CURRENT);
    gfx->setTextureStageState(1, gpu::TSS_TEXCOORDINDEX, 1);
    ded2WaterDrawGrid(d, w.farVertexBuffer, int(sizeof(ded2WaterLowEndVertex)));
    if (ded2WaterLowEndDraws(ded2Camera.height) == 2) {
        // The near grid packs the same 60 texture repeats into a tenth of the width, 4800 units
        // instead of 48000, so one repeat spans 80 units instead of 800. The camera's offset in
        // its cell is therefore divided by 80: 40 units are half a repeat here and 0.05 of one on
        // the wide grid. The wide grid must already be drawn, since these values replace its own.
        ded2LowEndRegister(9, 0.01f, 1.0f, 0.5f, ded2WaterFadePhase);
        ded2LowEndRegister(11, ded2Camera.cellFracX / 80.0f, ded2Camera.cellFracZ / 80.0f, 0, 0);
        ded2WaterDrawGrid(d, w.nearVertexBuffer, int(sizeof(ded2WaterLowEndVertex)));
    }
    // The renderer's other passes expect no leftover program, so the pixel program, the stage 1
    // texture and the vertex program are taken off again.
    w.vertexProgram->unbindPixelShader();
    d.set_texture(1, 0);
    shader_programs_unbind();
}

// Uses the program held by the settings and leaves quietly when there is none. Stage 0 carries the
// refraction image, stage 1 the surface texture and stage 3 the reflection image.
void ded2DrawShaderPath(gpu::device& d) {
    ded2WaterRecord& w = ded2Water;
    GfxShader* program = ded2Settings::instance()->waterShader;
    if (!program) return;
    w.setConstants();
    ded2WaterStates();
    program->apply();
    // The set-up could not read the surface texture: nothing to draw.
    if (w.surfaceTexture <= 0) {
        // The program is already applied at this point, so it has to be unbound before leaving, or
        // later draws would run through it.
        shader_programs_unbind();
        return;
    }
    // A target the device could not make leaves its stage empty.
    for (const auto& [target, stage] : {std::pair{w.refractionTarget, 0}, std::pair{w.reflectionTarget, 3}}) {
        // Clearing the stage keeps a texture left there by an earlier draw from being read as the
        // missing image.
        if (target > 0)
            gfx->setTexture(target, stage);
        else
            d.set_texture(stage, 0);
    }
    gfx->setTexture(w.surfaceTexture, 1);
    // The two screen images must not repeat: with wrapping, a coordinate just past one edge would
    // read the opposite edge. The surface texture tiles across the grid, so its stage wraps.
    for (int s : {0, 3}) {
        gfx->setSamplerState(s, gpu::SAMP_ADDRESSU, gpu::TADDRESS_CLAMP);
        gfx->setSamplerState(s, gpu::SAMP_ADDRESSV, gpu::TADDRESS_CLAMP);
    }
    for (int type : {gpu::SAMP_ADDRESSU, gpu::SAMP_ADDRESSV, gpu::SAMP_ADDRESSW})
        gfx->setSamplerState(1, type, gpu::TADDRESS_WRAP);
    gfx->setSamplerState(2, gpu::SAMP_ADDRESSU, gpu::TADDRESS_WRAP);
    gfx->setSamplerState(2, gpu::SAMP_ADDRESSV, gpu::TADDRESS_WRAP);
    ded2WaterDrawGrid(d, w.farVertexBuffer, int(sizeof(ded2WaterShaderVertex)));
    // setConstants() left this at 32000, half the side of the wide grid. The near copy reaches 640
    // units from its centre and gets 200, so the change has to fall between the two draws; the
    // next frame's setConstants() puts the larger value back.
    program->getPixelConstants()->set_float("fadeDist", 200.0f);
    ded2WaterDrawGrid(d, w.nearVertexBuffer, int(sizeof(ded2WaterShaderVertex)));
    program->unbindPixelShader();
    d.set_texture(1, 0);
    d.set_render_state(gpu::RS_ALPHABLENDENABLE, 1);
    // Stages 0 and 3 go back to wrapping, so the clamp does not carry over to later textures on
    // them.
    for (int s : {0, 3}) {
        gfx->setSamplerState(s, gpu::SAMP_ADDRESSU, gpu::TADDRESS_WRAP);
        gfx->setSamplerState(s, gpu::SAMP_ADDRESSV, gpu::TADDRESS_WRAP);
    }
    shader_programs_unbind();
    gfx->setTexture(GFX_NONE, 0);
}

}  // namespace

// Writes 201 x 201 vertices, with vertex (i, j) at i * 201 + j, the numbering ded2WaterIndices()
// relies on. The full grid runs from -32000 to 32000 in steps of 320, the reduced one from -640 to
// 640 in steps of 6.4. The texture coordinates are not divided, so the reduced grid repeats its
// texture 50 times as densely.
void ded2WaterShaderGrid(bool reduced, ded2WaterShaderVertex* out) {
    constexpr int32_t n = ded2WaterShaderCells;
    const float divide = reduced ? 50.0f : 1.0f;
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = 0; j <= n; ++j) {
            const float t = float(i) / float(n), s = float(j) / float(n);
            ded2WaterShaderVertex& v = out[i * (n + 1) + j];
            v = {};
            v.x = (-32000.0f + 64000.0f * t) / divide;
            v.z = (-32000.0f + 64000.0f * s) / divide;
            v.scale = reduced ? 1.0f : 1.0f / 200.0f;
            v.ny = 1.0f;
            v.u0 = 60.0f * t;
            v.v0 = 60.0f * s;
            v.u1 = 2.0f * t + 100.0f;
            v.v1 = 2.0f * s + 100.0f;
            v.colour = ded2WaterVertexColour;
        }
}

// Writes 21 x 21 vertices in the x-y plane, leaving z at 0. The full grid runs from -24000 to
// 24000 in steps of 2400, and the reduced one is a tenth of that with the same texture
// coordinates.
void ded2WaterLowEndGrid(bool reduced, ded2WaterLowEndVertex* out) {
    constexpr int32_t n = ded2WaterLowEndCells;
    const float divide = reduced ? 10.0f : 1.0f;
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = 0; j <= n; ++j) {
            const float t = float(i) / float(n), s = float(j) / float(n);
            ded2WaterLowEndVertex& v = out[i * (n + 1) + j];
            v = {};
            v.x = (-24000.0f + 48000.0f * t) / divide;
            v.y = (-24000.0f + 48000.0f * s) / divide;
            v.u0 = 60.0f * t;
            v.v0 = 60.0f * s;
            v.u1 = 2.0f * t + 100.0f;
            v.v1 = 2.0f * s + 100.0f;
            v.colour = ded2WaterVertexColour;
        }
}

void ded2WaterIndices(bool lowEnd, uint16_t* out) {
    const int32_t n = lowEnd ? ded2WaterLowEndCells : ded2WaterShaderCells;
    size_t k = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            // a is the cell's corner in row i and b the one below it in row i + 1. Cell (0, 0) of
            // the shader grid has a = 0 and b = 201 and gives 202, 0, 1 and 0, 202, 201; the
            // low-end grid has b = 21 and gives 0, 22, 1 and 0, 21, 22. Both paths split the cell
            // along the same diagonal with opposite winding. The largest index, 40400, fits 16
            // bits.
            const auto a = uint16_t(i * (n + 1) + j), b = uint16_t((i + 1) * (n + 1) + j);
            const uint16_t cell[2][6] = {{uint16_t(b + 1), a, uint16_t(a + 1), a, uint16_t(b + 1), b},
                                         {a, uint16_t(b + 1), uint16_t(a + 1), a, b, uint16_t(b + 1)}};
            for (uint16_t index : cell[lowEnd ? 1 : 0]) out[k++] = index;
        }
}

int32_t ded2WaterLowEndDraws(float height) {
    // The range test is negated as a whole so that a height that is not a number also draws
    // nothing. With the switches on and sea near, 1500 gives 0, 600 gives 1 and 150 gives 2.
    if (!(height >= -1000.0f && height <= 1000.0f) || !ded2OceanDetailMesh || !ded2SeaNear) return 0;
    return height >= -200.0f && height <= 200.0f && ded2OceanDetailTexture ? 2 : 1;
}

// Overwrites the handles without giving anything back, so live device objects need release()
// first.
void ded2WaterRecord::reset() { *this = ded2WaterRecord{}; }

// Buffers and the low-end program are made anew on each call, so a repeated set-up needs release()
// before it. An early return leaves the buffer handles as they were, 0 on a fresh record, which is
// what makes draw() do nothing.
void ded2WaterRecord::init() {
    if (!gfx || !gfx->isD3D()) return;
    gpu::device* d = shader_device();
    if (!d) return;
    // Both versions must reach 2.0 for the shader path; pixel 1.4 with vertex 2.0 still takes the
    // low end.
    lowEnd = ded2PixelShaderVersion < 2.0f || ded2VertexShaderVersion < 2.0f;
    if (!lowEnd) {
        if (refractionTarget <= 0) refractionTarget = ded2WaterTarget("water refraction");
        if (reflectionTarget <= 0) reflectionTarget = ded2WaterTarget("water reflection");
        // Read once: a missing file is not looked for again every frame.
        if (surfaceTexture <= 0) surfaceTexture = ded2LoadTexture("waterbump3.tga", 0, 0);
        // Set-up goes on without the surface here, and ded2DrawShaderPath() stops at its own test
        // of the handle. The low-end branch gives up instead, before any buffer is made.
        if (surfaceTexture <= 0) {
            surfaceTexture = 0;
            gfx_log.info("Couldn't load waterbump3.tga\n");
        }
    } else {
        surfaceTexture = ded2LoadTexture("water1r.tga", 0, 0);
        if (surfaceTexture <= 0) {
            surfaceTexture = 0;
            gfx_log.info("Couldn't load water1r.tga\n");
            return;
        }
        bumpTexture = ded2LoadTexture("waterbump3.tga", 0, 0);
        if (bumpTexture <= 0) {
            bumpTexture = 0;
            return;
        }
    }
    const int32_t n = lowEnd ? ded2WaterLowEndCells : ded2WaterShaderCells;
    // The shader grid has 201 * 201 = 40401 vertices and 80000 triangles, the low-end one 441 and
    // 800.
    vertexCount = (n + 1) * (n + 1);
    triangleCount = 2 * n * n;
    const size_t vertices = static_cast<size_t>(vertexCount);
    indexBuffer = ded2WaterBuffer(*d, true, static_cast<size_t>(triangleCount) * 3 * sizeof(uint16_t),
                                  [&](void* bits) { ded2WaterIndices(lowEnd, static_cast<uint16_t*>(bits)); });
    if (lowEnd) {
        const size_t bytes = vertices * sizeof(ded2WaterLowEndVertex);
        farVertexBuffer = ded2WaterBuffer(
            *d, false, bytes, [](void* bits) { ded2WaterLowEndGrid(false, static_cast<ded2WaterLowEndVertex*>(bits)); });
        nearVertexBuffer = ded2WaterBuffer(
            *d, false, bytes, [](void* bits) { ded2WaterLowEndGrid(true, static_cast<ded2WaterLowEndVertex*>(bits)); });
        // The record owns this program, and release() deletes it.
        vertexProgram = new GfxShader("water, low end", "water_1_1_lo.vsh", "vs_main", "vs_1_1", true, "ps_main",
                                      "ps_1_1");
        vertexProgram->createDeclaration(ded2WaterLowEndLayout);
    } else {
        const size_t bytes = vertices * sizeof(ded2WaterShaderVertex);
        farVertexBuffer = ded2WaterBuffer(
            *d, false, bytes, [](void* bits) { ded2WaterShaderGrid(false, static_cast<ded2WaterShaderVertex*>(bits)); });
        nearVertexBuffer = ded2WaterBuffer(
            *d, false, bytes, [](void* bits) { ded2WaterShaderGrid(true, static_cast<ded2WaterShaderVertex*>(bits)); });
    }
}

void ded2WaterRecord::setConstants() {
    zrMatrix V, P;
    gfx->getWVM(&V);
    gfx->getPM(&P);
    const ded2CameraRecord& cam = ded2Camera;
    if (lowEnd) {
        // The angle k is so small that its cosine is practically 1: m[0], m[3] and the fade phase
        // grow by about 0.0001 a call, while m[1] and m[2] move by about a billionth. The steps
        // count calls, not time, so the speed follows the frame rate.
        constexpr float a = 0.0001f, k = 0.0001f * 0.09f;
        float* m = ded2WaterBumpMatrix;
        m[0] += a * std::cos(k);
        m[1] += -a * std::sin(k);
        m[2] += a * std::sin(k);
        m[3] += a * std::cos(k);
        if (m[0] < 0) m[0] += 800.0f;
        if (m[1] > 800.0f) m[1] -= 800.0f;
        if (m[2] < 0) m[2] += 800.0f;
        if (m[3] < 0) m[3] += 800.0f;
        ded2WaterFadePhase += a * std::cos(k);
        if (!vertexProgram) return;
        zrMatrix W;
        // A three-quarter turn about x lays the x-y grid flat, and the translation then places it
        // by the camera's offset within its cell.
        W.preRotateX(270.0f);
        W.setTranslation(zrVector(cam.cellFracX, 0, -cam.cellFracZ));
        const zrMatrix wvp = ded2Transposed(P * (V * W));  // W first, then V, then P
        for (int r = 0; r < 4; ++r)
            ded2LowEndRegister(r, wvp.m[r * 4], wvp.m[r * 4 + 1], wvp.m[r * 4 + 2], wvp.m[r * 4 + 3]);
        // Registers 9 and 11 are set here for the wide grid and must be set again each frame,
        // because the near draw leaves its own values in them.
        ded2LowEndRegister(9, 0.0008f, 1.0f, 0.5f, ded2WaterFadePhase);
        const uint32_t fog = ded2SkyDome.fogColour;
        // Channels are divided by 256, so 128 becomes exactly 0.5 and 255 stays just under 1.
        ded2LowEndRegister(10, float((fog >> 16) & 255) / 256.0f, float((fog >> 8) & 255) / 256.0f,
                           float(fog & 255) / 256.0f, 1.5f);
        ded2LowEndRegister(11, cam.cellFracX / 800.0f, cam.cellFracZ / 800.0f, 0, 0);
        return;
    }
    GfxShader* program = ded2Settings::instance()->waterShader;
    if (!program) return;
    zrMatrix W;
    W.setTranslation(zrVector(cam.cellFracX, 0, -cam.cellFracZ));
    gpu::constant_table* vs = program->getVertexConstants();
    gpu::constant_table* ps = program->getPixelConstants();
    const zrMatrix wv = V * W;
    vs->set_matrix("view_proj_matrix", ded2Transposed(P * wv).m);
    zrMatrix inverse;
    // The eye in the grid's own space is the view origin taken back through the inverse. A matrix
    // without an inverse leaves it at the grid's origin.
    zrVector eye(0, 0, 0);
    if (zrMatrix::inverse(inverse, wv)) eye = zrVector(0, 0, 0).transformed(inverse);
    ded2SetVector(vs, "camPos", eye.x, eye.y, eye.z, 1.0f);
    const uint32_t now = ded2WaterClock();
    // A separate flag marks the start, because 0 is a valid clock reading.
    if (!ded2WaterStarted) {
        ded2WaterStarted = 1;
        ded2WaterStartTime = now;
    }
    // Unsigned subtraction survives the wrap: a start of 0xFFFFFF00 and a reading of 0x100 give
    // 512 ms.
    const float elapsed = float(now - ded2WaterStartTime);  // wraps with the clock
    ps->set_float("time", elapsed / 25000.0f);
    for (gpu::constant_table* t : {vs, ps})
        ded2SetVector(t, "moveVector", -cam.cellFracX / 800.0f, cam.cellFracZ / 800.0f, elapsed / 1000.0f, 0);
    ps->set_float("fadeDist", 32000.0f);
}

void ded2WaterRecord::draw() {
    // Cleared before the early returns, so a frame that stops there counts no draws.
    lastDraws = 0;
    gpu::device* d = shader_device();
    if (!d || farVertexBuffer <= 0 || nearVertexBuffer <= 0 || indexBuffer <= 0) return;
    if (lowEnd) {
        if (vertexProgram) ded2DrawLowEnd(*d);
        return;
    }
    ded2DrawShaderPath(*d);
}

// Gives back the buffers and textures and deletes the low-end program. The shader path's program
// belongs to the settings and is left alone, and so are the animation globals and the chosen path.
void ded2WaterRecord::release() {
    ded2ReleaseBuffer(farVertexBuffer);
    ded2ReleaseBuffer(nearVertexBuffer);
    ded2ReleaseBuffer(indexBuffer);
    ded2ClearTexture(bumpTexture);
    ded2ClearTexture(reflectionTarget);
    ded2ClearTexture(refractionTarget);
    ded2ClearTexture(surfaceTexture);
    delete vertexProgram;
    vertexProgram = nullptr;
    vertexCount = triangleCount = 0;
}

// Render targets live in the default pool, which Direct3D 9 requires to be emptied before a device
// reset. The managed buffers survive it and stay.
void ded2WaterReleaseBuffers() {
    ded2ClearTexture(ded2Water.reflectionTarget);
    ded2ClearTexture(ded2Water.refractionTarget);
}

void ded2WaterCreateBuffers() {
    // The low end draws without the targets (its set-up never makes them).
    if (!gfx || !gfx->isD3D() || ded2Water.lowEnd) return;
    // A target that still exists is kept, so calling this without a prior release does not make a
    // second one.
    if (ded2Water.refractionTarget <= 0) ded2Water.refractionTarget = ded2WaterTarget("water refraction");
    if (ded2Water.reflectionTarget <= 0) ded2Water.reflectionTarget = ded2WaterTarget("water reflection");
}
