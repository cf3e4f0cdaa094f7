// The new-profile form on the OpenGL device with the demo data: the roster
// layout with the launch-base list open, the gear panel, and the campaign
// layout, read back from the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

KitGl* roster_gl_self = nullptr;
int roster_gl_presents = 0;
int roster_gl_pumps = 0;
int roster_gl_yellow_rows = 0;  // the most yellow pixels a present showed in the list
int roster_gl_list_top = 0, roster_gl_list_left = 0;

int roster_gl_count(KitGl& t, int top, int left, int bottom, int right, uint32_t colour) {
    int found = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) found += qvgl::channels_near(t.pixel(x, y), colour, 40);
    return found;
}

class RosterFormGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        roster_form_reset();
        std::strcpy(roster_player_name, "Kell Arden");
    }
    void TearDown() override {
        roster_form_reset();
        roster_flag = 0;
        entity_table.clear();
        fe_release_system();
        fe_font_delete(fe_font);
        gamedata_free();
        asset_manager.clear();
        gamedata_set = 0;
        config.tear_down();
        scene_host_hooks = {};
        KitDataGl::TearDown();
    }
    void flush() {
        gfx->flushText();
        gfx->flushStates();
    }
    int row_y(int row) const { return 85 + 15 * row; }
};

TEST_F(RosterFormGl, RosterLayoutWithTheBaseListOpen) {
    roster_flag = 1;
    roster_form_show();
    flush();
    // The box framed in orange, the labels right-aligned at x 120.
    EXPECT_TRUE(qvgl::channels_near(pixel(300, 70), 0xffd88a01u, 8)) << std::hex << pixel(300, 70);
    EXPECT_TRUE(qvgl::channels_near(pixel(200, 200), 0xff000000u, 8)) << std::hex << pixel(200, 200);
    const int h = gfx->getTextHeight("W", 1);
    for (int row : {0, 1, 6, 7, 11, 12}) EXPECT_GT(roster_gl_count(*this, row_y(row), 40, row_y(row) + h, 121, 0xffd88a01u), 10) << row;
    // A military Terran commander launches in space from the first base.
    EXPECT_EQ(roster_choice_text(roster_field_career), "COMMANDER");
    ASSERT_GE(roster_bases.size(), 2u);
    EXPECT_GT(roster_gl_count(*this, row_y(6), 130, row_y(6) + h, 290, 0xffaaaaaau), 20);
    EXPECT_GT(roster_gl_count(*this, row_y(7), 130, row_y(7) + h, 290, 0xffaaaaaau), 10);  // its zone
    // The base arrow pressed: the list opens at the arrow's top and right edge.
    const fe_hotspot* arrow = nullptr;
    for (const fe_hotspot* s = fe_layers[5]; s; s = s->next)
        if (s->value == roster_field_base && s->callback == roster_field_popup) arrow = s;
    ASSERT_NE(arrow, nullptr);
    fe_hotspot copy = *arrow;
    copy.hover = 1;
    roster_gl_self = this;
    roster_gl_presents = 0;
    roster_gl_yellow_rows = 0;
    roster_gl_list_top = arrow->top;
    roster_gl_list_left = arrow->right;
    const int row_h = h + 2;
    gl_mouse_x = arrow->right + 30;
    gl_mouse_y = arrow->top + fe_corners[0].height + row_h + row_h + row_h / 2;  // the second base
    gl_buttons = 1;
    scene_host_hooks.present_frame = [] {
        ::gfx->flushText();
        ::gfx->flushStates();
        ++roster_gl_presents;
        roster_gl_yellow_rows =
            std::max(roster_gl_yellow_rows, roster_gl_count(*roster_gl_self, roster_gl_list_top, roster_gl_list_left,
                                                            roster_gl_list_top + 120, roster_gl_list_left + 250,
                                                            0xffffff00u));
    };
    roster_gl_pumps = 0;
    fe_host.pump_and_tick = [] {
        ++roster_gl_pumps;
        if (roster_gl_pumps == 3) gl_buttons = 0;  // the press that opened the list ends
        // The list presents by the clock: click once it has shown a few frames
        // (a list that never presents fails, it does not hang).
        if (roster_gl_presents >= 6 || roster_gl_pumps > 2000000) gl_buttons = gl_buttons ? 0 : 1;
    };
    roster_field_popup(&copy);
    EXPECT_GE(roster_gl_presents, 6);
    EXPECT_GT(roster_gl_yellow_rows, 10) << "the base under the mouse marked";
    EXPECT_EQ(roster_choice[roster_field_base], 1);
    roster_form_hide();
}

TEST_F(RosterFormGl, TheGearPanel) {
    roster_flag = 1;
    roster_form_show();
    roster_panel_mode = 1;
    roster_draw_panel();
    flush();
    const int h = gfx->getTextHeight("W", 1);
    // Headings end at x 420 in orange, items from x 430 in grey, one row of
    // 15 pixels per item from y 85.
    EXPECT_GT(roster_gl_count(*this, 85, 330, 85 + h, 421, 0xffd88a01u), 10);
    EXPECT_EQ(roster_gl_count(*this, 85, 422, 85 + h, 429, 0xffd88a01u), 0);
    EXPECT_GT(roster_gl_count(*this, 85, 430, 85 + h, 600, 0xffaaaaaau), 10);
    EXPECT_GT(roster_gl_count(*this, 100, 430, 100 + h, 600, 0xffaaaaaau), 10);
    // Back to the career picture: the gear texts are gone.
    roster_panel_mode = 2;
    roster_draw_panel();
    flush();
    EXPECT_EQ(roster_gl_count(*this, 85, 420, 85 + h, 600, 0xffaaaaaau), 0);
    roster_form_hide();
}

TEST_F(RosterFormGl, TheCampaignLayout) {
    roster_flag = 0;
    roster_form_show();
    flush();
    const int h = gfx->getTextHeight("W", 1);
    // Only the two names: labels on rows 0 and 1, nothing on the list rows.
    EXPECT_GT(roster_gl_count(*this, row_y(0), 40, row_y(0) + h, 121, 0xffd88a01u), 10);
    EXPECT_GT(roster_gl_count(*this, row_y(1), 40, row_y(1) + h, 121, 0xffd88a01u), 10);
    for (int row : {3, 6, 11}) EXPECT_EQ(roster_gl_count(*this, row_y(row), 21, row_y(row) + h, 299, 0xffd88a01u), 0) << row;
    for (const fe_hotspot* s = fe_layers[5]; s; s = s->next) EXPECT_NE(s->callback, roster_field_popup);
    // The lists were built all the same: the defaults pick their entries.
    EXPECT_FALSE(roster_bases.empty());
    roster_form_hide();
    flush();
    // The box's background is back.
    EXPECT_TRUE(qvgl::channels_near(pixel(20, 200), gl_ground, 2)) << std::hex << pixel(20, 200);
}

}  // namespace
