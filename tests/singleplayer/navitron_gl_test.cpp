// The navigation map on the OpenGL device with the demo data: the set-up
// draws the map centred on the carrier's region with its destination block,
// and a pick shows the new destination, read back from the frame.
#include <gtest/gtest.h>

#include <cstring>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "singleplayer/singleplayer.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t ng_green = 0xff55ff55u;

class NavitronGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        new_carrier();
        gamer->career = 0;
        gamer->set_nav_name("PRIME");
        active_screen = screen_navigation;
        std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "%s", "PRIME");
    }
    void TearDown() override {
        navitron_reset();
        unload_data();
        KitDataGl::TearDown();
    }
};

TEST_F(NavitronGl, TheMapWithItsDestinationBlock) {
    ASSERT_EQ(navitron_setup(), 2);
    EXPECT_EQ(navitron_state, 1);
    EXPECT_GT(navitron_map.width, navitron_view_w);
    EXPECT_GT(navitron_map.height, navitron_view_h);
    // PRIME's ring in the middle of the view, its label right of it.
    EXPECT_GT(count(305, 225, 325, 245, 0xff5a8affu, 60), 10);
    EXPECT_GT(ink(330, 225, 450, 245), 30);
    // The block: three captions, the location's label, no destinations.
    EXPECT_GT(count(285, 415, 430, 465, ng_green), 150);
    EXPECT_GT(count(435, 415, 600, 428, ng_green), 30);
    const int none = count(435, 451, 600, 465, ng_green);
    EXPECT_GT(none, 5);
    // A click on DEEP (700, 540 on the map) after scrolling there.
    navitron_scroll_x = 700 - 295;
    navitron_scroll_y = 540 - 175;
    navitron_clamp_scroll();
    navitron_draw_map();
    fe_click_x = navitron_view_x + 295;
    fe_click_y = navitron_view_y + 175;
    gamer->person(4)->skill = 80;
    navitron_pick_destination();
    EXPECT_STREQ(gamer->nav_text(), "DEEP");
    EXPECT_GT(count(435, 451, 600, 465, ng_green), none + 20);
}

}  // namespace
