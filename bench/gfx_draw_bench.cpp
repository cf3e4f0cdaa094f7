// 10,000 coloured quads per frame through GfxD3D (a dynamic vertex buffer
// refilled each frame, one draw) on Mesa's software renderer, beside a bare
// OpenGL loop drawing the same 20,000 triangles from client memory in the
// same run. The counter ratio_to_bare is the device's frame time over the
// bare loop's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr int kSide = 100;  // 100 x 100 quads
constexpr int kQuads = kSide * kSide;

intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// The quads' corners in clip space, two triangles each.
std::vector<float> grid_xy() {
    std::vector<float> xy;
    xy.reserve(size_t(kQuads) * 12);
    float step = 2.0f / kSide, inset = step * 0.1f;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            float l = -1 + i * step + inset, r = -1 + (i + 1) * step - inset;
            float t = 1 - j * step - inset, b = 1 - (j + 1) * step + inset;
            float tri[12] = {l, t, r, t, r, b, l, t, r, b, l, b};
            xy.insert(xy.end(), tri, tri + 12);
        }
    return xy;
}

double bare_frame_seconds(int w, int h, const std::vector<float>& xy) {
    gpu::bare_gl bare;
    if (!bare.open(w, h)) return 0;
    bare.triangles_frame(xy.data(), kQuads * 2);  // the first frame compiles the driver's code
    constexpr int frames = 10;
    double start = platform::seconds_now();
    for (int i = 0; i < frames; ++i) bare.triangles_frame(xy.data(), kQuads * 2);
    return (platform::seconds_now() - start) / frames;
}

void BM_GfxD3DTenThousandQuads(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    std::string error;
    if (!platform::video_start(&error)) return state.SkipWithError("no video");
    const int w = 1280, h = 720;
    std::vector<float> xy = grid_xy();
    double bare = bare_frame_seconds(w, h, xy);

    platform::window_handle window =
        platform::create_window("bench", w, h, platform::window_style::captioned, false, quiet, nullptr);
    auto gfx = std::make_unique<GfxD3D>();
    if (gfx->createDevice(nullptr, window) != 1) return state.SkipWithError("no device");
    zrMatrix identity;
    gfx->setPM(&identity);  // the corners are clip coordinates already
    gfx->setState(GFX_STATE_CULLMODE, 1);
    int vb = gfx->createVertexBuffer(kQuads * 6, GFX_VERTEX_DIFFUSE, 0x208);
    double start = platform::seconds_now();
    for (auto _ : state) {
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        auto* v = static_cast<Vertex*>(gfx->lockVertexBuffer(vb, 0, kQuads * 6, 0));
        for (size_t i = 0; i < size_t(kQuads) * 6; ++i) v[i] = {xy[i * 2], xy[i * 2 + 1], 0.5f, 0xFFFF8040u};
        gfx->unlockVertexBuffer(vb);
        gfx->drawPrimitives(vb, 0, kQuads * 2, GFX_TRIANGLE_LIST);
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        gfx->getDevice()->finish();
    }
    double frame = (platform::seconds_now() - start) / double(state.iterations());
    state.counters["bare_ms"] = bare * 1000;
    state.counters["ratio_to_bare"] = bare > 0 ? frame / bare : 0;
    gfx.reset();
    platform::destroy_window(window);
}

BENCHMARK(BM_GfxD3DTenThousandQuads)->Unit(benchmark::kMillisecond);

}  // namespace
