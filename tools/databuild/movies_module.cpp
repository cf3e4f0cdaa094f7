// The logo movie gfx/avi/qvlogo.avi, drawn by code: the game's name in the
// pixel font, three times its size, over a gradient that drifts across the
// picture, with a chord that swells and fades. Small (well under a megabyte
// a second) and the same bytes every build. Also the screen movie
// gfx/avi/screen.avi that a station's screen sprite loops: four frames of
// coloured bars stepping across a picture of an odd width.
#include <algorithm>
#include <cmath>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/databuild/modules.h"
#include "tools/databuild/pixel_font.h"

namespace databuild {

namespace {

constexpr int logo_width = 128, logo_height = 96, logo_fps = 15, logo_seconds = 3;
constexpr int logo_sample_rate = 22050;
constexpr int logo_scale = 3;  // font pixels to movie pixels
constexpr const char* logo_text = "QUORVEX";

std::vector<uint8_t> logo_frame(int frame, const std::map<char, glyph>& font) {
    std::vector<uint8_t> rgba(size_t(logo_width) * logo_height * 4);
    for (int y = 0; y < logo_height; ++y)
        for (int x = 0; x < logo_width; ++x) {
            uint8_t* p = rgba.data() + (size_t(y) * logo_width + size_t(x)) * 4;
            int phase = (x + 2 * y + 4 * frame) % 256;
            p[0] = uint8_t(phase / 4);
            p[1] = uint8_t(16 + phase / 8);
            p[2] = uint8_t(96 + phase / 3);
            p[3] = 255;
        }
    const int text_w = (int(std::string(logo_text).size()) * glyph_advance - 1) * logo_scale;
    const int left = (logo_width - text_w) / 2, top = (logo_height - glyph_h * logo_scale) / 2;
    // The name fades in over the first second.
    const int level = std::min(255, 64 + frame * 192 / logo_fps);
    for (size_t i = 0; logo_text[i]; ++i) {
        auto g = font.find(logo_text[i]);
        if (g == font.end()) continue;
        for (int gy = 0; gy < glyph_h; ++gy)
            for (int gx = 0; gx < glyph_w; ++gx) {
                if (!g->second[size_t(gy * glyph_w + gx)]) continue;
                for (int sy = 0; sy < logo_scale; ++sy)
                    for (int sx = 0; sx < logo_scale; ++sx) {
                        int x = left + (int(i) * glyph_advance + gx) * logo_scale + sx;
                        int y = top + gy * logo_scale + sy;
                        uint8_t* p = rgba.data() + (size_t(y) * logo_width + size_t(x)) * 4;
                        p[0] = p[1] = p[2] = uint8_t(level);
                    }
            }
    }
    return rgba;
}

// A major chord, swelling in and fading out over the movie.
std::vector<int16_t> logo_chord() {
    const double tones[] = {220.0, 277.18, 329.63};
    const int count = logo_sample_rate * logo_seconds;
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double t = double(i) / logo_sample_rate;
        double envelope = std::min(1.0, t / 0.5) * std::min(1.0, (logo_seconds - t) / 1.0);
        double v = 0;
        for (double f : tones) v += std::sin(2 * M_PI * f * t);
        out[size_t(i)] = int16_t(std::lround(v / 3 * envelope * 12000));
    }
    return out;
}

std::string logo_movie_bytes(const std::map<char, glyph>& font) {
    platform::avi_writer_input in;
    in.width = logo_width;
    in.height = logo_height;
    in.bits = 24;
    in.rate = logo_fps;
    for (int f = 0; f < logo_fps * logo_seconds; ++f) in.frames_rgba.push_back(logo_frame(f, font));
    in.sound = logo_chord();
    in.channels = 1;
    in.sample_rate = logo_sample_rate;
    return platform::avi_write(in);
}

constexpr int screen_width = 33, screen_height = 24, screen_frames = 4;

// Frame n: four vertical bars (red, green, blue, white) moved on by a
// quarter of the picture each frame, over a dark blue ground.
std::string screen_movie_bytes() {
    platform::avi_writer_input in;
    in.width = screen_width;
    in.height = screen_height;
    in.bits = 24;
    in.rate = 4;
    static const uint32_t bars[4] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E0E0};
    for (int f = 0; f < screen_frames; ++f) {
        std::vector<uint8_t> rgba(size_t(screen_width) * screen_height * 4);
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) {
                const int bar = ((x * 4) / screen_width + f) % 4;
                const bool edge = y < 2 || y >= screen_height - 2;
                const uint32_t c = edge ? 0x101040 : bars[bar];
                uint8_t* p = rgba.data() + (size_t(y) * screen_width + size_t(x)) * 4;
                p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 255;
            }
        in.frames_rgba.push_back(std::move(rgba));
    }
    return platform::avi_write(in);
}

}  // namespace

void build_movies(build_context& ctx) {
    ctx.out.add_working("gfx/avi/screen.avi", screen_movie_bytes(), "the screen movie");
    const std::map<char, glyph> font = read_font(ctx);
    if (font.empty()) return;
    ctx.out.add_working("gfx/avi/qvlogo.avi", logo_movie_bytes(font), "the logo movie");
}

}  // namespace databuild
