#pragma once
// Smoke and dust: camera-facing puffs launched with the wind plus a random
// part, growing steadily and fading as their energy runs out, either once
// per slot or, "AlwaysAlive", as a permanent emitter.
#include "effects/particles.h"
#include "render/render.h"

class zrSmoke : public zrParticleSystem {
public:
    zrSmoke(int particleCount, const zrVector& position, const zrSmokeParams* params, int blendMode,
            const char* textureName, int typeId = 2);
    ~zrSmoke() override = default;

    int loadTexture() override;
    bool update() override;
    void queueBatch() override {}
    void buildBillboards() override;
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    // (Re)launches one puff, `offset` seconds after the last update.
    void spawnParticle(zrParticle& p, float offset);

    zrSmokeParams params;
    float interval = 0;         // seconds between births
    double lastUpdate = -1;     // clock seconds; -1: never updated
    // The clock second that birth times count from (set by the first
    // update), so that the particles' float times keep their precision.
    double epoch = 0;
    int32_t creatorCount = 0;   // the timing's count, whatever "NumParticles" makes the pool
    zrVector lastEmitter{0, 0, 0};
    zrVector emitterVelocity{0, 0, 0};
};
