// LOGISTIX over the demo tables and a new game on the demo carrier: the
// tabs and the load-out button by ship type, the destroyed-computer rule,
// the power steps and the level colours, holders and free space per ship
// type, the cargo pod's limit and overflow order, the load-out list and
// slots, category paging, and a scripted visit of the power page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/frontend/logistix_fixture.h"

namespace {

TEST_F(Logistix, TabsAndTheLoadoutButtonByShipTypeAndClassSystems) {
    struct Case {
        int kind;
        const char* craft_class;  // its class's systems decide the button
        int excluded;              // a system the class lacks, -1 none
        std::vector<int> tabs;
        bool button;
    };
    const Case cases[] = {
        {0, nullptr, -1, {1, 2, 3}, false},     {1, "SKEWER", -1, {1}, true},      {1, "SKEWER", 5, {1}, false},
        {2, "DRAYMAN", -1, {1, 2}, false},      {3, "BURROWER", -1, {1, 2}, true}, {3, "BURROWER", 4, {1, 2}, false},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> kept;
        if (c.craft_class) {
            AssetClass& a = class_named(c.craft_class);
            kept = a.system_excludes;
            if (c.excluded >= 0) a.system_excludes.push_back(c.excluded);
        }
        fly(c.kind, 0);
        EXPECT_EQ(logistix_tab_count(fe_ship_type()), int(c.tabs.size())) << c.kind;
        logistix_tabs();
        std::vector<int> tabs, others;
        for (const fe_hotspot* s = fe_layers[1]; s; s = s->next) {
            if (s->flags & fe_spot_passive) continue;
            (s->value == 99 ? others : tabs).push_back(s->value);
        }
        std::sort(tabs.begin(), tabs.end());
        EXPECT_EQ(tabs, c.tabs) << c.kind << " " << c.excluded;
        EXPECT_EQ(others.size(), c.button ? 1u : 0u) << c.kind << " " << c.excluded;
        if (c.button) {
            // In the tab slot after the last tab, 3 pixels below its top.
            const fe_hotspot& slot = logistix_tab_spots[c.tabs.size()];
            EXPECT_EQ(fe_layers[1]->left, slot.left);
            EXPECT_EQ(fe_layers[1]->top, slot.top + 3);
        }
        if (c.craft_class) class_named(c.craft_class).system_excludes = kept;
    }
    // A pilot whose own asset is the fighter: the asset's systems decide.
    std::strcpy(own->asset_model, "Skewer interceptor");
    asset_class_handles.erase(own->asset_cache);
    own->asset_cache = {};
    fly(1, 0);
    EXPECT_TRUE(logistix_offers_loadout());
    EXPECT_EQ(logistix_build_loadout_list(), (std::vector<int>{300, 304}));
    class_named("SKEWER").system_excludes.push_back(5);
    EXPECT_FALSE(logistix_offers_loadout());
}

TEST_F(Logistix, ADestroyedComputerBlocksOnlyInOpenSpace) {
    struct Case {
        const char* location;
        int component, condition;
        bool blocked;
    };
    const Case cases[] = {
        {"", 15, 14, true},  {"", 3, 0, true},          {"", 15, 15, false},
        {"", 7, 0, false},   {"Lantern", 15, 0, false}, {"Lantern", 3, 10, false},
    };
    for (const Case& c : cases) {
        for (int k : {3, 15}) own->components[k].condition = 100;
        own->components[c.component].condition = int8_t(c.condition);
        std::snprintf(own->dock_location, sizeof own->dock_location, "%s", c.location);
        EXPECT_EQ(logistix_computer_blocked(), c.blocked) << c.location << " " << c.component << " " << c.condition;
    }
    // The blocked screen shows the alert and answers the hot key.
    own->dock_location[0] = 0;
    own->components[15].condition = 0;
    kit_state().script = [](int pump) {
        // The menu pressed: its list answers the first entry, the 3D view.
        if (pump == 3) kit_state().mouse_x = 596, kit_state().mouse_y = 35, kit_state().buttons = 1;
        if (pump == 6) kit_state().buttons = 0;
    };
    EXPECT_EQ(logistix_screen(), screen_3d_view);
    EXPECT_TRUE(drew("LOGISTIX COMPUTER IS DESTROYED"));
    EXPECT_EQ(fe_layers[1], nullptr);
}

TEST_F(Logistix, LevelColoursAndTheNoReferenceRule) {
    struct Case {
        int value, reference;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, 100, red},      {90, 100, green},  {50, 100, yellow}, {49, 100, red},   {100, 100, green},
        {450, 500, green},  {449, 500, yellow}, {40, 1000, red},  {5, 0, green},    {0, 0, red},
        {-3, 0, red},       {-10, 100, red},    {7, -1, green},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logistix_level_colour(c.value, c.reference), c.colour) << c.value << "/" << c.reference;
}

TEST_F(Logistix, PowerStepsKeepASystemOffOrWithinItsLimitsAndTheSpare) {
    const int life = entry("main life support");  // maximum 80, minimum 10
    struct Case {
        int setting, spare, direction, after;
    };
    const Case cases[] = {
        {0, 10, 1, 10},   // off: one step lifts it to its minimum
        {0, 9, 1, 0},     // ... only when the minimum is spare
        {10, 0, -1, 0},   // one step below the minimum turns it off
        {0, 50, -1, 0},   // off stays off
        {30, 0, 1, 30},   // nothing spare
        {30, 1, 1, 31},   {31, 5, -1, 30},
        {80, 20, 1, 80},  // at its maximum
    };
    for (const Case& c : cases) {
        budget(life, c.setting, c.spare);
        fe_hotspot spot{};
        spot.value = life;
        (c.direction > 0 ? logistix_power_up : logistix_power_down)(&spot);
        EXPECT_EQ(own->power_allocation(life), c.after) << c.setting << " " << c.spare << " " << c.direction;
        EXPECT_EQ(own->power_demand() + own->power_balance(), own->power_total());
        EXPECT_EQ(logistix_power_percent(life), c.after * 100 / 80);
    }
    // No system (19) and a spot outside the asset's list change nothing.
    budget(life, 20, 20);
    for (int value : {19, -1, 40}) {
        fe_hotspot spot{};
        spot.value = value;
        logistix_power_up(&spot);
        logistix_power_down(&spot);
    }
    EXPECT_EQ(own->power_allocation(life), 20);
    EXPECT_EQ(logistix_power_up(nullptr), 0);
    // A system without a maximum shows an empty slider.
    const int kept = carrier().power[size_t(life)].maximum;
    carrier().power[size_t(life)].maximum = 0;
    EXPECT_EQ(logistix_power_percent(life), 0);
    carrier().power[size_t(life)].maximum = kept;
}

TEST_F(Logistix, TheNineLinesAndTheMineralsInTheirColours) {
    own->items[71] = 950;  // of 1000: green
    own->items[67] = 60;   // of 100: yellow
    own->items[58] = 10;   // red
    logistix_power_totals(false);
    logistix_minerals();
    auto colour_of = [&](int x, int y, const std::string& text) {
        for (const auto& t : device.texts)
            if (t.y == y && t.text == text && t.x <= x) return uint32_t(t.colour);
        return 0u;
    };
    const int spare = own->power_balance();
    EXPECT_EQ(colour_of(280, 98 + 17 * 8, " " + std::to_string(spare)), logistix_level_colour(spare, 100));
    EXPECT_EQ(colour_of(280, 98 + 17 * 5, " " + std::to_string(own->power_max_total())), green);
    EXPECT_EQ(colour_of(280, 340, " 950"), green);
    EXPECT_EQ(colour_of(280, 357, " 60"), yellow);
    EXPECT_EQ(colour_of(280, 374, " 10"), red);
    EXPECT_TRUE(drew("RADINE"));
    EXPECT_TRUE(drew("(CLOAK)"));
}

TEST_F(Logistix, HoldersAndFreeSpaceByShipType) {
    // The carrier: two cargo bays, two weapon bays and the pod.
    own->compute_hold_space();
    EXPECT_EQ(logistix_holder_rows(), 5);
    EXPECT_EQ(logistix_holder_capacity(0), 250);
    EXPECT_EQ(logistix_holder_capacity(2), 100);
    EXPECT_EQ(logistix_holder_capacity(4), 500);
    EXPECT_EQ(logistix_holder_free(0), own->bay_free_space(0));
    own->items[83] = 20;
    EXPECT_EQ(logistix_pod_move(83, 4), 4);
    EXPECT_EQ(logistix_holder_free(4), 500 - 4 * 5);
    EXPECT_EQ(logistix_item_held(83), 16);
    logistix_loadout_mode = true;
    EXPECT_EQ(logistix_holder_capacity(4), 0);  // no pod on the load-out page
    logistix_loadout_mode = false;

    // A fighter: its ten slots.
    fly(1, 2);
    for (int k = 0; k < 10; ++k) own->fc[2].weapons[k] = empty_item;
    own->fc[2].weapons[3] = 304;
    own->fc[2].weapons[7] = 304;
    EXPECT_EQ(logistix_holder_rows(), 1);
    EXPECT_EQ(logistix_holder_capacity(0), 10);
    EXPECT_EQ(logistix_holder_free(0), 8);
    EXPECT_EQ(logistix_item_held(304), 2);
    EXPECT_EQ(logistix_item_held(83), 0);

    // A shuttle: its cargo and the drone it carries, unless the drone is out.
    fly(2, 1);
    own->sc[1].cargo[83] = 3;
    own->sc[1].drone = 4;
    own->drones[4].status = craft_ready;
    for (int k = 0; k < 10; ++k) own->drones[4].items[k] = own->drones[4].counts[k] = 0;
    own->drones[4].items[2] = 83;
    own->drones[4].counts[2] = 7;
    EXPECT_EQ(logistix_item_held(83), 10);
    EXPECT_EQ(logistix_holder_capacity(1), 1000);
    EXPECT_EQ(logistix_holder_free(1), 1000 - 7 * 5);
    EXPECT_EQ(logistix_holder_free(0), own->sc_free_space(1));
    for (int16_t status : {craft_deployed, craft_destroyed}) {
        own->drones[4].status = status;
        EXPECT_EQ(logistix_item_held(83), 3) << status;
        EXPECT_EQ(logistix_holder_free(1), 0) << status;
    }

    // A ground vehicle: its cargo bay and its slots.
    fly(3, 0);
    for (int k = 0; k < 10; ++k) own->oc[0].weapons[k] = empty_item;
    own->oc[0].cargo[83] = 2;
    own->oc[0].cargo[304] = 1;
    own->oc[0].weapons[0] = 304;
    EXPECT_EQ(logistix_item_held(304), 2);
    EXPECT_EQ(logistix_holder_capacity(0), 100);
    EXPECT_EQ(logistix_holder_free(0), 100 - 2 * 5 - 1 * 4);
    EXPECT_EQ(logistix_holder_free(1), 9);
    // Out of range: nothing held, no space.
    EXPECT_EQ(logistix_item_held(-1), 0);
    EXPECT_EQ(logistix_item_held(462), 0);
    EXPECT_EQ(logistix_holder_free(5), 0);
}

TEST_F(Logistix, ThePodLimitAndTheOverflowOrder) {
    item_table[100].unit_size_ = 60;
    item_table[101].unit_size_ = 20;
    own->items[83] = 100;
    own->items[100] = 5;
    own->items[101] = 5;
    // Bays with room for whatever comes back from the pod.
    for (int k = 0; k < 4; ++k) own->bay_free[k] = 5000;
    ASSERT_EQ(logistix_pod_move(83, 0), 100);  // all held: 500 units, the pod is full
    ASSERT_EQ(logistix_pod_move(83, -1), -1);
    ASSERT_EQ(logistix_pod_move(83, -1), -1);  // 98 x 5 = 490
    struct Case {
        int item, amount, moved, pod_after, stores_after;
    };
    const Case cases[] = {
        {100, 1, 0, 490, 5},   // size 60 into 10 free: nothing
        {101, 0, 0, 490, 5},   // size 20: none fits
        {83, -1, -1, 485, 3},  // one back: 485
        {83, -1, -1, 480, 4},
        {101, 0, 1, 500, 4},   // 20 free: one of size 20
        {101, -1, -1, 480, 5},
        {102, 1, 0, 480, 0},   // the stores hold none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logistix_pod_move(c.item, c.amount), c.moved) << c.item << " " << c.amount;
        EXPECT_EQ(own->transfer_list_size(), c.pod_after) << c.item << " " << c.amount;
        EXPECT_EQ(own->get_item_count(c.item), c.stores_after) << c.item << " " << c.amount;
    }
    // A move back into a bay that is full is cancelled whole: the pod keeps it.
    const int bay = own->bay_index(item_row(83)->hold_category());
    own->bay_free[bay] = 0;
    EXPECT_EQ(logistix_pod_move(83, -1), 0);
    EXPECT_EQ(int{own->transfer[83]}, 96);
    own->bay_free[bay] = 5000;

    // The box's buttons: back into the stores, or the load given up.
    fe_hotspot spot{};
    spot.value = 0;
    logistix_transfer_box(&spot);
    EXPECT_EQ(own->transfer_list_size(), 0);
    EXPECT_EQ(own->get_item_count(83), 100);
    logistix_pod_move(83, 1);
    spot.value = 1;
    logistix_transfer_box(&spot);
    EXPECT_EQ(own->transfer_list_size(), 0);
    EXPECT_EQ(own->get_item_count(83), 99);  // the pod went with its load
    EXPECT_EQ(logistix_pod_move(-5, 1), 0);
    EXPECT_EQ(logistix_pod_move(462, 1), 0);
}

TEST_F(Logistix, TheLoadoutListOwnAllOrNone) {
    // The carrier's own LOADOUT: sorted without repeats; its unused slots (0) are no item.
    EXPECT_EQ(logistix_build_loadout_list(), (std::vector<int>{304, 305, 306}));
    const std::vector<int32_t> own_list = carrier().loadout;
    const std::string type = carrier().type_name;
    carrier().loadout.clear();
    struct Case {
        const char* type;
        std::vector<int> items;
    };
    const Case cases[] = {
        {"FIGHTER", {300, 301, 302, 303, 304, 305, 306, 307}},
        {"close air", {300, 301, 302, 303, 304, 305, 306, 307}},
        {"CARRIER", {}},
    };
    for (const Case& c : cases) {
        std::snprintf(carrier().type_name, sizeof carrier().type_name, "%s", c.type);
        EXPECT_EQ(logistix_build_loadout_list(), c.items) << c.type;
    }
    std::snprintf(carrier().type_name, sizeof carrier().type_name, "%s", type.c_str());
    carrier().loadout = own_list;
}

TEST_F(Logistix, SlotsArmedAndCleared) {
    fly(1, 0);
    for (int k = 0; k < 10; ++k) own->fc[0].weapons[k] = empty_item;
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(logistix_slot_step(304 + k % 2, 1)) << k;
    EXPECT_FALSE(logistix_slot_step(306, 1));  // all ten filled
    EXPECT_EQ(logistix_item_held(304), 5);
    EXPECT_TRUE(logistix_slot_step(305, -1));
    EXPECT_EQ(int{own->fc[0].weapons[1]}, int{empty_item});  // the first slot holding it
    EXPECT_TRUE(logistix_slot_step(306, 1));
    EXPECT_EQ(int{own->fc[0].weapons[1]}, 306);  // the first empty slot
    EXPECT_FALSE(logistix_slot_step(300, -1));  // not armed
    EXPECT_FALSE(logistix_slot_step(9999, 1));
    // The load-out page's arrows step the selected item.
    logistix_loadout_mode = true;
    logistix_loadout_items = {304, 305, 306};
    logistix_selected_row = 2;
    fe_hotspot spot{};
    spot.value = -1;
    logistix_slot_changed(&spot);
    EXPECT_EQ(logistix_item_held(306), 0);
    EXPECT_EQ(logistix_amount, 0);
    spot.value = 1;
    logistix_slot_changed(&spot);
    EXPECT_EQ(logistix_item_held(306), 1);
    EXPECT_EQ(logistix_amount, 1);
    // A ground vehicle whose cargo alone holds the item: no slot is cleared.
    logistix_loadout_mode = false;
    fly(3, 0);
    for (int k = 0; k < 10; ++k) own->oc[0].weapons[k] = empty_item;
    own->oc[0].cargo[304] = 2;
    EXPECT_FALSE(logistix_slot_step(304, -1));
    EXPECT_EQ(logistix_item_held(304), 2);
    // Neither the carrier nor a shuttle has slots.
    for (int kind : {0, 2}) {
        fly(kind, 0);
        EXPECT_FALSE(logistix_slot_step(304, 1)) << kind;
    }
}

TEST_F(Logistix, CategoryPagingAndTheUniqueItems) {
    logistix_category = 3;  // items 95 to 256
    struct Case {
        int first, direction, next;
    };
    const Case cases[] = {{95, 1, 116}, {116, 1, 137}, {116, -1, 95}, {95, -1, 95}, {100, -1, 95}, {242, 1, 256}};
    for (const Case& c : cases) EXPECT_EQ(logistix_page_from(c.first, c.direction), c.next) << c.first;
    // A page lists 21 rows, the item buttons only for what the stores hold.
    logistix_first_item = 95;
    for (int item = 95; item <= 256; ++item) own->items[item] = 0;
    own->items[96] = 4;
    logistix_item_list();
    int rows = 0;
    for (const auto& t : device.texts) rows += t.x == 44 || t.text.size() == 6;
    EXPECT_EQ(rows, 2 * logistix_list_rows);
    EXPECT_EQ(spot_values(3, logistix_item_clicked), (std::vector<int>{96, 96}));
    EXPECT_EQ(spot_values(3, logistix_item_scroll), (std::vector<int>{1}));  // only down from the first page
    // Unique items: only those held, under their own names.
    for (int item = 435; item <= 444; ++item) own->items[item] = 0;
    fe_hotspot spot{};
    spot.value = 6;
    logistix_choose_category(&spot);
    EXPECT_TRUE(spot_values(3, logistix_item_clicked).empty());
    own->items[437] = 1;
    device.texts.clear();
    logistix_item_list();
    EXPECT_EQ(spot_values(3, logistix_item_clicked), (std::vector<int>{437, 437}));
    EXPECT_TRUE(drew("TRANS-MATRIX CLOAKING DEVICE"));
    // Seven categories offered, eight in a shuttle.
    EXPECT_EQ(logistix_menu_categories(), 7);
    fly(2, 0);
    EXPECT_EQ(logistix_menu_categories(), 8);
}

TEST_F(Logistix, AScriptedVisitRaisesASystemOnThePowerPage) {
    own->dock_location[0] = 0;
    const int nav = entry("navigation systems");  // maximum 40, minimum 5
    budget(nav, 5, 30);
    own->components[15].condition = 100;
    own->components[3].condition = 100;
    static int step = 0;
    static int nav_row = 0;
    static int nav_entry = 0;
    static int after_up = 0;
    step = 0;
    nav_entry = nav;
    nav_row = 70 + 17 * nav + 7;
    device.textureSizes["slider01.bmp"] = {70, 11};  // the increase spot sits past the frame
    kit_state().script = [](int) {
        kit_world& w = kit_state();
        switch (step) {
            case 0:
                if (fe_layers[1]) w.mouse_x = 190, w.mouse_y = 440, w.buttons = 1, step = 1;  // the power tab
                break;
            case 1:
                if (fe_layers[2]) w.buttons = 0, step = 2;
                break;
            case 2: w.mouse_x = 600, w.mouse_y = nav_row, w.buttons = 1, step = 3; break;  // its increase spot
            case 3: w.buttons = 0, step = 4, after_up = gamer->power_allocation(nav_entry); break;
            case 4: w.mouse_x = 515, w.buttons = 1, step = 5; break;  // its decrease spot, held twice
            case 5: step = 6; break;
            case 6: w.buttons = 0, step = 7; break;
            case 7: w.mouse_x = 596, w.mouse_y = 35, w.buttons = 1, step = 8; break;  // the menu: 3D view
            case 8: case 9: ++step; break;
            case 10: w.buttons = 0, step = 11; break;
            default: break;
        }
    };
    EXPECT_EQ(logistix_screen(), screen_3d_view);
    EXPECT_GE(step, 8);
    EXPECT_EQ(after_up, 6);
    EXPECT_EQ(own->power_allocation(nav), 5);  // one up, one down
    EXPECT_EQ(own->power_demand() + own->power_balance(), own->power_total());
    EXPECT_TRUE(drew(msgtree_lookup("LOGISTIX_POWERLVLS")));
    EXPECT_EQ(return_screen, screen_logistix);
    EXPECT_EQ(fe_layers[1], nullptr);
    EXPECT_EQ(fe_layers[2], nullptr);
}

TEST_F(Logistix, AScriptedVisitArmsTheFightersSlotFromTheLoadoutButton) {
    fly(1, 0);
    own->dock_location[0] = 0;
    own->components[15].condition = 100;
    own->components[3].condition = 100;
    for (int k = 0; k < 10; ++k) own->fc[0].weapons[k] = empty_item;
    device.textureSizes["lxcrb1.bmp"] = {56, 28};
    static int step = 0;
    step = 0;
    kit_state().script = [](int) {
        kit_world& w = kit_state();
        switch (step) {
            case 0:
                if (fe_layers[1]) w.mouse_x = 130, w.mouse_y = 445, w.buttons = 1, step = 1;  // the load-out button
                break;
            case 1:
                if (fe_layers[3]) w.buttons = 0, step = 2;
                break;
            case 2: w.mouse_x = 60, w.mouse_y = 76, w.buttons = 1, step = 3; break;  // the first item
            case 3: w.buttons = 0, step = 4; break;
            case 4: w.mouse_x = 569, w.mouse_y = 297, w.buttons = 1, step = 5; break;  // one more slot
            case 5: w.buttons = 0, step = 6; break;
            case 6: w.mouse_x = 596, w.mouse_y = 35, w.buttons = 1, step = 7; break;  // the menu: 3D view
            case 7: case 8: ++step; break;
            case 9: w.buttons = 0, step = 10; break;
            default: break;
        }
    };
    EXPECT_EQ(logistix_screen(), screen_3d_view);
    EXPECT_GE(step, 10);
    EXPECT_EQ(int{own->fc[0].weapons[0]}, 304);
    EXPECT_EQ(logistix_item_held(304), 1);
    EXPECT_FALSE(logistix_loadout_mode);
}

TEST_F(Logistix, TheFinancesLine) {
    own->credits = 12345678901LL;
    logistix_finances_line();
    ASSERT_FALSE(device.texts.empty());
    EXPECT_NE(device.texts.back().text.find("12345678901"), std::string::npos);
    EXPECT_EQ(uint32_t(device.texts.back().colour), 0xff55ff55u);
}

}  // namespace
