// The navigation step of people on foot and the transporter: followers
// sent through the pads after 2, 4 and 6 seconds, a follower walked through
// only when a pad is near, the five-minute wait of the player, the states
// that stand and shoot, a follower aiming where its leader aims, and the
// concealment of a prone person.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ai/foot_fixture.h"

namespace {

using foottest::FootFixture;

class FootNavigate : public FootFixture {
protected:
    void SetUp() override {
        FootFixture::SetUp();
        djp_class = station;  // the fixture's stations are the pads here
    }
    void TearDown() override {
        djp_class = -1;
        FootFixture::TearDown();
    }
};

TEST_F(FootNavigate, TransportingPutsThePersonBeforeThePointAndSendsItsFollowers) {
    dynamic* leader = person(sol, {0, 0, 0});
    leader->place_facing(vec3d{}, vec3d{0, 100, 0});
    dynamic* pad = make(station, sol, {500, 0, 0});
    std::vector<dynamic*> followers;
    for (int i = 0; i < 3; ++i) {
        followers.push_back(person(sol, {double(i), 5, 0}));
        followers.back()->leader = head_handle(leader);
    }
    dynamic* stranger = person(sol, {9, 9, 0});
    transport_to(*leader, pad, vec3d{500, 0, 0});
    EXPECT_NEAR(vec3d_length(vec3d_sub(leader->position, vec3d{500, -3, 0})), 0, 1e-4);
    EXPECT_NEAR(leader->transform.axis(0).y, 1, 1e-5);  // facing as before
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(+followers[size_t(i)]->station_wait, 2000 * (i + 1));
        EXPECT_NEAR(foottest::gap(followers[size_t(i)]->break_point, pad->position), 0, 1e-6);
    }
    EXPECT_EQ(+stranger->station_wait, 0);
    EXPECT_EQ(+leader->station_wait, 0);  // not the player
}

TEST_F(FootNavigate, ThePlayerWaitsFiveMinutesUnlessTheLogIsOpen) {
    dynamic* body = person(sol, {0, 0, 0});
    aitest::the_player = body;
    dynamic* pad = make(station, sol, {50, 0, 0});
    transport_to(*body, pad, pad->position);
    EXPECT_EQ(+body->station_wait, 300000);
    // Again: the countdown is cleared by the move, and set anew.
    transport_to(*body, pad, pad->position);
    EXPECT_EQ(+body->station_wait, 300000);
    qvtest::start_log();
    body->station_wait = 0;
    transport_to(*body, pad, pad->position);
    qvtest::stop_log();
    EXPECT_EQ(+body->station_wait, 0);
}

TEST_F(FootNavigate, AFollowerAtItsBreakPointGoesThroughTheNearestPads) {
    for (bool pads : {false, true}) {
        dynamic* leader = person(sol, {1000, 0, 0});
        dynamic* leader_pad = pads ? make(station, sol, {1010, 0, 0}) : nullptr;
        if (pads) make(station, sol, {3, 0, 0});
        dynamic* f = person(sol, {0, 0, 0});
        f->leader = head_handle(leader);
        f->station_wait = 1;
        f->break_point = {1, 0, 0};
        steer_block.position = f->position;
        person_navigate(*f, 50);
        if (pads) {
            EXPECT_NEAR(vec3d_length(vec3d_sub(f->position, leader_pad->position)), 3, 1e-4);
            EXPECT_EQ(+f->station_wait, 0);
        } else {
            EXPECT_NEAR(foottest::gap(f->position, (vec3d{0, 0, 0})), 0, 1e-6);
        }
        for (dynamic* d : {leader, f}) d->life = 0;
        regions[sol].remove_dynamic(leader, true);
        regions[sol].remove_dynamic(f, true);
        leader->release(false);
        f->release(false);
        delete leader;
        delete f;
    }
}

TEST_F(FootNavigate, StandingStatesShootAtTheReferenceAndFollowersAimWhereTheLeaderAims) {
    for (int state : {15, 9, 14}) {
        dynamic* d = person(sol, {0, 0, 0});
        dynamic* enemy = make(fighter, sol, {30, 0, 0});
        d->state = uint8_t(state);
        d->order = 6;
        d->target = head_handle(enemy);
        d->velocity = {4, 0, 0};
        steer_block.position = d->position;
        fire_request = false;
        person_navigate(*d, 50);
        EXPECT_TRUE(fire_request) << state;
        EXPECT_NEAR(foottest::gap(steer_block.goal, enemy->position), 0, 1e-6) << state;
        EXPECT_NEAR(foottest::gap(d->velocity, (vec3d{})), 0, 1e-6) << state;
    }
    dynamic* leader = person(sol, {0, 0, 0});
    leader->aim_point = {7, 8, 9};
    dynamic* f = person(sol, {2, 0, 0});
    f->leader = head_handle(leader);
    f->state = 14;
    f->order = 6;
    person_navigate(*f, 50);
    EXPECT_NEAR(foottest::gap(steer_block.goal, leader->aim_point), 0, 1e-6);
}

// Turning on the spot and walking backwards: about 1.1 degrees a call
// about the up axis (left positive), and backwards at a walking speed that
// falls by dt x 0.8 a call down to -6400, the velocity along the facing.
TEST_F(FootNavigate, TheTurnAndReverseStatesTurnOnTheSpotAndWalkBackwards) {
    const double step = 200.0 / 65536.0 * 2 * 3.14159265358979;
    const struct {
        int state;
        double turned;     // radians after three calls, left positive
        float walk_speed;  // after three calls of 100 ms from 0
    } rows[] = {
        {20, 3 * step, 0}, {21, -3 * step, 0}, {22, 0, -240}, {23, 3 * step, -240}, {24, -3 * step, -240},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        dynamic* d = person(sol, {0, 0, 0});
        d->place_facing(vec3d{}, vec3d{100, 0, 0});
        d->state = uint8_t(row.state);
        d->order = 6;
        for (int i = 0; i < 3; ++i) person_navigate(*d, 100);
        const vec3d x = d->transform.axis(0);
        // The sine table's steps make a call's turn 12/4096 of a full turn.
        EXPECT_NEAR(std::atan2(x.y, x.x), row.turned, 3 * 0.001);
        EXPECT_NEAR(x.z, 0, 1e-5);
        EXPECT_FLOAT_EQ(d->walk_speed, row.walk_speed);
        // Backwards along the facing (as it was before the call's turn): the
        // radius x walking speed / 1000.
        EXPECT_NEAR(vec3d_length(d->velocity), d->radius * std::fabs(row.walk_speed) * 0.001f, 1e-4);
        if (row.walk_speed < 0) EXPECT_LT(vec3d_dot(d->velocity, x), -0.99f * vec3d_length(d->velocity));
        EXPECT_EQ(+d->state, row.state);  // it stays in the state
    }
    // The reverse speed stops at -6400.
    dynamic* d = person(sol, {0, 0, 0});
    d->state = 22;
    d->order = 6;
    for (int i = 0; i < 100; ++i) person_navigate(*d, 100);
    EXPECT_FLOAT_EQ(d->walk_speed, -6400);
}

TEST_F(FootNavigate, AProneRemotePersonIsConcealedAfterItsCountdown) {
    static bool client = false;
    dynamics_import.network_client = [] { return client; };
    dynamic* d = person(sol);
    fp_set_posture(*d, 2);
    struct row {
        bool client;
        int32_t countdown;
        bool concealed;
    } rows[] = {{true, 5000, false}, {true, 0, true}, {false, 0, false}};
    for (const row& r : rows) {
        client = r.client;
        d->contact_countdown = r.countdown;
        EXPECT_EQ(is_person_concealed(*d), r.concealed) << r.client << " " << r.countdown;
    }
    fp_set_posture(*d, 0);
    client = true;
    EXPECT_FALSE(is_person_concealed(*d));
    client = false;
}

}  // namespace
