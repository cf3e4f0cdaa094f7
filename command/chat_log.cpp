// The multiplayer chat log (see chat_log.h).
#include "command/chat_log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <new>
#include <utility>

#include "command/radio.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "multiplayer/multiplayer.h"

// Keeps the multiplayer chat as a bounded queue, oldest line first, for a panel that reads it row
// by row. chat_add_line strips control characters, picks a colour, appends the line, drops old
// ones over the byte limit and writes the result to the log and console. chat_log_line,
// chat_scroll and chat_scroll_state serve the view, a window of chat_rows lines starting at
// chat_scroll_offset. The line, unread and byte counts are kept beside the queue and have to
// change with it, so lines leave only through chat_delete_oldest.
uint8_t chat_scroll_hold = 0;
int chat_scroll_offset = 0;
int chat_rows = 12;
int chat_count = 0;
int chat_unread = 0;
int chat_bytes = 0;

namespace {

struct chat_line {
    int64_t time = 0;
    uint8_t colour = 0;
    bool unread = true;
    std::string text, race_text, name_text;
    std::string time_text;  // filled when a row lookup asks for it
};

std::deque<chat_line> chat_lines;

// A text of 5, a race of 2 and a name of 3 characters cost 34 + 6 + 3 + 4 = 47. The sum must be
// the same when a line is added and removed, or chat_bytes drifts.
int chat_line_bytes(const chat_line& l) {
    return 34 + int(l.text.size() + 1 + l.race_text.size() + 1 + l.name_text.size() + 1);
}

// A peer's text as kept and logged: no control bytes.
std::string chat_plain(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 32 && *p != 127) out += *p;
    return out;
}

std::string chat_time_text(int64_t time) {
    const std::time_t t = std::time_t(time);
    char buffer[64] = "";
    std::tm parts{};
    if (localtime_r(&t, &parts)) std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y\n", &parts);
    return buffer;
}

void chat_delete_oldest() {
    if (chat_lines.empty()) return;
    const chat_line& l = chat_lines.front();
    // Counted off before pop_front, which destroys the line l refers to.
    chat_bytes -= chat_line_bytes(l);
    if (l.unread) --chat_unread;
    chat_lines.pop_front();
    --chat_count;
}

void chat_clamp_offset() {
    // The outer max matters when the lines do not fill a page: 5 lines of 12 give -7, which
    // becomes 0; 20 lines allow at most 8.
    chat_scroll_offset = std::max(0, std::min(chat_scroll_offset, chat_count - chat_rows));
}

// The palette colour of a sender's line on this machine.
uint8_t chat_colour(int sender) {
    if (!in_game) return sender == 0 ? 95 : 15;
    if (sender == 0) return 15;
    if (sender == mp_own_slot) return 95;
    const mp_client* c = mp_client_at(sender);
    const dynamic* own = dynamics_player_craft();
    if (!c || !own) return 11;
    if (own->is_hostile_to(c->race, c->caste)) return 79;
    if (own->is_friendly_to(c->race, c->caste)) return 10;
    return 11;
}

}  // namespace

void chat_add_line(int64_t time, int sender, const char* text) {
    if (!multiplayer_program || !text || !text[0]) return;
    char name[80] = "";
    char race[16] = "";
    mp_client_name_text(sender, name, sizeof name);
    mp_client_race_text(sender, race, sizeof race);
    chat_line line;
    line.time = time;
    line.colour = chat_colour(sender);
    line.text = chat_plain(text);
    line.race_text = chat_plain(race);
    line.name_text = chat_plain(name);
    try {
        // A count above 0 makes the append fail on purpose; the line is then dropped with the
        // line, unread and byte counts untouched.
        if (radio_fail_allocations > 0) {
            --radio_fail_allocations;
            throw std::bad_alloc();
        }
        chat_lines.push_back(std::move(line));
    } catch (const std::bad_alloc&) {
        memory_allocation_failed("People", __LINE__);
        return;
    }
    // The trimming below leaves at least one line, and removing from the front of a deque keeps
    // references to the others valid, so added can still be logged.
    const chat_line& added = chat_lines.back();
    chat_bytes += chat_line_bytes(added);
    ++chat_count;
    ++chat_unread;
    while (chat_bytes > chat_bytes_limit && chat_lines.size() > 1) chat_delete_oldest();
    if (!chat_scroll_hold) chat_scroll_offset = std::max(0, chat_count - chat_rows);
    if (chat_log) {
        std::string when = chat_time_text(time);
        when = when.substr(0, when.find('\n'));
        std::fprintf(chat_log, "%s %s %s%s%s\n", when.c_str(), added.race_text.c_str(), added.name_text.c_str(),
                     sender == mp_own_slot && sender != 0 ? ">" : " ", added.text.c_str());
        std::fflush(chat_log);
    }
    if (console_mode) console_print((added.name_text + ": " + added.text).c_str());
}

const char* chat_log_line(int row, int column) {
    chat_clamp_offset();
    const long index = long(row) + chat_scroll_offset;
    if (row < 0 || index >= long(chat_lines.size())) return nullptr;
    chat_line& l = chat_lines[size_t(index)];
    if (l.unread) {
        l.unread = false;
        --chat_unread;
    }
    switch (column) {
        // The text is stored in the line so that the returned pointer outlives the call; it lasts
        // until the line goes or its time is asked for again.
        case 0: return (l.time_text = chat_time_text(l.time)).c_str();
        case 1: return l.race_text.c_str();
        case 2: return l.name_text.c_str();
        case 6: return l.text.c_str();
        case 7: return reinterpret_cast<const char*>(&l.colour);
        default: return "";
    }
}

void chat_scroll(int how) {
    switch (how) {
        case 0: chat_scroll_offset = 0; break;
        case 1: --chat_scroll_offset; break;
        case 2: chat_scroll_offset -= chat_rows; break;
        case 3: chat_scroll_offset = chat_count - chat_rows; break;
        case 4: ++chat_scroll_offset; break;
        case 5: chat_scroll_offset += chat_rows; break;
        case 6: chat_delete_oldest(); break;
        default: break;
    }
    // The steps above may overshoot either end, and this one clamp brings them all back.
    chat_clamp_offset();
}

void chat_scroll_state(bool& can_up, bool& can_down, int& lines, int& unread, int rows) {
    chat_rows = rows;
    lines = chat_count;
    unread = chat_unread;
    can_up = chat_scroll_offset > 0;
    can_down = chat_scroll_offset < chat_count - chat_rows;
}

void chat_delete_all() {
    while (!chat_lines.empty()) chat_delete_oldest();
    chat_scroll_offset = 0;
}
