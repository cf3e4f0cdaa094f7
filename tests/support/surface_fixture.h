#pragma once
// A planet surface for the ground, water and placement tests: a terrain map
// 40 km across (off the map beyond |x| or |y| of 20 km) with a flat landing
// pad of height 10 around the origin, rolling hills around it, and a coast
// at x = 6,100 beyond which the ground falls under the sea (z < 0) to a
// seabed of -300. Install it as the terrain's height lookup.
#include <algorithm>
#include <cmath>

#include "world/world.h"

namespace qvtest {

struct test_surface {
    static constexpr double map_half = 20000;
    static constexpr double pad_half = 400;
    static constexpr float pad_height = 10;
    static constexpr double shore_x = 6000;  // the ground starts to fall here
    static constexpr float seabed = -300;

    static float height(double x, double y) {
        const double pad_distance = std::max(std::fabs(x), std::fabs(y));
        // The hills rise from nothing at the pad's edge to full height 400 on.
        const double ramp = std::clamp((pad_distance - pad_half) / 400.0, 0.0, 1.0);
        const double hills = 30.0 * std::pow(std::sin(x / 250.0) * std::sin(y / 250.0), 2) * ramp;
        const double sea = std::max(0.0, x - shore_x) * 0.1;
        return float(std::max(double(seabed), pad_height + hills * (x < shore_x ? 1.0 : 0.0) - sea));
    }
    static bool lookup(const region*, double x, double y, float* h) {
        if (std::fabs(x) > map_half || std::fabs(y) > map_half) return false;
        *h = height(x, y);
        return true;
    }
    static void install() { world_import.planet_surface_height = lookup; }
};

}  // namespace qvtest
