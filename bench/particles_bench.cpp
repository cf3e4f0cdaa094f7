// Fast particles on Mesa's software renderer: 10,000 particles in eight
// systems over the demo set's explosion volume ("explosion.dds" read from
// disk), advanced, rebuilt into their quads and drawn each frame by the
// manager's render pass, the frame presented and finished. Beside it, from
// the same run, a bare OpenGL loop of 10,000 textured point sprites moved
// on the processor and drawn from client memory in one call, presented and
// finished (ratio_to_bare_sprites; the target is at most 1.5). The two
// loops draw in turn, a frame each, on contexts of their own, and the
// medians are compared. The weather run: 6,000 rain streaks and 1,000 snow
// flakes about the eye beside a bare loop of 7,000 point sprites alike.
// The classic effects: 100 base effects of 100 billboards over four
// textures and both blend modes, moved, built, batched and drawn through
// the manager's ring each frame, and 100 spark effects of 100 particles
// each drawing itself, both beside the bare loop of 10,000 point sprites
// alike (draw calls and discarding locks of a frame printed). The game's
// effects: eight large explosions (10,000 particles) and 20 contrails
// beside a bare loop of as many point sprites.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/demo_data.h"
#include "bench/frames_beside_bare.h"
#include "bench/gl_bench_device.h"
#include "core/core.h"
#include "effects/effects.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kParticles = 10000, kSystems = 8;
constexpr float kFrameSeconds = 0.016f;

uint32_t bench_clock_ms = 1000;

// A burst that keeps going: each particle flies out from the centre and is
// born again when its life ends.
class bench_burst : public zrFastParticles {
public:
    bench_burst(int count, const zrVector& at) : zrFastParticles(count), centre(at) {
        texture = gfx->loadTexture("explosion.dds", 21, GFX_TEX_VOLUME | GFX_TEX_NO_MIPMAPS, 0, 0);
        maxLife = 2;
        for (int i = 0; i < count; ++i) spawnParticle(i);
        // Spread the ages so that the births are even from the first frame.
        for (int i = 0; i < count; ++i) particles[size_t(i)].life = maxLife * float(i % 97) / 97 + 0.01f;
    }
    void spawnParticle(int i) override {
        zrFastParticle& p = particles[size_t(i)];
        const float a = float(i) * 2.3999632f, b = float(i % 31) / 31 * 3.1415927f;
        p.position = centre;
        p.velocity = zrVector(std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)) * 3.0f;
        p.size = 0.6f;
        p.life = maxLife;
    }
    zrVector centre;
};

// A bare OpenGL loop of `count` textured point sprites moved like the
// bursts, on a context of its own beside the device's.
struct bare_sprites {
    gpu::bare_gl gl;
    gpu::current_gl_context context;  // taken once the loop's context is open
    std::vector<float> xyz, velocity;
    std::vector<uint32_t> colours;
    int count;
    float pixels = 15;  // the side of each sprite

    explicit bare_sprites(int n) : xyz(size_t(n) * 3), velocity(size_t(n) * 3), colours(size_t(n), 0xC0FFA040u), count(n) {
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * 2.3999632f, b = float(i % 31) / 31 * 3.1415927f;
            velocity[size_t(i) * 3] = std::cos(a) * std::sin(b) * 0.02f;
            velocity[size_t(i) * 3 + 1] = std::sin(a) * std::sin(b) * 0.02f;
        }
    }
    bool open() {
        if (!gl.open(kWidth, kHeight)) return false;
        context = gpu::current_gl_context();
        return true;
    }
    // Seconds of one frame, this loop's context made current for it.
    double frame() {
        context.restore();
        const double start = platform::seconds_now();
        for (size_t k = 0; k < xyz.size(); ++k) {
            xyz[k] += velocity[k] * kFrameSeconds;
            if (std::fabs(xyz[k]) > 0.9f) xyz[k] = 0;
        }
        // 15 pixels by default: the side of the bursts' quads (corner 0.6
        // units out at 40 units deep).
        gl.point_sprites_frame(xyz.data(), colours.data(), count, pixels);
        return platform::seconds_now() - start;
    }
};

using qvbench::frames_beside_bare;

void BM_FastParticlesBesideBareSprites(benchmark::State& state) {
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    const gpu::current_gl_context deviceContext;
    bare_sprites bare(kParticles);
    if (!bare.open()) return state.SkipWithError("no bare context");
    deviceContext.restore();
    d.device->defaultTextureFormat = 21;
    qvbench::view_along_z(kWidth, kHeight);
    uint32_t (*savedClock)() = sfx_effect_clock;
    sfx_effect_clock = [] { return bench_clock_ms; };
    zrFastParticleManager& manager = *zrFastParticleManager::instance();
    manager.reset();
    for (int s = 0; s < kSystems; ++s) {
        auto* burst = new bench_burst(kParticles / kSystems, zrVector(float(s % 4) * 8 - 12, s < 4 ? 5.0f : -5.0f, 40));
        if (burst->texture < 0) return state.SkipWithError("explosion.dds did not load");
        manager.add(burst);
    }
    gpu::device* device = d.device->getDevice();
    auto frame = [&] {
        bench_clock_ms += uint32_t(kFrameSeconds * 1000);
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        manager.render();
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        device->finish();
    };
    frames_beside_bare(state, frame, bare, deviceContext, "fast_frame_ms");
    int drawn = 0;
    for (zrFastParticles* s : manager.systems) drawn += s->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
    state.counters["particles_drawn"] = drawn;
}
BENCHMARK(BM_FastParticlesBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game's own burning effects: eight large explosions of 1,250
// particles each (their smoke left out, as with glow on), each set off again
// a second after its last, one every eighth of a second, and 20 contrails
// behind craft flying across the view, their cameras captured each frame as
// the models' draws capture them; beside the bare loop of as many sprites
// of the quads' mean side.
void BM_ExplosionsAndContrailsBesideBareSprites(benchmark::State& state) {
    constexpr int kExplosions = 8, kContrails = 20;
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    const gpu::current_gl_context deviceContext;
    d.device->defaultTextureFormat = 21;
    qvbench::view_along_z(kWidth, kHeight);
    const zrMatrix identity;
    uint32_t (*savedClock)() = sfx_effect_clock;
    sfx_effect_clock = [] { return bench_clock_ms; };
    zrFastParticleManager& manager = *zrFastParticleManager::instance();
    manager.reset();
    random_seed(1, 2);
    // The models the effects are sized to: the size they were tuned on.
    zrModel wreck, craft;
    for (zrModel* m : {&wreck, &craft}) m->boundsMax = zrVector(8.6314f, 7.083f, 11.38256f);
    wreck.largeExplosion = true;
    struct placed {
        zrFastParticles* system;
        zrVector at;
        float age;
    };
    std::vector<placed> explosions, trails;
    int particles = 0;
    for (int k = 0; k < kExplosions; ++k) {
        auto* boom = new zrFastExplosion(&wreck, nullptr, 0);
        while (!boom->children.empty()) delete boom->children.front();
        boom->autoRemove = false;  // set off again, never idle
        manager.add(boom);
        explosions.push_back({boom, zrVector(float(k % 4) * 10 - 15, k < 4 ? 6.0f : -6.0f, 50), float(k) / kExplosions});
        boom->update(float(k) / kExplosions);
        particles += boom->capacity;
    }
    for (int k = 0; k < kContrails; ++k) {
        auto* trail = new zrFastContrail(&craft, "particle_smoke1.tga", zrVector(0, 0, 0), 0.5f, false);
        if (trail->texture < 0) return state.SkipWithError("particle_smoke1.tga did not load");
        manager.add(trail);
        trails.push_back({trail, zrVector(float(k % 5) * 8 - 16, float(k / 5) * 5 - 7.5f, 40), 0});
        particles += trail->capacity;
    }
    bare_sprites bare(particles);
    // 34.6 pixels a unit of size at 40 deep: the explosions' mean size is
    // 1.5 at 50 deep, the trails' 0.5 at 40.
    bare.pixels = (kExplosions * 1250 * 1.5f * 27.7f + kContrails * 50 * 0.5f * 34.6f) / float(particles);
    if (!bare.open()) return state.SkipWithError("no bare context");
    deviceContext.restore();
    // The craft fly to the right: their +z along the world's +x.
    zrMatrix flying;
    flying.m[0] = 0, flying.m[2] = -1, flying.m[8] = 1, flying.m[10] = 0;
    gpu::device* device = d.device->getDevice();
    auto frame = [&] {
        bench_clock_ms += uint32_t(kFrameSeconds * 1000);
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        for (placed& e : explosions) {
            e.age += kFrameSeconds;
            if (e.age >= 1) {
                e.age -= 1;
                for (int i = 0; i < e.system->capacity; ++i) e.system->spawnParticle(i);
            }
            zrMatrix at;
            at.setTranslation(e.at);
            gfx->setMWM(&at);
            e.system->captureCamera();
        }
        for (placed& t : trails) {
            t.at.x = t.at.x > 20 ? -20 : t.at.x + kFrameSeconds * 4;
            zrMatrix at = flying;
            at.setTranslation(t.at);
            gfx->setMWM(&at);
            t.system->captureCamera();
        }
        gfx->setMWM(&identity);
        manager.render();
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        device->finish();
    };
    frames_beside_bare(state, frame, bare, deviceContext, "effects_frame_ms");
    int drawn = 0;
    for (zrFastParticles* s : manager.systems) drawn += s->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
    state.counters["particles"] = particles;
    state.counters["particles_drawn"] = drawn;
    state.counters["bare_sprite_pixels"] = bare.pixels;
}
BENCHMARK(BM_ExplosionsAndContrailsBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RainAndSnowBesideBareSprites(benchmark::State& state) {
    constexpr int kRain = 6000, kSnow = 1000;
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    const gpu::current_gl_context deviceContext;
    bare_sprites bare(kRain + kSnow);
    if (!bare.open()) return state.SkipWithError("no bare context");
    deviceContext.restore();
    d.device->defaultTextureFormat = 21;
    qvbench::view_along_z(kWidth, kHeight, 0.1f);
    uint32_t (*savedClock)() = sfx_effect_clock;
    sfx_effect_clock = [] { return bench_clock_ms; };
    zrFastParticleManager& manager = *zrFastParticleManager::instance();
    manager.reset();
    // The eye looks a little down, so the boxes' falls cross the screen.
    zrMatrix weather;
    weather.rotateX(-30);
    auto* rain = new zrFastWeatherFXRain(kRain, weather);
    auto* snow = new zrFastWeatherFX(kSnow, weather);
    if (rain->texture < 0) return state.SkipWithError("particle_snow.tga did not load");
    manager.add(rain);
    manager.add(snow);
    gpu::device* device = d.device->getDevice();
    auto frame = [&] {
        bench_clock_ms += uint32_t(kFrameSeconds * 1000);
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        for (zrFastParticles* s : {static_cast<zrFastParticles*>(rain), static_cast<zrFastParticles*>(snow)}) {
            s->captureCamera();
            s->cameraMatrix = weather;
        }
        manager.render();
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        device->finish();
    };
    frames_beside_bare(state, frame, bare, deviceContext, "weather_frame_ms");
    state.counters["streaks_drawn"] = rain->drawnCount;
    state.counters["flakes_drawn"] = snow->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
}
BENCHMARK(BM_RainAndSnowBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

// Edge of a billboard that covers the bare loop's 15-pixel sprite 40 units deep.
constexpr float kBillboardEdge = 0.866f;

// A base effect of drifting billboards: each particle moves by its velocity
// and comes back to its start when it has drifted a unit and a half away.
class bench_cloud : public zrParticleSystem {
public:
    bench_cloud(int count, const zrVector& at, int blend, const char* textureName)
        : zrParticleSystem(count, at, blend, textureName, 0) {
        loadTexture();
        for (int i = 0; i < count; ++i) {
            zrParticle& p = particles[size_t(i)];
            const float a = float(i) * 2.3999632f, b = float(i % 31) / 31 * 3.1415927f;
            p.flags = 1;
            p.spawnPoint = p.position = at;
            p.velocity = zrVector(std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b));
            p.position = at + p.velocity * (float(i % 17) / 17 * 1.5f);
            p.colour = 0xFFFFA040u;
            p.alpha = 192;
            p.size = kBillboardEdge;
        }
    }
    bool update() override {
        for (zrParticle& p : particles) {
            p.position = p.position + p.velocity * kFrameSeconds;
            if ((p.position - p.spawnPoint).length() > 1.5f) p.position = p.spawnPoint;
        }
        return zrParticleSystem::update();
    }
};

// One classic frame's figures, read from the device's counters.
struct classic_counts {
    uint64_t draws = 0, discards = 0;
};

// `frame` with the device's draw calls and discarding locks of its last
// run kept in `counts`.
template <class Frame>
auto counted(gpu::device* device, Frame frame, classic_counts& counts) {
    return [device, frame, &counts] {
        const uint64_t draws = device->draw_calls(), discards = device->discarding_locks();
        frame();
        counts.draws = device->draw_calls() - draws, counts.discards = device->discarding_locks() - discards;
    };
}

// The classic runs' set-up: the demo sets, the device with the classic
// view current, and the bare loop of `count` sprites on its own context.
struct classic_rig {
    qvbench::gl_bench_device d;
    gpu::current_gl_context deviceContext;
    std::unique_ptr<bare_sprites> bare;

    // Null when all is open, else why not.
    const char* open(int count) {
        if (!qvbench::open_demo_sets(qvbench::demo_folder("particles"))) return "no demo data or no video";
        if (const char* why = d.open(kWidth, kHeight)) return why;
        deviceContext = gpu::current_gl_context();
        bare = std::make_unique<bare_sprites>(count);
        if (!bare->open()) return "no bare context";
        deviceContext.restore();
        d.device->defaultTextureFormat = 21;
        qvbench::view_along_z(kWidth, kHeight);
        return nullptr;
    }
};

void BM_BaseEffectsBesideBareSprites(benchmark::State& state) {
    constexpr int kEffects = 100, kEach = 100;
    classic_rig rig;
    if (const char* why = rig.open(kEffects * kEach)) return state.SkipWithError(why);
    qvbench::gl_bench_device& d = rig.d;
    const gpu::current_gl_context& deviceContext = rig.deviceContext;
    bare_sprites& bare = *rig.bare;
    static const char* const textures[4] = {"particle_glow3.tga", "particle_glow4.tga", "particle_fire1.tga",
                                            "particle_smoke1.tga"};
    sfx_manager.clearAll();
    for (int e = 0; e < kEffects; ++e) {
        const zrVector at(float(e % 10) * 2.4f - 10.8f, float(e / 10) * 1.8f - 8.1f, 40);
        auto* cloud = new bench_cloud(kEach, at, e % 2, textures[e % 4]);
        if (cloud->texture < 0) {
            delete cloud;
            sfx_manager.clearAll();
            return state.SkipWithError("an effect texture did not load");
        }
        sfx_manager.add(cloud);
    }
    gpu::device* device = d.device->getDevice();
    auto frame = [&] {
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        sfx_manager_frame();
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        device->finish();
    };
    classic_counts counts;
    frames_beside_bare(state, counted(device, frame, counts), bare, deviceContext, "effects_frame_ms");
    int drawn = 0;
    for (zrParticleSystem* e : sfx_manager.effects) drawn += e->liveCount;
    sfx_manager.clearAll();
    state.counters["billboards_drawn"] = drawn;
    state.counters["draws"] = double(counts.draws);
    state.counters["discarding_locks"] = double(counts.discards);
}
BENCHMARK(BM_BaseEffectsBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SparksEffectsBesideBareSprites(benchmark::State& state) {
    constexpr int kEffects = 100, kEach = 100;
    classic_rig rig;
    if (const char* why = rig.open(kEffects * kEach)) return state.SkipWithError(why);
    qvbench::gl_bench_device& d = rig.d;
    const gpu::current_gl_context& deviceContext = rig.deviceContext;
    bare_sprites& bare = *rig.bare;
    uint32_t (*savedClock)() = sfx_effect_clock;
    sfx_effect_clock = [] { return bench_clock_ms; };
    sfx_manager.clearAll();
    // Ever-burning sparks thrown up and falling back, with the demo's flare
    // at each emitter.
    zrSparksParams p;
    p.alwaysAlive = true, p.size = kBillboardEdge, p.speed = 1.5f, p.gravity = -1, p.decaySpeed = 120;
    p.colorify = true, p.flareTexture = "flare7.bmp", p.flareSize = 1;
    static std::vector<zrMatrix> places(kEffects);
    for (int e = 0; e < kEffects; ++e) {
        places[size_t(e)].m[12] = float(e % 10) * 2.4f - 10.8f;
        places[size_t(e)].m[13] = float(e / 10) * 1.8f - 8.1f;
        places[size_t(e)].m[14] = 40;
        auto* sparks = new zrSparks(kEach, zrVector(0, 0, 0), &p, 0, "particle_glow4.tga");
        if (sparks->texture < 0) {
            delete sparks;
            sfx_manager.clearAll();
            sfx_effect_clock = savedClock;
            return state.SkipWithError("particle_glow4.tga did not load");
        }
        sparks->followMatrix(&places[size_t(e)]);
        sfx_manager.add(sparks);
    }
    gpu::device* device = d.device->getDevice();
    auto frame = [&] {
        bench_clock_ms += uint32_t(kFrameSeconds * 1000);
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        sfx_manager_frame();
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        device->finish();
    };
    // A second of sparks first, so that every particle has been born.
    for (int i = 0; i < 60; ++i) frame();
    classic_counts counts;
    frames_beside_bare(state, counted(device, frame, counts), bare, deviceContext, "sparks_frame_ms");
    int drawn = 0;
    for (zrParticleSystem* e : sfx_manager.effects) drawn += e->liveCount;
    sfx_manager.clearAll();
    sfx_effect_clock = savedClock;
    state.counters["sparks_drawn"] = drawn;
    state.counters["draws"] = double(counts.draws);
    state.counters["discarding_locks"] = double(counts.discards);
}
BENCHMARK(BM_SparksEffectsBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
