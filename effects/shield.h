#pragma once
// An object's energy shield: an ellipsoid mesh around it, drawn additively
// with a pattern that turns and slides over it, whose brightness pulses
// between two levels or fades out, and which glows around each hit point.
// The glow lives in the vertices' alpha and is joined with the overall
// brightness by one small pixel shader that all shields share.
#include <cstdint>
#include <vector>

#include "effects/particles.h"
#include "render/render.h"

// The shields' pixel shader (a renderer handle, GFX_NONE until the first
// shield on a device makes it); never released.
extern int g_shield_pixel_shader;
// Its text: the colour is the texture's, the alpha the vertex alpha times
// c0.b plus c0.a.
extern const char* const shield_pixel_shader_text;

// Sets the fields of `params` that the section (model, "Shield", mod)
// names, leaving the others as they are; false when there is no section.
bool shield_tunables(zrShieldParams& params, const char* model, const char* mod);

class zrShield : public zrParticleSystem {
public:
    zrShield(const zrVector& position, const zrShieldParams* params, int blendMode, const char* textureName,
             int typeId = 12);
    ~zrShield() override = default;

    int loadTexture() override;
    bool update() override;
    void queueBatch() override {}
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char*, const char*) override { return 0; }

    // The ellipsoid around `centre`: `slices` segments round the axis,
    // `rings` from pole to pole, one strip over all of it.
    void buildSphere(const zrVector& centre, const zrVector& scale, int slices, int rings, float radius);
    // Lights a cap around `point` (the model's frame): mode 0 pulls the
    // point onto the shield first, modes 0 and 1 light it, any other mode
    // changes nothing. A spread above 1 lights the whole shield.
    void addHit(const zrVector& point, float spread, int mode);

    zrShieldParams params;
    std::vector<zrSpriteVertex> meshVertices;
    std::vector<uint16_t> meshIndices;
    float shieldAlpha = 0;
    float hitAlpha = 0;
    uint32_t lastTick = 0xFFFFFFFFu;  // 0xFFFFFFFF: never updated
    bool falling = false;
    float texAngle = 0;   // radians
    float texOffset = 0;
};
