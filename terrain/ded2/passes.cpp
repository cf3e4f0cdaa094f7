/*
 * Keeps a fixed table of texture-stage and render states for the terrain passes and plays one
 * entry of it into the renderer on request. Each entry lists its steps in order, and a step's
 * stage number decides whether it goes out as a texture-stage state or through the render-state
 * cache. A preset names just the states it changes, so whatever else an earlier pass set stays in
 * force. While there is no renderer, the functions do nothing.
 */
#include "terrain/ded2/passes.h"

#include <initializer_list>

#include "render/render.h"

namespace {

// One step of a preset: a texture-stage state (stage 0 or 1) or a render
// state of the cache (stage -1, type a GFX_STATE_ index).
struct ded2PassStep {
    int8_t stage;
    int8_t type;
    int32_t value;
};

// Steps run from first to last, so the later of two for the same state wins: preset 1 disables
// stage 0's alpha operation, then sets it to modulate. Only preset 1 turns alpha blending on and
// culling off; the others draw with whatever is already set.
struct ded2PassPreset {
    int32_t pass;
    std::initializer_list<ded2PassStep> steps;
};

// Direct3D's own blend and cull values. With source alpha 0.25, source colour 0.8 and target 0.5,
// a destination factor of one adds to 0.2 + 0.5 = 0.7, while inverse source alpha mixes to 0.2 +
// 0.375 = 0.575.
constexpr int32_t ded2BlendOne = 2, ded2BlendSrcAlpha = 5, ded2BlendInvSrcAlpha = 6, ded2CullNone = 1;

// Stage s: colour = arg1 x arg2.
#define DED2_COLOUR(s, op, a1, a2) {s, gpu::TSS_COLOROP, op}, {s, gpu::TSS_COLORARG1, a1}, {s, gpu::TSS_COLORARG2, a2}
#define DED2_ALPHA(s, op, a1, a2) {s, gpu::TSS_ALPHAOP, op}, {s, gpu::TSS_ALPHAARG1, a1}, {s, gpu::TSS_ALPHAARG2, a2}
// A disabled colour operation ends the texture cascade at this stage, so a texture another pass
// left bound there has no effect.
#define DED2_STAGE_OFF(s) {s, gpu::TSS_COLOROP, gpu::TOP_DISABLE}, {s, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE}
#define DED2_BLEND(src, dst) {-1, GFX_STATE_SRCBLEND, src}, {-1, GFX_STATE_DESTBLEND, dst}

// The presets, each in the order its states are set.
const ded2PassPreset ded2PassPresets[] = {
    {1,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      {0, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE},
      DED2_ALPHA(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      DED2_STAGE_OFF(1),
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendOne),
      {-1, GFX_STATE_ALPHABLENDENABLE, 1},
      {-1, GFX_STATE_CULLMODE, ded2CullNone}}},
    {2,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      DED2_ALPHA(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE), DED2_STAGE_OFF(1),
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendOne)}},
    {3,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      {0, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE},
      {0, gpu::TSS_ALPHAARG1, gpu::TA_DIFFUSE},
      DED2_STAGE_OFF(1),
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendInvSrcAlpha)}},
    {5,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      DED2_ALPHA(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      DED2_COLOUR(1, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      {1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE},
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendInvSrcAlpha)}},
    {6,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      {0, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE},
      DED2_STAGE_OFF(1),
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendOne)}},
    {9,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      {0, gpu::TSS_ALPHAARG1, gpu::TA_DIFFUSE},
      DED2_COLOUR(1, gpu::TOP_MODULATE, gpu::TA_CURRENT, gpu::TA_TEXTURE),
      {1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE},
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendInvSrcAlpha)}},
    {10,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE),
      DED2_ALPHA(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_DIFFUSE), DED2_STAGE_OFF(1),
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendInvSrcAlpha)}},
    {11,
     {DED2_COLOUR(0, gpu::TOP_MODULATE, gpu::TA_TEXTURE, gpu::TA_TFACTOR),
      {0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1},
      {0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE},
      DED2_STAGE_OFF(1),
      DED2_BLEND(ded2BlendSrcAlpha, ded2BlendInvSrcAlpha)}},
};

#undef DED2_COLOUR
#undef DED2_ALPHA
#undef DED2_STAGE_OFF
#undef DED2_BLEND

}  // namespace

void ded2SetPassStates(int32_t pass) {
    if (!gfx) return;
    gfx->setTextureStageState(0, gpu::TSS_TEXCOORDINDEX, 0);
    gfx->setTextureStageState(1, gpu::TSS_TEXCOORDINDEX, 1);
    for (const ded2PassPreset& preset : ded2PassPresets) {
        if (preset.pass != pass) continue;
        for (const ded2PassStep& step : preset.steps) {
            if (step.stage < 0)
                gfx->setState(step.type, step.value);
            else
                gfx->setTextureStageState(step.stage, step.type, step.value);
        }
        return;
    }
}

void ded2SetTexture(int32_t handle, int32_t stage) {
    if (gfx) gfx->setTexture(handle, stage);
}

// The 2 counts triangles, not vertices: corners 0, 1, 2 and 0, 2, 3, so the four must run round
// the quad's edge. The 24-byte stride has to agree with the vertex format. A null pointer draws
// nothing.
void ded2DrawQuadFan(const ded2QuadVertex* vertices) {
    if (gfx && vertices) gfx->drawPrimitivesUP(vertices, 2, int(sizeof(ded2QuadVertex)), int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1)), GFX_TRIANGLE_FAN);
}
