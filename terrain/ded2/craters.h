#pragma once
// A crater of a planet's surface: a dent of the crater profile, kept in its
// planet's list (appended, never removed while the program runs).
#include <cstdint>

struct ded2Crater {
    int32_t index = 0;         // 0 for the planet's first crater
    int32_t cellX = 0, cellZ = 0;  // global cell of the centre
    double x = 0, z = 0;       // centre in world units
    int32_t radius = 0;        // in cells; also the depth scale
    int32_t strength = 100;
    float left = 0, near = 0, right = 0, far = 0;  // bounds around the camera's cell
    ded2Crater* next = nullptr;
};
