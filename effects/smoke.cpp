/*
 * Runs a pool of puffs whose place, size and alpha are worked out afresh at each update from
 * launch values and age. loadTexture sets the birth interval and marks the effect as not yet
 * updated; the next update then schedules the slots, launches them through spawnParticle and ages
 * them. buildBillboards turns the live puffs into quads for renderCustom to draw. Bit 0 of a
 * particle's flags says that it is live, and lastUpdate and lastEmitter place a birth between two
 * updates.
 */
#include "effects/smoke.h"

#include <algorithm>

namespace {

using smoke_field = sfx_key<zrSmokeParams>;
const smoke_field smoke_keys[] = {
    {"EnergySpeed", &zrSmokeParams::energySpeed},
    {"ScaleSpeed", &zrSmokeParams::scaleSpeed},
    {"WindDirection", nullptr, nullptr, nullptr, nullptr, &zrSmokeParams::windDirection},
    {"WindDistortion", &zrSmokeParams::windDistortion},
    {"AlwaysAlive", nullptr, nullptr, &zrSmokeParams::alwaysAlive},
    {"InitSizeMin", &zrSmokeParams::initSizeMin},
    {"InitSizeMax", &zrSmokeParams::initSizeMax},
    {"InitEnergyMin", &zrSmokeParams::initEnergyMin},
    {"InitEnergyMax", &zrSmokeParams::initEnergyMax},
    {"BirthRate", &zrSmokeParams::birthRate},
};

double smoke_now() { return double(sfx_effect_clock()) * 0.001; }

}  // namespace

zrSmoke::zrSmoke(int count, const zrVector& position, const zrSmokeParams* p, int blend, const char* name, int type)
    : zrParticleSystem(count, position, blend, name, type), creatorCount(count) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    // Called here because a virtual call made while the base is being constructed cannot reach
    // this class's version.
    loadTexture();
}

// With no birth rate, energies of 1 to 3, an energy speed of 2 and 4 slots, the mean life is 4 / 4
// = 1 second and the interval 0.25.
int zrSmoke::loadTexture() {
    // The mean lifetime shared out over the creator's slots (a creator that
    // asked for none times as one slot).
    interval = params.birthRate != 0
                   ? 1.0f / params.birthRate
                   : ((params.initEnergyMax + params.initEnergyMin) / (params.energySpeed * 2)) /
                         float(std::max(creatorCount, 1));
    lastUpdate = -1;
    return zrParticleSystem::loadTexture();
}

void zrSmoke::spawnParticle(zrParticle& p, float offset) {
    p.flags |= 1;
    p.spawnPoint = lastUpdate < 0 ? localOffset : lastEmitter + emitterVelocity * offset;
    p.energy = params.initEnergyMin + rand_float(params.initEnergyMax - params.initEnergyMin);
    // Above 0 marks a slot that has not faded yet: update relaunches a dark slot of a one-shot
    // effect only while its alpha is positive.
    p.alpha = 1;
    p.colour = 0x01FFFFFFu;
    p.growth = params.initSizeMin + rand_float(params.initSizeMax - params.initSizeMin);
    p.velocity = params.windDirection + sfx_random_direction() * params.windDistortion;
}

bool zrSmoke::update() {
    const double clock = smoke_now();
    liveCount = 0;
    if (lastUpdate < 0) {
        epoch = clock;
        for (size_t i = 0; i < particles.size(); ++i) {
            particles[i].birthTime = float(i) * interval;
            spawnParticle(particles[i], 0);
            // spawnParticle set the live bit; cleared, the slot waits for its birth time and is
            // launched then.
            particles[i].flags &= ~1u;
        }
        lastUpdate = clock;
        lastEmitter = localOffset;
    }
    const float now = float(clock - epoch), last = float(lastUpdate - epoch);
    const float dt = now - last;
    emitterVelocity = (localOffset - lastEmitter) * (dt != 0 ? 1.0f / dt : 2000.0f);
    // The age at which a permanent emitter takes a puff back at the latest: 50 slots at 10 births
    // a second come round again after 5 seconds.
    const float recycleAge = params.birthRate == 0 ? 256.0f / params.energySpeed
                                                   : float(creatorCount) * (1.0f / params.birthRate);
    const float cutoff = now - recycleAge;
    for (zrParticle& p : particles) {
        if (p.birthTime > now) {
            // A slot still to be born keeps the effect alive.
            ++liveCount;
            continue;
        }
        const bool alive = p.flags & 1;
        if ((p.birthTime <= cutoff || !alive) && params.alwaysAlive) {
            // The same random delay sets the birth time and the place along the emitter's path, so
            // a puff's age agrees with where it was born.
            const float r = rand_float(dt);
            p.birthTime = last + r;
            spawnParticle(p, r);
        } else if (!alive) {
            if (p.alpha <= 0) continue;  // it has lived and faded: never again
            spawnParticle(p, 0);
        }
        const float age = now - p.birthTime;
        p.position = p.spawnPoint + p.velocity * age;
        p.size = p.growth + params.scaleSpeed * age;
        // An energy of 20 with an energy speed of 5 gives alpha 200 at birth, 100 after 2 seconds
        // and 0 after 4.
        p.alpha = (p.energy - params.energySpeed * age) * 10;
        if (params.alphaJitter > 0) p.alpha += rand_float(params.alphaJitter) - params.alphaJitter * 0.5f;
        if (p.alpha <= 0) {
            p.flags &= ~1u;
        } else {
            p.flags |= 1;
            ++liveCount;
        }
    }
    lastEmitter = localOffset;
    lastUpdate = clock;
    return params.alwaysAlive || liveCount > 0;
}

void zrSmoke::buildBillboards() {
    zrVector span[4];
    sfx_facing_spans(baseMatrix, span);
    for (size_t i = 0; i < particles.size() && i < quads.size(); ++i) {
        const zrParticle& p = particles[i];
        if (!(p.flags & 1)) {
            // A faded puff's last quad would otherwise hang on in the air.
            quads[i].colour = 0;
            continue;
        }
        for (int k = 0; k < 4; ++k) quads[i].corner[k] = p.position + span[k] * p.size;
        // Energies above 25.5 would give alphas past 255: held there.
        const uint32_t a = uint32_t(std::clamp(sfx_round(p.alpha), 0, 255));
        quads[i].colour = a << 24 | (p.colour & 0x00FFFFFFu);
    }
}

void zrSmoke::renderCustom() {
    if (!gfx || !gfx->isD3D()) return;
    drawQuads(&baseMatrix);
}

// A missing section returns -1 with params already at their defaults but the pool and its timing
// untouched.
int zrSmoke::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "Smoke", mod);
    if (!section) return -1;
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, smoke_keys);
    // Comes after the keys, since the interval is worked out from them.
    loadTexture();
    return 0;
}

int zrSmoke::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "Smoke", mod);
    zrParticleSystem::writeParameters(model, mod);
    sfx_write_keys(section, params, smoke_keys);
    return 0;
}
