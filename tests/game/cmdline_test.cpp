// The command lines of both programs, table by table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "tests/support/test_support.h"

namespace {

using fields = std::map<std::string, std::string>;

// Every global the command line sets, by a short name.
fields snapshot() {
    // All values become text so that numbers, switches and strings compare through one map type.
    // An upload or download rate reads "-" until its given flag is set, which keeps "not on the
    // line" apart from a rate of 0. The two log entries tell only whether a log is open, not its
    // name.
    return {
        {"window_mode", std::to_string(window_mode)},
        {"console", std::to_string(console_mode)},
        {"client", std::to_string(network_client)},
        {"server", std::to_string(dedicated_server)},
        {"in_game", std::to_string(in_game)},
        {"no_logo", std::to_string(no_logo)},
        {"client_start", std::to_string(client_start)},
        {"auto_connect", std::to_string(auto_connect)},
        {"address", connect_address},
        {"port", std::to_string(connect_port)},
        {"password", connect_password},
        {"scenario", scenario_override},
        {"up", up_rate_given ? std::to_string(up_rate) : "-"},
        {"down", down_rate_given ? std::to_string(down_rate) : "-"},
        {"language", std::to_string(language_number)},
        {"log_level", std::to_string(log_level)},
        {"log_open", program_log ? "1" : "0"},
        {"chat_log", chat_log ? "1" : "0"},
        {"sound_sw", std::to_string(sound_software_only)},
        {"opt_ff", friendly_fire_hold_switch ? "1" : "0"},
        {"avoid", ground_avoid_switch ? "1" : "0"},
        {"no_twist", joystick_twist_off ? "1" : "0"},
        {"ffe", frontend_640 ? "1" : "0"},
        {"nms", no_master_server ? "1" : "0"},
        {"gtl", std::to_string(lobby_on)},
        {"beep", std::to_string(net_beep)},
        {"test_mode", test_mode ? "1" : "0"},
        {"no_damage", damage_off_switch ? "1" : "0"},
        {"jink", jink_switch ? "1" : "0"},
        {"input", client_script_path},
        {"dump", client_dump_path},
    };
}

// One table entry: a command line and the globals it must leave behind. A field left out of the
// map goes unchecked, so a row pins down only what it names.
struct row {
    const char* line;
    fields expected;  // only these fields are compared
};

// The parser writes its results to globals and creates log files in the working directory, so each
// test gets reset globals and a temporary directory of its own.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        shell_reset();
        log_reset();
    }
    // This runs before the fixture's members are destroyed, so the logs are closed while the
    // temporary directory still exists.
    void TearDown() override {
        log_reset();
        shell_reset();
    }
    // Both resets come before the parse, so no row sees a switch or an open log from the row
    // before it. The program argument picks the table of words that are recognised; the same line
    // can mean different things in the two programs.
    void check(const command_line_table& program, const row& r) {
        SCOPED_TRACE(r.line);
        shell_reset();
        log_reset();
        parse_command_line(program, r.line);
        fields now = snapshot();
        // The lookup with at() throws on an unknown field name, so a misspelt name in a table
        // fails the test instead of passing unnoticed.
        for (const auto& [name, value] : r.expected) EXPECT_EQ(now.at(name), value) << name;
    }
    qvtest::TempDir dir;
    // Declared after dir because it is built from dir's path; members are destroyed in reverse
    // order, so this one goes before the directory does.
    qvtest::ScopedCwd cwd{dir.path()};
};

// With no words at all the multiplayer program is a server already in the game. A later role word
// overrides an earlier one: "+connect h -s" ends as a server with client 0. A second +connect is
// ignored unless a -c stands between the two. A port that is missing, 0, not a number or too large
// gives 2302. Case matters for some letters: -L5 sets the language and -l5 the log level, while
// -w1 and /W2 both set the window.
TEST_F(CommandLine, MultiplayerWords) {
    // The log rows depend on order within the line. In "-s -l2 -l5" the first level opens the log,
    // so the 5 is ignored; in "-s -l0 -l5" level 0 leaves it closed and the 5 still counts. The
    // minus in "-l-4" is dropped, giving 4, and "x-l7" shows the switch is found inside a word
    // too. Each -b flips the beep, so a pair of them ends at 0.
    const row rows[] = {
        {"", {{"server", "1"}, {"in_game", "1"}, {"client", "0"}, {"no_logo", "1"}, {"window_mode", "0"}}},
        // +connect and its address
        {"+connect host",
         {{"client", "1"}, {"server", "0"}, {"auto_connect", "1"}, {"address", "host"}, {"port", "2302"}}},
        {"+connect host:0", {{"address", "host"}, {"port", "2302"}}},
        {"+connect host:2400", {{"address", "host"}, {"port", "2400"}}},
        {"+connect host:abc", {{"address", "host"}, {"port", "2302"}}},
        {"+connect host:99999", {{"address", "host"}, {"port", "2302"}}},
        {"+CONNECT host", {{"auto_connect", "1"}, {"address", "host"}}},
        {"+connect a +connect b", {{"address", "a"}}},
        {"+connect a -c +connect b", {{"address", "b"}, {"client_start", "0"}}},
        {"-c", {{"client", "1"}, {"server", "0"}, {"client_start", "1"}, {"auto_connect", "0"}, {"no_logo", "1"}}},
        // +password: only after a +connect address, once, quotes removed
        {"+password pw +connect host", {{"password", ""}, {"address", "host"}}},
        {"+connect host +password pw", {{"password", "pw"}}},
        {"+connect host +password \"two words\"", {{"password", "two words"}}},
        {"+connect host +password \"open", {{"password", "open"}}},
        {"+connect host +password \"a\"b\"", {{"password", "a"}}},
        {"+connect host +password a +password b", {{"password", "a"}}},
        // +scenario, +up, +down
        {"+scenario abcdefgh", {{"scenario", "abcdefgh"}}},
        {"+scenario abcdefghi", {{"scenario", ""}}},
        {"+up 5000 +down 8000", {{"up", "5000"}, {"down", "8000"}}},
        {"+up 5000 +up 7000", {{"up", "5000"}}},
        // a test client's +input and +dump: once each, quotes removed
        {"+connect h +input keys.txt +dump world.txt", {{"input", "keys.txt"}, {"dump", "world.txt"}}},
        {"+input a +input b +dump \"c d\" +dump e", {{"input", "a"}, {"dump", "c d"}}},
        {"+input", {{"input", ""}, {"server", "1"}}},
        // window, language and the plain switches
        {"-w1", {{"window_mode", "2"}}},
        {"/W2", {{"window_mode", "1"}}},
        {"-w", {{"window_mode", "0"}}},
        {"-w3", {{"window_mode", "0"}}},
        {"-L5", {{"language", "5"}, {"log_level", "0"}}},
        {"-x -opt_ff -j -ffe -nms -gtl -n",
         {{"sound_sw", "1"}, {"opt_ff", "1"}, {"no_twist", "1"}, {"ffe", "1"}, {"nms", "1"}, {"gtl", "1"}}},
        {"-A", {{"avoid", "1"}}},
        {"/a", {{"avoid", "1"}}},
        {"-b", {{"beep", "1"}}},
        {"-b /B", {{"beep", "0"}}},
        {"-J -i -keq_ajkezp_fl", {{"jink", "0"}, {"no_damage", "0"}, {"test_mode", "0"}}},
        // server and console
        {"-s", {{"server", "1"}, {"in_game", "0"}, {"client", "0"}, {"window_mode", "2"}}},
        {"-console", {{"console", "1"}, {"window_mode", "2"}, {"server", "1"}}},
        {"+connect h -s", {{"server", "1"}, {"client", "0"}, {"in_game", "0"}}},
        // -l counts only after -s or -console, while the log is closed
        {"-l2", {{"log_level", "0"}, {"log_open", "0"}}},
        {"-l2 -s", {{"log_level", "0"}, {"log_open", "0"}}},
        {"-s -l2", {{"log_level", "2"}, {"log_open", "1"}}},
        {"-console /l3", {{"log_level", "3"}, {"log_open", "1"}}},
        {"-s -l-4", {{"log_level", "4"}}},
        {"-s -l0 -l5", {{"log_level", "5"}}},
        {"-s -l2 -l5", {{"log_level", "2"}}},
        {"-s -L2", {{"log_level", "0"}, {"language", "2"}}},
        {"-s x-l7", {{"log_level", "7"}}},
        // The number belongs to the word: "-l 2" is level 0, the log stays
        // closed (a dedicated server's frames open it later, at level 0).
        {"-s -console -l 2", {{"log_level", "0"}, {"log_open", "0"}}},
    };
    for (const row& r : rows) check(qvrnmp_command_line, r);
}

// Here -d takes the place of -l and needs no -s or -console before it. It opens the log even
// without a number, at level 0, and the first one wins: "-d3 -d5" stays at 3. In the last row
// server is 1 because that is the value after a reset; window_mode 0 shows that -s and -console
// did nothing.
TEST_F(CommandLine, SinglePlayerWords) {
    const row rows[] = {
        {"", {{"no_logo", "0"}, {"window_mode", "0"}, {"log_open", "0"}}},
        {"-n", {{"no_logo", "1"}}},
        {"-w1 -L3", {{"window_mode", "2"}, {"language", "3"}}},
        {"-J", {{"jink", "1"}, {"no_twist", "0"}}},
        {"-j", {{"jink", "0"}, {"no_twist", "1"}}},
        {"-i -keq_ajkezp_fl -opt_ff -a -x -ffe",
         {{"no_damage", "1"}, {"test_mode", "1"}, {"opt_ff", "1"}, {"avoid", "1"}, {"sound_sw", "1"}, {"ffe", "1"}}},
        {"-d2", {{"log_level", "2"}, {"log_open", "1"}}},
        {"-d", {{"log_level", "0"}, {"log_open", "1"}}},
        {"-d3 -d5", {{"log_level", "3"}}},
        // none of the multiplayer words exist
        {"-l2 -s -console -c +connect host -b -gtl -nms",
         {{"log_level", "0"}, {"server", "1"}, {"console", "0"}, {"client", "0"}, {"auto_connect", "0"},
          {"beep", "0"}, {"gtl", "0"}, {"nms", "0"}, {"window_mode", "0"}}},
    };
    for (const row& r : rows) check(qvrn_command_line, r);
}

// Text that is too long is dropped whole, never cut, while numbers are clamped. The 200-character
// address leaves auto_connect at 0, yet the line still makes the program a client; the
// 128-character password is lost but its address stays. The negative limit is -2147483647, one
// short of the smallest int, the mirror of the positive limit.
TEST_F(CommandLine, OversizedValuesAreIgnoredOrClamped) {
    // The rows keep only pointers into these three strings, so the strings must be named variables
    // that outlive the table.
    std::string long_address = "+connect " + std::string(200, 'a');
    std::string long_password = "+connect h +password " + std::string(128, 'p');
    std::string long_word = "-s -l" + std::string(400, '9');
    const row rows[] = {
        {long_address.c_str(), {{"auto_connect", "0"}, {"address", ""}, {"client", "1"}}},
        {long_password.c_str(), {{"password", ""}, {"address", "h"}}},
        {long_word.c_str(), {{"log_level", "2147483647"}, {"log_open", "1"}}},
        {"+up 99999999999999999999 +down -5", {{"up", "2147483647"}, {"down", "-5"}}},
        {"-L-99999999999", {{"language", "-2147483647"}}},
    };
    for (const row& r : rows) check(qvrnmp_command_line, r);
}

// A dedicated server logs to qvsdebug.log; a multiplayer client and the single-player program
// share the name qvdebug.log. The role word stands before -l2 in both multiplayer lines, because
// the level is read only once -s or -console has been seen.
TEST_F(CommandLine, LogFilesFollowTheProgramAndItsRole) {
    parse_command_line(qvrnmp_command_line, "-s -console -l2");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "qvsdebug.log"));
    // Without this reset the log would still be open, and the next -l2 would be ignored.
    log_reset();
    shell_reset();
    parse_command_line(qvrnmp_command_line, "-c -console -l2");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "qvdebug.log"));
    log_reset();
    // The client's log has the same name as the one expected next, so it is removed first;
    // otherwise the last check would pass on the old file.
    std::filesystem::remove(dir.path() / "qvdebug.log");
    shell_reset();
    parse_command_line(qvrn_command_line, "-d2");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "qvdebug.log"));
}

// With no role word the program is a server, so /logchat alone gives the server's file name. Both
// prefixes, slash and dash, are used here.
TEST_F(CommandLine, ChatLogIsNamedForClientOrServer) {
    parse_command_line(qvrnmp_command_line, "/logchat");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "mpchatserver.log"));
    log_reset();
    shell_reset();
    parse_command_line(qvrnmp_command_line, "-c -logchat");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "mpchatclient.log"));
}

TEST_F(CommandLine, ConnectStoresTheLastServerThroughTheConfigurationButNeverThePassword) {
    const struct {
        const char* line;
        const char* stored;
    } cases[] = {
        {"+connect 127.0.0.1:7777", "127.0.0.1:7777"},
        {"+connect 127.0.0.1", "127.0.0.1:2302"},
        {"+connect 127.0.0.1:0", "127.0.0.1:2302"},
        {"+connect example.org:2400 +password \"s3cret word\"", "example.org:2400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Clears the previous case's address, since a second +connect would otherwise be ignored.
        shell_reset();
        config.build();
        parse_command_line(qvrnmp_command_line, c.line);
        EXPECT_STREQ(config.mpLastServerAddress(), c.stored);
        config.tear_down();
        // Saved at once: a fresh configuration reads it back from the file.
        config.build();
        EXPECT_STREQ(config.mpLastServerAddress(), c.stored);
        config.tear_down();
    }
    // No reset follows the last case, so its password is still in memory; this proves it was
    // parsed, and the search of the file below then means something.
    EXPECT_STREQ(connect_password, "s3cret word");
    std::string file = qvtest::read_file(dir.path() / "qvconfig.ini");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_NE(file.find("[config]"), std::string::npos);  // the whole configuration, not one key
}

// An address with a line break, then "[config]", another line break and
// "Resolution=1x1", would add a section to qvconfig.ini: it is ignored.
TEST_F(CommandLine, AnAddressWithALineBreakIsIgnored) {
    const std::string settings = "[config]\nResolution=1024x768\n";
    dir.write("qvconfig.ini", settings);
    // One line uses a line feed without quotes, the other a carriage return within quotes, so both
    // break characters and both ways of writing the address are covered.
    for (const char* line : {"+connect 1.2.3.4\n[config]\nResolution=1x1", "+connect \"1.2.3.4\r[config]\rx=1\""}) {
        shell_reset();
        parse_command_line(qvrnmp_command_line, line);
        EXPECT_EQ(auto_connect, 0) << line;
        EXPECT_STREQ(connect_address, "") << line;
        // The whole file is compared, so even a rewrite that kept the settings but changed their
        // layout would fail.
        EXPECT_EQ(qvtest::read_file(dir.path() / "qvconfig.ini"), settings) << line;
    }
}

// A double quote, a single quote or a backquote groups blanks, and may open in the middle of a
// word, as in x'y z'. An unclosed quote runs to the end of the line. A word longer than 255
// characters is cut there and the rest is dropped, not turned into a second word. The blank
// splitter ignores quotes altogether.
TEST(CommandLineWords, QuotedWordsKeepTheirQuotes) {
    using words = std::vector<std::string>;
    EXPECT_EQ(split_quoted_words("  a  b "), (words{"a", "b"}));
    EXPECT_EQ(split_quoted_words("+password \"two words\" -s"), (words{"+password", "\"two words\"", "-s"}));
    EXPECT_EQ(split_quoted_words("x'y z'w `q r`"), (words{"x'y z'", "w", "`q r`"}));
    EXPECT_EQ(split_quoted_words("\"open to end"), (words{"\"open to end"}));
    EXPECT_EQ(split_quoted_words(std::string(300, 'a')), (words{std::string(255, 'a')}));
    EXPECT_EQ(split_blank_words("\"a b\"  c"), (words{"\"a", "b\"", "c"}));
}

// The program's name is skipped. An argument with a blank is wrapped in double quotes, or in
// backquotes when it already holds both other kinds, so that splitting the line gives back the
// same five words.
TEST(CommandLineWords, ArgumentsWithBlanksStayOneWord) {
    const char* args[] = {"qvrnmp", "+connect", "host", "+password", "two words", "it's \"x\"", ""};
    // The count of 6 stops before the empty string at the end of the array.
    std::string line = join_arguments(6, const_cast<char**>(args));
    EXPECT_EQ(line, "+connect host +password \"two words\" `it's \"x\"`");
    EXPECT_EQ(split_quoted_words(line).size(), 5u);
}

// On failure the function returns false and still writes 640 by 480. Text after the second number
// is ignored, so "1024x768x" is accepted, while zero, negative and oversized numbers are refused.
TEST(Resolution, TwoNumbersJoinedByX) {
    struct {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {
        {"800x600", true, 800, 600},   {"1280x1024", true, 1280, 1024}, {"1024x768x", true, 1024, 768},
        {"abc", false, 640, 480},       {"0x0", false, 640, 480},        {"800", false, 640, 480},
        {"99999x99999", false, 640, 480}, {"-800x600", false, 640, 480},
    };
    for (const auto& c : cases) {
        // Starting from 0 shows that the 640 and 480 of a refused text were written by the call.
        int w = 0, h = 0;
        EXPECT_EQ(parse_resolution(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

}  // namespace
