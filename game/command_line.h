#pragma once
// The command lines of both programs: one table of words each, the parse that
// runs a table over the line, and what the parse leaves behind (the switches,
// the server to connect to, the last server address saved). The program mode
// (console, dedicated server, network client) and the network values of the
// line (in_game, the server to connect to, its password, the rates, -nms,
// -gtl, -b) live in core/program_mode.h.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"

extern int window_mode;        // 0 exclusive full screen, 1 borderless on top, 2 captioned window
extern uint8_t no_logo;        // never play the logo movie; starts 1 in the multiplayer program
extern int language_number;      // -L
extern uint8_t client_start;     // -c

// Switches of the command line that other subsystems read.
extern int sound_software_only;          // -x: no hardware sound channels
extern bool friendly_fire_hold_switch;   // -opt_ff
extern bool ground_avoid_switch;         // -a
extern bool joystick_twist_off;          // -j: the joystick's twist axis is not used
extern bool frontend_640;                // -ffe: the front end runs at 640x480
extern bool test_mode;                   // single player: -keq_ajkezp_fl
extern bool damage_off_switch;           // single player: -i
extern bool jink_switch;                 // single player: -J

// ---- the command line ----

// One row of a program's command-line table: the first row whose test
// matches a word takes it.
struct command_line_word {
    const char* name;  // the word the row stands for
    bool (*matches)(std::string_view word);
    void (*apply)(std::string_view word);
};

struct command_line_table {
    bool multiplayer;
    std::vector<std::string> (*split)(std::string_view line);
    std::span<const command_line_word> words;
};

extern const command_line_table qvrnmp_command_line;  // the multiplayer program
extern const command_line_table qvrn_command_line;    // the single-player program

// The multiplayer program's words: blanks separate words, a double quote,
// backquote or single quote runs to its next occurrence (the quotes stay in
// the word), at most 255 characters a word.
std::vector<std::string> split_quoted_words(std::string_view line);
// The single-player program's words: split at blanks only.
std::vector<std::string> split_blank_words(std::string_view line);
// The arguments of main as one command line; an argument holding a blank is
// quoted so that it stays one word for the quoting splitter.
std::string join_arguments(int argc, char** argv);

// Runs the table over the line and the steps that follow the words (chat log,
// server address and port, password quotes, the last server address saved).
void parse_command_line(const command_line_table& program, std::string_view line);

// Puts every value the command line sets back to its start value (tests).
void command_line_reset();
