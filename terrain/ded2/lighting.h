#pragma once
// Day, night, climate and weather on a planet surface: the local time of
// day across the planet's time zones, the climate of the camera's latitude,
// the weather level over the type's weather table, and from them the day
// darkness, the sky colour and the per-latitude climate bands of the
// window build.
#include <cstdint>

struct ded2TreeSet;
struct ded2FlockSet;

inline constexpr int32_t ded2LatitudeBands = 256;
// Darkness every 180 minutes of a 1,440-minute day from midnight; 255 darkest.
inline constexpr int32_t ded2DarknessTable[9] = {255, 200, 80, 60, 40, 60, 80, 200, 255};

struct ded2LightState {
    int32_t localTime = 0;       // time of day at the camera, 0 .. dayLength - 1
    int32_t lastLocalTime = 0;
    int32_t latitude = 0;        // 0 at the map's edges in z, 255 in its middle
    int32_t lastLatitude = 0, lastDarkness = 0;
    int32_t frameCounter = 0;    // calls since the last update
    int32_t weatherLevel = -1;   // 0..255; -1 before the first call
    uint8_t snow = 0, rain = 0;
    uint8_t cloudLevel = 0;
    uint8_t skyDim = 0;
    uint8_t weatherLight[3] = {};  // r, g, b added to terrain colours
    uint32_t skyColour = 0;        // ARGB, as given to the sky dome
    char climate[32] = {};
    char nextClimate[32] = {};     // in a gap between climates, the next one
    int32_t climatePercent = 0;    // share of `climate` (100 inside it)
    float climateScale = 0, climateBase = 0, climateWater = 0;
    uint8_t weatherLow = 0, weatherHigh = 0;
    ded2TreeSet* treeSets = nullptr;
    ded2FlockSet* flockSets = nullptr;
    uint8_t texHeights[16] = {};
    int32_t texHeightCount = 0;
    float bandScale[ded2LatitudeBands] = {}, bandBase[ded2LatitudeBands] = {}, bandWater[ded2LatitudeBands] = {};
    uint8_t bandWeather[ded2LatitudeBands][2] = {};
    int32_t bandTexHeights[ded2LatitudeBands][16] = {};
    int32_t bandTexHeightCount = 0;  // that of the last band written
};
extern ded2LightState ded2Light;

// The time of day in planet minutes; a value past the day (or below 0) is
// brought back by one day. A change makes the next light update run.
void ded2SetTimeOfDay(int32_t minutes);
int32_t ded2GetTimeOfDay();
// The time of day from minutes of a 1,440-minute day.
void ded2SetTimeOfDayScaled(int32_t minutes1440);
// The weather level 0..255 and the values interpolated at it over the
// weather table: a level outside the table takes its first or last record,
// an empty table gives zero values. The same level again changes nothing.
void ded2SetWeather(int32_t level);
// The weather setter as the world scene names it.
void ded2SetSkyLight(int32_t level);
// The per-latitude climate values of the current type; a latitude before
// the first climate or after the last takes that climate.
void ded2BuildClimateBands();
// The current climate's values at the camera's latitude.
void ded2SelectClimate();
// The periodic light update: every 60th call, or at once after a change.
void ded2UpdateLighting();
