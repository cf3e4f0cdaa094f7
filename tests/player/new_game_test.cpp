// New game on the demo carrier and on the incomplete hauler: the locations
// and their links, the component placement, the crew in every slot at its
// place and duty, the clock, the checks and the craft records; then 2,000
// minutes of crew work keeping every person's values and places consistent.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "core/core.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "tests/player/demo_state.h"

namespace {

class NewGame : public DemoState {
protected:
    void start(const char* asset, int career_number = 0) {
        std::strcpy(g->asset_model, asset);
        g->career = static_cast<int16_t>(career_number);
        gamer = g.get();
        g->new_game(7);
    }
    LOCATION* at(int id) { return g->location_list()->item_at(id); }
    std::set<int> neighbour_ids(int id) {
        std::set<int> ids;
        at(id)->neighbours().for_each([&](const LOCATION* l) { ids.insert(l->get_id()); });
        return ids;
    }
};

TEST_F(NewGame, TheCarrierHas109LocationsInIdOrderWithTheirLinks) {
    start("Maravel fleet carrier");
    ASSERT_EQ(int{g->location_list()->count()}, 109);
    for (int id = 0; id < 109; ++id) ASSERT_EQ(at(id)->get_id(), id);
    const std::map<int, const char*> names = {{0, "VARNHULL"},   {3, "BRIDGE"},      {17, "MEDIBAY"},
                                              {33, "FC BAY 1"},  {48, "FC BAY 16"},  {54, "TROOP DEPLOYMENT BAY"},
                                              {59, "FC 1"},      {90, "SHUTTLE 16"}, {106, "OC 16"},
                                              {107, "PLANET"},   {108, "SPACE"}};
    for (const auto& [id, name] : names) EXPECT_STREQ(at(id)->name(), name) << id;
    EXPECT_EQ(at(15)->capacity(), 9);
    EXPECT_EQ(at(33)->condition_component(), 34);
    EXPECT_NE(dynamic_cast<GALLEY_CLASS*>(at(19)), nullptr);
    EXPECT_NE(dynamic_cast<TROOP_DEPLOYMENT_BAY_CLASS*>(at(54)), nullptr);

    EXPECT_EQ(neighbour_ids(7), (std::set<int>{4, 8, 9, 10, 11, 12, 1}));
    EXPECT_EQ(neighbour_ids(1), (std::set<int>{7, 16, 31, 52}));
    // The carrier lacks the fitness center and the library: those links are not made.
    EXPECT_EQ(neighbour_ids(52), (std::set<int>{50, 53, 54, 55, 56, 1}));
    EXPECT_TRUE(neighbour_ids(57).empty());
    // Four fighters, two shuttles, two ground vehicles.
    EXPECT_EQ(neighbour_ids(32), (std::set<int>{31, 33, 34, 35, 36}));
    EXPECT_EQ(neighbour_ids(36), (std::set<int>{32, 62}));
    EXPECT_TRUE(neighbour_ids(37).empty());
    EXPECT_EQ(neighbour_ids(53), (std::set<int>{52, 75, 76, 91, 92}));
    EXPECT_TRUE(neighbour_ids(0).empty());
    EXPECT_FALSE(g->link_locations(52, 57));
}

TEST_F(NewGame, ComponentsSitInTheirLocations) {
    start("Maravel fleet carrier");
    const std::map<int, int> placed = {{1, 3},   {4, 3},   {5, 4},   {14, 13}, {23, 17}, {34, 33},
                                       {49, 48}, {55, 32}, {54, 49}, {59, 52}, {64, 56}, {60, 54},
                                       {65, 33}, {80, 33}, {113, 36}, {321, 53}, {344, 53}, {513, 53}, {540, 53}};
    for (const auto& [index, location] : placed) EXPECT_EQ(int{g->component(index)->location_id}, location) << index;
    // Craft the carrier does not carry: their components are placed nowhere.
    for (int index : {129, 345, 541, 736}) EXPECT_EQ(int{g->component(index)->location_id}, -1) << index;
    // The first component in the hold's list decides whether prisoners escape.
    EXPECT_EQ(at(19)->components().item_at(0)->index, 19);
    EXPECT_EQ(at(3)->components().item_at(0)->index, 1);
}

TEST_F(NewGame, EverySlotHoldsItsClassAndTheRealCrewStandAtTheirPlaces) {
    start("Maravel fleet carrier");
    EXPECT_NE(dynamic_cast<ALTER_EGO_CLASS*>(g->person(0)), nullptr);
    EXPECT_NE(dynamic_cast<COMBAT_OFFICER_CLASS*>(g->person(5)), nullptr);
    EXPECT_NE(dynamic_cast<TACTICAL_OFFICER_CLASS*>(g->person(8)), nullptr);
    EXPECT_NE(dynamic_cast<ROAMER_CLASS*>(g->person(12)), nullptr);
    EXPECT_NE(dynamic_cast<EMPTY_PILOT_CLASS*>(g->person(13)), nullptr);
    // Everyone in place: officers, pilots by pairs in the fighters' cabins.
    const int officer_places[9] = {3, 30, 3, 3, 3, 6, 17, 18, 3};
    for (int slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(int{g->person(slot)->location_id}, officer_places[slot]) << slot;
        EXPECT_EQ(int{g->person(slot)->duty}, duty_code::on_station) << slot;
    }
    const int pilot_duties[4] = {745, 761, 746, 762};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(int{g->person(9 + k)->location_id}, 59 + k / 2);
        EXPECT_EQ(int{g->person(9 + k)->duty}, pilot_duties[k]);
    }
    for (int k = 4; k < 8; ++k) {
        EXPECT_FALSE(g->person(9 + k)->is_real());
        EXPECT_EQ(g->person(9 + k)->get_location(), nullptr);
    }
    // Six system engineers, at home in personnel quarters 2; the first ten
    // on station would be sent to engineering.
    for (int k = 0; k < 20; ++k) {
        const PERSON_CLASS* e = g->person(17 + k);
        EXPECT_EQ(e->is_real(), k < 6) << k;
        if (k < 6) {
            EXPECT_EQ(e->location_id, 11);
            EXPECT_EQ(e->duty, duty_code::on_station);
            EXPECT_EQ(e->target_id, 30);
        }
    }
    for (int i = 0; i < 10; ++i) {
        const PERSON_CLASS* spare = person_handles.resolve(*g->spare_engineer_slot(i));
        ASSERT_NE(spare, nullptr);
        EXPECT_NE(dynamic_cast<const SYSTEM_ENGINEER_CLASS*>(spare), nullptr);
        EXPECT_EQ(spare->location_id, 107);
        EXPECT_EQ(spare->type, 17 + i);
    }
    EXPECT_EQ(int{g->person(37)->location_id}, 11);  // flight engineers share the quarters
    EXPECT_EQ(int{g->person(57)->location_id}, 9);   // medics
    // Marines 13, 13, 7, 7 of the first four kinds fill the forty slots.
    const int kinds[4] = {2, 1, 3, 4}, counts[4] = {13, 13, 7, 7};
    int k = 0;
    for (int kind = 0; kind < 4; ++kind)
        for (int n = 0; n < counts[kind]; ++n, ++k) {
            auto* m = dynamic_cast<MARINE_CLASS*>(g->person(77 + k));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->marine_type(), kinds[kind]) << k;
            if (k < 10) {
                EXPECT_EQ(m->location_id, 10);
            }
        }
    EXPECT_EQ(k, 40);
    EXPECT_EQ(int{g->person(87)->duty}, duty_code::none);
    for (int slot = 117; slot < 237; ++slot) EXPECT_EQ(int{g->person(slot)->state}, person_vacant) << slot;
    EXPECT_STREQ(static_cast<GUEST_CLASS*>(g->person(117))->name, "- - -");
    EXPECT_NE(dynamic_cast<GUEST_CLASS*>(g->person(124)), nullptr);
    EXPECT_NE(dynamic_cast<EMPTY_GUEST_CLASS*>(g->person(125)), nullptr);
}

TEST_F(NewGame, TheStateStartsAtTheStartDateWithItsRecords) {
    g->violations = 9;
    g->minutes_played = 100;
    start("Maravel fleet carrier");
    EXPECT_EQ(int{g->clock_minutes}, 18544140);
    EXPECT_EQ(int{g->date_countdown}, 180);
    EXPECT_EQ(int{g->profile}, 7);
    EXPECT_EQ(new_game_flag, 1);
    EXPECT_EQ(int{g->carrier_status}, 6);
    EXPECT_EQ(int{g->violations}, 0);
    EXPECT_EQ(int{g->minutes_played}, 0);
    EXPECT_STREQ(g->scenario_file, "cmdr_R0000");
    for (int id : {164, 183, 200, 273, 310, 355, 444, 482}) EXPECT_TRUE(g->check_exists(id, 0, 0)) << id;
    EXPECT_EQ(int{g->items[0]}, item_row(0)->default_inventory());
    // Two cargo bays of 250 less the stored items.
    int cargo0 = 250;
    for (int i = 0; i < item_row_count; ++i)
        if (item_row(i)->hold_category() == 0) cargo0 -= g->items[i] * item_row(i)->unit_size();
    EXPECT_EQ(int{g->bay_free[0]}, cargo0);
    EXPECT_EQ(int{g->transporter_free}, 1500);
    // Power: maxima, half for the solar reactor and the engine, no cloning.
    EXPECT_EQ(int{g->system_power(0)}, 50);
    EXPECT_EQ(int{g->system_power(3)}, 50);
    EXPECT_EQ(int{g->system_power(1)}, 80);
    EXPECT_EQ(int{g->system_power(18)}, 0);
    EXPECT_EQ(int{g->components[14].effective_level()}, 100 * 80);
    // Armament and craft.
    const int16_t weapons[4] = {269, 277, 275, 272};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(int{g->weapon_items[i]}, weapons[i / 5]);
    EXPECT_EQ(int{g->extra_weapon_items[0]}, 287);
    EXPECT_EQ(int{g->extra_weapon_items[9]}, 288);
    EXPECT_EQ(int{g->pod_items[5]}, 198);
    EXPECT_EQ(int{g->pod_states[6]}, 9);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(int{g->sc[k].drone}, k);
        EXPECT_EQ(int{g->sc[k].oc}, k < 2 ? k : 99);
        EXPECT_EQ(int{g->fc_bays[k]}, k);
    }
    EXPECT_EQ(int{g->fc[0].weapons[0]}, 304);  // the carrier's loadout
    EXPECT_EQ(int{g->oc[0].weapons[4]}, 306);
    EXPECT_EQ(int{g->reactor_output}, 100);
}

TEST_F(NewGame, TheIncompleteUnarmedHaulerLeavesItsGapsEmpty) {
    start("Hauler freight tender", 12);
    // No combat officer and no research engineer: empty, unplaced, not given a duty.
    for (int slot : {5, 7}) {
        const PERSON_CLASS* p = g->person(slot);
        EXPECT_NE(dynamic_cast<const EMPTY_OFFICER_CLASS*>(p), nullptr);
        EXPECT_FALSE(p->is_real());
        EXPECT_EQ(p->get_location(), nullptr);
        EXPECT_NE(p->duty, duty_code::on_station);
    }
    EXPECT_NE(dynamic_cast<LACE_CLASS*>(g->person(13)), nullptr);
    EXPECT_NE(dynamic_cast<EMPTY_PILOT_CLASS*>(g->person(9)), nullptr);
    // Every SC below the vehicle count carries one: SC 0..3 carry OC 0..3.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(int{g->sc[k].oc}, k < 4 ? k : 99) << k;
    for (int index : {321, 344, 513, 513 + 4 * 14 - 1}) EXPECT_EQ(int{g->component(index)->location_id}, 53) << index;
    for (int index : {345, 513 + 4 * 14, 65}) EXPECT_EQ(int{g->component(index)->location_id}, -1) << index;
    // Unarmed: every weapon slot empty, the pods as ever.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(int{g->weapon_items[i]}, 9999);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int{g->extra_weapon_items[i]}, 9999);
    EXPECT_EQ(int{g->pod_items[0]}, 196);
    EXPECT_STREQ(g->scenario_file, "_R0000");
    EXPECT_EQ(int{g->bay_free[0]}, 1000 - [] {
        int used = 0;
        for (int i = 0; i < item_row_count; ++i)
            if (item_row(i)->hold_category() < 2) used += item_row(i)->default_inventory() * item_row(i)->unit_size();
        return used;
    }());
}

TEST_F(NewGame, TheScenarioPrefixFollowsTheCareer) {
    const std::map<int, const char*> prefixes = {{1, "psp_R0000"}, {2, "efp_R0000"}, {3, "mrn_R0000"},
                                                 {8, "mrn_R0000"}, {9, "sfm_R0000"}, {-1, "_R0000"}};
    for (const auto& [career_number, file] : prefixes) {
        start("Maravel fleet carrier", career_number);
        EXPECT_STREQ(g->scenario_file, file) << career_number;
    }
}

TEST_F(NewGame, TheSameSeedGivesTheSameCrew) {
    auto skills = [&] {
        crt::srand(51);
        start("Maravel fleet carrier");
        std::vector<int> drawn;
        for (int slot = 0; slot < personnel_slot_count; ++slot) drawn.push_back(g->person(slot)->skill);
        drawn.push_back(g->person(17)->items[83] * 100 + g->person(17)->items[88]);
        return drawn;
    };
    const std::vector<int> first = skills();
    EXPECT_EQ(skills(), first);
    EXPECT_GE(first[1], 15);  // an officer's drawn skill, 15..26
    EXPECT_LE(first[1], 26);
}

// Every person's values in range and each person in exactly the list of the
// location it names.
void expect_consistent(GAMER_CLASS& g, int minute) {
    std::map<const PERSON_CLASS*, int> listed;
    g.location_list()->for_each([&](const LOCATION* l) {
        l->persons().for_each([&](const PERSON_CLASS* p) {
            ++listed[p];
            ASSERT_EQ(p->get_location(), l) << "minute " << minute;
        });
    });
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        const PERSON_CLASS* p = g.person(slot);
        ASSERT_NE(p, nullptr);
        ASSERT_GE(p->health, 0) << slot;
        ASSERT_LE(p->health, 100) << slot;
        ASSERT_GE(p->fatigue, 0) << slot;
        ASSERT_LE(p->fatigue, 100) << slot;
        const int times = listed.count(p) ? listed[p] : 0;
        ASSERT_EQ(times, p->get_location() ? 1 : 0) << "slot " << slot << " minute " << minute;
    }
}

TEST_F(NewGame, TheCrewWorks2000MinutesKeepingEveryInvariant) {
    start("Maravel fleet carrier");
    // Some trouble aboard: an intruder, a prisoner, a wounded officer.
    g->find_free_intruder_slot(22);
    g->find_free_prisoner_slot(19);
    g->person(2)->take_damage(60);
    for (int minute = 0; minute < 2000; ++minute) {
        for (int slot = 0; slot < personnel_slot_count; ++slot) g->person(slot)->update();
        for (int slot = 0; slot < personnel_slot_count; ++slot) g->person(slot)->move_step();
        if (minute % 100 == 0) expect_consistent(*g, minute);
        if (HasFatalFailure()) return;
    }
    expect_consistent(*g, 2000);
}

}  // namespace
