#pragma once
// Weather around the eye on a planet surface: rain streaks and snow flakes
// as fast particles in a box about the eye (the storm's bolts are
// effects/lightning.h).
#include <cstdint>

#include "core/core.h"
#include "effects/fast_particles.h"
#include "effects/particles.h"

// Rain and snow on a planet surface: a box of particles about the camera.
// The creator captures its camera every frame and then puts its own weather
// matrix (the view of the ground without the eye's place) in `cameraMatrix`,
// so the box travels with the viewer; a particle that falls below -1 wraps
// back to the box's top.

// Snow: flakes in a box 40 wide and 30 high, white, fading with age.
class zrFastWeatherFX : public zrFastParticles {
public:
    zrFastWeatherFX(int capacity, const zrMatrix& weatherMatrix);
    void spawnParticle(int index) override;
    void update(float dt) override;
    const zrMatrix* weatherMatrix = nullptr;  // the creator's, kept and not read
};

// Rain: drops in a box 20 wide and 30 high, drawn as thin streaks along y
// in a faint white.
class zrFastWeatherFXRain : public zrFastParticles {
public:
    zrFastWeatherFXRain(int capacity, const zrMatrix& weatherMatrix);
    void spawnParticle(int index) override;
    void update(float dt) override;
    void render() override;
    void colourByLife(int index) override;
    const zrMatrix* weatherMatrix = nullptr;
};

// The height a particle falling below -1 wraps back to.
inline constexpr float snow_wrap_height = 10.0f;
inline constexpr float rain_wrap_height = 30.0f;
