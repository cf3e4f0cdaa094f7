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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/demo_data.h"
#include "bench/gl_bench_device.h"
#include "core/core.h"
#include "effects/effects.h"
#include "platform/gpu/current_context.h"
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
        // 15 pixels: the side of the bursts' quads (corner 0.6 units out at 40 units deep).
        gl.point_sprites_frame(xyz.data(), colours.data(), count, 15);
        return platform::seconds_now() - start;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The device's frames and the bare loop's taken in turn, in blocks of
// kBlock, so that the machine's load weighs on both alike; the first frame
// after each change of context is not counted (Mesa revalidates the
// context's state then). The iteration's time is the device's frame, the
// counters the medians and their ratio.
template <class Frame>
void frames_beside_bare(benchmark::State& state, Frame device_frame, bare_sprites& bare,
                        const gpu::current_gl_context& device_context, const char* counter) {
    constexpr int kBlock = 8;
    std::vector<double> ours, theirs;
    auto bare_block = [&] {
        bare.frame();
        for (int k = 0; k < kBlock; ++k) theirs.push_back(bare.frame());
        device_context.restore();
        device_frame();
    };
    bare_block();
    int inBlock = 0;
    for (auto _ : state) {
        if (inBlock == kBlock) {
            bare_block();
            inBlock = 0;
        }
        const double start = platform::seconds_now();
        device_frame();
        const double seconds = platform::seconds_now() - start;
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        ++inBlock;
    }
    const double mine = median(ours), bare_median = median(theirs);
    state.counters[counter] = mine * 1000;
    state.counters["bare_sprites_ms"] = bare_median * 1000;
    state.counters["ratio_to_bare_sprites"] = bare_median > 0 ? mine / bare_median : 0;
}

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
    frames_beside_bare(state, frame, bare, deviceContext, "fast_frame_ms");
    int drawn = 0;
    for (zrFastParticles* s : manager.systems) drawn += s->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
    state.counters["particles_drawn"] = drawn;
}
BENCHMARK(BM_FastParticlesBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    frames_beside_bare(state, frame, bare, deviceContext, "weather_frame_ms");
    state.counters["streaks_drawn"] = rain->drawnCount;
    state.counters["flakes_drawn"] = snow->drawnCount;
    manager.reset();
    sfx_effect_clock = savedClock;
}
BENCHMARK(BM_RainAndSnowBesideBareSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
