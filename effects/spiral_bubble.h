#pragma once
// Two small effects that draw their own camera-facing quads: a spiral whose
// particles leave one after another and swirl outward about the vertical
// axis of the node's frame while they fade (optionally for ever), and
// bubbles that rise together and grow.
#include <cstdint>

#include "effects/particles.h"

struct zrSpiralParams {
    float size = 0.1f;          // quad edge
    float radialSpeed = 1.0f;   // growth of the distance from the axis, units a second
    float angularSpeed = 5.0f;  // radians a second about the axis
    float launchSpeed = 5.0f;
    bool loop = false;         // expired particles are reborn; the effect never ends by itself
    float birthRate = 0.0f;     // particles a second; 0 spreads the births over one lifetime
    float decaySpeed = 800.0f;  // alpha lost a second; the lifetime is 256 / decaySpeed

    void setDefaults() { *this = zrSpiralParams(); }
};

class zrSpiral : public zrParticleSystem {
public:
    zrSpiral(int particleCount, const zrVector& offset, const zrSpiralParams* params, int blendMode,
             const char* textureName, int typeId = 20);

    int loadTexture() override;
    void initParticle(zrParticle& p) override;
    bool update() override;
    void queueBatch() override {}
    void buildBillboards() override;
    void renderCustom() override;

    float lifetime() const { return 256.0f / params.decaySpeed; }

    zrSpiralParams params;
    float spawnInterval = 0;  // seconds between births; 0 for a spiral without particles
    float lastTime = -1;      // seconds; -1: not updated since the load
};

struct zrBubblesParams {
    float growthRate = 1.5f;  // size gained a second by every bubble
    zrVector riseVelocity{0, 1, 0};
    float minGrowth = 0.1f;  // a bubble's starting size lies between these
    float maxGrowth = 1.0f;

    void setDefaults() { *this = zrBubblesParams(); }
};

class zrBubbles : public zrParticleSystem {
public:
    zrBubbles(int particleCount, const zrVector& offset, const zrBubblesParams* params, int blendMode,
              const char* textureName, int typeId = 5);

    int loadTexture() override;
    void initParticle(zrParticle& p) override;
    bool update() override;
    void queueBatch() override {}
    void renderCustom() override;

    zrBubblesParams params;
    uint32_t lastTick = 0;  // effect clock ms of the last update; 0: none
};
