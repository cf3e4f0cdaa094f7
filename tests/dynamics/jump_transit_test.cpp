// Hyperspace jumps: the carry time by rating, engines and tow; the jump
// threshold; the points on the jump line; an unwatched jump from its first
// step until its anomaly is freed; the eased carry and its speed cap.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/dynamics/damage_fixture.h"

namespace {

// Packed fields are read through a copy.
int32_t jt_i32(int32_t v) { return v; }
double jt_f64(double v) { return v; }
double jt_distance(const vec3d& a, const vec3d& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class JumpTransit : public qvtest::DamageFixture {
protected:
    void SetUp() override {
        qvtest::DamageFixture::SetUp();
        objdef& s = objdef_table[shuttle];
        s.class_flags = 0xa8;
        s.class_type = 24;
        s.max_speed = 400;
        s.cruise_speed = 200;
        s.thrust_gain = 0.5f;
        s.jump_range = 60000;
        s.jump_recharge_ms = 90000;
        s.yaw_rate = s.pitch_rate = s.roll_rate = 90;
    }
    // A static goal of the given radius on the x axis.
    static object_core* goal_at(double x, float radius) {
        auto* o = new object_core;
        o->flags = object_placed;
        o->region = region_handle(space);
        o->position = o->transform.origin = vec3d(x, 0, 0);
        o->radius = radius;
        o->life = life_active;
        goals.emplace_back(o);
        return o;
    }
    static dynamic* jumper(object_core* goal) {
        dynamic* d = make(shuttle);
        d->radius = 100;
        d->transit_countdown = -200.0f;
        set_target(*d, goal);
        return d;
    }
    // One world tick of the jumper as the region update runs it.
    static void tick(dynamic& d, int32_t ms = 100) {
        steer_block.position = d.position;
        steer_block.goal_set = 0;
        d.update(ms);
        Anomaly_update(regions[space], ms);
    }
    static inline std::vector<std::unique_ptr<object_core>> goals;
    void TearDown() override {
        for (auto& goal : goals) head_forget(goal.get());
        goals.clear();
        qvtest::DamageFixture::TearDown();
    }
};

TEST(JumpDuration, ByRatingEfficiencyAndTow) {
    struct row {
        int32_t rating;
        int efficiency, tow;
        int32_t expect;
    } rows[] = {
        {60000, 100, 100, 60000},   // a carrier at full engines
        {60000, 100, 50, 120000},   // its tow halves its speed
        {60000, 100, 10, 240000},   // never slower than at 25 %
        {60000, 75, 100, 80000},    // weaker engines
        {0, 100, 100, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(anomaly_duration(r.rating, r.efficiency, r.tow), r.expect) << r.rating << " " << r.efficiency << " " << r.tow;
}

TEST(JumpCarry, EasesInAndOut) {
    struct row {
        double t, f;
    } rows[] = {{0, 0}, {0.25, 0.0625}, {0.5, 0.5}, {0.75, 0.9375}, {1, 1}};
    for (const row& r : rows) EXPECT_NEAR(transit_carry_progress(r.t), r.f, 1e-9) << r.t;
}

TEST_F(JumpTransit, TheJumpThreshold) {
    // c = 5 x radius + 2 x goal radius (at most 2,000); a jump needs more
    // than c x 50 + 320,000 to go, 75 % engines and a drive.
    struct row {
        const char* name;
        float radius, goal_radius;
        double distance;
        int engines;
        int32_t countdown;
        bool jumps;
    } rows[] = {
        {"far enough", 100, 500, 2000000, 100, 0, true},
        {"c capped at 2,000: 350,000 is not past 420,000", 400, 500, 350000, 100, 0, false},
        {"c capped at 2,000: 421,000 is", 400, 500, 421000, 100, 0, true},
        {"75 % engines jump", 100, 500, 2000000, 75, 0, true},
        {"74 % fly on", 100, 500, 2000000, 74, 0, false},
        {"the drive recharges", 100, 500, 2000000, 100, 500, false},
    };
    for (const row& r : rows) {
        object_core* goal = goal_at(r.distance, r.goal_radius);
        dynamic* d = jumper(goal);
        d->radius = r.radius;
        d->health_engines = uint8_t(r.engines);
        d->jump_countdown_ms = r.countdown;
        d->goal_distance = float(r.distance);
        hyperspace_jump(*d, goal, 100);
        EXPECT_EQ(bool(d->transit), r.jumps) << r.name;
        if (r.jumps) {
            EXPECT_EQ(jt_i32(anomaly_resolve(d->transit)->duration), muldiv_sat(60000, 100, engine_efficiency(*d)))
                << r.name;
        }
    }
}

TEST_F(JumpTransit, AnUnwatchedJumpRunsItsStepsAndIsFreed) {
    object_core* goal = goal_at(2000000, 500);
    dynamic* d = jumper(goal);
    d->velocity = vec3d(40, 0, 0);
    anomaly_create(*d, 3000);
    const platform::handle32 record = d->transit;
    hyperspace_anomaly* a = anomaly_resolve(record);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(regions[space].anomalies == record);

    // Step 0 halves the velocity until the halved speed is 0.01 or less.
    tick(*d);
    EXPECT_EQ(jt_i32(a->step), anomaly_slow_down);
    EXPECT_NEAR(jt_f64(d->velocity.x), 20, 1e-6);
    while (a->step == anomaly_slow_down) tick(*d);
    EXPECT_NEAR(jt_distance(a->entry_point, d->position), 500, 1);  // five radii ahead
    const double short_of_goal = jt_distance(a->exit_point, goal->position);
    EXPECT_GT(short_of_goal, 2500 - 200);  // 5 x the goal radius back, then 100..200 aside
    EXPECT_LT(short_of_goal, 2500 + 200);

    // Nobody watches: five seconds in step 1, then straight to the carry.
    int ticks = 0;
    while (a->step == anomaly_align && ticks < 200) {
        tick(*d);
        ++ticks;
    }
    EXPECT_EQ(jt_i32(a->step), anomaly_carry);
    EXPECT_GE(ticks, 50);
    EXPECT_LE(ticks, 70);  // the turn to the entry comes first

    const vec3d entry = a->entry_point, exit = a->exit_point;
    // The tick that reached the carry already counted 100 ms of it.
    tick(*d);
    EXPECT_NEAR(jt_distance(d->position, entry), transit_carry_progress(100.0 / 3000) * jt_distance(entry, exit), 1);
    while (a->step == anomaly_carry) tick(*d);
    EXPECT_EQ(jt_i32(a->elapsed), 3000);
    // The last carry step ran just before the duration: a hair short of the exit.
    EXPECT_LT(jt_distance(d->position, exit), 0.001 * jt_distance(entry, exit));
    tick(*d);  // step 4: not watched, so no shimmer: done
    EXPECT_FALSE(d->transit);  // the anomaly update let it go in the same tick
    EXPECT_FALSE(regions[space].anomalies);
    EXPECT_EQ(jt_i32(d->jump_countdown_ms), 90000);  // the drive recharges
}

TEST_F(JumpTransit, ExitPointsShortOfAPlanetAndWhereAJumpingGoalComesOut) {
    object_core* planet = goal_at(3000000, 400000);
    dynamic* d = jumper(planet);
    hyperspace_anomaly a;
    anomaly_set_points(a, *d);
    EXPECT_NEAR(jt_f64(a.exit_point.x), 3000000 - 550000, 1e-3);
    EXPECT_NEAR(jt_f64(a.entry_point.x), 500, 1e-6);

    // Following a craft that is itself past the first step of a jump.
    dynamic* leader = jumper(planet);
    anomaly_create(*leader, 1000);
    hyperspace_anomaly* ahead = anomaly_resolve(leader->transit);
    ahead->step = anomaly_carry;
    ahead->exit_point = vec3d(0, 800000, 0);
    dynamic* follower = jumper(nullptr);
    set_target(*follower, leader);
    hyperspace_anomaly b;
    anomaly_set_points(b, *follower);
    EXPECT_NEAR(jt_f64(b.entry_point.y), 500, 1e-6);  // the line runs to the leader's exit
    // Once past step 0 the points stay.
    b.step = anomaly_align;
    const vec3d kept = b.entry_point;
    set_target(*follower, planet);
    anomaly_set_points(b, *follower);
    EXPECT_NEAR(jt_distance(b.entry_point, kept), 0, 1e-9);
}

TEST_F(JumpTransit, TheCarrySpeedIsCapped) {
    dynamic* d = jumper(goal_at(1, 1));
    anomaly_create(*d, 1000);
    hyperspace_anomaly* a = anomaly_resolve(d->transit);
    a->step = anomaly_carry;
    a->entry_point = vec3d();
    a->exit_point = vec3d(1e9, 0, 0);
    d->speed = 5;
    steer_block.position = d->position;
    transit_step(*d, 100);  // elapsed 0: the speed stays as the first step set it
    EXPECT_NEAR(jt_f64(d->speed), 0, 1e-6);
    a->elapsed = 400;
    transit_step(*d, 100);
    EXPECT_EQ(jt_f64(d->speed), double(transit_speed_cap));
}

}  // namespace
