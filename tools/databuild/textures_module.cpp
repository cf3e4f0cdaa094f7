// The demo textures, drawn here: the pointer (cursor01.tga, game-data set),
// the main menu's backdrop (mmenu.tga, RESLIB2) and the three explosion
// animations (explosion.dds, explosion2.dds, explosion3.dds: volume textures
// whose slices are the frames, RESLIB4).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

uint32_t argb(double a, double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 32 x 32 arrow pointing up and left, white with a black rim, the rest transparent.
std::string pointer() {
    constexpr int size = 32;
    std::vector<uint32_t> px(size * size, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x <= y * 2 / 3; ++x) {
            bool rim = x == 0 || x == y * 2 / 3 || y == 19;
            px[size_t(y * size + x)] = rim ? 0xFF000000u : 0xFFFFFFFFu;
        }
    // The stem.
    for (int y = 14; y < 27; ++y)
        for (int left = 4 + (y - 14) / 3, x = left; x < left + 4; ++x) {
            uint32_t& p = px[size_t(y * size + x)];
            if (p == 0) p = (x == left || y == 26) ? 0xFF000000u : 0xFFFFFFFFu;
        }
    return as_text(gpu::tga_file_bytes(size, size, px.data()));
}

// A dark blue gradient with a ringed planet and a band of stars.
std::string menu_backdrop() {
    constexpr int w = 512, h = 384;
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t = double(y) / h;
            double r = 0.02 + 0.05 * t, g = 0.03 + 0.08 * t, b = 0.10 + 0.25 * t;
            double dx = x - 360.0, dy = y - 250.0, d = std::sqrt(dx * dx + dy * dy);
            if (d < 90) {
                double light = std::clamp(0.3 + (-dx - dy) / 150.0, 0.1, 1.0);
                r = 0.55 * light, g = 0.35 * light, b = 0.25 * light;
            } else if (std::abs(dy * 4 - dx) < 12 && d < 160) {
                r = g = b = 0.6;
            }
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 400 == 0) r = g = b = 0.9;
            px[size_t(y) * w + size_t(x)] = argb(1, r, g, b);
        }
    return as_text(gpu::tga_file_bytes(w, h, px.data()));
}

// A fireball over `frames` slices: it grows, turns from white through
// yellow and orange to smoke, and fades out. `hue` shifts the colours.
std::string explosion(int frames, double hue) {
    constexpr int side = 32;
    gpu::dds_image image;
    image.kind = gpu::dds_kind::volume;
    image.width = image.height = side;
    image.depth = frames;
    image.argb.resize(size_t(side) * side * size_t(frames));
    for (int f = 0; f < frames; ++f) {
        double age = (f + 0.5) / frames;
        double radius = 0.35 + 0.6 * age;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
                double d = std::sqrt(dx * dx + dy * dy) / radius;
                double heat = std::clamp(1 - d, 0.0, 1.0) * (1 - age);
                double alpha = std::clamp((1 - d) * 2, 0.0, 1.0) * (1 - age * age);
                double r = std::clamp(heat * 3 + 0.2, 0.0, 1.0);
                double g = std::clamp(heat * 2 - 0.1 + hue * 0.2, 0.0, 1.0);
                double b = std::clamp(heat * 1.5 - 0.5 + hue * 0.4, 0.0, 1.0);
                image.argb[(size_t(f) * side + size_t(y)) * side + size_t(x)] = argb(alpha, r, g, b);
            }
    }
    return as_text(gpu::dds_file_bytes(image));
}

}  // namespace

void build_textures(build_context& ctx) {
    const std::string source = "textures drawn by the builder";
    ctx.out.add_to_set("RESLIB1A", "cursor01.tga", pointer(), source);
    ctx.out.add_to_set("RESLIB2", "mmenu.tga", menu_backdrop(), source);
    ctx.out.add_to_set("RESLIB4", "explosion.dds", explosion(16, 0.0), source);
    ctx.out.add_to_set("RESLIB4", "explosion2.dds", explosion(16, 0.5), source);
    ctx.out.add_to_set("RESLIB4", "explosion3.dds", explosion(8, 1.0), source);
}

}  // namespace databuild
