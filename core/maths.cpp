/*
 * Holds two separate sets of rotations: object transforms turn by binary angles through
 * fixed-point sines, while the 4x4 matrices take degrees and use float sines. The matrix rotations
 * each build an elementary matrix and combine it through operator*, whose operand order decides
 * whether the turn comes before or after the existing transform. Inversion works on its own copy
 * by elimination and uses none of the rotation code.
 */
#include "core/maths.h"

#include <utility>

#include "core/fixed_point.h"

// --- obj_transform rotations -------------------------------------------------

namespace {

// The cosine and sine of a binary angle as floats.
void float_sincos(uint32_t angle, float& c, float& s) {
    int ci, si;
    sincos_bam(ci, si, angle);
    // sincos_bam answers in fixed point with 2^30 as 1.0; the division is done in double, so the
    // only rounding to float is the final one.
    c = float(ci / 1073741824.0);
    s = float(si / 1073741824.0);
}

// Mixes columns p and q of every row: the rotation times an elementary
// rotation on the right, so the object turns about its own axis. Each value
// is rounded to float as it is stored; the owner repairs the drift when it
// sees the rotated flag.
void rotate_columns(obj_transform& t, uint32_t angle, int p, int q, bool q_gains_p) {
    if (angle == 0) return;
    t.rotated = 1;
    float c, s;
    float_sincos(angle, c, s);
    for (int i = 0; i < 3; ++i) {
        // Both old values are read before either is stored, because each new value needs both.
        float a = t.r[3 * i + p];
        float b = t.r[3 * i + q];
        if (q_gains_p) {
            t.r[3 * i + p] = a * c - b * s;
            t.r[3 * i + q] = a * s + b * c;
        } else {
            t.r[3 * i + p] = a * c + b * s;
            t.r[3 * i + q] = b * c - a * s;
        }
    }
}

}  // namespace

// With c = 0 and s = 1, the z turn makes column 0 the old column 1 negated and column 1 the old
// column 0; the y turn, with the opposite signs, makes column 0 the old column 2.
void obj_transform_rotate_z(obj_transform& t, uint32_t angle) { rotate_columns(t, angle, 0, 1, true); }
void obj_transform_rotate_y(obj_transform& t, uint32_t angle) { rotate_columns(t, angle, 0, 2, false); }
void obj_transform_rotate_x(obj_transform& t, uint32_t angle) { rotate_columns(t, angle, 1, 2, true); }

// --- zrMatrix ------------------------------------------------------------------

namespace {

// out = X x Y (X applied first); out may not be X or Y.
void product(const float* X, const float* Y, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = X[4 * r] * Y[c] + X[4 * r + 1] * Y[4 + c] + X[4 * r + 2] * Y[8 + c] +
                             X[4 * r + 3] * Y[12 + c];
}

constexpr float degrees_to_radians = 0.017453292f;

struct angle_cs {
    float c, s;
    explicit angle_cs(float deg) {
        float theta = deg * degrees_to_radians;
        c = std::cos(theta);
        s = std::sin(theta);
    }
};

// At 90 degrees this sends y to z, rotation_y sends z to x and rotation_z sends x to y. The
// elements not set here keep their identity values.
zrMatrix rotation_x(float c, float s) {
    zrMatrix R;
    R.m[5] = c; R.m[6] = s; R.m[9] = -s; R.m[10] = c;
    return R;
}
zrMatrix rotation_y(float c, float s) {
    zrMatrix R;
    R.m[0] = c; R.m[2] = -s; R.m[8] = s; R.m[10] = c;
    return R;
}
zrMatrix rotation_z(float c, float s) {
    zrMatrix R;
    R.m[0] = c; R.m[1] = s; R.m[4] = -s; R.m[5] = c;
    return R;
}

float row_length(const float* row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }

}  // namespace

zrMatrix zrMatrix::operator*(const zrMatrix& B) const {
    zrMatrix result;
    // The operands are swapped because product applies its first argument first. The separate
    // result lets multiplyBy assign over its own matrix.
    product(B.m, m, result.m);
    return result;
}

void zrMatrix::multiplyBy(const zrMatrix& B) { *this = *this * B; }

// The elementary matrix has no translation and is applied first, so row 3 of this matrix stays as
// it was.
void zrMatrix::rotateX(float deg) {
    angle_cs a(deg);
    multiplyBy(rotation_x(a.c, a.s));
}
void zrMatrix::rotateY(float deg) {
    angle_cs a(deg);
    multiplyBy(rotation_y(a.c, a.s));
}
void zrMatrix::rotateZ(float deg) {
    angle_cs a(deg);
    multiplyBy(rotation_z(a.c, a.s));
}
// Here the turn comes last, so the translation turns too: preRotateY(90) takes a translation of
// (1, 0, 0) to about (0, 0, -1).
void zrMatrix::preRotateX(float deg) {
    angle_cs a(deg);
    *this = rotation_x(a.c, a.s) * *this;
}
void zrMatrix::preRotateY(float deg) {
    angle_cs a(deg);
    *this = rotation_y(a.c, a.s) * *this;
}
void zrMatrix::preRotateZ(float deg) {
    // With the sine negated, 90 degrees on an identity matrix sends x to -y.
    angle_cs a(deg);
    *this = rotation_z(a.c, -a.s) * *this;
}

void zrMatrix::rotateAxis(const zrVector& axis, float deg) {
    angle_cs a(deg);
    float c = a.c, s = a.s, t = 1 - c;
    float x = axis.x, y = axis.y, z = axis.z;
    zrMatrix R;
    // A longer axis would stretch the result: (2, 0, 0) at 90 degrees gives about 4 here instead
    // of 1.
    R.m[0] = c + t * x * x;
    R.m[1] = t * x * y - s * z;
    R.m[2] = t * x * z + s * y;
    R.m[4] = t * x * y + s * z;
    R.m[5] = c + t * y * y;
    R.m[6] = t * y * z - s * x;
    R.m[8] = t * x * z - s * y;
    R.m[9] = t * y * z + s * x;
    R.m[10] = c + t * z * z;
    multiplyBy(R);
}

// Removes scale only; rows that are not at right angles stay so.
void zrMatrix::normalizeRows() {
    for (int r = 0; r < 3; ++r) {
        float* row = &m[4 * r];
        float length = row_length(row);
        if (length == 0) continue;  // no direction to keep
        row[0] /= length;
        row[1] /= length;
        row[2] /= length;
    }
}

// Lengths carry no sign, so a mirrored axis reports a positive scale.
zrVector zrMatrix::getScale() const { return {row_length(&m[0]), row_length(&m[4]), row_length(&m[8])}; }

bool zrMatrix::inverse(zrMatrix& out, const zrMatrix& m) {
    // Gauss-Jordan elimination with partial pivoting on [m | I]; rows are
    // exchanged by exchanging references.
    float work[4][8];
    float* row[4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // All input is copied before out is written, so out may be m itself.
            work[i][j] = m.m[4 * i + j];
            work[i][4 + j] = i == j ? 1.0f : 0.0f;
        }
        row[i] = work[i];
    }
    for (int col = 0; col < 4; ++col) {
        int best = col;
        for (int k = col + 1; k < 4; ++k)
            if (std::fabs(row[k][col]) > std::fabs(row[best][col])) best = k;
        // The largest candidate left in this column is zero, so no row can supply a pivot.
        if (row[best][col] == 0) return false;
        std::swap(row[col], row[best]);
        float scale = 1.0f / row[col][col];
        for (int j = 0; j < 8; ++j) row[col][j] *= scale;
        for (int k = col + 1; k < 4; ++k) {
            // The factor is saved first because the loop overwrites this element when j reaches
            // col.
            float f = row[k][col];
            for (int j = 0; j < 8; ++j) row[k][j] -= f * row[col][j];
        }
    }
    // Clears the elements above the diagonal, last column first, so the row being subtracted
    // already has zeros in the later columns.
    for (int col = 3; col > 0; --col)
        for (int k = 0; k < col; ++k) {
            float f = row[k][col];
            for (int j = 0; j < 8; ++j) row[k][j] -= f * row[col][j];
        }
    // Reading through row puts the exchanged rows in their final order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[4 * i + j] = row[i][4 + j];
    return true;
}

// Blended rotations lose length: halfway between identity and a half turn about z, rows 0 and 1
// are nearly zero. t is not clamped.
void zrMatrix::lerp(const zrMatrix& a, const zrMatrix& b, float t) {
    for (int i = 0; i < 16; ++i) m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
}
