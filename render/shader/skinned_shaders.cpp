// SkinnedShaderSet: set-up and release of the skinned-mesh programs and textures.
#include "render/shader/skinned_shaders.h"

#include "core/core.h"
#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/shader/shader_mgr.h"

// Builds and tears down the programs and textures that skinned meshes are drawn with, held by one
// instance made on first use. setUp fills only the members that are still null, so a repeated call
// completes a partial set. The stored device serial ties the set to one device, and a different
// serial makes setUp empty everything through release before it builds.
SkinnedShaderSet* SkinnedShaderSet::instance() {
    static SkinnedShaderSet* set = new SkinnedShaderSet();
    return set;
}

namespace {

// The vertex profile stays vs_1_1 even for the 2_0 files; only the pixel profile varies.
GfxShader* skinned_program(const char* label, const char* file, const char* pixelProfile) {
    auto* shader = new GfxShader(label, file, "vs_main", "vs_1_1", true, "ps_main", pixelProfile);
    shader->createDeclaration(skinned_mesh_declaration);
    return shader;
}

}  // namespace

void SkinnedShaderSet::setUp() {
    gpu::device* d = shader_device();
    if (!d) return;
    if (d->serial() != deviceSerial) {
        // What was made on an earlier device went with it.
        release();
        // Stored only after release, which compares the old serial to know that the texture ids
        // must not be released on the new device.
        deviceSerial = d->serial();
    }
    // Only the pixel shader version chooses the files.
    bool two = gfx && gfx->getPixelShaderVersion() >= 2.0f;
    if (!litShader)
        litShader = two ? skinned_program("skel anims", "skelanimmatrix_2_0.vsh", "ps_2_0")
                        : skinned_program("skel anims", "skelanimmatrix_1_1.vsh", "ps_1_1");
    if (!unlitShader) unlitShader = skinned_program("skel anim unlit", "skelanim_unlit_1_1.vsh", "ps_1_1");
    if (!depthShader) depthShader = skinned_program("skel anim depth", "skelanim_depth_1_1.vsh", "ps_1_1");
    if (!dissolveShader)
        dissolveShader = two ? skinned_program("skel anims", "skelanim_entropy_2_0.vsh", "ps_2_0")
                             : skinned_program("skel anims", "skelanim_entropy_1_1.vsh", "ps_1_1");
    const struct {
        gpu::surface_id* map;
        const char* file;
        const char* missing;
    } textures[] = {
        {&decayMap, "decay.png", "Couldn't load decay.png!\n"},
        {&deathMap, "death_e.png", "Couldn't load death_e.png!\n"},
        {&transportMap, "transport_e.png", "Couldn't load transport_e.png!\n"},
    };
    // If death_e.png is missing, decayMap stays loaded and transportMap stays 0; the next setUp
    // skips decay and tries death_e.png again.
    for (const auto& t : textures) {
        if (*t.map) continue;
        *t.map = shader_texture_from_sets(*d, t.file);
        if (!*t.map) {
            gfx_log.info("%s", t.missing);
            log_printf("%s", t.missing);
            return;
        }
    }
}

void SkinnedShaderSet::release() {
    gpu::device* d = shader_device();
    if (d && d->serial() != deviceSerial) d = nullptr;  // the textures went with their device
    for (gpu::surface_id* map : {&decayMap, &deathMap, &transportMap}) {
        if (*map && d) d->release(*map);
        *map = 0;
    }
    // Deleted whether or not the device remains; the nulls let setUp rebuild and make a second
    // release harmless.
    for (GfxShader** shader : {&litShader, &unlitShader, &depthShader, &dissolveShader}) {
        delete *shader;
        *shader = nullptr;
    }
}
