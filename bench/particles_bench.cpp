// Fast particles on Mesa's software renderer: 10,000 particles in eight
// systems over the demo set's explosion volume ("explosion.dds" read from
// disk), advanced, rebuilt into their quads and drawn each frame by the
// manager's render pass, the frame presented and finished. Beside it, from
// the same run, a bare OpenGL loop of 10,000 textured point sprites moved
// on the processor and drawn from client memory in one call, presented and
// finished (ratio_to_bare_sprites; the target is at most 1.5). The weather
// run: 6,000 rain streaks and 1,000 snow flakes about the eye beside a bare
// loop of 7,000 point sprites in the same run.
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

}  // namespace
