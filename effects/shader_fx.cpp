#include "effects/shader_fx.h"

#include "effects/fast_particles.h"
#include "effects/skybox.h"

#include "render/render.h"

shader_fx_record shader_fx_log;

namespace {

// The flare of the device that asked last; a new device loads its own.
int flare_texture() {
    static uint64_t serial = 0;
    static gpu::surface_id flare = 0;
    gpu::device* d = shader_device();
    if (!d) return 0;
    if (d->serial() != serial) {
        serial = d->serial();
        flare = shader_texture_from_sets(*d, "hjFlare.png");
    }
    return flare;
}

}  // namespace

void shader_fx_register() {
    render_import.createParticleShaders = [] { ++shader_fx_log.createShaders; };
    render_import.releaseParticleShaders = [] { ++shader_fx_log.releaseShaders; };
    render_import.releaseParticleDeviceObjects = [] {
        ++shader_fx_log.releaseDeviceObjects;
        zrFastParticleManager::instance()->releaseDeviceObjects();
    };
    render_import.restoreParticleDeviceObjects = [] {
        ++shader_fx_log.restoreDeviceObjects;
        zrFastParticleManager::instance()->restoreDeviceObjects();
    };
    render_import.clearBeams = [] {
        ++shader_fx_log.clearBeams;
        zrFastParticleManager::instance()->clearBeams();
    };
    render_import.skyBoxCubeLoaded = [](const zrSkyBox* box) { return box && box->environmentMap >= 0; };
    render_import.skyBoxCubeTexture = [](const zrSkyBox* box) { return box ? box->environmentMap : -1; };
    // Until the fast-particle manager's programs exist: no mesh overlay, and
    // the cloak and the jump draw with the default technique.
    render_import.setCloakConstants = [](zrMesh*, float) { ShaderMgr::instance()->useDefaultTechnique(); };
    render_import.setHyperjumpConstants = [](zrMesh*, float) { ShaderMgr::instance()->useDefaultTechnique(); };
    render_import.createTransporter = [](zrModel*) -> zrFastParticles* {
        ++shader_fx_log.transportersMade;
        return nullptr;
    };
    render_import.setHyperjumpDirection = [](bool reverse) {
        ++shader_fx_log.hyperjumpDirections;
        shader_fx_log.hyperjumpReverse = reverse;
    };
    render_import.flareTexture = flare_texture;
    render_import.cloakGlowSetup = [](float value, zrMesh*, zrMatrix) {
        ++shader_fx_log.cloakGlowSetups;
        shader_fx_log.lastGlowSetupValue = value;
        ShaderMgr::instance()->useDefaultTechnique();
    };
    render_import.hyperjumpGlowSetup = [](float value, zrMesh*, zrMatrix) {
        ++shader_fx_log.hyperjumpGlowSetups;
        shader_fx_log.lastGlowSetupValue = value;
        ShaderMgr::instance()->useDefaultTechnique();
    };
    render_import.drawBeams = [](int mode) {
        ++shader_fx_log.beamDraws;
        shader_fx_log.lastBeamMode = mode;
    };
    render_import.drawAnomalyGlow = [](zrAnomalyFX*) { ++shader_fx_log.anomalyGlowDraws; };
}
