#pragma once
// The program's text sinks and its fatal path. No sink is ever required:
// every writer tests that its sink is open.
//
// - The program log: "qvdebug.log", or "qvsdebug.log" for a multiplayer
//   process that is not a client; unbuffered, so every line is on disk when
//   the write returns. Writers compare `log_level` with their own threshold
//   (above 1 for detailed traces, above 3 for per-minute events); lines
//   without a threshold are written whenever the log is open.
// - The chat log of the multiplayer program ("/logchat").
// - The dedicated server's text console ("-console"): a ring of the last
//   16,384 lines, each also echoed to standard output.
// - fatal_error, which tells the user and leaves qvFatalError.log behind.
#include <cstdio>
#include <string>

extern FILE* program_log;  // the debug log, or null
extern int log_level;      // 0 when no level was given
extern FILE* chat_log;     // the multiplayer chat log, or null

// printf into the program log when it is open.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Size past which the program log is moved aside.
inline constexpr long log_rotate_bytes = 26214400;

// The multiplayer program's log: opens it, or moves it aside to the first
// free numbered name ("qvsdebug0.log", ...) and starts a new one once it grew
// past 25 MiB. A log is never moved onto an existing file.
void debug_log_open();
// "qvsdebug" while `dedicated_server` is set, else "qvdebug".
const char* log_stem();

// The single-player program's log: "qvdebug.log", created at once and never
// moved aside.
void single_player_log_open();

// The chat log: "mpchatclient.log" for a client, "mpchatserver.log" otherwise.
void chat_log_open();

// One line of the dedicated server's text console (nothing outside console mode).
void console_print(const char* text);

inline constexpr int console_ring_lines = 16384;
int console_line_count();
// Line `row` of the console from the oldest kept one (null past the end).
const char* console_line(int row);
// The scroll position of the console view (it follows the newest line).
int console_scroll_position();

// Tells the user (box "FATAL ERROR:") and leaves qvFatalError.log; returns to
// the caller, which decides how the program ends.
void fatal_error(const char* text);

// Runs the game shutdown, reports the failed allocation and, when a source
// file stem is given, ends the process with exit code 10.
void memory_allocation_failed(const char* file_stem, int line);

// The orderly game shutdown that an allocation failure runs first; set by
// start-up and shutdown once it exists (null until then).
extern void (*game_shutdown_hook)();

// What the logs need of the application above them. The shell fills the table
// when the program starts; an entry that is null is skipped.
struct log_host_hooks {
    void (*pump_messages)();      // the console keeps the window answering after each line
    void (*raise_main_window)();  // the fatal box shows over the game's window
};
extern log_host_hooks log_hooks;

// Closes the logs and forgets the console and the next free log number (tests).
void log_reset();
