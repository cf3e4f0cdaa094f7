// Model group texts of any shape: the reading stays inside the text, gives
// at most the counted entries, and every file word it keeps fits its limit
// and holds no white space.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = model_group_parse(text, "fuzz.3dg");
    // Each entry needs its two braces at least.
    if (entries.size() * 2 > size) std::abort();
    for (const model_group_entry& e : entries) {
        if (e.file.size() + e.tag.size() + 1 > model_group_word_max + 1) std::abort();
        for (char c : e.file + e.tag)
            if (std::isspace(static_cast<unsigned char>(c))) std::abort();
    }
    return 0;
}
