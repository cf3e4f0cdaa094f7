/*
 * Holds what the vegetation passes share: wrapping positions around the camera, building quads,
 * looking up ground types and feeding the billboard vertex program. A quad keeps its corners as
 * offsets apart from its position, and ded2SetBillboardConstants supplies the matrices and the
 * turn that face those offsets to the camera. The constants are taken from the renderer's current
 * matrices, so these must be set before the call.
 */
#include "terrain/ded2/vegetation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/cells.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/matrix.h"

namespace {

// Stream 0: position, colour, the texture pair, the corner.
const gpu::vertex_element ded2BillboardLayout[5] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_D3DCOLOR, 0, gpu::DECLUSAGE_COLOR, 0},
    {0, 16, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 24, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    gpu::DECL_END,
};

// -1 becomes 255 and 256 becomes 0; 600 becomes 344, which the mask brings to 88.
int32_t ded2WrapCell(int32_t v) {
    if (v < 0) v += 256;
    if (v > 255) v -= 256;
    return v & 255;  // anything further out than one window lands inside too
}

}  // namespace

// Moves v by whole sides until it lies within half of centre, and tells whether it moved. With
// centre 100, half 500 and side 1000, 1650 goes to 650 and then to -350; a value exactly on the
// border stays. A side of 0 or less would never end the loops, so it is refused.
bool ded2VegetationWrap(float& v, float centre, float half, float side) {
    bool moved = false;
    if (!(side > 0.0f)) return false;
    while (v > centre + half) v -= side, moved = true;
    while (v < centre - half) v += side, moved = true;
    return moved;
}

void ded2VegetationQuad(ded2VegetationVertex out[4], int32_t entry, float size) {
    // Eight floats, as pairs with v before u, in the order top-right, top-left, bottom-left,
    // bottom-right; the arrays below reorder them.
    const float* f = ded2Engine.tileUV[std::clamp(entry, 0, 15)][0];
    const float h = size / 2.0f;
    // Top-left, top-right, bottom-right, bottom-left.
    const float u[4] = {f[3], f[1], f[7], f[5]}, v[4] = {f[2], f[0], f[6], f[4]};
    // The quad stands on its foot: size 20 spans -10 to 10 across and 0 to 20 upwards.
    const float cx[4] = {-h, h, h, -h}, cy[4] = {size, size, 0.0f, 0.0f};
    for (int k = 0; k < 4; ++k) out[k] = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, u[k], v[k], cx[k], cy[k]};
}

int32_t ded2VegetationGroundType(float offsetX, float offsetZ) {
    const int32_t x = ded2WrapCell(int32_t(std::trunc(offsetX)) / ded2CellUnits);
    const int32_t z = ded2WrapCell(int32_t(std::trunc(offsetZ)) / ded2CellUnits);
    return ded2Cells[x][z].layer;
}

// The angle about y that faces a billboard to the view, from the third column of the world-view
// matrix. x = 0 gives 0 for positive z and -pi otherwise; z = 0 gives pi/2 or -pi/2 by the sign of
// x.
float ded2VegetationTurn(const zrMatrix& wv) {
    const float x = wv.m[8], z = -wv.m[10];
    const float half = std::numbers::pi_v<float> / 2.0f;
    // x = 0 takes the second branch, as atan(z / 0) does with its infinity.
    return x > 0.0f ? std::atan(z / x) + half : (x == 0.0f ? (z > 0 ? half : -half) : std::atan(z / x)) - half;
}

float ded2EyeAboveGround() { return ded2Camera.height - ded2Camera.groundHeight; }

// Null without a Direct3D device, silently, or after a failed setup, with a message. The caller
// owns the program and has to cope with null.
GfxShader* ded2CreateBillboardProgram(const char* file) {
    if (!gfx || !gfx->isD3D() || !shader_device()) return nullptr;
    auto* program = new GfxShader("billboard", file, "vs_main", "vs_1_1", false, "", "");
    if (!program->vertexShader) {
        delete program;
        platform::message_box("Error", "Failed to set up Vertex Shader2");
        return nullptr;
    }
    if (gpu::failed(program->createDeclaration(ded2BillboardLayout))) {
        delete program;
        platform::message_box("Error", "Failed to set up Billboard Shader2");
        return nullptr;
    }
    return program;
}

void ded2SetBillboardRegister(GfxShader* program, int r, const float v[4], float (*out)[4]) {
    // Recorded before the program is tested, so the values can be read without one. The array
    // needs nine rows, for registers 0 to 8.
    if (out) std::memcpy(out[r], v, 4 * sizeof(float));
    if (!program) return;
    char name[8];
    std::snprintf(name, sizeof name, "c[%d]", r);
    program->getVertexConstants()->set_vector(name, v);
}

void ded2SetBillboardConstants(GfxShader* program, float fade, float (*out)[4]) {
    zrMatrix M, V, P;
    if (gfx) {
        gfx->getMWM(&M);
        gfx->getWVM(&V);
        gfx->getPM(&P);
    }
    const zrMatrix wv = V * M;  // the model transform first
    // After the transpose, the four floats from r * 4 on are what register r takes.
    const zrMatrix wvp = ded2Transposed(P * wv);
    for (int r = 0; r < 4; ++r) ded2SetBillboardRegister(program, r, wvp.m + r * 4, out);
    const float c4[4] = {fade, 1.0f, 0.5f, 1.0f};
    ded2SetBillboardRegister(program, 4, c4, out);
    const uint32_t sky = ded2Light.skyColour;
    // Divided by 256, so a full channel of 255 gives about 0.996, not 1.
    const float c5[4] = {float((sky >> 16) & 255) / 256.0f, float((sky >> 8) & 255) / 256.0f,
                         float(sky & 255) / 256.0f, 1.0f};
    ded2SetBillboardRegister(program, 5, c5, out);
    // The rows of a turn about y, applied to the corner as a column.
    const float t = ded2VegetationTurn(wv), c = std::cos(t), s = std::sin(t);
    // A corner (x, y, 0) becomes (c x, y, s x): at a quarter turn (10, 20, 0) goes to (0, 20, 10),
    // so height never changes.
    const float c6[4] = {c, 0.0f, -s, 0.0f}, c7[4] = {0.0f, 1.0f, 0.0f, 0.0f}, c8[4] = {s, 0.0f, c, 0.0f};
    ded2SetBillboardRegister(program, 6, c6, out);
    ded2SetBillboardRegister(program, 7, c7, out);
    ded2SetBillboardRegister(program, 8, c8, out);
}
