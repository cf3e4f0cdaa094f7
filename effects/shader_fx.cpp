#include "effects/shader_fx.h"

#include "effects/skybox.h"

#include "render/render.h"

shader_fx_record shader_fx_log;

void shader_fx_register() {
    render_import.createParticleShaders = [] { ++shader_fx_log.createShaders; };
    render_import.releaseParticleShaders = [] { ++shader_fx_log.releaseShaders; };
    render_import.releaseParticleDeviceObjects = [] { ++shader_fx_log.releaseDeviceObjects; };
    render_import.restoreParticleDeviceObjects = [] { ++shader_fx_log.restoreDeviceObjects; };
    render_import.clearBeams = [] { ++shader_fx_log.clearBeams; };
    render_import.skyBoxCubeLoaded = [](const zrSkyBox* box) { return box && box->environmentMap >= 0; };
    render_import.skyBoxCubeTexture = [](const zrSkyBox* box) { return box ? box->environmentMap : -1; };
    // Until the fast-particle manager's programs exist: no mesh overlay, and
    // the cloak and the jump draw with the default technique.
    render_import.setCloakConstants = [](zrMesh*, float) { ShaderMgr::instance()->useDefaultTechnique(); };
    render_import.setHyperjumpConstants = [](zrMesh*, float) { ShaderMgr::instance()->useDefaultTechnique(); };
}
