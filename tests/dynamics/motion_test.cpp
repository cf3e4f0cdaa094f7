// The motion step: the velocity along the heading on the ground, the
// alignment of a flyer's velocity, the push of one step, deck contact in
// space, the tow percent, the efficiencies and the planet proximity bands.
#include <algorithm>
#include <cmath>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

class Motion : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        probe_standin = {};
        steer_block = {};
        objdef& f = objdef_table[fighter];
        f.class_flags |= 0x08 | 0x20;
        f.cruise_speed = 200;
        f.max_speed = 400;
        objdef& v = objdef_table[freighter];  // a ground vehicle: mobile, does not fly
        v.class_flags |= 0x20;
        v.cruise_speed = 50;
        v.max_speed = 100;
    }
    void TearDown() override {
        standin_reset();
        probe_standin = {};
        DamageFixture::TearDown();
    }
    static void step(dynamic& d, int ms = 100) {
        steer_block.position = d.position;
        craft_motion_step(d, ms);
        commit_motion(d);
    }
};

TEST_F(Motion, AGroundVehicleKeepsItsSpeedThroughATurn) {
    dynamic* d = make(freighter, surface);
    d->velocity = vec3d(10, 0, 0);
    obj_transform_rotate_z(d->transform, bam_90_degrees);  // now heading along -y
    d->speed = 0;
    step(*d);
    EXPECT_NEAR(vec3d_length(d->velocity), 10.0, 1e-4);
    EXPECT_NEAR(vec3d_dot(vec3d_normalize(d->velocity), d->transform.axis(0)), 1.0, 1e-5);
    // Moving backwards it stays backwards along the heading.
    d->velocity = vec3d_scale(d->transform.axis(0), -5.0f);
    d->speed = 0;  // the last step left its speed as this step's thrust
    step(*d);
    EXPECT_NEAR(vec3d_dot(d->velocity, d->transform.axis(0)), -5.0, 1e-4);
}

TEST_F(Motion, AFlyersVelocitySwingsTowardsItsHeading) {
    struct row {
        const char* name;
        double speed;
        uint32_t extra_flags;
        bool aligned;
    } rows[] = {{"moving", 100.0, 0, true}, {"below 0.5", 0.4, 0, false}, {"keeps sliding", 100.0, 0x8000, false}};
    for (const row& r : rows) {
        objdef_table[fighter].class_flags = 0x08 | 0x20 | r.extra_flags;
        dynamic* d = make(fighter);
        d->velocity = vec3d(0, r.speed, 0);  // sideways
        d->speed = 0;
        step(*d);
        const double turned = std::acos(std::clamp(vec3d_dot(vec3d_normalize(d->velocity), vec3d(0, 1, 0)), -1.0f, 1.0f));
        if (r.aligned) {
            // At most 2000 turn units a step, whatever its length (within
            // one step of the sine table, 2048 to a turn).
            EXPECT_NEAR(turned, 2000.0 / 65536.0 * 2.0 * M_PI, 2.0 * M_PI / 2048) << r.name;
        } else {
            EXPECT_NEAR(turned, 0.0, 1e-6) << r.name;
        }
        EXPECT_EQ(d->event_bits & event_towed, event_towed) << r.name;
    }
}

TEST_F(Motion, APushMovesTheObjectForExactlyOneStep) {
    dynamic* d = make(fighter);
    d->push = vec3d(50, 0, 0);
    step(*d, 100);
    EXPECT_DOUBLE_EQ(d->position.x, 5.0);
    EXPECT_DOUBLE_EQ(d->push.x, 0.0);
    step(*d, 100);
    EXPECT_DOUBLE_EQ(d->position.x, 5.0);
}

TEST_F(Motion, AnObjectOnADeckRestsOnItOrLeavesIt) {
    dynamic* deck = make(station);
    dynamic* d = make(fighter);
    d->standing_on = head_handle(deck);
    d->landed = 1;
    d->radius = 10;
    d->set_position(vec3d(0, 0, 5));
    probe_standin.hit = true;
    probe_standin.height = 2.0f;
    step(*d);
    EXPECT_EQ(d->landed, 1);
    EXPECT_NEAR(d->position.z, 2.0 + d->model_bottom_offset(), 1e-6);
    // Nothing below any more: it leaves the deck.
    probe_standin.hit = false;
    step(*d);
    EXPECT_EQ(d->landed, 0);
    EXPECT_FALSE(d->standing_on);
}

TEST_F(Motion, TheTowPercentIsTheTugsShareOfTheRadii) {
    struct row {
        const char* name;
        std::vector<float> chain;  // radii of the towed objects in order
        int percent;
    } rows[] = {{"nothing", {}, 100}, {"one its size", {10}, 50}, {"two its size", {10, 10}, 33},
                {"a much larger one", {100}, 25}};
    for (const row& r : rows) {
        dynamic* tug = make(freighter);
        tug->radius = 10;
        dynamic* link = tug;
        for (float radius : r.chain) {
            dynamic* towed = make(fighter);
            towed->radius = radius;
            link->tow_target = head_handle(towed);
            towed->towed_by = head_handle(link);
            link = towed;
        }
        EXPECT_EQ(towing_speed_percent(*tug), r.percent) << r.name;
        if (link != tug) {
            EXPECT_EQ(towing_speed_percent(*link), 100) << r.name;  // a towed object: 100
        }
        EXPECT_EQ(is_towed(*link), link != tug) << r.name;
    }
}

TEST_F(Motion, Efficiencies) {
    dynamic* d = make(fighter);
    d->health_engines = 70;
    d->health_weapons = 60;
    EXPECT_EQ(engine_efficiency(*d), 0);  // engines do not count for this class
    objdef_table[fighter].class_flags |= 0x80;
    EXPECT_EQ(engine_efficiency(*d), 70);
    EXPECT_EQ(gun_efficiency(*d), 60);
    d->derelict = 1;
    EXPECT_EQ(engine_efficiency(*d), 0);
    EXPECT_EQ(gun_efficiency(*d), 0);
}

}  // namespace
