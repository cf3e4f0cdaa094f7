// The carrier's menus over real launches: a load-out row sends each bay
// fighter out with its profile, a direct order launches a bay fighter before
// it takes the order (a fighter not ready stays and takes none), the shuttle
// slot's Launch row, and an attack order sends a launched fighter after a
// raider.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "tests/support/demo_tables.h"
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

// The craft that both player_craft hooks return. The lambdas set in SetUp capture nothing, so the
// pointer lives outside the fixture; it is the carrier during a test and null after it.
dynamic* launches_player = nullptr;

// Builds enough of a game for launches to run for real: regions, craft records, class tables, a
// new game and the carrier in space. A test then fills the order list, opens a menu, chooses a row
// by its label and checks the craft's slot state, its order and whether the region's object list
// holds it.
class MenuLaunches : public testing::Test {
protected:
    // Indices into objdef_table, with the last name giving its size. The same numbers serve as
    // class_index on the carrier and the raider, so the order here must match the class types set
    // in SetUp.
    enum : int { plain_class, fighter_class, carrier_class, shuttle_class, raider_class, launches_class_total };
    enum : int { space, nulspace, launches_region_total };

    void SetUp() override {
        std::vector<connect_region_desc> list(launches_region_total);
        list[space].names = {"Sol", "", "", "", ""};
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        // The regions go through the file format and its reader, so the region table is filled by
        // the loader and not by hand.
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        world_import = {};
        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        saved_gfx = gfx;
        gfx = &rec;
        objdef_table.assign(launches_class_total, objdef{});
        objdef_table[fighter_class].class_type = 19;
        objdef_table[carrier_class].class_type = 24;
        objdef_table[shuttle_class].class_type = 20;
        objdef_table[raider_class].class_type = 23;
        objdef_count = launches_class_total;
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside the helper only leaves the helper, so SetUp has to stop here
        // itself before it builds a game on tables that did not load.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        // A fixed seed before new_game makes the start the same on each run.
        crt::srand(7);
        state->new_game(0);
        state->power[state->power_index_of(14)] = 5;  // the flight deck powered
        // Comes after the power is set, so that availability is worked out with the flight deck
        // powered; the load-out test needs fighters 0 and 1 available.
        update_craft_availability();
        restart_import = {};
        restart_import.player_craft = [] { return launches_player; };
        dynamics_import.player_craft = [] { return launches_player; };
        // The region loaded: an empty group, listed among the loaded regions.
        object_group* g = group_create("Sol.3DC");
        group_link(g);
        regions[space].group = g->handle;
        regions[space].loaded = 1;
        loaded_regions_append(&regions[space]);
        // Record 0 is the carrier. It belongs to the static table, so it is filled in place and
        // not deleted; its class, region and life are set before it joins the region's list.
        craft_record& carrier = craft_records[0];
        carrier.class_index = int16_t(carrier_class);
        carrier.objdef = carrier.core_def = objdef_handle(carrier_class);
        carrier.region = region_handle(space);
        carrier.radius = 100;
        carrier.life = life_active;
        carrier.flags = object_placed | object_is_dynamic;
        carrier.slot_state = slot_in_space;
        regions[space].add_dynamic(&carrier, nullptr);
        carrier.place_facing(vec3d{5000, 0, 0}, vec3d{5000, 1000, 0});
        launches_player = &carrier;
        // The fighters' and shuttles' classes by the asset's names (blanks
        // become underscores, as the launch looks them up).
        class_table.clear();
        // Sixteen slots of each kind are tried; add_class skips the slots without a name and the
        // names already entered.
        for (int n = 0; n < 16; ++n) {
            add_class(fc_asset_name(n), fighter_class);
            add_class(sc_asset_name(n), shuttle_class);
        }
        hotspot_dispatch_reset();
        popup_menus_reset();
        command_lists_clear();
        msgtree_free();
        // The first word of a line is the key and the rest the label a row shows, so the tests can
        // choose rows by short names such as S1.
        msgtree_read_buffer(
            "MENU_GEN_ORDERS ORDERS\nMENU_GEN_LAUNCH LAUNCH\nMENU_GEN_ATTACK ATTACK\nMENU_GEN_PATROL PATROL\n"
            "MENU_GEN_CREW CREW\nMENU_GEN_GAG GAG\nMENU_FC_INTERCEPT I1\nMENU_FC_INTERCEPT2 I2\nMENU_FC_SAD S1\n"
            "MENU_FC_SAD2 S2\nMENU_FC_ESCORT E1\nMENU_FC_ESCORT2 E2\nMENU_FC_PATROL P1\nMENU_FC_STRIKE ST\n"
            "MENU_FC_CAP C1\nMENU_FC_SEAD D1\n");
    }
    // Menus and command lists go first, while the craft they refer to still exist; the tables
    // those craft depend on go last.
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        command_lists_clear();
        msgtree_free();
        // Just one test makes a raider. It must leave the region's object list before it is
        // deleted, or the list would still lead to it.
        if (raider) {
            regions[space].remove_dynamic(raider, true);
            delete raider;
        }
        restart_import = {};
        dynamics_import.player_craft = nullptr;
        launches_player = nullptr;
        class_table.clear();
        // The global is only a borrowed pointer to state, so it is cleared before the object is
        // freed.
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        gfx = saved_gfx;
        visitors_free_all();
        region_unload_all();
        while (group_flush_one()) {
        }
        craft_records_free_targets();
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        world_import = {};
        last_launched = {};
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        object_handles_reset();
    }

    // Enters a name as the launch looks it up: "A B" becomes "A_B". A missing or empty name adds
    // nothing, and a repeated one keeps the object type it was first given.
    void add_class(const char* asset_name, int object_type) {
        if (!asset_name || !*asset_name) return;
        std::string name = asset_name;
        for (char& c : name) c = c == ' ' ? '_' : c;
        for (const class_entry& e : class_table)
            if (name == e.name.get()) return;
        class_table.emplace_back();
        class_table.back().name = std::make_unique<char[]>(name.size() + 1);
        std::strcpy(class_table.back().name.get(), name.c_str());
        class_table.back().object_type = int16_t(object_type);
    }
    // Fighters take records 1 to 16 and shuttles start at 17, so fighter(0) is record 1.
    static craft_record& fighter(int f) { return craft_records[1 + f]; }
    static craft_record& shuttle(int s) { return craft_records[17 + s]; }
    // Follows the region's linked list through its handles and compares addresses, so it proves
    // that the craft was really linked in, whatever its own region field says.
    static bool in_region(const dynamic& d) {
        for (dynamic* o = dynamic_resolve(regions[space].objects); o; o = dynamic_resolve(o->next))
            if (o == &d) return true;
        return false;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    dynamic* raider = nullptr;
};

TEST_F(MenuLaunches, ALoadoutRowGivesEachBayFighterItsProfileAndLaunchesIt) {
    ASSERT_TRUE(fc_available(0) && fc_available(1));
    order({&fighter(0), &fighter(1)});
    popup_menu* m = open(menu_fc_loadout);
    choose(m, "S1");  // row 3: profile 3
    EXPECT_EQ(popup_menu_chain, nullptr);
    for (int f : {0, 1}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(state->fc[f].mission, 3);
        EXPECT_EQ(int(fighter(f).slot_state), slot_in_space);
        EXPECT_TRUE(in_region(fighter(f)));
    }
}

TEST_F(MenuLaunches, ADirectOrderLaunchesABayFighterFirstAndOneNotReadyTakesNone) {
    struct launch_case {
        int16_t status;
        bool launches;
    };
    for (const launch_case& c : {launch_case{craft_ready, true}, {craft_readying, false}}) {
        SCOPED_TRACE(c.status);
        craft_record& f = fighter(0);
        // The first case leaves the fighter in space. It is taken out of the region, released and
        // marked aboard by hand, so that the second case starts from the bay again.
        if (f.slot_state == slot_in_space) {
            regions[space].remove_dynamic(&f, true);
            f.release(false);
            f.slot_state = slot_aboard;
        }
        state->fc[0].status = c.status;
        update_craft_availability();
        f.order = 0;
        order({&f});
        // 7 shows all sections of the orders menu; with fewer the PATROL row would not be there to
        // choose.
        menu_order_sections = 7;
        choose(open(menu_fighter_orders), "PATROL");
        EXPECT_EQ(f.slot_state == slot_in_space, c.launches);
        EXPECT_EQ(in_region(f), c.launches);
        // Patrol is order 7. The fighter still readying keeps the 0 set above, so a refused launch
        // also drops the order.
        EXPECT_EQ(int(f.order), c.launches ? 7 : 0);
    }
}

TEST_F(MenuLaunches, TheShuttleSlotsLaunchRowPutsTheShuttleOut) {
    // A crew aboard it: the demo start assigns none to the shuttles.
    PERSON_CLASS* crew = state->person(20);
    ASSERT_NE(crew, nullptr);
    crew->duty = int16_t(duty_code::shuttle_crew_first);
    crew->location_id = 75;  // the first shuttle's cabin
    // Availability runs by craft record, where 17 is the first shuttle, while menu_craft_slot
    // counts within the shuttles and is 0 for the same craft.
    craft_availability[17] = 1;
    menu_craft_slot = 0;
    choose(open(menu_sc_slot), "LAUNCH");
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(int(shuttle(0).slot_state), slot_in_space);
    EXPECT_TRUE(in_region(shuttle(0)));
}

TEST_F(MenuLaunches, AnAttackOrderSendsALaunchedFighterAfterTheRaider) {
    launch_fighter(0);
    ASSERT_EQ(int(fighter(0).slot_state), slot_in_space);
    // Kept in the fixture and not in a local, so TearDown frees it even when an assertion ends the
    // test early. The -1 values tie it to no craft slot and no person.
    raider = new dynamic;
    raider->flags = object_placed | object_is_dynamic;
    raider->owner_slot = raider->person_id = -1;
    raider->class_index = int16_t(raider_class);
    raider->objdef = raider->core_def = objdef_handle(raider_class);
    raider->life = life_active;
    raider->region = region_handle(space);
    regions[space].add_dynamic(raider, nullptr);
    menu_craft_slot = 0;
    popup_menu* m = open(menu_fc_slot);
    choose(m, "ORDERS");
    ASSERT_NE(m->child, nullptr);
    choose(m->child, "ATTACK");
    // ATTACK only notes its menu code and the region to pick from; the fighter has no new order
    // until a target is applied.
    EXPECT_EQ(menu_order_code, 3);
    EXPECT_EQ(menu_region, &regions[space]);
    // The target menu's pick completes the order.
    menu_order_object = raider;
    menu_apply_pending_order();
    // The craft's order numbers differ from the menu's codes: attack is 3 in the menu and 1 on the
    // craft.
    EXPECT_EQ(int(fighter(0).order), 1);
    EXPECT_EQ(head_resolve(fighter(0).goal), raider);
}

}  // namespace
