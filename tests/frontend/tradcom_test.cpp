// TRADCOM over the demo tables and chart: the sell factor, the buy refusals
// in their order, selling, the holders per ship type, hiring into the crew,
// the category menu, the needs of damaged systems, the contraband search,
// the information page and the location that names a longer place.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/tradcom.h"
#include "gamedata/gamedata.h"
#include "tests/frontend/logistix_fixture.h"

namespace {

constexpr int ore = 85, contraband = 416, marine = 458, engineer = 455;

class Tradcom : public Logistix {
protected:
    void SetUp() override {
        Logistix::SetUp();
        if (HasFatalFailure()) return;
        saved_folder = game_folder;
        game_folder = dir.str();
        ASSERT_EQ(systems_load(gamedata_set), 0);
        ASSERT_EQ(navchart_load(gamedata_set), 0);
        ASSERT_EQ(bases_load(gamedata_set), 0);
        markets::set_up();
        active_screen = screen_trade;
        at("Lantern Hold");
        shop = market_from_handle(own->market);
        ASSERT_NE(shop, nullptr);
        own->credits = 100000;
    }
    void TearDown() override {
        tradcom_reset();
        markets::release();
        game_folder = saved_folder;
        Logistix::TearDown();
    }
    // Docked at a place (the field keeps 11 characters), the region found and its market bound.
    void at(const char* place) {
        std::snprintf(own->dock_location, sizeof own->dock_location, "%s", place);
        fe_current_region = fe_current_system = -1;
        fe_select_start_location();
        tradcom_bind_market();
        shop = market_from_handle(own->market);
    }
    void offer(int item, int stock, int price) {
        shop->stock[item] = stock;
        shop->prices[item] = price;
    }
    std::string log() {
        const std::string path = platform::resolve_path(player_log_path());
        return std::filesystem::exists(path) ? qvtest::read_file(path) : std::string();
    }
    int alive(int first, int count) {
        int n = 0;
        for (int slot = first; slot < first + count; ++slot) n += own->person(slot)->is_alive();
        return n;
    }

    std::string saved_folder;
    market* shop = nullptr;
};

TEST_F(Tradcom, ASaleBringsTheFactorOfItsClassAndTheMarketsDraw) {
    struct Case {
        int klass;
        float draw;
        int64_t paid;  // of a price of 10000
    };
    const Case cases[] = {
        {0, 0.5f, 9650}, {0, 0.0f, 9800}, {0, 1.0f, 9500}, {1, 0.5f, 9250}, {3, 1.0f, 8500},
        {5, 0.5f, 8750}, {6, 0.0f, 9000}, {7, 0.7f, 10000}, {9, 0.5f, 9650},  // outside the table: class 0
    };
    for (const Case& c : cases) {
        item_table[ore].index_number = uint8_t(c.klass);
        shop->variation = c.draw;
        offer(ore, 5, 10000);
        EXPECT_EQ(tradcom_sale_value(ore), c.paid) << c.klass << " " << c.draw;
    }
    // An odd price keeps the integer part: 0.965 x 333 = 321.3.
    item_table[ore].index_number = 0;
    shop->variation = 0.5f;
    offer(ore, 5, 333);
    EXPECT_EQ(tradcom_sale_value(ore), 321);
}

TEST_F(Tradcom, BuyingRefusesForMoneyThenRoomThenStock) {
    // The carrier's marines fill their quarters unless one is dead.
    const crew_quota* quota = carrier().slot(5);
    ASSERT_NE(quota, nullptr);
    struct Case {
        int item;
        int64_t credits;
        bool room;
        int stock;
        const char* notice;
    };
    const Case cases[] = {
        {ore, 0, true, 0, "TRADCOM_MSG9"},  // no money and no stock: the money comes first
        {ore, 999, true, 5, "TRADCOM_MSG9"},
        {ore, 1000, false, 0, "TRADCOM_MSG11"},
        {ore, 1000, true, 0, "TRADCOM_MSG13"},
        {ore, 1000, true, 5, nullptr},
        {marine, 999, true, 5, "TRADCOM_MSG8"},
        {marine, 1000, false, 5, "TRADCOM_MSG10"},
        {marine, 1000, true, 0, "TRADCOM_MSG12"},
        {marine, 1000, true, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.credits) + " " + (c.notice ? c.notice : "bought"));
        own->new_game(1);
        own->compute_hold_space();
        offer(c.item, c.stock, 1000);
        own->credits = c.credits;
        for (int16_t& free : own->bay_free) free = c.room ? 1000 : 0;
        if (c.room && c.item == marine)
            for (int slot = 77; slot < 117; ++slot)
                if (own->person(slot)->is_alive()) {
                    own->kill_person(slot);
                    break;
                }
        if (c.item == marine && !c.room) ASSERT_EQ(+own->count_marines(), quota->carried);
        const int held = own->get_item_count(c.item);
        const int free = own->bay_free_space(1);
        const char* refusal = tradcom_buy_one(c.item);
        if (!c.notice) {
            EXPECT_EQ(refusal, nullptr);
            EXPECT_EQ(+own->get_item_count(c.item), held + 1);
            EXPECT_EQ(shop->stock[c.item], c.stock - 1);
            EXPECT_EQ(+own->credits, c.credits - 1000);
            if (c.item == ore) EXPECT_EQ(+own->bay_free_space(1), free - item_row(ore)->unit_size());
        } else {
            ASSERT_NE(refusal, nullptr);
            EXPECT_STREQ(refusal, c.notice);
            EXPECT_EQ(+own->get_item_count(c.item), held);
            EXPECT_EQ(+own->credits, c.credits);
        }
    }
}

TEST_F(Tradcom, AHiredMarineJoinsTheCrewAtHomeWithoutDuty) {
    // The demo carrier carries twelve marines (slots 77..88).
    own->kill_person(80);
    own->kill_person(81);
    const int marines = own->count_marines();
    offer(marine, 3, 800);
    ASSERT_EQ(tradcom_buy_one(marine), nullptr);
    const PERSON_CLASS* hired = own->person(80);
    EXPECT_TRUE(hired->is_alive());
    ASSERT_NE(hired->get_location(), nullptr);
    EXPECT_EQ(hired->location_id, hired->home_location(0));
    EXPECT_EQ(hired->duty, duty_code::none);
    EXPECT_FALSE(own->person(81)->is_alive());
    EXPECT_EQ(+own->count_marines(), marines + 1);
}

TEST_F(Tradcom, SellingPaysTheFactorAndWantsSomethingHeld) {
    item_table[ore].index_number = 0;
    shop->variation = 0.5f;
    offer(ore, 7, 1000);
    own->items[ore] = 0;
    own->compute_hold_space();
    for (int16_t& free : own->bay_free) free = 1000;
    ASSERT_NE(tradcom_sell_one(ore), nullptr);
    EXPECT_STREQ(tradcom_sell_one(ore), "TRADCOM_MSG15");
    EXPECT_EQ(shop->stock[ore], 7);
    own->change_item_count(ore, 2);
    ASSERT_EQ(tradcom_sell_one(ore), nullptr);
    EXPECT_EQ(+own->items[ore], 1);
    EXPECT_EQ(shop->stock[ore], 8);
    EXPECT_EQ(+own->credits, 100000 + 965);
}

// An item's box without the item table: its lines without the origin and
// system fields, and no read of a missing row.
TEST_F(Tradcom, TheInformationBoxWithoutTheItemTable) {
    std::vector<item_entry> saved;
    saved.swap(item_table);
    tradcom_info_box(ore);
    EXPECT_EQ(tradcom_info_item, ore);
    saved.swap(item_table);
}

TEST_F(Tradcom, WhatFitsInEachShipType) {
    own->sc[0].cargo[ore] = 0;
    const int unit = item_row(ore)->unit_size();
    fly(2, 0);
    const int free = own->sc_free_space(0);
    ASSERT_GT(free, 3 * unit);
    const int fit = free / unit;
    // One unit too many: what does not fit, by (need - free) / unit + 1.
    const int over = ((fit + 1) * unit - free) / unit + 1;
    // Places aboard for hired marines: the carrier's forty are all taken.
    for (int slot = 77; slot < 85; ++slot) own->kill_person(slot);
    struct Case {
        int kind;
        int item, count, over;
    };
    const Case cases[] = {
        {2, ore, fit, 0},
        {2, ore, fit + 1, std::min(over, fit + 1)},
        {2, ore, -1, -1},  // more than the shuttle holds
        {2, marine, 1, 0},
        {3, marine, 5, 1},  // four seats in a vehicle
        {3, marine, 4, 0},
        {1, ore, 1, 1},     // a fighter takes nothing
        {1, marine, 2, 2},
        {0, ore, 2, own->item_overflow(ore, 2)},  // the carrier: its stores answer
    };
    for (const Case& c : cases) {
        fly(c.kind, 0);
        EXPECT_EQ(tradcom_overflow(c.item, c.count), c.over) << c.kind << " " << c.item << " " << c.count;
    }
    // Aboard the shuttle a hire needs a place of the kind and a seat ...
    fly(2, 0);
    ASSERT_LT(+own->count_system_engineers(), 20);
    EXPECT_EQ(tradcom_overflow(engineer, 1), 0);
    // ... unless twenty crew seats are taken.
    for (int k = 0; k < 20; ++k) own->person(37 + k)->set_duty(duty_code::shuttle_crew_first);
    EXPECT_EQ(tradcom_overflow(engineer, 1), 1);
    // A unit size of 0 fits any amount.
    item_table[ore].unit_size_ = 0;
    EXPECT_EQ(tradcom_overflow(ore, 30000), 0);
}

TEST_F(Tradcom, AFightersPurchaseIsRefusedForRoomOnceTheMoneyIsThere) {
    fly(1, 0);
    offer(ore, 5, 10);
    EXPECT_STREQ(tradcom_buy_one(ore), "TRADCOM_MSG11");
    own->credits = 5;
    EXPECT_STREQ(tradcom_buy_one(ore), "TRADCOM_MSG9");
}

TEST_F(Tradcom, TradeInAShuttleGoesToItsCargoAndTheHiredBecomeItsCrew) {
    fly(2, 1);
    own->sc[1].cargo[ore] = 0;
    offer(ore, 5, 10);
    ASSERT_EQ(tradcom_buy_one(ore), nullptr);
    EXPECT_EQ(+own->sc[1].cargo[ore], 1);
    EXPECT_EQ(tradcom_held(ore), 1);
    EXPECT_EQ(loadout_cargo_count(0, 1, ore), 1);
    own->kill_person(85);
    const int crew = tradcom_craft_crew(1);
    offer(marine, 5, 10);
    ASSERT_EQ(tradcom_buy_one(marine), nullptr);
    EXPECT_EQ(+own->person(85)->location_id, 75 + 1);
    EXPECT_EQ(+own->person(85)->duty, duty_code::shuttle_crew_first + 1);
    EXPECT_EQ(tradcom_craft_crew(1), crew + 1);
    // A vehicle's hire rides in the vehicle.
    fly(3, 2);
    own->kill_person(86);
    ASSERT_EQ(tradcom_buy_one(marine), nullptr);
    EXPECT_EQ(+own->person(86)->location_id, 91 + 2);
    EXPECT_EQ(+own->person(86)->duty, duty_code::vehicle_crew_first + 2);
}

TEST_F(Tradcom, HolderLabelsAndFreeSpacePerShipKind) {
    struct Case {
        int kind;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, {"CARGO BAY 1:", "CARGO BAY 2:", "WEAPON BAY 1:", "WEAPON BAY 2:"}},
        {2, {"CARGO BAY", "CREW"}},
        {3, {"CARGO BAY"}},
        {4, {"CARGO BAY"}},
    };
    own->compute_hold_space();
    for (const Case& c : cases) {
        fly(c.kind, 0);
        device.texts.clear();
        tradcom_hold_labels();
        tradcom_hold_levels();
        std::vector<std::string> labels;
        for (const auto& t : device.texts)
            if (t.text.find_first_of("0123456789-") != 0) labels.push_back(t.text);
        EXPECT_EQ(labels, c.labels) << c.kind;
    }
    // The free figures: the bays', the shuttle's crew seats, the transporter's 1500.
    fly(0, 0);
    device.texts.clear();
    tradcom_hold_levels();
    EXPECT_TRUE(drew(std::to_string(own->bay_free_space(0))));
    EXPECT_TRUE(drew(std::to_string(own->bay_free_space(2))));
    fly(2, 0);
    device.texts.clear();
    tradcom_hold_levels();
    EXPECT_TRUE(drew(std::to_string(20 - tradcom_craft_crew(0))));
    fly(4, 0);
    device.texts.clear();
    tradcom_hold_levels();
    EXPECT_TRUE(drew(std::to_string(own->transporter_free_space())));
    // A carrier without weapon bays shows them empty, dividing nothing.
    fly(0, 0);
    carrier().weapon_bays = 0;
    device.texts.clear();
    tradcom_hold_levels();
    EXPECT_EQ(device.texts.size(), 4u);
}

TEST_F(Tradcom, TheCategoryMenuByCasteCareerAndShipType) {
    struct Case {
        int caste, career, kind;
        std::vector<int> entries;
        int first;
    };
    const Case cases[] = {
        {2, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}, 2},  // a commander sees contraband and personnel
        {2, 1, 0, {0, 1, 2, 3, 4, 6}, 2},        // a law-abiding pilot sees no contraband
        {0, 3, 0, {0, 1, 2, 3, 4, 6}, 2},
        {6, 2, 2, {0, 1, 2, 3, 4, 6}, 2},
        {1, 1, 0, {0, 1, 2, 3, 4, 5, 6}, 2},
        {4, 0, 2, {0, 1, 2, 3, 4, 5, 6}, 0},  // personnel only on the carrier
        {3, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    for (const Case& c : cases) {
        own->caste = int16_t(c.caste);
        own->career = int16_t(c.career);
        fly(c.kind, 0);
        EXPECT_EQ(tradcom_menu_categories(), c.entries) << c.caste << " " << c.career << " " << c.kind;
        EXPECT_EQ(tradcom_first_category(), c.first) << c.caste;
    }
}

TEST_F(Tradcom, TheNeedsAreSummedOverTheCarrierAndItsCraft) {
    const int part = 60;
    system_entry& row = system_table[100];
    row.part_count = 2;
    row.parts[0] = 999;
    row.parts[1] = int16_t(part);
    auto needs = [&](int component, int units) {
        component_record& c = *own->component(component);
        c.type = 100;
        c.parts_needed[1] = uint8_t(units);
    };
    ASSERT_GE(carrier().fc_count(), 3);
    ASSERT_GE(carrier().sc_count(), 2);
    ASSERT_GE(carrier().oc_count(), 1);
    needs(4, 2);          // the carrier
    needs(321 + 5, 3);    // shuttle 1's sixth system
    needs(513, 4);        // vehicle 0
    needs(65 + 16 * 2, 7);  // fighter 2, destroyed: not counted
    own->fc[2].status = craft_destroyed;
    tradcom_compute_needed();
    EXPECT_EQ(tradcom_needed[part], 2 + 3 + 4);
    // The row shows "needed/held".
    own->items[part] = 6;
    tradcom_list(1, true);
    tradcom_first_item = part;
    tradcom_list(1, false);
    EXPECT_TRUE(drew("9/6"));
}

TEST_F(Tradcom, TheListShowsFifteenRowsAndPagesByFifteen) {
    tradcom_list(3, true);  // items 95..256
    EXPECT_EQ(tradcom_first_item, 95);
    EXPECT_EQ(spot_values(3, tradcom_buy).size(), 15u);
    EXPECT_EQ(spot_values(3, tradcom_sell).size(), 15u);
    EXPECT_EQ(spot_values(2, tradcom_scroll), std::vector<int>{15});
    fe_hotspot down{};
    down.value = 15;
    tradcom_scroll(&down);
    EXPECT_EQ(tradcom_first_item, 110);
    EXPECT_EQ(spot_values(2, tradcom_scroll), (std::vector<int>{-15, 15}));
    // The last page: the down arrow goes while an item is left below.
    tradcom_first_item = 256 - 15;
    tradcom_list(3, false);
    EXPECT_EQ(spot_values(2, tradcom_scroll), (std::vector<int>{-15, 15}));
    tradcom_first_item = 256 - 14;
    tradcom_list(3, false);
    EXPECT_EQ(spot_values(2, tradcom_scroll), std::vector<int>{-15});
    // Personnel: four rows, hire buttons only.
    tradcom_list(tradcom_personnel, true);
    EXPECT_EQ(spot_values(3, tradcom_buy), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(spot_values(3, tradcom_sell).empty());
}

TEST_F(Tradcom, TheSearchByCasteAndRaceWithThePodDrawnBothWays) {
    struct Case {
        int race, caste;
        const char* place;
        int draw;
        bool searched, pod;
    };
    const Case cases[] = {
        {2, 2, "PRIME OUTPOST", 20, true, false},  // the field holds "PRIME OUTPO"
        {2, 2, "PRIME OUTPOST", 21, true, true},
        {3, 0, "VERGE DEPOT", 50, true, true},       // a station that forbids contraband
        {1, 2, "PRIME OUTPOST", 99, false, false},   // a Terran is not searched
        {2, 1, "PRIME OUTPOST", 99, false, false},   // nor an insurgent
        {2, 2, "Lantern Hold", 99, false, false},    // contraband is allowed there
        {2, 2, "NOWHERE", 99, false, false},         // no place of the region: no search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " " + std::to_string(c.draw) + " race " + std::to_string(c.race));
        own->new_game(1);
        fly(0, 0);
        own->race = int16_t(c.race);
        own->caste = int16_t(c.caste);
        at(c.place);
        ASSERT_EQ(+own->items[contraband], 3);  // the demo's start stock
        own->transfer[contraband + 1] = 2;
        own->sc[0].status = craft_ready;
        own->sc[0].cargo[contraband + 2] = 4;
        const uint16_t violations = own->violations;
        const size_t log_size = log().size();
        const bool searched = c.searched;
        const int taken = tradcom_confiscate(c.draw);
        EXPECT_EQ(taken > 0, searched);
        EXPECT_EQ(+own->items[contraband], searched ? 0 : 3);
        EXPECT_EQ(+own->sc[0].cargo[contraband + 2], searched ? 0 : 4);
        EXPECT_EQ(+own->transfer[contraband + 1], c.pod ? 0 : 2);
        // The count changes only where the violation counts (Terrans of castes 0 and 2).
        EXPECT_EQ(+own->violations, violations);
        EXPECT_EQ(log().size() > log_size, searched);
        if (searched) EXPECT_NE(log().find("TRADCOM_VIOLATION"), std::string::npos);
    }
    EXPECT_FALSE(tradcom_pod_searched(20));
    EXPECT_TRUE(tradcom_pod_searched(21));
}

TEST_F(Tradcom, ASearchThatTookSomethingShowsItsNoticeUntilItsButtonIsClicked) {
    device.textureSizes["iibox.bmp"] = {360, 200};
    device.textureSizes["srb01.bmp"] = {80, 28};
    own->race = 2;
    at("PRIME OUTPOST");
    // The button lies 180 right of and 150 below the box's corner (140, 120).
    kit_state().script = [](int pump) {
        if (pump >= 3) {
            kit_state().mouse_x = 140 + 180 + 10;
            kit_state().mouse_y = 120 + 150 + 10;
            kit_state().buttons = 1;
        }
    };
    tradcom_violation_check();
    EXPECT_GE(kit_state().pumps, 3);
    EXPECT_EQ(+own->items[contraband], 0);
    EXPECT_TRUE(drew("TRADCOM_VIOLATION"));
    for (int layer = 1; layer < fe_layer_count; ++layer) EXPECT_EQ(fe_layers[layer], nullptr) << layer;
    // Nothing left to take: no notice, no loop.
    kit_state().script = nullptr;
    const int pumps = kit_state().pumps;
    device.texts.clear();
    tradcom_violation_check();
    EXPECT_EQ(kit_state().pumps, pumps);
    EXPECT_FALSE(drew("TRADCOM_VIOLATION"));
}

TEST_F(Tradcom, AShuttleIsSearchedWithTheVehicleItCarries) {
    own->race = 2;
    at("PRIME OUTPOST");
    fly(2, 3);
    own->sc[3].cargo[contraband] = 1;
    own->sc[3].oc = 5;
    own->oc[5].cargo[contraband + 1] = 2;
    own->oc[6].cargo[contraband + 1] = 2;
    EXPECT_EQ(tradcom_confiscate(0), 2);
    EXPECT_EQ(+own->sc[3].cargo[contraband], 0);
    EXPECT_EQ(+own->oc[5].cargo[contraband + 1], 0);
    EXPECT_EQ(+own->oc[6].cargo[contraband + 1], 2);
    EXPECT_EQ(+own->items[contraband], 3);  // the carrier's stores are not searched from the shuttle
}

TEST_F(Tradcom, TheInformationPageOfThePlanetTheSystemAndThePlace) {
    struct Letter {
        int kind;
        char letter;
        const char* key;
    };
    const Letter letters[] = {
        {0, 'B', "TRADCOM_BIOLOGICAL"}, {0, 'G', "TRADCOM_GAS"},      {0, 'M', "TRADCOM_MINERAL"},
        {0, 'W', "TRADCOM_WATER"},      {0, 'X', "TRADCOM_UNKNOWN"},  {1, 'C', "TRADCOM_CALM"},
        {1, 'M', "TRADCOM_MODERATE"},   {1, 'V', "TRADCOM_VIOLENT"},  {1, 'T', "TRADCOM_UNKNOWN"},
        {2, 'C', "TRADCOM_COLD"},       {2, 'H', "TRADCOM_HOT"},      {2, 'T', "TRADCOM_TEMPERATE"},
        {2, 0, "TRADCOM_UNKNOWN"},
    };
    for (const Letter& l : letters) EXPECT_STREQ(tradcom_letter_key(l.kind, l.letter), l.key) << l.kind << l.letter;

    own->market_level = 120;
    device.texts.clear();
    tradcom_info_page();
    for (const char* text : {"VERGE", "TRADCOM_GAS", "TRADCOM_MODERATE", "TRADCOM_TEMPERATE", "2", "40%",
                             "ORRIN", "HUMAN", "EARTHCOM", "TALLOWMERE", "2", "TRADCOM_SSTATION", "Lantern Hold",
                             "6", "HU", "20%", "TRADCOM_ILLEGAL"})
        EXPECT_TRUE(drew(text)) << text;
    // A base, named in another case and cut by the field.
    at("PRIME OUTPOST");
    std::snprintf(own->dock_location, sizeof own->dock_location, "%s", "prime outpo");
    device.texts.clear();
    tradcom_info_page();
    EXPECT_TRUE(drew("TRADOM_SBASE"));
    EXPECT_TRUE(drew("PRIME OUTPOST"));
    EXPECT_TRUE(drew("TRADCOM_LEGAL"));
    // A location that names no place leaves the right column empty.
    at("NOWHERE");
    device.texts.clear();
    tradcom_info_page();
    EXPECT_FALSE(drew("TRADCOM_TECHLVL"));
}

TEST_F(Tradcom, ALocationCutByItsFieldNamesTheLongerPlace) {
    struct Case {
        const char* place;
        std::string location;
        bool ignore_case, names;
    };
    const Case cases[] = {
        {"VERGE DEPOT", "VERGE DEPOT", false, true},  {"VERGE DEPOT", "verge depot", false, false},
        {"VERGE DEPOT", "verge depot", true, true},   {"PRIME OUTPOST", "PRIME OUTPO", false, true},
        {"PRIME OUTPOST", "PRIME OUTPOS", false, true}, {"PRIME OUTPOST", "PRIME", false, false},
        {"PRIME OUTPOST", "prime outpo", true, true}, {"PRIME OUTPOST", "PRIME OUTPX", false, false},
        {"SLAG REEF", "", false, false},              {"", "", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fe_location_names(c.place, c.location, c.ignore_case), c.names) << c.place << "/" << c.location;
    // Cut to the field, the base is found: its market is bound, its owner
    // makes it friendly and the location is a base.
    own->race = 1;
    own->caste = 2;
    at("PRIME OUTPOST");
    EXPECT_EQ(std::string(own->dock_location), "PRIME OUTPO");
    EXPECT_EQ(shop, markets::at(1));
    EXPECT_TRUE(logistix_friendly_base());
    EXPECT_EQ(fe_location_kind(), 3);
    // A saved game binds no market: entering binds the place's again.
    own->market = {};
    tradcom_bind_market();
    EXPECT_EQ(market_from_handle(own->market), markets::at(1));
}

}  // namespace
