// The motion step: the velocity along the heading on the ground, the
// alignment of a flyer's velocity, the push of one step, deck contact in
// space, the tow percent, the efficiencies and the planet proximity bands.
#include <algorithm>
#include <cmath>

#include "tests/dynamics/damage_fixture.h"
#include "tests/support/box_group.h"

namespace {

using qvtest::DamageFixture;

class Motion : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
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
    // A deck 100 wide whose top lies at world z 2 (model y is world z).
    dynamic* deck = make(station);
    deck->group = qvtest::crash_box_group("DECK.3D", {-50, -10, -50}, {50, 2, 50})->handle;
    dynamic* d = make(fighter);
    d->standing_on = head_handle(deck);
    d->landed = 1;
    d->radius = 10;
    d->set_position(vec3d(0, 0, 5));
    step(*d);
    EXPECT_EQ(d->landed, 1);
    EXPECT_NEAR(d->position.z, 2.0 + d->model_bottom_offset(), 1e-6);
    // Nothing below any more: it leaves the deck.
    deck->set_position(vec3d(1000, 0, 0));
    step(*d);
    EXPECT_EQ(d->landed, 0);
    EXPECT_FALSE(d->standing_on);
}

// On a deck pitched 30 degrees (a carrier climbing), an object whose bottom
// lies nearly a radius below its centre stays on it step after step: it is
// set down along its up axis, not straight up, which would leave it beyond
// the probe's reach of one radius.
TEST_F(Motion, AnObjectStaysOnATiltedDeck) {
    dynamic* deck = make(station);
    deck->group = qvtest::crash_box_group("DECK.3D", {-50, -10, -50}, {50, 2, 50})->handle;
    obj_transform_rotate_y(deck->transform, bam_90_degrees / 3);
    obj_transform_orthonormalize(deck->transform);
    objdef_table[fighter].bottom_distance = 9;
    dynamic* d = make(fighter);
    d->standing_on = head_handle(deck);
    d->landed = 1;
    d->radius = 10;
    d->transform = deck->transform;
    d->set_position(vec3d_add(deck->position, obj_transform_rotate(vec3d(20, 0, 2 + 9), deck->transform)));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        step(*d);
        ASSERT_EQ(d->landed, 1);
        const vec3d local = obj_transform_unrotate(vec3d_sub(d->position, deck->position), deck->transform);
        EXPECT_NEAR(local.z, 2.0 + 9.0, 1e-3);
        EXPECT_NEAR(local.x, 20.0, 1e-3);
    }
    EXPECT_EQ(dynamic_resolve(d->standing_on), deck);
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

TEST_F(Motion, LiftOffRisesALandedFlyerOffTheSurfaceOnly) {
    struct row {
        const char* name;
        int where;
        bool landed;
        bool flyer;
        int32_t liftoff_ms;
        bool lifts;
    } rows[] = {{"landed flyer on a surface", surface, true, true, 0, true},
                {"in space", space, true, true, 0, false},
                {"not landed", surface, false, true, 0, false},
                {"a ground vehicle", surface, true, false, 0, false},
                {"already lifting", surface, true, true, 1200, false}};
    for (const row& r : rows) {
        dynamic* d = make(r.flyer ? fighter : freighter, r.where);
        d->radius = 10;
        d->landed = r.landed ? 1 : 0;
        d->liftoff_ms = r.liftoff_ms;
        d->maneuver = 0;
        lift_off(*d);
        EXPECT_EQ(int32_t(d->liftoff_ms), r.lifts ? 4000 : r.liftoff_ms) << r.name;
        if (!r.lifts) {
            EXPECT_DOUBLE_EQ(vec3d_length(d->velocity), 0.0) << r.name;
            continue;
        }
        EXPECT_EQ(d->landed, 0) << r.name;
        EXPECT_EQ(int(d->maneuver), 2) << r.name;
        // One radius a second forward, two up.
        EXPECT_NEAR(d->velocity.x, 10.0, 1e-5) << r.name;
        EXPECT_NEAR(d->velocity.z, 20.0, 1e-5) << r.name;
    }
}

TEST_F(Motion, ABreakPointLiesAheadOfTheReferenceAndAboveTheGround) {
    world_import.planet_surface_height = [](const region*, double, double, float* h) {
        *h = 30.0f;
        return true;
    };
    struct row {
        const char* name;
        int class_index;
        int where;
        double reference_z;
        double z;  // < 0: free (the random offset)
    } rows[] = {{"ground vehicle on the ground", freighter, surface, 500.0, 30.0},
                {"flyer held 45.72 above the ground", fighter, surface, 0.0, -1.0},
                {"in space", fighter, space, 0.0, -1.0}};
    for (const row& r : rows) {
        dynamic* d = make(r.class_index, r.where);
        d->radius = 20;
        steer_block.reference = vec3d(1000, 0, r.reference_z);
        crt::srand(7);
        pick_break_point(*d);
        const vec3d first = d->break_point;
        // The same seed draws the same point.
        crt::srand(7);
        pick_break_point(*d);
        const vec3d point = d->break_point;
        EXPECT_DOUBLE_EQ(point.x, first.x) << r.name;
        EXPECT_DOUBLE_EQ(point.y, first.y) << r.name;
        // 4 to 7 reach lengths (radius + 100) ahead along the heading.
        const double ahead = point.x - 1000.0;
        EXPECT_GE(ahead, 4 * 120.0 - 1) << r.name;
        EXPECT_LE(ahead, 7 * 120.0 + 1) << r.name;
        if (r.z >= 0) {
            EXPECT_DOUBLE_EQ(point.z, r.z) << r.name;
        } else if (r.where == surface) {
            EXPECT_GE(point.z, 30.0 + 45.72 - 1e-3) << r.name;
        }
    }
    // A target in the region adds its size to the reach.
    dynamic* d = make(fighter);
    dynamic* target = make(station);
    d->radius = 20;
    target->radius = 380;
    d->target = head_handle(target);
    steer_block.reference = vec3d();
    for (int seed = 1; seed < 20; ++seed) {
        crt::srand(unsigned(seed));
        pick_break_point(*d);
        const double ahead = d->break_point.x;
        EXPECT_GE(ahead, 4 * 500.0 - 1);
        EXPECT_LE(ahead, 7 * 500.0 + 1);
    }
}

// A planetary body of radius 1000 at the origin of the space region.
class NearAPlanet : public Motion {
protected:
    void describe_regions(std::vector<connect_region_desc>& list) override {
        connect_location_desc l;
        l.id = 0;
        l.kind = 1;
        l.name = "Orrin IV";
        l.links = {surface};
        list[space].locations.push_back(l);
    }
    void SetUp() override {
        Motion::SetUp();
        std::span<region_location> locations = region_locations(regions[space]);
        ASSERT_EQ(locations.size(), 1u);
        body = new object_core;
        body->class_index = station;
        body->radius = 1000;
        locations[0].static_object = head_handle(body);
        group_add_static(*group_from_handle(regions[space].group), body);
    }
    object_core* body = nullptr;
};

TEST_F(NearAPlanet, ObjectsAreDrawnInHeldOffOrSetOutside) {
    struct row {
        const char* name;
        double distance;  // from the body's centre
        double moved;     // along the outward direction after one 100 ms tick
    } rows[] = {
        // Drawn in: f = (d - (r + 100000)) / 100000 with r = 1010; 0.1 x -(0 + 1000) x f x 0.05.
        {"drawn in", 1010 + 150000.0, -0.1 * 1000.0 * 0.5 * 0.05},
        {"beyond the reach", 1010 + 250000.0, 0.0},
        // Pushed out: f = 1 - (d - (r + 55000)) / 45000; 0.1 x (0 + 10000) x f x 0.05.
        {"pushed out", 1010 + 77500.0, 0.1 * 10000.0 * 0.5 * 0.05},
        // Too close: set to 1.01 x (r + 55000) at once.
        {"set outside", 1010 + 1000.0, (1010 + 55000.0) * 1.01 - (1010 + 1000.0)},
    };
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        d->radius = 10;
        d->set_position(vec3d(r.distance, 0, 0));
        steer_block.position = d->position;
        planet_proximity(*d, 100);
        EXPECT_NEAR(steer_block.position.x - r.distance, r.moved, 1e-2) << r.name;
        EXPECT_DOUBLE_EQ(vec3d_length(d->velocity), 0.0) << r.name;  // displaced, not sped up
    }
    // The player's craft and a towed object are left alone.
    dynamic* d = make(fighter);
    d->radius = 10;
    d->set_position(vec3d(1010 + 1000.0, 0, 0));
    qvtest::the_player = d;
    steer_block.position = d->position;
    planet_proximity(*d, 100);
    EXPECT_DOUBLE_EQ(steer_block.position.x, 1010 + 1000.0);
}

}  // namespace
