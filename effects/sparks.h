#pragma once
// Glowing sparks and embers: small camera-facing quads thrown out from an
// emitter, pulled by gravity and fading with age, optionally coloured along
// a white-yellow-red-blue ramp, with an optional flare at the emitter that
// shows when the emitter points at the eye.
#include <cstdint>
#include <string>

#include "effects/particles.h"
#include "render/render.h"

// The ramp colour of a spark of `alpha` (0..255), 0xAARRGGBB.
uint32_t sfx_spark_ramp(float alpha);

class zrSparks : public zrParticleSystem {
public:
    zrSparks(int particleCount, const zrVector& position, const zrSparksParams* params, int blendMode,
             const char* textureName, int typeId = 1);
    ~zrSparks() override;

    int loadTexture() override;
    bool update() override;
    void queueBatch() override {}
    void buildBillboards() override;
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    // (Re)launches one particle, `offset` seconds back from this update.
    void spawnParticle(zrParticle& p, float offset);

    zrSparksParams params;
    float interval = 0;       // seconds between births
    float lastUpdate = -1;    // seconds; -1: never updated
    zrVector lastEmitter{0, 0, 0};
    zrVector emitterVelocity{0, 0, 0};
    // Decided: the flare starts dark.
    float flareBrightness = 0;
    int32_t flareTexture = -1;
    zrSpriteVertex flare[4] = {};
};
