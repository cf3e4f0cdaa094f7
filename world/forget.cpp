// Loaded regions, finding regions, flushing the world and forgetting objects.
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region_records.h"
#include "world/walk_ahead.h"
#include "world/waypoints.h"

using platform::handle32;

handle32 loaded_regions;

void loaded_regions_append(region* r) {
    if (!r) return;
    handle32 h = region_handle(r->index);
    if (!h) return;
    ++object_lists_epoch;
    region* tail = region_from_handle(loaded_regions);
    if (!tail) {
        loaded_regions = h;
        r->next_loaded = {};
        return;
    }
    for (;;) {
        if (tail == r) return;
        region* after = region_from_handle(tail->next_loaded);
        if (!after) break;
        tail = after;
    }
    tail->next_loaded = h;
    r->next_loaded = {};
}

region* region_find(const char* name) {
    for (int i = 0; name && i < region_count; ++i) {
        const char* own = regions[i].name();
        if (own && platform::equal_nocase(own, name)) return &regions[i];
    }
    std::string text = std::string("Could not find Region ") + (name ? name : "");
    fatal_error(text.c_str());
    return nullptr;
}

void region_unload_all() {
    for (int i = 0; i < region_count; ++i) {
        region& r = regions[i];
        r.release();
        r.flags = 0;
        // What release leaves to its caller: the world is empty afterwards.
        r.dynamic_count = 0;
        r.group = {};
        r.loaded = 0;
    }
    loaded_regions = {};
    ++object_lists_epoch;
    if (world_import.tacops_clear_region) world_import.tacops_clear_region();
}

namespace {

void clear_if(handle32& reference, handle32 object) {
    if (reference == object) reference = {};
}

// What the walk of a forget clears: references to one object, or to any of
// a batch (each with whether it is a wreck to rebuild).
struct forget_one {
    handle32 object;
    bool rebuilt_wreck;
    // Null when `h` is not forgotten, else whether it is a wreck to rebuild.
    const bool* find(handle32 h) const { return h == object ? &rebuilt_wreck : nullptr; }
};
struct forget_batch {
    const std::unordered_map<uint32_t, std::pair<size_t, bool>>* objects;  // by handle: place in the batch, wreck
    size_t before;  // only objects of the batch before this place
    const bool* find(handle32 h) const {
        if (!h) return nullptr;
        const auto it = objects->find(h.raw);
        return it != objects->end() && it->second.first < before ? &it->second.second : nullptr;
    }
};

template <typename Forgotten>
void clear_if_in(handle32& reference, const Forgotten& forgotten) {
    if (forgotten.find(reference)) reference = {};
}

// A wreck that the purge keeps for rebuilding: those circling it keep it.
bool is_wreck_to_rebuild(const object_core& object) {
    const dynamic* d = object.as_dynamic();
    if (!d) return false;
    const ti_tag* tag = ti_tag_from_handle(d->keyed_record);
    if (tag && (tag->flags & (ti_tag_gone | ti_tag_unsaved))) return false;
    const objdef* def = d->definition();
    return def && def->wreck_minutes != 0;
}

// Frees the links of d's relation list that name a forgotten object.
template <typename Forgotten>
void drop_relations_to(dynamic& d, const Forgotten& forgotten) {
    handle32* link = &d.relations;
    while (relation_node* node = relation_from_handle(*link)) {
        if (forgotten.find(node->object)) {
            handle32 next = node->next;
            block_free(*link);
            *link = next;
        } else {
            link = &node->next;
        }
    }
}

template <typename Forgotten>
void clear_in_array(handle32 block, size_t stride, size_t offset, const Forgotten& forgotten) {
    std::span<uint8_t> bytes = block_bytes(block);
    for (size_t at = offset; at + sizeof(handle32) <= bytes.size(); at += stride) {
        handle32 value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        if (forgotten.find(value)) std::memset(bytes.data() + at, 0, sizeof value);
    }
}

// The links every way of leaving forgets: relations, tracked targets, goal,
// target (with the launched weapon that is d), turret and tube targets and
// carried objects.
template <typename Forgotten>
void forget_links(dynamic& d, const Forgotten& h) {
    drop_relations_to(d, h);
    clear_in_array(d.tracked, sizeof(handle32), 0, h);
    clear_if_in(d.goal, h);
    if (h.find(d.target)) {
        d.target = {};
        if (last_launched == head_handle(&d)) last_launched = {};
    }
    clear_in_array(d.turrets, turret_entry_bytes, turret_target_offset, h);
    clear_in_array(d.tubes, sizeof(tube_entry), offsetof(tube_entry, value_8), h);
    for (handle32 link = d.attached; !block_bytes(link).empty();) {
        std::span<uint8_t> bytes = block_bytes(link);
        if (bytes.size() < sizeof(attachment_node)) break;
        attachment_node node;
        std::memcpy(&node, bytes.data(), sizeof node);
        if (h.find(node.object)) {
            node.object = {};
            std::memcpy(bytes.data(), &node, sizeof node);
        }
        link = node.next;
    }
}

template <typename Forgotten>
void forget_in(dynamic& d, const Forgotten& h, bool full) {
    forget_links(d, h);
    if (!full) return;
    for (handle32* reference : {&d.grace_object, &d.leader, &d.escorted, &d.tow_target, &d.tractor_candidate,
                                &d.standing_on, &d.standing_on_2, &d.towed_by, &d.tow_destination, &d.route_gate}) {
        clear_if_in(*reference, h);
    }
    // A wreck to rebuild stays the home and dock of those that are no persons.
    const objdef* def = d.definition();
    const bool person = def && def->is_person();
    for (handle32* reference : {&d.home, &d.dock_station}) {
        if (const bool* rebuilt_wreck = h.find(*reference); rebuilt_wreck && (!*rebuilt_wreck || !person))
            *reference = {};
    }
    if (const bool* rebuilt_wreck = h.find(d.orbit_centre); rebuilt_wreck && !*rebuilt_wreck) d.orbit_centre = {};
}

// What forgetting an object does besides the walk over the loaded regions.
// Returns whether it is a wreck to rebuild.
bool forget_outside_walk(object_core* object, handle32 h, bool full) {
    if (full && world_import.mp_object_destroyed) world_import.mp_object_destroyed(object);
    if (world_import.sound_forget_object) world_import.sound_forget_object(object);
    if (world_import.asteroid_field_forget) world_import.asteroid_field_forget(object);
    if (world_import.view_forget_object) world_import.view_forget_object(object, full);
    if (full) {
        if (region* r = region_from_handle(object->region)) {
            for (ti_tag* tag = ti_tag_from_handle(r->ti_tags); tag; tag = ti_tag_from_handle(tag->next)) {
                if (tag->object != h) continue;
                tag->flags = (tag->flags | ti_tag_forgotten) & ~ti_tag_unsaved;
                if (tag->flags & ti_tag_gone) tag->object = {};
            }
        }
    }
    waypoints_forget_object(object);
    for (handle32& entry : object_id_table) clear_if(entry, h);
    clear_if(dock_target, h);
    clear_if(last_launched, h);
    craft_records_forget(object);
    if (full && world_import.tacops_forget_object) world_import.tacops_forget_object(object);
    return full && is_wreck_to_rebuild(*object);
}

void forget_events_of(object_core* object, bool full) {
    if (full && object->is_full()) {
        events_forget_pointer(minute_event_queue, object);
        events_forget_pointer(timed_event_queue, object);
        if (world_import.events_forget_object) world_import.events_forget_object(object);
    }
}

}  // namespace

void forget_dynamic(object_core* object, bool full) {
    if (!object) return;
    handle32 h = head_handle(object);
    const forget_one forgotten{h, forget_outside_walk(object, h, full)};
    for_each_loaded_region([&](region& r) {
        for (object_core* shot = static_cast<object_core*>(head_resolve(r.shots)); shot;
             shot = static_cast<object_core*>(head_resolve(shot->next))) {
            clear_if(shot->home, h);
        }
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) forget_in(*d, forgotten, full);
    });
    forget_events_of(object, full);
}

void forget_dynamics(std::span<object_core* const> objects) {
    // Each object's own steps in turn; then one walk clears every listed
    // object's references to any of them. A reference names one object, so
    // the order in which they are forgotten changes nothing there.
    std::unordered_map<uint32_t, std::pair<size_t, bool>> batch;
    batch.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) continue;
        const handle32 h = head_handle(objects[i]);
        batch[h.raw] = {i, forget_outside_walk(objects[i], h, true)};
    }
    const forget_batch all{&batch, objects.size()};
    for_each_loaded_region([&](region& r) {
        for (object_core* shot = static_cast<object_core*>(head_resolve(r.shots)); shot;
             shot = static_cast<object_core*>(head_resolve(shot->next))) {
            clear_if_in(shot->home, all);
        }
        walk_ahead ahead(r.objects);
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next), ahead.step()) {
            // The next one's tables: its record's fields came with the walk's.
            if (const dynamic* one = region_update_ahead ? dynamic_resolve(d->next) : nullptr)
                prefetch_owned_blocks(*one);
            forget_in(*d, all, true);
        }
    });
    // One forgotten after another: each was still listed while those before
    // it were forgotten.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (dynamic* d = objects[i] ? objects[i]->as_dynamic() : nullptr) forget_in(*d, forget_batch{&batch, i}, true);
        if (objects[i]) forget_events_of(objects[i], true);
    }
}

void forget_hidden_object(object_core* object) {
    if (!object) return;
    handle32 h = head_handle(object);
    if (world_import.sound_forget_object) world_import.sound_forget_object(object);
    waypoints_forget_object(object);
    for (handle32& entry : object_id_table) clear_if(entry, h);
    clear_if(dock_target, h);
    clear_if(last_launched, h);
    if (world_import.view_forget_object) world_import.view_forget_object(object, true);
    craft_records_forget(object);
    if (world_import.tacops_forget_object) world_import.tacops_forget_object(object);
    const forget_one forgotten{h, false};
    for_each_loaded_region([&](region& r) {
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
            forget_links(*d, forgotten);
            for (handle32* reference : {&d->leader, &d->escorted, &d->tow_target, &d->towed_by, &d->tow_destination,
                                        &d->standing_on, &d->standing_on_2, &d->route_gate, &d->tractor_candidate}) {
                clear_if(*reference, h);
            }
        }
    });
}
