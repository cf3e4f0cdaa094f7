// Departures from the plain reading, each decided or a mended fault:
// - A spiral without particles has no birth interval (nothing divides by 0).
// - A bubble is born where it rises from, as large as its own growth value,
//   and fully opaque (a bubble born at alpha 1 of 255 would never be seen);
//   every bubble then grows by the common rate.
#include "effects/spiral_bubble.h"

#include <cmath>

#include "render/render.h"

namespace {

float spiral_now() { return float(sfx_effect_clock()) * 0.001f; }

}  // namespace

// ---- spiral ----

zrSpiral::zrSpiral(int count, const zrVector& offset, const zrSpiralParams* p, int blend, const char* name, int type)
    : zrParticleSystem(count, offset, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

int zrSpiral::loadTexture() {
    // A lifetime of 4 seconds and 8 particles make a birth every 0.5 seconds; a birth rate of 5
    // makes it 0.2 whatever the count.
    if (params.birthRate == 0)
        spawnInterval = particles.empty() ? 0.0f : lifetime() / float(particles.size());
    else
        spawnInterval = 1.0f / params.birthRate;
    // Makes the next update lay out all the slots and their birth times again.
    lastTime = -1;
    return zrParticleSystem::loadTexture();
}

void zrSpiral::initParticle(zrParticle& p) {
    p.flags &= ~1u;
    p.position = p.spawnPoint = getLocalOffset();
    p.alpha = 200 + rand_float(55);
    p.colour = uint32_t(sfx_round(p.alpha)) << 24 | 0x00FFFFFFu;
    p.velocity = sfx_random_direction() * params.launchSpeed;
    // A tenth of a second's travel away from the emitter: on the axis itself the radius and the
    // angle taken in update would both be 0 for each particle.
    p.spawnPoint = p.position = p.position + p.velocity * 0.1f;
    p.size = params.size;
}

bool zrSpiral::update() {
    const float now = spiral_now();
    liveCount = 0;
    if (lastTime == -1) {
        for (size_t i = 0; i < particles.size(); ++i) {
            initParticle(particles[i]);
            particles[i].birthTime = now + float(i) * spawnInterval;
            particles[i].flags &= ~1u;
        }
    }
    lastTime = now;
    const float life = lifetime(), cutoff = now - life;
    const zrVector axis = getLocalOffset();
    for (zrParticle& p : particles) {
        if (now < p.birthTime) continue;
        // A looping slot moves on by whole lifetimes, so the spacing of the births is kept: with a
        // life of 4, a birth at 1 and the clock at 10, the cutoff is 6 and the birth goes to 5,
        // then 9. The stepping needs a lifetime above 0 to end.
        if (p.birthTime <= cutoff) {
            if (!params.loop) {
                p.flags &= ~1u;
                continue;
            }
            // Reborn with its age inside the current lifetime window.
            initParticle(p);
            while (cutoff >= p.birthTime) p.birthTime += life;
        } else if (!(p.flags & 1)) {
            // A waiting slot's turn has come; its birth time stays as laid out, so its age counts
            // from there.
            initParticle(p);
        }
        const float age = now - p.birthTime;
        const float qx = axis.x - p.spawnPoint.x, qz = axis.z - p.spawnPoint.z;
        // atan2 is given x before z, so the angle counts from the z axis; the sine for x and the
        // cosine for z below go with that.
        const float r = std::sqrt(qx * qx + qz * qz), phi = std::atan2(qx, qz);
        // A start radius of 1 and a radial speed of 2 give a distance of 7 after 3 seconds.
        const float angle = phi + age * params.angularSpeed, distance = r + age * params.radialSpeed;
        p.position.x = std::sin(angle) * distance;
        p.position.z = std::cos(angle) * distance;
        // Of the launch velocity only the vertical part acts here; the sideways parts have already
        // gone into the spawn point.
        p.position.y = p.spawnPoint.y + p.velocity.y * age;
        p.alpha = 255 - age * params.decaySpeed;
        if (p.alpha <= 0 || p.size <= 0) {
            p.flags &= ~1u;
        } else {
            p.flags |= 1;
            ++liveCount;
        }
    }
    return params.loop || liveCount >= 1;
}

void zrSpiral::buildBillboards() {
    // The quads lie in the node's frame, which is drawn through its matrix.
    zrVector span[4];
    sfx_facing_spans(baseMatrix, span);
    for (size_t i = 0; i < quads.size() && i < particles.size(); ++i) {
        const zrParticle& p = particles[i];
        if (!(p.flags & 1)) continue;
        for (int k = 0; k < 4; ++k) quads[i].corner[k] = p.position + span[k] * p.size;
        quads[i].colour = uint32_t(sfx_round(p.alpha)) << 24 | (p.colour & 0x00FFFFFFu);
    }
}

void zrSpiral::renderCustom() {
    if (!gfx || !gfx->isD3D()) return;
    drawQuads(&baseMatrix);
}

// ---- bubbles ----

zrBubbles::zrBubbles(int count, const zrVector& offset, const zrBubblesParams* p, int blend, const char* name,
                     int type)
    : zrParticleSystem(count, offset, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

int zrBubbles::loadTexture() {
    // 0 stands for no update yet: the next one takes the current time as its start and moves the
    // bubbles by nothing.
    lastTick = 0;
    return zrParticleSystem::loadTexture();
}

void zrBubbles::initParticle(zrParticle& p) {
    p.flags |= 1;
    p.position = p.spawnPoint = getWorldPosition();
    p.alpha = 255;
    p.colour = 0xFFFFFFFFu;
    p.growth = params.minGrowth + rand_float(params.maxGrowth - params.minGrowth);
    p.size = p.growth;
    p.velocity = params.riseVelocity;
}

bool zrBubbles::update() {
    const uint32_t now = sfx_effect_clock();
    if (lastTick == 0) lastTick = now;
    const float dt = float(now - lastTick) * 0.001f;
    lastTick = now;
    liveCount = 0;
    for (zrParticle& p : particles) {
        if (!(p.flags & 1)) continue;
        p.position = p.position + p.velocity * dt;
        p.size += params.growthRate * dt;
        // Nothing in this update lowers alpha, so it is the size that runs out: from 2 at a growth
        // rate of -0.5 a bubble starts afresh after 4 seconds.
        if (p.alpha <= 0 || p.size <= 0) initParticle(p);
        ++liveCount;
    }
    return liveCount > 0;
}

void zrBubbles::renderCustom() {
    if (!gfx || !gfx->isD3D()) return;
    // No matrix is passed, unlike in the spiral: the bubbles were placed by their world position
    // at birth.
    drawQuads();
}
