/*
 * Turns a command line into the global settings that the rest of the program reads. A splitter
 * cuts the line into words, and each word goes to the first row of the program's table whose test
 * accepts it; that row's action sets globals and may note in the shared parse state that the next
 * word is a value. Because of that state the order of the words matters, as does the order of the
 * rows. The multiplayer program then opens the chat log and settles the server address, port and
 * password once all words are read. The tables at the end pair each program with its splitter and
 * rows.
 */
#include "game/command_line.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "game/client_script.h"
#include "game/game_text.h"
#include "platform/platform.h"

using namespace platform;
using game_text::copy_text;
using game_text::leading_number;

// The words name the modes crosswise: "-w2" stores 1 and "-w1" stores 2, the value that "-s" and
// "-console" set as well.
int window_mode = 0;
uint8_t no_logo = 0;
int language_number = 0;
uint8_t client_start = 0;

int sound_software_only = 0;
bool friendly_fire_hold_switch = false;
bool ground_avoid_switch = false;
bool joystick_twist_off = false;
bool frontend_640 = false;
bool test_mode = false;
bool damage_off_switch = false;
bool jink_switch = false;

namespace {

constexpr int default_port = 2302;
// Longer words are cut to this length by both splitters and the rest is dropped, not made into a
// further word.
constexpr size_t max_word = 255;

// ---- command-line parsing state ----

struct parse_state {
    bool chat_log_wanted = false;     // "/logchat" seen
    bool connect_seen = false;        // "+connect" taken
    bool connect_again = false;       // -c lets "+connect" come again
    // The expect flags hold for one word: the option's row sets them and the row that takes the
    // value clears them.
    bool expect_address = false;
    bool password_allowed = false;    // a "+connect" address came
    bool password_seen = false;
    bool expect_password = false;
    bool scenario_seen = false;
    bool expect_scenario = false;
    // For the options with one row for both words, "seen" stays set for the whole line while
    // "expect" falls again once the value came.
    bool up_seen = false, expect_up = false;
    bool down_seen = false, expect_down = false;
    bool server_or_console = false;   // -s or -console came: -l counts
    bool input_seen = false, expect_input = false;
    bool dump_seen = false, expect_dump = false;
};
// Shared by the row functions, which get only the word itself; started afresh for each parsed
// line.
parse_state parse;

// "-x" also stands for "/x"; the rest of the word matches without case.
bool is_switch(std::string_view word, std::string_view name) {
    // The length is compared first, so word[0] is never read from an empty word.
    return word.size() == name.size() + 1 && (word[0] == '-' || word[0] == '/') &&
           equal_nocase(word.substr(1), name);
}

bool is_switch_exact_case(std::string_view word, std::string_view name) {
    return word.size() == name.size() + 1 && (word[0] == '-' || word[0] == '/') && word.substr(1) == name;
}

// A word that begins with '-' or '/' and the letter, at least 3 characters.
bool has_prefix_letter(std::string_view word, char letter, bool any_case) {
    // Three characters at least, so the callers can read the one after the letter.
    if (word.size() < 3 || (word[0] != '-' && word[0] != '/')) return false;
    return any_case ? lower_ascii(word[1]) == lower_ascii(letter) : word[1] == letter;
}

// The lower bound is one above INT_MIN, so the result can still be negated as an int.
int clamp_int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN + 1, INT_MAX)); }

// Position of the first "-x" or "/x" in the word, npos when none.
size_t find_flag(std::string_view word, char letter, bool any_case) {
    // Looks through the whole word, not only at its start: in "ab-d3" the flag 'd' is found at 2.
    // The loop bound keeps the letter after the mark inside the word.
    for (size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] != '-' && word[i] != '/') continue;
        if (any_case ? lower_ascii(word[i + 1]) == lower_ascii(letter) : word[i + 1] == letter) return i;
    }
    return std::string_view::npos;
}

// ---- rows shared by both programs ----

bool window_word(std::string_view w) { return has_prefix_letter(w, 'w', true); }
void set_window_mode(std::string_view w) {
    // Only the first character after the letter counts, so "-w10" acts as "-w1". With another
    // character the word is used up and the mode stays as it was.
    if (w[2] == '2') window_mode = 1;
    if (w[2] == '1') window_mode = 2;
}
bool language_word(std::string_view w) { return has_prefix_letter(w, 'L', false); }
void set_language(std::string_view w) { language_number = clamp_int(leading_number(w.substr(2))); }

// Defines a matcher for one fixed switch, since the table rows need a plain function of the word
// alone.
#define QV_SWITCH(fn, text) \
    bool fn(std::string_view w) { return is_switch(w, text); }
QV_SWITCH(word_x, "x")
QV_SWITCH(word_opt_ff, "opt_ff")
QV_SWITCH(word_a, "a")
QV_SWITCH(word_n, "n")
QV_SWITCH(word_ffe, "ffe")
QV_SWITCH(word_nms, "nms")
QV_SWITCH(word_gtl, "gtl")
QV_SWITCH(word_b, "b")
QV_SWITCH(word_console, "console")
QV_SWITCH(word_c, "c")
QV_SWITCH(word_s, "s")
QV_SWITCH(word_logchat, "logchat")
QV_SWITCH(word_test_mode, "keq_ajkezp_fl")
QV_SWITCH(word_i, "i")
#undef QV_SWITCH

void set_sound_software(std::string_view) { sound_software_only = 1; }
void set_friendly_fire(std::string_view) { friendly_fire_hold_switch = true; }
void set_ground_avoid(std::string_view) { ground_avoid_switch = true; }
void set_twist_off(std::string_view) { joystick_twist_off = true; }
void set_no_logo(std::string_view) { no_logo = 1; }
void set_frontend_640(std::string_view) { frontend_640 = true; }

// ---- the multiplayer program's rows ----

bool mp_logchat(std::string_view w) { return !parse.chat_log_wanted && word_logchat(w); }
void mp_set_logchat(std::string_view) { parse.chat_log_wanted = true; }

bool mp_connect(std::string_view w) {
    return (!parse.connect_seen || parse.connect_again) && equal_nocase(w, "+connect");
}
void mp_set_connect(std::string_view) {
    // Closes the row again, also when "-c" had reopened it, so each "-c" allows one more
    // "+connect" at most.
    parse.connect_seen = true;
    parse.connect_again = false;
    network_client = 1;
    dedicated_server = 0;
    in_game = 1;
    no_logo = 1;
    parse.expect_address = true;
}
bool mp_connect_address(std::string_view) { return parse.expect_address; }
void mp_set_connect_address(std::string_view w) {
    // The expectation ends even when the address is refused, so the next word is read as an option
    // again. A refused address leaves auto_connect and password_allowed as they were.
    parse.expect_address = false;
    // An address is stored in qvconfig.ini as one line: one that holds a line
    // break would add lines (a section, other keys) of its own.
    if (w.size() > 127 || w.find_first_of("\r\n") != std::string_view::npos) return;
    // An address replaces the plain client start that an earlier "-c" asked for.
    client_start = 0;
    auto_connect = 1;
    copy_text(connect_address, w);
    parse.password_allowed = true;
}

bool mp_scenario_word(std::string_view w) { return !parse.scenario_seen && equal_nocase(w, "+scenario"); }
void mp_set_scenario_word(std::string_view) {
    parse.scenario_seen = true;
    parse.expect_scenario = true;
}
bool mp_scenario_value(std::string_view) { return parse.expect_scenario; }
void mp_set_scenario_value(std::string_view w) {
    // A name of 9 characters or more is still used up as the value, but leaves scenario_override
    // alone.
    parse.expect_scenario = false;
    if (w.size() <= 8) copy_text(scenario_override, w);
}

bool mp_password_word(std::string_view w) {
    // Needs an accepted address earlier on the line; before that, "+password" falls through to the
    // later rows.
    return parse.password_allowed && !parse.password_seen && equal_nocase(w, "+password");
}
void mp_set_password_word(std::string_view) {
    parse.password_seen = true;
    parse.expect_password = true;
}
bool mp_password_value(std::string_view) { return parse.expect_password; }
void mp_set_password_value(std::string_view w) {
    parse.expect_password = false;
    if (w.size() <= 127) copy_text(connect_password, w);
}

// "+up" and "+down" (first time only): the next word is the rate.
bool rate_word(std::string_view w, std::string_view name, bool seen, bool expect) {
    // One row serves both words: first the option's name, then, while a value is expected,
    // whatever word reaches the row.
    return expect || (!seen && equal_nocase(w, name));
}
void take_rate(std::string_view w, bool& seen, bool& expect, int& rate, uint8_t& given) {
    // For "+up 5000" the first call sets both flags and returns; the second clears the
    // expectation, stores 5000 and marks the rate as given, which tells a named rate of 0 from
    // none.
    if (!expect) {
        seen = expect = true;
        return;
    }
    expect = false;
    rate = clamp_int(leading_number(w));
    given = 1;
}
bool mp_up(std::string_view w) { return rate_word(w, "+up", parse.up_seen, parse.expect_up); }
void mp_set_up(std::string_view w) { take_rate(w, parse.up_seen, parse.expect_up, up_rate, up_rate_given); }
bool mp_down(std::string_view w) { return rate_word(w, "+down", parse.down_seen, parse.expect_down); }
void mp_set_down(std::string_view w) { take_rate(w, parse.down_seen, parse.expect_down, down_rate, down_rate_given); }

// A test client's "+input FILE" and "+dump FILE" (first time only); a file
// name in quotes loses them.
bool file_word(std::string_view w, std::string_view name, bool seen, bool expect) {
    return expect || (!seen && equal_nocase(w, name));
}
void take_file(std::string_view w, bool& seen, bool& expect, std::string& path) {
    if (!expect) {
        seen = expect = true;
        return;
    }
    expect = false;
    // The quotes go only as a matching pair, and the length test keeps a single quote character
    // from counting as both ends.
    if (w.size() >= 2 && (w.front() == '"' || w.front() == '\'' || w.front() == '`') && w.back() == w.front())
        w = w.substr(1, w.size() - 2);
    path = w;
}
bool mp_input(std::string_view w) { return file_word(w, "+input", parse.input_seen, parse.expect_input); }
void mp_set_input(std::string_view w) { take_file(w, parse.input_seen, parse.expect_input, client_script_path); }
bool mp_dump(std::string_view w) { return file_word(w, "+dump", parse.dump_seen, parse.expect_dump); }
void mp_set_dump(std::string_view w) { take_file(w, parse.dump_seen, parse.expect_dump, client_dump_path); }

void set_no_master_server(std::string_view) { no_master_server = true; }
void set_lobby(std::string_view) { lobby_on = 1; }
// Flips the setting, so a second "-b" undoes the first.
void toggle_beep(std::string_view) { net_beep = net_beep ? 0 : 1; }
void set_console(std::string_view) {
    no_logo = 1;
    window_mode = 2;
    console_mode = 1;
    parse.server_or_console = true;
}
// Sets the same three mode flags as "-s" and "+connect", so the last of these words decides them.
// The window mode of an earlier "-s" stays.
void set_client(std::string_view) {
    no_logo = 1;
    client_start = 1;
    parse.connect_again = true;
    network_client = 1;
    dedicated_server = 0;
    in_game = 1;
}
void set_server(std::string_view) {
    no_logo = 1;
    window_mode = 2;
    dedicated_server = 1;
    in_game = 0;
    network_client = 0;
    parse.server_or_console = true;
}

// The debug level: the number after the first "-l" or "/l" (or "-d"/"/d").
int level_after(std::string_view w, size_t at) {
    // The search made sure that a letter follows the mark, so at + 2 is at most the word's length
    // and the substring is valid, if perhaps empty. The sign is dropped: -3 counts as 3.
    long long v = leading_number(w.substr(at + 2));
    return clamp_int(v < 0 ? -v : v);
}

bool mp_log_level(std::string_view w) {
    // Depends on the order of words: "-s -l2" sets the level, while in "-l2 -s" the first word
    // comes too early. Once the log is open, further levels are not taken.
    return parse.server_or_console && !program_log && find_flag(w, 'l', false) != std::string_view::npos;
}
void mp_set_log_level(std::string_view w) {
    log_level = level_after(w, find_flag(w, 'l', false));
    // Level 0 opens no log, so a later "-l" word can still do so.
    if (log_level == 0) return;
    debug_log_open();
    // Without an open log the level goes back to 0, so it is above 0 only when there is a log to
    // write to.
    if (!program_log) log_level = 0;
}

// The first matching row wins, so the order is part of the rules. Value rows stand before the
// switches, so that a value beginning with '-' is not read as a switch. "/logchat" must come
// before "-l<n>", whose search would find "/l" in it.
const command_line_word mp_words[] = {
    {"/logchat", mp_logchat, mp_set_logchat},
    {"+connect", mp_connect, mp_set_connect},
    {"address after +connect", mp_connect_address, mp_set_connect_address},
    {"+scenario", mp_scenario_word, mp_set_scenario_word},
    {"name after +scenario", mp_scenario_value, mp_set_scenario_value},
    {"+password", mp_password_word, mp_set_password_word},
    {"word after +password", mp_password_value, mp_set_password_value},
    {"+up", mp_up, mp_set_up},
    {"+down", mp_down, mp_set_down},
    {"+input", mp_input, mp_set_input},
    {"+dump", mp_dump, mp_set_dump},
    {"-w1 / -w2", window_word, set_window_mode},
    {"-x", word_x, set_sound_software},
    {"-L<n>", language_word, set_language},
    {"-opt_ff", word_opt_ff, set_friendly_fire},
    {"-a", word_a, set_ground_avoid},
    {"-j", [](std::string_view w) { return is_switch(w, "j"); }, set_twist_off},
    {"-n", word_n, set_no_logo},
    {"-ffe", word_ffe, set_frontend_640},
    {"-nms", word_nms, set_no_master_server},
    {"-gtl", word_gtl, set_lobby},
    {"-b", word_b, toggle_beep},
    {"-console", word_console, set_console},
    {"-c", word_c, set_client},
    {"-s", word_s, set_server},
    {"-l<n>", mp_log_level, mp_set_log_level},
};

// ---- the single-player program's rows ----

bool sp_log_level(std::string_view w) { return !program_log && find_flag(w, 'd', true) != std::string_view::npos; }
void sp_set_log_level(std::string_view w) {
    log_level = level_after(w, find_flag(w, 'd', true));
    single_player_log_open();
    if (!program_log) log_level = 0;
}

// Here "-J" and "-j" are two switches told apart by case, while the multiplayer table takes both
// as one. "-d<n>" stands last because it matches a "-d" anywhere in a word.
const command_line_word sp_words[] = {
    {"-w1 / -w2", window_word, set_window_mode},
    {"-x", word_x, set_sound_software},
    {"-L<n>", language_word, set_language},
    {"-keq_ajkezp_fl", word_test_mode, [](std::string_view) { test_mode = true; }},
    {"-opt_ff", word_opt_ff, set_friendly_fire},
    {"-i", word_i, [](std::string_view) { damage_off_switch = true; }},
    {"-a", word_a, set_ground_avoid},
    {"-J", [](std::string_view w) { return is_switch_exact_case(w, "J"); }, [](std::string_view) { jink_switch = true; }},
    {"-j", [](std::string_view w) { return is_switch_exact_case(w, "j"); }, set_twist_off},
    {"-n", word_n, set_no_logo},
    {"-ffe", word_ffe, set_frontend_640},
    {"-d<n>", sp_log_level, sp_set_log_level},
};

// The server address: the port follows a ':' when it is a usable port
// number; otherwise the default port. The address is cut at the ':'.
void settle_address_and_port() {
    // The default goes in first and only a port from 1 to 65535 replaces it. "host:2400" gives
    // port 2400, "host:70000" keeps 2302, and both leave "host" as the address.
    connect_port = default_port;
    char* colon = std::strchr(connect_address, ':');
    if (colon) {
        long long port = leading_number(colon + 1);
        if (port > 0 && port <= 65535) connect_port = static_cast<int>(port);
        *colon = 0;
    }
}

// A password in double quotes loses them: the text after the first quote up
// to the last one (only the opening one without a closing one).
void unquote_password() {
    if (connect_password[0] != '"') return;
    // Works on a copy, because the result goes back into the buffer it is read from. A password of
    // "ab"cd" becomes ab"cd, since the search for the closing quote runs from the end.
    std::string text(connect_password + 1);
    size_t last = text.rfind('"');
    if (last != std::string::npos) text.resize(last);
    copy_text(connect_password, text);
}


}  // namespace

// ---- command line ----

std::vector<std::string> split_quoted_words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string word;
        auto add = [&word](char c) {
            // Characters over the limit are still read from the line, so they do not begin another
            // word.
            if (word.size() < max_word) word += c;
        };
        while (i < line.size() && line[i] != ' ') {
            char c = line[i++];
            add(c);
            if (c == '"' || c == '`' || c == '\'') {
                while (i < line.size() && line[i] != c) add(line[i++]);
                if (i < line.size()) add(line[i++]);
                break;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Quotes mean nothing here, so a blank always ends a word, also between quotes.
std::vector<std::string> split_blank_words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.emplace_back(line.substr(start, std::min(i - start, max_word)));
    }
    return words;
}

// Puts the arguments back into one line for the splitters, starting after the program's name. An
// empty argument adds at most a blank, which the splitters skip.
std::string join_arguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (!line.empty()) line += ' ';
        bool has_blank = arg.find(' ') != std::string_view::npos;
        bool quoted = !arg.empty() && (arg.front() == '"' || arg.front() == '\'' || arg.front() == '`');
        // An argument with a blank arrives without its quotes and would be split again, so my
        // file.txt is joined as "my file.txt". One that already begins with a quote is left as it
        // is.
        if (has_blank && !quoted) {
            // Quote with a character the argument does not hold.
            char q = arg.find('"') == std::string_view::npos ? '"' : arg.find('\'') == std::string_view::npos ? '\'' : '`';
            line += q;
            line += arg;
            line += q;
        } else {
            line += arg;
        }
    }
    return line;
}

void parse_command_line(const command_line_table& program, std::string_view line) {
    // Drops expectations left over from an earlier line; the settings themselves keep their values
    // until command_line_reset.
    parse = parse_state{};
    multiplayer_program = program.multiplayer;
    if (program.multiplayer) no_logo = 1;
    for (const std::string& word : program.split(line)) {
        // A word that no row accepts is passed over without a message.
        for (const command_line_word& row : program.words) {
            if (row.matches(word)) {
                row.apply(word);
                break;
            }
        }
    }
    if (!program.multiplayer) return;
    if (parse.chat_log_wanted) chat_log_open();
    // Waits for the whole line because the password comes after the address.
    if (auto_connect) {
        // Must run before the text below is built: it cuts the port off the address and sets
        // connect_port, so the port is not written twice.
        settle_address_and_port();
        unquote_password();
        // An accepted address has at most 127 characters; with the colon and five port digits that
        // makes 133, so the text fits.
        char last_server[160];
        std::snprintf(last_server, sizeof last_server, "%s:%d", connect_address, connect_port);
        config.setMpLastServerAddress(last_server);
        config.save();
    }
}

// The multiplayer program needs the quote-aware splitter, since its password and file names may
// hold blanks.
const command_line_table qvrnmp_command_line{true, split_quoted_words, mp_words};
const command_line_table qvrn_command_line{false, split_blank_words, sp_words};

void command_line_reset() {
    window_mode = 0;
    // The one flag here whose start value is 1; "-s" clears it.
    in_game = 1;
    no_logo = 0;
    language_number = 0;
    client_start = auto_connect = 0;
    scenario_override[0] = connect_password[0] = connect_address[0] = 0;
    // The default port is filled in only when a parsed line connects, so 0 stands here until then.
    connect_port = 0;
    up_rate = down_rate = 0;
    up_rate_given = down_rate_given = 0;
    sound_software_only = 0;
    friendly_fire_hold_switch = ground_avoid_switch = joystick_twist_off = frontend_640 = false;
    no_master_server = false;
    lobby_on = net_beep = 0;
    test_mode = damage_off_switch = jink_switch = false;
    client_script_path.clear();
    client_dump_path.clear();
    parse = parse_state{};
}
