#pragma once
// Weather around the eye on a planet surface: rain and snow as fast
// particles in a box about the eye, and the lightning bolt near the player.
// The smallest form that keeps their counts and places; the effects' own
// weather replaces the drawing.
#include <cstdint>

#include "core/core.h"
#include "effects/fast_particles.h"
#include "effects/particles.h"

// The half width of the box about the eye that drops and flakes fill, and
// the height above and below the eye they fall through.
inline constexpr float weather_box_half_width = 1500.0f;
inline constexpr float weather_box_half_height = 800.0f;

// Rain: `count` streaks falling fast. The matrix is the view of the ground
// the system is made under (its own matrix).
class zrFastWeatherFXRain : public zrFastParticles {
public:
    zrFastWeatherFXRain(int count, const zrMatrix& view);
    void spawnParticle(int index) override;
};

// Snow: `count` flakes drifting down slowly.
class zrFastWeatherFX : public zrFastParticles {
public:
    zrFastWeatherFX(int count, const zrMatrix& view);
    void spawnParticle(int index) override;
};

// The bolt's parameters: eight numbers that start from the class defaults.
struct zrLightningParams {
    float field[8];
    static zrLightningParams defaults();
};

// One bolt: a bright flash at its offset from the model it follows, fading
// over a few frames.
class zrLightning : public zrParticleSystem {
public:
    zrLightning(const zrVector& offset, const zrLightningParams& params, int blendMode, const char* texture,
                int typeId);
    bool update() override;
    zrLightningParams params;
};
