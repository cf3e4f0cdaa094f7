// The HUD frame on the recording device: which blocks each kind of player
// object gets and in what order, the display buttons lit by mode and page,
// the display frames' outlines and colours, and nothing while hidden.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/hud/hud_fixture.h"
#include "tests/support/held_item.h"

namespace {

using Calls = std::vector<std::string>;

// Inherits its set-up from HudFixture: every test starts with no player craft, reset HUD globals
// and recording switched on. A test has to call board() before hud_draw, since that is what puts a
// craft behind the player hook.
class HudFrame : public qvtest::HudFixture {};

// The visual data display draws itself (no stand-in call).
const Calls displays = {"contacts_clear_screen_positions", "hud_draw_radar_display 220,344,419,477",
                        "hud_draw_nav_display 2,344,197,477"};

// Takes the left list by value and appends to that copy, so chains such as displays + centre +
// tail build each expected sequence without changing the shared constants.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compares the whole recorded list and not just its members, so a block that is missing, added,
// repeated or moved fails the case. The on-foot list begins with the object markers, has no
// display calls, and ends without the gunsight pointer that closes the other four.
TEST_F(HudFrame, BlocksInOrderForEachKind) {
    const Calls centre = {"hotspot_frame", "hud_draw_flight_symbols", "hud_draw_status_blocks",
                          "hud_draw_status_line"};
    const Calls tail = {"radio_messages_draw 0,0,639,12", "hud_draw_gunsight_pointer"};
    struct kind_case {
        const char* name;
        int slot;
        Calls expected;
    };
    const kind_case cases[] = {
        {"carrier", 0,
         displays + centre + Calls{"hud_draw_lamp_row", "hud_draw_fleet_lamps", "hud_draw_slot_strips"} + tail},
        {"fighter", 1, displays + centre + Calls{"hud_draw_lamp_row", "hud_draw_fleet_lamps"} + tail},
        {"shuttle", 17, displays + centre + Calls{"hud_draw_lamp_row", "hud_draw_fleet_lamps"} + tail},
        {"ground vehicle", 33, displays + centre + Calls{"hud_draw_lamp_row", "hud_draw_fleet_lamps"} + tail},
        {"on foot", 66,
         Calls{"hud_draw_object_markers", "hotspot_frame", "hud_draw_flight_symbols", "hud_draw_map 560,90,65,65",
               "hud_draw_weapon_reticle", "hud_draw_object_markers", "hud_draw_status_blocks",
               "hud_draw_on_foot_readouts", "hud_draw_status_line", "hud_draw_fleet_lamps",
               "crew_portrait_draw 0,460,377", "radio_messages_draw 0,0,639,12"}},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording builds up over draws, so it is emptied for each kind; otherwise the second
        // case would still hold the carrier's calls.
        cockpit_calls.clear();
        board(c.slot);
        // The body on foot holds nothing, through its item manager.
        if (c.slot == 66) qvtest::hold_item(*craft_record_at(66), -1);
        // Zeroed before the draw so that the checks below can tell whether hud_draw wrote it: a
        // craft leaves 190 and 325 there, while a person leaves the zero.
        hud_view_rect = {};
        hud_draw(camera_frame, nullptr);
        EXPECT_EQ(calls(), c.expected);
        if (c.slot == 66) {
            // Undoes hold_item by releasing the body's item manager and emptying the global weapon
            // table, so neither outlives this case.
            item_manager_release(*craft_record_at(66));
            weapon_table.clear();
        }
        if (c.slot == 66) {
            EXPECT_EQ(hud_view_rect.right, 0);  // a person keeps the view rectangle
        } else {
            EXPECT_EQ(hud_view_rect.left, 190);
            EXPECT_EQ(hud_view_rect.bottom, 325);
        }
    }
}

// Starting from 0x7, only 0x4 is left: the draw clears the two low autopilot bits and keeps the
// third. The first recorded call shows the skipped markers, because the on-foot list in
// BlocksInOrderForEachKind has hud_draw_object_markers ahead of hotspot_frame.
TEST_F(HudFrame, OnFootClearsTheAutopilotAndSkipsMarkersInVisionModeOne) {
    craft_record& body = board(66);
    body.autopilot = 0x7;
    body.foot_view_mode = 1;  // the DIE overlay
    body.vision_mode = 1;
    hud_draw(camera_frame, nullptr);
    EXPECT_EQ(int{body.autopilot}, 0x4);
    EXPECT_EQ(calls().front(), "hotspot_frame");
}

TEST_F(HudFrame, PanelsByVisibilityOrRequest) {
    craft_record& craft = board(1);
    struct panel_case {
        uint8_t visibility, request;
        bool symbols, status, lamps, fleet;
    };
    // Visibility 3 shows all four blocks, 0 only the symbols and lamps, and 4 none by itself. With
    // 4, each request bit brings back its own part: 4 the symbols and lamps, 2 the status blocks,
    // 1 the fleet lamps.
    const panel_case cases[] = {
        {3, 0, true, true, true, true},    {4, 0, false, false, false, false}, {4, 4, true, false, true, false},
        {4, 2, false, true, false, false}, {4, 1, false, false, false, true},  {0, 0, true, false, true, false},
    };
    for (const panel_case& c : cases) {
        cockpit_calls.clear();
        hud_panel_visibility(craft) = c.visibility;
        hud_panel_request = c.request;
        // A request comes from hovering, which also starts its bit's show timer.
        for (int bit = 0; bit < 3; ++bit) hotspot_panel_show_ms[bit] = (c.request >> bit & 1) ? 750 : 0;
        hud_draw(camera_frame, nullptr);
        // Kept in one local list because calls() returns a fresh copy each time; begin and end
        // taken from two separate calls would belong to different vectors.
        const Calls got = calls();
        auto has = [&](const char* name) { return std::find(got.begin(), got.end(), name) != got.end(); };
        // Packs both inputs into one number for the failure message: 42 means visibility 4 with
        // request 2.
        SCOPED_TRACE(int{c.visibility} * 10 + c.request);
        EXPECT_EQ(has("hud_draw_flight_symbols"), c.symbols);
        EXPECT_EQ(has("hud_draw_status_blocks"), c.status);
        EXPECT_EQ(has("hud_draw_lamp_row"), c.lamps);
        EXPECT_EQ(has("hud_draw_fleet_lamps"), c.fleet);
    }
}

// The gun view: a gun mode of a naval ground vehicle whose weapon set 0 has
// a second barrel.
TEST_F(HudFrame, GunViewDrawsTheGaugeAndChatButNoDisplaysOrHotspots) {
    // The vehicle needs an object definition of class 17 for this view, so a table of one entry is
    // built and the craft's handle is pointed at entry 0. The table and its count are globals,
    // which is why the test empties them again at its end.
    objdef_table.assign(1, objdef{});
    objdef_table[0].class_type = 17;
    objdef_count = 1;
    craft_record& craft = board(33);
    craft.objdef = objdef_handle(0);
    craft.gun_mounts[0].present = craft.gun_mounts[1].present = 1;
    vehicle_gun_mode_b = 1;
    // A charge of 15000 has to reach the gauge as 50, the number recorded with
    // hud_draw_gun_view_gauge below.
    set_gun_charge(craft, 15000);
    chat_log_visible = 1;
    // The flag belongs to the whole program, so its value is kept here and put back once both the
    // multiplayer and the single-player draws are done.
    const bool program = multiplayer_program;
    multiplayer_program = true;
    hud_draw(camera_frame, nullptr);
    EXPECT_EQ(calls(), (Calls{"hud_draw_fleet_lamps", "hud_draw_gun_view_gauge 50", "hud_draw_chat_log",
                              "radio_messages_draw 0,0,639,12", "hud_draw_gunsight_pointer"}));
    // Station 1 has no gauge; the single-player program has no chat log.
    cockpit_calls.clear();
    // Two inputs change before a single draw, and each takes away one call: station 1 drops the
    // gauge and the single-player flag drops the chat log. The other three calls stay in the same
    // order.
    gun_view_station(craft) = 1;
    multiplayer_program = false;
    hud_draw(camera_frame, nullptr);
    EXPECT_EQ(calls(), (Calls{"hud_draw_fleet_lamps", "radio_messages_draw 0,0,639,12", "hud_draw_gunsight_pointer"}));
    multiplayer_program = program;
    // Without the second barrel the vehicle's cockpit HUD is back.
    cockpit_calls.clear();
    craft.gun_mounts[1].present = 0;
    hud_draw(camera_frame, nullptr);
    const Calls got = calls();
    // hotspot_frame appears in neither gun view list above, so finding it once shows that the
    // cockpit path ran again, although vehicle_gun_mode_b is still set.
    EXPECT_EQ(std::count(got.begin(), got.end(), "hotspot_frame"), 1);  // mode B alone runs them
    EXPECT_EQ(std::count(got.begin(), got.end(), "hud_draw_gun_view_gauge 50"), 0);
    objdef_table.clear();
    objdef_count = 0;
}

// Gun mode A stays set for both draws and only view_mode changes between them, so the return of
// hotspot_frame comes from the tactical map alone.
TEST_F(HudFrame, GunModeAStopsTheHotspotsOutsideTheMap) {
    board(33);
    vehicle_gun_mode_a = 1;
    hud_draw(camera_frame, nullptr);
    Calls got = calls();
    EXPECT_EQ(std::count(got.begin(), got.end(), "hotspot_frame"), 0);
    cockpit_calls.clear();
    view_mode = view_mode_tactical_map;
    hud_draw(camera_frame, nullptr);
    got = calls();
    EXPECT_EQ(std::count(got.begin(), got.end(), "hotspot_frame"), 1);
}

TEST_F(HudFrame, HiddenDrawsNothingAtAll) {
    board(0);
    hud_hidden = 1;
    hud_draw(camera_frame, nullptr);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(rec.draws.empty());
    EXPECT_TRUE(rec.texts.empty());
}

TEST_F(HudFrame, DisplaysThatAreOffAreSkipped) {
    craft_record& craft = board(1);
    radar_display_on(craft) = 0;
    vdd_display_on(craft) = 0;
    hud_draw(camera_frame, nullptr);
    const Calls got = calls();
    // Index 0 is the clearing of the contacts' screen positions. With the radar off, the
    // navigation display moves up from index 2 to 1 and hotspot_frame follows directly. Using at()
    // makes a list that is too short throw instead of reading past its end.
    EXPECT_EQ(got.at(1), "hud_draw_nav_display 2,344,197,477");
    EXPECT_EQ(got.at(2), "hotspot_frame");
    hud_button buttons[16];
    // Only the fighter's three navigation buttons are left, at rows 418, 432 and 446; a display
    // that is off contributes no buttons.
    EXPECT_EQ(hud_display_buttons(craft, buttons), 3);
}

std::vector<int> lit_rows(craft_record& craft, int x1) {
    // Sixteen is exactly what a carrier with all displays on fills: 4 radar, 4 navigation and 8
    // visual data buttons. A further button on any of them needs a larger array here and in the
    // other callers.
    hud_button buttons[16];
    const int n = hud_display_buttons(craft, buttons);
    std::vector<int> rows;
    // The left edge x1 tells the columns apart: 201 for radar, 197 for navigation, 423 for visual
    // data. The sign can carry the lit state because every y1 is above zero.
    for (int i = 0; i < n; ++i)
        if (buttons[i].x1 == x1) rows.push_back(buttons[i].lit ? buttons[i].y1 : -buttons[i].y1);
    return rows;
}

TEST_F(HudFrame, ButtonsPerKindLitByModeAndPage) {
    struct button_case {
        int slot;
        uint8_t radar, nav, vdd;
        std::vector<int> radar_rows, nav_rows, vdd_rows;  // y1 of each button, negative when unlit
    };
    // Modes do not follow the rows in order: radar mode 2 lights row 351, 0 lights 363, 1 lights
    // 377 and 3 lights 391. A row's page also depends on the craft, as 408 is page 4 on the
    // carrier but page 6 on the fighter. A mode without a button on that craft lights nothing, so
    // the last case is negative throughout.
    const button_case cases[] = {
        {0, 2, 3, 7, {351, -363, -377, -391}, {-418, -432, -446, 460},
         {-352, -366, -380, -394, -408, -422, -436, 450}},
        {0, 0, 0, 4, {-351, 363, -377, -391}, {418, -432, -446, -460},
         {-352, -366, -380, -394, 408, -422, -436, -450}},
        {1, 3, 1, 6, {-351, -363, -377, 391}, {-418, 432, -446}, {-366, -380, -394, 408, -422}},
        {17, 1, 2, 0, {-351, -363, 377, -391}, {-418, -432, 446}, {366, -380, -394, -408, -422}},
        // A ground vehicle has no space-targets button; page 3 of a fighter has none either.
        {33, 2, 3, 3, {-363, -377, -391}, {-418, -432, -446}, {-366, -380, -394, -408, -422}},
    };
    for (const button_case& c : cases) {
        SCOPED_TRACE(c.slot);
        craft_record& craft = board(c.slot);
        radar_target_mode(craft) = c.radar;
        nav_page(craft) = c.nav;
        vdd_page(craft) = c.vdd;
        EXPECT_EQ(lit_rows(craft, 201), c.radar_rows);
        EXPECT_EQ(lit_rows(craft, 197), c.nav_rows);
        EXPECT_EQ(lit_rows(craft, 423), c.vdd_rows);
    }
}

// Seventeen points make sixteen lines, and the last point repeats the first, (219, 345), to close
// the outline. Each corner is cut by one pixel, as from (219, 345) to (220, 344). Points 8 to 15
// run round the tab, which reaches left to x 200 and spans y 350 to 404.
TEST_F(HudFrame, RadarFrameRunsAsLaidOut) {
    board(0);
    const hud_frame_points p = hud_frame_outline(hud_radar_frame_shape());
    const int x[17] = {219, 220, 418, 419, 419, 418, 220, 219, 219, 218, 201, 200, 200, 201, 218, 219, 219};
    const int y[17] = {345, 344, 344, 345, 476, 477, 477, 476, 405, 404, 404, 403, 351, 350, 350, 349, 345};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(p.x[i], x[i]) << i;
        EXPECT_EQ(p.y[i], y[i]) << i;
    }
}

TEST_F(HudFrame, TabsByCraftKind) {
    struct tab_case {
        int slot;
        int radar_top, nav_bottom, vdd_top, vdd_bottom;
    };
    // A tab follows its column of buttons, its top lying one pixel above the first button. The
    // ground vehicle's radar column starts at 363, not 351, so its tab starts at 362; the
    // carrier's fourth navigation button moves that tab's bottom from 459 to 473.
    const tab_case cases[] = {
        {0, 350, 473, 351, 464},
        {1, 350, 459, 365, 436},
        {33, 362, 459, 365, 436},
    };
    for (const tab_case& c : cases) {
        SCOPED_TRACE(c.slot);
        // The shape functions take no craft, so the one boarded here decides which tab they lay
        // out.
        board(c.slot);
        // The tab's top edge is point 13, its bottom point 10.
        const hud_frame_points radar = hud_frame_outline(hud_radar_frame_shape());
        EXPECT_EQ(radar.y[13], c.radar_top);
        const hud_frame_points nav = hud_frame_outline(hud_nav_frame_shape());
        EXPECT_EQ(nav.y[10], c.nav_bottom + 1);
        const hud_frame_points vdd = hud_frame_outline(hud_vdd_frame_shape());
        EXPECT_EQ(vdd.y[13], c.vdd_top);
        EXPECT_EQ(vdd.y[10], c.vdd_bottom + 1);
    }
    // The navigation frame is the radar's mirror image: its tab on the right.
    board(0);
    const hud_frame_points nav = hud_frame_outline(hud_nav_frame_shape());
    const int x[17] = {198, 197, 3, 2, 2, 3, 197, 198, 198, 199, 217, 218, 218, 217, 199, 198, 198};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(nav.x[i], x[i]) << i;
}

// The colour of each frame: the lines drawn, sixteen a frame, every line of
// a frame in one colour.
std::vector<uint32_t> line_colours(const RecordingGfx& rec) {
    std::vector<uint32_t> lines;
    for (size_t i = 0; i < rec.draws.size(); ++i) {
        if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
        const auto vertices = rec.drawn<GFXVERTEXT>(i);
        for (size_t v = 0; v + 1 < vertices.size(); v += 2) lines.push_back(vertices[v].colour);
    }
    std::vector<uint32_t> frames;
    // Groups by position alone, so it relies on each frame's sixteen lines being drawn in a row,
    // and the colours come out in drawing order: radar, navigation, visual data. A last group of
    // fewer than sixteen is dropped.
    for (size_t i = 0; i + 16 <= lines.size(); i += 16) {
        for (size_t j = i; j < i + 16; ++j) EXPECT_EQ(lines[j], lines[i]);
        frames.push_back(lines[i]);
    }
    return frames;
}

TEST_F(HudFrame, TheLastChosenDisplayIsBright) {
    const uint32_t bright = 0xFFFFA92Au, dim = 0xFFA06A1Au;
    struct active_case {
        uint8_t active;
        std::vector<uint32_t> colours;  // radar, navigation, visual data
    };
    const active_case cases[] = {{0, {bright, dim, dim}}, {1, {dim, bright, dim}}, {2, {dim, dim, bright}}};
    for (const active_case& c : cases) {
        craft_record& craft = board(0);
        active_display(craft) = c.active;
        hud_panel_visibility(craft) = 0;  // no columns: their boxes draw lines too
        rec.draws.clear();
        hud_draw(camera_frame, nullptr);
        EXPECT_EQ(line_colours(rec), c.colours) << int{c.active};
    }
    // Sixteen lines a frame.
    size_t lines = 0;
    // The draws still held are those of the last case only, so three frames must give 3 x 16 = 48.
    // This also catches extra lines too few to form a group in line_colours.
    for (const auto& d : rec.draws) lines += d.primitiveType == GFX_LINE_LIST ? size_t(d.primitiveCount) : 0;
    EXPECT_EQ(lines, 48u);
}

}  // namespace
