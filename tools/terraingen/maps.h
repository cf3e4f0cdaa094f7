#pragma once
// The raw maps of a demo planet: the tile map, the planet-wide height map,
// the gas map, the crater profile and the transition masks.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/terraingen/noise.h"

namespace terraingen {

// A spot levelled for a site: flat at `level` within `inner` samples of
// (x, z), blended back into the map out to `outer` samples. Distances wrap
// across the map's edges.
struct flat_spot {
    int x = 0, z = 0;
    int inner = 6, outer = 16;
    int level = 0;
};

// Levels every spot into a width x height byte map.
inline void level_spots(std::vector<uint8_t>& map, int width, int height, const std::vector<flat_spot>& spots) {
    for (const flat_spot& s : spots) {
        int outer = std::max(s.outer, s.inner + 1);
        for (int dz = -outer; dz <= outer; ++dz)
            for (int dx = -outer; dx <= outer; ++dx) {
                // Distance in sixteenths of a sample.
                int64_t d = int64_t(isqrt(uint64_t(dx * dx + dz * dz) * 256));
                if (d > outer * 16) continue;
                size_t i = size_t(wrap(s.z + dz, height)) * size_t(width) + size_t(wrap(s.x + dx, width));
                if (d <= s.inner * 16) {
                    map[i] = uint8_t(s.level);
                    continue;
                }
                // 0 at the inner edge, 65536 at the outer.
                int32_t t = smooth(int32_t((d - s.inner * 16) * fixed_one / ((outer - s.inner) * 16)));
                map[i] = uint8_t(lerp(s.level, map[i], t));
            }
    }
}

struct tile_map_params {
    uint64_t seed = 1;
    int side = 1024;           // samples a side; the map repeats across its edges
    int water_level = 96;      // a sample below it is sea
    int sea_percent = 33;      // share of the samples below water_level
    int floor = 40, top = 235; // the deepest and highest byte
    std::vector<int> wavelengths = {256, 128, 64, 32, 16, 8};
    int roughness = 55;        // percent of each octave's weight in the next
    std::vector<flat_spot> spots;
};

// The planet's tile map ("<map>.pte"): side x side bytes, row-major, z rows
// of x columns. Fractal noise, rescaled so that `sea_percent` of it lies
// below the water level, then levelled at the spots.
inline std::vector<uint8_t> tile_map(const tile_map_params& p) {
    const int side = std::max(p.side, 1);
    std::vector<int64_t> raw = fractal_noise(side, side, p.seed, p.wavelengths, p.roughness);
    const size_t n = raw.size();
    std::vector<int64_t> sorted = raw;
    // The first sample that stays above water: a unique value, whatever the sort.
    size_t k = std::min(n - 1, n * size_t(std::clamp(p.sea_percent, 0, 100)) / 100);
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(k), sorted.end());
    const int64_t shore = sorted[k];
    auto [mn, mx] = std::minmax_element(raw.begin(), raw.end());
    const int water = std::clamp(p.water_level, 1, 255);
    const int floor = std::clamp(p.floor, 0, water - 1), top = std::clamp(p.top, water, 255);
    std::vector<uint8_t> map(n);
    for (size_t i = 0; i < n; ++i) {
        int64_t v = raw[i];
        int b;
        if (v >= shore)
            b = water + int((v - shore) * (top - water) / std::max<int64_t>(*mx - shore, 1));
        else  // strictly below the shore: at most water - 1
            b = water - 1 - int((shore - 1 - v) * (water - 1 - floor) / std::max<int64_t>(shore - 1 - *mn, 1));
        map[i] = uint8_t(std::clamp(b, 0, 255));
    }
    level_spots(map, side, side, p.spots);
    return map;
}

struct global_map_params {
    uint64_t seed = 1;
    int width = 512, height = 256;
    int base = 112;      // the neutral value: the window build adds (sample - base)
    int amplitude = 10;  // the largest step away from it
    std::vector<int> wavelengths = {128, 64, 32};
    int roughness = 50;
    std::vector<flat_spot> spots;  // levelled to `base`
};

// The planet-wide height map ("<map>.ghm"): width x height bytes around the
// base, repeating across its edges.
inline std::vector<uint8_t> global_map(global_map_params p) {
    std::vector<int32_t> v = rescale(fractal_noise(p.width, p.height, p.seed, p.wavelengths, p.roughness),
                                     p.base - p.amplitude, p.base + p.amplitude);
    std::vector<uint8_t> map(v.size());
    for (size_t i = 0; i < v.size(); ++i) map[i] = uint8_t(std::clamp(v[i], 0, 255));
    for (flat_spot& s : p.spots) s.level = p.base;
    level_spots(map, p.width, p.height, p.spots);
    return map;
}

// The gas map ("gasmap.ref"): `side` rows of 2 x side grey bytes, two side x
// side maps beside each other. Each is a set of bands across its rows,
// bent by noise; both repeat across their edges.
inline std::vector<uint8_t> gas_map(uint64_t seed, int side = 256) {
    side = std::max(side, 8);
    std::vector<uint8_t> out(size_t(side) * size_t(side) * 2);
    random r(seed);
    for (int half = 0; half < 2; ++half) {
        std::vector<int32_t> bend = rescale(fractal_noise(side, side, r.next64(), {side / 2, side / 4}, 60), 0, side / 4);
        std::vector<int32_t> grain = rescale(fractal_noise(side, side, r.next64(), {side / 8, side / 16}, 60), -24, 24);
        const int bands = half == 0 ? 7 : 4;  // across the map: the period divides the side
        const int period = std::max(side / bands, 2);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                size_t i = size_t(y) * size_t(side) + size_t(x);
                int phase = wrap(y + bend[i], side) % period;
                // A triangle wave over the band, 0 .. 255.
                int tri = 255 - std::abs(phase * 510 / period - 255);
                int g = 40 + tri * 170 / 255 + grain[i];
                out[size_t(y) * size_t(side) * 2 + size_t(half * side + x)] = uint8_t(std::clamp(g, 0, 255));
            }
    }
    return out;
}

// A crater profile ("<crater>.pcr"): 128 rows of 256 bytes. Bytes 0..127 of
// a row are the height offset + 128 at profile column c, row r (a bowl
// sunk at the centre and a raised rim, flat from the rim's foot on); bytes
// 128..255 the surface class: 3 in the middle, 2 around it, 1 on the rim,
// 0 outside.
inline std::vector<uint8_t> crater_profile() {
    std::vector<uint8_t> out(128 * 256);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) {
            // Distance from the centre in 1/1024 of the radius (64 columns).
            int d = int(isqrt(uint64_t((c - 64) * (c - 64) + (r - 64) * (r - 64)) * 1024 * 1024 / (64 * 64)));
            int h;                                    // -128 .. 127
            if (d < 760)                              // the bowl: -90 at the centre up to the rim's top
                h = -90 + int(int64_t(d) * d * 150 / (760 * 760));
            else if (d < 1024)                        // the rim falls to the plain
                h = 60 - (d - 760) * 60 / 264;
            else
                h = 0;
            int cls = d < 360 ? 3 : d < 640 ? 2 : d < 1000 ? 1 : 0;
            out[size_t(r) * 256 + size_t(c)] = uint8_t(h + 128);
            out[size_t(r) * 256 + 128 + size_t(c)] = uint8_t(cls);
        }
    return out;
}

// The transition masks: 16 masks of 32 x 32 weights in a 4 x 4 atlas
// (128 x 128 bytes, mask m at columns 32 (m mod 4), rows 32 (m div 4)).
// Seen in a cell at orientation 0, column x runs with the cell's x and row
// y against its z, so row 0 is the edge towards the neighbour at dz = +1.
//
// Each mask is a set of a cell's eight neighbour positions: the weight is
// full along each edge it holds and at each corner, and falls to 0 within
// half a cell, so a mask is 0 across from what it holds. Masks 0, 2 and 6
// are used by no transition and stay empty.
enum mask_side : uint8_t {
    edge_top = 1,       // (0, +1)
    edge_bottom = 2,    // (0, -1)
    edge_left = 4,      // (-1, 0)
    edge_right = 8,     // (+1, 0)
    corner_tl = 16,     // (-1, +1)
    corner_tr = 32,     // (+1, +1)
    corner_bl = 64,     // (-1, -1)
    corner_br = 128,    // (+1, -1)
};

inline constexpr std::array<uint8_t, 16> mask_shapes = {
    0,                                                   // 0
    edge_top,                                            // 1
    0,                                                   // 2
    edge_left | edge_top,                                // 3
    corner_bl | corner_br,                               // 4
    corner_bl,                                           // 5
    0,                                                   // 6
    corner_bl | corner_br | corner_tl,                   // 7
    corner_bl | corner_br | corner_tl | corner_tr,       // 8
    edge_bottom | corner_tl,                             // 9
    edge_bottom | corner_tr,                             // 10
    edge_bottom | corner_tl | corner_tr,                 // 11
    edge_bottom | edge_left | corner_tr,                 // 12
    edge_top | edge_bottom,                              // 13
    edge_right | edge_bottom | edge_top,                 // 14
    edge_top | edge_bottom | edge_left | edge_right,     // 15
};

// The weight (0..255) of a mask shape at cell (x, y) of a mask `side` wide;
// `reach` is how far the weight reaches, in percent of the side.
inline int mask_weight(uint8_t shape, int x, int y, int side, int reach) {
    // Positions and distances in 1/(2 side) of the cell.
    const int s2 = 2 * side, u = 2 * x + 1, v = 2 * y + 1;
    const int edge_reach = std::max(s2 * reach / 100, 1), corner_reach = edge_reach * 9 / 10;
    int best = 0;
    auto feature = [&](int distance, int limit) {
        if (distance >= limit) return;
        best = std::max(best, int(smooth(int32_t(int64_t(limit - distance) * fixed_one / limit)) * 255 / fixed_one));
    };
    if (shape & edge_top) feature(v, edge_reach);
    if (shape & edge_bottom) feature(s2 - v, edge_reach);
    if (shape & edge_left) feature(u, edge_reach);
    if (shape & edge_right) feature(s2 - u, edge_reach);
    auto corner = [&](int cu, int cv) {
        int du = u - cu, dv = v - cv;
        feature(int(isqrt(uint64_t(du * du + dv * dv))), corner_reach);
    };
    if (shape & corner_tl) corner(0, 0);
    if (shape & corner_tr) corner(s2, 0);
    if (shape & corner_bl) corner(0, s2);
    if (shape & corner_br) corner(s2, s2);
    return best;
}

inline constexpr int mask_side_px = 32, mask_atlas_px = 128;

// The atlas of 16 masks; `reach` as mask_weight's (50: the soft ground
// transitions; less for the sharper coast).
inline std::vector<uint8_t> mask_atlas(int reach = 50) {
    std::vector<uint8_t> out(size_t(mask_atlas_px) * mask_atlas_px, 0);
    for (int m = 0; m < 16; ++m)
        for (int y = 0; y < mask_side_px; ++y)
            for (int x = 0; x < mask_side_px; ++x)
                out[size_t(32 * (m / 4) + y) * mask_atlas_px + size_t(32 * (m % 4) + x)] =
                    uint8_t(mask_weight(mask_shapes[size_t(m)], x, y, mask_side_px, reach));
    return out;
}

// A mask's weight at cell position (x, y) of a cell (x with the cell's x,
// y against its z; both 0..31, clamped) seen at orientation `rotation`
// (0..3): the rotated lookup of the near terrain, on 31 - x, 31 - y.
inline int mask_lookup(const std::vector<uint8_t>& atlas, int mask, int rotation, int x, int y) {
    x = std::clamp(x, 0, 31);
    y = std::clamp(y, 0, 31);
    int col, row;
    switch (rotation & 3) {
        case 0: col = x, row = y; break;
        case 1: col = y, row = 31 - x; break;
        case 2: col = 31 - x, row = 31 - y; break;
        default: col = 31 - y, row = x; break;
    }
    mask &= 15;
    return atlas[size_t(32 * (mask / 4) + row) * mask_atlas_px + size_t(32 * (mask % 4) + col)];
}

// One row of a transition rule, as the atlas check sees it: the neighbour
// positions a cell must have (bit 3 (dz + 1) + (dx + 1) of its 3 x 3
// neighbourhood), the mask that blends them and its orientation.
struct transition_row {
    uint16_t positions = 0;
    uint8_t mask = 0, orientation = 0;
};

// One disagreement of a mask with its row: the row (0-based) and what is wrong.
struct mask_fault {
    size_t row = 0;
    std::string text;
};

// Each row seen through its mask and orientation: full weight at every
// neighbour the row holds, none across from one unless what lies there is
// held too (an edge held covers its two corners). Rows of a mask past 15
// (two opposite corners, made of the corner mask) are not checked here.
inline std::vector<mask_fault> mask_atlas_faults(const std::vector<uint8_t>& atlas, std::span<const transition_row> rows) {
    std::vector<mask_fault> faults;
    for (size_t r = 0; r < rows.size(); ++r) {
        const transition_row& row = rows[r];
        if (row.mask > 15) continue;
        auto held = [&](int dx, int dz) { return (row.positions & (1u << (3 * (dz + 1) + (dx + 1)))) != 0; };
        auto covered = [&](int dx, int dz) { return held(dx, dz) || (dx != 0 && dz != 0 && (held(dx, 0) || held(0, dz))); };
        auto weight = [&](int dx, int dz) {
            // The cell's point towards the neighbour: x with dx, y against dz.
            auto at = [](int d, bool against) { return d == 0 ? 15 : ((d > 0) != against ? 31 : 0); };
            return mask_lookup(atlas, row.mask, row.orientation, at(dx, false), at(dz, true));
        };
        auto neighbour = [](int dx, int dz) { return "(" + std::to_string(dx) + ", " + std::to_string(dz) + ")"; };
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dz == 0) || !held(dx, dz)) continue;
                if (weight(dx, dz) < 192)
                    faults.push_back({r, "weighs " + std::to_string(weight(dx, dz)) + " towards the neighbour " +
                                             neighbour(dx, dz) + " it holds"});
                if (!covered(-dx, -dz) && weight(-dx, -dz) != 0)
                    faults.push_back({r, "weighs " + std::to_string(weight(-dx, -dz)) + " across from the neighbour " +
                                             neighbour(dx, dz)});
            }
    }
    return faults;
}

}  // namespace terraingen
