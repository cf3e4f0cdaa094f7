/*
 * Feeds four glowing effects through the hooks of the shared particle system: spawnParticle places
 * a particle, colourByLife turns its remaining life into a colour, and two effects go further. The
 * disc replaces the straight-line motion with a path worked out from life, and the jet replaces
 * the camera-facing quads with long streaks. The constructors measure the model and set the scale
 * before the first fill, because the spawns of the transporter and the jump gate read both the
 * scale and, for the transporter, the mesh box.
 */
#include "effects/fast_glow.h"

#include <algorithm>
#include <cmath>

#include "effects/fast_fire.h"
#include "render/render.h"

namespace {

const float glow_two_pi = 6.283185307f;

int glow_load(const char* name) { return gfx ? gfx->loadTexture(name, 21, GFX_TEX_NO_MIPMAPS, 0, 0) : -1; }

zrVector glow_scaled(const zrVector& v, const zrVector& s) { return zrVector(v.x * s.x, v.y * s.y, v.z * s.z); }

// An angle drawn from n steps round the circle.
float glow_angle(float n) { return glow_two_pi * rand_float(n) / n; }

// Each part is cut to its low byte, so 256 would come out as 0: callers keep their values within 0
// to 255.
uint32_t glow_argb(int a, int r, int g, int b) {
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

float glow_fraction(const zrFastParticles& s, int i) { return s.particles[size_t(i)].life / s.maxLife; }

void glow_spawn_all(zrFastParticles& s) {
    for (int i = 0; i < int(s.particles.size()); ++i) s.spawnParticle(i);
}

}  // namespace

// ---- the black hole's disc ----

zrFastBlackHoleSpew1::zrFastBlackHoleSpew1() : zrFastParticles(1000) {
    blendMode = 2;
    autoRemove = true;
    maxLife = 4;
    scale = zrVector(100, 100, 100);
    texture = glow_load("particle_glow3.tga");
    // The first fill starts on the outer ring, already falling inwards.
    for (zrFastParticle& p : particles) {
        const float a = glow_angle(2500);
        p.position = zrVector(std::cos(a) * 2500, std::sin(a) * 2500, 0);
        p.velocity = glow_scaled(zrVector(-2 * std::cos(a), -2 * std::sin(a), -4.5f - rand_float(500) / 500), scale);
        p.life = rand_float(4000) / 1000;
        p.size = 500;
    }
}

void zrFastBlackHoleSpew1::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const float a = glow_angle(2500);
    p.position = zrVector(std::cos(a) * 1500, std::sin(a) * 1500, 0);
    // The angle passes through the scale as well: an a of 1 is stored as 100 radians, and the sine
    // and cosine in moveParticle fold it back into a turn.
    p.velocity = glow_scaled(zrVector(a, 0, -4.5f - rand_float(500) / 500), scale);
    p.life = rand_float(4000) / 1000;
    p.size = 500;
}

// The position is worked out afresh from life, not stepped: at life 2 of 4 the radius is 0.25 *
// 2500 = 625 and z is 2 / 2 * -1000 = -1000. A life of 0 is left out because z divides by it.
void zrFastBlackHoleSpew1::moveParticle(int i, float dt) {
    zrFastParticle& p = particles[size_t(i)];
    if (!(p.life > 0)) return;
    const float f = p.life / maxLife;
    const float radius = f * f * 2500;
    p.position.x = std::cos(p.velocity.x) * radius;
    p.position.y = std::sin(p.velocity.x) * radius;
    p.position.z = (maxLife - p.life) / p.life * -1000;
    p.velocity.x += dt * 0.5f;
}

// t goes from 0 at full life to pi at none. At life 3 of 4 it is pi / 4, giving red and green 180,
// blue 90 and alpha 45. Past half life the cosine is negative and held at 0, so the colour is
// black while alpha falls from its peak of 64.
void zrFastBlackHoleSpew1::colourByLife(int i) {
    const float t = (1 - glow_fraction(*this, i)) * 3.14159265f;
    const int c = int(std::clamp(std::cos(t), 0.0f, 1.0f) * 255);
    const int a = int(std::sin(t) * 64);
    particles[size_t(i)].colour = glow_argb(a, c, c, c / 2);
}

// ---- the black hole's jet ----

zrFastBlackHoleSpew2::zrFastBlackHoleSpew2(int, const zrMatrix& ref) : zrFastParticles(500), reference(&ref) {
    blendMode = 2;
    useCapturedCamera = true;
    maxLife = 3;
    texture = glow_load("particle_glow4.tga");
    glow_spawn_all(*this);
}

void zrFastBlackHoleSpew2::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const float a = glow_angle(5000);
    p.position = zrVector(0, 0, 0);
    p.velocity = zrVector(std::sin(a) * 200, std::cos(a) * 200, -450);
    p.life = rand_float(300) / 100;
    p.size = 250;
}

// The fraction is used as an angle in radians, so at full life alpha is sin(1) * 255 = 214, not
// 255.
void zrFastBlackHoleSpew2::colourByLife(int i) {
    const int c = int(std::sin(glow_fraction(*this, i)) * 255);
    particles[size_t(i)].colour = glow_argb(c, c, 255, c / 2);
}

void zrFastBlackHoleSpew2::render() { renderStreaks(zrVector(0, 0, 1), 2.5f, 0.5f); }

// ---- the transporter ----

zrFastTransporterFX::zrFastTransporterFX(zrModel* model) : zrFastParticles(250) {
    useCapturedCamera = true;
    autoRemove = true;
    maxLife = 2;
    scale = fast_model_scale(model, false);
    texture = glow_load("particle_glow3.tga");
    emitTime = 3.5f;
    setOwner(model);
    if (model) model->getMeshBounds(&boundsMin, &boundsMax);
    // The ring hugs the box: the corner distance of its half extents in x
    // and z (the square root keeps it beside any model larger than a unit).
    const float hx = (boundsMax.x - boundsMin.x) / 2, hz = (boundsMax.z - boundsMin.z) / 2;
    // Half extents of 3 and 4 give a radius of 5. The fill below places particles on it, so it
    // comes first.
    ringRadius = std::sqrt(hx * hx + hz * hz);
    glow_spawn_all(*this);
}

void zrFastTransporterFX::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    // Of 250 particles, 0 to 125 form the ring and the other 124 the burst. The radius and the box
    // are already in the model's units, so only speeds and sizes take the scale.
    if (i <= capacity / 2) {
        const float a = glow_angle(1000);
        p.position = zrVector(std::cos(a) * ringRadius, boundsMin.y, std::sin(a) * ringRadius);
        p.velocity = glow_scaled(zrVector(0, rand_float(200) / 100 + 2, 0), scale);
    } else {
        p.position = zrVector(0, (boundsMin.y + boundsMax.y) / 2, 0);
        const float x = (rand_float(100) - 50) / 10, y = (rand_float(100) - 50) / 10, z = (rand_float(100) - 50) / 10;
        p.velocity = glow_scaled(zrVector(x, y, z), scale);
    }
    p.life = rand_float(200) / 100;
    p.size = (rand_float(100) / 50 + 0.2f) * scale.z;
}

void zrFastTransporterFX::colourByLife(int i) {
    // Held at 255: a particle at full life is opaque, not transparent.
    particles[size_t(i)].colour = glow_argb(fast_fade_byte(glow_fraction(*this, i)), 0, 255, 255);
}

// ---- the jump gate ----

zrFastJumpGateFX::zrFastJumpGateFX(zrModel* model) : zrFastParticles(500) {
    useCapturedCamera = true;
    autoRemove = true;
    maxLife = 1.5f;
    scale = fast_model_scale(model, false);
    texture = glow_load("particle_glow3.tga");
    setOwner(model);
    glow_spawn_all(*this);
}

zrFastJumpGateFX::~zrFastJumpGateFX() {
    // Deleted by the manager before its model: the model forgets it.
    if (ownerModel && zrModel::fromHandle(ownerHandle) == ownerModel) {
        // The handle has just resolved to the same model, so the pointer does not lead to a model
        // that is gone.
        auto& made = ownerModel->fastEmitters;
        made.erase(std::remove(made.begin(), made.end(), static_cast<void*>(this)), made.end());
    }
}

void zrFastJumpGateFX::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const float a = glow_angle(1000);
    p.position = zrVector(0, 0, 0);
    p.velocity = glow_scaled(zrVector(std::sin(a) * 1.8f, std::cos(a) * 1.8f, 0), scale);
    p.life = rand_float(150) / 100;
    p.size = (rand_float(200) / 50 + 8) * scale.z;
}

void zrFastJumpGateFX::colourByLife(int i) {
    const int c = int(glow_fraction(*this, i) * 255);
    particles[size_t(i)].colour = glow_argb(c, c, 255, 255);
}

void zrFastJumpGateFX::update(float dt) {
    angle += dt * 2.5f;
    zrFastParticles::update(dt);
}
