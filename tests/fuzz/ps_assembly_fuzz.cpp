// Pixel-shader assembly of any shape into GLSL: a text either assembles or
// is refused with a reason, and never reads or writes out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string glsl, error;
    const bool ok = ps_assembly_to_glsl(std::string_view(reinterpret_cast<const char*>(data), size), glsl, &error);
    if (ok == glsl.empty()) std::abort();
    if (!ok && error.empty()) std::abort();
    return 0;
}
