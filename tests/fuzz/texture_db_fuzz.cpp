// TextureDB.ini of any shape: every entry read has a lower-case name of at
// most 253 characters and nothing is read past the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextureDB db;
    texture_db_parse(std::string_view(reinterpret_cast<const char*>(data), size), db);
    for (const auto& [name, entry] : db) {
        if (name.empty() || name.size() > 253) std::abort();
        for (char c : name)
            if (c >= 'A' && c <= 'Z') std::abort();
        (void)entry;
    }
    return 0;
}
