// The full-screen glow: at the end of a view the bright parts queued during
// the frame (glow maps of mesh sections, heat trails, anomaly effects,
// beams) are drawn into the 512 x 512 glow target with the queued occluders
// hiding what lies behind them, blurred into the blur target and added onto
// the frame. The target's size is fixed, so the cost does not grow with the
// screen.
#include "render/gfx.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/services.h"
#include "render/shader/gfx_shader.h"
#include "render/shader/shader_mgr.h"

namespace {

// Direct3D values of the states the glow sets.
enum : uint32_t {
    BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6,
    CULL_NONE = 1, CULL_CW = 2,
    CMP_LESSEQUAL = 4,
    SHADE_FLAT = 1, SHADE_GOURAUD = 2,
};

constexpr int glow_size = 512;

// Clip-space positions; the programs make the texture coordinates from them.
const float screen_quad[16] = {1, 1, 0, 1, -1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1};

void quad(gpu::device& d) { d.draw_primitive_up(gpu::PT_TRIANGLEFAN, 2, screen_quad, 16); }

void stage(gpu::device& d, int s, int type, uint32_t value) { d.set_texture_stage_state(s, type, value); }

void address(gpu::device& d, uint32_t mode) {
    d.set_sampler_state(0, gpu::SAMP_ADDRESSU, mode);
    d.set_sampler_state(0, gpu::SAMP_ADDRESSV, mode);
}

}  // namespace

void ShaderMgr::drawGlow() {
    if (!shader_pixel_stage_on()) return;
    if (useNewGlow()) {
        drawGlowHighQuality();
        return;
    }
    if (!glowTargetsReady()) return;
    glowSteps(false);
}

void ShaderMgr::drawGlowHighQuality() {
    if (!glowTargetsReady()) return;
    glowSteps(true);
}

void ShaderMgr::glowSteps(bool highQuality) {
    gpu::device* d = device();
    if (!d || !gfx || !glowShader) return;
    // 1.
    gfx->pushWVM();
    gfx->identityWVM();
    gfx->pushMWM();
    // 2. Surfaces here are not counted references: nothing is released below.
    const gpu::surface_id frameTarget = d->render_target();
    const gpu::surface_id frameDepth = d->depth_stencil_surface();
    // 3.
    gfx->setState(GFX_STATE_FOGENABLE, 0);
    if (highQuality) gfx->setState(GFX_STATE_CULLMODE, CULL_CW);
    // 4.
    gpu::surface_id S1 = 0, S2 = 0;
    d->surface_level(glowTarget, 0, &S1);
    d->surface_level(blurTarget, 0, &S2);
    // 5.
    d->set_render_target(S2);
    d->set_depth_stencil_surface(glowDepth);
    d->clear(nullptr, 0, gpu::CLEAR_TARGET, 0, 1.0f, 0);
    // 6.
    d->set_render_target(S1);
    d->set_viewport(0, 0, glow_size, glow_size, 0.0f, 1.0f);
    d->clear(nullptr, 0, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER | gpu::CLEAR_STENCIL, 0, 1.0f, 0);
    // 7. The occluders write depth only.
    d->set_render_state(gpu::RS_SHADEMODE, SHADE_FLAT);
    d->set_render_state(gpu::RS_ALPHABLENDENABLE, 1);
    d->set_render_state(gpu::RS_SRCBLEND, BLEND_ZERO);
    d->set_render_state(gpu::RS_DESTBLEND, BLEND_ONE);
    d->set_render_state(gpu::RS_ZFUNC, CMP_LESSEQUAL);
    stage(*d, 0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    stage(*d, 0, gpu::TSS_COLORARG1, gpu::TA_TFACTOR);
    d->set_render_state(gpu::RS_TEXTUREFACTOR, 0);
    d->set_render_state(gpu::RS_CULLMODE, CULL_CW);
    // 8.
    for (GlowItem& item : glowOccluders) {
        if (!item.mesh) continue;
        gfx->setMWM(&item.matrix);
        if (item.frameA == -1) item.mesh->drawOccluder();
        else item.mesh->drawOccluderAnimated(item.frameA, item.frameB, item.blend);
    }
    // 9. The bright parts.
    d->set_render_state(gpu::RS_SRCBLEND, BLEND_ONE);
    d->set_render_state(gpu::RS_DESTBLEND, BLEND_ZERO);
    d->set_render_state(gpu::RS_SHADEMODE, SHADE_GOURAUD);
    d->set_render_state(gpu::RS_CULLMODE, CULL_CW);
    stage(*d, 0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    stage(*d, 0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    d->set_render_state(gpu::RS_ZFUNC, CMP_LESSEQUAL);
    // 10.
    for (GlowItem& item : glowSections) {
        if (!item.mesh) continue;
        gfx->setMWM(&item.matrix);
        item.mesh->drawGlowSectionFixed(item.section);
    }
    // 11.
    if (highQuality)
        for (GlowItem& item : glowCallbackSections) {
            if (!item.mesh) continue;
            gfx->setMWM(&item.matrix);
            if (item.callback) item.callback(item.callbackValue, item.mesh, item.matrix);
            item.mesh->drawGlowSection(item.section);
        }
    // 12.
    for (GlowItem& item : glowHeatTrails) {
        if (!item.model) continue;
        gfx->setMWM(&item.matrix);
        if (model_draw_import.drawLightning) model_draw_import.drawLightning(item.model);
    }
    // 13.-14.
    for (zrAnomalyFX* effect : glowEffects)
        if (effect && render_import.drawAnomalyGlow) render_import.drawAnomalyGlow(effect);
    if (render_import.drawBeams) render_import.drawBeams(1);
    // 15.
    if (highQuality) gfx->setTextureStageState(1, gpu::TSS_TEXCOORDINDEX, 1);
    // 16. The full-screen passes add what they draw.
    d->set_render_state(gpu::RS_CULLMODE, CULL_NONE);
    d->set_render_state(gpu::RS_FOGENABLE, 0);
    d->set_render_state(gpu::RS_ZFUNC, CMP_LESSEQUAL);
    d->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
    d->set_render_state(gpu::RS_ALPHABLENDENABLE, 1);
    d->set_render_state(gpu::RS_SRCBLEND, BLEND_ONE);
    d->set_render_state(gpu::RS_DESTBLEND, BLEND_ONE);
    stage(*d, 0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    stage(*d, 0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    stage(*d, 0, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
    stage(*d, 1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    address(*d, gpu::TADDRESS_CLAMP);
    // 17. The 1.1 set takes one tap from each of four stages.
    d->set_texture(0, glowTarget);
    if (shaderModel != 2)
        for (int s = 1; s <= 3; ++s) d->set_texture(s, glowTarget);
    // 18.-19.
    d->set_render_state(gpu::RS_ZENABLE, 0);
    glowShader->apply();
    if (!highQuality) glowShader->getPixelConstants()->set_float("BlurIntensity", 2.5f);
    // 20. Pass 1: the glow target blurred into the blur target.
    d->set_render_target(S2);
    quad(*d);
    // 21. The frame's target again (with a viewport over all of it); the
    // glow's depth surface is not needed for a pass without depth testing.
    d->set_render_target(frameTarget);
    d->set_texture(0, blurTarget);
    if (!highQuality && shaderModel != 2 && glowShader2) glowShader2->apply();
    address(*d, gpu::TADDRESS_CLAMP);
    d->set_depth_stencil_surface(0);
    // 22. Pass 2: added onto the frame.
    quad(*d);
    // 23.
    glowShader->unbindPixelShader();
    // What draws next (the 2D layer) takes the device's own pipeline.
    shader_programs_unbind();
    // 24.-26.
    d->set_render_target(frameTarget);
    d->set_depth_stencil_surface(frameDepth);
    d->set_render_state(gpu::RS_ZENABLE, 1);
    d->set_render_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
    d->set_render_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
    address(*d, gpu::TADDRESS_WRAP);
    // 27.
    gfx->popMWM();
    gfx->popWVM();
}
