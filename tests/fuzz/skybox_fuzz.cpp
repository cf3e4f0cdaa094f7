// skybox.ini of any shape: the linear line reader stores exactly what the C
// library's scan of every line ("%255s %d %d %d", which runs on across line
// feeds and stops at a NUL) would store, the way the table was first read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "effects/effects.h"

namespace {

std::map<std::string, uint32_t> scanned_per_line(const char* text, size_t length) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    SkyboxParser parser;
    parser.parse(text, size);
    // The scan per line is quadratic: it checks the inputs a fuzzer makes.
    if (size <= 65536 && parser.colours != scanned_per_line(text, size)) std::abort();
    return 0;
}
