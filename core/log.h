#pragma once
// The program's text sinks and its fatal path. No sink is ever required:
// every writer tests that its sink is open.
#include <cstdio>

extern FILE* program_log;  // the debug log, or null
extern int log_level;      // 0 when no level was given
extern FILE* chat_log;     // the multiplayer chat log, or null

// printf into the program log when it is open.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Opens the program log, or moves it aside and starts a new one once it grows
// past 25 MiB.
void debug_log_open();

// One line of the dedicated server's text console (nothing outside console mode).
void console_print(const char* text);

// Tells the user (box "FATAL ERROR:") and leaves qvFatalError.log; returns to
// the caller, which decides how the program ends.
void fatal_error(const char* text);

// Runs the game shutdown, reports the failed allocation and, when a source
// file stem is given, ends the process with exit code 10.
void memory_allocation_failed(const char* file_stem, int line);
