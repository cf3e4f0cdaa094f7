/*
 * Checks the conversion of quaternions to matrices, the spherical blend between two of them and
 * the float arc cosine. Inputs are mostly built from an axis and an angle, so an expected blend is
 * simply the same axis with the angle in between. Quaternions are compared component by component,
 * which makes q and -q different here although they stand for the same rotation.
 */
#include "core/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_matrix_near(const zrMatrix& a, const zrMatrix& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

void expect_quaternion_near(const quaternion& a, const quaternion& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// The rotation by deg degrees about a unit axis.
quaternion about(float ax, float ay, float az, float deg) {
    // A quaternion stores half the angle: 90 degrees gives h = 45 degrees, so the sine and cosine
    // parts are both about 0.7071. The axis must have length 1 for the result to have length 1.
    float h = deg * 0.017453292f / 2;
    return {ax * std::sin(h), ay * std::sin(h), az * std::sin(h), std::cos(h)};
}

TEST(Quaternion, ANewQuaternionIsNotTheIdentity) {
    quaternion q;
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 1);
    EXPECT_EQ(q.z, 0);
    EXPECT_EQ(q.w, 0);
    // A half turn about y.
    zrMatrix M = quaternion_to_matrix(q);
    // With y = 1 the first diagonal element is 1 - 2 * (1 + 0) = -1, while the y element stays 1.
    EXPECT_EQ(M.m[0], -1);
    EXPECT_EQ(M.m[5], 1);
    EXPECT_EQ(M.m[10], -1);
    EXPECT_EQ(M.m[15], 1);
}

TEST(Quaternion, ToMatrix) {
    expect_matrix_near(quaternion_to_matrix({0, 0, 0, 1}), zrMatrix(), 0);
    // The same rotation as the matrix helpers with a negated angle (their
    // sines sit the other way in the matrix).
    struct {
        quaternion q;
        void (zrMatrix::*rotate)(float);
    } const cases[] = {
        {about(1, 0, 0, 30), &zrMatrix::rotateX},
        {about(0, 1, 0, 30), &zrMatrix::rotateY},
        {about(0, 0, 1, 30), &zrMatrix::rotateZ},
    };
    for (const auto& c : cases) {
        zrMatrix expected;
        (expected.*c.rotate)(-30);
        expect_matrix_near(quaternion_to_matrix(c.q), expected, 1e-6);
    }
    // Not normalised first: a doubled quaternion is no rotation.
    zrMatrix M = quaternion_to_matrix({0, 0, 0, 2});
    // w is absent from the diagonal, so doubling it changes nothing there. With x = 2 the y
    // element below becomes 1 - 2 * 4 = -7.
    EXPECT_EQ(M.m[0], 1);
    M = quaternion_to_matrix({2, 0, 0, 0});
    EXPECT_EQ(M.m[5], -7);
}

TEST(Quaternion, SlerpEnds) {
    quaternion a = about(0, 0, 1, 10), b = about(0, 1, 0, 80);
    quaternion out;
    quaternion_slerp(out, a, b, 0);
    expect_quaternion_near(out, a, 1e-6);
    quaternion_slerp(out, a, b, 1);
    expect_quaternion_near(out, b, 1e-6);
}

TEST(Quaternion, SlerpFollowsTheArc) {
    quaternion a = about(0, 0, 1, 0), b = about(0, 0, 1, 90);
    quaternion out;
    quaternion_slerp(out, a, b, 0.5f);
    expect_quaternion_near(out, about(0, 0, 1, 45), 1e-6);
    quaternion_slerp(out, a, b, 0.25f);
    expect_quaternion_near(out, about(0, 0, 1, 22.5f), 1e-6);
    // A straight blend at 0.25 would have a length of only about 0.943, so this tells following
    // the arc from cutting across it.
    float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
    EXPECT_NEAR(length, 1, 1e-6);
}

TEST(Quaternion, SlerpTakesTheShorterWay) {
    quaternion a = about(1, 0, 0, 40);
    // Negating all four parts keeps the rotation but makes the dot product -1. Unless one sign is
    // flipped first, a halfway blend of a and -a would cancel to zero.
    quaternion minus_a(-a.x, -a.y, -a.z, -a.w);
    quaternion out;
    quaternion_slerp(out, a, minus_a, 0.5f);  // the same rotation
    expect_quaternion_near(out, a, 1e-6);

    quaternion b = about(1, 0, 0, 100);
    quaternion minus_b(-b.x, -b.y, -b.z, -b.w);
    quaternion via_minus;
    quaternion_slerp(out, a, b, 0.3f);
    // a and b are 30 degrees apart as quaternions, so their dot product is about 0.866 and that
    // with minus_b is -0.866. The flip must lead both calls to the same signs.
    quaternion_slerp(via_minus, a, minus_b, 0.3f);
    expect_quaternion_near(out, via_minus, 1e-6);
}

TEST(Quaternion, NearlyEqualQuaternionsBlendLinearly) {
    // a . b = 0.99995: 1 - d is below the threshold.
    quaternion a(0, 0, 0, 1);
    float w = 0.99995f;
    // x is chosen to give length 1, about 0.01. Spherical weighting would give b a weight near
    // 0.250004 instead of 0.25, enough for the float comparison below to notice.
    quaternion b(std::sqrt(1 - w * w), 0, 0, w);
    quaternion out;
    quaternion_slerp(out, a, b, 0.25f);
    EXPECT_FLOAT_EQ(out.x, 0.25f * b.x);
    EXPECT_FLOAT_EQ(out.w, 0.75f * a.w + 0.25f * b.w);
}

TEST(Quaternion, SlerpMayWriteOverItsInput) {
    quaternion a = about(0, 0, 1, 0), b = about(0, 0, 1, 90);
    // The output is also the first input, so no component of a may be overwritten while it is
    // still needed.
    quaternion_slerp(a, a, b, 0.5f);
    expect_quaternion_near(a, about(0, 0, 1, 45), 1e-6);
}

TEST(Quaternion, AcosFloat) {
    EXPECT_FLOAT_EQ(acos_float(1), 0);
    EXPECT_FLOAT_EQ(acos_float(0), 1.5707964f);
    EXPECT_FLOAT_EQ(acos_float(-1), 3.1415927f);
}

}  // namespace
