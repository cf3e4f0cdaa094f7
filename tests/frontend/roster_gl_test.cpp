// ROSTER on the OpenGL device with the demo data: the statistics page with
// the medals and crew counts, and the pilots list with a pilot's portrait on
// hover, read back from the frame.
#include <gtest/gtest.h>

#include <cstdio>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t gl_grey = 0xffaaaaaau, gl_white = 0xffffffffu, gl_green = 0xff55ff55u;

class RosterGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        new_carrier();
        gamer->caste = 2;
        gamer->career = 0;
        gamer->capital_command = 1;
        gamer->mode = 0;
        // Every value line filled: the asset, its name, the base and the place.
        std::snprintf(gamer->asset_class_name, sizeof gamer->asset_class_name, "MARAVEL");
        std::snprintf(gamer->asset_name, sizeof gamer->asset_name, "CSV Tarrant Reach");
        std::snprintf(gamer->launch_zone, sizeof gamer->launch_zone, "NORTH RING");
        std::snprintf(gamer->dock_location, sizeof gamer->dock_location, "Lantern Hold");
        for (int k = 0; k < 8; ++k) gamer->campaign_counters[k] = int16_t(k + 1);
        active_screen = screen_roster;
        return_screen = screen_3d_view;
        roster_open();
    }
    void TearDown() override {
        roster_close(0);
        roster_reset();
        unload_data();
        KitDataGl::TearDown();
    }
};

TEST_F(RosterGl, TheStatisticsPageWithMedalsAndCrewCounts) {
    // The headings' two white lines under each page.
    EXPECT_GT(count(26, 99, 320, 101, gl_white), 2 * 250) << "statistics";
    EXPECT_GT(count(344, 99, 610, 101, gl_white), 2 * 230) << "medals";
    EXPECT_GT(count(344, 289, 610, 291, gl_white), 2 * 230) << "crew counts below the medals";
    // Seventeen label lines on the left, their values right-aligned at 320.
    for (int line = 0; line < 17; ++line) {
        const int y = 85 + 32 + 16 * line;
        EXPECT_GT(count(26, y, 110, y + 12, gl_grey), 4) << "label " << line;
        EXPECT_GT(count(300, y, 320, y + 12, gl_grey), 2) << "value " << line;
    }
    // Eight medals with their counts at 610; nine crew-count lines.
    for (int line = 0; line < 8; ++line) {
        const int y = 85 + 32 + 16 * line;
        EXPECT_GT(count(344, y, 450, y + 12, gl_grey), 4) << "medal " << line;
        EXPECT_GT(count(596, y, 610, y + 12, gl_grey), 2) << "count " << line;
    }
    for (int line = 0; line < 9; ++line) {
        const int y = 275 + 32 + 16 * line;
        EXPECT_GT(count(596, y, 610, y + 12, gl_grey), 2) << "crew count " << line;
    }
    // The tab button of the strip.
    EXPECT_GT(ink(183, 26, 183 + 129, 26 + 21), 100);
}

TEST_F(RosterGl, ThePilotsListWithAPilotsPortrait) {
    roster_show_tab(2);
    // Headings from y 90, the first row at 132: the pilots' names and gauges.
    EXPECT_GT(count(25, 104, 125, 116, gl_green), 10) << "NAME, in the screen's green";
    int rows = 0;
    for (int r = 0; r < 8; ++r) rows += ink(25, 132 + 20 * r, 125, 132 + 20 * r + 12) > 10;
    EXPECT_EQ(rows, int(roster_page_rows(2, 0).size()));
    EXPECT_GT(rows, 1);
    const int bust_x = 256 + 70, bust_y = 320 + 40;
    const uint32_t before = pixel(bust_x, bust_y);
    fe_hotspot* row = nullptr;
    for (fe_hotspot* s = fe_layers[4]; s; s = s->next)
        if (s->callback == roster_row_hover && s->value == 16) row = s;
    ASSERT_NE(row, nullptr);
    fe_hotspot copy = *row;
    roster_row_hover(&copy);
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(pixel(bust_x, bust_y), 0xff6a5a3au, 24)) << std::hex << pixel(bust_x, bust_y);
    EXPECT_GT(ink(256 + 20, 320 + 92, 256 + 120, 320 + 104), 20) << "the call sign under the bust";
    // The passive spot takes it away.
    fe_hotspot_find(5, 5, fe_layers, fe_layer_count, 1);
    EXPECT_EQ(roster_portrait_row, -1);
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(pixel(bust_x, bust_y), before, 8)) << std::hex << pixel(bust_x, bust_y);
}

}  // namespace
