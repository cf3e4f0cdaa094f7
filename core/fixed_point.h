#pragma once
// Integer and fixed-point maths of the simulation, the binary-angle
// trigonometry, the fast square root, and the float helpers on vec3d and
// obj_transform.
//
// Number formats:
//   fixed point   int32 with 30 fraction bits: 1.0 is 0x40000000
//   binary angle  uint32, 2^32 a full turn (core/maths.h)
//   table angle   the answers of asin_table / acos_table: 65,536 a full
//                 turn, 16,384 a quarter
#include <bit>
#include <climits>
#include <cstdint>

#include "core/maths.h"

// --- integer and fixed point ----------------------------------------------

// a * b / c with a 64-bit product, truncated toward zero. Instead of
// overflowing it saturates to 0x7fffffff when the product is not negative
// and to 0x80000001 when it is, whatever the sign of c; a divisor of 0
// always saturates. The test on the high word is slightly stricter than "the
// quotient fits": quotients just below 2^31 in magnitude saturate too.
inline int muldiv_sat(int a, int b, int c) {
    int64_t p = int64_t(a) * b;
    uint32_t h = uint32_t(p >> 32) * 2u + 1u;  // 2 * (high word) + 1, wrapping
    uint32_t h_mag = int32_t(h) < 0 ? 0u - h : h;
    uint32_t c_mag = c < 0 ? 0u - uint32_t(c) : uint32_t(c);
    if (c_mag == 1) {
        // |h| is never below 1: the high-word test would saturate every
        // quotient by 1, so the product itself is tested.
        if (p >= -INT32_MAX && p <= INT32_MAX) return int(c > 0 ? p : -p);
    } else if (h_mag < c_mag) {
        int64_t q = p / c;
        // The one quotient the test lets through that does not fit:
        // (k * -2^32) / (2k) with a negative divisor is +2^31.
        return q > INT32_MAX ? INT32_MAX : int(q);
    }
    return p < 0 ? -INT32_MAX : INT32_MAX;
}

inline int fixed_mul(int a, int b) { return muldiv_sat(a, b, 0x40000000); }
inline int fixed_div(int a, int b) { return muldiv_sat(a, 0x40000000, b); }

// A float truncated toward zero to an int. Values beyond the int range
// saturate and NaN gives 0 (a plain conversion would be undefined there).
inline int float_to_int(float x) {
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    if (x != x) return 0;
    return int(x);
}

// (a * b / c) in floats, truncated toward zero; scales 640x480 layout
// coordinates to the real screen.
inline int float_muldiv(float a, float b, float c) { return float_to_int(a * b / c); }
inline int float_sqrt_int(float x) { return float_to_int(float_sqrt(x)); }

// --- trigonometry ---------------------------------------------------------

// Entry i (0..511) is sin(i * pi / 1024) * 2^31 rounded half up, entry 512 is
// 0x7fffffff: a quarter wave in 512 steps of 2^21 binary-angle units.
// sine_table_build fills it; the readers below build it first if nobody has,
// so they never read an empty table.
extern int32_t sine_table[513];
void sine_table_build();
inline bool sine_table_ready() { return sine_table[512] == 0x7fffffff; }

// Cosine and sine of a binary angle in fixed point (2^30 = 1.0), from the
// table without interpolation, except within one table step of 0 where the
// slope of each is used. At 90 degrees the sine is 0x3fffffff.
void sincos_bam(int& cos, int& sin, uint32_t angle);

// Arcsine of v (a sine scaled by 2^31) in table angles with v's sign, by
// binary search and linear extension of the segment below; magnitudes up to
// table entry 1 give 0, 0x7fffffff gives 16,362.
int asin_table(int v);
// Arccosine of |v|: 16,384 - asin_table(|v|), from 0 to 16,384.
int acos_table(int v);

// A measure of the turn from direction a to direction b in 2048ths of a half
// turn: 1024 * |a x b|, mirrored to 2048 - that when a . b < 0, never below 0.
// Exact at 0, 90 and 180 degrees only. sign is +1 when (a x b) . reference is
// not negative, else -1. Parallel directions give 0 with sign 0; opposite
// directions (a x b zero, a . b < 0) give 2048 with sign +1.
int vec3d_turn_angle(int& sign, const vec3d& a, const vec3d& b, const vec3d& reference);

// --- fast square root -----------------------------------------------------

// Seven mantissa bits of the square roots of [1, 2) (entries 0..127) and of
// [2, 4) (entries 128..255); filled by sqrt_table_build during static set-up.
extern uint16_t sqrt_table[256];
void sqrt_table_build();

// Square root with seven mantissa bits: 0 below 2^-23, exact for even powers
// of two (fast_sqrt(2) is 1.4140625). Needs the table built.
inline float fast_sqrt(float x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    if (int32_t(bits) < 0x34000000) return 0.0f;  // below 2^-23, negatives too
    int e = int((bits >> 23) & 0xff) - 127;
    uint32_t index = ((bits >> 16) & 0x7f) + ((e & 1) ? 128 : 0);
    uint32_t out = (uint32_t((e >> 1) + 127) << 23) | (uint32_t(sqrt_table[index]) << 16);
    return std::bit_cast<float>(out);
}

// --- float helpers on vec3d and obj_transform -----------------------------

float vec3d_length(const vec3d& v);
float vec3d_dot(const vec3d& a, const vec3d& b);
// True when the directions are more than 90 degrees apart.
inline bool vec3d_dot_negative(const vec3d& a, const vec3d& b) { return vec3d_dot(a, b) < 0; }
vec3d vec3d_cross(const vec3d& a, const vec3d& b);
// v scaled to length 1; (0, 0, 0) when v is too short for its length or the
// reciprocal of its length to be a float.
vec3d vec3d_normalize(const vec3d& v);

// Rotation times v: a direction in the object's local axes expressed in world
// axes.
vec3d obj_transform_rotate(const vec3d& v, const obj_transform& t);
// Transposed rotation times v: a world direction in the object's local axes.
vec3d obj_transform_unrotate(const vec3d& v, const obj_transform& t);
// result = applying inner, then outer: rotation outer.r x inner.r, origin
// outer.r x inner.origin + outer.origin. The rotated flag of result is not
// touched. result may be outer or inner.
void obj_transform_compose(obj_transform& result, const obj_transform& outer, const obj_transform& inner);
