/*
 * Turns the binary region list into linked records and answers lookups on them by handle. A load
 * parses into a fresh table set, making the region handles first, then reading each region with
 * its locations, whose texts and links also become handles. Only a complete parse is swapped into
 * the shared set, after which the global pointer, count and nulspace index are set again from it.
 * The lookups at the end go through that shared set, so pointers and spans taken from them must
 * not be kept across a successful load or a free.
 */
#include "world/connect.h"

#include <map>
#include <utility>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "world/region_ageing.h"

region* regions = nullptr;
int16_t region_count = 0;
int16_t nulspace_region_index = -1;

namespace {

using platform::handle32;

// Everything the region list owns. A load builds a fresh set and swaps it in
// only when the whole file was good. Moving the set moves no record: the
// handles stay valid.
struct connect_tables {
    // The region handles hold the addresses of these elements, so the vector must not grow once
    // the handles are made.
    std::vector<region> regions;
    std::vector<handle32> region_handles_by_index;
    std::vector<std::vector<region_location>> locations;  // one array per region
    // The outer vector may grow while parsing: that moves the inner vectors but not their heap
    // arrays, which are what the link handles point at.
    std::vector<std::vector<handle32>> links;              // one array per location with links
    // Indexed by region index, then by location slot.
    std::vector<std::vector<handle32>> location_handles_by_region;
    // The string pool: one copy of each distinct text; the map's keys never move.
    std::map<std::string, handle32, std::less<>> strings;
    platform::handle_table<region> region_handles;
    platform::handle_table<region_location> location_handles;
    platform::handle_table<handle32> link_handles;
    platform::handle_table<char> string_handles;
};

// The set now in use. Only a successful connect_read and connect_free replace it.
connect_tables tables;

// The smallest region and location entries: empty strings, no locations, no links.
constexpr size_t min_region_entry = 5 * 3 + 2 + 4;
// Id, kind and value take 6 bytes, the position 24, the link count 2 and the two names at least 3
// each: 38 bytes in all.
constexpr size_t min_location_entry = 6 + 24 + 2 + 2 * 3;
// Later code copies region-list texts into 260-character buffers.
constexpr size_t max_string_length = 259;

bool is_planetary(int16_t kind) { return kind >= 1 && kind <= 3; }
bool is_field_site(int16_t kind) { return kind == 10 || kind == 12; }

// The surface code that a planetary location gives the region below it.
uint8_t surface_code(int16_t kind) { return kind == 1 ? 7 : kind == 2 ? 5 : 6; }

class connect_parser {
public:
    // The parser keeps the file name pointer and the table reference, so both must outlive it.
    connect_parser(std::span<const uint8_t> image, const char* file_name, connect_tables& t)
        : in_(image), file_name_(file_name), t_(t) {}

    // Fills the tables; false with error() set on a bad file.
    bool parse(int16_t& nulspace);
    const std::string& error() const { return error_; }

private:
    // Returns false so that a caller can report and leave in one statement. With where_ set, a
    // message reads like "Error Loading connect.dat: region 3: the file ends early".
    bool fail(const std::string& what) {
        error_ = std::string("Error Loading ") + file_name_ + ": " + where_ + what;
        return false;
    }
    bool truncated() { return fail("the file ends early"); }
    // Both give the null handle, with the error set, on a bad file.
    handle32 string(std::string* text = nullptr);
    handle32 region_index();
    // Leaves the check for a short file to the caller, which must test in_.ok() after it.
    void read_field_band(region_location& location) {
        location.field_inner = in_.i16();
        location.field_outer = in_.i16();
        location.field_value = in_.i16();
    }
    bool region_entry(int16_t index, int16_t& nulspace);
    bool location_entry(int16_t base, std::vector<region_location>& array, const std::vector<handle32>& handles,
                        std::vector<bool>& seen);

    byte_reader in_;
    const char* file_name_;
    connect_tables& t_;
    std::string where_;
    std::string error_;
};

handle32 connect_parser::string(std::string* text_out) {
    std::string text;
    if (const char* bad = read_nul_string(in_, text)) return fail(bad), handle32{};
    if (text.size() > max_string_length) return fail("a string is longer than 259 characters"), handle32{};
    auto it = t_.strings.find(text);
    if (it == t_.strings.end()) {
        // The text goes into the map first with a null handle, since the real handle has to point
        // at the key stored there, not at the local copy.
        it = t_.strings.emplace(text, handle32{}).first;
        // The pool's texts are never written through their handles.
        it->second = t_.string_handles.insert(const_cast<char*>(it->first.c_str()));
        if (!it->second) return fail("too many strings"), handle32{};
    }
    if (text_out) *text_out = std::move(text);
    return it->second;
}

handle32 connect_parser::region_index() {
    int16_t index = in_.i16();
    if (!in_.ok()) return truncated(), handle32{};
    // The region vector already has its full size here, so an index of a region whose entry is
    // still to be read passes too.
    if (index < 0 || static_cast<size_t>(index) >= t_.regions.size())
        return fail("region index " + std::to_string(index) + " is not below the region count " +
                    std::to_string(t_.regions.size())),
               handle32{};
    return t_.region_handles_by_index[static_cast<size_t>(index)];
}

bool connect_parser::parse(int16_t& nulspace) {
    int16_t count = in_.i16();
    if (!in_.ok()) return truncated();
    if (count < 0) return fail("negative region count");
    // Checked before the resize, so that a damaged count cannot cause a large allocation. A region
    // takes at least 21 bytes: with 210 bytes left, a count of 10 passes and 11 is refused.
    if (in_.remaining() / min_region_entry < static_cast<size_t>(count))
        return fail(std::to_string(count) + " regions do not fit in the file");

    t_.regions.resize(static_cast<size_t>(count));
    t_.locations.reserve(static_cast<size_t>(count));
    // Every region has its handle before any entry is read: links and parents
    // may name regions later in the file.
    for (region& r : t_.regions) {
        // Initialised here and not in region_entry, because a planet in an earlier region may
        // already have set the planet_location of a region whose own entry comes later.
        r.init();
        t_.region_handles_by_index.push_back(t_.region_handles.insert(&r));
    }

    nulspace = -1;
    for (int16_t i = 0; i < count; ++i)
        if (!region_entry(i, nulspace)) return false;
    if (nulspace < 0) {
        // Set directly and not through fail(), so this text carries neither the "Error Loading"
        // prefix nor the last entry's place.
        error_ = "NULLSPACE region not found";
        return false;
    }
    return true;
}

bool connect_parser::region_entry(int16_t index, int16_t& nulspace) {
    region& r = t_.regions[static_cast<size_t>(index)];
    where_ = "region " + std::to_string(index) + ": ";
    r.trail_count = 0;
    r.trails = {};
    r.asteroid_cells = {};
    r.index = index;

    std::string name;
    // Only the first of the five names is copied out; it decides below whether this is the
    // nulspace region.
    for (int k = 0; k < 5; ++k)
        if (!(r.names[k] = string(k == 0 ? &name : nullptr))) return false;
    r.surface_kind = in_.u8();
    r.surface_flag = in_.u8();
    if (!in_.ok()) return truncated();
    // The parent and the three surface texts are in the file only when the surface kind is not 0.
    // Reading them in the other case would shift all that follows.
    if (r.surface_kind != 0) {
        if (!(r.parent = region_index())) return false;
        for (int k = 0; k < 3; ++k)
            if (!(r.surface_strings[k] = string())) return false;
    }

    int16_t base = in_.i16();
    int16_t count = in_.i16();
    if (!in_.ok()) return truncated();
    if (count < 0) return fail("negative location count");
    if (in_.remaining() / min_location_entry < static_cast<size_t>(count))
        return fail(std::to_string(count) + " locations do not fit in the file");
    r.location_base = base;
    r.location_count = count;

    // Made at full size at once: the location handles point into this array, and the entries are
    // then filled in place.
    std::vector<region_location>& array = t_.locations.emplace_back(static_cast<size_t>(count));
    std::vector<handle32> handles;
    handles.reserve(array.size());
    for (region_location& location : array) {
        handles.push_back(t_.location_handles.insert(&location));
        if (!handles.back()) return fail("too many locations");
    }
    // The locations lie side by side, so the first handle and the count are enough for
    // region_locations to give them all.
    if (!handles.empty()) r.locations = handles[0];
    // Added even when the region has no locations, which keeps this list in step with the region
    // indices.
    t_.location_handles_by_region.push_back(handles);

    // Entries may come in any order. As there are as many entries as slots and no id may come
    // twice, a region that reads through has each slot filled once.
    std::vector<bool> seen(array.size());
    for (int16_t k = 0; k < count; ++k) {
        where_ = "region " + std::to_string(index) + ", location entry " + std::to_string(k) + ": ";
        if (!location_entry(base, array, handles, seen)) return false;
    }

    r.flags = 0;
    r.reserved_140 = 0;
    // If several regions carry the name, the last one read wins.
    if (platform::equal_nocase(name, "nulspace")) nulspace = index;
    return true;
}

bool connect_parser::location_entry(int16_t base, std::vector<region_location>& array,
                                    const std::vector<handle32>& handles, std::vector<bool>& seen) {
    int16_t id = in_.i16();
    if (!in_.ok()) return truncated();
    // The subtraction is done in int, so it cannot wrap. With base 100 and 3 locations, ids 100 to
    // 102 give slots 0 to 2, while 99 gives -1 and is refused.
    int slot = id - base;
    if (slot < 0 || static_cast<size_t>(slot) >= array.size())
        return fail("location id " + std::to_string(id) + " is outside " + std::to_string(base) + ".." +
                    std::to_string(base + static_cast<int>(array.size()) - 1));
    if (seen[static_cast<size_t>(slot)]) return fail("location id " + std::to_string(id) + " comes twice");
    seen[static_cast<size_t>(slot)] = true;

    region_location& location = array[static_cast<size_t>(slot)];
    location.id = id;
    location.kind = in_.i16();
    location.value = in_.i16();
    in_.bytes(location.position, sizeof location.position);
    location.linked_count = in_.i16();
    if (!in_.ok()) return truncated();
    if (location.linked_count < 0) return fail("negative link count");
    // A link is a 2-byte region index, so this bounds the array before it is allocated.
    if (in_.remaining() / 2 < static_cast<size_t>(location.linked_count)) return truncated();
    if (location.linked_count > 0) {
        std::vector<handle32>& links = t_.links.emplace_back(static_cast<size_t>(location.linked_count));
        for (handle32& link : links)
            if (!(link = region_index())) return false;
        location.linked_regions = t_.link_handles.insert(links.data());
        if (!location.linked_regions) return fail("too many link arrays");
    }
    std::string name;
    if (!(location.name = string(&name)) || !(location.second_name = string())) return false;

    // The kind decides which further fields the entry has. A kind in neither group ends after its
    // two names, so changing either group changes how the file is read.
    if (is_planetary(location.kind)) {
        location.body_radius = in_.f32();
        location.planet_value = in_.i32();
        location.planet_byte = in_.u8();
        read_field_band(location);
        if (!in_.ok()) return truncated();
        if (!(location.planet_string = string())) return false;
    } else if (is_field_site(location.kind)) {
        location.body_radius = in_.f32();
        read_field_band(location);
        if (!in_.ok()) return truncated();
    }
    if (location.field_value > max_rocks_per_cell) {
        log_printf("%s: location \"%s\" asks for %d asteroids a cell; it gets %d\n", file_name_, name.c_str(),
                   int{location.field_value}, int{max_rocks_per_cell});
        location.field_value = max_rocks_per_cell;
    }

    // A planetary body leads down to its surface region, its first link; a
    // surface region read later sets its own surface kind from the file again.
    if (is_planetary(location.kind) && location.linked_count > 0) {
        // The last link array is the one added above for this location, as a positive link count
        // guarantees. The handle is resolved in the parser's own tables, because
        // region_from_handle still searches the list in use before the load.
        region* below = t_.region_handles.resolve(t_.links.back()[0]);
        below->planet_location = handles[static_cast<size_t>(slot)];
        below->surface_kind = surface_code(location.kind);
    }
    return true;
}

}  // namespace

std::string connect_read(std::span<const uint8_t> image, const char* file_name) {
    connect_tables fresh;
    int16_t nulspace = -1;
    connect_parser parser(image, file_name, fresh);
    if (!parser.parse(nulspace)) return parser.error();
    // The old set moves into the local and is freed on return, so the globals below must be
    // pointed at the new one. A failed parse has returned before this and changes none of them.
    std::swap(tables, fresh);
    regions = tables.regions.empty() ? nullptr : tables.regions.data();
    region_count = static_cast<int16_t>(tables.regions.size());
    nulspace_region_index = nulspace;
    region_ageing_reset();
    return {};
}

void connect_load(int set, const char* file_name) {
    log_printf("Loading %s\n", file_name);
    if (!resource_read_or_exit(set, file_name, connect_read)) fatal_exit(std::string("Error Loading ") + file_name, 1);
}

void connect_load_buffer(std::span<const uint8_t> image, const char* file_name) {
    fatal_on_fault(connect_read(image, file_name));
}

void connect_free() {
    // Frees the records, so the globals that describe them are cleared along with it.
    tables = connect_tables{};
    regions = nullptr;
    region_count = 0;
    nulspace_region_index = -1;
}

platform::handle32 region_handle(int index) {
    // A bad index gives a null handle, so a caller may pass -1, such as a nulspace index that is
    // not set.
    if (index < 0 || static_cast<size_t>(index) >= tables.region_handles_by_index.size()) return {};
    return tables.region_handles_by_index[static_cast<size_t>(index)];
}

region* region_from_handle(platform::handle32 h) { return tables.region_handles.resolve(h); }

region_location* location_from_handle(platform::handle32 h) { return tables.location_handles.resolve(h); }

platform::handle32 location_handle(const region& r, int i) {
    // The list is chosen by the record's own index, so the region must belong to the list loaded
    // now.
    if (r.index < 0 || size_t(r.index) >= tables.location_handles_by_region.size()) return {};
    const std::vector<handle32>& list = tables.location_handles_by_region[size_t(r.index)];
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : handle32{};
}

const char* connect_string(platform::handle32 h) { return tables.string_handles.resolve(h); }

std::span<region_location> region_locations(const region& r) {
    // A region without locations has a null handle here and gives an empty span. The records can
    // be changed through the span, which refers to the tables and copies nothing.
    region_location* first = tables.location_handles.resolve(r.locations);
    if (!first || r.location_count <= 0) return {};
    return {first, static_cast<size_t>(r.location_count)};
}

std::span<const platform::handle32> location_links(const region_location& location) {
    // The handle stands for the whole array, not for one link; the count in the location gives its
    // length.
    const handle32* first = tables.link_handles.resolve(location.linked_regions);
    if (!first || location.linked_count <= 0) return {};
    return {first, static_cast<size_t>(location.linked_count)};
}
