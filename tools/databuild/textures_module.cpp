// The demo textures, drawn here: the pointer (cursor01.tga, game-data set),
// the main menu's backdrop with its labelled buttons (mmenu.tga, RESLIB2,
// 640 x 480 like the menu's layout), the three explosion
// animations (explosion.dds, explosion2.dds, explosion3.dds: volume textures
// whose slices are the frames, RESLIB4), the explosion sprites' 4 x 4 sheet
// xplode.tga and the damage overlays damageL1.tga..damageL4.tga (RESLIB4), the hull plates of the craft with
// their specular and glow maps and the planet's surface (RESLIB4), and the
// texture list TextureDB.ini (RESLIB4) that marks the planet's surface for
// the planet technique; the jump transit's flare (hjFlare.png, RESLIB2) and
// the glow map of the craft's engines (RESLIB4).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// The main menu's buttons in its 640 x 480 layout (left, top, right,
// bottom, edges included) with the text each shows; the game tests the
// cursor against the same rectangles and draws its hover box over them.
struct menu_button {
    int left, top, right, bottom;
    const char* text;
};
constexpr menu_button menu_buttons[] = {
    {8, 456, 60, 477, "ROSTER"},        {71, 456, 111, 477, "CAREER"}, {120, 456, 260, 477, "INSTANT ACTION"},
    {270, 456, 344, 477, "LOAD GAME"},  {354, 456, 435, 477, "SAVES"}, {445, 456, 508, 477, "MULTI"},
    {518, 456, 581, 477, "OPTIONS"},    {591, 456, 630, 477, "QUIT"},
};

int text_width(const platform::font& f, const char* text) {
    int w = 0;
    for (const char* c = text; *c; ++c) w += f.measure(uint8_t(*c)).width;
    return w;
}

// The largest DejaVu size from 13 pixels down at which every button's text
// fits its button with a margin; null when the face does not open.
std::unique_ptr<platform::font> menu_font(std::string* error) {
    for (int height = 13; height >= 7; --height) {
        std::unique_ptr<platform::font> f = platform::font::open("Arial Bold", -height, 700, false, error);
        if (!f) return nullptr;
        bool fits = true;
        for (const menu_button& b : menu_buttons)
            fits = fits && text_width(*f, b.text) <= b.right - b.left - 4 && f->cell_height() <= b.bottom - b.top;
        if (fits) return f;
    }
    return platform::font::open("Arial Bold", -7, 700, false, error);
}

// Text blended over the picture in `colour`, its cell's top-left at (x, y).
void blend_text(std::vector<uint32_t>& px, int w, int h, const platform::font& f, const char* text, int x, int y,
                uint32_t colour) {
    const int tw = std::max(1, text_width(f, text)), th = f.cell_height();
    std::vector<uint32_t> cell(size_t(tw) * size_t(th), 0);
    for (int pen = 0; *text; ++text) {
        f.draw(uint8_t(*text), pen, 0, cell.data(), tw, th);
        pen += f.measure(uint8_t(*text)).width;
    }
    for (int cy = 0; cy < th; ++cy)
        for (int cx = 0; cx < tw; ++cx) {
            const int px_x = x + cx, px_y = y + cy;
            if (px_x < 0 || px_y < 0 || px_x >= w || px_y >= h) continue;
            const uint32_t a = cell[size_t(cy) * size_t(tw) + size_t(cx)] & 0xFF;  // the coverage
            uint32_t& d = px[size_t(px_y) * size_t(w) + size_t(px_x)];
            uint32_t out = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                const uint32_t under = (d >> shift) & 0xFF, over = (colour >> shift) & 0xFF;
                out |= ((under * (255 - a) + over * a + 127) / 255) << shift;
            }
            d = out;
        }
}

// A dark blue gradient with a ringed planet and a band of stars, and the
// buttons: a dark panel each with a thin frame and its text, white.
std::optional<std::string> menu_backdrop(std::string* error) {
    constexpr int w = 640, h = 480;
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t = double(y) / h;
            double r = 0.02 + 0.05 * t, g = 0.03 + 0.08 * t, b = 0.10 + 0.25 * t;
            double dx = x - 450.0, dy = y - 312.0, d = std::sqrt(dx * dx + dy * dy);
            if (d < 112) {
                double light = std::clamp(0.3 + (-dx - dy) / 188.0, 0.1, 1.0);
                r = 0.55 * light, g = 0.35 * light, b = 0.25 * light;
            } else if (std::abs(dy * 4 - dx) < 15 && d < 200) {
                r = g = b = 0.6;
            }
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 400 == 0) r = g = b = 0.9;
            px[size_t(y) * w + size_t(x)] = argb(1, r, g, b);
        }
    std::unique_ptr<platform::font> f = menu_font(error);
    if (!f) return std::nullopt;
    for (const menu_button& b : menu_buttons) {
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x) {
                const bool frame = y == b.top || y == b.bottom || x == b.left || x == b.right;
                px[size_t(y) * w + size_t(x)] = frame ? argb(1, 0.45, 0.55, 0.7) : argb(1, 0.04, 0.06, 0.14);
            }
        const int tx = b.left + (b.right - b.left + 1 - text_width(*f, b.text)) / 2;
        const int ty = b.top + (b.bottom - b.top + 1 - f->cell_height()) / 2;
        blend_text(px, w, h, *f, b.text, tx, ty, 0xFFFFFFFFu);
    }
    return as_text(gpu::tga_file_bytes(w, h, px.data()));
}

// One pixel of a fireball at `age` (0 to 1) of its life: it grows, turns
// from white through yellow and orange to smoke, and fades out. `hue`
// shifts the colours; (x, y) in a square of `side` pixels.
uint32_t fireball_pixel(double age, double hue, int x, int y, int side) {
    double radius = 0.35 + 0.6 * age;
    double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
    double d = std::sqrt(dx * dx + dy * dy) / radius;
    double heat = std::clamp(1 - d, 0.0, 1.0) * (1 - age);
    double alpha = std::clamp((1 - d) * 2, 0.0, 1.0) * (1 - age * age);
    double r = std::clamp(heat * 3 + 0.2, 0.0, 1.0);
    double g = std::clamp(heat * 2 - 0.1 + hue * 0.2, 0.0, 1.0);
    double b = std::clamp(heat * 1.5 - 0.5 + hue * 0.4, 0.0, 1.0);
    return argb(alpha, r, g, b);
}

// A fireball over `frames` slices of a volume texture.
std::string explosion(int frames, double hue) {
    constexpr int side = 32;
    gpu::dds_image image;
    image.kind = gpu::dds_kind::volume;
    image.width = image.height = side;
    image.depth = frames;
    image.argb.resize(size_t(side) * side * size_t(frames));
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.argb[(size_t(f) * side + size_t(y)) * side + size_t(x)] =
                    fireball_pixel((f + 0.5) / frames, hue, x, y, side);
    return as_text(gpu::dds_file_bytes(image));
}

// The explosion sprites' sheet: the fireball's 16 frames in a 4 x 4 grid of
// 64-pixel cells, frame n at column n & 3 of row n >> 2 (top row first), as
// the sprite tags pick their cells.
std::string explosion_sheet() {
    constexpr int cell = 64, side = 4 * cell;
    std::vector<uint32_t> px(size_t(side) * side);
    for (int f = 0; f < 16; ++f)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                px[size_t((f >> 2) * cell + y) * side + size_t((f & 3) * cell + x)] =
                    fireball_pixel((f + 0.5) / 16, 0.0, x, y, cell);
    return as_text(gpu::tga_file_bytes(side, side, px.data()));
}

// The damage overlays: soot over the hull, blotched by a hashed value
// noise of its own per level; level 4 the darkest and widest.
std::string damage_overlay(int level) {
    constexpr int side = 64;
    auto hash = [level](int x, int y) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(level) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return double(h >> 8 & 0xFFFF) / 65535.0;
    };
    auto noise = [&](double x, double y) {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        const double a = hash(x0 & 7, y0 & 7), b = hash((x0 + 1) & 7, y0 & 7);
        const double c = hash(x0 & 7, (y0 + 1) & 7), d = hash((x0 + 1) & 7, (y0 + 1) & 7);
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    };
    std::vector<uint32_t> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double n = 0.65 * noise(x / 8.0, y / 8.0) + 0.35 * noise(x / 4.0, y / 4.0);
            const double cover = std::clamp((n - 0.75 + 0.12 * level) * 3.0, 0.0, 1.0);
            const double soot = 0.12 - 0.02 * level;
            px[size_t(y) * side + size_t(x)] = argb(cover, soot, soot * 0.9, soot * 0.8);
        }
    return as_text(gpu::tga_file_bytes(side, side, px.data()));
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

// The carrier's flight deck: dark grey plates, a light grid of seams every
// 16 pixels and a yellow walkway stripe down the middle.
std::string deck_plates() {
    constexpr int side = 128;
    std::vector<uint32_t> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool grid = x % 16 == 0 || y % 16 == 0;
            const bool stripe = x >= 60 && x < 68 && (y / 8) % 2 == 0;
            const double v = grid ? 0.55 : 0.32 + 0.02 * ((x / 16 + y / 16) % 3);
            px[size_t(y) * side + size_t(x)] = stripe ? argb(1, 0.85, 0.7, 0.15) : argb(1, v, v, v * 1.04);
        }
    return as_text(gpu::png_file_bytes(side, side, px.data()));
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
           "engine_glow.png f f f 0\r\n"
           "deck_plates.png f f f 0\r\n";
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
    std::string error;
    if (std::optional<std::string> menu = menu_backdrop(&error))
        ctx.out.add_to_set("RESLIB2", "mmenu.tga", std::move(*menu), source);
    else
        ctx.diag.error(source, "the main menu's buttons need a font: " + error);
    ctx.out.add_to_set("RESLIB4", "explosion.dds", explosion(16, 0.0), source);
    ctx.out.add_to_set("RESLIB4", "explosion2.dds", explosion(16, 0.5), source);
    ctx.out.add_to_set("RESLIB4", "explosion3.dds", explosion(8, 1.0), source);
    ctx.out.add_to_set("RESLIB4", "xplode.tga", explosion_sheet(), source);
    for (int level = 1; level <= 4; ++level)
        ctx.out.add_to_set("RESLIB4", "damageL" + std::to_string(level) + ".tga", damage_overlay(level), source);
    ctx.out.add_to_set("RESLIB4", "hull_plates.png", hull_plates(), source);
    ctx.out.add_to_set("RESLIB4", "hull_plates_spec.png", hull_plates_specular(), source);
    ctx.out.add_to_set("RESLIB4", "hull_plates_glow.png", hull_plates_glow(), source);
    ctx.out.add_to_set("RESLIB4", "planet_surface.png", planet_surface(), source);
    ctx.out.add_to_set("RESLIB4", "TextureDB.ini", texture_list(), source);
    ctx.out.add_to_set("RESLIB2", "hjFlare.png", jump_flare(), source);
    ctx.out.add_to_set("RESLIB4", "engine_glow.png", engine_glow(), source);
    ctx.out.add_to_set("RESLIB4", "deck_plates.png", deck_plates(), source);
}

}  // namespace databuild
