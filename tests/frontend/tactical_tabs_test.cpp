// The tactical computer's medical bay and launch control over the demo
// tables and a new game on the demo carrier: who is a patient, which
// treatment is offered and what it does, cloning with and without power,
// the unit kinds and their stepping, the flight engineers, missions, the
// pilot and copilot posts and the lines the panel shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/frontend/tactical_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int none = duty_code::none;
// Both numbers index the ship's component array, where the tests lower a condition. The cloning
// module's number is also the system number looked up in the carrier class's list of excluded
// systems, so the two uses must stay in step.
constexpr int cloning_module = 23, main_computer = 3;

// Gives the tests a new game with known duties and stocks, so expected counts can be written as
// plain numbers. The helpers put persons into a state, and the tests then call the medical bay or
// launch functions directly or read the hotspots and texts left by a draw. The helpers are public
// because the set-up lambdas in the tables reach them through a TacticalTabs reference, which
// protected access would refuse even inside a test body.
class TacticalTabs : public TacticalGame {
protected:
    void SetUp() override {
        TacticalGame::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the loop below would go on with a game that may not have been built.
        if (HasFatalFailure()) return;
        // Slots without a person are skipped. Real persons start on station and the rest without a
        // duty, and clearing the two remembered duties keeps anything from the new game's own
        // assignments out of the results.
        for (int slot = 0; slot < 237; ++slot)
            if (PERSON_CLASS* p = own->person(slot)) {
                p->duty = int16_t(p->is_real() ? duty_code::on_station : none);
                p->previous_duty = p->earlier_duty = -1;
            }
        // Later stock checks count down from these fives: one heal leaves 4 medipaks, and curing
        // radiation leaves 3 vacpaks.
        own->items[medbay_medipak] = 5;
        own->items[medbay_vacpak] = 5;
    }

public:
    // A fresh game for the next row of a table.
    void reset() {
        // Tearing down before setting up again keeps the calls paired, since the test framework
        // still runs its own TearDown once the test body ends.
        TearDown();
        SetUp();
    }
    int spot_count(int layer, fe_callback callback) {
        int n = 0;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next) n += s->callback == callback;
        return n;
    }
    // Searches the texts the device has gathered so far, not just the last draw. A test that wants
    // to know what one draw wrote must clear device.texts first.
    bool shown(const std::string& text) {
        return std::any_of(device.texts.begin(), device.texts.end(), [&](const auto& t) { return t.text == text; });
    }
    // Dereferences without a check, so the slot must hold a person. A set-up for a slot that may
    // be empty has to ask own->person first.
    PERSON_CLASS& at(int slot) { return *own->person(slot); }
    AssetClass& carrier() { return *asset_manager.classes[0]; }
    // The person lies in the medical bay alive, wounded, with the flags given.
    void in_bay(int slot, int extra_flags = 0, int health = 50) {
        // Duty and location are both needed, as a person with the duty who is still elsewhere does
        // not count as a patient. The state is overwritten whole, so a set-up wanting a dead or
        // cloning person must assign that state after this call, not before it.
        PERSON_CLASS& p = at(slot);
        p.duty = int16_t(duty_code::medibay);
        p.location_id = int16_t(medbay_location);
        p.state = int16_t(person_active | extra_flags);
        p.health = int8_t(health);
    }
    void dead(int slot) {
        // Leaves the duty as it was, so a dead pilot is still on station by duty. That lets the
        // cloning test see the treatment itself move him to the medical bay.
        PERSON_CLASS& p = at(slot);
        p.state = int16_t(person_dead);
        p.location_id = 3;
    }
    // The carrier class with a cloning module: the system kept, a POWER line
    // of minimum 10.
    int give_cloning_module() {
        // The system must be taken off the excluded list and also have a power line, because
        // cloning looks at both the module and its supply. The returned index is the place of that
        // line in own->power, which the cloning test uses to set and read the module's setting.
        std::erase(carrier().system_excludes, cloning_module);
        carrier().power.push_back(power_entry{"cloning module", 10, 30});
        return own->power_index_of(18);
    }

};

// ---- the patient list ----

TEST_F(TacticalTabs, PatientsBySlotRangeAndFlags) {
    struct row {
        const char* what;
        int slot;
        std::function<void(TacticalTabs&)> setup;
        bool listed;
    };
    // Officers and pilots are listed when dead or cloning wherever they are, while engineers and
    // marines must be in the bay. For the latter a state of exactly person_dead drops them, yet
    // dead together with infected keeps them, so the rule depends on the whole state value and not
    // on the dead flag alone.
    const row rows[] = {
        {"an officer in the bay", 3, [](TacticalTabs& t) { t.in_bay(3); }, true},
        {"an officer in the bay but vacant", 3, [](TacticalTabs& t) {
             t.in_bay(3);
             t.at(3).state = person_vacant;
         }, false},
        {"an officer dead on the bridge", 3, [](TacticalTabs& t) { t.dead(3); }, true},
        {"a pilot cloning", 10, [](TacticalTabs& t) { t.at(10).state = person_dead | person_cloning; }, true},
        {"a pilot's cloning suspended", 10, [](TacticalTabs& t) { t.at(10).state = person_cloning_suspended; }, true},
        {"a pilot on station", 10, [](TacticalTabs&) {}, false},
        {"an engineer in the bay", 17, [](TacticalTabs& t) { t.in_bay(17); }, true},
        {"an engineer on his way to the bay", 17, [](TacticalTabs& t) {
             t.in_bay(17);
             t.at(17).location_id = 5;
         }, false},
        {"a dead engineer in the bay", 17, [](TacticalTabs& t) {
             t.in_bay(17);
             t.at(17).state = person_dead;
         }, false},
        {"a dead engineer with another flag", 17, [](TacticalTabs& t) {
             t.in_bay(17);
             t.at(17).state = person_dead | person_infected;
         }, true},
        {"a dead engineer elsewhere", 17, [](TacticalTabs& t) { t.dead(17); }, false},
        {"a marine in the bay", 80, [](TacticalTabs& t) { t.in_bay(80); }, true},
        {"the last marine", 116, [](TacticalTabs& t) { t.in_bay(116); }, true},
        {"an intruder, never", 197, [](TacticalTabs& t) {
             // The slot may hold nobody, and in_bay would then dereference null. The expected
             // result is the same either way.
             if (t.own->person(197)) t.in_bay(197);
         }, false},
    };
    // Starting afresh for each row keeps one row's changes out of the next. The rule is checked on
    // its own and through the built list, where a count of exactly 1 also catches a patient
    // entered twice.
    for (const row& r : rows) {
        reset();
        r.setup(*this);
        EXPECT_EQ(medbay_listed(r.slot), r.listed) << r.what;
        medbay_build_list();
        EXPECT_EQ(std::count(medbay_patients.begin(), medbay_patients.end(), r.slot), r.listed ? 1 : 0) << r.what;
    }
}

TEST_F(TacticalTabs, TheListIsInSlotOrderAndNotRebuiltByATreatment) {
    // The patients are made in the order 80, 10, 17, so a list of 10, 17, 80 can only come from
    // going through the slots and not from the order of arrival.
    in_bay(80);
    dead(10);
    in_bay(17);
    medbay_build_list();
    EXPECT_EQ(medbay_patients, (std::vector<int>{10, 17, 80}));
    // Release takes away the medical bay duty, so slot 17 no longer passes the listing rule. The
    // list still holds three entries until medbay_build_list runs again, which lets the row show
    // RELEASED in the meantime.
    ASSERT_TRUE(medbay_treat(medbay_release, 17));
    EXPECT_EQ(medbay_patients.size(), 3u) << "a released patient stays until the tab opens again";
    EXPECT_EQ(medbay_row_texts(17).treatment, "RELEASED");
    medbay_build_list();
    EXPECT_EQ(medbay_patients, (std::vector<int>{10, 80}));
}

// ---- availability ----

TEST_F(TacticalTabs, EachTreatmentsTestByOfficerStocksAndState) {
    // The four flags are expected for the same person in the same state, so a row shows which
    // treatments a condition blocks and which it leaves alone.
    struct row {
        const char* what;
        int slot;
        std::function<void(TacticalTabs&)> setup;
        bool heal, clone, release, cure;
    };
    const auto module = [](TacticalTabs& t) { t.give_cloning_module(); };
    // Slot 6 is the medical officer: without him on station heal and cure go, but release stays.
    // He may treat himself while lying in the bay. Curing an infection needs a medipak and curing
    // radiation two vacpaks, so one vacpak is refused. Cloning needs a working module, and either
    // the officer or the main computer is enough to run it.
    const row rows[] = {
        {"wounded, the officer on station", 17, [](TacticalTabs& t) { t.in_bay(17); }, true, false, true, false},
        {"the officer off station", 17, [](TacticalTabs& t) {
             t.in_bay(17);
             t.at(6).duty = int16_t(none);
         }, false, false, true, false},
        {"the officer treats himself off station", 6, [](TacticalTabs& t) { t.in_bay(6, person_infected); },
         true, false, true, true},
        {"no medipak", 17, [](TacticalTabs& t) {
             t.in_bay(17, person_infected);
             t.own->items[medbay_medipak] = 0;
         }, false, false, true, false},
        {"at full health", 17, [](TacticalTabs& t) { t.in_bay(17, 0, 100); }, false, false, true, false},
        {"radiated, one vacpak", 17, [](TacticalTabs& t) {
             t.in_bay(17, person_radiated);
             t.own->items[medbay_vacpak] = 1;
         }, true, false, true, false},
        {"radiated, two vacpaks", 17, [](TacticalTabs& t) {
             t.in_bay(17, person_radiated);
             t.own->items[medbay_vacpak] = 2;
         }, true, false, true, true},
        {"being cloned", 9, [](TacticalTabs& t) {
             // The person is laid in the bay first and given the cloning state afterwards, since
             // in_bay would otherwise overwrite it with an active one. With cloning under way even
             // release is refused.
             t.give_cloning_module();
             t.in_bay(9);
             t.at(9).state = person_dead | person_cloning;
         }, false, false, false, false},
        {"a dead pilot: clone only", 10, [module](TacticalTabs& t) {
             module(t);
             t.dead(10);
         }, false, true, false, false},
        {"a dead pilot, no module in the class", 10, [](TacticalTabs& t) { t.dead(10); }, false, false, false, false},
        {"a dead pilot, the module destroyed", 10, [module](TacticalTabs& t) {
             module(t);
             t.dead(10);
             t.own->components[cloning_module].condition = 5;
         }, false, false, false, false},
        {"main computer destroyed, officer on station", 10, [module](TacticalTabs& t) {
             module(t);
             t.dead(10);
             t.own->components[main_computer].condition = 5;
         }, false, true, false, false},
        {"main computer destroyed, officer away", 10, [module](TacticalTabs& t) {
             module(t);
             t.dead(10);
             t.own->components[main_computer].condition = 5;
             t.at(6).duty = int16_t(none);
         }, false, false, false, false},
        {"a dead engineer is no officer or pilot", 17, [module](TacticalTabs& t) {
             // The module is present, so the refusal to clone comes from the slot belonging to an
             // engineer. Heal and cure are still offered because the infected flag keeps this
             // state from being plain person_dead.
             module(t);
             t.in_bay(17, person_infected);
             t.at(17).state = person_dead | person_infected;
         }, true, false, false, true},
    };
    for (const row& r : rows) {
        reset();
        r.setup(*this);
        EXPECT_EQ(medbay_can_heal(r.slot), r.heal) << r.what;
        EXPECT_EQ(medbay_can_clone(r.slot), r.clone) << r.what;
        EXPECT_EQ(medbay_can_release(r.slot), r.release) << r.what;
        EXPECT_EQ(medbay_can_cure(r.slot), r.cure) << r.what;
    }
}

// ---- treatments ----

TEST_F(TacticalTabs, TreatmentsUseTheirStoresAndChangeThePatient) {
    // One medipak is spent, 5 to 4, and the effect is read from the healing field instead of from
    // health.
    in_bay(17);
    ASSERT_TRUE(medbay_treat(medbay_heal, 17));
    EXPECT_EQ(at(17).healing, 25);
    EXPECT_EQ(own->get_item_count(medbay_medipak), 4);

    // With both conditions set, one cure removes one of them. The first takes the infection for a
    // medipak, 4 to 3, and leaves the vacpaks at 5; the second takes the radiation for two
    // vacpaks, 5 to 3.
    in_bay(18, person_infected | person_radiated);
    ASSERT_TRUE(medbay_treat(medbay_cure, 18));
    EXPECT_FALSE(at(18).flags() & person_infected) << "the infection first";
    EXPECT_TRUE(at(18).flags() & person_radiated);
    EXPECT_EQ(own->get_item_count(medbay_medipak), 3);
    EXPECT_EQ(own->get_item_count(medbay_vacpak), 5);
    ASSERT_TRUE(medbay_treat(medbay_cure, 18));
    EXPECT_FALSE(at(18).flags() & person_radiated);
    EXPECT_EQ(own->get_item_count(medbay_vacpak), 3) << "two vacpaks";

    ASSERT_TRUE(medbay_treat(medbay_release, 18));
    EXPECT_EQ(at(18).duty, none);

    // The nutripak stock is shown, never used.
    own->items[medbay_nutripak] = 7;
    in_bay(19, person_infected);
    ASSERT_TRUE(medbay_treat(medbay_cure, 19));
    EXPECT_EQ(own->get_item_count(medbay_nutripak), 7);
}

// The treatment repeats its test when it is called, because stocks and duties may have changed
// since the button was drawn. A refusal must leave state, healing, duty and stocks as they were.
TEST_F(TacticalTabs, ATreatmentWhoseTestFailsAtTheClickDoesNothing) {
    in_bay(17, person_radiated);
    own->items[medbay_vacpak] = 1;
    at(6).duty = int16_t(none);
    const int16_t state = at(17).state, healing = at(17).healing;
    for (int t : {medbay_heal, medbay_clone, medbay_cure}) EXPECT_FALSE(medbay_treat(t, 17)) << t;
    // Slot 20 keeps the bay as his location but gets the on-station duty back, so release is
    // refused because of the duty alone.
    in_bay(20, 0, 100);
    at(20).duty = int16_t(duty_code::on_station);
    EXPECT_FALSE(medbay_treat(medbay_release, 20));
    EXPECT_EQ(at(17).state, state);
    EXPECT_EQ(at(17).healing, healing);
    EXPECT_EQ(own->get_item_count(medbay_vacpak), 1);
    EXPECT_EQ(own->get_item_count(medbay_medipak), 5);
    EXPECT_EQ(at(20).duty, duty_code::on_station);
}

TEST_F(TacticalTabs, CloningSwitchesTheModuleOnOrWaitsSuspended) {
    struct row {
        const char* what;
        int setting;           // the module's power before
        bool starve;           // every other system at its maximum
        int expected_setting;
        int expected_flags;
    };
    // A module already on clones whatever the power balance is. One that is off needs a balance of
    // at least its minimum of 10, and is then set to just that 10; with less it stays at 0 and the
    // clone waits suspended.
    const row rows[] = {
        {"off, power to spare: on by its minimum", 0, false, 10, person_dead | person_cloning},
        {"already on, short of power", 20, true, 20, person_dead | person_cloning},
        {"off and short of power: suspended", 0, true, 0, person_dead | person_cloning_suspended},
    };
    for (const row& r : rows) {
        reset();
        const int e = give_cloning_module();
        dead(10);
        own->power[e] = int16_t(r.setting);
        // The module's own line is skipped so that the setting given by the row survives. The
        // others go to their maximum to use up the power, or to 0 to free it.
        for (int k = 0; k < carrier().power_count() && k < 19; ++k)
            if (k != e) own->power[k] = int16_t(r.starve ? carrier().power_at(k)->maximum : 0);
        // Checks the premise before the treatment. If the demo tables changed so that full load
        // still left 10 to spare, the row would stop here instead of testing the wrong case.
        if (r.starve) ASSERT_LT(own->power_balance(), 10) << r.what;
        else ASSERT_GE(own->power_balance(), 10) << r.what;
        ASSERT_TRUE(medbay_treat(medbay_clone, 10)) << r.what;
        EXPECT_EQ(own->power[e], r.expected_setting) << r.what;
        EXPECT_EQ(at(10).flags(), r.expected_flags) << r.what;
        EXPECT_EQ(at(10).duty, duty_code::medibay) << r.what;
        // Running and suspended cloning both block a second order, so the button cannot start the
        // same person twice.
        EXPECT_FALSE(medbay_can_clone(10)) << r.what << ": cloned once";
    }
}

// Officers such as slot 3 are shown by their title, while the commander, pilots and marines go by
// name. A dead pilot has N/A for life and fatigue, and a vacant post replaces even the officer's
// title.
TEST_F(TacticalTabs, RowTextsByGroup) {
    in_bay(3);
    dead(10);
    in_bay(80, 0, 40);
    at(80).fatigue = 12;
    EXPECT_EQ(medbay_row_texts(3).name, tactical_officer_title(3));
    EXPECT_EQ(medbay_row_texts(0).name, std::string(own->person_name(0)));
    EXPECT_EQ(medbay_row_texts(10).name, std::string(own->person_name(10)));
    const medbay_row pilot = medbay_row_texts(10);
    EXPECT_EQ(pilot.life, "N/A");
    EXPECT_EQ(pilot.fatigue, "N/A");
    EXPECT_EQ(pilot.treatment, std::string(own->person_status_text(10))) << "the dead keep their treatment";
    const medbay_row marine = medbay_row_texts(80);
    EXPECT_EQ(marine.name, std::string(own->person_name(80)));
    EXPECT_EQ(marine.life, "40");
    EXPECT_EQ(marine.fatigue, "12");
    EXPECT_EQ(marine.status, std::string(at(80).status_text()));
    at(3).state = person_vacant;
    EXPECT_EQ(medbay_row_texts(3).name, "VACANT");
}

// ---- launch control ----

TEST_F(TacticalTabs, UnitKindsAndSteppingWrap) {
    EXPECT_EQ(launch_first_kind(), launch_fighters);
    // The two caches hold the unit shown. Index 2 is set so that a refused choice can be told from
    // an accepted one: choosing the same kind or no kind leaves 2, and changing to vehicles sets
    // it back to 0.
    fe_ship_kind_cache = launch_fighters;
    fe_craft_index_cache = 2;
    EXPECT_FALSE(launch_choose_kind(launch_fighters)) << "the same kind";
    EXPECT_EQ(fe_craft_index_cache, 2);
    EXPECT_FALSE(launch_choose_kind(launch_no_kind));
    EXPECT_TRUE(launch_choose_kind(launch_vehicles));
    EXPECT_EQ(launch_kind(), launch_vehicles);
    EXPECT_EQ(launch_index(), 0);
    // Stepping wraps at both ends by the number of units of the kind. With four fighters, 3 and
    // one up gives 0, and 0 and one down gives 3; with two shuttles, 1 and one up gives 0.
    struct step {
        int kind, index, by, expected;
    };
    // Four fighters, two shuttles, two vehicles.
    for (const step& s : {step{1, 3, 1, 0}, step{1, 0, -1, 3}, step{1, 1, 1, 2}, step{2, 1, 1, 0}, step{3, 0, -1, 1}})
        EXPECT_EQ(launch_step_index(s.kind, s.index, s.by), s.expected) << s.kind << " " << s.index << " " << s.by;
    // The class lists are copied before being emptied and put back at the end. The checks in
    // between are EXPECTs, which do not leave the test, so a failed one cannot skip the restoring.
    auto fighters = carrier().fc_classes;
    carrier().fc_classes.clear();
    // With the fighters gone the first kind falls through to shuttles, and when shuttles and
    // vehicles are emptied too it becomes launch_no_kind.
    EXPECT_EQ(launch_first_kind(), launch_shuttles);
    fe_ship_kind_cache = launch_shuttles;
    EXPECT_FALSE(launch_choose_kind(launch_fighters)) << "a kind without units";
    auto shuttles = carrier().sc_classes, vehicles = carrier().oc_classes;
    carrier().sc_classes.clear();
    carrier().oc_classes.clear();
    EXPECT_EQ(launch_first_kind(), launch_no_kind);
    // Without units the tab shows its head and nothing else.
    fe_ship_kind_cache = launch_no_kind;
    fe_craft_index_cache = 0;
    // Clears the layers from 2 up first, so that what is counted afterwards comes from this draw.
    // Only the kind menu's hotspot may remain.
    fe_clear_layers(2, true);
    flight_status_draw();
    int spots = 0;
    for (int layer = 2; layer < fe_layer_count; ++layer)
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next) spots += s->callback != launch_kind_menu;
    EXPECT_EQ(spots, 0);
    EXPECT_EQ(spot_count(2, launch_kind_menu), 1);
    carrier().fc_classes = fighters;
    carrier().sc_classes = shuttles;
    carrier().oc_classes = vehicles;
}

// The pod status counts as destroyed for a fighter but not for a shuttle, and craft_destroyed_b
// does not count for a fighter.
TEST_F(TacticalTabs, DestroyedUnitsByKindAndStatus) {
    struct row {
        int kind, status;
        bool destroyed;
    };
    const row rows[] = {{1, craft_destroyed, true}, {1, craft_pod, true},       {1, craft_destroyed_b, false},
                        {1, craft_ready, false},    {2, craft_destroyed, true}, {2, craft_pod, false},
                        {3, craft_destroyed, true}, {5, craft_destroyed, true}, {4, craft_destroyed, false}};
    for (const row& r : rows) {
        // The same status goes to the first unit of four arrays at once, so the kind passed in is
        // the only thing that can make two results differ.
        own->fc[0].status = own->sc[0].status = own->oc[0].status = own->drones[0].status = int16_t(r.status);
        EXPECT_EQ(launch_unit_destroyed(r.kind, 0), r.destroyed) << r.kind << " " << r.status;
    }
}

// The panel offers a unit's buttons only while it is aboard, and a
// destroyed unit only its destroyed line.
TEST_F(TacticalTabs, ButtonsOfUnitsAboardOnly) {
    // Counts what the last flight_status_draw left on layer 2, so a draw must come between a
    // change of status and a count. Engineers and mission have two hotspots each, one per
    // direction.
    auto buttons = [] {
        int n = 0;
        for (const fe_hotspot* s = fe_layers[2]; s; s = s->next)
            n += s->callback == launch_engineers_button || s->callback == launch_mission_button ||
                 s->callback == launch_auto_arm_button || s->callback == fc_pilot_assign ||
                 s->callback == fc_copilot_assign;
        return n;
    };
    fe_ship_kind_cache = launch_fighters;
    fe_craft_index_cache = 1;
    flight_status_draw();
    EXPECT_EQ(buttons(), 2 + 2 + 1 + 2) << "engineers, mission, auto-arm, pilot and copilot";
    own->fc[1].status = craft_deployed;
    flight_status_draw();
    EXPECT_EQ(buttons(), 0);
    own->fc[1].status = craft_destroyed;
    // The earlier draws already wrote the average line. Without clearing, the check that a
    // destroyed unit does not show it would find the old text and fail.
    device.texts.clear();
    flight_status_draw();
    EXPECT_EQ(buttons(), 0);
    EXPECT_TRUE(shown("TACTICAL_DESTROYED"));
    EXPECT_FALSE(shown("TACTICAL_OPERATIONAVG")) << "the destroyed line only";
    // The commander in the pilot's seat shows as the commander's text.
    own->fc[1].status = craft_ready;
    // A pilot's duty carries the fighter's index, so pilot_first + 1 seats the commander, slot 0,
    // in the fighter with index 1, the one shown.
    at(0).duty = duty_code::pilot_first + 1;
    device.texts.clear();
    flight_status_draw();
    EXPECT_TRUE(shown("TACTICAL_CMDR"));
    EXPECT_TRUE(shown("TACTICAL_OPERATIONAVG"));
    EXPECT_EQ(fc_pilot_assign(nullptr), 0);
    fe_ship_kind_cache = launch_shuttles;
    fe_craft_index_cache = 0;
    flight_status_draw();
    EXPECT_EQ(buttons(), 2) << "a shuttle: the mission only";
}

TEST_F(TacticalTabs, OperationAverageAndItsUnitWithoutSystems) {
    const std::vector<launch_component_line> lines = launch_component_lines(launch_fighters, 0);
    ASSERT_FALSE(lines.empty());
    // One component is lowered to 40 so that the average has to be worked out and cannot simply
    // repeat a common value. The lines are fetched again afterwards for the sum to include it. The
    // division drops the remainder: conditions of 95 and 40 would give 67%.
    own->component(lines[0].component)->condition = 40;
    int sum = 0;
    for (const launch_component_line& l : launch_component_lines(launch_fighters, 0)) sum += l.condition;
    EXPECT_EQ(launch_operation_average(launch_fighters, 0), std::to_string(sum / int(lines.size())) + "%");
    // A fighter class without any of its components' systems: no average.
    AssetClass* fighter = const_cast<AssetClass*>(carrier().fc_at(0));
    ASSERT_NE(fighter, nullptr);
    const auto excludes = fighter->system_excludes;
    // Excluding the system type of all 16 component places leaves no line to average, and the
    // result must then be N/A, as there is nothing to divide by.
    for (int k = 0; k < 16; ++k) fighter->system_excludes.push_back(logistix_system_type_of(launch_fighters, 0, k));
    EXPECT_TRUE(launch_component_lines(launch_fighters, 0).empty());
    EXPECT_EQ(launch_operation_average(launch_fighters, 0), "N/A");
    fighter->system_excludes = excludes;
}

// Engineers sit in slots from 37, and their duty is readying_first plus the fighter's index. The
// first one assigned turns an offline fighter to readying and starts its countdown at 30; taking
// the last one away leaves it readying but with dashes for a time.
TEST_F(TacticalTabs, FlightEngineersReadyAnOfflineFighter) {
    own->fc[2].status = craft_offline;
    EXPECT_EQ(launch_engineers_on_station(), 4);
    EXPECT_EQ(launch_status_time(launch_fighters, 2), "");
    ASSERT_TRUE(launch_engineer_step(2, 1));
    EXPECT_EQ(at(37).duty, duty_code::readying_first + 2) << "the first on station";
    EXPECT_EQ(own->fc[2].status, craft_readying);
    EXPECT_EQ(own->fc[2].readying_left, 30);
    EXPECT_EQ(launch_engineers_readying(2), 1);
    EXPECT_EQ(launch_engineers_on_station(), 3);
    EXPECT_NE(launch_status_time(launch_fighters, 2), "- - - - -") << "a countdown with an engineer";
    // The countdown is set to 12 by hand so that a restart at 30 by the second engineer would
    // show.
    own->fc[2].readying_left = 12;
    ASSERT_TRUE(launch_engineer_step(2, 1));
    EXPECT_EQ(own->fc[2].readying_left, 12) << "readying already: the countdown runs on";
    EXPECT_EQ(launch_engineers_readying(2), 2);
    // Two engineers are still on station here, so the refusal comes from the limit per fighter and
    // not from a lack of people.
    EXPECT_FALSE(launch_engineer_step(2, 1)) << "two at most";
    EXPECT_EQ(launch_engineers_on_station(), 2);
    // Down: one press, one engineer.
    ASSERT_TRUE(launch_engineer_step(2, -1));
    EXPECT_EQ(launch_engineers_readying(2), 1);
    EXPECT_EQ(at(37).duty, duty_code::on_station);
    ASSERT_TRUE(launch_engineer_step(2, -1));
    EXPECT_EQ(launch_engineers_readying(2), 0);
    EXPECT_FALSE(launch_engineer_step(2, -1));
    EXPECT_EQ(launch_status_time(launch_fighters, 2), "- - - - -") << "readying without engineers";
    // Three readying it (set from elsewhere): still one press, one engineer.
    for (int i = 37; i < 40; ++i) at(i).duty = int16_t(duty_code::readying_first + 2);
    // Setting the duties directly gets past the limit of two. The press must free only the lowest
    // slot, 37, and not trim the crew to the limit.
    ASSERT_TRUE(launch_engineer_step(2, -1));
    EXPECT_EQ(at(37).duty, duty_code::on_station);
    EXPECT_EQ(at(38).duty, duty_code::readying_first + 2);
    EXPECT_EQ(at(39).duty, duty_code::readying_first + 2);
    // Nobody on station: the first idle one is not taken either.
    for (int i = 37; i < 57; ++i)
        if (own->person(i)->is_real()) own->person(i)->duty = int16_t(none);
    // The loop above also took the duties of those readying the fighter, so its crew is below the
    // limit. The step fails because an engineer with no duty is not counted as available.
    EXPECT_FALSE(launch_engineer_step(2, 1));
}

// Fighters have missions 0 to 9, shuttles 0 to 8 and vehicles 0 to 3, and a step past either end
// comes round to the other. The step on shuttle 1 also shows that the result is stored in the
// unit.
TEST_F(TacticalTabs, MissionsWrapPerKind) {
    struct row {
        int kind, mission, step, expected;
    };
    // Down from the first lands on the kind's last.
    const row rows[] = {{1, 0, -1, 9}, {1, 9, 1, 0}, {1, 4, 1, 5}, {2, 0, -1, 8},
                        {2, 8, 1, 0},  {3, 0, -1, 3}, {3, 3, 1, 0}, {3, 2, -1, 1}};
    for (const row& r : rows)
        EXPECT_EQ(launch_mission_after(r.kind, r.mission, r.step), r.expected) << r.kind << " " << r.mission;
    own->sc[1].mission = 0;
    launch_mission_step(launch_shuttles, 1, -1);
    EXPECT_EQ(own->sc[1].mission, 8);
    EXPECT_EQ(launch_mission_name(launch_shuttles, 1), GAMER_CLASS::sc_mission_name(8));
    // Auto-arm is kept in config_b as 11 or 12, and two toggles must return to the starting value.
    own->fc[0].config_b = 11;
    launch_toggle_auto_arm(0);
    EXPECT_EQ(own->fc[0].config_b, 12);
    launch_toggle_auto_arm(0);
    EXPECT_EQ(own->fc[0].config_b, 11);
}

TEST_F(TacticalTabs, PilotAndCopilotPosts) {
    struct row {
        const char* what;
        std::function<void(TacticalTabs&)> setup;
        bool copilot_button;
        int value;
        bool changed;
        // 255 stands for an empty post, and also for the commander's when he has the seat cleared.
        // Other results are pilot numbers, where pilot k sits in slot 9 + k: value 2 is the person
        // in slot 11.
        int pilot_after, copilot_after;  // find_fc_pilot and find_fc_copilot of fighter 1
    };
    const auto pilot_of_1 = [](TacticalTabs& t) { t.at(9).duty = duty_code::pilot_first + 1; };
    const row rows[] = {
        {"a vacant fighter takes a pilot", [](TacticalTabs&) {}, false, 2, true, 2, 255},
        {"a manned one takes him as copilot", pilot_of_1, false, 2, true, 0, 2},
        {"both posts taken", [pilot_of_1](TacticalTabs& t) {
             pilot_of_1(t);
             t.at(10).duty = duty_code::copilot_first + 1;
         }, false, 2, false, 0, 1},
        {"a pilot off station", [](TacticalTabs& t) { t.at(11).duty = int16_t(duty_code::medibay); }, false, 2, false,
         255, 255},
        {"a pilot flying another fighter", [](TacticalTabs& t) { t.at(11).duty = duty_code::pilot_first + 3; }, false,
         2, false, 255, 255},
        {"the pilot's post cleared", pilot_of_1, false, -1, true, 255, 255},
        {"the commander's post cleared", [](TacticalTabs& t) { t.at(0).duty = duty_code::pilot_first + 1; }, false,
         -1, true, 255, 255},
        {"a copilot", pilot_of_1, true, 3, true, 0, 3},
        {"a copilot off station", [](TacticalTabs& t) { t.at(12).duty = int16_t(none); }, true, 3, false, 255, 255},
        {"the copilot's post cleared", [](TacticalTabs& t) { t.at(12).duty = duty_code::copilot_first + 1; }, true,
         -1, true, 255, 255},
    };
    for (const row& r : rows) {
        reset();
        r.setup(*this);
        // The pilot button fills the pilot's post first and, if that is taken, the copilot's: with
        // pilot 0 seated, value 2 ends as copilot 2. The copilot button fills only its own post. A
        // value of -1 clears the post, and a pilot who is off station or flying another fighter is
        // refused.
        const bool changed = r.copilot_button ? launch_assign_copilot(1, r.value) : launch_assign_pilot(1, r.value);
        EXPECT_EQ(changed, r.changed) << r.what;
        EXPECT_EQ(own->find_fc_pilot(1), r.pilot_after) << r.what;
        EXPECT_EQ(own->find_fc_copilot(1), r.copilot_after) << r.what;
    }
}

TEST_F(TacticalTabs, PostTextsAndCrewCounts) {
    EXPECT_EQ(launch_post_text(1, false), "VACANT");
    at(0).duty = duty_code::pilot_first + 1;
    EXPECT_EQ(launch_post_text(1, false), "COMMANDER");
    at(10).duty = duty_code::copilot_first + 1;
    EXPECT_EQ(launch_post_text(1, true), std::string(own->person_name(10)));
    // The argument is a pilot number, so 1 means slot 10. The text numbers fighters from one,
    // which turns the duty's index 1 into FC2. A pilot without a post gives an empty text.
    EXPECT_EQ(launch_pilot_post(1), "FC2 COPILOT");
    at(11).duty = duty_code::pilot_first + 3;
    EXPECT_EQ(launch_pilot_post(2), "FC4 PILOT");
    EXPECT_EQ(launch_pilot_post(3), "");

    // Crew duties carry the unit's index too, so three persons on shuttle_crew_first + 1 count for
    // shuttle 1 and leave shuttle 0 at none.
    for (int slot : {77, 78, 79}) at(slot).duty = int16_t(duty_code::shuttle_crew_first + 1);
    EXPECT_EQ(launch_crew_count(launch_shuttles, 1), 3);
    EXPECT_EQ(launch_crew_count(launch_shuttles, 0), 0);
    at(80).duty = int16_t(duty_code::vehicle_crew_first);
    EXPECT_EQ(launch_crew_count(launch_vehicles, 0), 1);
    // Places 0 and 4 are filled with empty ones between them, so the count of 2 shows that a gap
    // does not end the search.
    for (int i = 0; i < 10; ++i) own->oc[0].weapons[i] = i == 0 || i == 4 ? 300 : empty_item;
    EXPECT_EQ(launch_missile_count(0), 2);
}

}  // namespace
