// The block-text reader, column fields, game dates, FatalError.log and the
// remembered working folder.
#include "gamedata/parseable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// The text in a heap block of exactly its size plus the NUL, so that any read
// past the end is caught by the address sanitizer.
class ExactText {
public:
    explicit ExactText(std::string_view text) : bytes_(text.begin(), text.end()) { bytes_.push_back('\0'); }
    const char* get() const { return bytes_.data(); }
    size_t offset(const char* p) const { return static_cast<size_t>(p - bytes_.data()); }

private:
    std::vector<char> bytes_;
};

// A table shaped like the weapon table: values in nested blocks, comments,
// headers whose brace comes on a later line. A ';' ends the part of a line
// examined for braces, so values on a brace's line are separated by commas.
const char* const weapons =
    "; weapon table\r\n"
    "WEAPON Laser\r\n"
    "{\r\n"
    "  DESC { Laser Mk I, 12, 0.5 }\r\n"
    "  ; MODE commented out { 9 }\r\n"
    "  MODE1 { 1, 2 }\r\n"
    "  MODE2\r\n"
    "  {\r\n"
    "    3;\r\n"
    "    4;\r\n"
    "  }\r\n"
    "  SOUND { fire.wav }\r\n"
    "}\r\n"
    "WEAPON Cannon\n"
    "{\n"
    "  DESC\n"
    "  {\n"
    "    Cannon;\n"
    "    40;\n"
    "  }\n"
    "}\n";

// Reads the values of the block that starts at `p`.
std::vector<std::string> values(const char* p) {
    std::vector<std::string> out;
    char token[64];
    while (int step = Parseable::next_token(p, token)) {
        out.emplace_back(token);
        p += step;
    }
    return out;
}

TEST(FindBlock, WalksSiblingBlocksAndTheirChildren) {
    ExactText text(weapons);
    const char* w = Parseable::find_block(text.get(), "weapon");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(values(Parseable::find_block(w, "DESC")), (std::vector<std::string>{"Laser Mk I", "12", "0.5"}));

    // MODE matches MODE1 and MODE2; the commented header never does.
    std::vector<std::vector<std::string>> modes;
    for (const char* m = Parseable::find_block(w, "MODE"); m;) {
        char token[16];
        const char* p = m;
        std::vector<std::string> mode;
        for (int i = 0; i < 2; ++i) {
            p += Parseable::next_token(p, token);
            mode.emplace_back(token);
        }
        modes.push_back(mode);
        m = Parseable::find_block(Parseable::skip_block(p), "MODE");
    }
    EXPECT_EQ(modes, (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));

    const char* second = Parseable::find_block(Parseable::skip_block(w), "WEAPON");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(values(Parseable::find_block(second, "desc"))[0], "Cannon");
    EXPECT_EQ(Parseable::find_block(Parseable::skip_block(second), "WEAPON"), nullptr);
}

TEST(FindBlock, FindsOnlyBlocksAtTheLevelWhereItStarts) {
    ExactText text("OUTER {\n  INNER { SOUND { x } }\n}\nSOUND { top }\n");
    // SOUND stands inside INNER: a search from OUTER's children ends at OUTER's '}'.
    const char* outer = Parseable::find_block(text.get(), "OUTER");
    EXPECT_EQ(Parseable::find_block(outer, "SOUND"), nullptr);
    // From the top it skips the nested one and finds the top-level block.
    const char* top = Parseable::find_block(text.get(), "SOUND");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(values(top), std::vector<std::string>{"top"});
}

TEST(FindBlock, BadInputEndsTheSearch) {
    struct Case {
        const char* text;
        const char* name;
    } const cases[] = {
        {"WEAPON {\n DESC { a; b", "WEAPON"},    // found, though it never closes
        {"WEAPON {\n DESC { a; b", "DESC"},      // not at the level of the search
        {"WEAPON\n", "WEAPON"},                   // a header without a block
        {"WEAPON { DESC { a }", "MODE"},          // unterminated
        {"", "WEAPON"},
        {"\r\n\t\x01\x7f", "WEAPON"},
        {"; WEAPON { a }\n", "WEAPON"},           // a comment line
        {"WEAPON ; { a }\n", "WEAPON"},           // braces after ';' are not examined
        {"WEAPO", "WEAPON"},                      // the line is shorter than the name
    };
    std::vector<bool> found;
    for (const Case& c : cases) {
        ExactText text(c.text);
        found.push_back(Parseable::find_block(text.get(), c.name) != nullptr);
    }
    EXPECT_EQ(found, (std::vector<bool>{true, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(Parseable::find_block(nullptr, "WEAPON"), nullptr);
    EXPECT_EQ(Parseable::skip_block(nullptr), nullptr);
    ExactText open("a; b\n{ c }\n");
    EXPECT_EQ(Parseable::skip_block(open.get()), nullptr);  // no enclosing block ever closes
}

TEST(FindBlock, ExaminesAtMost259CharactersOfALine) {
    std::string long_line = "A " + std::string(257, 'x') + "{ late }\nA { early }\n";
    ExactText text(long_line);
    const char* found = Parseable::find_block(text.get(), "A");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(values(found), std::vector<std::string>{"early"});
}

TEST(NextToken, CopiesOneValueAndSaysHowFarToStep) {
    struct Case {
        const char* text;
        const char* token;
        int step;
    } const cases[] = {
        {"  twelve chars ;next", "twelve chars", 16},
        {"ab}", "ab", 2},
        {"ab }", "ab", 3},  // the brace stays for the block reader
        {"ab ,cd", "ab", 4},
        {"\r\n\tab;", "ab", 6},
        {"runs\r\nover;", "runs\r\nover", 11},
        {"to the end", "to the end", 10},
        {";x", "", 0},
        {"}", "", 0},
        {"   }", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        ExactText text(c.text);
        char token[32] = "junk";
        EXPECT_EQ(Parseable::next_token(text.get(), token), c.step) << c.text;
        EXPECT_STREQ(token, c.token) << c.text;
    }
    char token[8] = "junk";
    EXPECT_EQ(Parseable::next_token(nullptr, token), 0);
    EXPECT_STREQ(token, "");
}

TEST(NextToken, NeverStepsOverTheClosingBraceOfABlock) {
    // The last value of MODE1 has a blank before its brace; stepping over that
    // brace would make the next MODE search list the weapon's end instead.
    ExactText text("W {\n MODE1 { 1, xy }\n MODE2 { 2, zz }\n}\n");
    const char* m = Parseable::find_block(Parseable::find_block(text.get(), "W"), "MODE");
    char token[8];
    const char* p = m + Parseable::next_token(m, token);
    p += Parseable::next_token(p, token);
    EXPECT_STREQ(token, "xy");
    const char* next = Parseable::find_block(Parseable::skip_block(p), "MODE");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(values(next), (std::vector<std::string>{"2", "zz"}));
}

TEST(NextToken, AValueTooLongForItsTargetGivesNothing) {
    std::string text = std::string(8, 'v') + ";short;";
    ExactText exact(text);
    char token[8] = "junk";  // holds 7 characters
    EXPECT_EQ(Parseable::next_token(exact.get(), token), 0);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(Parseable::next_token(exact.get() + 1, token), 8);
    EXPECT_STREQ(token, "vvvvvvv");
}

TEST(TextField, CutsColumns) {
    EXPECT_EQ(text_field("LASER    12  \r\n", 0, 8, true), "LASER");
    EXPECT_EQ(text_field("LASER    12  \r\n", 9, 6, true), "12");
    EXPECT_EQ(text_field("LASER    12  \r\n", 9, 6, false), "12  \r\n");
    EXPECT_EQ(text_field("short", 2, 20, false), "ort");
    EXPECT_EQ(text_field("short", 5, 3, false), "");
    EXPECT_EQ(text_field("short", 9, 3, false), "");
    EXPECT_EQ(text_field(std::string(400, 'x').c_str(), 0, 400, false).size(), 259u);
    EXPECT_EQ(text_field(nullptr, 0, 3, false), "");
}

TEST(TrimTrailingBlanks, ClearsBlanksControlsAndHighBytes) {
    char two[] = "ab  ";
    EXPECT_EQ(trim_trailing_blanks(two, 3), 1);
    EXPECT_EQ(std::string(two, 4), std::string("ab\0\0", 4));
    char high[] = "a\t\xe9\r";
    EXPECT_EQ(trim_trailing_blanks(high, 3), 0);
    char all[] = "  ";
    EXPECT_EQ(trim_trailing_blanks(all, 1), -1);
}

TEST(GameDate, CountsMinutesFromTheYear3000) {
    struct Case {
        int day, month, year, hour, minute;
        int32_t minutes;
        const char* text;
    } const cases[] = {
        {1, 1, 3000, 0, 0, 0, "01/01/3000 00:00"},
        {2, 1, 3000, 0, 0, 1440, "01/02/3000 00:00"},
        {4, 4, 3035, 21, 0, 18544140, "04/04/3035 21:00"},
        {1, 3, 3000, 0, 0, (31 + 29) * 1440, "03/01/3000 00:00"},               // 3000 leaps like 1976
        {1, 3, 3001, 0, 0, (366 + 31 + 28) * 1440, "03/01/3001 00:00"},         // 3001 does not
        {29, 2, 3024, 0, 0, (24 * 365 + 6 + 31 + 28) * 1440, "02/29/3024 00:00"},  // like 2000
        {31, 12, 2999, 23, 59, -1, "12/31/2999 23:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game_date_to_minutes(c.day, c.month, c.year, c.hour, c.minute), c.minutes) << c.text;
        EXPECT_STREQ(format_game_date(c.minutes), c.text);
    }
    EXPECT_STREQ(format_game_day(18544140), "04/04/3035");
    EXPECT_STREQ(format_game_time(18544140), "21:00");
    // Values past the end of their unit carry into the next one.
    EXPECT_EQ(game_date_to_minutes(31, 4, 3035, 0, 0), game_date_to_minutes(1, 5, 3035, 0, 0));
    EXPECT_EQ(game_date_to_minutes(1, 13, 3034, 24, 0), game_date_to_minutes(2, 1, 3035, 0, 0));
    // Dates beyond 32-bit minutes saturate; the extremes still print.
    EXPECT_EQ(game_date_to_minutes(1, 1, 2000000000, 0, 0), INT32_MAX);
    EXPECT_EQ(game_date_to_minutes(1, 1, -2000000000, 0, 0), INT32_MIN);
    EXPECT_STREQ(format_game_date(INT32_MIN), "12/07/-1084 21:52");
    EXPECT_STREQ(format_game_date(INT32_MAX), "01/23/7083 02:07");
}

TEST(GameDate, DoesNotDependOnTheTimeZone) {
    const char* saved = std::getenv("TZ");
    std::string saved_tz = saved ? saved : "";
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago", "America/St_Johns", "UTC"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(game_date_to_minutes(4, 4, 3035, 21, 0), 18544140) << zone;
        EXPECT_STREQ(format_game_date(18544140), "04/04/3035 21:00") << zone;
    }
    if (saved)
        setenv("TZ", saved_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(FatalErrorLog, AppendsAndDeletesAFileGrownPast16KiB) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    fatal_error_log("unable to access ITEMS.INI");
    fatal_error_log("out of memory");
    EXPECT_EQ(qvtest::read_file(dir.path() / "FatalError.log"), "unable to access ITEMS.INI\nout of memory\n");

    std::string at_limit(16384, 'x');
    dir.write("FatalError.log", at_limit);
    fatal_error_log("kept");
    EXPECT_EQ(qvtest::read_file(dir.path() / "FatalError.log"), at_limit + "kept\n");

    dir.write("FatalError.log", at_limit + "y");
    fatal_error_log("fresh");
    EXPECT_EQ(qvtest::read_file(dir.path() / "FatalError.log"), "fresh\n");
}

std::string fatal_log_reports;
void capture_fatal_log_report(const char* line) { fatal_log_reports += line; }

TEST(FatalErrorLog, AFifoInItsPlaceIsSkippedWithALine) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    ASSERT_EQ(::mkfifo("FatalError.log", 0644), 0);
    platform::set_report_hook(capture_fatal_log_report);
    fatal_log_reports.clear();
    fatal_error_log("unable to access ITEMS.INI");
    platform::set_report_hook(nullptr);
    EXPECT_NE(fatal_log_reports.find("FatalError.log is not a regular file"), std::string::npos) << fatal_log_reports;
}

TEST(GameFolder, HoldsTheWholeWorkingFolder) {
    qvtest::TempDir dir;
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 8; ++i) deep /= std::string(20, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    qvtest::ScopedCwd cwd(deep);
    gamedata_remember_cwd();
    EXPECT_GT(game_folder.size(), 160u);
    EXPECT_EQ(std::filesystem::path(game_folder), std::filesystem::current_path());
    game_folder.clear();
}

}  // namespace
