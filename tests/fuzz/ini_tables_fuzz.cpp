// Any bytes as the body of each older table and of the chart: every reader
// must end with a table or a fault, never read outside the text, and keep
// every field within its size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/core.h"
#include "gamedata/gamedata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI", "LBASES.INI",
                             "LOADOUTS.INI"}) {
        std::string fault = ini_table_parse(body, name, 2);
        if (!fault.empty() && fault.find(name) == std::string::npos) std::abort();  // a fault names its file
    }
    // A signed copy reaches the same readers through the digest check.
    ini_table_read(digest_signed_image(body), "ITEMS.INI");

    for (const item_entry& e : item_table)
        if (std::strlen(e.name) >= sizeof e.name || std::strlen(e.category) >= sizeof e.category) std::abort();
    for (const nav_region& r : nav_regions) {
        for (int i = 0; i < r.point_count(); ++i)
            if (!r.point(i)) std::abort();
        for (int i = 0; i < r.base_point_count(); ++i)
            if (!r.base_point(i)) std::abort();
    }
    if (!base_table.empty() && !base_table.back().empty()) std::abort();
    gamedata_free();
    return 0;
}
