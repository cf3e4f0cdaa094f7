#pragma once
// The demo terrain's pictures, as 0xAARRGGBB pixels, top row first: ground
// layers with their bump maps and detail tables, and the engine's fixed
// textures (detail, water, clouds, gas, grass and trees).
#include <cstdint>
#include <vector>

#include "tools/terraingen/maps.h"
#include "tools/terraingen/noise.h"

namespace terraingen {

struct image {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;

    image() = default;
    image(int w, int h, uint32_t fill = 0) : width(w), height(h), argb(size_t(w) * size_t(h), fill) {}
    uint32_t& at(int x, int y) { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

TERRAINGEN_HOT uint32_t channel(int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }
TERRAINGEN_HOT uint32_t pack(int a, int r, int g, int b) {
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}
TERRAINGEN_HOT int red(uint32_t c) { return int(c >> 16 & 0xFF); }
TERRAINGEN_HOT int green(uint32_t c) { return int(c >> 8 & 0xFF); }
TERRAINGEN_HOT int blue(uint32_t c) { return int(c & 0xFF); }
TERRAINGEN_HOT int alpha(uint32_t c) { return int(c >> 24); }

// a to b by t (0 .. 65536), channel by channel, alpha included.
TERRAINGEN_HOT uint32_t mix(uint32_t a, uint32_t b, int32_t t) {
    return pack(lerp(alpha(a), alpha(b), t), lerp(red(a), red(b), t), lerp(green(a), green(b), t),
                lerp(blue(a), blue(b), t));
}

// Dark through base to light by t (0 .. 65535).
TERRAINGEN_HOT uint32_t ramp3(uint32_t dark, uint32_t base, uint32_t light, int32_t t) {
    return t < 32768 ? mix(dark, base, t * 2) : mix(base, light, (t - 32768) * 2);
}

// Average of the red, green and blue of a rectangle, as 0x00RRGGBB (the
// terrain's average block colour).
inline uint32_t average_colour(const image& img, int x0, int y0, int w, int h) {
    int64_t r = 0, g = 0, b = 0, n = int64_t(w) * h;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint32_t c = img.at(x, y);
            r += red(c), g += green(c), b += blue(c);
        }
    n = std::max<int64_t>(n, 1);
    return uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
}

// Periodic noise rescaled to 0 .. 65535 over a side x side square.
inline std::vector<int32_t> tile_noise(uint64_t seed, int side, std::vector<int> wavelengths, int roughness = 55) {
    return rescale(fractal_noise(side, side, seed, wavelengths, roughness), 0, 65535);
}

// How a ground layer looks, from data/terrain.txt.
struct layer_style {
    uint32_t base = 0x808080, dark = 0x404040, light = 0xC0C0C0;  // 0x00RRGGBB
    int grain = 8;     // size of the pattern in texels of a 64-texel variant
    int relief = 10;   // the detail table's highest height byte
    int shade = 150;   // the shade table's middle value
};

inline constexpr int layer_side = 256, variant_side = 64;

// A ground layer's texture ("<layer>.dds"): a 4 x 4 atlas of 64 x 64
// variants of its pattern, each repeating across its own edges. Variants
// 0-7 are the common ground, 8-11 carry light patches and 12-15 dark
// specks, as the cell window picks them less often.
inline image layer_texture(uint64_t seed, const layer_style& s) {
    image img(layer_side, layer_side);
    random r(seed);
    const uint32_t dark = s.dark | 0xFF000000u, base = s.base | 0xFF000000u, light = s.light | 0xFF000000u;
    const int g = std::clamp(s.grain, 1, variant_side);
    for (int v = 0; v < 16; ++v) {
        std::vector<int32_t> n = tile_noise(r.next64(), variant_side, {g * 2, g, std::max(g / 2, 1), 2}, 60);
        std::vector<int32_t> patch = tile_noise(r.next64(), variant_side, {32, 16}, 50);
        random specks(r.next64());
        const int x0 = variant_side * (v % 4), y0 = variant_side * (v / 4);
        for (int y = 0; y < variant_side; ++y)
            for (int x = 0; x < variant_side; ++x) {
                size_t i = size_t(y) * variant_side + size_t(x);
                uint32_t c = ramp3(dark, base, light, n[i]);
                if (v >= 8 && v < 12 && patch[i] > 40000) c = mix(c, light, std::min((patch[i] - 40000) * 3, 45000));
                if (v >= 12 && specks.below(23) == 0) c = mix(c, dark, 50000);
                img.at(x0 + x, y0 + y) = c;
            }
    }
    return img;
}

// A DOT3 bump map: the normals of a noise height field in red (x), green
// (y) and blue (z), each 128 + 127 x the component; repeats across its edges.
inline image bump_map(uint64_t seed, int side, int grain, int strength) {
    std::vector<int32_t> h = tile_noise(seed, side, {grain * 2, grain, std::max(grain / 2, 1)}, 60);
    image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            auto at = [&](int a, int b) { return int64_t(h[size_t(wrap(b, side)) * size_t(side) + size_t(wrap(a, side))]); };
            int64_t nx = -(at(x + 1, y) - at(x - 1, y)) * strength / 256;
            int64_t ny = -(at(x, y + 1) - at(x, y - 1)) * strength / 256;
            int64_t nz = fixed_one;
            int64_t len = std::max<int64_t>(int64_t(isqrt(uint64_t(nx * nx + ny * ny + nz * nz))), 1);
            img.at(x, y) = pack(255, int(128 + nx * 127 / len), int(128 + ny * 127 / len), int(128 + nz * 127 / len));
        }
    return img;
}

inline constexpr int detail_table_side = 32;

// A layer's detail heights ("<layer>_ht.raw"): 32 x 32 bytes of noise up to
// `relief`, falling to 2 towards the edges so that neighbouring cells meet.
inline std::vector<uint8_t> detail_heights(uint64_t seed, int relief) {
    std::vector<int32_t> n = tile_noise(seed, detail_table_side, {16, 8, 4}, 60);
    std::vector<uint8_t> out(n.size());
    const int fade = 8;
    for (int y = 0; y < detail_table_side; ++y)
        for (int x = 0; x < detail_table_side; ++x) {
            int edge = std::min({x, y, detail_table_side - 1 - x, detail_table_side - 1 - y});
            int window = std::min(edge, fade);
            size_t i = size_t(y) * detail_table_side + size_t(x);
            int64_t h = int64_t(std::max(relief - 2, 0)) * n[i] / 65535 * window / fade;
            out[i] = uint8_t(std::clamp<int64_t>(2 + h, 0, 255));
        }
    return out;
}

// A layer's shade table ("<layer>_fm.raw"): 32 x 32 bytes around `shade`.
inline std::vector<uint8_t> shade_table(uint64_t seed, int shade) {
    std::vector<int32_t> n = tile_noise(seed, detail_table_side, {16, 8}, 60);
    std::vector<uint8_t> out(n.size());
    for (size_t i = 0; i < n.size(); ++i) out[i] = uint8_t(std::clamp(shade - 40 + n[i] * 80 / 65535, 0, 255));
    return out;
}

// Near-white noise that a texture stage multiplies over the ground ("detail.tga", "mapDet.tga").
inline image detail_texture(uint64_t seed, int side) {
    std::vector<int32_t> n = tile_noise(seed, side, {side / 4, side / 8, 4, 2}, 65);
    image img(side, side);
    for (size_t i = 0; i < n.size(); ++i) {
        int v = 190 + n[i] * 65 / 65535;
        img.argb[i] = pack(255, v, v, v);
    }
    return img;
}

// A plain picture of one colour (the tile-map texture before the engine draws into it).
inline image plain(int side, uint32_t argb) { return image(side, side, argb); }

// Soft noise between two colours, alpha included ("water1r.tga", the water maps, the gas layers).
inline image cloudy(uint64_t seed, int side, uint32_t from, uint32_t to, std::vector<int> wavelengths) {
    std::vector<int32_t> n = tile_noise(seed, side, std::move(wavelengths), 60);
    image img(side, side);
    for (size_t i = 0; i < n.size(); ++i) img.argb[i] = mix(from, to, n[i]);
    return img;
}

// Caustics: bright threads where two noise fields cross their middle ("waterrefract.tga").
inline image caustics(uint64_t seed, int side) {
    random r(seed);
    std::vector<int32_t> a = tile_noise(r.next64(), side, {side / 4, side / 8}, 50);
    std::vector<int32_t> b = tile_noise(r.next64(), side, {side / 4, side / 8}, 50);
    image img(side, side);
    for (size_t i = 0; i < a.size(); ++i) {
        int d = std::min(std::abs(a[i] - 32768), std::abs(b[i] - 32768));
        int v = std::max(0, 255 - d / 24);
        img.argb[i] = pack(255, 60 + v * 195 / 255, 90 + v * 165 / 255, 110 + v * 145 / 255);
    }
    return img;
}

// Clouds: white where the noise passes a threshold, the alpha rising with
// it; the colour darkens a little under the thickest parts.
inline image clouds(uint64_t seed, int side, int cover) {
    std::vector<int32_t> n = tile_noise(seed, side, {side / 2, side / 4, side / 8, side / 16, 4}, 55);
    image img(side, side);
    const int threshold = 65535 - cover * 655;
    for (size_t i = 0; i < n.size(); ++i) {
        int a = n[i] <= threshold ? 0 : int(int64_t(n[i] - threshold) * 255 / std::max(65535 - threshold, 1));
        int v = 255 - a / 5;
        img.argb[i] = pack(a, v, v, v + 4);
    }
    return img;
}

// The cloud puffs ("clouds.png"): a 4 x 4 atlas of round soft puffs, each
// a little different; the alpha is the puff.
inline image puffs(uint64_t seed, int side) {
    image img(side, side);
    random r(seed);
    const int cell = side / 4;
    for (int p = 0; p < 16; ++p) {
        std::vector<int32_t> n = tile_noise(r.next64(), cell, {cell / 2, cell / 4, 4}, 60);
        const int x0 = cell * (p % 4), y0 = cell * (p / 4), c2 = cell;  // centre at cell / 2, in halves
        const int radius = cell * (38 + r.range(0, 8)) / 100;           // in texels
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                int du = 2 * x + 1 - c2, dv = 2 * y + 1 - c2;
                int d = int(isqrt(uint64_t(du * du + dv * dv))) / 2;  // texels from the centre
                int edge = radius - d + (n[size_t(y) * size_t(cell) + size_t(x)] - 32768) * radius / 4 / 32768;
                int a = std::clamp(edge * 255 / std::max(radius / 2, 1), 0, 255);
                int v = 235 + std::clamp(-dv * 20 / cell, -20, 20);  // lighter on top
                img.at(x0 + x, y0 + y) = pack(a, v, v, v + 5);
            }
    }
    return img;
}

// Grass and weeds ("grass01.tga"): a 4 x 4 atlas read as the grass pass
// reads it, entry e at column e div 4 and row e mod 4: entries 0-3 (the
// first column) hold tufts of green blades, 12-15 (the last column)
// under-water weeds; the rest is clear. A blade rises from the cell's
// bottom edge.
inline image grass_atlas(uint64_t seed, int side) {
    image img(side, side, 0);
    random r(seed);
    const int cell = side / 4;
    auto tuft = [&](int slot, uint32_t root, uint32_t tip, int blades, int bend) {
        const int x0 = cell * (slot / 4), y0 = cell * (slot % 4);
        for (int b = 0; b < blades; ++b) {
            int base = r.range(cell / 8, cell - cell / 8 - 1), height = r.range(cell / 2, cell - 2);
            int lean = r.range(-bend, bend);
            for (int k = 0; k < height; ++k) {
                int x = base + lean * k * k / std::max(height * height, 1);
                int y = cell - 1 - k;
                if (x < 0 || x >= cell) break;
                img.at(x0 + x, y0 + y) = mix(root, tip, k * fixed_one / height);
            }
        }
    };
    for (int s = 0; s < 4; ++s) tuft(s, 0xFF2E5A1E, 0xFF9CC25A, cell / 2, cell / 4);
    for (int s = 12; s < 16; ++s) tuft(s, 0xFF1E3C2E, 0xFF5C9A6E, cell / 3, cell / 2);
    return img;
}

// The trees ("treeall01.tga"): a 4 x 4 atlas read as the tree pass reads
// it (entry e at column e div 4, row e mod 4), whose entries 0-3 (the first
// column) hold four trees (two conifers, two broadleaves) on a clear
// ground, the trunk at the middle of the cell's bottom edge.
inline image tree_atlas(uint64_t seed, int side) {
    image img(side, side, 0);
    random r(seed);
    const int cell = side / 4;
    for (int t = 0; t < 4; ++t) {
        const int x0 = 0, y0 = cell * t, mid = cell / 2;
        const bool conifer = t < 2;
        const uint32_t leaf_dark = conifer ? 0xFF1C3A22 : 0xFF2E4C1C, leaf_light = conifer ? 0xFF3E6A3A : 0xFF6A9A3A;
        std::vector<int32_t> n = tile_noise(r.next64(), cell, {cell / 4, 4, 2}, 60);
        const int trunk_top = cell - cell / (conifer ? 6 : 3);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                int32_t grain = n[size_t(y) * size_t(cell) + size_t(x)];
                bool crown;
                if (conifer) {  // a cone from the top to just above the ground
                    int half = (y - 1) * (cell / 3) / std::max(trunk_top, 1);
                    crown = y >= 1 && y < trunk_top && std::abs(x - mid) <= half + (grain - 32768) * 2 / 32768;
                } else {  // a round crown over the upper two thirds
                    int cy = cell / 3, rad = cell / 3 + (t == 3 ? 2 : 0);
                    int du = x - mid, dv = y - cy;
                    crown = du * du + dv * dv <= rad * rad + (grain - 32768) * rad / 16384;
                }
                bool trunk = std::abs(x - mid) <= std::max(cell / 32, 1) && y >= trunk_top - 2;
                if (crown)
                    img.at(x0 + x, y0 + y) = mix(leaf_dark, leaf_light, grain);
                else if (trunk)
                    img.at(x0 + x, y0 + y) = 0xFF4A3422;
            }
    }
    return img;
}

// A transition-mask texture: white, its alpha the mask atlas (`mask1.tga`),
// scaled up to `side`.
inline image mask_texture(const std::vector<uint8_t>& atlas, int side, uint32_t colour = 0xFFFFFF) {
    image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int a = atlas[size_t(y * mask_atlas_px / side) * mask_atlas_px + size_t(x * mask_atlas_px / side)];
            img.at(x, y) = uint32_t(a) << 24 | (colour & 0xFFFFFF);
        }
    return img;
}

}  // namespace terraingen
