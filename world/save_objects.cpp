/*
 * Writes and reads what one region holds in a save game: its anomalies, its TI tags, then its
 * objects up to a closing '$'. The field order is set down once, in row templates that run with
 * `row_out` to write and with `row_in` to read, so a changed row changes both directions together.
 * An object is its marker, the core record, four groups of rows and an end marker; a craft adds
 * its slot and raw image in front and extras behind. A fault is kept in the `save_in`, and the
 * steps return early on it. `save_contents_begin` has to run once before the first region of an
 * image is read, because the set of craft slots already read spans all regions.
 */
#include "world/save_objects.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/group.h"
#include "world/region.h"
#include "world/region_records.h"
#include "world/save_standins.h"

using platform::handle32;

namespace {

// Handed to `block_alloc` together with the source line; the script block is the exception and
// passes "Scripts".
constexpr char save_objects_stem[] = "Loadsave";
// One bit for a craft slot read since `save_contents_begin`. Without it a second record for the
// same slot would release and overwrite a craft that is already linked into a region.
std::bitset<craft_record_count> craft_slots_read;

// --- one field operation for both directions ----------------------------------------
// A row function takes an `io`: row_out writes the field, row_in reads it
// (and may fail the reader). Packed fields go through `V`, which copies the
// value out and back, since no reference may bind to them.

struct row_out {
    // Lets the rows pick their direction with `if constexpr`, so code that uses reader calls is
    // not instantiated for the writer, and the reverse.
    static constexpr bool reading = false;
    save_out& s;
    bool ok() const { return true; }
    bool fail(const char*) { return false; }
    void u8(uint8_t& v) { s.u8(v); }
    void i8(int8_t& v) { s.u8(uint8_t(v)); }
    void i16(int16_t& v) { s.i16(v); }
    void u16(uint16_t& v) { s.u16(v); }
    void i32(int32_t& v) { s.i32(v); }
    void u32(uint32_t& v) { s.i32(int32_t(v)); }
    void f32(float& v) { s.f32(v); }
    void vec(vec3d& v) { s.vec(v); }
    void raw(void* p, size_t n) { s.bytes(p, n); }
    void ref(handle32& h) { s.object_ref(h); }
    void region_ref(handle32& h) { s.region_ref(h); }
    // The region plays no part in writing; it is taken so that the rows can make the same call in
    // both directions.
    void anomaly_ref(handle32& h, const region*) { s.anomaly_ref(h); }
};

struct row_in {
    static constexpr bool reading = true;
    save_in& s;
    bool ok() const { return s.ok(); }
    bool fail(const char* text) { return s.fail(text); }
    void u8(uint8_t& v) { v = s.u8(); }
    void i8(int8_t& v) { v = int8_t(s.u8()); }
    void i16(int16_t& v) { v = s.i16(); }
    void u16(uint16_t& v) { v = s.u16(); }
    void i32(int32_t& v) { v = s.i32(); }
    void u32(uint32_t& v) { v = uint32_t(s.i32()); }
    void f32(float& v) { v = s.f32(); }
    void vec(vec3d& v) { v = s.vec(); }
    void raw(void* p, size_t n) {
        // A short read leaves zeros rather than stale or uninitialised bytes. `core_record` relies
        // on this: it copies its local buffer into the object without first asking whether the
        // read worked.
        if (!s.bytes(p, n)) std::memset(p, 0, n);
    }
    void ref(handle32& h) { s.object_ref(h); }
    void region_ref(handle32& h) { s.region_ref(h); }
    void anomaly_ref(handle32& h, const region* r) { s.anomaly_ref(h, r); }
};

// Needs an `io` in scope and its type named `IO`. The `kind` must match the field's exact type,
// since the io methods take a non-const reference to the copy. When reading, the field expression
// is evaluated twice, so it must have no side effects.
#define V(kind, field)                          \
    do {                                        \
        auto v_ = (field);                      \
        io.kind(v_);                            \
        if constexpr (IO::reading) (field) = v_; \
    } while (0)

// Only whole records count: a 10 byte block seen as 4 byte records gives a count of 2. An empty
// block gives null and 0.
template <typename T>
T* block_of(handle32 h, size_t& count) {
    auto bytes = block_bytes(h);
    count = bytes.size() / sizeof(T);
    return count ? reinterpret_cast<T*>(bytes.data()) : nullptr;
}

// A count taken from the file: not negative, and each entry at least
// `entry_bytes` of the bytes left.
bool count_fits(save_in& in, int64_t count, size_t entry_bytes) {
    // Divides the bytes left instead of multiplying the count, so a huge count cannot overflow.
    // With 100 bytes left and entries of 28, up to 3 pass. The sign is tested first, as a negative
    // count would turn into a huge unsigned one. This check runs before allocations sized by the
    // file.
    return count >= 0 && uint64_t(count) <= in.r.remaining() / std::max<size_t>(entry_bytes, 1);
}

// A fresh owned block of `count` records, the old one freed.
template <typename T>
T* realloc_block(handle32& h, size_t count, int line) {
    // The old block goes first, so no pointer into it may be used after the call. A count of 0
    // makes no new block and returns null.
    block_free(h);
    if (count == 0) return nullptr;
    h = block_alloc(count * sizeof(T), save_objects_stem, line);
    size_t n = 0;
    return block_of<T>(h, n);
}

// --- strings in owned blocks ------------------------------------------------------

void text_out(save_out& out, handle32 block) {
    auto bytes = block_bytes(block);
    // The copy adds a terminator that the block itself may lack, and `c_str()` then cuts the text
    // at its first zero byte, so padding behind the text is not handed on.
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    out.string(text.c_str());
}

// A length of 0 leaves a field without text null and empties one with text;
// a longer text than the block holds gets a new block.
void text_in(save_in& in, handle32& block) {
    const std::string text = in.string();
    // After a fault the field keeps the text it had.
    if (!in.ok()) return;
    auto bytes = block_bytes(block);
    if (text.empty()) {
        if (!bytes.empty()) bytes[0] = 0;
        return;
    }
    // The extra byte is for the terminator: "abc" needs 4 bytes, so a block of 3 is replaced and
    // one of 4 is reused.
    if (bytes.size() < text.size() + 1) {
        block_free(block);
        block = block_alloc(text.size() + 1, save_objects_stem, __LINE__);
        bytes = block_bytes(block);
    }
    // Clearing the whole block both ends the new text and removes the tail of a longer old one.
    std::memset(bytes.data(), 0, bytes.size());
    std::memcpy(bytes.data(), text.data(), text.size());
}

// The class's counts of bays, tubes and turrets (negative: not counted yet,
// none). The definition is packed: its fields are read by name.
enum class hardpoint { bays, tubes, turrets };
// These counts are not stored in the file. Both directions ask the class definition, so it must
// give the same counts at load as at save, or the fields after the table are read from the wrong
// offset.
int class_count(const dynamic& d, hardpoint kind) {
    const objdef* def = d.definition();
    if (!def) return 0;
    const int n = kind == hardpoint::bays ? def->bay_count : kind == hardpoint::tubes ? def->tube_count : def->turret_count;
    return std::max(n, 0);
}

// --- the rows --------------------------------------------------------------------------

// An owned array of `count` records, each by `each(io, record)`: the reader
// makes a fresh block of that many; the writer takes what the block holds
// and a blank record past its end. (A blank record of the reader is never
// reached; its references would go nowhere.)
template <typename T, typename IO, typename F>
void block_rows(IO&, handle32& block, int count, int line, F each) {
    // When reading, `count` must have been checked before this call: a negative one, cast to
    // size_t, would ask for an enormous block. When writing, a negative count simply writes
    // nothing.
    size_t n = 0;
    T* items = nullptr;
    if constexpr (IO::reading) items = realloc_block<T>(block, size_t(count), line);
    else items = block_of<T>(block, n);
    if (IO::reading) n = size_t(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        // The count is already in the file, so exactly that many records must follow it. A count
        // of 5 over a block of 3 writes the 3 and then two blanks.
        static T none;
        each(items && size_t(i) < n ? items[i] : none);
    }
}

template <typename IO>
void handle_list(IO& io, handle32& block, int count, int line) {
    block_rows<handle32>(io, block, count, line, [&](handle32& h) { io.ref(h); });
}

// An entry takes 24 + 4 + 1 = 29 bytes, the size used by the count checks of the path and avoid
// points.
template <typename IO>
void path_list(IO& io, handle32& block, int count, int line) {
    block_rows<path_point>(io, block, count, line, [&](path_point& p) {
        io.vec(p.position);
        V(i32, p.key);
        V(u8, p.kind);
    });
}

// Rows 1 to 34.
template <typename IO>
void rows_head(IO& io, dynamic& d, const region& r) {
    V(i32, d.reserved_339);
    V(i32, d.reserved_343);
    // The class entry is a place in memory, which means nothing in another run, so its index in
    // `class_table` is stored. A handle that is null or lies outside the table is written as -1,
    // and on reading -1 leaves the entry that the object already has.
    int32_t entry_index = -1;
    if constexpr (!IO::reading) {
        const class_entry* entry = class_tree_from_handle(d.class_entry);
        if (entry && !class_table.empty() && entry >= class_table.data() && entry < class_table.data() + class_table.size())
            entry_index = int32_t(entry - class_table.data());
    }
    io.i32(entry_index);
    if constexpr (IO::reading) {
        if (entry_index < -1 || entry_index >= int64_t(class_table.size()))
            io.fail("Save file Corrupt, invalid class entry");
        else if (entry_index >= 0)
            d.class_entry = class_tree_handle(&class_table[size_t(entry_index)]);
    }
    // Taken from the file as it stands; `read_object` compares it with the slot the object really
    // has once all rows are read.
    V(i16, d.owner_slot);
    V(i16, d.person_id);
    V(u8, d.order);
    V(u8, d.state);
    V(u8, d.maneuver);
    V(u8, d.jink_code);
    V(i32, d.break_timer_ms);
    V(i32, d.hit_timer_ms);
    V(i32, d.expiry);
    // Only the count is here; the cargo itself comes in `rows_tables`, which uses this value to
    // size its array.
    V(u8, d.cargo_kinds);
    io.ref(d.target);
    io.ref(d.leader);
    io.ref(d.goal);
    io.ref(d.escorted);
    V(u8, d.tracked_count);
    // Tested before `handle_list` allocates, so at most 127 handles are read.
    if constexpr (IO::reading)
        if (d.tracked_count >= 128) return void(io.fail("Save file Corrupt, invalid max_tracked count"));
    handle_list(io, d.tracked, d.tracked_count, __LINE__);
    io.ref(d.home);
    io.ref(d.orbit_centre);
    io.ref(d.route_gate);
    io.ref(d.tractor_candidate);
    io.ref(d.standing_on);
    io.ref(d.standing_on_2);
    io.vec(d.avoid_vector);
    V(i32, d.avoid_countdown_ms);
    V(i32, d.align_timer_ms);
    // A placeholder: written as 0, and whatever is read is dropped. Removing it would shift the
    // fields behind it.
    int32_t zero = 0;
    io.i32(zero);

    // Rows 16-17: the carried objects that name an object.
    int32_t attached = 0;
    if constexpr (!IO::reading) {
        // The count goes in front of the nodes, so the list is walked twice. Both walks leave out
        // nodes whose object no longer resolves; if the two tests differed, the count would not
        // match the nodes written.
        for (handle32 h = d.attached; !block_bytes(h).empty();) {
            attachment_node node;
            std::memcpy(&node, block_bytes(h).data(), sizeof node);
            if (head_resolve(node.object)) ++attached;
            h = node.next;
        }
        io.i32(attached);
        for (handle32 h = d.attached; !block_bytes(h).empty();) {
            auto* node = reinterpret_cast<attachment_node*>(block_bytes(h).data());
            // Moved on before the test below, or a skipped node would be looked at forever.
            h = node->next;
            if (!head_resolve(node->object)) continue;
            io.ref(node->object);
            io.vec(node->offset);
        }
    } else {
        io.i32(attached);
        if (!io.ok()) return;
        // A node takes 28 bytes: 4 for the reference and 24 for the offset.
        if (!count_fits(io.s, attached, 28)) return void(io.fail("Save file Corrupt, invalid attached node count"));
        block_free_chain(d.attached);
        // `link` is the handle to fill next, first the list head and then the `next` of the newest
        // node. Nodes are thus added at the end and keep the file's order, unlike the relations in
        // `rows_tables`.
        handle32* link = &d.attached;
        for (int32_t i = 0; i < attached && io.ok(); ++i) {
            *link = block_alloc(sizeof(attachment_node), save_objects_stem, __LINE__);
            auto* node = reinterpret_cast<attachment_node*>(block_bytes(*link).data());
            io.ref(node->object);
            io.vec(node->offset);
            link = &node->next;
        }
    }
    io.ref(d.tow_target);
    io.ref(d.towed_by);
    io.ref(d.tow_destination);
    V(i32, d.order_value);
    V(i16, d.reserved_491);
    V(i16, d.reserved_493);
    V(i32, d.think_countdown);
    V(i32, d.think_period);
    V(i32, d.rebuild_countdown);
    V(i32, d.damage_texture);
    V(f32, d.goal_distance);
    V(f32, d.cruise_altitude);
    V(f32, d.terrain_clearance);
    V(f32, d.pitch_rate);
    V(f32, d.roll_rate);
    V(f32, d.yaw_rate);
    // The writer stores -1 instead of the current contact index, so the contact is not carried
    // through a save.
    int32_t contact = -1;
    io.i32(contact);
    if constexpr (IO::reading) d.contact_index = contact;
    io.vec(d.orbit_point);
    io.vec(d.push);
    V(i32, d.orbit_radius);
    io.vec(d.velocity);
    for (int k = 0; k < 3; ++k) V(i32, d.spin_angle[k]);
    V(i16, d.orbit_tilt[0]);
    V(i16, d.orbit_tilt[1]);
    if constexpr (IO::reading) d.grace_object = {};
    io.vec(d.tumble_axis);
    V(i32, d.tumble_rate);
    // The class index once more, read only to step over it. The definitions are set from
    // `d.class_index`, which `core_record` has read and `read_object` has compared with the
    // record's header by this point.
    uint16_t class_again = uint16_t(d.class_index);
    io.u16(class_again);
    if constexpr (IO::reading) d.objdef = d.core_def = objdef_handle(d.class_index);
    V(f32, d.speed);
    V(f32, d.cruise_speed);
    V(i32, d.lifetime);
    V(i32, d.grace_ms);
    V(i32, d.jump_countdown_ms);
    V(i32, d.refire_ms);
    V(i32, d.shield);
    V(i32, d.shield_max);
    V(i32, d.armour);
    V(i32, d.armour_max);
    // The maxima were read just above. The lower bound comes last so that it wins over a negative
    // maximum: shield 10 with maximum -5 becomes -5 and then 0.
    if constexpr (IO::reading) {
        if (d.shield > d.shield_max) d.shield = d.shield_max;
        if (d.shield < 0) d.shield = 0;
        if (d.armour > d.armour_max) d.armour = d.armour_max;
        if (d.armour < 0) d.armour = 0;
    }
    (void)r;
}

// Rows 35 to 44: bays, tubes, missiles, turrets, cargo, relations.
template <typename IO>
void rows_tables(IO& io, dynamic& d) {
    size_t n = 0;
    // The slots are read into the block the object already has; none is made here. A slot past its
    // end is written as -1, and on reading its value is dropped while the stream still moves on.
    const int bay_slot_count = class_count(d, hardpoint::bays);
    int16_t* slots = block_of<int16_t>(d.bay_slots, n);
    for (int i = 0; i < bay_slot_count; ++i) {
        int16_t v = slots && size_t(i) < n ? slots[i] : int16_t(-1);
        io.i16(v);
        if (IO::reading && slots && size_t(i) < n) slots[i] = v;
    }

    size_t capacity = 0;
    bay_entry* bays = block_of<bay_entry>(d.bay_craft, capacity);
    // The smaller of what the block holds and what the object claims: room for 6 with
    // `bay_capacity` 4 gives 4, and a negative capacity gives 0.
    int16_t bay_count = int16_t(std::min<size_t>(capacity, size_t(std::max(int(d.bay_capacity), 0))));
    if constexpr (IO::reading) {
        // Any run of -1 in front of the count is stepped over, so -1, -1, 4 gives 4. The writer's
        // count is not negative, so a -1 here cannot be a count. The test of `ok()` ends the loop
        // at a fault.
        do bay_count = io.s.i16();
        while (bay_count == -1 && io.ok());
        if (!io.ok()) return;
        // The entries are read in place into the existing block, so its capacity is the upper
        // limit.
        if (bay_count < 0 || size_t(bay_count) > capacity) return void(io.fail("Save file Corrupt, invalid bay count"));
        d.bay_capacity = bay_count;
    } else {
        io.i16(bay_count);
    }
    for (int i = 0; i < bay_count && io.ok(); ++i) {
        V(i16, bays[i].state);
        io.ref(bays[i].craft);
        V(u8, bays[i].byte_12);
        V(i32, bays[i].ready_time);
    }

    const int tube_count = class_count(d, hardpoint::tubes);
    tube_entry* tubes = block_of<tube_entry>(d.tubes, n);
    for (int i = 0; i < tube_count; ++i) {
        // Tubes past the end of the block share this record, so the same number of bytes is
        // written or consumed whatever the block's size.
        static tube_entry none;
        tube_entry& t = tubes && size_t(i) < n ? tubes[i] : none;
        V(i32, t.flight_ms);
        V(i32, t.reload_ms);
        // `value_8` is reached through its offset and handled as a `handle32`, because `io.ref`
        // needs a reference of that type.
        io.ref(*reinterpret_cast<handle32*>(reinterpret_cast<uint8_t*>(&t) + offsetof(tube_entry, value_8)));
    }

    V(i16, d.missile_kinds);
    V(i16, d.missile_total);
    // A stock entry takes 4 bytes, two 16-bit numbers.
    if constexpr (IO::reading)
        if (d.missile_kinds < 0 || !count_fits(io.s, d.missile_kinds, 4))
            return void(io.fail("Save file Corrupt, invalid n_missiles count"));
    block_rows<missile_stock_entry>(io, d.missile_stock, d.missile_kinds, __LINE__, [&](missile_stock_entry& e) {
        V(i16, e.count);
        V(i16, e.missile_class);
    });

    const int turret_count = class_count(d, hardpoint::turrets);
    turret_entry* turrets = block_of<turret_entry>(d.turrets, n);
    for (int i = 0; i < turret_count; ++i) {
        static turret_entry none;
        turret_entry& t = turrets && size_t(i) < n ? turrets[i] : none;
        // The first 61 bytes go out as they lie in memory, which makes the layout of that part of
        // `turret_entry` part of the file format.
        io.raw(&t, 61);
        V(i32, t.reload_ms);
        io.ref(t.target);
        // These three timers start from 0 after a load, whatever they stood at when the game was
        // saved.
        if constexpr (IO::reading) {
            t.countdown_61 = 0;
            t.aiming_ms = 0;
            t.countdown_79 = 0;
        }
    }

    // Each kind is a pair of 16-bit numbers, hence 4 bytes here and twice the count below: 3 kinds
    // are 6 numbers in 12 bytes.
    if constexpr (IO::reading)
        if (!count_fits(io.s, d.cargo_kinds, 4)) return void(io.fail("Save file Corrupt, invalid cargo count"));
    block_rows<int16_t>(io, d.cargo, d.cargo_kinds * 2, __LINE__, [&](int16_t& v) { io.i16(v); });

    // Rows 43-44: the relations, pushed on the front when read (the list
    // comes back reversed).
    uint16_t relations = 0;
    // Counted first, because the number stands in front of the entries in the file.
    if constexpr (!IO::reading) {
        for (handle32 h = d.relations; const relation_node* node = relation_from_handle(h); h = node->next)
            ++relations;
        io.u16(relations);
        for (handle32 h = d.relations; relation_node* node = relation_from_handle(h); h = node->next) {
            io.ref(node->object);
            V(u8, node->hostile);
            V(i32, node->grudge_points);
            V(i32, node->hits_since_think);
        }
    } else {
        io.u16(relations);
        // 13 bytes a relation: the reference 4, the hostile byte 1 and two ints of 4.
        if (!count_fits(io.s, relations, 13)) return void(io.fail("Save file Corrupt, invalid relation count"));
        d.free_relations();
        for (int i = 0; i < relations && io.ok(); ++i) {
            handle32 h = block_alloc(sizeof(relation_node), save_objects_stem, __LINE__);
            auto* node = reinterpret_cast<relation_node*>(block_bytes(h).data());
            // The node joins the list before its fields are read, so a fault halfway still leaves
            // it reachable from the object. Relations written as A, B come back as B, A.
            node->next = d.relations;
            d.relations = h;
            io.ref(node->object);
            V(u8, node->hostile);
            V(i32, node->grudge_points);
            V(i32, node->hits_since_think);
        }
    }
}

// Rows 45 to 77.
template <typename IO>
void rows_state(IO& io, dynamic& d, const region& r) {
    V(i16, d.object_core::damage);
    V(i8, d.skill);
    // The order of this array is the order of the texts in the file.
    handle32* texts[5] = {&d.text_1, &d.custom_name, &d.text_3, &d.text_4, &d.text_5};
    for (handle32* t : texts) {
        if constexpr (IO::reading) text_in(io.s, *t);
        else text_out(io.s, *t);
    }
    // Rows 48-49: the script and its three positions (offsets, -1 none).
    auto script = block_bytes(d.script);
    // The block holds one byte more than the script, which is not counted: a block of 11 bytes
    // gives at most 10. A `script_length` larger than the block is cut to fit, and a negative one
    // counts as 0.
    int16_t length = int16_t(std::min<size_t>(script.empty() ? 0 : script.size() - 1,
                                                size_t(std::max(int(d.script_length), 0))));
    io.i16(length);
    if constexpr (IO::reading) {
        if (length < 0 || !count_fits(io.s, length, 1)) return void(io.fail("Save file Corrupt, invalid script length"));
        block_free(d.script);
        ++object_lists_epoch;
        d.script_length = length;
        // In memory a position is its offset plus 1, with 0 for none. The three are cleared here
        // because a script of length 0 has no positions in the file.
        d.nav_cursor = d.script_position_2 = d.handler_start = 0;
        if (length > 0) {
            d.script = block_alloc(size_t(length) + 1, "Scripts", __LINE__);
            auto bytes = block_bytes(d.script);
            io.raw(bytes.data(), size_t(length));
            // The extra byte behind the script is set here and is not in the file; the writer's
            // `size() - 1` leaves it out.
            bytes[size_t(length)] = 0xDD;
            uint32_t positions[3];
            // Offsets from -1 up to the length itself are taken: for a length of 10, -1 becomes 0,
            // 0 becomes 1 and 10 becomes 11. The object's fields are set only after all three have
            // passed.
            for (uint32_t& p : positions) {
                const int32_t offset = io.s.i32();
                if (offset < -1 || offset > length) return void(io.fail("Save file Corrupt, invalid script position"));
                p = uint32_t(offset + 1);
            }
            d.nav_cursor = positions[0];
            d.script_position_2 = positions[1];
            d.handler_start = positions[2];
        }
    } else if (length > 0) {
        io.raw(script.data(), size_t(length));
        // The reverse of the reader's shift, in the same order. With a length of 10, position 11
        // is written as 10, while 0 and anything above 11 are written as -1.
        for (uint32_t p : {uint32_t(d.nav_cursor), uint32_t(d.script_position_2), uint32_t(d.handler_start)}) {
            int32_t offset = p == 0 || p > uint32_t(length) + 1 ? -1 : int32_t(p) - 1;
            io.i32(offset);
        }
    }
    V(i16, d.script_id_main);
    V(i16, d.script_id_alt);
    V(i16, d.flight_group);
    V(i16, d.condition);
    V(i16, d.systems_condition);
    V(i16, d.attack_announced);
    io.vec(d.formation_offset);
    io.vec(d.reference_direction);
    V(i32, d.reserved_1367);
    if constexpr (IO::reading) d.arrival_fx_timer = 0;
    // Anomaly numbers start again at 1 in each region, so the reader needs the object's region to
    // look one up. That region's anomalies must already be read.
    io.anomaly_ref(d.transit, &r);
    io.vec(d.break_point);
    io.vec(d.landing_point);
    V(i16, d.landing_pad);
    io.region_ref(d.nav_region);
    io.region_ref(d.home_region);
    V(i32, d.identification);
    V(i32, d.cloak_state);
    V(i32, d.cloak_flicker_ms);
    V(i32, d.cloak_detect_ms);
    V(i32, d.liftoff_ms);
    V(i32, d.sink_ms);
    V(i32, d.seabed_ms);
    V(i32, d.countdown_1473);
    V(i32, d.stranded_timer);
    V(i8, d.blink_phase);
    V(u8, d.landed);
    V(i16, d.route_position);
    V(u8, d.route_state);

    // Rows 60-67: patrol regions, objects, path and avoid points.
    V(i16, d.patrol_region_count);
    V(i16, d.patrol_region_cursor);
    // The check stands between the count and the allocation, here and for the three lists below;
    // the size given is that of one entry in the file, here a 16-bit region number.
    if constexpr (IO::reading)
        if (!count_fits(io.s, d.patrol_region_count, 2)) return void(io.fail("Save file Corrupt, invalid PZ count"));
    block_rows<int16_t>(io, d.patrol_regions, d.patrol_region_count, __LINE__, [&](int16_t& v) { io.i16(v); });
    V(i16, d.patrol_object_count);
    V(i16, d.patrol_object_cursor);
    if constexpr (IO::reading)
        if (!count_fits(io.s, d.patrol_object_count, 4)) return void(io.fail("Save file Corrupt, invalid PR count"));
    handle_list(io, d.patrol_objects, d.patrol_object_count, __LINE__);
    V(i16, d.path_point_count);
    V(i16, d.path_point_cursor);
    if constexpr (IO::reading)
        if (!count_fits(io.s, d.path_point_count, 29)) return void(io.fail("Save file Corrupt, invalid PP count"));
    path_list(io, d.path_points, d.path_point_count, __LINE__);
    V(i16, d.avoid_point_count);
    V(i16, d.avoid_point_cursor);
    if constexpr (IO::reading)
        if (!count_fits(io.s, d.avoid_point_count, 29)) return void(io.fail("Save file Corrupt, invalid PA count"));
    path_list(io, d.avoid_points, d.avoid_point_count, __LINE__);
    V(i32, d.patrol_wait_ms);
    V(u8, d.surrendered);
    V(u8, d.hold_position);
    V(u8, d.weapons_switch);
    V(u8, d.bays_switch);
    V(u8, d.cloak_switch);
    V(u8, d.invulnerable);
    V(u8, d.relation_filter);
    V(u8, d.takes_orders);
    V(u8, d.health_engines);
    V(u8, d.health_weapons);
    V(u8, d.health_structure);
    V(u8, d.health_systems);
    V(u8, d.cloak_tactics);
    V(u8, d.class_byte_1543);
    V(f32, d.ground_lift);
    V(i16, d.goal_region);
    io.ref(d.dock_station);
    V(i32, d.dock_stay_ms);
    io.vec(d.collision_start);
    io.vec(d.tick_start);
    V(f32, d.walk_speed);
    V(i32, d.reach_signal);
}

// Rows 78 to 84 with the person and item-manager parts.
template <typename IO>
void rows_tail(IO& io, dynamic& d) {
    // Cleared first, so that a kind with no record bytes leaves the object without a kept record.
    if constexpr (IO::reading) {
        d.kept_record = {};
        d.kept_asset_class = {};
    }
    V(i32, d.kept_record_kind);
    // The length is not in the file but follows from the kind, which is why the kind is read
    // first.
    const size_t kept = size_t(fleet_kept_record_bytes(d.kept_record_kind));
    if (kept) {
        if constexpr (IO::reading) {
            d.kept_record = block_alloc(kept, save_objects_stem, __LINE__);
            io.raw(block_bytes(d.kept_record).data(), kept);
        } else {
            // Starts as zeros, so a block that is too short is padded: 40 bytes held for a kind of
            // 64 are followed by 24 zeros.
            std::vector<uint8_t> bytes(kept);
            auto block = block_bytes(d.kept_record);
            std::memcpy(bytes.data(), block.data(), std::min(kept, block.size()));
            io.raw(bytes.data(), kept);
        }
    }
    // Packs flags from three places: bit 0 is event bit 3, bit 1 tells whether there are items,
    // bit 2 is event bit 2, and bits 3 and 4 are ground bits 0 and 1. With event bits 8, items and
    // ground bits 1 this gives 1 + 2 + 8 = 11. When reading, the value is replaced by the file's.
    uint8_t bits = uint8_t(((d.event_bits >> 3) & 1) | (d.items ? 2 : 0) | (((d.event_bits >> 2) & 1) << 2) |
                           ((d.ground_bits & 1) << 3) | (((d.ground_bits >> 1) & 1) << 4));
    io.u8(bits);
    if constexpr (IO::reading) {
        // Event bits 0 and 1 stay as they are, 2 and 3 come from the file and the higher ones are
        // cleared. The items flag is not stored in a field; further down it decides whether an
        // item manager follows.
        d.event_bits = uint8_t((d.event_bits & 0x03) | ((bits & 1) << 3) | (((bits >> 2) & 1) << 2));
        d.ground_bits = uint8_t((d.ground_bits & ~3u) | ((bits >> 3) & 1) | (((bits >> 4) & 1) << 1));
    }
    const objdef* def = d.definition();
    if (def && def->is_person()) {
        if constexpr (IO::reading) {
            d.person_value_2305 = 0;
            d.countdown_byte = 0;
            d.foot_posture_value = -1;
        }
        V(u8, d.weapon_slot_in_hand);
        V(u8, d.weapon_slot_value);
        if constexpr (IO::reading) {
            // The inventory is set up before the saved counts are loaded into the object.
            // `item_counts_load` works on the raw reader and gives its reason in `why`, so its
            // failure has to be passed to `io.fail` for the later steps to see it.
            fp_init_inventory(d, 0, 0, 0);
            std::string why;
            if (!item_counts_load(d, io.s.r, why)) return void(io.fail(("Save file Corrupt, " + why).c_str()));
        } else {
            item_counts_save(d, io.s.w);
        }
        V(u8, d.foot_value_1586);
        V(u8, d.foot_value_1587);
        V(i32, d.stamina);
        V(u8, d.foot_value_1588);
        V(u8, d.medkit_uses);
        V(u8, d.armour_kit_uses);
        V(i32, d.medical_value);
        V(i32, d.choke_ms);
        V(i32, d.air);
        V(i32, d.station_service_ms);
        V(i32, d.station_wait);
        V(i32, d.station_use);
        V(i32, d.attached_item);
        V(i16, d.leader_person);
        // Filler bytes: zeros when written, dropped when read. They hold the place of 30 bytes in
        // the person part.
        uint8_t zeros[30] = {};
        io.raw(zeros, sizeof zeros);
    } else if (bits & 2) {
        // The item manager of an object that is not a person: its model
        // stem, the person kind, a spare int, the 462 counts it uses, then
        // the manager's block.
        if constexpr (IO::reading) {
            const std::string stem = io.s.string();
            const int32_t kind = io.s.i32();
            io.s.i32();
            // Two bytes for each count, 924 in all, handed to the loader unconverted.
            const auto counts = io.s.r.take(zrItemMgr::inventory_size * 2);
            if (!io.ok() || counts.empty()) return void(io.fail("Save file Corrupt, item manager cut short"));
            std::string why;
            if (!item_manager_part_load(d, stem, kind, counts, io.s.r, why))
                return void(io.fail(("Save file Corrupt, " + why).c_str()));
        } else {
            // Without a manager the same layout is still written, with an empty stem and zero
            // counts, since the flag has already told the reader to expect it.
            const zrItemMgr* m = item_manager_of(d);
            io.s.string(m ? item_manager_model_stem(*m).c_str() : "");
            io.s.i32(m ? m->person_kind : 0);
            io.s.i32(0);
            std::vector<uint8_t> counts(zrItemMgr::inventory_size * 2);
            for (int i = 0; m && m->inventory && i < zrItemMgr::inventory_size; ++i) {
                // Low byte first, whatever the machine's own order: 300 is stored as 2C 01.
                counts[size_t(i) * 2] = uint8_t(uint16_t(m->inventory[i]) & 0xFF);
                counts[size_t(i) * 2 + 1] = uint8_t(uint16_t(m->inventory[i]) >> 8);
            }
            io.s.bytes(counts.data(), counts.size());
            item_counts_save(d, io.s.w);
        }
    }
    V(i32, d.dustoff_ms);
    V(i32, d.tow_time_ms);
    uint8_t zeros[24] = {};
    io.raw(zeros, sizeof zeros);
}

// The core record of an object.
template <typename IO>
void core_record(IO& io, dynamic& d) {
    // A group is stored by name, because its handle belongs to the running program only. The
    // reader finds or loads it by that name; with no name or no such group the object gets an
    // empty handle.
    if constexpr (IO::reading) {
        const std::string name = io.s.string();
        object_group* g = name.empty() || !io.ok() ? nullptr : group_find_or_load(name.c_str());
        d.group = g ? g->handle : handle32{};
        d.keyed_record = {};
    } else {
        const object_group* g = group_from_handle(d.group);
        io.s.string(g ? g->name.c_str() : "");
    }
    V(i16, d.class_index);
    V(u8, d.life);
    V(u8, d.hit_points);
    // Copied as they lie in memory, so the 61 bytes from `transform` onward belong to the file
    // format.
    io.raw(&d.transform, 61);
    uint8_t place[28];
    // The writer takes bytes 8 to 35 of the object in one piece, and the reader stores them as 24
    // bytes of position and 4 of radius. The two agree only while `position` lies at offset 8 and
    // `radius` at 32.
    if constexpr (!IO::reading) std::memcpy(place, reinterpret_cast<const uint8_t*>(&d) + 8, 28);
    io.raw(place, 28);
    if constexpr (IO::reading) {
        std::memcpy(&d.position, place, 24);
        std::memcpy(&d.radius, place + 24, 4);
    }
    V(u8, d.race);
    V(u8, d.caste);
    V(u8, d.derelict);
    V(i32, d.reserved_183);
    V(i32, d.reserved_187);
}

// A failing group of rows leaves only its own function, so the state is asked after each group but
// the last. Reading on would interpret the following bytes with counts that were refused.
template <typename IO>
void dynamic_record(IO& io, dynamic& d, const region& r) {
    rows_head(io, d, r);
    if (!io.ok()) return;
    rows_tables(io, d);
    if (!io.ok()) return;
    rows_state(io, d, r);
    if (!io.ok()) return;
    rows_tail(io, d);
}

// The craft extras after a craft record's dynamic record.
template <typename IO>
void craft_extras(IO& io, craft_record& c) {
    io.region_ref(c.region);
    // The location is stored as two indexes, the region and the place in its list; -1 in both
    // means none.
    int16_t location = -1, location_region = -1;
    if constexpr (!IO::reading) {
        const region* own = region_from_handle(c.region);
        // A region with a parent uses the parent's locations, so the region index written can
        // differ from the craft's own region.
        const region* r = own ? region_from_handle(own->parent) : nullptr;
        if (!r) r = own;
        if (r && c.planet_location) {
            auto locations = region_locations(*r);
            for (size_t i = 0; i < locations.size(); ++i)
                if (location_from_handle(c.planet_location) == &locations[i]) {
                    location = int16_t(i);
                    location_region = r->index;
                }
        }
    }
    io.i16(location);
    io.i16(location_region);
    if constexpr (IO::reading) {
        c.planet_location = {};
        if (location >= 0 && location_region >= 0) {
            // Checked against the region table as it stands now, so the locations of the region
            // named must be in place before this craft is read.
            if (location_region >= region_count || location >= regions[location_region].location_count)
                return void(io.fail("Save file Corrupt, invalid planet location"));
            c.planet_location = location_handle(regions[location_region], location);
        }
    }
    io.ref(c.craft_target);
    io.ref(c.held_object);
    // The drones and probes are in the file for carriers only. `kind_carrier` decides how many
    // bytes follow, so it must be set before the extras are read.
    if (c.kind_carrier) {
        for (handle32& h : c.drones) io.ref(h);
        for (probe_slot& p : c.probes) io.ref(p.object);
    } else if constexpr (IO::reading) {
        for (handle32& h : c.drones) h = {};
    }
    for (target_slot& t : c.targets()) {
        V(i16, t.screen_x);
        V(i16, t.screen_y);
        V(u8, t.state);
        V(i32, t.seeker_a);
        V(i32, t.seeker_b);
        V(u8, t.store_slot);
        io.ref(t.target);
    }
}

#undef V

// What the reader sets after an object's records.
void after_read(dynamic& d, const region& r) {
    // An anomaly saved in step 2 goes on in step 3, and one in step 5 in step 6. Neither result is
    // a case of its own here, so a second object in the same anomaly does not move it again. This
    // uses `transit` as the rows have just restored it.
    if (auto bytes = block_bytes(d.transit); bytes.size() >= sizeof(hyperspace_anomaly)) {
        auto* a = reinterpret_cast<hyperspace_anomaly*>(bytes.data());
        if (a->step == 2) a->step = 3;
        else if (a->step == 5) a->step = 6;
    }
    cloak_after_load(d);
    // Picks the texture anew for a vanished object that had one and is still waiting to be
    // rebuilt.
    if (d.damage_texture >= 0 && d.life == life_vanished && d.rebuild_countdown != 0) d.pick_damage_texture();
    // From here on, state that the rows do not carry gets its starting value.
    d.foot_view_mode = 0;
    d.vision_mode = 1;
    d.item_selection_2 = 0;
    d.item_selection = -1;
    d.fuse_time = d.footstep_timer = d.foot_countdown_1620 = d.foot_countdown_1624 = 0;
    d.gesture_step = d.gesture_timer = 0;
    d.foot_flag_1656 = 0;
    d.foot_value_1572 = 0;
    d.foot_movement_1576 = 0;
    d.exertion = 0;
    d.thrown_value_1661 = d.thrown_value_1665 = 0;
    d.last_marker = {};
    // The counterpart of `count_cargo_types` in `write_object`: it runs after the rows because it
    // needs the cargo pairs they have read.
    if (is_npc_person(d)) init_cargo(d);
    (void)r;
}

// Row 84: the end marker, found again past stray bytes.
bool end_marker(save_in& in, const dynamic& d, const region& r) {
    if (in.u8() == '$' && in.ok()) return true;
    if (!in.ok()) return false;
    log_printf("%s in %s: Missing End Marker, attempting recovery\n", full_name(&d), r.name());
    // Drops bytes up to and including the first '$', and reading goes on right behind it. Only an
    // image with no further '$' is a fault.
    while (in.r.remaining() > 0)
        if (in.u8() == '$') return true;
    return in.fail("Save file Corrupt, invalid Dynamic end marker");
}

void write_object(save_out& out, dynamic& d, const region& r) {
    // An AI person keeps its items in its count table: the pairs the file
    // carries are made from it first, and the table again from them on load.
    if (is_npc_person(d)) count_cargo_types(d);
    row_out io{out};
    // Non-null for an object that is a craft record. Such an object is written with marker 'C',
    // its slot and its raw image, and with extras at the end; any other gets 'D' and none of
    // these.
    craft_record* c = craft_record_of(&d);
    if (c) {
        out.u8('C');
        out.label("\n==== CRAFT ====");
        out.i16(d.owner_slot);
        std::vector<uint8_t> image(craft_image_size(object_record_layout));
        craft_write_image(*c, object_record_layout, image);
        out.bytes(image.data(), image.size());
    } else {
        out.u8('D');
        out.label("\n==== DYN ====");
    }
    out.u16(uint16_t(d.class_index));
    core_record(io, d);
    dynamic_record(io, d, r);
    out.u8('$');
    // Written behind the end marker, so the reader may ask for the extras only after `end_marker`
    // has succeeded.
    if (c) craft_extras(io, *c);
}

// Reads an object record after its marker; `previous` is the object read
// before it in this region (the new one is linked after it).
dynamic* read_object(save_in& in, uint8_t marker, region& r, dynamic* previous) {
    in.label();
    craft_record* c = nullptr;
    std::vector<uint8_t> image;
    if (marker == 'C') {
        const int16_t slot = in.i16();
        if (!in.ok()) return nullptr;
        // The slot must lie in the table, have a record and not have been read before in this
        // image.
        if (slot < 0 || slot >= craft_record_count || !craft_record_at(slot) || craft_slots_read[size_t(slot)]) {
            in.fail("Save file Corrupt, invalid craft slot");
            return nullptr;
        }
        craft_slots_read[size_t(slot)] = true;
        c = craft_record_at(slot);
        // The bytes are taken before the record is released, so an image that ends too early
        // leaves the old craft as it was.
        auto bytes = in.r.take(craft_image_size(object_record_layout));
        if (bytes.empty()) return nullptr;
        c->release(false);
        craft_read_image(bytes, object_record_layout, *c);
    }
    const uint16_t class_index = in.u16();
    if (!in.ok()) return nullptr;
    // Tested before `init`, which is given this class to set the object up.
    if (class_index >= objdef_count || !class_lookup_by_type(class_index)) {
        in.fail("Save file Corrupt, invalid class index");
        return nullptr;
    }
    dynamic* d = c ? static_cast<dynamic*>(c) : new dynamic;
    d->init(&r, class_index, nullptr, false, true);
    d->flags |= object_placed | object_is_dynamic;
    // Linked into the region before its fields are read, so that after a fault the half-read
    // object still belongs to the region and is freed with it.
    r.add_dynamic(d, previous);
    // The distance from the start of the table is the slot; a heap object gets -1.
    const int16_t own_slot = c ? int16_t(c - craft_records) : int16_t(-1);
    d->owner_slot = own_slot;
    row_in io{in};
    core_record(io, *d);
    // The header and the core record both carry the class; the object was set up for the first, so
    // a different second one is refused.
    if (in.ok() && d->class_index != int16_t(class_index)) in.fail("Save file Corrupt, invalid class index");
    if (in.ok()) dynamic_record(io, *d, r);
    // A heap object with a craft slot, or a craft record without its own,
    // would be kept (or freed) wrongly by the region: whatever the file
    // said, the record keeps what it is.
    const bool craft_slot = d->owner_slot >= 0 && d->owner_slot < craft_record_count;
    // Runs after a fault as well, since the rows may have stored a wrong slot before a later field
    // failed. A heap object that claims slot 7 gets -1 back, and the craft in slot 3 that claims 4
    // gets 3 back; both are faults.
    if (c ? d->owner_slot != own_slot : craft_slot) {
        d->owner_slot = own_slot;
        in.fail("Save file Corrupt, invalid owner slot");
    }
    if (!in.ok()) return nullptr;
    after_read(*d, r);
    if (!end_marker(in, *d, r)) return nullptr;
    if (c) {
        craft_extras(io, *c);
        if (!in.ok()) return nullptr;
        if (log_level > 2) log_printf("loaded ship %d,%s\n", int(c - craft_records), full_name(d));
    } else if (log_level > 2) {
        const object_group* g = group_from_handle(d->group);
        log_printf("loaded %s\n", g ? g->name.c_str() : "");
    }
    return d;
}

}  // namespace

// Call it once for an image and not between regions: craft slots are shared by the whole game, and
// a reset in between would let the same slot through twice.
void save_contents_begin() { craft_slots_read.reset(); }

void save_write_contents(save_out& out, region& r) {
    // Anomalies, numbered from 1 in list order.
    int16_t count = 0;
    // The numbers are given before any object is written, because the objects refer to their
    // anomaly in `transit`. The walk ends at a handle whose block is too small for an anomaly,
    // which includes an empty one.
    for (handle32 h = r.anomalies; block_bytes(h).size() >= sizeof(hyperspace_anomaly);) {
        auto* a = reinterpret_cast<hyperspace_anomaly*>(block_bytes(h).data());
        a->number = ++count;
        h = a->next;
    }
    out.i16(count);
    for (handle32 h = r.anomalies; block_bytes(h).size() >= sizeof(hyperspace_anomaly);) {
        const auto* a = reinterpret_cast<const hyperspace_anomaly*>(block_bytes(h).data());
        out.i16(a->number);
        out.i32(a->elapsed);
        out.i32(a->duration);
        out.i32(a->step);
        out.vec(a->entry_point);
        out.vec(a->exit_point);
        h = a->next;
    }
    // TI tags but those never saved.
    count = 0;
    // The same flag test as in the writing loop below, so that the count matches the tags that
    // follow.
    for (ti_tag* t = ti_tag_from_handle(r.ti_tags); t; t = ti_tag_from_handle(t->next))
        if (!(t->flags & ti_tag_unsaved)) ++count;
    out.i16(count);
    for (ti_tag* t = ti_tag_from_handle(r.ti_tags); t; t = ti_tag_from_handle(t->next)) {
        if (t->flags & ti_tag_unsaved) continue;
        // Only logged: the tag is written all the same, as it is already in the count.
        if (!head_resolve(t->object) && program_log)
            log_printf("TI TAG NULL instance pointer %d,%d,%02X\n", t->key_1, t->key_2, t->flags);
        out.vec(t->position);
        out.i32(t->key_1);
        out.i32(t->key_2);
        out.i32(t->keep_alive_ms);
        out.i32(t->flags);
        out.object_ref(t->object);
    }
    for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) write_object(out, *d, r);
    // Closes the object list. An object ends with the same byte, but the reader expects this one
    // where the next object's marker would stand.
    out.u8('$');
}

bool save_read_contents(save_in& in, region& r) {
    const int16_t anomalies = in.i16();
    if (!in.ok()) return false;
    // An anomaly takes 62 bytes: the number 2, three ints 12 and two points of 24.
    if (!count_fits(in, anomalies, 62)) return in.fail("Save file Corrupt, invalid anomaly count");
    // Blank anomalies are made first and filled from the head afterwards, so the list has the
    // file's order although each is pushed on the front. The filling loop walks the whole list, so
    // the region must have no anomalies on entry.
    for (int i = 0; i < anomalies; ++i) {
        handle32 h = block_alloc(sizeof(hyperspace_anomaly), save_objects_stem, __LINE__);
        reinterpret_cast<hyperspace_anomaly*>(block_bytes(h).data())->next = r.anomalies;
        r.anomalies = h;
    }
    for (handle32 h = r.anomalies; block_bytes(h).size() >= sizeof(hyperspace_anomaly);) {
        auto* a = reinterpret_cast<hyperspace_anomaly*>(block_bytes(h).data());
        a->number = in.i16();
        a->elapsed = in.i32();
        a->duration = in.i32();
        a->step = in.i32();
        a->entry_point = in.vec();
        a->exit_point = in.vec();
        h = a->next;
    }
    const int16_t tags = in.i16();
    if (!in.ok()) return false;
    // A tag takes 44 bytes: 24 for the position and five values of 4.
    if (!count_fits(in, tags, 44)) return in.fail("Save file Corrupt, invalid TIO count");
    // Made blank and then filled in list order, as with the anomalies, so the region must start
    // without tags too.
    for (int i = 0; i < tags; ++i) r.add_ti_tag(new ti_tag(0, 0, nullptr, 0));
    for (ti_tag* t = ti_tag_from_handle(r.ti_tags); t; t = ti_tag_from_handle(t->next)) {
        t->position = in.vec();
        t->key_1 = in.i32();
        t->key_2 = in.i32();
        t->keep_alive_ms = in.i32();
        t->flags = in.i32();
        in.object_ref(t->object);
    }
    dynamic* previous = nullptr;
    while (in.ok()) {
        const uint8_t marker = in.u8();
        if (!in.ok()) return false;
        if (marker == '$') return true;
        if (marker != 'C' && marker != 'D') return in.fail("Save file Corrupt, missing object marker");
        // On a fault the result is null, but the loop then ends through `in.ok()`, so nothing is
        // linked after it.
        previous = read_object(in, marker, r, previous);
    }
    return false;
}
