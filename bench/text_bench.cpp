// Text through GfxD3D on Mesa's software renderer.
// - 2,000 glyphs a frame (40 lines of 50) through drawText, beside a bare
//   OpenGL loop drawing the same 4,000 triangles in the same run
//   (ratio_to_bare: the device's frame time over the bare loop's).
// - Font creation by texture size (heights 12, 30 and 60: textures of 256,
//   512 and 1,024 or more), beside FreeType rasterising the same 224 glyphs
//   into a bitmap alone (ratio_to_raster).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr int kLines = 40;
constexpr int kPerLine = 50;

intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

struct Device {
    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> gfx;
    bool open(int w, int h) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        std::string error;
        if (!platform::video_start(&error)) return false;
        window = platform::create_window("bench", w, h, platform::window_style::captioned, false, quiet, nullptr);
        gfx = std::make_unique<GfxD3D>();
        return gfx->createDevice(nullptr, window) == 1;
    }
    ~Device() {
        gfx.reset();
        if (window) platform::destroy_window(window);
    }
};

// The glyph quads' corners in clip space as two triangles each, laid out as the text is.
double bare_frame_seconds(int w, int h, int glyphW, int glyphH) {
    std::vector<float> xy;
    for (int line = 0; line < kLines; ++line)
        for (int i = 0; i < kPerLine; ++i) {
            float l = -1 + 2.0f * float(4 + i * glyphW) / float(w), r = l + 2.0f * float(glyphW) / float(w);
            float t = 1 - 2.0f * float(4 + line * glyphH) / float(h), b = t - 2.0f * float(glyphH) / float(h);
            float tri[12] = {l, t, r, t, r, b, l, t, r, b, l, b};
            xy.insert(xy.end(), tri, tri + 12);
        }
    gpu::bare_gl bare;
    if (!bare.open(w, h)) return 0;
    int triangles = kLines * kPerLine * 2;
    bare.triangles_frame(xy.data(), triangles);
    constexpr int frames = 20;
    double start = platform::seconds_now();
    for (int i = 0; i < frames; ++i) bare.triangles_frame(xy.data(), triangles);
    return (platform::seconds_now() - start) / frames;
}

void BM_TwoThousandGlyphsAFrame(benchmark::State& state) {
    const int w = 1280, h = 720;
    std::vector<std::string> lines;
    for (int line = 0; line < kLines; ++line) {
        std::string s;
        for (int i = 0; i < kPerLine; ++i) s += char('!' + (line * kPerLine + i) % 94);
        lines.push_back(s);
    }
    // The bare loop runs before the device opens: it leaves no context current.
    int rowH = 0, glyphW = 0;
    {
        Device probe;
        if (!probe.open(w, h)) return state.SkipWithError("no device");
        rowH = probe.gfx->getTextHeight("A", -1) - 1;
        glyphW = probe.gfx->getTextWidth(lines[0].c_str(), -1) / kPerLine;
    }
    double bare = bare_frame_seconds(w, h, glyphW, rowH);
    Device d;
    if (!d.open(w, h)) return state.SkipWithError("no device");
    gpu::device* dev = d.gfx->getDevice();
    uint64_t draws = dev->draw_calls();
    double start = platform::seconds_now();
    for (auto _ : state) {
        d.gfx->beginScene();
        d.gfx->clear(GFX_CLEAR_TARGET);
        for (int line = 0; line < kLines; ++line)
            d.gfx->drawText(lines[size_t(line)].c_str(), 4, 4 + line * rowH, -1, 0, 0, nullptr, int(0xFF000000));
        d.gfx->endScene();
        d.gfx->flip(-1, 0, 0);
        dev->finish();
    }
    double frame = (platform::seconds_now() - start) / double(state.iterations());
    state.counters["draws_per_frame"] = double(dev->draw_calls() - draws) / double(state.iterations());
    state.counters["bare_ms"] = bare * 1000;
    state.counters["ratio_to_bare"] = bare > 0 ? frame / bare : 0;
}
BENCHMARK(BM_TwoThousandGlyphsAFrame)->Unit(benchmark::kMillisecond);

// FreeType alone: the 224 glyphs of the font measured and drawn into a bitmap.
double raster_seconds(int height) {
    int pixels = height * 96 / 72;
    constexpr int rounds = 5;
    double start = platform::seconds_now();
    for (int r = 0; r < rounds; ++r) {
        auto f = platform::font::open("Arial", -pixels, 400, false, nullptr);
        if (!f) return 0;
        std::vector<uint32_t> bitmap(1024 * 1024);
        int x = 0, y = 0;
        for (int c = 32; c < 256; ++c) {
            platform::font::extent e = f->measure(uint8_t(c));
            if (x + e.width + 1 > 1024) x = 0, y += e.height + 1;
            f->draw(uint8_t(c), x, y, bitmap.data(), 1024, 1024);
            x += e.width + 1;
        }
    }
    return (platform::seconds_now() - start) / rounds;
}

void BM_FontCreation(benchmark::State& state) {
    const int height = int(state.range(0));
    Device d;
    if (!d.open(640, 480)) return state.SkipWithError("no device");
    double raster = raster_seconds(height);
    int size = 0;
    double start = platform::seconds_now();
    for (auto _ : state) {
        int font = d.gfx->createFontSized("Arial", height, 0);
        size = d.gfx->findFont(font)->textureWidth;
        d.gfx->deleteFont(font);
    }
    double each = (platform::seconds_now() - start) / double(state.iterations());
    state.counters["texture_size"] = size;
    state.counters["raster_ms"] = raster * 1000;
    state.counters["ratio_to_raster"] = raster > 0 ? each / raster : 0;
}
BENCHMARK(BM_FontCreation)->Arg(12)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
