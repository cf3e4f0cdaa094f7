// The demo textures, drawn here: the pointer (cursor01.tga, game-data set),
// the main menu's backdrop (mmenu.tga, RESLIB2), the three explosion
// animations (explosion.dds, explosion2.dds, explosion3.dds: volume textures
// whose slices are the frames, RESLIB4), the hull plates of the craft with
// their specular and glow maps and the planet's surface (RESLIB4), and the
// texture list TextureDB.ini (RESLIB4) that marks the planet's surface for
// the planet technique; the jump transit's flare (hjFlare.png, RESLIB2) and
// the glow map of the craft's engines (RESLIB4).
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

// Hull plates: 32-pixel panels of grey with dark seams and a rivet row.
constexpr int plate = 32, plates_side = 128;

bool seam(int x, int y) { return x % plate < 2 || y % plate < 2; }

std::string hull_plates() {
    std::vector<uint32_t> px(size_t(plates_side) * plates_side);
    for (int y = 0; y < plates_side; ++y)
        for (int x = 0; x < plates_side; ++x) {
            // Each panel a slightly different grey.
            double shade = 0.55 + 0.08 * (((x / plate) * 7 + (y / plate) * 3) % 5) / 4.0;
            bool rivet = y % plate == 5 && x % 6 == 3;
            double v = seam(x, y) ? 0.2 : rivet ? 0.75 : shade;
            px[size_t(y) * plates_side + size_t(x)] = argb(1, v, v, v * 1.05);
        }
    return as_text(gpu::png_file_bytes(plates_side, plates_side, px.data()));
}

// How much each texel of the plates shines: the panels bright, the seams dull.
std::string hull_plates_specular() {
    std::vector<uint32_t> px(size_t(plates_side) * plates_side);
    for (int y = 0; y < plates_side; ++y)
        for (int x = 0; x < plates_side; ++x) {
            double v = seam(x, y) ? 0.05 : 0.8;
            px[size_t(y) * plates_side + size_t(x)] = argb(1, v, v, v);
        }
    return as_text(gpu::png_file_bytes(plates_side, plates_side, px.data()));
}

// The lights of the plates: a row of cyan windows in every other panel, black elsewhere.
std::string hull_plates_glow() {
    std::vector<uint32_t> px(size_t(plates_side) * plates_side);
    for (int y = 0; y < plates_side; ++y)
        for (int x = 0; x < plates_side; ++x) {
            int px_ = x % plate, py = y % plate;
            bool window = ((x / plate + y / plate) % 2 == 0) && py >= 14 && py < 18 && px_ >= 4 && px_ < 28 &&
                          (px_ - 4) % 6 < 4;
            px[size_t(y) * plates_side + size_t(x)] = window ? argb(1, 0.4, 0.9, 1.0) : argb(1, 0, 0, 0);
        }
    return as_text(gpu::png_file_bytes(plates_side, plates_side, px.data()));
}

// A planet's surface round a sphere (u round it, v from the north pole):
// oceans, two continents of green and brown, ice at the poles.
std::string planet_surface() {
    constexpr int w = 256, h = 128;
    constexpr double pi = 3.14159265358979323846;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = (x + 0.5) / w, v = (y + 0.5) / h;
            // Whole periods round u, so the seam does not show.
            double land = 0.5 * std::sin(2 * pi * 2 * u + 1.3) * std::sin(pi * v * 2.2 + 0.4) +
                          0.25 * std::sin(2 * pi * 5 * u + 6 * v) + 0.12 * std::sin(2 * pi * 11 * u - 13 * v);
            double r, g, b;
            if (v < 0.08 || v > 0.92) {
                r = g = b = 0.92;
            } else if (land > 0.18) {
                double high = std::clamp((land - 0.18) * 2, 0.0, 1.0);
                r = 0.25 + 0.3 * high, g = 0.45 - 0.1 * high, b = 0.18;
            } else {
                double deep = std::clamp(-land, 0.0, 1.0);
                r = 0.05, g = 0.2 - 0.1 * deep, b = 0.5 - 0.15 * deep;
            }
            px[size_t(y) * w + size_t(x)] = argb(1, r, g, b);
        }
    return as_text(gpu::png_file_bytes(w, h, px.data()));
}

// Name, three flags (t or f) and the value; the planet technique draws the
// textures of value 1.
std::string texture_list() {
    return "# name flag1 flag2 flag3 value\r\n"
           "hull_plates.png f f f 0\r\n"
           "hull_plates_spec.png f f f 0\r\n"
           "hull_plates_glow.png f f f 0\r\n"
           "planet_surface.png f f f 1\r\n"
           "engine_glow.png f f f 0\r\n";
}

// The flare of a jump transit (hjFlare.png): a white-blue glow falling off
// from the centre with four faint rays, black at the rim (it is added).
std::string jump_flare() {
    constexpr int side = 64;
    std::vector<uint32_t> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double glow = std::pow(std::max(0.0, 1 - r), 2.0);
            const double rays = std::max(0.0, 1 - r) * 0.5 *
                                (std::exp(-std::abs(dx) * 40) + std::exp(-std::abs(dy) * 40));
            const double v = std::min(1.0, glow + rays);
            px[size_t(y) * side + size_t(x)] = argb(1, v * 0.85, v * 0.92, v);
        }
    return as_text(gpu::png_file_bytes(side, side, px.data()));
}

// The glow map of the craft's engines: a hot core, orange to the rim.
std::string engine_glow() {
    constexpr int side = 32;
    std::vector<uint32_t> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            const double heat = std::clamp(1.2 - std::sqrt(dx * dx + dy * dy), 0.3, 1.0);
            px[size_t(y) * side + size_t(x)] = argb(1, 1.0, 0.45 + 0.5 * heat, 0.15 + 0.8 * heat * heat);
        }
    return as_text(gpu::png_file_bytes(side, side, px.data()));
}

}  // namespace

void build_textures(build_context& ctx) {
    const std::string source = "textures drawn by the builder";
    ctx.out.add_to_set("RESLIB1A", "cursor01.tga", pointer(), source);
    ctx.out.add_to_set("RESLIB2", "mmenu.tga", menu_backdrop(), source);
    ctx.out.add_to_set("RESLIB4", "explosion.dds", explosion(16, 0.0), source);
    ctx.out.add_to_set("RESLIB4", "explosion2.dds", explosion(16, 0.5), source);
    ctx.out.add_to_set("RESLIB4", "explosion3.dds", explosion(8, 1.0), source);
    ctx.out.add_to_set("RESLIB4", "hull_plates.png", hull_plates(), source);
    ctx.out.add_to_set("RESLIB4", "hull_plates_spec.png", hull_plates_specular(), source);
    ctx.out.add_to_set("RESLIB4", "hull_plates_glow.png", hull_plates_glow(), source);
    ctx.out.add_to_set("RESLIB4", "planet_surface.png", planet_surface(), source);
    ctx.out.add_to_set("RESLIB4", "TextureDB.ini", texture_list(), source);
    ctx.out.add_to_set("RESLIB2", "hjFlare.png", jump_flare(), source);
    ctx.out.add_to_set("RESLIB4", "engine_glow.png", engine_glow(), source);
}

}  // namespace databuild
