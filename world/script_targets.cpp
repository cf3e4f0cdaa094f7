// Target ids, script flags and condition kinds.
#include "world/script_targets.h"

#include <cmath>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/mission_objectives.h"
#include "world/objects.h"

// Turns the ids used in mission scripts into world objects, keeps a word of flags for each mission
// id and decides whether a script condition holds. script_resolve_target goes from an id to one
// object, while script_target_matches asks whether a given object fits an id; the wider searches
// of the first use the second as their test. script_condition_holds builds on both, on the flag
// words and on a same-region distance test. The detection state and the flag array are shared by
// all scripts.
script_detection_state script_detection;
// Indexed by id - mission_id_first. in_mission_range is the only guard on that index, so the
// mission range must not span more than 2,048 ids.
std::array<uint32_t, 2048> script_flags{};
namespace {
int held_item_count(const dynamic* object, int item_type) {
    return object ? const_cast<dynamic*>(object)->item_count(item_type) : 0;
}
}  // namespace
int (*script_item_count)(const dynamic* object, int item_type) = held_item_count;

// The cast down to dynamic is unchecked, so the flag test must come first; static objects and null
// give null.
dynamic* as_full_dynamic(object_head* object) {
    if (!object || (object->flags & object_is_dynamic) == 0) return nullptr;
    return static_cast<dynamic*>(static_cast<object_core*>(object));
}

namespace {

const dynamic* as_full(const object_head* object) { return as_full_dynamic(const_cast<object_head*>(object)); }

region* region_of_object(const object_core* object) { return object ? region_from_handle(object->region) : nullptr; }

bool in_mission_range(int id) { return id >= mission_id_first && id <= mission_id_last; }

object_head* location_static(const region* r, int id) {
    if (!r) return nullptr;
    // The first location with this id decides, even when its object no longer resolves; a later
    // duplicate is not tried.
    for (const region_location& l : region_locations(*r))
        if (l.id == id) return head_resolve(l.static_object);
    return nullptr;
}

template <typename F>
dynamic* first_full(const region* r, F match) {
    if (!r) return nullptr;
    // The walk ends at the first handle that does not resolve. Objects that are not full are
    // passed over, but their links are still followed.
    for (platform::handle32 h = r->objects; dynamic* d = dynamic_resolve(h); h = d->next)
        if (d->is_full() && match(d)) return d;
    return nullptr;
}

// Ids that name a link of self or the detected object are followed directly. Ids from 1 to
// mission_id_first - 1 are locations with static objects, and the rest are matched against full
// dynamic objects. Both searches try self's own region before the other loaded ones.
object_head* resolve(dynamic* self, int id) {
    switch (id) {
    case target_none:
        return nullptr;
    case target_self:
        return self;
    case target_home:
        return self ? head_resolve(self->home) : nullptr;
    case target_leader:
        return self ? head_resolve(self->leader) : nullptr;
    case target_target:
        return self ? head_resolve(self->target) : nullptr;
    case target_detected:
        return head_resolve(script_detection.detected);
    default:
        break;
    }
    if (id >= 1 && id < mission_id_first) {
        region* own = region_of_object(self);
        if (object_head* o = location_static(own, id)) return o;
        object_head* found = nullptr;
        for_each_loaded_region([&](region& r) {
            // The callback cannot stop the walk, so the test of found keeps the first hit, and own
            // is skipped because it was searched already.
            if (!found && &r != own) found = location_static(&r, id);
        });
        return found;
    }
    region* own = region_of_object(self);
    auto match = [&](const dynamic* d) { return script_target_matches(self, d, id); };
    // When several objects fit, the first in self's region wins; for target_any that may be self.
    if (dynamic* d = first_full(own, match)) return d;
    dynamic* found = nullptr;
    for_each_loaded_region([&](region& r) {
        if (!found && &r != own) found = first_full(&r, match);
    });
    return found;
}

double distance(const object_head* a, const object_head* b) {
    const vec3d d = vec3d_sub(a->position, b->position);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Same region; with a margin, also no farther apart than the radii and it
// (`strict`: closer than that).
bool near_in_region(const object_core* a, const object_core* b, int margin, bool strict) {
    // Objects without a region are never near anything, whatever the margin.
    if (!a || !b || !region_of_object(a) || region_of_object(a) != region_of_object(b)) return false;
    if (margin == 0) return true;
    // With radii 10 and 20 and a margin of 100 the reach is 130; at exactly 130 the plain test
    // holds and the strict one fails. A negative margin demands that the spheres overlap.
    const double reach = double(a->radius) + double(b->radius) + margin;
    return strict ? distance(a, b) < reach : distance(a, b) <= reach;
}

// May be null, which near_in_region answers with false.
dynamic* carrier() {
    craft_record* c = craft_record_at(0);
    return c;
}

bool flag_of(dynamic* self, int id, uint32_t bits) { return script_flags_test_for(bits, self, id) != 0; }

}  // namespace

// Null is a normal result that callers must handle. Only a failed lookup is logged, so target_none
// stays silent.
object_head* script_resolve_target(dynamic* self, int id) {
    object_head* o = resolve(self, id);
    if (!o && id != target_none && program_log)
        log_printf("SCRIPT ERROR: %s failed to locate id %d\n", self ? full_name(self) : "", id);
    return o;
}

dynamic* script_resolve_dynamic(dynamic* self, int id) { return as_full_dynamic(script_resolve_target(self, id)); }

// Only full dynamic objects can match, so a static home fits no id here, although resolve returns
// it for target_home.
bool script_target_matches(const dynamic* self, const object_head* other_head, int id) {
    const dynamic* other = as_full(other_head);
    if (!other) return false;
    switch (id) {
    case target_self:
        return other == self;
    case target_any:
        return true;
    case target_player:
        return other == dynamics_player_craft();
    case target_home:
        return self && head_resolve(self->home) == other;
    case target_leader:
        return self && head_resolve(self->leader) == other;
    case target_target:
        return self && head_resolve(self->target) == other;
    case target_detected:
        return head_resolve(script_detection.detected) == other;
    case target_derelict:
        return other->derelict != 0;
    case target_sos:
        return (other->surrendered & 1) != 0;
    default:
        // Ids up to target_self are compared with the main script id, higher ones with the
        // alternative id.
        return id <= target_self ? other->script_id_main == id : other->script_id_alt == id;
    }
}

// A dynamic object answers with its main script id even when r is null; a static one must be
// listed among r's locations.
int16_t region_location_id(const region* r, const object_head* object) {
    if (!object) return -1;
    if (const dynamic* d = as_full(object)) return d->script_id_main;
    if (!r) return -1;
    for (const region_location& l : region_locations(*r))
        if (l.static_object && head_resolve(l.static_object) == object) return l.id;
    return -1;
}

bool region_has_mission_id(const region* r, int mission_id) {
    return first_full(r, [&](const dynamic* d) { return d->script_id_main == mission_id; }) != nullptr;
}

void script_flags_set(uint32_t bits, int id) {
    if (in_mission_range(id)) script_flags[size_t(id - mission_id_first)] |= bits;
}
void script_flags_clear(uint32_t bits, int id) {
    if (in_mission_range(id)) script_flags[size_t(id - mission_id_first)] &= ~bits;
}
uint32_t script_flags_test(uint32_t bits, int id) {
    return in_mission_range(id) ? script_flags[size_t(id - mission_id_first)] & bits : 0;
}

namespace {

// The mission id a target id's flag word belongs to, or 0.
int flag_id(dynamic* self, int id) {
    // A mission id needs no lookup, so its flags can be set and tested while no such object is
    // loaded.
    if (in_mission_range(id)) return id;
    const dynamic* d = script_resolve_dynamic(self, id);
    // The 0 returned for "no flag word" works because the flag functions ignore ids outside the
    // mission range; 0 must stay outside it.
    return d && in_mission_range(d->script_id_main) ? d->script_id_main : 0;
}

}  // namespace

void script_flags_set_for(uint32_t bits, dynamic* self, int id) { script_flags_set(bits, flag_id(self, id)); }
void script_flags_clear_for(uint32_t bits, dynamic* self, int id) { script_flags_clear(bits, flag_id(self, id)); }
uint32_t script_flags_test_for(uint32_t bits, dynamic* self, int id) {
    return script_flags_test(bits, flag_id(self, id));
}

// Distance kinds take their margin from arg2, and 0 there means anywhere in the same region. A
// target that cannot be found makes its condition false in the kinds that need the object, and an
// unknown kind is false.
bool script_condition_holds(dynamic* self, int kind, int16_t arg1, int16_t arg2) {
    // Position is meaning here: kind 4 takes the first entry, so kind 6 tests flag_docked and kind
    // 10 tests 0x40. The 15 entries must stay in step with the range 4 to 18 below.
    static constexpr uint32_t flag_kinds[] = {flag_seen,  flag_destroyed_by, flag_docked, flag_sos,   flag_crippled,
                                              flag_unused, 0x40,             0x80,        0x100,      0x200,
                                              0x400,      0x800,             0x1000,      0x2000,     0x4000};
    if (kind >= 4 && kind <= 18) return flag_of(self, arg1, flag_kinds[kind - 4]);
    dynamic* player = dynamics_player_craft();
    switch (kind) {
    case 0:
        return near_in_region(self, carrier(), arg2, false);
    case 1:
        return player && near_in_region(self, player, arg2, false);
    case 2:
        // Needs a player craft even when it is the carrier that is near.
        return player && (near_in_region(self, player, arg2, true) || near_in_region(self, carrier(), arg2, true));
    case 3: {
        const mission_objective* o = mission_current_objective();
        return o && o->key == arg1;
    }
    case 19: {
        const dynamic* d = script_resolve_dynamic(self, arg1);
        const region* r = d ? region_of_object(d) : nullptr;
        return r && r->index == arg2;
    }
    case 20:
    case 21: {
        dynamic* d = script_resolve_dynamic(self, arg1);
        const dynamic* tower = d ? dynamic_resolve(d->towed_by) : nullptr;
        // The tow link must agree from both ends; a towed_by left over from a tower that now pulls
        // something else does not count.
        if (!tower || dynamic_resolve(tower->tow_target) != d) return false;
        // Kind 20 accepts any tower, kind 21 only the object arg2 resolves to.
        return kind == 20 || script_resolve_target(self, arg2) == tower;
    }
    case 22: {
        const dynamic* d = script_resolve_dynamic(self, arg1);
        return d && script_item_count && script_item_count(d, arg2) != 0;
    }
    case 23:
        script_resolve_target(self, arg1);
        return true;
    case 24: {
        const dynamic* d = script_resolve_dynamic(self, arg1);
        return d && near_in_region(self, d, arg2, false);
    }
    case 25: {
        const dynamic* d = script_resolve_dynamic(self, arg1);
        // Two values share arg2, race in the low byte and caste in the high one: 0x0203 asks for
        // race 3 and caste 2. The unsigned type keeps a negative arg2 from spreading its sign into
        // the shifted caste.
        const uint16_t kinds = uint16_t(arg2);
        return d && alliance_race_matches(d->race, kinds & 0xff) && alliance_caste_matches(d->caste, kinds >> 8);
    }
    case 26: {
        const dynamic* d = script_resolve_dynamic(self, arg1);
        return d && d->attack_announced != 0;
    }
    case 27: {
        const dynamic* d = script_resolve_dynamic(self, arg1);
        return d && d->condition <= arg2;
    }
    case 28:
        // The local-player test stands first in this and the other gamer conditions, so gamer is
        // not read when it fails.
        return mission_local_player() && gamer->status == 1;
    case 29:
        return mission_local_player() && gamer->points >= arg1;
    case 30:
        // A negative rank matches nothing, not even an equal negative arg1; career below follows
        // the same rule.
        return mission_local_player() && gamer->rank >= 0 && gamer->rank == arg1;
    case 31:
        return flag_of(self, arg1, flag_picked_up);
    case 32:
        // Compares the race exactly, unlike kind 25, which goes through the alliance match.
        return mission_local_player() && player && player->race == arg1;
    case 33:
        return mission_local_player() && player && player->caste == arg1;
    case 34:
        return flag_of(self, arg1, flag_landed);
    case 35:
        return mission_local_player() && gamer->career >= 0 && gamer->career == arg1;
    default:
        return false;
    }
}
