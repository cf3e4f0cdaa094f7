// The altitude read-outs of an object over a planet surface.
#include <cstdio>

#include "core/core.h"
#include "dynamics/object.h"
#include "dynamics/steering.h"
#include "gamedata/gamedata.h"

namespace {

constexpr float feet_per_metre_divisor = 0.3048f;

// The thousands form cuts the decimal instead of rounding it: 12345 feet gives 12 and 345 / 100 =
// 3, so "12.3". Buffers need room for 24 characters.
void altitude_write(char* buffer, float feet, const char* unit, bool thousands) {
    const long whole = float_to_int(feet);
    if (thousands && feet > 1000.0f) std::snprintf(buffer, 24, "%ld.%ld%s", whole / 1000, whole % 1000 / 100, unit);
    else std::snprintf(buffer, 24, "%ld%s", whole, unit);
}

}  // namespace

// Heights are taken from the model's bottom, not its origin. The buffer may be null when just the
// number is wanted.
float dynamic::altitude_text(char* buffer, bool with_unit, bool above_sea_level, bool thousands) {
    const float bottom = float(position.z) - model_bottom_offset();
    const float msl = bottom / feet_per_metre_divisor;
    if (above_sea_level) {
        if (buffer) altitude_write(buffer, msl, with_unit ? " MSL" : "", thousands);
        return msl;
    }
    const float agl = (bottom - ground_at(*this, position.x, position.y)) / feet_per_metre_divisor;
    // At or below the ground the sea-level height is both shown and returned, without the
    // thousands form.
    if (agl <= 0 && buffer) {
        altitude_write(buffer, msl, with_unit ? " MSL" : "", false);
        return msl;
    }
    if (buffer) altitude_write(buffer, agl, with_unit ? " AGL" : "", thousands);
    return agl;
}

// The ceiling of 4267.2 m is 14000 feet. A type 20, 22 or 24 craft with height_high 10000 gets
// 8500.
float dynamic::max_altitude() const {
    constexpr float ceiling = 4267.2f;
    const ::objdef* def = definition();
    if (!def || def->height_high <= ceiling) return ceiling;
    const int type = def->class_type;
    return type == 20 || type == 22 || type == 24 ? 0.85f * def->height_high : ceiling;
}
