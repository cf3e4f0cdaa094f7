// qvmodelshot WORKING MODEL OUT.png [--animation NAME] [--frame N] [--light X Y Z]
//             [--effect MODE SECONDS] [--sky NAME] [--breakup SECONDS DEFINITION]
//             [--particles NAME SECONDS [MOD]] [--attach FILE NODE]...
//
// Draws one model of a working folder (the demo folder of the data builder)
// offscreen, so the models can be looked at: the resource sets of the
// folder's qvsetup.ini, the OpenGL device on SDL's offscreen driver, the
// shader manager's programs, then the model through zrModel::draw (its x
// mirrored, as the game's frame matrix places a model) with a camera that
// frames its box from ahead, to the starboard side and above, lit by the
// directional light (by default from the camera's upper left; --light gives
// the direction the light travels). --animation and --frame pose an animated
// model. The picture goes to OUT.png; standard output gets one line,
// "bounds LEFT TOP RIGHT BOTTOM": the pixel rectangle the model's box
// projects to (rows from the top), outside which nothing is drawn.
// --effect puts the model into transition effect MODE (1 jump transit, 2 and
// 3 cloak fades, 4 and 5 transporter fades, 6 dissolve; 5 seconds long, with
// the switches the game's callers give) and draws it SECONDS after the
// effect's start. --sky puts the sky box NAME of the sets behind the shader
// manager, so the full-screen glow runs after the model. --breakup applies
// the explosion definition DEFINITION of the folder's qvxpl.ini to the model,
// starts its break-up under a fixed seed and draws it SECONDS of break-up
// clock later (the dying step runs that clock ten times faster than game
// time), with the definition's sprites and the pieces apart and fading.
// --particles puts the classic effect NAME on the model, tuned from the
// qvsfx.ini section (model, NAME, MOD) when MOD is given ("Manual": the base
// effect's billboards of many sizes at its middle; "Smoke": puffs
// rising from the top of its box; "Shield": its shield, hit from the camera's side;
// "SparkRing": a ring of spark emitters round it; "Weather": rain streaks
// falling aslant through a sphere about the camera; "Transporter": the
// transporter's shimmer over it; "JumpGate": a jump gate's swirl at its
// origin; "Electricity": an electric arc across the top of its box;
// "Light": a spot light above it shining down, with its beam; "Lightning":
// a forked bolt from above it down to the bottom of its box; "Decal": the
// scorch series widening on the top of its box; "Spiral": particles winding
// out round its vertical axis above it; "Bubbles": bubbles rising from its
// top; "Blood": drops thrown up from its top, falling to the ground plane
// and marking it; "ShockWave": an explosion's ring growing out from its
// middle; "ShockWave3D": the explosion's flattened sphere round it;
// "Sparks": sparks thrown up from its top, falling glowing; "Laser": a
// scrolling beam from its front with a flare), runs it SECONDS of its clock
// in 50 ms steps and draws it after the model. The fast-particle systems go
// on the model as the game makes them, their camera captured as the model's
// draw captures it: "Explosion" (a node's explosion entry), "Fire" (a wreck's
// fire), "Impact" (a shock wave's sparks on the top of its box),
// "Planetfall" (the script's jet streaming back), "Contrail" (an exhaust
// trail from the top of its box's back), "SmokeGrenade" (a grenade's cloud at its
// origin, upright), "Transporter" and "JumpGate". --attach hangs the model FILE of the sets on the node NODE of
// the model (a person's carried items on its bones), at the node's origin.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "effects/effects.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr int shot_width = 640;
constexpr int shot_height = 480;
constexpr float fov_degrees = 45.0f;

struct options {
    std::string working, model, out, animation, sky, definition, particles;
    double particleSeconds = 0;
    // Tuned from the working folder's qvsfx.ini section (model, NAME, mod).
    std::string particleMod;
    bool particleTuned = false;
    double breakupSeconds = -1;
    long frame = 0;
    int effect = -1;
    double effectSeconds = 0;
    bool light_given = false;
    zrVector light{0, 0, 0};
    std::vector<std::pair<std::string, std::string>> attached;  // model file, node
};

int usage() {
    std::fprintf(stderr,
                 "usage: qvmodelshot WORKING MODEL OUT.png [--animation NAME] [--frame N] [--light X Y Z]\n"
                 "                   [--effect MODE SECONDS] [--sky NAME] [--breakup SECONDS DEFINITION]\n"
                 "                   [--particles Manual|Smoke|Shield|SparkRing|Weather|Electricity|Light|Lightning|\n"
                 "                                Decal|Spiral|Bubbles|Blood|ShockWave|ShockWave3D|Sparks|Laser|\n"
                 "                                Transporter|JumpGate|Explosion|Fire|Impact|Planetfall|\n"
                 "                                Contrail|SmokeGrenade SECONDS [MOD]]\n"
                 "                   [--attach FILE NODE]...\n");
    return 2;
}

bool number(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

// The effects' clock: held still while the picture is taken.
uint32_t shot_clock = 0;

// Arms `mode` as the game's callers do, runs its first frame and moves the
// clock on to `seconds` after it.
void start_effect(zrModel& model, int mode, double seconds) {
    node_effect_clock = [] { return shot_clock; };
    shot_clock = 1000000;
    model.setEffectDuration(5.0f);
    const bool reverse = mode == 2 || mode == 3 || mode == 4;
    const bool alongY = mode >= 4;
    model.setNodeEffect(mode, 100.0f, 100, nullptr, reverse, alongY, false);
    node_effect_clock_step(&model);
    shot_clock += uint32_t(seconds * 1000.0);
}

bool parse(int argc, char** argv, options& o) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        double v = 0;
        if (a == "--animation" && i + 1 < argc) {
            o.animation = argv[++i];
        } else if (a == "--frame" && i + 1 < argc) {
            if (!number(argv[++i], 0, 32767, v) || v != std::floor(v)) return false;
            o.frame = long(v);
        } else if (a == "--effect" && i + 2 < argc) {
            double mode = 0;
            if (!number(argv[i + 1], 1, 6, mode) || mode != std::floor(mode) || !number(argv[i + 2], 0, 3600, v))
                return false;
            o.effect = int(mode);
            o.effectSeconds = v;
            i += 2;
        } else if (a == "--breakup" && i + 2 < argc) {
            if (!number(argv[i + 1], 0, 3600, v)) return false;
            o.breakupSeconds = v;
            o.definition = argv[i + 2];
            if (o.definition.empty()) return false;
            i += 2;
        } else if (a == "--particles" && i + 2 < argc) {
            o.particles = argv[i + 1];
            if (!number(argv[i + 2], 0, 3600, v)) return false;
            o.particleSeconds = v;
            i += 2;
            // An optional tunables mod: the next word unless it is an option.
            if (i + 1 < argc && argv[i + 1][0] && std::string(argv[i + 1]).rfind("--", 0) != 0) {
                o.particleMod = argv[++i];
                o.particleTuned = true;
            }
        } else if (a == "--attach" && i + 2 < argc) {
            if (!argv[i + 1][0] || !argv[i + 2][0] || o.attached.size() >= 16) return false;
            o.attached.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (a == "--sky" && i + 1 < argc) {
            o.sky = argv[++i];
            if (o.sky.empty()) return false;
        } else if (a == "--light" && i + 3 < argc) {
            double x, y, z;
            if (!number(argv[i + 1], -1e6, 1e6, x) || !number(argv[i + 2], -1e6, 1e6, y) ||
                !number(argv[i + 3], -1e6, 1e6, z))
                return false;
            o.light = {float(x), float(y), float(z)};
            if (o.light.length() == 0) return false;
            o.light_given = true;
            i += 3;
        } else if (a.empty() || a[0] == '-' || positional == 3) {
            return false;
        } else {
            (positional == 0 ? o.working : positional == 1 ? o.model : o.out) = a;
            ++positional;
        }
    }
    return positional == 3;
}

intptr_t quiet_procedure(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

zrVector cross(const zrVector& a, const zrVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const zrVector& a, const zrVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The world-to-view matrix of an eye looking at `target` (left-handed, y up).
zrMatrix look_at(const zrVector& eye, const zrVector& target) {
    zrVector z = target - eye;
    z.normalize();
    zrVector x = cross({0, 1, 0}, z);
    x.normalize();
    const zrVector y = cross(z, x);
    zrMatrix m;
    const zrVector axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m.m[0 * 4 + c] = c == 0 ? x.x : c == 1 ? y.x : z.x;
        m.m[1 * 4 + c] = c == 0 ? x.y : c == 1 ? y.y : z.y;
        m.m[2 * 4 + c] = c == 0 ? x.z : c == 1 ? y.z : z.z;
        m.m[3 * 4 + c] = -dot(axes[c], eye);
    }
    return m;
}

// The definition from the folder's qvxpl.ini, then the break-up run in
// steps of 10 ms of its clock; false with a message when the file or the
// definition is missing.
bool start_breakup(zrModel& model, const options& o) {
    std::ifstream in(o.working + "/qvxpl.ini", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvmodelshot: %s/qvxpl.ini cannot be read\n", o.working.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    const explosion_def_file file = explosion_def_file::from_text(bytes.data(), bytes.size());
    if (model.applyExplosionDefinition(file, o.definition.c_str(), true) != 0) {
        std::fprintf(stderr, "qvmodelshot: qvxpl.ini has no definition %s\n", o.definition.c_str());
        return false;
    }
    crt::srand(1);
    model.startBreakup();
    const int total = int(o.breakupSeconds * 1000.0);
    for (int run = 0; run < total; run += 10) model.advanceBreakup(std::min(10, total - run));
    return true;
}

// Where an effect of the shot sits: the model's box (its own space) and the
// matrix that puts the model in the world.
struct shot_place {
    zrVector lo, hi;
    const zrMatrix* world;
    zrVector toEye;  // in the model's own space
    zrModel* model;
    const zrMatrix* view;  // the camera's view matrix
    const GfxViewport* viewport;  // the shot's
};

zrParticleSystem* shot_smoke(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrSmokeParams p;
    p.alwaysAlive = true, p.birthRate = 10, p.windDirection = zrVector(0, size * 0.4f, 0);
    p.windDistortion = size * 0.05f, p.initSizeMin = size * 0.1f, p.initSizeMax = size * 0.2f;
    p.scaleSpeed = size * 0.1f, p.initEnergyMin = 8, p.initEnergyMax = 12, p.energySpeed = 4;
    const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y, (at.lo.z + at.hi.z) * 0.5f);
    return new zrSmoke(30, top, &p, 0, "particle_smoke1.tga");
}

// Made as a hit makes it: 0.7 of the largest extent, scaled per axis, then
// hit from the camera's side.
zrParticleSystem* shot_shield(const shot_place& at) {
    const zrVector extent = at.hi - at.lo;
    const float largest = std::max({extent.x, extent.y, extent.z, 0.01f});
    zrShieldParams p;
    p.alphaStart = 30, p.alphaSpeed = 50, p.alphaRange = 10, p.pulse = false;
    p.texRotSpeed = 0.3f, p.texMovSpeed = 0.2f;
    p.radius = largest * 0.7f;
    p.scale = extent * (1.0f / largest);
    auto* shield = new zrShield((at.lo + at.hi) * 0.5f, &p, 0, "shock8.tga");
    shield->addHit(shield->getLocalOffset() + at.toEye, 0.5f, 0);
    return shield;
}

zrParticleSystem* shot_spark_ring(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrSparkRingParams p;
    p.radius = size, p.size = size * 0.06f, p.numSystems = 12, p.rotateSpeed = 0.25f, p.gravity = 0;
    p.axis0 = zrVector(1, 0, 0), p.axis1 = zrVector(0, 0, 1);
    return new zrSparkRing(240, (at.lo + at.hi) * 0.5f, &p, 0, "particle_fire1.tga");
}

// Rain falling aslant through a sphere about the eye that reaches just past
// the model, its streaks stretched along the fall.
zrParticleSystem* shot_weather(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrWeatherFXParams p;
    p.radius = size * 3.2f, p.fallHeight = size * 2, p.velocity = zrVector(size * 0.4f, -size * 2, 0);
    p.minSize = size * 0.05f, p.maxSize = size * 0.1f, p.jitter = size * 0.05f, p.stretch = 5;
    p.minAlpha = 120, p.maxAlpha = 220;
    return new zrWeatherFX(3000, zrVector(0, 0, 0), &p, 0, "particle_snow.tga", 18);
}

// An arc that stays, across the top of the box from past one side to past
// the other.
zrParticleSystem* shot_electricity(const shot_place& at) {
    const zrVector extent = at.hi - at.lo;
    const float size = std::max(extent.length(), 0.01f);
    const float y = at.hi.y + size * 0.05f, z = (at.lo.z + at.hi.z) * 0.5f;
    zrElectricityParams p;
    p.endPoint = zrVector(at.hi.x + extent.x * 0.15f, y, z);
    p.thickness = size * 0.006f, p.spread = size * 0.03f, p.animStrength = size * 0.004f, p.alphaSpeed = 0;
    return new zrElectricity(zrVector(at.lo.x - extent.x * 0.15f, y, z), &p, 0, "beam19.tga");
}

// A warm spot light half the box's height above it, shining down on it.
zrParticleSystem* shot_light(const shot_place& at) {
    const zrVector extent = at.hi - at.lo;
    zrLightParams p;
    p.direction = zrVector(0, -1, 0);
    p.range = std::max(extent.y * 2, 0.01f);
    p.coneAngle = 1.0471976f;
    p.colour = 0xFFFFE8C0u;
    const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y + extent.y * 0.5f, (at.lo.z + at.hi.z) * 0.5f);
    return new zrLight(top, &p, 0, "flare3.bmp");
}

// A bolt from above the model down to the level of its bottom, just in
// front of it, shown for as long as the shot runs.
zrParticleSystem* shot_lightning(const shot_place& at) {
    const zrVector extent = at.hi - at.lo;
    const float size = std::max(extent.length(), 0.01f);
    zrLightningParams p;
    p.groundLevel = at.lo.y;
    p.thickness = size * 0.004f;
    p.lifetime = 1e6f;
    p.minSegmentLength = size * 0.03f, p.maxSegmentLength = size * 0.08f;
    p.minBranchChance = 5, p.maxBranchChance = 10;
    const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y + std::max(extent.y, size * 0.3f), at.hi.z + extent.z * 0.3f);
    return new zrLightning(top, &p, 0, "lightning.tga");
}

// The scorch series on the top of the box, held for as long as the shot runs.
zrParticleSystem* shot_decal(const shot_place& at) {
    const zrVector extent = at.hi - at.lo;
    zrDecalParams p;
    p.holdTime = 1e6f, p.frameRate = 2;
    p.size = std::max(std::min(extent.x, extent.z) * 0.45f, 0.01f);
    p.centre = zrVector((at.lo.x + at.hi.x) * 0.5f, at.hi.y + extent.y * 0.01f, (at.lo.z + at.hi.z) * 0.5f);
    p.pointU = p.centre + zrVector(0, 0, 1), p.pointV = p.centre + zrVector(1, 0, 0);
    return new zrDecal(&p, 0, "scorch");
}

// A looping spiral round the model's vertical axis, above its box.
zrParticleSystem* shot_spiral(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrSpiralParams p;
    p.loop = true, p.size = size * 0.08f, p.launchSpeed = size * 0.2f, p.radialSpeed = size * 0.6f;
    p.angularSpeed = 4, p.decaySpeed = 160;
    return new zrSpiral(48, zrVector(0, at.hi.y + size * 0.2f, 0), &p, 0, "particle_glow4.tga");
}

zrParticleSystem* shot_bubbles(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrBubblesParams p;
    p.riseVelocity = zrVector(0, size * 0.1f, 0), p.growthRate = size * 0.03f;
    p.minGrowth = size * 0.05f, p.maxGrowth = size * 0.12f;
    const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y, (at.lo.z + at.hi.z) * 0.5f);
    return new zrBubbles(12, top, &p, 0, "particle_glow4.tga");
}

zrParticleSystem* shot_blood(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrBloodParams p;
    p.useDirection = true, p.speed = size * 0.8f, p.variation = size * 0.4f, p.gravity = -size * 0.6f;
    p.size = size * 0.04f, p.birthRate = 20, p.splat.size = size * 0.05f, p.splat.lifeTime = 1e6f;
    const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y, (at.lo.z + at.hi.z) * 0.5f);
    return new zrBlood(60, top, &p, 0, "particle_blood1.bmp");
}

// An explosion's ring growing out from the middle of the box in its
// horizontal plane and fading as it grows, its second layer over the first.
zrParticleSystem* shot_shock_wave(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrShockWaveParams p;
    p.innerRadius = size * 0.2f, p.outerRadius = size * 0.4f;
    p.innerScaleSpeed = size * 0.6f, p.outerScaleSpeed = size * 0.9f;
    p.innerAlphaSpeed = 80, p.outerAlphaSpeed = 60;
    p.textureTiling = 4, p.secondTiling = 6, p.secondTexture = "shock8.tga";
    return new zrShockWave((at.lo + at.hi) * 0.5f, &p, 0, "shock7.tga");
}

// The explosion's sphere, half as tall as wide, growing round the box.
zrParticleSystem* shot_shock_sphere(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrShockWave3DParams p;
    p.radius = size * 0.6f, p.radiusSpeed = size * 0.5f, p.alphaSpeed = 60, p.backfaceCull = false;
    p.secondTexture = "shock7.tga";
    return new zrShockWave3D((at.lo + at.hi) * 0.5f, &p, 0, "shock8.tga");
}

// Sparks thrown up from the top of the box, falling back glowing along the
// colour ramp and fading, with the emitter's flare.
zrParticleSystem* shot_sparks(const shot_place& at) {
    const float size = std::max((at.hi - at.lo).length() * 0.5f, 0.01f);
    zrSparksParams p;
    p.alwaysAlive = true, p.colorify = true, p.size = size * 0.04f, p.speed = size * 0.6f;
    p.variation = size * 0.3f, p.gravity = -size * 0.5f, p.decaySpeed = 120, p.spreadAngle = 40;
    p.useDirection = true, p.direction = zrVector(0, 1, 0);
    p.flareTexture = "flare7.bmp", p.flareSize = size * 0.08f, p.fadeFlare = false;
    const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y, (at.lo.z + at.hi.z) * 0.5f);
    return new zrSparks(60, top, &p, 0, "particle_fire1.tga");
}

// The base effect as the start-up's throw-away one is made: its billboards
// born at the node, each of its own size and brightness.
zrParticleSystem* shot_manual(const shot_place& at) {
    return new zrParticleSystem(24, (at.lo + at.hi) * 0.5f, 0, "particle_glow3.tga", 0);
}

// A beam from the front of the box straight ahead for its own length,
// scrolling, with its flare at the start.
zrParticleSystem* shot_laser(const shot_place& at) {
    const zrVector extent = at.hi - at.lo;
    const float size = std::max(extent.length(), 0.01f);
    zrLaserParams p;
    const zrVector front((at.lo.x + at.hi.x) * 0.5f, (at.lo.y + at.hi.y) * 0.5f, at.hi.z);
    p.endPoint = front + zrVector(0, 0, size);
    p.thickness = size * 0.01f, p.startAlphaSpeed = p.endAlphaSpeed = 0, p.endAlpha = 60;
    p.tiling = 2, p.scrollSpeed = 1.5f;
    p.flareTexture = "flare7.bmp", p.flareSize = 4, p.fadeFlare = false;
    return new zrLaser(front, &p, 0, "beam18.tga");
}

struct shot_particle_kind {
    const char* name;
    zrParticleSystem* (*make)(const shot_place& at);
    bool followsView;  // the effect's node follows the camera, not the model
};
constexpr shot_particle_kind shot_particle_kinds[] = {
    {"Manual", shot_manual, false},
    {"Smoke", shot_smoke, false},
    {"Shield", shot_shield, false},
    {"SparkRing", shot_spark_ring, false},
    {"Weather", shot_weather, true},
    {"Electricity", shot_electricity, false},
    {"Light", shot_light, false},
    {"Lightning", shot_lightning, false},
    {"Decal", shot_decal, false},
    {"Spiral", shot_spiral, false},
    {"Bubbles", shot_bubbles, false},
    {"Blood", shot_blood, false},
    {"ShockWave", shot_shock_wave, false},
    {"ShockWave3D", shot_shock_sphere, false},
    {"Sparks", shot_sparks, false},
    {"Laser", shot_laser, false},
};

// The fast-particle systems a model carries, made as the model code makes them.
struct shot_fast_kind {
    const char* name;
    zrFastParticles* (*make)(const shot_place& at);
};
constexpr shot_fast_kind shot_fast_kinds[] = {
    {"Transporter", [](const shot_place& at) -> zrFastParticles* { return new zrFastTransporterFX(at.model); }},
    {"JumpGate", [](const shot_place& at) -> zrFastParticles* { return new zrFastJumpGateFX(at.model); }},
    // A ball of fire as a model node's explosion entry makes it.
    {"Explosion",
     [](const shot_place& at) -> zrFastParticles* { return new zrFastExplosion(at.model, nullptr, 0); }},
    // Fire rising from the model for the default 7.5 seconds.
    {"Fire", [](const shot_place& at) -> zrFastParticles* { return new zrFastFire(at.model, zrVector(0, 0, 0), -1); }},
    // Sparks sprayed from the top of the box upwards, as a shock wave's hit on the hull.
    {"Impact",
     [](const shot_place& at) -> zrFastParticles* {
         const zrVector top((at.lo.x + at.hi.x) * 0.5f, at.hi.y, (at.lo.z + at.hi.z) * 0.5f);
         return new zrFastImpact(at.model, top, zrVector(0, 1, 0));
     }},
    // The script's jet of fire streaming back, without end.
    {"Planetfall", [](const shot_place& at) -> zrFastParticles* { return new zrFastPlanetfall(at.model, 250, false); }},
    // An exhaust trail from the top of the box's back, where the camera sees past it.
    {"Contrail",
     [](const shot_place& at) -> zrFastParticles* {
         const zrVector back((at.lo.x + at.hi.x) * 0.5f, at.hi.y, at.lo.z);
         const float size = std::max((at.hi - at.lo).length() * 0.1f, 0.01f);
         return new zrFastContrail(at.model, "particle_smoke1.tga", back, size, false);
     }},
    // The cloud of a grenade gone off at the model's origin, upright.
    {"SmokeGrenade",
     [](const shot_place&) -> zrFastParticles* {
         auto* cloud = new zrFastSmokeGrenade();
         cloud->useStoredMatrix = true;
         return cloud;
     }},
};

// The fast system of the shot, once the model is drawn: its camera captured
// in the model's frame as the model's draw captures it, then the manager's pass.
zrFastParticles* shot_fast_system = nullptr;

// The systems the model's draw attached (a transporter effect's) captured
// their cameras in that draw.
void draw_fast_particles(const zrMatrix& world) {
    if (shot_fast_system) {
        gfx->pushMWM();
        gfx->loadMWM(&world);
        // The grenade's cloud keeps the upright matrix it was made with.
        if (!dynamic_cast<zrFastSmokeGrenade*>(shot_fast_system)) shot_fast_system->captureCamera();
        gfx->popMWM();
    }
    if (zrFastParticleManager::instance()->systemCount() > 0) zrFastParticleManager::instance()->render();
}

// The effect of the shot registered with its manager and run to its time;
// false with a message for a name that is not known.
bool start_particles(const options& o, const shot_place& at) {
    for (const shot_fast_kind& k : shot_fast_kinds) {
        if (o.particles != k.name) continue;
        sfx_effect_clock = [] { return shot_clock; };
        shot_clock = 1000000;
        zrFastParticleManager* m = zrFastParticleManager::instance();
        shot_fast_system = k.make(at);
        m->add(shot_fast_system);
        // Each step of the run-up draws as the game's update does (what it
        // draws counts towards the system's idle time), into a frame that is
        // cleared before the shot: a system that keeps its own matrix, as the
        // grenade's cloud, would fill the whole picture with every step's
        // puffs. One pixel of viewport keeps the draws and drops their cost.
        GfxViewport tiny = *at.viewport;
        tiny.width = tiny.height = 1;
        gfx->setViewport(0, &tiny);
        gfx->selectViewport(0);
        const int steps = int(o.particleSeconds * 20.0);
        for (int i = 0; i <= steps; ++i) {
            if (i > 0) shot_clock += 50;
            m->update();  // nothing is drawn without a fresh camera
        }
        gfx->setViewport(0, at.viewport);
        gfx->selectViewport(0);
        return true;
    }
    for (const shot_particle_kind& k : shot_particle_kinds) {
        if (o.particles != k.name) continue;
        sfx_effect_clock = [] { return shot_clock; };
        shot_clock = 1000000;
        zrParticleSystem* effect = k.make(at);
        sfx_manager.add(effect);
        effect->followMatrix(k.followsView ? at.view : at.world);
        if (o.particleTuned) {
            // The section is named by the model file's name without its extension.
            std::string stem = o.model.substr(0, o.model.find('.'));
            qvsfx_read((o.working + "/qvsfx.ini").c_str());
            if (effect->readParameters(stem.c_str(), o.particleMod.c_str()) != 0)
                std::fprintf(stderr, "qvmodelshot: no qvsfx.ini section [%s.%s.%s]; the effect keeps its defaults\n",
                             stem.c_str(), k.name, o.particleMod.c_str());
        }
        // Bubbles and the base effect's billboards are born where their node puts them.
        if (auto* bubbles = dynamic_cast<zrBubbles*>(effect)) bubbles->loadTexture();
        if (effect->typeId == 0) effect->loadTexture();
        const int steps = int(o.particleSeconds * 20.0);
        for (int i = 0; i <= steps; ++i) {
            if (i > 0) shot_clock += 50;
            sfx_manager.preUpdateAll();
            sfx_manager.resetTransformAll();
            sfx_manager.updateAll();
        }
        // A spot light lights the model, which is drawn before the effects'
        // passes: its renderer light goes where its node puts it now.
        if (auto* light = dynamic_cast<zrLight*>(effect)) light->queueBatch();
        return true;
    }
    std::fprintf(stderr,
                 "qvmodelshot: no particle effect %s (Manual, Smoke, Shield, SparkRing, Weather, Electricity, Light, "
                 "Lightning, Decal, Spiral, Bubbles, Blood, ShockWave, ShockWave3D, Sparks, Laser, Transporter, "
                 "JumpGate, Explosion, Fire, Impact, Planetfall, Contrail, SmokeGrenade)\n",
                 o.particles.c_str());
    return false;
}

// The box of every node's mesh in the root's space.
void grow_box(const zrModel* node, zrVector& lo, zrVector& hi, bool& any) {
    if (node->mesh && !(node->mesh->flags & MESH_NO_POSITIONS)) {
        for (int i = 0; i < 8; ++i) {
            const zrVector& p = node->boxPoints[i];
            lo = any ? zrVector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)) : p;
            hi = any ? zrVector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)) : p;
            any = true;
        }
    }
    for (int i = 0; i < node->childCount; ++i)
        if (node->children[i]) grow_box(node->children[i], lo, hi, any);
}

// What a picture stands on: the working folder's resource sets, the
// offscreen window, the device and the shader manager's programs.
struct session {
    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> device;
};

void close_session(session& s) {
    if (s.device) {
        ShaderMgr::instance()->releaseShaders();
        SkinnedShaderSet::instance()->release();
        gfx = nullptr;
        s.device.reset();
    }
    if (s.window) platform::destroy_window(s.window);
    s.window = nullptr;
    resfs_close_all();
}

// 0, or 1 with a message; close_session undoes what was opened either way.
int open_session(const std::string& working, session& s) {
    std::ifstream setup(working + "/qvsetup.ini", std::ios::binary);
    if (!setup) {
        std::fprintf(stderr, "qvmodelshot: %s/qvsetup.ini cannot be read\n", working.c_str());
        return 1;
    }
    std::stringstream text;
    text << setup.rdbuf();
    resfs_parse_setup_text(text.str(), working);

    std::string error;
    platform::use_offscreen_video();
    if (!platform::video_start(&error)) {
        std::fprintf(stderr, "qvmodelshot: no video: %s\n", error.c_str());
        return 1;
    }
    s.window = platform::create_window("qvmodelshot", shot_width, shot_height, platform::window_style::captioned, false,
                                       quiet_procedure, &error);
    if (!s.window) {
        std::fprintf(stderr, "qvmodelshot: no window: %s\n", error.c_str());
        return 1;
    }
    s.device = std::make_unique<GfxD3D>();
    GfxD3D& device = *s.device;
    if (device.createDevice(nullptr, s.window) != 1) {
        std::fprintf(stderr, "qvmodelshot: no device: %s\n", device.getLastError());
        s.device.reset();
        return 1;
    }
    gpu::keep_driver_libraries();
    gfx = &device;
    device.defaultTextureFormat = 21;
    // The effects' entries first: the shader manager's set-up makes the
    // cloak and jump programs through them.
    shader_fx_register();
    fast_particles_register();
    ShaderMgr::instance()->init();
    return 0;
}

// The picture on an open session; what it made is gone again after it.
int shoot(const options& o, session& shared) {
    GfxD3D& device = *shared.device;
    int result = 1;
    {
        zrSkyBox* sky = nullptr;
        if (!o.sky.empty()) {
            // The sky box the world would make, with its environment cube, so the glow is on.
            sky = new zrSkyBox(2000.0f, 0xFFFFFF);
            sky->load(o.sky.c_str(), ".png", 0);
        }
        {
            zrModel model(o.model.c_str());
            if (!model.getMesh()) {
                std::fprintf(stderr, "qvmodelshot: %s: no such model in the sets\n", o.model.c_str());
            } else if (!o.animation.empty() && model.findAnimation(o.animation.c_str()) < 0) {
                std::fprintf(stderr, "qvmodelshot: %s has no animation %s\n", o.model.c_str(), o.animation.c_str());
            } else {
                for (const auto& [file, node] : o.attached) {
                    zrModel* bone = model.findNode(node.c_str());
                    auto* item = new zrModel(file.c_str());
                    if (!bone || !item->getMesh()) {
                        std::fprintf(stderr, "qvmodelshot: cannot hang %s on %s\n", file.c_str(), node.c_str());
                        delete item;
                        result = 1;
                        goto done;
                    }
                    bone->addChild(item);  // deleted with the model
                }
                model.updateTransforms(0);
                if (!o.animation.empty()) {
                    model.setAnimation(model.findAnimation(o.animation.c_str()), 1);
                    model.setAnimationFrame(int(o.frame));
                    model.updateTransforms(0);
                }
                if (o.effect > 0) start_effect(model, o.effect, o.effectSeconds);
                // The camera frames the unbroken model.
                zrVector lo, hi;
                bool any = false;
                grow_box(&model, lo, hi, any);
                if (o.breakupSeconds >= 0 && !start_breakup(model, o)) {
                    result = 1;
                    goto done;
                }
                // The model stands in the world as the game's frame matrix
                // puts it: its own x (to port) mirrored, so the faces it
                // shows under the mesh draw's culling are its outsides.
                zrMatrix mirror;
                mirror.m[0] = -1;
                const zrVector boxCentre = (lo + hi) * 0.5f;
                const zrVector centre(-boxCentre.x, boxCentre.y, boxCentre.z);
                const float radius = std::max((hi - lo).length() * 0.5f, 0.01f);
                const float distance = radius / std::sin(fov_degrees * 0.5f * 3.14159265f / 180.0f) * 1.1f;
                zrVector toEye{0.6f, 0.5f, 1.0f};
                toEye.normalize();
                const zrVector eye = centre + toEye * distance;

                GfxViewport vp;
                vp.width = shot_width;
                vp.height = shot_height;
                vp.fov = fov_degrees;
                vp.nearZ = std::max(distance - radius * 2, distance * 0.01f);
                vp.farZ = distance + radius * 2;
                device.setViewport(0, &vp);
                device.selectViewport(0);
                const zrMatrix view = look_at(eye, centre);
                device.loadWVM(&view);
                device.loadMWM(&mirror);
                if (!o.particles.empty()) {
                    sfx_manager_start();
                    const shot_place place{lo, hi, &mirror, zrVector(-toEye.x, toEye.y, toEye.z) * radius, &model, &view,
                                           &vp};
                    if (!start_particles(o, place)) {
                        result = 1;
                        goto done;
                    }
                }

                zrVector light = o.light;
                if (!o.light_given) {
                    // From the camera's upper left towards the model.
                    const zrVector side = cross({0, 1, 0}, toEye * -1.0f);
                    light = toEye * -1.0f + side * -0.6f + zrVector(0, -0.8f, 0);
                }
                zrDirLight::instance().setDirection(light);

                const int black = int(0xFF000000u);
                const float far = 1.0f;
                device.setClearValue(GFX_CLEAR_VALUE_COLOUR, &black);
                device.setClearValue(GFX_CLEAR_VALUE_DEPTH, &far);
                device.beginScene();
                device.clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
                ShaderMgr::instance()->clearLists();
                model.draw(true, true, 0, true);
                device.flushQuads();
                if (!o.particles.empty()) sfx_manager_frame();
                draw_fast_particles(mirror);
                ShaderMgr::instance()->finishFrame();
                device.endScene();
                device.saveScreenShot(o.out.c_str());

                // The projected box, rows counted from the top.
                float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
                for (int i = 0; i < 8; ++i) {
                    const zrVector corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
                    zrVector s;
                    device.project(&s, &corner);
                    const float row = float(shot_height) - s.y;
                    left = std::min(left, s.x), right = std::max(right, s.x);
                    top = std::min(top, row), bottom = std::max(bottom, row);
                }
                std::printf("bounds %d %d %d %d\n", int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)),
                            int(std::ceil(bottom)));
                result = 0;
            }
        done:;
        }
        delete sky;
        sfx_manager.clearAll();
        zrFastParticleManager::instance()->reset();
        shot_fast_system = nullptr;
        sfx_effect_clock = &platform::time_ms;
        node_effect_clock = &platform::time_ms;
    }
    return result;
}

}  // namespace

#ifndef QV_MODELSHOT_JOBS
int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, o)) return usage();
    session shared;
    int result = open_session(o.working, shared);
    if (result == 0) result = shoot(o, shared);
    close_session(shared);
    return result;
}
#else
// The tests' build: many pictures from one start. Each line of standard
// input holds one command line's arguments separated by tabs; "done CODE"
// follows each picture's output with the code the tool would have ended
// with. Every picture opens its sets, window and device afresh, so it is the
// picture a start of its own takes; what is saved is the start of the
// process itself.
int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> words{"qvmodelshot"};
        for (size_t at = 0; at <= line.size();) {
            const size_t tab = std::min(line.find('\t', at), line.size());
            words.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        // The sequences a fresh start draws from.
        crt::srand(1);
        std::srand(1);
        options o;
        int code = 2;
        if (!parse(int(argv.size()), argv.data(), o)) {
            usage();
        } else {
            session shared;
            code = open_session(o.working, shared);
            if (code == 0) code = shoot(o, shared);
            close_session(shared);
        }
        std::printf("done %d\n", code);
        std::fflush(stdout);
    }
    return 0;
}
#endif
