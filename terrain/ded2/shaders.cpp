// The terrain's programs: which text each is built from, the 2.0 or the 1.1
// set by the probed shader versions, and the four applies that choose a
// program for a pass and load its constants by name.
#include "terrain/ded2/shaders.h"

#include <cmath>

#include "render/render.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/textures.h"

// Each row gives stream, byte offset, type, method, usage and usage index. An offset is the sum of
// the sizes before it: 12 + 12 + 4 = 28 for the first texture set, 28 + 8 = 36 for the second. The
// offsets must agree with the vertices the pass supplies, and the end marker must stay last.
const gpu::vertex_element ded2LayoutA[6] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 24, gpu::DECLTYPE_D3DCOLOR, 0, gpu::DECLUSAGE_COLOR, 0},
    {0, 28, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 36, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    gpu::DECL_END,
};
const gpu::vertex_element ded2LayoutB[8] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 24, gpu::DECLTYPE_D3DCOLOR, 0, gpu::DECLUSAGE_COLOR, 0},
    {0, 28, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 36, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    {0, 44, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_TANGENT, 0},
    {0, 56, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_BINORMAL, 0},
    gpu::DECL_END,
};
// The second float3 travels as texture set 2, and the colour comes last at 52 instead of following
// the normal.
const gpu::vertex_element ded2LayoutW[7] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_TEXCOORD, 2},
    {0, 24, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 36, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 44, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    {0, 52, gpu::DECLTYPE_D3DCOLOR, 0, gpu::DECLUSAGE_COLOR, 0},
    gpu::DECL_END,
};
const gpu::vertex_element ded2LayoutD[5] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 24, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 32, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    gpu::DECL_END,
};
// Set 0 ends at byte 36 but set 1 starts at 40, and set 1 ends at 48 while the tangent starts at
// 52. The offsets here therefore cannot be taken from layout B, although the elements are the
// same.
const gpu::vertex_element ded2LayoutE[8] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 24, gpu::DECLTYPE_D3DCOLOR, 0, gpu::DECLUSAGE_COLOR, 0},
    {0, 28, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 40, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    {0, 52, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_TANGENT, 0},
    {0, 64, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_BINORMAL, 0},
    gpu::DECL_END,
};
const gpu::vertex_element ded2LayoutG[2] = {
    {0, 0, gpu::DECLTYPE_FLOAT4, 0, gpu::DECLUSAGE_POSITION, 0},
    gpu::DECL_END,
};

// A replacement must also count milliseconds, because "time" is the difference divided by 5000:
// five seconds make 1.
uint32_t (*ded2ShaderClock)() = platform::time_ms;

namespace {

// A separate flag is needed because 0 is a valid clock reading for the start.
bool ded2TimeStarted = false;
uint32_t ded2TimeStart = 0;

// One program with its layout declared on it.
GfxShader* ded2MakeProgram(const char* label, const char* file, const char* vertexModel, const char* pixelModel,
                           const gpu::vertex_element* layout) {
    // A null pixel model asks for a program without a pixel stage; the empty text merely fills the
    // argument. The settings fields hold the result until ded2ReleaseShaders deletes it.
    auto* shader = new GfxShader(label, file, "vs_main", vertexModel, pixelModel != nullptr, "ps_main",
                                 pixelModel ? pixelModel : "");
    shader->createDeclaration(layout);
    return shader;
}

void ded2SetVector(gpu::constant_table* table, const char* name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    table->set_vector(name, v);
}

// Which tables get a light constant.
enum : unsigned { ded2VS = 1, ded2PS = 2 };

// Each unsigned field is a mask of ded2VS and ded2PS: 0 skips the constant, 3 loads it into both
// tables.
struct ded2ApplyConstants {
    unsigned lightPos = 0, lightColour = 0, ambient = 0, specular = 0, time = 0;
    float ambientScale = 1.0f;
};

void ded2LoadLightConstants(GfxShader* shader, const ded2ApplyConstants& c) {
    const zrDirLight& light = zrDirLight::instance();
    // Works on a copy, so the shared light's direction is not altered by the normalizing.
    zrVector d = light.direction;
    d.normalize();
    const uint32_t sky = ded2SkyDome.skyColour;
    // The mean of the sky's red and blue, scaled by 2.5: red 64 and blue 128 give 96 * 2.5 / 255 =
    // 0.94, and full white gives 2.5, so the value may exceed 1. It replaces the red part of the
    // light colour.
    const float skyLight = float(int((sky >> 16) & 255) + int(sky & 255)) / 2.0f * 2.5f / 255.0f;
    const float* a = light.ambient;
    const float s = c.ambientScale;
    // The subtraction is unsigned, so it survives the clock wrapping to 0: a start of 0xFFFFFF00
    // and a reading of 0x100 give 512 ms, or 0.1024. Before the first caustics apply the value is
    // 0.
    const float time = ded2TimeStarted ? float(ded2ShaderClock() - ded2TimeStart) / 5000.0f : 0.0f;
    gpu::constant_table* tables[2] = {shader->getVertexConstants(), shader->getPixelConstants()};
    for (int i = 0; i < 2; ++i) {
        const unsigned bit = i == 0 ? ded2VS : ded2PS;
        gpu::constant_table* t = tables[i];
        if (c.lightPos & bit) ded2SetVector(t, "dlightPos", d.x, d.y, d.z, 1.0f);
        if (c.lightColour & bit) ded2SetVector(t, "dlightColor", skyLight, light.colour[1], light.colour[2], 1.0f);
        // The fourth part is scaled too: 10 normally, 5 with the caustics' scale of 0.5.
        if (c.ambient & bit) ded2SetVector(t, "ambient", a[0] * s, a[1] * s, a[2] * s, 10.0f * s);
        if (c.specular & bit) t->set_float("specularPower", 15.0f);
        if (c.time & bit) t->set_float("time", time);
    }
}

void ded2ApplyProgram(ded2Settings& settings, GfxShader* shader, float f, const ded2ApplyConstants& c) {
    // Stored even when null, so an absent program does not leave the previous pass's program
    // recorded as current.
    settings.currentShader = shader;
    if (!shader) return;
    zrMatrix M, W, P;
    if (gfx) {
        gfx->getMWM(&M);
        gfx->getWVM(&W);
        gfx->getPM(&P);
    }
    ded2SetVector(shader->getVertexConstants(), "vA", 5.0f * f, 2.0f, 0.5f, 1.0f);
    shader_load_view_matrices(shader, W * M, P);  // world, then view
    shader->apply();
    ded2LoadLightConstants(shader, c);
}

}  // namespace

// Clearing the flag is enough: the next caustics apply takes a new start time before anything
// reads the old one.
void ded2RestartShaderTime() { ded2TimeStarted = false; }

void ded2Settings::createShaders() {
    if (shadersCreated) return;
    // Set before the device test, so a call made without a shader device also uses up the one
    // attempt. ded2ReleaseShaders clears it to allow another.
    shadersCreated = 1;
    if (!shader_device()) return;
    // Both versions must reach 2.0; pixel 2.0 with vertex 1.1 still selects the 1.1 set.
    const bool model2 = ded2PixelShaderVersion >= 2.0f && ded2VertexShaderVersion >= 2.0f;
    if (!fadeTerrainShader)
        fadeTerrainShader = ded2MakeProgram("DOD4 Fade Shader", "dod4_fadeTerrain_1_1.vsh", "vs_1_1", nullptr, ded2LayoutA);
    if (!meshShader) meshShader = ded2MakeProgram("DOD4 Fade Shader", "dod4_gpmesh.vsh", "vs_1_1", nullptr, ded2LayoutA);
    // The test on `fadeShader` stands for three fields, which are made together. The unlit program
    // uses the 1.1 models in either set.
    if (!fadeShader) {
        if (model2) {
            fadeShader = ded2MakeProgram("DOD4 Fade Shader", "dod4_fade_2_0.vsh", "vs_2_0", "ps_2_0", ded2LayoutB);
            fadeCausticsShader =
                ded2MakeProgram("DOD4 Fade Shader", "dod4_fade_caustics_2_0.vsh", "vs_2_0", "ps_2_0", ded2LayoutB);
        } else {
            fadeShader = ded2MakeProgram("DOD4 Fade Shader", "dod4_fade_1_1.vsh", "vs_1_1", "ps_1_1", ded2LayoutB);
            fadeCausticsShader =
                ded2MakeProgram("DOD4 Fade Shader", "dod4_fade_caustics_1_1.vsh", "vs_1_1", "ps_1_1", ded2LayoutB);
        }
        fadeUnlitShader =
            ded2MakeProgram("DOD4 Fade Shader, unlit", "dod4_fade_unlit_1_1.vsh", "vs_1_1", "ps_1_1", ded2LayoutB);
    }
    // The bump, water and reflection programs have no 1.1 counterpart here, so their fields stay
    // null on lower versions and users must test them.
    if (model2 && !fadeBumpShader)
        fadeBumpShader =
            ded2MakeProgram("DOD4 Fade Shader+bump", "dod4_fade_bump_2_0_hi.vsh", "vs_2_0", "ps_2_0", ded2LayoutB);
    if (!glowShader) glowShader = ded2MakeProgram("FS glow", "proj_1_1.vsh", "vs_1_1", "ps_2_0", ded2LayoutG);
    if (model2 && !waterShader)
        waterShader = ded2MakeProgram("water", "dod4_water_2_0_hi.vsh", "vs_2_0", "ps_2_0", ded2LayoutW);
    fadePosShader = ded2MakeProgram("fade pos shader", "dod4_fadeout_1_1.vsh", "vs_1_1", "ps_1_1", ded2LayoutD);
    if (model2 && !fadeReflectShader)
        fadeReflectShader =
            ded2MakeProgram("DOD4 Fade Shader", "dod4_fade_reflect_2_0.vsh", "vs_2_0", "ps_2_0", ded2LayoutE);
    // Needs the device, so it comes after the device test. The caustics pass takes a value above 0
    // as a loaded texture.
    waterRefractTexture = ded2LoadTexture("waterrefract.tga", 0, 0);
}

void ded2Settings::applyFadeShader(float f) {
    ded2ApplyConstants c;
    c.lightPos = ded2VS | ded2PS;
    c.lightColour = ded2PS;
    c.ambient = ded2VS | ded2PS;
    c.specular = ded2VS | ded2PS;
    // The flag alone is not enough: if the bump program is null the plain one is used, so the pass
    // does not lose its shader.
    ded2ApplyProgram(*this, bumpPass && fadeBumpShader ? fadeBumpShader : fadeShader, f, c);
}

void ded2Settings::applyCausticsShader(float f) {
    // The start is taken before the program is applied, because the light constants are computed
    // in there; the first apply thus loads a "time" of 0.
    if (!ded2TimeStarted) {
        ded2TimeStarted = true;
        ded2TimeStart = ded2ShaderClock();
    }
    ded2ApplyConstants c;
    c.lightPos = ded2VS | ded2PS;
    c.lightColour = ded2PS;
    c.ambient = ded2PS;
    c.ambientScale = 0.5f;
    c.specular = ded2VS | ded2PS;
    c.time = ded2VS | ded2PS;
    ded2ApplyProgram(*this, fadeCausticsShader, f, c);
    // Stage 3 is filled after the program is applied, and also when the caustics program is null.
    if (gfx && waterRefractTexture > 0) gfx->setTexture(waterRefractTexture, 3);
}

void ded2Settings::applyFadeTerrainShader(float f) {
    ded2ApplyConstants c;
    // Direction and light colour go to the vertex table alone, unlike the near ground, which loads
    // its light colour into the pixel table.
    c.lightPos = ded2VS;
    c.lightColour = ded2VS;
    c.ambient = ded2VS | ded2PS;
    ded2ApplyProgram(*this, fadeTerrainShader, f, c);
}

void ded2Settings::applyMeshShader(float f) {
    ded2ApplyConstants c;
    // No light colour and no specular are asked for, so neither is loaded for the far terrain.
    c.lightPos = ded2VS;
    c.ambient = ded2VS | ded2PS;
    ded2ApplyProgram(*this, meshShader, f, c);
}

void ded2ReleaseShaders() {
    ded2Settings& s = *ded2Settings::instance();
    // Walks the addresses of the fields so that each can be cleared after its delete. A new
    // program field has to be added to this list, or it would keep a program made on the old
    // device.
    for (GfxShader** field : {&s.fadeTerrainShader, &s.fadeShader, &s.fadeUnlitShader, &s.fadeCausticsShader,
                              &s.fadeReflectShader, &s.fadeBumpShader, &s.meshShader, &s.glowShader, &s.waterShader,
                              &s.fadePosShader}) {
        delete *field;
        *field = nullptr;
    }
    ded2ReleaseTexture(s.waterRefractTexture);
    s.waterRefractTexture = 0;
    // It may point at one of the programs just deleted.
    s.currentShader = nullptr;
    s.bumpPass = 0;
    // Lets createShaders build the set again; without this it would return at once.
    s.shadersCreated = 0;
}
