/*
 * Checks the vector, matrix, packed transform and timed vector types by feeding them small literal
 * inputs and comparing the results. Values that binary floating point holds exactly are compared
 * for equality, while results that pass through sines, division or elimination get a tolerance.
 * Matrices are written out in storage order, row by row, with points as row vectors and the
 * translation in elements 12 to 14. The packed transform is laid out the other way, with its axes
 * in columns. Its fixture builds the sine table before the rotation tests run.
 */
#include "core/maths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "core/fixed_point.h"
#include "core/interp_vector.h"

namespace {

// --- vec3d -------------------------------------------------------------------

TEST(Vec3d, StartsAtZeroAndAdds) {
    vec3d v;
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    v.set(1, 2, 3);
    v += vec3d(0.5, 0.5, 0.5);
    // The components are (1.5, 2.5, 3.5) here, so doubling gives the whole numbers compared below.
    v *= 2.0f;
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.z, 7);
    // The inner call gives (4, 6, 8) and the subtraction then takes z to 0.
    vec3d s = vec3d_sub(vec3d_add(v, {1, 1, 1}), {0, 0, 8});
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.z, 0);
    vec3d k = vec3d_scale({1, -2, 4}, 0.25f);
    EXPECT_EQ(k.y, -0.5);
    EXPECT_EQ(k.z, 1);
}

TEST(Vec3d, DistanceTests) {
    struct {
        vec3d v;
        float r;
        // shorter and longer are both strict and within includes equality, so a length of exactly
        // r sets within alone. A negative r must not simply be squared: for the zero vector and r
        // = -1 that would compare 0 with 1 and call the vector shorter, while the table expects
        // longer.
        bool shorter, longer, within;
    } const cases[] = {
        {{3, 4, 0}, 5, false, false, true},     // length exactly r
        {{5, 0, 0}, 5, false, false, true},     // a component equal to r
        {{3, 3, 3}, 5.2f, true, false, true},   // 27 < 27.04
        {{3, 3, 3}, 5.19f, false, true, false},
        {{0, 0, 0}, 0, false, false, true},
        {{0, 0, 0}, -1, false, true, false},    // a negative r
        {{1, 2, 3}, -1, false, true, false},
        {{-6, 0, 0}, 5, false, true, false},
        {{0, 0, -4.9}, 5, true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.shorter_than(c.r), c.shorter) << c.v.x << "," << c.v.y << "," << c.v.z << " r " << c.r;
        EXPECT_EQ(c.v.longer_than(c.r), c.longer) << c.v.x << "," << c.v.y << "," << c.v.z << " r " << c.r;
        EXPECT_EQ(c.v.within(c.r), c.within) << c.v.x << "," << c.v.y << "," << c.v.z << " r " << c.r;
    }
}

// --- zrVector ----------------------------------------------------------------

TEST(ZrVector, ConstructionAndW) {
    static_assert(std::has_virtual_destructor_v<zrVector>);
    zrVector a;
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.w, 1);
    zrVector b(1, 2, 3);
    // Any value other than the default 1 shows whether an operation carries w over or sets it
    // anew.
    b.w = 7;
    zrVector c(b);
    EXPECT_EQ(c.w, 7);  // copies carry w
    zrVector d;
    d = b;
    EXPECT_EQ(d.w, 7);
    EXPECT_EQ((b + c).w, 1);  // new vectors have w = 1
    EXPECT_EQ((b - c).w, 1);
    EXPECT_EQ((b * 2).w, 1);
    EXPECT_EQ(b.cross(c).w, 1);
    // Clearing also puts w back to 1, so the 7 copied from b is gone.
    d.zero();
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.w, 1);
    vec3f f(b);
    EXPECT_EQ(f.z, 3);
}

TEST(ZrVector, Operations) {
    zrVector v(3, 4, 0);
    // If w took part in the length, the result would be the root of 50 instead of 5.
    v.w = 5;
    EXPECT_EQ(v.length(), 5);
    // The return value is the length before scaling, 5, and the components are then divided by it:
    // 3 / 5 = 0.6 and 4 / 5 = 0.8.
    EXPECT_EQ(v.normalize(), 5);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0);
    EXPECT_EQ(v.w, 5);  // unchanged

    zrVector a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a.dot(b), 32);
    // Worked out: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3.
    zrVector c = a.cross(b);
    EXPECT_EQ(c.x, -3);
    EXPECT_EQ(c.y, 6);
    EXPECT_EQ(c.z, -3);
    // This leaves (-3, -3, -3), which the factor -2 below turns into (6, 6, 6).
    a -= b;
    EXPECT_EQ(a.x, -3);
    a *= -2;
    EXPECT_EQ(a.y, 6);
    zrVector x(1, 0, 0), y(0, 1, 0);
    zrVector z = x.cross(y);
    EXPECT_EQ(z.z, 1);  // right-handed
}

TEST(ZrVector, ScaleComponentsScalesEachAxisByItsOwnFactorAndKeepsW) {
    zrVector v(2, -3, 4);
    v.w = 7;
    v.scaleComponents(zrVector(0.5f, 2, -1));
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, -6);
    EXPECT_EQ(v.z, -4);
    EXPECT_EQ(v.w, 7);
}

TEST(ZrVector, TransformedAndTransformPoint) {
    zrMatrix M;
    M.m[3] = 0;
    M.m[7] = 0;
    M.m[11] = 0;
    M.m[15] = 2;  // column 3 is (0, 0, 0, 2)
    M.m[12] = 10;
    M.m[13] = 20;
    M.m[14] = 30;
    zrVector p(1, 2, 3);
    // The new w comes from column 3: 1 * 0 + 2 * 0 + 3 * 0 + 2 = 2. The other components are not
    // divided by it, so x stays 1 + 10 = 11.
    zrVector a = M.transformPoint(p);
    EXPECT_EQ(a.w, 2);
    EXPECT_EQ(a.x, 11);
    EXPECT_EQ(a.z, 33);
    // The same sums without the projective part: y = 2 + 20 = 22, and w is 1 whatever column 3
    // holds.
    zrVector b = p.transformed(M);
    EXPECT_EQ(b.w, 1);
    EXPECT_EQ(b.y, 22);
    // The translation is added once and not multiplied by the point's w, which would give x = 1 +
    // 9 * 10 = 91.
    p.w = 9;
    p.transform(M);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.w, 9);  // w unchanged
}

// --- zrMatrix ----------------------------------------------------------------

void expect_matrix_near(const zrMatrix& a, const zrMatrix& b, float tolerance) {
    // A tolerance of 0 asks for equal values, though 0 and -0 still match; a NaN fails at any
    // tolerance.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Fills the elements in storage order. The list may hold at most 16 values because the index is
// not checked, and a shorter list leaves the remaining elements as in the identity.
zrMatrix matrix_of(std::initializer_list<float> values) {
    zrMatrix M;
    int i = 0;
    for (float v : values) M.m[i++] = v;
    return M;
}

TEST(ZrMatrix, IdentityAndAccess) {
    static_assert(std::has_virtual_destructor_v<zrMatrix>);
    zrMatrix M;
    // The diagonal sits at elements 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(M.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    // Each axis fills the first three elements of its row: x goes to m[0..2], y to m[4..6] and z
    // to m[8..10].
    M.setXAxis(zrVector(1, 2, 3));
    M.setYAxis(zrVector(4, 5, 6));
    M.setZAxis(zrVector(7, 8, 9));
    M.setTranslation(zrVector(10, 11, 12));
    EXPECT_EQ(M.m[2], 3);
    EXPECT_EQ(M.m[4], 4);
    EXPECT_EQ(M.m[10], 9);
    EXPECT_EQ(M.m[14], 12);
    EXPECT_EQ(M.getTranslation().y, 11);
    // The column getters read across the rows, so column 0 is (1, 4, 7) and column 1 is (2, 5, 8).
    // Their w is 1 and does not come from the translation row, which holds 11 below column 1.
    EXPECT_EQ(M.column0().y, 4);
    EXPECT_EQ(M.column0().z, 7);
    EXPECT_EQ(M.column1().x, 2);
    EXPECT_EQ(M.column1().w, 1);
    zrMatrix copy(M);
    EXPECT_EQ(copy.m[13], 11);
    copy.setIdentity();
    EXPECT_EQ(copy.m[13], 0);
}

// A product A x B applies A first: points are row vectors.
TEST(ZrMatrix, ProductConvention) {
    zrMatrix A;  // a translation by (1, 0, 0)
    A.m[12] = 1;
    zrMatrix B;  // scaling by 2
    B.m[0] = B.m[5] = B.m[10] = 2;
    // operator* called on B with A gives A x B: translate, then scale.
    zrMatrix AB = B * A;
    // The origin moves to x = 1 and is then doubled to 2. Scaling first would leave the origin in
    // place and give 1.
    zrVector p = AB.transformPoint(zrVector(0, 0, 0));
    EXPECT_EQ(p.x, 2);
    zrMatrix C = B;
    C.multiplyBy(A);  // C becomes A x B
    expect_matrix_near(C, AB, 0);

    zrMatrix X = matrix_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    zrMatrix Y = matrix_of({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1});
    zrMatrix YX = X * Y;  // Y x X: result[r][c] = sum Y[r][k] X[k][c]
    // Row 0 of Y is 2 0 1 0, so m[0] = 2 + 9 = 11. The opposite product X x Y would give 1 * 2 + 3
    // * 1 = 5 here, so the numbers tell the two orders apart.
    EXPECT_EQ(YX.m[0], 2 * 1 + 1 * 9);
    EXPECT_EQ(YX.m[1], 2 * 2 + 1 * 10);
    EXPECT_EQ(YX.m[7], 1 * 8 + 3 * 16);
    EXPECT_EQ(YX.m[13], 2 * 6 + 1 * 14);
}

TEST(ZrMatrix, RotateX90) {
    zrMatrix M;
    M.rotateX(90);
    // Row 1 is the image of the y axis, now (0, 0, 1), and row 2 is the image of z, now (0, -1,
    // 0). The tolerance is needed because 90 degrees in radians is not exact in a float.
    EXPECT_NEAR(M.m[5], 0, 1e-6);
    EXPECT_NEAR(M.m[6], 1, 1e-6);
    EXPECT_NEAR(M.m[9], -1, 1e-6);
    EXPECT_NEAR(M.m[10], 0, 1e-6);
    zrVector p = M.transformPoint(zrVector(0, 1, 0));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
    EXPECT_NEAR(p.z, 1, 1e-6);
}

TEST(ZrMatrix, RotationElements) {
    // These feed a comparison with tolerance 0, so the degrees must be converted with the same
    // float arithmetic as in the rotation methods; another constant or a double could differ in
    // the last bit.
    const float c = std::cos(30 * 0.017453292f), s = std::sin(30 * 0.017453292f);
    struct {
        // Starting from the identity, turning first or last gives the same product, so the pre
        // versions can differ from the plain ones in direction only. Just preRotateZ does, with
        // its two sines exchanged.
        void (zrMatrix::*rotate)(float);
        std::initializer_list<float> expected;
    } const cases[] = {
        {&zrMatrix::rotateX, {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}},
        {&zrMatrix::rotateY, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}},
        {&zrMatrix::rotateZ, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {&zrMatrix::preRotateX, {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}},
        {&zrMatrix::preRotateY, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}},
        {&zrMatrix::preRotateZ, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // the other way
    };
    for (const auto& k : cases) {
        zrMatrix M;
        (M.*k.rotate)(30);
        expect_matrix_near(M, matrix_of(k.expected), 0);
    }
}

TEST(ZrMatrix, RotateAppliesFirstAndPreRotateLast) {
    zrMatrix T;  // a translation by (5, 0, 0)
    T.m[12] = 5;
    zrMatrix a = T;
    // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (5, 1, 0).
    a.rotateZ(90);  // R x T: turn, then move
    zrVector p = a.transformPoint(zrVector(1, 0, 0));
    EXPECT_NEAR(p.x, 5, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    zrMatrix b = T;
    // The point moves to (6, 0, 0) first and the turn then carries it to (0, 6, 0).
    b.preRotateZ(-90);  // T x R: move, then turn (the same turn as rotateZ(90))
    p = b.transformPoint(zrVector(1, 0, 0));
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 6, 1e-5);

    zrMatrix c;  // rotateY then rotateX: Rx x Ry
    c.rotateY(30);
    c.rotateX(40);
    zrMatrix d;  // preRotateY then preRotateX: Ry x Rx
    d.preRotateY(30);
    d.preRotateX(40);
    zrMatrix Rx, Ry;
    Rx.rotateX(40);
    Ry.rotateY(30);
    // The operands look reversed because Ry * Rx yields Rx x Ry, the order in which c was built.
    expect_matrix_near(c, Ry * Rx, 1e-6);
    expect_matrix_near(d, Rx * Ry, 1e-6);
    // Guards the test itself: if both orders gave nearly the same matrix, the two comparisons
    // above could not tell them apart.
    float difference = 0;
    for (int i = 0; i < 16; ++i) difference += std::fabs(c.m[i] - d.m[i]);
    EXPECT_GT(difference, 0.1f);
}

TEST(ZrMatrix, PreRotateZUndoesRotateZ) {
    zrMatrix M;
    M.preRotateZ(30);
    // Both calls take 30, yet they cancel because preRotateZ turns the opposite way to rotateZ.
    M.rotateZ(30);
    expect_matrix_near(M, zrMatrix(), 1e-6);
}

TEST(ZrMatrix, RotateAxis) {
    zrMatrix a, b;
    a.rotateAxis(zrVector(1, 0, 0), 25);
    // rotateAxis turns in the opposite sense to rotateX, hence the negated angle.
    b.rotateX(-25);
    expect_matrix_near(a, b, 1e-6);
    // About the diagonal by 120 degrees the axes trade places.
    zrMatrix c;
    // One over the root of 3, which makes the diagonal axis unit length.
    const float k = 0.57735026f;
    c.rotateAxis(zrVector(k, k, k), 120);
    zrVector p = c.transformPoint(zrVector(1, 0, 0));
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    // The x axis goes to z; a turn in the other sense would take it to y.
    EXPECT_NEAR(p.z, 1, 1e-5);
}

TEST(ZrMatrix, NormalizeRowsAndScale) {
    zrMatrix M = matrix_of({3, 0, 4, 7, 0, 0, 0, 8, 0, 2, 0, 9, 1, 2, 3, 4});
    // A scale is the length of the first three elements of a row: (3, 0, 4) gives 5. The fourth
    // elements 7, 8 and 9 take no part.
    zrVector scale = M.getScale();
    EXPECT_EQ(scale.x, 5);
    EXPECT_EQ(scale.y, 0);
    EXPECT_EQ(scale.z, 2);
    // Only the first three elements of rows 0 to 2 are divided. Column 3 and the translation row
    // keep their values.
    M.normalizeRows();
    expect_matrix_near(M, matrix_of({0.6f, 0, 0.8f, 7, 0, 0, 0, 8, 0, 1, 0, 9, 1, 2, 3, 4}), 1e-7);
    // The zero-length row is left as it was, not divided by zero.
    for (float v : M.m) EXPECT_FALSE(std::isnan(v));
}

TEST(ZrMatrix, InverseOfRotationAndTranslation) {
    zrMatrix M;
    // The axis has length 1, since 0.36 + 0.64 = 1. Without that the upper 3x3 would not be a pure
    // rotation and its transpose would not be its inverse.
    M.rotateAxis(zrVector(0.6f, 0, 0.8f), 50);
    M.rotateZ(20);
    M.setTranslation(zrVector(3, -4, 5));
    zrMatrix inv;
    ASSERT_TRUE(zrMatrix::inverse(inv, M));
    // The transposed rotation, translation -t x R^T.
    zrMatrix expected;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) expected.m[4 * r + c] = M.m[4 * c + r];
    // A point maps as p' = p R + t, so p = (p' - t) R^T. Each inverse translation element is
    // therefore minus the dot product of t with row c of R.
    for (int c = 0; c < 3; ++c)
        expected.m[12 + c] = -(M.m[12] * M.m[4 * c] + M.m[13] * M.m[4 * c + 1] + M.m[14] * M.m[4 * c + 2]);
    expect_matrix_near(inv, expected, 1e-5);
    expect_matrix_near(M * inv, zrMatrix(), 1e-5);
}

TEST(ZrMatrix, InverseOfAGeneralMatrixNeedsPivoting) {
    // A zero in the first pivot position: rows have to be exchanged.
    zrMatrix M = matrix_of({0, 2, 1, 0, 1, 0, 0, 3, 4, 1, 0, 0, 2, 0, 5, 1});
    zrMatrix inv;
    ASSERT_TRUE(zrMatrix::inverse(inv, M));
    // A one-sided inverse of a square matrix is also two-sided, so both orders must give the
    // identity within rounding.
    expect_matrix_near(inv * M, zrMatrix(), 1e-5);
    expect_matrix_near(M * inv, zrMatrix(), 1e-5);
}

TEST(ZrMatrix, InverseOfASingularMatrixLeavesOutAlone) {
    zrMatrix M;
    M.m[5] = 0;  // row 1 is zero
    // Filled with a value the computation would not leave everywhere, so even a partly written
    // result shows up below.
    zrMatrix out = matrix_of({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_FALSE(zrMatrix::inverse(out, M));
    for (float v : out.m) EXPECT_EQ(v, 9);
}

TEST(ZrMatrix, Lerp) {
    zrMatrix a;
    zrMatrix b = matrix_of({3, 2, 1, 0, 1, 3, 1, 0, 1, 1, 3, 2, 8, 8, 8, 5});
    zrMatrix M;
    // Every element is blended by itself: m[0] = (1 + 3) / 2 = 2 and m[15] = (1 + 5) / 2 = 3. The
    // halves are exact, so the tolerance can be 0.
    M.lerp(a, b, 0.5f);
    expect_matrix_near(M, matrix_of({2, 1, 0.5f, 0, 0.5f, 2, 0.5f, 0, 0.5f, 0.5f, 2, 1, 4, 4, 4, 3}), 0);
}

// --- obj_transform -----------------------------------------------------------

TEST(ZrMatrix, ScaleTranslationAndInverseRotationInPlace) {
    zrMatrix m;
    m.rotateZ(30);
    m.rotateX(45);
    m.setTranslation({4, 5, 6});
    m.m[3] = 9;  // the projective column goes too
    zrMatrix inv;
    inv.setInverseRotation(m);
    zrVector p(1, 2, 3);
    zrVector back = p.transformed(m);
    // inv holds the rotation alone, so the translation has to be subtracted before it is applied;
    // the other order would turn the offset as well.
    back = (back - zrVector(4, 5, 6)).transformed(inv);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 2, 1e-5);
    EXPECT_NEAR(back.z, 3, 1e-5);
    EXPECT_EQ(inv.m[3], 0);
    EXPECT_EQ(inv.m[12], 0);
    EXPECT_EQ(inv.m[15], 1);
    // In place, pairs such as m[1] and m[4] have to be exchanged. Copying one over the other first
    // would lose a value.
    zrMatrix self = m;
    self.setInverseRotation(self);  // from itself: the same answer
    for (int i = 0; i < 16; ++i) EXPECT_EQ(self.m[i], inv.m[i]) << i;

    m.setScale({2, 3, 4});
    EXPECT_EQ(m.m[0], 2);
    EXPECT_EQ(m.m[5], 3);
    EXPECT_EQ(m.m[10], 4);
    m.clearTranslation();
    EXPECT_EQ(m.getTranslation().lengthSquared(), 0);
    EXPECT_EQ(zrVector(1, -2, 3).negated().y, 2);
    EXPECT_EQ(zrVector(1, -2, 3).lengthSquared(), 14);
}

TEST(ObjTransform, ByteLayoutOfTheSavedRecord) {
    // Nine floats, three doubles and one byte make 36 + 24 + 1 = 61. With doubles aligned to 8 the
    // compiler would pad this to 72, so the type has to stay packed to keep the saved layout.
    static_assert(sizeof(obj_transform) == 61);
    static_assert(std::is_trivially_copyable_v<obj_transform>);
    obj_transform t;
    t.r[1] = 0.5f;
    t.origin.set(1, 2, 3);
    t.rotated = 1;
    unsigned char bytes[61];
    std::memcpy(bytes, &t, 61);
    float f;
    std::memcpy(&f, bytes + 4, 4);
    EXPECT_EQ(f, 0.5f);
    double d;
    // The origin starts at byte 36, so its y lies at 36 + 8 = 44. That is no multiple of 8, and
    // memcpy reads it without needing alignment.
    std::memcpy(&d, bytes + 44, 8);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(bytes[60], 1);

    // At an odd offset inside a bigger record (the object records are packed).
    struct __attribute__((packed)) record {
        // One byte in front moves the floats of placement to offset 1 and its doubles to offset
        // 37.
        char head;
        obj_transform placement;
    };
    record r;
    r.placement.reset();
    r.placement.origin.set(4, 5, 6);
    // A turn about z leaves axis 2 at (0, 0, 1) and does not touch the origin, as the two checks
    // below confirm.
    obj_transform_rotate_z(r.placement, bam_90_degrees);
    // Packed fields are read by value (a reference to one is misaligned).
    EXPECT_EQ(double{r.placement.axis(2).z}, 1);
    EXPECT_EQ(double{r.placement.origin.y}, 5);
}

TEST(ObjTransform, ResetAndAxes) {
    obj_transform t;
    // In this 3x3 layout the diagonal is at 0, 4 and 8, the multiples of 4.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.r[i], (i % 4 == 0) ? 1.0f : 0.0f);
    EXPECT_EQ(double{t.origin.x}, 0);
    EXPECT_EQ(int{t.rotated}, 0);
    // An axis is a column here, so axis 1 fills elements 1, 4 and 7, unlike the rows of zrMatrix.
    t.set_axis(1, 0.1, 0.2, 0.3);
    EXPECT_EQ(t.r[1], 0.1f);
    EXPECT_EQ(t.r[4], 0.2f);
    EXPECT_EQ(t.r[7], 0.3f);
    vec3d a = t.axis(1);
    // The component was rounded to float when stored, so the widened result equals double(0.3f)
    // and not 0.3.
    EXPECT_EQ(a.z, double(0.3f));
    t.origin.set(1, 1, 1);
    t.rotated = 1;
    t.reset();
    EXPECT_EQ(t.r[1], 0);
    EXPECT_EQ(double{t.origin.x}, 0);
    EXPECT_EQ(int{t.rotated}, 0);
}

void expect_axis(const obj_transform& t, int i, vec3d v) {
    vec3d a = t.axis(i);
    EXPECT_NEAR(a.x, v.x, 1e-6) << "axis " << i;
    EXPECT_NEAR(a.y, v.y, 1e-6) << "axis " << i;
    EXPECT_NEAR(a.z, v.z, 1e-6) << "axis " << i;
}

// Builds the sine table before each test of this fixture, so none of them relies on another having
// run first.
class ObjTransformRotation : public ::testing::Test {
protected:
    void SetUp() override { sine_table_build(); }
};

TEST_F(ObjTransformRotation, QuarterTurnsOfTheIdentity) {
    struct {
        void (*rotate)(obj_transform&, uint32_t);
        // The expected axes after a positive quarter turn. About z, axis 0 goes to -y and axis 1
        // to +x; the other two rows follow the same sense with the axes shifted.
        vec3d axis0, axis1, axis2;
    } const cases[] = {
        {obj_transform_rotate_z, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {obj_transform_rotate_y, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {obj_transform_rotate_x, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        obj_transform t;
        c.rotate(t, bam_90_degrees);
        EXPECT_EQ(t.rotated, 1);
        expect_axis(t, 0, c.axis0);
        expect_axis(t, 1, c.axis1);
        expect_axis(t, 2, c.axis2);

        obj_transform u;
        c.rotate(u, 0);
        EXPECT_EQ(u.rotated, 0);  // no turn, no flag
        for (int i = 0; i < 9; ++i) EXPECT_EQ(u.r[i], (i % 4 == 0) ? 1.0f : 0.0f);

        // Three more quarter turns complete the circle, so the axes must return to the identity
        // within the accumulated rounding.
        for (int k = 0; k < 3; ++k) c.rotate(t, bam_90_degrees);
        expect_axis(t, 0, {1, 0, 0});
        expect_axis(t, 1, {0, 1, 0});
        expect_axis(t, 2, {0, 0, 1});
    }
}

TEST_F(ObjTransformRotation, TurnsAboutItsOwnAxis) {
    obj_transform t;
    // Two uneven turns take the local axes away from the world axes. Otherwise a turn about a
    // world axis could pass for one about a local axis.
    obj_transform_rotate_z(t, 0x12345678);
    obj_transform_rotate_y(t, 0x23456789);
    vec3d x = t.axis(0), y = t.axis(1), z = t.axis(2);
    obj_transform a = t;
    obj_transform_rotate_x(a, 0x10000000);
    // Compared exactly: the column of the turning axis must be left alone, not recomputed.
    EXPECT_EQ(a.axis(0).x, x.x);  // the local x axis itself does not move
    EXPECT_EQ(a.axis(0).z, x.z);
    obj_transform b = t;
    obj_transform_rotate_y(b, 0x10000000);
    EXPECT_EQ(b.axis(1).y, y.y);
    obj_transform c = t;
    obj_transform_rotate_z(c, 0x10000000);
    EXPECT_EQ(c.axis(2).z, z.z);
    // Yawing by +90 about local z brings the forward axis onto the old -y axis.
    obj_transform d = t;
    obj_transform_rotate_z(d, bam_90_degrees);
    EXPECT_NEAR(d.axis(0).x, -y.x, 1e-6);
    EXPECT_NEAR(d.axis(0).y, -y.y, 1e-6);
    EXPECT_NEAR(d.axis(0).z, -y.z, 1e-6);
}

// --- zrVectorI ---------------------------------------------------------------

void expect_value(const zrVector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(ZrVectorI, StartsStill) {
    zrVectorI v;
    expect_value(v, 0, 0, 0);
    EXPECT_EQ(v.w, 1);
    EXPECT_EQ(v.t, 0);
    EXPECT_EQ(v.rate, 0);
    EXPECT_TRUE(v.done);
    v.step(1);
    expect_value(v, 0, 0, 0);
}

TEST(ZrVectorI, MoveInZeroSecondsJumps) {
    zrVectorI v;
    // A duration of 0 has no finite rate, so the value is set at once, done stays true and the
    // later step changes nothing.
    v.moveTo(zrVector(1, 2, 3), 0);
    expect_value(v, 1, 2, 3);
    EXPECT_TRUE(v.done);
    expect_value(v.target, 0, 0, 0);  // start and target untouched
    v.step(0.5f);
    expect_value(v, 1, 2, 3);
}

TEST(ZrVectorI, MovesLinearlyAndEndsPastTheTarget) {
    zrVectorI v;
    v.moveTo(zrVector(2, 4, -6), 2);
    EXPECT_FALSE(v.done);
    // The rate is one over the duration. One second brings t to 0.5 and the value halfway; 1.5
    // more would bring t to 1.25, and the value stops at the target instead of overshooting.
    EXPECT_EQ(v.rate, 0.5f);
    v.step(1);
    expect_value(v, 1, 2, -3);
    v.step(1.5f);
    expect_value(v, 2, 4, -6);
    EXPECT_TRUE(v.done);
}

TEST(ZrVectorI, LandingExactlyOnTheEndLeavesTheMoveOpen) {
    zrVectorI v;
    v.moveTo(zrVector(4, 0, 0), 1);
    v.step(1);
    expect_value(v, 4, 0, 0);
    // t is exactly 1 here and the move closes only when a step goes beyond 1. Code that waits for
    // done therefore needs one more step, even though the value has already arrived.
    EXPECT_FALSE(v.done);
    v.step(0.25f);
    EXPECT_TRUE(v.done);
    expect_value(v, 4, 0, 0);
}

TEST(ZrVectorI, ANewMoveStartsFromThePartlyMovedValue) {
    zrVectorI v;
    v.moveTo(zrVector(8, 0, 0), 4);
    v.step(1);  // at 2
    v.moveTo(zrVector(2, 6, 0), 2);
    // A quarter of the way to 8 is 2, and that becomes the new start. After one of two seconds x
    // is still 2 and y is half of 6.
    expect_value(v.start, 2, 0, 0);
    v.step(1);
    expect_value(v, 2, 3, 0);
}

}  // namespace
