/*
 * Finds a region's name through its table entry, not through `this`.
 */
#include "world/region.h"

#include "world/connect.h"

const char* region::name() const {
    // Outside the table there is no name: null.
    if (index < 0 || index >= region_count) return nullptr;
    return connect_string(regions[index].names[0]);
}
