// Target lists, the target search and the bay launches (see targets.h).
#include "ai/targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "ai/craft_ai.h"
#include "ai/object_kinds.h"
#include "ai/person_orders.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Both planet site hooks must be set before site_has_room can accept an object on a surface; with
// either one null it refuses.
targets_imports targets_import;

namespace {

using platform::handle32;
using namespace ai_kinds;

constexpr uint32_t class_air_unit = 0x8;
// Stands for no limit while the target list has a free slot. An object at this distance (2^30) or
// beyond is not listed.
constexpr float unlisted = float(1 << 30);
// Also the size of the local arrays in build_target_list and ai_search. tracked_slots clamps to
// it, so raising a clamp without the arrays would overrun them.
constexpr int max_tracked = 24;

const objdef* def_of(const dynamic& d) { return d.definition(); }
bool person_type(int t) { return t == 5 || (t >= 7 && t <= 9) || (t >= 34 && t <= 37); }
bool weapon_class(const dynamic* d) { return d && (flags_of(*d) & class_weapon); }
// The damage code marks an object crippled when its systems fall to 15.
bool crippled(const dynamic& d) { return d.systems_condition <= 15; }
// Stricter than the ai_kinds version, which accepts an object that is not full whatever its life.
// Where both are visible, a dynamic pointer picks this one as the exact match.
bool active(const dynamic* d) { return d && d->life == life_active; }

// A definition's class type (the bays name their craft by definition).
int definition_type(int index) {
    // Index 0 means no definition. The result -1 matches none of the types the launches ask for.
    return index > 0 && index < objdef_count && size_t(index) < objdef_table.size() ? objdef_table[size_t(index)].class_type
                                                                                  : -1;
}

// A live view into the object's block, so writes through it change the object. The smallest of the
// three counts wins: a count of 16 over a block of 10 handles gives 10 slots.
std::span<handle32> tracked_slots(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.tracked);
    const size_t n = std::min<size_t>({size_t(d.tracked_count), size_t(max_tracked), bytes.size() / sizeof(handle32)});
    return {reinterpret_cast<handle32*>(bytes.data()), n};
}
std::span<bay_entry> bay_slots(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.bay_craft);
    // Tested before the cast, since a negative capacity turned into size_t would become huge and
    // no longer limit anything.
    if (d.bay_capacity <= 0) return {};
    const size_t n = std::min<size_t>(size_t(d.bay_capacity), bytes.size() / sizeof(bay_entry));
    return {reinterpret_cast<bay_entry*>(bytes.data()), n};
}
std::span<turret_entry> turret_slots(dynamic& d) {
    const objdef* def = def_of(d);
    const std::span<uint8_t> bytes = block_bytes(d.turrets);
    if (!def || def->turret_count <= 0) return {};
    // The count comes from the class but the storage from the object, so the block's own size has
    // to bound it.
    const size_t n = std::min<size_t>(size_t(def->turret_count), bytes.size() / sizeof(turret_entry));
    return {reinterpret_cast<turret_entry*>(bytes.data()), n};
}

double centre_distance(const object_head& a, const object_head& b) {
    return vec3d_length(vec3d_sub(a.position, b.position));
}
// The class's far range holds an enemy when the centres with both hulls
// are not farther apart than it.
bool within_far_range(const dynamic& d, const dynamic& t) {
    // With a max_range of 5000 and radii of 100 and 50, the centres may be up to 4850 apart.
    // Without a definition the range is 0.
    const objdef* def = def_of(d);
    const double far = def ? double(def->max_range) : 0.0;
    return centre_distance(d, t) + double(d.radius) + double(t.radius) <= far;
}

// Ground and naval units whose reach follows the height envelope.
bool envelope_type(int t) {
    switch (t) {
    case 3: case 11: case 13: case 14: case 17: case 18: case 25: case 27: case 28: case 32: case 33: return true;
    default: return false;
    }
}

// Reach depends on how high the target is above the bottom of d's model. A height_high of 0 means
// there is no envelope and every distance passes; a target below the model's bottom is out of
// reach. Targets that are not air units use min_range whatever their height above it.
bool envelope_reach(dynamic& d, const objdef& def, const dynamic& c, float distance) {
    const float bottom = def.height_low, top = def.height_high;
    if (top == 0) return true;
    const float h = float(c.position.z - (d.position.z - d.model_bottom_offset()));
    if (h < 0) return false;
    float range = def.min_range;
    if (flags_of(c) & class_air_unit) {
        if (h > top || h < bottom) return false;
        // The range runs linearly from min_range at the bottom to max_range at the top. With
        // heights 0 to 1000 and ranges 2000 to 6000, a target at 500 gets 4000. Equal heights take
        // min_range, which avoids dividing by zero.
        range = top == bottom ? def.min_range
                              : def.min_range + (h - bottom) * (def.max_range - def.min_range) / (top - bottom);
        range = std::max(range, 0.0f);
    }
    // A player craft flying low and slow (flight mode 1) shows a quarter
    // of the echo.
    if (const craft_record* record = c.owner_slot >= 0 ? craft_record_of(&c) : nullptr; record && record->flight_mode < 2)
        range *= 0.25f;
    // The comparison is strict, so a range held at 0 reaches nothing, not even a touching hull.
    return distance < range;
}

// The tests that do not depend on distance. build_target_list runs them after its cheap distance
// check and before the reach test.
bool trackable(dynamic& d, dynamic& x, bool thinker_person) {
    if (&x == &d || x.life != life_active) return false;
    if (d.keyed_record && x.keyed_record) return false;  // two placed terrain objects
    const bool x_person = x.is_person();
    if (x_person && is_person_concealed(x)) return false;
    if (x.cloak_state == cloak_on && !d.cloak_system_ready()) return false;
    if (x.state_bits & state_docked) return false;
    // Only a person on foot may list these two kinds.
    if (!thinker_person && (x.is_djp_class() || x.is_supply_platform())) return false;
    return !x.towed_by;
}

// Either handle is enough: an object counts as attacking when d is its goal or its current target.
bool is_attacking(const dynamic& t, const dynamic& d) {
    const handle32 self = head_handle(&d);
    return t.goal == self || t.target == self;
}

// The class of a launched or listed object for the wanted counts: 0 the
// persons, else the index of its type in the launch order; -1 none.
int force_index(int type) {
    // Every person type shares index 0, so a person launched as type 8 or 9 still counts against
    // the persons wanted. That is why the loop starts at 1.
    if (person_type(type)) return 0;
    for (int i = 1; i < 8; ++i)
        if (response_types[i] == type) return i;
    return -1;
}

void tell_pilot(int slot, const char* key) {
    if (factory_import.pilot_radio_message) factory_import.pilot_radio_message(slot, msgtree_lookup(key));
}

// Without a gamer there is no officer, and a player's carrier then does not engage by itself.
bool tactical_officer_on_station() {
    const PERSON_CLASS* officer = gamer ? gamer->person(8) : nullptr;
    return officer && officer->is_alive() && officer->duty == duty_code::on_station;
}

// Step 4 of the search: the player's carrier and fighters.
void player_search(dynamic& d, craft_record& record, bool already_engaged) {
    // Runs on the freshly built list, while already_engaged describes the list before it. Unlike
    // ai_search, it counts listed enemies without testing the class's far range.
    bool hostile_persons = false, hostile_craft = false;
    for (handle32 h : tracked_slots(d)) {
        dynamic* x = dynamic_resolve(h);
        if (!x || !d.is_enemy(x, false)) continue;
        (x->is_person() ? hostile_persons : hostile_craft) = true;
    }
    const objdef* def = def_of(d);
    const int32_t full_speed = def ? def->max_speed : 0;
    if (!hostile_persons && !hostile_craft) {
        if (record.kind_fighter && order_is_free(d)) tell_pilot(d.owner_slot, "PILOT_SEARCHING");
        // Nothing near: the next look comes three periods later.
        d.think_period += 2 * d.think_countdown;
        d.think_countdown *= 3;
        return;
    }
    // An enemy craft was already listed at the last look, so the speed, the engagement and the
    // pilot's message are not repeated.
    if (already_engaged) return;
    if (record.kind_carrier) {
        if (tactical_officer_on_station()) {
            // A carrier with something in tow keeps its speed but still engages.
            if (!d.tow_target) record.current_speed = full_speed;
            record.engage();
        }
    } else if (record.kind_fighter) {
        record.current_speed = full_speed;
        record.engage();
        tell_pilot(d.owner_slot, hostile_craft ? "PILOT_ONE_HOSTILE" : "PILOT_MULTIPLE_HOSTILES");
    }
}

// Counts only slots in state 1 whose handle still resolves, so an object that is gone no longer
// takes up a place.
int bay_objects_out(dynamic& d, bool persons) {
    int out = 0;
    for (const bay_entry& b : bay_slots(d)) {
        const dynamic* o = b.state == 1 ? dynamic_resolve(b.craft) : nullptr;
        if (o && o->is_person() == persons) ++out;
    }
    return out;
}

bool crowded(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return r && (r->flags & (crowd_persons | crowd_station_persons));
}

// A person under threat takes cover: prone when hurt or holding a heavy
// item, else it draws its best weapon and crouches.
void take_cover(dynamic& d) {
    // Swimmers and persons in maneuver 12 or 13 keep their posture and item.
    if (d.is_afloat() || d.maneuver == 12 || d.maneuver == 13) return;
    const int item = fp_current_item(d);
    if (d.derelict || item == 12 || item == 13 || item == 14) {
        fp_set_posture(d, 2);
    } else {
        // Both -1 (none or not ready) and 0 lead to drawing a weapon; a person with another item
        // in hand keeps it.
        if (item <= 0) fp_select_best_weapon(d, 0);
        fp_set_posture(d, 1);
    }
}

// Step 5 of the search: AI objects with bays, and persons.
void ai_search(dynamic& d) {
    // First notes which kinds of enemy are listed within far range, then acts: a person takes
    // cover, while an object with bays launches.
    bool hostile_persons = false, hostile_craft = false;
    for (handle32 h : tracked_slots(d)) {
        dynamic* x = dynamic_resolve(h);
        if (!x || !d.is_enemy(x, false) || !within_far_range(d, *x)) continue;
        (x->is_person() ? hostile_persons : hostile_craft) = true;
        if (hostile_persons && hostile_craft) break;
    }
    // A network client stops here, so it neither launches nor changes a person's posture from this
    // search.
    if (dynamics_network_client() || (!hostile_persons && !hostile_craft)) return;
    if (d.is_person()) {
        take_cover(d);
        return;
    }
    // Type 26 keeps up to two craft and two persons out whatever the threat: with one craft out it
    // launches one more. These launches have no target; the response table below may add others.
    if (type_of(d) == 26) {
        if (hostile_craft) {
            const int out = bay_objects_out(d, false);
            if (out < 2) launch_bay_craft(d, nullptr, 22, 0, 2 - out);
        }
        if (hostile_persons && !crowded(d)) {
            const int out = bay_objects_out(d, true);
            if (out < 2) launch_bay_craft(d, nullptr, 7, 0, 2 - out);
        }
    }
    // The list may change under the launches (a launch links a new object,
    // never into the slots): walk a copy.
    handle32 slots[max_tracked];
    const std::span<handle32> live = tracked_slots(d);
    const size_t n = live.size();
    std::copy(live.begin(), live.end(), slots);
    for (size_t i = 0; i < n; ++i) {
        dynamic* t = dynamic_resolve(slots[i]);
        if (!t || !d.is_enemy(t, false) || !within_far_range(d, *t)) continue;
        if (const response_force* force = response_for(d, *t, is_attacking(*t, d))) {
            // A copy, because the table's row is shared and constant. Lack of room drops only the
            // persons; craft in the same response still go.
            response_force wanted = *force;
            if (wanted[0] > 0 && !site_has_room(d)) wanted[0] = 0;
            dispatch_response(d, *t, wanted);
        }
    }
}

// --- the response table ---

enum when_attacking : uint8_t { if_attacking, if_not_attacking, either };

// Short lists are filled with 0 or null, which row_matches skips. A force is indexed like
// response_types: {0, 0, 0, 2, 1} wants two of entry 3 and one of entry 4.
struct response_row {
    std::array<int, 3> threat;  // class types; -2 the persons; 0 ends
    std::array<int, 4> own;     // class types; 0 ends
    std::array<const char*, 5> names;  // class names of the object; null ends
    when_attacking when;
    response_force force;
};

constexpr int persons = -2;
// response_for takes the first row that fits, so the order of rows decides where two overlap. For
// example, a type 23 threat not attacking a type 24 object gets two of entry 3.
const response_row response_rows[] = {
    {{persons}, {26, 25, 28, 27}, {"BARRACKS", "BUNKER", "BUNKER2", "CMD", "COMMS"}, if_attacking, {2}},
    {{persons}, {26, 25, 28, 11}, {"BARRACKS", "BUNKER", "BUNKER2", "CMD"}, if_not_attacking, {2}},
    {{18}, {25, 11}, {}, if_attacking, {0, 0, 1}},
    {{14, 18, 28}, {11}, {}, if_not_attacking, {0, 0, 1}},
    {{19}, {11}, {}, either, {0, 0, 0, 1}},
    {{22}, {11, 26}, {}, if_attacking, {0, 0, 0, 1}},
    {{22}, {11}, {}, if_not_attacking, {0, 0, 0, 1}},
    {{23}, {26}, {}, if_attacking, {0, 0, 0, 2, 1}},
    {{23, 24}, {24}, {}, if_not_attacking, {0, 0, 0, 2}},
    {{23, 24}, {11}, {}, if_not_attacking, {0, 0, 0, 1}},
    {{24}, {26}, {}, if_attacking, {0, 0, 0, 0, 0, 1}},
    {{24}, {24}, {}, if_attacking, {0, 0, 0, 2}},
    {{26}, {24}, {}, if_not_attacking, {0, 0, 0, 2}},
};

bool same_name(const char* a, const char* b) { return platform::equal_nocase(a, b); }

// The threat and the attack condition must both fit, but for the object itself either its type or
// its class name is enough.
bool row_matches(const response_row& row, int own_type, const char* own_name, int threat_type, bool threat_person,
                 bool attacking) {
    if (row.when == if_attacking && !attacking) return false;
    if (row.when == if_not_attacking && attacking) return false;
    bool threat = false;
    // Persons are matched by is_person, not by type number. Skipping 0 keeps a threat of type 0
    // from matching the filler.
    for (int t : row.threat) threat = threat || (t == persons ? threat_person : (t != 0 && t == threat_type));
    if (!threat) return false;
    for (int t : row.own)
        if (t != 0 && t == own_type) return true;
    for (const char* n : row.names)
        if (n && own_name && same_name(n, own_name)) return true;
    return false;
}

dynamic* launch_one(dynamic& d, dynamic& threat, int force) {
    int type = response_types[force];
    // Against a threat on a surface, persons go out as type 8 or 9 at random instead of the
    // table's type.
    if (force == 0 && on_surface(threat)) type = (crt::rand() & 1) ? 9 : 8;
    return launch_bay_craft(d, &threat, type, 0, 1);
}

}  // namespace

// The result points into the constant table, so it stays valid and must not be freed; null means
// no response.
const response_force* response_for(const dynamic& d, const dynamic& threat, bool attacking) {
    const class_entry* c = class_tree_from_handle(d.class_entry);
    const char* name = c ? c->name.get() : nullptr;
    for (const response_row& row : response_rows)
        if (row_matches(row, type_of(d), name, type_of(threat), threat.is_person(), attacking)) return &row.force;
    return nullptr;
}

// The distance is the gap between the hulls, as build_target_list computes it. Off a surface no
// limit applies.
bool target_in_reach(dynamic& d, const dynamic& c, float distance) {
    if (!on_surface(d)) return true;
    if (distance > 250000.0f) return false;
    // Two craft closer than 500 are out of each other's reach; the limit does not apply when
    // either is a person.
    if (!c.is_person() && !d.is_person() && distance < 500.0f) return false;
    const objdef* def = def_of(d);
    const int type = def ? def->class_type : -1;
    if (type == 2) return false;
    if (type == 24) return (def->class_flags & class_air_unit) != 0;
    // Without a definition the type is -1 and the function returns here, so def is not null on the
    // next line.
    if (!envelope_type(type)) return true;
    return envelope_reach(d, *def, c, distance);
}

// Keeps the nearest trackable objects in a sorted local array, then writes the slots in one go.
// Every slot is rewritten, so whatever must be known about the old list has to be read before the
// call.
void build_target_list(dynamic& d) {
    const std::span<handle32> slots = tracked_slots(d);
    // The slots by distance, then by place in the list: what inserting each
    // object of the list in turn behind the equal distances gives.
    struct tracked {
        float distance;
        uint32_t order;
        dynamic* object;
        // The order breaks ties: of two objects at 1200 the one with the lower order comes first,
        // whichever was considered first.
        bool operator<(const tracked& o) const { return distance < o.distance || (distance == o.distance && order < o.order); }
    };
    tracked kept[max_tracked];
    size_t count = 0;
    region* r = region_from_handle(d.region);
    const bool thinker_person = d.is_person();
    // In space everything is in reach: the test is needed on a surface only.
    const bool reach_test = !thinker_person && r && r->surface_kind != 0;
    // Needs at least one slot: with none, a count of 0 would read in front of the array. Both
    // walks below therefore test that the slots are not empty.
    auto cutoff = [&] { return count < slots.size() ? unlisted : kept[count - 1].distance; };
    auto consider = [&](dynamic& x, uint32_t order) {
        // Centres 1000 apart with radii of 300 and 200 give 500; overlapping hulls give 0.
        const float dist = std::max(0.0f, float(centre_distance(d, x)) - x.radius - d.radius);
        // Beyond the last slot nothing enters: the cheap test first.
        const tracked candidate{dist, order, &x};
        if (!(dist < unlisted) || (count == slots.size() && !(candidate < kept[count - 1]))) return;
        if (!trackable(d, x, thinker_person)) return;
        if (reach_test && !target_in_reach(d, x, dist)) return;
        size_t at = std::upper_bound(kept, kept + count, candidate) - kept;
        // Growing the count first makes room for the shift. On a full list the last entry drops
        // off: 100, 200, 300 with a new 150 becomes 100, 150, 200.
        if (count < slots.size()) ++count;
        for (size_t k = count - 1; k > at; --k) kept[k] = kept[k - 1];
        kept[at] = candidate;
    };
    // A radius that is not finite would give the index no usable search bound, so such an object
    // walks the region's whole list instead.
    const region_index* index = r && !slots.empty() && std::isfinite(d.radius) ? region_index_of(*r) : nullptr;
    if (index) {
        // Hulls: an object is nearer than its centre by up to the largest radius.
        const double widen = double(index->max_radius()) + double(d.radius);
        // Passed as a function because the cutoff shrinks while the list fills. With a cutoff of
        // 1000, a largest radius of 400 and an own radius of 100, centres up to 1500 away still
        // matter.
        index->visit_near(d.position, [&] { return double(cutoff()) + widen; }, consider);
    } else if (r && !slots.empty()) {
        uint32_t order = 0;
        for (dynamic* x = dynamic_resolve(r->objects); x; x = dynamic_resolve(x->next)) consider(*x, order++);
    }
    // Slots beyond the kept objects are cleared, so no target from an earlier look remains.
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = i < count ? head_handle(kept[i].object) : handle32{};
    const std::span<turret_entry> turrets = turret_slots(d);
    // Each turret takes the nearest object it can engage and passes it on to all later turrets,
    // which replace it if they find their own. If turret 0 can engage A, turret 1 only B and
    // turret 2 nothing, they end with A, B, B. With nothing passed on, a turret keeps its old
    // target.
    for (size_t t = 0; t < turrets.size(); ++t) {
        for (handle32 h : slots) {
            const dynamic* x = dynamic_resolve(h);
            if (!x || !can_engage(d, *x, int(t))) continue;
            for (size_t later = t; later < turrets.size(); ++later) turrets[later].target = h;
            break;
        }
    }
}

// One look for targets: note the old engagement, rebuild the list, then react as a player's craft
// or as an AI object. Weapons do not search.
void search_targets(dynamic& d) {
    if (flags_of(d) & class_weapon) return;
    craft_record* record = d.owner_slot >= 0 && d.owner_slot <= 16 ? craft_record_of(&d) : nullptr;
    bool already_engaged = false;
    if (record) {
        // Must come before build_target_list, which overwrites these slots. Enemy persons do not
        // count as an engagement.
        for (handle32 h : tracked_slots(d)) {
            const dynamic* x = dynamic_resolve(h);
            already_engaged = already_engaged || (x && !x->is_person() && d.is_enemy(x, false));
        }
    }
    build_target_list(d);
    if (record) {
        player_search(d, *record, already_engaged);
    } else {
        const objdef* def = def_of(d);
        // Bit 0 of bays_switch or a structure under 15 rules out launching, as in
        // launch_bay_craft. An object that is no person and cannot launch only refreshes its list.
        const bool can_launch = def && def->bay_count > 0 && d.bay_craft && !(d.bays_switch & 1) &&
                                d.health_structure >= 15;
        if (d.is_person() || can_launch) ai_search(d);
    }
    // Called after either reaction, with the new list already in place.
    script_on_detection(&d);
}

// Room for one more friendly person. In space only the crowd flags matter; on a surface the
// position must also lie in a known site.
bool site_has_room(dynamic& d) {
    if (crowded(d)) return false;
    if (!on_surface(d)) return true;
    if (!targets_import.planet_site_at || !targets_import.planet_site_contains) return false;
    const int site = targets_import.planet_site_at(d.position);
    if (site < 0) return false;
    const region* r = region_from_handle(d.region);
    int standing = 0;
    for (dynamic* p = r ? dynamic_resolve(r->objects) : nullptr; p; p = dynamic_resolve(p->next)) {
        if (!p->is_person() || !p->is_friend(&d) || !targets_import.planet_site_contains(site, p->position)) continue;
        // The eighth friendly person found fills the site, so seven still leave room.
        if (++standing >= 8) return false;
    }
    return true;
}

// Fills the wanted force in three passes: subtract what already goes for the threat, redirect
// objects that are out without a goal, then launch the rest. If two of a kind are wanted, one is
// on its way and one is idle, nothing is launched.
int dispatch_response(dynamic& d, dynamic& threat, const response_force& force) {
    // With any cloak tactics set, only bit 0x04 permits a response.
    if (d.cloak_tactics != 0 && !(d.cloak_tactics & 0x04)) return 0;
    response_force wanted = force;
    const handle32 t = head_handle(&threat);
    for (const bay_entry& b : bay_slots(d)) {
        const dynamic* o = b.state == 1 ? dynamic_resolve(b.craft) : nullptr;
        const int k = o && o->goal == t ? force_index(type_of(*o)) : -1;
        if (k >= 0 && wanted[size_t(k)] > 0) --wanted[size_t(k)];
    }
    for (const bay_entry& b : bay_slots(d)) {
        dynamic* o = b.state == 1 ? dynamic_resolve(b.craft) : nullptr;
        const int k = o && !o->goal ? force_index(type_of(*o)) : -1;
        if (k < 0 || wanted[size_t(k)] <= 0) continue;
        --wanted[size_t(k)];
        order_strike(*o, &threat);
    }
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n < wanted[size_t(k)]; ++n) {
            dynamic* o = launch_one(d, threat, k);
            // Null can also mean that enough are already on the threat or that one already out was
            // given it, so the next kind is tried.
            if (!o) break;
            const int type = response_types[k];
            set_leader(*o, &d);
            // Types 20 and 21 get only their leader, no combat orders.
            if (type == 21 || type == 20) continue;
            order_sad(*o, -1, -1);
            // Type 24 is left with the order_sad order alone.
            if (type != 24) order_strike(*o, &threat);
        }
    }
    return 0;
}

// Launches up to count objects and returns the first. A type or class_index of 0 accepts any. Null
// does not prove that nothing changed: with a target, an object already out may have been given it
// as its goal.
dynamic* launch_bay_craft(dynamic& d, dynamic* target, int type, int class_index, int count) {
    if ((d.bays_switch & 1) || d.health_structure < 15 || weapon_class(target)) return nullptr;
    const std::span<bay_entry> bays = bay_slots(d);
    if (target) {
        const int32_t now = game_clock_minutes();
        const handle32 t = head_handle(target);
        int against = 0;
        for (bay_entry& b : bays) {
            // Waiting slots become free here once their time has come, but only on a call with a
            // target.
            if ((b.state == 3 || b.state == 4) && b.ready_time <= now) {
                b.state = 0;
                b.ready_time = 0;
            }
            const dynamic* o = b.state == 1 ? dynamic_resolve(b.craft) : nullptr;
            if (o && o->goal == t) ++against;
        }
        // At most two bay objects go for the same target by this route.
        if (against >= 2) return nullptr;
        for (bay_entry& b : bays) {
            dynamic* o = b.state == 1 ? dynamic_resolve(b.craft) : nullptr;
            if (!o || o->goal) continue;
            // An object already out without a goal is used before a new one is launched, and the
            // call ends there.
            o->goal = t;
            return nullptr;
        }
    }
    region* r = region_from_handle(d.region);
    dynamic* leader = nullptr;
    int launched = 0;
    for (size_t i = 0; i < bays.size() && launched < count; ++i) {
        if (bays[i].state != 0) continue;
        const int k = bays[i].craft_class;
        if (class_index != 0 && k != class_index) continue;
        if (type != 0 && definition_type(k) != type) continue;
        object_core* made = launch_object(r, launch_from_bay, int(i), target, &d, 0, nullptr, 1.0f, -1);
        dynamic* o = made ? made->as_dynamic() : nullptr;
        // A failed launch leaves the slot free and does not count; the next bay is tried.
        if (!o) continue;
        bays[i].craft = head_handle(o);
        bays[i].state = 1;
        if (program_log) log_printf(o->is_person() ? "%s marine %d launched\n" : "%s craft %d launched\n", full_name(&d), int(i));
        if (!leader) {
            // The first one launched leads, with order 1 against a target or order 4 without.
            // Later ones get order 3 and its handle.
            leader = o;
            if (target) {
                o->order = 1;
                o->add_relation(target, true);
            } else {
                o->order = 4;
            }
        } else {
            o->order = 3;
            o->leader = head_handle(leader);
        }
        o->target = head_handle(target);
        // Told only after the target has been written, so the index and the object agree.
        region_index_retargeted(*o);
        o->goal = head_handle(target);
        ++launched;
    }
    // One announcement covers the whole launch, however many went out.
    if (leader) {
        std::string text = std::string(full_name(&d)) + " " + msgtree_lookup("DYN_AI_LAUNCH");
        if (target) text += std::string(" ") + msgtree_lookup("AT") + " " + full_name(target);
        probe_announce_in_region(r, text.c_str());
    }
    return leader;
}

// Sends one shuttle for each bay object that is crippled, derelict or under 10 in engine health,
// unless it is already being towed or fetched.
void recover_bay_craft(dynamic& d) {
    const std::span<bay_entry> bays = bay_slots(d);
    for (size_t i = 0; i < bays.size(); ++i) {
        if (bays[i].state != 1 && bays[i].state != 2) continue;
        dynamic* o = dynamic_resolve(bays[i].craft);
        if (!active(o) || o->towed_by || !(crippled(*o) || o->derelict || o->health_engines < 10)) continue;
        const handle32 h = head_handle(o);
        bool in_tow = false;
        for (const bay_entry& b : bays) {
            const dynamic* tug = b.state == 1 || b.state == 2 ? dynamic_resolve(b.craft) : nullptr;
            // Only a tug in working order counts. If the tug has itself become crippled or
            // derelict, another shuttle goes out.
            in_tow = in_tow || (tug && tug != o && !tug->derelict && active(tug) && !crippled(*tug) && tug->tow_target == h);
        }
        if (in_tow) continue;
        // Launched without a target, so it gets no goal and the limit of two per target does not
        // apply. With no free type 20 in the bays, the object waits for a later call.
        dynamic* shuttle = launch_bay_craft(d, nullptr, 20, 0, 1);
        if (!shuttle) continue;
        // The object is halted only once a shuttle is really out, so without one it keeps its
        // orders.
        order_stop(*o);
        if (o->is_person()) order_recover(*shuttle, o, 0);
        else order_tow(*shuttle, o, 0, &d, 0);
    }
}
