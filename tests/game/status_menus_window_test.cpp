// The carrier's status-page and diagnostic menus in the single-player game
// over a real window on the demo data, the pointer scripted as the window's
// mouse messages: Support Ship Status opens the craft list and Crew Status
// Display the crew lists, and a pick sets the page's field; with the cheat
// switch the Diagnostics Menu button creates a craft beside the carrier as
// its target, whose race and caste then apply, and Switch To a fighter in
// its bay only closes; without the switch the button never answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/support/test_support.h"

namespace {

uint32_t status_clock_ms = 1000;

class StatusMenusWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game();
        if (HasFatalFailure()) return;
        status_clock_ms = 1000;
        loop_clock = [] { return status_clock_ms; };
        main_loop_enter();
        platform::input_script_enable(true);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        player_craft->speed = 0;
        camera_select_cockpit_view(1);
        hud_hidden = 0;
        craft = craft_record_of(player_craft);
        ASSERT_NE(craft, nullptr);
        ASSERT_TRUE(craft->kind_carrier);
        vdd_display_on(*craft) = 1;
        ASSERT_EQ(frame(), 1);
    }
    void TearDown() override {
        test_mode = false;
        disable_font_display = 0;
        platform::input_script_pointer(0, 0, 0);
        platform::input_script_enable(false);
        loop_clock = saved_clock;
        qvtest::end_demo_game();
    }

    int frame() {
        status_clock_ms += 100;
        return main_loop_frame();
    }
    static std::pair<int, int> middle_of(int id) {
        for (const hotspot& h : hotspots_carrier)
            if (h.id == id && h.kind != hotspot_end)
                return {hotspot_scale_x((h.x0 + h.x1) / 2), hotspot_scale_y(h.y0 + h.height / 2)};
        ADD_FAILURE() << "no record " << id;
        return {0, 0};
    }
    void click(std::pair<int, int> at) {
        for (int buttons : {0, 1, 0}) {
            platform::input_script_pointer(at.first, at.second, buttons);
            ASSERT_EQ(frame(), 1);
        }
    }
    static std::pair<int, int> menu_row(const popup_menu* m, int n) {
        int seen = 0;
        for (const popup_menu_item& r : m->rows)
            if (r.kind == popup_menu_item::kind_row && ++seen == n)
                return {(r.rect[0] + r.rect[2]) / 2, (r.rect[1] + r.rect[3]) / 2};
        ADD_FAILURE() << "no row " << n;
        return {0, 0};
    }
    static int row_count(const popup_menu* m) {
        int n = 0;
        for (const popup_menu_item& r : m->rows) n += r.kind == popup_menu_item::kind_row;
        return n;
    }
    static int row_named(const popup_menu* m, const std::string& text) {
        int seen = 0;
        for (const popup_menu_item& r : m->rows)
            if (r.kind == popup_menu_item::kind_row) {
                ++seen;
                if (r.text == text) return seen;
            }
        return 0;
    }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
    craft_record* craft = nullptr;
};

TEST_F(StatusMenusWindow, StatusPageButtonsOpenTheirListsAndAPickSetsThePage) {
    const AssetClass* asset = player_asset_class();
    ASSERT_NE(asset, nullptr);
    const int craft_rows = asset->fc_count() + asset->sc_count() + asset->oc_count();
    ASSERT_GE(craft_rows, 2);
    click(middle_of(171));  // Support Ship Status
    popup_menu* list = popup_menu_chain;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->handler, &menu_support_craft_list);
    EXPECT_EQ(vdd_page(*craft), 5);
    EXPECT_EQ(row_count(list), craft_rows);
    click(menu_row(list, 2));
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(support_page_craft(*craft), 1);

    click(middle_of(170));  // Crew Status Display
    popup_menu* crew = popup_menu_chain;
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(vdd_page(*craft), 4);
    popup_menu* members = crew;
    if (crew->handler == &menu_crew_classes) {
        EXPECT_EQ(row_count(crew), 2);
        click(menu_row(crew, 2));  // the pilots
        EXPECT_EQ(crew_page_class(*craft), 1);
        members = crew->child;
        ASSERT_NE(members, nullptr);
        EXPECT_EQ(members->handler, &menu_pilots);
        EXPECT_EQ(row_count(members), 8);
    } else {
        EXPECT_EQ(crew->handler, &menu_officers);
        EXPECT_EQ(row_count(crew), 9);
    }
    click(menu_row(members, 3));
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(crew_page_member(*craft), 2);
}

TEST_F(StatusMenusWindow, TheDiagnosticsButtonAnswersOnlyWithTheCheatSwitch) {
    test_mode = false;
    click(middle_of(174));
    EXPECT_EQ(popup_menu_chain, nullptr);

    test_mode = true;
    click(middle_of(174));
    popup_menu* diag = popup_menu_chain;
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->handler, &menu_diagnostics);
    // Create: the first class with objects below it, its first object.
    click(menu_row(diag, 3));
    popup_menu* classes = diag->child;
    ASSERT_NE(classes, nullptr);
    popup_menu* objects = nullptr;
    for (int n = 1; n <= row_count(classes) && !objects; ++n) {
        click(menu_row(classes, n));
        // A craft class, not a cargo pod (whose cargo menu comes instead).
        const class_entry* first = diag_object_count > 0 ? diag_object_rows[0] : nullptr;
        if (classes->child && first && first->object_type < objdef_count &&
            objdef_table[size_t(first->object_type)].class_type != 4)
            objects = classes->child;
    }
    ASSERT_NE(objects, nullptr);
    region* home = region_from_handle(player_craft->region);
    int before = 0;
    for (dynamic* d = dynamic_resolve(home->objects); d; d = dynamic_resolve(d->next)) ++before;
    click(menu_row(objects, 1));
    dynamic* made = dynamic_resolve(diag_created);
    ASSERT_NE(made, nullptr);
    int after = 0;
    for (dynamic* d = dynamic_resolve(home->objects); d; d = dynamic_resolve(d->next)) ++after;
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(dynamic_resolve(craft->craft_target), made);
    const vec3d gap = vec3d_sub(made->position, player_craft->position);
    EXPECT_NEAR(vec3d_length(gap), double(player_craft->radius) + made->radius, 1.0);
    // Race, then caste.
    popup_menu* race = objects->child;
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->handler, &menu_diag_set_race);
    click(menu_row(race, 3));
    EXPECT_EQ(made->race, 2);
    popup_menu* caste = race->child;
    ASSERT_NE(caste, nullptr);
    click(menu_row(caste, 7));
    EXPECT_EQ(made->caste, 6);
    EXPECT_EQ(popup_menu_chain, nullptr);

    // Switch To FC1 with the fighter in its bay only closes the menus.
    ASSERT_EQ(craft_record_at(1)->slot_state, slot_aboard);
    click(middle_of(174));
    diag = popup_menu_chain;
    ASSERT_NE(diag, nullptr);
    click(menu_row(diag, 4));
    ASSERT_NE(diag->child, nullptr);
    click(menu_row(diag->child, row_named(diag->child, "FC1")));
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(craft_record_of(player_craft), craft);

    // Disable Font Display: set by its row; the menus still draw their texts.
    click(middle_of(174));
    diag = popup_menu_chain;
    ASSERT_NE(diag, nullptr);
    click(menu_row(diag, row_named(diag, "DISABLE FONT DISPLAY ")));
    EXPECT_EQ(disable_font_display, 1);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

}  // namespace
