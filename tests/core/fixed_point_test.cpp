/*
 * Pins the results of the integer fixed-point maths, its sine and square root tables, and the
 * vector and transform helpers. Angles are 32-bit with a full turn at 2^32, and sines and cosines
 * come out with 1.0 at 0x40000000. Exact integers are expected where tables and truncation decide
 * the result, so a change of rounding shows; comparisons with the standard library use tolerances.
 * The fixture builds both tables before its tests, while two tests outside it clear a table first
 * to see it filled by a reader or by static set-up.
 */
#include "core/fixed_point.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/static_setup.h"
#include "tests/support/test_support.h"

namespace {

// Tests that read the tables use this fixture, so they do not depend on the order in which other
// tests clear them.
class FixedPoint : public ::testing::Test {
protected:
    void SetUp() override {
        sine_table_build();
        sqrt_table_build();
    }
};

// An entry of the sine table in the 2^30 scale.
int S(int n) { return sine_table[n] >> 1; }

TEST_F(FixedPoint, SineTableEntries) {
    // Entry n is the sine of n/512 of a quarter turn, scaled by 2^31 and rounded. Entry 256 is
    // 2^31 * sin 45 = 1518500250. Entry 512 would be 2^31, one more than an int32_t holds, so it
    // is 0x7fffffff.
    struct {
        int index;
        int32_t value;
    } const cases[] = {
        {0, 0},
        {1, 6588387},
        {2, 13176712},
        {3, 19764913},
        {128, 821806413},
        {256, 1518500250},
        {384, 1984016189},
        {510, 2147443222},
        {511, 2147473542},
        {512, 0x7fffffff},
    };
    for (const auto& c : cases) EXPECT_EQ(sine_table[c.index], c.value) << "entry " << c.index;
    // The inverse lookup needs strictly rising entries: two equal neighbours would give one sine
    // two angles.
    for (int i = 1; i <= 512; ++i) ASSERT_GT(sine_table[i], sine_table[i - 1]) << i;
}

TEST(FixedPointUnbuilt, ReadersBuildTheSineTableFirst) {
    // A zeroed table counts as not built. This test stays outside the fixture, which would build
    // it.
    std::memset(sine_table, 0, sizeof sine_table);
    ASSERT_FALSE(sine_table_ready());
    int c = 0, s = 0;
    // 0x20000000 is an eighth of a turn, 45 degrees. Both results are entry 256 halved: 1518500250
    // / 2 = 759250125.
    sincos_bam(c, s, 0x20000000);
    EXPECT_TRUE(sine_table_ready());
    EXPECT_EQ(c, 759250125);
    EXPECT_EQ(s, 759250125);

    // The call above has built the table, so it is cleared again to make asin_table trigger the
    // build by itself.
    std::memset(sine_table, 0, sizeof sine_table);
    EXPECT_EQ(asin_table(0x7fffffff), 16362);
}

TEST_F(FixedPoint, MuldivSat) {
    // The product is taken at full width before dividing: 10 * 20 / 3 is 66.67 and gives 66.
    // Clamped results are 0x7fffffff or -0x7fffffff; INT_MIN appears just where the quotient is
    // exactly -2^31.
    struct {
        int a, b, c, expected;
    } const cases[] = {
        {0x40000000, 0x40000000, 0x40000000, 0x40000000},
        {10, 20, 3, 66},
        {-7, 2, 4, -3},  // truncation toward zero
        {7, -2, 4, -3},
        {-7, -2, 4, 3},
        {7, 2, -4, -3},
        {-7, 2, -4, 3},
        {0x7fffffff, 4, 2, 0x7fffffff},         // too big: saturates up
        {-0x7fffffff, 4, 2, INT_MIN + 1},       // too small: 0x80000001
        {0x7fffffff, 4, -2, 0x7fffffff},        // follows the product's sign, not the quotient's
        {-0x7fffffff, 4, -2, INT_MIN + 1},
        {5, 7, 0, 0x7fffffff},                  // a zero divisor saturates
        {0, 7, 0, 0x7fffffff},
        {-5, 7, 0, INT_MIN + 1},
        {0x40000000, 2, 3, 715827882},
        {0x40000000, 2, 2, 0x40000000},
        {0x3fffffff, 4, 2, 0x7ffffffe},
        {0x40000000, 4, 3, 0x7fffffff},         // 1431655765 would fit, but the test is stricter
        {INT_MIN, 1, INT_MIN, 1},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},   // 2^62 / -2^31 fits exactly
        {INT_MIN, INT_MIN, 5, 0x7fffffff},      // 2^62: a product that is not negative
        {65536, -65536, 2, INT_MIN},            // -2^31 fits
        {65536, -65536, -2, 0x7fffffff},        // quotient +2^31: clamped, never wrapped
        {65536, -65536, -3, 1431655765},
        // A divisor of magnitude 1 passes what fits instead of saturating everything.
        {5, 1, 1, 5},
        {5, 1, -1, -5},
        {0, 0, 1, 0},
        {0x3fffffff, 2, 1, 0x7ffffffe},
        {0x7fffffff, 1, 1, 0x7fffffff},
        {-0x7fffffff, 1, 1, INT_MIN + 1},
        {0x40000000, 2, 1, 0x7fffffff},
        {-0x40000000, 2, 1, INT_MIN + 1},
        {-0x40000000, 2, -1, INT_MIN + 1},      // saturation follows the product's sign
    };
    for (const auto& c : cases)
        EXPECT_EQ(muldiv_sat(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    // With 1.0 at 0x40000000, a product must be divided by 1.0 and a quotient multiplied by it to
    // stay in scale. Hence 0x20000000 squared gives 0x10000000, which is 0.25.
    EXPECT_EQ(fixed_mul(0x20000000, 0x20000000), 0x10000000);  // 0.5 * 0.5
    EXPECT_EQ(fixed_div(0x10000000, 0x20000000), 0x20000000);  // 0.25 / 0.5
    EXPECT_EQ(fixed_div(1, 0), 0x7fffffff);
}

TEST_F(FixedPoint, FloatMuldivAndSqrtTruncateTowardZero) {
    EXPECT_EQ(float_muldiv(100, 1024, 640), 160);
    EXPECT_EQ(float_muldiv(639, 1024, 640), 1022);  // 1022.4
    EXPECT_EQ(float_muldiv(-639, 1024, 640), -1022);
    // Dividing by zero gives an infinity of the numerator's sign, which is clamped to the matching
    // int limit.
    EXPECT_EQ(float_muldiv(1, 1, 0), INT_MAX);       // no undefined conversion
    EXPECT_EQ(float_muldiv(-1, 1, 0), INT_MIN);
    EXPECT_EQ(float_muldiv(0, 1, 0), 0);             // NaN
    EXPECT_EQ(float_sqrt_int(99.0f), 9);
    EXPECT_EQ(float_sqrt_int(100.0f), 10);
}

TEST_F(FixedPoint, SinCosAtChosenAngles) {
    // One table step is 2^32 / 2048 = 0x200000. Up to one step either side of 0 the results follow
    // straight slopes; from 0x200001 they are table entries, so the cosine drops from 1073736771
    // to 1073721611 between neighbouring angles. Table positions are truncated: 30 degrees is
    // position 170.67 and reads entry 170.
    struct {
        uint32_t angle;
        int cos, sin;
    } const cases[] = {
        {0, 0x40000000, 0},
        {0x100000, 0x40000000 - 2526, 1647095},        // half a table step: the slopes
        {0x200000, 0x40000000 - 5053, 3294190},        // one table step
        {0x200001, 1073721611, 3294193},               // S[510], S[1]: the table
        {0xffffffff, 0x40000000, -1},                  // one unit below 0
        {0xffe00000, 0x40000000 - 5053, -3294190},
        {0xffdfffff, S(510), -S(1)},
        {0x20000000, 759250125, 759250125},            // 45 degrees
        {0x40000000, 0, 0x3fffffff},                   // 90: one unit below 1.0
        {0x40000001, 0, S(511)},
        {0x60000000, -759250125, 759250125},           // 135
        {0x80000000, -0x3fffffff, 0},                  // 180
        {0xa0000000, -759250125, -759250125},          // 225
        {0xc0000000, 0, -S(511)},                      // 270
        {0xe0000000, 759250125, -S(255)},              // 315
        {30 * bam_one_degree, S(341), S(170)},         // about 30 degrees
    };
    for (const auto& c : cases) {
        // Neither start value is an expected result, so an output the call fails to write shows
        // up.
        int cos = 12345, sin = 12345;
        sincos_bam(cos, sin, c.angle);
        EXPECT_EQ(cos, c.cos) << std::hex << "angle 0x" << c.angle;
        EXPECT_EQ(sin, c.sin) << std::hex << "angle 0x" << c.angle;
    }
}

TEST_F(FixedPoint, SinCosFollowTheCircle) {
    // The counter is 64 bits wide because a 32-bit one would wrap and never reach 2^32. The stride
    // gives 258 angles and is no multiple of a table step, so they fall at varying places within a
    // step.
    for (uint64_t a = 0; a < (1ull << 32); a += 0x00fedcbaull) {
        int c, s;
        sincos_bam(c, s, uint32_t(a));
        double t = double(a) / 4294967296.0 * 2 * M_PI;
        // One table step is 0.0031 of a radian.
        EXPECT_NEAR(c / 1073741824.0, std::cos(t), 0.0032) << a;
        EXPECT_NEAR(s / 1073741824.0, std::sin(t), 0.0032) << a;
    }
}

TEST_F(FixedPoint, InverseTablesAtTheirEdges) {
    // Results use 16384 for 90 degrees, so one table entry spans 32 units. A value equal to an
    // entry belongs to the segment below it: entry 1 gives 0, and one more gives 32.
    struct {
        int v, asin;
    } const cases[] = {
        {0, 0},
        {6588387, 0},                  // entry 1 itself
        {6588388, 32},                 // entry 1 plus one
        {-6588388, -32},
        {13176712, 63},
        {0x40000000, 5461},            // sine 0.5: 30 degrees is 5461.3
        {1518500250, 8191},            // entry 256
        {1518500251, 8192},
        {2147473542, 16339},           // entry 511
        {0x7fffffff, 16362},           // the last segment extended, not 16384
        {-0x7fffffff, -16362},
        {INT_MIN, -16362},             // a sine of -1 is not a sine of 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asin_table(c.v), c.asin) << c.v;
        // The arc cosine is taken from the size of the sine alone. It stays between 22 and 16384
        // and is the same for v and -v, so callers must handle the sign themselves.
        EXPECT_EQ(acos_table(c.v), 16384 - std::abs(c.asin)) << c.v;
        // INT_MIN has no positive counterpart in an int, so negating it would overflow.
        if (c.v == INT_MIN) continue;
        EXPECT_EQ(asin_table(-c.v), -c.asin) << c.v;
        EXPECT_EQ(acos_table(-c.v), acos_table(c.v)) << c.v;
    }
    EXPECT_EQ(acos_table(0), 16384);
    EXPECT_EQ(acos_table(6588387), 16384);
}

TEST_F(FixedPoint, TurnAngle) {
    // A quarter turn is 1024, but between quarters the result follows the sine, not the angle: 45
    // degrees gives 1024 * 0.7071 = 724, and 135 gives 2048 - 724 = 1324. The sign says whether
    // the cross product of a and b points along the reference; opposite directions have no cross
    // product and count as positive.
    struct {
        vec3d a, b, reference;
        int angle, sign;
    } const cases[] = {
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0},          // equal
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1024, 1},       // perpendicular, left turn about z
        {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 1024, -1},     // right turn
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, 2048, 1},      // opposite: half a turn
        {{0, 0, 2}, {0, 0, -3}, {1, 0, 0}, 2048, 1},
        {{1, 0, 0}, {M_SQRT1_2, M_SQRT1_2, 0}, {0, 0, 1}, 724, 1},      // 45: 1024 sin 45
        {{1, 0, 0}, {-M_SQRT1_2, M_SQRT1_2, 0}, {0, 0, 1}, 1324, 1},    // 135: mirrored
        {{1, 0, 0}, {-M_SQRT1_2, -M_SQRT1_2, 0}, {0, 0, 1}, 1324, -1},
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0, 0},          // a zero direction
    };
    for (const auto& c : cases) {
        // The value 99 is never a valid sign, so the call must write one even when the angle is 0.
        int sign = 99;
        EXPECT_EQ(vec3d_turn_angle(sign, c.a, c.b, c.reference), c.angle);
        EXPECT_EQ(sign, c.sign);
    }
}

TEST_F(FixedPoint, VectorHelpers) {
    EXPECT_EQ(vec3d_length({3, 4, 12}), 13.0f);
    EXPECT_EQ(vec3d_dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_TRUE(vec3d_dot_negative({1, 0, 0}, {-1, 1, 0}));
    // Perpendicular vectors have a dot product of 0, which does not count as negative.
    EXPECT_FALSE(vec3d_dot_negative({1, 0, 0}, {0, 1, 0}));
    vec3d c = vec3d_cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 1);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3. Swapping the operands would
    // flip each sign.
    c = vec3d_cross({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(c.x, -3);
    EXPECT_EQ(c.y, 6);
    EXPECT_EQ(c.z, -3);
}

TEST_F(FixedPoint, Normalize) {
    vec3d n = vec3d_normalize({0, 3, 4});
    EXPECT_EQ(n.x, 0);
    EXPECT_NEAR(n.y, 0.6, 1e-7);
    EXPECT_NEAR(n.z, 0.8, 1e-7);
    // 1e-46 is too small for a float and 1e-40 is below the normal float range. Such lengths give
    // a zero vector instead of a division by almost nothing.
    for (vec3d tiny : {vec3d{0, 0, 0}, vec3d{1e-46, -1e-46, 1e-46}, vec3d{1e-40, 0, 0}}) {
        vec3d z = vec3d_normalize(tiny);
        EXPECT_EQ(z.x, 0);
        EXPECT_EQ(z.y, 0);
        EXPECT_EQ(z.z, 0);
    }
    // The square, 1e-60, is far below the float range, so the sum of squares has to be formed in
    // double.
    n = vec3d_normalize({1e-30, 0, 0});  // small, but its length is a float
    EXPECT_NEAR(n.x, 1.0, 1e-6);
}

// A transform turned by a few rotations, with an origin. The table-driven
// rotations drift from orthonormal; the owner's repair is done here.
obj_transform sample_transform(uint32_t a, uint32_t b, uint32_t c, vec3d origin) {
    obj_transform t;
    obj_transform_rotate_z(t, a);
    obj_transform_rotate_y(t, b);
    obj_transform_rotate_x(t, c);
    vec3d x = vec3d_normalize(t.axis(0));
    // The order matters: x keeps its direction, z is made perpendicular to x and the old y, and y
    // is then rebuilt from both. Since z and x are perpendicular unit vectors, y needs no
    // normalising.
    vec3d z = vec3d_normalize(vec3d_cross(x, t.axis(1)));
    vec3d y = vec3d_cross(z, x);
    t.set_axis(0, x.x, x.y, x.z);
    t.set_axis(1, y.x, y.y, y.z);
    t.set_axis(2, z.x, z.y, z.z);
    t.origin = origin;
    return t;
}

// Takes a point from local to outer coordinates. The rotation comes first because the origin is
// already given in outer coordinates.
vec3d place(const obj_transform& t, const vec3d& p) { return vec3d_add(obj_transform_rotate(p, t), t.origin); }

void expect_near(const vec3d& a, const vec3d& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(FixedPoint, RotateIntoAndOutOfAFrame) {
    obj_transform t;
    obj_transform_rotate_z(t, bam_90_degrees);  // local x is world -y, local y is world x
    expect_near(obj_transform_rotate({1, 0, 0}, t), {0, -1, 0}, 1e-7);
    expect_near(obj_transform_rotate({0, 1, 0}, t), {1, 0, 0}, 1e-7);
    expect_near(obj_transform_unrotate({0, -1, 0}, t), {1, 0, 0}, 1e-7);

    obj_transform u = sample_transform(0x12345678, 0x9abcdef0, 0x0fedcba9, {1, 2, 3});
    vec3d v{0.3, -1.7, 2.5};
    expect_near(obj_transform_unrotate(obj_transform_rotate(v, u), u), v, 1e-6);
    // Local axis i in world coordinates is column i.
    for (int i = 0; i < 3; ++i) {
        vec3d e{i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
        // A unit vector picks out one column by multiplying with ones and zeros, which is exact,
        // so the tolerance can be 0.
        expect_near(obj_transform_rotate(e, u), u.axis(i), 0);
    }
}

TEST_F(FixedPoint, ComposeAppliesInnerThenOuter) {
    obj_transform outer = sample_transform(0x10000000, 0x20000000, 0x30000000, {10, -20, 30});
    obj_transform inner = sample_transform(0x70000000, 0x05000000, 0xd0000000, {-1, 2, 0.5});
    inner.rotated = 0;
    obj_transform result;
    // An arbitrary marker, to show that composing writes the rotation and origin but leaves this
    // field alone.
    result.rotated = 7;
    obj_transform_compose(result, outer, inner);
    EXPECT_EQ(result.rotated, 7);  // untouched
    for (vec3d p : {vec3d{0, 0, 0}, vec3d{1, 0, 0}, vec3d{-3, 4, 5}})
        expect_near(place(result, p), place(outer, place(inner, p)), 1e-5);

    obj_transform aliased = outer;
    // Here the destination is also the outer operand. Writing entries before the last read of them
    // would spoil later ones, so the result must match the separate destination exactly.
    obj_transform_compose(aliased, aliased, inner);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(aliased.r[k], result.r[k]);
    expect_near(aliased.origin, result.origin, 0);
}

TEST_F(FixedPoint, FastSquareRoot) {
    // Roots keep seven fraction bits, cut off and not rounded: the root of 10 is 2 * 1.5811,
    // 0.5811 * 128 is 74.4, and 2 * (1 + 74/128) = 3.15625. Zero, negative and very small inputs
    // such as 1e-8 give 0.
    struct {
        float x, root;
    } const cases[] = {
        {4, 2}, {0.25f, 0.5f}, {1, 1}, {16, 4}, {1024, 32}, {1.0f / 64, 0.125f},
        {2, 1.4140625f}, {10, 3.15625f}, {8, 2.828125f},
        {1e-8f, 0}, {0, 0}, {-4, 0}, {1.1920929e-7f, 0.0003452301f},
    };
    for (const auto& c : cases) EXPECT_EQ(fast_sqrt(c.x), c.root) << c.x;
    for (float x = 1e-6f; x < 1e12f; x *= 1.37f)
        EXPECT_NEAR(fast_sqrt(x), std::sqrt(x), std::sqrt(x) / 64) << x;  // seven mantissa bits
}

TEST_F(FixedPoint, SqrtTableEntries) {
    EXPECT_EQ(sqrt_table[0], 0);
    // The expected entries fit two halves: 0 to 127 for mantissas from 1 to 2, and 128 to 255 for
    // the same mantissas doubled, as odd exponents need. Entry 128 is the root of 2: 0.4142 * 128
    // = 53.02, stored as 53.
    EXPECT_EQ(sqrt_table[127], 52);
    EXPECT_EQ(sqrt_table[128], 53);
    EXPECT_EQ(sqrt_table[255], 127);
    // Equal neighbours are allowed, unlike in the sine table: the first 128 entries share the 53
    // values from 0 to 52.
    for (int i = 1; i < 256; ++i) EXPECT_GE(sqrt_table[i], sqrt_table[i - 1]) << i;
}

TEST(FixedPointStaticSetup, StaticSetUpFillsTheSqrtTable) {
    // Static set-up also reads the archive list of the working folder.
    qvtest::TempDir dir;
    dir.write("qvsetup.ini", "[RESOURCE]\n");
    qvtest::ScopedCwd cwd(dir.path());
    // Earlier tests may have filled the table, so it is cleared to prove that the set-up step does
    // the work.
    std::memset(sqrt_table, 0, sizeof sqrt_table);
    const static_setup_step steps[] = {sqrt_table_setup_step, resource_sets_setup_step};
    ASSERT_EQ(static_setup_run(steps), 0);
    EXPECT_EQ(sqrt_table[255], 127);
    EXPECT_EQ(fast_sqrt(10), 3.15625f);
    static_teardown();
}

}  // namespace
