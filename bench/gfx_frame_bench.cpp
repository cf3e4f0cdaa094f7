// An empty frame of the Direct3D device (begin, clear, end, flip) on Mesa's
// software renderer through SDL's offscreen driver, beside the same frame as
// a bare OpenGL loop (clear and swap) in the same run: the difference is what
// the device layer adds (the back buffer kept as a texture and copied to the
// window at present).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "render/render.h"

namespace {

intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

bool start_video() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    std::string error;
    return platform::video_start(&error);
}

void BM_GfxD3DEmptyFrame(benchmark::State& state) {
    if (!start_video()) return state.SkipWithError("no video");
    int w = int(state.range(0)), h = int(state.range(1));
    platform::window_handle window =
        platform::create_window("bench", w, h, platform::window_style::captioned, false, quiet, nullptr);
    auto gfx = std::make_unique<GfxD3D>();
    if (gfx->createDevice(nullptr, window) != 1) return state.SkipWithError("no device");
    int colour = int(0xFF203040);
    gfx->setClearValue(GFX_CLEAR_VALUE_COLOUR, &colour);
    for (auto _ : state) {
        gfx->beginScene();
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gfx->endScene();
        gfx->flip(-1, 0, 0);
        gfx->getDevice()->finish();  // the software renderer works lazily: count the frame's work
    }
    gfx.reset();
    platform::destroy_window(window);
}

// The reference: the same frame with OpenGL alone on a window of the same size.
void BM_BareOpenGLEmptyFrame(benchmark::State& state) {
    if (!start_video()) return state.SkipWithError("no video");
    gpu::bare_gl bare;
    if (!bare.open(int(state.range(0)), int(state.range(1)))) return state.SkipWithError("no context");
    for (auto _ : state) bare.empty_frame();
}

BENCHMARK(BM_GfxD3DEmptyFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenGLEmptyFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
