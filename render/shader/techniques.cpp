// The techniques of the shader manager and of the skinned-mesh set: which
// program each binds, which named constants it loads from the matrix stacks
// and the directional light, and which textures and sampler states it sets.
//
// Products are in row-vector order (A x B applies A first); every matrix
// constant is transposed before it is loaded, so a text applies it to a
// column vector. The bone palette alone is loaded as it is.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/device/gfx_d3d.h"
#include "render/mesh/mesh.h"
#include "render/services.h"
#include "render/shader/shader_mgr.h"
#include "render/shader/skinned_shaders.h"

namespace {

// Direct3D's numbers for the render states the techniques set.
constexpr int blend_zero = 1, blend_one = 2, blend_src_alpha = 5, blend_inv_src_alpha = 6;
constexpr int cull_counter_clockwise = 3;
constexpr uint32_t compare_greater = 5;

// a x b: a applied first (zrMatrix's operator* applies its argument first).
zrMatrix then(const zrMatrix& a, const zrMatrix& b) { return b * a; }

zrMatrix transposed(const zrMatrix& a) {
    zrMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = a.m[r * 4 + c];
    return out;
}

zrMatrix without_translation(zrMatrix m) {
    m.clearTranslation();
    return m;
}

// The tops of the three matrix stacks.
struct Stacks {
    zrMatrix M, W, P;
};

Stacks stacks() {
    Stacks s;
    if (gfx) {
        gfx->getMWM(&s.M);
        gfx->getWVM(&s.W);
        gfx->getPM(&s.P);
    }
    return s;
}

void set_vector(gpu::constant_table* table, const char* name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    table->set_vector(name, v);
}

void set_vector(gpu::constant_table* table, const char* name, const zrVector& v, float w) {
    set_vector(table, name, v.x, v.y, v.z, w);
}

void load_view_matrices(GfxShader* shader, const zrMatrix& MW, const zrMatrix& P) {
    shader_load_view_matrices(shader, MW, P);
}

// The light direction d as a row vector through `m` without its translation,
// normalised (a zero result is not tested for).
zrVector light_through(const zrMatrix& m) {
    zrVector d = zrDirLight::instance().direction;
    d = d.transformed(without_translation(m));
    d.normalize();
    return d;
}

// LV: the light in view space.
zrVector view_light(const Stacks& s) { return light_through(s.W); }

void set_light_colour(gpu::constant_table* table) {
    const zrDirLight& light = zrDirLight::instance();
    set_vector(table, "dlightColor", light.colour[0], light.colour[1], light.colour[2], 1.0f);
}

// The light's ambient with `w`, or each component raised by `lift` and capped at 1.
void set_ambient(gpu::constant_table* table, float w, float lift = 0.0f) {
    const float* a = zrDirLight::instance().ambient;
    auto c = [&](float v) { return lift != 0.0f && v + lift > 1.0f ? 1.0f : v + lift; };
    set_vector(table, "ambient", c(a[0]), c(a[1]), c(a[2]), w);
}

// The renderer's enabled point and spot lights for the pixel texts' `lit`,
// in view space (world through W), at most four in handle order; the count
// is loaded every time, since a program keeps the last count it was given.
// The directional lights are the shared directional light's business.
void set_local_lights(gpu::constant_table* table, const zrMatrix& W) {
    constexpr int most = 4;
    if (!table->has("localLightCount")) return;  // a text without `lit`
    // The constants' names, spelt once rather than at every draw.
    static const char* const pos[most] = {"localLightPos[0]", "localLightPos[1]", "localLightPos[2]",
                                          "localLightPos[3]"};
    static const char* const dir[most] = {"localLightDir[0]", "localLightDir[1]", "localLightDir[2]",
                                          "localLightDir[3]"};
    static const char* const colour[most] = {"localLightColor[0]", "localLightColor[1]", "localLightColor[2]",
                                             "localLightColor[3]"};
    static const char* const atten[most] = {"localLightAtten[0]", "localLightAtten[1]", "localLightAtten[2]",
                                            "localLightAtten[3]"};
    int count = 0;
    if (auto* d3d = dynamic_cast<GfxD3D*>(gfx)) {
        for (const auto& [handle, entry] : d3d->lights) {
            const gpu::light& l = entry.light;
            if (!entry.enabled || (l.type != GFX_LIGHT_POINT && l.type != GFX_LIGHT_SPOT)) continue;
            // A black light adds nothing (the scene keeps its planet light so while no planet shines).
            if (l.diffuse[0] == 0 && l.diffuse[1] == 0 && l.diffuse[2] == 0) continue;
            if (count == most) break;
            const zrVector at = zrVector(l.position[0], l.position[1], l.position[2]).transformed(W);
            zrVector axis = zrVector(l.direction[0], l.direction[1], l.direction[2]).transformed(without_translation(W));
            axis.normalize();
            // A point light's cone takes in every way out of it.
            const bool spot = l.type == GFX_LIGHT_SPOT;
            const float inner = spot ? std::cos(0.5f * l.theta) : -2.0f, outer = spot ? std::cos(0.5f * l.phi) : -2.0f;
            set_vector(table, pos[count], at, l.range);
            set_vector(table, dir[count], axis, inner);
            set_vector(table, colour[count], l.diffuse[0], l.diffuse[1], l.diffuse[2], outer);
            set_vector(table, atten[count], l.attenuation0, l.attenuation1, l.attenuation2, l.falloff);
            ++count;
        }
    }
    table->set_float("localLightCount", float(count));
}

void set_texture(int stage, gpu::surface_id texture) {
    if (gpu::device* d = shader_device()) d->set_texture(stage, texture);
}

void set_clamped(int sampler, bool alsoW) {
    gpu::device* d = shader_device();
    if (!d) return;
    d->set_sampler_state(sampler, gpu::SAMP_ADDRESSU, gpu::TADDRESS_CLAMP);
    d->set_sampler_state(sampler, gpu::SAMP_ADDRESSV, gpu::TADDRESS_CLAMP);
    if (alsoW) d->set_sampler_state(sampler, gpu::SAMP_ADDRESSW, gpu::TADDRESS_CLAMP);
}

void set_render_state(int state, uint32_t value) {
    if (gpu::device* d = shader_device()) d->set_render_state(state, value);
}

void cache_state(int index, int value) {
    if (gfx) gfx->setState(index, value);
}

void unbind(GfxShader* shader) {
    if (shader) shader->unbindPixelShader();
}

}  // namespace

// ---- lighting techniques ----

void ShaderMgr::useDirectLight(GfxShader* shader) {
    if (!shader) return;
    Stacks s = stacks();
    const zrDirLight& light = zrDirLight::instance();
    zrMatrix MW = then(s.M, s.W);
    load_view_matrices(shader, MW, s.P);
    gpu::constant_table* v = shader->getVertexConstants();
    v->set_matrix("proj_matrix", transposed(then(s.W, s.P)).m);
    v->set_matrix("world_matrix", transposed(s.M).m);
    set_vector(v, "dlightPos", light.direction, 1.0f);
    set_ambient(v, 1.0f);
    if (shader->hasPixelConstants()) {
        gpu::constant_table* p = shader->getPixelConstants();
        set_vector(p, "dlightPos", view_light(s), 1.0f);
        set_light_colour(p);
        set_ambient(p, 1.0f);
        p->set_float("specularPower", 55.0f);
        set_local_lights(p, s.W);
    }
    shader->apply();
}

void ShaderMgr::useDefaultTechnique() { useDirectLight(posShader); }

void ShaderMgr::useGlowFadeTechnique() { useDirectLight(planetGlowFadeShader); }

// The sky box's cube on `stage` when the manager has a sky box (none when its cube is missing).
static void sky_cube_on(const zrSkyBox* skyBox, int stage) {
    if (!skyBox) return;
    int handle = render_import.skyBoxCubeTexture ? render_import.skyBoxCubeTexture(skyBox) : -1;
    const GfxTextureInfo* info = handle >= 0 && gfx ? gfx->getTextureInfo(handle) : nullptr;
    set_texture(stage, info ? info->object : 0);
}

void ShaderMgr::useEnvironmentMapTechnique() {
    if (!envmapShader) return;
    useDirectLight(envmapShader);
    sky_cube_on(skyBox, 1);
}

void ShaderMgr::useDirectLightTechnique() {
    if (!dlightShader) return;
    Stacks s = stacks();
    load_view_matrices(dlightShader, then(s.M, s.W), s.P);
    dlightShader->apply();
    zrVector lv = view_light(s);
    gpu::constant_table* v = dlightShader->getVertexConstants();
    v->set_float("specularPower", 15.0f);
    set_vector(v, "dlightPos", lv, 1.0f);
    set_texture(1, 0);
    if (shader_pixel_stage_on()) {
        gpu::constant_table* p = dlightShader->getPixelConstants();
        set_light_colour(p);
        set_vector(p, "dlightPos", lv, 1.0f);
        set_ambient(p, 10.0f);
        p->set_float("specularPower", 15.0f);
        set_local_lights(p, s.W);
    }
}

void ShaderMgr::useDirectLightColour() {
    if (!planetShader) return;
    Stacks s = stacks();
    load_view_matrices(planetShader, then(s.M, s.W), s.P);
    planetShader->apply();
    if (!planetShader->hasPixelConstants()) return;
    gpu::constant_table* p = planetShader->getPixelConstants();
    set_vector(p, "dlightPos", view_light(s), 1.0f);
    set_light_colour(p);
    // In space, against the backdrop's sky, a planet shows half its colour unlit.
    if (render_import.backdropSkyBox && render_import.backdropSkyBox())
        set_vector(p, "ambient", 0.5f, 0.5f, 0.5f, 1.0f);
    else
        set_ambient(p, 10.0f);
}

// The specular techniques: the caller has put the specular map on stage 1.
static void specular_technique(GfxShader* shader) {
    Stacks s = stacks();
    load_view_matrices(shader, then(s.M, s.W), s.P);
    shader->apply();
    gpu::constant_table* p = shader->getPixelConstants();
    set_vector(p, "dlightPos", view_light(s), 1.0f);
    set_light_colour(p);
    set_ambient(p, 1.0f);
    p->set_float("specularPower", 5.0f);
    set_local_lights(p, s.W);
}

void ShaderMgr::useSpecularTechnique() {
    if (dlightSpecShader) specular_technique(dlightSpecShader);
}

void ShaderMgr::useSpecularEnvironmentTechnique() {
    if (!envmapSpecShader) return;
    specular_technique(envmapSpecShader);
    sky_cube_on(skyBox, 2);
}

void ShaderMgr::useSpecularAddTechnique(bool withMap) {
    if (withMap) {
        if (!specularAddSpecShader) return;
        useDirectLight(specularAddSpecShader);
        const gpu::surface_id cube = normaliserCubeMap();
        set_texture(1, cube);
        set_texture(2, cube);
        set_clamped(1, true);
        set_clamped(2, true);
    } else {
        if (!specularAddShader) return;
        useDirectLight(specularAddShader);
        set_texture(0, envSpecMap);
        set_texture(1, normaliserCubeMap());
        set_clamped(0, true);
        set_clamped(1, true);
    }
}

void ShaderMgr::endDirectLight() { unbind(dlightShader); }

void ShaderMgr::endSpecularAdd() { unbind(specularAddShader); }

// ---- planet techniques ----

float ShaderMgr::cloudTime(uint32_t ms) { return float(ms % 1200000u) / 20000.0f; }

void ShaderMgr::usePlanetClouds() {
    if (!cloudShader) return;
    float turn = cloudTime(cloudClock ? cloudClock() : 0);
    zrMatrix R;
    R.rotateY(360.0f * turn);
    Stacks s = stacks();
    zrMatrix RMW = then(then(R, s.M), s.W);
    load_view_matrices(cloudShader, RMW, s.P);
    cloudShader->apply();
    zrVector lc = zrDirLight::instance().direction;
    lc = lc.transformed(without_translation(R));
    lc = lc.transformed(without_translation(s.W));
    lc.normalize();
    if (!cloudShader->hasPixelConstants()) return;
    gpu::constant_table* p = cloudShader->getPixelConstants();
    set_vector(p, "dlightPos", lc, 1.0f);
    set_light_colour(p);
    set_vector(p, "ambient", 0.5f, 0.5f, 0.5f, 1.0f);
    cloudShader->getVertexConstants()->set_float("cloudTime", turn);
    set_texture(1, cloudMap);
}

void ShaderMgr::usePlanetGlow() {
    if (!planetGlowShader) return;
    useDirectLight(planetGlowShader);
    if (!shader_pixel_stage_on()) {
        // Without pixel programs the rim would be a flat sheet: add nothing.
        cache_state(GFX_STATE_SRCBLEND, blend_zero);
        cache_state(GFX_STATE_DESTBLEND, blend_one);
        return;
    }
    set_vector(planetGlowShader->getPixelConstants(), "rim_color", rimColour[0], rimColour[1], rimColour[2], 1.0f);
    cache_state(GFX_STATE_CULLMODE, cull_counter_clockwise);
    cache_state(GFX_STATE_ALPHABLENDENABLE, 1);
    cache_state(GFX_STATE_SRCBLEND, blend_one);
    cache_state(GFX_STATE_DESTBLEND, blend_one);
}

void ShaderMgr::endPlanetGlow() {
    unbind(planetGlowShader);
    cache_state(GFX_STATE_SRCBLEND, blend_src_alpha);
    cache_state(GFX_STATE_DESTBLEND, blend_inv_src_alpha);
}

void ShaderMgr::endPlanet() { unbind(planetShader); }

// ---- skinned-mesh techniques ----

void SkinnedShaderSet::loadPalette(GfxShader* shader, const zrMesh* mesh) {
    if (!shader || !mesh) return;
    // A larger skeleton draws with the first paletteSize bones; the texts
    // clamp every index into the palette.
    int count = std::min({mesh->boneCount, int(mesh->bones.size()), paletteSize});
    gpu::constant_table* v = shader->getVertexConstants();
    char name[24];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "boneMats[%d]", i);
        v->set_matrix(name, mesh->bones[size_t(i)].skinMatrix.m);
    }
}

namespace {

// The steps the four skinned techniques share: palette, view matrices, the
// program bound; then, with a pixel part, the light. `objectLight` picks LO
// (the mesh's own space) over LV. True when the program has a pixel part.
bool skinned_lit(SkinnedShaderSet& set, GfxShader* shader, const zrMesh* mesh, bool objectLight, float ambientLift) {
    set.loadPalette(shader, mesh);
    Stacks s = stacks();
    load_view_matrices(shader, then(s.M, s.W), s.P);
    shader->apply();
    if (!shader->hasPixelConstants()) return false;
    zrVector light;
    if (objectLight) {
        zrMatrix inverse;
        zrMatrix::inverse(inverse, s.M);  // a singular M leaves the identity
        light = light_through(inverse);
    } else {
        light = view_light(s);
    }
    gpu::constant_table* p = shader->getPixelConstants();
    set_vector(shader->getVertexConstants(), "dlightPos", light, 1.0f);
    set_vector(p, "dlightPos", light, 1.0f);
    set_light_colour(p);
    set_ambient(p, 10.0f, ambientLift);
    p->set_float("specularPower", 55.0f);
    return true;
}

// The alpha test of the dissolve and fade: pixels above factor x 255 stay.
void dissolve_maps(const SkinnedShaderSet& set, gpu::surface_id second, float factor) {
    set_texture(1, set.decayMap);
    set_texture(2, second);
    // A factor outside 0..1, NaN among them, tests against 255 (nothing stays).
    const float scaled = factor * 255.0f;
    const int ref = scaled >= 0.0f && scaled < 256.0f ? int(scaled) : 255;
    set_render_state(gpu::RS_ALPHATESTENABLE, 1);
    set_render_state(gpu::RS_ALPHAFUNC, compare_greater);
    set_render_state(gpu::RS_ALPHAREF, uint32_t(ref));
    set_clamped(2, false);
}

}  // namespace

void SkinnedShaderSet::useLitTechnique(zrMesh* mesh) {
    if (litShader) skinned_lit(*this, litShader, mesh, true, 0.2f);
}

void SkinnedShaderSet::useOccluderTechnique(zrMesh* mesh) {
    if (depthShader) skinned_lit(*this, depthShader, mesh, false, 0.2f);
}

void SkinnedShaderSet::useDissolveTechnique(zrMesh* mesh, float factor) {
    if (!dissolveShader || !skinned_lit(*this, dissolveShader, mesh, true, 0.1f)) return;
    dissolveShader->getPixelConstants()->set_float("entropy", factor * 8.0f);
    dissolve_maps(*this, deathMap, factor);
}

void SkinnedShaderSet::useFadeTechnique(zrMesh* mesh, float factor) {
    useDissolveTechnique(mesh, factor);
    dissolve_maps(*this, transportMap, factor);
}

int32_t SkinnedShaderSet::nearestTableNormal(float x, float y, float z) { return nearest_normal(vec3f{x, y, z}); }
