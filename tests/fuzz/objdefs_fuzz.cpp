// Definition files of any shape: reading stays in bounds, and tables that
// read write back to a file that reads to the same tables.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "gamedata/gamedata.h"

// Loads the input into the global definition and class tables, snapshots them as file entries,
// then serialises and reloads those through the same globals to compare records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!objdefs_read(std::span<const uint8_t>(data, size), "objdefs.dat").empty()) return 0;
    if (objdef_count != static_cast<int>(objdef_table.size()) || object_class_list.size() != objdef_table.size())
        std::abort();
    // The fallback must be a real index, so an accepted file has at least one definition: with a
    // count of 0 no value passes.
    if (fallback_class < 0 || fallback_class >= objdef_count) std::abort();
    // Only the upper bound is tested here, so a negative index passes.
    if (djp_class >= objdef_count || supply_platform_class >= objdef_count) std::abort();

    std::vector<objdefs_file_entry> entries;
    for (int i = 0; i < objdef_count; ++i) {
        const object_class_entry& c = object_class_list[static_cast<size_t>(i)];
        // The two tables run in parallel, so index i joins a record with its class names and
        // flags.
        entries.push_back({objdef_table[static_cast<size_t>(i)], c.name, c.second, c.flags});
    }
    std::optional<std::vector<uint8_t>> again = objdefs_file_bytes(entries, static_cast<uint16_t>(fallback_class));
    if (!again || !objdefs_read(*again, "objdefs.dat").empty()) std::abort();
    for (int i = 0; i < objdef_count; ++i)
        if (std::memcmp(&objdef_table[static_cast<size_t>(i)], &entries[static_cast<size_t>(i)].record, sizeof(objdef)))
            std::abort();
    objdefs_free();
    return 0;
}
