// The tactical map's state: init, reset, enter and leave, zoom and detail,
// the view stack with tracked objects, forgetting, centring on map zones and
// sites, the crew-slot designations and the label table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/command/tacops_fixture.h"

namespace {

using tacops_test::TacopsMap;

// Each global first gets a value away from its default, so a check can pass only if tacops_init
// wrote that global itself.
TEST_F(TacopsMap, InitAndResetPutBackTheirValues) {
    tacops_display_flags = 0;
    tacops_filter = 1;
    tacops_mode = tacops_pick = 3;
    tacops_ots_weapon = 4;
    tacops_video_zoom = 9;
    tacops_view_ready = true;
    tacops_camera = tacops_cursor = vec3d(1, 2, 3);
    tacops_init();
    EXPECT_EQ(tacops_display_flags, 127);
    EXPECT_EQ(tacops_filter, 0x7F7FFD);
    // One sum covers both: mode and pick were 3 each, so 0 shows that both were cleared. The
    // camera and cursor sum below works the same way and stood at 1 + 2 = 3.
    EXPECT_EQ(tacops_mode + tacops_pick, 0);
    EXPECT_EQ(tacops_ots_weapon, -1);
    EXPECT_EQ(tacops_video_zoom, 1.0f);
    EXPECT_FALSE(tacops_view_ready);
    EXPECT_EQ(tacops_camera.x + tacops_cursor.y, 0);

    // The first reset after init sets camera and zoom; a later partial one
    // keeps them, a full one does not.
    struct reset_case {
        bool ready, full;
        double camera_x_after;
    };
    // With ready false, even a partial reset takes the camera from 7 to 0. With ready true, only
    // the full reset does so.
    for (const reset_case& c : {reset_case{false, false, 0}, {true, false, 7}, {true, true, 0}}) {
        tacops_view_ready = c.ready;
        tacops_camera = vec3d(7, 0, 0);
        tacops_zoom = 100;
        tacops_detail = 2;
        // The pushed view and the label count of 5 give the reset something to clear, so the zero
        // checks below mean something.
        tacops_push_view();
        tacops_label_count = 5;
        tacops_reset_view(c.full);
        EXPECT_EQ(tacops_camera.x, c.camera_x_after) << c.ready << c.full;
        // The expected zoom follows the camera column: 0 means the widest zoom was set, 7 means
        // the 100 from before the call was kept.
        EXPECT_EQ(tacops_zoom, c.camera_x_after == 0 ? tacops_zoom_widest : 100.0f);
        EXPECT_EQ(tacops_detail, 0);
        EXPECT_EQ(tacops_view_depth(), 0);
        EXPECT_EQ(tacops_label_count, 0);
        EXPECT_TRUE(tacops_mouse_hold);
        EXPECT_EQ(view_mode, 32);
        EXPECT_EQ(popup_view_last, -1);
        EXPECT_EQ(contact_count, -1);
    }
}

TEST_F(TacopsMap, EnterOpensTheMapAndTracksTheCraftOnAPlanet) {
    // No region and no craft: nothing opens.
    tacops_test::player = nullptr;
    tacops_enter();
    EXPECT_EQ(tacops_region, nullptr);
    EXPECT_NE(view_mode, 32);
    // One weather level of 0 is on record even though the map stayed shut.
    EXPECT_EQ(tacops_test::weather_levels, std::vector<float>{0.0f});

    tacops_test::player = &craft;
    tacops_region = &space;
    // A pick left at 4 must not survive opening the map; it is checked as 0 below.
    tacops_pick = 4;
    tacops_enter();
    EXPECT_EQ(view_mode, 32);
    EXPECT_STREQ(tacops_title, "TacLink local");
    EXPECT_EQ(tacops_pick, 0);
    EXPECT_EQ(tacops_tracked, nullptr);
    EXPECT_EQ(tacops_zoom, tacops_zoom_widest);
    EXPECT_EQ(tacops_view_depth(), 0);

    tacops_region = &surface;
    tacops_enter();
    EXPECT_EQ(tacops_tracked, &craft);
    EXPECT_EQ(tacops_zoom, 200.0f);  // four times the craft's radius
    // One view lies on the stack here, whereas entering in space left it empty.
    EXPECT_EQ(tacops_view_depth(), 1);
}

TEST_F(TacopsMap, LeaveClosesTheMapAndRecallsOnlyAPlayingProcess) {
    struct leave_case {
        bool multiplayer;
        uint8_t playing;
        int recalls;
    };
    // Outside multiplayer the recall happens even with in_game at 0. In multiplayer it needs a
    // nonzero in_game.
    for (const leave_case& c : {leave_case{false, 0, 1}, {true, 1, 1}, {true, 0, 0}}) {
        // The call record starts afresh in each pass, so the count covers this one leave.
        standin_reset();
        standin_recording = true;
        multiplayer_program = c.multiplayer;
        in_game = c.playing;
        tacops_region = &space;
        tacops_hold = true;
        tacops_push_view();
        tacops_leave();
        EXPECT_EQ(tacops_region, nullptr);
        EXPECT_FALSE(tacops_hold);
        EXPECT_EQ(tacops_view_depth(), 0);
        EXPECT_EQ(standin_count("team_craft_recall"), c.recalls) << c.multiplayer << int(c.playing);
    }
}

TEST_F(TacopsMap, SetZoomChoosesThePlanetDetail) {
    struct zoom_case {
        int detail;
        float range;
        int detail_after;
    };
    // Both limits are inclusive: 204800 gives detail 2 and 25600 gives 3, while 25601 stays at 2.
    // Zooming out does not coarsen the detail, as 3 at 300000 stays 3, and detail 0 stays 0 at
    // either range.
    const zoom_case cases[] = {
        {1, 204800, 2}, {1, 25600, 3}, {2, 25601, 2}, {3, 300000, 3}, {1, 300000, 1}, {0, 100, 0}, {0, 204800, 0},
    };
    for (const zoom_case& c : cases) {
        tacops_detail = c.detail;
        // Yaw and map zone are set again in each pass because the call under test may clear them.
        tacops_yaw = 5;
        tacops_mzone = &zone_a;
        tacops_set_zoom(c.range);
        EXPECT_EQ(tacops_detail, c.detail_after) << c.detail << " " << c.range;
        EXPECT_EQ(tacops_zoom, c.range);
        // The overview and tile views look straight down; the overview
        // forgets its map zone.
        EXPECT_EQ(tacops_yaw, c.detail_after == 1 || c.detail_after == 2 ? 0 : 5);
        EXPECT_EQ(tacops_mzone, c.detail_after == 1 ? nullptr : &zone_a);
    }
}

TEST_F(TacopsMap, TheViewStackPopsBackToTheFirstWiderView) {
    // Each record gets a camera x equal to its zoom, so the camera shows which record a pop
    // brought back.
    const auto stack = [](std::initializer_list<float> zooms) {
        tacops_clear_views();
        for (float z : zooms) {
            tacops_zoom = z;
            tacops_camera.x = z;
            tacops_push_view();
        }
    };
    // 400 is on top of the stack. From zoom 200 it is the first wider view, so one record goes and
    // two stay.
    stack({100, 50, 400});
    tacops_zoom = 200;
    tacops_pop_view();
    EXPECT_EQ(tacops_zoom, 400.0f);
    EXPECT_EQ(tacops_camera.x, 400);
    EXPECT_EQ(tacops_view_depth(), 2);

    stack({100, 50, 400});
    // No record is wider than 450, so the pop runs through 400 and 50 to the bottom record, takes
    // its 100 and leaves the stack empty.
    tacops_zoom = 450;
    tacops_pop_view();
    EXPECT_EQ(tacops_zoom, 100.0f);
    EXPECT_EQ(tacops_view_depth(), 0);

    // A view that tracks the same object as the top record is not pushed
    // again; popping a tile view drops its tracking, a space view keeps it.
    tacops_clear_views();
    tacops_tracked = &craft;
    tacops_zoom = 10;
    tacops_push_view();
    tacops_zoom = 5;
    tacops_set_zoom(2);
    EXPECT_EQ(tacops_view_depth(), 1);
    // Tracking is cleared by hand, so the craft can only come back from the popped record. Its
    // zoom of 10 is wider than the current 2.
    tacops_tracked = nullptr;
    tacops_pop_view();
    EXPECT_EQ(tacops_tracked, &craft);
    EXPECT_EQ(tacops_zoom, 10.0f);
}

TEST_F(TacopsMap, ForgettingAnObjectDropsItFromEveryView) {
    dynamic other;
    for (dynamic* tracked : {&craft, &other, &craft, &craft}) {
        tacops_tracked = tracked;
        tacops_push_view();
        tacops_tracked = nullptr;
        // The untracked view in between keeps the top record from tracking the craft, otherwise
        // the last craft view would not be pushed.
        tacops_push_view();
    }
    ASSERT_EQ(tacops_view_depth(), 8);
    tacops_tracked = tacops_selected = &craft;
    command_forget_object(&craft);
    EXPECT_EQ(tacops_tracked, nullptr);
    EXPECT_EQ(tacops_selected, nullptr);
    // Three of the eight records track the craft. The one for the other object and the four
    // untracked ones remain.
    EXPECT_EQ(tacops_view_depth(), 5);
    for (const tacops_view* v = tacops_view_stack; v; v = v->next) EXPECT_NE(v->tracked, &craft);
}

TEST_F(TacopsMap, FocusCentresOnAMapZoneTileOrASiteScene) {
    // Nothing without a planet.
    tacops_focus_mzone(&zone_a, false);
    EXPECT_EQ(tacops_mzone, nullptr);

    on_planet(1);
    EXPECT_EQ(tacops_mzone_by_index(1), &zone_b);
    EXPECT_EQ(tacops_mzone_by_index(2), nullptr);
    EXPECT_EQ(tacops_mzone_by_index(-1), nullptr);

    // The focus moves x and y only; this height must come through unchanged.
    tacops_camera.z = 33;
    tacops_focus_mzone(&zone_a, false);
    // Tile (1, 2) of a planet with H = 819200: map X from 409600 down to
    // 204800, Y from -614400 to -409600.
    EXPECT_EQ(tacops_camera.x, 307200);
    // The centre is the middle of the tile: (-614400 - 409600) / 2 = -512000, and for x (409600 +
    // 204800) / 2 = 307200.
    EXPECT_EQ(tacops_camera.y, -512000);
    EXPECT_EQ(tacops_camera.z, 33);
    // The range equals the side of one tile, 409600 - 204800, and is just small enough for detail
    // 2.
    EXPECT_EQ(tacops_zoom, 204800.0f);
    EXPECT_EQ(tacops_detail, 2);
    EXPECT_EQ(tacops_mzone, &zone_a);
    EXPECT_EQ(tacops_drag_anchor.y, tacops_cursor.y);

    ded2Scene scene;
    scene.x1 = -300, scene.x2 = 100, scene.z1 = 0, scene.z2 = 50;
    ded2Site site;
    site.x = 819200 + 1000;  // map Y 1000
    site.z = 819200 - 2000;  // map X 2000
    site.scene = &scene;
    tacops_focus_site(&site);
    // The scene's centre is added to the site's map position: x is 2000 + (-300 + 100) / 2 = 1900,
    // y is 1000 + (0 + 50) / 2 = 1025.
    EXPECT_EQ(tacops_camera.x, 1900);
    EXPECT_EQ(tacops_camera.y, 1025);
    EXPECT_EQ(tacops_zoom, 1600.0f);
    EXPECT_EQ(tacops_detail, 3);
    // The scene is a local of this test, so the site lets go of it before both leave scope.
    site.scene = nullptr;
}

TEST_F(TacopsMap, CrewSlotsAreNamedByGroup) {
    // Slot 0 stands alone, then come groups of sixteen starting at 1, 17, 33 and 49, each numbered
    // from 1: slot 48 is 48 - 32 = 16 in its group. Slots -1 and 65 lie outside and must leave the
    // text untouched.
    const std::pair<int, const char*> cases[] = {{0, "CC"},    {1, "FC1"},    {16, "FC16"},   {17, "SC1"},
                                                 {48, "OC16"}, {49, "TEAM1"}, {64, "TEAM16"}, {65, "keep"},
                                                 {-1, "keep"}};
    for (const auto& [slot, name] : cases) {
        char text[16] = "keep";
        crew_slot_designation(slot, text);
        EXPECT_STREQ(text, name) << slot;
    }
}

TEST_F(TacopsMap, TheLabelTableHolds2048Labels) {
    // The loop index is the screen x, so the last label shows which add was refused: entry 2047
    // holds 2047, and the add with 2048 changed nothing.
    for (int i = 0; i < 2049; ++i) tacops_add_label(i, 2, 3, 4, 1, 5, -6, 7);
    EXPECT_EQ(tacops_label_count, 2048);
    const tacops_label& last = tacops_labels[2047];
    EXPECT_EQ(last.screen_x, 2047);
    EXPECT_EQ(last.kind, 1);
    EXPECT_EQ(double(last.pos.y), -6);
    EXPECT_EQ(last.picked, 0);
}

TEST_F(TacopsMap, DetailGetsFinerUpToLocal) {
    // The steps run 0 to 1, 2 and 3, and the fourth call stays at 3.
    for (int expected : {1, 2, 3, 3}) {
        tacops_detail_finer();
        EXPECT_EQ(tacops_detail, expected);
    }
}

}  // namespace
