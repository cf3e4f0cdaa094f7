// The tactical computer's load-out tab on the OpenGL device with the demo
// data: the root menu slid into the bar, the carrier's weapons page with
// its rows, arrows and gauges, a shuttle's cargo page with its carried
// units, and a drone's page with and without cargo, read back from the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/tactical_loadout.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t gl_menu_item = 0xff24486cu, gl_active_button = 0xff30607au, gl_inactive_button = 0xff141c24u;
constexpr uint32_t gl_unit_active = 0xff3a5a7au, gl_unit_inactive = 0xff1c2c3cu, gl_grey = 0xffaaaaaau;

class LoadoutGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        new_carrier();
        gamer->carrier_status = 1;
        active_screen = screen_tactical;
        loadout_open();
        for (int b = 0; b < 4; ++b) gamer->bay_free[b] = 100;
        fe_pass_button = 1;
    }
    void TearDown() override {
        fe_pass_button = 0;
        tactical_reset();
        unload_data();
        KitDataGl::TearDown();
    }
    fe_hotspot* spot_of(int layer, fe_callback callback, int value) {
        for (fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->callback == callback && s->value == value) return s;
        return nullptr;
    }
    fe_hotspot* spot_with(int layer, const fe_bitmap* bitmap, int value) {
        for (fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->bitmap == bitmap && s->value == value) return s;
        return nullptr;
    }
    void press(fe_hotspot* spot) {
        ASSERT_NE(spot, nullptr);
        fe_hotspot copy = *spot;
        copy.callback(&copy);
    }
};

TEST_F(LoadoutGl, TheCarriersWeaponsPageWithItsGauges) {
    // The root picture's five fifths in the bar.
    EXPECT_GT(count(80, 25, 350, 40, gl_menu_item, 16), 2500);
    for (int s = 0; s < 20; ++s) gamer->weapon_items[s] = empty_item;
    gamer->weapon_items[0] = 258;
    gamer->items[258] = 6;
    // The carrier's fifth opens its menu; its weapons item the stock list.
    press(spot_of(2, loadout_kind_menu, loadout_carrier));
    EXPECT_EQ(loadout_menu, 2);
    fe_hotspot* weapons = nullptr;
    for (fe_hotspot* s = fe_layers[2]; s; s = s->next)
        if (s->value == loadout_item_weapons && s->callback != loadout_root_menu) weapons = s;
    press(weapons);
    EXPECT_EQ(loadout_stock.first, 257);
    EXPECT_EQ(loadout_stock.last, 282);
    // The headers and their two lines, then the row of item 258 (row 1).
    EXPECT_GT(count(23, 89, 340, 89, gl_grey, 24), 300);
    EXPECT_GT(count(23, 91, 340, 91, gl_grey, 24), 300);
    EXPECT_GT(ink(23, 115, 100, 127), 10) << "the stock";
    EXPECT_GT(ink(300, 115, 340, 127), 3) << "the loaded count";
    ASSERT_NE(spot_of(5, stock_load_clicked, 1), nullptr);
    // The weapon bays' gauges and the carrier's slot gauge.
    EXPECT_GT(ink(444, 185, 530, 197), 30) << "WEAPON BAY 1:";
    EXPECT_GT(ink(444, 215, 530, 227), 30) << "WEAPON BAY 2:";
    EXPECT_GT(ink(444, 350, 560, 362), 30) << "CC WEAPON SLOTS";
    EXPECT_GT(count(475, 364, 565, 373, 0xff7a9accu, 60), 40) << "the slot gauge's fill";
    // Loading one takes it from the stores into the second slot.
    press(spot_of(5, stock_load_clicked, 1));
    EXPECT_EQ(gamer->carrier_weapon_item(1), 258);
    EXPECT_EQ(gamer->get_item_count(258), 5);
    EXPECT_EQ(loadout_stock.loaded[1], 2);
    press(spot_of(5, stock_unload_clicked, 1));
    EXPECT_EQ(gamer->carrier_weapon_item(0), empty_item);
    EXPECT_EQ(gamer->get_item_count(258), 6);
}

TEST_F(LoadoutGl, AShuttlesCargoPageWithItsCarriedUnits) {
    fe_ship_kind_cache = loadout_shuttle;
    fe_craft_index_cache = 0;
    for (int i = 0; i < 462; ++i) gamer->sc[0].cargo[i] = 0;
    gamer->sc[0].cargo[2] = 5;
    gamer->sc[0].oc = 0;
    gamer->sc[0].drone = 99;
    loadout_item_run(loadout_item_cargo);
    // The header lines, the category button and the active unload-all button.
    EXPECT_GT(count(29, 113, 340, 113, gl_grey, 24), 250);
    EXPECT_GT(count(170, 66, 290, 82, gl_active_button, 16), 500) << "the category";
    EXPECT_GT(count(170, 390, 270, 408, gl_active_button, 16), 800) << "unload all";
    // The row of item 2 with its cargo, its arrows.
    EXPECT_GT(ink(300, 155, 340, 167), 3);
    EXPECT_NE(spot_with(3, &fe_arrows[0][1], 2), nullptr);
    // Four bay gauges and the shuttle's own.
    for (int n = 0; n < 4; ++n) EXPECT_GT(ink(444, 185 + 30 * n, 530, 197 + 30 * n), 30) << n;
    EXPECT_GT(ink(444, 350, 560, 362), 30) << "SC1 CARGO";
    // The carried vehicle's number and the drone's none entry, both buttons.
    EXPECT_GT(ink(444, 105, 545, 117), 30);
    EXPECT_GT(count(552, 101, 571, 116, gl_unit_inactive, 12), 150) << "vehicle 1";
    EXPECT_GT(count(552, 142, 571, 157, gl_unit_inactive, 12), 150) << "no drone";
    EXPECT_EQ(spot_with(4, &launch_unit_bitmaps[0][0], 0) != nullptr, true);
    // Unloading all empties the shuttle and greys the button.
    press(spot_with(3, &loadout_unload_all[1], 0));
    EXPECT_EQ(+gamer->sc[0].cargo[2], 0);
    EXPECT_GT(count(170, 390, 270, 408, gl_inactive_button, 16), 800);
}

TEST_F(LoadoutGl, ADronePageWithAndWithoutCargo) {
    fe_ship_kind_cache = loadout_shuttle;
    fe_craft_index_cache = 0;
    gamer->sc[0].drone = 0;
    gamer->drones[0].init();
    gamer->drones[0].items[0] = 50;
    gamer->drones[0].counts[0] = 12;
    gamer->drones[0].items[1] = 61;
    gamer->drones[0].counts[1] = 5;
    loadout_item_run(loadout_item_drone);
    EXPECT_GT(count(27, 82, 46, 97, gl_unit_active, 12), 150) << "drone 1's button";
    EXPECT_GT(ink(50, 120, 300, 132), 40) << "the list's heads";
    EXPECT_GT(ink(50, 160, 300, 172), 40) << "the first row";
    EXPECT_GT(ink(50, 180, 300, 192), 40) << "the second row";
    EXPECT_GT(ink(330, 100, 560, 152), 80) << "status, level, assignment";
    EXPECT_GT(ink(60, 400, 290, 412), 40) << "DRONE 1 LOADED IN SHUTTLE 1";
    EXPECT_GT(count(333, 253, 433, 271, gl_active_button, 16), 800) << "unload";
    EXPECT_GT(count(333, 293, 433, 311, gl_active_button, 16), 800) << "jettison";
    // Jettisoned: no cargo, both pictures inactive.
    press(spot_with(4, &loadout_jettison_all[1], 0));
    EXPECT_EQ(+gamer->drones[0].items[0], empty_item);
    EXPECT_GT(ink(100, 160, 250, 172), 20) << "NO CARGO";
    EXPECT_GT(count(333, 253, 433, 271, gl_inactive_button, 16), 800);
    EXPECT_GT(count(333, 293, 433, 311, gl_inactive_button, 16), 800);
    EXPECT_EQ(spot_with(4, &loadout_unload_all[1], 1), nullptr);
}

// The demo's damaged-carrier profile walked through the tab: missiles,
// probes and a fighter's slots armed from the stores, the lost fighter
// replaced from the spare, marines onto the shuttle and off, cargo into the
// shuttle until it is full, another vehicle carried, the drone emptied.
TEST_F(LoadoutGl, TheDemoProfilesLoadOut) {
    tactical_reset();
    gamer->destroy(1);
    qvtest::TempDir save;
    std::filesystem::create_directories(save.path() / "save");
    std::filesystem::copy_file(qvtest::demo_working() / "save" / "player5.sgd", save.path() / "save" / "player5.sgd");
    const std::string folder = game_folder;
    game_folder = save.str();
    gamer = new GAMER_CLASS();
    gamer->create_lists();
    const int loaded = gamer->load_game(5);
    game_folder = folder;
    ASSERT_EQ(loaded, 0);
    gamer->carrier_status = 1;
    loadout_open();
    fe_pass_button = 1;
    EXPECT_GT(count(80, 25, 350, 40, gl_menu_item, 16), 2500) << "the root menu slid in";
    // The carrier's weapons: a missile from the stores into a launcher and back.
    press(spot_of(2, loadout_kind_menu, loadout_carrier));
    auto category = [&](int item) {
        for (fe_hotspot* s = fe_layers[2]; s; s = s->next)
            if (s->value == item && s->callback != loadout_root_menu) return s;
        return static_cast<fe_hotspot*>(nullptr);
    };
    press(category(loadout_item_weapons));
    const int missiles = gamer->get_item_count(257);
    ASSERT_GT(missiles, 0);
    const auto launchers = [] {
        int n = 0;
        for (int s = 0; s < 20; ++s) n += gamer->carrier_weapon_item(s) == 257;
        return n;
    };
    // The launchers are full: one comes out into the stores and goes back in.
    const int loaded_before = launchers();
    press(spot_of(5, stock_unload_clicked, 0));
    EXPECT_EQ(launchers(), loaded_before - 1);
    EXPECT_EQ(gamer->get_item_count(257), missiles + 1);
    press(spot_of(5, stock_load_clicked, 0));
    EXPECT_EQ(launchers(), loaded_before);
    EXPECT_EQ(gamer->get_item_count(257), missiles);
    // A probe marks its slot loaded.
    press(category(loadout_item_probes));
    int empty_pod = -1;
    for (int s = 9; s >= 0; --s)
        if (gamer->probe_item(s) == empty_item) empty_pod = s;
    if (empty_pod < 0) {
        carrier_probe_slot_set(9, empty_item);
        empty_pod = 9;
        stock_list_draw(true);
    }
    press(spot_of(5, stock_load_clicked, 197 - 196));
    EXPECT_EQ(gamer->probe_item(empty_pod), 197);
    EXPECT_EQ(gamer->pod_states[empty_pod], 6);
    // The fighters' strip; the first fighter's page opens at its weapons.
    press(spot_of(2, loadout_root_menu, loadout_item_back));
    press(spot_of(2, loadout_kind_menu, loadout_fighter));
    press(spot_of(2, loadout_unit_menu, 0));
    EXPECT_EQ(loadout_menu, 8);
    EXPECT_EQ(loadout_stock.last, 277);
    for (int s = 0; s < 10; ++s) gamer->fc[0].weapons[s] = empty_item;
    stock_list_draw(true);
    press(spot_of(5, stock_load_clicked, 0));
    EXPECT_EQ(+gamer->fc[0].weapons[0], 257);
    // The lost fourth fighter: replaced from the spare, its weapons page opens.
    press(spot_of(2, loadout_kind_menu, -1));
    const int spares = gamer->get_item_count(spare_fighter);
    press(spot_of(2, loadout_unit_menu, 3));
    fe_hotspot* replace = nullptr;
    for (fe_hotspot* s = fe_layers[3]; s; s = s->next)
        if (s->callback == loadout_replace_clicked) replace = s;
    press(replace);
    EXPECT_NE(+gamer->fc[3].status, int{craft_destroyed});
    EXPECT_EQ(gamer->get_item_count(spare_fighter), spares - 1);
    EXPECT_NE(spot_of(5, stock_load_clicked, 0), nullptr) << "the weapons page";
    // The first shuttle: a marine aboard and off again.
    press(spot_of(2, loadout_kind_menu, -1));
    press(spot_of(2, loadout_root_menu, loadout_item_back));
    press(spot_of(2, loadout_kind_menu, loadout_shuttle));
    press(spot_of(2, loadout_unit_menu, 0));
    EXPECT_EQ(loadout_menu, 6);
    press(spot_of(2, loadout_item_action, loadout_item_crew));
    crew_transfer_page(5, true);
    int marine = -1;
    for (int r = 0; r < 20 && marine < 0; ++r)
        if (loadout_crew_may_move(77 + r) && gamer->person_duty(77 + r) == duty_code::on_station &&
            spot_with(5, &fe_arrows[2][1], r))
            marine = r;
    ASSERT_GE(marine, 0);
    press(spot_with(5, &fe_arrows[2][1], marine));
    EXPECT_EQ(gamer->person_duty(77 + marine), duty_code::shuttle_crew_first);
    press(spot_with(5, &fe_arrows[3][1], marine));
    EXPECT_EQ(gamer->person_duty(77 + marine), duty_code::on_station);
    // Cargo into the shuttle until its space runs out.
    press(spot_of(2, loadout_item_action, loadout_item_cargo));
    gamer->items[0] = 400;
    cargo_page(0, false);
    for (int n = 0; n < 400 && loadout_unit_free() >= item_row(0)->unit_size(); ++n)
        press(spot_with(3, &fe_arrows[0][1], 0));
    EXPECT_LT(loadout_unit_free(), item_row(0)->unit_size());
    EXPECT_STREQ(loadout_cargo_load_one(0), "TRADCOM_MSG6");
    // The shuttle takes the second vehicle out of the other shuttle.
    ASSERT_EQ(+gamer->sc[0].oc, 0);
    loadout_carry_vehicle(0, 2);
    EXPECT_EQ(+gamer->sc[0].oc, 1);
    EXPECT_NE(+gamer->sc[1].oc, 1);
    // The drone's cargo: unloaded into the stores, or what does not fit jettisoned.
    press(spot_of(2, loadout_item_action, loadout_item_drone));
    ASSERT_EQ(+gamer->drones[0].items[0], 2);
    const int canisters = gamer->get_item_count(2);
    press(spot_with(4, &loadout_unload_all[1], 1));
    EXPECT_EQ(gamer->get_item_count(2), canisters + 12);
    if (!loadout_drone_rows(0).empty()) press(spot_with(4, &loadout_jettison_all[1], 0));
    EXPECT_TRUE(loadout_drone_rows(0).empty());
}

}  // namespace
