// Model drawing: one node and its subtree, once for every view the owning
// object is drawn in. The sphere test comes before any state change; a culled
// node stores one matrix and returns. Children are drawn before the node
// pushes its own transform (their worldMatrix already holds it).
#include <vector>

#include "render/gfx.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/model/breakup.h"
#include "render/model/node_effects.h"
#include "render/model/tag_effects.h"
#include "render/services.h"
#include "render/shader/gfx_shader.h"
#include "render/shader/shader_mgr.h"

namespace {

const model_draw_hooks standins = {
    // The draw runs the clock of a drawn root; the world tick then leaves it
    // alone. A picture drawn with the switch off leaves both to the world.
    [](zrModel* root) {
        if (!model_draw_switch) return;
        node_effect_clock_step(root);
        root->effectDrawn = true;
    },
    node_effect_time,
    node_effect_ramp_coordinates,
    node_effect_draw,
    model_breakup_matrix,
    lightning_pass,
    tag_effects_pass,
};

// `m` into sceneMatrix of every tagged node of the subtree.
void tag_scene_matrices(zrModel* node, const zrMatrix& m) {
    if (node->tagCount > 0) node->sceneMatrix = m;
    for (int i = 0; i < node->childCount; ++i)
        if (node->children[i]) tag_scene_matrices(node->children[i], m);
}

// A system attached to a node: in viewport 0 it only takes the camera and is
// drawn later with the scene's effects; in any other viewport it is drawn at
// once with its own camera off for the call. `restoreFlag` puts the flag back
// as it was, else it is left on.
void attached_system(zrFastParticles* system, bool restoreFlag) {
    if (!system) return;
    if (gfx->currentViewport == 0) {
        if (render_import.captureCamera) render_import.captureCamera(system);
        return;
    }
    const bool saved = render_import.ownCamera ? render_import.ownCamera(system) : true;
    if (render_import.setOwnCamera) render_import.setOwnCamera(system, false);
    if (render_import.drawTree) render_import.drawTree(system);
    if (render_import.setOwnCamera) render_import.setOwnCamera(system, restoreFlag ? saved : true);
}

}  // namespace

model_draw_hooks model_draw_import = standins;

void model_draw_hooks_reset() { model_draw_import = standins; }

void model_box_points(zrModel* node) {
    if (!node || !node->mesh) return;
    const float* w = node->worldMatrix.m;
    const zrVector o{w[12], w[13], w[14]};
    zrVector r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = {w[i * 4], w[i * 4 + 1], w[i * 4 + 2]};
        // A scale in the matrix does not reach the points.
        if (r[i].length() > 0) r[i].normalize();
    }
    const zrMesh& mesh = *node->mesh;
    const float* lo = mesh.boundsMin;
    const float dx = mesh.boundsMax[0] - lo[0], dy = mesh.boundsMax[1] - lo[1], dz = mesh.boundsMax[2] - lo[2];
    zrVector* p = node->boxPoints;
    p[0] = o + r[0] * lo[0] + r[1] * lo[1] + r[2] * lo[2];
    p[1] = p[0] + r[0] * dx;
    p[2] = p[1] + r[1] * dy;
    p[3] = p[0] + r[1] * dy;
    for (int i = 0; i < 4; ++i) p[i + 4] = p[i] + r[2] * dz;
    p[8] = (p[4] + p[6]) * 0.5f;
    p[9] = (p[0] + p[6]) * 0.5f;
}

void zrModel::draw(bool drawEffects, bool drawMeshes, float detail, bool opaquePass) {
    if (!mesh || !gfx) return;
    ShaderMgr* sm = ShaderMgr::instance();
    if (sm->isReflectionPass() && !mesh->isNaval) return;
    // The meshes leave their programs bound; a whole model's draw ends
    // without them, so the fixed-function and 2D draws after it (planets,
    // lines, the HUD) take the device's own pipeline again.
    struct unbind_after_root {
        bool root;
        ~unbind_after_root() {
            if (root) shader_programs_unbind();
        }
    } unbind{parent == nullptr};

    const bool grouping = (mesh->flags & MESH_NO_POSITIONS) != 0;
    bool visible = false;
    if (!grouping) {
        const zrMatrix toView = gfx_model_view();
        visible = gfx->isSphereVisible(&toView, &boxPoints[9], size, detail) || effectMode != 0;
    }
    if (!parent && model_draw_import.advanceEffectClock) model_draw_import.advanceEffectClock(this);
    if (visible || grouping)
        for (int i = 0; i < childCount; ++i)
            if (children[i]) children[i]->draw(drawEffects, drawMeshes, detail, opaquePass);

    if (!visible) {
        if (render_import.skipNextDraw) {
            if (explosionEmitter) render_import.skipNextDraw(explosionEmitter);
            if (planetfallEmitter) render_import.skipNextDraw(planetfallEmitter);
        }
        zrMatrix placement;
        gfx->getMWM(&placement);
        // The children of a grouping node were drawn on their own and keep
        // the matrices of that draw; only a culled subtree takes the placement.
        if (grouping) {
            if (tagCount > 0) sceneMatrix = placement;
        } else {
            tag_scene_matrices(this, placement);
        }
        return;
    }

    gfx->pushMWM();
    zrMatrix m = worldMatrix;
    zrMatrix breakUp;
    if (model_draw_import.breakUpMatrix && model_draw_import.breakUpMatrix(this, &breakUp)) m = m * breakUp;
    gfx->multMWM(&m);

    if (!mesh->animations.empty()) mesh->setFrame(frame, nextFrame, blend);

    // The materials' own opacity words, kept in storage sized to the mesh.
    std::vector<float> savedOpacity;
    const bool faded = opacity < 1.0f;
    if (faded) {
        savedOpacity.reserve(mesh->materials.size());
        for (zrMaterial& material : mesh->materials) {
            savedOpacity.push_back(material.opacity);
            material.opacity = opacity;
        }
    }

    const bool effect = effectMode != 0 || effectPhase != 0;
    if (model_draw_import.rampCoordinates) model_draw_import.rampCoordinates(this);
    if (drawEffects && effect && model_draw_import.drawEffect) model_draw_import.drawEffect(this, opaquePass);

    gfx->getMWM(&sceneMatrix);

    const float t = model_draw_import.effectTime ? model_draw_import.effectTime(this) : 0.0f;
    if (!(effectPhase == 1 && t >= effectDuration)) {
        if (anomaly && render_import.drawAnomaly) render_import.drawAnomaly(anomaly, 0);
        if (!ignoreBounds && drawMeshes && effectMode == 0 && !anomaly) mesh->draw(opaquePass);
    }

    if (planetfallEmitter && render_import.captureCamera) render_import.captureCamera(planetfallEmitter);
    attached_system(explosionEmitter, false);
    for (zrFastParticles* system : emitters) attached_system(system, true);

    if (lightningEffect && !skinned) {
        sm->queueGlowHeatTrail(this, gfx_model_view());
        if (model_draw_import.drawLightning) model_draw_import.drawLightning(this);
    }
    if (skinned) sm->queueModelOccluder(mesh, this, gfx_model_view());
    if (effect)
        if (gpu::device* d = shader_device()) d->set_render_state(gpu::RS_STENCILENABLE, 0);

    if (faded)
        for (size_t i = 0; i < savedOpacity.size() && i < mesh->materials.size(); ++i)
            mesh->materials[i].opacity = savedOpacity[i];

    if (!anomaly && model_draw_import.tagEffects) model_draw_import.tagEffects(this, drawEffects);
    gfx->popMWM();
}
