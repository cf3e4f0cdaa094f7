#include "core/log.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/program_mode.h"
#include "platform/platform.h"

FILE* program_log = nullptr;
int log_level = 0;
FILE* chat_log = nullptr;
void (*game_shutdown_hook)() = nullptr;
log_host_hooks log_hooks{};

namespace {

// The lowest n for which "<stem><n>.log" does not exist; -1 until first needed.
int next_free_log_number = -1;

// The console ring: the oldest line at `start`, `count` lines, the newest
// at next - 1. Allocated on first use.
struct console_state {
    std::vector<std::string> lines;
    int start = 0;
    int count = 0;
    int next = 0;
    int scroll_max = 0;
    int scroll_position = 0;
};
console_state console;

std::string numbered_name(int n) { return std::string(log_stem()) + std::to_string(n) + ".log"; }

int first_free_number(int from) {
    int n = from < 0 ? 0 : from;
    while (platform::file_exists(numbered_name(n))) ++n;
    return n;
}

// Moves the full log aside, never onto an existing file: when a numbered name
// was taken meanwhile, the next free one is used.
bool move_log_aside(const std::string& name) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        next_free_log_number = first_free_number(next_free_log_number);
        if (platform::move_file_no_replace(name, numbered_name(next_free_log_number))) {
            ++next_free_log_number;
            return true;
        }
        if (!platform::file_exists(numbered_name(next_free_log_number))) return false;  // not a name clash
    }
    return false;
}

// A log created afresh never empties a file that another name still holds
// (a rotation cut short between its link and its unlink, by an older
// version); a FIFO or a device in the log's place is not opened at all.
FILE* open_unbuffered(const std::string& name, const char* mode) {
    // A regular file that prepare_fresh_file could not free stays as it is;
    // anything else in the log's place is refused, with a line, by open_file.
    if (mode[0] == 'w' && !platform::prepare_fresh_file(name) && platform::file_exists(name)) return nullptr;
    FILE* f = platform::open_file(name, mode);
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

}  // namespace

void log_printf(const char* fmt, ...) {
    if (!program_log) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(program_log, fmt, args);
    va_end(args);
}

const char* log_stem() { return dedicated_server ? "qvsdebug" : "qvdebug"; }

// Lines that the platform layer reports (refused files) go to the program
// log, or to standard error while there is none.
void report_to_log(const char* line) {
    if (program_log)
        log_printf("%s", line);
    else
        std::fputs(line, stderr);
}

void debug_log_open() {
    platform::set_report_hook(report_to_log);
    if (next_free_log_number < 0) next_free_log_number = first_free_number(0);
    std::string name = std::string(log_stem()) + ".log";
    const char* mode = "w+";
    if (program_log && program_log != stdout && std::ftell(program_log) > log_rotate_bytes) {
        std::fclose(program_log);
        program_log = nullptr;
        // A log that cannot be moved aside is continued rather than emptied.
        if (!move_log_aside(name)) mode = "a+";
    }
    if (!program_log) program_log = open_unbuffered(name, mode);
}

void single_player_log_open() {
    platform::set_report_hook(report_to_log);
    if (!program_log) program_log = open_unbuffered("qvdebug.log", "w+");
}

void chat_log_open() {
    if (chat_log) return;
    chat_log = open_unbuffered(network_client ? "mpchatclient.log" : "mpchatserver.log", "w+");
}

void console_print(const char* text) {
    if (!console_mode || !text) return;
    if (console.lines.empty()) console.lines.resize(console_ring_lines);
    if (console.count == console_ring_lines) {
        console.lines[console.start] = text;
        console.start = (console.start + 1) % console_ring_lines;
        console.scroll_position = console_ring_lines - 1;
    } else {
        console.lines[console.next] = text;
        console.next = (console.next + 1) % console_ring_lines;
        console.scroll_max = console.count;
        ++console.count;
        console.scroll_position = console.next;
    }
    // There is no console window to paint: the line goes to standard output.
    size_t n = std::strlen(text);
    std::fputs(text, stdout);
    if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
    if (log_hooks.pump_messages) log_hooks.pump_messages();
}

int console_line_count() { return console.count; }

const char* console_line(int row) {
    if (row < 0 || row >= console.count) return nullptr;
    return console.lines[(console.start + row) % console_ring_lines].c_str();
}

int console_scroll_position() { return console.scroll_position; }

void fatal_error(const char* text) {
    if (log_hooks.raise_main_window) log_hooks.raise_main_window();
    platform::message_box("FATAL ERROR:", text ? text : "");
    FILE* f = platform::open_file("qvFatalError.log", "w+");
    if (!f) return;
    std::fprintf(f, "Game terminated due to FATAL error:\n%s\n", text ? text : "");
    std::fclose(f);
}

void memory_allocation_failed(const char* file_stem, int line) {
    if (game_shutdown_hook) game_shutdown_hook();
    char text[300];
    std::snprintf(text, sizeof text, "Memory allocation failed at %s, line %d\n", file_stem ? file_stem : "", line);
    log_printf("%s", text);
    if (!file_stem) return;
    fatal_error(text);
    std::exit(10);
}

void log_reset() {
    if (program_log && program_log != stdout) std::fclose(program_log);
    if (chat_log) std::fclose(chat_log);
    program_log = chat_log = nullptr;
    log_level = 0;
    next_free_log_number = -1;
    console = console_state{};
}
