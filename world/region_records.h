#pragma once
// The small heap records a region lists besides its objects: flight-path trail
// markers and terrain-instance (TI) tags.
#include <cstdint>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"

#pragma pack(push, 1)

// A trail marker. Its head has the shape of an object head, so the region
// walk returns it like an object; it lives in the head table.
struct trail_marker : object_head {
    vec3d corners[3];  // position + the creator's first axis x radius, +/- its second axis x radius
    int32_t life_ms = 5000;
    uint32_t colour = 0;

    trail_marker();
    ~trail_marker();
    trail_marker(const trail_marker&) = delete;
    trail_marker& operator=(const trail_marker&) = delete;
};

#pragma pack(pop)

inline constexpr uint32_t trail_marker_flags = 0x100008;
inline constexpr int region_trail_cap = 512;

// A terrain-instance tag (`region_keyed_record`): one generated object of a
// terrain generator, kept so the object is made again with the same keys.
struct ti_tag {
    int32_t reserved = 0;
    platform::handle32 next;  // TI-tag handle
    vec3d position;
    platform::handle32 object;  // the instance object (head handle)
    int32_t key_1 = 0;          // the generator id
    int32_t key_2 = 0;          // the index within the generator
    int32_t keep_alive_ms = 0;
    int32_t flags = 0;          // 0x01 the object is gone for good, 0x02 forgotten, 0x80 not saved
    platform::handle32 handle;  // this tag's own handle

    ti_tag(int32_t key_1, int32_t key_2, object_core* object, int32_t flags);
    ~ti_tag();
    ti_tag(const ti_tag&) = delete;
    ti_tag& operator=(const ti_tag&) = delete;

    void keep_alive() { keep_alive_ms = 15000; }
};
using region_keyed_record = ti_tag;

inline constexpr int32_t ti_tag_gone = 0x01;
inline constexpr int32_t ti_tag_forgotten = 0x02;
inline constexpr int32_t ti_tag_unsaved = 0x80;

// The tag a handle names, or null.
ti_tag* ti_tag_from_handle(platform::handle32 h);
