#pragma once
// Stand-in for the multiplayer chat panel until the command interface lands
// (its panel replaces this here): a line goes to the chat log with its
// sender's label, to the dedicated server's console, and is recorded.
#include <cstdint>
#include <string>
#include <vector>

// Adds a line: its time (seconds since 1970), the sender's player number (0
// the server) and the text.
void chat_add_line(int64_t time, int sender, const char* text);

struct chat_panel_line {
    int64_t time = 0;
    int sender = 0;
    std::string label;  // "SERVER", or the player's name and race/caste codes
    std::string text;
};
// Every line added, oldest first (the panel keeps the last 64).
extern std::vector<chat_panel_line> chat_panel_lines;
void chat_panel_reset();
