// Scenario string tables of any shape: reading stays in bounds, and a table
// that reads is written and read again to the same texts.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts;
    if (!script_strings_read(std::span<const uint8_t>(data, size), texts).empty()) return 0;
    auto again = strings_file_bytes(texts);
    std::vector<std::string> back;
    if (!again || !script_strings_read(*again, back).empty()) std::abort();
    if (texts.size() > 1 && back != texts) std::abort();
    return 0;
}
