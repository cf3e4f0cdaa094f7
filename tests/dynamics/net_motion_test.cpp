// Network copies: a received orientation gives a spin or a correction, the
// position setter smooths a copy's turn between messages and records a local
// object's sample, radar entries follow a position set, a copy flies on
// between messages and closes on its master's track, and a copy's own update
// keeps its timers and detonates an expired missile. Times are on the
// messages' tick clock, which the fixture keeps apart from the game clock.
#include <cmath>
#include <functional>

#include "dynamics/net_motion.h"

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

constexpr double degree = M_PI / 180.0;

vec3d forward_at(double yaw) { return {std::cos(yaw), std::sin(yaw), 0}; }
vec3d lateral_at(double yaw) { return {-std::sin(yaw), std::cos(yaw), 0}; }
double yaw_of(const dynamic& d) {
    const vec3d x = d.transform.axis(0);
    return std::atan2(x.y, x.x);
}

class NetMotion : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        steer_block = {};
        clock_ms = 1000;
        // The game clock runs apart from the tick clock the messages carry
        // (a client joins a server that has run for a while).
        dynamics_import.world_clock = [] { return clock_ms + 600000; };
    }
    void TearDown() override {
        multiplayer_program = false;
        clock_ms = 0;
        DamageFixture::TearDown();
    }
    // A copy mastered elsewhere, facing `yaw`.
    dynamic* copy_facing(double yaw) {
        dynamic* d = make(fighter);
        d->flags |= object_remote;
        turn(*d, yaw);
        return d;
    }
    static void turn(dynamic& d, double yaw) {
        const vec3d x = forward_at(yaw), y = lateral_at(yaw);
        d.transform.set_axis(0, x.x, x.y, x.z);
        d.transform.set_axis(1, y.x, y.y, y.z);
        d.transform.set_axis(2, 0, 0, 1);
    }
    // The last received sample: `yaw` at `time`.
    static void received(dynamic& d, double yaw, int32_t time) {
        d.blends[1].sample_time = time;
        d.blends[1].forward_axis = forward_at(yaw);
        d.blends[1].lateral_axis = lateral_at(yaw);
    }
    static inline int& clock_ms = tick_clock_ms;
};

TEST_F(NetMotion, AReceivedOrientationSpinsOnOrOnlyCorrects) {
    const struct {
        const char* name;
        double copy, last, got;  // yaws in degrees
        int32_t last_time, time;
        double spin_rate;   // radians a second
        double correction;  // radians
    } rows[] = {
        // The master turned 10 degrees in half a second; the copy stands 2
        // degrees short: it spins on and corrects a quarter.
        {"spins on", 8, 0, 10, 1000, 1500, 20 * degree, 0.5 * degree},
        // 50 degrees off, more than twice the turn: correct only, all of it.
        {"far off", 60, 0, 10, 1000, 1500, 0, 50 * degree},
        // Past a right angle the correction is the obtuse one.
        {"behind", 150, 0, 10, 1000, 1500, 0, 140 * degree},
        // Two samples of the same time: no rate, no division by zero.
        {"same time", 8, 0, 10, 1500, 1500, 0, 0.5 * degree},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        dynamic* d = copy_facing(r.copy * degree);
        received(*d, r.last * degree, r.last_time);
        d->blends[1].velocity = {10, 0, 0};
        d->velocity = {20, 0, 0};
        d->stamp = r.time;
        net_motion_target(*d, forward_at(r.got * degree), lateral_at(r.got * degree));
        // Copies: the records are packed.
        const motion_blend last = d->blends[1], prev = d->blends[2];
        EXPECT_EQ(int32_t(prev.sample_time), r.last_time);  // the old sample moved down
        EXPECT_EQ(int32_t(last.sample_time), r.time);
        EXPECT_NEAR(double(last.forward_axis.y), std::sin(r.got * degree), 1e-12);
        EXPECT_NEAR(double(last.spin_rate), r.spin_rate, 1e-9);
        // The copy's axes are floats.
        EXPECT_NEAR(double(last.correction_target), r.correction, 1e-6);
        EXPECT_EQ(double(last.correction_applied), 0);
        const double seconds = (r.time - r.last_time) * 0.001;
        EXPECT_NEAR(double(last.acceleration.x), seconds > 0 ? 10 / seconds : 0.0, 1e-9);
        // The turn is about the vertical, towards the received yaw.
        if (r.correction > 0) EXPECT_NEAR(double(last.correction_axis.z), r.got < r.copy ? -1.0 : 1.0, 1e-9);
        // The orientation itself waits for the position setter.
        EXPECT_NEAR(yaw_of(*d), r.copy * degree, 1e-6);
    }
}

TEST_F(NetMotion, HostileAxesTurnNothing) {
    dynamic* d = copy_facing(0);
    received(*d, 0, 500);
    d->stamp = 1000;
    net_motion_target(*d, {0, 0, 0}, {1e300, 1e300, 1e300});
    EXPECT_EQ(double(d->blends[1].spin_rate), 0);
    EXPECT_EQ(double(d->blends[1].correction_target), 0);
    multiplayer_program = true;
    clock_ms = 1100;
    update_position(*d, d->position);
    EXPECT_NEAR(yaw_of(*d), 0, 1e-6);
    EXPECT_TRUE(std::isfinite(d->transform.axis(0).x));
}

TEST_F(NetMotion, APositionSetSpinsACopyOnlyWhenTheClockMovesOutsideATransit) {
    multiplayer_program = true;
    const struct {
        const char* name;
        int32_t now;
        int32_t prev_time;
        bool in_transit;
        double turned;  // radians
    } rows[] = {
        {"spins", 1100, 500, false, 0.1},
        {"clock stood", 1000, 500, false, 0},
        {"in a transit", 1100, 500, true, 0},
        {"no interval", 1100, 1000, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        clock_ms = 1000;
        dynamic* d = copy_facing(0);
        d->blends[0].sample_time = 1000;
        received(*d, 0, 1000);
        d->blends[2].sample_time = r.prev_time;
        d->blends[1].spin_rate = 1.0;  // a radian a second about the vertical
        d->blends[1].spin_axis = {0, 0, 1};
        d->blends[0].position = {};
        d->velocity = {100, 0, 0};
        if (r.in_transit) d->transit = head_handle(make(fighter));
        clock_ms = r.now;
        const vec3d at(5, 6, 7);
        update_position(*d, at);
        // Within a step of the sine table (2048 to a turn).
        EXPECT_NEAR(yaw_of(*d), r.turned, 2 * M_PI / 2048);
        EXPECT_NEAR(std::atan2(d->velocity.y, d->velocity.x), r.turned, 2 * M_PI / 2048);
        EXPECT_EQ(double(d->position.x), 5);
        EXPECT_EQ(double(d->transform.origin.z), 7);
        // A copy in a transit records its sample as a local object does.
        EXPECT_EQ(double(d->blends[0].position.x), r.in_transit ? 5.0 : 0.0);
    }
}

TEST_F(NetMotion, TheCorrectionEasesInAndOutThenStops) {
    multiplayer_program = true;
    dynamic* d = copy_facing(30 * degree);
    d->blends[0].sample_time = 1000;
    received(*d, 0, 0);
    d->blends[2].sample_time = -1000;
    d->stamp = 1000;
    net_motion_target(*d, forward_at(0), lateral_at(0));
    ASSERT_NEAR(double(d->blends[1].correction_target), 30 * degree, 1e-6);
    // Messages a second apart: the correction runs over the next two.
    std::vector<double> yaws;
    for (int tick = 1; tick <= 30; ++tick) {
        clock_ms = 1000 + 100 * tick;
        update_position(*d, d->position);
        yaws.push_back(yaw_of(*d));
    }
    for (size_t i = 1; i < yaws.size(); ++i) EXPECT_LE(yaws[i], yaws[i - 1] + 1e-9) << "tick " << i + 1;
    // Slow at first, then faster.
    EXPECT_LT(30 * degree - yaws[0], yaws[8] - yaws[9]);
    // Near the received yaw, and still from two intervals on.
    EXPECT_LT(std::fabs(yaws[19]), 10 * degree);
    EXPECT_EQ(yaws.back(), yaws[19]);
    EXPECT_EQ(double(d->blends[1].correction_applied), 0);
}

TEST_F(NetMotion, ALocalObjectRecordsItsSampleAndTheRadarEntryFollows) {
    static std::vector<std::pair<vec3d, bool>> moves;
    moves.clear();
    dynamics_import.contact_moved = [](dynamic*, const vec3d& point, bool stale) { moves.push_back({point, stale}); };
    for (bool multiplayer : {false, true}) {
        SCOPED_TRACE(multiplayer ? "multiplayer" : "single player");
        multiplayer_program = multiplayer;
        clock_ms = 1000;
        dynamic* d = make(fighter);
        d->contact_index = 3;
        d->velocity = {1, 2, 3};
        d->blends[0] = {};
        d->blends[0].sample_time = 1000;
        d->stamp = 0;
        clock_ms = 1500;
        update_position(*d, vec3d(10, 20, 30));
        EXPECT_EQ(int32_t(d->blends[0].sample_time), multiplayer ? 1500 : 1000);
        EXPECT_EQ(double(d->blends[0].position.x), multiplayer ? 10.0 : 0.0);
        EXPECT_EQ(double(d->blends[0].velocity.z), multiplayer ? 3.0 : 0.0);
        EXPECT_EQ(int32_t(d->stamp), multiplayer ? 1500 : 0);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back().first.y, 20);
        EXPECT_EQ(moves.back().second, multiplayer);
        // Off the radar: no entry to follow.
        moves.clear();
        d->contact_index = -1;
        update_position(*d, vec3d(11, 20, 30));
        EXPECT_TRUE(moves.empty());
    }
}

TEST_F(NetMotion, AReceivedPositionIsClosedOnUnlessTheCopyMustJump) {
    const struct {
        const char* name;
        bool remote, awaiting_first, in_transit;
        double standing;  // x where the copy stands; the message says 110
        double stays;     // where it is to stand now
    } rows[] = {
        {"near: closes on it as it flies", true, false, false, 100, 100},
        {"its first position", true, true, false, 100, 110},
        {"in a transit", true, false, true, 100, 110},
        {"far off", true, false, false, 110 + 1001, 110},
        {"just inside the jump distance", true, false, false, 110 + 999, 110 + 999},
        {"not a copy", false, false, false, 100, 110},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        dynamic* d = make(fighter);
        if (r.remote) d->flags |= object_remote;
        d->state_bits = r.awaiting_first ? state_initialised : 0;
        if (r.in_transit) d->transit = head_handle(make(fighter));
        d->position = vec3d(r.standing, 0, 0);
        const vec3d at = net_position_target(*d, vec3d(110, 5, 0));
        EXPECT_EQ(double(at.x), r.stays);
        EXPECT_EQ(double(at.y), r.stays == 110 ? 5.0 : 0.0);
        // The track starts at the received position either way.
        EXPECT_EQ(double(d->blends[1].position.x), 110);
    }
}

TEST_F(NetMotion, BetweenMessagesACopyFliesOnAndClosesOnItsTrack) {
    multiplayer_program = true;
    dynamic* d = copy_facing(0);
    d->state_bits = 0;
    d->stamp = clock_ms;
    d->velocity = {100, 0, 0};
    d->blends[1].position = vec3d(20, 0, 0);
    // A tick: 10 on, and 0.4 of the 20 left to the track (30) closed.
    remote_update(*d, 100);
    EXPECT_NEAR(double(d->position.x), 18, 1e-9);
    EXPECT_NEAR(double(d->blends[1].position.x), 30, 1e-9);
    // Each tick moves on by about its velocity's share: no jump, and the
    // gap shrinks to nothing.
    double before = d->position.x;
    for (int tick = 0; tick < 20; ++tick) {
        clock_ms += 100;
        remote_update(*d, 100);
        const double step = d->position.x - before;
        before = d->position.x;
        EXPECT_GT(step, 10.0 - 1e-9);
        EXPECT_LT(step, 10.0 + 0.4 * 12 + 1e-9);
    }
    EXPECT_NEAR(double(d->position.x), double(d->blends[1].position.x), 1e-3);
    EXPECT_NEAR(double(d->blends[1].position.x), 30 + 20 * 10, 1e-9);
}

TEST_F(NetMotion, ACopyNotInFreeFlightHoldsAndItsTrackStartsWhereItIs) {
    multiplayer_program = true;
    const struct {
        const char* name;
        std::function<void(dynamic&)> set;
    } rows[] = {
        {"towed", [](dynamic& d) { d.towed_by = head_handle(make(fighter)); }},
        // Its deck carries it: a drift would pull it back to where the deck was.
        {"standing on a carrier", [](dynamic& d) { d.standing_on = head_handle(make(fighter)); }},
        {"docked", [](dynamic& d) { d.state_bits = state_docked; }},
        {"awaiting its first position", [](dynamic& d) { d.state_bits = state_initialised; }},
        {"master silent for 5 s", [](dynamic& d) { d.stamp = clock_ms - 5001; }},
        {"destroyed", [](dynamic& d) { d.life = life_destroyed; }},
        {"track far off", [](dynamic& d) { d.blends[1].position = vec3d(2000, 0, 0); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        dynamic* d = copy_facing(0);
        d->state_bits = 0;
        d->stamp = clock_ms;
        d->velocity = {100, 0, 0};
        d->position = vec3d(50, 0, 0);
        d->blends[1].position = vec3d(70, 0, 0);
        r.set(*d);
        remote_update(*d, 100);
        // A towed copy goes where its tug takes it.
        if (!d->towed_by) EXPECT_EQ(double(d->position.x), 50);
        EXPECT_EQ(double(d->blends[1].position.x), double(d->position.x));
    }
}

TEST_F(NetMotion, ACopysUpdateKeepsItsPlaceRunsItsTimersAndDetonatesAnExpiredMissile) {
    multiplayer_program = true;
    dynamic* d = copy_facing(0);
    d->velocity = {100, 0, 0};
    d->arrival_fx_timer = 150;
    d->lifetime = 300;
    remote_update(*d, 100);
    // It flies on at its velocity, without its own motion step's thrust.
    EXPECT_EQ(double(d->position.x), 10);
    EXPECT_EQ(int32_t(d->arrival_fx_timer), 50);
    EXPECT_EQ(int32_t(d->lifetime), 200);
    EXPECT_EQ(d->life, life_active);

    dynamic* missile = make(shot);
    missile->flags |= object_remote;
    missile->lifetime = 100;
    remote_update(*missile, 100);
    EXPECT_EQ(missile->life, life_destroyed);
}

}  // namespace
