#include "terrain/ded2/lighting.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "terrain/ded2/camera.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"

ded2LightState ded2Light;

namespace {

// The day's length; a planet never loaded counts as a day of 1,440 minutes
// (the local time divides by it).
int32_t ded2DayLength() { return ded2Engine.dayLength > 0 ? ded2Engine.dayLength : 1440; }

void ded2FoldIntoDay() {
    int32_t& t = ded2Engine.timeOfDay;
    if (t > ded2Engine.dayLength) t -= ded2Engine.dayLength;
    if (t < 0) t += ded2Engine.dayLength;
}

// One weather record's values, or the blend h x lo + (1 - h) x hi.
void ded2ApplyWeather(const ded2WeatherLevel& lo, const ded2WeatherLevel& hi, float h) {
    auto blend = [h](uint8_t a, uint8_t b) { return uint8_t(int32_t(h * float(a) + (1.0f - h) * float(b))); };
    ded2LightState& l = ded2Light;
    l.snow = blend(lo.snow, hi.snow);
    l.rain = blend(lo.rain, hi.rain);
    l.cloudLevel = blend(lo.cloudLevel, hi.cloudLevel);
    l.skyDim = blend(lo.skyDim, hi.skyDim);
    for (int c = 0; c < 3; ++c) l.weatherLight[c] = blend(lo.weatherLight[c], hi.weatherLight[c]);
}

// What a climate gives a latitude: its own values (share 1) or, in the gap
// before the next climate, a blend of the two.
struct ded2ClimateBlend {
    const ded2Climate* a;  // the climate the share belongs to
    const ded2Climate* b;  // the next one (== a when the latitude lies inside a)
    float share;           // of a, 0..1
};

// The first climate whose range holds `latitude`; otherwise the gap it lies
// in (a latitude before the first climate or after the last takes that
// climate whole).
ded2ClimateBlend ded2ClimateAt(const ded2PlanetType& type, int32_t latitude) {
    const int32_t n = std::min(type.climateCount, ded2MaxClimates);
    for (int32_t j = 0; j < n; ++j) {
        const ded2Climate& c = type.climates[j];
        if (c.rangeLow <= latitude && latitude <= c.rangeHigh) return {&c, &c, 1.0f};
    }
    int32_t a = -1;
    for (int32_t j = 0; j < n; ++j)
        if (type.climates[j].rangeHigh < latitude) a = j;
    if (a < 0) return {&type.climates[0], &type.climates[0], 1.0f};
    if (a == n - 1) return {&type.climates[a], &type.climates[a], 1.0f};
    const ded2Climate& ca = type.climates[a];
    const ded2Climate& cb = type.climates[a + 1];
    const int32_t span = int32_t(cb.rangeLow) - int32_t(ca.rangeHigh);
    if (span <= 0) return {&ca, &ca, 1.0f};
    const float e = std::clamp(float(int32_t(cb.rangeLow) - latitude) / float(span), 0.0f, 1.0f);
    return {&ca, &cb, e};
}

float ded2Mix(float e, float a, float b) { return e * a + (1.0f - e) * b; }
int32_t ded2MixWhole(float e, int32_t a, int32_t b) { return int32_t(ded2Mix(e, float(a), float(b))); }

// The latitude band of a position in z folded onto the planet: 0 at both
// edges of the map in z, 255 in its middle.
int32_t ded2LatitudeOf(double wrappedZ) {
    const double extent = ded2Engine.worldExtent > 0 ? double(ded2Engine.worldExtent) : double(ded2TileUnits);
    int32_t v = int32_t(wrappedZ / extent * 510.0);
    if (v > 254) v = 510 - v;
    return std::clamp(v, 0, 255);
}

}  // namespace

void ded2SetTimeOfDay(int32_t minutes) {
    const int32_t old = ded2Engine.timeOfDay;
    ded2Engine.timeOfDay = minutes;
    ded2FoldIntoDay();
    if (ded2Engine.timeOfDay != old) ded2Light.frameCounter = 60;
}

int32_t ded2GetTimeOfDay() { return ded2Engine.timeOfDay; }

void ded2SetTimeOfDayScaled(int32_t minutes1440) {
    ded2Engine.timeOfDay = minutes1440 == 0 ? 0 : int32_t(int64_t(ded2Engine.dayLength) * minutes1440 / 1440);
    ded2FoldIntoDay();
}

void ded2SetWeather(int32_t level) {
    ded2LightState& l = ded2Light;
    if (level == l.weatherLevel) return;
    if (ded2OnGasGiant()) {
        l.snow = l.rain = 0;
        return;
    }
    level = std::clamp(level, 0, 255);
    l.weatherLevel = level;
    const int32_t n = ded2WeatherLevels ? ded2WeatherLevelCount : 0;
    if (n <= 0) {
        const ded2WeatherLevel none{};
        ded2ApplyWeather(none, none, 1.0f);
    } else {
        int32_t lo = 0;
        for (int32_t i = 0; i < n; ++i)
            if (ded2WeatherLevels[i].level < level) lo = i;
        const ded2WeatherLevel& a = ded2WeatherLevels[lo];
        // At or before the first record (also when the next one shares its
        // level) and past the last, that record alone; between two, the
        // blend. `b` lies above `level` otherwise: it is not below it.
        if (level <= a.level || lo == n - 1) {
            ded2ApplyWeather(a, a, 1.0f);
        } else {
            const ded2WeatherLevel& b = ded2WeatherLevels[lo + 1];
            ded2ApplyWeather(a, b, float(b.level - level) / float(b.level - a.level));
        }
    }
    ded2Engine.relight = 1;
}

void ded2SetSkyLight(int32_t level) { ded2SetWeather(level); }

void ded2BuildClimateBands() {
    ded2LightState& l = ded2Light;
    if (!ded2CurrentType || ded2CurrentType->climateCount <= 0) {
        // A type without climates builds on flat bands, never on the bands
        // of the planet loaded before it.
        std::fill(std::begin(l.bandScale), std::end(l.bandScale), 0.0f);
        std::fill(std::begin(l.bandBase), std::end(l.bandBase), 0.0f);
        std::fill(std::begin(l.bandWater), std::end(l.bandWater), 0.0f);
        for (auto& w : l.bandWeather) w[0] = w[1] = 0;
        for (auto& h : l.bandTexHeights) std::fill(std::begin(h), std::end(h), 0);
        l.bandTexHeightCount = 0;
        return;
    }
    const ded2PlanetType& type = *ded2CurrentType;
    for (int32_t i = 0; i < ded2LatitudeBands; ++i) {
        const ded2ClimateBlend m = ded2ClimateAt(type, i);
        // Inside overlapping ranges the later climate wins.
        const ded2Climate* inside = nullptr;
        for (int32_t j = 0; j < std::min(type.climateCount, ded2MaxClimates); ++j)
            if (type.climates[j].rangeLow <= i && i <= type.climates[j].rangeHigh) inside = &type.climates[j];
        const ded2Climate& a = inside ? *inside : *m.a;
        const ded2Climate& b = inside ? *inside : *m.b;
        const float e = inside ? 1.0f : m.share;
        l.bandScale[i] = ded2Mix(e, a.scale, b.scale);
        l.bandBase[i] = ded2Mix(e, a.base, b.base);
        l.bandWater[i] = ded2Mix(e, a.water, b.water);
        for (int k = 0; k < 2; ++k) l.bandWeather[i][k] = uint8_t(ded2MixWhole(e, a.weather[k], b.weather[k]));
        for (int k = 0; k < 16; ++k) l.bandTexHeights[i][k] = uint8_t(ded2MixWhole(e, a.texhgt[k], b.texhgt[k]));
        l.bandTexHeightCount = a.texhgtCount;
    }
}

void ded2SelectClimate() {
    if (!ded2CurrentType || ded2CurrentType->climateCount <= 0) return;
    const ded2ClimateBlend m = ded2ClimateAt(*ded2CurrentType, ded2Light.latitude);
    const ded2Climate& a = *m.a;
    const ded2Climate& b = *m.b;
    const float e = m.share;
    ded2LightState& l = ded2Light;
    std::snprintf(l.climate, sizeof l.climate, "%s", a.name);
    std::snprintf(l.nextClimate, sizeof l.nextClimate, "%s", &a == &b ? "" : b.name);
    l.climatePercent = &a == &b ? 100 : int32_t(e * 100.0f);
    ded2Engine.fogRed = ded2MixWhole(e, a.tint[0], b.tint[0]);
    ded2Engine.fogGreen = ded2MixWhole(e, a.tint[1], b.tint[1]);
    ded2Engine.fogBlue = ded2MixWhole(e, a.tint[2], b.tint[2]);
    l.climateScale = ded2Mix(e, a.scale, b.scale);
    l.climateBase = float(ded2MixWhole(e, a.base, b.base));
    l.climateWater = float(ded2MixWhole(e, a.water, b.water));
    l.weatherLow = uint8_t(ded2MixWhole(e, a.weather[0], b.weather[0]));
    l.weatherHigh = uint8_t(ded2MixWhole(e, a.weather[1], b.weather[1]));
    l.treeSets = a.treeSets;
    l.flockSets = a.flockSets;
    for (int k = 0; k < 16; ++k) l.texHeights[k] = uint8_t(ded2MixWhole(e, a.texhgt[k], b.texhgt[k]));
    l.texHeightCount = a.texhgtCount;
}

void ded2UpdateLighting() {
    ded2EngineState& e = ded2Engine;
    ded2LightState& l = ded2Light;
    l.frameCounter += 1;
    if (l.frameCounter <= 59 && !e.rebuildAll && !e.relight) return;
    l.frameCounter = 0;

    // The wrapped position: the camera may stand at any world coordinate.
    l.latitude = ded2LatitudeOf(ded2CameraWrappedZ());
    const int32_t day = ded2DayLength();
    if (e.timeOfDay >= day) e.timeOfDay -= day;
    if (e.timeOfDay < 0) e.timeOfDay += day;
    const double extent = e.worldExtent > 0 ? double(e.worldExtent) : double(ded2TileUnits);
    const int32_t zone = int32_t((ded2CameraWrappedX() - extent / 2) / extent * day);
    l.localTime = (zone + e.timeOfDay) % day;
    if (l.localTime < 0) l.localTime += day;

    const int32_t t = int32_t(int64_t(l.localTime) * 1440 / day);
    const int32_t i = std::clamp(t / 180, 0, 7);
    const float f = float(t % 180) / 180.0f;
    e.darkness = int32_t(float(ded2DarknessTable[i]) + float(ded2DarknessTable[i + 1] - ded2DarknessTable[i]) * f);
    if (l.localTime != l.lastLocalTime) e.relight = 1;
    l.lastLocalTime = l.localTime;
    if (ded2OnGasGiant()) ded2BuildGasTexture();

    if (e.darkness == l.lastDarkness && !e.rebuildAll && !e.relight && l.latitude == l.lastLatitude) return;
    if (e.fogOn && (l.latitude != l.lastLatitude || e.rebuildAll)) ded2SelectClimate();

    const bool gaseous = ded2OnGasGiant() || (ded2CurrentPlanet && ded2CurrentPlanet->gaseous);
    const int32_t fog[3] = {e.fogRed, e.fogGreen, e.fogBlue};
    int32_t sky[3];
    for (int c = 0; c < 3; ++c) {
        sky[c] = (ded2Tint[c] + fog[c]) >> 1;
        if (!gaseous) sky[c] += l.weatherLight[c] - e.darkness - 200;
        ded2ClampOrWrap(0, 255, &sky[c], true);
    }
    ded2SetSkyColour(sky[0], sky[1], sky[2], 255);
    l.skyColour = 0xFF000000u | uint32_t(sky[0]) << 16 | uint32_t(sky[1]) << 8 | uint32_t(sky[2]);
    l.lastDarkness = e.darkness;
    l.lastLatitude = l.latitude;
}
