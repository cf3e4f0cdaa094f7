#pragma once
// The last two fast-particle effects: a craft's exhaust trail, emitted for
// ever from a point of its model and left behind it, and the cloud of a
// smoke grenade, puffs that rise, spread and sink for 50 seconds.
#include "effects/fast_particles.h"

class zrFastContrail : public zrFastParticles {
public:
    // `bigTrail`: a large craft's trail, with more and faster particles.
    zrFastContrail(zrModel* model, const char* textureName, const zrVector& emitterOffset, float particleSize,
                   bool bigTrail);
    void spawnParticle(int index) override;
    // A grey that fades to transparent black.
    void colourByLife(int index) override;
    zrVector emitterOffset{0, 0, 0};
    float particleSize = 1;
    bool bigTrail = false;
};

// Drawn through the matrix its creator stores in `cameraMatrix` (with
// `useStoredMatrix`), so the cloud stays upright where the grenade was.
class zrFastSmokeGrenade : public zrFastParticles {
public:
    zrFastSmokeGrenade();
    void spawnParticle(int index) override;
    // White, fading by age (held opaque at full life).
    void colourByLife(int index) override;
    // The puffs rise at first and sink after about two seconds.
    void update(float dt) override;
};
