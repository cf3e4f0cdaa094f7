// The shell: every screen id as the dispatcher runs it, nesting with one
// set of shared pictures, the start location over a small chart, and the
// kit's text, condition line, tool tips, list layout and helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/test_support.h"

namespace {

// What the stand-in screens answer in these tests, by screen id (20 when
// not given), and what the exit dialog answers.
std::function<int(int)> shell_answer;

nav_point shell_place(const char* name) {
    nav_point p{};
    p.name = name;
    return p;
}

// Regions ALPHA (places ORBITAL ONE, base GROUNDBASE) and EARTH (place
// STELKORHQ), in systems SOL and SOL (the last of the name wins).
void shell_chart() {
    nav_points = {shell_place("ORBITAL ONE"), shell_place("GROUNDBASE"), shell_place("STELKORHQ"),
                  shell_place("A VERY LONG PLACE NAME")};
    nav_regions.clear();
    auto region = [](const char* name, const char* code, std::vector<int> marked, std::vector<int> other) {
        nav_region r{};
        std::snprintf(r.name, sizeof r.name, "%s", name);
        std::snprintf(r.system, sizeof r.system, "SOL");
        std::snprintf(r.file_stem, sizeof r.file_stem, "%s", code);
        r.marked_points = std::move(marked);
        r.other_points = std::move(other);
        return r;
    };
    nav_regions.push_back(region("ALPHA", "ALPH0001", {0}, {1}));
    nav_regions.push_back(region("EARTH", "EART0002", {2, 3}, {}));
    nav_systems.assign(2, nav_system{});
    std::snprintf(nav_systems[0].name, sizeof nav_systems[0].name, "SOL");
    std::snprintf(nav_systems[1].name, sizeof nav_systems[1].name, "SOL");
}

class Shell : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        shell_answer = nullptr;
        fe_stand_in_player = [](int screen) { return shell_answer ? shell_answer(screen) : 20; };
        active_screen = return_screen = 20;
        loop_exit_state = 0;
        shell_chart();
    }
    void TearDown() override {
        fe_reset();
        shell_answer = nullptr;
        nav_points.clear();
        nav_regions.clear();
        nav_systems.clear();
        loop_exit_state = 0;
        config.tear_down();
        KitTest::TearDown();
    }
    // The configuration and profile files go into a folder of the test's own.
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};

    int loads_of(const char* name) const {
        int n = 0;
        for (const std::string& l : device.loads) n += l == name;
        return n;
    }
};

TEST_F(Shell, EveryIdAsDispatched) {
    struct row {
        int id;
        bool with_player;
        std::vector<int> dispatched;
        int result, active, back, exit_state, exit_option, launches;
    };
    const row rows[] = {
        // Start of play: the launch step, the request in ExitOption, leave
        // (ids 1-6 are started from the main menu, return screen 26).
        {1, true, {1}, 20, 20, 1, 0, 1, 1},
        {2, true, {2}, 20, 20, 2, 0, 1, 1},
        {5, true, {5}, 20, 20, 5, 0, 1, 1},
        {6, true, {6}, 20, 20, 6, 0, 1, 1},
        {4, true, {4}, 20, 20, 4, 0, 2, 1},
        // Started from the 3D view (return screen 20): the launch step runs
        // LOGISTIX once more before play goes on.
        {-2, true, {2, 18, 20}, 20, 20, 20, 0, 1, 1},
        // Screens answer 20: leave.
        {7, true, {7, 20}, 20, 20, 7, 0, 0, 0},
        {8, true, {8, 20}, 20, 20, 8, 0, 0, 0},
        {9, true, {9, 20}, 20, 20, 9, 0, 0, 0},
        {10, true, {10, 20}, 20, 20, 10, 0, 0, 0},
        {11, true, {11, 20}, 20, 20, 11, 0, 0, 0},
        {17, true, {17, 20}, 20, 20, 17, 0, 0, 0},
        {19, true, {19, 20}, 20, 20, 19, 0, 0, 0},
        // The profile screens end the game run.
        {25, true, {25}, 25, 25, 20, 2, 0, 0},
        // The server browser only in the multiplayer program.
        {29, true, {29}, 29, 29, 20, 0, 0, 0},
        // The exit dialog's yes.
        {98, true, {98}, 98, 98, 20, 1, 0, 0},
        // Ids without a screen.
        {3, true, {3}, 3, 3, 20, 0, 0, 0},
        {250, true, {250}, 250, 250, 20, 0, 0, 0},
    };
    for (const row& r : rows) {
        fe_reset();
        fe_stand_in_player = [](int screen) { return screen == 98 ? 1 : 20; };
        if (r.with_player) player(0, "");
        config.setExitOption(0);
        const int id = r.id < 0 ? -r.id : r.id;
        active_screen = 20;
        return_screen = r.id > 0 && r.id <= 6 ? screen_profile_restore : screen_3d_view;
        loop_exit_state = 0;
        const int result = fe_run_screens(id);
        EXPECT_EQ(fe_screens_run, r.dispatched) << r.id;
        EXPECT_EQ(result, r.result) << r.id;
        EXPECT_EQ(int(active_screen), r.active) << r.id;
        EXPECT_EQ(int(return_screen), r.back) << r.id;
        EXPECT_EQ(loop_exit_state, r.exit_state) << r.id;
        EXPECT_EQ(config.exitOption(), r.exit_option) << r.id;
        EXPECT_EQ(tactical_launch_steps, r.launches) << r.id;
    }
}

TEST_F(Shell, ExitDialogNoRunsTheActiveScreenAgain) {
    player(0, "");
    static std::vector<int> played;
    played.clear();
    shell_answer = [](int screen) {
        played.push_back(screen);
        if (screen == 98) return played.size() < 3 ? -1 : 1;  // no, then yes
        return 98;                                            // every screen asks to leave
    };
    EXPECT_EQ(fe_run_screens(18), 98);
    EXPECT_EQ(played, (std::vector<int>{18, 98, 18, 98}));
    EXPECT_EQ(loop_exit_state, 1);
    // The dialog's pictures and spots went with it.
    EXPECT_EQ(fe_layers[1], nullptr);
}

TEST_F(Shell, ReturnRequestsAndTheMultiplayerBrowser) {
    // ROSTER without a player: the new-career screen, then back to where
    // the computer was (the world has no carrier: no player is made and the
    // series ends with the loop exit state 2).
    active_screen = return_screen = 18;
    EXPECT_EQ(fe_run_screens(11), 11);
    EXPECT_EQ(loop_exit_state, 2);
    // An unknown id without a request ends; 29 runs the browser in the
    // multiplayer program.
    loop_exit_state = 0;
    multiplayer_program = true;
    fe_screens_run.clear();
    EXPECT_EQ(fe_run_screens(29), 20);
    EXPECT_EQ(fe_screens_run, (std::vector<int>{29, 20}));
}

TEST_F(Shell, LogistixWithoutAShipRunsCommlink) {
    for (const auto& [kind, asset] : {std::pair{4, "Carrier"}, std::pair{0, "nOnE"}}) {
        player(kind, "", asset);
        fe_screens_run.clear();
        fe_enter(18);
        EXPECT_EQ(fe_screens_run.front(), 17) << kind;
    }
    player(0, "", "Carrier");
    fe_screens_run.clear();
    fe_enter(18);
    EXPECT_EQ(fe_screens_run.front(), 18);
}

TEST_F(Shell, NestedEntriesLoadTheSharedPicturesOnce) {
    player(0, "");
    shell_answer = [](int screen) {
        if (screen == 18) fe_enter(17);  // a screen opens the computer again
        return 20;
    };
    fe_run_screens(18);
    EXPECT_EQ(loads_of("ar00.bmp"), 1);
    EXPECT_EQ(loads_of("imenu11.bmp"), 1);
    EXPECT_EQ(loads_of("thebox.bmp"), 1);
    EXPECT_EQ(device.liveTextures(), 0);
    EXPECT_EQ(fe_idle_callback, &fe_idle);
    // A later visit loads them again.
    fe_run_screens(17);
    EXPECT_EQ(loads_of("ar00.bmp"), 2);
}

TEST_F(Shell, StartLocationOverTheChart) {
    struct row {
        const char* location;
        int screen;
        const char* message;
        int status;
        int region;             // fe_current_region afterwards
        const char* start;      // the start text afterwards
        const char* location_after;
        const char* nav;
    };
    const row rows[] = {
        // At a place of ALPHA, starting at a point: the start name is EARTH,
        // whose code with Z becomes the start text.
        {"ORBITAL ONE", 1, "", 0, 1, "EART0002Z", "ORBITAL ONE", "EARTH"},
        // Screen 4 with a base name: that region's code without Z.
        {"GROUNDBASE", 4, "groundbase", 0, 0, "ALPH0001", "GROUNDBASE", ""},
        // Screen 5 in open space: the region's first place becomes the location.
        {"", 5, "alpha", 0, 0, "ALPH0001Z", "ORBITAL ONE", "ALPHA"},
        // Not active: EARTH whatever was asked.
        {"", 5, "alpha", 2, 1, "EART0002Z", "STELKORHQ", "EARTH"},
        // Other screens change nothing but the region.
        {"GROUNDBASE", 18, "", 0, 0, "", "GROUNDBASE", ""},
    };
    for (const row& r : rows) {
        player(0, r.location);
        gamer->status = int16_t(r.status);
        std::memset(gamer->start_region, 0, sizeof gamer->start_region);
        std::memset(gamer->nav_name, 0, sizeof gamer->nav_name);
        std::snprintf(screen_message, sizeof screen_message, "%s", r.message);
        fe_current_region = -1;
        active_screen = int16_t(r.screen);
        fe_select_start_location();
        EXPECT_EQ(fe_current_region, r.region) << r.screen << r.location;
        EXPECT_STREQ(gamer->start_region, r.start) << r.screen << r.location;
        EXPECT_STREQ(gamer->dock_location, r.location_after) << r.screen;
        EXPECT_STREQ(gamer->nav_name, r.nav) << r.screen;
        EXPECT_EQ(fe_current_system, 1) << r.screen;
        EXPECT_STREQ(fe_nav_centre, r.nav[0] ? r.nav : "EARTH");
        EXPECT_EQ(screen_message[0], 0);
    }
    // COMMLINK keeps its order text; a name past the location's field is
    // handled whole.
    player(0, "");
    std::snprintf(screen_message, sizeof screen_message, "Ma very long place name");
    active_screen = 17;
    fe_current_region = -1;
    fe_select_start_location();
    EXPECT_EQ(fe_commlink_target, "MA VERY LONG PLACE NAME");
    EXPECT_EQ(fe_current_region, 1);
}

TEST_F(Shell, LocationKinds) {
    const struct {
        bool player;
        const char* location;
        int kind;
    } rows[] = {{false, "", 1},        {true, "", 0},           {true, "stelkorhq", 1}, {true, "ORBITAL ONE", 2},
                {true, "GROUNDBASE", 3}, {true, "NOWHERE", 0}};
    for (const auto& r : rows) {
        gamer = nullptr;
        if (r.player) player(0, r.location);
        EXPECT_EQ(fe_location_kind(), r.kind) << r.location;
    }
    fe_location_kind_set(3);
    EXPECT_EQ(fe_location_kind_get(), 3);
}

TEST_F(Shell, ShipModeCaches) {
    const struct {
        bool player;
        int kind, index, cached_kind, cached_index;
    } rows[] = {{false, 1, 5, 0, -1}, {true, 0, 5, 0, -1}, {true, 2, 5, 2, 5}, {true, 9, 5, 0, -1}, {true, 4, 3, 4, 3}};
    for (const auto& r : rows) {
        gamer = nullptr;
        if (r.player) {
            player(r.kind, "");
            gamer->craft_index = int16_t(r.index);
        }
        fe_update_ship_mode();
        EXPECT_EQ(fe_ship_kind_cache, r.cached_kind) << r.kind;
        EXPECT_EQ(fe_craft_index_cache, r.cached_index) << r.kind;
    }
}

// ---- the kit's text and helpers ----

TEST_F(Shell, AlignedTextAndTextButtons) {
    // The recording device measures 10 pixels a character.
    EXPECT_EQ(fe_align_x(100, 2, "abc"), 85);
    EXPECT_EQ(fe_align_x(100, 1, "abc"), 70);
    EXPECT_EQ(fe_align_x(100, 7, "abc"), 100);
    kit_state().typed = {'a', 'b'};
    fe_hotspot* spot = fe_text_button_right(50, 600, "OK", 2, 9, nullptr);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->right, 602);
    EXPECT_EQ(spot->left, 578);
    EXPECT_EQ(spot->top, 48);
    EXPECT_TRUE(kit_state().typed.empty());
    ASSERT_FALSE(device.texts.empty());
    EXPECT_EQ(device.texts.back().x, 580);
    // The alert: upper case, red, centred, bounded.
    const std::string long_text(400, 'x');
    fe_draw_alert(long_text.c_str());
    EXPECT_EQ(device.texts.back().text, std::string(259, 'X'));
    EXPECT_EQ(uint32_t(device.texts.back().colour), 0xffaa0000u);
    EXPECT_EQ(fe_colour, 0xffaa0000u);
}

TEST_F(Shell, FontsFromTheConfiguration) {
    fe_font_record f;
    fe_font_create(f);
    ASSERT_FALSE(device.fonts.empty());
    EXPECT_EQ(device.fonts.back().face, "Tahoma Bold");
    fe_font_select(&f);
    EXPECT_EQ(device.selectedFont, f.handle);
    fe_font_delete(f);
    EXPECT_EQ(f.handle, -1);
    fe_font_select(&f);  // no handle: font 1
    EXPECT_EQ(device.selectedFont, 1);
}

TEST_F(Shell, ConditionLineByScreenAndShip) {
    device.textureSizes["locbak.bmp"] = {640, 480};
    const struct {
        int screen, kind, condition;
        bool drawn;
    } rows[] = {{18, 0, 1, true}, {18, 1, 1, false}, {7, 0, 1, false}, {18, 0, 0, false}, {18, 0, 5, false},
                {19, 0, 4, true}};
    for (const auto& r : rows) {
        player(r.kind, "");
        gamer->carrier_status = int16_t(r.condition);
        active_screen = int16_t(r.screen);
        device.texts.clear();
        fe_screen_begin(nullptr);
        bool found = false;
        for (const auto& t : device.texts) found |= t.text.find("LOGISTIX_CONDITION") == 0;
        EXPECT_EQ(found, r.drawn) << r.screen << " " << r.kind << " " << r.condition;
        fe_background.release();
    }
    // Without an engineer at work the line is alone.
    player(0, "");
    gamer->carrier_status = 3;
    device.texts.clear();
    fe_draw_condition(450, 470);
    ASSERT_EQ(device.texts.size(), 1u);
    EXPECT_EQ(device.texts[0].text.rfind("LOGISTIX_CONDITION RED  ", 0), 0u) << device.texts[0].text;
    EXPECT_EQ(uint32_t(device.texts[0].colour), 0xffaa0000u);
}

TEST_F(Shell, ToolTipExpiresAfterNinetyTicks) {
    fe_ticks();
    kit_state().clock += 32 * 10;
    fe_tooltip_show(100, 100, "HELP");
    const int shown = fe_tooltip_tick();
    ASSERT_GT(shown, 0);
    const size_t blits = device.blits.size();
    kit_state().clock += 32 * 90;  // tick shown + 90: still there
    fe_idle();
    EXPECT_EQ(fe_tooltip_tick(), shown);
    kit_state().clock += 32;  // past it: gone, the screen put back
    fe_idle();
    EXPECT_EQ(fe_tooltip_tick(), 0);
    EXPECT_GT(device.blits.size(), blits);
    EXPECT_EQ(device.liveTextures(), 0);
}

TEST_F(Shell, PopupLayoutKeepsOneRowAColumn) {
    const struct {
        int entries, h, y, corner, rows, columns;
    } rows[] = {{40, 16, 100, 8, 21, 2}, {5, 16, 100, 8, 5, 1}, {10, 16, 470, 8, 1, 11}};
    for (const auto& r : rows) {
        int got_rows = 0, got_columns = 0;
        fe_popup_layout(r.entries, r.h, r.y, r.corner, &got_rows, &got_columns);
        EXPECT_EQ(got_rows, r.rows) << r.entries << " at " << r.y;
        EXPECT_EQ(got_columns, r.columns) << r.entries << " at " << r.y;
    }
    // No visible entry: -1 at once.
    const char* none[] = {nullptr, ""};
    EXPECT_EQ(fe_popup_text_list(none, 2, 100, 100, 0, -1), -1);
}

TEST_F(Shell, BrightenAndBayCapacity) {
    EXPECT_EQ(fe_brighten_565(0xFFFF), 0xFFDF);
    EXPECT_EQ(fe_brighten_565(0x0000), 0x0000);
    EXPECT_EQ(fe_brighten_565(uint16_t(10 << 11 | 10 << 6 | 10)), uint16_t(15 << 11 | 15 << 6 | 15));
    // Without an asset every bay holds nothing; a shuttle without a drone
    // has no second bay.
    player(2, "");
    gamer->craft_index = 0;
    gamer->sc[0].drone = 99;
    fe_update_ship_mode();
    EXPECT_EQ(fe_bay_capacity(1), 0);
    EXPECT_EQ(fe_craft_class_count(0), 4);
    EXPECT_EQ(fe_craft_class_count(7), 0);
    for (int caste : {0, 1, 2, 6, 3}) {
        gamer->caste = int16_t(caste);
        EXPECT_EQ(fe_caste_is_service(), caste <= 2) << caste;
        EXPECT_EQ(fe_caste_is_service_or_police(), caste <= 2 || caste == 6) << caste;
    }
}

}  // namespace
