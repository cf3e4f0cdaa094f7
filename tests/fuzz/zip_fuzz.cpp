// Zip archives from any bytes: opening, listing, finding and reading must stay
// in bounds, and a damaged archive fails cleanly instead of crashing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto archive = platform::zip_archive::open_bytes(std::string(reinterpret_cast<const char*>(data), size));
    if (!archive) return 0;
    std::string buffer;
    const auto& members = archive->members();
    for (size_t i = 0; i < members.size(); ++i) {
        auto found = archive->find(members[i].name);
        if (!found || *found > i) std::abort();  // the first of the same name
        if (!members[i].mtime_valid && members[i].mtime != 0) std::abort();
        // A stored size is only a claim: stay clear of huge allocations.
        if (members[i].size > (1u << 20)) continue;
        buffer.assign(static_cast<size_t>(members[i].size), '\0');
        (void)archive->read(i, buffer.data());
    }
    return 0;
}
