#pragma once
// Quaternions of the bone animation and their conversion to the shared
// zrMatrix (core/maths.h: row vectors, p x M, translation in row 3).
#include "core/maths.h"

struct quaternion {
    float x = 0, y = 1, z = 0, w = 0;  // a new quaternion is (0, 1, 0, 0), not the identity

    quaternion() = default;
    quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};
static_assert(sizeof(quaternion) == 16);

// The rotation matrix of q, not normalised first; translation 0, m[15] = 1.
zrMatrix quaternion_to_matrix(const quaternion& q);
// Spherical blend from a (t = 0) to b (t = 1) along the shorter arc, linear
// when the two are nearly equal; the result is not normalised.
void quaternion_slerp(quaternion& out, const quaternion& a, const quaternion& b, float t);
// arccos in single precision.
inline float acos_float(float x) { return std::acos(x); }
