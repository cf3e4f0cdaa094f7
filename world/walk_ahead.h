#pragma once
// Asking the memory ahead for the records a region walk comes to next.
//
// An object record is 4.7 KB and each is its own allocation: with a few
// thousand objects a region's records no longer fit the caches, and every
// walk of the list (the first pass, the collision pass, the purge, the
// ageing) waits on each record in turn, since the next one's address is only
// known once the current one's link was read. These helpers start the loads
// of the fields a light walk reads of the record one or two places on (eight
// in an array pass) while the walk works on the current one. They only
// read: what the walks do and in what order stays the same. The update
// itself is left alone: it works long enough on each record, and asking for
// its lines ahead gained nothing measurable.
#include <cstddef>
#include <vector>

#include "dynamics/dynamics.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/region_update.h"

namespace walk_ahead_detail {

inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 3); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // the record's layout is fixed (see its checks)

// The last byte of a field (a field can run into the next line).
#define QV_WALK_FIELD_END(field) (offsetof(dynamic, field) + sizeof(dynamic::field) - 1)

// The fields the light walks read of every object: the link, flags, place
// and radius, life, velocity and lifetime, the tick's start places, the
// person, order, state and expiry, what it stands on and its motion
// direction, the tow, the rebuild countdown, the definition, the tube and
// mount blocks, the arrival timer and transit, the state, surrender and
// event bits, the relations.
inline constexpr size_t walk_fields[] = {offsetof(dynamic, next),
                                         offsetof(dynamic, life),
                                         offsetof(dynamic, velocity),
                                         QV_WALK_FIELD_END(velocity),
                                         offsetof(dynamic, lifetime),
                                         offsetof(dynamic, collision_start),
                                         QV_WALK_FIELD_END(collision_start),
                                         QV_WALK_FIELD_END(tick_start),
                                         offsetof(dynamic, person_id),
                                         offsetof(dynamic, expiry),
                                         offsetof(dynamic, standing_on),
                                         QV_WALK_FIELD_END(motion_dir),
                                         offsetof(dynamic, towed_by),
                                         offsetof(dynamic, rebuild_countdown),
                                         offsetof(dynamic, objdef),
                                         offsetof(dynamic, tubes),
                                         offsetof(dynamic, mounts),
                                         offsetof(dynamic, arrival_fx_timer),
                                         offsetof(dynamic, state_bits),
                                         offsetof(dynamic, surrendered),
                                         offsetof(dynamic, relations),
                                         offsetof(dynamic, event_bits),
                                         offsetof(dynamic, tracked)};

// The fields the place-only passes read (the collision boxes): the link,
// flags, place and radius, the tick's start and end places; and the
// definition checks: flags and both definition references.
inline constexpr size_t place_fields[] = {offsetof(dynamic, next), offsetof(dynamic, collision_start),
                                          QV_WALK_FIELD_END(collision_start), QV_WALK_FIELD_END(tick_start)};
inline constexpr size_t definition_fields[] = {offsetof(dynamic, next), offsetof(dynamic, core_def),
                                               offsetof(dynamic, objdef)};

// The fields the region index's searches test of a leaf's objects: the
// place, life, target and state bits.
inline constexpr size_t leaf_fields[] = {offsetof(dynamic, position), offsetof(dynamic, life),
                                         offsetof(dynamic, target), offsetof(dynamic, state_bits)};

// The first barrel of each weapon set: the aim step asks each whether it is there.
#define QV_GUN_MOUNT_PRESENT(index) \
    (offsetof(dynamic, gun_mounts) + (index) * sizeof(gun_mount) + offsetof(gun_mount, present))

// The fields the update reads first of a record or needs to find what the
// record leads to: the link, the model, the target and tracked list, the
// think countdown, the definition and the hardpoint blocks, the transit and
// contact countdowns, the state and event bits, the gun mounts' first barrels.
inline constexpr size_t update_fields[] = {offsetof(dynamic, next),
                                           offsetof(dynamic, model),
                                           offsetof(dynamic, target),
                                           offsetof(dynamic, tracked),
                                           offsetof(dynamic, think_countdown),
                                           offsetof(dynamic, objdef),
                                           offsetof(dynamic, tubes),
                                           QV_WALK_FIELD_END(mounts),
                                           offsetof(dynamic, transit_countdown),
                                           offsetof(dynamic, state_bits),
                                           offsetof(dynamic, event_bits),
                                           offsetof(dynamic, contact_countdown),
                                           QV_GUN_MOUNT_PRESENT(0),
                                           QV_GUN_MOUNT_PRESENT(4),
                                           QV_GUN_MOUNT_PRESENT(8)};

#undef QV_GUN_MOUNT_PRESENT
#undef QV_WALK_FIELD_END
#pragma GCC diagnostic pop

template <const auto& Fields>
inline void prefetch_lines(const void* record) {
    const char* base = static_cast<const char*>(record);
    for (size_t offset : Fields) prefetch(base + offset);
}

}  // namespace walk_ahead_detail

// The lines of `record` the light walks read.
inline void prefetch_walk_fields(const object_head* record) {
    if (!record || !region_walk_ahead) return;
    walk_ahead_detail::prefetch_lines<walk_ahead_detail::walk_fields>(record);
}

// Which fields an array pass reads of each record.
enum class pass_reads { walk, place, definition };

// The fields `reads` of the record `distance` places on in an array of
// records a pass walks in order.
template <typename Record>
inline void prefetch_ahead_in(const std::vector<Record*>& records, size_t at, pass_reads reads, size_t distance = 8) {
    if (!region_walk_ahead || at + distance >= records.size()) return;
    const Record* record = records[at + distance];
    switch (reads) {
    case pass_reads::walk: walk_ahead_detail::prefetch_lines<walk_ahead_detail::walk_fields>(record); break;
    case pass_reads::place: walk_ahead_detail::prefetch_lines<walk_ahead_detail::place_fields>(record); break;
    case pass_reads::definition:
        walk_ahead_detail::prefetch_lines<walk_ahead_detail::definition_fields>(record);
        break;
    }
}

// Follows a list two records ahead of a walk by handle (a record freed
// meanwhile only ends the look-ahead), asking for each record's walk fields.
// Call `step` once per record the walk takes, after taking it.
class walk_ahead {
public:
    // `first` is the handle of the walk's first record.
    explicit walk_ahead(platform::handle32 first) {
        if (!region_walk_ahead) return;
        ahead_ = first;
        step();
        step();
    }
    void step() {
        if (!ahead_) return;
        const object_head* record = head_resolve(ahead_);
        ahead_ = record ? record->next : platform::handle32{};
        prefetch_walk_fields(head_resolve(ahead_));
    }

private:
    platform::handle32 ahead_;
};

// The record's hardpoint blocks (tubes, missile stock, turrets, mounts) and
// tracked list: the update and the collision pass's beam scan read them, and
// at a few thousand objects each is a miss of its own.
// `weapons_only`: the turrets and mounts (the beam scan's).
inline void prefetch_owned_blocks(const dynamic& d, bool weapons_only = false) {
    const objdef* def = d.definition();
    if (!def) return;
    if (def->turret_count > 0) block_prefetch(d.turrets, size_t(def->turret_count) * sizeof(turret_entry));
    if (def->mount_count > 0) block_prefetch(d.mounts, size_t(def->mount_count) * sizeof(mount_entry));
    if (weapons_only) return;
    if (def->tube_count > 0) block_prefetch(d.tubes, size_t(def->tube_count) * sizeof(tube_entry));
    block_prefetch(d.missile_stock, 64);
    block_prefetch(d.tracked, size_t(d.tracked_count) * sizeof(platform::handle32));
}

// The update's look-ahead (`region_update_ahead`): while one record is
// updated, the next one's blocks, the head of its target and its model's
// effect fields are asked for, and the first fields of the one after it
// (so that the next step reads them from the cache). Everything is found by
// handle as the step runs: a record freed or moved meanwhile asks for
// nothing, and nothing is written.
inline void update_ahead_step(const dynamic& current) {
    if (!region_update_ahead) return;
    const dynamic* one = dynamic_resolve(current.next);
    if (!one) return;
    if (const object_head* two = head_resolve(one->next))
        walk_ahead_detail::prefetch_lines<walk_ahead_detail::update_fields>(two);
    prefetch_owned_blocks(*one);
    if (const object_head* target = head_resolve(one->target)) walk_ahead_detail::prefetch(target);
    if (const zrModel* model = model_handles().resolve(one->model)) {
        walk_ahead_detail::prefetch(&model->effectMode);
        walk_ahead_detail::prefetch(&model->effectDrawn);
    }
}
