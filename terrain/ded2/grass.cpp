/*
 * Keeps a fixed pool of tufts around the camera and draws the visible ones as a single triangle
 * list. ded2InitGrass creates the vertex program, cuts the quads and scatters the tufts without
 * heights. Each ded2DrawGrass then has ded2UpdateGrass shift, wrap and place the tufts and write
 * their vertices, before it sets the blending and constants and draws. The camera cell of the
 * previous pass is read from ded2VegetationCamera, so it may be renewed only after the tufts have
 * been shifted.
 */
#include "terrain/ded2/grass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/clouds.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/passes.h"
#include "terrain/ded2/textures.h"

ded2GrassState ded2Grass;
uint8_t ded2GrassOn = 0;

namespace {

constexpr uint32_t ded2GrassColour = 0xFFFF0000u;

float ded2RandUnit() { return float(crt::rand()) / 32767.0f; }

}  // namespace

// The old program is deleted first, so this can be called again to rebuild it.
void ded2CreateGrassShader() {
    delete ded2Grass.program;
    ded2Grass.program = ded2CreateBillboardProgram("grass_1_1.vsh");
}

void ded2InitGrass(int32_t, int32_t) {
    ded2GrassState& g = ded2Grass;
    ded2CreateGrassShader();
    g.quadCount = 0;
    g.texture = -1;
    for (int32_t q = 0; q < ded2GrassQuadCount; ++q) {
        ded2VegetationQuad(g.quads[q].vertices, q, 1.0f);
        ++g.quadCount;
    }
    for (int32_t i = 0; i < ded2GrassTuftCount; ++i) {
        ded2GrassTuft& t = g.tufts[i];
        t.x = ded2RandUnit() * 60.0f;
        t.z = ded2RandUnit() * 60.0f;
        t.y = 0;
        // Gives 0.5 to 2.49 times the unit size.
        t.scale = float(crt::rand() % 200 + 50) / 100.0f;
        // Position and quad are provisional; the flag makes the next update find the ground height
        // and the right picture.
        t.replace = 1;
        t.visible = 1;
        t.slot = i;
        t.quad = &g.quads[0];
    }
}

void ded2PlaceGrassTuft(ded2GrassTuft& t, int32_t heightOnly) {
    // With grass off the tuft keeps its `replace` flag, so it is placed by the first update after
    // the switch goes on.
    if (!ded2GrassOn) return;
    const float wx = float(ded2Camera.cellX * ded2CellUnits) + t.x;
    const float wz = float(ded2Camera.cellZ * ded2CellUnits) + t.z;
    t.y = ded2GroundHeightCell(wx, wz, nullptr, nullptr) - 0.2f;
    if (heightOnly) return;
    const int32_t type = ded2VegetationGroundType(wx, wz);
    // The test uses the height already lowered by 0.2: sea floor at -3.9 gives -4.1 and grows a
    // weed, at -3 it gives -3.2 and stays bare. A rejected tuft also loses its `replace` flag, so
    // it is not tried again until it wraps or all are placed anew.
    if (type > 32 || (type == 0 && t.y > -4.0f)) {
        t.visible = 0;
        t.replace = 0;
        return;
    }
    t.visible = 1;
    t.replace = 0;
    // Weeds use quads 12 to 15 of the atlas, land tufts quads 0 to 3.
    const int32_t q = type == 0 ? 12 + crt::rand() % 4 : crt::rand() % 4;
    t.quad = &ded2Grass.quads[q];
}

void ded2SetGrassShaderConstants(float fade) {
    ded2GrassState& g = ded2Grass;
    // The phase advances by a fixed amount for each call, so the wind follows the frame rate and
    // not the clock.
    g.windPhase += 0.01f;
    ded2SetBillboardConstants(g.program, fade, g.constants);
    const float pi = std::numbers::pi_v<float>;
    // Registers 9 to 13. The second and third rows are the series coefficients of sine and cosine
    // (1, -1/3!, 1/5!, -1/7! and 1, -1/2!, 1/4!, -1/6!), and the last row holds pi, 1/(2 pi) and 2
    // pi for bringing an angle into one turn. The first value sways between -0.1 and 0.1.
    const float rows[5][4] = {
        {std::sin(g.windPhase) / 10.0f, 0.5f, 0.1f, 0.0f},
        {1.0f, -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f},
        {1.0f, -1.0f / 2.0f, 1.0f / 24.0f, -1.0f / 720.0f},
        {3.0f * g.windPhase, 0.5f, 0.5f, 1.0f},
        {pi, 1.0f / (2.0f * pi), 2.0f * pi, 0.05f},
    };
    for (int r = 0; r < 5; ++r) ded2SetBillboardRegister(g.program, 9 + r, rows[r], g.constants);
}

void ded2UpdateGrass() {
    ded2GrassState& g = ded2Grass;
    ded2VegetationCameraRecord& last = ded2VegetationCamera;
    const ded2CameraRecord& c = ded2Camera;
    // After a jump of more than one cell the 800-unit shifts no longer suffice, so every tuft is
    // placed again. The request flag is used up here.
    if (ded2VegetationReplace || std::abs(c.globalCellX - last.globalCellX) > 1 ||
        std::abs(c.globalCellZ - last.globalCellZ) > 1) {
        ded2VegetationReplace = 0;
        for (ded2GrassTuft& t : g.tufts) t.replace = 1;
    }
    const float side = 2.0f * ded2GrassHalfWidth;
    for (ded2GrassTuft& t : g.tufts) {
        if (c.globalCellX < last.globalCellX) t.x += 800.0f;
        if (c.globalCellX > last.globalCellX) t.x -= 800.0f;
        if (c.globalCellZ < last.globalCellZ) t.z += 800.0f;
        if (c.globalCellZ > last.globalCellZ) t.z -= 800.0f;
        // A tuft that comes back on the other side of the square stands on different ground, so it
        // needs a new height and type.
        if (ded2VegetationWrap(t.x, c.cellFracX, ded2GrassHalfWidth, side)) t.replace = 1;
        if (ded2VegetationWrap(t.z, c.cellFracZ, ded2GrassHalfWidth, side)) t.replace = 1;
        if (t.replace) ded2PlaceGrassTuft(t, 0);
    }
    // The visible tufts one after the other: a hidden tuft's old corners
    // must not stand among the drawn ones. Nothing is written while no
    // grass will be drawn (the eye too high, or the grass switched off).
    g.triangles = 0;
    if (ded2EyeAboveGround() > ded2GrassEyeReach || !ded2GrassOn) return;
    constexpr int order[6] = {0, 1, 2, 0, 2, 3};
    for (const ded2GrassTuft& t : g.tufts) {
        if (!t.visible || !t.quad) continue;
        const float s = t.scale;
        // Both corner tables follow `order`: entries 0 and 3 are the top left corner, 2 and 4 the
        // bottom right. All six vertices carry the tuft's foot as their position, and these
        // offsets let the vertex program open the quad towards the camera.
        const float cornerX[6] = {-s / 2, s / 2, s / 2, -s / 2, s / 2, -s / 2};
        const float cornerY[6] = {s, s, 0.0f, s, 0.0f, 0.0f};
        // Each tuft adds two triangles, so this is the next group of six vertices; 3,000 visible
        // tufts fill the array exactly.
        ded2VegetationVertex* out = &g.vertices[g.triangles * 3];
        for (int k = 0; k < 6; ++k) {
            out[k] = t.quad->vertices[order[k]];
            out[k].x = t.x;
            out[k].y = t.y;
            out[k].z = -t.z;
            out[k].colour = ded2GrassColour;
            out[k].cornerX = cornerX[k];
            out[k].cornerY = cornerY[k];
        }
        g.triangles += 2;
    }
}

void ded2DrawGrass() {
    ded2GrassState& g = ded2Grass;
    g.drawn = 0;
    if (!ded2Light.treeSets) return;
    // A missing picture is remembered as 0, not looked for again each frame.
    if (g.texture == -1) g.texture = std::max(0, ded2LoadTextureInFormat("grass01.tga", 0));
    ded2SetPassStates(11);
    if (gfx) {
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->setState(GFX_STATE_SRCBLEND, ded2VegetationSrcAlpha);
        gfx->setState(GFX_STATE_DESTBLEND, ded2VegetationInvDestAlpha);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setTextureFactor(int(ded2Light.skyColour));
    }
    ded2UpdateGrass();
    if (ded2EyeAboveGround() > ded2GrassEyeReach || !ded2GrassOn || !gfx) return;
    ded2SetPassStates(11);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    // The tufts are not sorted by depth. Without depth writes the clear parts of a near tuft
    // cannot cut holes into those behind it, while depth testing still hides grass behind hills.
    gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_CULLMODE, ded2VegetationCullNone);
    gfx->setState(GFX_STATE_SRCBLEND, ded2VegetationSrcAlpha);
    gfx->setState(GFX_STATE_DESTBLEND, ded2VegetationInvSrcAlpha);
    // Colour the texture's; alpha the texture's times the faded vertex alpha.
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_TFACTOR);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_SELECTARG2);
    gfx->setTextureStageState(1, gpu::TSS_COLORARG1, gpu::TA_TFACTOR);
    gfx->setTextureStageState(1, gpu::TSS_COLORARG2, gpu::TA_CURRENT);
    gfx->setTextureStageState(1, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(1, gpu::TSS_ALPHAARG1, gpu::TA_DIFFUSE);
    gfx->setTextureStageState(1, gpu::TSS_ALPHAARG2, gpu::TA_CURRENT);
    ded2SetGrassShaderConstants(0.1f);
    // A texture of 0 marks a missing picture and is bound as -1, no texture.
    ded2SetTexture(g.texture > 0 ? g.texture : -1, 0);
    if (g.triangles > 0 && g.program) {
        gfx->drawPrimitivesUPShader(g.vertices, g.triangles, int(sizeof(ded2VegetationVertex)), g.program,
                                    GFX_TRIANGLE_LIST);
        shader_programs_unbind();
        g.drawn = 1;
    }
    ded2VegetationCamera.globalCellX = ded2Camera.globalCellX;
    ded2VegetationCamera.globalCellZ = ded2Camera.globalCellZ;
}

// The texture returns to -1, so the next draw loads it again. The program is not rebuilt by
// drawing: until ded2CreateGrassShader runs, the null pointer keeps the draw call from being made.
void ded2ReleaseGrassTexture() {
    if (ded2Grass.texture != 0) ded2ReleaseTexture(ded2Grass.texture);
    ded2Grass.texture = -1;
    delete ded2Grass.program;
    ded2Grass.program = nullptr;
}
