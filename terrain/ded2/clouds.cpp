// The flat cloud layer and the terrain's device hooks.
#include "terrain/ded2/clouds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/matrix.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/textures.h"
#include "terrain/ded2/trees.h"
#include "terrain/ded2/water.h"

ded2CloudsRecord ded2Clouds;
// Called with no null check, so a replacement must be a real function.
uint32_t (*ded2CloudClock)() = platform::time_ms;
// All zero until init() gets past its texture load and fills them.
float ded2CloudRamps[ded2RampCount][256] = {};

// The quad lies in the plane z = 0 and setConstants() turns it level. Ten repeats over 240,000
// units make one repeat 24,000 units wide.
const ded2CloudVertex ded2CloudQuadVertices[4] = {
    {-120000.0f, -120000.0f, 0.0f, 10.0f, 0.0f},
    {120000.0f, -120000.0f, 0.0f, 0.0f, 0.0f},
    {120000.0f, 120000.0f, 0.0f, 0.0f, 10.0f},
    {-120000.0f, 120000.0f, 0.0f, 10.0f, 10.0f},
};

namespace {

const gpu::vertex_element ded2CloudLayout[3] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    gpu::DECL_END,
};

// One text serves both programs: the vertex entry vs_main and the part selected by PIXEL_SHADER.
constexpr const char* ded2CloudProgramFile = "clouds_1_1.vsh";

// Needs a vertexProgram. Registers 0 and 4 to 7 are used, so a name such as "c[7]" fits the buffer
// with its terminator.
void ded2CloudRegister(int r, const float v[4]) {
    char name[8];
    std::snprintf(name, sizeof name, "c[%d]", r);
    ded2Clouds.vertexProgram->getVertexConstants()->set_vector(name, v);
}

// The pixel part of the layer's program text as GLSL 1.20 for the device's
// pixel-shader slot; 0 when the text is missing or does not compile (logged).
int32_t ded2CloudPixelProgram(gpu::device& d) {
    std::span<const uint8_t> text;
    if (!resource_image(Gfx::primaryResourceSet(), ded2CloudProgramFile, text) &&
        !resource_image(Gfx::supplementalResourceSet(), ded2CloudProgramFile, text))
        return 0;
    // GLSL wants the version directive ahead of the code, so the text is appended to this prefix.
    // The #line keeps compile errors counted from the text, not from the added lines.
    std::string glsl = "#version 120\n#define PIXEL_SHADER 1\n#line 1\n";
    glsl.append(reinterpret_cast<const char*>(text.data()), text.size());
    gpu::shader_id id = 0;
    std::string error;
    if (gpu::failed(d.create_pixel_shader(glsl.c_str(), &id, &error))) {
        gfx_log.info("Couldn't create the cloud pixel program: %s\n", error.c_str());
        return 0;
    }
    return id;
}

void ded2CloudStage(int stage, int colourArg1, int colourArg2, int alphaArg1, int alphaArg2) {
    gfx->setTextureStageState(stage, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(stage, gpu::TSS_COLORARG1, colourArg1);
    gfx->setTextureStageState(stage, gpu::TSS_COLORARG2, colourArg2);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAARG1, alphaArg1);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAARG2, alphaArg2);
}

}  // namespace

// Entry i is i / 256 x scale + offset: L1 at 128 is 0.5 x 0.7 + 0.3 = 0.65. Values are not
// clamped, so A2 is negative below entry 77.
void ded2FillCloudRamps() {
    constexpr float scale[ded2RampCount] = {0.7f, 0.8f, 0.4f, 0.7f, 0.3f, 1.0f};
    constexpr float offset[ded2RampCount] = {0.3f, 0.1f, 0.2f, 0.0f, 0.5f, -0.3f};
    for (int r = 0; r < ded2RampCount; ++r)
        for (int i = 0; i < 256; ++i) ded2CloudRamps[r][i] = float(i) / 256.0f * scale[r] + offset[r];
}

uint32_t ded2CloudLayerFactor(int32_t cloudLevel, int32_t skyDim) {
    const int32_t grey = std::clamp(256 - skyDim, 0, 255);
    // Level 255 gives alpha 50, 245 gives 25, and 235 or less is held at 0, since a negative value
    // would spill ones into the top byte.
    const int32_t alpha = std::max(int32_t(float(cloudLevel - 255) * 2.5f) + 50, 0);
    return uint32_t(alpha) << 24 | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
}

// The indices run against each other: level 100.7 gives w = 100 and g = 156, level 255 gives w =
// 255 and g = 1.
void ded2CloudRampIndices(float level, int32_t* w, int32_t* g) {
    // A level outside 0..255 (or no number) is held to the ramps' ends.
    const int32_t whole = level >= 0.0f ? (level < 255.0f ? int32_t(level) : 255) : 0;
    *w = whole;
    *g = std::min(256 - whole, 255);
}

const char* ded2CloudTextureName(float pixelVersion, bool noCloudShader) {
    if (pixelVersion >= 1.4f && !noCloudShader) return "cloudsP.tga";
    if (pixelVersion >= 1.1f && !noCloudShader) return "cloudsN.tga";
    return "clouds_fb.tga";
}

// Drops the handles without freeing anything, so live objects must go through release() first.
void ded2CloudsRecord::reset() {
    cloudQuad = 0;
    cloudTexture = 0;
    vertexProgram = nullptr;
    pixelProgram = 0;
    driftX = -0.005585f;
    driftY = 0.000915f;
    timeScale = 0.001f;
    ded2BillboardClouds.reset();
}

// May run again: the texture is replaced, while an existing quad and existing programs are kept.
void ded2CloudsRecord::init() {
    if (!gfx || !gfx->isD3D()) return;
    gpu::device* d = shader_device();
    if (!d) return;
    const char* file = ded2CloudTextureName(ded2PixelShaderVersion, ded2NoCloudShader != 0);
    // The fallback texture goes with the plain stages, so the option is switched on here for
    // setConstants() and draw() to follow.
    if (std::strcmp(file, "clouds_fb.tga") == 0) ded2NoCloudShader = 1;
    const int32_t texture = ded2LoadTexture(file, 0, 0);
    if (texture <= 0) {
        if (std::strcmp(file, "cloudsP.tga") == 0) gfx_log.info("Couldn't load cloudsP.tga\n");
        return;
    }
    // The old texture goes only once the new one has loaded; a failed load returns above and
    // leaves the old handle in place.
    ded2ReleaseTexture(cloudTexture);
    cloudTexture = texture;
    if (cloudQuad <= 0) {
        gpu::buffer_id id = 0;
        // The format is a position plus one texture pair, 20 bytes as in ded2CloudVertex. The
        // managed pool keeps the quad across a device reset.
        if (!gpu::failed(d->create_vertex_buffer(int(sizeof ded2CloudQuadVertices), gpu::USAGE_WRITEONLY,
                                                  gpu::FVF_XYZ | (1u << gpu::FVF_TEXCOUNT_SHIFT),
                                                  gpu::pool::managed, &id))) {
            void* bits = nullptr;
            if (!gpu::failed(d->lock_buffer(id, 0, 0, 0, &bits)) && bits) {
                std::memcpy(bits, ded2CloudQuadVertices, sizeof ded2CloudQuadVertices);
                d->unlock_buffer(id);
            }
            cloudQuad = id;
        }
    }
    if (!vertexProgram) {
        // Owned by this record and deleted in release().
        vertexProgram = new GfxShader("clouds", ded2CloudProgramFile, "vs_main", "vs_1_1", false, "", "");
        vertexProgram->createDeclaration(ded2CloudLayout);
    }
    if (ded2PixelShaderVersion >= 1.4f && pixelProgram <= 0) pixelProgram = ded2CloudPixelProgram(*d);
    ded2FillCloudRamps();
}

// Fills vertex registers c0 and c4 to c7, then pixel registers c1 to c6 where the pixel program
// applies. The flag is cleared first, so an early return leaves it at 0.
void ded2CloudsRecord::setConstants(float height, float level) {
    pixelConstantsSet = 0;
    // Milliseconds become seconds: after 10,000 ms, t is 10 and the drift is (-0.05585, 0.00915).
    const float t = float(ded2CloudClock()) * timeScale;
    vertexDrift[0] = t * driftX;
    vertexDrift[1] = t * driftY;
    if (vertexProgram && gfx) {
        const float c0[4] = {vertexDrift[0], vertexDrift[1], 0, 0};
        ded2CloudRegister(0, c0);
        zrMatrix W, V, P;
        W.rotateX(270.0f);
        // The in-cell position moves the quad along with the camera, so its edges stay equally far
        // away; z enters negated.
        W.setTranslation(zrVector(ded2Camera.cellFracX, height, -ded2Camera.cellFracZ));
        gfx->getWVM(&V);
        gfx->getPM(&P);
        // Transposed so that each register takes one run of four floats from the matrix.
        const zrMatrix wvp = ded2Transposed(P * (V * W));  // W first
        for (int r = 0; r < 4; ++r) ded2CloudRegister(4 + r, wvp.m + r * 4);
    }
    if (!(ded2PixelShaderVersion >= 1.4f) || ded2NoCloudShader) return;
    int32_t w = 0, g = 0;
    // A rising level lowers the L entries, read at g, and raises the A entries, read at w. From
    // level 0 to 255, L1 falls from about 0.997 to 0.303 and A1 climbs from 0.5 to about 0.799.
    ded2CloudRampIndices(level, &w, &g);
    const float (&L)[ded2RampCount][256] = ded2CloudRamps;
    const float rows[6][4] = {
        {0.07f, 0.07f, 0.0f, 0.0f},
        {L[ded2RampL1][g], L[ded2RampL1][g], L[ded2RampL1][g], L[ded2RampA1][w]},
        {0.2f, 0.2f, 0.0f, 0.0f},
        {L[ded2RampL2][g], L[ded2RampL2][g], L[ded2RampL2][g], L[ded2RampA1][w]},
        {L[ded2RampL3][g], L[ded2RampL3][g], L[ded2RampL3][g], L[ded2RampA2][w]},
        {L[ded2RampL4][g], L[ded2RampL4][g], L[ded2RampL4][g], L[ded2RampA2][w]},
    };
    std::memcpy(pixelConstants[1], rows, sizeof rows);
    pixelConstantsSet = 1;
    if (gpu::device* d = shader_device()) d->set_pixel_shader_constant(1, &rows[0][0], 6);
}

void ded2CloudsRecord::draw() {
    // Stays 0 through every early return below.
    lastDraw = 0;
    if (ded2Settings::instance()->cloudQuality >= 1) {
        ded2BillboardClouds.draw();
        lastDraw = 2;
        return;
    }
    // Runs ahead of the checks, so the constants are recorded even when nothing gets drawn.
    setConstants(10000.0f, float(ded2Light.weatherLevel));
    gpu::device* d = shader_device();
    if (!d || cloudQuad <= 0 || cloudTexture <= 0 || !vertexProgram) return;
    const uint32_t factor = ded2CloudLayerFactor(ded2Light.cloudLevel, ded2Light.skyDim);
    if (ded2Light.cloudLevel == 0) return;
    d->set_stream_source(cloudQuad, int(sizeof(ded2CloudVertex)));
    gfx->setTexture(cloudTexture, 0);
    // The same texture sits in both stages; the vertex program supplies the second coordinate
    // pair, as the quad's vertices hold only one.
    gfx->setTexture(cloudTexture, 1);
    // The three pushed states are popped after the draw; those set with setState stay as they are
    // left here.
    gfx->pushState(GFX_STATE_ZENABLE, 1);
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setState(GFX_STATE_SRCBLEND, 5);
    gfx->setState(GFX_STATE_DESTBLEND, 6);
    gfx->setState(GFX_STATE_FOGENABLE, 1);
    gfx->setState(GFX_STATE_SPECULARENABLE, 0);
    d->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
    gfx->setTextureFactor(int(factor));
    ded2CloudStage(0, gpu::TA_TEXTURE, gpu::TA_TFACTOR, gpu::TA_TEXTURE, gpu::TA_TFACTOR);
    // Without the pixel program's texture, stage 1 multiplies by the texture a second time;
    // otherwise it multiplies the colour by the factor again.
    if (ded2NoCloudShader)
        ded2CloudStage(1, gpu::TA_TEXTURE, gpu::TA_CURRENT, gpu::TA_TEXTURE, gpu::TA_CURRENT);
    else
        ded2CloudStage(1, gpu::TA_TFACTOR, gpu::TA_CURRENT, gpu::TA_DIFFUSE, gpu::TA_CURRENT);
    gfx->setTextureStageState(2, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    gfx->setTextureStageState(2, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
    for (int stage = 0; stage < 2; ++stage) gfx->setTextureStageState(stage, gpu::TSS_TEXCOORDINDEX, stage);
    // The draw below goes straight to the device, so the renderer's pending states must reach it
    // first.
    gfx->flushStates();
    vertexProgram->apply();
    // With no compiled pixel program the layer is still drawn, through the stages set above.
    const bool pixel = !ded2NoCloudShader && ded2PixelShaderVersion >= 1.4f && pixelProgram > 0;
    if (pixel) d->set_pixel_shader(pixelProgram);
    d->draw_primitive(gpu::PT_TRIANGLEFAN, 0, 2);
    if (pixel) d->set_pixel_shader(0);
    lastDraw = 1;
    // Popped in the reverse order of the pushes.
    gfx->popState(GFX_STATE_LIGHTING);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ZENABLE);
    shader_programs_unbind();
    // Later draws find a plain vertex format, an empty second texture slot and stage 1 back on the
    // factor, whichever branch ran above.
    d->set_fvf(gpu::FVF_XYZ | (1u << gpu::FVF_TEXCOUNT_SHIFT));
    d->set_texture(1, 0);
    ded2CloudStage(1, gpu::TA_TFACTOR, gpu::TA_CURRENT, gpu::TA_DIFFUSE, gpu::TA_CURRENT);
}

// The handles are zeroed even with no device, so a second call frees nothing twice and init() can
// build everything anew.
void ded2CloudsRecord::release() {
    ded2BillboardClouds.release();
    if (gpu::device* d = shader_device()) {
        if (cloudQuad > 0) d->release_buffer(cloudQuad);
        if (pixelProgram > 0) d->release_pixel_shader(pixelProgram);
    }
    cloudQuad = 0;
    pixelProgram = 0;
    ded2ClearTexture(cloudTexture);
    delete vertexProgram;
    vertexProgram = nullptr;
}

// The flat layer's quad is left out because its managed buffer outlives the reset.
void ded2TerrainDeviceLost() {
    ded2WaterReleaseBuffers();
    ded2TreeBufferRelease();  // the billboard clouds' buffers with it
}

// Counterpart of ded2TerrainDeviceLost(), to be run once the device has been reset.
void ded2TerrainDeviceRestored() {
    ded2WaterCreateBuffers();
    ded2TreeBufferCreate();
}
