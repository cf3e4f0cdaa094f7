#pragma once
// Scenario descriptors (".DES" texts): the title the mission list shows,
// the description lines, the kind a file name tells, and the tab columns of
// a description line. Everything works on bytes held in memory and never
// reads past them; a descriptor comes from a resource set or a player's
// folder and may be anything.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest part of one line that is read; the rest of a longer line is
// skipped up to its line end.
constexpr size_t des_line_max = 2047;
// A first title column of the instant-action list holds at most this many characters.
constexpr size_t des_first_column_max = 80;

// Splits the text into lines: each ends at LF, a CR cuts the line there,
// and a line longer than des_line_max keeps its first des_line_max characters.
std::vector<std::string_view> des_lines(std::string_view text);

// The first non-empty line after the first line that starts with
// "[scenario]"; `fallback` when there is no such header or no such line.
std::string des_title(std::string_view text, std::string_view fallback);

// The lines after the first line that starts with "[description]", up to
// the next line whose first character is '['. False, with `lines` empty,
// when the text has no such header.
bool des_description(std::string_view text, std::vector<std::string>& lines);

// A title of the instant-action list in its two columns: from its first '['
// on is the second; the character before it (the separating blank) ends the
// first, which is cut to des_first_column_max characters. Without a '[' the
// whole title is the first column and the second is empty.
void des_title_columns(std::string_view title, std::string& first, std::string& second);

// What a descriptor's file name tells.
enum class des_kind { zudi, campaign, instant_action };
// "ia" at the start (any case): instant action; else the letter after the
// first '_' upper-cased: 'C' campaign, anything else zudi.
des_kind des_kind_of(std::string_view file_name);
// The letter after the first '_' is 'C' (any case).
bool des_is_campaign_name(std::string_view file_name);
// The scenario id of a file name: the name up to its first '.'.
std::string_view des_scenario_id(std::string_view file_name);

// The file-name prefix of a career's zudi scenarios.
const char* des_career_prefix(int career);

// One piece of a line with TABs and the x it is drawn at.
struct des_tab_piece {
    std::string_view text;
    int x;
};
// Splits the line at its TABs. Each piece is drawn at the current x; the
// next starts at the current x plus the smallest positive multiple of
// `tab_width` that reaches or passes the end of the piece (its width by
// `width`). A tab width below 1 counts as 1.
std::vector<des_tab_piece> des_tab_layout(std::string_view line, int x, int tab_width,
                                          int (*width)(std::string_view piece));
