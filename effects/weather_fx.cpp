/*
 * Runs two kinds of falling particles, flakes and streaks, in a box about the origin. The
 * constructors set the shared members and spawn the whole set at once; after that, an update first
 * puts back the particles that have dropped too low and then hands over to the base class. One
 * setup and one wrap helper serve both kinds, because they reach the differing spawn rules through
 * the virtual spawnParticle.
 */
#include "effects/weather_fx.h"

#include <algorithm>

#include "render/render.h"

namespace {

int weather_texture() { return gfx ? gfx->loadTexture("particle_snow.tga", 21, GFX_TEX_NO_MIPMAPS, 0, 0) : -1; }

// The members both kinds share; every particle is born at once.
void weather_setup(zrFastParticles& s, bool white) {
    s.scale = zrVector(1, 1, 1);
    s.blendMode = 0;
    s.useCapturedCamera = true;
    s.whiteByLife = white;
    s.emitting = true;
    s.maxLife = 50;
    s.texture = weather_texture();
    // This reaches the derived spawnParticle because the helper is called from the derived
    // constructor's body, not from the base's.
    for (int i = 0; i < int(s.particles.size()); ++i) s.spawnParticle(i);
}

// Particles fallen below -1 are born again and put at `top`, keeping the x
// and z of the new birth.
void weather_wrap(zrFastParticles& s, float top) {
    for (int i = 0; i < int(s.particles.size()); ++i) {
        if (!(s.particles[size_t(i)].position.y < -1)) continue;
        s.spawnParticle(i);
        // Has to follow the spawn, which picks a random height of its own.
        s.particles[size_t(i)].position.y = top;
    }
}

}  // namespace

zrFastWeatherFX::zrFastWeatherFX(int count, const zrMatrix& matrix) : zrFastParticles(count), weatherMatrix(&matrix) {
    weather_setup(*this, true);
}

void zrFastWeatherFX::spawnParticle(int i) {
    if (size_t(i) >= particles.size()) return;
    zrFastParticle& p = particles[size_t(i)];
    // Drawing into named values fixes the order of the random calls; as constructor arguments
    // their order would be unspecified.
    const float x = rand_float(200), y = rand_float(30), z = rand_float(200);
    p.position = zrVector((x - 100) / 5, y, (z - 100) / 5);
    const float vx = rand_float(100), vy = rand_float(200), vz = rand_float(100);
    // The fall speed lies between 4.5 and 5.5, with a sideways drift of at most 0.1 on x and z.
    p.velocity = zrVector((vx - 50) / 500, -4.5f - vy / 200, (vz - 50) / 500);
    p.life = 50;
    p.size = rand_float(100) / 800 + 0.0125f;
}

void zrFastWeatherFX::update(float dt) {
    // Wrapping comes before the base step, so a particle that crosses -1 in this step is put back
    // by the next update.
    weather_wrap(*this, snow_wrap_height);
    zrFastParticles::update(dt);
}

zrFastWeatherFXRain::zrFastWeatherFXRain(int count, const zrMatrix& matrix)
    : zrFastParticles(count), weatherMatrix(&matrix) {
    weather_setup(*this, false);
}

void zrFastWeatherFXRain::spawnParticle(int i) {
    if (size_t(i) >= particles.size()) return;
    zrFastParticle& p = particles[size_t(i)];
    const float x = rand_float(200), y = rand_float(300), z = rand_float(200);
    p.position = zrVector((x - 100) / 10, y / 10, (z - 100) / 10);
    // Falls straight down at 4.5 to 7.5.
    p.velocity = zrVector(0, -4.5f - rand_float(15) / 5, 0);
    p.life = 50;
    p.size = rand_float(200) / 100 + 1;
}

void zrFastWeatherFXRain::update(float dt) {
    weather_wrap(*this, rain_wrap_height);
    zrFastParticles::update(dt);
}

void zrFastWeatherFXRain::render() { renderStreaks(zrVector(0, 1, 0), 0.25f, 0.0025f); }

// The colour ignores the life: white at alpha 0x20, which is 32 of 255.
void zrFastWeatherFXRain::colourByLife(int i) { particles[size_t(i)].colour = 0x20FFFFFFu; }
