#pragma once
// Glowing fast-particle systems: the disc of matter spiralling into a black
// hole and the jet of streaks it spews along its axis, the shimmer of a
// transporter at work on a model and the endless swirl in a jump gate's mouth.
#include "effects/fast_particles.h"

// The disc: born on a ring, each particle spirals inwards and sinks along -z
// as its life runs out. Not managed: its owner updates and draws it.
class zrFastBlackHoleSpew1 : public zrFastParticles {
public:
    zrFastBlackHoleSpew1();
    void spawnParticle(int index) override;
    void colourByLife(int index) override;

protected:
    // The particle's angle on the disc rides in velocity.x.
    void moveParticle(int index, float dt) override;
};

// The jet: streaks along the frame's z axis. The arguments are kept for the
// owner and not read.
class zrFastBlackHoleSpew2 : public zrFastParticles {
public:
    zrFastBlackHoleSpew2(int unused, const zrMatrix& reference);
    void spawnParticle(int index) override;
    void colourByLife(int index) override;
    void render() override;
    const zrMatrix* reference = nullptr;
};

// A ring rising from the bottom of the model's mesh box and a burst from its
// middle, emitting for 3.5 seconds.
class zrFastTransporterFX : public zrFastParticles {
public:
    explicit zrFastTransporterFX(zrModel* model);
    void spawnParticle(int index) override;
    void colourByLife(int index) override;
    zrVector boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    float ringRadius = 0;
};

// The swirl: particles thrown out in the gate's plane, their quads turning.
class zrFastJumpGateFX : public zrFastParticles {
public:
    explicit zrFastJumpGateFX(zrModel* model);
    ~zrFastJumpGateFX() override;
    void spawnParticle(int index) override;
    void colourByLife(int index) override;
    void update(float dt) override;
};
