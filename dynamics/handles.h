#pragma once
// The tables behind the 4-byte references of the object records.
//
// - Head table: every record the region walk returns (objects, shots, static
//   objects, trail markers) begins with an `object_head`; they share one
//   table, so `next`, `target`, `home` and the walk resolve alike. A record
//   gets its handle when it is first named; freeing it erases the handle, so
//   a link left behind resolves to null, never to a newer record.
// - Owned blocks: the arrays, lists, texts and script bytes a record owns.
// - Models, groups and target-identification tags: tables of their own.
// - Object definitions and class-list entries: handles of the start-up
//   tables, given out again (and all earlier ones stale) when the tables are
//   loaded anew.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"

// What the inline resolves below read; owned by handles.cpp.
namespace handles_detail {
// The head table; null until the first record is named.
extern platform::handle_table<object_head>* heads;
// A start-up table's handles: slot index + 1 in the low bits and the
// table's epoch above them. The epoch moves on whenever the table was loaded
// anew (its storage or its length changed), so every earlier handle is stale.
struct startup_epoch {
    const void* data = nullptr;
    size_t size = 0;
    uint32_t epoch = 0;
    template <typename T>
    T* resolve(std::vector<T>& table, platform::handle32 h) const {
        const uint32_t index = (h.raw & platform::handle_table_base::slot_mask) - 1;
        if ((h.raw >> platform::handle_table_base::slot_bits) != epoch || index >= size) return nullptr;
        return table.data() + index;
    }
    template <typename T>
    bool current(const std::vector<T>& table) const {
        return table.data() == data && table.size() == size;
    }
};
extern startup_epoch objdef_epoch;
// Brings the epoch up to date with the table, then resolves.
const objdef* objdef_from_handle_sync(platform::handle32 h);
}  // namespace handles_detail

// --- the head table -------------------------------------------------------------

// The record's handle, made on first use; null for a null record or a full
// table.
platform::handle32 head_handle(const object_head* record);
// The record a handle names; null for the null handle and for a freed record.
inline object_head* head_resolve(platform::handle32 h) {
    const auto* table = handles_detail::heads;
    return table ? table->resolve(h) : nullptr;
}
// A full record (`object_is_dynamic`) or null.
inline dynamic* dynamic_resolve(platform::handle32 h) {
    object_head* record = head_resolve(h);
    if (!record || !(record->flags & object_is_dynamic)) return nullptr;
    return static_cast<dynamic*>(static_cast<object_core*>(record));
}
// The record is being freed: its handle (if any) becomes stale.
void head_forget(const object_head* record);
// Number of records with a handle.
size_t head_count();

// --- owned blocks ---------------------------------------------------------------

// A zeroed block of `bytes` bytes (at least 1). A failed allocation ends the
// program through memory_allocation_failed with the caller's module stem and
// line.
platform::handle32 block_alloc(size_t bytes, const char* module_stem, int line);
// Whether a block made from now on keeps its bytes in the allocation of its
// own record (on, the default) or apart (off: the form benchmarks compare
// with). Either kind is freed right whatever the setting then.
extern bool block_bytes_beside;
// The bytes of a block; empty for the null handle and for a freed block.
std::span<uint8_t> block_bytes(platform::handle32 h);
// Asks the memory for the first `bytes` of a block (at most eight lines)
// ahead of a walk that comes to it; a null or stale handle asks for nothing.
// It only reads the handle's slot.
void block_prefetch(platform::handle32 h, size_t bytes);
// Frees the block and clears the reference; a null or stale one is left alone.
void block_free(platform::handle32& h);
size_t block_count();
// Frees a list of blocks, each beginning with the handle of the next, and
// clears the reference.
void block_free_chain(platform::handle32& head);

// --- models, groups, target-identification tags ---------------------------------

class zrModel;         // the model instance of the renderer's model layer
struct object_group;   // a cached model group of the world
struct ti_tag;         // a target-identification tag of a region

platform::handle_table<zrModel>& model_handles();
platform::handle_table<object_group>& group_handles();
platform::handle_table<ti_tag>& ti_tag_handles();

// Deletes a model instance; set by the code that creates them (the object's
// model loader). While null, freeing a model only forgets its handle.
extern void (*model_release)(zrModel* model);
// Deletes an on-foot item manager (`dynamic::items`) with the item model it
// holds unless that is `own_model`; set by the on-foot code. While null,
// releasing an object only clears the reference.
extern void (*items_release)(platform::handle32 items, zrModel* own_model);

// --- start-up tables ---------------------------------------------------------------

// Handle of object definition `index` (null outside the table).
platform::handle32 objdef_handle(int index);
inline const objdef* objdef_from_handle(platform::handle32 h) {
    const handles_detail::startup_epoch& e = handles_detail::objdef_epoch;
    if (e.current(objdef_table)) return e.resolve(objdef_table, h);
    return handles_detail::objdef_from_handle_sync(h);
}
// Handle of class-list entry `index` (null outside the list).
platform::handle32 class_list_handle(int index);
const struct object_class_entry* class_list_from_handle(platform::handle32 h);

// Handle of class-tree entry `entry` (an element of `class_table`; null
// for null or an entry outside the table), and back.
platform::handle32 class_tree_handle(const class_entry* entry);
class_entry* class_tree_from_handle(platform::handle32 h);

// Forgets every handle of every table (tests, restart of a whole world).
void object_handles_reset();
