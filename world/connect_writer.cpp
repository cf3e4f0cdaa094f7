/*
 * Turns region descriptions into one byte stream: the region count, then for each region its
 * names, surface part and locations in the order given. Each list or text length is checked before
 * the bytes it belongs to are written. A failure at any depth returns nullopt and drops what was
 * collected, so a caller gets a whole file or nothing.
 */
#include "world/connect_writer.h"

#include "core/core.h"

namespace {

// Counts go out as signed 16-bit numbers: 32,767 still fits, while 32,768 would turn negative in
// the cast.
bool fits(size_t count) { return count <= INT16_MAX; }

bool write_location(byte_writer& out, const connect_location_desc& l) {
    // The planet string is checked for every kind, so an overlong one fails even a location that
    // would not write it.
    if (!fits(l.links.size()) || !fits(l.name.size()) || !fits(l.second_name.size()) || !fits(l.planet_string.size()))
        return false;
    out.i16(l.id);
    out.i16(l.kind);
    out.i16(l.value);
    out.bytes(l.position.data(), l.position.size());
    out.i16(static_cast<int16_t>(l.links.size()));
    for (int16_t link : l.links) out.i16(link);
    out.nul_string(l.name);
    out.nul_string(l.second_name);
    // Kinds 10 and 12 write the radius and the three fields; kinds 1 to 3 put the planet value and
    // byte between them and the string last.
    bool planetary = l.kind >= 1 && l.kind <= 3;
    if (planetary || l.kind == 10 || l.kind == 12) {
        out.f32(l.body_radius);
        if (planetary) {
            out.i32(l.planet_value);
            out.u8(l.planet_byte);
        }
        out.i16(l.field_inner);
        out.i16(l.field_outer);
        out.i16(l.field_value);
        if (planetary) out.nul_string(l.planet_string);
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> connect_file_bytes(std::span<const connect_region_desc> regions) {
    if (!fits(regions.size())) return std::nullopt;
    byte_writer out;
    out.i16(static_cast<int16_t>(regions.size()));
    for (const connect_region_desc& r : regions) {
        for (const std::string& name : r.names)
            if (!fits(name.size())) return std::nullopt;
        for (const std::string& text : r.surface_strings)
            if (!fits(text.size())) return std::nullopt;
        if (!fits(r.locations.size())) return std::nullopt;

        for (const std::string& name : r.names) out.nul_string(name);
        out.u8(r.surface_kind);
        out.u8(r.surface_flag);
        if (r.surface_kind != 0) {
            out.i16(r.parent);
            for (const std::string& text : r.surface_strings) out.nul_string(text);
        }
        out.i16(r.location_base);
        out.i16(static_cast<int16_t>(r.locations.size()));
        for (const connect_location_desc& l : r.locations)
            if (!write_location(out, l)) return std::nullopt;
    }
    return out.take();
}
