// COMMLINK over the demo tables and a new game on the demo carrier, the
// player log in a scratch folder: the target letters, the log reader and its
// wrap, the page steps, the too-big and clear-log questions, every notice's
// texts, log entry, status and profile reset with the way out, and the
// court martial's verdict on seeded draws.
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, so
// the macro is set on either path. It brings in the LeakSanitizer header and turns on the explicit
// leak check in the fatal-exit test.
#define QV_TEST_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_LEAK_CHECK 1
#endif
#ifdef QV_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The recording device's measure: ten pixels a character.
int ten_a_character(const char* text) { return 10 * int(std::strlen(text)); }

// Builds log bytes as the reader expects them: a zero byte after each record, the last included,
// so {"one", " "} gives six bytes. The result holds zeros inside, so its length must come from
// size(), not strlen.
std::string records(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& r : list) out.append(r).push_back('\0');
    return out;
}

// Fixture with a real game on the demo tables. The screen works through globals (gamer,
// game_folder, active_screen, the fe_ layers), so SetUp points them at this test's objects and
// TearDown takes them back before those objects go.
class Commlink : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside a called helper returns from that helper alone, so SetUp has to
        // look for the failure itself before it builds a game on tables that did not load.
        if (HasFatalFailure()) return;
        if (item_table.empty()) ASSERT_EQ(items_load(gamedata_set), 0);
        saved_folder = game_folder;
        // Redirected before the game is made and before any log path is used, so the player log
        // lands in the scratch folder and not in a real game's save folder.
        game_folder = dir.str();
        own = std::make_unique<GAMER_CLASS>();
        own->create_lists();
        std::strcpy(own->asset_model, "Maravel fleet carrier");
        gamer = own.get();
        // Seeded ahead of new_game, so the starting game comes out the same on each run.
        crt::srand(51);
        own->new_game(1);
        // Comes after new_game so that a test starts with no log at all, even if making the game
        // wrote one.
        platform::remove_file(player_log_path());
        active_screen = screen_commlink;
        return_screen = screen_3d_view;
        loop_exit_state = 0;
        config.setPlayerProfile(1);
        // With this measure the wrap depends on character counts alone: the 500-pixel line holds
        // exactly 50 characters.
        commlink_text_width = ten_a_character;
    }
    // Undoes SetUp from the top layer down. The front end and its shared bitmaps go while the
    // device still exists, gamer is cleared before own frees the game so that it does not dangle,
    // and the tables outlive the game that was built from them.
    void TearDown() override {
        fe_reset();
        // The screens' panel and background belong to this test's device.
        fe_release_shared_bitmaps();
        loop_exit_state = 0;
        game_folder = saved_folder;
        gamer = nullptr;
        own.reset();
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    std::string log_file() { return qvtest::read_file(platform::resolve_path(player_log_path())); }
    // Replaces the whole log. The save folder is made first because opening a file for writing
    // does not create its folder, and binary mode keeps the bytes exactly as given. The assertion
    // leaves just this helper; the calling test runs on.
    void write_log(const std::string& bytes) {
        platform::make_folder(game_folder + "\\save\\");
        std::FILE* f = platform::open_file(player_log_path(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A log of `lines` one-line records.
    void write_lines(int lines) {
        std::vector<std::string> list;
        for (int i = 0; i < lines; ++i) list.push_back("entry " + std::to_string(i));
        write_log(records(list));
    }
    // Looks only at texts drawn since `mark`, a size of device.texts taken earlier, so output of a
    // previous step cannot satisfy a later check. The match is on the whole text: "entry 4" does
    // not match "entry 48".
    bool drawn(size_t mark, const std::string& text) {
        for (size_t i = mark; i < device.texts.size(); ++i)
            if (device.texts[i].text == text) return true;
        return false;
    }
    // Returns the first spot of the layer with this value, or null. The pointer belongs to the
    // layer's list, so tests copy the spot before handing it to an answer that may rebuild the
    // layers.
    const fe_hotspot* spot_valued(int layer, int value) {
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->value == value) return s;
        return nullptr;
    }

    qvtest::TempDir dir;
    // The value of the global game_folder before the test, put back in TearDown.
    std::string saved_folder;
    std::unique_ptr<GAMER_CLASS> own;
};

// ---- the target ----

TEST(CommlinkTarget, LettersChooseTheMode) {
    struct row {
        const char* target;
        int game_mode;
        bool known;
        int mode;
        long trial;
    };
    // D and K share a mode, and so do both forms of R, but game mode 2 picks another one: K gives
    // 5 in mode 0 and 14 in mode 2. The digits after T are the trial number, and TX without digits
    // reads as 0. Letters are case-sensitive, so "c" is unknown.
    const row rows[] = {
        {"", 0, true, 0, 0},          {"C", 0, true, 1, 0},       {"D", 0, true, 5, 0},
        {"K", 0, true, 5, 0},         {"K", 2, true, 14, 0},      {"D", 2, true, 14, 0},
        {"M", 0, true, 6, 0},         {"R", 0, true, 17, 0},      {"R", 2, true, 16, 0},
        {"S", 0, true, 15, 0},        {"T4", 0, true, 7, 4},      {"T12", 1, true, 7, 12},
        {"TX", 0, true, 7, 0},        {"X", 0, false, -1, -1},    {"c", 0, false, -1, -1},
    };
    for (const row& r : rows) {
        // Starting at -1 shows that an unknown target leaves the mode untouched, since those rows
        // expect -1 back.
        int mode = -1;
        long trial = -1;
        EXPECT_EQ(commlink_mode_of(r.target, r.game_mode, &mode, &trial), r.known) << r.target;
        EXPECT_EQ(mode, r.mode) << r.target;
        // The trial number has a meaning for mode 7 alone, so other rows do not check it.
        if (r.mode == 7) EXPECT_EQ(trial, r.trial) << r.target;
    }
}

TEST_F(Commlink, ALetterOutsideTheListIsFatal) {
    fe_commlink_target = "Q";
    // The statement runs in a child process, so the fatal exit ends that child and not the test
    // run. The change of working folder also stays in the child. The empty pattern accepts any
    // error output; the exit code 255 is what counts.
    EXPECT_EXIT(
        {
            qvtest::ScopedCwd here(dir.path());
#ifdef QV_TEST_LEAK_CHECK
            // The fatal exit tears down what still holds the fixture's game,
            // so the leak check runs here, once, while it is reachable.
            __lsan_do_leak_check();
#endif
            commlink_parse_target();
        },
        ::testing::ExitedWithCode(255), "");
}

// ---- the log reader and the wrap ----

TEST_F(Commlink, TheWrapCutsAtTheLastBlankAndIndentsTheRest) {
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // Fifty characters measure 500 pixels, the widest line that still fits. "aaaa bbbb " plus
    // fifty is 600 pixels, so it is cut at the blank after "bbbb". The rest then carries four more
    // blanks, 540 pixels in all, yet stays one line: the indent is not counted in the width.
    const std::string fifty(50, 'a');
    const row rows[] = {
        {"empty: no line", "", {}},
        {"fits", "short text", {"short text"}},
        {"exactly 500 pixels", fifty, {fifty}},
        {"cut at the last blank", "aaaa bbbb " + fifty, {"aaaa bbbb", "    " + fifty}},
        {"no blank: cut where it overflows", fifty + "bc", {fifty, "    bc"}},
        {"blanks after the cut skipped", std::string(45, 'x') + " yyyy      zzzz", {std::string(45, 'x') + " yyyy", "    zzzz"}},
        {"a blank record keeps its line", " ", {" "}},
    };
    for (const row& r : rows) {
        // The wrap appends to commlink_log, so lines of the previous row would otherwise remain in
        // front.
        commlink_log.clear();
        commlink_wrap_record(r.text.c_str());
        EXPECT_EQ(commlink_log, r.lines) << r.what;
    }
    // Three lines: each later one indented.
    commlink_log.clear();
    // The indent does not add up: the third line has four blanks, like the second, and not eight.
    commlink_wrap_record((fifty + " " + fifty + " " + fifty).c_str());
    EXPECT_EQ(commlink_log, (std::vector<std::string>{fifty, "    " + fifty, "    " + fifty}));
}

TEST_F(Commlink, TheReaderTakesRecordsOfAtMost254Characters) {
    commlink_text_width = [](const char*) { return 0; };  // no wrap: one line a record
    struct row {
        const char* what;
        std::string bytes;
        int count;
        std::vector<std::string> lines;
    };
    // 259 bytes without a terminator: 254 fill the first record, the "b" is dropped and "rest"
    // begins the next.
    const std::string long_record = std::string(254, 'a') + "b" + "rest";
    const row rows[] = {
        {"records as the game writes them", records({"[04/04/3035]", " ", "    21:05 - T", "    text", " "}), 40,
         {"[04/04/3035]", " ", "    21:05 - T", "    text", " "}},
        {"empty records give no line", std::string("\0\0x\0", 4), 4, {"x"}},
        {"no terminator at the end", "abc", 4, {"abc"}},
        {"a long record: 254, one skipped, the rest", long_record, 255 + 5, {std::string(254, 'a'), "rest"}},
        {"nothing", "", 0, {}},
    };
    for (const row& r : rows) {
        commlink_log.clear();
        // The count is the bytes consumed, with one for the terminator even when the data ends
        // without it. So "abc" counts 4, and the long record 255 for its first part plus 5 for
        // "rest", 260 from 259 bytes. Empty records are counted too, though they give no line.
        EXPECT_EQ(commlink_read_records(r.bytes), r.count) << r.what;
        EXPECT_EQ(commlink_log, r.lines) << r.what;
    }
}

TEST_F(Commlink, AMissingLogIsEmptyAndTheNewestPageShowsFirst) {
    // A missing file is not an error: the call answers 1 and leaves no lines.
    EXPECT_EQ(commlink_read_log(), 1);
    EXPECT_TRUE(commlink_log.empty());
    struct row {
        int lines, top;
    };
    // The top is the start of the last page of 24 lines, (lines - 1) / 24 * 24 in whole numbers. A
    // full page does not open an empty one: 48 lines start at 24, while 25 lines already start at
    // 24 with a single line shown.
    for (const row& r : {row{1, 0}, row{24, 0}, row{25, 24}, row{48, 24}, row{50, 48}}) {
        write_lines(r.lines);
        commlink_read_log();
        // Nothing clears commlink_log between rows, so this also shows that reading replaces the
        // old lines instead of adding to them.
        EXPECT_EQ(int(commlink_log.size()), r.lines);
        EXPECT_EQ(commlink_top, r.top) << r.lines;
    }
}

// ---- the log view ----

TEST_F(Commlink, TheLogViewPagesWithTheArrows) {
    write_lines(50);
    fe_commlink_target.clear();
    commlink_open();
    EXPECT_EQ(commlink_mode, commlink_mode_log);
    EXPECT_EQ(commlink_top, 48);
    // Up acts, down does not.
    EXPECT_NE(spot_valued(2, 1), nullptr);
    // With 50 lines the view opens on its last page, so there is nothing further down to step to.
    EXPECT_EQ(spot_valued(2, 2), nullptr);
    // The three tabs and the passive spot.
    for (int value : {5, 6, 7, -1}) EXPECT_NE(spot_valued(1, value), nullptr) << value;
    struct step {
        int from, value, to;
    };
    // Value 1 steps back 24 lines and stops at 0, so 20 goes to 0. Value 2 steps forward unless
    // that passes the end: from 48 the next top would be 72 of 50 lines, so it stays. Setting
    // commlink_top by hand keeps the steps independent.
    for (const step& s : {step{48, 1, 24}, step{30, 1, 6}, step{20, 1, 0}, step{0, 1, 0}, step{0, 2, 24},
                          step{24, 2, 48}, step{48, 2, 48}}) {
        commlink_top = s.from;
        commlink_action(s.value);
        EXPECT_EQ(commlink_top, s.to) << s.from << " " << s.value;
    }
    // The page shows 24 lines from the top; the last page the two left.
    commlink_top = 48;
    const size_t mark = device.texts.size();
    commlink_draw_page(48);
    EXPECT_EQ(device.texts.size() - mark, 2u);
    EXPECT_EQ(device.texts[mark].text, "entry 48");
    EXPECT_EQ(device.texts[mark].y, 80);
    EXPECT_EQ(device.texts[mark + 1].y, 94);
    // Closing the log view answers the number it was given and makes the return screen active,
    // without ending the game loop.
    EXPECT_EQ(commlink_close(4), 4);
    EXPECT_EQ(active_screen, return_screen);
    EXPECT_EQ(loop_exit_state, 0);
}

TEST_F(Commlink, ABlankLineAdvancesHalfALine) {
    write_log(records({"one", " ", "two"}));
    commlink_read_log();
    const size_t mark = device.texts.size();
    commlink_draw_page(0);
    ASSERT_EQ(device.texts.size() - mark, 3u);
    // The blank record is still drawn as a text of its own at 94, one full step of 14 below "one".
    // The shorter step of 7 comes after it, which puts "two" at 101 instead of 108.
    EXPECT_EQ(device.texts[mark + 1].y, 94);
    EXPECT_EQ(device.texts[mark + 2].y, 101);
}

TEST_F(Commlink, ATooBigLogAsksToBeDeleted) {
    // 200 records of 201 bytes with their terminators, 40,200 bytes in all, enough for the view to
    // ask instead of showing the log.
    write_log(records(std::vector<std::string>(200, std::string(200, 'w'))));
    fe_commlink_target.clear();
    const size_t mark = device.texts.size();
    commlink_open();
    EXPECT_EQ(commlink_mode, commlink_mode_too_big);
    EXPECT_TRUE(drawn(mark, "COMMLINK_DELETELOG1"));
    const fe_hotspot* yes = spot_valued(2, 1);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(spot_valued(2, 0), nullptr);
    EXPECT_NE(spot_valued(1, 5), nullptr) << "the tabs stay";
    // Answering changes the mode and the spots with it, so the answer gets a copy and not a
    // pointer into the layer.
    fe_hotspot copy = *yes;
    commlink_delete_answer(&copy);
    EXPECT_EQ(commlink_mode, commlink_mode_log);
    // A new log: a date record and a blank one.
    const std::string now = log_file();
    EXPECT_EQ(now, records({std::string("[") + format_game_day(own->clock_minutes) + "]", " "}));
    // The view has read the new file again: two lines, not the 200 long records.
    EXPECT_EQ(commlink_log.size(), 2u);
    commlink_close(0);
}

TEST_F(Commlink, TheClearLogQuestionAndDeleteLogInTheLogView) {
    write_lines(3);
    fe_commlink_target.clear();
    commlink_open();
    // Called while the log is shown, the exported delete does nothing.
    delete_log();
    EXPECT_EQ(commlink_log.size(), 3u);
    const size_t mark = device.texts.size();
    // Value 7 is the clear-log tab. It asks with a text of its own, DELETELOG2, where the size
    // question uses DELETELOG1, but both are answered through commlink_delete_answer.
    commlink_action(7);
    EXPECT_EQ(commlink_mode, commlink_mode_delete);
    EXPECT_TRUE(drawn(mark, "COMMLINK_DELETELOG2"));
    // No: the log as it was.
    fe_hotspot no = *spot_valued(2, 0);
    fe_pass_button = 1;
    commlink_delete_answer(&no);
    EXPECT_EQ(commlink_mode, commlink_mode_log);
    EXPECT_EQ(commlink_log.size(), 3u);
    commlink_action(7);
    fe_hotspot yes = *spot_valued(2, 1);
    commlink_delete_answer(&yes);
    // The three entries are replaced by the date record and the blank one that start a new log.
    EXPECT_EQ(commlink_log.size(), 2u);
    EXPECT_EQ(commlink_top, 0);
    commlink_close(0);
    // "C" deletes at once.
    write_lines(5);
    fe_commlink_target = "C";
    commlink_open();
    EXPECT_EQ(commlink_mode, commlink_mode_log);
    EXPECT_EQ(commlink_log.size(), 2u);
    EXPECT_EQ(commlink_close(3), 3);
    // Closing empties the target; otherwise the next opening would take "C" again and delete the
    // log once more.
    EXPECT_TRUE(fe_commlink_target.empty());
}

TEST_F(Commlink, WithoutCommunicationsOnlyTheMalfunctionShows) {
    write_lines(5);
    // With this component at condition 10 the screen takes communications as out of order and
    // shows neither the log nor the tabs, although the log file is there.
    own->components[4].condition = 10;
    fe_commlink_target.clear();
    const size_t mark = device.texts.size();
    commlink_open();
    EXPECT_TRUE(drawn(mark, "COMMLINK_MALFUNCTION"));
    EXPECT_FALSE(drawn(mark, "entry 4"));
    EXPECT_EQ(fe_layers[1], nullptr) << "no tabs";
    commlink_close(0);
}

TEST_F(Commlink, TheStatusPageByCasteAndCareer) {
    struct row {
        int caste, career;
        bool medals, crew;
    };
    // Caste decides the medals and career the crew page, separately: caste 3 loses just the
    // medals, career 2 just the crew statistics.
    for (const row& r : {row{2, 0, true, true}, row{3, 0, false, true}, row{0, 2, true, false}}) {
        own->caste = int16_t(r.caste);
        own->career = int16_t(r.career);
        // Taken anew for each row, so a button drawn for an earlier caste is not counted for this
        // one.
        const size_t mark = device.texts.size();
        commlink_action(6);
        EXPECT_EQ(commlink_mode, commlink_mode_status);
        EXPECT_TRUE(drawn(mark, "ROSTER_STATISTICS"));
        EXPECT_EQ(drawn(mark, "ROSTER_MEDALS"), r.medals) << r.caste;
        EXPECT_EQ(drawn(mark, "ROSTER_CREWSTATS"), r.crew) << r.career;
    }
}

// ---- the notices ----

TEST_F(Commlink, EveryNoticeItsLogEntryStatusProfileAndWayOut) {
    struct row {
        const char* target;
        int game_mode;
        // The mode after opening, which can differ from the one the letter names. "T9" is read as
        // mode 7, but a trial number above seven convicts at once, so the screen ends in mode 8.
        int mode;
        const char* text;      // a text the notice shows
        bool header;
        const char* log_key;
        int status;            // -1 unchanged
        bool reset;
        bool ends;
    };
    // In game mode 2 the notices still set the status and reset the profile, but closing them does
    // not end the game. M changes neither status nor profile and returns to play.
    const row rows[] = {
        {"K", 0, 5, "COMMLINK_INTELKIA", true, "COMMLINK_LOGPLAYERKIA", 2, true, true},
        {"D", 2, 14, "COMMLINK_PLAYERKIA", false, "COMMLINK_LOGPLAYERKIA", 2, true, false},
        {"S", 0, 15, "COMMLINK_INTELMIA", true, "COMMLINK_LOGPLAYERMIA", 4, true, true},
        {"R", 2, 16, "COMMLINK_SCENARIOEND1", false, "COMMLINK_LOGPLAYERRET", 3, true, false},
        {"R", 0, 17, "COMMLINK_SCENARIOEND3", true, "COMMLINK_LOGPLAYERRET", 3, true, true},
        {"M", 0, 6, "COMMLINK_ROEVIOLATION7", true, "COMMLINK_LOGPLAYERCMO", -1, false, false},
        {"T9", 0, 8, "COMMLINK_CMARESULTS5", true, "COMMLINK_LOGPLAYERCMAG", 5, true, true},
    };
    for (const row& r : rows) {
        // Each notice changes the game, the profile and the screen state, so everything it may
        // touch is set again here; otherwise one row's result could pass for the next one's.
        own->mode = int16_t(r.game_mode);
        own->status = 1;
        own->points = 1234;
        config.setPlayerProfile(1);
        platform::remove_file(player_log_path());
        active_screen = screen_commlink;
        loop_exit_state = 0;
        fe_commlink_target = r.target;
        const size_t mark = device.texts.size();
        commlink_open();
        EXPECT_EQ(commlink_mode, r.mode) << r.target;
        EXPECT_TRUE(drawn(mark, r.text)) << r.target;
        EXPECT_EQ(drawn(mark, "COMMLINK_DATETIME"), r.header) << r.target;
        if (r.mode == 14 || r.mode == 16 || r.mode == 17) EXPECT_TRUE(drawn(mark, "COMMLINK_EP 1234")) << r.target;
        EXPECT_EQ(int(own->status), r.status < 0 ? 1 : r.status) << r.target;
        // A reset leaves the profile at 99, so starting from 1 tells a reset from an untouched
        // profile.
        EXPECT_EQ(config.playerProfile(), r.reset ? 99 : 1) << r.target;
        EXPECT_NE(log_file().find(std::string("    ") + r.log_key), std::string::npos) << r.target;
        // The continue button answers the return screen.
        const fe_hotspot* go = spot_valued(2, return_screen);
        ASSERT_NE(go, nullptr) << r.target;
        EXPECT_EQ(go->top, 430);
        EXPECT_EQ(go->right, 220);
        // An ending notice answers 0, sets the exit state to 2 and makes the end-of-game screen
        // active, whatever it was given. The others hand the argument back; of those, M switches
        // the active screen itself, while modes 14 and 16 leave it on COMMLINK.
        const int answer = commlink_close(return_screen);
        EXPECT_EQ(answer, r.ends ? 0 : int(return_screen)) << r.target;
        EXPECT_EQ(loop_exit_state, r.ends ? 2 : 0) << r.target;
        EXPECT_EQ(active_screen, r.ends ? int(screen_end_of_game) : r.mode == 6 ? int(return_screen)
                                                                              : int(screen_commlink))
            << r.target;
        EXPECT_TRUE(fe_commlink_target.empty()) << "a notice shows once";
    }
}

TEST_F(Commlink, TheVerdictOnSeededDraws) {
    // Above seven the trial always finds guilty.
    own->violations = 0;
    // Fifty seeds, because one could agree by chance: the outcome at both ends must not depend on
    // the draw.
    for (unsigned seed = 1; seed <= 50; ++seed) {
        crt::srand(seed);
        commlink_trial = 9;
        EXPECT_TRUE(commlink_trial_verdict());
        // No violations and trial 0: guilty only below a draw of 0, never.
        crt::srand(seed);
        commlink_trial = 0;
        EXPECT_FALSE(commlink_trial_verdict());
    }
    // violations + 2 x trial against a draw from 0 to 30.
    struct row {
        int violations;
        long trial;
        int least, most;  // guilty verdicts of 200 draws from the game's start seed
    };
    // Guilty means the draw is below the sum, so a sum of 6 convicts on 6 of 31 draws, about 39 in
    // 200, and a sum of 20 on about 129. 31 lies above the highest draw and convicts each time.
    // Trial 7 is the last that still draws: 14 of 31, about 90. The limits leave room around these
    // means.
    for (const row& r : {row{0, 3, 20, 70}, row{10, 5, 110, 160}, row{31, 0, 200, 200}, row{29, 0, 180, 200}, row{0, 7, 80, 120}}) {
        own->violations = uint16_t(r.violations);
        commlink_trial = r.trial;
        int guilty = 0;
        crt::srand(51);
        for (int draw = 0; draw < 200; ++draw) guilty += commlink_trial_verdict();
        EXPECT_GE(guilty, r.least) << r.violations << " " << r.trial;
        EXPECT_LE(guilty, r.most) << r.violations << " " << r.trial;
    }
}

TEST_F(Commlink, AnAcquittalClearsTheViolationsAndKeepsTheGame) {
    own->violations = 0;
    own->status = 1;
    // Trial 0 with no violations gives a sum of 0, which no draw is below, so the acquittal is
    // certain whatever the seed.
    fe_commlink_target = "T0";
    commlink_open();
    EXPECT_EQ(commlink_mode, commlink_mode_acquitted);
    EXPECT_EQ(int(own->violations), 0);
    EXPECT_EQ(int(own->status), 0);
    EXPECT_EQ(config.playerProfile(), 1);
    EXPECT_NE(log_file().find("COMMLINK_LOGPLAYERCMAI"), std::string::npos);
    // Closing after an acquittal behaves as in the log view: the argument comes back, the return
    // screen is active and the loop goes on.
    EXPECT_EQ(commlink_close(20), 20);
    EXPECT_EQ(active_screen, return_screen);
    EXPECT_EQ(loop_exit_state, 0);
    own->set_violations(7);
    EXPECT_EQ(int(own->violations), 7);
}

}  // namespace
