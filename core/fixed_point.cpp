#include "core/fixed_point.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

int32_t sine_table[513];
uint16_t sqrt_table[256];

void sine_table_build() {
    for (int i = 0; i < 512; ++i) sine_table[i] = int32_t(std::sin(i * std::numbers::pi / 1024.0) * 2147483648.0 + 0.5);
    sine_table[512] = 0x7fffffff;
}

namespace {

// The table is a pure function of nothing: building it on first use gives the
// same entries as the start-up step does.
inline void sine_table_need() {
    if (!sine_table_ready()) [[unlikely]]
        sine_table_build();
}

// An entry in the 2^30 scale.
inline int S(uint32_t n) { return sine_table[n] >> 1; }

// Slopes near 0, per 2^21 binary-angle units: pi/2 for the sine, and the drop
// of the cosine over one table step.
constexpr int small_sine_slope = 3294190;
constexpr int small_cosine_drop = 5053;
constexpr int table_step = 0x200000;

}  // namespace

void sincos_bam(int& cos, int& sin, uint32_t angle) {
    sine_table_need();
    if (angle == 0) {
        cos = 0x40000000;
        sin = 0;
    } else if (angle <= uint32_t(table_step)) {
        sin = muldiv_sat(small_sine_slope, int(angle), table_step);
        cos = 0x40000000 - muldiv_sat(small_cosine_drop, int(angle), table_step);
    } else if (angle > 0xffdfffffu) {
        int n = int(0u - angle);
        sin = -muldiv_sat(small_sine_slope, n, table_step);
        cos = 0x40000000 - muldiv_sat(small_cosine_drop, n, table_step);
    } else if (angle <= 0x40000000u) {
        cos = S((0x40000000u - angle) >> 21);
        sin = S(angle >> 21);
    } else if (angle < 0x80000000u) {
        cos = -S((angle - 0x40000000u) >> 21);
        sin = S((0x80000000u - angle) >> 21);
    } else if (angle < 0xc0000000u) {
        cos = -S((0xc0000000u - angle) >> 21);
        sin = -S((angle - 0x80000000u) >> 21);
    } else {
        cos = S((angle + 0x40000000u) >> 21);
        sin = -S((0xffffffffu - angle) >> 21);
    }
}

int asin_table(int v) {
    sine_table_need();
    // The magnitude in 64 bits: -2^31 is a sine of -1, not a sine of 0.
    int64_t m = v < 0 ? -int64_t(v) : int64_t(v);
    int i = 0;
    for (int step = 256; step >= 1; step >>= 1)
        if (sine_table[i + step] < m) i += step;
    if (i == 0) return 0;
    int lo = sine_table[i - 1];
    int hi = sine_table[i];
    int result = 32 * (i - 1) + muldiv_sat(32, int(m - lo), hi - lo);
    return v < 0 ? -result : result;
}

int acos_table(int v) { return 16384 - std::abs(asin_table(v)); }

int vec3d_turn_angle(int& sign, const vec3d& a, const vec3d& b, const vec3d& reference) {
    sign = 0;
    vec3d c = vec3d_cross(a, b);
    int m = float_to_int(vec3d_length(c) * 1073741824.0f);
    bool beyond_90 = vec3d_dot(a, b) < 0;
    if (m == 0) {
        // Opposite directions have no cross product either: they are half a
        // turn apart, not 0.
        if (!beyond_90) return 0;
        sign = 1;
        return 2048;
    }
    sign = vec3d_dot(c, reference) < 0 ? -1 : 1;
    int result = m >> 20;
    if (beyond_90) result = 2048 - result;
    return result < 0 ? 0 : result;
}

void sqrt_table_build() {
    auto top_mantissa_of_root = [](uint32_t bits) {
        float root = std::sqrt(std::bit_cast<float>(bits));
        return uint16_t((std::bit_cast<uint32_t>(root) & 0x7fffff) >> 16);
    };
    for (uint32_t i = 0; i < 128; ++i) {
        sqrt_table[i] = top_mantissa_of_root(0x3f800000u | i << 16);
        sqrt_table[128 + i] = top_mantissa_of_root(0x40000000u | i << 16);
    }
}

float vec3d_length(const vec3d& v) { return float(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

float vec3d_dot(const vec3d& a, const vec3d& b) { return float(a.x * b.x + a.y * b.y + a.z * b.z); }

vec3d vec3d_cross(const vec3d& a, const vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vec3d vec3d_normalize(const vec3d& v) {
    if (v.x == 0 && v.y == 0 && v.z == 0) return {};
    float length = vec3d_length(v);
    if (length == 0) return {};
    float factor = 1.0f / length;
    // A length in the lowest denormals has no float reciprocal: as short as 0.
    if (std::isinf(factor)) return {};
    return vec3d_scale(v, factor);
}

vec3d obj_transform_rotate(const vec3d& v, const obj_transform& t) {
    return {t.r[0] * v.x + t.r[1] * v.y + t.r[2] * v.z,
            t.r[3] * v.x + t.r[4] * v.y + t.r[5] * v.z,
            t.r[6] * v.x + t.r[7] * v.y + t.r[8] * v.z};
}

vec3d obj_transform_unrotate(const vec3d& v, const obj_transform& t) {
    return {t.r[0] * v.x + t.r[3] * v.y + t.r[6] * v.z,
            t.r[1] * v.x + t.r[4] * v.y + t.r[7] * v.z,
            t.r[2] * v.x + t.r[5] * v.y + t.r[8] * v.z};
}

void obj_transform_compose(obj_transform& result, const obj_transform& outer, const obj_transform& inner) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = outer.r[3 * i] * inner.r[j] + outer.r[3 * i + 1] * inner.r[3 + j] +
                           outer.r[3 * i + 2] * inner.r[6 + j];
    vec3d origin = vec3d_add(obj_transform_rotate(inner.origin, outer), outer.origin);
    for (int k = 0; k < 9; ++k) result.r[k] = r[k];
    result.origin = origin;
}
