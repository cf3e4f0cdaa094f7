// The carrier's command menus on fixture craft: fighter orders by sections,
// wing and debug log, each direct order on each craft; the missile load-out;
// the slot menus by slot state, availability, region and zoom-back; the
// selection menus; the command-craft menu and its orders; the jump chain
// with its quadrant filter and names; the object menu's dispatch and its
// collect rows.
#include <gtest/gtest.h>

#include <cstdio>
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

// The craft the player_craft hook returns. The hook's lambda captures nothing, so this lives
// outside the fixture; SetUp points it at the carrier.
dynamic* menus_player = nullptr;

// Joins the labels into one trace text that names the failing case, so {"LAUNCH", "GAG"} reads
// "LAUNCH|GAG|".
std::string rows_text(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r + "|";
    return out;
}

// Classes of the fixture's loose objects.
enum { cm_class_pod, cm_class_trooper, cm_class_cruiser, cm_class_probe, cm_class_count };

// Runs the menus against a light fixture: craft records and regions come from the real builders,
// while the game state is zeroed memory with a few fields filled in. Rows are built when a menu
// opens, from globals such as menu_order_sections, menu_craft_slot and craft_availability, so a
// test sets those first, then opens the menu, compares its rows and chooses one. Closing the menus
// between cases keeps one case from affecting the next.
class CommandMenus : public ::testing::Test {
protected:
    void SetUp() override {
        saved_gfx = gfx;
        gfx = &rec;
        // Region 0 holds the fleet; quadrant "Ourea" has systems "Our" (named
        // inside the quadrant's name) and "Tarn" with two locales; "Eluria"
        // is one of the multiplayer map's quadrants; a surface and a region
        // without names are never offered.
        std::vector<connect_region_desc> list(7);
        // The first name is the locale, the second the system and the fifth the quadrant, which
        // are the three levels the jump chain walks from last to first.
        list[0].names = {"Home", "Tarn", "", "", "Ourea"};
        list[1].names = {"Farz", "Tarn", "", "", "Ourea"};
        list[2].names = {"Edge", "Our", "", "", "Ourea"};
        list[3].names = {"Lost", "Hold", "", "", "Eluria"};
        list[4].names = {"Below", "Tarn", "", "", "Ourea"};
        // A surface kind other than 0 marks a surface. Without it Below would be a third locale
        // under Tarn.
        list[4].surface_kind = 7;
        list[5].names = {"Blank", "", "", "", ""};
        list[6].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        // No constructor runs on this memory, so each field starts as zero bytes and the tests
        // fill in just what the menus read. It is released as plain bytes, with no destructor
        // either.
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        // The lengths of these lists decide how many craft the menus offer: three fighters, two
        // shuttles and one vehicle. The entries all point back to the one asset.
        asset.fc_classes.assign(3, &asset);
        asset.sc_classes.assign(2, &asset);
        asset.oc_classes.assign(1, &asset);
        // The game state reaches the asset through this handle, which TearDown erases while gamer
        // can still supply it.
        gamer->asset_cache = asset_class_handles.insert(&asset);
        // Zeroed memory would read as profile 0, which is a real load-out, so the fighters need
        // the unassigned value set explicitly.
        for (auto& f : gamer->fc) f.mission = mission_unassigned;

        objdef_table.assign(cm_class_count, objdef{});
        class_table.clear();
        // Sized once, before the tests make objects: each loose object holds a handle to its entry
        // here.
        class_table.resize(cm_class_count);
        static const char* names[cm_class_count] = {"POD", "TROOPER", "CRUISER", "PROBE"};
        static const int16_t types[cm_class_count] = {4, 5, 23, 12};
        for (int i = 0; i < cm_class_count; ++i) {
            objdef_table[size_t(i)].class_type = types[i];
            const size_t n = std::strlen(names[i]) + 1;
            class_table[size_t(i)].name = std::make_unique<char[]>(n);
            std::memcpy(class_table[size_t(i)].name.get(), names[i], n);
        }
        objdef_count = cm_class_count;

        program_mode_reset();
        multiplayer_program = false;
        dedicated_server = 0;
        in_game = 1;
        view_mode = 0;
        fleet_cc_state = 0;
        std::fill(std::begin(craft_availability), std::end(craft_availability), 0);
        // The carrier is in space in region 0 before a menu opens, because the slot menus offer
        // TARGET only for craft in its region.
        out(carrier());
        menus_player = &carrier();
        dynamics_import.player_craft = [] { return menus_player; };
        hotspot_dispatch_reset();
        popup_menus_reset();
        command_lists_clear();
        restart_recording();
        saved_log = program_log;
        // The debug rows depend on this log: while it is null no HYPERJUMP row is built, and
        // open_log turns the row on for a test that wants it.
        program_log = nullptr;
        tacops_selected = nullptr;
        tacops_region = nullptr;
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
        msgtree_read_buffer(
            "MENU_GEN_ORDERS ORDERS\nMENU_GEN_LAUNCH LAUNCH\nMENU_GEN_RESUME_WAY RESUME\nMENU_GEN_FLYTO FLY\n"
            "MENU_GEN_JUMP_AT JUMP\nMENU_GEN_ESCORT ESCORT\nMENU_GEN_DEFEND DEFEND\nMENU_GEN_ATTACK ATTACK\n"
            "MENU_GEN_SAD SAD\nMENU_GEN_CAP CAP\nMENU_GEN_SEAD SEAD\nMENU_GEN_PATROL PATROL\n"
            "MENU_GEN_MINESWEEP SWEEP\nMENU_GEN_HALT HALT\nMENU_GEN_RTB RTB\nMENU_GEN_ZOOM_BACK ZOOM\n"
            "MENU_GEN_TARGET TARGET\nMENU_GEN_GAG GAG\nMENU_GEN_UNGAG UNGAG\nMENU_GEN_CREW CREW\n"
            "MENU_GEN_DRIVE_TO DRIVE\nMENU_GEN_CARGOSWEEP CARGOSWEEP\nMENU_GEN_ORDERS_FOR ORDERS FOR\n"
            "MENU_GEN_COLLECT COLLECT\nMENU_GEN_FIGHTERS FIGHTERS\nMENU_GEN_SHUTTLES SHUTTLES\n"
            "MENU_GEN_OBSERVE OBSERVE\nMENU_PRIORITY_ADD ADD PRIORITY\nMENU_PRIORITY_REMOVE2 REMOVE PRIORITY\n"
            "MENU_PRIORITY_REPLACE2 REPLACE PRIORITY\nMENU_HSD_QUADRANT QUADRANT\nMENU_HSD_SYSTEM SYSTEM\n"
            "MENU_HSD_LOCALE LOCALE\nMENU_FC_INTERCEPT I1\nMENU_FC_INTERCEPT2 I2\nMENU_FC_SAD S1\n"
            "MENU_FC_SAD2 S2\nMENU_FC_ESCORT E1\nMENU_FC_ESCORT2 E2\nMENU_FC_PATROL P1\nMENU_FC_STRIKE ST\n"
            "MENU_FC_CAP C1\nMENU_FC_SEAD D1\n");
    }
    void TearDown() override {
        // The menus, the command lists and the recording are cleared before the people and objects
        // are deleted, so that nothing is left pointing at them.
        popup_menus_reset();
        hotspot_dispatch_reset();
        command_lists_clear();
        standin_reset();
        msgtree_free();
        program_log = saved_log;
        program_mode_reset();
        dynamics_import.player_craft = nullptr;
        tacops_state_reset();
        for (PERSON_CLASS* p : people) delete p;
        for (dynamic* d : loose) delete d;
        objdef_table.clear();
        class_table.clear();
        objdef_count = 0;
        // Needs gamer for the handle, so it must come before the pointer is cleared.
        asset_class_handles.erase(gamer->asset_cache);
        gamer = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        gfx = saved_gfx;
    }

    // Record 0 is the carrier, fighters start at 1 and shuttles at 17; the tests use record 33 as
    // the first vehicle. Menu slots count from 0 within each kind, so fighter(1) is slot 1 in its
    // menu but record 2.
    static craft_record& carrier() { return *craft_record_at(0); }
    static craft_record& fighter(int f) { return *craft_record_at(1 + f); }
    static craft_record& shuttle(int s) { return *craft_record_at(17 + s); }
    // The fighter out in region 0 or waiting in its bay (available).
    static craft_record& out(craft_record& c) {
        // The flag is added to those already set. The function returns the record, so a call can
        // stand directly inside an order list.
        c.flags |= object_is_dynamic;  // placed in the world
        c.slot_state = slot_in_space;
        c.region = region_handle(0);
        return c;
    }
    // Sets the bay state and the availability entry but leaves the region as it was, so a test
    // that depends on the region sets it separately.
    static craft_record& aboard(craft_record& c) {
        c.slot_state = slot_aboard;
        craft_availability[c.owner_slot] = 1;
        return c;
    }
    static bool recorded(const char* what) { return standin_count(what) > 0; }
    // Drops the calls counted so far, so that recorded() speaks only of what follows.
    static void restart_recording() {
        standin_reset();
        standin_recording = true;
    }
    // Only whether the log is set matters to the rows, so stderr will do; TearDown puts the saved
    // stream back and closes nothing.
    void open_log() { program_log = stderr; }
    // Makes an object tied by default to no craft slot and no person. It carries region 0's handle
    // but is not linked into that region's object list, so TearDown can delete it directly.
    dynamic* object(int class_index, int owner_slot = -1, int person_id = -1) {
        auto* d = new dynamic;
        d->flags = object_is_dynamic;
        d->owner_slot = int16_t(owner_slot);
        d->person_id = int16_t(person_id);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->class_entry = class_tree_handle(&class_table[size_t(class_index)]);
        d->region = region_handle(0);
        loose.push_back(d);
        return d;
    }
    // Seats a new person in a fighter's crew. Duty and location are both counted up from the first
    // fighter's values by f, while index is just the place in the pilots list, so one fighter's
    // pilot and copilot need different indices.
    PERSON_CLASS* pilot_of(int f, int index, bool copilot, bool gagged) {
        auto* p = new PERSON_CLASS;
        people.push_back(p);
        p->duty = int16_t((copilot ? duty_code::copilot_first : duty_code::pilot_first) + f);
        p->location_id = int16_t(59 + f);
        p->gagged = gagged ? 1 : 0;
        gamer->pilots[index] = p->handle();
        return p;
    }

    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    FILE* saved_log = program_log;
    std::unique_ptr<uint8_t[]> gamer_bytes;
    AssetClass asset;
    std::vector<PERSON_CLASS*> people;
    std::vector<dynamic*> loose;
};

// ---- fighter orders ----

TEST_F(CommandMenus, FighterOrderRowsFollowSectionsWingAndDebugLog) {
    // The sections value combines like bits: 1 gives FLY and JUMP, 2 gives FLY with ESCORT, DEFEND
    // and ATTACK, and 7 gives these and the rest. LAUNCH is there even at 0. A wing gets no
    // HYPERJUMP row although the log is open.
    struct row_case {
        int sections;
        bool wing, log, systems;
        const char* title;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> all = {"LAUNCH", "RESUME", "FLY",    "JUMP",  "ESCORT", "DEFEND", "ATTACK", "SAD",
                                          "CAP",    "SEAD",   "PATROL", "SWEEP", "HALT",   "RTB"};
    std::vector<std::string> all_log = all;
    all_log.push_back("HYPERJUMP");
    const row_case cases[] = {
        {0, false, false, false, "FC-2 (", {"LAUNCH"}},
        {1, false, false, false, "FC-2 (", {"LAUNCH", "FLY", "JUMP"}},
        {2, false, false, true, "FC-2 (", {"LAUNCH", "FLY", "ESCORT", "DEFEND", "ATTACK", "SYSTEMS"}},
        {7, false, false, false, "FC-2 (", all},
        {7, false, true, false, "FC-2 (", all_log},
        {7, true, true, false, "FIGHTER WING ORDERS", all},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.sections);
        if (c.log) open_log();
        else program_log = nullptr;
        menu_order_sections = c.sections;
        menu_show_systems = c.systems;
        if (c.wing) order({&out(fighter(1)), &out(fighter(0))});
        else order({&out(fighter(1))});
        popup_menu* m = open(menu_fighter_orders);
        // Finding the text at position 0 is a test for how the title starts, so what follows the
        // bracket may vary.
        EXPECT_EQ(title(m).rfind(c.title, 0), 0u) << title(m);
        EXPECT_EQ(rows(m), c.rows);
        popup_menus_reset();
    }
}

// A bay fighter is launched before it takes an order (command_launch_test
// covers the launch itself); here the launch is refused, as the fixture's
// gamer has no ready fighter, and the craft in the bay takes no order.
TEST_F(CommandMenus, EachDirectOrderReachesEveryCraftThatMayTakeOrders) {
    // Each row is tried on three craft at once: one in space, one in its bay and one lost. Only
    // the first may end up with the order, and the two others must not stop it from getting there.
    struct order_case {
        const char* row;
        int8_t order;
    };
    const order_case cases[] = {{"SAD", 4}, {"SEAD", 5}, {"CAP", 6}, {"PATROL", 7}, {"SWEEP", 9}, {"HALT", 12}};
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.row);
        craft_record& a = out(fighter(0));
        craft_record& b = aboard(fighter(1));
        b.region = region_handle(0);
        craft_record& lost = fighter(2);
        lost.slot_state = slot_lost;
        // Cleared for each case, so an order left from the case before cannot pass for a new one.
        a.order = b.order = lost.order = 0;
        order({&a, &b, &lost});
        menu_order_sections = 7;
        choose(open(menu_fighter_orders), c.row);
        EXPECT_EQ(a.order, c.order);
        EXPECT_EQ(b.order, 0);
        EXPECT_EQ(int(b.slot_state), slot_aboard);
        EXPECT_EQ(lost.order, 0);
        EXPECT_EQ(popup_menu_chain, nullptr);  // a direct order closes the menus
    }
}

TEST_F(CommandMenus, TargetedOrdersRecordTheCodeAndListTheFightersRegion) {
    struct target_case {
        const char* row;
        int code;
        popup_menu_handler child;
    };
    // The codes belong to the menu and are not the craft's order numbers. These rows need a
    // target, so they keep the menu open, store the code and the fighter's region, and open a
    // list; JUMP opens the list by object class, the others the targets in the region.
    for (const target_case& c : {target_case{"FLY", 1, menu_targets_in_region},
                                 {"JUMP", 2, menu_object_class_targets},
                                 {"ESCORT", 4, menu_targets_in_region},
                                 {"DEFEND", 5, menu_targets_in_region},
                                 {"ATTACK", 3, menu_targets_in_region}}) {
        SCOPED_TRACE(c.row);
        restart_recording();
        order({&out(fighter(0))});
        menu_order_sections = 7;
        popup_menu* m = open(menu_fighter_orders);
        EXPECT_EQ(choose(m, c.row), m);
        EXPECT_EQ(menu_order_code, c.code);
        EXPECT_EQ(menu_region, &regions[0]);
        EXPECT_TRUE(menu_driver::opened(m, c.child));
        popup_menus_reset();
    }
    // Without a region to list no target menu opens and the menu stays.
    fighter(0).region = {};
    // The loop above left region 0 here. Both this and the fighter's own region must be empty, or
    // there would still be a region to list.
    menu_region = nullptr;
    restart_recording();
    order({&fighter(0)});
    popup_menu* m = open(menu_fighter_orders);
    EXPECT_EQ(choose(m, "FLY"), m);
    EXPECT_FALSE(recorded("menu_targets_in_region"));
}

TEST_F(CommandMenus, TheLoadoutGivesEachFighterNotOutItsProfile) {
    menu_order_sections = 7;
    order({&aboard(fighter(0)), &out(fighter(1)), &aboard(fighter(2))});
    popup_menu* m = open(menu_fighter_orders);
    // With several craft in the order list LAUNCH does not launch at once but opens the load-out
    // as a child menu, which then applies to the whole list.
    choose(m, "LAUNCH");
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(title(m->child), "MISSILE LOADOUT");
    EXPECT_EQ(rows(m->child), (std::vector<std::string>{"I1", "I2", "S1", "S2", "E1", "E2", "P1", "ST", "C1", "D1"}));
    choose(m->child, "S1");  // row 3: profile 3
    EXPECT_EQ(gamer->fc[0].mission, 3);
    // The fighter already in space is passed over and keeps its unassigned value, while those
    // before and after it in the list get the profile.
    EXPECT_EQ(gamer->fc[1].mission, mission_unassigned);
    EXPECT_EQ(gamer->fc[2].mission, 3);
    EXPECT_EQ(popup_menu_chain, nullptr);
    // Rows count from 1 and do not follow the profile numbers: row 2 is profile 7 and row 8 is
    // profile 0. Since 0 is a valid profile, a row outside 1 to 10 answers -1.
    const int expected[] = {1, 7, 3, 8, 5, 9, 2, 0, 6, 4};
    for (int row = 1; row <= 10; ++row) EXPECT_EQ(fc_loadout_profile(row), expected[row - 1]);
    EXPECT_EQ(fc_loadout_profile(0), -1);
    EXPECT_EQ(fc_loadout_profile(11), -1);
}

// ---- slot menus ----

TEST_F(CommandMenus, FighterSlotRowsFollowStateAvailabilityRegionAndZoomBack) {
    // LAUNCH needs a fighter that is both aboard and available. ORDERS needs it in space, and
    // TARGET also needs it in the carrier's region. The lost fighter is available and in that
    // region, yet gets none of the three; its ZOOM and ADD PRIORITY rows come from the zoom-back
    // flag.
    struct slot_case {
        uint8_t state;
        bool available, here, zoom;
        std::vector<std::string> rows;
    };
    const slot_case cases[] = {
        {slot_aboard, true, true, false, {"LAUNCH", "GAG"}},
        {slot_aboard, false, true, false, {"GAG"}},
        {slot_in_space, true, true, false, {"ORDERS", "TARGET", "GAG"}},
        {slot_in_space, true, false, false, {"ORDERS", "GAG"}},
        {slot_lost, true, true, true, {"ZOOM", "ADD PRIORITY", "GAG"}},
    };
    for (const slot_case& c : cases) {
        SCOPED_TRACE(rows_text(c.rows));
        craft_record& f = fighter(1);
        f.slot_state = c.state;
        f.region = region_handle(c.here ? 0 : 1);
        // Entry 2 belongs to fighter(1), because the carrier takes entry 0.
        craft_availability[2] = c.available ? 1 : 0;
        menu_zoom_back = c.zoom;
        menu_craft_slot = 1;
        popup_menu* m = open(menu_fc_slot);
        EXPECT_EQ(title(m), "FC-2 ()");
        EXPECT_EQ(rows(m), c.rows);
        // Opening the slot menu already makes its fighter the first craft to be ordered, before a
        // row is chosen.
        EXPECT_EQ(menu_order_craft[0], &f);
        popup_menus_reset();
    }
}

TEST_F(CommandMenus, FighterSlotActsOnItsFighter) {
    menu_craft_slot = 0;
    craft_record& f = out(fighter(0));
    popup_menu* m = open(menu_fc_slot);
    choose(m, "TARGET");
    // TARGET changes the carrier, not the fighter: the carrier's target is set and its display is
    // switched on at page 1.
    EXPECT_EQ(head_resolve(carrier().craft_target), &f);
    EXPECT_EQ(vdd_page(carrier()), 1);
    EXPECT_EQ(vdd_display_on(carrier()), 1);

    m = open(menu_fc_slot);
    choose(m, "ORDERS");
    ASSERT_NE(m->child, nullptr);
    // The ORDERS row sets all sections itself, so the full list of 14 rows opens without the test
    // asking for it.
    EXPECT_EQ(menu_order_sections, 7);
    EXPECT_EQ(rows(m->child).size(), 14u);

    // The pilot ungagged, the copilot gagged: Ungag frees both.
    PERSON_CLASS* pilot = pilot_of(0, 0, false, false);
    // One gagged member is enough for the row to read UNGAG. Choosing it frees both, and the next
    // menu offers GAG, which silences both, so the two end up the same whatever they were before.
    PERSON_CLASS* copilot = pilot_of(0, 1, true, true);
    m = open(menu_fc_slot);
    choose(m, "UNGAG");
    EXPECT_EQ(pilot->gagged, 0);
    EXPECT_EQ(copilot->gagged, 0);
    choose(open(menu_fc_slot), "GAG");
    EXPECT_EQ(pilot->gagged, 1);
    EXPECT_EQ(copilot->gagged, 1);

    // The priority row adds, then removes.
    menu_zoom_back = 1;
    // The label is chosen on each opening by whether the fighter is on the list, so the same row
    // adds the first time and removes the second.
    choose(open(menu_fc_slot), "ADD PRIORITY");
    EXPECT_TRUE(priority_list_contains(&f));
    choose(open(menu_fc_slot), "REMOVE PRIORITY");
    EXPECT_FALSE(priority_list_contains(&f));
    // Zoom back walks the map's views back to a wider one.
    tacops_zoom = 100.0f;
    // Stacks the view at 100 and then the one at 50 while the map goes on to 10. Zooming back
    // takes the newest, 50, and leaves one view on the stack.
    tacops_push_view();
    tacops_zoom = 50.0f;
    tacops_push_view();
    tacops_zoom = 10.0f;
    choose(open(menu_fc_slot), "ZOOM");
    EXPECT_EQ(tacops_zoom, 50.0f);
    EXPECT_EQ(tacops_view_depth(), 1);
}

TEST_F(CommandMenus, ShuttleAndVehicleSlotRowsFollowTheirState) {
    struct sc_case {
        uint8_t state;
        bool available, here;
        std::vector<std::string> rows;
    };
    // The shuttle and the vehicle get the same state and region in each case. CREW is there in
    // every state; LAUNCH and TARGET follow the same conditions as for fighters, and a craft
    // stolen away keeps only CREW.
    for (const sc_case& c : {sc_case{slot_aboard, true, true, {"LAUNCH", "CREW"}},
                             {slot_aboard, false, true, {"CREW"}},
                             {slot_in_space, true, true, {"ORDERS", "TARGET", "CREW"}},
                             {slot_in_space, true, false, {"ORDERS", "CREW"}},
                             {slot_stolen_away, true, true, {"CREW"}}}) {
        SCOPED_TRACE(int(c.state));
        shuttle(0).slot_state = c.state;
        shuttle(0).region = region_handle(c.here ? 0 : 1);
        craft_availability[17] = c.available;
        menu_craft_slot = 0;
        EXPECT_EQ(rows(open(menu_sc_slot)), c.rows);
        EXPECT_EQ(menu_order_craft[0], &shuttle(0));
        craft_record& v = *craft_record_at(33);
        v.slot_state = c.state;
        v.region = shuttle(0).region;
        std::vector<std::string> vehicle_rows = c.rows;
        // A vehicle's menu has no launch row, so its expected rows are the shuttle's without
        // LAUNCH.
        std::erase(vehicle_rows, "LAUNCH");
        EXPECT_EQ(rows(open(menu_oc_slot)), vehicle_rows);
        EXPECT_EQ(hotspot_cockpit_kind, 3);
        popup_menus_reset();
    }
    shuttle(0).slot_state = slot_aboard;
    craft_availability[17] = 1;
    choose(open(menu_sc_slot), "LAUNCH");
    EXPECT_EQ(popup_menu_chain, nullptr);

    // The vehicle's orders: systems only when asked, each direct order given.
    craft_record& v = out(*craft_record_at(33));
    // Switched off first so that the row count is that of the plain orders menu, then on to reach
    // the SYSTEMS row.
    menu_show_systems = 0;
    popup_menu* m = open(menu_vehicle_orders);
    EXPECT_EQ(title(m), "OC-1 () ORDERS");
    EXPECT_EQ(rows(m).size(), 10u);
    choose(m, "HALT");
    EXPECT_EQ(v.order, 12);
    menu_show_systems = 1;
    m = open(menu_vehicle_orders);
    choose(m, "SYSTEMS");
    EXPECT_TRUE(menu_driver::opened(m, menu_systems));
    choose(open(menu_vehicle_orders), "CARGOSWEEP");
    // CARGOSWEEP gives a vehicle order 9, the same number that SWEEP gives a fighter.
    EXPECT_EQ(v.order, 9);
}

// ---- selection and command-craft menus ----

TEST_F(CommandMenus, SelectionTogglesAllNoneAndOrdersTheCheckedCraft) {
    out(fighter(1));
    popup_menu* m = open(menu_select_fighters);
    EXPECT_EQ(title(m), "SELECT FIGHTERS");
    EXPECT_EQ(rows(m), (std::vector<std::string>{"FC-1 () ", "FC-2 () ", "FC-3 () ", "ALL", "NONE", "ORDERS"}));
    // Reads the marks of the toggle rows only, so ALL, NONE and ORDERS are left out and position i
    // stands for craft i.
    const auto checks = [&] {
        std::vector<bool> out;
        for (int i = 0; i < m->count; ++i)
            if (m->rows[size_t(i)].toggle) out.push_back(m->rows[size_t(i)].check_mark);
        return out;
    };
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));  // the craft out start checked
    choose(m, "ALL");
    EXPECT_EQ(checks(), (std::vector<bool>{true, true, true}));
    choose(m, "NONE");
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
    // The third craft is checked before the first, yet the order list below has the first in
    // front: it is filled in row order, not in the order of the choices.
    choose(m, "FC-3 () ");
    choose(m, "FC-1 () ");
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, true}));
    menu_order_sections = 7;
    choose(m, "ORDERS");
    ASSERT_EQ(menu_order_craft_count, 2);
    EXPECT_EQ(menu_order_craft[0], &fighter(0));
    EXPECT_EQ(menu_order_craft[1], &fighter(2));
    ASSERT_NE(m->child, nullptr);
    // Two checked craft give the wing's title instead of one fighter's name.
    EXPECT_EQ(title(m->child), "FIGHTER WING ORDERS");
    EXPECT_EQ(menu_order_sections, 7);

    // Shuttles the same way; nothing checked closes the menus.
    m = open(menu_select_shuttles);
    // No shuttle is in space, so none starts checked and ORDERS has no craft to pass on.
    EXPECT_EQ(rows(m), (std::vector<std::string>{"SC-1 () ", "SC-2 () ", "ALL", "NONE", "ORDERS"}));
    choose(m, "ORDERS");
    EXPECT_EQ(popup_menu_chain, nullptr);
}

TEST_F(CommandMenus, CommandCraftRowsFollowFleetCheckAssetAndTarget) {
    dynamic* raider = object(cm_class_cruiser);
    struct cc_case {
        int fleet;
        bool fighters, shuttles;
        dynamic* target;
        std::vector<std::string> rows;
    };
    // An asset without fighter or shuttle classes loses that row, the fleet state adds FLEET C&C,
    // and a target adds CURRENT TARGET unless the target is the carrier itself.
    const cc_case cases[] = {
        {0, true, true, nullptr, {"SHUTTLES", "FIGHTERS", "COMMAND CRAFT ORDERS", "SYSTEMS"}},
        {1, true, false, raider, {"FLEET C&C", "FIGHTERS", "COMMAND CRAFT ORDERS", "CURRENT TARGET", "SYSTEMS"}},
        {0, false, false, &carrier(), {"COMMAND CRAFT ORDERS", "SYSTEMS"}},  // itself is no target
    };
    for (const cc_case& c : cases) {
        SCOPED_TRACE(rows_text(c.rows));
        fleet_cc_state = c.fleet;
        asset.fc_classes.assign(c.fighters ? 3 : 0, &asset);
        asset.sc_classes.assign(c.shuttles ? 2 : 0, &asset);
        carrier().craft_target = c.target ? head_handle(c.target) : platform::handle32{};
        popup_menu* m = open(menu_command_craft);
        EXPECT_EQ(title(m), "COMMAND CRAFT");
        EXPECT_EQ(rows(m), c.rows);
        EXPECT_EQ(menu_order_craft[0], &carrier());
        popup_menus_reset();
    }
    // The target lost between build and choice closes the menus.
    carrier().craft_target = head_handle(raider);
    // The row is built while the target is set, and the target is cleared before the choice. The
    // handler has to read it again at that moment, as a target can go while the menu is open.
    popup_menu* m = open(menu_command_craft);
    carrier().craft_target = {};
    choose(m, "CURRENT TARGET");
    EXPECT_EQ(popup_menu_chain, nullptr);
    // Still set: the object's menu opens for it.
    carrier().craft_target = head_handle(raider);
    m = open(menu_command_craft);
    choose(m, "CURRENT TARGET");
    EXPECT_EQ(tacops_selected, raider);
    EXPECT_NE(m->child, nullptr);
}

TEST_F(CommandMenus, CommandCraftOrdersActOnTheCarrierAndRememberIt) {
    program_log = nullptr;
    popup_menu* m = open(menu_command_craft_orders);
    // Twelve rows is the count without the debug log, so the log is set to null first.
    EXPECT_EQ(rows(m).size(), 12u);
    choose(m, "HALT");
    EXPECT_EQ(carrier().order, 12);
    // An order given through the menu also puts the carrier at the front of the recently ordered
    // list.
    EXPECT_EQ(target_list_at(list_recently_ordered, 0), &carrier());
    m = open(menu_command_craft_orders);
    choose(m, "PATROL");
    EXPECT_EQ(carrier().order, 7);
    m = open(menu_command_craft_orders);
    // TOW needs a target, so it returns the same menu, still open, and hands over to the target
    // list; HALT and PATROL above take effect at once.
    EXPECT_EQ(choose(m, "TOW"), m);
    EXPECT_EQ(menu_order_code, 6);
    EXPECT_TRUE(menu_driver::opened(m, menu_tac_targets));

    open_log();
    m = open(menu_command_craft_orders);
    EXPECT_EQ(rows(m).back(), "HYPERJUMP");
    choose(m, "HYPERJUMP");
    // 12 is the menu's code for a hyperjump here. The same number in the craft's order field means
    // halt, as checked above, so the two must not be mixed.
    EXPECT_EQ(menu_order_code, 12);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(title(m->child), "QUADRANT");
}

// ---- the jump chain ----

TEST_F(CommandMenus, QuadrantsFollowTheProgram) {
    struct program_case {
        bool multiplayer;
        uint8_t graphics;
        std::vector<std::string> rows;
    };
    // Single player leaves out the multiplayer map's quadrant, multiplayer with the game running
    // offers both, and multiplayer without it offers only its own. The names are shown in
    // capitals.
    for (const program_case& c : {program_case{false, 1, {"OUREA"}},
                                  {true, 1, {"OUREA", "ELURIA"}},
                                  {true, 0, {"ELURIA"}}}) {
        SCOPED_TRACE(rows_text(c.rows));
        multiplayer_program = c.multiplayer;
        in_game = c.graphics;
        EXPECT_EQ(rows(open(menu_hsd_quadrant)), c.rows);
        popup_menus_reset();
    }
}

TEST_F(CommandMenus, TheJumpChainOffersEachNameOnceAndJumpsTheCarrier) {
    // Set by hand, because the chain is opened directly and not from an orders row that would set
    // the code.
    menu_order_code = 23;
    order({&carrier()});
    popup_menu* q = open(menu_hsd_quadrant);
    EXPECT_EQ(title(q), "QUADRANT");
    choose(q, "OUREA");
    ASSERT_NE(q->child, nullptr);
    // "Our" sits inside the quadrant's name and is offered all the same;
    // Tarn once for its two regions; the surface's region adds nothing.
    EXPECT_EQ(rows(q->child), (std::vector<std::string>{"TARN", "OUR"}));
    choose(q->child, "TARN");
    // Each level opens as the child of the one before: quadrant, then system, then locale.
    popup_menu* locales = q->child->child;
    ASSERT_NE(locales, nullptr);
    EXPECT_EQ(rows(locales), (std::vector<std::string>{"HOME", "FAR"}));  // the trailing Z is not shown
    regions[1].loaded = 1;  // the jump loads its region first; the fixture's have no scene files
    choose(locales, "FAR");
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(menu_jump_region, &regions[1]);
    // The carrier itself jumped there.
    EXPECT_EQ(region_from_handle(carrier().region), &regions[1]);
    // The finished jump empties the order list, so the fighter's part below starts with its own.
    EXPECT_EQ(menu_order_craft_count, 0);

    // From a fighter's Hyperjump row the craft is sent there instead.
    open_log();
    // HYPERJUMP is offered only with the log open and for a single fighter, which is why the list
    // holds one craft. The chain then hangs one level deeper, under the fighter's orders menu.
    out(fighter(0));
    order({&fighter(0)});
    menu_order_sections = 7;
    popup_menu* m = open(menu_fighter_orders);
    choose(m, "HYPERJUMP");
    choose(m->child, "OUREA");
    choose(m->child->child, "OUR");
    choose(m->child->child->child, "EDGE");
    EXPECT_EQ(menu_jump_region, &regions[2]);
    EXPECT_NE(region_from_handle(fighter(0).region), &regions[2]);  // sent by route, not jumped
}

// ---- the object menu ----

TEST_F(CommandMenus, TheObjectMenuOpensEachObjectsOwnMenu) {
    struct kind_case {
        const char* name;
        dynamic* object;
        std::string title;  // "" for no menu
        const char* standin;
    };
    // Being stolen changes the two kinds differently: a stolen fighter opens no menu at all, while
    // a stolen shuttle is treated like a foreign object with "ORDERS FOR".
    out(fighter(2)).slot_state = slot_stolen_away;
    out(shuttle(1)).slot_state = slot_stolen_away;
    dynamic* cruiser = object(cm_class_cruiser);
    // Following the carrier is what puts this cruiser under the player's orders; the other cruiser
    // has no leader.
    cruiser->leader = head_handle(&carrier());
    // The craft passed through out() are put in space while this table is built, so all of them
    // are out before the first case runs.
    const kind_case cases[] = {
        {"carrier", &carrier(), "COMMAND CRAFT", nullptr},
        {"fighter", &out(fighter(0)), "FC-1 ()", nullptr},
        {"fighter stolen", &fighter(2), "", nullptr},
        {"shuttle", &out(shuttle(0)), "SC-1 ()", nullptr},
        {"shuttle stolen", &shuttle(1), "ORDERS FOR ", nullptr},
        {"vehicle", &out(*craft_record_at(33)), "OC-1 ()", nullptr},
        {"person 0", object(cm_class_trooper, -1, 0), " ORDERS", nullptr},
        {"team member", object(cm_class_trooper, -1, 4), " ORDERS", nullptr},
        {"cruiser under orders", cruiser, "ORDERS FOR ", nullptr},
        {"other cruiser", object(cm_class_cruiser), "ORDERS FOR ", nullptr},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_recording();
        tacops_selected = c.object;
        popup_menu* m = open(menu_object_context);
        if (c.title.empty()) EXPECT_EQ(m, nullptr);
        else EXPECT_NE(title(m).find(c.title), std::string::npos) << title(m);
        if (c.standin) EXPECT_TRUE(recorded(c.standin));
        popup_menus_reset();
    }
    // The cruiser under the player's orders gets the group menu.
    tacops_selected = cruiser;
    // The title alone cannot tell the two cruisers apart, so the handler, the leader and the class
    // type 23 taken from the cruiser's objdef are checked here.
    ASSERT_NE(open(menu_object_context), nullptr);
    EXPECT_EQ(popup_menu_chain->handler, menu_group_orders);
    EXPECT_EQ(menu_group_leader, cruiser);
    EXPECT_EQ(menu_group_class, 23);
    popup_menus_reset();
    // A shuttle back from slot state 5 since the build: the choice opens its
    // slot menu as the current one and acts on nothing.
    tacops_selected = &shuttle(1);
    // The menu is built while the shuttle is still stolen, and its state changes before the
    // choice. The rows no longer fit the craft, so the handler must look at the state again.
    popup_menu* m = open(menu_object_context);
    shuttle(1).slot_state = slot_in_space;
    EXPECT_EQ(m->handler(m, 1), m);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(title(m->child), "SC-2 ()");
}

TEST_F(CommandMenus, CollectRowsListShuttlesAboardOrOutAndEachActs) {
    // Raised from two classes to six, so that there are enough shuttles for a fifth row even with
    // one of them lost.
    asset.sc_classes.assign(6, &asset);
    gamer->career = 0;
    for (int s = 0; s < 6; ++s) out(shuttle(s));
    shuttle(2).slot_state = slot_lost;
    dynamic* pod = object(cm_class_pod);
    tacops_selected = pod;
    popup_menu* m = open(menu_object_context);
    EXPECT_EQ(title(m).rfind("ORDERS FOR ", 0), 0u);
    // The lost SC-3 leaves a gap, so from there on the row number and the shuttle number differ:
    // SC-6 is row 5. The choice must find its shuttle by walking the same filtered list.
    EXPECT_EQ(rows(m), (std::vector<std::string>{"SC-1 () COLLECT", "SC-2 () COLLECT", "SC-4 () COLLECT",
                                                 "SC-5 () COLLECT", "SC-6 () COLLECT"}));
    EXPECT_EQ(menu_object_kind, 0);
    choose(m, "SC-6 () COLLECT");  // a fifth row acts too
    EXPECT_EQ(shuttle(5).order, 11);
    EXPECT_EQ(int(shuttle(5).order_value), 0);  // a cargo pod
    // The pod becomes the target of the chosen shuttle, which is record 22, or shuttle(5).
    EXPECT_EQ(head_resolve(shuttle(5).target), pod);
    EXPECT_EQ(popup_menu_chain, nullptr);

    // On the tactical map the zoom-back and priority rows come first.
    view_mode = 32;
    // The pod is still the selected object; only the view mode has changed, and that alone adds
    // the two rows in front of the collect rows.
    m = open(menu_object_context);
    EXPECT_EQ(rows(m).front(), "ZOOM");
    choose(m, "ADD PRIORITY");
    EXPECT_TRUE(priority_list_contains(pod));

    // Another object: the fighters row presets it for the next fighter order.
    view_mode = 0;
    // A cruiser cannot be collected, so it gets the rows that lead to the fighter and shuttle
    // selections instead.
    dynamic* other = object(cm_class_cruiser);
    tacops_selected = other;
    m = open(menu_object_context);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"FIGHTERS", "SHUTTLES"}));
    choose(m, "FIGHTERS");
    EXPECT_EQ(menu_order_preset, other);
    // Section 2 holds the orders that take a target, such as ESCORT and ATTACK, which suits a
    // target chosen in advance.
    EXPECT_EQ(menu_order_sections, 2);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(title(m->child), "SELECT FIGHTERS");
}

}  // namespace
