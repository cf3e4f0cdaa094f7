// Command lines of any shape through both programs' tables (byte 0 picks
// the program): every value lands in its field (texts terminated and within
// their arrays, the port and the rates as numbers), and the logs a line asks
// for are opened in a scratch folder of the fuzzer's own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/core.h"
#include "game/game.h"

namespace {

bool terminated(const char* text, size_t capacity) { return std::memchr(text, '\0', capacity) != nullptr; }

void enter_scratch_folder() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    char folder[] = "/tmp/qv-command-line-fuzz-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    enter_scratch_folder();
    const command_line_table& program = (data[0] & 1) ? qvrnmp_command_line : qvrn_command_line;
    parse_command_line(program, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!terminated(scenario_override, sizeof scenario_override) ||
        !terminated(connect_password, sizeof connect_password) || !terminated(connect_address, sizeof connect_address))
        std::abort();
    if (window_mode < 0 || window_mode > 2) std::abort();
    log_reset();
    command_line_reset();
    program_mode_reset();
    return 0;
}
