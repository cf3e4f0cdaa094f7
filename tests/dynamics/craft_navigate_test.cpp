// The craft navigation step: route legs steered at the jump point and
// passed there, waypoint sets followed (advance, wait, codes, landing at a
// waypoint with a wait time, the end of the list), attack passes and the
// break-off, holding states, the arrival step and the throttle step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

int V(int v) { return v; }
platform::handle32 H(platform::handle32 h) { return h; }
// Packed fields are read through a copy.
double D(double v) { return v; }

class CraftNavigate : public DamageFixture {
protected:
    static constexpr int vega = region_total;  // a second space region, one jump away
    enum : int { planet_location, jump_location };

    void describe_regions(std::vector<connect_region_desc>& list) override { describe_planet_and_gate(list); }

    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        standin_recording = true;
        load(vega);
        object_group* g = group_from_handle(regions[space].group);
        const vec3d at[] = {vec3d(0, 0, -9000000), vec3d(600000, 0, 0)};
        int n = 0;
        for (region_location& l : region_locations(regions[space])) {
            auto* o = new object_core;
            o->region = region_handle(space);
            o->position = o->transform.origin = at[n++];
            o->radius = 500;
            o->life = life_active;
            l.static_object = head_handle(o);
            group_add_static(*g, o);
        }
        objdef& f = objdef_table[fighter];
        f.class_flags = 0xa8;  // flies, makes attack passes, has engines
        f.max_speed = 1600;
        f.cruise_speed = 900;
        f.surface_speed = 100;
        f.thrust_gain = 0.5f;
        f.nav_distance = 600;
        f.pitch_rate = 90;
        f.roll_rate = 180;
        f.yaw_rate = 80;
        objdef_table[shuttle] = f;
        objdef_table[shuttle].class_type = 20;
    }
    void TearDown() override {
        route_cache_free();
        standin_reset();
        DamageFixture::TearDown();
    }
    static object_core* gate() {
        return static_cast<object_core*>(head_resolve(region_locations(regions[space])[jump_location].static_object));
    }
    // One navigation call as the update step makes it: the working position
    // is the object's own.
    static void navigate(dynamic& d, int32_t dt = 100) {
        steer_block.position = d.position;
        steer_block.goal_set = 0;
        craft_navigate(d, dt);
    }
    static dynamic* fighter_at(const vec3d& where, int where_region = space) {
        dynamic* d = make(fighter, where_region);
        d->set_position(where);
        d->radius = 20;
        d->maneuver = 2;
        return d;
    }
};

TEST_F(CraftNavigate, AnOrderToAnotherRegionSteersAtTheJumpPointAndPassesThere) {
    dynamic* d = fighter_at(vec3d(0, 0, 0));
    order_goto_region(*d, vega);
    ASSERT_EQ(V(d->order), 26);
    d->state = 8;  // whatever it did before, the pending leg makes it fly into the gate
    navigate(*d);
    EXPECT_EQ(head_resolve(d->route_gate), gate());
    EXPECT_EQ(steer_block.goal_set, 1);
    EXPECT_NEAR(steer_block.goal.x, 600000, 1);
    EXPECT_NEAR(D(d->goal_distance), 600000, 1);
    EXPECT_GT(D(d->speed), 0);  // the throttle opened
    EXPECT_EQ(H(d->region), region_handle(space));
    // Within the margin (radius + 100 with no target) the arrival passes the
    // jump point.
    d->set_position(vec3d(600000 - 80, 0, 0));
    navigate(*d);
    EXPECT_EQ(H(d->region), region_handle(vega));  // jumped through
    EXPECT_EQ(V(d->goal_region), -1);  // arrived
    // A JUMP order at the gate as its target halts there and forgets it.
    dynamic* j = fighter_at(vec3d(600000, 0, 50));
    j->order = 14;
    set_target(*j, gate());
    navigate(*j);
    EXPECT_EQ(H(j->region), region_handle(vega));
    EXPECT_EQ(V(j->state), 14);
    EXPECT_FALSE(j->target);
}

TEST_F(CraftNavigate, HoldingStatesAndTheGoalThatPatrolsNeverReach) {
    struct row {
        const char* name;
        int order, state;
        bool derelict, hold;
        int goal_region;
        bool arrives;
    } rows[] = {
        {"a dock order flies into the station and arrives", 0, 8, false, false, -1, true},
        {"a derelict halts whatever its state", 0, 2, true, false, -1, false},
        {"the hold switch halts without a goal region", 4, 2, false, true, -1, false},
        {"patrol (7) never counts as arriving", 7, 2, false, false, -1, false},
        {"sweep (9) arrives", 9, 2, false, false, -1, true},
        {"cap (10) never counts as arriving", 10, 2, false, false, -1, false},
    };
    for (const row& r : rows) {
        standin_reset();
        standin_recording = true;
        dynamic* station_object = make(station);
        station_object->set_position(vec3d(1000, 0, 0));
        station_object->radius = 200;
        dynamic* d = fighter_at(vec3d(800, 0, 0));
        d->velocity = vec3d(100, 0, 0);
        d->goal = d->target = head_handle(station_object);
        d->order = uint8_t(r.order);
        d->state = uint8_t(r.state);
        d->derelict = r.derelict ? 1 : 0;
        d->hold_position = r.hold ? 1 : 0;
        d->goal_region = int16_t(r.goal_region);
        navigate(*d);
        // HALT brakes by 0.9 of the velocity a second: 91 % after 100 ms.
        const bool halted = std::fabs(d->velocity.x - 91) < 1e-3;
        EXPECT_EQ(halted, r.derelict || r.hold) << r.name;
        // An AI craft without a stay time vanishes as it docks.
        const bool docked = d->life != life_active;
        EXPECT_EQ(docked, r.arrives && r.order == 0) << r.name;
        if (r.order == 0 && !docked) {
            EXPECT_EQ(V(d->state), 2) << r.name;  // go-to-the-goal orders fly into it
        }
    }
}

TEST_F(CraftNavigate, AnAttackPassEndsInABreakOffAndTheBreakPointLeadsBack) {
    dynamic* target = make(freighter);
    target->set_position(vec3d(0, 20000, 0));
    target->radius = 50;
    // A pass that has been aligning too long ends at once, far from the target.
    dynamic* d = fighter_at(vec3d(0, 0, 0));
    d->order = 1;
    d->state = 7;
    set_target(*d, target);
    d->align_timer_ms = -1;
    navigate(*d);
    EXPECT_EQ(V(d->state), 1);
    EXPECT_EQ(V(d->break_timer_ms), 750);
    EXPECT_EQ(V(d->align_timer_ms), 0);
    // Closer than radius + 25 to the break point: back to PURSUE.
    d->set_position(vec3d_add(d->break_point, vec3d(10, 0, 0)));
    navigate(*d);
    EXPECT_EQ(V(d->state), 7);
    // With the break timer run out and the target more than 8 margins away.
    d->state = 1;
    d->break_timer_ms = 0;
    d->break_point = vec3d(0, -90000, 0);
    d->set_position(vec3d(0, -50000, 0));
    navigate(*d);
    EXPECT_EQ(V(d->state), 7);
    // A pass flown home: within the lead distance the pass is over.
    dynamic* p = fighter_at(vec3d(0, 19900, 0));
    p->order = 1;
    p->state = 7;
    p->velocity = vec3d(0, 900, 0);
    set_target(*p, target);
    navigate(*p);
    EXPECT_EQ(V(p->state), 1);
    EXPECT_EQ(V(p->break_timer_ms), 750);
    // Without a target the pursuit ends in a search.
    dynamic* lost = fighter_at(vec3d(5, 5, 5));
    lost->state = 7;
    lost->order = 4;
    navigate(*lost);
    EXPECT_EQ(V(lost->state), 8);
}

class Waypoints : public CraftNavigate {
protected:
    // The player's fighter in slot 1 (not the craft the player flies) with
    // three point waypoints along x in `where`.
    dynamic* craft_with_set(const uint8_t (&orders)[3], int where = space) {
        craft_record* c = player_record(1, fighter, where);
        c->radius = 20;
        c->maneuver = 2;
        c->state = 6;
        c->order = 28;
        waypoint_set* s = waypoint_sets(1);
        for (int n = 0; n < 3; ++n) {
            s->kinds[n] = orders[n] == order_end_of_list ? waypoint_none : waypoint_point;
            s->points[n] = vec3d(10000.0 * (n + 1), 0, 0);
            s->regions[n] = region_handle(where);
            s->orders[n] = orders[n];
        }
        s->current = 0;
        return c;
    }
};

TEST_F(Waypoints, TheCraftFollowsItsSetAndCarriesOutEachOrder) {
    struct row {
        const char* name;
        uint8_t orders[3];
        double at_x;  // where the craft stands
        int current_after;
        double goal_x;  // 0: no goal checked
        const char* recorded;
    } rows[] = {
        {"far from the first waypoint", {201, 201, 200}, 0, 0, 10000, nullptr},
        {"reaching a PROCEED waypoint moves on to the next", {201, 201, 200}, 9800, 1, 20000, nullptr},
        {"a WAIT waypoint holds the craft", {202, 201, 200}, 9800, 0, 10000, nullptr},
        {"a LAND waypoint in space holds the craft", {245, 201, 200}, 9800, 0, 10000, nullptr},
        // (What the orders do to a player shuttle: the shuttle tests of world/.)
        {"a delivery is done and the set moves on", {212, 201, 200}, 9800, 1, 20000, nullptr},
        {"collecting a drone moves on", {218, 201, 200}, 9800, 1, 20000, nullptr},
    };
    for (const row& r : rows) {
        standin_reset();
        standin_recording = true;
        waypoints_reset_all();
        dynamic* d = craft_with_set(r.orders);
        d->set_position(vec3d(r.at_x, 0, 0));
        d->target = {};
        navigate(*d);
        EXPECT_EQ(V(waypoint_sets(1)->current), r.current_after) << r.name;
        EXPECT_NEAR(steer_block.goal.x, r.goal_x, 1) << r.name;
        if (r.recorded) {
            EXPECT_EQ(standin_count(r.recorded, d), 1) << r.name;
        }
        EXPECT_EQ(V(d->state), 6) << r.name;
    }
}

TEST_F(Waypoints, TheWaitAsksOncePerGameMinute) {
    static int minute = 7;
    dynamics_import.game_clock = [] {
        game_clock_reading r;
        r.minute_counter = minute;
        return r;
    };
    dynamic* d = craft_with_set({202, 201, 200});
    d->set_position(vec3d(9900, 0, 0));
    static int asked = 0;
    asked = 0;
    world_import.radio_message_post = [](int channel, const char* text, const char*, const char*, int ms, int, int) {
        if (channel == 0 && ms == 1000 && std::string(text).starts_with("FC1 ")) ++asked;
    };
    for (int i = 0; i < 3; ++i) navigate(*d);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(V(waypoint_sets(1)->wait_stamp), 8);
    minute = 9;
    navigate(*d);
    EXPECT_EQ(asked, 2);
    world_import.radio_message_post = nullptr;
}

TEST_F(Waypoints, TheEndOfTheListAndARepeatSendTheCraftHome) {
    for (const uint8_t last : {uint8_t(201), uint8_t(211)}) {
        standin_reset();
        standin_recording = true;
        waypoints_reset_all();
        qvtest::command_calls.clear();
        dynamic* home = make(station);
        home->set_position(vec3d(0, 50000, 0));
        dynamic* d = craft_with_set({201, last, 200});
        static_cast<craft_record*>(d)->slot_state = 5;
        d->home = head_handle(home);
        waypoint_sets(1)->current = 1;
        d->set_position(vec3d(19900, 0, 0));
        navigate(*d);
        // The list ran out (or the REPEAT finished it): home to dock.
        EXPECT_LT(V(waypoint_sets(1)->current), 2) << int(last);
        EXPECT_EQ(V(d->order), 0) << int(last);
        EXPECT_EQ(V(d->state), 2) << int(last);
        EXPECT_EQ(head_resolve(d->target), home) << int(last);
    }
}

TEST_F(Waypoints, AWaypointWithAWaitTimeOnASurfaceLandsTheCraft) {
    objdef_table[fighter].class_flags |= 0x08;
    dynamic* d = craft_with_set({245, 201, 200}, surface);
    ASSERT_EQ(waypoint_sets(1)->wait_time(), 10000);
    d->set_position(vec3d(9990, 0, 1524));
    // With its engines off a player fighter on a surface does nothing.
    navigate(*d);
    EXPECT_EQ(V(d->state), 6);
    static_cast<craft_record*>(d)->engines_on = 1;
    navigate(*d);
    EXPECT_EQ(V(d->state), 15);
    EXPECT_EQ(V(d->landing_pad), -1);
    EXPECT_NEAR(D(d->landing_point.x), 10000, 1);
    EXPECT_EQ(V(waypoint_sets(1)->current), 0);  // landing ops carry the order out later
}

TEST_F(CraftNavigate, TheThrottleEasesFromTopSpeedToCruise) {
    dynamic* goal = make(freighter);
    goal->radius = 50;
    struct row {
        const char* name;
        float distance;
        vec3d goal_at;
        int engines;
        float goal_speed;
        double expect_target;  // -1: speed left alone
    } rows[] = {
        {"far away: top speed", 500000, vec3d(500000, 0, 0), 100, 0, 1600},
        {"within the stopping distance: cruise", 5000, vec3d(5000, 0, 0), 100, 0, 900},
        {"a quarter into the blend", 6400, vec3d(6400, 0, 0), 100, 0, 900 + 700 * 0.25},
        {"a fast goal lifts the cruise speed", 5000, vec3d(5000, 0, 0), 100, 1000, 1200},
        {"weak engines give no thrust", 5000, vec3d(5000, 0, 0), 20, 0, 0},
        {"a goal behind leaves the speed alone", 5000, vec3d(-5000, 0, 0), 100, 0, -1},
    };
    for (const row& r : rows) {
        dynamic* d = fighter_at(vec3d(0, 0, 0));
        d->health_engines = uint8_t(r.engines);
        d->goal_distance = r.distance;
        d->event_bits = event_towed;
        d->speed = 100;
        goal->set_position(r.goal_at);
        goal->velocity = vec3d(0, r.goal_speed, 0);
        hyperspace_jump(*d, goal, 100);
        if (r.expect_target < 0) {
            EXPECT_EQ(D(d->speed), 100) << r.name;
            continue;
        }
        const double k = r.engines * 100 * 0.5 * 0.0001;
        const double target = r.engines > 24 ? r.expect_target * r.engines / 100 : 0;
        EXPECT_NEAR(D(d->speed), (target - 100) * k, 0.5) << r.name;
        EXPECT_EQ(d->event_bits & event_towed, 0) << r.name;
    }
    // A carrier with a hyperdrive far from its goal opens an anomaly of its
    // drive's rating at full engines and leaves its speed to the jump.
    objdef_table[warship].class_flags = 0x80;
    objdef_table[warship].jump_range = 60000;
    objdef_table[warship].class_type = 24;
    objdef_table[warship].thrust_gain = 0.5f;
    objdef_table[warship].max_speed = 400;
    dynamic* w = make(warship);
    w->radius = 100;
    w->goal_distance = 2000000;
    goal->set_position(vec3d(2000000, 0, 0));
    w->owner_slot = -1;
    // Nothing to aim the jump at: it cannot be paid, the drive waits a
    // second and the craft flies on.
    hyperspace_jump(*w, goal, 100);
    EXPECT_FALSE(w->transit);
    EXPECT_EQ(V(w->jump_countdown_ms), 1000);
    EXPECT_GT(D(w->speed), 0);
    w->jump_countdown_ms = 0;
    set_target(*w, goal);
    w->speed = 7;
    hyperspace_jump(*w, goal, 100);
    const hyperspace_anomaly* jump = anomaly_resolve(w->transit);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(V(jump->duration), 60000);
    EXPECT_EQ(V(jump->step), anomaly_slow_down);
    EXPECT_EQ(D(w->speed), 7);
}

TEST_F(CraftNavigate, TheTowPointHangsBehindTheTugWhereTheFrameDrawsIt) {
    dynamic* tug = fighter_at(vec3d(1000, 0, 0));
    dynamic* pod = make(cargo_pod);
    pod->radius = 10;
    tug->tow_target = head_handle(pod);
    tug->velocity = vec3d(100, 0, 0);
    dynamics_import.world_clock = [] { return int32_t(1000); };
    dynamics_import.frame_clock = [] { return int32_t(3000); };
    // 30 degrees behind and below the tug, both radii (30) from it.
    struct row {
        const char* name;
        bool multiplayer;
        uint8_t server;
        double x;
    } rows[] = {
        {"the single-player program: the tug's position", false, 0, 1000},
        {"a network client: where the frame draws the tug, 2 s on", true, 0, 1200},
        {"the server: the tug's position", true, 1, 1000},
    };
    for (const row& r : rows) {
        multiplayer_program = r.multiplayer;
        dedicated_server = r.server;
        const vec3d p = tow_point(*tug);
        EXPECT_NEAR(p.x, r.x - 0.866 * 30, 0.01) << r.name;
        EXPECT_NEAR(p.z, -15, 0.01) << r.name;
    }
    multiplayer_program = false;
    dedicated_server = 0;
}

TEST_F(CraftNavigate, TheArrivalByOrder) {
    dynamic* dead = make(station);
    dead->life = 0x81;
    dynamic* d = fighter_at(vec3d(0, 0, 0));
    d->order = 0;
    arrive(*d, dead);
    EXPECT_EQ(d->life, life_active);  // the station died on the way
    dynamic* alive = make(station);
    arrive(*d, alive);
    EXPECT_NE(d->life, life_active);  // docked: without a stay time it is gone
    // LEAVE without a goal region: with a target the craft vanishes.
    dynamic* leaver = fighter_at(vec3d(0, 0, 0));
    leaver->order = 26;
    leaver->goal_region = -1;
    set_target(*leaver, alive);
    arrive(*leaver, alive);
    EXPECT_EQ(V(leaver->life), 0x7E);
    // A tow at a reference other than its destination, the lock made:
    // order NONE, WAYFOLLOW.
    dynamic* tug = fighter_at(vec3d(0, 0, 0));
    dynamic* pod = make(cargo_pod);
    tug->order = 27;
    tug->tow_target = head_handle(pod);
    pod->towed_by = head_handle(tug);
    set_target(*tug, pod);
    arrive(*tug, pod);
    EXPECT_EQ(V(tug->order), 28);
    EXPECT_EQ(V(tug->state), 6);
    EXPECT_FALSE(tug->target);
}

// RECOVER at its target: a craft is taken aboard (vanishes, stays or is
// hidden by the order value), a pod's cargo comes over, a bay's crew person
// puts its bay entry into service; then the craft goes on along its way.
TEST_F(CraftNavigate, TheRecoverArrivalByTarget) {
    objdef_table[fighter].turnaround = 1200000;
    dynamic* base = make(station);
    base->bay_capacity = 1;
    base->bay_craft = block_alloc(sizeof(bay_entry), "Test", __LINE__);
    minute_counter = 500;
    struct row {
        const char* name;
        int target_class;
        int person_id;
        int order_value;
        bool in_bay;
        uint8_t life_after;  // the target's
        bool goes_on;        // order NONE, WAYFOLLOW, target cleared
    } rows[] = {
        {"a derelict, taken aboard", warship, -1, 0, false, life_vanished, true},
        {"a derelict, left where it is", warship, -1, 1, false, life_active, true},
        {"a derelict, hidden", warship, -1, 2, false, life_deactivated, true},
        // An emptied pod is gone for good, whatever the order value.
        {"a cargo pod", cargo_pod, -1, 2, false, life_vanished, true},
        {"a bay's crew person", person, -1, 0, true, life_vanished, false},
        {"a crew person", person, 40, 0, false, life_vanished, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dynamic* self = fighter_at(vec3d(0, 0, 0));
        dynamic* t = make(r.target_class);
        t->person_id = int16_t(r.person_id);
        if (r.target_class == cargo_pod) {
            t->cargo_kinds = 1;
            t->cargo = block_alloc(4, "Test", __LINE__);
            const int16_t pair[2] = {83, 12};
            std::memcpy(block_bytes(t->cargo).data(), pair, sizeof pair);
        }
        auto* bay = reinterpret_cast<bay_entry*>(block_bytes(base->bay_craft).data());
        *bay = {};
        if (r.in_bay) {
            t->home = head_handle(base);
            bay->state = 2;
            bay->craft = head_handle(t);
        }
        self->order = 11;
        self->order_value = int16_t(r.order_value);
        set_target(*self, t);
        arrive(*self, t);
        EXPECT_EQ(V(t->life), V(r.life_after));
        EXPECT_EQ(V(self->order) == 28 && V(self->state) == 6 && !self->target, r.goes_on)
            << V(self->order) << " " << V(self->state);
        if (r.target_class == cargo_pod) EXPECT_EQ(self->item_count(83), 12);
        if (r.in_bay) {
            EXPECT_EQ(V(bay->state), 3);
            EXPECT_FALSE(H(bay->craft));
            EXPECT_EQ(V(bay->ready_time), 500 + 200);  // the service time at condition 100
        }
    }
    minute_counter = 0;
}

}  // namespace
