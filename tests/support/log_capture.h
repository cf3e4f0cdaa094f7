// The debug log's lines collected in a temporary file: the object and world
// tests read what a step logged.
#pragma once

#include <cstdio>
#include <string>

#include "core/core.h"

namespace qvtest {

inline void start_log() { program_log = std::tmpfile(); }

// The lines since start_log; the log is closed again.
inline std::string stop_log() {
    std::string text;
    if (!program_log) return text;
    std::fflush(program_log);
    std::rewind(program_log);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, program_log)) > 0) text.append(buffer, n);
    std::fclose(program_log);
    program_log = nullptr;
    return text;
}

}  // namespace qvtest
