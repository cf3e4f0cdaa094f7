// The ship-system menus on fixture craft: bulk priority add and remove by
// hostility, race, caste and class (a full list keeps the newest), the
// priority control's rows, the main gun's levels and toggle on carrier and
// vehicle, the turret arrays' voice, shield and cloak texts by state,
// reactor and engines; the Fleet C&C menu with and without refusals and the
// weapon-store menu's cancel and designate rows; the navigation pages'
// zoom factors and route rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/command/menu_driver.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

using menu_driver::choose;
using menu_driver::open;
using menu_driver::order;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// Each test opens a menu handler through the driver helpers, picks rows counted from 1 and checks
// the titles, the rows and the globals or craft fields the pick changes. SetUp builds two regions,
// the static craft records, three object classes and a small message tree, from which the menus
// take their texts. The menus find the player's craft through a hook that reads this pointer, so a
// test changes craft by pointing it at another record. Most results are process-wide globals,
// which is why TearDown puts so many of them back.
dynamic* system_menus_player = nullptr;

// Owns the recording gfx and the loose objects a test creates. Globals point at both while a test
// runs, so TearDown has to undo those links before the members are destroyed.
class SystemMenus : public ::testing::Test {
protected:
    // These values are the indexes into objdef_table, and sm_class_total is its size. A new class
    // goes before the total.
    enum { sm_class_plain, sm_class_cruiser, sm_class_carrier, sm_class_total };

    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        // Two regions are enough: craft and loose objects all live in region 0. The list is turned
        // into file bytes and read back, so the region table is filled by the ordinary reader.
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Home", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        // An empty string means the file was read; otherwise the text is the error and the test
        // stops here.
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        objdef_table.assign(sm_class_total, objdef{});
        // The class menu tells craft apart by class_type: in the bulk test 23 answers to Cruisers
        // and 24 to Carriers, while the plain class answers to neither.
        objdef_table[sm_class_cruiser].class_type = 23;
        objdef_table[sm_class_carrier].class_type = 24;
        objdef_count = sm_class_total;
        craft_record& carrier = *craft_record_at(0);
        carrier.flags |= object_is_dynamic;
        carrier.region = region_handle(0);
        system_menus_player = &carrier;
        // The lambda captures nothing and reads the namespace-scope pointer at each call, so a
        // later change of player is seen without setting the hook again.
        dynamics_import.player_craft = [] { return system_menus_player; };
        program_mode_reset();
        // The race and caste tables as a fresh process has them (all zero),
        // whatever a fixture before this one in the process left in them:
        // the bulk cases' hostility is counted against that.
        for (auto& row : race_relations) std::fill(std::begin(row), std::end(row), uint8_t{0});
        for (auto& row : caste_relations) std::fill(std::begin(row), std::end(row), uint8_t{0});
        in_game = 1;
        saved_log = program_log;
        // With the log closed the class menu leaves out its marines row, which the row count in
        // the server test relies on.
        program_log = nullptr;
        tacops_region = &regions[0];
        hotspot_dispatch_reset();
        popup_menus_reset();
        command_lists_clear();
        radio_messages_reset();
        // Posts are collected in radio_posts, where the turret and route tests look for them.
        radio_recording = true;
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
        // In a menu text the part before the first bar is the title, a dash is a divider that
        // takes no row number, and the @ is not part of the row's name. So in the gun's text level
        // 0 is row 1, level 10 is row 11 and On is row 12. Texts that start with a bar are pieces
        // added to a menu already begun. Titles and rows read back in capitals.
        msgtree_read_buffer(
            "MENU_ADD_ALL_HNF \"Add All|-|Hostile|Neutral|Friendly|-|Race@|Caste@|Class@\"\n"
            "MENU_REMOVE_ALL_HNF \"Remove All|-|Hostile|Neutral|Friendly|-|Race@|Caste@|Class@\"\n"
            "MENU_ADD_ALL \"Add All|-\"\nMENU_REMOVE_ALL \"Remove All|-\"\n"
            "MENU_PRIORITY_REMOVE3 \"Priority|-|Remove One@|Remove All@\"\nMENU_PRIORITY_ADD2 \"|Add One@|Add All@\"\n"
            "MENU_PRIORITY_ADD3 \"|Full One@|Full All@\"\nMENU_PRIORITY_ADD_CLEAR \"|Clear|View@\"\n"
            "MENU_GEN_CARRIERS Carriers\nMENU_GEN_CRUISERS Cruisers\nMENU_GEN_FIGHTERS Fighters\n"
            "MENU_GEN_TRANSPORTS Transports\nMENU_GEN_SHUTTLES Shuttles\nMENU_GEN_MARINES Marines\n"
            "MENU_IOD_SET \"Gun|-|0|1|2|3|4|5|6|7|8|9|10|-|On\"\nMENU_PTA_SET \"PTA|-|0|1|2|3|4|5|6|7|8|9|10\"\n"
            "MENU_SHIELD_SET \"Shields|-|0|25|50|75|100\"\nMENU_NO_SHIELD_PWR \"No Power|-|OK\"\n"
            "MENU_CLOAK_SET \"Cloak|-|On|Off\"\nMENU_CLOAK_LOCKED \"Locked|-|OK\"\n"
            "MENU_REACTOR_SET \"Reactor|-|Start|Stop\"\nMENU_ENGINE_SET \"Engines|-|Start|Stop\"\n"
            "ZRV87PTO \"Turrets on automatic\"\n"
            "MENU_FLEET_ORDERS \"Fleet|-\"\nMENU_OBJECTS_IN_REGION \"|Objects@\"\nMENU_RECENTLY_ORDERED \"|Recent@\"\n"
            "MENU_RECENTLY_ORDERED2 Recently\nMENU_WEAPON_SELECT \"Store %s|-\"\nMENU_MISSILE_SELECT \"|Select\"\n"
            "ZRV82ONO \"Navigation console on line\"\n"
            "MENU_CANCEL_FATAL \"|Cancel\"\nMENU_FATAL_DESIGNATE \"|Designate@\"\n");
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        command_lists_clear();
        radio_messages_reset();
        msgtree_free();
        program_log = saved_log;
        program_mode_reset();
        // Cleared so that nothing outside this fixture asks for a craft whose record is torn down
        // below.
        dynamics_import.player_craft = nullptr;
        tacops_state_reset();
        priority_add_all_mode = 0;
        vehicle_gun_mode_a = vehicle_gun_mode_b = 0;
        // Loose objects leave region 0 and are deleted while the regions and the class table they
        // refer to still exist; both are freed further down.
        for (dynamic* d : loose) {
            regions[0].remove_dynamic(d, true);
            d->release(false);
            delete d;
        }
        objdef_table.clear();
        objdef_count = 0;
        // The records' target slots go first, while the records that hold them are still there.
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        // The recorder is a member of the fixture and dies with it, so the global must stop
        // pointing at it here.
        gfx = saved_gfx;
    }

    static craft_record& carrier() { return *craft_record_at(0); }
    // Makes an object of the given class in region 0. The fixture keeps the pointer in loose and
    // deletes it in TearDown, so a test must not delete it.
    dynamic* object(int class_index, uint8_t race, uint8_t caste) {
        auto* d = new dynamic;
        d->flags = object_is_dynamic;
        d->owner_slot = d->person_id = -1;
        d->race = race;
        d->caste = caste;
        d->objdef = d->core_def = objdef_handle(class_index);
        regions[0].add_dynamic(d, nullptr);
        loose.push_back(d);
        return d;
    }
    // Reads all 20 places of the priority list in order and skips the empty ones, so the front of
    // the result is the newest entry.
    static std::vector<dynamic*> priority_entries() {
        std::vector<dynamic*> out;
        for (int i = 0; i < 20; ++i)
            if (dynamic* o = target_list_at(list_priority_targets, i)) out.push_back(o);
        return out;
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    FILE* saved_log = nullptr;
    std::vector<dynamic*> loose;
};

TEST_F(SystemMenus, BulkPriorityAddAndRemoveByHostilityRaceCasteAndClass) {
    dynamic* raider = object(sm_class_cruiser, 3, 5);
    dynamic* trader = object(sm_class_plain, 3, 7);
    dynamic* flagship = object(sm_class_carrier, 4, 5);
    // This relation alone makes the raider hostile. The other two objects stay neutral because the
    // race and caste tables are all zero.
    carrier().add_relation(raider, true);
    struct bulk_case {
        const char* name;
        int all_row;    // the row of the Add All / Remove All menu
        int child_row;  // the row of its race, caste or class menu (0 none)
        std::vector<dynamic*> added;
    };
    // Race and caste menus start at number 0 on row 1, so race 3 is row 4 and caste 5 is row 6.
    // The class menu follows its own text order: carriers, then cruisers. Where two objects match,
    // the one created later comes first.
    const bulk_case cases[] = {
        {"hostile", 1, 0, {raider}},
        {"neutral", 2, 0, {flagship, trader}},
        {"race 3", 4, 4, {trader, raider}},
        {"caste 5", 5, 6, {flagship, raider}},
        {"carriers", 6, 1, {flagship}},
        {"cruisers", 6, 2, {raider}},
    };
    for (const bulk_case& c : cases) {
        SCOPED_TRACE(c.name);
        command_lists_clear();
        // The order matters: mode 1 fills the list and mode 2 then has to empty it through the
        // same rows.
        for (int mode : {1, 2}) {
            // A finished pick sets the mode back to 0, so it must be set again before every open.
            priority_add_all_mode = mode;
            popup_menu* m = open(menu_priority_all);
            EXPECT_EQ(title(m), mode == 1 ? "ADD ALL" : "REMOVE ALL");
            popup_menu* after = pick(m, c.all_row);
            if (c.child_row) {
                // Race, caste and class rows keep the menu open and hang a child on it; the pick
                // in the child then closes the whole chain.
                ASSERT_EQ(after, m);
                pick(m->child, c.child_row);
            }
            EXPECT_EQ(popup_menu_chain, nullptr);
            EXPECT_EQ(priority_add_all_mode, 0);
            // Added newest first; removed, none of them is left.
            if (mode == 1) EXPECT_EQ(priority_entries(), c.added);
            else EXPECT_TRUE(priority_entries().empty());
        }
    }
    // Removing keeps what does not match; adding skips what is listed.
    target_list_push(list_priority_targets, trader);
    // The list now holds both objects of race 3, but only the raider is hostile, so removing the
    // hostile ones leaves the trader.
    target_list_push(list_priority_targets, raider);
    priority_add_all_mode = 2;
    pick(open(menu_priority_all), 1);
    EXPECT_EQ(priority_entries(), std::vector<dynamic*>{trader});
    priority_add_all_mode = 1;
    pick(open(menu_priority_all), 2);
    // The trader was already listed and appears once; a second entry would make this three long.
    EXPECT_EQ(priority_entries(), (std::vector<dynamic*>{flagship, trader}));
}

// The list has 20 places and 22 objects match. Each new entry goes in at the front and pushes the
// oldest out at the back, so all[0] and all[1] are lost, all[21] is first and all[2] last.
TEST_F(SystemMenus, AFullPriorityListKeepsTheNewestOfABulkAdd) {
    std::vector<dynamic*> all;
    for (int i = 0; i < 22; ++i) all.push_back(object(sm_class_plain, 2, 0));
    priority_add_all_mode = 1;
    pick(open(menu_priority_all), 4);
    pick(popup_menu_chain->child, 3);  // race 2
    const std::vector<dynamic*> kept = priority_entries();
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front(), all.back());
    EXPECT_EQ(kept.back(), all[2]);
}

TEST_F(SystemMenus, TheServerWithoutGraphicsOffersRaceCasteAndClassOnly) {
    multiplayer_program = true;
    // Out of the game the three hostility rows are gone and the rest move up: Class is row 3 here,
    // not row 6.
    in_game = 0;
    priority_add_all_mode = 2;
    popup_menu* m = open(menu_priority_all);
    EXPECT_EQ(title(m), "REMOVE ALL");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"RACE", "CASTE", "CLASS"}));
    pick(m, 3);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(rows(m->child).size(), 5u);  // no marines without the debug log
}

TEST_F(SystemMenus, PriorityControlRowsFollowTheListsRoomAndClearEmptiesIt) {
    popup_menu* m = open(menu_priority_control);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"REMOVE ONE", "REMOVE ALL", "ADD ONE", "ADD ALL", "CLEAR", "VIEW"}));
    // Twenty entries use up the list's room, which swaps the two add rows for their "Full"
    // wording.
    for (int i = 0; i < 20; ++i) target_list_push(list_priority_targets, object(sm_class_plain, 0, 0));
    m = open(menu_priority_control);
    EXPECT_EQ(rows(m)[2], "FULL ONE");
    // The row keeps its place and its action when the list is full: it still opens the bulk menu
    // in add mode.
    pick(m, 4);
    EXPECT_EQ(priority_add_all_mode, 1);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(m->child->handler, &menu_priority_all);
    pick(open(menu_priority_control), 5);
    EXPECT_TRUE(priority_entries().empty());
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(SystemMenus, TheMainGunsLevelAndToggleOnCarrierAndVehicle) {
    popup_menu* m = open(menu_iod_set);
    ASSERT_EQ(rows(m).size(), 12u);
    EXPECT_TRUE(m->rows[size_t(m->count - 1)].toggle);
    // Level n sits on row n + 1, so row 8 sets level 7.
    pick(m, 8);
    EXPECT_EQ(gun_power_level(carrier()), 7);
    // A non-zero flight mode is set first so that the return to 0 on switching the gun on can be
    // seen.
    carrier().flight_mode = 1;
    pick(open(menu_iod_set), 12);
    EXPECT_EQ(main_gun_toggle(carrier()), 1);
    EXPECT_EQ(int(carrier().flight_mode), 0);  // out of VTOL
    m = open(menu_iod_set);
    EXPECT_TRUE(m->rows[size_t(m->count - 1)].check_mark);
    // The same row switches the gun off again, going by the state the check mark showed.
    pick(m, 12);
    EXPECT_EQ(main_gun_toggle(carrier()), 0);

    // A ground vehicle flips both gun modes; its menu has no toggle row.
    craft_record& vehicle = *craft_record_at(33);
    // The menu takes its craft from the player hook, so this alone turns the next open into the
    // vehicle's menu.
    system_menus_player = &vehicle;
    m = open(menu_iod_set);
    EXPECT_FALSE(m->rows[size_t(m->count - 1)].toggle);
    pick(m, 12);
    EXPECT_EQ(vehicle_gun_mode_a, 1);
    EXPECT_EQ(vehicle_gun_mode_b, 1);
    // The vehicle's row 12 works on the two global modes and leaves the craft's own toggle alone.
    EXPECT_EQ(main_gun_toggle(vehicle), 0);
}

TEST_F(SystemMenus, TheTurretArraysSpeakOnlyWhenLeavingZero) {
    // The cases run in order on one craft and each starts from the level the last one left. The
    // field said is the running total of radio posts, not the posts of that case.
    struct pta_case {
        int row;
        int level, enabled, said;
    };
    // 0 -> 3 speaks, 3 -> 5 does not, 0 disarms, and off counts as 0.
    const pta_case cases[] = {{4, 3, 1, 1}, {6, 5, 1, 1}, {1, 0, 0, 1}, {2, 1, 1, 2}};
    for (const pta_case& c : cases) {
        SCOPED_TRACE(c.row);
        pick(open(menu_pta_set), c.row);
        EXPECT_EQ(pta_power_level(carrier()), c.level);
        EXPECT_EQ(pta_enabled(carrier()), c.enabled);
        // The total goes 1, 1, 1, 2: only the first case and the last, which climbs from 0 to 1,
        // add a post.
        EXPECT_EQ(int(radio_posts.size()), c.said);
    }
    EXPECT_EQ(radio_posts.back().text, "Turrets on automatic");
}

TEST_F(SystemMenus, ShieldAndCloakTextsFollowTheCraftsState) {
    EXPECT_EQ(title(open(menu_shield_set)), "SHIELDS");
    EXPECT_EQ(title(open(menu_cloak_set)), "CLOAK");
    EXPECT_EQ(menu_cloak_locked, 0);
    // In a jump the cloak menu only says so and changes nothing.
    dynamic* gate = object(sm_class_plain, 0, 0);
    // Any object will do as the transit head; a set handle is what marks the craft as being in a
    // jump.
    carrier().transit = head_handle(gate);
    carrier().cloak_state = 0;
    popup_menu* m = open(menu_cloak_set);
    EXPECT_EQ(title(m), "LOCKED");
    EXPECT_EQ(menu_cloak_locked, 1);
    // Row 1 is On in the ordinary cloak menu, so a cloak state still at 0 shows that here it was
    // only the OK row.
    pick(m, 1);
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(int(carrier().cloak_state), 0);
    // Let go before TearDown deletes the gate the handle refers to.
    carrier().transit = {};
}

TEST_F(SystemMenus, ReactorAndEnginesStartAndStop) {
    struct switch_case {
        popup_menu_handler handler;
        // A pointer to member lets one loop check both switches, each through its own handler.
        uint8_t craft_record::*on;
    };
    for (const switch_case& c : {switch_case{menu_reactor_set, &craft_record::reactor_on},
                                 {menu_engine_set, &craft_record::engines_on}}) {
        // Row 2 is Stop, so the switch has to be on beforehand for the change to show.
        carrier().*c.on = 1;
        pick(open(c.handler), 2);
        EXPECT_EQ(int(carrier().*c.on), 0);
        EXPECT_EQ(popup_menu_chain, nullptr);
    }
}

TEST_F(SystemMenus, FleetOrdersListRefusalsOrTheRegionAndRecentlyOrderedRows) {
    // The player's record as the file holds it, all zero.
    auto gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
    std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
    // The switch is a global that TearDown does not restore, so the test keeps its value and puts
    // it back at the end.
    const uint8_t saved_switch = fleet_command_switch;
    fleet_command_switch = 1;  // every check passes
    popup_menu* m = open(menu_fleet_orders);
    EXPECT_EQ(rows(m), std::vector<std::string>{"OBJECTS"});
    // The second row appears only once the recently ordered list has an entry; this one entry is
    // also the single row of the child menu.
    target_list_push(list_recently_ordered, &carrier());
    m = open(menu_fleet_orders);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"OBJECTS", "RECENT"}));
    pick(m, 2);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(m->child->handler, &menu_recently_ordered);
    EXPECT_EQ(rows(m->child).size(), 1u);

    // Refused (a fighter's pilot with a career has no fleet command): the
    // reason heads the menu and its OK row only closes.
    fleet_command_switch = 0;
    gamer->career = 1;
    // Record 1 is the fighter. With the switch off and a career set, this gives exactly one
    // refusal.
    system_menus_player = craft_record_at(1);
    m = open(menu_fleet_orders);
    EXPECT_EQ(fleet_cc_refusal_count, 1);
    EXPECT_EQ(rows(m), std::vector<std::string>{"OK"});
    pick(m, 1);
    EXPECT_EQ(popup_menu_chain, nullptr);
    fleet_cc_state = 0;
    fleet_command_switch = saved_switch;
    // The record's bytes belong to this test and are freed when it returns, so the global must not
    // keep pointing at them.
    gamer = nullptr;
}

// A target slot names the store it serves, and 255 means none. Slot 0 holds the current weapon; a
// later slot holding the same store is what brings up the cancel row.
TEST_F(SystemMenus, AStoreWithAFireControlTargetOffersCancelWhichFreesIt) {
    std::span<target_slot> slots = carrier().targets();
    ASSERT_GE(slots.size(), 9u);
    // Tells the menu which store it was opened for; the select row then copies this 4 into slot 0.
    menu_store_slot = 4;
    popup_menu* m = open(menu_weapon_select);
    EXPECT_EQ(title(m), "STORE UNKNOWN");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"SELECT", "DESIGNATE"}));
    pick(m, 1);
    EXPECT_EQ(int(slots[0].store_slot), 4);  // the current weapon

    slots[3].store_slot = 4;
    m = open(menu_weapon_select);
    EXPECT_EQ(rows(m).front(), "CANCEL");
    pick(m, 1);
    EXPECT_EQ(int(slots[3].store_slot), 255);
    // Slots 0 and 3 both named store 4, and cancelling freed only slot 3: the current weapon is
    // kept.
    EXPECT_EQ(int(slots[0].store_slot), 4);

    // Designate: no current weapon, and the hostile pick completes code 31.
    pick(open(menu_weapon_select), 2);
    // With slot 3 free again, row 2 is Designate as in the first menu, and picking it also clears
    // the current weapon set earlier.
    EXPECT_EQ(int(slots[0].store_slot), 255);
    EXPECT_EQ(menu_order_code, 31);
    EXPECT_EQ(menu_target_category, 13);
}

// The zoom exponent is 29 less the row: row 3 gives 26, row 4 gives 25 and the last, row 19, gives
// 10.
TEST_F(SystemMenus, TheRegionMapsZoomFactorsAndTheRouteRows) {
    struct zoom_case {
        int row, exponent;
    };
    for (const zoom_case& c : {zoom_case{3, 26}, {4, 25}, {19, 10}}) {
        pick(open(menu_nid_map), c.row);
        EXPECT_EQ(map_zoom_exp(carrier()), c.exponent) << c.row;
        EXPECT_EQ(popup_menu_chain, nullptr);
    }
    popup_menu* m = open(menu_nid_map);
    EXPECT_EQ(rows(m).size(), 19u);  // no route: no clear row
    // Picking the label does nothing and leaves the menu open, unlike the factor rows below it,
    // which close it.
    EXPECT_EQ(pick(m, 2), m);        // the zoom factor's label

    // With a route both pages offer to clear it: the route is let go, and
    // the navigation target with its page.
    auto routed = [&] {
        // The route starts with one reference, held by the global. Clearing through the menu gives
        // it up, so the test does not delete the route itself.
        route_hud_current = new region_route{};
        route_hud_current->references = 1;
        // 0 is a real navigation target and -1 is none, so the clear has something to change.
        carrier().index_word = 0;
        nav_page(carrier()) = 2;
    };
    routed();
    m = open(menu_nid_map);
    // The clear row is added at the end, as row 20, so the zoom rows keep their numbers.
    ASSERT_EQ(rows(m).size(), 20u);
    pick(m, 20);
    EXPECT_EQ(route_hud_current, nullptr);
    EXPECT_EQ(int(carrier().index_word), -1);
    EXPECT_EQ(nav_page(carrier()), 0);
    // The first clear let the route go, so the second page needs a new one.
    routed();
    m = open(menu_nid_wts);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"SET NAVIGATION ROUTE", "CLEAR NAVIGATION ROUTE"}));
    pick(m, 2);
    EXPECT_EQ(route_hud_current, nullptr);
    EXPECT_EQ(int(carrier().index_word), -1);

    // Setting a route: the map view, and navigation says it is on line.
    view_mode = 0;
    pick(open(menu_nid_wts), 1);
    EXPECT_EQ(view_mode, view_mode_tactical_map);
    ASSERT_FALSE(radio_posts.empty());
    EXPECT_EQ(popup_menu_chain, nullptr);
}

}  // namespace
