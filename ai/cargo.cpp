// Cargo and its owners (see cargo.h).
#include "ai/cargo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Moves item counts between objects, mostly by gathering them in one shared table indexed by item
// id and writing that table to the receiver. The owner decides where counts live: a drone record,
// the player's stores, a hold, a crew record, a count table or a list of pairs. Reading adds to
// the table, so a move clears it first and can then merge two loads. Loads into support craft and
// vehicles bypass the table and go unit by unit from pairs to hold.
int16_t cargo_scratch[cargo_item_types];

namespace {

constexpr const char* module_stem = "Dyn_ai";
// The object record counts its pairs in a byte.
constexpr int max_pairs = 255;

struct cargo_pair {
    int16_t item;
    int16_t count;
};
// The block's bytes are viewed directly as an array of pairs, so padding would misplace every
// entry after the first.
static_assert(sizeof(cargo_pair) == 4);

std::span<cargo_pair> pairs_of(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.cargo);
    // The smaller of the recorded count and what the block really holds: a count of 5 with a
    // 12-byte block gives 12 / 4 = 3 pairs.
    const size_t n = std::min<size_t>(d.cargo_kinds, bytes.size() / sizeof(cargo_pair));
    return {reinterpret_cast<cargo_pair*>(bytes.data()), n};
}
// The AI person's count table, or empty when it has none.
std::span<int16_t> table_of(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.inventory);
    // A block below 924 bytes (462 counts of two bytes) is treated as no table, so no caller
    // indexes past its end.
    if (bytes.size() < size_t(cargo_item_types) * sizeof(int16_t)) return {};
    return {reinterpret_cast<int16_t*>(bytes.data()), size_t(cargo_item_types)};
}

// Sums stay within an int16: a count never wraps to a negative one.
void add_count(int item, int count) {
    if (item < 0 || item >= cargo_item_types) return;
    // The sum is formed as an int and clamped before it is narrowed: 32,000 + 1,000 is stored as
    // 32,767.
    cargo_scratch[item] = int16_t(std::clamp(int(cargo_scratch[item]) + count, -32768, 32767));
}
// The count tables of the command state lie packed, at any address: they
// are read and written through their bytes.
struct packed_counts {
    uint8_t* bytes = nullptr;
    explicit operator bool() const { return bytes != nullptr; }
    int16_t get(int i) const {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        return v;
    }
    void set(int i, int16_t v) const { std::memcpy(bytes + 2 * i, &v, 2); }
};
packed_counts counts_at(void* table) { return {static_cast<uint8_t*>(table)}; }

void add_counts(packed_counts counts) {
    for (int i = 0; i < cargo_item_types; ++i) add_count(i, counts.get(i));
}
void copy_scratch_to(packed_counts counts) {
    for (int i = 0; i < cargo_item_types; ++i) counts.set(i, cargo_scratch[i]);
}

// The hold of the player's support craft (slots 17-32) or vehicle (33-48).
packed_counts hold_of(const dynamic& d) {
    // The empty result tests false; the callers then try another kind of owner or give up.
    if (!gamer) return {};
    if (d.owner_slot >= 17 && d.owner_slot <= 32) return counts_at(gamer->sc[d.owner_slot - 17].cargo);
    if (d.owner_slot >= 33 && d.owner_slot <= 48) return counts_at(gamer->oc[d.owner_slot - 33].cargo);
    return {};
}

int nonzero_entries(const int16_t* counts) {
    return int(std::count_if(counts, counts + cargo_item_types, [](int16_t c) { return c != 0; }));
}

// A fresh list of the non-zero counts, in item order.
void write_pairs(dynamic& d, const int16_t* counts, int line) {
    // The old list is freed and its count zeroed first, so an early return leaves no count that
    // refers to a freed block. The counts passed in must therefore not lie in that block.
    block_free(d.cargo);
    d.cargo_kinds = 0;
    // Beyond 255 kinds the highest item ids are left out, because the loop below goes up the ids
    // and stops at this number.
    const int kinds = std::min(nonzero_entries(counts), max_pairs);
    if (kinds == 0) return;
    d.cargo = block_alloc(size_t(kinds) * sizeof(cargo_pair), module_stem, line);
    std::span<uint8_t> bytes = block_bytes(d.cargo);
    if (bytes.size() < size_t(kinds) * sizeof(cargo_pair)) return;
    auto* out = reinterpret_cast<cargo_pair*>(bytes.data());
    int n = 0;
    for (int i = 0; i < cargo_item_types && n < kinds; ++i)
        if (counts[i] != 0) out[n++] = {int16_t(i), counts[i]};
    d.cargo_kinds = uint8_t(kinds);
}

void post(const dynamic& d, const char* key) {
    const bool support = d.owner_slot <= 32;
    // Slots 17-32 are announced as SC-1 to SC-16, slots 33-48 as OV-1 to OV-16.
    const int n = support ? d.owner_slot - 16 : d.owner_slot - 32;
    char text[256];
    std::snprintf(text, sizeof text, support ? "SC-%d: %s" : "OV-%d: %s", n, msgtree_lookup(key));
    if (world_import.radio_message_post) world_import.radio_message_post(0, text, nullptr, nullptr, 1000, 15, 0);
}

// Loads the hold unit by unit from the other's pairs within `free` space;
// false when the hold filled up part-way.
bool load_units(dynamic& other, packed_counts hold, int free) {
    bool moved = false;
    bool full = false;
    for (cargo_pair& p : pairs_of(other)) {
        if (p.item < 0 || p.item >= cargo_item_types) continue;
        const item_entry* row = item_row(p.item);
        // An item without a table row takes no space, so its whole count goes in unless the free
        // space is already negative.
        const int unit = row ? row->unit_size() : 0;
        // Each unit leaves the pair and enters the hold in the same pass, so stopping part-way
        // keeps the total. With 10 free and units of 4, two go in, 2 stay free and the third
        // remains in its pair.
        while (p.count > 0) {
            if (free - unit < 0) {
                full = true;
                break;
            }
            --p.count;
            free -= unit;
            hold.set(p.item, int16_t(hold.get(p.item) + 1));
            moved = true;
        }
        // The first unit that does not fit ends the whole load, even if a later, smaller item
        // would still fit.
        if (full) break;
    }
    if (moved) other.bump_contents_revision();
    return !full;
}

}  // namespace

void cargo_scratch_clear() { std::fill(std::begin(cargo_scratch), std::end(cargo_scratch), int16_t{0}); }

void cargo_scratch_clear_range(int first, int last) {
    if (first < 0 || last < first) return;
    last = std::min(last, cargo_item_types - 1);
    for (int i = first; i <= last; ++i) cargo_scratch[i] = 0;
}

bool is_npc_person(const dynamic& d) { return d.is_person() && d.person_id < 0; }

void cargo_to_scratch(dynamic& d) {
    if (const drone_record* drone = d.drone_record()) {
        for (int i = 0; i < 10; ++i) add_count(drone->items[i], drone->counts[i]);
        return;
    }
    if (d.owner_slot == 0 && gamer) {
        for (int i = 0; i < cargo_item_types; ++i) add_count(i, gamer->get_item_count(i));
        return;
    }
    if (const packed_counts hold = hold_of(d)) {
        add_counts(hold);
        return;
    }
    if (d.person_id < 0) {
        if (is_npc_person(d)) {
            if (const std::span<int16_t> table = table_of(d); !table.empty()) add_counts(counts_at(table.data()));
        } else {
            for (const cargo_pair& p : pairs_of(d)) add_count(p.item, p.count);
        }
        return;
    }
    if (PERSON_CLASS* crew = person_by_id(d.person_id)) add_counts(counts_at(crew->items));
}

// Crew records, holds, count tables and pair lists are overwritten, so a cleared table empties
// them; transfer_cargo strips the giver this way.
void cargo_from_scratch(dynamic& d) {
    if (d.person_id >= 0) {
        if (PERSON_CLASS* crew = person_by_id(d.person_id)) copy_scratch_to(counts_at(crew->items));
        return;
    }
    if (d.owner_slot == 0 && gamer) {
        for (int i = 0; i < cargo_item_types; ++i) {
            // The stores take differences, not totals: 7 in the table against 10 in store sends
            // -3. The difference of two int16 values can exceed an int16, hence the clamp.
            const int change = cargo_scratch[i] - gamer->get_item_count(i);
            if (change != 0) gamer->change_item_count(i, int16_t(std::clamp(change, -32768, 32767)));
        }
        return;
    }
    if (const packed_counts hold = hold_of(d)) {
        copy_scratch_to(hold);
        return;
    }
    if (is_npc_person(d)) {
        // The number of kinds follows the table at once, while the pairs themselves are rebuilt
        // only by count_cargo_types.
        d.cargo_kinds = uint8_t(std::min(nonzero_entries(cargo_scratch), max_pairs));
        if (table_of(d).empty()) {
            block_free(d.inventory);
            d.inventory = block_alloc(size_t(cargo_item_types) * sizeof(int16_t), module_stem, 1983);
        }
        if (const std::span<int16_t> table = table_of(d); !table.empty())
            std::copy_n(cargo_scratch, cargo_item_types, table.data());
        return;
    }
    write_pairs(d, cargo_scratch, 2056);
}

void count_cargo_types(dynamic& d) {
    const std::span<int16_t> table = table_of(d);
    if (table.empty()) {
        block_free(d.cargo);
        d.cargo_kinds = 0;
        return;
    }
    write_pairs(d, table.data(), 1962);
}

void init_cargo(dynamic& d) {
    if (table_of(d).empty()) {
        block_free(d.inventory);
        d.inventory = block_alloc(size_t(cargo_item_types) * sizeof(int16_t), module_stem, 1983);
    }
    const std::span<int16_t> table = table_of(d);
    if (table.empty()) return;
    // Pairs name only some items, so the table is zeroed first; an item without a pair must not
    // keep its old count.
    std::fill(table.begin(), table.end(), int16_t{0});
    for (const cargo_pair& p : pairs_of(d))
        if (p.item >= 0 && p.item < cargo_item_types) table[size_t(p.item)] = p.count;
}

void jettison_cargo(dynamic& d) {
    const packed_counts hold = hold_of(d);
    if (!hold) return;
    cargo_scratch_clear();
    bool any = false;
    for (int i = 0; i < cargo_item_types; ++i) {
        if (hold.get(i) == 0) continue;
        cargo_scratch[i] = hold.get(i);
        // From here until the pod exists, the shared table is the only copy of the load.
        hold.set(i, 0);
        any = true;
    }
    if (!any) return;
    object_core* made = launch_object(region_from_handle(d.region), launch_beside_left, 0, nullptr, &d, 0, "CARGO2.3D",
                                      1.0f, -1);
    dynamic* pod = made ? made->as_dynamic() : nullptr;
    if (!pod) {
        // No pod, no drop: the hold keeps its load.
        copy_scratch_to(hold);
        return;
    }
    order_stop(*pod);
    cargo_from_scratch(*pod);
    pod->bump_contents_revision();
}

void transfer_cargo(dynamic& d, dynamic* other, int first, int last) {
    if (!other || other->life != life_active) return;
    if (d.owner_slot < 1) {
        cargo_scratch_clear();
        cargo_to_scratch(*other);
        // The range is cleared before this object's own cargo is added, so only the other's items
        // are lost.
        if (first != 0 && last != 0) cargo_scratch_clear_range(first, last);
        // The write below replaces the whole cargo, so the receiver's own load has to be in the
        // sum: 3 aboard and 5 taken writes 8.
        cargo_to_scratch(d);
        cargo_from_scratch(d);
        d.bump_contents_revision();
        cargo_scratch_clear();
        cargo_from_scratch(*other);
        other->bump_contents_revision();
    } else if (d.owner_slot >= 17 && d.owner_slot <= 48 && gamer) {
        const bool support = d.owner_slot <= 32;
        const int n = support ? d.owner_slot - 16 : d.owner_slot - 32;
        const packed_counts hold = hold_of(d);
        if (!hold) return;
        // The radio text counts from 1 and the free-space calls from 0: slot 17 gives n = 1 and
        // index 0.
        const int free = support ? gamer->sc_free_space(n - 1) : gamer->oc_free_space(n - 1);
        // An AI person walks through pairs made from its table, and gets
        // the table back from what the pairs keep.
        const bool table = is_npc_person(*other);
        if (table) count_cargo_types(*other);
        if (other->cargo_kinds == 0) {
            post(d, "DYN_AI_EMPTY");
        } else {
            const bool all = load_units(*other, hold, free);
            // Done before the result is looked at, so a part-way load also reaches the person's
            // table.
            if (table) init_cargo(*other);
            if (!all) {
                post(d, "DYN_AI_FULL");
                if (&d != dynamics_player_craft()) return_to_base(d);
                return;
            }
            post(d, "DYN_AI_LOADED");
        }
    } else {
        return;
    }
    // A part-way load has already returned, so a pod that still holds units for which there was no
    // room is not removed.
    const objdef* def = other->definition();
    if (def && def->class_type == 4) other->vanish();
}
