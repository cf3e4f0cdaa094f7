#include "gamedata/parseable.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/core.h"
#include "platform/platform.h"

std::string game_folder;

namespace {

// Only this many characters of a line are examined for a header and braces.
constexpr size_t max_examined = 259;
// A column field holds at most this many characters.
constexpr int max_field = 259;

// Control characters (tab, CR, LF ...) are passed over where the format allows
// space; bytes from 0x80 up are text.
bool is_printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7f;
}

// The block reader behind find_block and skip_block; with no name no header
// matches, and the '}' closing the enclosing block is the answer.
const char* scan_blocks(const char* text, const char* name) {
    if (!text) return nullptr;
    std::string_view wanted = name ? std::string_view(name) : std::string_view();
    int depth = 0;
    bool matched = false;
    const char* p = text;
    for (;;) {
        while (*p && !is_printable(*p)) ++p;
        if (!*p) return nullptr;
        const char* line = p;
        while (*p && *p != '\r' && *p != '\n') ++p;
        const char* end = std::min(p, line + max_examined);

        const char* c = line;
        while (c < end && (*c == ' ' || *c == '\t')) ++c;
        if (c == end || *c == ';') continue;
        if (depth == 0 && name && static_cast<size_t>(end - c) >= wanted.size() &&
            platform::equal_nocase(std::string_view(c, wanted.size()), wanted))
            matched = true;
        for (; c < end && *c != ';'; ++c) {
            if (*c == '{')
                ++depth;
            else if (*c == '}')
                --depth;
            else
                continue;
            if (matched && depth == 1) return c + 1;
            if (depth < 0) return name ? nullptr : c + 1;
        }
    }
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Game year Y follows the calendar of year Y - 1024, so 3000 is a leap year
// like 1976; minute 0 is 01/01/3000 00:00, that is 01/01/1976 on the clock.
// One UTC calendar both ways: no time zone can shift a date.
constexpr int64_t game_year_offset = 1024;
constexpr int64_t game_epoch_days =
    std::chrono::sys_days{std::chrono::year(1976) / std::chrono::January / 1}.time_since_epoch().count();

struct game_clock {
    int year, month, day, hour, minute;
};

game_clock split_minutes(int32_t minutes) {
    int64_t days = floor_div(minutes, 1440);
    int in_day = static_cast<int>(minutes - days * 1440);
    std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days + game_epoch_days}}};
    return {static_cast<int>(date.year()) + static_cast<int>(game_year_offset), static_cast<int>(unsigned(date.month())),
            static_cast<int>(unsigned(date.day())), in_day / 60, in_day % 60};
}

constexpr long fatal_log_limit = 16384;

}  // namespace

const char* Parseable::find_block(const char* text, const char* name) {
    // A null name would turn the search into skip_block.
    return name ? scan_blocks(text, name) : nullptr;
}

const char* Parseable::skip_block(const char* text) { return scan_blocks(text, nullptr); }

int Parseable::next_token(const char* text, char* out, size_t out_size) {
    if (out && out_size) out[0] = '\0';
    if (!text) return 0;
    size_t i = 0;
    while (text[i] && (text[i] == ' ' || !is_printable(text[i]))) ++i;
    size_t start = i;
    while (text[i] && text[i] != ';' && text[i] != ',' && text[i] != '}') ++i;
    if (i == start) return 0;

    size_t end = i;
    while (end > start && text[end - 1] == ' ') --end;
    size_t length = end - start;
    if (!out || length >= out_size || i >= INT_MAX) {
        log_printf("Data value of %zu characters does not fit (at most %zu)\n", length, out_size ? out_size - 1 : 0);
        return 0;
    }
    std::memcpy(out, text + start, length);
    out[length] = '\0';
    // The separator is stepped over; a closing brace is the block reader's.
    bool separator = text[i] == ';' || text[i] == ',';
    return static_cast<int>(i + (separator ? 1 : 0));
}

std::string text_field(const char* text, int first, int width, bool trim) {
    std::string field;
    if (!text || first < 0 || width <= 0) return field;
    for (int i = 0; i < first; ++i)
        if (!text[i]) return field;
    width = std::min(width, max_field);
    for (int i = 0; i < width && text[first + i]; ++i) field.push_back(text[first + i]);
    if (trim) {
        size_t keep = field.find_last_not_of(" \r\n");
        field.erase(keep == std::string::npos ? 0 : keep + 1);
    }
    return field;
}

int16_t trim_trailing_blanks(char* buffer, int16_t last_index) {
    if (!buffer) return -1;
    int16_t i = last_index;
    while (i >= 0 && static_cast<int8_t>(buffer[i]) <= 32) buffer[i--] = '\0';
    return i;
}

int32_t game_date_to_minutes(int day, int month, int year, int hour, int minute) {
    // Out-of-range months, days, hours and minutes carry into the next unit.
    int64_t y = int64_t(year) - game_year_offset;
    int64_t m = int64_t(month) - 1;
    y += floor_div(m, 12);
    m -= floor_div(m, 12) * 12;
    // Far past any date that fits in 32-bit minutes.
    if (y < -20000 || y > 20000) return y < 0 ? INT32_MIN : INT32_MAX;
    std::chrono::sys_days first =
        std::chrono::year(static_cast<int>(y)) / std::chrono::month(static_cast<unsigned>(m + 1)) / 1;
    int64_t days = first.time_since_epoch().count() - game_epoch_days + (int64_t(day) - 1);
    int64_t total = days * 1440 + int64_t(hour) * 60 + minute;
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

const char* format_game_day(int32_t minutes) {
    static char text[64];
    game_clock t = split_minutes(minutes);
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.month, t.day, t.year);
    return text;
}

const char* format_game_time(int32_t minutes) {
    static char text[32];
    game_clock t = split_minutes(minutes);
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    return text;
}

const char* format_game_date(int32_t minutes) {
    static char text[64];
    game_clock t = split_minutes(minutes);
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", t.month, t.day, t.year, t.hour, t.minute);
    return text;
}

void fatal_error_log(const char* text) {
    static const char file_name[] = "FatalError.log";
    if (FILE* old = platform::open_file(file_name, "rb")) {
        bool too_long = std::fseek(old, 0, SEEK_END) == 0 && std::ftell(old) > fatal_log_limit;
        std::fclose(old);
        if (too_long) platform::remove_file(file_name);
    }
    FILE* f = platform::open_file(file_name, "a");
    if (!f) return;
    std::fprintf(f, "%s\n", text ? text : "");
    std::fclose(f);
}

void gamedata_remember_cwd() { game_folder = platform::current_folder(); }
