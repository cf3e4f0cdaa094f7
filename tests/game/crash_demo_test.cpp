// Collisions on the demo world, opened headless as the world runner opens
// it: a picket flown into the start station, two raider scouts flown into
// each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/game/support/host_tables.h"
#include "tests/support/demo_working.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

class CrashDemoWorld : public testing::Test {
protected:
    void SetUp() override {
        before = std::filesystem::current_path();
        work = folder.path() / "work";
        ASSERT_TRUE(qvtest::copy_demo_working(work)) << "the demo folder was not built";
        static const static_setup_step steps[] = {
            sqrt_table_setup_step,
            {"craft records", craft_records_static_build, craft_records_static_tear_down},
            {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
        };
        ASSERT_EQ(static_setup_run(steps), 0);
        std::filesystem::current_path(work);
        ASSERT_EQ(resfs_parse_setup("qvsetup.ini"), 0);
        ASSERT_TRUE(world_headless_open(false));
        gamer_load_profile();
        ASSERT_TRUE(world_restart());
        opened = true;
    }
    void TearDown() override {
        if (program_log) qvtest::stop_log();
        if (opened) world_headless_close();
        static_teardown();
        std::filesystem::current_path(before);
    }
    static dynamic* named(const char* name) {
        for (int i = 0; i < region_count; ++i)
            for (dynamic* d = dynamic_resolve(regions[i].objects); d; d = dynamic_resolve(d->next))
                if (std::string(d->display_name(false)) == name) return d;
        return nullptr;
    }
    // Flies `d` through the tick from `from` to `to`, nose first.
    static void fly(dynamic& d, const vec3d& from, const vec3d& to) {
        const vec3d dir = vec3d_normalize(vec3d_sub(to, from));
        obj_transform_set_direction(d.transform, dir);
        d.collision_start = from;
        d.tick_start = d.position = d.transform.origin = to;
        d.velocity = vec3d_scale(dir, 10 * float(vec3d_length(vec3d_sub(to, from))));
    }
    // Shield, armour and hull together: what a hit lowers first to last.
    static int hurt(const dynamic& d) { return d.condition + d.shield + d.armour; }

    // The opened world's hooks go with it: given back after the tear-down.
    qvtest::HostTables host_tables;
    qvtest::TempDir folder;
    std::filesystem::path before, work;
    bool opened = false;
};

TEST_F(CrashDemoWorld, APicketIntoTheStationIsPutBackAndTheStationStays) {
    dynamic* station = named("Lantern Hold");
    dynamic* picket = named("Picket One");
    ASSERT_TRUE(station && picket);
    ASSERT_EQ(station->region, picket->region);
    ASSERT_GT(station->radius, 5 * picket->radius);
    // From above, three station radii out, to the station's centre.
    const vec3d centre = station->position;
    const vec3d from = vec3d_add(centre, vec3d(0, 0, 3 * station->radius));
    fly(*picket, from, centre);
    // Where that line meets the station's hull.
    object_core probe;
    probe.collision_start = from;
    probe.tick_start = centre;
    ASSERT_TRUE(crash_segment_test(*station, probe, station->collision_start, true, false, 0));
    const vec3d hull = crash_contact.point;
    const vec3d station_velocity = station->velocity;
    const int picket_before = hurt(*picket), station_before = hurt(*station);

    crash_region_pass(*region_from_handle(station->region));
    EXPECT_EQ(picket->event_bits & 0x02, 0x02);
    // One radius before the hull along its path.
    EXPECT_NEAR(+picket->position.x, hull.x, 0.01);
    EXPECT_NEAR(+picket->position.y, hull.y, 0.01);
    EXPECT_NEAR(picket->position.z, hull.z + picket->radius, 0.01 * station->radius);
    EXPECT_NEAR(+picket->collision_start.z, +picket->position.z, 1e-6);
    EXPECT_EQ(hurt(*picket), picket_before);
    EXPECT_EQ(hurt(*station), station_before);
    EXPECT_NEAR(+station->position.x, centre.x, 1e-9);
    EXPECT_NEAR(+station->position.z, centre.z, 1e-9);
    EXPECT_NEAR(+station->velocity.x, station_velocity.x, 1e-9);
    EXPECT_NEAR(+station->velocity.z, station_velocity.z, 1e-9);
}

TEST_F(CrashDemoWorld, TwoScoutsBounceTakeDamageOnceAndLogIt) {
    dynamic* a = named("Skarn Scout");
    dynamic* b = named("Skarn Lookout");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->region, b->region);
    // Far below everything else, closing at 400 m/s along x and passing
    // at 400 m/s across: the scout runs into where the lookout was at the
    // start of the tick. The exchange leaves the two (of one size) with one
    // speed along x; what hurts them is the 400 across.
    const vec3d meet = vec3d_add(named("Lantern Hold")->position, vec3d(0, 0, -200000));
    fly(*a, vec3d_add(meet, vec3d(-30, 0, 0)), vec3d_add(meet, vec3d(0, 0, 0)));
    fly(*b, vec3d_add(meet, vec3d(10, 0, 0)), vec3d_add(meet, vec3d(0, 0, 0)));
    a->velocity = {300, 200, 0};
    b->velocity = {-100, -200, 0};
    // Their formation's leader would spare them each other.
    a->leader = b->leader = a->escorted = b->escorted = {};
    const int a_before = hurt(*a), b_before = hurt(*b);
    qvtest::start_log();
    region& r = *region_from_handle(a->region);
    crash_region_pass(r);
    std::string log = qvtest::stop_log();
    EXPECT_LT(hurt(*a), a_before);
    EXPECT_LT(hurt(*b), b_before);
    EXPECT_LE(+a->velocity.x, +b->velocity.x);  // no longer closing
    EXPECT_NE(log.find("Skarn Lookout and EMP/INS Skarn Scout collided (dmg:400)"), std::string::npos) << log;
    EXPECT_EQ(log.find("collided", log.find("collided") + 1), std::string::npos) << log;  // one line per contact

    // Still touching a tick later: no more damage, nothing logged.
    a->velocity = {300, 200, 0};
    b->velocity = {-100, -200, 0};
    const int a_once = hurt(*a), b_once = hurt(*b);
    qvtest::start_log();
    crash_region_pass(r);
    log = qvtest::stop_log();
    EXPECT_EQ(hurt(*a), a_once);
    EXPECT_EQ(hurt(*b), b_once);
    EXPECT_EQ(log.find("collided"), std::string::npos) << log;
}

}  // namespace

namespace {

// The close gives back the view and the tactical map the world's start
// set: a later world, or the next test, starts from the fresh process's
// view and follows nothing of a freed world.
TEST_F(CrashDemoWorld, TheCloseGivesBackTheViewAndTheMap) {
    ASSERT_NE(player_craft, nullptr);
    // What the start set, as a played world leaves them.
    camera_select_cockpit_view(1);
    view_target = head_handle(player_craft);
    spectator_region = region_from_handle(player_craft->region);
    tacops_region = region_from_handle(player_craft->region);
    tacops_tracked = player_craft;
    world_headless_close();
    opened = false;
    EXPECT_EQ(view_mode, -1);
    EXPECT_EQ(view_target, platform::handle32{});
    EXPECT_EQ(spectator_region, nullptr);
    EXPECT_EQ(external_view_active, 0);
    EXPECT_EQ(tacops_region, nullptr);
    EXPECT_EQ(tacops_tracked, nullptr);
}

}  // namespace
