// The 2D layer's primitive batches through GfxD3D on Mesa's software
// renderer: points, lines (one draw call each), triangles and textured quads
// a frame, and the shapes and text built on them (circle outlines of radius
// 20, side markers of size 6, eight-letter texts of font slot 0), with the
// draw calls per 1,000 primitives. The reference is a bare
// OpenGL loop drawing the triangles' count from client memory in the same
// run (ratio_to_bare: the batches' frame time over the bare loop's).
// The batches' own cost without any graphics library: the same primitives
// into a console device whose vertex buffers are plain memory and whose
// draws only count, beside writing the same vertices straight into an array
// (the least any batch must do; ratio_to_array).
// The 2D texture cache: lookups of 500 bitmaps whose names were inserted in
// sorted order (the order that turns an unbalanced tree into a list), beside
// a linear search over the same names, which is what such a tree becomes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "gl_bench_device.h"
#include "memory_gfx.h"

namespace {

constexpr int kW = 1280, kH = 720;

double bare_frame_seconds(int triangles) { return qvbench::bare_triangles_frame_seconds(kW, kH, triangles); }

struct bench_device : qvbench::gl_bench_device {
    const char* open() { return gl_bench_device::open(kW, kH); }
};

bool start_video() { return qvbench::start_offscreen_video(); }

enum Kind : int64_t { Points, Lines, Triangles, Quads, Circles, Markers, Texts };

void BM_G2dPrimitives(benchmark::State& state) {
    const auto kind = Kind(state.range(0));
    const int count = int(state.range(1));
    if (!start_video()) return state.SkipWithError("no video");
    // The bare loop runs first: it leaves no context current.
    double bare = bare_frame_seconds(kind == Quads || kind == Texts ? 2 * count : count);
    bench_device bench;
    if (const char* error = bench.open()) return state.SkipWithError(error);
    GfxD3D* device = bench.device.get();
    g2d_kinds_reset();
    g2d_set_clip(0, 0, kW - 1, kH - 1);
    int texture = device->createTexture(64, 64, nullptr, 21, 0);
    bitmap picture;
    picture.width = picture.rows = 64;
    picture.texture = texture;
    uint64_t draws = device->getDevice()->draw_calls();
    double start = platform::seconds_now();
    for (auto _ : state) {
        device->beginScene();
        device->clear(GFX_CLEAR_TARGET);
        if (kind == Quads) {
            g2d_poly_alpha a;
            a.set_texture(&picture);
            for (int i = 0; i < count; ++i) {
                float x = float(i * 7 % (kW - 16)), y = float(i * 13 % (kH - 16));
                a.quad(x, y, x + 16, y + 16, 0, 0, 63, 63, 0xFFFFFFFFu);
            }
        } else if (kind == Circles || kind == Markers || kind == Texts) {
            for (int i = 0; i < count; ++i) {
                int x = 40 + i * 7 % (kW - 80), y = 40 + i * 13 % (kH - 80);
                if (kind == Circles) g2d_circle(x, y, 20, 15, 255);
                if (kind == Markers) g2d_marker_left(x, y, 0, kH, 12, 6, false);
                if (kind == Texts) g2d_text_pal("ABCDEFGH", x, y, 0, 0, 15, false);
            }
            device->flushText();
        } else {
            g2d_poly p;
            for (int i = 0; i < count; ++i) {
                int x = i * 7 % (kW - 20), y = i * 13 % (kH - 20);
                if (kind == Points) p.point(x, y);
                if (kind == Lines) p.line(x, y, x + 20, y + 10);
                if (kind == Triangles) p.triangle(x, y, x + 20, y, x, y + 20);
            }
        }
        device->endScene();
        device->flip(-1, 0, 0);
        device->getDevice()->finish();
    }
    double frame = (platform::seconds_now() - start) / double(state.iterations());
    double calls = double(device->getDevice()->draw_calls() - draws) / double(state.iterations());
    state.counters["primitives_per_s"] = frame > 0 ? count / frame : 0;
    state.counters["draws_per_1000"] = calls * 1000.0 / count;
    state.counters["bare_ms"] = bare * 1000;
    state.counters["ratio_to_bare"] = bare > 0 ? frame / bare : 0;
    device->releaseTexture(texture);
    g2d_fonts_shutdown();
    g2d_kinds_reset();
}
BENCHMARK(BM_G2dPrimitives)
    ->Args({Points, 10000})
    ->Args({Lines, 1000})
    ->Args({Triangles, 10000})
    ->Args({Quads, 2000})
    ->Args({Circles, 500})
    ->Args({Markers, 500})
    ->Args({Texts, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_G2dBatchesWithoutDevice(benchmark::State& state) {
    const auto kind = Kind(state.range(0));
    const int count = int(state.range(1));
    MemoryGfx device;
    Gfx* saved = gfx;
    gfx = &device;
    g2d_kinds_reset();
    g2d_set_clip(0, 0, kW - 1, kH - 1);
    bitmap picture;
    picture.width = picture.rows = 64;
    picture.texture = 0;
    double start = platform::seconds_now();
    for (auto _ : state) {
        if (kind == Quads) {
            g2d_poly_alpha a;
            a.set_texture(&picture);
            for (int i = 0; i < count; ++i) {
                float x = float(i * 7 % (kW - 16)), y = float(i * 13 % (kH - 16));
                a.quad(x, y, x + 16, y + 16, 0, 0, 63, 63, 0xFFFFFFFFu);
            }
        } else {
            g2d_poly p;
            for (int i = 0; i < count; ++i) {
                int x = i * 7 % (kW - 20), y = i * 13 % (kH - 20);
                if (kind == Points) p.point(x, y);
                if (kind == Lines) p.line(x, y, x + 20, y + 10);
                if (kind == Triangles) p.triangle(x, y, x + 20, y, x, y + 20);
            }
        }
    }
    double frame = (platform::seconds_now() - start) / double(state.iterations());
    // The reference: the same vertices written into an array.
    const int per = kind == Quads ? 6 : kind == Triangles ? 3 : kind == Lines ? 2 : 1;
    std::vector<GFXVERTEXTM> array(size_t(count) * size_t(per));
    constexpr int rounds = 50;
    double arrayStart = platform::seconds_now();
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < array.size(); ++i)
            array[i] = {float(i * 7 % (kW - 20)), float(i * 13 % (kH - 20)), 0.999f, 1.0f, 0xFFFFFFFFu, 0, 0};
        benchmark::DoNotOptimize(array.data());
    }
    double arrayFrame = (platform::seconds_now() - arrayStart) / rounds;
    state.counters["primitives_per_s"] = frame > 0 ? count / frame : 0;
    state.counters["draws_per_1000"] = double(device.draws) / double(state.iterations()) * 1000.0 / count;
    state.counters["ratio_to_array"] = arrayFrame > 0 ? frame / arrayFrame : 0;
    g2d_kinds_reset();
    gfx = saved;
}
BENCHMARK(BM_G2dBatchesWithoutDevice)
    ->Args({Points, 10000})
    ->Args({Lines, 1000})
    ->Args({Triangles, 10000})
    ->Args({Quads, 2000})
    ->Unit(benchmark::kMicrosecond);

void BM_G2dTextureCacheLookups(benchmark::State& state) {
    constexpr int names = 500;
    if (!start_video()) return state.SkipWithError("no video");
    bench_device bench;
    if (const char* error = bench.open()) return state.SkipWithError(error);
    std::vector<bitmap*> bitmaps;
    std::vector<std::string> sorted;
    for (int i = 0; i < names; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "icon%04d.tga", i);
        sorted.push_back(name);
        bitmaps.push_back(bitmap_new(4, 4, name, BITMAP_8888, false));
        g2d_use_bitmap(bitmaps.back(), &g2d_default_material);  // inserted in sorted order
    }
    // Looked up in a scattered order.
    std::vector<int> order(names);
    for (int i = 0; i < names; ++i) order[size_t(i)] = i * 211 % names;
    double start = platform::seconds_now();
    int64_t found = 0;
    for (auto _ : state)
        for (int i : order) found += g2d_use_bitmap(bitmaps[size_t(i)], &g2d_default_material);
    double per = (platform::seconds_now() - start) / double(state.iterations() * names);
    // The reference: a linear search over the names in insertion order.
    int64_t linearFound = 0;
    constexpr int rounds = 20;
    double linearStart = platform::seconds_now();
    for (int r = 0; r < rounds; ++r)
        for (int i : order) {
            auto it = std::find(sorted.begin(), sorted.end(), bitmaps[size_t(i)]->name);
            linearFound += it != sorted.end();
        }
    double linear = (platform::seconds_now() - linearStart) / double(rounds * names);
    benchmark::DoNotOptimize(linearFound);
    if (found != int64_t(state.iterations()) * names) state.SkipWithError("a lookup failed");
    state.counters["lookups_per_s"] = per > 0 ? 1 / per : 0;
    state.counters["linear_search_per_s"] = linear > 0 ? 1 / linear : 0;
    state.counters["ratio_to_linear"] = linear > 0 ? per / linear : 0;
    g2d_texture_cache_clear();
    for (bitmap* b : bitmaps) bitmap_delete(b);
}
BENCHMARK(BM_G2dTextureCacheLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
