#pragma once
// The sky colour table as the C library's scan of every line of skybox.ini
// stores it: "%255s %d %d %d" from each line's start, running on across line
// feeds and ending at a NUL. Quadratic in the text's length; the tests and
// the fuzzer hold the game's one-pass reader against it.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace qvtest {

inline std::map<std::string, uint32_t> skybox_scanned_per_line(const char* text, size_t length) {
    std::map<std::string, uint32_t> colours;
    const std::string buffer(text, length);
    const char* p = buffer.c_str();
    const char* end = p + buffer.size();
    char name[256] = {};
    int red = 0, green = 0, blue = 0;
    while (p < end) {
        const int read = std::sscanf(p, "%255s %d %d %d", name, &red, &green, &blue);
        if (read >= 1) colours[name] = (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
        while (p < end && *p != '\n') ++p;
        if (p < end) ++p;
    }
    return colours;
}

}  // namespace qvtest
