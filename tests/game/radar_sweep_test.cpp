// The radar sweep clock of the main loop: each 2-second sweep rebuilds the
// contact list of a planet surface once, at its rebuild mark.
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
        {"surface, reaching the mark", 1, 0, 1950, 100, false, 1850},
        {"surface, from the mark on", 1, 0, 1850, 100, true, 1750},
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

}  // namespace
