/*
 * Draws the ground phase by phase: ded2DrawTerrain hands each phase to the coarse batches, the
 * near grid or both, inside one saved depth bias. ded2NearGridDraw draws the near patches of one
 * kind, sea or land, laying each patch's layers over its base by alpha blending. Most states go
 * through the renderer's cache, while alpha testing and the fine depth bias go straight to the
 * device and therefore have to be put back by hand.
 */
#include "terrain/ded2/ground_draw.h"

#include <bit>

#include "render/render.h"
#include "terrain/ded2/batches.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/near_grid.h"
#include "terrain/ded2/passes.h"
#include "terrain/ded2/settings.h"

uint8_t ded2GroundDetailMesh = 1;

namespace {

// The device of a Direct3D renderer; other renderers draw nothing of it.
gpu::device* ded2Device() {
    // The cast gives null for a null renderer as well as for one of another type, so callers need
    // to test only the device.
    auto* d3d = dynamic_cast<GfxD3D*>(gfx);
    return d3d ? d3d->getDevice() : nullptr;
}

void ded2DeviceDepthBias(float bias) {
    // The device reads this state as the bits of a float. A plain conversion would turn -0.0001
    // into 0 and lose the bias.
    if (gpu::device* d = ded2Device()) d->set_render_state(gpu::RS_DEPTHBIAS, std::bit_cast<uint32_t>(bias));
}

// Stage 0: texture x diffuse for colour and alpha; stage 1: its texture (the
// detail) x the current colour, the current alpha x diffuse; stage 2 holds
// the bump map for the programs and blends nothing itself.
void ded2NearStageStates() {
    constexpr struct {
        int stage, type, value;
    } states[] = {
        {0, gpu::TSS_COLOROP, gpu::TOP_MODULATE},  {0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE},
        {0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE},  {0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE},
        {0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE},  {0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE},
        {1, gpu::TSS_COLOROP, gpu::TOP_MODULATE},  {1, gpu::TSS_COLORARG1, gpu::TA_TEXTURE},
        {1, gpu::TSS_COLORARG2, gpu::TA_CURRENT},  {1, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE},
        {1, gpu::TSS_ALPHAARG1, gpu::TA_DIFFUSE},  {1, gpu::TSS_ALPHAARG2, gpu::TA_CURRENT},
        {2, gpu::TSS_COLOROP, gpu::TOP_DISABLE},   {2, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE},
    };
    for (const auto& s : states) gfx->setTextureStageState(s.stage, s.type, s.value);
}

// One draw of a patch's vertices: ground texture, its bump map and the detail.
void ded2NearDraw(int32_t vertexBuffer, int32_t indexBuffer, int32_t texture, int32_t bump) {
    // The stages are fixed by the shaders' use: ground on 0, detail on 1, bump map on 2. The
    // detail texture is the same for every patch and layer.
    ded2SetTexture(texture, 0);
    ded2SetTexture(bump, 2);
    ded2SetTexture(ded2Engine.layers[ded2DetailLayer].texture, 1);
    ded2NearStageStates();
    gfx->drawIndexedCurrent(vertexBuffer, 0, ded2NearPatchVertices, indexBuffer, 0, 2048, GFX_TRIANGLE_LIST);
}

}  // namespace

void ded2NearGridDraw(bool water) {
    if (!gfx) return;
    ded2Settings& settings = *ded2Settings::instance();
    // A reflection skips both limits. Otherwise the distance counts from the ground and not from
    // sea level: a camera at 1,200 over ground at 150 is 1,050 up and gets no near patches.
    if (!settings.reflectionPass &&
        (ded2Camera.height - ded2Camera.groundHeight > 1000.0f || !ded2GroundDetailMesh))
        return;
    gpu::device* device = ded2Device();
    if (device) {
        device->set_render_state(gpu::RS_ALPHATESTENABLE, 1);
        device->set_render_state(gpu::RS_ALPHAREF, 8);
    }
    // The render states the cache drives go through it, so that it keeps
    // knowing what the device holds.
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_NORMALIZENORMALS, 1);
    // These two are pushed because they are popped again at the end; the states set without a push
    // stay as this leaves them.
    gfx->pushState(GFX_STATE_SPECULARENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, 2);  // clockwise
    gfx->setState(GFX_STATE_SRCBLEND, 5);
    gfx->setState(GFX_STATE_DESTBLEND, 6);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    ded2NearStageStates();
    // Sea patches get the caustics program, except in a reflection, where they are drawn with the
    // same fade program as the land.
    if (water && !settings.reflectionPass)
        settings.applyCausticsShader(0.001f);
    else
        settings.applyFadeShader(0.001f);
    for (const ded2NearPatch& p : ded2NearGrid.patches) {
        // A negative buffer number means the patch has nothing to draw yet.
        if (bool(p.isWater) != water || p.vertexBuffer < 0 || p.indexBuffer < 0) continue;
        // A patch whose base is the water layer draws no base at all, only its layers. The small
        // negative bias brings them towards the viewer, so they win over ground already drawn at
        // the same depth, and it is cleared after each layer so that it cannot reach the next
        // patch.
        if (p.baseLayer == ded2WaterLayer) {
            for (int32_t k = 0; k < p.layerCount && k < 6; ++k) {
                ded2DeviceDepthBias(-0.0001f);
                ded2NearDraw(p.layers[k].vertexBuffer, p.indexBuffer, p.layers[k].texture, p.layers[k].bumpTexture);
                ded2DeviceDepthBias(0.0f);
            }
            continue;
        }
        // The base must come first, since the layers blend over it. Layers have their own vertices
        // but share the patch's index buffer, so their vertices must stand in the same order.
        ded2NearDraw(p.vertexBuffer, p.indexBuffer, p.baseTexture, p.baseBumpTexture);
        for (int32_t k = 0; k < p.layerCount && k < 6; ++k)
            ded2NearDraw(p.layers[k].vertexBuffer, p.indexBuffer, p.layers[k].texture, p.layers[k].bumpTexture);
    }
    gfx->popState(GFX_STATE_SPECULARENABLE);
    gfx->popState(GFX_STATE_CULLMODE);
    if (device) device->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
    // The programs are unbound and the stages returned to one texture times diffuse with stage 1
    // off, so that later draws without a program do not pick up the detail texture.
    shader_programs_unbind();
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    ded2DeviceDepthBias(0.0f);
}

void ded2DrawTerrain(int32_t phase) {
    // Has to return before the push, as the matching pop is at the very end.
    if (!ded2Engine.terrainOn || !ded2DetailFlag || !gfx) return;
    gfx->pushState(GFX_STATE_DEPTHBIAS, 0);
    // Each stage reads its own set of texture coordinates, untransformed, whatever an earlier pass
    // left behind.
    for (int stage = 0; stage < 2; ++stage) {
        gfx->setTextureStageState(stage, gpu::TSS_TEXCOORDINDEX, stage);
        gfx->setTextureStageState(stage, gpu::TSS_TEXTURETRANSFORMFLAGS, 0);
    }
    switch (phase) {
        case 0:
            ded2DrawBatches(0);
            // The batches may leave a bias behind, and the near sea patches start from none.
            gfx->setState(GFX_STATE_DEPTHBIAS, 0);
            ded2NearGridDraw(true);
            break;
        case 1: ded2DrawBatches(1); break;
        case 2:
            ded2DrawBatches(2);
            gfx->setState(GFX_STATE_DEPTHBIAS, 7);
            if (gpu::device* device = ded2Device()) {
                device->set_render_state(gpu::RS_DEPTHBIAS, 7);
                device->set_render_state(gpu::RS_DEPTHBIAS, 0);
            }
            gfx->setTexture(-1, 0);
            break;
        case 3: ded2NearGridDraw(false); break;
        default: break;
    }
    // Reached by every phase, an unknown one included, so the push above is always matched.
    gfx->popState(GFX_STATE_DEPTHBIAS);
}
