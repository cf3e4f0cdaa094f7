#pragma once
// SkinnedShaderSet: the programs and textures of skinned meshes, built and
// released together with the shader manager's own (set-up and release
// here; the techniques in techniques.cpp).
#include "render/shader/gfx_shader.h"

class zrMesh;

class SkinnedShaderSet {
public:
    static SkinnedShaderSet* instance();
    // Builds what is missing: the programs by the device's pixel shader
    // version alone, then the three textures; a missing texture ends it
    // there (logged).
    void setUp();
    // Releases the textures and deletes the programs; every member ends null.
    void release();

    // The techniques of skinned meshes (the bone palette, the view matrices,
    // the program and the light in the mesh's own space).
    // The palette step: bone i's skinMatrix as vertex "boneMats[i]", not
    // transposed, for at most paletteSize bones.
    void loadPalette(GfxShader* shader, const zrMesh* mesh);
    void useLitTechnique(zrMesh* mesh);
    // As the lit technique with the depth program and the view-space light.
    void useOccluderTechnique(zrMesh* mesh);
    // The death dissolve: "entropy" = factor x 8, decay and death maps, alpha test by factor.
    void useDissolveTechnique(zrMesh* mesh, float factor);
    // The transporter fade: the dissolve, then the transporter map.
    void useFadeTechnique(zrMesh* mesh, float factor);
    // Index of the nearest entry of the mesh normal table (first on ties).
    static int32_t nearestTableNormal(float x, float y, float z);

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
