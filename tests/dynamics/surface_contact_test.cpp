// Craft, ships and people on a planet surface: lift by speed and the
// ceiling, touch-down damage, the terrain map's edge, floating, sinking and
// the seabed, waves, air and drowning, and placement on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/dynamics/damage_fixture.h"
#include "tests/support/box_group.h"
#include "tests/support/surface_fixture.h"

namespace {

using qvtest::DamageFixture;
using qvtest::test_surface;

int V(int v) { return v; }
double D(double v) { return v; }

class Surface : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        test_surface::install();
        surface_settle = 1;
        wave_clock[0] = wave_clock[1] = 0;
        steer_block = {};
        objdef& s = objdef_table[shuttle];
        s.class_flags = 0x08 | 0x20 | 0x80;  // flies, moves, has engines
        s.cruise_speed = 200;
        s.max_speed = 400;
        s.surface_speed = 60;
        s.bottom_distance = 5;
        objdef& n = objdef_table[naval];
        n.class_flags = 0x20;
        n.bottom_distance = 5;
    }
    void TearDown() override {
        surface_settle = 1;
        log_level = 0;
        DamageFixture::TearDown();
    }
    static dynamic* craft_at(int class_index, const vec3d& at) {
        dynamic* d = make(class_index, surface);
        d->set_position(at);
        d->radius = 20;
        d->ground_bits = 1;
        d->armour = d->armour_max = 5000;
        return d;
    }
    // One contact step as the motion step makes it, the working position
    // committed afterwards.
    template <typename Step>
    static void step(dynamic& d, Step contact, int32_t ms = 100) {
        steer_block.position = d.position;
        contact(d, ms);
        d.position = d.transform.origin = steer_block.position;
    }
    static int lost(const dynamic& d) {
        return (5000 - d.armour) + 400 - d.health_engines - d.health_weapons - d.health_structure - d.health_systems;
    }
};

TEST_F(Surface, ATouchDownHurtsOnlyAboveBothThresholdsAndAtMost1000) {
    struct row {
        const char* name;
        double down, total;
        float bounce;
        int damage;
    } rows[] = {
        {"40 down and 80 in all: below both thresholds", 40, 80, 0, 0},
        {"60 down and 120 in all: a quarter of their sum", 60, 120, 0, 45},
        {"fast down, slow across: only the total counts below 50 down", 45, 300, 0, 75},
        {"a crash: capped at 1000", 3000, 5000, 0, 1000},
        {"a class that bounces takes no damage", 60, 120, 0.5f, 0},
    };
    for (const row& r : rows) {
        objdef_table[shuttle].bounce_factor = r.bounce;
        const double across = std::sqrt(r.total * r.total - r.down * r.down);
        dynamic* d = craft_at(shuttle, vec3d(0, 0, test_surface::pad_height + 5 - 1));  // just under touching
        d->velocity = vec3d(across, 0, -r.down);
        step(*d, ground_contact);
        EXPECT_EQ(lost(*d), r.damage) << r.name;
        if (r.bounce != 0) {
            // It bounces off and, still fast along the ground, flies on.
            EXPECT_EQ(V(d->landed), 0) << r.name;
            continue;
        }
        EXPECT_NEAR(D(d->speed), 0, 1e-6) << r.name;
        // Landed, it stands on the pad: its bottom (5 below the origin) on the ground.
        EXPECT_EQ(V(d->landed), 1) << r.name;
        EXPECT_NEAR(D(d->position.z), test_surface::pad_height + 5, 1e-4) << r.name;
    }
    objdef_table[shuttle].bounce_factor = 0;
}

TEST_F(Surface, SpeedHoldsACraftUpAndTheCeilingPushesItDown) {
    struct row {
        const char* name;
        float ceiling;
        double altitude;  // of the bottom over the pad
        double forward;
        bool derelict;
        double vz;  // after one 100 ms step
    } rows[] = {
        {"fast enough: lift above the stall", 0, 500, 100, false, 0},
        {"at half the stall speed it sinks at half the rate", 0, 500, 42.5, false, -100 * 1.2192 * 0.5},
        {"a derelict has no lift", 0, 500, 100, true, -100 * 1.2192},
        {"the stall falls with the altitude under a ceiling", 1000, 100, 42.5, false, 0},
        {"above 90 % of the ceiling the push", 1000, 950, 100, false, -100 * 1.2192 * 50 / 100.0},
    };
    for (const row& r : rows) {
        objdef_table[shuttle].height_high = r.ceiling;
        dynamic* d = craft_at(shuttle, vec3d(0, 0, test_surface::pad_height + 5 + r.altitude));
        d->velocity = vec3d(r.forward, 0, 0);
        d->derelict = r.derelict ? 1 : 0;
        step(*d, ground_contact);
        EXPECT_NEAR(D(d->velocity.z), r.vz, 1e-3) << r.name;
        EXPECT_EQ(V(d->landed), 0) << r.name;
    }
    objdef_table[shuttle].height_high = 0;
}

// The player's throttle lever gives the craft lift of up to a tenth of the
// stall, never less than its speed already gives; other craft have no lever.
TEST_F(Surface, ThePlayersThrottleHoldsUpATenthOfTheStall) {
    struct row {
        const char* name;
        int throttle;
        double forward;
        double vz;  // after one 100 ms step: -121.92 x (stall - lift) / stall
    } rows[] = {
        {"lever down, standing still: the full sink", 0, 0, -100 * 1.2192},
        {"lever full, standing still: a tenth of the stall", 100, 0, -100 * 1.2192 * 0.9},
        {"lever at half: a twentieth", 50, 0, -100 * 1.2192 * 0.95},
        {"speed giving more than the lever", 100, 42.5, -100 * 1.2192 * 0.5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        craft_record* c = player_record(17, shuttle, surface);
        c->set_position(vec3d(0, 0, test_surface::pad_height + 5 + 500));
        c->radius = 20;
        c->ground_bits = 1;
        c->landed = 0;
        c->flight_mode = 0;
        c->throttle_percent = r.throttle;
        c->velocity = vec3d(r.forward, 0, 0);
        step(*c, ground_contact);
        EXPECT_NEAR(D(c->velocity.z), r.vz, 1e-3);
    }
    // The same lever on a craft of no player record is not read.
    dynamic* other = craft_at(shuttle, vec3d(0, 0, test_surface::pad_height + 5 + 500));
    step(*other, ground_contact);
    EXPECT_NEAR(D(other->velocity.z), -100 * 1.2192, 1e-3);
}

TEST_F(Surface, AFlyerTakesOffAboveItsLeastSpeedAndStopsBelowIt) {
    dynamic* d = craft_at(shuttle, vec3d(0, 0, 15));
    d->landed = 1;
    d->velocity = vec3d(0.01, 0, 0);
    step(*d, ground_contact);
    EXPECT_EQ(V(d->landed), 1);
    EXPECT_NEAR(D(d->speed), 0, 1e-6);
    d->velocity = vec3d(61, 0, 0);  // above the class's 60
    step(*d, ground_contact);
    EXPECT_EQ(V(d->landed), 0);
    // LAND keeps it down whatever its speed.
    d->landed = 1;
    d->state = 15;
    d->velocity = vec3d(61, 0, 0);
    step(*d, ground_contact);
    EXPECT_EQ(V(d->landed), 1);
}

TEST_F(Surface, LeavingTheMapGivesBackExactlyTheLiftGainedComingOn) {
    const double y = 19990;
    const float ground = test_surface::height(0, y);
    ASSERT_GT(ground, 1.0f);
    for (int level : {2, 3}) {
        log_level = level;
        start_log();
        dynamic* d = craft_at(shuttle, vec3d(0, y, 2000));
        d->ground_bits = 0;
        d->velocity = vec3d(100, 0, 0);  // fast enough to stay up
        step(*d, ground_contact);
        EXPECT_EQ(d->ground_bits & 1, 1);
        EXPECT_FLOAT_EQ(float(D(d->ground_lift)), ground);
        EXPECT_NEAR(D(d->position.z), 2000 + ground, 1e-3);
        d->set_position(vec3d(0, 20010, d->position.z));
        step(*d, ground_contact);
        EXPECT_EQ(d->ground_bits & 1, 0);
        EXPECT_NEAR(D(d->position.z), 2000, 1e-3);
        EXPECT_FLOAT_EQ(float(D(d->ground_lift)), 0.0f);
        const std::string log = stop_log();
        EXPECT_EQ(log.find(" returned to map, moved -10.0") != std::string::npos, level == 3) << log;
        EXPECT_EQ(log.find(" left map, moved -10.0") != std::string::npos, level == 3) << log;
    }
}

TEST_F(Surface, ASplashedShipFloatsListsSinksAndWrecksOnTheSeabed) {
    // Out at sea (the seabed is 190 down at x 8,000).
    dynamic* ship = craft_at(shuttle, vec3d(8000, 0, 3));
    ship->velocity = vec3d(0, 0, -20);
    step(*ship, ground_contact);
    EXPECT_EQ(V(ship->maneuver), 8);  // FLOATING
    EXPECT_EQ(V(ship->sink_ms), 120000);
    EXPECT_EQ(ship->surrendered & 1, 1);
    int32_t listed_at = -1, sank_at = -1, seabed_at = -1;
    float list_up_z = 1;
    for (int32_t t = 100; t <= 140000 && ship->life == life_active; t += 100) {
        step(*ship, water_step);
        if (listed_at < 0 && ship->maneuver == 9) listed_at = t;
        if (ship->maneuver == 9) list_up_z = std::min(list_up_z, float(ship->transform.axis(2).z));
        if (sank_at < 0 && ship->maneuver == 10) sank_at = t;
        if (seabed_at < 0 && ship->maneuver == 12) seabed_at = t;
    }
    EXPECT_EQ(listed_at, 120000);
    EXPECT_EQ(sank_at, 128000);
    EXPECT_LT(list_up_z, std::cos(20.0 * 3.14159 / 180));  // it heeled over
    ASSERT_GT(seabed_at, sank_at);
    EXPECT_NEAR(D(ship->position.z), test_surface::height(8000, 0) + 5, 1.0);
    EXPECT_EQ(V(ship->seabed_ms), 60000 - (140000 - seabed_at));  // not naval: a minute
    for (int i = 0; i < 700 && ship->life == life_active; ++i) step(*ship, water_step);
    EXPECT_NE(int(ship->life), int(life_active));
}

TEST_F(Surface, SeabedTimersByKind) {
    struct row {
        const char* name;
        int class_index;
        int owner_slot;
        int32_t seabed_ms;
    } rows[] = {
        {"anything else: a minute", shuttle, -1, 60000},
        {"a naval class: 15 minutes", naval, -1, 900000},
        {"a player craft: 30 minutes", shuttle, 17, 1800000},
    };
    for (const row& r : rows) {
        dynamic* d = r.owner_slot >= 0 ? player_record(r.owner_slot, r.class_index, surface) : craft_at(r.class_index, {});
        d->set_position(vec3d(8000, 0, -500));
        d->maneuver = 10;
        d->sink_ms = 5000;
        step(*d, water_step);
        EXPECT_EQ(V(d->maneuver), 12) << r.name;
        EXPECT_EQ(V(d->seabed_ms), r.seabed_ms) << r.name;
    }
}

TEST_F(Surface, WavesRockOnlySettledShipsAtTheWaterline) {
    struct row {
        const char* name;
        float settle;
        bool person;
        bool rocks;
    } rows[] = {
        {"a settled ship rocks", 1, false, true},
        {"within the first seconds after a restart it lies still", 0, false, false},
        {"a floating person is kept upright", 1, true, false},
    };
    for (const row& r : rows) {
        surface_settle = r.settle;
        wave_clock[0] = 1200;
        wave_clock[1] = 1275;
        dynamic* d = craft_at(r.person ? int(person) : int(naval), vec3d(8000, 0, r.person ? -1 : 2));
        d->maneuver = 8;
        d->posture = 4;
        d->air = 1000;
        for (int i = 0; i < 5; ++i) {
            d->speed = 0;
            step(*d, [&](dynamic& o, int32_t ms) {
                if (r.person) person_motion_step(o, ms);
                else water_step(o, ms);
            });
        }
        EXPECT_EQ(d->transform.axis(2).z < 0.99999, r.rocks) << r.name;
    }
}

// Hours of play: the clocks wrap where every hull's waves repeat, so a
// ship keeps rocking past the point where the phase used to saturate
// (about 3 h for the smallest hulls) and the clocks never overflow.
TEST_F(Surface, WavesKeepRockingAfterHoursOfPlay) {
    constexpr int32_t period = 6553500;
    auto tilt_after_steps = [&](float radius, int32_t clock0, int32_t clock1) {
        wave_clock[0] = clock0;
        wave_clock[1] = clock1;
        dynamic* d = craft_at(naval, vec3d(8000, 0, 2.5));  // its middle at the waterline
        d->radius = radius;
        d->maneuver = 8;
        d->speed = 0;
        step(*d, water_step);
        return d->transform.axis(2);
    };
    // One wrap later the waves stand exactly where they stood, for any hull.
    for (float radius : {0.5f, 20.0f, 333.0f}) {
        const vec3d a = tilt_after_steps(radius, 1200, 1275);
        const vec3d b = tilt_after_steps(radius, 1200 + period, 1275 + period);
        EXPECT_EQ(D(a.x), D(b.x)) << radius;
        EXPECT_EQ(D(a.y), D(b.y)) << radius;
    }
    // Ticking on from the old saturation point of the smallest hull and
    // from just short of the 32-bit end: the clocks stay in range and the
    // ship still moves from tick to tick.
    for (int32_t start : {10737000, 2147483000}) {
        wave_clock[0] = wave_clock[1] = start;
        for (int i = 0; i < 20; ++i) surface_tick(100);
        const int32_t at0 = wave_clock[0], at1 = wave_clock[1];
        EXPECT_EQ(at0, int32_t((int64_t(start) + 2000) % period)) << start;
        EXPECT_EQ(at1, int32_t((int64_t(start) + 2120) % period)) << start;
        const vec3d before = tilt_after_steps(0.5f, at0, at1);
        surface_tick(100);
        const vec3d after = tilt_after_steps(0.5f, wave_clock[0], wave_clock[1]);
        EXPECT_NE(D(before.x), D(after.x)) << start;
    }
}

TEST_F(Surface, FloatingHeightBlendsTowardsTheBottomWhileTheSurfaceSettles) {
    // A hull 10 up with a bottom of 5: settled, its middle (7.5) is out of
    // the water and it is pulled down; unsettled, the middle counts as the
    // bottom (5), still above the water: it falls, by the same rule.
    for (float settle : {1.0f, 0.0f}) {
        surface_settle = settle;
        dynamic* d = craft_at(naval, vec3d(8000, 0, 10));
        d->maneuver = 8;
        d->radius = 100;  // the waterline band holds both
        step(*d, water_step);
        EXPECT_LT(D(d->velocity.z), 0) << settle;
    }
    // A hull sitting low (z -2): settled its middle is under water and it
    // rises; unsettled its middle reads as the bottom, above: it is pulled down.
    for (auto [settle, rises] : {std::pair{1.0f, true}, std::pair{0.0f, false}}) {
        surface_settle = settle;
        dynamic* d = craft_at(naval, vec3d(8000, 0, -2));
        d->maneuver = 8;
        d->radius = 100;
        step(*d, water_step);
        EXPECT_EQ(D(d->velocity.z) > 0, rises) << settle;
    }
}

TEST_F(Surface, APersonUnderWaterUsesUpItsAirAndDrowns) {
    GAMER_CLASS& g = make_gamer();
    auto record = std::make_unique<PERSON_CLASS>();
    PERSON_CLASS* p = record.get();
    *g.person_slot(5) = p->handle();
    ASSERT_EQ(person_by_id(5), p);
    p->state = person_active;
    p->health = 3;
    dynamic* swimmer = craft_at(person, vec3d(8000, 0, -50));
    swimmer->person_id = 5;
    swimmer->maneuver = 8;
    swimmer->posture = 5;  // swimming
    swimmer->air = 250;
    // At the surface the air is full again at once.
    dynamic* breathing = craft_at(person, vec3d(8000, 100, 0));
    breathing->maneuver = 8;
    breathing->posture = 4;
    breathing->air = 10;
    step(*breathing, person_swim_step);
    EXPECT_EQ(V(breathing->air), dynamic::air_supply_ms());
    // Under water: 100 a step (the world tick), then a health point every 300 ms.
    std::vector<int> health;
    int steps = 0;
    while (swimmer->life == life_active && steps < 50) {
        swimmer->set_position(vec3d(8000, 0, -50));  // held under
        step(*swimmer, person_swim_step);
        ++steps;
        if (swimmer->air == 0) health.push_back(p->health);
    }
    EXPECT_NE(int(swimmer->life), int(life_active));
    ASSERT_FALSE(health.empty());
    EXPECT_EQ(health.front(), 3);
    EXPECT_LE(steps, 3 + 3 * 3 + 1);
    EXPECT_EQ(p->health, 0);
    *g.person_slot(5) = {};
}

// The O2 indicator (the air-supply flag of the player's record) is on while
// the player's own body draws air from its suit with the air warning set:
// under water and in thin air. Surfacing, the last of the air, landing and
// low air clear it; another person's breath leaves it alone.
TEST_F(Surface, TheO2IndicatorShowsWhileThePlayersBodyBreathesFromItsSuit) {
    GAMER_CLASS& g = make_gamer();
    craft_record* body = player_record(66, person, surface);
    qvtest::the_player = body;
    objdef_table[person].height_high = 2000;  // the thin air starts at 152.4
    enum where { deep, surfaced, high, low, ground };
    struct row {
        const char* name;
        where at;
        int warning;
        int air;
        bool before;  // the indicator before the step
        bool after;
        int air_after;
    } rows[] = {
        {"under water with the warning", deep, 1, 5000, false, true, 4900},
        {"under water without it", deep, 0, 5000, true, false, 4900},
        {"the last of the air", deep, 1, 100, true, false, 0},
        {"at the surface it breathes in", surfaced, 1, 5000, true, false, dynamic::air_supply_ms()},
        // pct = (1000 - 152.4) x 100 / (1900 - 152.4) = 48 of a tick.
        {"in thin air", high, 1, 5000, false, true, 4952},
        {"below the thin air", low, 1, 5000, true, false, 5000},
        {"standing on the ground", ground, 1, 5000, true, false, 5000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g.air_warning = int16_t(r.warning);
        body->craft_bits = r.before ? craft_air_supply : 0;
        body->radius = 20;
        body->ground_bits = 1;
        body->air = r.air;
        body->velocity = vec3d();
        body->speed = 0;
        body->liftoff_ms = 0;
        body->landed = r.at == ground ? 1 : 0;
        body->maneuver = r.at == deep || r.at == surfaced ? 8 : 0;
        body->posture = r.at == deep ? 5 : r.at == surfaced ? 4 : 0;
        switch (r.at) {
        case deep: body->set_position(vec3d(8000, 0, -50)); break;
        case surfaced: body->set_position(vec3d(8000, 100, 0)); break;
        case high: body->set_position(vec3d(100, 100, test_surface::pad_height + 1000)); break;
        case low: body->set_position(vec3d(100, 100, test_surface::pad_height + 100)); break;
        case ground: body->set_position(vec3d(100, 100, test_surface::pad_height)); break;
        }
        if (r.at == deep || r.at == surfaced)
            step(*body, person_swim_step);
        else
            step(*body, [](dynamic& o, int32_t ms) { person_ground_contact(o, float(ms) * 0.001f); });
        EXPECT_EQ(body->engine_loop_on(), r.after);
        EXPECT_EQ(V(body->air), r.air_after);
    }
    // A crewman under water beside the player breathes from his own suit.
    body->craft_bits = craft_air_supply;
    dynamic* other = craft_at(person, vec3d(8000, 0, -50));
    other->maneuver = 8;
    other->posture = 5;
    other->air = 5000;
    step(*other, person_swim_step);
    EXPECT_EQ(V(other->air), 4900);
    EXPECT_TRUE(body->engine_loop_on());
    objdef_table[person].height_high = 0;
}

TEST_F(Surface, ShallowWaterPutsAPersonBackOnItsFeet) {
    dynamic* wader = craft_at(person, vec3d(6105, 0, 0));  // the ground just under the water
    ASSERT_GT(test_surface::height(6105, 0), -1.2f);
    wader->maneuver = 8;
    wader->posture = 4;
    step(*wader, person_swim_step);
    EXPECT_EQ(V(wader->landed), 1);
    EXPECT_EQ(V(wader->maneuver), 2);
    EXPECT_EQ(V(wader->posture), 0);
}

TEST_F(Surface, APersonFallsAndLandsOnTheGround) {
    dynamic* p = craft_at(person, vec3d(100, 100, 40));
    p->velocity = vec3d();
    for (int i = 0; i < 100 && !p->landed; ++i) {
        p->speed = 0;  // it does not walk
        step(*p, [](dynamic& o, int32_t ms) { person_motion_step(o, ms); });
    }
    ASSERT_EQ(V(p->landed), 1);
    EXPECT_NEAR(D(p->position.z), test_surface::pad_height, 1e-3);
    EXPECT_NEAR(D(p->velocity.z), 0, 1e-9);
}

TEST_F(Surface, PlacedOnTheSeaItFloatsOnTheGroundItStandsOnARoofItIsAttached) {
    dynamic* afloat = craft_at(naval, vec3d());
    place_on_ground(*afloat, 9000, 0);
    EXPECT_DOUBLE_EQ(D(afloat->position.z), 0);
    EXPECT_EQ(V(afloat->maneuver), 8);
    EXPECT_EQ(V(afloat->landed), 0);
    dynamic* down = craft_at(naval, vec3d());
    place_on_ground(*down, 100, 100);
    EXPECT_NEAR(D(down->position.z), test_surface::pad_height + 5, 1e-4);
    EXPECT_EQ(V(down->landed), 1);
    // A building: a box 20 high standing on the pad.
    object_group* g = qvtest::crash_box_group("HANGAR.3D", {-100, -10, -100}, {100, 10, 100});
    static dynamic* hangar = nullptr;
    hangar = make(station, surface);
    hangar->group = g->handle;
    hangar->radius = 150;
    hangar->set_position(vec3d(300, 0, test_surface::pad_height + 10));
    world_import.planet_object_at = [](const region*, double x, double y, double, const object_core*) -> object_core* {
        return std::fabs(x - 300) < 100 && std::fabs(y) < 100 ? hangar : nullptr;
    };
    dynamic* roof = craft_at(naval, vec3d());
    place_on_ground(*roof, 320, 10);
    EXPECT_NEAR(D(roof->position.z), test_surface::pad_height + 20 + 5, 1e-3);
    EXPECT_EQ(V(roof->landed), 1);
    EXPECT_EQ(dynamic_resolve(roof->standing_on), hangar);
    // In space nothing happens.
    dynamic* in_space = make(naval, space);
    in_space->set_position(vec3d(1, 2, 3));
    place_on_ground(*in_space, 9000, 0);
    EXPECT_DOUBLE_EQ(D(in_space->position.x), 1);
}

TEST_F(Surface, AMapZonePlacesByGridOffsetAltitudeAndHeading) {
    dynamics_import.planet_find_mzone = [](const char* planet, const char* zone, int* gx, int* gy, double* half) {
        if (std::string(zone) != "NORTH" || std::string(planet) != "Sol surface") return false;
        *gx = 1;
        *gy = 2;
        *half = 1000000;
        return true;
    };
    dynamic* flyer = craft_at(shuttle, vec3d());
    place_in_mzone(*flyer, &regions[surface], "NORTH", 100, 50, 1000, 16384);
    EXPECT_NEAR(D(flyer->position.x), 1000000 - 2 * 204800 - 50, 1e-3);
    EXPECT_NEAR(D(flyer->position.y), 1 * 204800 - 1000000 + 100, 1e-3);
    EXPECT_NEAR(D(flyer->position.z), 304.8, 1e-3);
    EXPECT_NEAR(D(flyer->transform.axis(0).y), 1, 1e-4);  // a quarter turn faces +y
    EXPECT_NEAR(D(flyer->ground_lift), 304.8, 1e-3);
    EXPECT_EQ(V(flyer->state), 8);  // hunting
    EXPECT_EQ(V(flyer->landed), 0);
    EXPECT_NEAR(D(flyer->velocity.y), 200, 1e-3);
    dynamic* tank = craft_at(naval, vec3d());
    place_in_mzone(*tank, &regions[surface], "NORTH", 0, 0, 1000, 0);
    EXPECT_EQ(V(tank->landed), 1);  // does not fly: on the ground
    EXPECT_EQ(tank->ground_bits & 1, 0);
    // An unknown zone leaves the object where it was and says so.
    dynamics_import.planet_find_mzone = planet_find_mzone_none;
    start_log();
    dynamic* stays = craft_at(shuttle, vec3d(7, 8, 9));
    place_in_mzone(*stays, &regions[surface], "SOUTH", 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(D(stays->position.x), 7);
    EXPECT_NE(stop_log().find("Cannot locate MZONE: SOUTH or planet Sol surface"), std::string::npos);
}

}  // namespace

namespace {

// A player shuttle following a waypoint set over the fixture surface.
class LandingCycle : public Surface {
protected:
    void SetUp() override {
        Surface::SetUp();
        standin_reset();
        standin_recording = true;
        objdef& s = objdef_table[shuttle];
        s.class_flags = 0xa8;  // flies, makes passes, has engines
        s.cruise_speed = 200;
        s.max_speed = 400;
        s.surface_speed = 60;
        s.thrust_gain = 0.5f;
        s.nav_distance = 300;
        s.pitch_rate = 90;
        s.roll_rate = 180;
        s.yaw_rate = 80;
        radio.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char* voice, const char*, int ms,
                                             int colour, int) {
            if (channel == 0 && voice && std::string(voice) == "BEEP01.WAV" && colour == 15)
                radio.push_back(std::string(text) + " /" + std::to_string(ms));
        };
    }
    void TearDown() override {
        standin_reset();
        Surface::TearDown();
    }
    // Shuttle SC-1 (slot 17) with waypoints at the pad's centre and 3 km on.
    dynamic* shuttle_with_set(const uint8_t (&orders)[3]) {
        craft_record* c = player_record(17, shuttle, surface);
        c->radius = 20;
        c->maneuver = 2;
        c->state = 6;
        c->order = 28;
        c->ground_bits = 1;
        c->armour = c->armour_max = 5000;
        waypoint_set* s = waypoint_sets(17);
        const vec3d points[3] = {{0, 0, 0}, {3000, 0, 0}, {3000, 3000, 0}};
        for (int n = 0; n < 3; ++n) {
            s->kinds[n] = waypoint_point;
            s->points[n] = points[n];
            s->regions[n] = region_handle(surface);
            s->orders[n] = orders[n];
        }
        s->current = 0;
        return c;
    }
    static void navigate(dynamic& d, int32_t dt = 100) {
        steer_block.position = d.position;
        steer_block.goal_set = 0;
        craft_navigate(d, dt);
    }
    // One tick of navigation and motion, as the object update runs them.
    static void tick(dynamic& d) {
        navigate(d);
        if (d.liftoff_ms != 0) {
            if (d.liftoff_ms < 3000) self_level(d, 100);
            d.liftoff_ms = std::max(0, d.liftoff_ms - 100);
        }
        craft_motion_step(d, 100);
        if (d.event_bits & event_towed) d.speed = 0;
        commit_motion(d);
    }
    static inline std::vector<std::string> radio;
};

TEST_F(LandingCycle, AShuttleLandsAtAWaypointCarriesOutItsOrderDustsOffAndFliesOn) {
    dynamic* d = shuttle_with_set({176, 201, 200});  // collect a drone: 5 minutes on the ground
    d->set_position(vec3d(-400, 0, test_surface::pad_height + 5 + 40));
    d->velocity = vec3d(30, 0, 0);
    tick(*d);
    ASSERT_EQ(V(d->state), 15);  // LAND at the waypoint
    EXPECT_NEAR(D(d->landing_point.x), 0, 1e-6);
    int ticks = 0;
    start_log();
    while (d->state == 15 && ticks < 1200) {
        tick(*d);
        ++ticks;
    }
    EXPECT_EQ(stop_log().find("by Ground collision"), std::string::npos);  // a soft touch-down
    ASSERT_EQ(V(d->state), 25) << "still landing after " << ticks << " ticks at " << D(d->position.x) << ","
                               << D(d->position.z);
    EXPECT_EQ(V(d->landed), 1);
    EXPECT_LT(std::fabs(D(d->position.x)), 100.0);  // down near the waypoint
    EXPECT_NEAR(D(d->position.z), test_surface::pad_height + 5, 1e-3);
    // LANDING OPS: the order, then the dust-off countdown. The order
    // collects a drone, and the shuttle's drone byte (0 in a blank command
    // state) says one is aboard already.
    make_gamer();
    static std::vector<std::string> told;
    told.clear();
    const auto dustoff_radio = world_import.radio_message_post;
    world_import.radio_message_post = [](int, const char* text, const char*, const char*, int, int, int) {
        told.push_back(text);
    };
    tick(*d);
    world_import.radio_message_post = dustoff_radio;
    EXPECT_NE(std::find(told.begin(), told.end(), "SC-1 TRANSIT_DRONE_DOCK_CONFLICT"), told.end());
    EXPECT_EQ(V(d->state), 14);
    EXPECT_EQ(V(d->dustoff_ms), 301000);
    radio.clear();
    int calls = 0;
    while (d->state == 14 && calls < 4000) {
        tick(*d);
        ++calls;
        EXPECT_EQ(V(d->landed), 1);
    }
    EXPECT_EQ(calls, 3010);
    const std::vector<std::string> texts = {
        "SC-1, DUST-OFF IN 5 MINUTES /150", "SC-1, DUST-OFF IN 4 MINUTES /150", "SC-1, DUST-OFF IN 3 MINUTES /150",
        "SC-1, DUST-OFF IN 2 MINUTES /150", "SC-1, DUST-OFF IN 60 SECONDS /150", "SC-1, DUST-OFF IN 50 SECONDS /150",
        "SC-1, DUST-OFF IN 40 SECONDS /150", "SC-1, DUST-OFF IN 30 SECONDS /150", "SC-1, DUST-OFF IN 20 SECONDS /150",
        "SC-1, DUST-OFF IN 10 SECONDS /150", "SC-1, DUST-OFF IN 5... /500", "SC-1, DUST-OFF IN 4... /500",
        "SC-1, DUST-OFF IN 3... /500", "SC-1, DUST-OFF IN 2... /500", "SC-1, DUST-OFF IN 1... /500"};
    EXPECT_EQ(radio, texts);
    // On to the next waypoint: it lifts off and flies on.
    EXPECT_EQ(V(d->state), 6);
    EXPECT_EQ(V(waypoint_sets(17)->current), 1);
    tick(*d);
    EXPECT_EQ(V(d->landed), 0);
    for (int i = 0; i < 50; ++i) tick(*d);
    EXPECT_GT(D(d->position.z), test_surface::pad_height + 5 + 20);
    EXPECT_GT(D(d->position.x), 50.0);
}

TEST_F(LandingCycle, AnOrderDoneWithItsWaypointDustsOffIn999MsWithoutAWord) {
    dynamic* d = shuttle_with_set({212, 201, 200});  // jettison cargo
    d->set_position(vec3d(0, 0, test_surface::pad_height + 5));
    d->landed = 1;
    d->state = 25;
    navigate(*d);
    ASSERT_EQ(V(d->state), 14);
    EXPECT_EQ(V(d->dustoff_ms), 999);
    int calls = 0;
    while (d->state == 14 && calls < 20) {
        navigate(*d);
        ++calls;
    }
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(radio.empty());
    EXPECT_EQ(V(d->state), 6);
}

TEST_F(LandingCycle, AHaltWithoutAWaypointSetJustEndsItsCountdown) {
    dynamic* d = craft_at(shuttle, vec3d(0, 0, 15));
    d->order = 28;  // NONE
    d->state = 14;
    d->dustoff_ms = 250;
    for (int i = 0; i < 3; ++i) navigate(*d);
    EXPECT_EQ(V(d->dustoff_ms), 0);
    EXPECT_EQ(V(d->state), 14);
}

TEST_F(LandingCycle, ALandedCraftInLandLosesItsDriftAndHalvesItsSpeedWithoutSteering) {
    dynamic* d = craft_at(shuttle, vec3d(0, 0, 15));
    d->landed = 1;
    d->order = 28;  // NONE
    d->state = 15;
    d->velocity = vec3d(10, 4, 0);  // forwards, drifting sideways
    navigate(*d);
    EXPECT_NEAR(D(d->velocity.x), 5, 1e-5);
    EXPECT_NEAR(D(d->velocity.y), 4 * (1 - 0.1) * 0.5, 1e-5);
    // In space LAND does nothing.
    dynamic* s = make(shuttle, space);
    s->order = 28;
    s->state = 15;
    s->velocity = vec3d(10, 4, 0);
    navigate(*s);
    EXPECT_NEAR(D(s->velocity.y), 4, 1e-9);
}

TEST_F(LandingCycle, WalkingSpeedsAndTurns) {
    struct row {
        const char* name;
        int state;
        float walk_speed_before;
        int calls;
        float walk_speed_after;
        double turned_degrees;  // to the left
    } rows[] = {
        {"walking ahead speeds up by 0.4 a ms", 18, 0, 1, 40, 0},
        {"and never beyond 12,800", 18, 12790, 2, 12800, 0},
        {"a pause slows by 0.4 a ms", 19, 100, 1, 60, 0},
        {"from walking backwards by 0.8", 19, -100, 1, -20, 0},
        {"and stops at 0", 19, 30, 1, 0, 0},
        {"reversing down to -6,400", 22, -6390, 1, -6400, 0},
        {"turning left", 20, 0, 1, 0, 200.0 * 360 / 65536},
        {"turning right", 21, 0, 1, 0, -200.0 * 360 / 65536},
        {"reversing left", 23, 0, 1, -80, 200.0 * 360 / 65536},
        {"reversing right", 24, 0, 1, -80, -200.0 * 360 / 65536},
    };
    for (const row& r : rows) {
        dynamic* d = craft_at(shuttle, vec3d(0, 0, 15));
        d->landed = 1;
        d->order = 28;  // NONE
        d->state = uint8_t(r.state);
        d->walk_speed = r.walk_speed_before;
        d->velocity = vec3d(1, 0, 0);
        for (int i = 0; i < r.calls; ++i) navigate(*d);
        EXPECT_FLOAT_EQ(float(D(d->walk_speed)), r.walk_speed_after) << r.name;
        const vec3d x = d->transform.axis(0);
        // (The rotation's sine and cosine come from a table of 2^21 steps.)
        EXPECT_NEAR(std::atan2(D(x.y), D(x.x)) * 180 / 3.14159265358979, r.turned_degrees, 0.05) << r.name;
        if (r.state == 18 || r.state == 22)  // along the nose, scaled by the radius
            EXPECT_NEAR(D(d->velocity.x), 20 * r.walk_speed_after * 0.001, 1e-4) << r.name;
    }
}

TEST_F(LandingCycle, TheTransporterSetsDownOrTakesAwayOnceItsShimmerHasRun) {
    struct row {
        const char* name;
        int order;
        int state_after;
    } rows[] = {{"beamed down under a halt order", 12, 14}, {"a bail-out", 29, 14}, {"anything else follows its waypoints", 28, 6}};
    for (const row& r : rows) {
        dynamic* d = craft_at(shuttle, vec3d(0, 0, 15));
        d->order = uint8_t(r.order);
        d->state = 13;
        d->event_bits = 0x20;
        navigate(*d);
        EXPECT_EQ(V(d->state), r.state_after) << r.name;
        EXPECT_EQ(V(d->arrival_fx_timer), 5000) << r.name;
        EXPECT_EQ(d->event_bits & 0x20, 0) << r.name;
    }
    dynamic* up = craft_at(shuttle, vec3d(0, 0, 15));
    up->order = 28;
    up->state = 12;
    navigate(*up);
    EXPECT_NE(int(up->life), int(life_active));
    EXPECT_EQ(V(up->arrival_fx_timer), 5000);
}

}  // namespace
