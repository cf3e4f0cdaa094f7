// The radar sweep clock of the main loop: each 2-second sweep rebuilds the
// contact list of a planet surface once, at its rebuild mark; and the beep
// of an approach, quickening as the craft closes on its target.
#include <gtest/gtest.h>

#include "hud/hud.h"
#include "tests/game/keys_fixture.h"

namespace {

class RadarSweep : public keys_test::KeysFixture {};

TEST_F(RadarSweep, RebuildMarkOnlyOnSurfacesOutsideTheMap) {
    struct Case {
        const char* what;
        int region;
        int view;
        int32_t start;
        int frame;
        bool rebuilt;
        int32_t after;
    };
    const Case cases[] = {
        {"surface, crossing the mark", 1, 0, 1900, 100, true, 1800},
        {"surface, reaching the mark", 1, 0, 1950, 100, true, 1850},
        {"surface, from the mark on", 1, 0, 1850, 100, false, 1750},
        {"surface, before the mark", 1, 0, 2000, 100, false, 1900},
        {"surface, past the mark", 1, 0, 1800, 100, false, 1700},
        {"space", 0, 0, 1900, 100, false, 1800},
        {"surface, tactical map", 1, view_mode_tactical_map, 1900, 100, false, 1800},
        {"below zero starts again", 0, 0, 50, 100, false, 2000},
    };
    craft_record& c = use(0);
    for (const Case& k : cases) {
        c.region = region_handle(k.region);
        view_mode = k.view;
        radar_sweep_ms = k.start;
        contact_count = 0;
        radar_sweep_step(k.frame);
        EXPECT_EQ(contact_count == -1, k.rebuilt) << k.what;
        EXPECT_EQ(radar_sweep_ms, k.after) << k.what;
    }
    view_mode = -1;
    c.region = region_handle(0);
}

TEST_F(RadarSweep, TheApproachBeepQuickensAsTheCraftClosesAndSoundsFromTheTargetsSide) {
    struct Case {
        const char* what;
        int craft;    // the player's record (66 is a person)
        int state;
        int view;
        bool target;  // record 5 is targeted
        vec3d at;     // the target's place; the craft sits at the origin facing +x
        int countdown, frame;
        float pan;    // proximity_beep_silent: no beep
        int after;
    };
    const float silent = proximity_beep_silent;
    // Both hulls have a radius of 50: 10,100 between the centres is 10,000.
    const Case cases[] = {
        {"gate approach, target on the right", 1, 2, 0, true, {0, 10100, 0}, 0, 100, 1.0f, 450},
        {"planet approach, target on the left", 1, 3, 0, true, {0, -20100, 0}, 0, 100, -1.0f, 850},
        {"dead ahead", 1, 2, 0, true, {25100, 0, 0}, 0, 100, 0.0f, 1050},
        {"touching hulls", 1, 2, 0, true, {60, 0, 0}, 0, 100, 0.0f, 50},
        {"the countdown runs", 1, 2, 0, true, {0, 10100, 0}, 300, 100, silent, 200},
        {"the countdown runs out this frame", 1, 2, 0, true, {0, 10100, 0}, 100, 100, 1.0f, 450},
        {"too far", 1, 2, 0, true, {50100, 0, 0}, 0, 100, silent, 0},
        {"just within reach", 1, 2, 0, true, {50099, 0, 0}, 0, 100, 0.0f, 2049},
        {"pursuing, not approaching", 1, 7, 0, true, {0, 10100, 0}, 300, 100, silent, 300},
        {"external view", 1, 2, 31, true, {0, 10100, 0}, 300, 100, silent, 300},
        {"tactical map", 1, 3, 32, true, {0, 10100, 0}, 300, 100, silent, 300},
        {"on foot", 66, 2, 0, true, {0, 10100, 0}, 300, 100, silent, 300},
        {"no target", 1, 2, 0, false, {0, 10100, 0}, 0, 100, silent, 0},
    };
    craft_record& t = *craft_record_at(5);
    t.radius = 50;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        craft_record& c = use(k.craft);
        c.position = vec3d(0, 0, 0);
        c.transform = obj_transform{};
        c.radius = 50;
        c.state = uint8_t(k.state);
        c.target = k.target ? head_handle(&t) : platform::handle32{};
        t.position = k.at;
        view_mode = k.view;
        proximity_beep_ms = k.countdown;
        const float pan = proximity_beep_step(k.frame);
        EXPECT_NEAR(pan, k.pan, 1e-6);
        EXPECT_EQ(proximity_beep_ms, k.after);
    }
    view_mode = -1;
}

}  // namespace
