// The target-picking menus on a fixture region: each category rule, the
// rows of the region, radar and map menus, each order code's effect on the
// craft that may take it, the preset target, the priority list; and the
// hover feedback: previews and their restore, the unavailable mark, the
// lamp notes and status boxes, the systems menu and the object rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "command/command.h"
#include "player/player.h"
#include "tests/command/menu_driver.h"
#include "tests/support/radar_fixture.h"

namespace {

using menu_driver::choose;
using menu_driver::open;
using menu_driver::order;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// A small world for the menus: Sol holds one object for each rule under test, slot 0 is the
// player's carrier and slot 1 a fighter of the player's out in space. The menu texts are short
// made-up ones, so a test can name a row exactly. Most of the state is global, which is why set-up
// and tear-down both clear the menus, lists and texts.
class TargetMenus : public radartest::RadarFixture {
protected:
    void SetUp() override {
        RadarFixture::SetUp();
        // A fatal failure in the base set-up only leaves that function, so without this check the
        // code below would go on with a world that was not built.
        if (HasFatalFailure()) return;
        // The game record is zeroed raw memory viewed as a GAMER_CLASS, with no constructor run.
        // This buffer owns it, so the global gamer must not be used once the fixture is gone.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        std::strcpy(asset.class_name, "ARK");
        // Two fighter class entries share the one asset. A third fighter slot therefore has no
        // class, which the lamp note test relies on.
        asset.fc_classes.assign(2, &asset);
        gamer->asset_cache = asset_class_handles.insert(&asset);
        msgtree_free();
        // The radar key has nine category rows and the map key four, and the row counts in the
        // tests build on these numbers. The %s in a title takes the region's name.
        msgtree_read_buffer(
            "MENU_TAC_TARGETS Radar %s|-|Sup@|Fri@|Ene@|Dis@|Thr@|Tra@|Fat@|Sos@|Oth@\n"
            "MENU_NAV_TARGETS Map %s|-|Pla@|Moo@|Nav@|Haz@\n"
            "MENU_TC_ENEMY Enemy\nMENU_TC_SUPPORT Support\nMENU_GEN_OBJECTS Objects In\n"
            "MENU_RECENTLY_OBSERVED Seen\nMENU_PRIORITY_LIST Plist\nMENU_PRIORITY_ITEMS Pitems\n"
            "MENU_PRIORITY_REMOVE Premove\nMENU_PRIORITY_REPLACE Preplace\nMENU_PRIORITY_VIEW Pview\n"
            "MENU_PRIORITY_NONE Pnone\nMENU_DO_NOTHING Nothing\nHUD_P_STATUS STATUS\nHUD_P_PROGRAM PROGRAM\n"
            "HUD_P_NORMAL NORMAL\nHUD_P_SILENT SILENT\nHUD_P_JUMPS JUMPS\n");
        hotspot_dispatch_reset();
        popup_menus_reset();
        command_lists_clear();
        in_game = 1;
        network_client = 0;
        std::fill(std::begin(craft_availability), std::end(craft_availability), 0);
        saved_log = program_log;
        // With a log open, the zoom order would be allowed in regions without detail, so the test
        // of its refusal needs this null.
        program_log = nullptr;

        craft_record& c = board(0, carrier);
        c.kind_carrier = 1;
        player = &c;
        // The objects stand 1000 apart along z, so the distance tells them apart: the raider at
        // 2000 later reads RNG:2.00.
        ally = make(fighter, {0, 0, 1000}, friendly);
        raider = make(fighter, {0, 0, 2000}, hostile);
        trader = make(freighter, {0, 0, 3000}, neutral);
        // The two neutral freighters differ in their marks: this one carries cargo and the next
        // one is derelict, so they end up under different categories.
        trader->cargo_kinds = 1;
        wreck = make(freighter, {0, 0, 4000}, neutral);
        wreck->derelict = 1;
        rocket = make(missile, {0, 0, 5000}, hostile);
        // The player's own fighter, out in space.
        own = craft_record_at(1);
        own->flags = object_placed | object_is_dynamic;
        own->class_index = fighter;
        own->objdef = own->core_def = objdef_handle(fighter);
        own->class_entry = class_tree_handle(&class_table[fighter]);
        own->life = life_active;
        own->race = friendly;
        own->person_id = -1;
        own->identification = 0x7fffff;
        own->condition = 100;
        own->region = region_handle(sol);
        own->slot_state = slot_in_space;
        own->set_position({0, 0, 6000});
        regions[sol].add_dynamic(own, nullptr);
        menu_region = &regions[sol];
        // A surface region gets no location rows in the region menu, so one region needs this
        // flag.
        regions[surface].surface_flag = 1;
    }

    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        command_lists_clear();
        msgtree_free();
        program_log = saved_log;
        // The asset is a member of the fixture, so its handle must not outlive it. The handle is
        // read through gamer and therefore has to be erased before gamer is cleared.
        asset_class_handles.erase(gamer->asset_cache);
        gamer = nullptr;
        RadarFixture::TearDown();
    }

    // The objects the category lists, as a set.
    std::set<object_core*> listed_in(int category, int code = 13) {
        menu_order_code = code;
        menu_target_category = category;
        popup_menu* m = open(menu_object_class_targets);
        std::set<object_core*> out;
        // menu_target_objects runs parallel to the rows, so entry i is the object behind row i.
        // Collecting into a set ignores order and would hide a duplicate row.
        for (size_t i = 0; i < rows(m).size(); ++i) out.insert(menu_target_objects[i]);
        // The menus are closed here so that the next call starts from an empty chain. The result
        // is already copied out.
        popup_menus_reset();
        return out;
    }

    static const hotspot& row_of(int id) {
        for (const hotspot& h : hotspots_carrier)
            if (h.id == id) return h;
        ADD_FAILURE() << "no record " << id;
        // A reference has to be returned even after the failure is recorded, so the last record
        // serves; the test is marked as failed either way.
        return hotspots_carrier.back();
    }


    std::unique_ptr<uint8_t[]> gamer_bytes;
    AssetClass asset;
    FILE* saved_log = nullptr;
    craft_record* player = nullptr;
    craft_record* own = nullptr;
    dynamic *ally = nullptr, *raider = nullptr, *trader = nullptr, *wreck = nullptr, *rocket = nullptr;
};

TEST_F(TargetMenus, EachCategoryRuleAlone) {
    object_core* planet = location_object(0);
    object_core* jump = location_object(1);
    object_core* gate = location_object(2);
    // The zone sits on the raider with a radius of 10, and every other object is at least 1000
    // away. Category 14 can therefore list only the raider.
    menu_zone_centre = {0, 0, 2000};
    menu_zone_radius = 10;
    struct category_case {
        int category;
        int code;
        std::set<object_core*> expected;
    };
    // The expected sets are compared whole, so a surplus object fails a case just as a missing one
    // does. Category 1 matches nothing in Sol and must give an empty list.
    const category_case cases[] = {
        {0, 13, {planet}},
        {1, 13, {}},
        {2, 13, {jump, gate}},
        {2, 2, {jump}},  // Jump At never offers a gate
        {4, 13, {ally}},
        {5, 13, {raider}},
        {6, 13, {wreck}},
        {7, 13, {rocket}},
        {11, 13, {trader}},
        {12, 13, {trader}},
        {13, 13, {raider}},  // the hostile missile is no hostile target
        {14, 13, {raider}},
        {15, 13, {own, player}},  // the player's own craft only here
    };
    for (const category_case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(listed_in(c.category, c.code), c.expected);
    }
}

TEST_F(TargetMenus, ObjectListTitleRowsAndCollapsedNameColumn) {
    menu_order_code = 13;
    menu_target_category = 5;
    popup_menu* m = open(menu_object_class_targets);
    EXPECT_EQ(title(m), "ENEMY OBJECTS IN SOL");
    ASSERT_EQ(rows(m).size(), 1u);
    // Counted from 0 the columns are region, race, caste and name, so 3 is the name.
    EXPECT_EQ(m->collapsed_column, 3);
    // Region, race and caste codes, name, order, target, shield, hull,
    // condition and range.
    const popup_menu_item& r = m->rows[1];
    ASSERT_EQ(r.kind, popup_menu_item::kind_row);
    // The checks below index the columns up to 9, so a shorter row has to end the test here.
    ASSERT_GE(r.columns.size(), 10u);
    EXPECT_EQ(r.columns[0], "SOL");
    EXPECT_EQ(r.columns[7], "SHE:0");
    EXPECT_EQ(r.columns[9], "INT:100");
    EXPECT_EQ(r.columns.back(), "RNG:2.00");
    // The pick becomes the player's target and the map's selection.
    EXPECT_EQ(pick(m, 1), nullptr);
    EXPECT_EQ(target_of(*player), raider);
    EXPECT_EQ(tacops_selected, raider);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(TargetMenus, ObjectRowColumns) {
    std::string text;
    menu_format_object_row(text, nullptr);
    EXPECT_EQ(text, "");
    // A target other than the object itself is needed to fill the target column.
    raider->target = head_handle(ally);
    menu_format_object_row(text, raider);
    // Three characters are enough for the checks that follow: in a string of length 3, text[3] is
    // the terminating null and not an overrun.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(0, 3), std::string("|\033c"));
    EXPECT_EQ(uint8_t(text[3]), 79);  // the enemy colour
    std::vector<std::string> cols;
    // The columns start after four characters: the bar, the escape, the letter c and the colour
    // byte.
    size_t at = 4;
    // The loop takes the text up to each tab and the line after it adds the rest, so ten tabs make
    // eleven columns.
    for (size_t tab; (tab = text.find('\t', at)) != std::string::npos; at = tab + 1) cols.push_back(text.substr(at, tab - at));
    cols.push_back(text.substr(at));
    ASSERT_EQ(cols.size(), 11u);
    // The formatter keeps the case of the name; in the opened menu the same column reads SOL.
    EXPECT_EQ(cols[0], "Sol");
    EXPECT_EQ(cols[5], short_name(ally));  // the target column
    EXPECT_EQ(cols[6], "");
    EXPECT_EQ(cols[10], "RNG:2.00");
    // An object targeting itself leaves the column empty; away from the
    // player no range; a static is region and name only.
    text.clear();
    raider->target = head_handle(raider);
    regions[sol].remove_dynamic(player, false);
    // Leaving the region's list is not enough for the test: the player's own region must differ
    // from the raider's for the range to go.
    player->region = region_handle(vega);
    menu_format_object_row(text, raider);
    EXPECT_EQ(text.find("RNG"), std::string::npos);
    // The first tab ends the order column, the second and third end the empty target column and
    // the empty one after it, and then the shield follows.
    EXPECT_NE(text.find("\t\t\tSHE:"), std::string::npos);
    text.clear();
    menu_format_object_row(text, location_object(0));
    // Three tabs after the region put the name into column 3, where a dynamic's row has it too,
    // and there is no colour code.
    EXPECT_EQ(text, std::string("|Sol\t\t\t") + short_name(location_object(0)));
}

TEST_F(TargetMenus, RegionMenuRowsByRegionAndCode) {
    struct rows_case {
        int code;
        bool surface;
        int rows;
        bool nothing;
    };
    // Each count is four location rows, nine object rows and the closing rows of the code: 15 for
    // code 1, 16 for code 3 and 14 for code 29. A surface drops the four location rows, which
    // leaves 12 for code 3.
    for (const rows_case& c : {rows_case{1, false, 4 + 9 + 2, false}, {3, false, 4 + 9 + 3, true},
                               {29, false, 4 + 9 + 1, false}, {3, true, 9 + 3, true}}) {
        SCOPED_TRACE(c.code);
        menu_order_code = c.code;
        menu_region = &regions[c.surface ? surface : sol];
        popup_menu* m = open(menu_targets_in_region);
        const std::vector<std::string> r = rows(m);
        EXPECT_EQ(int(r.size()), c.rows);
        EXPECT_EQ(std::count(r.begin(), r.end(), "NOTHING"), c.nothing ? 1 : 0);
        EXPECT_EQ(std::count(r.begin(), r.end(), "PLANETS"), c.surface ? 0 : 1);
    }
    // Zoom To with the map on a surface away from the player: the view rows.
    menu_order_code = 30;
    menu_region = &regions[sol];
    tacops_region = &regions[surface];
    tacops_detail = 0;
    const std::vector<std::string> r = rows(open(menu_targets_in_region));
    // Rows 0 to 3 are the location rows, so the view rows begin at index 4.
    EXPECT_EQ(r[4], "VIEW LOCAL REGION");
    EXPECT_EQ(r[5], "MISSION ZONE");
    EXPECT_EQ(r[6], "PLANET MAP");
    // The map's region is a global, so it is put back to none for whatever runs next.
    tacops_region = nullptr;
}

TEST_F(TargetMenus, RadarAndMapMenusTakeTheirRowsFromTheirKeys) {
    menu_order_code = 8;
    popup_menu* m = open(menu_tac_targets);
    EXPECT_EQ(title(m), "RADAR SOL");
    EXPECT_EQ(rows(m).size(), 9u + 3u);  // recently observed, priority, nothing
    // Getting the same menu back means that it stays open, with the object list opened as its
    // child.
    EXPECT_EQ(choose(m, "ENE"), m);
    EXPECT_EQ(menu_target_category, 5);
    EXPECT_TRUE(menu_driver::opened(m, menu_object_class_targets));
    // The menu is opened anew because the pick before left a child hanging on it.
    m = open(menu_tac_targets);
    choose(m, "SEEN");
    EXPECT_EQ(recently_observed_filter, 2);
    m = open(menu_nav_targets);
    EXPECT_EQ(title(m), "MAP SOL");
    EXPECT_EQ(rows(m).size(), 4u + 2u);  // code 8 has no do-nothing row here
    choose(m, "PITEMS");
    // The same filter variable serves both paths: the recently observed row sets 2 and the
    // priority items row sets 1.
    EXPECT_EQ(recently_observed_filter, 1);
    EXPECT_EQ(priority_menu_mode, 4);
    EXPECT_TRUE(menu_driver::opened(m, menu_priority_items));
    // A key without its rows gives the rows it has; nothing reads past them.
    msgtree_read_buffer("MENU_TAC_TARGETS Short %s|-|Sup@\n");
    m = open(menu_tac_targets);
    EXPECT_EQ(rows(m).size(), 1u + 3u);
    // This row was tenth with the full key and is second now, yet it opens the same menu. The
    // action thus follows the row and not a fixed position.
    EXPECT_EQ(choose(m, "SEEN"), m);
    EXPECT_TRUE(menu_driver::opened(m, menu_recently_observed));
}

TEST_F(TargetMenus, EachOrderCodeActsOnEveryCraftThatMayTakeIt) {
    // A second craft able to take orders separates the codes that act on the whole group from
    // those that act on its first member.
    dynamic* second = make(fighter, {0, 0, 7000}, friendly);
    // A bay fighter whose slot is not ready: its launch is refused and it
    // takes no order.
    craft_record& bay = *craft_record_at(2);
    bay.slot_state = slot_aboard;
    // Targets are stored as handles, so the object is turned into its handle before the
    // comparison.
    const auto target_is = [](dynamic* d, object_core* o) { return d->target == head_handle(o); };
    struct code_case {
        int code;
        bool each;  // every craft, else the first only
        std::function<bool(dynamic*)> done;
    };
    // Codes 1, 3 and 8 all write the target. Code 3 also sets order 1, and code 8 stops after the
    // first craft.
    const code_case cases[] = {
        {1, true, [&](dynamic* d) { return target_is(d, raider); }},
        {3, true, [&](dynamic* d) { return target_is(d, raider) && d->order == 1; }},
        {4, true, [&](dynamic* d) { return d->leader == head_handle(raider); }},
        {5, true, [&](dynamic* d) { return d->escorted == head_handle(raider); }},
        {6, false, [&](dynamic* d) { return d->tow_target == head_handle(raider); }},
        {8, false, [&](dynamic* d) { return target_is(d, raider); }},
        {22, false, [&](dynamic* d) { return d->dock_station == head_handle(raider); }},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.code);
        for (dynamic* d : {ally, second, static_cast<dynamic*>(&bay)}) {
            // The links are cleared before each code, since a target left by code 1 would make the
            // checks for 3 and 8 pass without any work.
            d->target = d->leader = d->escorted = d->tow_target = d->dock_station = d->goal = {};
            d->order = 0;
        }
        menu_order_code = c.code;
        // Applying an order empties the craft list but keeps the code, so the craft have to be
        // given again for each case.
        order({ally, second, &bay});
        menu_order_object = raider;
        EXPECT_EQ(menu_apply_pending_order(), nullptr);
        EXPECT_TRUE(c.done(ally));
        // The second craft takes the order exactly when the code is one for the whole group.
        EXPECT_EQ(c.done(second), c.each);
        EXPECT_FALSE(c.done(&bay));
        EXPECT_EQ(menu_order_craft_count, 0);
        EXPECT_EQ(menu_order_code, c.code);
    }
    // Deliver: each craft takes what it tows to the object.
    ally->tow_target = head_handle(trader);
    menu_order_code = 7;
    order({ally});
    menu_order_object = raider;
    menu_apply_pending_order();
    // The destination is written on the towing craft, not on the freighter it tows.
    EXPECT_EQ(ally->tow_destination, head_handle(raider));
    // Attack with Do Nothing clears the target.
    ally->target = head_handle(raider);
    menu_order_code = 3;
    order({ally});
    popup_menu* m = open(menu_targets_in_region);
    EXPECT_EQ(choose(m, "NOTHING"), nullptr);
    EXPECT_FALSE(ally->target);
    // No craft: nothing for a code that needs one.
    menu_order_code = 1;
    // The order object is a new one, so if the order still reached the ally, its target would
    // change from empty to the trader.
    order({});
    menu_order_object = trader;
    menu_apply_pending_order();
    EXPECT_FALSE(target_is(ally, trader));
    // Dock: never the player's carrier.
    menu_order_code = 22;
    order({player});
    menu_apply_pending_order();
    EXPECT_FALSE(player->dock_station);
}

TEST_F(TargetMenus, CodesWithoutCraft) {
    // 31: the first free fire-control slot takes the object and the store.
    std::span<target_slot> slots = player->targets();
    // Slots 1 to 8 are used below and slot 0 is left out, so at least nine are needed.
    ASSERT_GE(slots.size(), 9u);
    // With slot 1 taken, slot 2 is the first free one and must receive the raider.
    slots[1].target = head_handle(ally);
    menu_store_slot = 4;
    menu_order_code = 31;
    order({});
    menu_order_object = raider;
    menu_apply_pending_order();
    EXPECT_EQ(slots[2].target, head_handle(raider));
    EXPECT_EQ(int(slots[2].store_slot), 4);
    // Slots 1 and 2 are taken already, so filling 3 to 8 leaves no free one for the trader.
    for (size_t i = 3; i <= 8; ++i) slots[i].target = head_handle(ally);
    menu_order_object = trader;
    menu_apply_pending_order();  // all eight taken: nothing
    for (size_t i = 1; i <= 8; ++i) EXPECT_NE(slots[i].target, head_handle(trader));
    // 30: only in a region the player keeps in detail (or with the log).
    menu_order_code = 30;
    menu_order_object = raider;
    // Without the detail mark and with no log open the zoom is refused, so nothing is tracked yet.
    regions[sol].flags = 0;
    menu_apply_pending_order();
    EXPECT_EQ(tacops_tracked, nullptr);
    regions[sol].flags = region_detail_mark;
    // The code and the order object outlive the refusal: this second call tracks the raider though
    // neither was set again.
    menu_apply_pending_order();
    EXPECT_EQ(tacops_tracked, raider);
    EXPECT_EQ(tacops_region, &regions[sol]);
    // 25: a command craft's group menu, only for class types 19 to 26 under
    // the player's orders.
    menu_order_code = 25;
    menu_order_object = trader;  // class type 2
    EXPECT_EQ(menu_apply_pending_order(), nullptr);
    EXPECT_EQ(menu_group_leader, nullptr);
    // A refused group order drops its code to 0, unlike the craft orders, which leave theirs in
    // place.
    EXPECT_EQ(menu_order_code, 0);
}

TEST_F(TargetMenus, APresetTargetIsTakenOnceWithoutAMenu) {
    menu_order_code = 3;
    order({ally});
    menu_order_preset = raider;
    for (popup_menu_handler h : {menu_targets_in_region, menu_tac_targets, menu_nav_targets, menu_object_class_targets}) {
        // The target is emptied for each menu, so each one has to show by itself that it passes
        // the preset on.
        ally->target = {};
        menu_order_preset = raider;
        // The earlier pass used up the craft list, and without craft the preset would have nobody
        // to order.
        order({ally});
        EXPECT_EQ(open(h), nullptr);
        EXPECT_EQ(ally->target, head_handle(raider));
        EXPECT_EQ(menu_order_preset, nullptr);
        EXPECT_EQ(popup_menu_chain, nullptr);
    }
    // Opened from another menu, the chain closes and nothing is linked.
    menu_order_preset = raider;
    // The systems menu leaves the preset alone; it is the target menu opened from it that takes it
    // and closes the parent.
    popup_menu* parent = open(menu_systems);
    EXPECT_EQ(menu_open_child(parent, menu_tac_targets), nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(TargetMenus, APresetTargetOpensTheOrdersFollowUpMenu) {
    // A preset that cannot join the full priority list: every target menu
    // shows the replace menu in its place.
    for (int i = 0; i < 20; ++i) target_list_push(list_priority_targets, make(fighter, {double(i) * 10, 100, 0}));
    menu_order_code = 29;
    for (popup_menu_handler h : {menu_targets_in_region, menu_tac_targets, menu_nav_targets, menu_object_class_targets}) {
        menu_order_preset = raider;
        // The candidate is cleared in each pass, so finding the raider there shows that this menu
        // put it there.
        priority_candidate = nullptr;
        popup_menu* m = open(h);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(title(m), "PREPLACE");
        EXPECT_EQ(priority_candidate, raider);
        EXPECT_EQ(menu_order_preset, nullptr);
    }
}

TEST_F(TargetMenus, ThePriorityList) {
    // Add through code 29 until full; the 21st opens the replace menu.
    menu_order_code = 29;
    std::vector<dynamic*> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(make(fighter, {double(i) * 10, 100, 0}, neutral));
        menu_order_object = many.back();
        // While there is room, an add needs no further menu, so nothing comes back.
        EXPECT_EQ(menu_apply_pending_order(), nullptr);
    }
    EXPECT_FALSE(priority_list_has_room());
    EXPECT_EQ(priority_list_add(raider), 0);
    // Membership is checked before room: an object already listed succeeds even with the list
    // full, whereas a new one or a null gives 0.
    EXPECT_NE(priority_list_add(many[3]), 0);  // already listed
    EXPECT_EQ(priority_list_add(nullptr), 0);
    menu_order_object = raider;
    // Applying the order returns the follow-up menu without linking it. The test makes it the
    // chain itself, as the picks below work on the open chain.
    popup_menu_chain = menu_apply_pending_order();
    ASSERT_NE(popup_menu_chain, nullptr);
    EXPECT_EQ(title(popup_menu_chain), "PREPLACE");
    EXPECT_EQ(rows(popup_menu_chain).size(), 20u);
    EXPECT_EQ(priority_candidate, raider);
    // Its first row (the newest entry) becomes the candidate.
    EXPECT_EQ(pick(popup_menu_chain, 1), nullptr);
    // The raider takes over index 0, the place of the replaced entry, and is not put in as an
    // extra one.
    EXPECT_EQ(target_list_at(list_priority_targets, 0), raider);
    EXPECT_TRUE(priority_list_contains(raider));
    EXPECT_EQ(menu_zoom_back, 1);
    // Remove in place: the menu stays where it stood, one row shorter.
    priority_menu_mode = 1;
    popup_menu* m = open(menu_priority_items);
    // The menu is moved off its opening place first, otherwise a menu that simply reopened there
    // would pass the position checks.
    m->move(40, 30);
    // The position is copied out before the pick, because the pick replaces this menu with a new
    // one.
    const int x = m->frame[0], y = m->frame[1];
    popup_menu* again = pick(m, 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(popup_menu_chain, again);
    EXPECT_EQ(rows(again).size(), 19u);
    EXPECT_EQ(again->frame[0], x);
    EXPECT_EQ(again->frame[1], y);
    // Emptied, the title says so.
    command_lists_clear();
    again = open(menu_priority_items);
    EXPECT_EQ(title(again), "PNONE");
    EXPECT_TRUE(rows(again).empty());
    // The restart's add.
    EXPECT_NE(priority_list_add(player), 0);
    EXPECT_TRUE(priority_list_contains(player));
}

TEST_F(TargetMenus, AnObjectThatLeavesTheWorldIsNoLongerOffered) {
    menu_order_code = 3;
    menu_target_category = 5;
    order({ally});
    popup_menu* m = open(menu_object_class_targets);
    // The object goes while its row is still on screen. The row must lose its object, so that
    // picking it gives no order and follows no dead pointer.
    command_forget_object(raider);
    EXPECT_EQ(pick(m, 1), nullptr);
    EXPECT_FALSE(ally->target);
}

// ---- hover feedback ----

TEST_F(TargetMenus, PreviewsSaveOnceRestoreByMaskAndAClickKeeps) {
    craft_record& c = *player;
    // Each page starts on a value that the previews below do not set, so a restore can be told
    // from a preview.
    vdd_page(c) = 5;
    nav_page(c) = 2;
    c.set_radar_mode(1);
    hotspot_preview(row_of(166));
    EXPECT_EQ(vdd_page(c), 0);
    hotspot_preview(row_of(167));
    EXPECT_EQ(vdd_page(c), 1);
    // The second preview must not save page 0, which the first one had set. The saved page is
    // still the 5 from before any hover.
    EXPECT_EQ(preview_vdd_page, 5);
    // A radar button puts the visual-data page back but keeps its own.
    hotspot_preview(row_of(161));
    EXPECT_EQ(vdd_page(c), 5);
    EXPECT_EQ(int(c.radar_mode), 3);
    EXPECT_EQ(preview_radar_mode, 1);
    // The navigation button gives the radar its mode 1 back and then previews its own page 0.
    hotspot_preview(row_of(162));
    EXPECT_EQ(int(c.radar_mode), 1);
    EXPECT_EQ(nav_page(c), 0);
    // The value 7 has its three lowest bits set and restores the pages in one call.
    hotspot_restore_pages(7);
    EXPECT_EQ(nav_page(c), 2);
    // -1 means that no page is saved, so a later restore has nothing to put back.
    EXPECT_EQ(preview_nav_page, -1);
    // A click keeps the previewed page.
    hotspot_preview(row_of(169));
    hotspot_act(row_of(169));
    // The click dropped the saved page, so even a full restore leaves page 3 showing.
    hotspot_restore_pages(7);
    EXPECT_EQ(vdd_page(c), 3);
}

TEST_F(TargetMenus, TheDispatcherPreviewsWhileHoveredAndRestoresWhenThePointerLeaves) {
    // The hooks hold pointers to these variables, hence the static storage, and they are set back
    // to null at the end.
    static int mx = 0, my = 0, buttons = 0;
    scene_host_hooks.mouse_x = &mx;
    scene_host_hooks.mouse_y = &my;
    scene_host_hooks.mouse_buttons = &buttons;
    craft_record& c = *player;
    vdd_display_on(c) = 1;
    vdd_page(c) = 5;
    const hotspot& relay = row_of(166);
    // Two units in from the corner lies inside the button's rectangle.
    mx = relay.x0 + 2;
    my = relay.y0 + 2;
    hotspot_frame();
    EXPECT_EQ(vdd_page(c), 0);
    mx = 5;
    my = 5;
    // A single frame with the pointer elsewhere restores the page; the test makes no restore call
    // of its own.
    hotspot_frame();
    EXPECT_EQ(vdd_page(c), 5);
    EXPECT_EQ(preview_vdd_page, -1);
    scene_host_hooks.mouse_x = scene_host_hooks.mouse_y = scene_host_hooks.mouse_buttons = nullptr;
}

TEST_F(TargetMenus, UnavailableButtonsShowTheRedXAndKeepTheirMode) {
    craft_record& c = *player;
    c.set_radar_mode(1);
    struct mark_case {
        int id;
        int blink;
        bool mark;
    };
    // Button 159 shows its mark only while blink is 0. Button 158 is available and gets none, and
    // 168 is marked because there is no target yet.
    for (const mark_case& k : {mark_case{159, 0, true}, {159, 1, false}, {158, 0, false}, {168, 0, true}}) {
        SCOPED_TRACE(k.id);
        radartest::blink = k.blink;
        // The recorded draws are emptied first, so whatever is left after the preview is the mark.
        rec.draws.clear();
        hotspot_preview(row_of(k.id));
        EXPECT_EQ(!rec.draws.empty(), k.mark);
    }
    hotspot_restore_pages(7);
    // Hovering an unavailable button must draw the mark without switching the radar, so the mode
    // is still 1.
    EXPECT_EQ(int(c.radar_mode), 1);
    // With a full dynamic as target the manifest previews its page.
    target(c, raider);
    EXPECT_TRUE(hud_target_is_dynamic());
    hotspot_preview(row_of(168));
    EXPECT_EQ(vdd_page(c), 2);
    // A planet is a target too but not a dynamic one, so having a target is not enough for the
    // manifest.
    target(c, location_object(0));
    EXPECT_FALSE(hud_target_is_dynamic());
}

TEST_F(TargetMenus, LampNotesAndStatusBoxes) {
    craft_record& c = *player;
    // Only the lowest bit is set, so the first fighter slot counts as in use and the next two do
    // not.
    hud_strip_flags(c) = 0x1;
    // A fighter slot in use shows its box at the lamp; one not in use names
    // the slot's class.
    hotspot_status_panels(row_of(52));
    ASSERT_NE(popup_menu_pending, nullptr);
    EXPECT_EQ(popup_menu_chain, nullptr);  // the box is no menu
    // The box is closed here so that the null check on the next lamp is about that lamp alone.
    popup_menus_reset();
    hotspot_status_panels(row_of(53));
    EXPECT_EQ(popup_menu_pending, nullptr);
    EXPECT_STREQ(hotspot_note.text, (std::string(" ") + fc_asset_name(1) + " ").c_str());
    EXPECT_EQ(hotspot_note.colours, 15u << 16);
    hotspot_status_panels(row_of(54));
    // This is the third fighter slot, index 2 when counted from 0, and there are only two class
    // entries, so the note says empty.
    EXPECT_STREQ(hotspot_note.text, " EMPTY ");
    EXPECT_EQ(hotspot_note.colours, 4u << 16);
    // Read-out requests.
    hotspot_status_panels(row_of(39));
    EXPECT_EQ(hud_readout_request[hud_readout_index(39)], 1);
    hud_frame_reset();
}

TEST_F(TargetMenus, StatusBoxLinesPerCraftKind) {
    const auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    const auto starts = [](const std::vector<std::string>& lines, const std::string& text) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test for lines whose values vary.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    };
    std::vector<std::string> carrier_lines = hotspot_craft_status_lines(0);
    ASSERT_FALSE(carrier_lines.empty());
    EXPECT_EQ(carrier_lines[0], std::string("Command Craft ") + full_name(player) + " (ARK) Status");
    EXPECT_TRUE(has(carrier_lines, "A/P: Off\t \tCONTROL: Direct "));
    EXPECT_TRUE(has(carrier_lines, "Location:\tSol"));
    EXPECT_TRUE(has(carrier_lines, "Hdg:000 \tSpd:0 \tAlt:------"));
    EXPECT_TRUE(starts(carrier_lines, "SRE: "));
    EXPECT_TRUE(starts(carrier_lines, "EMD: Off\tTRB: OFF\tCloak: --:--"));
    own->leader = head_handle(ally);
    std::vector<std::string> fc_lines = hotspot_craft_status_lines(1);
    // Class names count from 0 and craft slots from 1, so the fighter in slot 1 takes name 0.
    EXPECT_EQ(fc_lines[0], std::string(full_name(own)) + " (" + fc_asset_name(0) + ") Status");
    gamer->fc[0].weapons[2] = 9999;
    fc_lines = hotspot_craft_status_lines(1);
    EXPECT_TRUE(has(fc_lines, std::string("Leader:\t") + full_name(ally)));
    // The line is on the carrier's box but must be missing from a fighter's.
    EXPECT_FALSE(starts(fc_lines, "SRE: "));
    std::vector<std::string> sc_lines = hotspot_craft_status_lines(17);
    EXPECT_TRUE(has(sc_lines, "PERSONNEL: 0"));
    gamer->sc[0].cargo[5] = 3;
    gamer->sc[0].cargo[9] = 4;
    sc_lines = hotspot_craft_status_lines(17);
    // The line adds up the quantities, 3 + 4 = 7, and does not count the two kinds of cargo.
    EXPECT_TRUE(has(sc_lines, "CARGO ITEMS: 7"));
    // A slot that matches no craft gives no lines at all, and so does probe 10 below.
    EXPECT_TRUE(hotspot_craft_status_lines(99).empty());
    // The probe box.
    player->probes[2].state = 2;
    player->probes[2].item = 196;
    player->probes[2].jumps = 3;
    const std::vector<std::string> probe = hotspot_probe_status_lines(2);
    EXPECT_TRUE(has(probe, "PROGRAM: NORMAL"));
    EXPECT_TRUE(has(probe, "JUMPS: 3/8"));
    EXPECT_TRUE(hotspot_probe_status_lines(10).empty());
}

TEST_F(TargetMenus, StatusBoxCountsCrewByWhereTheyStandAgainstTheCabin) {
    // Crew slot 30 holds the seat of SC 1 or OC 1; the cabins are locations
    // 75 (SC 1) and 91 (OC 1).
    PERSON_CLASS crew;
    *gamer->person_slot(30) = crew.handle();
    struct crew_case {
        int slot;
        int duty;
        int location;
        bool passenger;
        const char* line;
    };
    // For SC 1 the crew member counts when in the cabin and not on the passenger list. For OC 1
    // the list works the other way round: someone listed counts when away from the cabin, and in
    // the cabin only someone not listed does.
    const crew_case cases[] = {
        {17, duty_code::shuttle_crew_first, 75, false, "PERSONNEL: 1"},
        {17, duty_code::shuttle_crew_first, 75, true, "PERSONNEL: 0"},
        {17, duty_code::shuttle_crew_first, 3, false, "PERSONNEL: 0"},
        {33, duty_code::vehicle_crew_first, 91, true, "PERSONNEL: 0"},
        {33, duty_code::vehicle_crew_first, 91, false, "PERSONNEL: 1"},
        {33, duty_code::vehicle_crew_first, 3, true, "PERSONNEL: 1"},
    };
    for (const crew_case& k : cases) {
        craft_record& c = *craft_record_at(k.slot);
        // 255 marks a free passenger place. All places are cleared in each pass, so crew slot 30
        // is aboard only when the case puts it there.
        std::fill(std::begin(c.passengers), std::end(c.passengers), uint8_t{255});
        if (k.passenger) c.passengers[4] = 30;
        // The crew slot holds a handle to this person, so changing the fields here is enough for
        // the next call to see them.
        crew.duty = int16_t(k.duty);
        crew.location_id = int16_t(k.location);
        const std::vector<std::string> lines = hotspot_craft_status_lines(k.slot);
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(k.line)), lines.end())
            << k.slot << " at " << k.location << (k.passenger ? " aboard" : "");
    }
    *gamer->person_slot(30) = {};
}

TEST_F(TargetMenus, SystemsMenuRowsAndActions) {
    // The hook takes a plain function, so its lambda cannot capture anything. A static list can be
    // reached without a capture, but it has to be emptied by hand.
    static std::vector<int> keys;
    keys.clear();
    scene_host_hooks.key_inject = [](int code) { keys.push_back(code); };
    struct systems_case {
        int career;
        bool carrier;
        uint8_t client;
        int mode;
        size_t rows;
    };
    // The full menu has 11 rows. Career 1 or a player outside the carrier leaves 7, a network
    // client sees 9 and mode 2 gives 10.
    for (const systems_case& c : {systems_case{0, true, 0, 0, 11u}, {1, true, 0, 0, 7u}, {0, false, 0, 0, 7u},
                                  {0, true, 1, 0, 9u}, {0, true, 0, 2, 10u}}) {
        SCOPED_TRACE(c.rows);
        gamer->career = int16_t(c.career);
        gamer->mode = int16_t(c.mode);
        network_client = c.client;
        // The plus turns each lambda into a function pointer; the two lambdas have different types
        // and could not share one conditional otherwise.
        dynamics_import.player_craft = c.carrier ? +[] { return static_cast<dynamic*>(craft_record_at(0)); }
                                                 : +[] { return static_cast<dynamic*>(craft_record_at(1)); };
        // Both values are set to something other than 0, so the checks after opening show that the
        // systems menu clears them.
        menu_zoom_back = 1;
        menu_order_group = 3;
        popup_menu* m = open(menu_systems);
        EXPECT_EQ(rows(m).size(), c.rows);
        EXPECT_EQ(menu_zoom_back, 0);
        EXPECT_EQ(menu_order_group, 0);
    }
    network_client = 0;
    gamer->career = 0;
    gamer->mode = 0;
    // The last case left craft 1 as the player, so the import is set back before the rows are
    // tried out.
    dynamics_import.player_craft = [] { return radartest::the_player; };
    const std::pair<const char*, int> key_rows[] = {{"TACOPS", 231}, {"PERSCAN", 225}, {"LOGISTIX", 238},
                                                    {"NAVITRON", 249}, {"TACTICAL", 220}, {"ROSTER", 219},
                                                    {"MISCON", 250}, {"COMMLINK", 246}, {"CONFIG", 224}};
    for (const auto& [row, key] : key_rows) {
        keys.clear();
        EXPECT_EQ(choose(open(menu_systems), row), nullptr);
        // The whole list is compared, so a row that sends a second key fails as well.
        EXPECT_EQ(keys, std::vector<int>{key}) << row;
        EXPECT_EQ(popup_menu_chain, nullptr);
    }
    EXPECT_EQ(mouse_click_consumed, 1);
    static int screen = 0;
    command_host_hooks.set_active_screen = [](int s) { screen = s; };
    choose(open(menu_systems), "QUIT & SAVE GAME");
    EXPECT_EQ(screen, 25);
    // This row's text is also the start of the one above, so it has to be matched whole: saving
    // goes to screen 25, while plain quitting sets the exit state.
    choose(open(menu_systems), "QUIT");
    EXPECT_EQ(loop_exit_state, 3);
    // The exit state and the hooks are globals, so they are cleared before the next test can act
    // on them.
    loop_exit_state = 0;
    command_host_hooks.set_active_screen = nullptr;
    scene_host_hooks.key_inject = nullptr;
}

}  // namespace
