// ShaderMgr: the program set of the device, its textures, the glow targets,
// the glow queues and the rendering options.
#include "render/shader/shader_mgr.h"

#include <cstring>
#include <span>
#include <string>

#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"
#include "render/mesh/mesh.h"
#include "render/services.h"
#include "render/shader/skinned_shaders.h"

// Builds, hands out and releases what the shaded drawing and the full-screen glow need from one
// device: the programs, the cube and cloud textures, the glow targets and the per-frame glow
// queues. init adopts the device and runs setUp, while the normaliser cube and the glow targets
// wait until first use. Ids are tied to a device by its serial, so a replaced device makes the
// manager forget them instead of releasing them. During a frame the queue methods collect items,
// finishFrame draws the glow from them, and clearLists empties the queues for the next frame.
render_services render_import;

namespace {

// Must equal glow_size in glow.cpp, whose viewport covers the target. With 1024 here and 512
// there, the bright parts would fill only a quarter of the surface.
constexpr int glow_target_size = 512;

void manager_log(const char* text) {
    gfx_log.info("%s", text);
    log_printf("%s", text);
}

bool source_image(const char* file, std::span<const uint8_t>& image) {
    // The primary set wins when both hold the file. The bytes lie in the resource layer's shared
    // buffer, so decode them before another resource is read.
    return resource_image(Gfx::primaryResourceSet(), file, image) ||
           resource_image(Gfx::supplementalResourceSet(), file, image);
}

// Whether either set holds the file (nothing is read).
bool in_sets(const char* file) {
    return resfs_find(Gfx::primaryResourceSet(), file) || resfs_find(Gfx::supplementalResourceSet(), file);
}

// The normalisation cube map: a DDS cube file of six square faces, one level.
gpu::surface_id cube_from_sets(gpu::device& d, const char* file) {
    std::span<const uint8_t> image;
    if (!source_image(file, image)) return 0;
    gpu::dds_image cube;
    std::string why;
    if (!decode_cube_file(image.data(), image.size(), cube, &why)) {
        log_printf("%s is no cube map of six square faces%s%s\n", file, why.empty() ? "" : ": ", why.c_str());
        return 0;
    }
    return upload_cube_texture(d, cube.width, cube.argb.data());
}

// A program with the manager's entries.
GfxShader* program(const char* label, const char* file, const char* vertexProfile, const char* pixelProfile) {
    // A null pixel profile means a vertex-only program, as for pos.vsh. Its pixelShader stays 0,
    // and GfxShader::apply then leaves the fixed-function pixel stage in place.
    bool pixel = pixelProfile != nullptr;
    return new GfxShader(label, file, "vs_main", vertexProfile, pixel, pixel ? "ps_main" : "", pixel ? pixelProfile : "");
}

// Takes the pointer by reference so that the member itself becomes null. A second release then
// deletes null, which does nothing.
void drop(GfxShader*& shader) {
    delete shader;
    shader = nullptr;
}

}  // namespace

gpu::surface_id shader_texture_from_sets(gpu::device& d, const char* file) {
    std::span<const uint8_t> image;
    if (!source_image(file, image)) return 0;
    gpu::decoded_image picture;
    if (!decode_texture_file(image.data(), image.size(), picture, nullptr)) return 0;
    picture.argb.resize(size_t(picture.width) * size_t(picture.height));  // the first face or slice
    // Only the top level is uploaded; the device makes the smaller ones from it below.
    gpu::surface_id id = upload_argb_texture(d, picture, 0);
    if (id) d.generate_mipmaps(id);
    return id;
}

ShaderMgr* ShaderMgr::instance() {
    // Created on first use and never deleted, so no destructor runs at exit, when the device may
    // be gone.
    static ShaderMgr* manager = new ShaderMgr();
    return manager;
}

const char* ShaderMgr::normaliserFile(int level) {
    switch (level) {
        case 0: return "normalizer_128.dds";
        case 1: return "normalizer_256.dds";
        // Any level other than 0 or 1, negative ones included, takes the 512 map.
        default: return "normalizer_512.dds";
    }
}

gpu::device* ShaderMgr::device() const {
    gpu::device* d = shader_device();
    // Null once the renderer has moved to another device, so ids made on the old one are never
    // used or released on the new one.
    return d && d->serial() == deviceSerial ? d : nullptr;
}

void ShaderMgr::forgetDevice() {
    // The objects went with their device: the programs release nothing and
    // the surface ids are dropped.
    releaseShaders();
    // The ids must become 0 here: createGlowTargets skips a target whose id is set, so a stale id
    // would stop a new surface from being made.
    glowTarget = blurTarget = glowDepth = 0;
    normaliserCube = cloudMap = envSpecMap = 0;
    normaliserPending = glowTargetsDeferred = false;
    SkinnedShaderSet::instance()->release();
    deviceObjectsReady = false;
}

gpu::device* ShaderMgr::adoptDevice() {
    gpu::device* d = shader_device();
    if (d && d->serial() != deviceSerial) {
        // Runs while deviceSerial still holds the old serial. device() therefore returns null
        // inside it, and releaseShaders cannot release old ids on the new device. Storing the new
        // serial first would break that.
        forgetDevice();
        deviceSerial = d->serial();
    }
    return d;
}

void ShaderMgr::init() {
    if (!adoptDevice()) return;
    setUp();
    // The glow targets are made by the first glow pass (glowTargetsReady):
    // a program that never draws a glow never pays for three 512 x 512 surfaces.
    deviceObjectsReady = true;
    glowTargetsDeferred = true;
}

bool ShaderMgr::glowTargetsReady() {
    if (glowTargetsDeferred) {
        // Cleared before the attempt, so a failed creation is not repeated on each glow pass. The
        // new targets need no clearing, because glowSteps clears both before it draws.
        glowTargetsDeferred = false;
        createGlowTargets(false);
    }
    return glowTarget != 0;
}

gpu::surface_id ShaderMgr::normaliserCubeMap() {
    if (!normaliserPending) return normaliserCube;
    // Cleared before loading, so a bad file is decoded and logged once; later calls return 0 at
    // once.
    normaliserPending = false;
    gpu::device* d = device();
    if (d) normaliserCube = cube_from_sets(*d, normaliserFile(quality));
    if (!normaliserCube) manager_log("Couldn't load Normalization Cube Map!\n");
    return normaliserCube;
}

void ShaderMgr::createGlowTargets(bool clearNew) {
    gpu::device* d = device();
    if (!d) return;
    // Render targets of this device layer have one level and a depth buffer of their own.
    for (gpu::surface_id* target : {&glowTarget, &blurTarget}) {
        // Makes only what is absent, so a repeated call keeps existing surfaces and tries again
        // those that failed.
        if (*target) continue;
        if (gpu::failed(d->create_render_target(glow_target_size, glow_target_size, gpu::FMT_A8R8G8B8, target))) {
            *target = 0;
            continue;
        }
        if (clearNew) d->color_fill(*target, nullptr, 0);
    }
    // Shared by the glow drawing at the same size as the targets. glowSteps clears depth and
    // stencil together, hence a format that has both.
    if (!glowDepth && gpu::failed(d->create_depth_stencil_surface(glow_target_size, glow_target_size,
                                                                  gpu::FMT_D24S8, &glowDepth)))
        glowDepth = 0;
}

// Rebuilds programs, declarations and textures from the current quality and device versions. Both
// versions must reach 2.0 for the first set: pixel 2.0 with vertex 1.1 takes the fallback, as does
// having no renderer.
void ShaderMgr::setUp() {
    gpu::device* d = adoptDevice();
    if (!d) return;
    // A set already built is released first, so a second set-up never leaks the first.
    releaseShaders();
    // 1. The set by the device's shader versions.
    bool old = !gfx || gfx->getPixelShaderVersion() < 2.0f || gfx->getVertexShaderVersion() < 2.0f;
    // 2. The programs, in their order.
    if (!old) {
        envmapShader = program("dlight shader spec envmap", "envmap_2_0_hi.vsh", "vs_2_0", "ps_2_0");
        envmapSpecShader = program("dlight shader envmap", "envmapSpec_2_0_hi.vsh", "vs_2_0", "ps_2_0");
        dlightShader = program("direct light shader", "dlight_2_0_hi.vsh", "vs_2_0", "ps_2_0");
        dlightSpecShader = program("direct light shader spec", "dlightSpec_2_0_hi.vsh", "vs_2_0", "ps_2_0");
        planetShader = program("Planet Shader", "planet_2_0_hi.vsh", "vs_2_0", "ps_2_0");
        cloudShader = program("Planet Cloud Shader", "planetCloud_2_0.vsh", "vs_2_0", "ps_2_0");
        planetGlowShader = program("Planet Glow Shader", "planetglow_1_1.vsh", "vs_1_1", "ps_1_1");
        glowShader = program("FS glow", "glowFullScreen_2_0.vsh", "vs_1_1", "ps_2_0");
        // No glow pass binds it on this set; it is built so both sets hold the same members.
        glowShader2 = program("FS glow - old path", "glowFullScreen8Tap_2_0.vsh", "vs_1_1", "ps_2_0");
        posShader = program("pos shader", "pos.vsh", "vs_1_1", nullptr);
        // glowSteps reads this value: 2 binds the glow target to stage 0 alone and keeps
        // glowShader for both passes.
        shaderModel = 2;
    } else {
        // This pair exists only in the fallback set. On the other set both pointers stay null,
        // which is why later steps test them.
        specularAddShader = program("PS 1.1 spec fallback shader", "specularAdd_1_1.vsh", "vs_1_1", "ps_1_1");
        specularAddSpecShader =
            program("PS 1.1 spec fallback shader w/specTex", "specularAddSpec_1_1.vsh", "vs_1_1", "ps_1_1");
        dlightShader = program("dlight shader", "dlight_1_1_hi.vsh", "vs_1_1", "ps_1_1");
        // The same text as dlightShader but a separate object, since releaseShaders deletes each
        // member on its own.
        dlightSpecShader = program("dlight shader", "dlight_1_1_hi.vsh", "vs_1_1", "ps_1_1");
        envmapShader = program("dlight shader envmap", "envmap_1_1_lo.vsh", "vs_1_1", "ps_1_1");
        envmapSpecShader = program("dlight shader spec envmap", "envmapSpec_1_1_hi.vsh", "vs_1_1", "ps_1_1");
        posShader = program("pos shader", "pos.vsh", "vs_1_1", nullptr);
        planetShader = program("Planet Shader", "planet_1_1_hi.vsh", "vs_1_1", "ps_1_1");
        glowShader = program("FS glow", "glowFullScreen_1_1.vsh", "vs_1_1", "ps_1_1");
        glowShader2 = program("FS glow2", "glowFullScreen2_1_1.vsh", "vs_1_1", "ps_1_1");
        planetGlowShader = program("Planet Glow Shader", "planetglow_1_1.vsh", "vs_1_1", "ps_1_1");
        cloudShader = program("Planet Cloud Shader", "planetCloud_1_1_lo.vsh", "vs_1_1", "ps_1_1");
        // Any value but 2 makes glowSteps bind the glow target to stages 0 to 3, and on the
        // lower-quality path switch to glowShader2 for the second pass.
        shaderModel = 0;
    }
    planetGlowFadeShader = program("Planet Glow FadeShader", "planetGlowFade_1_1.vsh", "vs_1_1", "ps_1_1");
    // 3.
    setRimColour(0.0f, 1.0f, 1.0f);
    // 4. The declarations.
    for (GfxShader* s : {dlightShader, envmapShader, envmapSpecShader, posShader, planetShader, planetGlowFadeShader,
                         cloudShader, planetGlowShader, dlightSpecShader})
        s->createDeclaration(plain_mesh_declaration);
    // The glow passes draw a quad of four float4 positions, 16 bytes a vertex, not the 40-byte
    // mesh layout.
    glowShader->createDeclaration(screen_quad_declaration);
    if (glowShader2) glowShader2->createDeclaration(screen_quad_declaration);
    if (specularAddShader) specularAddShader->createDeclaration(plain_mesh_declaration);
    if (specularAddSpecShader) specularAddSpecShader->createDeclaration(plain_mesh_declaration);
    // 5. The normalisation cube map of the quality level: decoded and sent
    // to the device when a technique first samples it (six faces of up to
    // 512 x 512 are a large part of a start), so here only its file is sought.
    if (!in_sets(normaliserFile(quality))) {
        // Returning here leaves normaliserPending false, so normaliserCubeMap gives 0 without
        // trying. The programs stay built, but the two maps, the skinned set and the particle
        // programs are not set up in this call. A failed map below ends the set-up in the same
        // way.
        manager_log("Couldn't load Normalization Cube Map!\n");
        return;
    }
    normaliserPending = true;
    // 6.
    cloudMap = shader_texture_from_sets(*d, "ExtPlanetCloudMap.png");
    if (!cloudMap) {
        manager_log("Couldn't load ExtPlanetCloudMap.png!\n");
        return;
    }
    envSpecMap = shader_texture_from_sets(*d, "envmapSpec.png");
    if (!envSpecMap) {
        manager_log("Couldn't load envmapSpec.png!\n");
        return;
    }
    // 7.
    SkinnedShaderSet::instance()->setUp();
    if (render_import.createParticleShaders) render_import.createParticleShaders();
}

// Releases the textures as well as the programs. It can be called again at once, since ids end at
// 0 and pointers at null.
void ShaderMgr::releaseShaders() {
    if (gpu::device* d = device()) {
        for (gpu::surface_id id : {normaliserCube, cloudMap, envSpecMap})
            if (id) d->release(id);
    }
    normaliserCube = cloudMap = envSpecMap = 0;
    normaliserPending = false;
    // setUp makes these two together, so testing one covers both.
    if (specularAddShader) {
        drop(specularAddShader);
        drop(specularAddSpecShader);
    }
    for (GfxShader** s : {&cloudShader, &dlightShader, &dlightSpecShader, &envmapShader, &envmapSpecShader,
                          &planetShader, &planetGlowShader, &posShader, &planetGlowFadeShader, &glowShader2,
                          &glowShader})
        drop(*s);
}

void ShaderMgr::setQuality(int level) {
    // Stored before setUp, which looks for the normaliser file of this level.
    quality = level;
    releaseShaders();
    setUp();
}

// Drops the glow surfaces and the skinned and particle objects, but keeps this manager's own
// programs and textures. deviceObjectsReady stays true, so restoreDeviceObjects can follow.
void ShaderMgr::releaseDeviceObjects() {
    if (!deviceObjectsReady) return;
    if (gpu::device* d = device()) {
        for (gpu::surface_id id : {glowTarget, blurTarget, glowDepth})
            if (id) d->release(id);
    }
    glowTarget = blurTarget = glowDepth = 0;
    // Until the restore makes them again, no glow pass makes them either.
    glowTargetsDeferred = false;
    SkinnedShaderSet::instance()->release();
    if (render_import.releaseParticleShaders) render_import.releaseParticleShaders();
    if (render_import.releaseParticleDeviceObjects) render_import.releaseParticleDeviceObjects();
}

void ShaderMgr::restoreDeviceObjects() {
    if (!deviceObjectsReady) return;
    // Makes the targets now rather than at the first glow pass, because the release switched the
    // deferral off, and clears them to zero.
    createGlowTargets(true);
    SkinnedShaderSet::instance()->setUp();
    if (render_import.createParticleShaders) render_import.createParticleShaders();
    if (render_import.restoreParticleDeviceObjects) render_import.restoreParticleDeviceObjects();
}

void ShaderMgr::applyTextureFiltering(int stage) {
    // Uses the renderer's current device without the serial check, since sampler states do not
    // depend on the objects made here.
    gpu::device* d = shader_device();
    if (!d) return;
    if (textureFiltering == 0) {
        d->set_sampler_state(stage, gpu::SAMP_MAGFILTER, gpu::TEXF_LINEAR);
        d->set_sampler_state(stage, gpu::SAMP_MINFILTER, gpu::TEXF_LINEAR);
        d->set_sampler_state(stage, gpu::SAMP_MIPFILTER, gpu::TEXF_LINEAR);
    } else {
        d->set_sampler_state(stage, gpu::SAMP_MAGFILTER, gpu::TEXF_ANISOTROPIC);
        d->set_sampler_state(stage, gpu::SAMP_MINFILTER, gpu::TEXF_ANISOTROPIC);
        // Mip filtering stays linear, as Direct3D 9 offers anisotropic filtering only for
        // magnification and minification.
        d->set_sampler_state(stage, gpu::SAMP_MIPFILTER, gpu::TEXF_LINEAR);
    }
    // With a device maximum of 16, mode 0 sets 1, mode 1 sets 8 and mode 2 sets 16. Other modes
    // get the anisotropic filters but leave the level as it was.
    int most = d->max_anisotropy();
    switch (textureFiltering) {
        case 0: d->set_sampler_state(stage, gpu::SAMP_MAXANISOTROPY, 1); break;
        case 1: d->set_sampler_state(stage, gpu::SAMP_MAXANISOTROPY, uint32_t(most >> 1)); break;
        case 2: d->set_sampler_state(stage, gpu::SAMP_MAXANISOTROPY, uint32_t(most)); break;
        default: break;
    }
}

bool ShaderMgr::glowEnabled() const {
    // The callback is reached only with a sky box and a filled table entry; otherwise the glow
    // counts as off.
    return skyBox && render_import.skyBoxCubeLoaded && render_import.skyBoxCubeLoaded(skyBox);
}

void ShaderMgr::setRimColour(float r, float g, float b) {
    rimColour[0] = r;
    rimColour[1] = g;
    rimColour[2] = b;
}

// ---- the glow queues ----

void ShaderMgr::clearLists() {
    // Drawing the glow does not empty these queues, so without this call each frame old items
    // would be drawn again and the lists would grow. glowEffects is left alone here because
    // finishFrame clears it.
    glowHeatTrails.clear();
    glowSections.clear();
    glowCallbackSections.clear();
    glowOccluders.clear();
    if (render_import.clearBeams) render_import.clearBeams();
}

namespace {

// Whether the glow map (fifth texture slot) of a section's material has TextureDB flag 3.
bool glow_map_flag3(const zrMesh* mesh, int section) {
    // Missing data or a section out of range answers false, so the callers still queue the item.
    if (!mesh || !gfx || section < 0 || size_t(section) >= mesh->materials.size()) return false;
    const GfxTextureInfo* info = gfx->getTextureInfo(mesh->materials[size_t(section)].textures[4]);
    return info && info->dbFlag3;
}

}  // namespace

void ShaderMgr::queueGlowHeatTrail(zrModel* model, const zrMatrix& matrix) {
    GlowItem item;
    // The item holds a plain pointer, so the model must outlive the glow pass or the next
    // clearLists.
    item.model = model;
    item.matrix = matrix;
    glowHeatTrails.push_back(item);
}

void ShaderMgr::queueGlowSectionCallback(zrMesh* mesh, int section, const zrMatrix& matrix,
                                         void (*callback)(float, zrMesh*, zrMatrix), float callbackValue) {
    // Sections whose glow map carries the flag are left out of the glow. The rest are drawn only
    // on the high-quality path, where the callback, if not null, runs just before the section is
    // drawn.
    if (glow_map_flag3(mesh, section)) return;
    GlowItem item;
    item.mesh = mesh;
    item.section = section;
    item.matrix = matrix;
    item.callback = callback;
    item.callbackValue = callbackValue;
    glowCallbackSections.push_back(item);
}

void ShaderMgr::queueGlowSection(zrMesh* mesh, int section, const zrMatrix& matrix) {
    if (glow_map_flag3(mesh, section)) return;
    GlowItem item;
    item.mesh = mesh;
    item.section = section;
    item.matrix = matrix;
    // Drawn on both glow paths, without a callback.
    glowSections.push_back(item);
}

void ShaderMgr::queueOccluder(zrMesh* mesh, const zrMatrix& matrix) { queueModelOccluder(mesh, nullptr, matrix); }

void ShaderMgr::queueModelOccluder(zrMesh* mesh, zrModel* model, const zrMatrix& matrix) {
    GlowItem item;
    item.mesh = mesh;
    // The glow pass draws occluders from mesh and matrix and does not read the model.
    item.model = model;
    item.matrix = matrix;
    glowOccluders.push_back(item);
}

void ShaderMgr::queueAnimatedOccluder(zrMesh* mesh, const zrMatrix& matrix, int frameA, int frameB, float blend) {
    GlowItem item;
    item.mesh = mesh;
    item.matrix = matrix;
    // Must not be -1, which glowSteps takes as the mark of an unanimated occluder, ignoring frameB
    // and blend.
    item.frameA = frameA;
    item.frameB = frameB;
    item.blend = blend;
    glowOccluders.push_back(item);
}

// The effect must stay alive until finishFrame has run; a null one is skipped when drawn.
void ShaderMgr::queueGlow(zrAnomalyFX* effect) { glowEffects.push_back(effect); }

void ShaderMgr::finishFrame() {
    if (glowEnabled()) drawGlow();
    // Cleared even when the glow is off, so effects do not pile up or stay referenced past their
    // frame. This must follow drawGlow, which reads the list.
    glowEffects.clear();
}
