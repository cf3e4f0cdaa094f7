#pragma once
// Glowing sparks and embers: small camera-facing quads thrown out from an
// emitter, pulled by gravity and fading with age, optionally coloured along
// a white-yellow-red-blue ramp, with an optional flare at the emitter that
// shows when the emitter points at the eye.
#include <cstdint>
#include <string>

#include "effects/particles.h"

struct zrSparksParams {
    bool stretch = false;
    float size = 1.0f;
    float speed = 1.0f;
    bool useDirection = false;
    zrVector direction{0, 1, 0};
    bool alwaysAlive = false;
    float variation = 1.0f;
    float gravity = -1.0f;
    float birthRate = 0.0f;  // per second; 0 spreads the particles over one lifetime
    float decaySpeed = 100.0f;
    bool colorify = false;
    float spreadAngle = 0.0f;  // degrees
    float alphaJitter = 0.0f;
    std::string flareTexture;
    // Decided: a new record's flare follows the viewing angle, as the beam's does.
    bool fadeFlare = true;
    float flareSize = 0.0f;

    // Every field to its default but the direction and `fadeFlare`.
    void setDefaults() {
        const zrVector keptDirection = direction;
        const bool keptFade = fadeFlare;
        *this = zrSparksParams();
        direction = keptDirection;
        fadeFlare = keptFade;
    }
};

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
