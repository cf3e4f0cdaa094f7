// Inventory and cargo on new games of the demo assets: bay overflow rounded
// up, fuel capacities, shortfalls, personnel items reviving the dead, the
// transfer list with its limit and backup, reloads, cargo value,
// violations, the market binding, special devices, navigation strings and
// the on-foot gear.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "tests/player/demo_state.h"

namespace {

class Inventory : public DemoState {
protected:
    void start(const char* asset) {
        std::strcpy(g->asset_model, asset);
        gamer = g.get();
        crt::srand(51);
        g->new_game(1);
    }
};

TEST_F(Inventory, AnAdditionThatDoesNotFitAppliesWhatFitsAndRoundsTheRestUp) {
    start("Hauler freight tender");  // one cargo bay of 1000
    const item_entry* ore = item_row(83);  // category 1, size 5
    ASSERT_EQ(ore->unit_size(), 5);
    g->bay_free[0] = 12;
    EXPECT_EQ(g->bay_free_space(1), 12);
    EXPECT_EQ(g->bay_free_space(7), 0);
    EXPECT_EQ(int{g->item_overflow(83, 3)}, 1);  // 15 needed, 12 free: 3 over, one unit
    const int before = g->items[83];
    EXPECT_EQ(int{g->change_item_count(83, 3)}, 1);
    EXPECT_EQ(int{g->items[83]}, before + 2);
    EXPECT_EQ(int{g->bay_free[0]}, 2);
    EXPECT_EQ(int{g->change_item_count(83, -1)}, 0);
    EXPECT_EQ(int{g->bay_free[0]}, 7);
    // A bay already over full refuses the whole addition and takes nothing.
    g->bay_free[0] = -400;
    const int full = g->items[83];
    EXPECT_EQ(int{g->change_item_count(83, 1)}, 1);
    EXPECT_EQ(int{g->items[83]}, full);
}

TEST_F(Inventory, FuelCapacitiesAndShortfalls) {
    start("Hauler freight tender");
    // Make item 71 a reactor fuel of category 5 (the demo keeps it in a bay).
    item_table[71].hold_category_ = 5;
    g->items[71] = 8;  // the hauler's reactor holds 10
    EXPECT_EQ(int{g->change_item_count(71, 3)}, 1);
    EXPECT_EQ(int{g->items[71]}, 10);
    item_table[2].hold_category_ = 5;  // another fuel: capacity 1
    g->items[2] = 0;
    EXPECT_EQ(int{g->item_overflow(2, 3)}, 2);
    item_table[3].hold_category_ = 9;  // no capacity rule above category 5
    EXPECT_EQ(int{g->item_overflow(3, 500)}, 0);
    // Removing 5 of 3 removes 3 and gives -2.
    g->items[42] = 3;
    EXPECT_EQ(int{g->change_item_count(42, -5)}, -2);
    EXPECT_EQ(int{g->items[42]}, 0);
}

TEST_F(Inventory, PersonnelItemsReviveTheDeadInSlotOrder) {
    start("Maravel fleet carrier");
    EXPECT_EQ(int{g->get_item_count(454)}, 8);
    g->person(9)->kill();
    EXPECT_EQ(int{g->get_item_count(454)}, 8);  // always eight
    // Pilots come back too, though the item has no free places to report.
    EXPECT_EQ(int{g->change_item_count(454, 1)}, -1);
    EXPECT_TRUE(g->person(9)->is_alive());
    EXPECT_EQ(int{g->get_item_count(445)}, 1);
    EXPECT_EQ(int{g->get_item_count(458)}, 40);
    // Two real marines dead: room for two more of the forty the carrier carries.
    g->person(78)->kill();
    g->person(81)->kill();
    EXPECT_EQ(int{g->get_item_count(458)}, 38);
    EXPECT_EQ(int{g->change_item_count(458, 4)}, -2);
    EXPECT_TRUE(g->person(78)->is_alive());
    EXPECT_TRUE(g->person(81)->is_alive());
    // Two of the three medics dead: the other two of the four slots reset
    // are empties (the carrier fills only three of twenty): they stay dead.
    EXPECT_EQ(int{g->get_item_count(457)}, 3);
    g->person(57)->kill();
    g->person(59)->kill();
    EXPECT_EQ(int{g->get_item_count(457)}, 1);
    EXPECT_EQ(int{g->change_item_count(457, 4)}, -2);
    EXPECT_TRUE(g->person(57)->is_alive());
    EXPECT_TRUE(g->person(59)->is_alive());
    EXPECT_FALSE(g->person(60)->is_alive());
    EXPECT_FALSE(g->person(61)->is_alive());
    EXPECT_FALSE(g->person(62)->is_alive());

    // An officer item brings its officer back whatever the count.
    g->person(6)->kill();
    g->change_item_count(451, 0);
    EXPECT_TRUE(g->person(6)->is_alive());
    // Guests: admitted without a name.
    g->change_item_count(459, 1);
    EXPECT_TRUE(g->person(117)->is_alive());
    EXPECT_STREQ(static_cast<GUEST_CLASS*>(g->person(117))->name, "");
}

TEST_F(Inventory, TheTransferListKeepsItsLimitAndItsBackup) {
    start("Maravel fleet carrier");
    transfer_buffer backup{};
    g->transfer_backup = transfer_buffer_handles.insert(&backup);
    EXPECT_EQ(g->change_transfer(-1, 5), 0);
    EXPECT_EQ(g->change_transfer(83, 0), 0);
    EXPECT_EQ(g->change_transfer(83, 90), 90);  // 450 of 500
    EXPECT_EQ(g->change_transfer(257, 20), 12);  // size 4: (500 - 450) / 4
    EXPECT_EQ(g->transfer_list_size(), 498);
    EXPECT_EQ(g->change_transfer(257, -50), -12);  // a removal takes the listed count
    g->change_transfer(257, 3);
    g->clear_transfer_list();
    EXPECT_EQ(g->transfer_list_size(), 0);
    EXPECT_EQ(backup[83], 90);
    EXPECT_EQ(backup[257], 3);
    EXPECT_EQ(int{g->transfer_backup_done}, 1);
    g->change_transfer(84, 2);
    g->clear_transfer_list();
    EXPECT_EQ(backup[84], 0);  // the backup is taken once
    const platform::handle32 backup_handle = g->transfer_backup;
    transfer_buffer_handles.erase(backup_handle);
    g->transfer_backup = platform::handle32{};

    // Committed entries move into the stores; what does not fit stays listed.
    g->bay_free[1] = 10;
    g->change_transfer(84, 3);  // 15 needed
    const int before = g->items[84];
    g->commit_transfer_list();
    EXPECT_EQ(int{g->items[84]}, before + 2);
    EXPECT_EQ(int{g->transfer[84]}, 1);
}

TEST_F(Inventory, TheTransporterStoreHolds1500Units) {
    start("Maravel fleet carrier");
    EXPECT_EQ(g->transporter_free_space(), 1500);
    EXPECT_EQ(int{g->change_transporter_count(83, 301)}, 1);  // size 5
    EXPECT_EQ(int{g->get_transporter_count(83)}, 300);
    EXPECT_EQ(g->transporter_free_space(), 0);
    EXPECT_EQ(int{g->change_transporter_count(83, -301)}, -1);
    EXPECT_EQ(g->transporter_free_space(), 1500);
}

TEST_F(Inventory, ReloadsNeedASkilledOfficerOnStation) {
    start("Maravel fleet carrier");
    g->person(5)->skill = 80;
    for (int i = 257; i <= 414; ++i) g->items[i] = 0;
    g->items[269] = 2;
    g->reload_launcher(0);
    EXPECT_EQ(int{g->items[269]}, 1);
    EXPECT_EQ(int{g->weapon_items[0]}, 269);
    // None of its own left: the first of 257..414 held with the same first
    // three characters of its name takes its place.
    g->items[290] = 4;
    g->items[269] = 0;
    g->reload_launcher(0);
    EXPECT_EQ(int{g->weapon_items[0]}, 290);
    EXPECT_EQ(int{g->items[290]}, 3);
    // An empty slot reloads nothing and stays empty.
    g->weapon_items[2] = 9999;
    g->reload_launcher(2);
    EXPECT_EQ(int{g->weapon_items[2]}, 9999);
    // The second group: 287, 288, 289 in that order.
    g->items[287] = 0;
    g->items[288] = 0;
    g->items[289] = 1;
    g->reload_extra_launcher(0);
    EXPECT_EQ(int{g->extra_weapon_items[0]}, 289);
    EXPECT_EQ(int{g->items[289]}, 0);
    g->reload_extra_launcher(1);
    EXPECT_EQ(int{g->extra_weapon_items[1]}, 9999);
    // Not skilled enough: the slot is emptied.
    g->person(5)->skill = 74;
    g->items[277] = 5;
    g->reload_launcher(5);
    EXPECT_EQ(int{g->weapon_items[5]}, 9999);
    EXPECT_EQ(int{g->items[277]}, 5);

    // Pods need the research engineer.
    g->person(7)->skill = 90;
    g->items[196] = 1;
    g->reload_pod(0);
    EXPECT_EQ(int{g->pod_states[0]}, 6);
    EXPECT_EQ(int{g->items[196]}, 0);
    g->reload_pod(1);
    EXPECT_EQ(int{g->pod_states[1]}, 9);
    EXPECT_EQ(int{g->pod_items[1]}, 9999);
    g->set_pod_deployed(2);
    EXPECT_EQ(int{g->pod_states[2]}, 10);
}

TEST_F(Inventory, CargoValueCountsTheStoresAndTheCraftAboard) {
    start("Maravel fleet carrier");
    for (int i = 0; i < item_row_count; ++i) g->items[i] = 0;
    g->items[0] = 2;    // 20 each
    g->items[440] = 5;  // special devices are not counted
    g->transporter_stock[1] = 1;  // 25
    g->sc[1].cargo[2] = 1;        // 30, SC 1 of 2
    g->sc[5].cargo[2] = 1;        // beyond the asset's SCs
    g->drones[0].items[0] = 3;    // 35 x 2
    g->drones[0].counts[0] = 2;
    g->drones[1].status = 3;      // destroyed
    g->drones[1].items[0] = 3;
    g->drones[1].counts[0] = 9;
    EXPECT_EQ(g->cargo_value(), 40 + 25 + 30 + 70);
}

struct violation_case {
    int race, caste, n, violations_after, points_after;
};

TEST_F(Inventory, ViolationsOnlyForTerranEarthcomAndMilitary) {
    start("Maravel fleet carrier");
    const violation_case cases[] = {
        {1, 0, 1, 1, 900}, {1, 2, 3, 3, 700}, {2, 0, 1, 0, 1000}, {1, 1, 1, 0, 1000}, {1, 0, -5, 0, 1000},
        {1, 0, 20, 20, 0},
    };
    for (const violation_case& c : cases) {
        g->race = static_cast<int16_t>(c.race);
        g->caste = static_cast<int16_t>(c.caste);
        g->violations = 0;
        g->points = 1000;
        g->add_violation(c.n);
        EXPECT_EQ(int{g->violations}, c.violations_after) << c.race << " " << c.caste << " " << c.n;
        EXPECT_EQ(int{g->points}, c.points_after) << c.race << " " << c.caste << " " << c.n;
    }
}

TEST_F(Inventory, AFailedMarketBindingKeepsTheOldOne) {
    start("Maravel fleet carrier");
    g->set_market_base(0);
    const platform::handle32 bound = g->market;
    ASSERT_TRUE(bound);
    g->set_market_base(99999);
    const platform::handle32 still = g->market;
    EXPECT_TRUE(still == bound);
}

TEST_F(Inventory, SpecialStatesAndNavigationStrings) {
    start("Maravel fleet carrier");
    g->set_special_state(436, 2);
    EXPECT_EQ(g->special_item_state(436), 2);
    g->set_special_state(437, 7);
    EXPECT_EQ(g->special_item_state(437), 0);
    EXPECT_EQ(int{g->special_states[2]}, 0);

    g->set_nav_name("ARCTURUS GATE");
    EXPECT_STREQ(g->nav_name, "ARCTURUS GA");  // cut to the field
    g->set_nav_second("VELA");
    EXPECT_STREQ(g->nav_second, "VELA");
    g->set_nav_second("VELA");  // a toggle
    EXPECT_STREQ(g->nav_second, "");
    g->set_nav_target("ORLO");
    EXPECT_STREQ(g->nav_target, "ORLO");
    EXPECT_TRUE(g->check_exists(180, 0, 0));  // the navigations officer on station says so once
    g->set_nav_target("ORLO");
    EXPECT_STREQ(g->nav_target, "");
}

TEST_F(Inventory, GearProfilesSetThePlayersOwnItems) {
    start("Maravel fleet carrier");
    ASSERT_FALSE(gear_table.empty());
    const gear_career& career = gear_table.front();
    ASSERT_FALSE(career.profiles.empty());
    int16_t expected[item_row_count] = {};
    const gear_profile& first = career.profiles[0];
    for (const auto* list : {&first.standard, &first.primary, &first.secondary, &first.auxiliary, &first.ammo,
                             &first.armor})
        for (const gear_item& entry : *list) expected[entry.item_number] = static_cast<int16_t>(entry.count);
    g->person(0)->items[5] = 9;
    gear_apply_profile(career.name.c_str(), 999);  // beyond the profiles: the first
    int given = 0;
    for (int i = 0; i < item_row_count; ++i) {
        EXPECT_EQ(g->person(0)->items[i], expected[i]) << i;
        given += expected[i];
    }
    EXPECT_GT(given, 0);

    g->person(0)->items[5] = 9;
    gear_apply_profile("NO SUCH CAREER", 0);  // nothing changes
    EXPECT_EQ(g->person(0)->items[5], 9);
}

}  // namespace
