#pragma once
// SkinnedShaderSet: the programs and textures of skinned meshes, built and
// released together with the shader manager's own (set-up and release
// here; the techniques come with the mesh drawing).
#include "render/shader/gfx_shader.h"

class SkinnedShaderSet {
public:
    static SkinnedShaderSet* instance();
    // Builds what is missing: the programs by the device's pixel shader
    // version alone, then the three textures; a missing texture ends it
    // there (logged).
    void setUp();
    // Releases the textures and deletes the programs; every member ends null.
    void release();

    GfxShader* dissolveShader = nullptr;
    GfxShader* unlitShader = nullptr;
    GfxShader* depthShader = nullptr;
    GfxShader* litShader = nullptr;
    gpu::surface_id decayMap = 0;
    gpu::surface_id deathMap = 0;
    gpu::surface_id transportMap = 0;
    bool useBoneMatrices = true;

    // The bone palette holds at most this many matrices ("boneMats[0]" ...).
    static constexpr int paletteSize = 30;

private:
    SkinnedShaderSet() = default;
    uint64_t deviceSerial = 0;
};
