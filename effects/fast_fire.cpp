/*
 * Makes a model's burning effects out of the shared particle system. Each constructor sets the
 * tunables, ties the system to its model, measures the model for a scale and then fills the
 * particles, in that order because a spawn may use the scale. After that the base class's update
 * calls spawnParticle for a particle that dies while the system emits; the explosion replaces that
 * loop with one that does not respawn. Explosions and fires may carry a smoke system as a child,
 * which they own and which is updated and drawn with them.
 */
#include "effects/fast_fire.h"

#include <algorithm>
#include <cmath>

#include "render/render.h"

namespace {

// The effects were tuned on a model of this size.
const zrVector fire_tuned_size(8.6314f, 7.083f, 11.38256f);

zrVector fire_scaled(const zrVector& v, const zrVector& s) { return zrVector(v.x * s.x, v.y * s.y, v.z * s.z); }

int fire_load(const char* name, bool volume) {
    // Volume textures without mip-maps, the others without mip-maps too.
    return gfx ? gfx->loadTexture(name, 21, volume ? GFX_TEX_VOLUME | GFX_TEX_NO_MIPMAPS : GFX_TEX_NO_MIPMAPS, 0, 0) : -1;
}

// Fire and the rising smoke: a spread across x and z, up along y.
zrVector fire_rising_velocity() {
    return zrVector((rand_float(100) - 50) / 25.5f, rand_float(1000) / 50 + 15, (rand_float(100) - 50) / 25.5f);
}

bool fire_glow_on() { return ShaderMgr::instance()->glowEnabled(); }

void fire_spawn_all(zrFastParticles& s) {
    for (int i = 0; i < int(s.particles.size()); ++i) s.spawnParticle(i);
}

}  // namespace

// Each axis is measured on its own, so a model twice as wide as the tuned one gives x = 2 whatever
// its other sides are. Enlarging looks at the depth alone but multiplies all three axes: a z of
// 0.02 becomes 1, a z of 0.04 also becomes 1, and 0.06 stays as it is.
zrVector fast_model_scale(const zrModel* model, bool enlarge) {
    if (!model) return zrVector(1, 1, 1);
    zrVector lo, hi;
    model->getBounds(&lo, &hi);
    zrVector s((hi.x - lo.x) / fire_tuned_size.x, (hi.y - lo.y) / fire_tuned_size.y,
               (hi.z - lo.z) / fire_tuned_size.z);
    if (enlarge) {
        if (s.z < 0.025f) s *= 50;
        else if (s.z < 0.05f) s *= 25;
    }
    return s;
}

int fast_fade_byte(float lifeFraction) { return std::clamp(int(lifeFraction * 256), 0, 255); }

// ---- explosion ----

zrFastExplosion::zrFastExplosion(zrModel* model, zrTag* t, int)
    : zrFastParticles(model && model->largeExplosion ? 1250 : 100) {
    useCapturedCamera = true;
    autoRemove = true;
    maxLife = 1;
    // A k of 0 to 3 takes explosion.dds, 4 or 5 explosion3.dds and 6 explosion2.dds.
    const int k = int(rand_float(7));
    texture = fire_load(k > 5 ? "explosion2.dds" : k >= 4 ? "explosion3.dds" : "explosion.dds", true);
    trigger = t;
    setOwner(model);
    scale = fast_model_scale(model, true);
    // Smoke is added only while the glow is off, and only if this system has particles, which it
    // lacks without a drawing renderer. addChild hands it over: the base destructor deletes it.
    if (!particles.empty() && !fire_glow_on()) addChild(new zrFastSmoke(model, zrVector(0, 0, 0), 0, 0));
    fire_spawn_all(*this);
}

zrFastExplosion::zrFastExplosion(zrModel* model) : zrFastParticles(100) {
    useCapturedCamera = true;
    maxLife = 1;
    const int k = int(rand_float(7));
    texture = fire_load(k > 5 ? "explosion3.dds" : k >= 4 ? "explosion.dds" : "explosion2.dds", true);
    setOwner(model);
    scale = fast_model_scale(model, false);
    fire_spawn_all(*this);
}

void zrFastExplosion::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    p.position = zrVector(0, 0, 0);
    const float vx = (rand_float(100) - 50) / 7.5f, vy = (rand_float(100) - 50) / 7.5f,
                vz = (rand_float(100) - 50) / 7.5f;
    p.velocity = fire_scaled(zrVector(vx, vy, vz), scale);
    p.life = 1;
    p.size = (rand_float(100) / 50 + 0.5f) * scale.z;
}

// liveCount is left alone here, so neither this method nor the manager's check for an empty system
// marks the explosion dead. Lives stop at 0, and drawing skips those particles.
void zrFastExplosion::update(float dt) {
    if (particles.empty()) return;
    for (zrFastParticle& p : particles) {
        p.position = p.position + p.velocity * dt;
        p.life = std::max(0.0f, p.life - dt);
    }
    for (zrFastParticles* child : children) child->update(dt);
    angle += dt * 3.14159265f;
}

// ---- fire ----

zrFastFire::zrFastFire(zrModel* model, const zrVector& d, float emission) : zrFastParticles(100) {
    useCapturedCamera = true;
    maxLife = 2;
    texture = fire_load("explosion.dds", true);
    // The -1 must be replaced, because the base update reads it as emission without end.
    emitTime = emission == -1 ? 7.5f : emission;
    drift = d;
    setOwner(model);
    scale = fast_model_scale(model, false);
    if (!particles.empty() && !fire_glow_on()) addChild(new zrFastSmoke(model, zrVector(0, 0, 0), 0, 1));
    fire_spawn_all(*this);
}

void zrFastFire::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const float x = rand_float(10) / 5 - 1, z = rand_float(10) / 5 - 1;
    p.position = fire_scaled(zrVector(x, 0, z), scale);
    // The drift is added before scaling, so it is given in units of the tuned model size.
    p.velocity = fire_scaled(fire_rising_velocity() + drift, scale);
    p.life = rand_float(200) / 100;
    p.size = (rand_float(100) / 25 + 0.5f) * scale.z;
}

// ---- smoke ----

zrFastSmoke::zrFastSmoke(zrModel* model, const zrVector& d, int, int mode)
    : zrFastParticles(model && model->largeExplosion ? 500 : 100), smokeMode(mode) {
    blendMode = 1;
    autoRemove = true;
    maxLife = 2;
    texture = fire_load("particle_1.png", false);
    emitTime = mode == 1 ? 7.5f : -1;
    drift = d;
    setOwner(model);
    scale = fast_model_scale(model, true);
    fire_spawn_all(*this);
}

void zrFastSmoke::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    p.position = zrVector(0, 0, 0);
    // Mode 0 gives every particle the full 2 seconds, so they die and return together; the rising
    // modes draw their lives and so stagger them.
    if (smokeMode == 0) {
        const float vx = (rand_float(100) - 50) / 10, vy = (rand_float(100) - 50) / 10,
                    vz = (rand_float(100) - 50) / 10;
        p.velocity = fire_scaled(zrVector(vx, vy, vz) + drift, scale);
        p.life = 2;
    } else {
        p.velocity = fire_scaled(fire_rising_velocity() + drift, scale);
        p.life = rand_float(200) / 100;
    }
    p.size = (rand_float(100) / 25 + 1) * scale.z;
}

void zrFastSmoke::colourByLife(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const uint32_t a = uint32_t(fast_fade_byte(p.life / maxLife));
    p.colour = a << 24 | a << 16 | a << 8 | a;
}

// ---- impact ----

zrFastImpact::zrFastImpact(zrModel* model, const zrVector& at, const zrVector& direction)
    : zrFastParticles(50), impactPoint(at), impactDirection(direction) {
    useCapturedCamera = true;
    whiteByLife = true;
    maxLife = 1;
    texture = fire_load("explosion.dds", true);
    // All 50 sparks are spawned once below. With emission off, the base update counts each one out
    // as it dies and marks the system dead after the last.
    emitting = false;
    setOwner(model);
    scale = fast_model_scale(model, false);
    if (model) model->addFastParticles(this);
    fire_spawn_all(*this);
}

void zrFastImpact::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    p.position = impactPoint;
    // A draw of 100 shifts an axis by half a unit against the doubled direction, which keeps the
    // spray roughly on course. Normalizing then gives every spark the same speed, 56.5; a sum of
    // zero is left alone and stands still.
    zrVector v = impactDirection * 2;
    v = v + zrVector(rand_float(100) / 100 - 0.5f, rand_float(100) / 100 - 0.5f, rand_float(100) / 100 - 0.5f);
    if (v.lengthSquared() > 0) v.normalize();
    p.velocity = v * 56.5f;
    p.life = 1;
    p.size = ownerModel && ownerModel->largeShip ? 1.0f : 0.25f;
}

// ---- planetfall ----

zrFastPlanetfall::zrFastPlanetfall(zrModel* model, int count, bool timed) : zrFastParticles(count) {
    useCapturedCamera = true;
    maxLife = 0.5f;
    texture = fire_load("explosion.dds", true);
    burnTime = timed ? 2.0f : -1.0f;
    setOwner(model);
    scale = fast_model_scale(model, false);
    // The first fill starts every particle on the axis.
    for (zrFastParticle& p : particles) {
        p.position = fire_scaled(zrVector(0, 0, 0.25f), scale);
        const float vx = (rand_float(100) - 50) / 3.5f, vy = (rand_float(100) - 50) / 3.5f;
        p.velocity = fire_scaled(zrVector(vx, vy, -10), scale);
        p.life = rand_float(100) / 200;
        p.size = scale.z;
    }
}

void zrFastPlanetfall::spawnParticle(int i) {
    zrFastParticle& p = particles[size_t(i)];
    const float x = (rand_float(100) - 50) / 50, y = (rand_float(100) - 50) / 50;
    p.position = fire_scaled(zrVector(x, y, 0.25f), scale);
    const float vx = (rand_float(100) - 50) / 3.5f, vy = (rand_float(100) - 50) / 3.5f;
    p.velocity = fire_scaled(zrVector(vx, vy, -10), scale);
    p.life = rand_float(100) / 200;
    p.size = scale.z;
}

void zrFastPlanetfall::update(float dt) {
    // A burnTime of -1 means no limit. Emission is stopped before the base update, so particles
    // that die in this same step are not respawned.
    if (burnTime != -1) {
        burnTime -= dt;
        if (burnTime < 0) emitting = false;
    }
    zrFastParticles::update(dt);
}
