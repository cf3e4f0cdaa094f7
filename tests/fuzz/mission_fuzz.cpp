// Scenario files of any shape: the string table and the mission file are
// read without leaving the image, and whatever reads is written and read
// again to the same contents.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "world/world.h"

namespace {

void strings(std::span<const uint8_t> image) {
    std::vector<std::string> texts;
    if (!script_strings_read(image, texts).empty()) return;
    auto again = strings_file_bytes(texts);
    std::vector<std::string> back;
    if (!again || !script_strings_read(*again, back).empty()) std::abort();
    if (texts.size() > 1 && back != texts) std::abort();
}

void mission(std::span<const uint8_t> image) {
    // Four header entries, as a region list of four regions would read.
    mission_file_desc desc;
    if (!mission_file_read(image, 4, desc).empty()) return;
    auto bytes = mission_file_bytes(desc);
    if (!bytes) return;  // a field too wide for the file (an i16 count of a long list)
    mission_file_desc back;
    if (!mission_file_read(*bytes, 4, back).empty()) std::abort();
    if (mission_file_bytes(back) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> image(data, size);
    strings(image);
    mission(image);
    return 0;
}
