#pragma once
// The relation list of an object: explicit grudges and alliances with single
// other objects, consulted before the race and caste tables. Each link is a
// 17-byte owned block of the object; a link names the other object by its
// head handle, so a link to a freed object names nothing.
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

#pragma pack(push, 1)

struct relation_node {
    platform::handle32 next;    // the next link (an owned block), null at the end
    platform::handle32 object;  // the other object
    uint8_t hostile = 0;        // 1: this object treats that one as hostile
    int32_t grudge_points = 0;
    int32_t hits_since_think = 0;  // hits taken from that object since the last think step
};

#pragma pack(pop)

static_assert(sizeof(relation_node) == 17);
static_assert(offsetof(relation_node, object) == 4 && offsetof(relation_node, hostile) == 8);
static_assert(offsetof(relation_node, grudge_points) == 9 && offsetof(relation_node, hits_since_think) == 13);

// The link that an owned-block handle names, or null.
relation_node* relation_from_handle(platform::handle32 h);
