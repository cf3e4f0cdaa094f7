#pragma once
// The multiplayer chat log: every chat line that reaches this machine, oldest
// first, coloured by its sender, bounded to about 16 KB (the oldest line goes
// first), written to the chat log file when one is open and read row by row
// by the HUD's chat log panel. The single-player program keeps no lines.
#include <cstdint>
#include <string>

// Adds a line: its time (seconds since 1970), the sender's player number (0
// the server) and the text; an empty text adds nothing.
void chat_add_line(int64_t time, int sender, const char* text);
// Column of line `row` of the view (from the first line shown): 0 the time
// text (ctime's form, with its newline), 1 the sender's race and caste, 2
// the name, 3-5 empty, 6 the text, 7 the address of the colour byte. Null
// for no such line. Reading a line clears its unread mark.
const char* chat_log_line(int row, int column);
// 0 top, 1 one line up, 2 one page up, 3 bottom, 4 one line down, 5 one page
// down, 6 deletes the oldest line; the view stays within the lines.
void chat_scroll(int how);
// The panel's rows per page in, and the counts and scroll directions out.
void chat_scroll_state(bool& can_up, bool& can_down, int& lines, int& unread, int rows);
// Deletes every line.
void chat_delete_all();

// The player scrolled the open chat log: a new line keeps the view.
extern uint8_t chat_scroll_hold;
// The view's first line and the rows a page (12 until the panel says).
extern int chat_scroll_offset;
extern int chat_rows;
// Lines, unread lines and their bytes (34 a line plus its texts and their ends).
extern int chat_count;
extern int chat_unread;
extern int chat_bytes;
inline constexpr int chat_bytes_limit = 16384;
