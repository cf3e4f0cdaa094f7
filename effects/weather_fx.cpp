#include "effects/weather_fx.h"

#include <algorithm>

namespace {

// Somewhere in the box about the eye, at height `y`.
zrVector in_box(float y) {
    return {rand_float(2 * weather_box_half_width) - weather_box_half_width, y,
            rand_float(2 * weather_box_half_width) - weather_box_half_width};
}

// A first spawn fills the whole box; later ones start at its top.
void spawn_falling(zrFastParticles& s, int index, float speed, float size, uint32_t colour, bool first) {
    zrFastParticle& p = s.particles[size_t(index)];
    const float top = weather_box_half_height;
    p.position = in_box(first ? rand_float(2 * top) - top : top);
    p.velocity = zrVector(0, -speed, 0);
    p.size = size;
    p.life = (p.position.y + top) / speed;
    p.colour = colour;
}

}  // namespace

zrFastWeatherFXRain::zrFastWeatherFXRain(int count, const zrMatrix& view) : zrFastParticles(count) {
    cameraMatrix = view;
    maxLife = 2 * weather_box_half_height / 1200.0f;
    blendMode = 1;
    for (int i = 0; i < capacity && size_t(i) < particles.size(); ++i)
        spawn_falling(*this, i, 1200.0f, 3.0f, 0x80A0B0C0u, true);
}

void zrFastWeatherFXRain::spawnParticle(int index) {
    if (size_t(index) < particles.size()) spawn_falling(*this, index, 1200.0f, 3.0f, 0x80A0B0C0u, false);
}

zrFastWeatherFX::zrFastWeatherFX(int count, const zrMatrix& view) : zrFastParticles(count) {
    cameraMatrix = view;
    maxLife = 2 * weather_box_half_height / 150.0f;
    blendMode = 1;
    for (int i = 0; i < capacity && size_t(i) < particles.size(); ++i)
        spawn_falling(*this, i, 150.0f, 6.0f, 0xE0FFFFFFu, true);
}

void zrFastWeatherFX::spawnParticle(int index) {
    if (size_t(index) < particles.size()) spawn_falling(*this, index, 150.0f, 6.0f, 0xE0FFFFFFu, false);
}

zrLightningParams zrLightningParams::defaults() { return {{1.0f, 10.0f, 1.0f, 0.05f, 1.0f, 1.0f, 1.0f, 0.0f}}; }

zrLightning::zrLightning(const zrVector& offset, const zrLightningParams& p, int blend, const char* name, int type)
    : zrParticleSystem(1, offset, blend, name, type), params(p) {
    zrParticle& flash = particles[0];
    flash.flags = 1;
    flash.position = offset;
    flash.alpha = 255;
    flash.colour = 0xFFE0E8FFu;
    flash.size = 600.0f;
}

bool zrLightning::update() {
    updatePosition();
    zrParticle& flash = particles[0];
    flash.position = worldPosition;
    flash.alpha = std::max(0.0f, flash.alpha - 40.0f);
    return zrParticleSystem::update();
}
