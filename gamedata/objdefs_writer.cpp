/*
 * Lays the entries out in two passes, all records and then all names, so an entry's position alone
 * pairs its record with its names.
 */
#include "gamedata/objdefs_writer.h"

#include <bit>

#include "core/core.h"

static_assert(std::endian::native == std::endian::little, "records are written as they lie in memory");

std::optional<std::vector<uint8_t>> objdefs_file_bytes(std::span<const objdefs_file_entry> entries,
                                                       uint16_t fallback_class) {
    // The count is written as a u16, so 65,536 entries would be stored as 0.
    if (entries.size() > UINT16_MAX) return std::nullopt;
    for (const objdefs_file_entry& e : entries)
        if (e.name.size() > INT16_MAX || e.second.size() > INT16_MAX) return std::nullopt;

    byte_writer out;
    out.u16(static_cast<uint16_t>(entries.size()));
    out.u16(0);
    for (const objdefs_file_entry& e : entries) out.bytes(&e.record, sizeof e.record);
    for (const objdefs_file_entry& e : entries) {
        out.nul_string(e.name);
        out.nul_string(e.second);
        out.i32(e.flags);
    }
    out.u16(fallback_class);
    return out.take();
}
