// The chat panel's stand-in (see chat_panel.h).
#include "command/chat_panel.h"

#include <cstdio>

#include "core/core.h"
#include "multiplayer/multiplayer.h"

// Records chat lines in chat_panel_lines, after writing each with its sender's label to the log
// file if one is open and, in console mode, to the console; beyond 64 the oldest is dropped.
std::vector<chat_panel_line> chat_panel_lines;

namespace {

constexpr size_t chat_panel_kept = 64;

std::string chat_panel_label(int sender) {
    char name[80];
    char race[16];
    mp_client_name_text(sender, name, sizeof name);
    mp_client_race_text(sender, race, sizeof race);
    // A sender without a name is labelled by number, so sender 7 becomes "player 7".
    if (!name[0]) std::snprintf(name, sizeof name, "player %d", sender);
    return race[0] ? std::string(name) + " (" + race + ")" : std::string(name);
}

}  // namespace

void chat_add_line(int64_t time, int sender, const char* text) {
    chat_panel_line line{time, sender, sender == 0 ? "SERVER" : chat_panel_label(sender), text ? text : ""};
    if (chat_log) {
        std::fprintf(chat_log, "%s: %s\n", line.label.c_str(), line.text.c_str());
        std::fflush(chat_log);
    }
    if (console_mode) console_print((line.label + ": " + line.text).c_str());
    // Has to come after the log and console output, since the move takes the texts out of line.
    chat_panel_lines.push_back(std::move(line));
    if (chat_panel_lines.size() > chat_panel_kept) chat_panel_lines.erase(chat_panel_lines.begin());
}

void chat_panel_reset() { chat_panel_lines.clear(); }
