/*
 * Fills the renderer's callback table with small functions that forward to the fast-particle
 * manager, the sky box, the anomaly effect and the cloak and jump set-ups. The renderer thus
 * reaches the effects only through the table, which has to be filled before it calls any of these
 * entries. Apart from the table itself no state is kept here.
 */
#include "effects/shader_fx.h"

#include "effects/anomaly_fx.h"
#include "effects/fast_glow.h"
#include "effects/fast_shaders.h"
#include "effects/skybox.h"
#include "render/render.h"

namespace {

// The instance is asked for on each call, so registering does not touch the manager.
zrFastParticleManager* fx_manager() { return zrFastParticleManager::instance(); }

}  // namespace

void shader_fx_register() {
    render_import.createParticleShaders = [] { fx_manager()->createShaders(); };
    render_import.releaseParticleShaders = [] { fx_manager()->releaseShaders(); };
    render_import.releaseParticleDeviceObjects = [] { fx_manager()->releaseDeviceObjects(); };
    render_import.restoreParticleDeviceObjects = [] { fx_manager()->restoreDeviceObjects(); };
    render_import.clearBeams = [] { fx_manager()->clearBeams(); };
    // Zero is a valid texture number; a negative one, like a null box, means no cube.
    render_import.skyBoxCubeLoaded = [](const zrSkyBox* box) { return box && box->environmentMap >= 0; };
    render_import.skyBoxCubeTexture = [](const zrSkyBox* box) { return box ? box->environmentMap : -1; };
    render_import.meshOverlay = [] { return fx_manager()->getMeshOverlay(); };
    render_import.particleSetStates = [] { fx_manager()->setStates(); };
    render_import.setCloakConstants = [](zrMesh* mesh, float t) { fx_manager()->setCloakConstants(mesh, t); };
    render_import.setHyperjumpConstants = [](zrMesh* mesh, float t) { fx_manager()->setHyperjumpConstants(mesh, t); };
    // A renderer that draws nothing gets no transporter: nothing would ever
    // draw or end it.
    render_import.createTransporter = [](zrModel* node) -> zrFastParticles* {
        if (!gfx || !gfx->isD3D()) return nullptr;
        auto* fx = new zrFastTransporterFX(node);
        // The manager gets the new effect before the renderer does, and both then hold the same
        // pointer.
        fx_manager()->add(fx);
        return fx;
    };
    render_import.setHyperjumpDirection = hyperjump_set_direction;
    render_import.flareTexture = [] { return fx_manager()->hyperjumpFlareTexture; };
    render_import.boltTexture = [] { return fx_manager()->boltTexture; };
    render_import.cloakGlowSetup = [](float t, zrMesh* mesh, zrMatrix m) { cloak_mesh_setup(t, mesh, m); };
    render_import.hyperjumpGlowSetup = [](float t, zrMesh* mesh, zrMatrix m) { hyperjump_mesh_setup(t, mesh, m); };
    render_import.drawBeams = [](int glowMode) { fx_manager()->drawBeams(glowMode != 0); };
    render_import.drawAnomalyGlow = [](zrAnomalyFX* anomaly) {
        if (anomaly) anomaly->drawGlow();
    };
}
