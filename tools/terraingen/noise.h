#pragma once
// The demo terrain's own random numbers and noise: a seeded generator and
// periodic value noise in fixed point. Nothing here calls the C library's
// maths or its rand, so one seed gives the same bytes on every machine.
//
// A small header-only library: the data builder, its tests, benchmarks and
// fuzz seeds include it and need nothing linked.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace terraingen {

// The few helpers that every sample calls are inlined in every build: the
// builder runs them millions of times, also unoptimised under the sanitizers.
#define TERRAINGEN_HOT [[gnu::always_inline]] inline


// splitmix64: a tiny generator with a good spread, fully defined by its seed.
class random {
public:
    explicit random(uint64_t seed) : state_(seed) {}
    uint64_t next64() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t next() { return uint32_t(next64() >> 32); }
    // 0 .. n - 1 (n above 0).
    uint32_t below(uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); }
    // lo .. hi, both included.
    int range(int lo, int hi) { return lo + int(below(uint32_t(hi - lo + 1))); }

private:
    uint64_t state_;
};

// A well-mixed 32-bit value of a seed and two lattice coordinates.
inline uint32_t hash3(uint32_t seed, uint32_t x, uint32_t y) {
    uint64_t h = (uint64_t(seed) << 32 | x) * 0x9E3779B97F4A7C15ull ^ (uint64_t(y) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return uint32_t(h);
}

// Fixed point with 16 fraction bits.
inline constexpr int32_t fixed_one = 65536;

// 3t² - 2t³ for t in 0 .. 65536.
TERRAINGEN_HOT int32_t smooth(int32_t t) {
    int64_t t2 = int64_t(t) * t >> 16;
    return int32_t(t2 * (3 * int64_t(fixed_one) - 2 * int64_t(t)) >> 16);
}

TERRAINGEN_HOT int32_t lerp(int32_t a, int32_t b, int32_t t) { return a + int32_t(int64_t(b - a) * t >> 16); }

// floor(sqrt(v)).
inline uint64_t isqrt(uint64_t v) {
    uint64_t r = 0, bit = uint64_t(1) << 62;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

// `v` brought into 0 .. n - 1 (n above 0), for any v.
TERRAINGEN_HOT int wrap(int64_t v, int n) { return int(((v % n) + n) % n); }

// The distance between two positions on a ring of n.
inline int ring_distance(int a, int b, int n) {
    int d = wrap(int64_t(a) - b, n);
    return std::min(d, n - d);
}

// Adds weight x (value noise 0 .. 65535) to a width x height grid, row by
// row. The noise has cells_x x cells_y lattice cells across the grid and
// repeats across its edges, so the grid tiles. Any size and cell counts
// from 1 work.
inline void add_noise(std::vector<int64_t>& grid, int width, int height, uint32_t seed, int cells_x, int cells_y,
                      int64_t weight) {
    cells_x = std::max(cells_x, 1);
    cells_y = std::max(cells_y, 1);
    std::vector<int32_t> lattice(size_t(cells_x) * size_t(cells_y));
    for (int y = 0; y < cells_y; ++y)
        for (int x = 0; x < cells_x; ++x)
            lattice[size_t(y) * size_t(cells_x) + size_t(x)] = int32_t(hash3(seed, uint32_t(x), uint32_t(y)) >> 16);
    // Per column: its lattice cell and smoothed fraction.
    std::vector<int> cell_column(size_t(width), 0);
    std::vector<int32_t> frac_column(size_t(width), 0);
    int* cell_x = cell_column.data();
    int32_t* frac_x = frac_column.data();
    for (int x = 0; x < width; ++x) {
        int64_t f = int64_t(x) * cells_x * fixed_one / width;
        cell_x[x] = int(f >> 16);
        frac_x[x] = smooth(int32_t(f & 0xFFFF));
    }
    for (int y = 0; y < height; ++y) {
        int64_t f = int64_t(y) * cells_y * fixed_one / height;
        int cy0 = int(f >> 16), cy1 = (cy0 + 1) % cells_y;
        int32_t fy = smooth(int32_t(f & 0xFFFF));
        const int32_t* row0 = &lattice[size_t(cy0) * size_t(cells_x)];
        const int32_t* row1 = &lattice[size_t(cy1) * size_t(cells_x)];
        int64_t* out = &grid[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x) {
            int cx0 = cell_x[x], cx1 = cx0 + 1 == cells_x ? 0 : cx0 + 1;
            int32_t top = lerp(row0[cx0], row0[cx1], frac_x[x]);
            int32_t bottom = lerp(row1[cx0], row1[cx1], frac_x[x]);
            out[x] += weight * lerp(top, bottom, fy);
        }
    }
}

// Fractal noise: one octave per wavelength (in samples), each weighted by
// `roughness` percent of the one before. The sum, one value per sample.
inline std::vector<int64_t> fractal_noise(int width, int height, uint64_t seed, const std::vector<int>& wavelengths,
                                          int roughness) {
    std::vector<int64_t> grid(size_t(width) * size_t(height), 0);
    random r(seed);
    int64_t weight = 1000;
    for (int wavelength : wavelengths) {
        int w = std::max(wavelength, 1);
        add_noise(grid, width, height, r.next(), std::max(width / w, 1), std::max(height / w, 1), weight);
        weight = std::max<int64_t>(weight * roughness / 100, 1);
    }
    return grid;
}

// Rescales values to lo .. hi (the smallest to lo, the largest to hi).
inline std::vector<int32_t> rescale(const std::vector<int64_t>& values, int32_t lo, int32_t hi) {
    std::vector<int32_t> out(values.size(), lo);
    if (values.empty()) return out;
    auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    int64_t span = std::max<int64_t>(*mx - *mn, 1);
    for (size_t i = 0; i < values.size(); ++i) out[i] = lo + int32_t((values[i] - *mn) * (hi - lo) / span);
    return out;
}

}  // namespace terraingen
