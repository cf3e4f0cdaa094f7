#pragma once
// Craters of a planet's surface: dents of the crater profile, kept in their
// planet's list (appended, never removed while the program runs), the
// table of those near the camera, and the profile files "%s.pcr".
#include <cstddef>
#include <cstdint>
#include <span>

struct ded2Crater {
    int32_t index = 0;         // 0 for the planet's first crater
    int32_t cellX = 0, cellZ = 0;  // global cell of the centre
    double x = 0, z = 0;       // centre in world units
    int32_t radius = 0;        // in cells; also the depth scale
    int32_t strength = 100;
    float left = 0, near = 0, right = 0, far = 0;  // bounds around the camera's cell
    ded2Crater* next = nullptr;
};

// The craters that reach into the 256 x 256-cell window: the first 32 in
// list order (later ones are left out until nearer ones fall away).
inline constexpr int32_t ded2MaxActiveCraters = 32;
extern ded2Crater* ded2ActiveCraters[ded2MaxActiveCraters];
extern int32_t ded2ActiveCraterCount;

// Adds a crater at world (x, z) to the planet named (compared without case;
// an unknown name takes the first planet); nothing without planets.
void ded2AddCrater(const char* planetName, double x, double z, int32_t radius);
// Rebuilds the active table around the camera's global cell.
void ded2CollectCraters();

// Every crater system's profile from the terrain set; a missing file ends
// the program through the box "DED2 Error" (files.h).
void ded2LoadCraterProfiles();
void ded2LoadCraterProfile(const char* name, int32_t index);
// The profile bytes of a ".pcr" file: at most the profile's 32,768 bytes
// (a longer file gives its start), a shorter file leaves the rest as it
// was. Answers the bytes copied.
size_t ded2CopyCraterProfile(std::span<const uint8_t> bytes, uint8_t* profile);
