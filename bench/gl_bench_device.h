#pragma once
// What the benchmarks that draw through GfxD3D on Mesa's software renderer
// share: the offscreen video, a device on an offscreen window made the
// renderer while it lives, and the bare OpenGL loop they compare with.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"

namespace qvbench {

inline intptr_t quiet_window(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

inline bool start_offscreen_video() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    std::string error;
    return platform::video_start(&error);
}

// A GfxD3D on an offscreen window of w x h, made the renderer `gfx` while
// it lives.
struct gl_bench_device {
    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> device;
    Gfx* saved = nullptr;
    bool installed = false;

    // Null when the device is made, else the reason it is not.
    const char* open(int w, int h) {
        window = platform::create_window("bench", w, h, platform::window_style::captioned, false, quiet_window,
                                         nullptr);
        device = std::make_unique<GfxD3D>();
        if (device->createDevice(nullptr, window) != 1) return "no device";
        saved = gfx;
        gfx = device.get();
        installed = true;
        return nullptr;
    }
    ~gl_bench_device() {
        if (installed) gfx = saved;
        device.reset();
        if (window) platform::destroy_window(window);
    }
};

// Seconds a frame of `triangles` small triangles takes from client memory
// in a bare OpenGL loop of w x h (0 without one). Run it before a device is
// made: it leaves no context current.
inline double bare_triangles_frame_seconds(int w, int h, int triangles) {
    std::vector<float> xy;
    for (int i = 0; i < triangles; ++i) {
        float x = -1 + 2.0f * float(i % 100) / 100, y = -1 + 2.0f * float(i / 100 % 100) / 100;
        float tri[6] = {x, y, x + 0.02f, y, x, y + 0.02f};
        xy.insert(xy.end(), tri, tri + 6);
    }
    gpu::bare_gl bare;
    if (!bare.open(w, h)) return 0;
    bare.triangles_frame(xy.data(), triangles);
    constexpr int frames = 10;
    double start = platform::seconds_now();
    for (int i = 0; i < frames; ++i) bare.triangles_frame(xy.data(), triangles);
    return (platform::seconds_now() - start) / frames;
}

// The effect benchmarks' view: the eye at the origin looking along +z, 60
// degrees across a w x h picture, near `zn` (1 unless given) and far 1000;
// the renderer's projection set and its view and world matrices the identity.
inline void view_along_z(int w, int h, float zn = 1) {
    const float zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * float(w) / float(h);
    zrMatrix projection, identity;
    projection.m[0] = xs, projection.m[5] = ys, projection.m[10] = zf / (zf - zn), projection.m[11] = 1;
    projection.m[14] = -zn * zf / (zf - zn), projection.m[15] = 0;
    gfx->setPM(&projection);
    gfx->setWVM(&identity);
    gfx->setMWM(&identity);
}

}  // namespace qvbench
