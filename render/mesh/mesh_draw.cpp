// Mesh drawing: a built mesh section by section, one section per material,
// with the model-world and world-view tops the caller set. The lit draw picks
// a technique of the shader manager per material; the other draws serve the
// full-screen glow, the effect modes of the model drawing and devices without
// pixel shaders.
//
// States named "cache" below go through the renderer's render-state cache
// (sent at the next draw); the others go to the device at once, as the
// techniques expect them there.
#include <algorithm>
#include <cmath>

#include "render/device/gfx_d3d.h"
#include "render/gfx.h"
#include "render/mesh/mesh.h"
#include "render/services.h"
#include "render/shader/shader_mgr.h"
#include "render/shader/skinned_shaders.h"

namespace {

// Direct3D values of the states the draws set.
enum : int {
    // CULL_CW drops triangles that appear clockwise, CULL_CCW the opposite ones. With CMP_GREATER
    // a pixel passes the alpha test when its alpha exceeds the reference, so a value equal to the
    // reference is discarded.
    CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3,
    BLEND_ONE = 2, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6,
    CMP_LESSEQUAL = 4, CMP_GREATER = 5,
    SHADE_GOURAUD = 2,
};

// Bypasses the render-state cache, which therefore does not know about the change. Where a cached
// value could be sent later and undo it, the draws below set the state in both places. Without a
// device this does nothing.
void device_state(int state, uint32_t value) {
    if (gpu::device* d = shader_device()) d->set_render_state(state, value);
}

void stage(int s, int type, int value) { gfx->setTextureStageState(s, type, value); }

// Chooses which of the vertex's texture coordinate sets a stage reads.
void coordinates(int s, int set) { stage(s, gpu::TSS_TEXCOORDINDEX, set); }

// No vertex or pixel program: the fixed-function stages draw.
void programs_off() {
    if (gpu::device* d = shader_device()) {
        d->set_vertex_program(0);
        d->set_pixel_program(0);
        d->set_pixel_shader(0);
    }
}

// Leaves the vertex program bound, unlike programs_off, so the geometry is still transformed by
// it.
void pixel_shader_off() {
    if (gpu::device* d = shader_device()) {
        d->set_pixel_program(0);
        d->set_pixel_shader(0);
    }
}

// Negative handles mean no texture and are not looked up. The readers below turn a missing record
// into false or 0, so callers can pass a material's slot unchecked.
const GfxTextureInfo* texture_info(int handle) { return handle >= 0 ? gfx->getTextureInfo(handle) : nullptr; }
bool db_flag1(int handle) { const GfxTextureInfo* t = texture_info(handle); return t && t->dbFlag1; }
bool db_flag2(int handle) { const GfxTextureInfo* t = texture_info(handle); return t && t->dbFlag2; }
bool db_flag3(int handle) { const GfxTextureInfo* t = texture_info(handle); return t && t->dbFlag3; }
int db_value(int handle) { const GfxTextureInfo* t = texture_info(handle); return t ? t->dbValue : 0; }

// Stage 0 colour and alpha from the texture, stage 1 off.
void texture_only_stages() {
    // SELECTARG1 passes its first argument through unchanged, so vertex colour and lighting have
    // no part in the result.
    stage(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    stage(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    stage(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    stage(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    stage(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    stage(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
}

// The base texture on stage 0, filtered, with texture set 0.
void bind_base(const zrMaterial& material) {
    gfx->setTexture(material.textures[0], 0);
    ShaderMgr::instance()->applyTextureFiltering(0);
    coordinates(0, 0);
}

GfxShader* mesh_overlay() { return render_import.meshOverlay ? render_import.meshOverlay() : nullptr; }

// An alpha reference from a factor: values of 256 and above, negative ones
// and no number at all give 255.
int alpha_reference(float value) {
    // Written as a negated range test because comparisons with NaN are false, which sends NaN to
    // 255 too. The cast cuts the fraction: 127.5 gives 127.
    if (!(value >= 0.0f && value < 256.0f)) return 255;
    return int(value);
}

}  // namespace

// Combines the two matrix tops for the queues of the shader manager, which get the matrix along
// with the mesh. World-view goes in before model-world; matrix products do not commute, so the
// order matters.
zrMatrix gfx_model_view() {
    zrMatrix mw, wv;
    gfx->getMWM(&mw);
    gfx->getWVM(&wv);
    zrMatrix t;
    t.multiplyBy(wv);
    t.multiplyBy(mw);
    return t;
}

// One indexed call for a section: through the bound program (`current`) or
// the fixed-function pipeline.
static void draw_section(const zrMesh& mesh, const zrSection& s, bool current) {
    // minVertex, vertexRange, firstIndex and primitiveCount come from buildGeometry, and the count
    // is in triangles for both types. The type must follow isStrip, or the same indices would be
    // read as different triangles.
    const int type = s.isStrip ? GFX_TRIANGLE_STRIP : GFX_TRIANGLE_LIST;
    if (current)
        gfx->drawIndexedCurrent(mesh.vertexBuffer, s.minVertex, s.vertexRange, mesh.indexBuffer, s.firstIndex,
                                s.primitiveCount, type);
    else
        gfx->drawIndexed(mesh.vertexBuffer, s.minVertex, s.vertexRange, mesh.indexBuffer, s.firstIndex,
                         s.primitiveCount, type);
}

// The whole mesh without state changes: one triangle-list call over every
// vertex and face; a mesh whose sections are strips goes section by section
// with each section's type, since its index count is no triangle count.
static void draw_whole(const zrMesh& mesh) {
    bool strips = false;
    // One strip section is enough to rule out the single call.
    for (const zrSection& s : mesh.sections) strips = strips || s.isStrip;
    if (!strips) {
        gfx->drawIndexed(mesh.vertexBuffer, 0, mesh.uniqueVertexCount, mesh.indexBuffer, 0, mesh.indexCount,
                         GFX_TRIANGLE_LIST);
        return;
    }
    for (const zrSection& s : mesh.sections)
        if (s.primitiveCount > 0) draw_section(mesh, s, false);
}

void zrMesh::draw(bool opaquePass) {
    ShaderMgr* sm = ShaderMgr::instance();
    // In the reflection pass only naval meshes are drawn, and this holds for skinned and
    // fixed-function meshes as well since the test comes first.
    if (sm->isReflectionPass() && !isNaval) return;
    if (skinned) {
        drawSkinned(opaquePass);
        return;
    }
    if (!shader_pixel_stage_on()) {
        drawFixedFunction();
        return;
    }
    if (flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2)) return;

    GfxShader* overlay = mesh_overlay();
    // These four pushes are matched by the pops near the end. Any new return between them would
    // leave the state stack unbalanced.
    gfx->pushState(GFX_STATE_CULLMODE, -1);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, BLEND_SRCALPHA);
    gfx->pushState(GFX_STATE_DESTBLEND, BLEND_INVSRCALPHA);

    const zrMatrix mv = gfx_model_view();
    // The one case left out is a vertex-animated mesh under detailed lighting.
    if (!(flags & MESH_VERTEX_ANIMATED) || !detailedLighting) sm->queueOccluder(this, mv);
    const bool glow = sm->glowEnabled();
    const bool envOK = sm->environmentMap && glow;
    if (gpu::device* d = shader_device()) {
        d->set_sampler_state(0, gpu::SAMP_ADDRESSU, gpu::TADDRESS_WRAP);
        d->set_sampler_state(0, gpu::SAMP_ADDRESSV, gpu::TADDRESS_WRAP);
    }
    // The transparent pass blends and drops pixels whose alpha is 0. The opaque pass turns
    // blending off but still sets the factors, so a section that enables blending finds them
    // ready.
    if (!opaquePass) {
        device_state(gpu::RS_ALPHABLENDENABLE, 1);
        device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
        device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
        device_state(gpu::RS_ALPHATESTENABLE, 1);
        device_state(gpu::RS_ALPHAREF, 0);
        device_state(gpu::RS_ALPHAFUNC, CMP_GREATER);
    } else {
        device_state(gpu::RS_ALPHABLENDENABLE, 0);
        device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
        device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
    }
    // An overlay reverses the culling, so the faces that are normally hidden are the ones drawn.
    // The two-sided switches in the loop are skipped then, to keep this setting.
    gfx->setState(GFX_STATE_CULLMODE, overlay ? CULL_CCW : CULL_CW);

    bool glowFallbackUsed = false;
    // Section i uses material i. Taking the smaller size keeps both lookups in range, and sections
    // without a material are not drawn.
    const size_t count = std::min(sections.size(), materials.size());
    for (size_t i = 0; i < count; ++i) {
        const zrSection& section = sections[i];
        if (section.primitiveCount <= 0) continue;
        const zrMaterial& m = materials[i];
        const int base = m.textures[0];
        const bool twoSided = (m.flags & MATERIAL_TWO_SIDED) != 0;
        const bool glowMap = (m.flags & MATERIAL_GLOW_MAP) != 0;
        // A specular slot that repeats the base texture does not count as a specular map of its
        // own.
        const bool ownSpecular = (m.flags & MATERIAL_SPECULAR_MAP) && m.textures[2] != base;
        if (twoSided && !overlay) gfx->setState(GFX_STATE_CULLMODE, CULL_NONE);
        bool simple = !detailedLighting || !opaquePass;
        const bool cutOut = db_flag1(base), blended = db_flag2(base);
        if (cutOut || blended) {
            device_state(gpu::RS_ALPHATESTENABLE, 1);
            // A texture with both flags gets the stricter reference: alpha 143 is dropped and 144
            // kept. With cutOut alone, everything above 0 is kept.
            device_state(gpu::RS_ALPHAREF, blended ? 143 : 0);
            device_state(gpu::RS_ALPHAFUNC, CMP_GREATER);
            stage(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
            stage(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
            stage(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
        }
        if (blended) {
            device_state(gpu::RS_ALPHABLENDENABLE, 1);
            device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
            device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
        }

        // The order is a priority. The overlay beats everything, the simple draw comes next, and a
        // material with its own specular map takes that branch even if its texture's value is 1.
        if (overlay) {
            sm->useDirectLight(overlay);
            overlay->apply();
            // Pushed for each section and popped after its draw, inside the push made for the
            // whole mesh. The factors go to the cache and to the device, so a later flush of the
            // cache does not bring others back.
            gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
            gfx->setState(GFX_STATE_SRCBLEND, BLEND_SRCALPHA);
            gfx->setState(GFX_STATE_DESTBLEND, BLEND_INVSRCALPHA);
            device_state(gpu::RS_ALPHABLENDENABLE, 1);
            device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
            device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
        } else if (simple) {
            sm->useDefaultTechnique();
        } else if (ownSpecular) {
            gfx->setTexture(m.textures[2], 1);
            coordinates(1, 0);
            if (envOK) sm->useSpecularEnvironmentTechnique();
            else sm->useSpecularTechnique();
        } else if (db_value(base) == 1) {
            sm->useDirectLightColour();
        } else if ((flags & MESH_INDEXED_NORMALS) || twoSided) {
            sm->useDefaultTechnique();
            // Set after the technique is chosen, so its effect is on the steps below: the section
            // is neither queued for glow nor given the fallback pass.
            simple = true;
        } else if (envOK) {
            sm->useEnvironmentMapTechnique();
        } else {
            sm->useDirectLightTechnique();
        }

        // The queue gets the section's number rather than its data. The glow draws take such a
        // number and check it against the arrays again.
        if (glowMap && opaquePass && glow && !simple && !(flags & MESH_VERTEX_ANIMATED) && !skinned)
            sm->queueGlowSection(this, int(i), mv);
        // Without the glow a glow-mapped material is drawn by the fallback pass alone.
        if (!(glowMap && !glow && !simple && !overlay)) {
            bind_base(m);
            coordinates(1, 1);
            draw_section(*this, section, true);
        }
        if (overlay) {
            gfx->popState(GFX_STATE_ALPHABLENDENABLE);
            device_state(gpu::RS_ALPHABLENDENABLE, 0);
        }
        // Two ways in. With glow on, it takes flag 3 on the glow texture, the old glow and the
        // opaque pass. With glow off, each glow-mapped material that is neither simple nor under
        // an overlay comes here, since its normal draw was skipped above.
        if (glowMap && !simple && !overlay &&
            ((db_flag3(m.textures[4]) && !sm->useNewGlow() && opaquePass) || !glow)) {
            gfx->setTexture(base, 0);
            coordinates(0, 0);
            gfx->setTexture(m.textures[4], 1);
            sm->useGlowFadeTechnique();
            device_state(gpu::RS_SHADEMODE, SHADE_GOURAUD);
            // When the section was already drawn above, this pass meets its own depth values, so
            // equal depth must pass or nothing would show.
            device_state(gpu::RS_ZFUNC, CMP_LESSEQUAL);
            device_state(gpu::RS_ALPHABLENDENABLE, 1);
            draw_section(*this, section, true);
            glowFallbackUsed = true;
        }
        // Back to the mesh's culling, so that a two-sided material does not affect the section
        // after it.
        if (twoSided && !overlay) gfx->setState(GFX_STATE_CULLMODE, CULL_CW);
        if (cutOut || !opaquePass) device_state(gpu::RS_ALPHATESTENABLE, 0);
        if (blended) device_state(gpu::RS_ALPHABLENDENABLE, 0);
    }
    if (opaquePass) device_state(gpu::RS_ALPHABLENDENABLE, 1);

    // A second pass over the opaque sections. With both factors at ONE the specular result is
    // added to the colour already there, so it must come after the base draws. Two-sided materials
    // are left out, as are meshes with indexed normals.
    if (sm->useSpecularAdd() && !(flags & MESH_INDEXED_NORMALS) && opaquePass) {
        device_state(gpu::RS_ALPHABLENDENABLE, 1);
        device_state(gpu::RS_SRCBLEND, BLEND_ONE);
        device_state(gpu::RS_DESTBLEND, BLEND_ONE);
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->setState(GFX_STATE_SRCBLEND, BLEND_ONE);
        gfx->setState(GFX_STATE_DESTBLEND, BLEND_ONE);
        for (size_t i = 0; i < count; ++i) {
            const zrMaterial& m = materials[i];
            if (sections[i].primitiveCount <= 0 || (m.flags & MATERIAL_TWO_SIDED)) continue;
            // The same test as ownSpecular in the first loop, but here the map goes to stage 0.
            // Other materials use the variant that is told there is no separate map.
            if ((m.flags & MATERIAL_SPECULAR_MAP) && m.textures[2] != m.textures[0]) {
                gfx->setTexture(m.textures[2], 0);
                coordinates(1, 0);
                sm->useSpecularAddTechnique(true);
            } else {
                sm->useSpecularAddTechnique(false);
            }
            draw_section(*this, sections[i], true);
        }
        device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
        device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
        gfx->setState(GFX_STATE_SRCBLEND, BLEND_SRCALPHA);
        gfx->setState(GFX_STATE_DESTBLEND, BLEND_INVSRCALPHA);
        // Sends the restored blend factors now instead of at the next draw, before the specular
        // pass is closed.
        gfx->flushStates();
        sm->endSpecularAdd();
    }
    if (opaquePass) gfx->setTexture(GFX_NONE, 1);

    device_state(gpu::RS_ALPHABLENDENABLE, 1);
    device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
    device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    // Set after the pop, so blending is on when the draw ends, whatever the caller had pushed
    // before. The device gets the same value directly.
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    device_state(gpu::RS_ALPHABLENDENABLE, 1);
    // The fallback pass changed the depth test behind the cache's back: the
    // value the cache last sent goes to the device again.
    if (glowFallbackUsed) {
        const int z = gfx->stateCache()[GFX_STATE_ZFUNC].current;
        // A negative entry is not sent, since the cast would turn it into a huge state value.
        if (z >= 0) device_state(gpu::RS_ZFUNC, uint32_t(z));
    }

    // Leaves the fixed stages at texture times current colour with stage 1 off, so that later
    // draws without a pixel shader start from a known setup.
    if (opaquePass) {
        gfx->setTexture(GFX_NONE, 0);
        pixel_shader_off();
        stage(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        stage(0, gpu::TSS_COLORARG2, gpu::TA_CURRENT);
        stage(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
        stage(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
        stage(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
        stage(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
        stage(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
    }
    sm->endDirectLight();
}

void zrMesh::drawSkinned(bool /*opaquePass*/) {
    // Skinned meshes have no overlay variant: while an overlay is active they draw nothing and
    // queue nothing.
    if (mesh_overlay()) return;
    SkinnedShaderSet::instance()->useLitTechnique(this);
    texture_only_stages();
    const size_t count = std::min(sections.size(), materials.size());
    for (size_t i = 0; i < count; ++i) {
        if (sections[i].primitiveCount <= 0) continue;
        bind_base(materials[i]);
        texture_only_stages();
        // Goes through the bound program, so useLitTechnique must have run before the loop.
        draw_section(*this, sections[i], true);
    }
    ShaderMgr* sm = ShaderMgr::instance();
    // The pose travels as two frames and a blend, the same values drawOccluderAnimated takes to
    // rebuild it.
    sm->queueAnimatedOccluder(this, gfx_model_view(), frameA, frameB, blend);
    sm->endDirectLight();
}

void zrMesh::drawFixedFunction() {
    // Must come before the draws, since programs still bound from an earlier mesh would take the
    // place of the stages set below.
    programs_off();
    gfx->pushState(GFX_STATE_CULLMODE, CULL_NONE);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->setTexture(GFX_NONE, 1);
    const size_t count = std::min(sections.size(), materials.size());
    for (size_t i = 0; i < count; ++i) {
        if (sections[i].primitiveCount <= 0) continue;
        bind_base(materials[i]);
        // A textured material shows its texture as it stands; one that names
        // no texture shows its colour under the device's lights (a white
        // material modulating the colour texel), as the lit path shades it.
        const bool colourOnly = is_material_colour_texture(materials[i].textures[0]);
        if (colourOnly) {
            GfxMaterial white;
            // With white diffuse and ambient the lighting result is the light's own colour, which
            // MODULATE then multiplies by the texel: light 0.5 on texel 0.8 gives 0.4.
            for (int c = 0; c < 4; ++c) white.diffuse[c] = white.ambient[c] = 1;
            gfx->setMaterial(&white);
        }
        // Set for each section because one mesh can mix textured and colour-only materials. The
        // push before the loop lets the pop give back the caller's value.
        gfx->setState(GFX_STATE_LIGHTING, colourOnly ? 1 : 0);
        stage(0, gpu::TSS_COLOROP, colourOnly ? gpu::TOP_MODULATE : gpu::TOP_SELECTARG1);
        stage(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        stage(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
        stage(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
        draw_section(*this, sections[i], false);
    }
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_LIGHTING);
}

// Binds no textures and leaves any pixel program alone, so what the surface looks like is up to
// the caller. Culling is off, which draws both sides of each triangle.
void zrMesh::drawPlain() {
    if (flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2)) return;
    if (gpu::device* d = shader_device()) d->set_vertex_program(0);
    gfx->pushState(GFX_STATE_CULLMODE, CULL_NONE);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    draw_whole(*this);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_LIGHTING);
}

// Sets no states and no program; the caller prepares them. The handles are tested because a mesh
// that was not uploaded has no buffers to draw from.
void zrMesh::drawOccluder() {
    if (flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2)) return;
    if (vertexBuffer < 0 || indexBuffer < 0) return;
    draw_whole(*this);
}

void zrMesh::drawOccluderAnimated(int a, int b, float t) {
    // The mesh may have been posed differently since this was queued. Setting the frame is skipped
    // when frames and blend already match.
    if (a != frameA || b != frameB || t != blend) setFrame(a, b, t);
    if (!skinned) {
        drawOccluder();
        return;
    }
    if (flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2)) return;
    SkinnedShaderSet::instance()->useOccluderTechnique(this);
    // No material is bound, so the loop runs over all sections and does not stop at the number of
    // materials.
    for (const zrSection& s : sections)
        if (s.primitiveCount > 0) draw_section(*this, s, true);
    ShaderMgr::instance()->endDirectLight();
}

// The glow map on stage 0 read with texture set 0, the base texture on
// stage 1 with set 0; `shaded` draws through the particle manager's states.
static void draw_glow_section(zrMesh& mesh, int index, bool shaded) {
    // The number comes from outside, so it is tested for sign before the cast to size_t and then
    // against both arrays.
    if (index < 0 || size_t(index) >= mesh.sections.size() || size_t(index) >= mesh.materials.size()) return;
    const zrSection& s = mesh.sections[size_t(index)];
    const zrMaterial& m = mesh.materials[size_t(index)];
    // Materials whose base texture is a cut-out have no glow drawn here.
    if (s.primitiveCount <= 0 || db_flag1(m.textures[0])) return;
    gfx->setState(GFX_STATE_CULLMODE, CULL_CW);
    gfx->setTexture(m.textures[4], 0);
    coordinates(1, 0);
    gfx->setTexture(m.textures[0], 1);
    coordinates(0, 0);
    // The vertex program stays bound. In the shaded case the imported hook, if there is one, then
    // sets the states just before the draw.
    pixel_shader_off();
    if (shaded) {
        device_state(gpu::RS_ALPHABLENDENABLE, 1);
        device_state(gpu::RS_SRCBLEND, BLEND_SRCALPHA);
        device_state(gpu::RS_DESTBLEND, BLEND_INVSRCALPHA);
        if (render_import.particleSetStates) render_import.particleSetStates();
        draw_section(mesh, s, true);
    } else {
        // Stage 0 delivers the glow texel and stage 1 multiplies it by the base texel, so glow 0.5
        // on base 0.8 gives 0.4. A black texel in either texture gives black.
        stage(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
        stage(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        stage(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
        stage(0, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
        stage(1, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
        stage(1, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        stage(1, gpu::TSS_COLORARG2, gpu::TA_CURRENT);
        draw_section(mesh, s, false);
    }
    // Returns stage 1 to set 1, which the lit draw also selects for its sections.
    coordinates(1, 1);
}

void zrMesh::drawGlowSection(int section) { draw_glow_section(*this, section, true); }
void zrMesh::drawGlowSectionFixed(int section) { draw_glow_section(*this, section, false); }

// The skinned fades: the pose forced onto the palette, then every section
// alpha-tested against the factor.
static void draw_skinned_alpha(zrMesh& mesh, float factor, bool fade) {
    if (!mesh.skinned) return;
    // The pose is set again even if the frames are unchanged, as the last argument asks. Meshes
    // with more bones than the palette holds skip this step.
    if (mesh.boneCount <= SkinnedShaderSet::paletteSize)
        mesh.setSkeletonFrame(mesh.frameA, mesh.frameB, mesh.blend, true);
    SkinnedShaderSet* set = SkinnedShaderSet::instance();
    if (fade) set->useFadeTechnique(&mesh, factor);
    else set->useDissolveTechnique(&mesh, factor);
    texture_only_stages();
    // Fade spreads the factor over the whole range: 0.5 gives 127 and 1 gives 255. Dissolve climbs
    // much faster: 0.1 gives 204, and from 0.125 on (256) the result is capped at 255. With a
    // GREATER test no 8-bit alpha passes 255, so the mesh is then gone.
    const int reference = alpha_reference(factor * (fade ? 255.0f : 2048.0f));
    const size_t count = std::min(mesh.sections.size(), mesh.materials.size());
    for (size_t i = 0; i < count; ++i) {
        if (mesh.sections[i].primitiveCount <= 0) continue;
        bind_base(mesh.materials[i]);
        device_state(gpu::RS_ALPHATESTENABLE, 1);
        device_state(gpu::RS_ALPHAFUNC, CMP_GREATER);
        device_state(gpu::RS_ALPHAREF, uint32_t(reference));
        draw_section(mesh, mesh.sections[i], true);
    }
    // Test and reference go back to off and 0, because they were set on the device directly and no
    // pop would restore them.
    device_state(gpu::RS_ALPHATESTENABLE, 0);
    device_state(gpu::RS_ALPHAREF, 0);
    gfx->setTexture(GFX_NONE, 2);
    ShaderMgr::instance()->endDirectLight();
}

void zrMesh::drawSkinnedAlphaFade(float factor) { draw_skinned_alpha(*this, factor, true); }
void zrMesh::drawSkinnedAlphaDissolve(float factor) { draw_skinned_alpha(*this, factor, false); }

// The cloak and the jump: the effects' program and constants, blended over
// what is behind.
static void draw_blended_effect(zrMesh& mesh) {
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setState(GFX_STATE_SRCBLEND, BLEND_SRCALPHA);
    gfx->setState(GFX_STATE_DESTBLEND, BLEND_INVSRCALPHA);
    const size_t count = std::min(mesh.sections.size(), mesh.materials.size());
    for (size_t i = 0; i < count; ++i) {
        if (mesh.sections[i].primitiveCount <= 0) continue;
        bind_base(mesh.materials[i]);
        draw_section(mesh, mesh.sections[i], true);
    }
    device_state(gpu::RS_ALPHATESTENABLE, 0);
    device_state(gpu::RS_ALPHAREF, 0);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    ShaderMgr::instance()->endDirectLight();
}

void zrMesh::drawCloaked(float factor) {
    if (skinned) return;
    // The hook is optional. It has to come before the draw because it receives the mesh and the
    // factor that the effect depends on.
    if (render_import.setCloakConstants) render_import.setCloakConstants(this, factor);
    draw_blended_effect(*this);
}

void zrMesh::drawHyperjump(float factor) {
    if (skinned || !shader_pixel_stage_on()) return;
    if (render_import.setHyperjumpConstants)
        render_import.setHyperjumpConstants(this, std::sin(factor * 3.14159265f / 2.0f));
    draw_blended_effect(*this);
    coordinates(1, 1);
}
