// The mission file: its reader, writer and the loaders that act on it.
#include "world/mission_file.h"

#include <cstring>
#include <new>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/region.h"
#include "world/script_records.h"
#include "world/script_strings.h"
#include "world/script_targets.h"

// Translates between the binary mission image and plain descriptor structs, and turns those
// structs into live game state. The readers work on a byte span alone and return a fault text,
// empty on success; mission_file_bytes is the reverse path and must keep the same field order.
// Each mis_load function fetches the scenario's image, runs one reader, ends the program through
// refuse_on_fault on a fault, and only then makes objects, fills wing tables and debris, posts
// events or sets objectives. This map is the debris result, replaced location by location in
// mis_load_debris.
std::map<int16_t, std::vector<debris_item>> location_debris;

namespace {

// Three i32 section offsets, 3 * 4 bytes; the table of region offsets starts right behind them.
constexpr size_t header_fixed = 12;
// Must equal the sum of the reads in the wing loop: 4 + 4 + 2 + 2 + 2 + 2 + 3 + 1 + 2 = 22. The
// size check made before that loop depends on it.
constexpr size_t wing_entry_bytes = 22;
// Four 16-bit values and one i32, 4 * 2 + 4; it has to change together with the item's reads and
// writes.
constexpr size_t debris_item_bytes = 12;

// The image from `offset` on; false when the offset lies outside it.
bool section(std::span<const uint8_t> image, int64_t offset, std::span<const uint8_t>& out) {
    // An offset equal to the file size passes and gives an empty span; the caller then finds the
    // fault at its first read through in.ok().
    if (offset < 0 || uint64_t(offset) > image.size()) return false;
    out = image.subspan(size_t(offset));
    return true;
}

// Does no bounds check of its own: callers first make sure that at + 4 bytes exist. The copy
// through memcpy avoids an unaligned read and takes the bytes in the machine's own order, as the
// writer stores them.
int32_t header_value(std::span<const uint8_t> image, size_t at) {
    int32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

// Reads one object record strictly in file order. Callers must drop the record when a fault comes
// back, since o is then only partly filled.
std::string read_object(byte_reader& in, mission_object_desc& o) {
    o.mission_id = in.i16();
    o.class_tree_index = in.i32();
    for (std::string& text : o.texts) {
        std::string fault = mis_read_string(in, text);
        if (!fault.empty()) return fault;
    }
    o.shield_percent = int8_t(in.u8());
    o.armour_percent = int8_t(in.u8());
    o.engines = in.u8();
    o.weapons = in.u8();
    o.structure = in.u8();
    o.systems = in.u8();
    o.cloak = in.u8();
    o.object_class = in.u16();
    o.race = in.u8();
    o.caste = in.u8();
    o.reserved = in.u8();
    const int16_t length = in.i16();
    if (!in.ok()) return "an object record runs past the end of the file";
    // Has to come before the cast to size_t, which would turn -1 into a huge length.
    if (length < 0) return "a script has a negative length";
    std::span<const uint8_t> script = in.take(size_t(length));
    if (!in.ok()) return "a script runs past the end of the file";
    // Copies the bytes, so the record stays valid after the image is gone.
    o.script.assign(script.begin(), script.end());
    return {};
}

void write_string(byte_writer& out, const std::string& text) { out.nul_string(text); }

// A text of an object as an owned block; null for no text.
platform::handle32 text_block(const std::string& text) {
    if (text.empty()) return {};
    platform::handle32 h = block_alloc(text.size() + 1, "Scripts", __LINE__);
    std::memcpy(block_bytes(h).data(), text.data(), text.size());
    return h;
}

// The file of the scenario, copied out of the sets' shared read buffer; ends
// the program with `refusal` when the scenario or its file is missing.
std::vector<uint8_t> mission_image(const char* refusal_key, std::string& file, std::string& refused) {
    // The scenario name may be null; the file name is then just ".MIS", which still gives a
    // readable refusal. Both texts are handed back so that the caller can reuse them in
    // refuse_on_fault.
    const char* scenario = scenario_name();
    file = std::string(scenario ? scenario : "") + ".MIS";
    refused = std::string(msgtree_lookup(refusal_key)) + " " + file;
    std::span<const uint8_t> image;
    if (!scenario || !resource_image(gamedata_set, file.c_str(), image)) fatal_exit(refused, 1);
    return std::vector<uint8_t>(image.begin(), image.end());
}

// The exact fault goes to the log only; the exit message is the general refusal with the file
// name.
void refuse_on_fault(const std::string& fault, const std::string& file, const std::string& refused) {
    if (fault.empty()) return;
    log_printf("%s: %s\n", file.c_str(), fault.c_str());
    fatal_exit(refused, 1);
}

// Builds one live object from its record. init runs first because the later lines overwrite or
// scale what it sets up, and the object joins the region only at the end.
void make_object(region* r, const mission_object_desc& o) {
    dynamic* d = new (std::nothrow) dynamic;
    if (!d) memory_allocation_failed("Scripts", __LINE__);
    d->init(r, o.object_class, nullptr, false, true);
    // The index is 1-based, so 1 picks class_table[0]. A value of 0 or less, or one past the
    // table, leaves class_entry as init set it.
    if (o.class_tree_index >= 1 && size_t(o.class_tree_index) <= class_table.size())
        d->class_entry = class_tree_handle(&class_table[size_t(o.class_tree_index - 1)]);
    d->race = o.race;
    d->caste = o.caste;
    d->script_id_main = o.mission_id;
    d->script_id_alt = 0;
    d->text_5 = text_block(o.texts[0]);
    d->text_1 = text_block(o.texts[1]);
    d->custom_name = text_block(o.texts[2]);
    d->text_3 = text_block(o.texts[3]);
    d->text_4 = text_block(o.texts[4]);
    // Every script ends with an end record, whether the file's has one or not.
    d->script = block_alloc(o.script.size() + 1, "Scripts", __LINE__);
    std::span<uint8_t> bytes = block_bytes(d->script);
    if (!o.script.empty()) std::memcpy(bytes.data(), o.script.data(), o.script.size());
    // The block is one byte longer than the file's script, so this index exists even for an empty
    // script.
    bytes[o.script.size()] = script_code::end;
    // The added end record is not counted. The cast loses nothing, because the reader took this
    // length from an i16.
    d->script_length = int16_t(o.script.size());
    const long block = script_find_objective_block(bytes);
    // Stored as the result plus one, so that 0 can stand for no block: -1 gives 0, 0 gives 1 and
    // 10 gives 11.
    d->handler_start = block < 0 ? 0 : uint32_t(block + 1);
    ++object_lists_epoch;
    // Shield and armour are percentages of the maxima, so these must already be set: 40 percent of
    // a maximum of 250 is 100. The four health values below are stored as the file gives them.
    d->shield = muldiv_sat(d->shield_max, o.shield_percent, 100);
    d->armour = muldiv_sat(d->armour_max, o.armour_percent, 100);
    d->health_engines = o.engines;
    d->health_weapons = o.weapons;
    d->health_structure = o.structure;
    d->health_systems = o.systems;
    d->cloak_tactics = o.cloak;
    if (o.cloak) cloak_now(*d);
    if (d->is_person()) fp_init_inventory(*d, 0, 0, 0);
    // Comes last, so the object enters the region with its script, health and inventory in place.
    r->add_dynamic(d, nullptr);
}

// Null when the index names no region; mis_load_debris relies on that to check the file's region
// numbers.
region* region_at(int index) { return region_from_handle(region_handle(index)); }

}  // namespace

// A null fault pointer becomes "", since a std::string must not be built from null.
std::string mis_read_string(byte_reader& in, std::string& out) {
    const char* fault = read_nul_string(in, out);
    return fault ? fault : "";
}

// Finds the region's block through its header entry and reads the objects one by one. On a fault,
// the objects before the bad one remain in out.
std::string mission_region_read(std::span<const uint8_t> image, int region_index,
                                std::vector<mission_object_desc>& out) {
    out.clear();
    if (region_index < 0) return "a negative region index";
    // Region 2, for example, has its entry at 12 + 4 * 2 = 20.
    const size_t at = header_fixed + 4 * size_t(region_index);
    if (at + 4 > image.size()) return "the header has no entry for region " + std::to_string(region_index);
    const int32_t offset = header_value(image, at);
    // Zero marks a region without objects, which is a valid file and not a fault.
    if (offset == 0) return {};
    std::span<const uint8_t> block;
    // The block spans from its offset to the end of the file, not to the next block, so a count
    // that is too large shows up only as bad records or a read past the end.
    if (!section(image, offset, block)) return "the block of region " + std::to_string(region_index) + " lies outside the file";
    byte_reader in(block);
    const int16_t count = in.i16();
    if (!in.ok()) return "the block of region " + std::to_string(region_index) + " ends before its count";
    if (count < 0) return "a negative object count";
    for (int i = 0; i < count; ++i) {
        mission_object_desc o;
        std::string fault = read_object(in, o);
        if (!fault.empty()) return "region " + std::to_string(region_index) + ", object " + std::to_string(i) + ": " + fault;
        out.push_back(std::move(o));
    }
    return {};
}

// Reads three lists that follow each other without gaps: wings, debris, initial events. Only the
// first header offset is used; the events are reached by reading on from the end of the debris
// list.
std::string mission_debris_read(std::span<const uint8_t> image, std::vector<mission_wings_desc>& wings,
                                std::vector<mission_debris_desc>& debris, std::vector<mission_event_group>& events) {
    wings.clear();
    debris.clear();
    events.clear();
    // Guards header_value, which reads without a check.
    if (image.size() < header_fixed) return "the file ends inside its header";
    std::span<const uint8_t> rest;
    if (!section(image, header_value(image, 0), rest)) return "the wing-and-debris section lies outside the file";
    byte_reader in(rest);
    const int16_t regions = in.i16();
    if (!in.ok() || regions < 0) return "a bad count of wing regions";
    for (int i = 0; i < regions; ++i) {
        mission_wings_desc w;
        w.region = in.i16();
        const int16_t n = in.i16();
        if (!in.ok()) return "the wing list runs past the end of the file";
        if (n < 0) return "a negative count of wing entries";
        // Checked once for the whole group, so the reads in the loop cannot run out: 3 entries
        // need 66 bytes.
        if (size_t(n) * wing_entry_bytes > in.remaining()) return "the wing entries run past the end of the file";
        for (int k = 0; k < n; ++k) {
            wing_entry e;
            e.period = in.i32();
            e.file_value = in.i32();
            e.chance = in.u16();
            e.race = in.u16();
            e.caste = in.u16();
            e.class_code = in.i16();
            in.bytes(e.file_bytes, 3);
            e.boarder_mask = in.u8();
            e.boarder_chance = in.u16();
            // The file gives the region once per group; it is copied into each entry here.
            e.region = w.region;
            w.entries.push_back(e);
        }
        wings.push_back(std::move(w));
    }
    // This list has no count: a negative location id ends it.
    for (;;) {
        mission_debris_desc d;
        d.location_id = in.i16();
        // Tested before the sign, so that a failed read is not mistaken for the end mark.
        if (!in.ok()) return "the debris list has no end";
        if (d.location_id < 0) break;
        d.region = in.i16();
        const int16_t n = in.i16();
        if (!in.ok()) return "the debris list runs past the end of the file";
        if (n < 0) return "a negative count of debris items";
        if (size_t(n) * debris_item_bytes > in.remaining()) return "the debris items run past the end of the file";
        for (int k = 0; k < n; ++k) {
            debris_item item;
            // File order is a to e, which differs from the member order of the struct; reading
            // field by field keeps the two independent.
            item.a = in.u16();
            item.b = in.i16();
            item.c = in.i16();
            item.d = in.i16();
            item.e = in.i32();
            d.items.push_back(item);
        }
        debris.push_back(std::move(d));
    }
    const int16_t groups = in.i16();
    if (!in.ok() || groups < 0) return "a bad count of initial event groups";
    for (int i = 0; i < groups; ++i) {
        mission_event_group g;
        g.key = in.i16();
        const int16_t n = in.i16();
        if (!in.ok()) return "the initial events run past the end of the file";
        if (n < 0) return "a negative count of initial events";
        // Each event is a pair of i32 values, time and then period, hence 8 bytes.
        if (size_t(n) * 8 > in.remaining()) return "the initial events run past the end of the file";
        for (int k = 0; k < n; ++k) {
            const int32_t time = in.i32();
            const int32_t period = in.i32();
            g.times.push_back({time, period});
        }
        events.push_back(std::move(g));
    }
    return {};
}

// The section's offset is the third header field, at byte 8. Unlike the other lists, the
// objectives and their lines are counted with i32 values.
std::string mission_objectives_read(std::span<const uint8_t> image, std::vector<mission_objective>& out) {
    out.clear();
    if (image.size() < header_fixed) return "the file ends inside its header";
    std::span<const uint8_t> rest;
    if (!section(image, header_value(image, 8), rest)) return "the objectives section lies outside the file";
    byte_reader in(rest);
    const int32_t count = in.i32();
    if (!in.ok() || count < 0) return "a bad count of objectives";
    // An objective without lines takes 40 bytes: nine i32 fields and the i32 line count. Dividing
    // instead of multiplying rules out overflow; 100 bytes left allow at most 2 objectives.
    if (size_t(count) > in.remaining() / 40) return "the objectives run past the end of the file";
    for (int32_t i = 0; i < count; ++i) {
        mission_objective o;
        // The order of this list is the file order and must match the one in mission_file_bytes.
        for (int32_t* v : {&o.key, &o.region, &o.start_event, &o.end_event, &o.completion_event, &o.reminder_event,
                           &o.run_time, &o.wrap_up_time, &o.pause})
            *v = in.i32();
        const int32_t lines = in.i32();
        if (!in.ok()) return "objective " + std::to_string(i) + " runs past the end of the file";
        if (lines < 0) return "objective " + std::to_string(i) + " has a negative line count";
        // A line is a 2-byte index. The check stands before resize, so a wrong count cannot cause
        // a huge allocation.
        if (size_t(lines) > in.remaining() / 2) return "the lines of objective " + std::to_string(i) + " run past the end of the file";
        o.lines.resize(size_t(lines));
        for (int16_t& line : o.lines) line = in.i16();
        out.push_back(std::move(o));
    }
    return {};
}

// Reads into a local description and moves it to out only when every section was read without a
// fault, so out is unchanged on failure. The first fault found is the one returned.
std::string mission_file_read(std::span<const uint8_t> image, int region_count, mission_file_desc& out) {
    mission_file_desc desc;
    desc.regions.resize(size_t(std::max(region_count, 0)));
    for (int r = 0; r < region_count; ++r) {
        std::string fault = mission_region_read(image, r, desc.regions[size_t(r)]);
        if (!fault.empty()) return fault;
    }
    std::string fault = mission_debris_read(image, desc.wings, desc.debris, desc.events);
    if (fault.empty()) fault = mission_objectives_read(image, desc.objectives);
    if (fault.empty()) out = std::move(desc);
    return fault;
}

// Writes the sections in sequence while noting where each begins, then fills in the header at the
// end. Anything that the 16-bit counts or lengths cannot hold gives nullopt rather than a cut
// value.
std::optional<std::vector<uint8_t>> mission_file_bytes(const mission_file_desc& desc) {
    auto fits16 = [](size_t n) { return n <= size_t(INT16_MAX); };
    byte_writer out;
    const size_t header = header_fixed + 4 * desc.regions.size();
    // Zero bytes hold the header's place until the offsets are known.
    for (size_t i = 0; i < header; ++i) out.u8(0);
    // Same layout as the header: wings, events, objectives, then the regions from index 3. Five
    // regions give 8 offsets, or 32 bytes.
    std::vector<int32_t> offsets(desc.regions.size() + 3, 0);
    for (size_t r = 0; r < desc.regions.size(); ++r) {
        const auto& objects = desc.regions[r];
        // The offset stays 0, which the reader takes as a region without a block.
        if (objects.empty()) continue;
        if (!fits16(objects.size())) return std::nullopt;
        offsets[3 + r] = int32_t(out.data().size());
        out.i16(int16_t(objects.size()));
        for (const mission_object_desc& o : objects) {
            out.i16(o.mission_id);
            out.i32(o.class_tree_index);
            for (const std::string& text : o.texts) {
                if (!fits16(text.size())) return std::nullopt;
                write_string(out, text);
            }
            for (uint8_t v : {uint8_t(o.shield_percent), uint8_t(o.armour_percent), o.engines, o.weapons, o.structure,
                              o.systems, o.cloak})
                out.u8(v);
            out.u16(o.object_class);
            out.u8(o.race);
            out.u8(o.caste);
            out.u8(o.reserved);
            if (!fits16(o.script.size())) return std::nullopt;
            out.i16(int16_t(o.script.size()));
            out.bytes(o.script.data(), o.script.size());
        }
        if (out.data().size() > size_t(INT32_MAX)) return std::nullopt;
    }
    offsets[0] = int32_t(out.data().size());
    if (!fits16(desc.wings.size())) return std::nullopt;
    out.i16(int16_t(desc.wings.size()));
    for (const mission_wings_desc& w : desc.wings) {
        if (!fits16(w.entries.size())) return std::nullopt;
        out.i16(w.region);
        out.i16(int16_t(w.entries.size()));
        for (const wing_entry& e : w.entries) {
            out.i32(e.period);
            out.i32(e.file_value);
            out.u16(e.chance);
            out.u16(e.race);
            out.u16(e.caste);
            out.i16(e.class_code);
            out.bytes(e.file_bytes, 3);
            out.u8(e.boarder_mask);
            out.u16(e.boarder_chance);
        }
    }
    for (const mission_debris_desc& d : desc.debris) {
        // A negative id would be read back as the end of the list.
        if (d.location_id < 0 || !fits16(d.items.size())) return std::nullopt;
        out.i16(d.location_id);
        out.i16(d.region);
        out.i16(int16_t(d.items.size()));
        for (const debris_item& item : d.items) {
            out.u16(item.a);
            out.i16(item.b);
            out.i16(item.c);
            out.i16(item.d);
            out.i32(item.e);
        }
    }
    // The end mark of the debris list; the events must follow it at once, as the reader simply
    // reads on.
    out.i16(-1);
    offsets[1] = int32_t(out.data().size());
    if (!fits16(desc.events.size())) return std::nullopt;
    out.i16(int16_t(desc.events.size()));
    for (const mission_event_group& g : desc.events) {
        if (!fits16(g.times.size())) return std::nullopt;
        out.i16(g.key);
        out.i16(int16_t(g.times.size()));
        for (const auto& t : g.times) {
            out.i32(t[0]);
            out.i32(t[1]);
        }
    }
    offsets[2] = int32_t(out.data().size());
    out.i32(int32_t(desc.objectives.size()));
    for (const mission_objective& o : desc.objectives) {
        for (int32_t v : {o.key, o.region, o.start_event, o.end_event, o.completion_event, o.reminder_event,
                          o.run_time, o.wrap_up_time, o.pause})
            out.i32(v);
        out.i32(int32_t(o.lines.size()));
        for (int16_t line : o.lines) out.i16(line);
    }
    // The output only grows, so a final size within the i32 range proves that every offset noted
    // above fits as well.
    if (out.data().size() > size_t(INT32_MAX)) return std::nullopt;
    std::vector<uint8_t> bytes = out.take();
    for (size_t i = 0; i < offsets.size(); ++i) std::memcpy(bytes.data() + 4 * i, &offsets[i], 4);
    return bytes;
}

// The whole block is read and checked before the first object is made, so a bad record never
// leaves the region half filled.
void mis_load_region(region* r) {
    if (!r) return;
    std::string file, refused;
    const std::vector<uint8_t> image = mission_image("SCRIPT_BAD_MISSION", file, refused);
    std::vector<mission_object_desc> objects;
    refuse_on_fault(mission_region_read(image, r->index, objects), file, refused);
    // The id is looked up again for each record, after the earlier ones have been added.
    for (const mission_object_desc& o : objects)
        if (!region_has_mission_id(r, o.mission_id)) make_object(r, o);
}

// Works in two passes: the first checks the read result and each region and location it names, the
// second changes the world. Keep new checks in the first pass.
void mis_load_debris() {
    std::string file, refused;
    const std::vector<uint8_t> image = mission_image("SCRIPT_BAD_ACM", file, refused);
    std::vector<mission_wings_desc> wings;
    std::vector<mission_debris_desc> debris;
    std::vector<mission_event_group> events;
    std::string fault = mission_debris_read(image, wings, debris, events);
    // Regions and locations are named by the file: each must exist.
    for (const mission_wings_desc& w : wings)
        if (fault.empty() && !region_at(w.region)) fault = "wing entries of region " + std::to_string(w.region) + ", which does not exist";
    // Location ids are region-wide, so each must lie in its region's own range: base 40 with 5
    // locations accepts 40 to 44. A fault found earlier is kept.
    for (const mission_debris_desc& d : debris) {
        const region* r = region_at(d.region);
        if (fault.empty() && (!r || d.location_id < r->location_base || d.location_id - r->location_base >= r->location_count))
            fault = "debris of location " + std::to_string(d.location_id) + ", which region " + std::to_string(d.region) + " does not have";
    }
    refuse_on_fault(fault, file, refused);

    for (const mission_wings_desc& w : wings) {
        region& r = *region_at(w.region);
        // The count is set before the table is fetched, because the loop below writes that many
        // entries.
        region_set_wing_count(r, int(w.entries.size()));
        wing_entry* table = region_wings(r);
        for (size_t k = 0; k < w.entries.size(); ++k) table[k] = w.entries[k];
    }
    if (program_log) log_printf("Reading Debris Field Info\n");
    for (const mission_debris_desc& d : debris) {
        const region& r = *region_at(d.region);
        // The id becomes an index within the region: 43 with base 40 is location 3. The first pass
        // has proved the range.
        const region_location& l = region_locations(r)[size_t(d.location_id - r.location_base)];
        if (program_log && log_level > 1) {
            log_printf("Debris %d,%d,%d,%s\n", d.region, d.location_id, int(d.items.size()), connect_string(l.name));
            for (const debris_item& item : d.items)
                log_printf("Debris %d,%d,%d,%d,%d,%d,%d\n", d.region, d.location_id, item.a, item.b, item.c, item.d,
                           item.e);
        }
        // Assignment replaces the list, so if a location id occurs twice the later entry wins;
        // other locations are left alone.
        location_debris[d.location_id] = d.items;
    }
    // The group's key is posted once for each of its times; a period of 0 makes the event a
    // one-off.
    for (const mission_event_group& g : events)
        for (const auto& t : g.times)
            event_post(t[1] == 0 ? event_one_off : event_cyclic, nullptr, t[0], minute_event_queue, t[1], g.key, 0);
}

// The old list and sequencer state are dropped before the file is fetched; the new list is
// installed only after refuse_on_fault has let it pass.
void mis_load_objectives() {
    mission_objectives_free();
    script_gear_profile = -1;
    std::string file, refused;
    const std::vector<uint8_t> image = mission_image("SCRIPT_BAD_ACM", file, refused);
    std::vector<mission_objective> objectives;
    refuse_on_fault(mission_objectives_read(image, objectives), file, refused);
    mission_objectives_set(std::move(objectives));
}
