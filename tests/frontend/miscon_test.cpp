// MISCON: descriptors read from bytes, the scan of a set of descriptors by
// mode, career and flag, the list's pages, labels and columns, the
// description, the accept rules and the way out of the screen per mode,
// played through the shell.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

// ---- the descriptor reader ----

TEST(Descriptor, TitleAndDescriptionLines) {
    const std::string long_line(3000, 'x');
    const struct {
        std::string text;
        const char* title;
        bool has_description;
        std::vector<std::string> description;
    } rows[] = {
        {"junk\n[scenario]\n\nFirst title\nSecond\n[description]\nOne\n\tTwo\n[next]\nThree\n", "First title", true,
         {"One", "\tTwo"}},
        // CR LF, a CR inside a line cuts it, the header is matched at the line's start.
        {"[scenario] any\r\n\r\nTitle\rcut\r\n[description]x\r\nA\r\n\r\nB", "Title", true, {"A", "", "B"}},
        // Headers are case-sensitive; none: the fallback, no description.
        {"[Scenario]\nT\n[DESCRIPTION]\nD\n", "FALLBACK", false, {}},
        // A header with no non-empty line after it.
        {"[scenario]\n\n\r\n", "FALLBACK", false, {}},
        // Text before the header is ignored; the description runs to the end.
        {"Title\n[description]\n[scenario]\nT2\n", "T2", true, {}},
        // A long line is cut, and the line after it still read.
        {"[scenario]\n" + long_line + "\nnext\n", nullptr, false, {}},
        {"", "FALLBACK", false, {}},
    };
    for (const auto& r : rows) {
        const std::string title = des_title(r.text, "FALLBACK");
        if (r.title) EXPECT_EQ(title, r.title) << r.text;
        else EXPECT_EQ(title, long_line.substr(0, des_line_max));
        std::vector<std::string> lines{"stale"};
        EXPECT_EQ(des_description(r.text, lines), r.has_description) << r.text;
        EXPECT_EQ(lines, r.description) << r.text;
    }
    EXPECT_EQ(des_lines("[scenario]\n" + long_line + "\nnext").back(), "next");
    // Without the text table the fallback is the key.
    EXPECT_EQ(des_read_title("no header", 9), "MISCON_SCENARIOS5");
    EXPECT_EQ(des_read_title(nullptr, 0), "MISCON_SCENARIOS5");
}

TEST(Descriptor, ColumnsKindsAndPrefixes) {
    const std::string long_name(100, 'n');
    const struct {
        std::string title, first, second;
    } columns[] = {
        {"Name [remark]", "Name", "[remark]"},
        {"[only remark]", "", "[only remark]"},
        {"No second column", "No second column", ""},
        {long_name + " [r]", long_name.substr(0, 80), "[r]"},
        {"x[a] [b]", "", "[a] [b]"},
    };
    for (const auto& c : columns) {
        std::string first = "stale", second = "stale";
        des_title_columns(c.title, first, second);
        EXPECT_EQ(first, c.first) << c.title;
        EXPECT_EQ(second, c.second) << c.title;
    }
    const struct {
        const char* name;
        des_kind kind;
    } kinds[] = {{"cmdr_r0000.des", des_kind::zudi}, {"camp_C01.DES", des_kind::campaign},
                 {"x_c_y.des", des_kind::campaign},  {"ia0001.des", des_kind::instant_action},
                 {"IA_C.des", des_kind::instant_action}, {"nounderscore.des", des_kind::zudi},
                 {"trailing_", des_kind::zudi}};
    for (const auto& k : kinds) EXPECT_EQ(des_kind_of(k.name), k.kind) << k.name;
    EXPECT_EQ(des_scenario_id("cmdr_r0000.des.bak"), "cmdr_r0000");
    EXPECT_EQ(des_scenario_id("plain"), "plain");
    const char* prefixes[] = {"cmdr", "psp", "efp", "mrn", "mrn", "mrn", "mrn", "mrn", "mrn", "sfm", "mrn"};
    for (int career = 0; career <= 10; ++career) EXPECT_STREQ(des_career_prefix(career), prefixes[career]) << career;
    EXPECT_STREQ(des_career_prefix(-1), "mrn");
}

int des_test_width(std::string_view piece) { return 10 * int(piece.size()); }

TEST(Descriptor, TabStopsReachOrPassThePieceEnd) {
    // Tab width 80: a piece of 0..80 pixels moves one stop, 81..160 two.
    const struct {
        const char* line;
        std::vector<int> xs;
    } rows[] = {
        {"plain", {40}},
        {"a\tb", {40, 120}},
        {"12345678\tb", {40, 120}},
        {"123456789\tb", {40, 200}},
        {"\t\tx", {40, 120, 200}},
        {"a\t", {40, 120}},
    };
    for (const auto& r : rows) {
        std::vector<int> xs;
        for (const des_tab_piece& p : des_tab_layout(r.line, 40, 80, des_test_width)) xs.push_back(p.x);
        EXPECT_EQ(xs, r.xs) << r.line;
    }
    // A width of nothing still moves; positions never wrap.
    EXPECT_EQ(des_tab_layout("a\tb", 0, 0, nullptr).back().x, 1);
    const auto huge = des_tab_layout("a\tb\tc", 2147483000, 1000, des_test_width);
    EXPECT_EQ(huge.back().x, 2147483647);
}

// ---- the screen over a set of descriptors ----

std::string descriptor(const std::string& title, const std::string& description = "Line one\n") {
    return "[scenario]\r\n" + title + "\r\n[description]\r\n" + description;
}

class Miscon : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        active_screen = return_screen = 20;
        loop_exit_state = 0;
        new_game_flag = 0;
    }
    void TearDown() override {
        fe_reset();
        new_game_flag = 0;
        loop_exit_state = 0;
        if (real_player && gamer) gamer->destroy(1);
        gamer = nullptr;
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    // The descriptors (name, bytes) in the game-data set, with the demo tables.
    void set(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, bytes] : files) dir.write("data/" + name, bytes);
        qvtest::demo_tables_load(dir);
    }
    // The descriptors of one of each kind.
    void every_kind() {
        set({{"cmdr_R0000.DES", descriptor("Patrol of the gate")},
             {"cmdr_R0001.DES", descriptor("Second patrol")},
             {"psp_R0000.DES", descriptor("Pilot")},
             {"efp_R0000.DES", descriptor("Elite pilot")},
             {"sfm_R0000.DES", descriptor("Space marine")},
             {"mrn_R0000.DES", descriptor("Marine")},
             {"story_C0000.DES", descriptor("Campaign")},
             {"IA0000.DES", descriptor("Dogfight")},
             {"IA0001.DES", descriptor("Escort [two columns]")},
             {"notes.txt", "not a descriptor"}});
    }
    // A player of that mode, career and flag whose scenario is `id`.
    void command(int mode, int career, int flag, const char* id) {
        player(0, "");
        gamer->mode = int16_t(mode);
        gamer->career = int16_t(career);
        gamer->instant_action = flag;
        std::snprintf(gamer->scenario_file, sizeof gamer->scenario_file, "%s", id);
    }
    // The same with a command state made as the game makes one.
    void real_command(int mode, int career, int flag, const char* id) {
        if (gamer && real_player) gamer->destroy(1);
        gamer = new GAMER_CLASS();
        real_player = true;
        gamer->mode = int16_t(mode);
        gamer->career = int16_t(career);
        gamer->instant_action = flag;
        std::snprintf(gamer->scenario_file, sizeof gamer->scenario_file, "%s", id);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const scenario_entry& e : miscon_scenarios) out.push_back(e.file_name);
        return out;
    }
    // The texts drawn since the last clear, with their position and colour.
    std::vector<std::string> drawn() const {
        std::vector<std::string> out;
        for (const auto& t : device.texts) {
            char line[600];
            std::snprintf(line, sizeof line, "%s@%d,%d:%08x", t.text.c_str(), t.x, t.y, unsigned(t.colour));
            out.push_back(line);
        }
        return out;
    }
    const fe_hotspot* spot_with(int value, fe_callback callback = miscon_description_clicked) const {
        for (const fe_hotspot* s = fe_layers[2]; s; s = s->next)
            if (s->value == value && s->callback == callback) return s;
        return nullptr;
    }
    const fe_hotspot* scroll_button(int value) const { return spot_with(value, miscon_scroll); }
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    bool real_player = false;
};

TEST_F(Miscon, ScanByModeCareerAndFlagWithThePreselection) {
    every_kind();
    const struct {
        int mode, career, flag;
        const char* id;
        std::vector<std::string> names;
        int selected;
    } rows[] = {
        {0, 0, 0, "cmdr_R0001", {"cmdr_r0000.des", "cmdr_r0001.des"}, 1},
        {0, 0, 0, "CMDR_R0000", {"cmdr_r0000.des", "cmdr_r0001.des"}, 0},
        {0, 0, 0, "cmdr_R9", {"cmdr_r0000.des", "cmdr_r0001.des"}, 0},  // matches none: entry 0
        {0, 0, 0, "", {"cmdr_r0000.des", "cmdr_r0001.des"}, 0},         // no id names no scenario
        {0, 0, 0, "cmdr_R", {"cmdr_r0000.des", "cmdr_r0001.des"}, 1},   // a later match wins
        {0, 1, 0, "", {"psp_r0000.des"}, 0},
        {0, 2, 0, "", {"efp_r0000.des"}, 0},
        {0, 9, 0, "", {"sfm_r0000.des"}, 0},
        {0, 5, 0, "", {"mrn_r0000.des"}, 0},
        {1, 0, 0, "story_C0000", {"story_c0000.des"}, 0},
        {2, 0, 0, "", {"story_c0000.des"}, 0},
        {0, 0, 1, "IA0001", {"ia0000.des", "ia0001.des"}, 1},
        {1, 3, 1, "", {"ia0000.des", "ia0001.des"}, 0},
    };
    for (const auto& r : rows) {
        command(r.mode, r.career, r.flag, r.id);
        miscon_selected = 0;
        miscon_scan_scenarios();
        EXPECT_EQ(names(), r.names) << r.mode << " " << r.career << " " << r.flag << " " << r.id;
        EXPECT_EQ(miscon_selected, r.selected) << r.id;
    }
    ASSERT_FALSE(miscon_scenarios.empty());
    EXPECT_EQ(miscon_scenarios[1].title, "Escort [two columns]");
    // A file the set cannot read adds nothing.
    EXPECT_FALSE(miscon_add_scenario("missing.des"));
    EXPECT_FALSE(miscon_add_scenario(nullptr));
}

TEST_F(Miscon, PagesOfTwentyAndTheScrollButtons) {
    // 20 scenarios of the pilots, 21 of the elite pilots, 45 of the commander.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [prefix, count] : {std::pair{"psp", 20}, std::pair{"efp", 21}, std::pair{"cmdr", 45}})
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s_R%04d.DES", prefix, i);
            files.push_back({name, descriptor("Scenario " + std::to_string(i))});
        }
    set(files);
    // Career and scenario id -> first shown; whether the buttons show.
    const struct {
        int career;
        const char* id;
        int first;
        bool up, down;
    } rows[] = {
        {1, "psp_R0019", 0, false, false},  // exactly 20: one page
        {2, "", 0, false, true},
        {2, "efp_R0020", 1, true, false},
        {0, "cmdr_R0030", 25, true, false},
        {0, "cmdr_R0007", 7, true, true},
    };
    for (const auto& r : rows) {
        command(0, r.career, 0, r.id);
        miscon_selected = 0;
        miscon_scan_scenarios();
        EXPECT_EQ(miscon_first_shown, r.first) << r.career << r.id;
        miscon_draw_list();
        EXPECT_EQ(scroll_button(-1) != nullptr, r.up) << r.career << r.id;
        EXPECT_EQ(scroll_button(1) != nullptr, r.down) << r.career << r.id;
    }
    // Scrolling: down by 20 while entries follow, up to 0 below 21, else by 20.
    const struct {
        int from, value, to;
    } scrolls[] = {{0, 1, 20}, {20, 1, 40}, {40, 1, 40}, {40, -1, 20}, {20, -1, 0}, {21, -1, 1}, {0, -1, 0}, {7, 0, 7}};
    for (const auto& s : scrolls) {
        miscon_first_shown = s.from;
        miscon_hovered = 3;
        fe_hotspot spot{};
        spot.value = s.value;
        EXPECT_EQ(miscon_scroll(&spot), 0);
        EXPECT_EQ(miscon_first_shown, s.to) << s.from << " " << s.value;
        EXPECT_EQ(miscon_hovered, -1);
    }
    // The second page of 21 holds one row.
    command(0, 2, 0, "");
    miscon_scan_scenarios();
    miscon_first_shown = 20;
    miscon_draw_list();
    int rows_drawn = 0;
    for (const fe_hotspot* s = fe_layers[2]; s; s = s->next) rows_drawn += s->callback == miscon_row_clicked && s->value == 20;
    EXPECT_EQ(rows_drawn, 2);  // its label and its title
}

TEST_F(Miscon, LabelsColumnsAndWrappedTitles) {
    const std::string long_title = std::string(60, 'a') + std::string(60, 'b');
    set({{"cmdr_R0000.DES", descriptor(long_title)},
         {"story_C0001.DES", descriptor("Short")},
         {"IA0000.DES", descriptor("Dogfight")},
         {"IA0001.DES", descriptor("Escort [two columns]")}});
    // Zudi mode: labels right-aligned at 80, the title wrapped at 515 pixels
    // (51 characters of the recording font) from x 95, 17 pixels a line.
    command(0, 0, 0, "cmdr_R0000");
    miscon_scan_scenarios();
    miscon_scenarios.push_back({"story_c0001.des", "Short"});
    device.texts.clear();
    miscon_draw_list();
    const std::vector<std::string> zudi = {
        "ZUDI@40,80:ffffffff",
        std::string(51, 'a') + "@95,80:ffffffff",
        std::string(9, 'a') + std::string(42, 'b') + "@95,97:ffffffff",
        std::string(18, 'b') + "@95,114:ffffffff",
        "ACM@50,131:ffffff00",
        "Short@95,131:ffaaaaaa",
    };
    EXPECT_EQ(drawn(), zudi);
    // The labels answer clicks only; the titles also the hover.
    const fe_hotspot* title_spot = nullptr;
    int label_flags = -1;
    for (const fe_hotspot* s = fe_layers[2]; s; s = s->next) {
        if (s->value == 1 && s->left == 93) title_spot = s;
        if (s->value == 1 && s->left < 80) label_flags = s->flags;
    }
    ASSERT_NE(title_spot, nullptr);
    EXPECT_TRUE(title_spot->flags & fe_spot_hover_callback);
    EXPECT_EQ(label_flags & fe_spot_hover_callback, 0);
    EXPECT_EQ(title_spot->callback, &miscon_row_clicked);

    // Instant action: no label, the bracketed name at 85, columns at 160 and 320.
    command(0, 0, 1, "IA0001");
    miscon_scan_scenarios();
    device.texts.clear();
    miscon_draw_list();
    const std::vector<std::string> ia = {
        "[IA0000]@85,80:ffffff00", "Dogfight@160,80:ffaaaaaa", "[IA0001]@85,97:ffffff00",
        "Escort@160,97:ffffffff", "[two columns]@320,97:ffffffff",
    };
    EXPECT_EQ(drawn(), ia);

    // The mouse over a row: a tone, the row inverted (its extent filled in
    // its colour, its texts black on no background); moving on puts it back.
    device.fills.clear();
    device.texts.clear();
    fe_pass_button = 0;
    fe_hotspot over{};
    over.value = 1;
    miscon_row_clicked(&over);
    ASSERT_EQ(device.fills.size(), 1u);
    EXPECT_EQ(device.fills[0].left, 85);
    EXPECT_EQ(device.fills[0].right, 320 + 130);
    EXPECT_EQ(device.fills[0].top, 96);
    EXPECT_EQ(uint32_t(device.fills[0].colour), 0xffffffffu);
    for (const auto& t : device.texts) EXPECT_EQ(uint32_t(t.colour), 0xff000000u) << t.text;
    EXPECT_EQ(fe_text_background, 0u);
    EXPECT_EQ(miscon_hovered, 1);
    device.texts.clear();
    over.value = 0;
    miscon_row_clicked(&over);
    EXPECT_EQ(miscon_hovered, 0);
    ASSERT_EQ(device.texts.size(), 5u);  // row 1 plain, row 0 inverted
    EXPECT_EQ(device.texts[0].text, "[IA0001]");
    EXPECT_EQ(uint32_t(device.texts[0].colour), 0xffffff00u);
    EXPECT_EQ(uint32_t(device.texts[1].colour), 0xffffffffu);

    // No descriptor: the empty page's text alone.
    miscon_scenarios.clear();
    device.texts.clear();
    miscon_draw_list();
    EXPECT_EQ(drawn(), std::vector<std::string>{"MISCON_SCENARIOS2@235,240:ffaaaaaa"});
    EXPECT_EQ(fe_layers[2], nullptr);
}

TEST_F(Miscon, DescriptionWithTabColumnsAndItsFailures) {
    std::string many;
    for (int i = 0; i < 30; ++i) many += "Row " + std::to_string(i) + "\n";
    set({{"cmdr_R0000.DES", descriptor("Tabbed", "Name\tValue\n123456789\tNext\n[end]\nafter\n")},
         {"cmdr_R0001.DES", "[scenario]\nNo description\n"},
         {"cmdr_R0002.DES", descriptor("Long", many)},
         {"cmdr_R0003.DES", descriptor("Shadowed", "From the set\n")}});
    dir.write("CMDR_R0003.des", descriptor("Shadowed", "From the working folder\n"));
    command(0, 0, 0, "cmdr_R0000");
    miscon_scan_scenarios();
    miscon_choosing = true;
    const struct {
        int entry;
        std::vector<std::string> texts;
    } rows[] = {
        // Tab stops of eight "W" (80 pixels) from x 40.
        {0, {"Name@40,80:ffaaaaaa", "Value@120,80:ffaaaaaa", "123456789@40,94:ffaaaaaa", "Next@200,94:ffaaaaaa"}},
        {1, {"MISCON_SCENARIOS4 cmdr_r0001.des@80,110:ffaaaaaa"}},
        // The working folder's file, found without regard to case, wins.
        {3, {"From the working folder@40,80:ffaaaaaa"}},
    };
    for (const auto& r : rows) {
        miscon_chosen = r.entry;
        device.texts.clear();
        miscon_show_description();
        EXPECT_EQ(drawn(), r.texts) << r.entry;
        EXPECT_EQ(device.loads.back(), "mis-on.bmp");
        const fe_hotspot* accept = spot_with(20);
        ASSERT_NE(accept, nullptr);
        EXPECT_EQ(std::vector<int>({accept->top, accept->left, accept->bottom, accept->right}),
                  std::vector<int>({429, 52, 458, 133}));
        EXPECT_EQ(accept->flags, fe_spot_hover_callback | fe_spot_result_ends);
        EXPECT_EQ(spot_with(21) != nullptr, r.entry != 1);  // back only with a description
    }
    // Lines past the screen are left off.
    miscon_chosen = 2;
    device.texts.clear();
    miscon_show_description();
    EXPECT_EQ(int(device.texts.size()), miscon_description_rows);
    // A file neither in the working folder nor in the set; a name with a
    // folder part is never read from disk, only looked up in the set.
    dir.write("sub/x.des", descriptor("x"));
    for (const char* name : {"gone.des", "sub\\x.des", "../x.des"}) {
        miscon_scenarios.push_back({name, "t"});
        miscon_chosen = int(miscon_scenarios.size()) - 1;
        device.texts.clear();
        miscon_show_description();
        EXPECT_EQ(drawn(), std::vector<std::string>{"MISCON_SCENARIOS3 " + std::string(name) + "@80,110:ffaaaaaa"});
    }
    // Review mode reads the player's scenario from the set.
    miscon_choosing = false;
    miscon_chosen = 4;
    device.texts.clear();
    miscon_show_description();
    EXPECT_EQ(drawn(), rows[0].texts);
    EXPECT_EQ(device.loads.back(), "mis-back.bmp");
}

TEST_F(Miscon, AcceptRulesByModeFundsAndCaste) {
    set({{"cmdr_R0000.DES", descriptor("Zudi")}, {"story_C0001.DES", descriptor("Campaign")}});
    const struct {
        const char* file;
        int flag, caste;
        int64_t credits;
        int mode;
        bool credits_become_pay;
    } rows[] = {
        {"story_c0001.des", 0, 2, 75000, 1, true},     // untouched: the campaign allowance
        {"story_c0001.des", 0, 2, 1234, 1, false},     // spent: kept
        {"story_c0001.des", 0, 3, 75000, 1, false},    // explorers keep theirs
        {"story_c0001.des", 0, 6, 75000, 1, true},
        {"cmdr_r0000.des", 0, 0, 75000, 0, true},
        {"cmdr_r0000.des", 0, 1, 75000 + (int64_t{1} << 32), 0, false},  // the high half counts
        {"cmdr_r0000.des", 1, 2, 5, 1, false},         // instant action commits as a campaign
    };
    for (const auto& r : rows) {
        command(0, 0, r.flag, "old");
        gamer->caste = int16_t(r.caste);
        gamer->pay = 75000;
        gamer->credits = r.credits;
        gamer->points = 0;
        miscon_scenarios = {{r.file, "t"}};
        fe_pass_button = 1;
        fe_hotspot row{};
        row.value = 0;
        miscon_row_clicked(&row);
        ASSERT_EQ(miscon_chosen, 0);
        new_game_flag = 1;
        fe_hotspot accept{};
        accept.value = return_screen;
        EXPECT_EQ(miscon_description_clicked(&accept), return_screen) << r.file;
        EXPECT_EQ(std::string(gamer->scenario_file), std::string(des_scenario_id(r.file)));
        const int mode = gamer->mode;
        const int64_t credits = gamer->credits, pay = gamer->pay;
        EXPECT_EQ(mode, r.mode) << r.file << r.caste;
        EXPECT_EQ(credits, r.credits_become_pay ? pay : r.credits) << r.file << r.caste;
        EXPECT_EQ(new_game_flag, 0);
    }
    // The campaign pays otherwise than the zudi: the rank's pay follows the mode.
    const int32_t pay = gamer->pay;
    EXPECT_NE(pay, 75000);
    // Back draws the list and stays; hovering commits nothing.
    new_game_flag = 1;
    fe_hotspot back{};
    back.value = return_screen + 1;
    EXPECT_EQ(miscon_description_clicked(&back), 0);
    fe_pass_button = 0;
    fe_hotspot accept{};
    accept.value = return_screen;
    EXPECT_EQ(miscon_description_clicked(&accept), 0);
    EXPECT_EQ(new_game_flag, 1);
}

// What the screen's modal loop answers in these tests.
std::function<int(int)> miscon_answer;

TEST_F(Miscon, TheWayOutPerMode) {
    set({{"cmdr_R0000.DES", descriptor("Zudi")}, {"IA0000.DES", descriptor("Dogfight")}});
    fe_stand_in_player = [](int screen) { return miscon_answer(screen); };
    const struct {
        int flag;
        bool pending;
        int answer, result, active;
        bool locked;
    } rows[] = {
        {0, false, 20, 20, 10, false},
        {0, true, 20, 98, 10, true},   // play without a scenario: the exit dialog
        {0, true, 4, 98, 10, true},
        {0, true, 11, 11, 10, true},
        {1, false, 200, 20, 10, false},
        {1, true, 20, 98, 10, true},
        {1, false, 17, 17, 10, false},
    };
    for (const auto& r : rows) {
        real_command(0, 0, r.flag, "cmdr_R0000");
        dir.write("save/player.sav", "s");
        dir.write("save/player.log", "l");
        new_game_flag = r.pending;
        active_screen = screen_mission;
        return_screen = 20;
        static bool locked;
        static int answer;
        answer = r.answer;
        miscon_answer = [](int) {
            locked = fe_menu_lock != 0;
            return answer;
        };
        EXPECT_EQ(miscon_screen(), r.result) << r.flag << r.pending << r.answer;
        EXPECT_EQ(locked, r.locked);
        EXPECT_EQ(fe_menu_lock, 0);
        EXPECT_EQ(int(active_screen), r.active);
        EXPECT_EQ(int(return_screen), r.result == 98 ? 20 : r.active);
        EXPECT_TRUE(miscon_scenarios.empty());
        // Instant action leaves neither a save game nor a player log.
        EXPECT_EQ(std::filesystem::exists(dir.path() / "save/player.sav"), r.flag == 0);
        EXPECT_EQ(std::filesystem::exists(dir.path() / "save/player.log"), r.flag == 0);
    }
    miscon_answer = nullptr;
}

// ---- played through the shell ----

// A mouse that visits (x, y, buttons) one pump each, then stays on the last.
std::vector<std::array<int, 3>> miscon_mouse_path;

void miscon_follow_path(int pump) {
    if (miscon_mouse_path.empty()) return;
    // Each point holds for four pumps: a pass of the loop pumps once or twice.
    const auto& p = miscon_mouse_path[std::min(size_t(pump - 1) / 4, miscon_mouse_path.size() - 1)];
    kit_state().mouse_x = p[0];
    kit_state().mouse_y = p[1];
    kit_state().buttons = p[2];
}

TEST_F(Miscon, ANewGameChoosesItsScenarioBeforePlay) {
    set({{"cmdr_R0000.DES", descriptor("Patrol")}, {"cmdr_R0001.DES", descriptor("Second patrol", "Go.\n")}});
    command(0, 0, 0, "cmdr_R0000");
    gamer->caste = 2;
    new_game_flag = 1;
    return_screen = 2;  // a new game starts at a point
    static std::vector<int> played;
    played.clear();
    miscon_mouse_path.clear();
    fe_stand_in_player = [](int screen) {
        played.push_back(screen);
        if (screen == screen_end_of_game) return -1;  // no: back to MISCON
        if (played.size() == 1) {
            // The list of the career, the screen menu locked: play without a
            // scenario is asked for.
            EXPECT_EQ(miscon_scenarios.size(), 2u);
            EXPECT_TRUE(fe_menu_lock);
            return int(screen_3d_view);
        }
        // Over the second row, a click, release, then accept.
        miscon_mouse_path = {{100, 97, 0}, {100, 97, 0}, {100, 97, 1}, {100, 97, 0}, {300, 300, 0},
                             {90, 440, 0}, {90, 440, 1}};
        kit_state().script = miscon_follow_path;
        kit_state().pumps = 0;
        return fe_run();
    };
    EXPECT_EQ(fe_run_screens(screen_mission), 20);
    EXPECT_EQ(played, (std::vector<int>{10, 98, 10}));
    EXPECT_EQ(fe_screens_run, (std::vector<int>{10, 98, 10, 2}));
    EXPECT_STREQ(gamer->scenario_file, "cmdr_r0001");
    EXPECT_EQ(int(gamer->mode), 0);
    EXPECT_EQ(new_game_flag, 0);
    EXPECT_EQ(loop_exit_state, 0);
    EXPECT_EQ(tactical_launch_steps, 1);
}

TEST_F(Miscon, AFreshInstantActionPlayerAfterTheChoice) {
    set({{"IA0000.DES", descriptor("Dogfight")}});
    real_player = true;
    gamer = new GAMER_CLASS();
    std::snprintf(gamer->asset_model, sizeof gamer->asset_model, "icmk2.3d");
    gamer->new_game(33);
    gamer->mode = 2;
    gamer->instant_action = 1;
    ASSERT_EQ(new_game_flag, 1);
    fe_stand_in_player = [](int) {
        fe_pass_button = 1;
        fe_hotspot row{};
        row.value = 0;
        miscon_row_clicked(&row);
        fe_hotspot accept{};
        accept.value = 200;
        return miscon_description_clicked(&accept);
    };
    active_screen = screen_mission;
    EXPECT_EQ(miscon_screen(), 20);
    ASSERT_NE(gamer, nullptr);
    EXPECT_STREQ(gamer->scenario_file, "ia0000");
    EXPECT_EQ(int(gamer->instant_action), 1);
    EXPECT_EQ(int(gamer->mode), 2);
    EXPECT_STREQ(gamer->asset_model, "icmk2.3d");
    EXPECT_STREQ(gamer->dock_location, "STELKORHQ");
    EXPECT_STREQ(gamer->start_region, "EARTHZ");
    EXPECT_EQ(int(gamer->profile), 33);
    EXPECT_STREQ(config.getString("ScenarioFile"), "ia0000");
}

}  // namespace
