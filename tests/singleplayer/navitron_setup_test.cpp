// The navigation map's set-up over the demo chart and a new game on the
// demo carrier, on the recording device: the state from the carrier's two
// navigation systems, the view centred on the current region, and the
// warnings drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gamedata/gamedata.h"
#include "singleplayer/singleplayer.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

class NavitronSetup : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        own = std::make_unique<GAMER_CLASS>();
        own->create_lists();
        std::strcpy(own->asset_model, "Maravel fleet carrier");
        gamer = own.get();
        crt::srand(51);
        own->new_game(1);
        active_screen = screen_navigation;
        device.textureSizes["galaxy.bmp"] = {1024, 768};
    }
    void TearDown() override {
        fe_reset();
        gamer = nullptr;
        own.reset();
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    int red_texts() const {
        int n = 0;
        for (const auto& t : device.texts) n += uint32_t(t.colour) == 0xffff0000u;
        return n;
    }
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> own;
};

TEST_F(NavitronSetup, TheStateFollowsTheTwoNavigationSystems) {
    struct row {
        int main, aux;
        int state, warnings;
    } rows[] = {
        {100, 100, 1, 0}, {90, 100, 1, 0}, {89, 100, 2, 2}, {15, 100, 2, 2},
        {14, 100, 3, 1},  {100, 14, 3, 1}, {100, 0, 3, 1},
    };
    for (const row& r : rows) {
        own->components[2].condition = int8_t(r.main);
        own->components[3].condition = int8_t(r.aux);
        device.texts.clear();
        std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "%s", "PRIME");
        EXPECT_EQ(navitron_setup(), 2);
        EXPECT_EQ(navitron_state, r.state) << r.main << " " << r.aux;
        // Damaged: the two warnings; destroyed: only the third (the block is not drawn).
        EXPECT_EQ(red_texts(), r.warnings) << r.main << " " << r.aux;
        navitron_close();
    }
}

TEST_F(NavitronSetup, TheViewOpensCentredOnTheCurrentRegion) {
    std::snprintf(own->nav_name, sizeof own->nav_name, "%s", "PRIME");
    std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "%s", "verge");
    EXPECT_EQ(navitron_setup(), 2);
    EXPECT_EQ(navitron_scroll_x, 470 - 295);
    EXPECT_EQ(navitron_scroll_y, 330 - 175);
    EXPECT_STREQ(own->nav_name, "VERGE");
    EXPECT_EQ(navitron_map.width, 1024);
    navitron_close();
    // A centre naming no region: the corner, and the name stays.
    std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "%s", "EARTH");
    navitron_scroll_x = navitron_scroll_y = 7;
    EXPECT_EQ(navitron_setup(), 2);
    EXPECT_EQ(navitron_scroll_x, 0);
    EXPECT_EQ(navitron_scroll_y, 0);
    EXPECT_STREQ(own->nav_name, "VERGE");
    navitron_close();
    // Another screen active: nothing.
    active_screen = screen_trade;
    const size_t loads = device.loads.size();
    EXPECT_EQ(navitron_setup(), 4);
    EXPECT_EQ(device.loads.size(), loads);
}

TEST_F(NavitronSetup, TheProgramInstallsItsSetUp) {
    EXPECT_EQ(navitron_step(1), 4);  // the multiplayer program's: nothing drawn
    EXPECT_TRUE(device.loads.empty());
    singleplayer_hooks_install();
    std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "%s", "PRIME");
    EXPECT_EQ(navitron_step(1), 2);
    EXPECT_EQ(navitron_step(3), 4);
    EXPECT_EQ(navitron_step(7), 4);
    navitron_setup_hook = navitron_setup_none;
}

}  // namespace
