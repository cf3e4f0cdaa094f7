// A region's object lists: the walk, linking and unlinking, the purge of dead
// objects, releasing, the cycle check, trail markers and TI tags.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/group.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"
#include "world/region_index.h"
#include "world/region_records.h"
#include "world/walk_ahead.h"

using platform::handle32;

world_imports world_import;

namespace {

constexpr uint32_t class_hidden_wreck = 0x100000;
constexpr int16_t last_craft_slot = 66;

void contact_list_rebuild() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

object_core* core_resolve(handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

// Craft records (slots 0..66) live in the craft table, never on the heap.
bool is_craft_record(const dynamic& object) { return object.owner_slot >= 0 && object.owner_slot <= last_craft_slot; }

// What the object list keeps beside the region record (whose layout is
// fixed): the last object, so an append takes constant time, and how much
// the list changed since its cycle check.
struct region_list_side {
    handle32 tail;
    int32_t adds_unchecked = 0;
    int32_t purges_unchecked = 0;
};
std::vector<region_list_side>& list_sides() {
    static std::vector<region_list_side> sides;
    return sides;
}
region_list_side& list_side(const region& r) {
    std::vector<region_list_side>& sides = list_sides();
    const size_t at = r.index < 0 ? 0 : size_t(r.index);
    if (at >= sides.size()) sides.resize(at + 1);
    return sides[at];
}

// The list's last object. The remembered one is trusted only while it still
// ends this region's list (code that relinks objects by hand, like the
// standing list, can move it); otherwise the list is walked.
dynamic* list_tail(region& r, region_list_side& side) {
    dynamic* tail = dynamic_resolve(side.tail);
    if (tail && !tail->next && tail->region == region_handle(r.index)) return tail;
    tail = dynamic_resolve(r.objects);
    while (tail && tail->next) tail = dynamic_resolve(tail->next);
    return tail;
}

// Unlinks a listed object that follows `before` (null: the first) and, with
// `forget`, forgets it (`full`).
void unlink_listed(region& r, dynamic* before, dynamic* object, bool full, bool forget = true) {
    const handle32 h = head_handle(object);
    ++object_lists_epoch;
    r.probe_coverage = 0;
    region_index_unlinked(r, *object);
    --r.dynamic_count;
    if (object_group* g = group_from_handle(r.group)) --g->object_count;
    if (before) before->next = object->next;
    else r.objects = object->next;
    if (region_list_side& side = list_side(r); side.tail == h) side.tail = head_handle(before);
    object->next = {};
    if (forget) forget_dynamic(object, full);
    contact_list_rebuild();
}

// A full cycle check when the list changed as much as it is long (adds) or
// every 32 purges: the check walks the list once, so it costs a constant
// share of each add and of each tick.
constexpr int32_t purges_per_cycle_check = 32;

}  // namespace

// --- the walk -------------------------------------------------------------------

namespace {

// Moves the cursor on to the first record of the next non-empty list.
object_head* walk_settle(region& r) {
    for (;;) {
        if (object_head* head = head_resolve(r.walk_cursor)) return head;
        if (r.walk_phase >= 3) {
            r.walk_cursor = {};
            return nullptr;
        }
        ++r.walk_phase;
        r.walk_cursor = r.walk_phase == 1 ? r.objects : r.walk_phase == 2 ? r.shots : r.trails;
    }
}

}  // namespace

object_head* region::first_object() {
    walk_phase = 0;
    const object_group* g = group_from_handle(group);
    walk_cursor = g ? g->statics : handle32{};
    return walk_settle(*this);
}

object_head* region::next_object() {
    object_head* current = head_resolve(walk_cursor);
    if (!current) return nullptr;
    walk_cursor = current->next;
    return walk_settle(*this);
}

// --- dynamics and shots ---------------------------------------------------------

dynamic* region::add_dynamic(dynamic* object, dynamic* anchor) {
    if (!object) return nullptr;
    ++object_lists_epoch;
    probe_coverage = 0;
    contact_list_rebuild();
    ++dynamic_count;
    object_group* g = group_from_handle(group);
    if (g) ++g->object_count;
    object->region = region_handle(index);
    object->contact_index = -1;
    const char* own_name = name();
    if (surface_kind == 0 && !(own_name && platform::equal_nocase(own_name, "NULSPACE"))) {
        object->home_region = object->region;
    }
    handle32 h = head_handle(object);
    region_list_side& side = list_side(*this);
    dynamic* tail = objects ? list_tail(*this, side) : nullptr;
    // A listed object of this region either links on or ends the list.
    if (anchor && anchor->is_full() && anchor != object && anchor->region == object->region && (anchor->next || anchor == tail)) {
        object->next = anchor->next;
        anchor->next = h;
        if (!object->next) side.tail = h;
        region_index_linked(*this, *object, anchor);
        return object;
    }
    // Appended: the object's own link must not drag another chain along.
    // Appending an object that is listed here already closes a cycle: the
    // check must see it now, before any walk loops on it.
    const bool listed_here = tail == object || objects == h || (object->next && object->region == region_handle(index));
    object->next = {};
    if (!objects) {
        objects = h;
        region_index_linked(*this, *object, nullptr);
    } else if (tail) {
        tail->next = h;
        region_index_linked(*this, *object, tail);
    } else {
        region_index_list_changed(*this);
    }
    side.tail = h;
    if (program_log && (listed_here || ++side.adds_unchecked >= std::max<int32_t>(16, dynamic_count))) check_cycles();
    return nullptr;
}

void region::remove_dynamic(dynamic* object, bool full) {
    if (!object || !objects) return;
    probe_coverage = 0;
    handle32 h = head_handle(object);
    dynamic* before = nullptr;
    if (objects != h) {
        before = dynamic_resolve(objects);
        while (before && before->next != h) before = dynamic_resolve(before->next);
        if (!before) return;
    }
    unlink_listed(*this, before, object, full);
}

void region::add_shot(object_core* shot) {
    object_group* g = group_from_handle(group);
    if (!shot || !g) return;
    ++g->object_count;
    shot->region = region_handle(index);
    handle32 h = head_handle(shot);
    object_core* current = core_resolve(shots);
    if (!current) {
        shots = h;
        shot->next = {};
        return;
    }
    for (;;) {
        if (current->next && current->class_index == shot->class_index) {
            shot->next = current->next;
            current->next = h;
            return;
        }
        object_core* after = core_resolve(current->next);
        if (!after) break;
        current = after;
    }
    current->next = h;
    shot->next = {};
}

// --- the purge ------------------------------------------------------------------

namespace {

bool is_dead(const dynamic& d) {
    return (d.lifetime < 0 || (d.life == life_vanished && d.rebuild_countdown == 0)) && d.arrival_fx_timer == 0;
}

// A craft record stays in its table; it only loses what was made for its
// last life in the world.
void strip_craft_record(dynamic& d) {
    if (d.items) {
        if (items_release) items_release(d.items, model_handles().resolve(d.model));
        d.items = {};
    }
    d.free_model();
}

}  // namespace

void region::purge_dead(bool keep_wrecks) {
    std::vector<object_core*> gone;
    dynamic* before = nullptr;
    dynamic* d = dynamic_resolve(objects);
    walk_ahead ahead(objects);
    for (; d; ahead.step()) {
        if (!is_dead(*d)) {
            before = d;
            d = dynamic_resolve(d->next);
            continue;
        }
        ti_tag* tag = ti_tag_from_handle(d->keyed_record);
        bool keep = keep_wrecks && !(tag && (tag->flags & (ti_tag_gone | ti_tag_unsaved)));
        const objdef* def = d->definition();
        int32_t minutes = def ? def->wreck_minutes : 0;
        if (minutes != 0 && keep && !(multiplayer_program && (d->flags & object_remote))) {
            // A derelict that the object update rebuilds when the countdown ends.
            d->rebuild_countdown = (!multiplayer_program || minutes < 90) ? minutes * 60000 : minutes * 6000;
            d->derelict = 1;
            if (def->class_flags & class_hidden_wreck) d->life = life_deactivated;
            else d->pick_damage_texture();
            before = d;
            d = dynamic_resolve(d->next);
            continue;
        }
        if (tag && minutes == 0) tag->flags |= ti_tag_gone;
        // Unlinked now (the walk knows the object before it), forgotten
        // with the others below: one walk of the world for all of them.
        dynamic* after = dynamic_resolve(d->next);
        unlink_listed(*this, before, d, true, false);
        gone.push_back(d);
        d = after;
    }
    if (!gone.empty()) {
        forget_dynamics(gone);
        for (object_core* o : gone) {
            dynamic* dead = o->as_dynamic();
            if (is_craft_record(*dead)) {
                strip_craft_record(*dead);
            } else {
                dead->release(false);
                delete dead;
            }
        }
    }

    // Spent shots likewise: unlinked in the walk, then forgotten together in
    // one walk of the world (a walk per shot grew with shots times objects).
    std::vector<object_core*> spent;
    object_core* shot_before = nullptr;
    object_core* shot = core_resolve(shots);
    while (shot) {
        bool dead = (shot->lifetime < 0 && shot->lifetime != -2) || shot->life == life_vanished;
        if (!dead) {
            shot_before = shot;
            shot = core_resolve(shot->next);
            continue;
        }
        if (shot_before) shot_before->next = shot->next;
        else shots = shot->next;
        shot->next = {};
        if (object_group* g = group_from_handle(group)) --g->object_count;
        spent.push_back(shot);
        shot = core_resolve(shot_before ? shot_before->next : shots);
    }
    if (!spent.empty()) {
        forget_dynamics(spent);
        for (object_core* o : spent) delete o;
    }
    if (program_log && ++list_side(*this).purges_unchecked >= purges_per_cycle_check) check_cycles();
}

// --- release and the cycle check ------------------------------------------------

void region::release() {
    clear_trails();
    block_free_chain(craters);
    block_free_chain(marks);
    block_free_chain(anomalies);
    for (handle32 h = shots; object_core* shot = core_resolve(h);) {
        h = shot->next;
        shot->next = {};
        delete shot;
    }
    shots = {};
    for (handle32 h = objects; dynamic* d = dynamic_resolve(h);) {
        h = d->next;
        if (log_level > 2) {
            const class_entry* entry = class_tree_from_handle(d->class_entry);
            log_printf("freeing %s\n", entry && entry->name ? entry->name.get() : "");
        }
        d->release(false);
        if (is_craft_record(*d)) d->next = {};
        else delete d;
    }
    objects = {};
    ++object_lists_epoch;
    for (handle32 h = ti_tags; ti_tag* tag = ti_tag_from_handle(h);) {
        h = tag->next;
        delete tag;
    }
    ti_tags = {};
    if (const object_group* g = group_from_handle(group)) {
        for (object_core* member = core_resolve(g->statics); member; member = core_resolve(member->next)) {
            member->free_model();
        }
    }
    next_loaded = {};
    ++object_lists_epoch;
}

void region::check_cycles() {
    if (!program_log) return;
    region_list_side& side = list_side(*this);
    side.adds_unchecked = side.purges_unchecked = 0;
    // Two walkers, one twice as fast: they meet only on a cycle (or an
    // object linked to itself). No memory, one pass over the list.
    object_head* slow = head_resolve(objects);
    object_head* fast = slow;
    while (fast) {
        fast = head_resolve(fast->next);
        if (!fast) return;
        fast = head_resolve(fast->next);
        slow = head_resolve(slow->next);
        if (fast && fast == slow) break;
    }
    if (!fast) return;
    static const char text[] = "Cyclic Dynamic List suspected\n";
    log_printf("%s", text);
    objects = {};
    side.tail = {};
    fatal_error(text);
    if (game_shutdown_hook) game_shutdown_hook();
    std::exit(1);
}

// --- trail markers --------------------------------------------------------------

trail_marker* region::new_trail_marker() {
    if (trail_count >= region_trail_cap) return nullptr;
    auto* marker = new (std::nothrow) trail_marker;
    if (!marker) {
        memory_allocation_failed("Region", 543);
        return nullptr;
    }
    marker->next = trails;
    trails = head_handle(marker);
    ++trail_count;
    return marker;
}

namespace {

trail_marker* marker_resolve(handle32 h) { return static_cast<trail_marker*>(head_resolve(h)); }

}  // namespace

void region::clear_trails() {
    for (dynamic* d = dynamic_resolve(objects); d; d = dynamic_resolve(d->next)) d->last_marker = {};
    for (handle32 h = trails; trail_marker* marker = marker_resolve(h);) {
        h = marker->next;
        delete marker;
    }
    trails = {};
    trail_count = 0;
}

void region::age_trails(int32_t tick_ms) {
    trail_marker* before = nullptr;
    trail_marker* marker = marker_resolve(trails);
    while (marker) {
        trail_marker* after = marker_resolve(marker->next);
        marker->life_ms -= tick_ms;
        if (marker->life_ms >= 1) {
            before = marker;
        } else {
            if (before) before->next = marker->next;
            else trails = marker->next;
            --trail_count;
            handle32 h = head_handle(marker);
            for (dynamic* d = dynamic_resolve(objects); d; d = dynamic_resolve(d->next)) {
                if (d->last_marker == h) d->last_marker = {};
            }
            delete marker;
        }
        marker = after;
    }
}

// --- TI tags --------------------------------------------------------------------

ti_tag* region::find_ti_tag(int32_t key_1, int32_t key_2) {
    for (ti_tag* tag = ti_tag_from_handle(ti_tags); tag; tag = ti_tag_from_handle(tag->next)) {
        if (tag->key_1 == key_1 && tag->key_2 == key_2) return tag;
    }
    return nullptr;
}

void region::add_ti_tag(ti_tag* tag) {
    if (!tag) return;
    tag->next = ti_tags;
    ti_tags = tag->handle;
}

void region::remove_ti_tag(ti_tag* tag) {
    if (!tag) return;
    if (ti_tags == tag->handle) {
        ti_tags = tag->next;
    } else {
        ti_tag* before = ti_tag_from_handle(ti_tags);
        while (before && before->next != tag->handle) before = ti_tag_from_handle(before->next);
        if (before) before->next = tag->next;
    }
    delete tag;
}

// --- locations and statics ------------------------------------------------------

namespace {

// R x percent / 100 with R and the product saturated to 64 bits.
int64_t band_limit(int64_t r, int16_t percent) {
    int64_t product;
    if (__builtin_mul_overflow(r, int64_t(percent), &product)) {
        product = (r < 0) != (percent < 0) ? INT64_MIN : INT64_MAX;
    }
    return product / 100;
}

int64_t truncated_radius(float radius) {
    if (!(std::fabs(radius) < 9.2e18f)) return std::isnan(radius) ? 0 : (radius < 0 ? INT64_MIN : INT64_MAX);
    return int64_t(radius);
}

double distance(const vec3d& a, const vec3d& b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

region_location* region::field_location_near(const vec3d& point) {
    for (region_location& location : region_locations(*this)) {
        const object_core* object = core_resolve(location.static_object);
        // Class index 0 is no class.
        if (!object || object->class_index <= 0) continue;
        int16_t inner = location.field_inner, outer = location.field_outer;
        if (outer <= inner) continue;
        int64_t r = truncated_radius(object->radius);
        double d = distance(object->position, point);
        if (outer != 0 && d > double(band_limit(r, outer))) continue;
        if (inner > 0 && d < double(band_limit(r, inner))) continue;
        return &location;
    }
    return nullptr;
}

void region::sort_statics_by_distance(const obj_transform& view, const vec3d& camera) {
    object_group* g = group_from_handle(group);
    if (!g) return;
    struct entry {
        object_core* member;
        double depth;
    };
    std::vector<entry> members;
    for (object_core* m = core_resolve(g->statics); m; m = core_resolve(m->next)) {
        vec3d p = m->position;
        double x = p.x - camera.x, y = p.y - camera.y, z = p.z - camera.z;
        vec3d origin = view.origin;
        double depth = view.r[6] * x + view.r[7] * y + view.r[8] * z + origin.z;
        members.push_back({m, depth});
    }
    // Farthest first; equal depths keep their order.
    std::stable_sort(members.begin(), members.end(), [](const entry& a, const entry& b) { return a.depth > b.depth; });
    handle32 next;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        it->member->next = next;
        next = head_handle(it->member);
    }
    g->statics = next;
}

void region::link_location_statics() {
    object_group* g = group_from_handle(group);
    if (!g) return;
    handle32 first;
    object_core* last = nullptr;
    // Two locations standing for one object list it once.
    std::unordered_set<const object_core*> linked;
    for (region_location& location : region_locations(*this)) {
        object_core* member = core_resolve(location.static_object);
        if (!member || !linked.insert(member).second) continue;
        member->next = {};
        if (last) last->next = head_handle(member);
        else first = head_handle(member);
        last = member;
    }
    g->statics = first;
}
