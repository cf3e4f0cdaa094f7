#pragma once
// Raw images of the object record, as the save game stores craft records.
// The record in memory always has the multiplayer layout; the single-player
// program's image is the same bytes without the four multiplayer ranges
// (`stamp`, `ground_height`, the three `motion_blend`, `mp_id` to
// `contents_revision`). One build serves both programs: each picks its
// layout at start.
//
// Reading an image clears every reference slot (a stored reference is stale
// by definition; the reader of the save game restores those it can) and
// leaves the multiplayer fields zero when the image has none.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dynamics/object.h"

enum class record_layout : uint8_t { multiplayer, single_player };

// The layout this program writes and reads; the single-player program sets
// single_player before anything is saved or loaded.
extern record_layout object_record_layout;

// Image sizes: 4,672 / 4,050 bytes for a `dynamic`, 351 / 343 for an
// `object_core` (a shot).
constexpr size_t dynamic_image_size(record_layout layout) {
    return layout == record_layout::multiplayer ? 4672 : 4050;
}
constexpr size_t core_image_size(record_layout layout) {
    return layout == record_layout::multiplayer ? 351 : 343;
}

// Writes the image into `out`, which must hold exactly the image size;
// false (and nothing written) otherwise.
bool dynamic_write_image(const dynamic& record, record_layout layout, std::span<uint8_t> out);
bool core_write_image(const object_core& record, record_layout layout, std::span<uint8_t> out);

// Reads an image of exactly the image size into `record`; false (the record
// untouched) for any other size. The record's own model instance is freed
// first: the image names none that is still valid.
bool dynamic_read_image(std::span<const uint8_t> image, record_layout layout, dynamic& record);
bool core_read_image(std::span<const uint8_t> image, record_layout layout, object_core& record);

// Offsets (multiplayer layout) of the reference slots of a `dynamic`, in
// record order, and how many of them lie in the head.
std::span<const uint16_t> dynamic_reference_offsets();
size_t core_reference_count();
