/*
 * Steers a set of zrSparks effects round a moving circle and keeps no particles of its own.
 * loadTexture creates the set and hands it to the effect manager, keeping only handles; preUpdate
 * then gives each sub-system its place, direction and speed from the time since that load, and
 * update ends the ring when its lifetime is over. A reload or the ring's end goes through
 * clearParticles, which stops the old sub-systems from relaunching sparks but leaves them to the
 * manager.
 */
#include "effects/spark_ring.h"

#include <algorithm>
#include <cmath>

namespace {

using ring_field = sfx_key<zrSparkRingParams>;
const ring_field ring_keys[] = {
    {"Size", &zrSparkRingParams::size},
    {"Variation", &zrSparkRingParams::variation},
    {"Gravity", &zrSparkRingParams::gravity},
    {"BirthRate", &zrSparkRingParams::birthRate},
    {"DecaySpeed", &zrSparkRingParams::decaySpeed},
    {"Colorify", nullptr, nullptr, &zrSparkRingParams::colorify},
    {"NumSystems", nullptr, &zrSparkRingParams::numSystems},
    {"Radius", &zrSparkRingParams::radius},
    {"RotateSpeed", &zrSparkRingParams::rotateSpeed},
    {"Axis0", nullptr, nullptr, nullptr, nullptr, &zrSparkRingParams::axis0},
    {"Axis1", nullptr, nullptr, nullptr, nullptr, &zrSparkRingParams::axis1},
    {"MoveAxis", nullptr, nullptr, nullptr, nullptr, &zrSparkRingParams::moveAxis},
    {"MoveSpeed", &zrSparkRingParams::moveSpeed},
    {"LifeTime", &zrSparkRingParams::lifeTime},
};

constexpr float ring_two_pi = 6.2831853f;

}  // namespace

// The base gets a count of 0; the real count is kept for loadTexture to share out among the
// sub-systems.
zrSparkRing::zrSparkRing(int count, const zrVector& position, const zrSparkRingParams* p, int blend,
                         const char* name, int type)
    : zrParticleSystem(0, position, blend, name, type), creatorCount(count) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

zrSparkRing::~zrSparkRing() {
    // The sub-systems outlive the ring until their sparks have died.
    zrSparkRing::clearParticles();
}

// At least 1, so the divisions by this count in loadTexture and preUpdate hold: 0 gives 1 and 1000
// gives 256.
int zrSparkRing::systemCount() const { return std::clamp(params.numSystems, 1, 256); }

zrSparks* zrSparkRing::subSystem(size_t i) const {
    return i < subSystems.size() ? static_cast<zrSparks*>(zrSFXManager::fromHandle(subSystems[i])) : nullptr;
}

int zrSparkRing::loadTexture() {
    // The previous set fades out by itself; the ring forgets it.
    zrSparkRing::clearParticles();
    // Only after clearParticles, which needs the handles to reach the old set.
    subSystems.clear();
    startTime = sfx_effect_clock();
    zrSparksParams sub;
    sub.setDefaults();
    sub.stretch = false, sub.size = params.size, sub.speed = 0, sub.useDirection = true;
    sub.direction = zrVector(0, 0, 0), sub.alwaysAlive = true;
    sub.variation = params.variation, sub.gravity = params.gravity, sub.birthRate = params.birthRate;
    sub.decaySpeed = params.decaySpeed, sub.colorify = params.colorify;
    const int n = systemCount();
    for (int i = 0; i < n; ++i) {
        // Whole division: 55 particles over 10 systems make 5 each, and the remainder is dropped.
        auto* s = new zrSparks(creatorCount / n, localOffset, &sub, blendMode, textureName.c_str(), 1);
        sfx_current_manager->add(s);
        subSystems.push_back(s->handle);
    }
    particles.clear();
    quads.clear();
    return zrParticleSystem::loadTexture();
}

void zrSparkRing::clearParticles() {
    // Without alwaysAlive a spark past its lifetime is not relaunched, and the sub-system's update
    // returns false once none is live.
    for (size_t i = 0; i < subSystems.size(); ++i)
        if (zrSparks* s = subSystem(i)) s->params.alwaysAlive = false;
    zrParticleSystem::clearParticles();
}

void zrSparkRing::preUpdate() {
    const float t = float(sfx_effect_clock() - startTime) * 0.001f;
    const zrVector centre = localOffset + params.moveAxis * (params.moveSpeed * t);
    const float a0 = t * ring_two_pi * params.rotateSpeed, step = ring_two_pi / float(systemCount());
    // The tangential speed; the sparks leave at a fifteenth of it.
    const float c = params.radius * ring_two_pi * params.rotateSpeed;
    for (size_t i = 0; i < subSystems.size(); ++i) {
        zrSparks* s = subSystem(i);
        if (!s) continue;
        const float a = a0 + float(i) * step, ca = std::cos(a), sa = std::sin(a);
        s->setLocalOffset(centre + (params.axis0 * ca + params.axis1 * sa) * params.radius);
        // Against the motion along the circle: at angle 0 the emitter sits on axis0 and heads for
        // axis1, while the direction is minus axis1. A negative rotateSpeed turns the motion round
        // and makes the speed negative too, so the sparks still trail.
        s->params.direction = params.axis0 * sa - params.axis1 * ca;
        s->params.speed = c / 15;
        s->params.variation = (c / 15) / 2;
        // Passed on at each call, so a ring attached after its load takes its sub-systems along; a
        // parent node goes before a followed matrix.
        if (parentNode.raw)
            s->parentNode = parentNode;
        else if (followedMatrix)
            s->followedMatrix = followedMatrix;
    }
}

bool zrSparkRing::update() { return params.lifeTime > float(sfx_effect_clock() - startTime) * 0.001f; }

int zrSparkRing::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "SparkRing", mod);
    if (!section) return -1;
    clearParticles();
    // The ring's keys first, so that the base's reload makes the one new
    // set of sub-systems from them.
    sfx_read_keys(section, params, ring_keys);
    zrParticleSystem::readParameters(model, mod);
    return 0;
}

int zrSparkRing::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "SparkRing", mod);
    zrParticleSystem::writeParameters(model, mod);
    sfx_write_keys(section, params, ring_keys);
    return 0;
}
