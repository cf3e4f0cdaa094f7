/*
 * Keeps the render options in one shared object and turns option words into the numbers it stores.
 * Visibility and cloud height are the exceptions: the first goes to the engine state, the second
 * to a global of its own.
 */
#include "terrain/ded2/settings.h"

#include <cstring>

#include "terrain/ded2/engine_state.h"

ded2Settings* ded2Settings::instance() {
    // Never freed: the passes may ask for it up to the program's end.
    static ded2Settings* settings = new ded2Settings;
    return settings;
}

// A request made while the bump program is absent is dropped, not remembered, so it has to be
// repeated once the program exists.
void ded2Settings::setPassFlag(bool on) { bumpPass = on && fadeBumpShader; }

void ded2SetCloudQuality(int32_t q) { ded2Settings::instance()->cloudQuality = q; }
void ded2SetCloudShade(float v) { ded2Settings::instance()->cloudShade = v; }

float ded2CloudHeight = 1.0f;
void ded2SetCloudHeight(float h) { ded2CloudHeight = h; }

namespace {
bool ded2OptionIs(const char* text, const char* word) { return text && std::strcmp(text, word) == 0; }
}  // namespace

int32_t ded2CloudQualityOption(const char* text) {
    if (ded2OptionIs(text, "LOW")) return 0;
    if (ded2OptionIs(text, "MEDIUM")) return 1;
    // Unknown or null text gives the highest cloud quality, whereas the water reflection mapping
    // below falls back to its lowest.
    return 2;
}

int32_t ded2WaterReflectionOption(const char* text) {
    if (ded2OptionIs(text, "HIGH")) return 3;
    if (ded2OptionIs(text, "MEDIUM")) return 2;
    if (ded2OptionIs(text, "LOW")) return 1;
    return 0;
}

void ded2SetTerrainVisibility(const char* text) {
    static constexpr struct {
        const char* word;
        int32_t cells;
    } ded2VisibilityTable[] = {{"MAX", 25}, {"HIGH", 24}, {"MEDIUM", 20}, {"LOW", 16}, {"MIN", 12}};
    // The words differ, so at most one row matches.
    for (const auto& row : ded2VisibilityTable)
        if (ded2OptionIs(text, row.word)) ded2Engine.viewCells = row.cells;
}

void ded2ApplyQualityOptions(const char* cloudQuality, const char* waterReflection) {
    ded2SetCloudQuality(ded2CloudQualityOption(cloudQuality));
    ded2Settings::instance()->waterReflection = ded2WaterReflectionOption(waterReflection);
}
