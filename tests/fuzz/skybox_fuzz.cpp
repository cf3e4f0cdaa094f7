// skybox.ini of any shape: the linear line reader stores exactly what the C
// library's scan of every line ("%255s %d %d %d", which runs on across line
// feeds and stops at a NUL) would store, the way the table was first read.
#include <cstdint>
#include <cstdlib>

#include "effects/effects.h"
#include "tests/support/skybox_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    SkyboxParser parser;
    parser.parse(text, size);
    // The scan per line is quadratic: it checks the inputs a fuzzer makes.
    if (size <= 65536 && parser.colours != qvtest::skybox_scanned_per_line(text, size)) std::abort();
    return 0;
}
