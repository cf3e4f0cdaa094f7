// Fast particles on Mesa's software renderer: 10,000 particles in eight
// systems over the demo set's explosion volume ("explosion.dds" read from
// disk), advanced, rebuilt into their quads and drawn each frame by the
// manager's render pass, the frame presented and finished. Beside it, from
// the same run, a bare OpenGL loop of 10,000 textured point sprites moved
// on the processor and drawn from client memory in one call, presented and
// finished (ratio_to_bare_sprites; the target is at most 1.5). The weather
// run: 6,000 rain streaks and 1,000 snow flakes about the eye beside a bare
// loop of 7,000 point sprites in the same run. The classic effects: 100
// base effects of 100 billboards over four textures and both blend modes,
// moved, built, batched and drawn through the manager's ring each frame,
// and 100 spark effects of 100 particles each drawing itself, both beside
// the bare loop of 10,000 point sprites from the same run (draw calls and
// discarding locks of a frame printed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/demo_data.h"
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

// Seconds of one bare frame of `count` sprites moved like the bursts.
double bare_sprites_frame_seconds(int count) {
    gpu::bare_gl bare;
    if (!bare.open(kWidth, kHeight)) return 0;
    std::vector<float> xyz(size_t(count) * 3), velocity(size_t(count) * 3);
    std::vector<uint32_t> colours(size_t(count), 0xC0FFA040u);
    for (int i = 0; i < count; ++i) {
        const float a = float(i) * 2.3999632f, b = float(i % 31) / 31 * 3.1415927f;
        velocity[size_t(i) * 3] = std::cos(a) * std::sin(b) * 0.02f;
        velocity[size_t(i) * 3 + 1] = std::sin(a) * std::sin(b) * 0.02f;
    }
    auto frame = [&] {
        for (size_t k = 0; k < xyz.size(); ++k) {
            xyz[k] += velocity[k] * kFrameSeconds;
            if (std::fabs(xyz[k]) > 0.9f) xyz[k] = 0;
        }
        // 15 pixels: the side of the bursts' quads (corner 0.6 units out at 40 units deep).
        bare.point_sprites_frame(xyz.data(), colours.data(), count, 15);
    };
    frame();
    constexpr int rounds = 30;
    const double start = platform::seconds_now();
    for (int i = 0; i < rounds; ++i) frame();
    return (platform::seconds_now() - start) / rounds;
}

void BM_FastParticlesBesideBareSprites(benchmark::State& state) {
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    const double bare = bare_sprites_frame_seconds(kParticles);
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    d.device->defaultTextureFormat = 21;
    // The eye at the origin looking along +z, 60 degrees across.
    const float zn = 1, zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * kWidth / kHeight;
    zrMatrix projection, identity;
    projection.m[0] = xs, projection.m[5] = ys, projection.m[10] = zf / (zf - zn), projection.m[11] = 1;
    projection.m[14] = -zn * zf / (zf - zn), projection.m[15] = 0;
    gfx->setPM(&projection);
    gfx->setWVM(&identity);
    gfx->setMWM(&identity);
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
        gfx->flip(0, 0, 0);
        device->finish();
    };
    frame();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double start = platform::seconds_now();
        frame();
        total += platform::seconds_now() - start;
        ++runs;
    }
    int drawn = 0;
    for (zrFastParticles* s : manager.systems) drawn += s->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
    state.counters["particles_drawn"] = drawn;
    state.counters["fast_frame_ms"] = runs ? total / runs * 1000 : 0;
    state.counters["bare_sprites_ms"] = bare * 1000;
    state.counters["ratio_to_bare_sprites"] = bare > 0 && runs ? total / runs / bare : 0;
}
BENCHMARK(BM_FastParticlesBesideBareSprites)->Unit(benchmark::kMillisecond);

void BM_RainAndSnowBesideBareSprites(benchmark::State& state) {
    constexpr int kRain = 6000, kSnow = 1000;
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    const double bare = bare_sprites_frame_seconds(kRain + kSnow);
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    d.device->defaultTextureFormat = 21;
    const float zn = 0.1f, zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * kWidth / kHeight;
    zrMatrix projection, identity;
    projection.m[0] = xs, projection.m[5] = ys, projection.m[10] = zf / (zf - zn), projection.m[11] = 1;
    projection.m[14] = -zn * zf / (zf - zn), projection.m[15] = 0;
    gfx->setPM(&projection);
    gfx->setWVM(&identity);
    gfx->setMWM(&identity);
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
        gfx->flip(0, 0, 0);
        device->finish();
    };
    frame();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double start = platform::seconds_now();
        frame();
        total += platform::seconds_now() - start;
        ++runs;
    }
    state.counters["streaks_drawn"] = rain->drawnCount;
    state.counters["flakes_drawn"] = snow->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
    state.counters["weather_frame_ms"] = runs ? total / runs * 1000 : 0;
    state.counters["bare_sprites_ms"] = bare * 1000;
    state.counters["ratio_to_bare_sprites"] = bare > 0 && runs ? total / runs / bare : 0;
}
BENCHMARK(BM_RainAndSnowBesideBareSprites)->Unit(benchmark::kMillisecond);

// The view of the classic-effect runs: the eye at the origin looking along
// +z, 60 degrees across, the renderer's matrices set.
void classic_view() {
    const float zn = 1, zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * kWidth / kHeight;
    zrMatrix projection, identity;
    projection.m[0] = xs, projection.m[5] = ys, projection.m[10] = zf / (zf - zn), projection.m[11] = 1;
    projection.m[14] = -zn * zf / (zf - zn), projection.m[15] = 0;
    gfx->setPM(&projection);
    gfx->setWVM(&identity);
    gfx->setMWM(&identity);
}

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

// Times `frame` over the benchmark's iterations; the device counters of the
// last frame land in `counts`.
template <class Frame>
double classic_frame_seconds(benchmark::State& state, gpu::device* device, Frame frame, classic_counts& counts) {
    frame();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const uint64_t draws = device->draw_calls(), discards = device->discarding_locks();
        const double start = platform::seconds_now();
        frame();
        total += platform::seconds_now() - start;
        ++runs;
        counts.draws = device->draw_calls() - draws, counts.discards = device->discarding_locks() - discards;
    }
    return runs ? total / runs : 0;
}

void BM_BaseEffectsBesideBareSprites(benchmark::State& state) {
    constexpr int kEffects = 100, kEach = 100;
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    const double bare = bare_sprites_frame_seconds(kEffects * kEach);
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    d.device->defaultTextureFormat = 21;
    classic_view();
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
        gfx->flip(0, 0, 0);
        device->finish();
    };
    classic_counts counts;
    const double seconds = classic_frame_seconds(state, device, frame, counts);
    int drawn = 0;
    for (zrParticleSystem* e : sfx_manager.effects) drawn += e->liveCount;
    sfx_manager.clearAll();
    state.counters["billboards_drawn"] = drawn;
    state.counters["draws"] = double(counts.draws);
    state.counters["discarding_locks"] = double(counts.discards);
    state.counters["effects_frame_ms"] = seconds * 1000;
    state.counters["bare_sprites_ms"] = bare * 1000;
    state.counters["ratio_to_bare_sprites"] = bare > 0 ? seconds / bare : 0;
}
BENCHMARK(BM_BaseEffectsBesideBareSprites)->Unit(benchmark::kMillisecond);

void BM_SparksEffectsBesideBareSprites(benchmark::State& state) {
    constexpr int kEffects = 100, kEach = 100;
    if (!qvbench::open_demo_sets(qvbench::demo_folder("particles")))
        return state.SkipWithError("no demo data or no video");
    const double bare = bare_sprites_frame_seconds(kEffects * kEach);
    qvbench::gl_bench_device d;
    if (const char* why = d.open(kWidth, kHeight)) return state.SkipWithError(why);
    d.device->defaultTextureFormat = 21;
    classic_view();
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
        gfx->flip(0, 0, 0);
        device->finish();
    };
    // A second of sparks first, so that every particle has been born.
    for (int i = 0; i < 60; ++i) frame();
    classic_counts counts;
    const double seconds = classic_frame_seconds(state, device, frame, counts);
    int drawn = 0;
    for (zrParticleSystem* e : sfx_manager.effects) drawn += e->liveCount;
    sfx_manager.clearAll();
    sfx_effect_clock = savedClock;
    state.counters["sparks_drawn"] = drawn;
    state.counters["draws"] = double(counts.draws);
    state.counters["discarding_locks"] = double(counts.discards);
    state.counters["sparks_frame_ms"] = seconds * 1000;
    state.counters["bare_sprites_ms"] = bare * 1000;
    state.counters["ratio_to_bare_sprites"] = bare > 0 ? seconds / bare : 0;
}
BENCHMARK(BM_SparksEffectsBesideBareSprites)->Unit(benchmark::kMillisecond);

}  // namespace
