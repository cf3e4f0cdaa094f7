#pragma once
// A demo planet as a whole: its sky table, its star catalogue, the climate
// bands by latitude and its picture from space.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/terraingen/images.h"
#include "tools/terraingen/noise.h"

namespace terraingen {

// The sky colours of one time of day: the fog (and clear) colour and the
// sky's, 0x00RRGGBB.
struct sky_colours {
    uint32_t fog = 0, sky = 0;
};

struct sky_keys {
    sky_colours night, dawn, day, dusk;
};

inline constexpr int sky_rows = 512;

// The minute of the day (0..1439) of sky-table row r: row 128 is midnight,
// and each row is 2.8125 minutes (45/16) later.
inline int sky_row_minute(int row) { return wrap(int64_t(row - 128) * 45 / 16, 1440); }

// The sky table ("<fogtable>.raw"): 512 rows of two pixels (fog, sky) of
// four bytes (red, green, blue, 0). Night until 04:30, dawn at 06:00, day
// from 08:00 to 16:00, dusk at 18:00, night from 19:30; colours blend in
// between.
inline std::vector<uint8_t> sky_table(const sky_keys& k) {
    struct key {
        int minute;
        sky_colours c;
    };
    const key keys[] = {{0, k.night},    {270, k.night}, {360, k.dawn},  {480, k.day},
                        {960, k.day},    {1080, k.dusk}, {1170, k.night}, {1440, k.night}};
    std::vector<uint8_t> out;
    out.reserve(sky_rows * 8);
    for (int row = 0; row < sky_rows; ++row) {
        int m = sky_row_minute(row);
        size_t i = 0;
        while (keys[i + 1].minute <= m) ++i;
        int32_t t = int32_t(int64_t(m - keys[i].minute) * fixed_one / (keys[i + 1].minute - keys[i].minute));
        for (bool sky : {false, true}) {
            uint32_t a = sky ? keys[i].c.sky : keys[i].c.fog, b = sky ? keys[i + 1].c.sky : keys[i + 1].c.fog;
            uint32_t c = mix(a | 0xFF000000u, b | 0xFF000000u, t);
            out.insert(out.end(), {uint8_t(red(c)), uint8_t(green(c)), uint8_t(blue(c)), 0});
        }
    }
    return out;
}

// A star catalogue ("yale65.txt"): `count` lines "RA DEC MAG" of made-up
// stars spread evenly over the sphere: right ascension as hhmmss.s,
// declination as ±ddmmss.s, visual magnitude from -1.4 to 6.5, the faint
// ones commoner. CR LF lines.
inline std::string star_catalogue(uint64_t seed, int count) {
    random r(seed);
    std::string out;
    auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    for (int i = 0; i < count; ++i) {
        // Declination in tenths of an arc second; kept with the chance of its
        // circle's length, cos(dec) from its series (radians in fixed point).
        int dec10;
        for (;;) {
            dec10 = r.range(-90 * 36000, 90 * 36000);
            int64_t a = int64_t(dec10) * 355 * fixed_one / (113 * 180 * 36000);  // radians, 16.16
            int64_t a2 = a * a >> 16;
            int64_t c = fixed_one - a2 / 2 + (a2 * a2 >> 16) / 24 - ((a2 * a2 >> 16) * a2 >> 16) / 720;
            if (int64_t(r.below(fixed_one)) < std::max<int64_t>(c, 0)) break;
        }
        int ra10 = r.range(0, 24 * 36000 - 1);  // tenths of a second of time
        int ra_h = ra10 / 36000, ra_m = ra10 / 600 % 60, ra_s = ra10 % 600;
        int d = std::abs(dec10), dec_d = d / 36000, dec_m = d / 600 % 60, dec_s = d % 600;
        // Magnitude in tenths: more stars at each fainter step.
        int u = int(r.below(1000)), mag10 = 65 - int(isqrt(uint64_t(u) * 79 * 79 / 1000));
        std::string mag = (mag10 < 0 ? "-" : "") + std::to_string(std::abs(mag10) / 10) + "." +
                          std::to_string(std::abs(mag10) % 10);
        out += std::to_string(ra_h) + two(ra_m) + two(ra_s / 10) + "." + std::to_string(ra_s % 10) + " " +
               (dec10 < 0 ? "-" : "") + std::to_string(dec_d) + two(dec_m) + two(dec_s / 10) + "." +
               std::to_string(dec_s % 10) + " " + mag + "\r\n";
    }
    return out;
}

// A climate as the planet type gives it; scale in percent.
struct climate {
    int low = 0, high = 255;  // latitude range
    int scale = 100;          // height scale, percent
    int water = 0;            // water offset
    uint32_t tint = 0xFFFFFF;
    std::vector<int> texhgt;  // the ground layers' height steps
};

// The climate values of one latitude band.
struct band {
    int scale = 100, water = 0;
    uint32_t tint = 0xFFFFFF;
    std::vector<int> texhgt;
};

// The 256 latitude bands: a latitude inside a climate's range takes that
// climate; one in the gap between two blends them by distance; one before
// the first or after the last climate takes that one.
inline std::vector<band> climate_bands(const std::vector<climate>& climates) {
    std::vector<band> bands(256);
    if (climates.empty()) return bands;
    auto of = [](const climate& c) { return band{c.scale, c.water, c.tint, c.texhgt}; };
    for (int lat = 0; lat < 256; ++lat) {
        size_t j = 0;
        while (j < climates.size() && climates[j].high < lat) ++j;
        if (j == climates.size()) {
            bands[size_t(lat)] = of(climates.back());
        } else if (lat >= climates[j].low || j == 0) {
            bands[size_t(lat)] = of(climates[j]);
        } else {  // in the gap after climate j - 1
            const climate &a = climates[j - 1], &b = climates[j];
            int32_t t = int32_t(int64_t(b.low - lat) * fixed_one / std::max(b.low - a.high, 1));  // share of a
            band m = of(a);
            m.scale = lerp(b.scale, a.scale, t);
            m.water = lerp(b.water, a.water, t);
            m.tint = mix(b.tint, a.tint, t) & 0xFFFFFF;
            for (size_t s = 0; s < m.texhgt.size() && s < b.texhgt.size(); ++s)
                m.texhgt[s] = lerp(b.texhgt[s], a.texhgt[s], t);
            bands[size_t(lat)] = m;
        }
    }
    return bands;
}

// The latitude band of map row z of a planet `rows` rows high: 0 at both
// edges, 255 in the middle.
inline int latitude(int64_t z, int64_t rows) {
    int v = int(z * 510 / std::max<int64_t>(rows, 1));
    if (v >= 255) v = 510 - v;
    return std::clamp(v < 0 ? -v : v, 0, 255);
}

// The ground layer of a height above sea (the climate's height steps: the
// last step below it wins, 2 when none is).
inline int ground_layer(int height, const std::vector<int>& steps) {
    if (height < 0) return 0;
    int layer = 2;
    for (size_t j = 0; j < steps.size(); ++j)
        if (steps[j] < height) layer = int(j);
    return layer;
}

struct planet_picture_params {
    const std::vector<uint8_t>* tile_map = nullptr;  // side x side
    int tile_side = 1024;
    const std::vector<uint8_t>* global_map = nullptr;  // 512 x 256 around `global_base`, or null
    int global_base = 112;
    int planet_cells = 1024;  // the planet's side in cells (its size x 256)
    int water_level = 96;
    std::vector<band> bands;
    std::vector<uint32_t> layer_colours;  // average colour of each climate layer, by layer number
    uint32_t shallow = 0x2A5A96, deep = 0x10306A;
    int width = 1024, height = 512;
};

// Whether a sample of the planet lies under its sea: the tile map below the
// water level, or the height the climate gives it below 0.
inline bool planet_sea(int map_byte, int water_level, int global_sample, int global_base, const band& b) {
    int h = (map_byte - water_level - b.water - global_base + global_sample) * b.scale / 100;
    return map_byte < water_level || h < 0;
}

// The planet seen from space ("<region>.tga"): u round the planet, v from
// one map edge in z to the other; each pixel the colour its cell's ground
// layer takes in its latitude band (the layer's average colour, tinted by
// the band), the sea darker with depth.
inline image planet_picture(const planet_picture_params& p) {
    image img(p.width, p.height);
    const int side = p.tile_side;
    for (int py = 0; py < p.height; ++py) {
        int64_t z = int64_t(py) * p.planet_cells / p.height;
        const band& b = p.bands[size_t(latitude(z, p.planet_cells))];
        for (int px = 0; px < p.width; ++px) {
            int64_t x = int64_t(px) * p.planet_cells / p.width;
            int t = (*p.tile_map)[size_t(wrap(z, side)) * size_t(side) + size_t(wrap(x, side))];
            int g = p.global_base;
            if (p.global_map) g = (*p.global_map)[size_t(z * 256 / p.planet_cells) * 512 + size_t(x * 512 / p.planet_cells)];
            uint32_t c;
            if (planet_sea(t, p.water_level, g, p.global_base, b)) {
                c = mix(p.shallow | 0xFF000000u, p.deep | 0xFF000000u,
                        std::clamp((p.water_level - t) * fixed_one / 40, 0, fixed_one));
            } else {
                int h = (t - p.water_level - b.water - p.global_base + g) * b.scale / 100;
                int layer = ground_layer(h, b.texhgt);
                uint32_t k = size_t(layer) < p.layer_colours.size() ? p.layer_colours[size_t(layer)] : 0x808080;
                c = pack(255, red(k) * red(b.tint) / 255, green(k) * green(b.tint) / 255,
                         blue(k) * blue(b.tint) / 255);
            }
            img.at(px, py) = c;
        }
    }
    return img;
}

}  // namespace terraingen
