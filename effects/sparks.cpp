/*
 * Throws sparks from an emitter, ages them and draws them as quads, with an optional flare at the
 * emitter. loadTexture sets the birth interval, loads the flare and resets lastUpdate, which makes
 * the next update schedule the slots anew; update then launches, moves and recycles sparks through
 * spawnParticle. buildBillboards fills the quads and the flare's corners, and renderCustom draws
 * both, the flare through a callback inside the quads' render states. The effect owns its flare
 * texture, and a handle below 0 means there is none.
 */
#include "effects/sparks.h"

#include <algorithm>
#include <cmath>

#include "effects/laser.h"
#include "render/render.h"

namespace {

// Direct3D's numbers for the states the flare sets.
enum : int {
    sparks_cmp_always = 8, sparks_tss_alphaop = 4, sparks_top_selectarg2 = 3, sparks_samp_addressu = 1,
    sparks_samp_addressv = 2, sparks_address_wrap = 1, sparks_address_clamp = 3,
};
constexpr uint16_t sparks_quad_indices[6] = {0, 1, 2, 0, 2, 3};

// The ramp's keys by falling alpha: the key's alpha, then red, green, blue, alpha.
constexpr int sparks_ramp[5][5] = {
    {255, 255, 255, 255, 255}, {192, 255, 255, 0, 255}, {128, 255, 0, 0, 255}, {64, 0, 0, 255, 255}, {0, 0, 0, 0, 0},
};

using sparks_field = sfx_key<zrSparksParams>;
const sparks_field sparks_keys[] = {
    {"Stretch", nullptr, nullptr, &zrSparksParams::stretch},
    {"Speed", &zrSparksParams::speed},
    {"Size", &zrSparksParams::size},
    {"UseDirection", nullptr, nullptr, &zrSparksParams::useDirection},
    {"AlwaysAlive", nullptr, nullptr, &zrSparksParams::alwaysAlive},
    {"Variation", &zrSparksParams::variation},
    {"Gravity", &zrSparksParams::gravity},
    {"BirthRate", &zrSparksParams::birthRate},
    {"DecaySpeed", &zrSparksParams::decaySpeed},
    {"Colorify", nullptr, nullptr, &zrSparksParams::colorify},
    {"FlareTexture", nullptr, nullptr, nullptr, &zrSparksParams::flareTexture},
    {"FadeFlare", nullptr, nullptr, &zrSparksParams::fadeFlare},
    {"FlareSize", &zrSparksParams::flareSize},
};

float sparks_now() { return float(sfx_effect_clock()) * 0.001f; }

// The flare of a spark effect, drawn inside its quads' render states.
void sparks_draw_flare(zrParticleSystem& effect) {
    // The cast holds because zrSparks::renderCustom is what passes this callback, with itself as
    // the effect.
    auto& sparks = static_cast<zrSparks&>(effect);
    if (sparks.flareTexture < 0 || !gfx) return;
    gfx->setSamplerState(0, sparks_samp_addressu, sparks_address_clamp);
    gfx->setSamplerState(0, sparks_samp_addressv, sparks_address_clamp);
    // The flare passes the depth test wherever it lies, so nearer surfaces do not hide it.
    gfx->setState(GFX_STATE_ZFUNC, sparks_cmp_always);
    gfx->flushStates();
    gfx->setTexture(sparks.flareTexture, 0);
    // Alpha comes from the stage's second argument alone instead of being combined with the first.
    gfx->setTextureStageState(0, sparks_tss_alphaop, sparks_top_selectarg2);
    gfx->drawIndexedUP(sparks.flare, GFX_VERTEX_DIFFUSE_TEX1, 4, sparks_quad_indices, 2, GFX_TRIANGLE_LIST);
    // Set back because a sampler state stays in force for later draws.
    gfx->setSamplerState(0, sparks_samp_addressu, sparks_address_wrap);
    gfx->setSamplerState(0, sparks_samp_addressv, sparks_address_wrap);
}

}  // namespace

uint32_t sfx_spark_ramp(float alpha) {
    if (alpha <= 0) return 0;
    // Finds the pair of keys around alpha: for 144 that is 192 (yellow) and 128 (red), t is 16 /
    // 64 = 0.25 and green comes to 63.75, an orange red. Down to 64 the result stays opaque; only
    // the last stretch, from blue to nothing, fades the alpha.
    int lower = 1;
    while (lower < 4 && float(sparks_ramp[lower][0]) >= alpha) ++lower;
    const int* lo = sparks_ramp[lower];
    const int* hi = sparks_ramp[lower - 1];
    const float t = (alpha - float(lo[0])) / float(hi[0] - lo[0]);
    uint32_t bytes[4];
    for (int c = 0; c < 4; ++c)
        bytes[c] = uint32_t(std::clamp(sfx_round(float(hi[c + 1]) * t + float(lo[c + 1]) * (1 - t)), 0, 255));
    return bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

zrSparks::zrSparks(int count, const zrVector& position, const zrSparksParams* p, int blend, const char* name,
                   int type)
    : zrParticleSystem(count, position, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

zrSparks::~zrSparks() {
    if (flareTexture >= 0 && gfx) gfx->releaseTexture(flareTexture);
}

int zrSparks::loadTexture() {
    const float count = float(std::max<size_t>(particles.size(), 1));
    // A decay speed of 128 gives a life of 2 seconds, and 20 particles then a birth every 0.1
    // seconds.
    interval = params.birthRate != 0 ? 1.0f / params.birthRate : (256.0f / params.decaySpeed) / count;
    lastUpdate = -1;
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) flare[k].u = uv[k][0], flare[k].v = uv[k][1];
    // A reload gives the previous flare back first.
    if (flareTexture >= 0 && gfx) gfx->releaseTexture(flareTexture);
    // If no new flare is loaded, this keeps the released handle from being released again.
    flareTexture = -1;
    if (!params.flareTexture.empty() && gfx) flareTexture = gfx->loadTexture(params.flareTexture.c_str(), 0, 0, 0, 0);
    return zrParticleSystem::loadTexture();
}

void zrSparks::spawnParticle(zrParticle& p, float offset) {
    p.flags &= ~1u;
    // A launch between two updates starts on the straight line the emitter covered: from x 0 to 10
    // in 0.1 seconds, an offset of 0.025 starts at 2.5.
    p.spawnPoint = lastUpdate < 0 ? localOffset : lastEmitter + emitterVelocity * offset;
    p.colour = 0xFFFFFFFFu;
    // The variation counts only with a direction; otherwise the speed alone scales a random
    // direction.
    if (params.useDirection)
        p.velocity = params.direction * params.speed + sfx_random_direction() * params.variation;
    else
        p.velocity = sfx_random_direction() * params.speed;
    p.size = params.size;
}

bool zrSparks::update() {
    const float now = sparks_now();
    liveCount = 0;
    if (lastUpdate < 0) {
        // With neither decay nor a birth rate the interval is infinite, and 0 times infinity would
        // give slot 0 a birth time that is not a number.
        for (size_t i = 0; i < particles.size(); ++i) {
            // (Slot 0 is born now even when the interval is endless: no decay.)
            particles[i].birthTime = i == 0 ? now : now + float(i) * interval;
            spawnParticle(particles[i], 0);
            particles[i].flags &= ~1u;
        }
        lastUpdate = now;
        lastEmitter = localOffset;
    }
    const float dt = now - lastUpdate;
    emitterVelocity = (localOffset - lastEmitter) * (dt != 0 ? 1.0f / dt : 2000.0f);
    // Just beyond the point where alpha runs out: at a decay speed of 128 alpha is 0 after about
    // 1.99 seconds and the slot comes round after 2.
    const float lifetime = 256.0f / params.decaySpeed, cutoff = now - lifetime;
    for (zrParticle& p : particles) {
        if (p.birthTime > now) continue;
        if (p.birthTime <= cutoff) {
            if (!params.alwaysAlive) {
                p.flags &= ~1u;
                continue;
            }
            const float r = rand_float(dt);
            p.birthTime = lastUpdate + r;
            spawnParticle(p, r);
        } else if (!(p.flags & 1)) {
            spawnParticle(p, 0);
        }
        const float age = now - p.birthTime;
        // The velocity counts over the whole age, so a change made to it below moves the spark's
        // entire path: 1 unit a second less at age 3 shifts it by 3 units.
        p.position = p.spawnPoint + p.velocity * age;
        p.velocity.y += params.gravity * dt;
        p.alpha = 255.0f - age * params.decaySpeed;
        if (params.spreadAngle > 0) {
            const float z = rand_float(2) - 1, y = rand_float(2) - 1, x = rand_float(2) - 1;
            zrVector axis(x, y, z);
            // A zero vector has no direction to normalize.
            if (axis.lengthSquared() > 0) axis.normalize();
            zrMatrix turn;
            turn.rotateAxis(axis, rand_float(params.spreadAngle));
            p.velocity = turn.transformPoint(p.velocity);
        }
        if (params.alphaJitter > 0) p.alpha -= rand_float(params.alphaJitter);
        if (p.alpha <= 0 || p.size <= 0) {
            p.flags &= ~1u;
        } else {
            p.flags |= 1;
            ++liveCount;
        }
    }
    lastEmitter = localOffset;
    lastUpdate = now;
    return params.alwaysAlive || liveCount > 0;
}

void zrSparks::buildBillboards() {
    zrVector span[4];
    const zrVector eye = sfx_facing_spans(baseMatrix, span);
    for (size_t i = 0; i < particles.size() && i < quads.size(); ++i) {
        const zrParticle& p = particles[i];
        if (!(p.flags & 1)) continue;
        for (int k = 0; k < 4; ++k) quads[i].corner[k] = p.position + span[k] * p.size;
        // A live spark's alpha is above 0 and falls from 255, so it goes into the top byte without
        // a clamp.
        quads[i].colour = params.colorify ? sfx_spark_ramp(p.alpha)
                                          : (uint32_t(sfx_round(p.alpha)) << 24 | (p.colour & 0x00FFFFFFu));
    }
    if (flareTexture < 0) return;
    zrVector axis = params.direction, toEye = eye;
    if (axis.lengthSquared() > 0) axis.normalize();
    if (toEye.lengthSquared() > 0) toEye.normalize();
    const float c = axis.dot(toEye);
    // With fadeFlare the brightness follows the cosine between the direction and the eye: 60
    // degrees off gives 127.5, and facing away gives 0. Otherwise it moves towards full or dark at
    // 1000 a second, taking about a quarter of a second for the whole way.
    if (params.fadeFlare)
        flareBrightness = std::max(c, 0.0f) * 255.0f;
    else
        flareBrightness = std::clamp(flareBrightness + (c > 0 ? 1000.0f : -1000.0f) * sfx_frame_time, 0.0f, 255.0f);
    const float size = params.flareSize * params.size;
    const uint32_t colour = uint32_t(sfx_round(flareBrightness)) << 24 | 0x00FFFFFFu;
    for (int k = 0; k < 4; ++k) {
        const zrVector v = localOffset + span[k] * size;
        flare[k].x = v.x, flare[k].y = v.y, flare[k].z = v.z;
        flare[k].colour = colour;
    }
}

void zrSparks::renderCustom() {
    if (!gfx || !gfx->isD3D()) return;
    drawQuads(&baseMatrix, sparks_draw_flare);
}

int zrSparks::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "Sparks", mod);
    if (!section) return -1;
    // Dropped here and set to -1, so that a later loadTexture does not release it again.
    if (flareTexture >= 0 && gfx) gfx->releaseTexture(flareTexture);
    flareTexture = -1;
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, sparks_keys);
    // Needs the birth rate, decay speed and flare name just read, so it follows the keys.
    loadTexture();
    return 0;
}

int zrSparks::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "Sparks", mod);
    zrParticleSystem::writeParameters(model, mod);
    sfx_write_keys(section, params, sparks_keys);
    return 0;
}
