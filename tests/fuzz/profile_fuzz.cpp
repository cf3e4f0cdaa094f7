// INI text of any shape: reading, listing and rewriting must stay in bounds,
// and a text written by the document reads back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::profile_document doc(text);
    for (const std::string& section : doc.section_names())
        for (const std::string& key : doc.key_names(section)) (void)doc.get(section, key);

    // Keys and values without line breaks or '=' / ']' survive a round trip.
    std::string key = "k" + std::to_string(size);
    doc.set("fuzz section", key, "v a l u e");
    platform::profile_document again(doc.text());
    auto v = again.get("FUZZ SECTION", key);
    if (!v || *v != "v a l u e") std::abort();
    again.remove_section("fuzz section");
    if (again.get("fuzz section", key)) std::abort();
    return 0;
}
