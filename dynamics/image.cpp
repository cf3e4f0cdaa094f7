/*
 * Converts object records to and from flat byte images by copying raw memory, either whole or
 * without certain ranges. Two tables built at compile time drive it: the offsets of the 4-byte
 * reference slots and the byte ranges the shorter layout keeps. Writing packs the kept ranges back
 * to back; reading spreads them over a zeroed record and then clears the reference slots. Full
 * records and bare cores share both tables, a core using just the leading part of each.
 */
#include "dynamics/image.h"

#include <array>
#include <cstring>

record_layout object_record_layout = record_layout::multiplayer;

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Slots in the `object_core` part. They must come first in the offset table, because reading a
// core image clears just this many leading entries.
constexpr size_t core_refs = 8;
constexpr size_t mount_refs = 10;  // the two node references and the eight vector table slots
// 8 + 45 + 8 + 12 * 10 = 181 slots. A total too low fails to compile, as the constant evaluation
// would write past the array; one too high leaves trailing zeros, which would make a read clear
// the first four bytes of the record.
constexpr size_t reference_total = core_refs + 45 + 8 + 12 * mount_refs;

constexpr std::array<uint16_t, reference_total> make_reference_offsets() {
    std::array<uint16_t, reference_total> out{};
    size_t n = 0;
    for (size_t offset :
         {offsetof(object_core, next), offsetof(object_core, group), offsetof(object_core, region),
          offsetof(object_core, keyed_record), offsetof(object_core, model), offsetof(object_core, home),
          offsetof(object_core, core_def), offsetof(object_core, grace_object)})
        out[n++] = uint16_t(offset);
    for (size_t offset :
         {offsetof(dynamic, target), offsetof(dynamic, leader), offsetof(dynamic, escorted), offsetof(dynamic, goal),
          offsetof(dynamic, tracked), offsetof(dynamic, orbit_centre), offsetof(dynamic, route_gate),
          offsetof(dynamic, tractor_candidate), offsetof(dynamic, standing_on), offsetof(dynamic, standing_on_2),
          offsetof(dynamic, attached), offsetof(dynamic, tow_target), offsetof(dynamic, towed_by),
          offsetof(dynamic, tow_destination), offsetof(dynamic, objdef), offsetof(dynamic, class_entry),
          offsetof(dynamic, bay_slots), offsetof(dynamic, bay_craft), offsetof(dynamic, tubes),
          offsetof(dynamic, missile_stock), offsetof(dynamic, turrets), offsetof(dynamic, cargo),
          offsetof(dynamic, inventory), offsetof(dynamic, mounts), offsetof(dynamic, text_1),
          offsetof(dynamic, custom_name), offsetof(dynamic, text_3), offsetof(dynamic, text_4),
          offsetof(dynamic, text_5), offsetof(dynamic, script), offsetof(dynamic, transit),
          offsetof(dynamic, nav_region), offsetof(dynamic, home_region), offsetof(dynamic, patrol_regions),
          offsetof(dynamic, path_points), offsetof(dynamic, avoid_points), offsetof(dynamic, patrol_objects),
          offsetof(dynamic, impact_marks), offsetof(dynamic, dock_station), offsetof(dynamic, relations),
          offsetof(dynamic, items), offsetof(dynamic, kept_record), offsetof(dynamic, kept_asset_class),
          offsetof(dynamic, last_marker), offsetof(dynamic, mp_status_copy)})
        out[n++] = uint16_t(offset);
    for (size_t w = 0; w < 8; ++w)
        out[n++] = uint16_t(offsetof(dynamic, wheels) + w * sizeof(wheel) + offsetof(wheel, tire_node));
    for (size_t m = 0; m < 12; ++m) {
        size_t base = offsetof(dynamic, gun_mounts) + m * sizeof(gun_mount);
        out[n++] = uint16_t(base + offsetof(gun_mount, yaw_node));
        out[n++] = uint16_t(base + offsetof(gun_mount, pitch_node));
        // The entry names the start of each stored vector, so its first four bytes are what a read
        // clears.
        for (size_t v = 0; v < 8; ++v)
            out[n++] = uint16_t(base + offsetof(gun_mount, vectors) + v * sizeof(stored_vector));
    }
    return out;
}

constexpr std::array<uint16_t, reference_total> reference_offsets = make_reference_offsets();

// The ranges of the multiplayer record that the single-player image keeps,
// in order; everything between them is multiplayer only.
struct range {
    size_t begin, end;
};
// Must stay ascending and without overlap: the loops below pack in this order and stop at the
// first range that begins past the record. The third range runs from the core into `dynamic`, so a
// core image cuts it short.
constexpr range single_player_ranges[] = {
    {0, offsetof(object_core, stamp)},
    {offsetof(object_core, damage), offsetof(object_core, ground_height)},
    {offsetof(object_core, reserved_339), offsetof(dynamic, blends)},
    {offsetof(dynamic, objdef), offsetof(dynamic, mp_id)},
    {offsetof(dynamic, reserved_1755), sizeof(dynamic)},
};

#pragma GCC diagnostic pop

constexpr size_t kept_bytes(size_t record_size) {
    size_t n = 0;
    for (const range& r : single_player_ranges)
        if (r.begin < record_size) n += (r.end < record_size ? r.end : record_size) - r.begin;
    return n;
}
// Ties the ranges to the image sizes in the header. A field change that alters the kept total
// stops the build; one that leaves the total the same is not caught.
static_assert(kept_bytes(sizeof(dynamic)) == dynamic_image_size(record_layout::single_player));
static_assert(kept_bytes(sizeof(object_core)) == core_image_size(record_layout::single_player));

unsigned char* bytes_of(object_core& record) { return reinterpret_cast<unsigned char*>(&record); }
const unsigned char* bytes_of(const object_core& record) { return reinterpret_cast<const unsigned char*>(&record); }

// Record bytes [0, record_size) to an image of the layout.
void write_bytes(const unsigned char* record, size_t record_size, record_layout layout, uint8_t* out) {
    if (layout == record_layout::multiplayer) {
        std::memcpy(out, record, record_size);
        return;
    }
    for (const range& r : single_player_ranges) {
        if (r.begin >= record_size) break;
        size_t end = r.end < record_size ? r.end : record_size;
        std::memcpy(out, record + r.begin, end - r.begin);
        out += end - r.begin;
    }
}

// `image` must hold the full size of the layout, which the callers check first. `reference_count`
// limits the clearing to slots inside the record: 181 for a `dynamic`, 8 for a core.
void read_bytes(const uint8_t* image, record_layout layout, unsigned char* record, size_t record_size,
                size_t reference_count) {
    if (layout == record_layout::multiplayer) {
        std::memcpy(record, image, record_size);
    } else {
        // The copies skip the fields between the kept ranges, so they get their zeros here.
        std::memset(record, 0, record_size);
        for (const range& r : single_player_ranges) {
            if (r.begin >= record_size) break;
            size_t end = r.end < record_size ? r.end : record_size;
            std::memcpy(record + r.begin, image, end - r.begin);
            image += end - r.begin;
        }
    }
    // Has to follow the copy, which brings the stored handles in with the other bytes and would
    // overwrite slots cleared earlier.
    for (size_t i = 0; i < reference_count; ++i) std::memset(record + reference_offsets[i], 0, 4);
}

}  // namespace

std::span<const uint16_t> dynamic_reference_offsets() { return reference_offsets; }
size_t core_reference_count() { return core_refs; }

bool dynamic_write_image(const dynamic& record, record_layout layout, std::span<uint8_t> out) {
    if (out.size() != dynamic_image_size(layout)) return false;
    write_bytes(bytes_of(record), sizeof(dynamic), layout, out.data());
    return true;
}

bool core_write_image(const object_core& record, record_layout layout, std::span<uint8_t> out) {
    if (out.size() != core_image_size(layout)) return false;
    write_bytes(bytes_of(record), sizeof(object_core), layout, out.data());
    return true;
}

bool dynamic_read_image(std::span<const uint8_t> image, record_layout layout, dynamic& record) {
    if (image.size() != dynamic_image_size(layout)) return false;
    // Comes after the size check, so a refused image leaves the model in place, and before the
    // copy, which wipes the `model` slot and with it the handle that leads to the instance.
    record.free_model();
    read_bytes(image.data(), layout, bytes_of(record), sizeof(dynamic), reference_total);
    return true;
}

bool core_read_image(std::span<const uint8_t> image, record_layout layout, object_core& record) {
    if (image.size() != core_image_size(layout)) return false;
    record.free_model();
    read_bytes(image.data(), layout, bytes_of(record), sizeof(object_core), core_refs);
    return true;
}
