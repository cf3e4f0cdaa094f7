#include "core/log.h"

#include <cstdarg>
#include <cstdlib>

#include "platform/files.h"
#include "platform/message_box.h"

FILE* program_log = nullptr;
int log_level = 0;
FILE* chat_log = nullptr;

void log_printf(const char* fmt, ...) {
    if (!program_log) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(program_log, fmt, args);
    va_end(args);
}

void debug_log_open() {}  // the rotating program log arrives with the shell

void console_print(const char*) {}

void fatal_error(const char* text) {
    platform::message_box("FATAL ERROR:", text);
    FILE* f = platform::open_file("qvFatalError.log", "w+");
    if (!f) return;
    std::fprintf(f, "Game terminated due to FATAL error:\n%s\n", text ? text : "");
    std::fclose(f);
}

void memory_allocation_failed(const char* file_stem, int line) {
    log_printf("Memory allocation failed at %s, line %d\n", file_stem ? file_stem : "", line);
    if (!file_stem) return;
    char text[300];
    std::snprintf(text, sizeof text, "Memory allocation failed at %s, line %d\n", file_stem, line);
    fatal_error(text);
    std::exit(10);
}
