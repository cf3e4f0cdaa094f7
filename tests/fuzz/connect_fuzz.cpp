// Region lists of any shape: reading stays in bounds, and every reference of
// a list that reads resolves to a record of the list.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!connect_read(std::span<const uint8_t>(data, size), "connect.dat").empty()) return 0;
    // Needs at least one region as well: with region_count 0 no index passes both bounds.
    if (nulspace_region_index < 0 || nulspace_region_index >= region_count) std::abort();
    for (int i = 0; i < region_count; ++i) {
        const region& r = regions[i];
        // The handle must lead back to this very record, not to an equal copy, so addresses are
        // compared.
        if (r.index != i || region_from_handle(region_handle(i)) != &r || !r.name()) std::abort();
        for (platform::handle32 name : r.names)
            if (!connect_string(name)) std::abort();
        // A null handle means no parent and is allowed; only a set one has to resolve.
        if (r.parent && !region_from_handle(r.parent)) std::abort();
        if (r.planet_location && !location_from_handle(r.planet_location)) std::abort();
        if (region_locations(r).size() != static_cast<size_t>(r.location_count)) std::abort();
        int slot = 0;
        for (const region_location& l : region_locations(r)) {
            // Ids run on from location_base in list order: base 100 gives 100, 101, 102. The
            // slot++ sits in the first operand, so it advances once per location.
            if (l.id != r.location_base + slot++ || !connect_string(l.name) || !connect_string(l.second_name)) std::abort();
            if (location_links(l).size() != static_cast<size_t>(l.linked_count)) std::abort();
            for (platform::handle32 link : location_links(l))
                if (!region_from_handle(link)) std::abort();
        }
    }
    // The region list is global and outlives this call, so it is released before the next input.
    connect_free();
    return 0;
}
