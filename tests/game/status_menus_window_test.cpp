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
#include "tests/game/support/cockpit_window.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::menu_row;
using qvtest::menu_row_count;
using qvtest::menu_row_named;

class StatusMenusWindow : public qvtest::CockpitWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start());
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
        CockpitWindowTest::TearDown();
    }
    static std::pair<int, int> middle_of(int id) { return qvtest::hotspot_middle(hotspots_carrier.data(), id); }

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
    EXPECT_EQ(menu_row_count(list), craft_rows);
    click(menu_row(list, 2));
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(support_page_craft(*craft), 1);

    click(middle_of(170));  // Crew Status Display
    popup_menu* crew = popup_menu_chain;
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(vdd_page(*craft), 4);
    popup_menu* members = crew;
    if (crew->handler == &menu_crew_classes) {
        EXPECT_EQ(menu_row_count(crew), 2);
        click(menu_row(crew, 2));  // the pilots
        EXPECT_EQ(crew_page_class(*craft), 1);
        members = crew->child;
        ASSERT_NE(members, nullptr);
        EXPECT_EQ(members->handler, &menu_pilots);
        EXPECT_EQ(menu_row_count(members), 8);
    } else {
        EXPECT_EQ(crew->handler, &menu_officers);
        EXPECT_EQ(menu_row_count(crew), 9);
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
    for (int n = 1; n <= menu_row_count(classes) && !objects; ++n) {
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
    click(menu_row(diag->child, menu_row_named(diag->child, "FC1")));
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(craft_record_of(player_craft), craft);

    // Disable Font Display: set by its row; the menus still draw their texts.
    click(middle_of(174));
    diag = popup_menu_chain;
    ASSERT_NE(diag, nullptr);
    click(menu_row(diag, menu_row_named(diag, "DISABLE FONT DISPLAY ")));
    EXPECT_EQ(disable_font_display, 1);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

}  // namespace
