// The support craft's crew and team menus and the carrier's probe menus on
// a real gamer over the demo tables: crew lists in and out of transfer
// mode, marks, destinations by section, the passenger cap, the ground
// vehicle's away team, team codes, deployed-team orders and evacuation on a
// group, a long deployed list within the screen; probe rows by slot state and view, the probe orders and detach;
// the shield menu without shield power.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/command/menu_driver.h"
#include "tests/support/demo_tables.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

using menu_driver::choose;
using menu_driver::open;
using menu_driver::order;
using menu_driver::pick;
using menu_driver::rows;
using menu_driver::title;

// Opens the game's own menu builders on a prepared gamer, picks rows as a player would, and checks
// the rows, titles and changed state. The fixture builds regions, craft records, demo tables and
// message text before each test and takes them down after it. The menus work through shared
// globals: menu_person_marks holds the ticked persons, menu_crew_sections the possible
// destinations, and menu_order_craft the objects under orders. A test may therefore reach a menu
// through its parent or set those globals and open it directly. crew_player is the craft the
// player sits in, and assigning it changes seats in mid-test.
dynamic* crew_player = nullptr;

class CrewMenus : public ::testing::Test {
protected:
    // Indices into regions[], also passed to region_handle. region_total sizes the list written to
    // connect.dat, so a new region goes before it and needs its names filled in SetUp.
    enum { home, away, nulspace, region_total };

    void SetUp() override {
        // rec is a member of the fixture, so the global pointer must go back to its old value in
        // TearDown before the fixture is destroyed.
        saved_gfx = gfx;
        gfx = &rec;
        std::vector<connect_region_desc> list(region_total);
        list[home].names = {"Home", "", "", "", ""};
        list[away].names = {"Faraway", "", "", "", ""};
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        objdef_table.assign(1, objdef{});
        objdef_count = 1;
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside a helper returns only from that helper. Without this check
        // SetUp would carry on with tables that failed to load.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        // Seeded just before new_game, so whatever the new game draws from this generator repeats
        // from run to run.
        crt::srand(7);
        state->new_game(0);
        // Runs after new_game so that these values stand whatever it set. Each craft begins in the
        // home region and carries no person id, which keeps it apart from the persons made by
        // person().
        for (int i = 0; i < craft_record_count; ++i) {
            craft_record& c = *craft_record_at(i);
            c.flags |= object_is_dynamic;
            c.person_id = -1;
            c.region = region_handle(home);
        }
        crew_player = &shuttle();
        // The hook reads crew_player on each call instead of capturing a craft, so a test that
        // assigns the variable needs no new hook.
        dynamics_import.player_craft = [] { return crew_player; };
        program_mode_reset();
        in_game = 1;
        // An open log adds a HYPERJUMP row to the probe menu, so the log is put aside to give the
        // tests the ordinary rows.
        saved_log = program_log;
        program_log = nullptr;
        view_mode = 0;
        hotspot_dispatch_reset();
        // Kind 2 is the shuttle's cockpit, matching the shuttle set as crew_player above. The
        // button test also uses 3 for the ground vehicle and 0 for the carrier.
        hotspot_cockpit_kind = 2;
        menu_crew_vehicle = 0;
        menu_craft_slot = 0;
        popup_menus_reset();
        command_lists_clear();
        menu_person_marks_clear();
        standin_reset();
        // The deploy test counts a recorded call by its text, so recording must be on before any
        // menu runs.
        standin_recording = true;
        g2d_set_clip(0, 0, 639, 479);
        msgtree_free();
        // Labels are given here in mixed case but expected in capitals, since the menus fold them.
        // In the texts with bars the title comes first, then a dash for the divider, then the
        // rows: the probe text yields ten rows and the shield text five.
        msgtree_read_buffer(
            "MENU_GEN_CREW Crew\nMENU_GEN_SHUTTLE Shuttle\nMENU_GEN_ATV ATV\nMENU_GEN_AWAYTEAM \"Away Team\"\n"
            "MENU_GEN_DEPLOYEDTEAMS Deployed\nMENU_GEN_TRANSFERTO \"Transfer To\"\nMENU_GEN_DEPLOY Deploy\n"
            "MENU_TEAM_DEPLOYNEW \"Deploy As\"\nMENU_GEN_ORDERS Orders\nMENU_GEN_ESCORT Escort\n"
            "MENU_GEN_DEFEND Defend\nMENU_GEN_ATTACK Attack\nMENU_GEN_SAD SAD\nMENU_GEN_SEAD SEAD\n"
            "MENU_GEN_HALT Halt\nMENU_GEN_RTB RTB\nMENU_GEN_ZOOM_BACK \"Zoom Back\"\nMENU_GEN_PROBE Probe\n"
            "MENU_GEN_IN in\nMENU_GEN_JUMP_AT \"Jump At\"\nMENU_GEN_NORMAL Normal\nMENU_GEN_SILENT Silent\n"
            "MENU_GEN_DETACH Detach\nMENU_GEN_LAUNCH Launch\nMENU_VIEW_PROBE_R \"View Probe\"\n"
            "MENU_VIEW_LOCAL_R \"View Local\"\nMENU_DETACH_CONFIRM \"Detach?|-|Yes|No\"\n"
            "MENU_DETACH_PROBE Detached\nMENU_PROBE_SELECT \"Probes|-|1|2|3|4|5|6|7|8|9|10\"\n"
            "MENU_SHIELD_SET \"Shields|-|Off|25%|50%|75%|100%\"\nMENU_NO_SHIELD_PWR \"Shields|-|No shield power\"\n");
        // Three of the crew in the first shuttle's cabin, the player among them.
        for (int slot : crew_slots) {
            PERSON_CLASS* p = state->person(slot);
            ASSERT_NE(p, nullptr);
            // Duty and location together place these persons in the shuttle's cabin. Boarding the
            // ground vehicle later shows as location_id changing from 75 to 91.
            p->duty = int16_t(duty_code::shuttle_crew_first);
            p->location_id = 75;
        }
        // The first shuttle carries ground vehicle 0. The section test writes 99 here for a
        // shuttle with no vehicle aboard.
        state->sc[0].oc = 0;
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        command_lists_clear();
        menu_person_marks_clear();
        menu_crew_vehicle = 0;
        standin_reset();
        standin_recording = false;
        msgtree_free();
        program_log = saved_log;
        program_mode_reset();
        tacops_state_reset();
        view_mode = -1;
        scene_host_hooks = {};
        dynamics_import.player_craft = nullptr;
        crew_player = nullptr;
        // Each object leaves its region before it is deleted, or the region would keep a dangling
        // pointer. The loop resolves region handles, so it has to run before connect_free.
        for (dynamic* d : loose) {
            if (region* r = region_from_handle(d->region)) r->remove_dynamic(d, true);
            delete d;
        }
        // Cleared before the state is destroyed, so the global does not point at a dead gamer
        // during the rest of the teardown.
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        objdef_table.clear();
        objdef_count = 0;
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        gfx = saved_gfx;
    }

    // Record 17 is the craft the menus title SC-1, and record 33 below is the ground vehicle it
    // carries. The carrier is record 0.
    static craft_record& shuttle() { return *craft_record_at(17); }
    static craft_record& vehicle() { return *craft_record_at(33); }
    // Menu rows show names in capitals, so the stored name is folded with the menus' own
    // popup_upper before it is compared or chosen.
    std::string name(int slot) const {
        std::string n = state->person_name(slot);
        for (char& c : n) c = popup_upper(c);
        return n;
    }
    // Puts a live object into a region without going through deployment. The probe tests use it
    // too, passing -1 as the id so that the object stands for no person. The fixture keeps
    // ownership through loose, so callers must not delete the result.
    dynamic* person(int id, int where = home) {
        auto* d = new dynamic;
        d->flags = object_is_dynamic;
        d->owner_slot = -1;
        d->person_id = int16_t(id);
        d->life = life_active;
        d->region = region_handle(where);
        regions[where].add_dynamic(d, nullptr);
        loose.push_back(d);
        return d;
    }
    // Ticks the named crew rows of a list menu.
    void tick(popup_menu* m, std::initializer_list<int> slots) {
        for (int slot : slots) choose(m, name(slot));
    }

    // Slot 0 is the player. The crew lists are expected in this same order, so changing the order
    // here changes the expected rows.
    static constexpr int crew_slots[] = {0, 20, 21};
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    RecordingGfx rec;
    Gfx* saved_gfx = nullptr;
    FILE* saved_log = nullptr;
    std::vector<dynamic*> loose;
    // scene_host_hooks takes the addresses of these two, so they are members that outlive the open
    // menus. TearDown clears the hooks before the fixture goes.
    int screen_w = 640, screen_h = 480;
};

TEST_F(CrewMenus, TeamLabelsByCode) {
    struct label_case {
        int code;
        const char* text;
    };
    // Codes are digit characters, not numbers: '1' to '4' are the shuttles, '5' to '8' the ground
    // vehicles and '9' the transporter. The integer 1 is therefore no team, just like '0'.
    for (const label_case& c : {label_case{'1', "SC-1 Team"}, {'4', "SC-4 Team"}, {'5', "OC-1 Team"},
                                {'8', "OC-4 Team"}, {'9', "Transporter Team"}, {'0', "No Team"}, {1, "No Team"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(team_label(c.code), c.text);
    }
}

TEST_F(CrewMenus, TheCockpitButtonsOpenTheCrewAndProbeMenus) {
    struct button_case {
        const char* what;
        int cockpit;
        dynamic* player;
        int id;
        const char* title;
        const char* first_row;
    };
    for (const button_case& c : {button_case{"shuttle crew", 2, &shuttle(), 106, "CREW", "SHUTTLE"},
                                 {"vehicle crew", 3, &vehicle(), 106, "CREW", "ATV"},
                                 {"probe lamp", 0, craft_record_at(0), 142, "PROBE 3", "LAUNCH"}}) {
        SCOPED_TRACE(c.what);
        popup_menus_reset();
        hotspot_cockpit_kind = c.cockpit;
        crew_player = c.player;
        // State 1 makes the slot offer LAUNCH. Index 2 is the third slot, hence the title PROBE 3.
        // Only the probe case depends on it.
        craft_record_at(0)->probes[2].state = 1;
        hotspot h;
        h.id = c.id;
        hotspot_act(h);
        ASSERT_NE(popup_menu_chain, nullptr);
        EXPECT_EQ(title(popup_menu_chain), c.title);
        ASSERT_FALSE(rows(popup_menu_chain).empty());
        EXPECT_EQ(rows(popup_menu_chain)[0], c.first_row);
    }
}

TEST_F(CrewMenus, CrewListsInAndOutOfTransferMode) {
    struct mode_case {
        const char* what;
        dynamic* player;
        int view;
        bool transfer;
    };
    for (const mode_case& c : {mode_case{"shuttle cockpit", &shuttle(), 0, true},
                               {"carrier bridge", craft_record_at(0), 0, false},
                               {"tactical map", &shuttle(), view_mode_tactical_map, false}}) {
        SCOPED_TRACE(c.what);
        crew_player = c.player;
        view_mode = c.view;
        popup_menu* m = open(menu_sc_crew);
        EXPECT_EQ(title(m), "SC-1 CREW");
        // Outside transfer mode the person rows carry a trailing space, and the comparison is
        // exact, so it has to be added here.
        const std::string end = c.transfer ? "" : " ";
        std::vector<std::string> expected;
        if (c.transfer) expected.push_back("TRANSFER TO");
        for (int slot : crew_slots) expected.push_back(name(slot) + end);
        EXPECT_EQ(rows(m), expected);
        // Opening the crew list also makes the shuttle the sole craft under orders, whichever
        // craft the player sits in.
        EXPECT_EQ(menu_order_craft_count, 1);
        EXPECT_EQ(menu_order_craft[0], &shuttle());
        // A person row ticks in transfer mode; elsewhere any row closes.
        pick(m, c.transfer ? 2 : 1);
        // Rows count from 1. In transfer mode TRANSFER TO takes row 1, so row 2 is slot 0;
        // elsewhere row 1 is slot 0 already. Either way the same person is picked.
        EXPECT_EQ(popup_menu_chain != nullptr, c.transfer);
        EXPECT_EQ(menu_person_marks[0], c.transfer ? 1 : 0);
        // The first case leaves slot 0 ticked, and that mark would make the later cases fail.
        menu_person_marks_clear();
    }
}

TEST_F(CrewMenus, SectionRowsAndDestinationsFollowTheShuttle) {
    struct section_case {
        const char* what;
        bool atv;
        bool passengers;
        bool team_down;
        std::vector<std::string> rows;
        std::vector<std::string> destinations;  // from the shuttle's own list
    };
    const std::vector<section_case> cases = {
        {"bare shuttle", false, false, false, {"SHUTTLE"}, {"AWAY TEAM"}},
        {"with ATV", true, false, false, {"SHUTTLE", "ATV"}, {"ATV", "AWAY TEAM"}},
        {"everything", true, true, true, {"SHUTTLE", "ATV", "AWAY TEAM", "DEPLOYED"}, {"ATV", "AWAY TEAM"}},
    };
    for (const section_case& c : cases) {
        SCOPED_TRACE(c.what);
        state->sc[0].oc = c.atv ? 0 : 99;
        // Passengers and deployed persons stay from one case to the next, so the case that adds
        // them has to come last.
        if (c.passengers) shuttle().add_passenger(30);
        if (c.team_down) person(40);
        popup_menu* m = open(menu_shuttle_crew);
        EXPECT_EQ(title(m), "CREW");
        EXPECT_EQ(rows(m), c.rows);
        choose(m, "SHUTTLE");
        ASSERT_NE(m->child, nullptr);
        // The sections form a bit mask: 2 is the ground vehicle and 4 the away team, so 6 offers
        // both. The shuttle is not offered as a destination from its own list.
        EXPECT_EQ(menu_crew_sections, c.atv ? 6 : 4);
        choose(m->child, "TRANSFER TO");
        ASSERT_NE(m->child->child, nullptr);
        EXPECT_EQ(rows(m->child->child), c.destinations);
    }
}

TEST_F(CrewMenus, TwoMarkedPersonsJoinTheAwayTeamButNeverThePlayer) {
    popup_menu* m = open(menu_shuttle_crew);
    choose(m, "SHUTTLE");
    tick(m->child, {0, 20, 21});
    choose(m->child, "TRANSFER TO");
    choose(m->child->child, "AWAY TEAM");
    EXPECT_EQ(popup_menu_chain, nullptr);
    // Slot 0 was ticked along with the others but stays behind, because the player cannot join the
    // away team.
    EXPECT_FALSE(shuttle().has_passenger(0));
    EXPECT_TRUE(shuttle().has_passenger(20));
    EXPECT_TRUE(shuttle().has_passenger(21));
    EXPECT_EQ(menu_person_marks[20], 0);
    // The passengers leave the shuttle's list and make up the away team.
    EXPECT_EQ(rows(open(menu_sc_crew)), (std::vector<std::string>{"TRANSFER TO", name(0)}));
    m = open(menu_shuttle_crew);
    choose(m, "AWAY TEAM");
    EXPECT_EQ(title(m->child), "AWAY TEAM");
    EXPECT_EQ(rows(m->child), (std::vector<std::string>{"DEPLOY", "TRANSFER TO", name(20), name(21)}));
    // One goes back to the shuttle.
    tick(m->child, {21});
    choose(m->child, "TRANSFER TO");
    choose(m->child->child, "SHUTTLE");
    EXPECT_TRUE(shuttle().has_passenger(20));
    EXPECT_FALSE(shuttle().has_passenger(21));
}

TEST_F(CrewMenus, AFullPassengerListTakesNoMore) {
    // Ids 100 to 163 make 64 passengers, which fills the list. The assertion proves that each of
    // them fitted, so the refusal below comes from the cap.
    for (int id = 100; id < 164; ++id) ASSERT_TRUE(shuttle().add_passenger(id));
    // With only bit 4 set, AWAY TEAM is the single destination and therefore row 1. The globals
    // are set directly, in place of a visit to the parent menu.
    menu_crew_sections = 4;
    menu_person_marks[20] = 1;
    pick(open(menu_transfer_to), 1);
    EXPECT_FALSE(shuttle().has_passenger(20));
}

TEST_F(CrewMenus, TheAtvMovesShuttleCrewAndFromTheVehicleOnlyLeavesTheAwayTeam) {
    // From the shuttle: the marked person boards the vehicle it carries.
    menu_crew_sections = 2;
    menu_person_marks[20] = 1;
    // Person 20 starts as a passenger as well, to show that boarding the vehicle takes them off
    // the shuttle's passenger list.
    shuttle().add_passenger(20);
    pick(open(menu_transfer_to), 1);
    EXPECT_FALSE(shuttle().has_passenger(20));
    EXPECT_EQ(state->person(20)->location_id, 91);
    EXPECT_EQ(rows(open(menu_oc_crew)), (std::vector<std::string>{"TRANSFER TO", name(20)}));
    // In the vehicle's cockpit its away team is aboard it already. The
    // vehicle's crew menu heads the chain; the cockpit kind, set anew each
    // frame, plays no part.
    hotspot_cockpit_kind = 0;
    crew_player = &vehicle();
    // Location 91 alone would list person 20 among the vehicle's crew. Being a passenger moves
    // them to the away team, so the crew list below is left with no names.
    vehicle().add_passenger(20);
    EXPECT_EQ(rows(open(menu_oc_crew)), (std::vector<std::string>{"TRANSFER TO"}));
    popup_menu* m = open(menu_vehicle_crew);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"ATV", "AWAY TEAM"}));
    choose(m, "AWAY TEAM");
    EXPECT_EQ(menu_crew_sections, 2);
    tick(m->child, {20});
    choose(m->child, "TRANSFER TO");
    EXPECT_EQ(rows(m->child->child), (std::vector<std::string>{"ATV"}));
    choose(m->child->child, "ATV");
    EXPECT_FALSE(vehicle().has_passenger(20));
    // The move back to the crew only ends passenger status. The location was 91 all along, since
    // the away team rides in the vehicle.
    EXPECT_EQ(state->person(20)->location_id, 91);
    EXPECT_EQ(shuttle().has_passengers(), false);
}

TEST_F(CrewMenus, DeployPutsTheAwayTeamDownAsTheTeamPicked) {
    shuttle().add_passenger(20);
    popup_menu* m = open(menu_shuttle_crew);
    choose(m, "AWAY TEAM");
    tick(m->child, {20});
    choose(m->child, "DEPLOY");
    ASSERT_NE(m->child->child, nullptr);
    EXPECT_EQ(title(m->child->child), "DEPLOY AS");
    // One row for each team code from '1' to '9'; No Team is not offered.
    EXPECT_EQ(rows(m->child->child).size(), 9u);
    choose(m->child->child, "OC-2 TEAM");
    EXPECT_EQ(popup_menu_chain, nullptr);
    // OC-1 has code '5', so OC-2 is 6. Only the recorded call is checked, with the shuttle as the
    // craft that deploys.
    EXPECT_EQ(standin_count("transit_deploy_teams 6", &shuttle()), 1);
    EXPECT_EQ(menu_person_marks[20], 0);
}

TEST_F(CrewMenus, DeployedTeamsOrdersAndEvacuationOnAGroup) {
    dynamic* a = person(30);
    dynamic* b = person(31);
    person(150);  // a guest is not the player's crew
    popup_menu* m = open(menu_deployed_teams);
    const std::vector<std::string> listed = rows(m);
    // Two fixed rows, the heading and the orders row, come before the persons. Ids 30 and 31 fill
    // rows 3 and 4, and guest 150 is left out.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], "DEPLOYED");
    // Orders with nobody ticked only closes.
    pick(m, 2);
    EXPECT_EQ(popup_menu_chain, nullptr);
    m = open(menu_deployed_teams);
    pick(m, 1);
    pick(m, 3);
    pick(m, 4);
    // Picking the heading or ticking a person leaves the menu open; only the orders row moves on.
    EXPECT_EQ(popup_menu_chain, m);
    pick(m, 2);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(menu_order_craft_count, 2);
    EXPECT_EQ(menu_order_craft[0], a);
    EXPECT_EQ(menu_order_craft[1], b);
    popup_menu* orders = m->child;
    EXPECT_EQ(title(orders), "GROUP ORDERS");
    EXPECT_EQ(rows(orders), (std::vector<std::string>{"GO TO", "ESCORT", "DEFEND", "ATTACK", "SAD", "SEAD", "HALT",
                                                      "RTB", "EVACUATE "}));
    // The group starts out mixed, to show that EVACUATE flips each member's own flag: a loses it
    // and b gains it.
    a->flags |= object_evacuate;
    choose(orders, "EVACUATE ");
    EXPECT_EQ(popup_menu_chain, m);
    EXPECT_EQ(a->flags & object_evacuate, 0u);
    EXPECT_NE(b->flags & object_evacuate, 0u);
    choose(orders, "ATTACK");
    EXPECT_EQ(menu_order_code, 3);
    EXPECT_EQ(menu_region, &regions[home]);
    // One person: the title names it, the check shows its flag.
    order({b});
    orders = open(menu_team_orders);
    EXPECT_NE(title(orders).find("ORDERS"), std::string::npos);
    // rfind with position 0 matches only at the start of the string, so this checks that the title
    // does not begin with GROUP.
    EXPECT_NE(title(orders).rfind("GROUP", 0), 0u);
    // Evacuate is the last row. Its check mark is on because the group order above set the flag on
    // b.
    EXPECT_TRUE(orders->rows[size_t(orders->count - 1)].check_mark);
}

TEST_F(CrewMenus, ALongDeployedListStaysWithinTheScreenHeight) {
    scene_host_hooks.screen_width = &screen_w;
    scene_host_hooks.screen_height = &screen_h;
    for (int id = 0; id < 60; ++id) person(id);
    menu_anchor_x = 100;
    // From y 300 only 180 pixels remain below on a 480 screen, far too few for 62 rows in one
    // column, so the menu cannot simply drop down from its anchor.
    menu_anchor_y = 300;
    popup_menu* m = open(menu_deployed_teams);
    EXPECT_EQ(rows(m).size(), 62u);
    EXPECT_GE(m->frame[1], 0);
    EXPECT_LE(m->frame[3], screen_h);
    // The last person's row still ticks its own mark.
    pick(m, 62);
    // Persons start at row 3, after the heading and the orders row, so row 62 belongs to id 62 - 3
    // = 59.
    EXPECT_EQ(menu_person_marks[59], 1);
}

TEST_F(CrewMenus, ProbeRowsFollowTheSlotAndTheView) {
    craft_record& carrier = *craft_record_at(0);
    crew_player = &carrier;
    menu_probe_index = 2;
    probe_slot& slot = carrier.probes[2];
    probe_slot_clear(slot);
    EXPECT_EQ(rows(open(menu_probe_orders)), std::vector<std::string>{});
    slot.state = 1;
    EXPECT_EQ(title(open(menu_probe_orders)), "PROBE 3");
    EXPECT_EQ(rows(open(menu_probe_orders)), std::vector<std::string>{"LAUNCH"});
    // While the transport is busy a waiting probe cannot be launched, and the menu has no rows at
    // all.
    tacops_transport_busy = 1;
    EXPECT_EQ(rows(open(menu_probe_orders)), std::vector<std::string>{});
    tacops_transport_busy = 0;
    dynamic* probe = person(-1, away);
    // The slot refers to its probe by handle, not by pointer. State 2 then marks the probe as out,
    // which brings the flight orders in place of LAUNCH.
    slot.object = head_handle(probe);
    slot.state = 2;
    struct view_case {
        const char* what;
        int view;
        region* shown;
        bool debug_log;
        std::vector<std::string> extra;
    };
    // The view rows appear only on the map. VIEW PROBE is offered when the map shows a region
    // other than the probe's, VIEW LOCAL when it shows one other than the player's, so a third
    // region gets both.
    const std::vector<view_case> cases = {
        {"cockpit", 0, nullptr, false, {}},
        {"map of home", view_mode_tactical_map, &regions[home], false, {"VIEW PROBE (FARAWAY)"}},
        {"map of the probe's region", view_mode_tactical_map, &regions[away], false, {"VIEW LOCAL (HOME)"}},
        {"map elsewhere", view_mode_tactical_map, &regions[nulspace], false,
         {"VIEW PROBE (FARAWAY)", "VIEW LOCAL (HOME)"}},
        {"debug log", 0, nullptr, true, {"HYPERJUMP"}},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        view_mode = c.view;
        tacops_region = c.shown;
        // The menu looks only at whether a log is open, so stderr serves as one.
        program_log = c.debug_log ? stderr : nullptr;
        popup_menu* m = open(menu_probe_orders);
        EXPECT_EQ(title(m), "PROBE 3 IN FARAWAY");
        std::vector<std::string> expected = {"JUMP AT", "NORMAL", "SILENT", "DETACH"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(rows(m), expected);
        EXPECT_EQ(menu_order_craft[0], probe);
    }
    program_log = nullptr;
    tacops_region = nullptr;
    view_mode = 0;
}

TEST_F(CrewMenus, ProbeOrdersModesJumpAndDetach) {
    craft_record& carrier = *craft_record_at(0);
    crew_player = &carrier;
    probe_slot& slot = carrier.probes[1];
    probe_slot_clear(slot);
    dynamic* probe = person(-1, away);
    slot.object = head_handle(probe);
    slot.state = 2;
    slot.pod = 1;
    // The Probe Link page's pick follows the probe and opens its orders.
    popup_menu* m = open(menu_probe_select);
    EXPECT_EQ(rows(m).size(), 10u);
    pick(m, 2);
    EXPECT_EQ(menu_probe_index, 1);
    // Row 2 is index 1. The pick has to reach both the menu's own index and the carrier's selected
    // slot.
    EXPECT_EQ(int(selected_probe_slot(carrier)), 1);
    ASSERT_NE(m->child, nullptr);
    choose(m->child, "SILENT");
    // The detached field holds the silent mode: SILENT sets it to 1 and NORMAL back to 0. The
    // DETACH row is a separate action, which empties the slot.
    EXPECT_EQ(int(slot.detached), 1);
    choose(open(menu_probe_orders), "NORMAL");
    EXPECT_EQ(int(slot.detached), 0);
    choose(open(menu_probe_orders), "JUMP AT");
    EXPECT_EQ(menu_order_code, 2);
    EXPECT_EQ(menu_target_category, 2);
    // The jump target is chosen in the probe's region, although the player's carrier is in the
    // home region.
    EXPECT_EQ(menu_region, &regions[away]);
    // Detach: No keeps the probe, Yes ends it and empties the slot.
    m = open(menu_probe_orders);
    choose(m, "DETACH");
    ASSERT_NE(m->child, nullptr);
    choose(m->child, "NO");
    EXPECT_EQ(dynamic_resolve(slot.object), probe);
    m = open(menu_probe_orders);
    choose(m, "DETACH");
    choose(m->child, "YES");
    EXPECT_EQ(popup_menu_chain, nullptr);
    EXPECT_EQ(int(slot.state), 0);
    // The probe's life has ended but the object can still be read, because loose owns it until
    // TearDown.
    EXPECT_NE(probe->life, life_active);
}

TEST_F(CrewMenus, TheShieldMenuWithoutShieldPowerOnlySaysSo) {
    crew_player = craft_record_at(0);
    const int index = state->power_index_of(8);
    // The index goes straight into the power array below, so a failed lookup must stop the test
    // here.
    ASSERT_GE(index, 0);
    state->power[index] = 0;
    EXPECT_EQ(rows(open(menu_shield_set)), std::vector<std::string>{"NO SHIELD POWER"});
    state->power[index] = 5;
    // Any power at all brings back the full choice, from Off to 100%, in five rows.
    EXPECT_EQ(rows(open(menu_shield_set)).size(), 5u);
}

}  // namespace
