/*
 * Sets up and feeds two effects. Each constructor sets its tunables and then spawns every particle
 * once; from then on the base class's update calls spawnParticle again for a particle that dies
 * while the system emits. When a particle is drawn, the base class asks colourByLife for its
 * colour unless whiteByLife is set. Lives are drawn at random, so the particles do not all die and
 * return together.
 */
#include "effects/fast_contrail.h"

#include <cmath>

#include "effects/fast_fire.h"
#include "render/render.h"

namespace {

int trail_texture(const char* name) {
    return gfx && name && *name ? gfx->loadTexture(name, 21, GFX_TEX_NO_MIPMAPS, 0, 0) : -1;
}

// Runs last in a constructor, since spawnParticle may read the size, scale and offset set before
// it. Without a drawing renderer the array is empty and nothing is spawned.
void trail_spawn_all(zrFastParticles& s) {
    for (int i = 0; i < int(s.particles.size()); ++i) s.spawnParticle(i);
}

}  // namespace

// ---- contrail ----

zrFastContrail::zrFastContrail(zrModel* model, const char* textureName, const zrVector& offset, float size,
                               bool big)
    : zrFastParticles(big ? 100 : 50), emitterOffset(offset), particleSize(size), bigTrail(big) {
    useCapturedCamera = true;
    maxLife = 2;
    texture = trail_texture(textureName);
    setOwner(model);
    scale = fast_model_scale(model, false);
    trail_spawn_all(*this);
}

void zrFastContrail::spawnParticle(int i) {
    if (particles.empty()) return;
    zrFastParticle& p = particles[size_t(i)];
    p.position = emitterOffset;  // the origin, scaled, is still the origin
    const float vx = (rand_float(100) - 50) / 500, vy = (rand_float(100) - 50) / 500;
    const float vz = -2 - rand_float(500) / 250;
    p.velocity = zrVector(vx, vy, vz);
    p.life = rand_float(100) / 100 + 1;
    p.size = particleSize;
    // A draw of 2500 makes a big trail's particle 6 times as fast; the model's scale is applied to
    // the small trail alone.
    if (bigTrail) {
        // One factor for the whole velocity: the direction is kept.
        p.velocity *= rand_float(5000) / 500 + 1;
    } else {
        p.velocity = zrVector(p.velocity.x * scale.x, p.velocity.y * scale.y, p.velocity.z * scale.z);
    }
}

void zrFastContrail::colourByLife(int i) {
    zrFastParticle& p = particles[size_t(i)];
    // Life 1 of 2 gives 127 in all four bytes, 0x7F7F7F7F.
    const uint32_t c = uint32_t(int64_t(p.life / maxLife * 255)) & 0xFFu;
    p.colour = c << 24 | c << 16 | c << 8 | c;
}

// ---- smoke grenade ----

zrFastSmokeGrenade::zrFastSmokeGrenade() : zrFastParticles(500) {
    autoRemove = true;
    maxLife = 20;
    texture = trail_texture("particle_1.png");
    emitTime = 50;
    trail_spawn_all(*this);
}

void zrFastSmokeGrenade::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    p.position = zrVector(0, 0, 0);
    zrVector d(rand_float(1000) - 500, 0, rand_float(1000) - 500);
    // Both draws at exactly 500 give no direction: the puff rises straight.
    if (d.lengthSquared() > 0) d.normalize();
    const float sx = rand_float(100) / 65, sz = rand_float(100) / 65;
    p.velocity = zrVector(sx * d.x, 1.5f, sz * d.z);
    p.life = rand_float(2000) / 100;
    p.size = 7.5f;
}

void zrFastSmokeGrenade::colourByLife(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const uint32_t a = uint32_t(fast_fade_byte(p.life / maxLife));
    p.colour = a << 24 | 0x00FFFFFFu;
}

void zrFastSmokeGrenade::update(float dt) {
    // From 1.5 the upward speed reaches zero after 1.5 / 0.8 = 1.875 seconds. It is lowered before
    // the base class moves the puffs.
    for (zrFastParticle& p : particles) p.velocity.y -= dt * 0.8f;
    zrFastParticles::update(dt);
}
