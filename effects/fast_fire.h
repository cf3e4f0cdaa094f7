#pragma once
// The burning effects of a model, sized to it: a turning ball of fire, fire
// rising from a burning object, smoke (only as the child of either), the
// spray of sparks where a shock wave hits a hull and a jet of fire streaming
// backwards from a damaged part.
#include "effects/fast_particles.h"

// The model-size scale: the model's bounding box against the one the
// effects were tuned for; (1, 1, 1) without a model. `enlarge` raises a very
// small result (a depth below 0.025 fifty times, below 0.05 twenty-five).
zrVector fast_model_scale(const zrModel* model, bool enlarge);

class zrFastExplosion : public zrFastParticles {
public:
    // For a model node's explosion entry (`trigger`); the integer has no effect.
    zrFastExplosion(zrModel* model, zrTag* trigger, int unused);
    // For a damaged "body" node.
    explicit zrFastExplosion(zrModel* model);
    void spawnParticle(int index) override;
    // Moves and ages without rebirth and never ends by itself; turns half a
    // turn a second.
    void update(float dt) override;
};

class zrFastFire : public zrFastParticles {
public:
    // `emitTime` -1 burns 7.5 seconds.
    zrFastFire(zrModel* model, const zrVector& drift, float emitTime);
    void spawnParticle(int index) override;
};

class zrFastSmoke : public zrFastParticles {
public:
    // Mode 0 spreads and never stops emitting; 1 rises for 7.5 seconds;
    // other values rise without end.
    zrFastSmoke(zrModel* model, const zrVector& drift, int unused, int smokeMode);
    void spawnParticle(int index) override;
    // Grey darkening as it fades.
    void colourByLife(int index) override;
    int32_t smokeMode = 0;
};

class zrFastImpact : public zrFastParticles {
public:
    zrFastImpact(zrModel* model, const zrVector& impactPoint, const zrVector& impactDirection);
    void spawnParticle(int index) override;
    zrVector impactPoint;
    zrVector impactDirection;
};

class zrFastPlanetfall : public zrFastParticles {
public:
    // Timed: burns 2 seconds; else until its owner stops it.
    zrFastPlanetfall(zrModel* model, int capacity, bool timed);
    void spawnParticle(int index) override;
    void update(float dt) override;
    float burnTime = -1;
};

// The smoke's and the grenade's alpha from the life fraction: trunc(f x 256)
// held at 255, so a particle at full life is opaque, not transparent.
int fast_fade_byte(float lifeFraction);
