/*
 * Converts rotations to matrices and blends them, expecting unit quaternions since neither
 * function divides by the length.
 */
#include "core/quaternion.h"

zrMatrix quaternion_to_matrix(const quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    zrMatrix M;
    M.m[0] = 1 - 2 * (y * y + z * z);
    // With row vectors, the quarter turn (0, 0, 0.707, 0.707) gives m[1] = -1, taking +x to -y.
    M.m[1] = 2 * (x * y - w * z);
    M.m[2] = 2 * (x * z + w * y);
    M.m[3] = 0;
    M.m[4] = 2 * (x * y + w * z);
    M.m[5] = 1 - 2 * (x * x + z * z);
    M.m[6] = 2 * (y * z - w * x);
    M.m[7] = 0;
    M.m[8] = 2 * (x * z - w * y);
    M.m[9] = 2 * (y * z + w * x);
    M.m[10] = 1 - 2 * (x * x + y * y);
    M.m[11] = 0;
    M.m[12] = M.m[13] = M.m[14] = 0;
    M.m[15] = 1;
    return M;
}

void quaternion_slerp(quaternion& out, const quaternion& a, const quaternion& b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1;
    // q and -q are one rotation, so b's weight is negated.
    if (d < 0) {
        d = -d;
        sign = -1;
    }
    float k0, k1;
    // Keeps a d rounded above 1 from acos and near-zero sines from the division.
    if (1 - d > 0.0001f) {
        float theta = acos_float(d);
        float sin_theta = std::sin(theta);
        k0 = std::sin((1 - t) * theta) / sin_theta;
        k1 = std::sin(t * theta) / sin_theta;
    } else {
        k0 = 1 - t;
        k1 = t;
    }
    k1 *= sign;
    out = quaternion(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w);
}
