// NAVITRON over the demo chart and a new game on the demo carrier: the
// scroll limits, the arrow keys' speed, the click rule with its gates, the
// labels and the polling step's drag and close.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/navitron.h"
#include "gamedata/gamedata.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

class Navitron : public KitTest {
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
        own->craft_group = 0;
        own->career = 0;
        own->set_nav_name("PRIME");
        active_screen = screen_navigation;
        return_screen = screen_3d_view;
    }
    void TearDown() override {
        fe_reset();
        gamer = nullptr;
        own.reset();
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    // A click at the screen point of map position (x, y) with the view at scroll (sx, sy).
    void click_map(int x, int y, float sx = 0, float sy = 0) {
        navitron_scroll_x = sx;
        navitron_scroll_y = sy;
        fe_click_x = int(float(x) - sx) + navitron_view_x;
        fe_click_y = int(float(y) - sy) + navitron_view_y;
    }
    std::string destination() const { return std::string(own->nav_second, strnlen(own->nav_second, 12)); }
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> own;
};

TEST_F(Navitron, TheScrollStaysWithinTheMap) {
    struct row {
        int w, h;
        float x, y, want_x, want_y;
    } rows[] = {
        {1000, 600, -5, -1, 0, 0},       // below 0
        {1000, 600, 410, 250, 410, 250}, // the last whole view
        {1000, 600, 411, 260, 410, 250}, // past it
        {500, 300, 30, 20, -90, -50},    // narrower than the view: pinned to width - 590
        {500, 300, 0, 0, -90, -50},      // ... from 0 as well
        {500, 300, -90, -50, 0, 0},      // and back to 0 from below it
    };
    for (const row& r : rows) {
        navitron_map.width = r.w;
        navitron_map.height = r.h;
        navitron_scroll_x = r.x;
        navitron_scroll_y = r.y;
        navitron_clamp_scroll();
        EXPECT_EQ(navitron_scroll_x, r.want_x) << r.w << " " << r.x;
        EXPECT_EQ(navitron_scroll_y, r.want_y) << r.h << " " << r.y;
    }
}

TEST_F(Navitron, HeldArrowKeysScrollFasterTheLongerTheyAreHeld) {
    navitron_map.width = 1024;
    navitron_map.height = 768;
    navitron_scroll_x = navitron_scroll_y = 100;
    qvtest::hold_key(205, true);  // right
    navitron_arrow_keys();        // noted: one pixel
    kit_state().clock += 1000;
    navitron_arrow_keys();        // held a second: three
    EXPECT_FLOAT_EQ(navitron_scroll_x, 104);
    EXPECT_FLOAT_EQ(navitron_scroll_y, 100);
    // Up now, right let go: the up key starts slow again.
    qvtest::hold_key(205, false);
    qvtest::hold_key(200, true);
    kit_state().clock += 500;
    navitron_arrow_keys();
    EXPECT_FLOAT_EQ(navitron_scroll_x, 104);
    EXPECT_FLOAT_EQ(navitron_scroll_y, 99);
    // Held past the map's edge: stopped there.
    kit_state().clock += 100000;
    navitron_arrow_keys();
    EXPECT_FLOAT_EQ(navitron_scroll_y, 0);
}

TEST_F(Navitron, AClickPicksARegionStrictlyWithinTenPixels) {
    // PRIME lies at (320, 240) on the demo map.
    struct row {
        int x, y;
        const char* want;
    } rows[] = {
        {320, 240, "PRIME"}, {329, 249, "PRIME"}, {311, 231, "PRIME"}, {330, 240, ""},
        {320, 230, ""},      {470, 330, "VERGE"}, {700, 549, "DEEP"},  {0, 0, ""},
    };
    for (const row& r : rows) EXPECT_EQ(navitron_region_near(r.x, r.y), r.want) << r.x << "," << r.y;
    // The view's scroll counts: the same region seen further along the map.
    own->person(4)->skill = 80;
    click_map(470, 330, 200.5f, 100.25f);
    EXPECT_EQ(navitron_region_at_click(), "VERGE");
}

TEST_F(Navitron, AnUntrainedOfficerSometimesPicksARandomRegion) {
    own->person(4)->skill = 20;
    click_map(5, 5);  // beside every region
    int random_picks = 0, none = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        crt::srand(seed);
        const bool slip = crt::rand() % 5 == 0;
        const std::string want = slip ? std::string(nav_regions[size_t(crt::rand()) % nav_regions.size()].name) : "";
        crt::srand(seed);
        EXPECT_EQ(navitron_region_at_click(), want) << seed;
        (slip ? random_picks : none) += 1;
    }
    EXPECT_GT(random_picks, 0);
    EXPECT_GT(none, random_picks);
    // A trained one never slips.
    own->person(4)->skill = 35;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        crt::srand(seed);
        EXPECT_EQ(navitron_region_at_click(), "");
    }
    // A slip over a chart without regions picks none.
    own->person(4)->skill = 20;
    std::vector<nav_region> saved;
    saved.swap(nav_regions);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        crt::srand(seed);
        EXPECT_EQ(navitron_region_at_click(), "");
    }
    saved.swap(nav_regions);
}

TEST_F(Navitron, PickingNeedsTheOfficerOnStationAFlyingCareerAndAnotherRegion) {
    struct row {
        const char* what;
        int career;
        bool on_station;
        int x, y;
        const char* want;
    } rows[] = {
        {"commander", 0, true, 470, 330, "VERGE"},
        {"elite pilot", 2, true, 700, 540, "DEEP"},
        {"space force marine", 9, true, 470, 330, "VERGE"},
        {"another marine career", 8, true, 470, 330, ""},
        {"officer off station", 0, false, 470, 330, ""},
        {"own region", 0, true, 320, 240, ""},
        {"beside every region", 0, true, 10, 10, ""},
    };
    for (const row& r : rows) {
        own->clear_nav_second();
        own->career = int16_t(r.career);
        own->person(4)->skill = 80;
        own->person(4)->duty = r.on_station ? duty_code::on_station : duty_code::none;
        click_map(r.x, r.y);
        EXPECT_EQ(navitron_pick_destination(), 0);
        EXPECT_EQ(destination(), r.want) << r.what;
    }
}

TEST_F(Navitron, TheAutopilotInUseAlsoSetsTheCourse) {
    own->person(4)->skill = 80;
    own->change_item_count(435, 1);
    own->set_special_state(435, 2);
    click_map(470, 330);
    navitron_pick_destination();
    EXPECT_EQ(std::string(own->nav_target), "VERGE");
    // Not in use: only the destination.
    std::memset(own->nav_target, 0, sizeof own->nav_target);
    own->clear_nav_second();
    own->set_special_state(435, 1);
    navitron_pick_destination();
    EXPECT_EQ(destination(), "VERGE");
    EXPECT_EQ(own->nav_target[0], 0);
}

TEST_F(Navitron, LabelsNameTheRegionAndItsSystem) {
    char deep[] = "deep";
    EXPECT_EQ(navitron_region_label(deep), "DEEP/CALDER");
    EXPECT_STREQ(deep, "DEEP");  // upper-cased in place
    char unknown[] = "nowhere";
    EXPECT_EQ(navitron_region_label(unknown), "DEEP/CALDER");  // the last label stands
    EXPECT_EQ(navitron_system_of("verge"), &nav_systems[0]);
    EXPECT_EQ(navitron_region_by_name("EARTH"), nullptr);
    EXPECT_EQ(navitron_system_of("EARTH"), nullptr);
}

TEST_F(Navitron, TheDestinationBlockByState) {
    auto texts_at = [this](int x, int y) {
        std::string out;
        for (const auto& t : device.texts)
            if (t.x == x && t.y == y) out += t.text + ";";
        return out;
    };
    struct row {
        int state, instant;
        int x, y;
        bool drawn;
    } rows[] = {
        {1, 0, 285, 415, true},  {2, 0, 285, 451, true},  {3, 0, 285, 430, true},
        {3, 0, 285, 415, false}, {3, 1, 285, 215, true},  {3, 1, 285, 430, false},
    };
    for (const row& r : rows) {
        device.texts.clear();
        navitron_state = int16_t(r.state);
        navitron_info_drawn = 0;
        own->instant_action = r.instant;
        navitron_draw_destinations();
        EXPECT_EQ(!texts_at(r.x, r.y).empty(), r.drawn) << r.state << " " << r.instant << " " << r.y;
    }
    // Working: the location's label, no previous destination, none chosen yet;
    // then a pick shows the new one, and the block is not drawn again.
    own->instant_action = 0;
    navitron_state = 1;
    navitron_info_drawn = 0;
    device.texts.clear();
    navitron_draw_destinations();
    EXPECT_EQ(texts_at(435, 415), "PRIME/ORRIN;");
    EXPECT_EQ(texts_at(435, 433), "- - - - -;");
    EXPECT_EQ(texts_at(435, 451), "- - - - -;");
    device.texts.clear();
    own->person(4)->skill = 80;
    click_map(700, 540);
    navitron_pick_destination();
    EXPECT_EQ(texts_at(435, 451), "DEEP/CALDER;");
    EXPECT_EQ(texts_at(285, 415), "");
}

TEST_F(Navitron, ARightDragScrollsOnePixelPerPoll) {
    navitron_map.width = 1024;
    navitron_map.height = 768;
    navitron_scroll_x = 100;
    navitron_scroll_y = 100;
    mouse(200, 200, 2);
    EXPECT_EQ(navitron_poll(), 2);  // the anchor
    mouse(300, 150, 2);
    EXPECT_EQ(navitron_poll(), 2);
    EXPECT_EQ(navitron_poll(), 2);
    EXPECT_EQ(navitron_scroll_x, 102);
    EXPECT_EQ(navitron_scroll_y, 98);
}

TEST_F(Navitron, AltQClosesAndADestroyedComputerPicksNothing) {
    own->person(4)->skill = 80;
    navitron_state = 3;
    mouse(navitron_view_x + 470, navitron_view_y + 330, 0);
    EXPECT_EQ(navitron_poll(), 2);
    mouse(navitron_view_x + 470, navitron_view_y + 330, 1);
    EXPECT_EQ(navitron_poll(), 2);
    EXPECT_EQ(destination(), "");
    navitron_state = 1;
    mouse(navitron_view_x + 470, navitron_view_y + 330, 0);
    EXPECT_EQ(navitron_poll(), 2);
    mouse(navitron_view_x + 470, navitron_view_y + 330, 1);
    EXPECT_EQ(navitron_poll(), 2);
    EXPECT_EQ(destination(), "VERGE");
    mouse(0, 0, 0);
    navitron_poll();
    kit_state().typed.push_back('q');
    qvtest::hold_key(56, true);
    EXPECT_EQ(navitron_poll(), 4);
    EXPECT_EQ(active_screen, screen_3d_view);
}

// The computer opened at the map: a click on VERGE sets the course, Alt+Q
// closes the computer with the course pending for the 3D view.
TEST_F(Navitron, TheComputerOpenedAtTheMapSetsTheCourseAndClosesOnAltQ) {
    own->person(4)->skill = 80;
    navitron_map.width = 1024;
    navitron_map.height = 768;
    kit_state().script = [](int pump) {
        kit_world& w = kit_state();
        if (pump == 10) w.mouse_x = navitron_view_x + 470, w.mouse_y = navitron_view_y + 330, w.buttons = 1;
        if (pump == 14) w.buttons = 0;
        if (pump == 20) {
            qvtest::hold_key(56, true);
            w.typed.push_back('q');
        }
        if (pump > 5000) loop_exit_state = 3;  // a screen that never closes fails below
    };
    fe_run_screens(screen_navigation);
    EXPECT_EQ(loop_exit_state, 0);
    loop_exit_state = 0;
    EXPECT_EQ(fe_screens_run, (std::vector<int>{screen_navigation}));
    EXPECT_EQ(pending_navigation, 1);
    EXPECT_EQ(destination(), "VERGE");
    EXPECT_EQ(active_screen, screen_navigation);
}

}  // namespace
