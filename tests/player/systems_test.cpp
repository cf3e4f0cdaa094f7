// The carrier's systems on a new game of the demo carrier: the reports and
// consequences of a hit on each kind of component, repairs from the stock or
// a client's base purchase, the engineers' teams, the power budget, the
// per-minute systems step (the reactor-core emergency, hazardous cargo, the
// weapon slots refilled), the environment state and the medical step.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "tests/player/demo_state.h"

namespace {

class Systems : public CarrierState {
protected:
    // The rows of the messages queued since the last call, in order; the
    // queue is emptied.
    std::vector<int> drain() {
        std::vector<int> rows;
        while (!g->rewind_messages()) {
            g->message_list()->for_each([&](const crew_message* m) { rows.push_back(m->sound_row); });
            while (!g->rewind_messages()) g->pop_message();
        }
        return rows;
    }
    bool told(int row) {
        bool found = false;
        g->message_list()->for_each([&](const crew_message* m) { found = found || m->sound_row == row; });
        return found;
    }
    LOCATION* at(int id) { return g->location_list()->item_at(id); }
    bool contaminated(int id) { return (at(id)->flags() & location_contaminated) != 0; }
    int entry(int system) { return g->power_index_of(system); }
    AssetClass& carrier() { return *asset_manager.classes[0]; }
};

TEST_F(Systems, HitsReportAtTheirThresholds) {
    struct Case {
        int component, before, amount;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {64, 100, 10, {409}},        {64, 90, 80, {242, 410}}, {63, 100, 5, {407}},  {63, 50, 40, {244, 407}},
        {7, 100, 15, {279}},         {7, 80, 50, {}},          {26, 95, 85, {234}},  {26, 95, 80, {}},
        {31, 100, 90, {437}},        {36, 100, 15, {284}},     {58, 100, 20, {288}}, {60, 100, 90, {280}},
        {12, 0, 50, {}},  // a component at 0 takes nothing
    };
    for (const Case& c : cases) {
        drain();
        for (int m : c.messages) g->remove_check(m, 0, 0);
        g->components[c.component].condition = static_cast<int8_t>(c.before);
        g->damage_component(c.component, c.amount);
        std::vector<int> got = drain();
        // Only the reports of the hit itself: the FC or people hurt may add others.
        std::vector<int> reports;
        for (int m : got)
            if (std::find(c.messages.begin(), c.messages.end(), m) != c.messages.end()) reports.push_back(m);
        EXPECT_EQ(reports, c.messages) << c.component << " " << c.before;
        EXPECT_EQ(int{g->components[c.component].condition}, std::max(0, c.before - c.amount));
        g->components[c.component].restore();
    }
    // Told once: the same report again says nothing.
    g->components[64].condition = 100;
    g->damage_component(64, 5);
    EXPECT_FALSE(told(409));
}

TEST_F(Systems, ConditionsCrossingTheirMarksContaminate) {
    struct Case {
        int component, before, amount, location;  // location -1: deck 3
        bool contaminates;
    };
    const Case cases[] = {
        {6, 70, 10, 5, true},  {6, 60, 10, 5, false}, {20, 55, 10, 16, true}, {50, 80, 20, 49, true},
        {51, 65, 1, 50, true}, {52, 90, 30, 45, true}, {54, 70, 10, 75, true}, {64, 40, 10, -1, true},
        {64, 34, 10, -1, false},
    };
    for (const Case& c : cases) {
        for (int id = 0; id < 109; ++id) at(id)->decontaminate(location_contaminated);
        g->components[c.component].condition = static_cast<int8_t>(c.before);
        g->damage_component(c.component, c.amount);
        const bool got = c.location < 0 ? g->deck_contaminated(3) : contaminated(c.location);
        EXPECT_EQ(got, c.contaminates) << c.component << " " << c.before;
        g->components[c.component].restore();
    }
}

TEST_F(Systems, HitsSpoilCargoAndSlotsUnderASeededGenerator) {
    // A sure loss (amount 100) and a seeded partial one that repeats.
    g->items[0] = 40;  // category 0
    const int16_t second = g->items[1];
    g->damage_component(21, 100);
    EXPECT_EQ(+g->items[0], 0);
    EXPECT_EQ(+g->items[1], item_row(1)->hold_category() == 0 ? 0 : second);

    auto slots_after = [&](uint32_t seed) {
        for (int j = 0; j < 20; ++j) g->weapon_items[j] = default_weapon_items[j];
        g->components[25].restore();
        crt::srand(seed);
        g->damage_component(25, 50);
        return std::vector<int16_t>(g->weapon_items, g->weapon_items + 20);
    };
    const std::vector<int16_t> first = slots_after(3);
    EXPECT_EQ(slots_after(3), first);
    const int lost = static_cast<int>(std::count(first.begin(), first.begin() + 10, empty_item));
    EXPECT_GT(lost, 0);
    EXPECT_LT(lost, 10);
    EXPECT_EQ(std::count(first.begin() + 10, first.end(), empty_item), 0);  // pod 2 untouched
}

TEST_F(Systems, DestroyedComponentsHaveTheirConsequences) {
    for (int item = 435; item <= 444; ++item) g->items[item] = 2;
    g->damage_component(18, 100);
    for (int item = 435; item <= 444; ++item)
        EXPECT_EQ(+g->items[item], item == 436 || item == 440 || item == 442 ? 2 : 0) << item;
    g->damage_component(17, 95);
    EXPECT_EQ(+g->items[442], 0);

    g->damage_component(26, 100);
    g->damage_component(30, 100);
    g->damage_component(28, 100);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(+g->extra_weapon_items[i], empty_item);
        EXPECT_EQ(+g->pod_items[i], empty_item);
        EXPECT_EQ(+g->weapon_items[10 + i], empty_item);
    }

    PERSON_CLASS* cloned = g->person(3);
    cloned->state = person_dead | person_cloning;
    g->damage_component(23, 100);
    EXPECT_FALSE(cloned->flags() & person_cloning);

    // An FC bay: the fighter in it loses hull by the hit, and is lost with the bay.
    g->damage_component(36, 15);
    EXPECT_EQ(int{g->fc[2].components[15].condition}, 85);
    g->damage_component(36, 85);
    EXPECT_EQ(+g->fc[2].status, craft_destroyed);
    EXPECT_EQ(+g->fc_bays[2], 255);

    // The engine room's loss adds work to every repair under way.
    g->components[3].state = component_under_repair;
    g->components[3].remaining = 10;
    g->sc[0].status = craft_engineering;
    g->sc[0].components[1].state = component_under_repair;
    g->sc[0].components[1].remaining = 0;
    g->damage_component(31, 20);
    EXPECT_EQ(+g->components[3].remaining, 30);
    EXPECT_EQ(+g->sc[0].components[1].remaining, 20);

    // The shuttle launch bay: shuttles aboard are hurt, then lost.
    g->damage_component(58, 30);
    EXPECT_EQ(int{g->sc[1].components[11].condition}, 70);
    g->damage_component(58, 70);
    EXPECT_EQ(+g->sc[0].status, craft_destroyed);
    EXPECT_EQ(+g->sc[1].status, craft_destroyed);
}

TEST_F(Systems, RepairsTakeMaterialsShareAShortfallAndMarkTheCraft) {
    // Component 1 (the bridge): spare item 102, material 115.
    component_record& bridge = g->components[1];
    bridge.condition = 40;
    bridge.update_state();
    bridge.parts_needed[0] = 1;
    bridge.parts_needed[1] = 4;
    bridge.set_repair_kind(1);
    g->items[115] = 1;
    g->repair_component(1, 0);
    EXPECT_EQ(+g->items[115], 0);
    EXPECT_EQ(bridge.parts_needed[1], 3);
    EXPECT_EQ(bridge.parts_needed[0], 1);  // still missing material
    EXPECT_EQ(bridge.state, component_repair_ordered);
    EXPECT_GT(bridge.remaining, 0);
    EXPECT_LT(int{bridge.repair_target}, 100);  // a share of the work only
    g->items[115] = 9;
    const int16_t before = bridge.remaining;
    g->repair_component(1, 0);
    EXPECT_EQ(+g->items[115], 6);
    EXPECT_EQ(bridge.parts_needed[0], 0);
    EXPECT_EQ(int{bridge.repair_target}, 100);
    EXPECT_GT(bridge.remaining, before);

    // Replacing takes the spare item.
    component_record& nav = g->components[2];
    nav.condition = 10;
    nav.parts_needed[0] = 1;
    nav.set_repair_kind(2);
    const int spare = system_row(nav.type)->parts[0];
    g->items[spare] = 3;
    g->repair_component(2, 0);
    EXPECT_EQ(+g->items[spare], 2);
    EXPECT_EQ(int{nav.repair_target}, 100);

    // A client buying a repair at a base: one engineer-minute.
    network_client = 1;
    component_record& comms = g->components[4];
    comms.condition = 50;
    comms.parts_needed[1] = 1;
    comms.set_repair_kind(1);
    g->repair_component(4, 1);
    network_client = 0;
    EXPECT_EQ(comms.remaining, 1);

    // Repairs of craft components put the craft under repair.
    g->repair_component(65 + 16 * 1 + 3, 0);
    EXPECT_EQ(+g->fc[1].status, craft_engineering);
    g->repair_component(321 + 12 * 0 + 2, 0);
    EXPECT_EQ(+g->sc[0].status, craft_engineering);
    EXPECT_TRUE(told(291));
    g->repair_component(513 + 14 * 1, 0);
    EXPECT_EQ(+g->oc[1].status, craft_engineering);
    EXPECT_TRUE(told(295));
}

TEST_F(Systems, ABaseSuppliesTheMaterialsAndHalvesTheWork) {
    g->set_market_base(0);
    ASSERT_TRUE(g->market);
    g->change_market_stock(115, 50);
    auto order = [&](int from_base) {
        component_record& bridge = g->components[1];
        bridge.restore();
        bridge.condition = 40;
        bridge.update_state();
        bridge.parts_needed[1] = 2;
        bridge.set_repair_kind(1);
        g->repair_component(1, from_base);
        return int{bridge.remaining};
    };
    g->items[115] = 5;
    const int32_t market_before = g->market_stock(115);
    const int aboard = order(0);
    EXPECT_EQ(g->items[115], 3);
    const int at_base = order(1);
    EXPECT_EQ(g->items[115], 3);  // the carrier's own stock is left alone
    EXPECT_EQ(g->market_stock(115), market_before - 2);
    EXPECT_EQ(at_base, aboard - aboard / 2);
}

TEST_F(Systems, EngineerTeamsGrowAndShrink) {
    // Six real engineers: 17..22, the first ten positions on station.
    g->assign_more_engineers(40, 3);
    EXPECT_EQ(g->count_engineers_on(40), 3);
    EXPECT_EQ(+g->person(17)->duty, 40);
    EXPECT_EQ(+g->components[40].state, component_under_repair);
    g->assign_engineers(40, 1);
    EXPECT_EQ(g->count_engineers_on(40), 1);
    EXPECT_EQ(+g->person(17)->duty, 40);  // sent back from the last position
    EXPECT_EQ(+g->person(19)->duty, duty_code::on_station);
    g->assign_more_engineers(40, -1);
    EXPECT_EQ(+g->components[40].state, component_suspended);
    EXPECT_EQ(g->count_idle_engineers(), 6);

    g->assign_more_spare_engineers(41, 2);
    EXPECT_EQ(g->count_spare_engineers_on(41), 2);
    g->components[41].remaining = 30;
    EXPECT_EQ(g->component_repair_time(41), g->clock_minutes + 15);
}

TEST_F(Systems, ChangePowerClampsAndSpeaksOnce) {
    const int nav = entry(6);  // navigation systems: minimum 5, maximum 40
    g->reactor_output = 2000;  // plenty: balancing changes nothing
    struct Case {
        int start, delta, expected;
    };
    const Case cases[] = {{20, 100, 40}, {20, -5, 15}, {20, -17, 0}, {0, 2, 5}, {10, 0, 10}};
    for (const Case& c : cases) {
        g->power[nav] = static_cast<int16_t>(c.start);
        g->change_power(nav, c.delta);
        EXPECT_EQ(+g->power[nav], c.expected) << c.start << " " << c.delta;
    }
    EXPECT_TRUE(told(178));  // navigation fell below its minimum
    drain();
    g->power[nav] = 20;
    g->change_power(nav, -17);
    EXPECT_FALSE(told(178));
    g->change_power(25, 10);  // outside the list: nothing
}

TEST_F(Systems, BalancePowerLowersThenSwitchesOffFromTheLast) {
    const AssetClass& a = carrier();
    for (int e = 0; e < a.power_count(); ++e) g->power[e] = static_cast<int16_t>(a.power_at(e)->maximum);
    g->reactor_output = 100;
    g->balance_power();
    for (int e = 0; e < a.power_count(); ++e) EXPECT_EQ(+g->power[e], a.power_at(e)->minimum);
    EXPECT_TRUE(told(412));
    drain();

    // Minima of 20 against 10 units: switched off from the last until the balance holds.
    g->reactor_output = 10;
    g->balance_power();
    EXPECT_EQ(+g->power[entry(6)], 0);   // navigation, later in the list
    EXPECT_EQ(+g->power[entry(3)], 0);   // engine
    EXPECT_EQ(+g->power[entry(1)], 10);  // main life support kept
    EXPECT_TRUE(told(413));
    g->reactor_output = 500;
    g->balance_power();
    EXPECT_TRUE(told(422));
}

TEST_F(Systems, LaunchControlComesFirstInTheCriticalState) {
    AssetClass& a = carrier();
    const int lc = entry(14);
    const int saved = a.power[lc].minimum;
    a.power[lc].minimum = 20;
    for (int e = 0; e < a.power_count(); ++e) g->power[e] = static_cast<int16_t>(a.power_at(e)->maximum);
    g->power[lc] = 0;
    g->reactor_output = 100;
    g->environment_state = 4;
    g->balance_power();
    a.power[lc].minimum = saved;
    EXPECT_EQ(+g->power[lc], 20);
    EXPECT_GE(g->power_balance(), 0);
}

TEST_F(Systems, TheReactorCoreEmergencyContaminatesTheDecksInTurn) {
    g->components[54].condition = 45;
    EXPECT_EQ(g->systems_step(), 0);
    EXPECT_TRUE(told(415));
    EXPECT_TRUE(told(416));
    EXPECT_TRUE(g->deck_contaminated(2));
    EXPECT_FALSE(g->deck_contaminated(1));
    const int order[3] = {1, 0, 3};
    for (int k = 0; k < 3; ++k) {
        for (int m = 0; m < 29; ++m) g->systems_step();
        EXPECT_FALSE(g->deck_contaminated(order[k])) << k;
        g->systems_step();
        EXPECT_TRUE(g->deck_contaminated(order[k])) << k;
    }
    for (int m = 0; m < 40; ++m) g->systems_step();
    EXPECT_EQ(+g->systems_counter_b, 100);
    EXPECT_GE(+g->environment_state, 2);

    // Destroyed while power still flows: the carrier is lost.
    g->components[54].condition = 10;
    EXPECT_EQ(g->systems_step(), 5);
    g->components[54].restore();
    g->systems_step();
    EXPECT_EQ(+g->systems_counter_b, 0);
}

TEST_F(Systems, HazardousCargoCountsDownToDamage) {
    g->components[21].condition = 40;
    g->items[85] = g->items[92] = g->items[94] = 2;
    int minute_451 = 0;
    for (int minute = 1; minute <= 16; ++minute) {
        drain();
        g->systems_step();
        if (told(451)) minute_451 = minute;
        if (minute == 1) {
            EXPECT_TRUE(g->deck_contaminated(1));
        }
    }
    EXPECT_EQ(minute_451, 14);
    EXPECT_EQ(+g->items[85], 2);
    g->systems_step();
    EXPECT_EQ(+g->items[85], 0);
    EXPECT_EQ(+g->items[92], 0);
    EXPECT_EQ(+g->items[94], 0);
    EXPECT_LT(int{g->components[21].condition}, 40 - 24);
    g->components[21].condition = 60;
    g->systems_step();
    EXPECT_EQ(+g->systems_counter_a, 0);
}

TEST_F(Systems, EmptyWeaponSlotsAreRefilledAndTheEnvironmentFollows) {
    g->weapon_items[0] = empty_item;
    g->weapon_items[7] = empty_item;
    g->items[269] = 5;
    g->items[277] = 5;
    g->systems_step();
    EXPECT_EQ(+g->weapon_items[0], 269);
    EXPECT_EQ(+g->weapon_items[7], 277);
    EXPECT_EQ(+g->items[269], 4);

    struct Case {
        int component, condition, state;
    };
    const Case cases[] = {{54, 25, 4}, {51, 15, 4}, {14, 0, 4}, {64, 10, 4}, {54, 50, 3}, {5, 25, 3},
                          {63, 35, 2}, {51, 75, 2}, {14, 50, 2}, {54, 76, 1}};
    for (const Case& c : cases) {
        g->components[c.component].condition = static_cast<int8_t>(c.condition);
        g->update_environment_state();
        EXPECT_EQ(+g->environment_state, c.state) << c.component << " " << c.condition;
        g->components[c.component].restore();
    }
    g->contaminate_deck(0);
    EXPECT_EQ(+g->environment_state, 2);
    EXPECT_TRUE(g->deck_contaminated(0));
    EXPECT_FALSE(g->deck_contaminated(1));  // the shaft belongs to deck 0 alone
    g->decontaminate_deck(0);
    EXPECT_FALSE(g->any_deck_contaminated());
    EXPECT_EQ(+g->environment_state, 1);
}

TEST_F(Systems, TheMedicalStepTreatsPatientsAndClones) {
    PERSON_CLASS* officer = g->person(6);
    officer->skill = 100;
    PERSON_CLASS* patient = g->person(77);
    g->place_person(77, 17);
    patient->set_duty(duty_code::medibay);
    patient->health = 50;
    patient->add_flags(person_infected);
    g->items[25] = 5;
    EXPECT_EQ(g->count_patients(), 1);
    g->medical_step();
    EXPECT_EQ(+g->items[25], 3);
    EXPECT_FALSE(patient->flags() & person_infected);
    EXPECT_EQ(patient->duty, duty_code::none);
    EXPECT_EQ(patient->healing, 25);

    // A dead medical officer stays dead on a carrier without a cloning
    // module (the demo carrier's class leaves it out), and is cloned once
    // the class has one.
    officer->kill();
    ASSERT_FALSE(carrier().has_system(23));
    g->medical_step();
    EXPECT_EQ(officer->flags() & (person_dead | person_cloning | person_cloning_suspended), person_dead);
    std::erase(carrier().system_excludes, 23);
    g->medical_step();
    EXPECT_TRUE(officer->flags() & (person_cloning | person_cloning_suspended));
}

}  // namespace
