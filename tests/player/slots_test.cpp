// Personnel slots on a new game: the neutral values of slot 255, the crew
// searches (the player found only as a pilot, previous duties counting as
// crew), the status texts of each duty range, the names of every kind, and
// the combat officer's search teams with their reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "tests/player/demo_state.h"

namespace {

class Slots : public CarrierState {};

TEST_F(Slots, Slot255GivesNeutralValuesAndChangesNothing) {
    EXPECT_EQ(g->person_flags(255), person_vacant);
    EXPECT_EQ(g->person_duty(255), duty_code::none);
    g->set_person_duty(255, 744);
    g->clear_person_duty(255);
    g->kill_person(255);
    g->start_healing(255);
    g->cure_person(255);
    EXPECT_EQ(int{g->status}, 0);

    g->kill_person(0);
    EXPECT_EQ(int{g->status}, 2);  // the player killed in action
    EXPECT_TRUE(g->person_flags(0) & person_dead);
    g->start_healing(3);
    EXPECT_EQ(g->person(3)->healing, 25);
    EXPECT_EQ(g->person(37)->type, 37);  // slot 37 is the first flight engineer, not a spare
}

TEST_F(Slots, CountsAndTheAboardTest) {
    EXPECT_EQ(g->count_officers(), 9);
    EXPECT_EQ(g->count_pilots(), 4);
    EXPECT_EQ(g->count_system_engineers(), 6);
    EXPECT_EQ(g->count_flight_engineers(), 4);
    EXPECT_EQ(g->count_medics(), 3);
    EXPECT_EQ(g->count_marines(), 40);
    EXPECT_EQ(g->count_guests(), 0);
    EXPECT_EQ(g->count_prisoners(), 0);
    EXPECT_TRUE(g->is_aboard(3));
    EXPECT_FALSE(g->is_aboard(13));  // an empty pilot
    // A person on the planet is not in the carrier's tree.
    const int spare_on_planet = g->find_free_prisoner_slot(2000);
    EXPECT_FALSE(g->is_aboard(spare_on_planet));
    g->find_free_intruder_slot(20);
    g->find_free_intruder_slot(21);
    EXPECT_EQ(g->count_intruders(), 2);
    const int escapee = g->find_free_prisoner_slot(19);
    EXPECT_EQ(g->count_escapees(), 0);
    g->person(escapee)->set_duty(duty_code::escaped);
    EXPECT_EQ(g->count_escapees(), 1);
}

TEST_F(Slots, CrewSearchesByDuty) {
    // New game: pilots 0 and 1 fly FC 0, 2 and 3 FC 1.
    EXPECT_EQ(g->find_fc_pilot(0), 0);
    EXPECT_EQ(g->find_fc_copilot(0), 1);
    EXPECT_EQ(g->fc_pilot_slot(1), 2);
    EXPECT_EQ(g->fc_copilot_slot(1), 3);
    EXPECT_EQ(g->fc_pilot_aboard(0), 0);
    // FC 2: nobody; then only the player has the duty.
    EXPECT_EQ(g->find_fc_pilot(2), 255);
    g->person(0)->duty = duty_code::pilot_first + 2;
    EXPECT_EQ(g->find_fc_pilot(2), 253);
    g->person(0)->duty = duty_code::copilot_first + 2;
    EXPECT_EQ(g->find_fc_copilot(2), 255);  // the player is never a copilot
    EXPECT_EQ(g->fc_pilot_aboard(2), 255);

    // A marine whose previous duty was SC 1's crew still counts as its crew.
    g->person(80)->previous_duty = duty_code::shuttle_crew_first + 1;
    g->person(90)->duty = duty_code::hijacked_shuttle_first + 1;
    EXPECT_EQ(g->find_sc_crew(1, 0), 80);
    EXPECT_EQ(g->find_sc_crew(1, 1), 90);
    EXPECT_EQ(g->find_sc_crew(1, 2), 255);
    g->person(17)->earlier_duty = duty_code::transporter;
    EXPECT_EQ(g->find_transporter_crew(0), 17);
    g->person(18)->duty = duty_code::vehicle_crew_first;
    EXPECT_EQ(g->find_oc_crew(0, 0), 18);
    // A hostile in the vehicle's cabin counts too.
    const int intruder = g->find_free_intruder_slot(91);
    EXPECT_EQ(g->find_oc_crew(0, 1), intruder);

    // Flight engineers only by their current duty.
    g->person(38)->duty = duty_code::readying_first + 4;
    g->person(39)->previous_duty = duty_code::readying_first + 4;
    EXPECT_EQ(g->find_fc_engineer(4, 0), 1);
    EXPECT_EQ(g->find_fc_engineer(4, 1), 255);
    EXPECT_FALSE(g->fc_has_hostile(0));
    g->find_free_intruder_slot(59);
    EXPECT_TRUE(g->fc_has_hostile(0));
}

// A state can leave a personnel slot without its crew: the searches pass
// over it instead of reading through a null person.
TEST_F(Slots, CrewSearchesPassOverEmptySlots) {
    g->person(80)->duty = duty_code::shuttle_crew_first + 1;
    g->person(40)->duty = duty_code::readying_first + 2;
    const int emptied[] = {5, 37, 79};
    platform::handle32 kept[3];
    for (int i = 0; i < 3; ++i) {
        kept[i] = *g->person_slot(emptied[i]);
        *g->person_slot(emptied[i]) = {};
        ASSERT_EQ(g->person(emptied[i]), nullptr);
    }
    EXPECT_EQ(g->find_sc_crew(1, 0), 80);
    EXPECT_EQ(g->find_sc_crew(1, 1), 255);
    EXPECT_EQ(g->find_oc_crew(0, 0), 255);
    EXPECT_EQ(g->find_transporter_crew(0), 255);
    EXPECT_FALSE(g->fc_has_hostile(0));
    EXPECT_EQ(g->find_fc_engineer(2, 0), 3);
    EXPECT_EQ(g->find_fc_engineer(2, 1), 255);
    for (int i = 0; i < 3; ++i) *g->person_slot(emptied[i]) = kept[i];
}

struct status_case {
    int duty;
    int state;
    std::string text;
};

TEST_F(Slots, StatusTextsForEachDutyRange) {
    place_names_insert("KESTREL RIDGE", 2345);
    const std::vector<status_case> cases = {
        {744, person_active, "PAPI_ONSTATION"},
        {745, person_active, "FC1 PAPI_PILOT"},
        {776, person_active, "FC16 PAPI_COPILOT"},
        {780, person_active, "FC4 PAPI_EVACPOD"},
        {793, person_active, "PAPI_READYING FC1"},
        {841, person_active, "PAPI_TRANSPORTER"},
        {843, person_active, "SC 2"},
        {858, person_active, "PAPI_SEARCHING"},
        {859, person_active, "KESTREL RIDGE"},
        {860, person_active, "PAPI_MEDIBAY"},
        {860, person_dead | person_cloning_suspended, "PAPI_SUSPENDED"},
        {861, person_active, "PAPI_DETENTION"},
        {862, person_active, "PAPI_ESCAPED"},
        {864, person_active, "PAPI_HIJACKED SC2"},
        {880, person_active, "PAPI_READYTODEPLOY"},
        {882, person_active, "PAPI_EXTRACT"},
        {898, person_active, "OC 16"},
        {5, person_active, "PAPI_REPAIRSDECK1"},
        {12, person_active, "PAPI_REPAIRSDECK2"},
        {30, person_active, "PAPI_REPAIRSDECK3"},
        {740, person_active, "PAPI_REPAIRSDECK3"},
        {64, person_active, "PAPI_REPAIRSDECK4"},
        {100, person_active, "PAPI_REPAIRSON FC3"},
        {321, person_active, "PAPI_REPAIRSON SC1"},
        {736, person_active, "PAPI_REPAIRSON OC16"},
        {737, person_active, "PAPI_STATUSUKNOWN"},
        {881, person_active, "PAPI_STATUSUKNOWN"},
        {744, person_dead, "- - - - -"},
        {744, person_vacant, "- - - - -"},
    };
    PERSON_CLASS* p = g->person(20);
    for (const status_case& c : cases) {
        p->duty = static_cast<int16_t>(c.duty);
        p->state = static_cast<int16_t>(c.state);
        p->site = 2345;
        EXPECT_EQ(g->person_status_text(20), c.text) << c.duty;
    }
    p->state = person_dead | person_cloning;
    p->duty = duty_code::medibay;
    p->health = 45;
    EXPECT_STREQ(g->person_status_text(20), "45% PAPI_COMPLETE");
    p->state = person_active;
    p->duty = duty_code::none;
    EXPECT_STREQ(g->person_status_text(20), "PERSONNEL QTRS 2");
}

TEST_F(Slots, AMarinePreparingShowsItsMinutesToGo) {
    auto* m = static_cast<MARINE_CLASS*>(g->person(77));
    m->duty = duty_code::preparing_for_combat;
    m->prep_minutes = 12;
    EXPECT_STREQ(g->person_status_text(77), "PAPI_READYIN 3 MINS");  // the combat officer on station
    m->prep_minutes = 3;
    EXPECT_STREQ(g->person_status_text(77), "PAPI_READYIN 1 MIN");
    g->person(5)->duty = duty_code::none;
    m->prep_minutes = 12;
    EXPECT_STREQ(g->person_status_text(77), "PAPI_READYIN 12 MINS");
    m->prep_minutes = 0;
    EXPECT_STREQ(g->person_status_text(77), "PAPI_PREPFORCOMBAT");
}

TEST_F(Slots, NamesOfEveryKind) {
    std::strcpy(g->name, "Cmdr Arlen Voss");
    const int guest = g->find_free_guest_slot("Envoy Tamsin Hale", 12);
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Cmdr Arlen Voss"}, {5, "Garrick Stroud"}, {9, "SCORPION"},          {13, "Empty Pilot"},
        {17, "PAPI_SE #1"},     {36, "PAPI_SE #20"},   {37, "PAPI_FE #1"},        {76, "PAPI_MEDIC #20"},
        {77, "PAPI_MARINE #1"}, {157, "PAPI_PRISONER #1"}, {236, "PAPI_INTRUDER #40"}, {guest, "Envoy Tamsin Hale"}};
    for (const auto& [slot, name] : cases) EXPECT_EQ(g->person_name(slot), name) << slot;
}

TEST_F(Slots, SearchTeamsStandWhileIntrudersAreAboardAndTheReportsComeOnce) {
    g->find_free_intruder_slot(22);
    g->assign_search_teams();
    int searching = 0, on_station = 0;
    for (int slot = 77; slot < 117; ++slot) {
        searching += g->person(slot)->duty == duty_code::searching ? 1 : 0;
        on_station += g->person(slot)->duty == duty_code::on_station ? 1 : 0;
    }
    EXPECT_EQ(searching, 5);
    EXPECT_EQ(on_station, 10);  // of the forty, ten fit ones stand ready
    auto queued = [&](int row) {
        int n = 0;
        object_list<crew_message>* list = g->message_list();
        list->for_each([&](const crew_message* m) { n += m->sound_row == row ? 1 : 0; });
        return n;
    };
    EXPECT_EQ(queued(300), 1);
    EXPECT_EQ(queued(301), 1);
    EXPECT_EQ(queued(299), 0);
    EXPECT_EQ(queued(302), 0);

    // Again: no new reports. A tired searcher is relieved.
    int tired = -1;
    for (int slot = 77; slot < 117 && tired < 0; ++slot)
        if (g->person(slot)->duty == duty_code::searching) tired = slot;
    g->person(tired)->fatigue = 60;
    g->assign_search_teams();
    EXPECT_EQ(queued(300), 1);
    EXPECT_EQ(queued(301), 1);
    EXPECT_NE(g->person(tired)->duty, duty_code::searching);
    searching = 0;
    for (int slot = 77; slot < 117; ++slot) searching += g->person(slot)->duty == duty_code::searching ? 1 : 0;
    EXPECT_EQ(searching, 5);

    // The intruder gone: its report is re-armed, the searchers stand down
    // only as they tire.
    g->vacate_slot(197);
    g->assign_search_teams();
    EXPECT_FALSE(g->check_exists(300, 0, 0));
}

TEST_F(Slots, NoFitMarineLeftGivesTheNoSearchersReport) {
    for (int slot = 77; slot < 117; ++slot) g->person(slot)->health = 50;
    g->find_free_intruder_slot(22);
    g->assign_search_teams();
    EXPECT_TRUE(g->check_exists(302, 0, 0));
    EXPECT_FALSE(g->check_exists(301, 0, 0));
}

}  // namespace
