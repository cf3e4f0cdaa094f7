// The tactical computer's crew tab over the demo tables and a new game on
// the demo carrier: the duties each person may take, the rows by group and
// view, the pages, the pop-ups' lists, the tab list, and the crew's
// preparation when play starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

class Tactical : public TacticalGame {
protected:
    PERSON_CLASS& at(int slot) { return *own->person(slot); }
    // Nobody holds a duty: every craft post and station free.
    void idle_crew() {
        for (int slot = 0; slot < 237; ++slot)
            if (PERSON_CLASS* p = own->person(slot)) {
                p->duty = int16_t(none);
                p->previous_duty = p->earlier_duty = -1;
            }
    }
    AssetClass& carrier() { return *asset_manager.classes[0]; }

};

// ---- crew_next_duty ----

TEST_F(Tactical, NextDutyByGroupCraftConditionAndDirection) {
    struct row {
        const char* what;
        int group, slot, from, direction, expected;
        std::function<void(GAMER_CLASS&)> setup;
    };
    const auto nothing = [](GAMER_CLASS&) {};
    const row rows[] = {
        // Going up from none starts at 743, which nobody takes.
        {"pilot from none", 2, 9, none, 1, 744, nothing},
        {"pilot from his station", 2, 9, 744, 1, 745, nothing},
        {"pilot past a destroyed fighter", 2, 9, 744, 1, 746, [](GAMER_CLASS& g) { g.fc[0].status = craft_destroyed; }},
        {"pilot past a fighter out", 2, 9, 744, 1, 746, [](GAMER_CLASS& g) { g.fc[0].status = craft_deployed; }},
        {"pilot past a taken seat", 2, 10, 744, 1, 746, [](GAMER_CLASS& g) { g.person(9)->duty = 745; }},
        // Four fighters: the fifth pilot's post and above are no posts.
        {"pilot after the last fighter", 2, 9, 748, 1, 761, nothing},
        {"copilot after the last fighter", 2, 9, 764, 1, 841, nothing},
        {"copilot of a fighter under repair", 2, 9, 760, 1, 761,
         [](GAMER_CLASS& g) { g.fc[0].status = craft_engineering; }},
        // The player may fly; another officer may not.
        {"the player to a fighter", 1, 0, 744, 1, 745, nothing},
        {"an officer past the fighters", 1, 1, 744, 1, 841, nothing},
        {"an officer, transporter destroyed", 1, 1, 744, 1, 842,
         [](GAMER_CLASS& g) { g.components[6].condition = 10; }},
        {"a flight engineer readies a fighter", 4, 37, 792, 1, 793, nothing},
        {"a system engineer does not", 3, 17, 792, 1, 841, nothing},
        {"readying a fighter with two engineers", 4, 39, 792, 1, 794, [](GAMER_CLASS& g) {
             g.person(37)->duty = 793;
             g.person(38)->duty = 793;
         }},
        // Two shuttles and two rovers; a shuttle out takes no crew.
        {"after the last shuttle", 3, 17, 843, 1, 860, nothing},
        {"past a shuttle out", 3, 17, 841, 1, 843, [](GAMER_CLASS& g) { g.sc[0].status = craft_deployed; }},
        {"a rover whose shuttle is out", 6, 77, 880, 1, 884, [](GAMER_CLASS& g) {
             g.sc[1].oc = 0;
             g.sc[1].status = craft_deployed;
         }},
        {"marines search", 6, 77, 857, 1, 858, nothing},
        {"engineers do not", 3, 17, 857, 1, 860, nothing},
        {"a marine prepares for combat", 6, 77, 878, 1, 879, nothing},
        {"a ready marine does not", 6, 77, 878, 1, 883, [](GAMER_CLASS& g) { g.person(77)->add_flags(person_ready); }},
        {"after the last rover", 6, 77, 884, 1, none, nothing},
        // Going down.
        {"down from none", 3, 17, none, -1, 884, nothing},
        {"down from the rovers", 3, 17, 883, -1, 861, nothing},
        {"down from the station", 3, 17, 744, -1, none, nothing},
        {"down from a repair", 3, 17, 12, -1, none, nothing},
        // Critical condition: craft, transporter, detention and none only.
        {"critical: past station and medical bay", 3, 17, none, 1, 841,
         [](GAMER_CLASS& g) { g.carrier_status = 4; }},
        {"critical: after the rovers", 3, 17, 858, 1, 861, [](GAMER_CLASS& g) { g.carrier_status = 4; }},
        {"critical: the player's own fighter", 1, 0, none, 1, 745, [](GAMER_CLASS& g) { g.carrier_status = 4; }},
        {"critical: copilot of a fighter under repair", 2, 9, 760, 1, 761, [](GAMER_CLASS& g) {
             g.carrier_status = 4;
             g.fc[0].status = craft_engineering;
         }},
        // Locked duties come back unchanged, either way.
        {"a pilot flying his fighter", 2, 11, 746, 1, 746, [](GAMER_CLASS& g) {
             g.fc[1].status = craft_deployed;
             g.person(11)->location_id = 60;
         }},
        {"a copilot flying, going down", 2, 12, 762, -1, 762, [](GAMER_CLASS& g) {
             g.fc[1].status = craft_deployed;
             g.person(12)->location_id = 60;
         }},
        {"a pilot out of his cabin is not", 2, 11, 746, 1, 747, [](GAMER_CLASS& g) {
             g.fc[1].status = craft_deployed;
             g.person(11)->location_id = 3;
         }},
        {"an evacuation pod", 2, 9, 777, 1, 777, nothing},
        {"a pod of no fighter", 2, 9, 781, 1, 841, nothing},
        {"aboard a shuttle out", 6, 77, 843, 1, 843, [](GAMER_CLASS& g) {
             g.sc[1].status = craft_deployed;
             g.person(77)->location_id = 76;
         }},
        {"a hijacked shuttle", 8, 157, 864, 1, 864, nothing},
        {"a rover put down", 6, 78, 884, -1, 884, [](GAMER_CLASS& g) {
             g.oc[1].status = craft_deployed;
             g.person(78)->location_id = 92;
         }},
        {"away at a site", 6, 77, 859, 1, 859, nothing},
        {"escaped", 8, 157, 862, -1, 862, nothing},
        {"awaiting extraction", 6, 77, 882, 1, 882, nothing},
    };
    for (const row& r : rows) {
        own->carrier_status = 1;
        for (auto& f : own->fc) f.status = craft_ready;
        for (auto& s : own->sc) s.status = craft_ready, s.oc = 99;
        for (auto& o : own->oc) o.status = craft_ready;
        own->components[6].condition = 100;
        idle_crew();
        at(77).clear_flags(person_ready);
        r.setup(*own);
        crew_group = r.group;
        EXPECT_EQ(crew_next_duty(r.slot, r.from, r.direction), r.expected) << r.what;
    }
}

TEST_F(Tactical, TheCriticalTableMarksEveryoneItTries) {
    idle_crew();
    own->carrier_status = 4;
    crew_group = 3;
    at(17).clear_flags(person_ordered);
    crew_next_duty(17, none, 1);
    EXPECT_TRUE(at(17).flags() & person_ordered);
    own->carrier_status = 1;
    at(18).clear_flags(person_ordered);
    crew_next_duty(18, none, 1);
    EXPECT_FALSE(at(18).flags() & person_ordered);
}

// The search ends for everybody, from every duty, both ways and in both
// tables: none is in the cycle and passes both.
TEST_F(Tactical, TheSearchEndsForEveryGroupAndDuty) {
    for (int status : {1, 4})
        for (int group = 1; group <= crew_group_count; ++group) {
            own->carrier_status = int16_t(status);
            crew_group = group;
            const int slot = crew_groups[group].first_slot;
            for (int duty = 700; duty <= 910; ++duty)
                for (int direction : {1, -1}) {
                    const int next = crew_next_duty(slot, duty, direction);
                    EXPECT_TRUE((next >= 743 && next <= 899) || next == none || next == duty)
                        << group << " " << duty << " " << next;
                }
        }
}

// ---- the assignment and inventory pop-ups' lists ----

TEST_F(Tactical, APilotsChoicesAreHisValidDutiesAndLeaveHimAsHeWas) {
    idle_crew();
    crew_group = 2;
    PERSON_CLASS& pilot = at(9);
    pilot.set_duty(744);
    const int16_t target = pilot.target_id;
    const std::vector<duty_choice> choices = crew_duty_choices(9);
    std::vector<int> duties;
    for (const duty_choice& k : choices) duties.push_back(k.duty);
    // Station, the four fighters as pilot and copilot, transporter, both
    // shuttles, medical bay, detention, both rovers and off duty, in order.
    EXPECT_EQ(duties, (std::vector<int>{744, 745, 746, 747, 748, 761, 762, 763, 764, 841, 842, 843, 860, 861, 883,
                                        884, none}));
    EXPECT_TRUE(std::is_sorted(choices.begin(), choices.end(), duty_choice_less));
    EXPECT_EQ(pilot.duty, 744);
    EXPECT_EQ(pilot.target_id, target);
    const auto off = std::find_if(choices.begin(), choices.end(), [](const duty_choice& k) { return k.duty == none; });
    ASSERT_NE(off, choices.end());
    EXPECT_STREQ(off->text, "OFF DUTY");
}

TEST_F(Tactical, APilotFlyingGetsOnlyHisPresentDuty) {
    crew_group = 2;
    own->fc[3].status = craft_deployed;
    PERSON_CLASS& pilot = at(9);
    pilot.duty = 748;
    pilot.location_id = 62;
    const std::vector<duty_choice> choices = crew_duty_choices(9);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].duty, 748);
    EXPECT_EQ(pilot.duty, 748);
}

TEST_F(Tactical, InCriticalConditionAnEngineerIsOfferedNoStationNorMedicalBay) {
    idle_crew();
    own->carrier_status = 4;
    crew_group = 3;
    at(17).clear_flags(person_ordered);
    const int flags = at(17).flags();
    std::vector<int> duties;
    for (const duty_choice& k : crew_duty_choices(17)) duties.push_back(k.duty);
    EXPECT_EQ(duties, (std::vector<int>{841, 842, 843, 861, 883, 884, none}));
    EXPECT_EQ(at(17).flags(), flags) << "offering the duties orders nobody";
}

TEST_F(Tactical, TheInventoryListsWhatThePersonCarries) {
    PERSON_CLASS& marine = at(77);
    std::fill(std::begin(marine.items), std::end(marine.items), int16_t{0});
    marine.items[6] = 2;
    marine.items[444] = 1;
    marine.items[445] = 3;  // personnel items are no inventory
    const std::vector<std::string> lines = crew_inventory_lines(77);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("2x ") + logistix_item_name(6));
    EXPECT_EQ(lines[1].rfind("1x ", 0), 0u);
    // An empty placeholder and a vacant slot carry nothing.
    EXPECT_TRUE(crew_inventory_lines(23).empty());
    EXPECT_TRUE(crew_inventory_lines(157).empty());
}

// ---- rows and pages ----

TEST_F(Tactical, RowTextsByGroupAndView) {
    at(77).set_duty(744);
    at(18).kill();
    at(1).health = 80;
    at(1).fatigue = 20;
    at(1).skill = 55;
    at(1).hunger_minutes = 30;
    struct row {
        int group, index, view;
        std::vector<std::string> shown;
        bool active;
    };
    const std::string on_station = msgtree_lookup("PAPI_ONSTATION");
    const row rows[] = {
        {1, 1, 0, {"CHIEF ENGINEER", "80%", "20%", "55%", "30", "ACTIVE", on_station}, true},
        {2, 0, 1, {"SCORPION", "100%", "0%", "", "0", "ACTIVE", ""}, false},
        {6, 0, 0, {"1.", "100%", "0%", "", "0", "ACTIVE", "MIM", on_station}, true},
        {6, 13, 2, {"14.", "100%", "0%", "", "0", "ACTIVE", "EFM", ""}, false},
        {6, 26, 2, {"27.", "100%", "0%", "", "0", "ACTIVE", "SFM", ""}, false},
        {6, 33, 2, {"34.", "100%", "0%", "", "0", "ACTIVE", "AFM", ""}, false},
        {3, 1, 0, {"2.", "N/A", "N/A", "N/A", "N/A", "DEAD", "- - - - -"}, false},
    };
    for (const row& r : rows) {
        const crew_row texts = crew_row_texts(r.group, r.index, r.view);
        const crew_group_layout& l = crew_groups[r.group];
        ASSERT_EQ(size_t(l.column_count), r.shown.size()) << r.group;
        for (int c = 0; c < l.column_count; ++c) {
            if (r.shown[size_t(c)].empty()) continue;  // drawn values (skill) or names
            EXPECT_EQ(crew_cell_shown(l.columns[c], texts.cells[c].text), r.shown[size_t(c)])
                << r.group << " " << r.index << " column " << l.columns[c];
        }
        EXPECT_EQ(texts.active, r.active) << r.group << " " << r.index;
    }
    // The player's row is titled by his rank; the location view names the
    // place, the inventory view shows nothing.
    EXPECT_EQ(crew_row_texts(1, 0, 0).cells[0].text, own->rank_title());
    const crew_row placed = crew_row_texts(2, 0, 1);
    ASSERT_NE(at(9).get_location(), nullptr);
    EXPECT_EQ(placed.cells[6].text, at(9).get_location()->name());
    EXPECT_EQ(placed.cells[6].colour, 0xff55ff55u);
    EXPECT_EQ(crew_row_texts(2, 0, 2).cells[6].text, "");
    // Nowhere: N/A.
    at(9).get_location()->remove_person(&at(9));
    EXPECT_EQ(crew_cell_shown(13, crew_row_texts(2, 0, 1).cells[6].text), "N/A");
}

TEST_F(Tactical, PagesPackRealPersonsAndPageBySlots) {
    // Pilots: four real, four placeholders, one page.
    EXPECT_EQ(crew_page_slots(2, 0), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_FALSE(crew_page_has_next(2, 0));
    // Marines: forty real, twenty a page (slots 77-96, then 97-116).
    EXPECT_EQ(crew_page_slots(6, 0).size(), 20u);
    EXPECT_TRUE(crew_page_has_next(6, 0));
    EXPECT_EQ(crew_page_slots(6, 1).size(), 20u);
    EXPECT_EQ(crew_page_slots(6, 1).front(), 97);
    EXPECT_FALSE(crew_page_has_next(6, 1));
    // A dead crew member stays listed; a vacant guest slot is listed too
    // (real), a placeholder never.
    at(18).kill();
    EXPECT_EQ(crew_page_slots(3, 0), (std::vector<int>{17, 18, 19, 20, 21, 22}));
    // Guests page by ten, four pages.
    EXPECT_TRUE(crew_page_has_next(7, 2));
    EXPECT_FALSE(crew_page_has_next(7, 3));
    // The table is centred on x 310.
    EXPECT_EQ(crew_table_width(6), 500);
    EXPECT_EQ(crew_table_left(6), 60);
    EXPECT_EQ(crew_table_left(1), 310 - 545 / 2);
}

// ---- the frame's tabs ----

TEST_F(Tactical, TheLaunchTabNeedsAPilotQuota) {
    EXPECT_EQ(tactical_tab_values(), (std::vector<int>{3, 2, 1, 4}));
    carrier().crew[1].carried = 0;
    EXPECT_EQ(tactical_tab_values(), (std::vector<int>{3, 1, 4}));
}

TEST_F(Tactical, ADestroyedComputerBlocksOnlyBeforeAWorldExists) {
    struct row {
        const char* location;
        int component, condition;
        bool blocked;
    };
    const row rows[] = {
        {"", 12, 10, true},  {"", 3, 14, true},  {"", 12, 15, false}, {"", 15, 0, false},
        {"Lantern Hold", 12, 10, false}, {"Lantern Hold", 3, 0, false},
    };
    for (const row& r : rows) {
        for (auto& c : own->components) c.condition = 100;
        own->components[r.component].condition = int8_t(r.condition);
        std::snprintf(own->dock_location, sizeof own->dock_location, "%s", r.location);
        EXPECT_EQ(tactical_computer_blocked(), r.blocked) << r.location << " " << r.component << " " << r.condition;
    }
}

// The frame opens at the crew tab; a tab pressed inside a tab goes to that
// tab without the frame's loop; another answer ends the screen.
TEST_F(Tactical, TheTabLoopFollowsTheTabsPressed) {
    static int presses = 0, idle = 0;
    presses = idle = 0;
    kit_state().script = [](int) {
        kit_world& w = kit_state();
        if (w.buttons) {
            w.buttons = 0;
            return;
        }
        if (++idle < 5) return;
        idle = 0;
        struct press {
            int x, y;
        };
        static const press order[] = {{130, 440}, {247, 440}, {5, 5}};
        if (presses >= 3) return;
        // The last press is the test's own way out: a spot answering 20.
        if (presses == 2) fe_area_button(0, 0, 10, 10, 7, screen_3d_view, nullptr);
        w.mouse_x = order[presses].x;
        w.mouse_y = order[presses].y;
        w.buttons = 1;
        ++presses;
    };
    return_screen = screen_3d_view;
    EXPECT_EQ(tactical_screen(), screen_3d_view);
    EXPECT_EQ(presses, 3);
    std::vector<std::string> pages;
    for (const std::string& l : device.loads)
        if (l.starts_with("tac-") && (pages.empty() || pages.back() != l)) pages.push_back(l);
    // The frame, the crew tab, launch control, the medical bay (a panel is
    // loaded twice, plain and masked).
    EXPECT_EQ(pages, (std::vector<std::string>{"tac-on.bmp", "tac-cre.bmp", "tac-lau.bmp", "tac-med.bmp"}));
    const auto shown = [&](const char* text) {
        return std::any_of(device.texts.begin(), device.texts.end(), [&](const auto& t) { return t.text == text; });
    };
    EXPECT_TRUE(shown("TACTICAL_FLIGHTSTATUS"));
    EXPECT_TRUE(shown("TACTICAL_MO1") || shown("TACTICAL_MO2"));
    EXPECT_FALSE(shown("TACTICAL_LOADOUT"));
    EXPECT_EQ(int(return_screen), int(screen_tactical));
    EXPECT_EQ(fe_refresh_callback, nullptr);
}

TEST_F(Tactical, OfficerTitles) {
    EXPECT_STREQ(tactical_officer_title(0), own->rank_title());
    EXPECT_STREQ(tactical_officer_title(3), "COMMS. OFFICER");
    EXPECT_STREQ(tactical_officer_title(8), "TACTICAL OFF.");
    EXPECT_STREQ(tactical_officer_title(9), "");
}

// ---- the launch step ----

class TacticalLaunch : public Tactical {
protected:
    void SetUp() override {
        Tactical::SetUp();
        if (HasFatalFailure()) return;
        fe_stand_in_player = [](int screen) {
            entered.push_back(screen);
            return int(screen_3d_view);
        };
        entered.clear();
        // An intruder loose, two prisoners, spare engineers at work.
        ASSERT_NE(own->find_free_intruder_slot(3), 255);
        for (int& slot : prisoners) {
            slot = own->find_free_prisoner_slot(19);
            ASSERT_NE(slot, 255);
        }
        spare(0).set_duty(20);
        spare(1).set_duty(744);
        at(17).set_duty(744);
    }
    PERSON_CLASS& spare(int i) { return *person_handles.resolve(*own->spare_engineer_slot(i)); }
    static inline std::vector<int> entered;
    int prisoners[2] = {};
};

TEST_F(TacticalLaunch, FromTheThreeDViewTheCrewIsReadiedAndLogistixRunsAgain) {
    return_screen = screen_3d_view;
    spare(2).kill();
    EXPECT_EQ(tactical_launch_step(), 0);
    EXPECT_EQ(entered, (std::vector<int>{screen_logistix}));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(spare(i).is_alive()) << i;
        EXPECT_EQ(spare(i).duty, none) << i;
        ASSERT_NE(spare(i).get_location(), nullptr) << i;
        EXPECT_EQ(spare(i).get_location()->get_id(), spare(i).home_location(0)) << i;
    }
    // The six engineers the carrier carries go off duty.
    EXPECT_EQ(at(17).duty, none);
    EXPECT_EQ(own->count_intruders(), 0);
    EXPECT_EQ(own->count_prisoners(), 0);
    for (int slot : prisoners) EXPECT_TRUE(at(slot).state & person_vacant) << slot;
    EXPECT_EQ(tactical_launch_steps, 1);
}

TEST_F(TacticalLaunch, OtherwiseTheSparesStopAndAReplacementRepairIsGivenUp) {
    return_screen = screen_profile_restore;
    component_record& part = own->components[20];
    part.condition = 40;
    part.set_repair_kind(2);
    part.set_state(component_suspended);
    component_record& other = own->components[21];
    other.condition = 50;
    other.set_repair_kind(1);
    spare(1).set_duty(21);
    EXPECT_EQ(tactical_launch_step(), 0);
    EXPECT_TRUE(entered.empty());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(spare(i).flags() & person_dead) << i;
    // The spare at work on a part to be replaced: the system is lost.
    EXPECT_EQ(part.condition, 0);
    EXPECT_EQ(part.state, component_destroyed);
    EXPECT_EQ(own->count_spare_engineers_on(20), 0);
    // Repairs with materials stay as they are.
    EXPECT_EQ(other.condition, 50);
    // Intruders and prisoners are not touched.
    EXPECT_EQ(own->count_intruders(), 1);
    EXPECT_EQ(own->count_prisoners(), 2);
}

}  // namespace
