// The tactical map's keys and mouse: the key table by program and role,
// click and right click zoom, drags pan, turn and zoom (also in the video
// window), label picks with and without Shift, the pick modes, the hold
// after a label or menu took a press, home and the planet bounds.
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>

#include "tests/command/tacops_fixture.h"

namespace {

using tacops_test::TacopsMap;

class TacopsInput : public TacopsMap {
protected:
    void SetUp() override {
        TacopsMap::SetUp();
        tacops_region = &space;
        tacops_zoom = 1000;
        step(320, 240, 0);
    }
    static void shift(bool down) { platform::input_note_key(42, down, false); }
};

TEST_F(TacopsInput, KeysActByProgramAndRole) {
    enum role { single, client, server };
    struct key_case {
        const char* name;
        int code;
        role who;
        int result;
        std::function<bool()> check;
    };
    const auto open = [] { return tacops_region != nullptr; };
    const auto closed = [] { return tacops_region == nullptr; };
    const key_case cases[] = {
        {"Esc", 1, client, 0, [] { return tacops_test::chat_modes == std::vector<int>{0}; }},
        {"Shift+Esc", 101, client, 0, [] { return tacops_test::chat_modes == std::vector<int>{1}; }},
        {"Esc single", 1, single, 0, [] { return tacops_test::chat_modes.empty(); }},
        {"Shift+Esc single", 101, single, 101, [] { return tacops_test::chat_modes.empty(); }},
        {"Space", 57, client, 0, [] { return tacops_display_flags == 126; }},
        {"Shift+Space", 157, client, 0, [] { return hud_label_flags == 6 && tacops_display_flags == 127; }},
        {"Shift+Alt+Ctrl+Space", 757, client, 0, [] { return hud_label_flags == 0; }},
        {"Enter", 28, client, 0, [] { return tacops_display_flags == 125; }},
        {"=", 13, client, 0, [] { return tacops_zoom == 500.0f; }},
        {"-", 12, client, 0, [] { return tacops_zoom == 2000.0f; }},
        {"keypad 5", 76, client, 0, [] { return tacops_zoom == tacops_zoom_widest; }},
        {"comma without status lines", 51, client, 51, [] { return tacops_video_line == 0; }},
        {"F1", 59, client, 0, closed},
        {"F1 server", 59, server, 59, open},
        {"F10 server", 68, server, 68, open},
        {"Alt+Q", 216, single, 0, closed},
        {"Alt+Q server", 216, server, 216, [] { return tacops_leave_pending && tacops_region; }},
        {"Alt+S", 231, single, 0, closed},
        {"Alt+S server", 231, server, 0, open},
        {"Alt+X log closed", 245, single, 0, [] { return tacops_selected != nullptr; }},
        {"keypad 4", 75, client, 0, open},
        {"other", 30, client, 30, open},
    };
    for (const key_case& c : cases) {
        tacops_region = &space;
        tacops_clear_views();
        tacops_display_flags = 127;
        tacops_zoom = 1000;
        tacops_video_line = 0;
        tacops_leave_pending = false;
        tacops_selected = &craft;
        hud_label_flags = 4;
        tacops_test::chat_modes.clear();
        multiplayer_program = c.who != single;
        in_game = c.who != server;
        EXPECT_EQ(tacops_handle_key(c.code, 0), c.result) << c.name;
        EXPECT_TRUE(c.check()) << c.name;
    }
    // A key the popup menu or the chat took is used up first.
    tacops_test::popup_or_chat_takes = true;
    EXPECT_EQ(tacops_handle_key(30, 'a'), 0);
    tacops_test::popup_or_chat_takes = false;
    // The status lines: comma and period step the line index, wrapping.
    tacops_display_flags = tacops_flag_video_lines;
    EXPECT_EQ(tacops_handle_key(51, 0), 0);
    EXPECT_EQ(tacops_video_line, 255);
    // A pending leave closes the map at the next call.
    tacops_leave_pending = true;
    tacops_pick = 5;
    EXPECT_EQ(tacops_handle_key(0, 0), 0);
    EXPECT_EQ(tacops_region, nullptr);
    EXPECT_EQ(tacops_pick, 0);
}

TEST_F(TacopsInput, AltXDestroysTheSelectionOnlyWithTheLogOpen) {
    dynamic& doomed = contact(0, vec3d(0, 0, 0), 5);
    doomed.life = 0;  // not active: destroying it does nothing more
    tacops_selected = &doomed;
    tacops_handle_key(245, 0);
    EXPECT_EQ(tacops_selected, &doomed);
    tacops_test::log_is_open = true;
    tacops_handle_key(245, 0);
    EXPECT_EQ(tacops_selected, nullptr);
}

TEST_F(TacopsInput, AClickZoomsInOnTheCursorAndARightClickZoomsBack) {
    click(352, 240);  // 100 map units right of the middle: map -Y
    EXPECT_EQ(tacops_zoom, 500.0f);
    EXPECT_DOUBLE_EQ(tacops_camera.y, -100);
    EXPECT_EQ(tacops_view_depth(), 1);
    click(352, 240, 2);
    EXPECT_EQ(tacops_zoom, 1000.0f);
    EXPECT_EQ(tacops_camera.y, 0);
    EXPECT_EQ(tacops_view_depth(), 0);
    // Without stacked views the range doubles.
    click(100, 100, 2);
    EXPECT_EQ(tacops_zoom, 2000.0f);

    // From 2.0 a zoom in gives 1.0; from 1.5 it stays and pushes nothing.
    tacops_clear_views();
    tacops_zoom = 2.0f;
    tacops_zoom_in();
    EXPECT_EQ(tacops_zoom, 1.0f);
    tacops_zoom = 1.5f;
    tacops_zoom_in();
    EXPECT_EQ(tacops_zoom, 1.5f);
    EXPECT_EQ(tacops_view_depth(), 1);
    // At the widest range a zoom out resets the view.
    tacops_zoom = tacops_zoom_widest;
    tacops_camera.x = 5;
    tacops_zoom_out();
    EXPECT_EQ(tacops_camera.x, 0);
    EXPECT_EQ(view_mode, 32);
}

TEST_F(TacopsInput, ALeftDragKeepsTheGrabbedPointUnderThePointer) {
    tacops_tracked = &craft;
    step(352, 240, 1);
    const vec3d grabbed = tacops_cursor;
    for (const auto& [x, y] : {std::pair{384, 272}, std::pair{300, 100}}) {
        step(x, y, 1);
        const vec3d under = map_point_under(x, y);
        EXPECT_NEAR(under.x, grabbed.x, 1e-6) << x;
        EXPECT_NEAR(under.y, grabbed.y, 1e-6) << x;
    }
    EXPECT_EQ(tacops_tracked, nullptr);  // a pan lets go of the tracked object
    step(300, 100, 0);
    EXPECT_EQ(tacops_zoom, 1000.0f);  // a moved press is no click
    EXPECT_EQ(tacops_view_depth(), 0);
    EXPECT_FALSE(tacops_left_drag);
}

TEST_F(TacopsInput, ARightDragTurnsAndBothButtonsZoom) {
    step(100, 100, 2);
    step(313, 100, 2);  // a third of the screen: a third of a turn
    EXPECT_EQ(uint32_t(tacops_yaw), 0x55550000u);
    EXPECT_EQ(tacops_pitch, tacops_pitch_down);
    step(313, 100, 0);
    EXPECT_EQ(tacops_zoom, 1000.0f);  // a moved right press zooms nothing
    EXPECT_FALSE(tacops_right_drag);

    // Right, then left joins: the vertical move sets the range.
    for (int first : {2, 1}) {
        tacops_zoom = 1000;
        step(200, 100, first);
        step(200, 100, 3);
        step(200, 110, 3);
        EXPECT_FLOAT_EQ(tacops_zoom, float(10 * 4294967296.0 / 480 + 1000)) << first;
        step(200, 110, 0);
        EXPECT_FLOAT_EQ(tacops_zoom, float(10 * 4294967296.0 / 480 + 1000)) << first;  // no click on release
    }
}

TEST_F(TacopsInput, DragsInTheVideoWindowMoveTheVideoCamera) {
    // The window's lower left corner on 640 x 480: x 1..195, y 340..463.
    tacops_display_flags |= tacops_flag_video;
    step(100, 350, 2);
    step(100, 350, 3);
    step(100, 360, 3);
    EXPECT_EQ(tacops_video_zoom, 100.0f);  // 1 + 4 x 10 lies below the lower limit
    step(100, 550, 3);
    EXPECT_EQ(tacops_video_zoom, 801.0f);
    EXPECT_EQ(tacops_zoom, 1000.0f);
    step(100, 550, 0);

    step(100, 350, 2);
    step(313, 350, 2);
    EXPECT_EQ(uint32_t(tacops_video_yaw), 0x55550000u);
    EXPECT_EQ(tacops_yaw, 0);
    step(313, 350, 0);
    // A left click there is no map click.
    click(100, 350);
    EXPECT_EQ(tacops_zoom, 1000.0f);
    EXPECT_FALSE(tacops_click_in_video);
}

TEST_F(TacopsInput, AClickOnALoneContactSelectsTracksAndOpensItsMenu) {
    dynamic& ship = contact(0, vec3d(500, 0, 0), 20);
    tacops_add_label(200, 200, 0, 0, tacops_label_object, 500, 0, 0);
    click(203, 204);
    EXPECT_EQ(tacops_selected, &ship);
    EXPECT_EQ(tacops_tracked, &ship);
    EXPECT_EQ(tacops_camera.x, 500);
    EXPECT_EQ(tacops_zoom, 80.0f);  // twice the box around the contact
    // Its menu opens, and it heads the recently observed list.
    EXPECT_NE(popup_menu_chain, nullptr);
    EXPECT_EQ(target_list_at(list_recently_observed, 0), &ship);
    popup_menus_reset();
    // The label took the press: its release does not zoom in.
    EXPECT_EQ(tacops_view_depth(), 1);
    // A press 10 pixels away misses the label and zooms in on release.
    click(210, 200);
    EXPECT_EQ(tacops_zoom, 40.0f);
}

TEST_F(TacopsInput, AClickOnSeveralLabelsFramesThemUnlessShiftIsHeld) {
    contact(0, vec3d(500, 0, 0), 20);
    contact(1, vec3d(600, 100, 0), 10);
    dynamic& nearest = contact(2, vec3d(400, -50, 0), 5);
    tacops_add_label(200, 200, 0, 0, tacops_label_object, 0, 0, 0);
    tacops_add_label(206, 200, 1, 0, tacops_label_object, 0, 0, 0);
    tacops_add_label(202, 201, 2, 0, tacops_label_object, 0, 0, 0);
    tacops_add_label(300, 300, 1, 0, tacops_label_object, 0, 0, 0);  // out of reach
    tacops_yaw = 7;
    tacops_tracked = &craft;
    click(203, 201);
    EXPECT_EQ(tacops_zoom, 215.0f);  // the box's widest extent
    EXPECT_DOUBLE_EQ(tacops_camera.x, 502.5);
    EXPECT_DOUBLE_EQ(tacops_camera.y, 27.5);
    EXPECT_EQ(tacops_tracked, nullptr);
    EXPECT_EQ(tacops_yaw, 0);
    EXPECT_EQ(tacops_selected, nullptr);
    EXPECT_EQ(tacops_labels[3].picked, 0);
    EXPECT_EQ(tacops_labels[1].picked, 1);

    shift(true);
    click(203, 201);
    shift(false);
    EXPECT_EQ(tacops_selected, &nearest);
    EXPECT_EQ(tacops_zoom, 215.0f);  // Shift keeps the view
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(TacopsInput, PickModesPlaceTheTransporterTheDetonationPointAndWaypoints) {
    tacops_pick = tacops_pick_transporter;
    click(352, 240);
    EXPECT_TRUE(tacops_transporter_set);
    EXPECT_EQ(tacops_transporter_colour, 15);
    EXPECT_DOUBLE_EQ(tacops_transporter_pos.y, -100);
    EXPECT_EQ(tacops_pick, 0);
    EXPECT_EQ(tacops_zoom, 1000.0f);

    tacops_pick = tacops_pick_detonation;
    click(320, 208);  // up the screen: map +X
    EXPECT_NEAR(tacops_detonation_pos.x, 32 * 1000.0 / 240, 1e-9);
    EXPECT_EQ(tacops_detonation_pos.z, 0);
    EXPECT_EQ(tacops_ots_state, 1);
    EXPECT_EQ(tacops_pick, 0);

    // A lone position-waypoint label picks the waypoint; the next click
    // moves it.
    waypoints_set_current(3, 0);
    waypoints_insert(3);
    tacops_add_label(100, 100, 3, 1, tacops_label_position_waypoint, 0, 0, 0);
    click(100, 100);
    EXPECT_EQ(tacops_craft_slot, 3);
    EXPECT_EQ(waypoints_current(3), 1);
    EXPECT_EQ(tacops_pick, tacops_pick_waypoint_position);
    tacops_label_count = 0;
    click(352, 240);
    EXPECT_DOUBLE_EQ(waypoint_sets(3)->points[1].y, -100);
    EXPECT_EQ(tacops_pick, 0);

    // Target mode: the press on a contact re-targets the current waypoint.
    dynamic& ship = contact(0, vec3d(0, 0, 0), 10);
    tacops_add_label(50, 50, 0, 0, tacops_label_object, 0, 0, 0);
    tacops_pick = tacops_pick_waypoint_target;
    click(50, 50);
    EXPECT_EQ(tacops_selected, &ship);
    EXPECT_EQ(tacops_pick, 0);
    EXPECT_EQ(popup_menu_chain, nullptr);  // no menu in a pick mode
}

TEST_F(TacopsInput, AnOpenMenuOrAResetHoldsTheMouseUntilBothButtonsAreUp) {
    popup_menu_chain = popup_menu_new(0);
    step(352, 240, 1);
    EXPECT_TRUE(tacops_mouse_hold);
    popup_menus_reset();
    step(352, 240, 1);
    step(352, 240, 0);
    EXPECT_EQ(tacops_zoom, 1000.0f);  // the held press never counted
    EXPECT_FALSE(tacops_mouse_hold);
    click(352, 240);
    EXPECT_EQ(tacops_zoom, 500.0f);
}

TEST_F(TacopsInput, APressAPanelButtonTookIsNoMapClick) {
    // The panel's hotspots see the press first, in the frame it happens.
    step(352, 240, 0);
    mouse_click_consumed = 1;
    step(352, 240, 1);
    step(352, 240, 0);
    EXPECT_EQ(tacops_zoom, 1000.0f);
    EXPECT_EQ(mouse_click_consumed, 0);  // cleared once the buttons were up
    click(352, 240);
    EXPECT_EQ(tacops_zoom, 500.0f);
}

TEST_F(TacopsInput, PlanetMapsZoomByDetailAndHomeReturnsToTheZone) {
    on_planet(1);
    // The overview is drawn with X halved: a cursor beyond H/2 lies outside.
    tacops_cursor = vec3d(500000, 0, 0);
    tacops_zoom_in();
    EXPECT_EQ(tacops_detail, 1);
    EXPECT_EQ(tacops_view_depth(), 0);
    // A cursor panned far past any int (and one that is no number) is
    // outside too, not a wrapped int that lands inside.
    for (double far : {-1e12, 4294967296.0 * 3, std::nan("")}) {
        tacops_cursor = vec3d(far, far, 0);
        tacops_zoom_in();
        EXPECT_EQ(tacops_detail, 1) << far;
        EXPECT_EQ(tacops_view_depth(), 0) << far;
    }
    tacops_camera = {};
    tacops_zoom = 1000;
    step(320, 240 - 75, 0);  // map X = 75 x zoom / 240
    tacops_zoom_in();
    EXPECT_EQ(tacops_detail, 2);
    EXPECT_EQ(tacops_zoom, 204800.0f);
    EXPECT_NEAR(tacops_camera.x, 2 * 75 * 1000.0 / 240, 1e-9);  // the doubled cursor X
    tacops_zoom_in();
    EXPECT_EQ(tacops_detail, 3);
    EXPECT_EQ(tacops_zoom, 12800.0f);

    // Keypad 5 in the local view: back to the zone under the camera.
    tacops_clear_views();
    tacops_camera = vec3d(300000, -600000, 0);  // tile (1, 2): zone a
    tacops_home();
    EXPECT_EQ(tacops_detail, 2);
    EXPECT_EQ(tacops_mzone, &zone_a);
    EXPECT_TRUE(tacops_mzone_focused);
    EXPECT_EQ(tacops_camera.x, 307200);
    EXPECT_EQ(tacops_zoom, 204800.0f);
    // In the tile view it goes to the overview.
    tacops_home();
    EXPECT_EQ(tacops_detail, 1);
    EXPECT_FLOAT_EQ(tacops_zoom, 8 * 204800 * 0.75f);
    EXPECT_FLOAT_EQ(float(tacops_camera.x), -0.15f * tacops_zoom);
    // In space: the whole map.
    tacops_region = &space;
    tacops_detail = 0;
    tacops_tracked = &craft;
    tacops_home();
    EXPECT_EQ(tacops_zoom, tacops_zoom_widest);
    EXPECT_EQ(tacops_tracked, nullptr);
}

TEST_F(TacopsInput, PlanetBoundsHalveXInTheOverview) {
    struct bounds_case {
        int32_t x, y;
        bool overview, inside;
    };
    const bounds_case cases[] = {
        {819199, -819199, false, true}, {819200, 0, false, false},  {0, -819200, false, false},
        {409599, 819199, true, true},   {409600, 0, true, false},   {-409600, 0, true, false},
    };
    EXPECT_FALSE(tacops_in_planet_bounds(0, 0, false));  // no planet loaded
    ded2CurrentPlanet = &planet;
    for (const bounds_case& c : cases)
        EXPECT_EQ(tacops_in_planet_bounds(c.x, c.y, c.overview), c.inside) << c.x << " " << c.y << c.overview;
}

}  // namespace
