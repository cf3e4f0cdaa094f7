// ROSTER over the demo tables and a new game on the demo carrier: the
// statistics by career, caste and mode, the medals by career, the crew
// counts and their panel's place, the crew lists' rows and pages with dead,
// vacant and placeholder slots, the tab strip, and the portraits' files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/demo_tables.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The fixture owns the player through own, and gamer is a plain pointer to the same object. Code
// under test reads gamer, while the tests change fields through own and then build the page again.
class Roster : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        // The item table is loaded only when it is empty, so one that an earlier test filled is
        // used again.
        if (item_table.empty()) ASSERT_EQ(items_load(gamedata_set), 0);
        own = std::make_unique<GAMER_CLASS>();
        own->create_lists();
        std::strcpy(own->asset_model, "Maravel fleet carrier");
        gamer = own.get();
        // The seed is set right before new_game, so whatever it draws from this generator is the
        // same on each run.
        crt::srand(51);
        own->new_game(1);
        active_screen = screen_roster;
        return_screen = screen_3d_view;
    }
    void TearDown() override {
        fe_reset();
        // The screens' panel and background belong to this test's device.
        fe_release_shared_bitmaps();
        // The global is cleared before the object is freed, so gamer does not point to a deleted
        // player at any time during the teardown.
        gamer = nullptr;
        own.reset();
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    // There is no check for an empty slot, so this may be used only for slots that are known to
    // hold a person.
    PERSON_CLASS& at(int slot) { return *own->person(slot); }
    // The texts drawn since the mark.
    std::vector<std::string> drawn_since(size_t mark) {
        // The mark is the number of texts before the call under test. With a mark of 12 and 15
        // texts now, entries 12, 13 and 14 are returned.
        std::vector<std::string> out;
        for (size_t i = mark; i < device.texts.size(); ++i) out.push_back(device.texts[i].text);
        return out;
    }
    // The whole text has to match, so a label drawn as part of a longer line is not found.
    bool drawn(size_t mark, const std::string& text) {
        const auto all = drawn_since(mark);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Walks the layer's linked list and adds 1 for each spot with this callback. An empty layer
    // gives 0.
    int spots(int layer, fe_callback callback) {
        int n = 0;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next) n += s->callback == callback;
        return n;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> own;
};

// Labels and values are parallel lists matched by index, and the first equal label counts. The two
// marker strings keep a label that is absent apart from one that has no value.
std::string value_of(const std::vector<std::string>& labels, const std::vector<std::string>& values,
                     const std::string& label) {
    const auto it = std::find(labels.begin(), labels.end(), label);
    if (it == labels.end()) return "<no label>";
    const size_t i = size_t(it - labels.begin());
    // The values can be fewer than the labels: in instant action there are 17 labels but 9 values,
    // so the index has to be checked.
    return i < values.size() ? values[i] : "<no value>";
}

// ---- the statistics page ----

TEST_F(Roster, StatisticsByCareerCasteAndMode) {
    // A null expected text means that the row checks only the two counts.
    struct row {
        const char* what;
        int career, caste, race, mode, instant;
        size_t labels, values;
        const char* label;
        const char* expected;
    };
    const row rows[] = {
        {"commander: every line", 0, 2, 1, 0, 0, 17, 17, "SALARY", nullptr},
        {"pilot: no money lines", 1, 2, 1, 0, 0, 14, 14, "VIOLATIONS", "0"},
        {"explorer: no rank", 0, 3, 1, 0, 0, 17, 17, "RANK", "N/A"},
        {"explorer: no salary", 0, 3, 1, 0, 0, 17, 17, "SALARY", "N/A"},
        {"police: a salary", 0, 6, 1, 0, 0, 17, 17, "VIOLATIONS", "N/A"},
        {"another race: no violations", 0, 2, 2, 0, 0, 17, 17, "VIOLATIONS", "N/A"},
        {"campaign: no primary base", 0, 2, 1, 1, 0, 17, 17, "PRIMARY BASE", ""},
        {"instant action ends after the assignment", 0, 2, 1, 2, 0, 17, 9, "ASSIGNMENT", "ROSTER_INSTANTACTION"},
        {"instant action set up: no text", 0, 2, 1, 2, 1, 17, 9, "ASSIGNMENT", ""},
    };
    std::strcpy(own->launch_base, "ORRIN");
    std::memset(own->launch_zone, 0, sizeof own->launch_zone);
    // With the count at 0, the pilot row can expect exactly "0", which sets a real count apart
    // from the N/A of the police and the other race.
    own->violations = 0;
    // All five fields are written on every pass because the rows share one player. A field left
    // out would keep the value of the row before.
    for (const row& r : rows) {
        own->career = int16_t(r.career);
        own->caste = int16_t(r.caste);
        own->race = int16_t(r.race);
        own->mode = int16_t(r.mode);
        own->instant_action = r.instant;
        const auto labels = roster_statistics_labels();
        const auto values = roster_statistics_values();
        EXPECT_EQ(labels.size(), r.labels) << r.what;
        EXPECT_EQ(values.size(), r.values) << r.what;
        if (r.expected) EXPECT_EQ(value_of(labels, values, r.label), r.expected) << r.what;
    }
    // The loop ends in mode 2, where the values stop after nine lines, so the player is put back
    // to a commander of caste 2 and race 1 before single values are read.
    own->mode = 0;
    own->career = 0;
    own->caste = 2;
    own->race = 1;
    const auto labels = roster_statistics_labels();
    const auto values = roster_statistics_values();
    EXPECT_EQ(value_of(labels, values, "PRIMARY BASE"), "ORRIN") << "no zone: the base";
    EXPECT_EQ(value_of(labels, values, "RANK"), own->rank_title());
    EXPECT_EQ(value_of(labels, values, "SALARY"), std::to_string(own->pay));
    EXPECT_EQ(value_of(labels, values, "FINANCES"), std::to_string(own->credits));
    // The expected date goes through the same conversion and formatting functions as the game, so
    // this checks which moment is shown and not how a date is written.
    EXPECT_EQ(value_of(labels, values, "COMMISSION DATE"), format_game_date(game_date_to_minutes(4, 4, 3035, 21, 0)));
    EXPECT_EQ(labels.front(), "NAME/AGE");
    EXPECT_EQ(labels.back(), "CURRENT DATE");
}

TEST_F(Roster, LaunchStatusByPlayerStatusAndPlace) {
    struct row {
        int status;
        const char* dock;
        const char* nav;
        const char* expected;
    };
    // The table is emptied first, so Lantern Hold is the only named base and "Nowhere" is sure to
    // be unknown.
    base_table.clear();
    base_entry hold;
    hold.name = "Lantern Hold";
    hold.race = "TERRAN";
    hold.caste = "MILITARY";
    base_table.push_back(hold);
    base_table.emplace_back();
    // The status is looked at before the place: 4 gives MIA, and 2, 3 and 5 give dashes even when
    // docked. With status 0 the dock wins over the nav point, and with neither the text is empty.
    // TERRAN and MILITARY are cut to three letters, giving [TER/MIL].
    const row rows[] = {
        {4, "Lantern Hold", "", "MIA"},
        {2, "Lantern Hold", "", "- - - - -"},
        {3, "", "", "- - - - -"},
        {5, "", "VERGEZ", "- - - - -"},
        {0, "Lantern Hold", "VERGEZ", "ROSTER_WHERE1 Lantern Hold [TER/MIL]"},
        // A base the table does not know has no race or faction.
        {0, "Nowhere", "", "ROSTER_WHERE1 Nowhere"},
        {0, "", "VERGEZ", "ROSTER_WHERE2 VERGEZ ROSTER_WHERE3"},
        {0, "", "", ""},
    };
    for (const row& r : rows) {
        own->status = int16_t(r.status);
        std::memset(own->dock_location, 0, sizeof own->dock_location);
        // strncpy writes no terminator when a name fills the field. The names used here are
        // shorter, so the rest of the field stays zero.
        std::strncpy(own->dock_location, r.dock, sizeof own->dock_location);
        std::memset(own->nav_name, 0, sizeof own->nav_name);
        std::strncpy(own->nav_name, r.nav, sizeof own->nav_name);
        EXPECT_EQ(value_of(roster_statistics_labels(), roster_statistics_values(), "LAUNCH STATUS"), r.expected)
            << r.status << " " << r.dock;
    }
}

TEST_F(Roster, MedalsByCareer) {
    // The counters become 10 to 17, so a value names the counter it came from: 17 is the one at
    // index 7.
    for (int k = 0; k < 8; ++k) own->campaign_counters[k] = int16_t(10 + k);
    own->career = 0;
    const auto commander = roster_medal_lines();
    ASSERT_EQ(commander.size(), 8u);
    EXPECT_EQ(commander[0].label, "ORDER OF THE UNIVERSE");
    EXPECT_EQ(commander[1].label, "STAR OF MERIT");
    EXPECT_EQ(commander[7].value, "17");
    own->career = 2;
    const auto pilot = roster_medal_lines();
    ASSERT_EQ(pilot.size(), 6u);
    for (const auto& line : pilot) {
        EXPECT_NE(line.label, "STAR OF MERIT");
        EXPECT_NE(line.label, "COMMANDER'S SHIELD");
    }
    // The pilot's list leaves out STAR OF MERIT at index 1. His second line therefore shows 12,
    // the counter at index 2: a skipped medal must not shift the counters of those after it.
    EXPECT_EQ(pilot[1].label, "EYE OF ANDROMEDA");
    EXPECT_EQ(pilot[1].value, "12");
}

TEST_F(Roster, CrewCountsAndThePanelsPlace) {
    const auto lines = roster_crew_count_lines();
    // There are eight groups and a total. The size is asserted because the checks below index up
    // to 8.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].label, "ROSTER_CMDPERSONNEL");
    EXPECT_EQ(lines[0].value, std::to_string(own->count_officers()));
    EXPECT_EQ(lines[1].label, "PILOTS");
    EXPECT_EQ(lines[1].value, std::to_string(own->count_pilots()));
    EXPECT_EQ(lines[2].label, "SYSTEM ENGINEERS");
    EXPECT_EQ(lines[7].label, "PRISONERS");
    // The total is added up from the eight counts, so the last line has to agree with all the
    // groups and not just with the lines checked by name.
    const int total = own->count_officers() + own->count_pilots() + own->count_system_engineers() +
                      own->count_flight_engineers() + own->count_medics() + own->count_marines() +
                      own->count_guests() + own->count_prisoners();
    EXPECT_EQ(lines[8].label, "ROSTER_CREWTOTAL");
    EXPECT_EQ(lines[8].value, std::to_string(total));
    // This keeps the comparison from passing on a ship with next to no crew.
    EXPECT_GT(total, 9);
    // Below the medals for a service caste, else in their place.
    struct {
        int caste, top;
    } places[] = {{0, 275}, {1, 275}, {2, 275}, {3, 85}, {6, 85}};
    // Castes 0, 1 and 2 have medals above the panel, so it starts at y 275. Castes 3 and 6 have
    // none, and it moves up to 85.
    for (const auto& p : places) {
        own->caste = int16_t(p.caste);
        EXPECT_EQ(roster_crew_stats_top(), p.top) << p.caste;
    }
}

// ---- the tab and its strip ----

TEST_F(Roster, TheStatisticsTabWithAndWithoutACapitalShip) {
    // The strip and the crew panel depend on commanding a capital ship, and the medals on the
    // caste. That is why the fighter pilot of caste 2 keeps his medals without a strip.
    struct row {
        const char* what;
        int capital, caste;
        bool strip, medals, crew;
    };
    const row rows[] = {
        {"carrier, military", 1, 2, true, true, true},
        {"carrier, explorer: no medals", 1, 3, true, false, true},
        {"fighter: statistics only", 0, 2, false, true, false},
    };
    for (const row& r : rows) {
        own->capital_command = int16_t(r.capital);
        own->caste = int16_t(r.caste);
        // The mark is taken again for each row, or the titles drawn for an earlier row would count
        // for this one.
        const size_t mark = device.texts.size();
        roster_show_tab(0);
        EXPECT_EQ(spots(2, roster_tab_menu), r.strip ? 1 : 0) << r.what;
        EXPECT_TRUE(drawn(mark, "ROSTER_STATISTICS")) << r.what;
        EXPECT_EQ(drawn(mark, "ROSTER_MEDALS"), r.medals) << r.what;
        EXPECT_EQ(drawn(mark, "ROSTER_CREWSTATS"), r.crew) << r.what;
    }
    // Non-service castes draw the crew panel from y 85.
    own->capital_command = 1;
    own->caste = 3;
    const size_t mark = device.texts.size();
    roster_show_tab(0);
    // This loop checks nothing if the title is not drawn at all. The explorer row above already
    // requires it to be drawn.
    for (size_t i = mark; i < device.texts.size(); ++i)
        if (device.texts[i].text == "ROSTER_CREWSTATS") EXPECT_EQ(device.texts[i].y, 85);
}

TEST_F(Roster, TheTabStripShowsTheChosenTabThroughTheHook) {
    roster_open();
    EXPECT_EQ(roster_show_tab_hook, &roster_show_tab);
    EXPECT_EQ(roster_tab, 0);
    // The call goes through the pointer that roster_open has set, the way the strip reaches the
    // screen.
    roster_show_tab_hook(6);
    EXPECT_EQ(roster_tab, 6);
    // Closing hands back the value it was given, here 7, and clears the hook, so nothing may call
    // through the hook after that without a null check.
    EXPECT_EQ(roster_close(7), 7);
    EXPECT_EQ(active_screen, return_screen);
    EXPECT_EQ(roster_show_tab_hook, nullptr);
}

TEST_F(Roster, TheTabStripOnTheRosterAndOnTactical) {
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 2; ++j)
            device.textureSizes["ros" + std::to_string(i) + std::to_string(j) + ".bmp"] = {130, 22};
    own->capital_command = 1;
    roster_open();
    // The menu is handed a copy of the spot, so the pointer stays valid whatever showing another
    // tab does to the list in layer 2.
    fe_hotspot strip = *fe_layers[2];
    ASSERT_EQ(strip.callback, roster_tab_menu);
    // The pointer over a row of the strip through the unroll, then a click.
    const auto choose_at = [&](int y) {
        // The pointer is placed with the button up before the menu starts. clicked is cleared as
        // well, or the script would not press on a second use.
        mouse(200, y, 0);
        kit_state().clicked = false;
        const uint32_t start = kit_state().clock;
        kit_state().script = [start](int) {
            kit_world& w = kit_state();
            // The press waits until the clock has moved on by 400, when the strip has unrolled. It
            // is let go at the next pass, and clicked prevents a second press.
            if (w.clock >= start + 400 && !w.clicked) w.buttons = 1, w.clicked = true;
            else if (w.buttons == 1) w.buttons = 0;
        };
        EXPECT_EQ(roster_tab_menu(&strip), 0);
        // The script is taken away so that it does not move the button in later calls.
        kit_state().script = nullptr;
    };
    // Items 23 pixels high from y 26: the fourth row.
    choose_at(26 + 23 * 3 + 5);
    // The click is at y 26 + 69 + 5 = 100, inside the row from 95 to 117, which has index 3.
    EXPECT_EQ(roster_tab, 3) << "the roster's strip starts with the statistics";
    roster_close(0);
    // TACTICAL leaves the statistics out: the same row is one group further.
    active_screen = screen_tactical;
    // TACTICAL runs without roster_open here, so the test loads the strip's pictures itself and
    // pairs this with the false call at the end.
    roster_tab_bitmaps(true);
    // Starting from group 1 shows that the 4 below comes from the click.
    crew_group = 1;
    choose_at(26 + 23 * 3 + 5);
    EXPECT_EQ(crew_group, 4);
    // Its last row is the prisoners.
    choose_at(26 + 23 * 7 + 5);
    // The click is at y 26 + 161 + 5 = 192, in the row with index 7. One group further than the
    // row makes 8.
    EXPECT_EQ(crew_group, 8);
    roster_tab_bitmaps(false);
}

// ---- the crew lists ----

TEST_F(Roster, RowsPerPageAndPagingArrowsPerList) {
    struct row {
        int tab, per_page;
        bool arrows;
    };
    const row rows[] = {{1, 9, false}, {2, 8, false},  {3, 20, false}, {4, 20, false},
                        {5, 20, false}, {6, 40, false}, {7, 20, true},  {8, 40, false}};
    for (const row& r : rows) {
        EXPECT_EQ(roster_rows_per_page(r.tab), r.per_page) << r.tab;
        roster_show_tab(r.tab);
        // Only the guests get an arrow, and on their first page there is one, leading down.
        // Showing a tab has to clear the arrow of the one before, or tab 8 would still count it.
        EXPECT_EQ(spots(3, roster_page_arrow), r.arrows ? 1 : 0) << r.tab;
    }
    // The guests' second page through the down arrow, and back.
    roster_show_tab(7);
    fe_hotspot* down = fe_layers[3];
    ASSERT_NE(down, nullptr);
    // The value of an arrow is the row offset it leads to, not a direction: 20 is the second page
    // of 20 rows.
    EXPECT_EQ(down->value, 20);
    // The click draws the list again, so the callback gets a copy and the test reads layer 3
    // afresh afterwards.
    fe_hotspot copy = *down;
    roster_page_arrow(&copy);
    EXPECT_EQ(roster_page_offset, 20);
    ASSERT_NE(fe_layers[3], nullptr);
    EXPECT_EQ(fe_layers[3]->value, 0) << "the up arrow now acts";
}

TEST_F(Roster, OfficersRowsWithThePlayersOwnAndADeadOfficer) {
    // The officer dies before the rows are built. The list must still have nine rows, since a dead
    // officer keeps his line.
    own->kill_person(3);
    const auto rows = roster_page_rows(1, 0);
    ASSERT_EQ(rows.size(), 9u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows start 42 pixels below the list's top at 90 and are 20 high, so the dead officer in
        // row 3 stands at y 192.
        EXPECT_EQ(rows[i].y, 90 + 42 + 20 * int(i));
        EXPECT_EQ(rows[i].hover_value, int(i));
        // The number of cells is asserted before the checks below index into them.
        ASSERT_EQ(rows[i].cells.size(), 6u);
    }
    // The player: his rank title and name, no fatigue or intelligence.
    EXPECT_EQ(rows[0].cells[0].text, own->rank_title());
    EXPECT_EQ(rows[0].cells[1].text, std::string(fe_field(own->name)));
    EXPECT_EQ(rows[0].cells[2].text, std::to_string(at(0).health) + "%");
    EXPECT_EQ(rows[0].cells[3].text, "N/A");
    EXPECT_EQ(rows[0].cells[4].text, "N/A");
    EXPECT_EQ(rows[0].cells[0].colour, 0xffaaaaaau);
    EXPECT_EQ(rows[0].cells[2].colour, at(0).status_colour());
    // An officer: his post's item name and his gauges; dead: every gauge N/A.
    EXPECT_EQ(rows[1].cells[0].text, logistix_item_name(446));
    EXPECT_EQ(rows[1].cells[4].text, std::to_string(at(1).skill) + "%");
    // Cells 2 to 4 are the gauges. The status in cell 5 is still shown for the dead officer.
    for (int c = 2; c <= 4; ++c) EXPECT_EQ(rows[3].cells[size_t(c)].text, "N/A") << c;
    EXPECT_EQ(rows[3].cells[5].text, at(3).status_text());
    // Aligned in their columns: title left at 50, status right at 590.
    EXPECT_EQ(rows[0].cells[0].x, 50);
    // The sum adds up the widths of the columns to the left and comes to 360.
    EXPECT_EQ(rows[0].cells[2].x, 50 + 140 + 140 + 30);
    EXPECT_EQ(rows[0].cells[5].x, 590);
}

TEST_F(Roster, PilotsRowsCarryTheirCombatRecord) {
    // The cast gives null if slot 10 holds another kind of person, and the next line then ends the
    // test before the fields are written.
    auto* pilot = dynamic_cast<PILOT_CLASS*>(own->person(10));
    ASSERT_NE(pilot, nullptr);
    pilot->combat_missions = 12;
    pilot->combat_kills = 5;
    pilot->dogfighting = 70;
    const auto rows = roster_page_rows(2, 0);
    ASSERT_FALSE(rows.empty());
    // The row is looked up by its slot, because a row's index need not follow the slot number.
    const auto it = std::find_if(rows.begin(), rows.end(), [](const roster_row& r) { return r.slot == 10; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->hover_value, 17);
    ASSERT_EQ(it->cells.size(), 9u);
    EXPECT_EQ(it->cells[0].text, own->person_name(10));
    EXPECT_EQ(it->cells[4].text, "70%");
    EXPECT_EQ(it->cells[6].text, "12");
    EXPECT_EQ(it->cells[7].text, "5");
}

TEST_F(Roster, PlaceholdersTakeNoLineAndMoveTheSecondColumnUp) {
    // The lists skip every slot whose person is not real; the rows of a
    // two-column list follow the count of drawn rows.
    for (int tab : {3, 4, 5, 6, 8}) {
        // Slots are numbered across the whole crew, so r counts from the list's first slot and is
        // used for both the half and the printed number.
        const roster_list_layout& l = roster_lists[tab];
        const auto rows = roster_page_rows(tab, 0);
        int real = 0, drawn = 0;
        // Counts the real persons independently of the page, skipping empty slots and
        // placeholders. The page must have exactly that many rows.
        for (int r = 0; r < roster_rows_per_page(tab); ++r)
            if (const PERSON_CLASS* p = own->person(l.first_slot + r); p && p->is_real()) ++real;
        ASSERT_EQ(int(rows.size()), real) << tab;
        for (const roster_row& row : rows) {
            const int r = row.slot - l.first_slot;
            // The slot decides the column, not the number of rows drawn so far. A list with no
            // rows_per_half has a single column.
            EXPECT_EQ(row.half, l.rows_per_half && r >= l.rows_per_half ? 1 : 0) << tab;
            // Say a column has 20 rows and 18 persons were drawn in the first. The next row
            // belongs to the second column and gets (18 - 20) = -2, two lines above the usual
            // start. Placeholders in the first column therefore pull the second one up.
            EXPECT_EQ(row.y, l.top + 42 + (drawn - l.rows_per_half * row.half) * l.row_height) << tab << " " << r;
            EXPECT_EQ(row.cells[0].text, std::to_string(r + 1) + ".") << "the row number counts the slot";
            // These lists have no portraits, and -1 is the hover value that shows none.
            EXPECT_EQ(row.hover_value, -1);
            ++drawn;
        }
    }
    // A vacant marine keeps his line, with N/A gauges.
    const roster_list_layout& marines = roster_lists[6];
    int vacant = -1;
    // Takes the first real marine, since a placeholder would have no line to look at. The loop
    // ends as soon as one is found.
    for (int r = 0; r < marines.max_rows && vacant < 0; ++r)
        if (PERSON_CLASS* p = own->person(marines.first_slot + r); p && p->is_real()) vacant = marines.first_slot + r;
    ASSERT_GE(vacant, 0);
    own->person(vacant)->add_flags(person_vacant);
    const auto rows = roster_page_rows(6, 0);
    const auto it = std::find_if(rows.begin(), rows.end(), [vacant](const roster_row& r) { return r.slot == vacant; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->cells[1].text, "N/A");
    EXPECT_EQ(it->cells[3].text, "N/A");
}

TEST_F(Roster, TheRowHoverShowsAPortraitOnceAndThePassiveSpotTakesItAway) {
    // The portraits are loaded for this test and released by the matching call with 0 at its end.
    tactical_portraits(1);
    fe_hotspot spot{};
    spot.value = 17;
    const size_t blits = device.blits.size();
    roster_row_hover(&spot);
    // The row is remembered in a global, which is how the second hover over the same row knows
    // that there is nothing to draw.
    EXPECT_EQ(roster_portrait_row, 17);
    const size_t after_first = device.blits.size();
    EXPECT_GT(after_first, blits);
    roster_row_hover(&spot);
    EXPECT_EQ(device.blits.size(), after_first) << "the same row draws nothing again";
    fe_hotspot passive{};
    // A spot with -1 stands for no row. Hovering over it clears the remembered row, so the next
    // hover over row 17 would draw again.
    passive.value = -1;
    roster_row_hover(&passive);
    EXPECT_EQ(roster_portrait_row, -1);
    tactical_portraits(0);
}

// ---- the portraits ----

TEST_F(Roster, ThePlayersPortraitBySexAndRace) {
    struct row {
        int sex, race;
        const char* expected;
    };
    const row rows[] = {
        {0, 1, "mcmdr_TERRAN.bmp"}, {1, 1, "fcmdr_TERRAN.bmp"}, {0, 12, "mcmdr_DROIDAN.bmp"}, {1, 7, "fcmdr_ZELON.bmp"},
    };
    // A configured picture would take the place of the files chosen by sex and race, so the cases
    // hold only when there is none.
    ASSERT_EQ(config.playerImage(), nullptr) << "no portrait of his own configured";
    for (const row& r : rows) {
        // Sex picks the first letter, m for 0 and f for 1, and the race number is turned into its
        // name: 7 gives ZELON and 12 gives DROIDAN.
        own->sex = int16_t(r.sex);
        own->race = int16_t(r.race);
        EXPECT_EQ(officer_portrait_file(0), r.expected) << r.sex << " " << r.race;
    }
    // Slot 0 is the player himself, so the fixed officer pictures start at 1 and run to 8.
    EXPECT_EQ(officer_portrait_file(1), "officer_ce.bmp");
    EXPECT_EQ(officer_portrait_file(8), "officer_to.bmp");
    EXPECT_EQ(pilot_portrait_file(0), "pilot_scorpion.bmp");
    EXPECT_EQ(pilot_portrait_file(7), "pilot_starfire.bmp");
    // Pilot pictures run from 0 to 7. An index outside the range gives an empty name and not a
    // neighbour's file, and the same holds for an officer of -1.
    EXPECT_EQ(pilot_portrait_file(8), "");
    EXPECT_EQ(officer_portrait_file(-1), "");
}

}  // namespace
