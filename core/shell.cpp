/*
 * Starts the program, keeps its main window running and holds the state that input and frames
 * share. WinMain parses the command line into globals, creates the window those globals describe,
 * loops in game_main and then shuts the graphics down. In the loop pump_messages hands window
 * messages to window_proc, which updates the mouse, focus and size globals and fills two rings,
 * one of typed characters and one of key events; next_typed_char and key_event_next pump first and
 * then take from them. present_frame decides from the clock and the window's focus whether a frame
 * is shown. The renderer and the hooks may be missing at any time, so they are tested before use.
 */
#include "core/shell.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/resfs.h"
#include "core/static_setup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/signals.h"

using namespace platform;

bool multiplayer_program = true;

// 0 is full screen, 1 a popup window of desktop size, 2 a captioned window. The digit on the
// command line is the other way round, see set_window_mode.
int window_mode = 0;
// Set by WinMain from window_mode and true for modes 0 and 1, so the popup window counts as full
// screen for the key filter although windowed() is true for it.
int full_screen = 1;
uint8_t console_mode = 0;
uint8_t network_client = 0;
uint8_t dedicated_server = 1;
uint8_t in_game = 1;
uint8_t no_logo = 0;
window_handle main_window = nullptr;
char work_folder[260] = "";
int screen_width = 640, screen_height = 480;
int screen_half_width = 320, screen_half_height = 240;
int screen_centre_x = 320, screen_centre_y = 240;
int cursor_x = 0, cursor_y = 0;
int mouse_buttons = 0, mouse_buttons_before = 0;
// Follows the focus in the windowed modes; in mode 0 the focus messages leave it alone.
uint8_t window_inactive = 0;
int shift_down = 0;
int alt_down = 0;
// Non-zero makes WM_CHAR discard its character. It starts at 1, so a character that arrives before
// any key-down is ignored.
int drop_next_char = 1;
uint8_t cursor_visible = 1;
// Texture number handed to the renderer; a negative value means there is none to release.
int virtual_backbuffer = -1;
int virtual_backbuffer_on = 0;
int frame_offset_x = 0, frame_offset_y = 0;
int resize_allowed = 0;
int language_number = 0;
uint8_t client_start = 0;
uint8_t auto_connect = 0;
// Eight characters and the closing NUL; a longer name on the command line is dropped whole, not
// cut.
char scenario_override[9] = "";
char connect_password[128] = "";
char connect_address[128] = "";
int connect_port = 0;
int up_rate = 0, down_rate = 0;
uint8_t up_rate_given = 0, down_rate_given = 0;

int sound_software_only = 0;
bool friendly_fire_hold_switch = false;
bool ground_avoid_switch = false;
bool joystick_twist_off = false;
bool frontend_640 = false;
bool no_master_server = false;
uint8_t lobby_on = 0;
uint8_t net_beep = 0;
bool test_mode = false;
bool damage_off_switch = false;
bool jink_switch = false;

// Both rings have 16 slots, and equal read and write positions mean empty, so one slot stays
// unused and 15 values fit.
key_ring typed_char_ring{};
key_ring key_event_ring{};

// Owned here: WM_DESTROY deletes it in the multiplayer program and shell_reset deletes it in
// either one.
shell_renderer* shell_gfx = nullptr;
shell_hook_table shell_hooks{};

namespace {

// The one accelerator of the main window: Alt+F4 becomes a command that the
// window procedure does not handle, so Alt+F4 never closes the game.
constexpr int alt_f4_command = 58112;

constexpr int default_port = 2302;
// Longest command-line word kept; the characters past it are dropped, not turned into a further
// word.
constexpr size_t max_word = 255;

// While false, pump_messages does not ask keyboard_hook_swallows; WinMain raises it before the
// window exists and lowers it before its last pump.
bool keyboard_hook_installed = false;
uint32_t last_present_ms = 0;

// Default target of process_exit. It does not return, since std::exit ends the process; the
// teardown and video_stop come first because nothing after that call runs.
void end_process(int code) {
    static_teardown();
    video_stop();
    std::fflush(nullptr);
    std::exit(code);
}

// ---- command-line parsing state ----

struct parse_state {
    // The expect flags carry state from one word to the next: a keyword row sets one, and the row
    // for its value then accepts whatever word reaches it and clears it.
    bool chat_log_wanted = false;     // "/logchat" seen
    bool connect_seen = false;        // "+connect" taken
    bool connect_again = false;       // -c lets "+connect" come again
    bool expect_address = false;
    bool password_allowed = false;    // a "+connect" address came
    bool password_seen = false;
    bool expect_password = false;
    bool scenario_seen = false;
    bool expect_scenario = false;
    bool up_seen = false, expect_up = false;
    bool down_seen = false, expect_down = false;
    bool server_or_console = false;   // -s or -console came: -l counts
};
parse_state parse;

// The cast matters because std::tolower is undefined for negative values, which a plain char above
// 127 can have.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// "-x" also stands for "/x"; the rest of the word matches without case.
bool is_switch(std::string_view word, std::string_view name) {
    // The size test comes first, so word[0] exists when it is read and an empty word simply fails.
    return word.size() == name.size() + 1 && (word[0] == '-' || word[0] == '/') &&
           equal_nocase(word.substr(1), name);
}

// Needed by the single-player table, where "-J" and "-j" are different switches.
bool is_switch_exact_case(std::string_view word, std::string_view name) {
    return word.size() == name.size() + 1 && (word[0] == '-' || word[0] == '/') && word.substr(1) == name;
}

// A word that begins with '-' or '/' and the letter, at least 3 characters.
bool has_prefix_letter(std::string_view word, char letter, bool any_case) {
    // The minimum of three characters is what lets set_window_mode read w[2] and set_language take
    // substr(2) without a check of their own.
    if (word.size() < 3 || (word[0] != '-' && word[0] != '/')) return false;
    return any_case ? lower(word[1]) == lower(letter) : word[1] == letter;
}

// The decimal number a text begins with, as atoi reads it (saturating far
// beyond int, so that callers can clamp).
long long leading_number(std::string_view text) {
    // Text without digits gives 0, and reading stops at the first other character: "2302abc" gives
    // 2302, "-5" gives -5.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // Capping at 2^40 after each digit keeps value * 10 far inside long long, however many digits
    // follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

// The lower bound is INT_MIN + 1, so a caller can negate the result without overflow.
int clamp_int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN + 1, INT_MAX)); }

// Position of the first "-x" or "/x" in the word, npos when none.
size_t find_flag(std::string_view word, char letter, bool any_case) {
    // The flag may stand anywhere in the word, not just at its start: "foo-l3" searched for 'l'
    // gives 3. Stopping one short of the end keeps word[i + 1] in range.
    for (size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] != '-' && word[i] != '/') continue;
        if (any_case ? lower(word[i + 1]) == lower(letter) : word[i + 1] == letter) return i;
    }
    return std::string_view::npos;
}

// Cuts the text to the array and terminates it. It copies with memcpy, so the text must not lie
// inside the target.
template <size_t N>
void copy_text(char (&target)[N], std::string_view text) {
    size_t n = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

// ---- rows shared by both programs ----

bool window_word(std::string_view w) { return has_prefix_letter(w, 'w', true); }
// "-w1" selects mode 2 and "-w2" mode 1; any other third character leaves the mode as it was.
void set_window_mode(std::string_view w) {
    if (w[2] == '2') window_mode = 1;
    if (w[2] == '1') window_mode = 2;
}
bool language_word(std::string_view w) { return has_prefix_letter(w, 'L', false); }
void set_language(std::string_view w) { language_number = clamp_int(leading_number(w.substr(2))); }

// Defines one matcher per switch text, as plain functions whose addresses the tables below can
// hold.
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
// Only notes the wish; parse_command_line opens the chat log once all the words are read. With the
// flag set, mp_logchat declines a second "/logchat", which then goes on to the later rows.
void mp_set_logchat(std::string_view) { parse.chat_log_wanted = true; }

// Accepted once, and once more after each "-c", which sets connect_again.
bool mp_connect(std::string_view w) {
    return (!parse.connect_seen || parse.connect_again) && equal_nocase(w, "+connect");
}
void mp_set_connect(std::string_view) {
    parse.connect_seen = true;
    parse.connect_again = false;
    network_client = 1;
    dedicated_server = 0;
    in_game = 1;
    no_logo = 1;
    parse.expect_address = true;
}
// Accepts any word that the rows above it did not take. In "+connect /logchat host" the log row
// takes the second word and "host" still becomes the address.
bool mp_connect_address(std::string_view) { return parse.expect_address; }
void mp_set_connect_address(std::string_view w) {
    parse.expect_address = false;
    // 127 characters and the NUL fill connect_address. A longer word is used up as the address but
    // changes neither auto_connect nor password_allowed.
    if (w.size() > 127) return;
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
    parse.expect_scenario = false;
    if (w.size() <= 8) copy_text(scenario_override, w);
}

// Depends on word order: "+password" counts only after an address has been accepted.
bool mp_password_word(std::string_view w) {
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
    // One row serves both the keyword and its value: while expect is set any word matches,
    // otherwise the keyword does, once.
    return expect || (!seen && equal_nocase(w, name));
}
// For "+up 5000" the first call only sets seen and expect; the second stores 5000 in up_rate and
// sets up_rate_given, which tells a rate of 0 that was given from none at all.
void take_rate(std::string_view w, bool& seen, bool& expect, int& rate, uint8_t& given) {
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

void set_no_master_server(std::string_view) { no_master_server = true; }
void set_lobby(std::string_view) { lobby_on = 1; }
// A toggle, so "-b" given twice leaves the beep as it started.
void toggle_beep(std::string_view) { net_beep = net_beep ? 0 : 1; }
// Words are applied in the order they come, so a "-w2" after "-console" still changes the window
// mode set here.
void set_console(std::string_view) {
    no_logo = 1;
    window_mode = 2;
    console_mode = 1;
    parse.server_or_console = true;
}
// The opposite of set_server in network_client, dedicated_server and in_game; the later of "-c"
// and "-s" decides these three.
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
    // Skips the dash and the letter. find_flag guarantees a letter after the dash, so at + 2 is at
    // most the word's length: "-l3" gives 3 and "-l" alone gives 0.
    long long v = leading_number(w.substr(at + 2));
    return clamp_int(v < 0 ? -v : v);
}

bool mp_log_level(std::string_view w) {
    // "-l<n>" counts only after "-s" or "-console" on the line: "-s -l3" sets level 3, "-l3 -s"
    // sets none. Once a log is open, further levels are ignored.
    return parse.server_or_console && !program_log && find_flag(w, 'l', false) != std::string_view::npos;
}
void mp_set_log_level(std::string_view w) {
    log_level = level_after(w, find_flag(w, 'l', false));
    // Level 0 opens no log here. With any other level, the level falls back to 0 below when the
    // log did not open, so log_level does not stay raised without a program_log.
    if (log_level == 0) return;
    debug_log_open();
    if (!program_log) log_level = 0;
}

// The first matching row takes the word, so the order is part of the grammar. Value rows stand
// above the switches. "-l<n>" is last because it matches inside a word: an address such as
// "my-lan" contains "-l" and must reach the address row first.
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
// Accepts 'd' in either case, with no condition on earlier words, and opens the log for level 0
// too, unlike the multiplayer row.
void sp_set_log_level(std::string_view w) {
    log_level = level_after(w, find_flag(w, 'd', true));
    single_player_log_open();
    if (!program_log) log_level = 0;
}

// "-J" and "-j" compare the case exactly; the other named switches ignore it. "-d<n>" comes last
// because, like "-l<n>", it matches anywhere in a word.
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
    // "host:2400" gives the address "host" and port 2400; "host:0" and "host:70000" give "host"
    // and port 2302.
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
    // Works on a copy, because copy_text may not read from the array it writes. For "a"b" with its
    // outer quotes the copy is a"b" and the cut at the last quote leaves a"b.
    std::string text(connect_password + 1);
    size_t last = text.rfind('"');
    if (last != std::string::npos) text.resize(last);
    copy_text(connect_password, text);
}

// ---- window helpers ----

bool is_key_message(unsigned id) {
    return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP;
}

bool translate_accelerator(const message& m) {
    // Returning true makes pump_messages skip translation and dispatch, so the WM_SYSKEYDOWN case
    // does not see Alt+F4.
    if (m.id != WM_SYSKEYDOWN || m.wparam != uintptr_t(VK_F4) || !(m.lparam & KF_ALTDOWN)) return false;
    send_message(m.window, WM_COMMAND, alt_f4_command, 0);
    return true;
}

// The one place that stores a new size, so the halves and the centre stay in step with it: 1366 by
// 768 gives 683 and 384.
void store_screen_size(int width, int height) {
    screen_width = width;
    screen_height = height;
    screen_half_width = screen_centre_x = width / 2;
    screen_half_height = screen_centre_y = height / 2;
}

// The key event of a key-down (Shift keys only note that Shift is down).
void key_down_event(intptr_t lparam, int vk, bool with_chars) {
    // Bits 16 to 23 of lparam hold the scan code. The Shift keys return early and push no event of
    // their own.
    int scan = int((lparam >> 16) & 0xFF);
    if (scan == 42 || scan == 54) {
        shift_down = 1;
        return;
    }
    // The mapping gives letters in upper case, so they are lowered unless Shift is down. Keys
    // without a character give 0.
    int character = int(map_virtual_key(unsigned(vk), MAPVK_VK_TO_CHAR) & 0xFF);
    if (!shift_down) character = std::tolower(character);
    // Scan code in the second byte, character in the first: scan 30 with 'a' (97) gives 30 * 256 +
    // 97 = 7777. key_event_push adds the Shift and Alt bits above them.
    key_event_push(scan << 8 | character);
    if (!with_chars) return;
    // Lets the WM_CHAR of this key through. Keypad digits are pushed directly and raise the flag
    // again, or the WM_CHAR that follows would type them twice.
    drop_next_char = 0;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        typed_char_push('0' + (vk - VK_NUMPAD0));
        drop_next_char = 1;
        return;
    }
    bool function_or_keypad = (scan >= 59 && scan <= 67) || (scan >= 71 && scan <= 73) ||
                              (scan >= 75 && scan <= 77) || (scan >= 79 && scan <= 83) || scan == 87 || scan == 88;
    if (function_or_keypad) drop_next_char = 1;
}

void ring_push(key_ring& ring, int value) {
    // The mask makes the difference right across the wrap: write 2 and read 14 give (2 - 14) & 15
    // = 4 unread. A full ring drops the new value and keeps the older ones.
    int unread = (ring.write - ring.read) & 15;
    if (unread == 15) return;
    ring.slots[ring.write] = value;
    ring.write = (ring.write + 1) & 15;
}

int ring_take(key_ring& ring) {
    // 0 stands for an empty ring, which is why WM_CHAR does not push a zero character.
    if (ring.read == ring.write) return 0;
    int value = ring.slots[ring.read];
    ring.read = (ring.read + 1) & 15;
    return value;
}

bool windowed() { return window_mode != 0; }

}  // namespace

// A pointer, so the ending can be replaced; pump_messages goes on with its loop if the replacement
// returns.
void (*process_exit)(int code) = end_process;

// ---- command line ----

std::vector<std::string> split_quoted_words(std::string_view line) {
    // The quotes stay in the word, and a closing quote ends it even with no blank after it: "a b"c
    // gives the words "a b" and c. An unclosed quote runs to the end of the line.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string word;
        // Characters past the limit are discarded while the scan goes on, so the tail of a long
        // word does not become a word of its own.
        auto add = [&word](char c) {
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

// Quotes mean nothing here, so a quoted text with blanks falls into several words.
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

// Rebuilds one line that split_quoted_words can take apart again: an argument my pass goes in as
// "my pass". argv[0] is skipped and a null argument counts as empty.
std::string join_arguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (!line.empty()) line += ' ';
        bool has_blank = arg.find(' ') != std::string_view::npos;
        bool quoted = !arg.empty() && (arg.front() == '"' || arg.front() == '\'' || arg.front() == '`');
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
    // Clears only the parsing state. The option globals keep their values, so a second parse
    // builds on the first unless shell_reset runs between them.
    parse = parse_state{};
    multiplayer_program = program.multiplayer;
    // Set before the words are read, so the logo movie is off in the multiplayer program whatever
    // the line holds.
    if (program.multiplayer) no_logo = 1;
    for (const std::string& word : program.split(line)) {
        for (const command_line_word& row : program.words) {
            if (row.matches(word)) {
                row.apply(word);
                break;
            }
        }
    }
    if (!program.multiplayer) return;
    if (parse.chat_log_wanted) chat_log_open();
    if (auto_connect) {
        // Must run before the address is written out: it cuts the port off connect_address, which
        // would otherwise appear twice in the stored text.
        settle_address_and_port();
        unquote_password();
        // At most 127 characters, a colon, five digits and the NUL, 134 bytes in all.
        char last_server[160];
        std::snprintf(last_server, sizeof last_server, "%s:%d", connect_address, connect_port);
        // The configuration manager stores this key once it exists; until then
        // it is written straight into the configuration file.
        profile_write_string("multiplayer", "MPLastServerAddress", last_server, "qvconfig.ini");
    }
}

const command_line_table qvrnmp_command_line{true, split_quoted_words, mp_words};
const command_line_table qvrn_command_line{false, split_blank_words, sp_words};

bool parse_resolution(std::string_view text, int& width, int& height) {
    // The outputs are overwritten even on failure, so a false result leaves 640 by 480 and not the
    // caller's values. "800x" fails because its height reads as 0.
    width = 640;
    height = 480;
    size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    long long w = leading_number(text.substr(0, x));
    long long h = leading_number(text.substr(x + 1));
    // A size no display could show is a damaged setting, not a window size.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

void configured_resolution(int& width, int& height) {
    // Read through the profile file until the configuration manager exists.
    std::string text = profile_get_string("config", "Resolution", "640x480", "qvconfig.ini");
    parse_resolution(text, width, height);
}

// ---- rings ----

void typed_char_push(int character) { ring_push(typed_char_ring, character); }

void key_event_push(int value) {
    // Bit 16 marks Shift and bit 17 Alt. Shift with scan 30 and 'A' (65) gives 7745 + 65536 =
    // 73281.
    if (shift_down) value |= 1 << 16;
    if (alt_down) value |= 1 << 17;
    ring_push(key_event_ring, value);
}

int next_typed_char() {
    // Pumping first lets waiting messages reach the ring. It also means that this call can run
    // window_proc and, on WM_QUIT, end the process.
    pump_messages();
    return ring_take(typed_char_ring);
}

int key_event_next() {
    pump_messages();
    return ring_take(key_event_ring);
}

void typed_char_ring_clear() { typed_char_ring.read = typed_char_ring.write = 0; }

// Asks for the key's present state, past the rings. A scan code that maps to no virtual key counts
// as up.
bool virtual_key_down(int scan_code) {
    unsigned vk = map_virtual_key(unsigned(scan_code), MAPVK_VSC_TO_VK);
    return vk && (get_async_key_state(int(vk)) & 0x8000) != 0;
}

// ---- the window procedure ----

intptr_t window_proc(window_handle window, unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case WM_CREATE:
            // The handle is stored here, while create_window is still running; create_main_window
            // does not store it itself.
            main_window = window;
            return 0;
        case WM_DESTROY:
            if (multiplayer_program) log_printf("Received WM_DESTROY\n");
            // This hook can run again within graphics_shutdown, and WinMain calls
            // graphics_shutdown once more after the loop, so the shutdown hooks have to stand
            // repeated calls.
            if (shell_hooks.terrain_stop) shell_hooks.terrain_stop();
            graphics_shutdown();
            if (multiplayer_program) {
                delete shell_gfx;
                shell_gfx = nullptr;
            }
            // Leads to the WM_QUIT on which pump_messages calls process_exit.
            post_quit_message(0);
            return 0;
        case WM_SIZE:
            // A minimised window keeps its stored size. Marking the device lost here is what makes
            // the next real WM_SIZE reset it.
            if (wparam == SIZE_MINIMIZED) {
                if (shell_gfx && shell_gfx->is_direct3d()) shell_gfx->set_device_lost(true);
                return 0;
            }
            store_screen_size(int(lparam & 0xFFFF), int((lparam >> 16) & 0xFFFF));
            if (shell_gfx && shell_gfx->is_direct3d() && shell_gfx->device_lost()) {
                shell_gfx->end_render_to_texture();
                shell_gfx->reset_device();
            }
            return 0;
        case WM_SETFOCUS:
            if (windowed()) window_inactive = 0;
            if (shell_gfx) shell_gfx->flip(-1, 0, 0);
            return 0;
        case WM_KILLFOCUS:
            if (windowed()) window_inactive = 1;
            return 0;
        case WM_SETCURSOR:
            // Without a renderer, or in console mode, nothing draws a game cursor, so the system
            // one is kept. Otherwise returning 1 stops the default handling from showing it again.
            if (!shell_gfx || console_mode) return def_window_proc(window, message, wparam, lparam);
            show_os_cursor(false);
            shell_gfx->show_cursor(cursor_visible != 0);
            return 1;
        case WM_NCMOUSEMOVE:
            // Off the client area the cursor is put at -1, -1. A held button keeps the last
            // position, so a drag across the border does not jump.
            if (mouse_buttons == 0) cursor_x = cursor_y = -1;
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            // The state before is that of the previous mouse message, moves included, so a change
            // of button shows only until the next one. The bits are left 1, right 2, middle 4:
            // left and middle together give 5.
            mouse_buttons_before = mouse_buttons;
            mouse_buttons = ((wparam & MK_LBUTTON) ? 1 : 0) | ((wparam & MK_RBUTTON) ? 2 : 0) |
                            ((wparam & MK_MBUTTON) ? 4 : 0);
            // The 16-bit cast keeps the sign: 0xFFFE becomes -2, a point left of or above the
            // client area.
            cursor_x = int16_t(lparam & 0xFFFF);
            cursor_y = int16_t((lparam >> 16) & 0xFFFF);
            if (window_mode == 0 && shell_gfx) shell_gfx->set_cursor_position(cursor_x, cursor_y);
            return 0;
        case WM_KEYDOWN:
            key_down_event(lparam, int(wparam), true);
            return 0;
        case WM_KEYUP:
            if (wparam == uintptr_t(VK_SHIFT)) shift_down = 0;
            if (wparam == uintptr_t(VK_MENU)) alt_down = 0;
            return 0;
        case WM_CHAR:
            // The flag is not cleared here; it holds until the next key-down sets it anew.
            if (drop_next_char) return 0;
            if (wparam & 0xFF) typed_char_push(int(wparam & 0xFF));
            return 0;
        // F10 arrives as a system key, so its event is made by hand: 0x4400 is scan code 68 in the
        // second byte with no character. Other keys count only while Alt is down and type nothing.
        case WM_SYSKEYDOWN:
            // Nothing reaches the default handling, so F10 and Alt never open a system menu.
            if (wparam == uintptr_t(VK_MENU)) alt_down = 8;
            else if (wparam == uintptr_t(VK_F10)) key_event_push(0x4400);
            else if (alt_down) key_down_event(lparam, int(wparam), false);
            return 0;
        // The release of Alt can arrive as this message or as WM_KEYUP, so both cases clear
        // alt_down.
        case WM_SYSKEYUP:
            if (wparam == uintptr_t(VK_MENU)) alt_down = 0;
            return 0;
        case WM_SYSCHAR:
        case WM_EXITSIZEMOVE:
        case WM_ACTIVATEAPP:
            return 0;
        default:
            return def_window_proc(window, message, wparam, lparam);
    }
}

// ---- the pump ----

int pump_messages() {
    if (shell_hooks.sound_update) shell_hooks.sound_update();
    // SIGINT and SIGTERM close the window as its close box would.
    if (quit_signal_received() && window_alive(main_window)) {
        // Cleared before the window is destroyed, so a pump entered during WM_DESTROY does not
        // start the same close again.
        clear_quit_signal();
        destroy_window(main_window);
    }
    message m;
    while (peek_message(m)) {
        if (m.id == WM_QUIT) {
            if (multiplayer_program) {
                log_printf("Received WM_QUIT\n");
                if (shell_hooks.mp_server_close) shell_hooks.mp_server_close();
            }
            process_exit(int(m.wparam));
            // Reached only when process_exit points to a function that returns; end_process does
            // not.
            continue;
        }
        if (keyboard_hook_installed && is_key_message(m.id) &&
            keyboard_hook_swallows(full_screen != 0, m.id, int(m.wparam), (m.lparam & KF_ALTDOWN) != 0,
                                   (get_async_key_state(VK_CONTROL) & 0x8000) != 0))
            continue;
        // Both filters must come before translate_message, which makes the WM_CHAR. A key
        // swallowed by either one changes no ring and no Shift or Alt state.
        if (translate_accelerator(m)) continue;
        translate_message(m);
        dispatch_message(m);
    }
    return 1;
}

void pump_and_tick() {
    pump_messages();
    if (shell_hooks.pump_mp_tick) shell_hooks.pump_mp_tick();
}

bool keyboard_hook_swallows(bool full_screen_flag, unsigned message, int vk, bool alt_flag, bool ctrl_held) {
    // Decides from its arguments alone. Ctrl+Esc, Alt+Tab, Alt+Esc and the Windows keys are held
    // back in full screen, which includes the popup window; a captioned window lets them through.
    if (!full_screen_flag) return false;
    if (vk == VK_ESCAPE && ctrl_held) return true;
    if ((vk == VK_TAB || vk == VK_ESCAPE) && alt_flag) return true;
    return (vk == VK_LWIN || vk == VK_RWIN) && (message == WM_KEYDOWN || message == WM_KEYUP);
}

void accessibility_keys(bool) {}

// ---- frames and the window's size ----

bool present_frame_due(uint32_t now_ms, uint32_t last_present_ms, bool other_window_active, bool multiplayer) {
    // Without the focus the single-player program shows nothing and the multiplayer one shows a
    // frame at most every 40 ms. With it, frames are at least 2 ms apart.
    if (other_window_active && !multiplayer) return false;
    // Unsigned subtraction stays right when the clock wraps: now 5 and last 4294967290 give 11.
    uint32_t since = now_ms - last_present_ms;
    if (other_window_active && since < 40) return false;
    return since >= 2;
}

void present_frame() {
    if (!shell_gfx) return;
    uint32_t now = time_ms();
    if (!present_frame_due(now, last_present_ms, !window_has_focus(main_window), multiplayer_program)) return;
    // The open scene is closed for the flip and opened again after it, so drawing can go on
    // between frames.
    if (virtual_backbuffer_on) shell_gfx->end_scene();
    shell_gfx->flip(virtual_backbuffer_on ? virtual_backbuffer : -1, frame_offset_x, frame_offset_y);
    if (virtual_backbuffer_on) shell_gfx->begin_scene();
    // The time taken before the flip, so the length of the flip counts towards the next interval.
    last_present_ms = now;
}

void keep_window_placement(window_handle window) {
    int width = 640, height = 480;
    if (windowed()) {
        window_client_size(window, width, height);
        accessibility_keys(true);
    } else {
        configured_resolution(width, height);
        accessibility_keys(false);
    }
    // Centres a 640 by 480 picture: 1024 by 768 gives offsets 192 and 144. A smaller size gives 0,
    // not a negative offset.
    frame_offset_x = std::max(0, (width - 640) / 2);
    frame_offset_y = std::max(0, (height - 480) / 2);
}

void WindowResize(int width, int height) {
    width = std::max(width, 640);
    height = std::max(height, 480);
    if (shell_hooks.texture_cache_clear) shell_hooks.texture_cache_clear();
    if (window_mode == 0) {
        // In full screen a change is made only while resize_allowed is set, which WinMain does
        // around game_main, and only for a new size. The texture cache has been cleared by then
        // either way.
        if (!resize_allowed || (width == screen_width && height == screen_height)) return;
        // Held at 0 during the change, so a nested call returns above and does not start a second
        // one.
        resize_allowed = 0;
        set_window_display_mode(main_window, width, height);
        store_screen_size(width, height);
        if (shell_gfx) shell_gfx->reload_textures();
        keep_window_placement(main_window);
        if (shell_gfx) {
            shell_gfx->set_display_mode(width, height, 32, true);
            shell_gfx->reset_device();
        }
        resize_allowed = 1;
        return;
    }
    // The configured size wins; the arguments only stand when it is missing.
    std::string text = profile_get_string("config", "Resolution", "", "qvconfig.ini");
    // A setting that is present but unreadable gives 640 by 480 here, not the arguments, because
    // parse_resolution overwrites both values.
    if (!text.empty()) parse_resolution(text, width, height);
    // The popup window covers the desktop, so the desktop's size replaces both the setting and the
    // arguments.
    if (window_mode == 1) desktop_size(width, height);
    set_window_client_size(main_window, width, height, window_mode == 1);
    int client_w = width, client_h = height;
    // Reads back the size the window really got, which can differ from the one asked for, and
    // stores that.
    window_client_size(main_window, client_w, client_h);
    store_screen_size(client_w, client_h);
    keep_window_placement(main_window);
    if (shell_gfx) shell_gfx->reset_device();
}

void place_os_cursor() { move_os_cursor(main_window, cursor_x, cursor_y); }

void set_cursor_visible(bool flag) {
    if (uint8_t(flag) == cursor_visible) return;
    cursor_visible = flag;
    if (shell_gfx) shell_gfx->show_cursor(flag);
}

void graphics_shutdown() {
    // Models and cached textures go while the device still exists, and the device is released
    // last. These hooks run even without a renderer.
    if (shell_hooks.free_preloaded_models) shell_hooks.free_preloaded_models();
    if (shell_hooks.free_preloaded_person_models) shell_hooks.free_preloaded_person_models();
    if (shell_hooks.texture_cache_clear) shell_hooks.texture_cache_clear();
    if (!shell_gfx) return;
    shell_gfx->end_scene();
    if (virtual_backbuffer >= 0) shell_gfx->release_texture(virtual_backbuffer);
    // Back to none, so a second shutdown does not release the texture again.
    virtual_backbuffer = -1;
    if (shell_hooks.terrain_stop) shell_hooks.terrain_stop();
    shell_gfx->release_device();
}

void play_logo_movie() {
    // An open program log skips the movie just as no_logo does.
    if (program_log || no_logo) return;
    pump_messages();
    copy_text(work_folder, current_folder());
    char path[400];
    std::snprintf(path, sizeof path, "%s\\gfx\\avi\\%s.avi", work_folder, "qvlogo");
    if (!file_exists(path))
        log_printf("Logo movie %s not found: skipped\n", path);
    else if (shell_hooks.cutscene_play)
        shell_hooks.cutscene_play(path);
    else
        log_printf("No movie player: %s skipped\n", path);
    pump_messages();
}

void game_main() {
    copy_text(work_folder, current_folder());
    while (window_alive(main_window)) {
        pump_messages();
        present_frame();
        // Gives the processor away between passes and holds the loop to about 100 a second, well
        // below what present_frame_due would allow.
        sleep_ms(10);
    }
}

// ---- WinMain ----

int create_main_window(int) {
    // Registering the window class empties both rings.
    typed_char_ring = key_ring{};
    key_event_ring = key_ring{};

    char title[160];
    std::snprintf(title, sizeof title, "%s %s(Version %s%s of %s)", "QUORVEX", "", "1.00.05", "", __DATE__);

    int width = 640, height = 480;
    configured_resolution(width, height);

    // The dedicated server's console needs no display: its window is headless.
    // (A client keeps its 3D window with -console.)
    bool headless = console_mode && dedicated_server;
    std::string error;
    // On failure -2 goes back through WinMain as the program's result, before a window or renderer
    // exists.
    if (!headless && !video_start(&error)) {
        std::fprintf(stderr, "%s: no video display could be opened (%s)\n",
                     multiplayer_program ? "qvrnmp" : "qvrn", error.c_str());
        log_printf("No video display could be opened (%s)\n", error.c_str());
        return -2;
    }
    window_style style = window_mode == 1   ? window_style::popup
                         : window_mode == 2 ? window_style::captioned
                                            : window_style::full_screen;
    window_handle window = create_window(title, width, height, style, headless, window_proc, &error);
    if (!window) {
        std::fprintf(stderr, "%s: the main window could not be created (%s)\n",
                     multiplayer_program ? "qvrnmp" : "qvrn", error.c_str());
        video_stop();
        return -2;
    }
    show_window(window);
    return 0;
}

int WinMain(const command_line_table& program, const char* command_line, int show_command) {
    // Before anything else, so that a signal at any moment ends in an orderly close.
    install_quit_signal_handler();
    remove_file("qvFatalError.log");
    parse_command_line(program, command_line ? command_line : "");
    if (!program.multiplayer) play_logo_movie();

    // Needs the parsed window_mode, and must come before the window is created and pumped, because
    // the key filter reads full_screen.
    full_screen = window_mode == 0 || window_mode == 1;
    accessibility_keys(!full_screen);
    keyboard_hook_installed = true;

    int code = create_main_window(show_command);
    if (code != 0) return code;
    // Opening a resource set can take long: keep the window answering.
    resfs_pump_messages = [] { pump_messages(); };

    play_logo_movie();
    pump_messages();

    elapsed_ms();
    resize_allowed = 1;
    game_main();
    resize_allowed = 0;

    // The pump below turns this into process_exit(0), and with end_process nothing after that pump
    // runs. The graphics are therefore shut down before it, and the last lines serve a
    // process_exit that returns.
    post_quit_message(0);
    graphics_shutdown();
    keyboard_hook_installed = false;
    accessibility_keys(true);
    pump_messages();
    video_stop();
    return 0;
}

// Puts the shell's globals back to their starting values; a global added above needs its line here
// too. The window itself is not destroyed, only its handle forgotten.
void shell_reset() {
    multiplayer_program = true;
    window_mode = 0;
    full_screen = 1;
    console_mode = network_client = 0;
    dedicated_server = in_game = 1;
    no_logo = 0;
    main_window = nullptr;
    work_folder[0] = 0;
    store_screen_size(640, 480);
    cursor_x = cursor_y = 0;
    mouse_buttons = mouse_buttons_before = 0;
    window_inactive = 0;
    shift_down = alt_down = 0;
    drop_next_char = 1;
    cursor_visible = 1;
    virtual_backbuffer = -1;
    virtual_backbuffer_on = 0;
    frame_offset_x = frame_offset_y = 0;
    resize_allowed = 0;
    language_number = 0;
    client_start = auto_connect = 0;
    scenario_override[0] = connect_password[0] = connect_address[0] = 0;
    connect_port = 0;
    up_rate = down_rate = 0;
    up_rate_given = down_rate_given = 0;
    sound_software_only = 0;
    friendly_fire_hold_switch = ground_avoid_switch = joystick_twist_off = frontend_640 = false;
    no_master_server = false;
    lobby_on = net_beep = 0;
    test_mode = damage_off_switch = jink_switch = false;
    typed_char_ring = key_ring{};
    key_event_ring = key_ring{};
    delete shell_gfx;
    shell_gfx = nullptr;
    shell_hooks = shell_hook_table{};
    // An empty function, not null, so the pointer can be called without a test.
    resfs_pump_messages = [] {};
    process_exit = end_process;
    keyboard_hook_installed = false;
    last_present_ms = 0;
    parse = parse_state{};
    clear_quit_signal();
}
