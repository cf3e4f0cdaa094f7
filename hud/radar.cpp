// The radar contact list and the target operations (see radar.h).
#include "hud/radar.h"

#include <cmath>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/contacts.h"
#include "hud/helpers.h"
#include "hud/contacts.h"
#include "hud/nav_display.h"
#include "hud/object_fields.h"
#include "scene/scene.h"
#include "world/world.h"

// Keeps a single list of the objects the radar shows for one region and picks the player's HUD
// target, mostly from that list. A build walks the region, passes each object through the filters
// and the colour rules, and stores the survivors in the shared buffer; other code can then move,
// recolour or invalidate entries. A count of -1 asks for a rebuild, while 0 is a valid empty list.
// The target searches that use the list bring it up to date first, because a build can also drop
// the current target. The search for something usable ahead walks the region's objects directly
// and needs no list.
contact_entry* contact_buffer = nullptr;
int32_t contact_count = -1;
region* contact_region = nullptr;

namespace {

constexpr uint32_t world_object = 0x80000000u;
constexpr uint32_t client_body = 0x4000000u;  // the body of a connected player
constexpr uint32_t class_everywhere = 0x2;   // counts as space, air and ground object
constexpr int32_t mode_bits = 0x1C00;
constexpr int32_t mask_enemy = 0x2000;
constexpr int32_t mask_friendly = 0x4000;
// Holds the enemy and friendly bits and the kind bits, but not 0x2 or the mode bits, so an object
// that counts as being everywhere still needs a matching bit here to be listed.
constexpr int32_t mask_kinds = 0x63FD;
constexpr int16_t colour_unknown = 9;

bool dedicated() { return multiplayer_program && dedicated_server; }
bool tactical_map() { return view_mode == view_mode_tactical_map; }
bool debug_log_deep() { return program_log && log_level > 2; }
bool cheat_switch() { return !multiplayer_program && hotspot_test_mode && *hotspot_test_mode; }
bool on_surface(const region* r) { return r && r->surface_kind != 0; }

dynamic* player() { return dynamics_player_craft(); }
craft_record* player_record() { return craft_record_of(dynamics_player_craft()); }

object_core* object_of(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }
object_core* hud_target(const craft_record& c) { return object_of(c.craft_target); }

// The target operations' common end: the new HUD target, followed by the
// external views outside the tactical map.
void take_target(craft_record& c, object_core* o) {
    // On the tactical map the view target stays as it was, so choosing a target there does not
    // move the external views.
    if (!tactical_map()) view_target = head_handle(o);
    c.craft_target = head_handle(o);
}

bool in_region(const object_core* o, const region* r) { return o && region_from_handle(o->region) == r; }

// The object's side toward the player's craft. Statics carry a race and
// caste but no relations: their tables decide.
bool friendly_to_player(const object_core* o, const dynamic* p) {
    if (!o || !p) return false;
    if (const dynamic* d = o->as_dynamic()) return d->is_friend(p);
    // A static has no relations of its own, so the answer depends on its race and caste alone, and
    // two statics with the same pair get the same side.
    return alliance_is_friendly_to(o->race, o->caste, p->race, p->caste);
}
bool hostile_to_player(const object_core* o, const dynamic* p) {
    if (!o || !p) return false;
    if (const dynamic* d = o->as_dynamic()) return d->is_enemy(p, false);
    return alliance_is_hostile_to(o->race, o->caste, p->race, p->caste);
}

int32_t filter_mask(const craft_record* c) {
    if (tactical_map()) return tacops_filter;
    // Without a craft record the mask is 0, which fails the mode test in radar_add_contact, so
    // nothing gets through the ordinary filter.
    return c ? c->radar_mask : 0;
}

// The list entry of a listed object, or null.
contact_entry* entry_of(const object_core* o) {
    if (!o || !contact_buffer || contact_count <= 0) return nullptr;
    if (const dynamic* d = o->as_dynamic()) {
        const int i = d->contact_index;
        // The index stored in the object may date from an earlier list, so it counts only if it
        // lies inside the current list and the entry there still holds this same object.
        if (i >= 0 && i < contact_count && contact_buffer[i].object == o) return &contact_buffer[i];
        return nullptr;
    }
    // Statics store no index, so finding one costs a search through the whole list.
    for (int i = 0; i < contact_count; ++i)
        if (contact_buffer[i].object == o) return &contact_buffer[i];
    return nullptr;
}

bool group_wanted(const object_core* o, int display) {
    const bool everywhere = (o->class_flags() & class_everywhere) != 0;
    // Display 0 wants the objects without the everywhere flag, display 1 only those with it, and
    // other values take both groups.
    if (display == 0) return !everywhere;
    if (display == 1) return everywhere;
    return true;
}

double dot(const vec3d& a, const vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double distance(const vec3d& a, const vec3d& b) { return std::sqrt(dot(vec3d_sub(a, b), vec3d_sub(a, b))); }

// The nose frame: rows are the craft's axes 1, 2 and 0, so the third
// component of a direction is its cosine off the nose.
struct nose_frame {
    vec3d row[3];
    vec3d origin;
    // The cosine of the angle between the nose and the way to `p`; 0 for
    // the player's own position.
    double score(const vec3d& p) const {
        const vec3d d = vec3d_sub(p, origin);
        const double x = dot(row[0], d), y = dot(row[1], d), z = dot(row[2], d);
        const double length = std::sqrt(x * x + y * y + z * z);
        // With unit axes, a point 3 ahead and 4 to the side scores 3 / 5 = 0.6; one straight ahead
        // scores 1 and one behind scores below 0. Distance cancels out, so two points on the same
        // line from the nose score the same.
        return length > 0 ? z / length : 0;
    }
};
nose_frame nose_of(const dynamic& p) {
    const obj_transform& t = p.transform;
    return {{t.axis(1), t.axis(2), t.axis(0)}, p.position};
}

}  // namespace

void contact_buffer_allocate() {
    if (!contact_buffer) contact_buffer = new contact_entry[contact_capacity];
    // Even when the buffer already exists, the count goes back to -1, so the next build cannot
    // reuse old entries.
    contact_count = -1;
}
void contact_buffer_free() {
    delete[] contact_buffer;
    contact_buffer = nullptr;
    contact_count = -1;
    contact_region = nullptr;
}
void contact_list_invalidate() { contact_count = -1; }

const vec3d& contact_cached_position(contact_entry& e) {
    // The position is worked out only when the entry is marked stale, and later reads return the
    // stored value. For a person the eye height is added along the body's own up axis, so the
    // point lies at the eyes even when the body is tilted.
    if (e.stale && e.object) {
        e.stale = 0;
        e.position = e.object->position_at(scene_frame_clock_ms());
        if (const dynamic* d = e.object->as_dynamic(); d && d->is_person())
            e.position = vec3d_add(e.position, vec3d_scale(d->transform.axis(2), fp_eye_height(*d)));
    }
    return e.position;
}

void contacts_refresh_positions() {
    // The single-player program takes a contact's position once, when it
    // is listed.
    if (!multiplayer_program || !contact_buffer) return;
    for (int i = 0; i < contact_count; ++i) {
        contact_buffer[i].stale = 1;
        contact_cached_position(contact_buffer[i]);
    }
}

void contact_mark_stale(const object_core* o) {
    // Only the flag is set; the new position is worked out when contact_cached_position next reads
    // the entry. An object that is not listed is ignored.
    if (contact_entry* e = entry_of(o)) e->stale = 1;
}

void contacts_clear_screen_positions() {
    cockpit_call_record("contacts_clear_screen_positions");
    if (!contact_buffer) return;
    for (int i = 0; i < contact_count; ++i) contact_buffer[i].screen_x = contact_buffer[i].screen_y = -1;
}

bool radar_build_contacts(region* r) {
    // 1.
    if (tacops_region) r = tacops_region;
    if (!contact_buffer) contact_buffer_allocate();
    dynamic* p = player();
    craft_record* c = player_record();
    // 2.-3.
    double range = 0;
    if (r == contact_region) {
        // The list is kept as long as the region is the same and nobody has invalidated it. The
        // false returned here means nothing was rebuilt; a walk that stops at a full buffer also
        // returns false.
        if (contact_count != -1) return false;
        if (!tactical_map() && p) {
            if (p->is_person() && !cheat_switch()) {
                if (on_surface(r)) range = 50000;
            } else if (c && c->radar_mode != 3 && on_surface(r)) {
                // In state 1 an object 6,000 away is left out; in state 2 or 3 it stays, up to
                // 250,000. Any other state leaves the range unlimited.
                if (c->sensor_state == 1) range = 5000;
                else if (c->sensor_state == 2 || c->sensor_state == 3) range = 250000;
            }
        }
    } else if (c) {
        // When the region changes, a target that is not in the new region is dropped, so callers
        // must read the HUD target after the build if they need the one that is still valid.
        if (object_core* t = hud_target(*c); t && !in_region(t, r)) c->craft_target = {};
    }
    // 4.
    contact_region = r;
    // Objects in other loaded regions may still carry an index from the previous list, so the
    // indices are cleared across all loaded regions and not just in the new one.
    for_each_loaded_region([](region& lr) {
        for (dynamic* d = dynamic_resolve(lr.objects); d; d = dynamic_resolve(d->next)) d->contact_index = -1;
    });
    contact_count = 0;
    // Without a region the list counts as built and empty, and the next call with no region keeps
    // it.
    if (!r) return true;

    // 7.
    auto out_of_range = [&](const object_head* o) {
        return !dedicated() && range > 0 && p && distance(o->position, p->position) > range;
    };
    const obj_transform viewer;
    auto walk = [&](bool everywhere_only) {
        for (object_head* h = r->first_object(); h; h = r->next_object()) {
            // The flag test comes before the cast, which checks nothing itself: only entries
            // marked as world objects are treated as object_core. Shots are passed over.
            if (!(h->flags & world_object) || (h->flags & object_is_shot)) continue;
            auto* o = static_cast<object_core*>(h);
            if (everywhere_only && !(o->class_flags() & class_everywhere)) continue;
            if (out_of_range(o)) continue;
            if (!radar_add_object(o, r, viewer, false)) return false;
        }
        return true;
    };

    // 5. The support unit locator.
    if (c && c->radar_mode == 3) {
        const int32_t mask = filter_mask(c);
        auto add_coloured = [&](object_core* o, int16_t colour) {
            if (!o) return;
            const int before = contact_count;
            radar_add_object(o, r, viewer, true);
            // A forced add leaves the entry in the unknown colour, so the locator writes its own
            // afterwards. The count is compared because the add may store nothing, and then there
            // is no entry at the old count to colour.
            if (contact_count > before) contact_buffer[before].colour = colour;
        };
        for (int slot = 0; slot <= 48; ++slot) {
            craft_record* rec = craft_record_at(slot);
            // The list covers a single region, so used slots whose craft are elsewhere are
            // skipped.
            if (!rec || rec->slot_state == 0 || !in_region(rec, r)) continue;
            int32_t bit = 0x10000;
            int16_t colour = 9;
            if (rec->kind_fighter) bit = 0x20000, colour = 11;
            else if (rec->kind_support) bit = 0x40000, colour = 14;
            else if (rec->kind_vehicle) bit = 0x80000, colour = 99;
            if (mask & bit) add_coloured(rec, colour);
        }
        if (craft_record* carrier = craft_record_at(0)) {
            if (mask & 0x100000)
                for (const probe_slot& s : carrier->probes)
                    if (object_core* o = object_of(s.object); in_region(o, r)) add_coloured(o, 15);
            if (mask & 0x200000)
                for (platform::handle32 h : carrier->drones)
                    if (object_core* o = object_of(h); in_region(o, r)) add_coloured(o, 7);
        }
        if (mask & 0x400000)
            for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
                if (d->person_id >= 0) add_coloured(d, 79);
        // After the craft, probes, drones and persons, the objects that count as being everywhere
        // are added through the ordinary filter, without forcing.
        return walk(true);
    }
    // 6.
    return walk(false);
}

bool radar_add_object(object_core* object, region* r, const obj_transform& frame, bool forced) {
    // False means only that there is no buffer or no room, which ends the caller's walk. An object
    // refused by the filters still gives true, and a dynamic one then gets index -1.
    if (!contact_buffer || contact_count >= contact_capacity) return false;
    const int index = radar_add_contact(object, r, frame, forced);
    if (dynamic* d = object ? object->as_dynamic() : nullptr) d->contact_index = index;
    return true;
}

int radar_add_contact(object_core* object, region*, const obj_transform& frame, bool forced) {
    // 1.
    if (!object || !contact_buffer || contact_count < 0 || contact_count >= contact_capacity) return -1;
    dynamic* p = player();
    craft_record* c = player_record();
    dynamic* full = object->as_dynamic();
    uint32_t flags = 0;
    bool filtered = !dedicated();  // 2. a dedicated server lists everything
    if (filtered && !tactical_map() && c && (c->radar_mode == 4 || c->radar_mode == 5)) {
        // 3. Persons only, split by side.
        if (!full || !full->is_person()) return -1;
        // Mode 4 keeps enemies and mode 5 everyone who is not an enemy, neutral persons included.
        // This test comes before the forced case, so forcing an object does not bypass it.
        if (full->is_enemy(p, false) != (c->radar_mode == 4)) return -1;
    } else if (filtered && !forced) {
        // 4.
        const int32_t mask = filter_mask(c);
        flags = object->class_flags();
        if (flags == 0) return -1;
        // An object with both bits answers to 0x200 alone: flags 0x300 become 0x200, so a mask
        // that has 0x100 but not 0x200 no longer lets it in.
        if (flags & 0x200) flags &= ~0x100u;
        // Setting all the mode bits lets such an object through under any mask that has at least
        // one of them. A mask with none still refuses it on the next line.
        if (flags & class_everywhere) flags |= uint32_t(mode_bits);
        if (!(uint32_t(mask & mode_bits) & flags)) return -1;
        // Leaving out friends or enemies affects only those two sides; an object that is neither
        // passes both tests.
        if (!(mask & mask_friendly) && friendly_to_player(object, p)) return -1;
        if (!(mask & mask_enemy) && hostile_to_player(object, p)) return -1;
        if (!(uint32_t(mask & mask_kinds) & flags)) return -1;
    }
    // 5.-8.
    int16_t colour = colour_unknown;
    if (!forced) {
        if (filtered) {
            // 6. The life byte as a signed value: active (0x80) and dying
            // objects pass, a deactivated one (0x7F) does not.
            const int life = int8_t(object->life);
            // Read as signed, 0x80 is -128 and passes, while 30 to 127 is refused unless it equals
            // life_vanished or the deep debug log is on.
            if (life >= 30 && life != life_vanished && !debug_log_deep()) return -1;
            // 7.
            if (full && (is_cloaked(*full) || (full->state_bits & state_docked) ||
                         (full->is_person() && is_person_concealed(*full)))) {
                // Cloaked, docked and concealed objects are listed only while the player's own
                // cloak system reports ready; without a player they are left out.
                if (!p || !p->cloak_system_ready()) return -1;
            }
        }
        colour = radar_contact_color(object, flags);
    }
    // 9.
    contact_entry& e = contact_buffer[contact_count];
    e = contact_entry{};
    e.object = object;
    e.colour = colour;
    e.position = vec3d_add(obj_transform_rotate(object->transform.origin, frame), frame.origin);
    e.stale = 1;
    // The entry is marked stale just before this call, so the position is taken at the frame's
    // clock, with the eye height added for a person.
    contact_cached_position(e);
    return contact_count++;
}

int16_t radar_contact_color(object_core* object, uint32_t flags) {
    if (!object) return colour_unknown;
    // 1.-2.
    int16_t colour = colour_unknown;
    if (dedicated() && (object->flags & client_body)) colour = 10;
    // Until the object is at least 99 percent identified, none of the rules below run, so its
    // side, derelict state and target slots do not show in its colour.
    if (identified_percent(object) < 99) return colour;
    dynamic* full = object->as_dynamic();
    // 3.
    if (!full && !(object->flags & object_is_shot) && object->location_record()) {
        switch (object->location_kind()) {
        case 1: case 3: colour = 99; break;
        case 2: colour = 40; break;
        case 4: colour = 111; break;
        case 5: colour = 92; break;
        case 6: colour = 127; break;
        case 7: case 8: case 9: case 10: case 12: colour = 74; break;
        default: break;
        }
    }
    // 4.
    dynamic* p = player();
    if (!dedicated() && p) {
        // The rules run from weakest to strongest and a later one overwrites an earlier one. A
        // friendly static of location kind 2 is first 40, then 10 here, and becomes 14 if it sits
        // in a target slot.
        if (friendly_to_player(object, p)) colour = !full || full->takes_player_orders() ? 10 : 101;
        else if (hostile_to_player(object, p)) colour = 79;
    }
    // 5.-7.
    if (flags & 0x200) colour = 15;
    if (object->derelict) colour = 7;
    // Disabled: the damage states that take an object out (a derelict one
    // keeps the derelict colour).
    if (full && !full->derelict && is_disabled(*full)) colour = 8;
    // 8.-9.
    if (craft_record* c = player_record()) {
        const platform::handle32 h = head_handle(object);
        std::span<target_slot> slots = c->targets();
        // Slot 0 is left out, so an object held only there keeps its colour. Slots 1 to 8 are
        // checked, or fewer if the craft has fewer.
        for (size_t i = 1; i < slots.size() && i <= 8; ++i)
            if (slots[i].target == h) colour = 14;
        // This comes last, so a towed object shows 11 even when it is also in a target slot.
        if (c->tow_target == h) colour = 11;
    }
    return colour;
}

void radar_contact_moved(dynamic* object, const vec3d& point, bool stale) {
    contact_entry* e = entry_of(object);
    if (!e) return;
    // A stale report ignores the given point and leaves the position to the next read. Otherwise
    // the point is stored at once, raised to the eyes for a person, and the flag is cleared so
    // that a read does not replace it.
    if (stale) {
        e->stale = 1;
        return;
    }
    e->position = point;
    if (object->is_full() && object->is_person())
        e->position = vec3d_add(point, vec3d_scale(object->transform.axis(2), fp_eye_height(*object)));
    e->stale = 0;
}

void radar_contact_index(object_core* object) {
    if (contact_entry* e = entry_of(object)) e->colour = radar_contact_color(object, object->class_flags());
}

void radar_cycle_target(int mode) {
    craft_record* c = player_record();
    if (!c) return;
    // 1.
    stars_ready = 0;
    // The target and its class are read before the build, which may clear the craft's target when
    // the region changes.
    object_core* current = hud_target(*c);
    const int current_class = current ? current->class_index : -1;
    // 2.
    radar_build_contacts(hud_view_region());
    // 3. The player's own object is listed too; it is never a target.
    const int display = active_display(*c);
    int first = -1, last = -1, at = -1, after = -1, before = -1, before_other = -1;
    for (int i = 0; i < contact_count; ++i) {
        object_core* o = contact_buffer[i].object;
        // The current target marks the place in the list even if its group is not wanted, so the
        // search still continues from there. It counts towards first and last only if it is
        // wanted, which lets a lone wanted target wrap round to itself.
        if (current && o == current && at < 0) {
            at = i;
            if (group_wanted(o, display)) {
                if (first < 0) first = i;
                last = i;
            }
            continue;
        }
        if (!o || o == c || !group_wanted(o, display)) continue;
        if (first < 0) first = i;
        last = i;
        if (at >= 0) {
            if (after < 0) after = i;
        } else {
            before = i;
            if (!current || o->class_index != current_class) before_other = i;
        }
    }
    // 4.
    int chosen = -1;
    switch (mode) {
    case 0:
        // Mode 0 only checks: a target still in the list stays, and one that has dropped out is
        // cleared below unless keep_target is set.
        if (at >= 0) return;
        break;
    // Steps back and wraps round: with contacts A, B, C and B current this gives A, and with A
    // current it gives C. Without a listed current target, before is already the last wanted
    // contact.
    case 1: chosen = before >= 0 ? before : last; break;
    case 2: chosen = after >= 0 ? after : first; break;
    // Looks back for the nearest earlier contact of a different class, then for any earlier one,
    // then wraps to the last.
    case 3: chosen = before_other >= 0 ? before_other : before >= 0 ? before : last; break;
    default: break;
    }
    // 5.-6.
    if (!c->keep_target) c->craft_target = {};
    if (chosen >= 0) take_target(*c, contact_buffer[chosen].object);
}

void radar_get_ahead_target() {
    // 1.
    radar_build_contacts(hud_view_region());
    dynamic* p = player();
    craft_record* c = player_record();
    if (!p || !c) return;
    const nose_frame nose = nose_of(*p);
    // 2.-4.
    const int display = active_display(*c);
    double best = 0;
    for (int i = 0; i < contact_count; ++i) {
        contact_entry& e = contact_buffer[i];
        if (!e.object || !group_wanted(e.object, display)) continue;
        const double score = nose.score(contact_cached_position(e));
        // Starting from 0 shuts out contacts beside or behind the nose. Each better one is taken
        // at once, so scores of 0.5, 0.8 and 0.7 end on the second; if nothing lies ahead, the old
        // target stays.
        if (score <= best) continue;
        best = score;
        take_target(*c, e.object);
        if (c->kind_vehicle && !c->targets().empty()) {
            c->targets()[0].state = 1;
            c->targets()[0].target = head_handle(e.object);
        }
    }
}

int radar_target_interactive_ahead() {
    dynamic* p = player();
    craft_record* c = player_record();
    if (!p || !c) return 0;
    // 1.
    const nose_frame nose = nose_of(*p);
    double best = 0;
    int result = 0;
    float margin = p->is_person() && p->in_space() ? 50.0f : 1.0f;
    // The margin of 1 becomes 50, and the 50 of a person in space becomes 2,500.
    if (program_log || cheat_switch()) margin *= 50.0f;
    // 2.-3.
    region* r = region_from_handle(p->region);
    if (!r) return 0;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (d == p || d->life != life_active) continue;
        const objdef* def = d->definition();
        int kind = 0;
        if (d->is_player_craft() && !d->is_person()) kind = 1;
        else if (d->is_djp_class()) kind = 3;
        else if (d->is_supply_platform() || (def && def->class_type == 28)) kind = 2;
        else if (object_fleet_asset_class(*d)) kind = 1;
        // Only what can be used competes: a marine or a wall nearer the nose
        // must not take the target from the pad or station beside it.
        if (kind == 0) continue;
        const double apart = distance(d->position, p->position);
        // The reach runs from surface to surface: radii of 20 and 10 with a margin of 1 allow
        // centres up to 31 apart. Among the objects within reach, the angle off the nose decides,
        // not the distance.
        if (apart > double(d->radius) + double(p->radius) + double(margin)) continue;
        if (apart >= 10000) continue;
        const double score = nose.score(d->position);
        if (score <= best) continue;
        best = score;
        take_target(*c, d);
        result = kind;
    }
    return result;
}

bool radar_target_nearest(int flags) {
    // 1.
    radar_build_contacts(hud_view_region());
    dynamic* p = player();
    craft_record* c = player_record();
    if (!p || !c) return false;
    object_core* reference = p;
    if (flags & nearest_from_target) {
        // Read after the build, so a target the build has just dropped is not used as the
        // reference.
        reference = hud_target(*c);
        if (!reference) return false;
    }
    // 2.-3.
    object_core* chosen = nullptr;
    int best = 0;
    for (int i = 0; i < contact_count; ++i) {
        contact_entry& e = contact_buffer[i];
        dynamic* d = e.object ? e.object->as_dynamic() : nullptr;
        if (!d || d->life != life_active || d->derelict) continue;
        const objdef* def = d->definition();
        const int type = def ? def->class_type : -1;
        const bool weapon = def && (def->class_flags & 0x4000);
        if ((flags & nearest_skip_civil) && type == 2) continue;
        // With either weapon flag only weapons stay in; without them weapons are left out.
        if ((flags & (nearest_own_weapons | nearest_weapons)) != 0 ? !weapon : weapon) continue;
        if (flags & nearest_own_weapons) {
            // Own weapons are recognised by their home being the player, and the enemy test is
            // skipped for them, since it would reject them.
            if (object_of(d->home) != p) continue;
        } else if (!d->is_enemy(p, false)) {
            continue;
        }
        if (flags & nearest_targeting) {
            if (!(flags & nearest_weapons)) {
                if (type == 2 || type == 3 || type == 25 || type == 26) continue;
                if ((flags & nearest_engaging) && !object_engaging_player(*d)) continue;
            }
            if (d->get_target() != reference) continue;
        }
        const int apart = float_to_int(float(distance(contact_cached_position(e), reference->position)));
        // Distances are compared as whole numbers, and on a tie the contact listed first wins. The
        // test for an earlier choice is needed because best starts at 0, which would otherwise
        // refuse everything.
        if (chosen && apart >= best) continue;
        chosen = d;
        best = apart;
    }
    // 4.
    if (!chosen) return false;
    take_target(*c, chosen);
    return true;
}

void radar_install() {
    contact_buffer_allocate();
    world_import.contact_list_rebuild = contact_list_invalidate;
    damage_import.radar_contact_refresh = [](dynamic* object) { radar_contact_index(object); };
    dynamics_import.contact_moved = radar_contact_moved;
}

void radar_uninstall() {
    // The hook is cleared only if it still points at this radar's function, so a handler installed
    // later by someone else survives.
    if (world_import.contact_list_rebuild == contact_list_invalidate) world_import.contact_list_rebuild = nullptr;
    damage_import.radar_contact_refresh = nullptr;
    if (dynamics_import.contact_moved == radar_contact_moved) dynamics_import.contact_moved = nullptr;
    contact_buffer_free();
}
