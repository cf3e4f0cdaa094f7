// The tactical computer's crew tab on the OpenGL device with the demo data:
// the marines list with its type column, an assignment pop-up opened and
// closed by a scripted mouse, and an officer's portrait on hover, read back
// from the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t gl_grey = 0xffaaaaaau;

class TacticalGl;
TacticalGl* tactical_gl_self = nullptr;
int tactical_gl_presents = 0;
int tactical_gl_list_ink = 0;  // the most ink a present showed where the list opens
int tactical_gl_list_left = 0, tactical_gl_list_top = 0, tactical_gl_list_right = 0;

class TacticalGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fe_font_create(fe_screen_font));
        new_carrier();
        gamer->carrier_status = 1;
        active_screen = screen_tactical;
        crew_view = 0;
        tactical_crew_open();
    }
    void TearDown() override {
        tactical_crew_close();
        tactical_reset();
        unload_data(true);
        KitDataGl::TearDown();
    }

public:
    int ink_in(int x0, int y0, int x1, int y1) { return ink(x0, y0, x1, y1); }

protected:
    fe_hotspot* spot_of(int layer, fe_callback callback, int value) {
        for (fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->callback == callback && s->value == value) return s;
        return nullptr;
    }
    int spots_of(int layer, fe_callback callback) {
        int n = 0;
        for (fe_hotspot* s = fe_layers[layer]; s; s = s->next) n += s->callback == callback;
        return n;
    }
};

TEST_F(TacticalGl, TheMarinesListWithItsTypeColumn) {
    // The officers' list as a frame shows it, then the strip's choice.
    gfx->flushText();
    gfx->flushStates();
    crew_group_choose(6);
    // The marines' table: 500 wide from x 60; the type column x 375-430,
    // rows from y 111, 15 apart. Forty marines: page 0 is full.
    const int top = 69 + 42;
    EXPECT_GT(count(375, 69, 430, 69 + 27, gl_grey), 20) << "MARINE TYPE";
    for (int row = 0; row < 20; ++row) EXPECT_GT(ink(390, top + 15 * row, 430, top + 15 * row + 12), 6) << row;
    // The row numbers stand right of the assignment buttons.
    EXPECT_GT(count(580, top, 620, top + 12, gl_grey), 4);
    // Page 0 of two: only the down arrow acts.
    int arrows = 0;
    for (const fe_hotspot* s = fe_layers[3]; s; s = s->next) arrows += s->value;
    EXPECT_EQ(arrows, 1);
}

TEST_F(TacticalGl, AnAssignmentPopupOpensAndClosesWithoutAChoice) {
    crew_group_show(2);
    PERSON_CLASS& pilot = *gamer->person(9);
    const int16_t duty = pilot.duty;
    fe_hotspot* spot = spot_of(4, crew_assignment_popup, 0);
    ASSERT_NE(spot, nullptr);
    const fe_hotspot copy = *spot;
    const int assignment_spots = spots_of(4, crew_assignment_popup);
    tactical_gl_self = this;
    tactical_gl_presents = 0;
    tactical_gl_list_ink = 0;
    tactical_gl_list_left = copy.right - 150;
    tactical_gl_list_right = copy.right + 8;
    tactical_gl_list_top = std::max(0, copy.top - 200);
    gl_mouse_x = copy.right - 5;
    gl_mouse_y = copy.top + 5;
    gl_buttons = 1;
    scene_host_hooks.present_frame = [] {
        ++tactical_gl_presents;
        tactical_gl_list_ink =
            std::max(tactical_gl_list_ink, tactical_gl_self->ink_in(tactical_gl_list_left, tactical_gl_list_top,
                                                                    tactical_gl_list_right, 479));
    };
    gl_pumps = 0;
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        // Let go at once, then leave the list after a few frames.
        gl_buttons = 0;
        if (tactical_gl_presents >= 6 || gl_pumps > 100000) gl_mouse_x = 5, gl_mouse_y = 5;
    };
    fe_hotspot arg = copy;
    crew_assignment_popup(&arg);
    EXPECT_GE(tactical_gl_presents, 6);
    // Seventeen choices in grey rows right-aligned at the spot.
    EXPECT_GT(tactical_gl_list_ink, 17 * 20);
    EXPECT_EQ(pilot.duty, duty) << "no choice: the duty as it was";
    EXPECT_EQ(spots_of(4, crew_assignment_popup), assignment_spots) << "the redrawn row adds no second button";
}

TEST_F(TacticalGl, AnOfficersPortraitOnHoverAndGoneWhenThePointerLeaves) {
    const int bust_x = 466 + 70, bust_y = 310 + 40;
    const uint32_t before = pixel(bust_x, bust_y);
    fe_hotspot* row = spot_of(4, crew_portrait_hover, 1);
    ASSERT_NE(row, nullptr);
    fe_hotspot copy = *row;
    crew_portrait_hover(&copy);
    EXPECT_EQ(crew_hovered_row, 17);
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(pixel(bust_x, bust_y), 0xff4a6a8au, 24)) << std::hex << pixel(bust_x, bust_y);
    // The label under the bust.
    EXPECT_GT(ink(466 + 10, 310 + 92, 466 + 130, 310 + 104), 20);
    // The passive spot of the rows takes the portrait away.
    fe_hotspot_find(5, 5, fe_layers, fe_layer_count, 1);
    EXPECT_EQ(crew_hovered_row, -1);
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(pixel(bust_x, bust_y), before, 8)) << std::hex << pixel(bust_x, bust_y);
}

}  // namespace
