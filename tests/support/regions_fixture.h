#pragma once
// The region list and craft records a scene test draws in.
#include <gtest/gtest.h>

#include <vector>

#include "world/world.h"

namespace qvtest {

// Reads `list` as the region list and builds the craft records; call it
// under ASSERT_NO_FATAL_FAILURE.
inline void load_regions_and_craft(const std::vector<connect_region_desc>& list) {
    auto bytes = connect_file_bytes(list);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
    ASSERT_EQ(craft_records_static_build(), 0);
    for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
}

}  // namespace qvtest
