// The ship computer's ROSTER, COMMLINK and TACTICAL screens in the
// single-player game over a real window on the demo data: the keys open
// them from the cockpit, the pointer walks their tabs, lists and buttons
// inside the computer's own loop, the state and the drawn picture are
// checked on the way, and Escape returns to the 3D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/game/support/demo_window.h"

namespace {

constexpr int dik_escape = 1, dik_r = 19, dik_t = 20, dik_d = 32, dik_l = 38, dik_c = 46, dik_f1 = 59, dik_f4 = 62;
constexpr uint32_t white = 0xffffff, grey = 0xaaaaaa;

// The middle of a spot of the kit's layers, found by its callback and value
// (and bitmap, when given) at the moment the script gets there.
struct spot_point {
    int x = -1, y = -1;
};
spot_point spot_of(fe_callback callback, int value, const fe_bitmap* bitmap = nullptr) {
    for (fe_hotspot* layer : fe_layers)
        for (fe_hotspot* s = layer; s; s = s->next)
            if (s->callback == callback && s->value == value && (!bitmap || s->bitmap == bitmap))
                return {(s->left + s->right) / 2, (s->top + s->bottom) / 2};
    return {};
}

class ComputerWindow : public qvtest::DemoWindowTest {
protected:
    // A click where `where` says when the script reaches it (a hover only
    // without `press`); no place (x < 0) fails the test and clicks nowhere.
    // With `intruder`, another program's window takes the X focus and moves
    // the real pointer away as the button goes down, as happens when window
    // tests run side by side on one display.
    void click_at(std::function<spot_point()> where, bool press = true, bool intruder = false) {
        auto at = std::make_shared<spot_point>();
        script.then([=] {
            *at = where();
            if (at->x < 0) ADD_FAILURE() << "nothing to click";
        });
        for (int buttons : press ? std::vector<int>{0, 1, 0} : std::vector<int>{0})
            script.steps.push_back({[=, this] {
                                        if (at->x < 0) return;
                                        script.post_pointer(at->x, at->y, buttons);
                                        if (buttons && intruder) {
                                            platform::input_script_focus(false);
                                            platform::input_script_pointer(400, 300, 0);
                                        }
                                    },
                                    buttons ? 1 : 3});
    }
    void click_spot(fe_callback callback, int value, const fe_bitmap* bitmap = nullptr, bool press = true) {
        click_at([=] { return spot_of(callback, value, bitmap); }, press);
    }
    // Item `item` of a pop-up strip that opens while the pointer rests on
    // the spot at (x, y): the pointer waits for the strip to unroll, then
    // moves down to the item's row and presses.
    void strip_item(int x, int y, int strip_top, int item_height, int item, int items) {
        script.hover(x, y);
        script.wait_ms(uint32_t(items * item_height + 250));
        const int item_y = strip_top + item * item_height + item_height / 2;
        script.pointer(x, item_y, 0, 4);
        script.pointer(x, item_y, 1, 1);
        script.pointer(x, item_y, 0, 3);
    }
    static std::string log_text() { return qvtest::read_file(platform::resolve_path(player_log_path())); }
    // Escape, held until the computer has closed (alt_key lets it go).
    void leave() {
        script.then([] { platform::input_script_key(dik_escape, true); });
    }
};

// ROSTER on the demo commander's carrier: the statistics with the medals
// and the crew counts under their headings, the tab strip through the
// eight crew lists, and a pilot's row showing his portrait when hovered.
TEST_F(ComputerWindow, RosterShowsTheRecordWalksTheEightListsAndShowsAPilotsPortrait) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    ASSERT_EQ(int(gamer->capital_command), 1);
    qvtest::window_picture record, pilots, portrait;
    std::vector<int> tabs_seen;
    std::vector<size_t> rows_seen;
    int portrait_row = -2;

    script.when([] { return active_screen == screen_roster && roster_tab == 0 && roster_show_tab_hook; },
                [&] {
                    record = computer_picture();
                    const fe_bitmap& tab = roster_tab_images[0][1];
                    const int item_height = tab.height + 1;
                    // Tabs 1..8 from the strip (row k of the strip is tab k).
                    for (int list = 1; list <= roster_list_count; ++list) {
                        strip_item(183 + tab.width / 2, 26 + tab.height / 2, 26, item_height, list, roster_list_count + 1);
                        script.then([&, list] {
                            tabs_seen.push_back(roster_tab);
                            rows_seen.push_back(roster_page_rows(list, 0).size());
                            if (list == 2) pilots = computer_picture();
                        });
                        if (list == 2) {
                            // The second pilot's row: his portrait beside the list.
                            script.hover(100, 90 + 42 + 20 + 6);
                            script.then([&] {
                                portrait_row = roster_portrait_row;
                                portrait = computer_picture();
                            });
                            script.hover(600, 450);
                        }
                    }
                    leave();
                });
    ASSERT_TRUE(alt_key(dik_r)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_TRUE(script.idle());

    // The statistics, the medals (a service caste) and the crew counts
    // (a capital ship): each heading's white double line.
    ASSERT_FALSE(record.empty());
    EXPECT_GT(record.count(26, 99, 320, 101, white, 40), 400);
    EXPECT_GT(record.count(344, 99, 610, 101, white, 40), 400);
    EXPECT_GT(record.count(344, roster_crew_stats_top() + 14, 610, roster_crew_stats_top() + 16, white, 40), 400);
    EXPECT_GT(record.count(26, 117, 320, 400, grey, 40), 500) << "the statistics' labels and values";
    EXPECT_EQ(tabs_seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Officers, pilots, engineers of both kinds, medics and marines aboard.
    ASSERT_EQ(rows_seen.size(), 8u);
    for (int list = 0; list < 6; ++list) EXPECT_GT(rows_seen[size_t(list)], 0u) << list + 1;
    // The pilots' list drawn: its heading row and the rows' grey names.
    ASSERT_FALSE(pilots.empty());
    EXPECT_GT(pilots.count(25, 132, 125, 200, grey, 40), 100);
    EXPECT_NE(pilots.changed(record, 25, 132, 600, 200), 0);
    // The second pilot's portrait where none was.
    EXPECT_EQ(portrait_row, 17);
    ASSERT_FALSE(portrait.empty());
    const fe_bitmap& p = pilot_portraits[0];
    EXPECT_GT(portrait.changed(pilots, 256, 320, 256 + std::max(p.width, 40) - 1, 320 + std::max(p.height, 40) - 1),
              400);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(loop_exit_state, 0);
    EXPECT_EQ(frame(), 1);
}

// COMMLINK: Alt+C opens the log at its newest page; the arrows page back
// and forth, the status tab shows the service record, and the delete tab
// asks before the log goes and a new one starts.
TEST_F(ComputerWindow, CommlinkPagesTheLogShowsTheStatusAndDeletesTheLogAfterItsQuestion) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    // Entries the game writes on top of the demo's four days.
    for (int i = 0; i < 12; ++i) gamer->log_event("Patrol", ("Sector sweep " + std::to_string(i) + " found nothing.").c_str());
    size_t lines = 0;
    int newest = -1, back = -1, forth = -1, status_mode = -1, question_mode = -1;
    qvtest::window_picture newest_page, older_page, status, question;

    script.when([] { return active_screen == screen_commlink && !commlink_log.empty(); }, [&] {
        lines = commlink_log.size();
        newest = commlink_top;
        newest_page = computer_picture();
        click_spot(commlink_tab_clicked, 1);  // up
        script.then([&] {
            back = commlink_top;
            older_page = computer_picture();
        });
        click_spot(commlink_tab_clicked, 2);  // down
        script.then([&] { forth = commlink_top; });
        script.click(135, 442);  // status
        script.then([&] {
            status_mode = commlink_mode;
            status = computer_picture();
        });
        script.click(192, 442);  // delete
        script.then([&] {
            question_mode = commlink_mode;
            question = computer_picture();
        });
        click_spot(commlink_delete_answer, 1);  // yes
        leave();
    });
    ASSERT_TRUE(alt_key(dik_c)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_TRUE(script.idle());

    // The newest page first, one page back, and back to the newest.
    ASSERT_GT(lines, size_t(commlink_page_lines));
    EXPECT_GT(newest, 0);
    EXPECT_EQ(newest % commlink_page_lines, 0);
    EXPECT_GE(newest + commlink_page_lines, int(lines));
    EXPECT_EQ(back, newest - commlink_page_lines);
    EXPECT_EQ(forth, newest);
    // Grey log lines on both pages, and not the same lines.
    ASSERT_FALSE(newest_page.empty());
    ASSERT_FALSE(older_page.empty());
    EXPECT_GT(newest_page.count(45, 80, 595, 160, grey, 40), 300);
    EXPECT_GT(older_page.count(45, 80, 595, 400, grey, 40), 1000);
    EXPECT_GT(older_page.changed(newest_page, 45, 80, 595, 400), 500);
    // The status page: the statistics' heading line.
    EXPECT_EQ(status_mode, commlink_mode_status);
    ASSERT_FALSE(status.empty());
    EXPECT_GT(status.count(26, 99, 320, 101, white, 40), 400);
    // The question, then a new log of one date record.
    EXPECT_EQ(question_mode, commlink_mode_delete);
    ASSERT_FALSE(question.empty());
    EXPECT_GT(question.count(240, 188, 460, 206, grey, 40), 60);
    const std::string log = log_text();
    EXPECT_EQ(log.find("Sector sweep"), std::string::npos);
    EXPECT_EQ(log.find("Took command"), std::string::npos);
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(loop_exit_state, 0);
    EXPECT_EQ(frame(), 1);
}

// The high command's notices as the game orders them: the capture notice
// ("M") from the campaign step while the player is held, which writes its
// log entry and lets play go on; then the missing-in-action notice ("S", as
// the step orders it when a craft is stolen), which ends the game and
// leaves no profile chosen.
TEST_F(ComputerWindow, TheCaptureNoticeLetsPlayGoOnAndTheMissingNoticeEndsTheGame) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    int capture_mode = -1, missing_mode = -1;
    qvtest::window_picture capture, missing;
    script.when([] { return active_screen == screen_commlink && commlink_mode == commlink_mode_violation; }, [&] {
        capture_mode = commlink_mode;
        capture = computer_picture();
        script.click(135, 445);  // continue
    });
    gamer->status = 1;
    campaign_countdown = 0;
    bool shown = false;
    for (int i = 0; i < 10 && !shown; ++i) {
        ASSERT_EQ(frame(), 1);
        shown = capture_mode >= 0;
    }
    ASSERT_TRUE(shown);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(int(gamer->status), 1);
    EXPECT_EQ(loop_exit_state, 0);
    ASSERT_FALSE(capture.empty());
    // The header, the violations line and the seven lines of the notice.
    EXPECT_GT(capture.count(100, 88, 540, 300, grey, 40), 1500);
    std::string log = log_text();
    EXPECT_NE(log.find(msgtree_lookup("COMMLINK_LOGPLAYERCMO")), std::string::npos) << log;

    script.when([] { return active_screen == screen_commlink && commlink_mode == commlink_mode_mia; }, [&] {
        missing_mode = commlink_mode;
        missing = computer_picture();
        script.click(135, 445);
    });
    set_screen(screen_commlink, "S", screen_3d_view);
    gamer->status = 4;
    int result = 1;
    for (int i = 0; i < 10 && result == 1; ++i) result = frame();
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_EQ(missing_mode, commlink_mode_mia);
    EXPECT_EQ(loop_exit_state, 2);
    EXPECT_EQ(config.playerProfile(), 99);
    ASSERT_FALSE(missing.empty());
    EXPECT_GT(missing.count(100, 88, 540, 180, grey, 40), 500);
    log = log_text();
    EXPECT_NE(log.find(msgtree_lookup("COMMLINK_LOGPLAYERMIA")), std::string::npos) << log;
}

// The index of the slot in the medical bay's list, -1 when not listed.
int patient_index(int slot) {
    const auto at = std::find(medbay_patients.begin(), medbay_patients.end(), slot);
    return at == medbay_patients.end() ? -1 : int(at - medbay_patients.begin());
}

// The treatment buttons offered (active) for the selected patient.
std::vector<int> offered_treatments() {
    std::vector<int> offered;
    for (int t = 0; t < medbay_treatment_count; ++t)
        if (spot_of(medbay_treatment_clicked, medbay_selected, &medbay_buttons[t][1]).x >= 0) offered.push_back(t);
    return offered;
}

// The demo carrier's class, which the game's asset table holds.
AssetClass* carrier_class() {
    for (const auto& c : asset_manager.classes)
        if (c && std::string(c->class_name) == "MARAVEL") return c.get();
    return nullptr;
}

// TACTICAL on profile 5's carrier, the medical bay: Alt+T opens the
// computer, its tab the bay; a click on a patient's row offers his
// treatments, and heal, cure and release act as their buttons say. The dead
// pilot cannot be cloned on the demo carrier, which has no cloning module;
// once the carrier's class has one, clone starts cloning him and switches
// the module on by its minimum.
TEST_F(ComputerWindow, TheMedicalBayHealsCuresReleasesAndClonesThroughItsButtons) {
    ASSERT_NO_FATAL_FAILURE(start(5));
    camera_select_cockpit_view(1);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(view_mode, 0);
    // The medical officer's own rounds would treat the patients first.
    campaign_countdown = 1 << 30;
    medbay_patients.clear();
    GAMER_CLASS& g = *gamer;
    const int medipaks = g.get_item_count(medbay_medipak), vacpaks = g.get_item_count(medbay_vacpak);
    ASSERT_GE(medipaks, 2);
    ASSERT_GE(vacpaks, 2);
    constexpr int marine = 80, infected = 18, radiated = 19, dead_pilot = 10;
    ASSERT_TRUE(g.person(infected)->flags() & person_infected);
    ASSERT_TRUE(g.person(radiated)->flags() & person_radiated);
    ASSERT_TRUE(g.person(dead_pilot)->flags() & person_dead);
    AssetClass* carrier = carrier_class();
    ASSERT_NE(carrier, nullptr);

    std::vector<int> listed, for_marine, for_infected, for_radiated, for_dead, for_dead_with_module;
    qvtest::window_picture bay, selected;
    int marine_row = -1, healing = -1, medipaks_healed = -1, medipaks_cured = -1, vacpaks_cured = -1;
    int infected_flags = -1, radiated_flags = -1, marine_duty = -1, pilot_flags = -1, module_power = -1;
    int module_minimum = -1;

    // A click on the slot's row, and the treatments then offered; a click
    // on a treatment's button for the selected patient.
    const auto select = [&](int slot, std::vector<int>* offered) {
        click_at([=] {
            const int index = patient_index(slot);
            return index < 0 ? spot_point{} : spot_point{200, 100 + 16 * index + 6};
        });
        script.then([=] { *offered = offered_treatments(); });
    };
    const auto treat = [&](int treatment) {
        click_at([=] { return spot_of(medbay_treatment_clicked, medbay_selected, &medbay_buttons[treatment][1]); });
    };

    script.click(247, 444);  // the medical bay's tab
    script.when([] { return !medbay_patients.empty(); }, [&] {
        listed = medbay_patients;
        bay = computer_picture();
        select(marine, &for_marine);
        script.then([&] {
            marine_row = medbay_selected;
            selected = computer_picture();
        });
        treat(medbay_heal);
        script.then([&] {
            healing = g.person(marine)->healing;
            medipaks_healed = g.get_item_count(medbay_medipak);
        });
        select(infected, &for_infected);
        treat(medbay_cure);
        script.then([&] {
            infected_flags = g.person(infected)->flags();
            medipaks_cured = g.get_item_count(medbay_medipak);
        });
        select(radiated, &for_radiated);
        treat(medbay_cure);
        script.then([&] {
            radiated_flags = g.person(radiated)->flags();
            vacpaks_cured = g.get_item_count(medbay_vacpak);
        });
        select(marine, &for_marine);
        treat(medbay_release);
        script.then([&] { marine_duty = g.person(marine)->duty; });
        select(dead_pilot, &for_dead);
        // The carrier's class gains a cloning module with its power entry.
        script.then([&] {
            std::erase(carrier->system_excludes, 23);
            carrier->power.push_back({"cloning module", 5, 50});
            module_minimum = 5;
        });
        select(dead_pilot, &for_dead_with_module);
        treat(medbay_clone);
        script.then([&] {
            pilot_flags = g.person(dead_pilot)->flags();
            module_power = g.system_power(18);
        });
        leave();
    });
    ASSERT_TRUE(alt_key(dik_t)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_TRUE(script.idle());

    // The patients of the bay and the dead pilot.
    for (int slot : {marine, infected, radiated, dead_pilot})
        EXPECT_NE(std::find(listed.begin(), listed.end(), slot), listed.end()) << slot;
    ASSERT_FALSE(bay.empty());
    EXPECT_GT(bay.count(50, 84, 460, 86, grey, 24), 600) << "the headers' two lines";
    // The marine's row filled with his colour, his treatments offered.
    ASSERT_GE(marine_row, 0);
    ASSERT_FALSE(selected.empty());
    const int y = 100 + 16 * marine_row;
    EXPECT_GT(selected.count(330, y - 2, 390, y + 11, g.person_colour(marine) & 0xffffff, 24), 300);
    EXPECT_GT(selected.count(505, 150, 600, 280, 0x30607a, 12), 300) << "the active buttons";
    // Heal: a medipak used, healing started.
    EXPECT_EQ(healing, 25);
    EXPECT_EQ(medipaks_healed, medipaks - 1);
    // Cure: the infection for a medipak, the radiation for two vacpaks.
    EXPECT_NE(std::find(for_infected.begin(), for_infected.end(), medbay_cure), for_infected.end());
    EXPECT_EQ(infected_flags & person_infected, 0);
    EXPECT_EQ(medipaks_cured, medipaks - 2);
    EXPECT_EQ(radiated_flags & person_radiated, 0);
    EXPECT_EQ(vacpaks_cured, vacpaks - 2);
    // Release: back on no duty.
    EXPECT_EQ(marine_duty, int(duty_code::none));
    // Clone: only with a cloning module; it switches the module on.
    EXPECT_EQ(for_dead, (std::vector<int>{}));
    EXPECT_EQ(for_dead_with_module, (std::vector<int>{medbay_clone}));
    EXPECT_TRUE(pilot_flags & (person_cloning | person_cloning_suspended)) << pilot_flags;
    if (pilot_flags & person_cloning) EXPECT_EQ(module_power, module_minimum);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(frame(), 1);
}

// TACTICAL on profile 5's carrier, launch control: the tab opens on the
// first fighter; the unit arrows step to the offline third fighter, an
// engineer readies it (its status and countdown), its mission steps and its
// auto-arm toggles; its pilot's post is vacated, a pilot from the board
// (his portrait shown while hovered) takes it and a second one becomes the
// copilot; the kind strip turns to the shuttles, which show their crew.
TEST_F(ComputerWindow, LaunchControlReadiesAFighterCrewsItAndShowsTheShuttles) {
    ASSERT_NO_FATAL_FAILURE(start(5));
    camera_select_cockpit_view(1);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(view_mode, 0);
    campaign_countdown = 1 << 30;
    GAMER_CLASS& g = *gamer;
    constexpr int offline = 2;
    ASSERT_EQ(int(g.fc[offline].status), int(craft_offline));
    ASSERT_GE(launch_engineers_on_station(), 1);
    // Two pilots stand on station, as the crew tab leaves them: the first
    // fighter's, and the lost fourth fighter's.
    for (int slot : {9, 12}) g.set_person_duty(slot, duty_code::on_station);

    int first_kind = -1, first_index = -1, stepped = -1, readying = -1, ready_status = -1;
    std::string status_before, status_after, countdown, mission_before, mission_after;
    int arm_before = -1, arm_after = -1, vacated = -1, pilot = -1, copilot = -1, hovered = -1;
    int shuttle_kind = -1, shuttle_crew = -1;
    std::vector<int> free_pilots;
    qvtest::window_picture fighter, board, shuttles;

    script.click(136, 444);  // launch control's tab
    script.when([] { return launch_kind() == launch_fighters && spot_of(launch_unit_step, 1).x >= 0; }, [&] {
        first_kind = launch_kind();
        first_index = launch_index();
        click_spot(launch_unit_step, 1);
        click_spot(launch_unit_step, 1);
        script.then([&] {
            stepped = launch_index();
            status_before = launch_status_name(launch_fighters, offline);
            mission_before = launch_mission_name(launch_fighters, offline);
            arm_before = g.fc[offline].config_b;
        });
        click_spot(launch_engineers_button, 1);
        script.then([&] {
            readying = launch_engineers_readying(offline);
            ready_status = g.fc[offline].status;
            status_after = launch_status_name(launch_fighters, offline);
            countdown = launch_status_time(launch_fighters, offline);
        });
        click_spot(launch_mission_button, 1);
        script.then([&] { mission_after = launch_mission_name(launch_fighters, offline); });
        click_spot(launch_auto_arm_button, 1);
        script.then([&] {
            arm_after = g.fc[offline].config_b;
            fighter = computer_picture();
        });
        click_spot(fc_pilot_assign, -1);
        script.then([&] {
            vacated = g.find_fc_pilot(offline);
            for (int k = 0; k < 8; ++k) {
                const PERSON_CLASS* p = g.person(9 + k);
                if (p && p->is_real() && p->is_alive() && p->duty == duty_code::on_station) free_pilots.push_back(k);
            }
            if (free_pilots.size() < 2) {
                ADD_FAILURE() << free_pilots.size() << " pilots on station";
                leave();
                return;
            }
            // The first free pilot hovered, then taken; the second as copilot.
            click_spot(launch_pilot_hover, free_pilots[0], nullptr, false);
            script.then([&] {
                hovered = launch_hovered_pilot;
                board = computer_picture();
            });
            click_spot(launch_pilot_hover, free_pilots[0]);
            click_spot(launch_pilot_hover, free_pilots[1]);
            script.then([&] {
                pilot = g.find_fc_pilot(offline);
                copilot = g.find_fc_copilot(offline);
            });
            // The kind strip: its second row, the shuttles.
            const fe_bitmap& kinds = launch_kind_pictures[0];
            const int rows = std::min(kinds.height / launch_kind_row_height, 12);
            strip_item(25 + kinds.width / 2, 26, 15, launch_kind_row_height, 1, rows);
            script.then([&] {
                shuttle_kind = launch_kind();
                shuttle_crew = launch_crew_count(launch_shuttles, launch_index());
                shuttles = computer_picture();
            });
            leave();
        });
    });
    ASSERT_TRUE(alt_key(dik_t)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_TRUE(script.idle());

    EXPECT_EQ(first_kind, launch_fighters);
    EXPECT_EQ(first_index, 0);
    EXPECT_EQ(stepped, offline);
    // An engineer readies the offline fighter: a new status and a countdown.
    EXPECT_EQ(readying, 1);
    EXPECT_EQ(ready_status, int(craft_readying));
    EXPECT_NE(status_after, status_before);
    EXPECT_FALSE(countdown.empty());
    EXPECT_NE(mission_after, mission_before);
    EXPECT_NE(arm_after, arm_before);
    ASSERT_FALSE(fighter.empty());
    EXPECT_GT(fighter.count(25, 50, 330, 140, grey, 40), 300) << "the status lines";
    // The posts: vacated, a pilot from the board, a second one as copilot.
    EXPECT_EQ(vacated, 255);
    ASSERT_GE(free_pilots.size(), 2u);
    EXPECT_EQ(hovered, free_pilots[0]);
    EXPECT_EQ(pilot, free_pilots[0]);
    EXPECT_EQ(copilot, free_pilots[1]);
    ASSERT_FALSE(board.empty());
    EXPECT_GT(board.changed(fighter, 427, 280, 427 + std::max(pilot_portraits[0].width, 40) - 1,
                            280 + std::max(pilot_portraits[0].height, 40) - 1),
              400)
        << "the hovered pilot's portrait";
    // The shuttles' page: the crew count on the pilot's line.
    EXPECT_EQ(shuttle_kind, launch_shuttles);
    EXPECT_GE(shuttle_crew, 0);
    ASSERT_FALSE(shuttles.empty());
    EXPECT_GT(shuttles.changed(fighter, 25, 100, 330, 135), 50);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(frame(), 1);
}

// The buy button of the trading computer's first row (x 412 on layer 3,
// the row's value 0).
spot_point first_buy_button() {
    for (fe_hotspot* s = fe_layers[3]; s; s = s->next)
        if (s->left == 412 && s->value == 0) return {(s->left + s->right) / 2, (s->top + s->bottom) / 2};
    return {};
}

// The market's stock of every item.
std::vector<int> market_stocks() {
    std::vector<int> stocks;
    for (int item = 0; item < 462; ++item) stocks.push_back(gamer->market_stock(item));
    return stocks;
}

// TRADCOM on profile 7 beside Lantern Hold: the station targeted, Alt+D
// docks there and the computer opens; F4 turns to the trading computer,
// where a bought unit of the first good listed costs its price and lowers
// the market's stock by one, and the information tab shows the place.
TEST_F(ComputerWindow, DockedAtTheStationF4OpensTradcomWhichBuysAndShowsThePlace) {
    ASSERT_NO_FATAL_FAILURE(start(7));
    camera_select_cockpit_view(1);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(view_mode, 0);
    campaign_countdown = 1 << 30;
    region* here = region_from_handle(player_craft->region);
    dynamic* station = nullptr;
    for (dynamic* d = here ? dynamic_resolve(here->objects) : nullptr; d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == "Lantern Hold") station = d;
    ASSERT_NE(station, nullptr);
    player_craft->target = head_handle(station);

    int docked_screen = -1;
    std::string location;
    std::vector<int> stocks_before, stocks_after;
    int64_t credits_before = -1, credits_after = -1;
    qvtest::window_picture trade, info;
    script.when([] { return active_screen != screen_3d_view; }, [&] {
        docked_screen = active_screen;
        location = std::string(fe_player_location());
        script.key(dik_f4);
        script.when([] { return active_screen == screen_trade && first_buy_button().x >= 0; }, [&] {
            credits_before = gamer->credits;
            stocks_before = market_stocks();
            click_at(first_buy_button);
            script.then([&] {
                credits_after = gamer->credits;
                stocks_after = market_stocks();
                trade = computer_picture();
            });
            script.click(178, 444);  // the information tab
            script.then([&] { info = computer_picture(); });
            leave();
        });
    });
    ASSERT_TRUE(alt_key(dik_d, 100)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on << "; docked " << docked_screen << " " << location;
    EXPECT_TRUE(script.idle());

    EXPECT_TRUE(fe_location_names("Lantern Hold", location, true)) << location;
    // One item's stock one lower, the credits lower by its price.
    ASSERT_EQ(stocks_after.size(), stocks_before.size());
    int bought = -1, changed = 0;
    for (size_t i = 0; i < stocks_before.size(); ++i)
        if (stocks_after[i] != stocks_before[i]) {
            ++changed;
            bought = int(i);
        }
    ASSERT_EQ(changed, 1);
    EXPECT_EQ(stocks_after[size_t(bought)], stocks_before[size_t(bought)] - 1);
    EXPECT_GT(credits_before, credits_after);
    EXPECT_EQ(credits_after, credits_before - gamer->market_price(bought));
    ASSERT_FALSE(trade.empty());
    ASSERT_FALSE(info.empty());
    EXPECT_GT(info.changed(trade, 20, 60, 620, 420), 2000) << "the information page in the trade list's place";
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
}

// LOGISTIX on the demo commander's carrier: Alt+L opens the computer with
// its three tabs, the POWER tab its page, whose sliders have swept up to the
// systems' settings. The decrease arrow of the system with the smallest
// range (the widest slider step) takes three steps off its setting through
// change_power, and its line, its slider and the balance are drawn again;
// the increase arrow gives the power back. Another window takes the focus
// and the real pointer as the first arrow is pressed: the click and the
// keys that follow still count.
TEST_F(ComputerWindow, LogistixPowerPageStepsASystemsSettingAndShowsIt) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    camera_select_cockpit_view(1);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(view_mode, 0);
    campaign_countdown = 1 << 30;
    GAMER_CLASS& g = *gamer;
    std::vector<int> tabs;
    int opened = -1, system = -1, before = -1, lowered = -1, raised = -1, swept_percent = -1;
    int balance_before = 0, balance_lowered = 0;
    qvtest::window_picture swept, stepped;

    script.when([] { return active_screen == screen_logistix && fe_layers[1]; }, [&] {
        opened = active_screen;
        for (fe_hotspot* s = fe_layers[1]; s; s = s->next)
            if (s->value > 0) tabs.push_back(s->value);
        std::sort(tabs.begin(), tabs.end());
        script.click(191, 443);  // POWER
        script.when([] { return spot_of(logistix_power_down, 0).x >= 0; }, [&] {
            swept = computer_picture();
            const AssetClass* asset = player_asset_class();
            const int entries = asset ? std::min(asset->power_count(), logistix_no_system) : 0;
            for (int i = 0; i < entries; ++i) {
                const power_entry* e = g.power_entry_at(i);
                if (e && g.power_allocation(i) >= e->minimum + 3 &&
                    (system < 0 || e->maximum < g.power_entry_at(system)->maximum))
                    system = i;
            }
            if (system < 0) {
                ADD_FAILURE() << "no system three steps above its minimum";
                leave();
                return;
            }
            before = g.power_allocation(system);
            balance_before = g.power_balance();
            swept_percent = logistix_power_percent(system);
            for (int k = 0; k < 3; ++k)
                click_at([&] { return spot_of(logistix_power_down, system); }, true, k == 0);
            script.then([&] {
                lowered = g.power_allocation(system);
                balance_lowered = g.power_balance();
                stepped = computer_picture();
            });
            for (int k = 0; k < 3; ++k) click_spot(logistix_power_up, system);
            script.then([&] { raised = g.power_allocation(system); });
            leave();
        });
    });
    ASSERT_TRUE(alt_key(dik_l)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_TRUE(script.idle());

    EXPECT_EQ(opened, int(screen_logistix));
    EXPECT_EQ(tabs, (std::vector<int>{1, 2, 3}));
    ASSERT_GE(system, 0);
    ASSERT_FALSE(swept.empty());
    ASSERT_FALSE(stepped.empty());
    const int y = 73 + 17 * system, w = logistix_power_frame.width, h = logistix_power_frame.height;
    EXPECT_GT(swept_percent, 0);
    // Three steps down, the spare power up by as much; and back.
    EXPECT_EQ(lowered, before - 3);
    EXPECT_GT(balance_lowered, balance_before);
    EXPECT_EQ(raised, before);
    // The system's slider, its setting's figures and the balance line drawn again.
    EXPECT_GT(stepped.changed(swept, 505, y, 505 + w - 1, y + h - 1), 0) << "the slider";
    EXPECT_GT(stepped.changed(swept, 575, y + 1, 614, y + 16), 0) << "the setting";
    EXPECT_GT(stepped.changed(swept, 250, 98 + 17 * 8, 280, 98 + 17 * 8 + 15), 0) << "the balance";
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
    EXPECT_EQ(frame(), 1);
}

// LOGISTIX's systems tab on profile 5's damaged carrier: the tab slides in
// the strip of the four kinds (decks and craft), the decks' strip follows;
// deck 1 lists its systems in their colours, and the system waiting for
// parts the stores hold takes its repair with parts and then an engineer
// (scheduled, with an end time); on deck 3 the engine's upgrade in store is
// installed through the upgrade list; deck 2's radiation is cleared with a
// decontaminant from the stores.
TEST_F(ComputerWindow, LogistixSystemsRepairWithPartsUpgradeAndRadiation) {
    ASSERT_NO_FATAL_FAILURE(start(5));
    camera_select_cockpit_view(1);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(view_mode, 0);
    campaign_countdown = 1 << 30;
    GAMER_CLASS& g = *gamer;
    constexpr int waiting = 4, engine = 52, decontaminant = 33;
    const int parts_before = g.get_item_count(136), decon_before = g.get_item_count(decontaminant);
    ASSERT_GT(parts_before, 0);
    ASSERT_GT(decon_before, 0);
    ASSERT_TRUE(g.deck_contaminated(1));
    ASSERT_LT(int{g.components[waiting].condition}, 90);
    ASSERT_GT(int{g.components[waiting].parts_needed[1]}, 0);

    int kinds = 0, state_after_parts = -1, engineers_after = -1, upgrade_list_index = -1, upgrade_item = -1;
    int upgrade_count_before = -1, upgrade_level_after = -1, upgrade_count_after = -1, decon_after = -1;
    int parts_after = -1;
    bool radiated_after = true, row_spot = false;
    int32_t end_time = 0, clock_now = 0;
    qvtest::window_picture opened, strip, list, panel, status;
    const auto row_of = [](int k) { return [k] { return spot_of(logistix_system_clicked, k); }; };
    const auto on_deck = [](int deck) {
        return [deck] {
            return fe_ship_kind_cache == 0 && fe_craft_index_cache == deck && spot_of(logistix_system_clicked, 0).x >= 0;
        };
    };

    script.when([] { return active_screen == screen_logistix && fe_layers[1]; }, [&] {
        opened = computer_picture();
        script.click(79, 443);  // SYSTEMS
        script.when([] { return spot_of(logistix_craft_type_clicked, 0).x >= 0; }, [&] {
            script.wait_ms(600);  // the strip's slide
            script.then([&] {
                strip = computer_picture();
                for (int k = 0; k < 4; ++k) kinds += spot_of(logistix_craft_type_clicked, k).x >= 0;
            });
            click_spot(logistix_craft_type_clicked, 0);
            script.wait_ms(600);
            click_spot(logistix_craft_selected, 0);  // deck 1
            script.when(on_deck(0), [&] {
                row_spot = spot_of(logistix_system_clicked, waiting).x >= 0;
                list = computer_picture();
                click_at(row_of(waiting));
                script.when([] { return spot_of(logistix_repair_clicked, 1).x >= 0; }, [&] {
                    panel = computer_picture();
                    click_spot(logistix_repair_clicked, 1);  // repair with parts
                    script.then([&] {
                        state_after_parts = g.components[waiting].state;
                        parts_after = g.get_item_count(136);
                    });
                    click_spot(logistix_engineers_changed, 1);
                    script.then([&] {
                        engineers_after = logistix_engineers_on(waiting);
                        end_time = g.component_repair_time(waiting);
                        clock_now = g.clock_minutes;
                        status = computer_picture();
                    });
                    click_spot(logistix_craft_selected, 2);  // deck 3
                    script.when(on_deck(2), [&] {
                        click_at(row_of(engine - 24));
                        script.when([] { return spot_of(logistix_upgrade_clicked, 3).x >= 0; }, [&] {
                            click_spot(logistix_upgrade_clicked, 3);
                            script.then([&] {
                                const AssetClass* a = player_asset_class();
                                for (int j = 0; a && j < a->upgrade_count(1); ++j)
                                    if (spot_of(logistix_upgrade_chosen, j).x >= 0) upgrade_list_index = j;
                                if (upgrade_list_index >= 0) {
                                    upgrade_item = a->upgrade(1, upgrade_list_index);
                                    upgrade_count_before = g.get_item_count(upgrade_item);
                                }
                            });
                            click_at([&] { return spot_of(logistix_upgrade_chosen, upgrade_list_index); });
                            script.then([&] {
                                upgrade_level_after = g.upgrade_levels[1];
                                if (upgrade_item >= 0) upgrade_count_after = g.get_item_count(upgrade_item);
                            });
                            click_spot(logistix_craft_selected, 1);  // deck 2
                            script.when([] { return spot_of(logistix_clear_radiation, 2).x >= 0; }, [&] {
                                click_spot(logistix_clear_radiation, 2);
                                script.then([&] {
                                    radiated_after = g.deck_contaminated(1);
                                    decon_after = g.get_item_count(decontaminant);
                                });
                                leave();
                            });
                        });
                    });
                });
            });
        });
    });
    ASSERT_TRUE(alt_key(dik_l)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_TRUE(script.idle());

    EXPECT_EQ(kinds, 4);
    EXPECT_TRUE(row_spot);
    ASSERT_FALSE(strip.empty());
    ASSERT_FALSE(list.empty());
    ASSERT_FALSE(panel.empty());
    ASSERT_FALSE(status.empty());
    // The strip under the picture; the list in its colours: the waiting
    // system's row filled yellow (damaged, chosen), the whole ones green.
    EXPECT_GT(strip.changed(opened, 72, 205, 320, 225), 500) << "the strip slid in";
    EXPECT_GT(panel.count(331, 75, 600, 75 + 17 * 18, 0xffff00), list.count(331, 75, 600, 75 + 17 * 18, 0xffff00) + 400)
        << "the chosen row";
    EXPECT_GT(list.count(331, 75, 600, 75 + 17 * 18, 0x55ff55), 100) << "the whole systems";
    EXPECT_GT(panel.changed(list, 45, 250, 320, 428), 0) << "the parts panel";
    // Parts taken from the stores, the repair scheduled, an engineer on it.
    EXPECT_EQ(parts_after, parts_before - 2);
    EXPECT_TRUE(state_after_parts == component_repair_ordered || state_after_parts == component_under_repair)
        << state_after_parts;
    EXPECT_EQ(engineers_after, 1);
    EXPECT_EQ(int{g.components[waiting].state}, int(component_under_repair));
    EXPECT_GT(end_time, clock_now);
    EXPECT_GT(status.changed(panel, 45, 250, 320, 428), 0) << "the repair status";
    // The upgrade installed: its level chosen, one unit used.
    ASSERT_GE(upgrade_list_index, 0);
    EXPECT_EQ(upgrade_level_after, upgrade_list_index);
    EXPECT_EQ(upgrade_count_after, upgrade_count_before - 1);
    // Deck 2 clean, one decontaminant used.
    EXPECT_FALSE(radiated_after);
    EXPECT_EQ(decon_after, decon_before - 1);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
}

// The fighter of profile 6 docks at Lantern Hold and F1 opens LOGISTIX on
// its systems: a worn system shows the station's quote, and the service
// button repairs the craft with the market's parts, paid from the pilot's
// credits (the station's owner is not his side's), and fills its charge.
TEST_F(ComputerWindow, AFighterDockedAtTheStationHasItsCraftServicedForCredits) {
    ASSERT_NO_FATAL_FAILURE(start(6));
    campaign_countdown = 1 << 30;
    region* here = region_from_handle(player_craft->region);
    dynamic* station = nullptr;
    for (dynamic* d = here ? dynamic_resolve(here->objects) : nullptr; d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == "Lantern Hold") station = d;
    ASSERT_NE(station, nullptr);
    player_craft->target = head_handle(station);
    GAMER_CLASS& g = *gamer;
    ASSERT_EQ(fe_ship_type(), 1);
    const int worn = 65 + 16 * g.craft_index;
    ASSERT_NE(g.component(worn), nullptr);
    const int condition_before = g.component(worn)->condition;
    ASSERT_LT(condition_before, 90);

    int tabs = 0, charge_after = -1, condition_after = -1;
    int64_t credits_before = -1, credits_after = -1;
    bool friendly = true;
    qvtest::window_picture listed, quote;
    script.when([] { return active_screen != screen_3d_view; }, [&] {
        script.key(dik_f1);
        script.when([] { return active_screen == screen_logistix && fe_layers[1]; }, [&] {
            for (fe_hotspot* s = fe_layers[1]; s; s = s->next) tabs += s->value >= 1 && s->value <= 3;
            script.click(79, 443);  // SYSTEMS
            script.when([] { return spot_of(logistix_service_craft, 0).x >= 0; }, [&] {
                listed = computer_picture();
                friendly = logistix_friendly_base();
                click_spot(logistix_system_clicked, 0);
                script.then([&] {
                    quote = computer_picture();
                    credits_before = g.credits;
                });
                click_spot(logistix_service_craft, 0);
                script.then([&] {
                    credits_after = g.credits;
                    condition_after = g.component(worn)->condition;
                    charge_after = g.fc[g.craft_index].reactor_charge;
                });
                leave();
            });
        });
    });
    ASSERT_TRUE(alt_key(dik_d, 100)) << int(active_screen);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on << "; at " << std::string(fe_player_location());

    EXPECT_EQ(tabs, 1);
    EXPECT_FALSE(friendly);
    ASSERT_FALSE(listed.empty());
    ASSERT_FALSE(quote.empty());
    // The quote's buttons and lines in the panel.
    EXPECT_GT(quote.changed(listed, 45, 250, 320, 330), 200) << "the quote";
    EXPECT_GT(condition_after, condition_before);
    EXPECT_LT(credits_after, credits_before);
    EXPECT_EQ(charge_after, 100);
    EXPECT_EQ(int(active_screen), int(screen_3d_view));
}

}  // namespace
