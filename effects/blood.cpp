// Departures from the plain reading, each decided or a mended fault:
// - A "BirthRate" of 0 launches every drop at the first update.
// - A drop launched again after it landed starts its flight at that update
//   (its age counted from its first launch would put it, and its mark, far
//   along a path it never flew).
// - The platform layer draws no sized point sprites: a drop is a quad facing
//   the eye of the drop's size, as a scaled point sprite is.
// - The splat pool takes a gone mark's slot before it grows, and holds at
//   most blood_max_marks marks.
#include "effects/blood.h"

#include <algorithm>

#include "render/render.h"

namespace {

float blood_now() { return float(sfx_effect_clock()) * 0.001f; }

using blood_field = sfx_key<zrBloodParams>;
const blood_field blood_keys[] = {
    {"BirthRate", &zrBloodParams::birthRate},
    {"UseDirection", nullptr, nullptr, &zrBloodParams::useDirection},
    {"Direction", nullptr, nullptr, nullptr, nullptr, &zrBloodParams::direction},
    {"Gravity", &zrBloodParams::gravity},
    {"Size", &zrBloodParams::size},
    {"Speed", &zrBloodParams::speed},
    {"SplatTexture", nullptr, nullptr, nullptr, &zrBloodParams::splatTexture},
    {"Variation", &zrBloodParams::variation},
};

constexpr int blood_alpha_blend = 1;

}  // namespace

// ---- splat ----

zrBloodSplat::zrBloodSplat(const zrBloodSplatParams* p, const char* name, int type)
    : zrParticleSystem(0, zrVector(0, 0, 0), blood_alpha_blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    zrParticleSystem::loadTexture();
}

void zrBloodSplat::initParticle(zrParticle& p) {
    p.flags &= ~1u;
    p.birthTime = 0;
    p.colour = 0xFFFFFFFFu;
    p.alpha = 255;
    p.spawnPoint = zrVector(0, 0, 0);
    p.size = params.size;
}

void zrBloodSplat::addMark(const zrVector& at, float now) {
    // A slot is free once its mark has gone: past its lifetime or faded out
    // (a mark added this frame is neither).
    auto gone = [&](const zrParticle& p) {
        return !(p.flags & 1) && (now - p.birthTime > params.lifeTime || p.alpha <= 0);
    };
    auto slot = std::find_if(particles.begin(), particles.end(), gone);
    if (slot == particles.end() && particles.size() >= blood_max_marks)
        slot = std::min_element(particles.begin(), particles.end(),
                                [](const zrParticle& a, const zrParticle& b) { return a.birthTime < b.birthTime; });
    if (slot == particles.end()) {
        spawnParticle();
        slot = particles.end() - 1;
    } else {
        initParticle(*slot);
    }
    slot->birthTime = now;
    slot->position = zrVector(at.x, 0, at.z);
}

bool zrBloodSplat::update() {
    const float now = blood_now();
    liveCount = 0;
    for (zrParticle& p : particles) {
        const float age = now - p.birthTime;
        if (age > params.lifeTime) {
            p.flags &= ~1u;
            continue;
        }
        p.flags |= 1;
        p.alpha = 255 - age * params.fadeSpeed;
        if (p.alpha <= 0) {
            p.flags &= ~1u;
            continue;
        }
        ++liveCount;
    }
    return ended ? liveCount > 0 : true;
}

void zrBloodSplat::buildBillboards() {
    if (quads.size() != particles.size()) quads.resize(particles.size());
    for (size_t i = 0; i < particles.size(); ++i) {
        const zrParticle& p = particles[i];
        if (!(p.flags & 1)) continue;
        const zrVector& c = p.position;
        const float s = p.size;
        quads[i].corner[0] = c + zrVector(-s, 0, s);
        quads[i].corner[1] = c + zrVector(-s, 0, -s);
        quads[i].corner[2] = c + zrVector(s, 0, -s);
        quads[i].corner[3] = c + zrVector(s, 0, s);
        quads[i].colour = uint32_t(sfx_round(p.alpha)) << 24 | 0x00FFFFFFu;
    }
}

// ---- blood ----

zrBlood::zrBlood(int count, const zrVector& position, const zrBloodParams* p, int blend, const char* name, int type)
    : zrParticleSystem(count, position, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

zrBlood::~zrBlood() { zrBlood::clearParticles(); }

zrBloodSplat* zrBlood::splatEffect() const {
    return static_cast<zrBloodSplat*>(zrSFXManager::fromHandle(splat));
}

int zrBlood::loadTexture() {
    if (zrBloodSplat* old = splatEffect()) old->ended = true;
    auto* s = new zrBloodSplat(&params.splat, params.splatTexture.c_str());
    sfx_current_manager->add(s);
    splat = s->handle;
    interval = params.birthRate != 0 ? 1.0f / params.birthRate : 0.0f;
    lastUpdate = -1;
    return zrParticleSystem::loadTexture();
}

void zrBlood::clearParticles() {
    if (zrBloodSplat* s = splatEffect()) s->ended = true;
    zrParticleSystem::clearParticles();
}

void zrBlood::initParticle(zrParticle& p) {
    p.flags &= ~1u;
    p.position = p.spawnPoint = getWorldPosition();
    p.alpha = 200 + rand_float(55);
    p.colour = uint32_t(sfx_round(p.alpha)) << 24 | 0x00FFFFFFu;
    p.size = params.size;
    if (params.useDirection) {
        const float* m = baseMatrix.m;
        const zrVector& d = params.direction;
        const zrVector turned(d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
                              d.x * m[2] + d.y * m[6] + d.z * m[10]);
        p.velocity = turned * params.speed + sfx_random_direction() * params.variation;
    } else {
        p.velocity = sfx_random_direction() * params.speed;
    }
}

bool zrBlood::update() {
    const float now = blood_now();
    liveCount = 0;
    if (lastUpdate == -1)
        for (size_t j = 0; j < particles.size(); ++j) {
            particles[j].birthTime = now + float(j) * interval;
            particles[j].flags &= ~1u;
            particles[j].energy = 0;
        }
    lastUpdate = now;
    zrBloodSplat* marks = splatEffect();
    for (zrParticle& p : particles) {
        if (p.birthTime > now) {
            p.flags &= ~1u;
            continue;
        }
        if (!(p.flags & 1)) {
            // `energy` marks a drop that has flown: it starts again now.
            const bool landed = p.energy != 0;
            initParticle(p);
            p.flags |= 1;
            p.energy = 1;
            if (landed) p.birthTime = now;
        }
        const float age = now - p.birthTime;
        zrVector v = p.velocity;
        v.y += params.gravity * age;
        p.position = p.spawnPoint + v * age;
        if (p.position.y <= 0) {
            p.flags &= ~1u;
            if (marks) marks->addMark(p.position, now);
        } else {
            ++liveCount;
        }
    }
    return liveCount > 0;
}

void zrBlood::queueBatch() {}

void zrBlood::buildBillboards() {
    zrParticleSystem::buildBillboards();
    // A landed drop's quad is not drawn where it last flew.
    for (size_t i = 0; i < quads.size() && i < particles.size(); ++i)
        if (!(particles[i].flags & 1)) quads[i].colour = 0;
}

void zrBlood::renderCustom() {
    if (!gfx || !gfx->isD3D()) return;
    drawQuads();
}

int zrBlood::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "Blood", mod);
    if (!section) return -1;
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, blood_keys);
    loadTexture();
    return 0;
}

int zrBlood::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "Blood", mod);
    zrParticleSystem::writeParameters(model, mod);
    sfx_write_keys(section, params, blood_keys);
    return 0;
}
