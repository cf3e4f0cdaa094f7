// Steering: the rate-limited turn, self-levelling, the turn-rate limiter,
// the maneuver changes, the fixed orbit, and a craft that steers onto a
// goal point.
#include <algorithm>
#include <cmath>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

// The rotations take their sine from a table of 2048 steps to a turn.
constexpr double table_step_degrees = 360.0 / 2048;

// Degrees between two directions.
double degrees_between(const vec3d& a, const vec3d& b) {
    const double dot = (a.x * b.x + a.y * b.y + a.z * b.z) /
                       (std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    return std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / M_PI;
}

class Steering : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        steer_block = {};
        objdef& f = objdef_table[fighter];
        f.class_flags |= 0x08 | 0x80 | 0x20;  // flies in three dimensions, engines count, mobile
        f.yaw_rate = f.pitch_rate = 90.0f;
        f.roll_rate = 60.0f;
        f.max_speed = 400;
        f.cruise_speed = 200;
    }
    void TearDown() override {
        standin_reset();
        DamageFixture::TearDown();
    }
};

TEST_F(Steering, ARateLimitedTurn) {
    struct row {
        const char* name;
        vec3d a;          // the fixed direction
        int sign_axis;
        int keep_sign;
        float scale;
        int max;
        int result;
        double towards;   // degrees from a to the forward axis afterwards
    } rows[] = {
        // A quarter turn off: |a x b| = 1, so the scale alone decides.
        {"scaled", vec3d(0, 1, 0), 0, 0, 1000.0f, 16384, 1000, 90.0 - 1000 * 360.0 / 65536},
        {"clamped by max", vec3d(0, 1, 0), 0, 0, 5000.0f, 2000, 2000, 90.0 - 2000 * 360.0 / 65536},
        // Parallel: 16 with the identity rotation.
        {"parallel", vec3d(1, 0, 0), 0, 0, 1000.0f, 16384, 16, 0.0},
        {"antiparallel", vec3d(-1, 0, 0), 0, 0, 1000.0f, 16384, 16, 180.0},
        // a has a negative local y: kept, the sign turns away from a.
        {"kept sign", vec3d(0, -1, 0), 2, 1, 1000.0f, 16384, 1000, 90.0 + 1000 * 360.0 / 65536},
        {"sign not kept", vec3d(0, -1, 0), 2, 0, 1000.0f, 16384, 1000, 90.0 - 1000 * 360.0 / 65536},
    };
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        const int used = turn_towards(*d, r.sign_axis, r.a, d->transform.axis(0), r.scale, r.max, r.keep_sign, nullptr);
        EXPECT_EQ(used, r.result) << r.name;
        // Within one step of the sine table (2048 to a turn).
        EXPECT_NEAR(degrees_between(r.a, d->transform.axis(0)), r.towards, table_step_degrees) << r.name;
        // The frame stays a rotation.
        EXPECT_NEAR(vec3d_dot(d->transform.axis(0), d->transform.axis(1)), 0.0, 1e-5) << r.name;
    }
    // With a vector to turn, the orientation stays and the vector swings to b.
    dynamic* d = make(fighter);
    vec3d v(0, 1, 0);
    EXPECT_EQ(turn_towards(*d, 0, v, d->transform.axis(0), 1000.0f, 16384, 0, &v), 1000);
    EXPECT_NEAR(degrees_between(v, vec3d(1, 0, 0)), 90.0 - 1000 * 360.0 / 65536, table_step_degrees);
    EXPECT_DOUBLE_EQ(d->transform.axis(0).x, 1.0);
}

TEST_F(Steering, SelfLevellingTurnsAtMost45DegreesAndNotWhenVertical) {
    struct row {
        double tilt;  // degrees of the up axis from vertical
        int ms;
        int result;
    } rows[] = {{0.0, 100, 16}, {180.0, 100, 16}, {30.0, 100, 1000}, {60.0, 1000, 8192}};
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        obj_transform_rotate_x(d->transform, uint32_t(r.tilt * 11930464.7));
        const double before = degrees_between(d->transform.axis(2), vec3d(0, 0, 1));
        // The tilt itself is a table angle: |sin| x 2000 of the tilt made.
        const int expected = r.result == 1000 ? int(std::sin(before * M_PI / 180.0) * 2000.0) : r.result;
        EXPECT_NEAR(self_level(*d, r.ms), expected, 1) << r.tilt;
        const double after = degrees_between(d->transform.axis(2), vec3d(0, 0, 1));
        const double turned = r.result == 16 ? 0.0 : expected * 360.0 / 65536;
        EXPECT_NEAR(before - after, turned, 0.3) << r.tilt;
    }
}

TEST_F(Steering, TheTurnRateLimitFollowsEnginesAndTow) {
    struct row {
        const char* name;
        uint8_t engines;
        bool towing;
        float cap;
        float limit;  // degrees a step
    } rows[] = {
        {"healthy", 100, false, 0, 9.0f},       // 90 deg/s x 0.1 s
        {"no engines", 0, false, 0, 1.8f},      // 20 %
        {"towing its size", 100, true, 0, 5.4f},  // (5000 + 2500) / 12500
        {"capped", 100, false, 3.0f, 3.0f},
        {"cap above the limit", 100, false, 20.0f, 9.0f},
    };
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        d->health_engines = r.engines;
        if (r.towing) {
            dynamic* towed = make(fighter);
            towed->radius = d->radius = 10;
            d->tow_target = head_handle(towed);
            towed->towed_by = head_handle(d);
        }
        const float rate = limited_turn_rate(*d, 100000, 1, 0.0f, 90.0f, 0.1f, r.cap, 2);
        EXPECT_NEAR(rate, r.limit * 11930464.0f * 0.25f, r.limit * 11930464.0f * 0.01f) << r.name;
        // The error's sign gives the rate's.
        EXPECT_LT(limited_turn_rate(*d, 100000, -1, 0.0f, 90.0f, 0.1f, r.cap, 2), 0.0f) << r.name;
    }
}

TEST_F(Steering, ManeuversChangeAsTheGoalLies) {
    enum kind { flyer, walker };
    struct row {
        const char* name;
        kind k;
        uint8_t maneuver;
        vec3d goal;  // in world axes, the craft at the origin facing +x
        uint8_t after;
    } rows[] = {
        {"follow, goal behind", flyer, 2, vec3d(-1000, 10, 0), 6},
        {"follow, goal high", flyer, 2, vec3d(100, 0, 1000), 4},
        {"follow, goal wide", flyer, 2, vec3d(100, 1000, 0), 6},
        {"follow, slight", flyer, 2, vec3d(1000, 100, 0), 2},
        {"follow, walker behind", walker, 2, vec3d(-1000, 10, 0), 2},
        {"yaw align, aligned", flyer, 6, vec3d(1000, 0, 0), 2},
        {"pitch align, aligned", flyer, 4, vec3d(1000, 0, 0), 2},
        {"roll align, walker", walker, 3, vec3d(0, 1000, 0), 6},
        {"roll align, done", flyer, 3, vec3d(1000, 0, 1), 4},
        {"avoid turn, aligned", flyer, 14, vec3d(1000, 0, 0), 13},
        {"avoid follow, no list", flyer, 15, vec3d(1000, 0, 0), 2},
        {"none", flyer, 0, vec3d(-1000, 0, 0), 0},
    };
    for (const row& r : rows) {
        objdef_table[naval].class_flags = 0x20;  // a mobile class that does not fly
        objdef_table[naval].class_type = 16;
        objdef_table[naval].yaw_rate = 90.0f;
        dynamic* d = make(r.k == flyer ? fighter : naval);
        d->maneuver = r.maneuver;
        d->avoid_vector = vec3d(1, 0, 0);
        steer_block.position = d->position;
        steer_block.goal = r.goal;
        steer(*d, 0.1f);
        EXPECT_EQ(d->maneuver, r.after) << r.name;
    }
}

TEST_F(Steering, AGoalOnTheWorkingPositionTurnsNothing) {
    dynamic* d = make(fighter);
    d->maneuver = 2;
    steer_block.position = steer_block.goal = vec3d(5, 5, 5);
    steer(*d, 0.1f);
    EXPECT_DOUBLE_EQ(d->transform.axis(0).x, 1.0);
    EXPECT_EQ(d->maneuver, 2);
}

TEST_F(Steering, AFixedOrbitHoldsItsRadius) {
    dynamic* centre = make(station);
    dynamic* d = make(fighter);
    d->maneuver = 5;
    d->orbit_centre = head_handle(centre);
    d->orbit_radius = 1000;
    d->speed = 100;
    d->set_position(vec3d(1000, 0, 0));
    for (int i = 0; i < 300; ++i) {
        steer_block.position = d->position;
        steer(*d, 0.1f);
        commit_motion(*d);
        ASSERT_NEAR(vec3d_length(d->position), 1000.0, 5.0) << i;
    }
    // 30 s at 100 units a second: about half way round.
    EXPECT_LT(d->position.x, 0.0);
    // Without its centre the orbit stops.
    d->orbit_centre = {};
    steer(*d, 0.1f);
    EXPECT_EQ(d->maneuver, 0);
}

TEST_F(Steering, ACraftSteersOntoAGoalPointAndClosesOnIt) {
    dynamic* d = make(fighter);
    d->maneuver = 2;
    const vec3d goal(0, 20000, 3000);
    double before = vec3d_length(vec3d_sub(goal, d->position));
    for (int i = 0; i < 300; ++i) {
        steer_block.position = d->position;
        steer_block.goal = goal;
        steer_block.goal_set = 1;
        d->speed = std::max(0.0f, 100.0f - vec3d_length(d->velocity));  // thrust up to 100 m/s
        steer(*d, 0.1f);
        craft_motion_step(*d, 100);
        commit_motion(*d);
    }
    EXPECT_LT(degrees_between(d->transform.axis(0), vec3d_sub(goal, d->position)), 5.0);
    EXPECT_LT(vec3d_length(vec3d_sub(goal, d->position)), before - 1000.0);
}

}  // namespace
