// The officers' department checks on a new game of the demo carrier: the
// post pairs (a dead officer keeps his report), supply ladders, the craft
// communications, the intruder power cut, the special devices, and the
// engineers' choice of the next repair.
#include <gtest/gtest.h>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "tests/player/demo_state.h"

namespace {

class Advisories : public CarrierState {
protected:
    int queued(int row) {
        int n = 0;
        g->message_list()->for_each([&](const crew_message* m) { n += m->sound_row == row ? 1 : 0; });
        return n;
    }
    void drain() {
        while (!g->rewind_messages()) g->pop_message();
    }
    bool given(int id) { return g->check_exists(id, 0, 0); }
};

TEST_F(Advisories, PostPairsReportOnceEachWayAndADeadOfficerKeepsHisReport) {
    g->department_checks();
    EXPECT_EQ(queued(164), 0);  // new game counts the reports as given
    PERSON_CLASS* flight = g->person(2);
    flight->set_duty(duty_code::none);
    g->department_checks();
    EXPECT_EQ(queued(163), 1);
    g->department_checks();
    EXPECT_FALSE(given(164));  // off duty once: the next arrival is reported
    EXPECT_EQ(queued(163), 1);
    flight->set_duty(duty_code::on_station);
    g->place_person(2, 3);
    g->department_checks();
    EXPECT_EQ(queued(164), 1);

    // Dead and back at his post: no report, he was never off duty.
    g->department_checks();
    flight->kill();
    g->department_checks();
    flight->restore();
    flight->set_duty(duty_code::on_station);
    g->place_person(2, 3);
    drain();
    g->department_checks();
    EXPECT_EQ(queued(164), 0);
}

TEST_F(Advisories, SupplyLaddersJumpInOneMinute) {
    g->person(6)->skill = 50;
    g->items[26] = 0;
    g->department_checks();
    EXPECT_TRUE(given(324));
    g->items[26] = 30;
    g->department_checks();
    EXPECT_FALSE(given(324));
    EXPECT_FALSE(given(323));
    EXPECT_TRUE(given(322));
    g->items[26] = 150;
    g->department_checks();
    EXPECT_FALSE(given(322));

    g->items[71] = 10;  // the chief engineer's fuel
    g->department_checks();
    EXPECT_TRUE(given(429));
    g->items[6] = 3;  // the combat officer's kits
    g->department_checks();
    EXPECT_TRUE(given(297));
}

TEST_F(Advisories, CraftCommunicationsAreJudgedInOneMinute) {
    g->fc[0].status = craft_deployed;
    g->fc[0].components[4].condition = 5;
    g->fc[1].status = craft_deployed;
    g->department_checks();
    EXPECT_EQ(queued(196), 1);
    EXPECT_FALSE(given(196));  // the intact second fighter re-arms it
}

TEST_F(Advisories, TheTacticalOfficerCutsLaunchPowerOnceForIntruders) {
    g->person(8)->skill = 50;
    const int lc = g->power_index_of(14);
    ASSERT_NE(g->find_free_intruder_slot(20), 255);
    g->department_checks();
    EXPECT_EQ(g->power[lc], 0);
    EXPECT_EQ(g->intruder_shutdown_armed, 0);
    g->power[lc] = 30;
    g->department_checks();
    EXPECT_EQ(g->power[lc], 30);  // cut once until no intruder is aboard
}

TEST_F(Advisories, SpecialDevicesNeedASkilledEngineer) {
    PERSON_CLASS* research = g->person(7);
    research->skill = 60;
    g->items[435] = 1;
    g->department_checks();
    EXPECT_EQ(queued(471), 1);
    EXPECT_EQ(g->special_item_state(435), 0);
    research->skill = 80;
    g->department_checks();
    EXPECT_EQ(queued(462), 1);
    EXPECT_EQ(g->special_item_state(435), 1);
    // In use: one chance in five a minute to be ready.
    for (int i = 0; i < 200 && g->special_item_state(435) == 1; ++i) g->department_checks();
    EXPECT_EQ(g->special_item_state(435), 2);
    EXPECT_EQ(queued(472), 1);
}

TEST_F(Advisories, TheEngineersTakeTheNextRepair) {
    g->person(1)->skill = 60;
    for (int k = 0; k < 6; ++k) {
        g->person(17 + k)->fatigue = 0;
        g->person(17 + k)->health = 100;
    }
    g->components[30].condition = 60;  // a plain component
    g->components[54].condition = 80;  // the reactor core comes first
    g->components[54].parts_needed[1] = 1;
    bool upgrade = true;
    EXPECT_EQ(g->next_repair_target(upgrade), 54);
    EXPECT_FALSE(upgrade);
    g->department_checks();
    EXPECT_GT(g->count_engineers_on(54), 0);
    EXPECT_EQ(g->components[54].repair_kind, 1);
    EXPECT_TRUE(given(438));  // fewer than ten engineers
    g->components[54].restore();
    EXPECT_EQ(g->next_repair_target(upgrade), 30);
}

// With nothing damaged a held upgrade is installed: the level held, not the
// current one again, and only on a component whose main part stands for the
// list (the demo's reactor row names a plain part). Anything else would halve
// the component for nothing, and again each time the work ends.
TEST_F(Advisories, TheEngineersInstallOnlyAHeldUpgradeTheComponentTakes) {
    g->person(1)->skill = 60;
    for (int k = 0; k < 6; ++k) {
        g->person(17 + k)->fatigue = 0;
        g->person(17 + k)->health = 100;
    }
    for (int c = 0; c < 65; ++c) g->components[c].restore();
    const AssetClass* a = g->asset_class();
    ASSERT_NE(a, nullptr);
    for (int k = 0; k < 4; ++k) {
        g->upgrade_levels[k] = 0;
        for (int j = 0; j < a->upgrade_count(k); ++j) g->items[a->upgrade(k, j)] = 0;
    }
    ASSERT_EQ(a->upgrade_count(0), 2);
    ASSERT_EQ(a->upgrade_count(1), 2);
    bool upgrade = false;

    g->items[a->upgrade(0, 1)] = 1;  // a reactor upgrade the reactor's row does not take
    EXPECT_EQ(g->next_repair_target(upgrade), -1);
    g->department_checks();
    EXPECT_EQ(g->components[51].condition, 100);
    EXPECT_EQ(g->upgrade_levels[0], 0);

    const int better = a->upgrade(1, 1);
    g->items[better] = 1;
    g->department_checks();
    EXPECT_EQ(g->components[52].repair_kind, 3);
    EXPECT_EQ(g->components[52].condition, 50);
    EXPECT_EQ(g->upgrade_levels[1], 1);
    EXPECT_EQ(g->items[better], 0);
    g->components[52].restore();
    EXPECT_EQ(g->next_repair_target(upgrade), -1) << "nothing left to install";
}

}  // namespace
