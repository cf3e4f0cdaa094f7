/*
 * Ties handles to record lifetimes: a tag enters its table when constructed, and destructors take
 * both kinds out again.
 */
#include "world/region_records.h"

trail_marker::trail_marker() {
    for (vec3d& corner : corners) corner = {};
}

trail_marker::~trail_marker() { head_forget(this); }

ti_tag::ti_tag(int32_t key_1_, int32_t key_2_, object_core* object_, int32_t flags_)
    : object(head_handle(object_)), key_1(key_1_), key_2(key_2_), flags(flags_) {
    handle = ti_tag_handles().insert(this);
}

// Does not unlink the tag; region::remove_ti_tag does that before deleting.
ti_tag::~ti_tag() { ti_tag_handles().erase(handle); }

ti_tag* ti_tag_from_handle(platform::handle32 h) { return ti_tag_handles().resolve(h); }
