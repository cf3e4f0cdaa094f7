#pragma once
// Reading the game's data tables: the block-text reader of the newer tables,
// the column fields of the older ones, game dates, the data-error log
// FatalError.log and the remembered start-up folder.
#include <cstddef>
#include <cstdint>
#include <string>

// Block text: named blocks in braces holding values separated by ';' or ','.
//
//   WEAPON Laser        ; a line whose first character is ';' is a comment
//   {
//     DESC { Laser; 12; 0.5 }
//     MODE1 { ... }
//   }
//
// Lines end with CR, LF or both. A block is a header line that begins with the
// block's name, then '{' (on that line or a later one), its contents and the
// matching '}'. Outside comment lines, a ';' ends the part of a line that is
// examined for braces. Every helper stops at the text's terminating NUL.
class Parseable {
public:
    virtual ~Parseable() = default;

    // Parses a block text (the NUL-terminated body of a signed data file) into
    // the parser's tables; returns 0.
    virtual int parse(const char* text) = 0;

    // Just after the '{' that opens the first block, at the level where the
    // search starts, whose header line begins with `name` (without regard to
    // case; a longer word also matches). Null when `text` is null, when the
    // block enclosing the start ends first, or at the end of the text. Started
    // just after a block's '{' it lists that block's children.
    static const char* find_block(const char* text, const char* name);

    // Just after the '}' that closes the block enclosing `text`; null at the end
    // of the text.
    static const char* skip_block(const char* text);

    // Copies the next value into `out` (at most out_size - 1 characters and a
    // NUL) and returns how far to step to the value after it. A closing brace
    // after the value is never stepped over, so skip_block then finds it.
    // Returns 0, with `out` empty, when `text` is null, the value is empty, or
    // the value does not fit in `out` (a damaged table gives no value rather
    // than a cut one); callers stop reading the block at 0.
    static int next_token(const char* text, char* out, size_t out_size);
    template <size_t N>
    static int next_token(const char* text, char (&out)[N]) {
        return next_token(text, out, N);
    }
};

// The older tables' fixed columns: the characters from column `first` (0-based)
// up to `width` of them (at most 259), stopping at the end of the text; empty
// when the text is not longer than `first`. With `trim`, trailing blanks, CRs
// and LFs are removed.
std::string text_field(const char* text, int first, int width, bool trim);

// Clears, from `last_index` backwards, every byte that is at most 32 as a
// signed 8-bit value (blanks, control characters and bytes 0x80..0xFF); returns
// the index of the last byte kept, -1 when all were cleared.
int16_t trim_trailing_blanks(char* buffer, int16_t last_index);

// Game time counts minutes from 01/01/3000 00:00. Game year Y has the month
// lengths and leap years of year Y - 1024 of the ordinary (UTC) calendar, in
// both directions, so nothing depends on the machine's time zone.
int32_t game_date_to_minutes(int day, int month, int year, int hour, int minute);
// "%02d/%02d/%04d" month, day, year; each in a static buffer of its own, valid
// until that function's next call.
const char* format_game_day(int32_t minutes);
const char* format_game_time(int32_t minutes);  // "%02d:%02d"
const char* format_game_date(int32_t minutes);  // "%02d/%02d/%04d %02d:%02d"

// Appends `text` and a line end to FatalError.log in the working folder; a log
// past 16,384 bytes is deleted first. A file that cannot be opened is ignored.
void fatal_error_log(const char* text);

// The program's working folder, taken once at start-up (empty before); the save
// folder's paths are built on it.
extern std::string game_folder;
void gamedata_remember_cwd();
