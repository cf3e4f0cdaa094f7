/*
 * Keeps a fixed set of particles falling through a sphere about the viewer and turns them into
 * camera-facing quads. Loading works out the birth spacing from the fall time and marks the effect
 * as not yet updated; the next update then seeds the particles with staggered births, and later
 * ones move or recycle them. The quads are built from the positions and flags that update leaves,
 * so it has to run first. Updating, building and drawing share the base matrix as the view and do
 * nothing while paused.
 */
#include "effects/weather_flakes.h"

#include <cmath>

#include "render/render.h"

namespace {

float flake_clock() { return float(sfx_effect_clock ? sfx_effect_clock() : platform::time_ms()) * 0.001f; }

// The viewer's place: the translation of the base matrix's inverse.
zrVector flake_centre(const zrMatrix& base) {
    zrMatrix inverse;
    zrMatrix::inverse(inverse, base);
    return inverse.getTranslation();
}

}  // namespace

void zrWeatherFXParams::setDefaults() {
    // Saved across the reset because a default-constructed set holds a zero velocity.
    const zrVector keep = velocity;
    *this = zrWeatherFXParams{};
    velocity = keep;
}

zrWeatherFX::zrWeatherFX(int count, const zrVector& offset, const zrWeatherFXParams* p, int blend, const char* name,
                         int type)
    : zrParticleSystem(count, offset, blend, name, type), particleCount(count) {
    // Without parameters the velocity stays zero, so fallTime gives 100 / 1 = 100 seconds.
    if (p) params = *p;
    else params.setDefaults();
    // Comes after the parameters are set, because the birth spacing is computed from them.
    loadTexture();
}

float zrWeatherFX::fallTime() const {
    const float vy = params.velocity.y != 0 ? params.velocity.y : 1.0f;
    return std::fabs(params.fallHeight / vy);
}

int zrWeatherFX::loadTexture() {
    // A fall height of 100, a y velocity of -50 and 400 flakes give a fall time of 2 s and births
    // 0.005 s apart. A later change of the parameters does not reach this value until the next
    // load.
    spawnInterval = particleCount > 0 ? fallTime() / float(particleCount) : 0.0f;
    lastTime = -1;
    return zrParticleSystem::loadTexture();
}

void zrWeatherFX::initParticle(zrParticle& p) {
    p.flags |= 1;
    p.alpha = params.minAlpha + rand_float(params.maxAlpha - params.minAlpha);
    // The alpha fills the top byte over white: 200 gives 0xC8FFFFFF.
    p.colour = (uint32_t(sfx_round(p.alpha)) << 24) | 0x00FFFFFFu;
    p.size = params.minSize + rand_float(params.maxSize - params.minSize);
    p.velocity = params.velocity + sfx_random_direction() * params.jitter;
}

bool zrWeatherFX::update() {
    if (paused) return true;
    const float now = flake_clock();
    liveCount = 0;
    const zrVector P = flake_centre(baseMatrix);
    if (lastTime == -1) {
        // The births spread evenly over one fall time, every flake dead.
        for (size_t j = 0; j < particles.size(); ++j) {
            zrParticle& q = particles[j];
            initParticle(q);
            q.birthTime = now + float(j) * spawnInterval;
            // initParticle has just set this bit; cleared, it keeps the flake out of the quads
            // until its birth time.
            q.flags &= ~1u;
            q.spawnPoint = P + sfx_random_direction() * rand_float(params.radius);
        }
    }
    lastTime = now;
    // At time 10, with a fall time of 2 and an extra life of 1, flakes born at 7 or earlier are
    // due again.
    const float cutoff = now - fallTime() - params.extraLife;
    const float r2 = params.radius * params.radius;
    for (zrParticle& q : particles) {
        if (now < q.birthTime) continue;
        const bool reborn = q.birthTime <= cutoff || (q.position - P).lengthSquared() > r2;
        if (reborn) {
            initParticle(q);
            q.birthTime = now;
            q.spawnPoint = P + sfx_random_direction() * params.radius;
        } else if (!(q.flags & 1)) {
            initParticle(q);  // its first birth time has come
        }
        // Computed from the spawn point and the age, not added up step by step, so the path does
        // not depend on the frame rate.
        q.position = q.spawnPoint + q.velocity * (now - q.birthTime);
        q.flags |= 1;
        ++liveCount;
    }
    return true;
}

void zrWeatherFX::buildBillboards() {
    if (paused) return;
    const zrMatrix& V = baseMatrix;
    zrMatrix Vi;
    zrMatrix::inverse(Vi, V);
    zrVector corner[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    if (params.stretch != 1.0f) {
        // A stretch of 4 makes the quad a quarter as wide and four times as long, so its area
        // stays the same.
        for (zrVector& c : corner) c = zrVector(c.x / params.stretch, c.y * params.stretch, 0);
        // The long side turned along the fall as the screen shows it.
        const zrVector d = params.velocity.transformed(V) - zrVector(0, 0, 0).transformed(V);
        zrMatrix turn;
        turn.rotateZ(-std::atan2(d.x, d.y) * 57.29577951f);
        for (zrVector& c : corner) c = c.transformed(turn);
    }
    const zrVector centre = zrVector(0, 0, 0).transformed(Vi);
    zrVector offset[4];
    // The same subtraction leaves world-space offsets without the viewer's place, worked out once
    // and shared by the flakes.
    for (int k = 0; k < 4; ++k) offset[k] = corner[k].transformed(Vi) - centre;
    for (size_t i = 0; i < quads.size() && i < particles.size(); ++i) {
        const zrParticle& p = particles[i];
        zrParticleQuad& q = quads[i];
        if (!(p.flags & 1)) {
            // The quad still holds its last corners, so its colour is zeroed to hide it.
            q.colour = 0;
            continue;
        }
        for (int k = 0; k < 4; ++k) q.corner[k] = p.position + offset[k] * (p.size * 0.25f);
        q.colour = p.colour;
    }
}

void zrWeatherFX::renderCustom() {
    if (paused || !gfx) return;
    // The quads are in world space, drawn in the viewer's frame.
    gfx->pushWVM();
    gfx->setWVM(&baseMatrix);
    drawQuads(nullptr);
    gfx->popWVM();
}
