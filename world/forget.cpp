// Loaded regions, finding regions, flushing the world and forgetting objects.
#include <cstring>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region_records.h"
#include "world/waypoints.h"

using platform::handle32;

handle32 loaded_regions;

void loaded_regions_append(region* r) {
    if (!r) return;
    handle32 h = region_handle(r->index);
    if (!h) return;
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
    if (world_import.tacops_clear_region) world_import.tacops_clear_region();
}

namespace {

void clear_if(handle32& reference, handle32 object) {
    if (reference == object) reference = {};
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

// Frees the links of d's relation list that name the object.
void drop_relations_to(dynamic& d, handle32 object) {
    handle32* link = &d.relations;
    while (relation_node* node = relation_from_handle(*link)) {
        if (node->object == object) {
            handle32 next = node->next;
            block_free(*link);
            *link = next;
        } else {
            link = &node->next;
        }
    }
}

void clear_in_array(handle32 block, size_t stride, size_t offset, handle32 object) {
    std::span<uint8_t> bytes = block_bytes(block);
    for (size_t at = offset; at + sizeof(handle32) <= bytes.size(); at += stride) {
        handle32 value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        if (value == object) std::memset(bytes.data() + at, 0, sizeof value);
    }
}

// The links every way of leaving forgets: relations, tracked targets, goal,
// target (with the launched weapon that is d), turret targets and carried
// objects.
void forget_links(dynamic& d, handle32 h) {
    drop_relations_to(d, h);
    clear_in_array(d.tracked, sizeof(handle32), 0, h);
    clear_if(d.goal, h);
    if (d.target == h) {
        d.target = {};
        if (last_launched == head_handle(&d)) last_launched = {};
    }
    clear_in_array(d.turrets, turret_entry_bytes, turret_target_offset, h);
    for (handle32 link = d.attached; !block_bytes(link).empty();) {
        std::span<uint8_t> bytes = block_bytes(link);
        if (bytes.size() < sizeof(attachment_node)) break;
        attachment_node node;
        std::memcpy(&node, bytes.data(), sizeof node);
        if (node.object == h) {
            node.object = {};
            std::memcpy(bytes.data(), &node, sizeof node);
        }
        link = node.next;
    }
}

void forget_in(dynamic& d, const object_core& object, handle32 h, bool full, bool rebuilt_wreck) {
    forget_links(d, h);
    if (full) {
        for (handle32* reference : {&d.grace_object, &d.leader, &d.escorted, &d.tow_target, &d.tractor_candidate,
                                    &d.standing_on, &d.standing_on_2, &d.towed_by, &d.tow_destination,
                                    &d.route_gate}) {
            clear_if(*reference, h);
        }
        if (rebuilt_wreck) {
            const objdef* def = d.definition();
            if (!(def && def->is_person())) {
                clear_if(d.home, h);
                clear_if(d.dock_station, h);
            }
        } else {
            clear_if(d.orbit_centre, h);
            clear_if(d.home, h);
            clear_if(d.dock_station, h);
        }
    }
    (void)object;
}

}  // namespace

void forget_dynamic(object_core* object, bool full) {
    if (!object) return;
    handle32 h = head_handle(object);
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

    bool rebuilt_wreck = full && is_wreck_to_rebuild(*object);
    for_each_loaded_region([&](region& r) {
        for (object_core* shot = static_cast<object_core*>(head_resolve(r.shots)); shot;
             shot = static_cast<object_core*>(head_resolve(shot->next))) {
            clear_if(shot->home, h);
        }
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
            forget_in(*d, *object, h, full, rebuilt_wreck);
        }
    });
    if (full && object->is_full()) {
        events_forget_pointer(minute_event_queue, object);
        events_forget_pointer(timed_event_queue, object);
        if (world_import.events_forget_object) world_import.events_forget_object(object);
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
    for_each_loaded_region([&](region& r) {
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
            forget_links(*d, h);
            for (handle32* reference : {&d->leader, &d->escorted, &d->tow_target, &d->towed_by, &d->tow_destination,
                                        &d->standing_on, &d->standing_on_2, &d->route_gate, &d->tractor_candidate}) {
                clear_if(*reference, h);
            }
        }
    });
}
