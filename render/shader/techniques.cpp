// The techniques of the shader manager and of the skinned-mesh set: which
// program each binds and which named constants it loads.
#include "render/mesh/mesh.h"
#include "render/shader/shader_mgr.h"
#include "render/shader/skinned_shaders.h"

namespace {

void bind(GfxShader* shader) {
    if (shader) shader->apply();
}

void unbind(GfxShader* shader) {
    if (shader) shader->unbindPixelShader();
}

}  // namespace

void ShaderMgr::useDirectLight(GfxShader* shader) { bind(shader); }
void ShaderMgr::useDefaultTechnique() { useDirectLight(posShader); }
void ShaderMgr::useGlowFadeTechnique() { useDirectLight(planetGlowFadeShader); }
void ShaderMgr::useEnvironmentMapTechnique() { useDirectLight(envmapShader); }
void ShaderMgr::useDirectLightTechnique() { bind(dlightShader); }
void ShaderMgr::useDirectLightColour() { bind(planetShader); }
void ShaderMgr::useSpecularTechnique() { bind(dlightSpecShader); }
void ShaderMgr::useSpecularEnvironmentTechnique() { bind(envmapSpecShader); }
void ShaderMgr::useSpecularAddTechnique(bool withMap) {
    useDirectLight(withMap ? specularAddSpecShader : specularAddShader);
}
void ShaderMgr::endDirectLight() { unbind(dlightShader); }
void ShaderMgr::endSpecularAdd() { unbind(specularAddShader); }
void ShaderMgr::usePlanetClouds() { bind(cloudShader); }
void ShaderMgr::usePlanetGlow() { useDirectLight(planetGlowShader); }
void ShaderMgr::endPlanetGlow() { unbind(planetGlowShader); }
void ShaderMgr::endPlanet() { unbind(planetShader); }

void SkinnedShaderSet::loadPalette(GfxShader*, const zrMesh*) {}
void SkinnedShaderSet::useLitTechnique(zrMesh*) { bind(litShader); }
void SkinnedShaderSet::useOccluderTechnique(zrMesh*) { bind(depthShader); }
void SkinnedShaderSet::useDissolveTechnique(zrMesh*, float) { bind(dissolveShader); }
void SkinnedShaderSet::useFadeTechnique(zrMesh*, float) { bind(dissolveShader); }
int32_t SkinnedShaderSet::nearestTableNormal(float x, float y, float z) { return nearest_normal(vec3f{x, y, z}); }
