// The craft AI (see craft_ai.h and `ai_think` in think.h).
#include "ai/craft_ai.h"

#include <cstring>
#include <span>

#include "ai/object_kinds.h"
#include "ai/person_orders.h"
#include "ai/targets.h"
#include "ai/think.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

using platform::handle32;
using namespace ai_kinds;

// Ground and naval units that shoot while holding and keep their state
// when they take a target.
bool ground_or_naval(int type) { return type == 14 || type == 17 || type == 32 || type == 33; }

double distance(const object_head& a, const object_head& b) { return vec3d_length(vec3d_sub(a.position, b.position)); }

// Objects of the object's region, in list order.
template <class F>
void for_each_in_region(const dynamic& d, F&& f) {
    const region* r = region_from_handle(d.region);
    if (!r) return;
    // The next link is read after the callback, so a callback must leave the object's place in the
    // list alone.
    for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) f(*o);
}

// The human-flown fighters (slots 1-16, slot state 1) whose radar target or
// current target is the object hear `key`; `first_only` stops after one.
void tell_tracking_pilots(const dynamic& d, const char* key, bool first_only) {
    const handle32 self = head_handle(&d);
    for (int slot = 1; slot <= 16; ++slot) {
        const craft_record* c = craft_record_at(slot);
        if (!c || c->slot_state != slot_in_space) continue;
        if (c->craft_target != self && c->target != self) continue;
        if (factory_import.pilot_radio_message) factory_import.pilot_radio_message(slot, msgtree_lookup(key));
        if (first_only) return;
    }
}

void pursue(dynamic& d, dynamic* x) {
    // The goal is taken from what set_target returns rather than from x, so it follows whatever
    // that call settled on.
    d.goal = head_handle(set_target(d, x));
    d.state = 7;
}

// Step 15: protect the escorted object or the leader. True when the think
// ends here.
bool protect(dynamic& d) {
    dynamic* protected_object = nullptr;
    bool leader_active = false;
    if (d.leader) {
        dynamic* leader = dynamic_resolve(d.leader);
        if (leader && leader->life == life_active) {
            // find_attacker searches this object's own region only, so a leader elsewhere becomes
            // the target and the think ends without a search.
            if (leader->region != d.region) {
                set_target(d, leader);
                return true;
            }
            protected_object = leader;
            leader_active = true;
        } else {
            // A leader that is gone or inactive is dropped here, after the order tests have run;
            // with order 3 it is the next think that falls back to order 4.
            d.leader = {};
        }
    }
    if (d.escorted) {
        dynamic* escorted = dynamic_resolve(d.escorted);
        if (escorted && escorted->life == life_active) {
            if (escorted->region != d.region && !leader_active) {
                set_target(d, escorted);
                return true;
            }
            // When both the leader and the escorted object are active, the escorted one is the one
            // protected.
            protected_object = escorted;
        } else {
            d.escorted = {};
        }
    }
    if (!protected_object) return false;
    // Three searches, each tried only if the one before found nothing: attackers of the protected
    // object within 75,000, the same at practically any distance, then whoever targets this craft
    // within 75,000.
    dynamic* x = find_attacker(d, *protected_object, 75000, 2);
    if (!x) x = find_attacker(d, *protected_object, (1 << 30) - 1, 2);
    if (!x) x = find_attacker(d, d, 75000, 4);
    if (!x) return false;
    pursue(d, x);
    return true;
}

// Steps 7 to 12 by order and state; true when the think ends here.
bool ends_by_order_and_state(dynamic& d) {
    // Orders 28 and 29 end every think until the state has become 8; then the order turns into 4
    // and the remaining tests run in the same think.
    if (d.order == 28 || d.order == 29) {
        if (d.state != 8) return true;
        d.order = 4;
    }
    switch (d.state) {
    case 0: case 12: case 13: case 15: case 16: return true;
    // States 18 to 24 advance one step per think and do nothing else: 18 goes to 19, 19 to 20 or
    // 21 by a random bit, and 20 to 24 back to 18.
    case 18: d.state = 19; return true;
    case 19: d.state = (crt::rand() & 8) ? 20 : 21; return true;
    case 20: case 21: case 22: case 23: case 24: d.state = 18; return true;
    default: break;
    }
    const objdef* def = d.definition();
    if (def && def->weapon_kind == 9 && d.target) return true;
    // As long as the target lies in another region than the route's gate, the route stands and the
    // think ends. Once both share a region, or one handle no longer resolves, the gate is
    // forgotten and the think goes on.
    if (d.route_gate && d.target) {
        const object_core* gate = resolve(d.route_gate);
        const object_core* target = resolve(d.target);
        if (gate && target && gate->region != target->region) return true;
        d.route_gate = {};
    }
    return false;
}

bool ends_by_order(dynamic& d) {
    switch (d.order) {
    case 0:
        if (d.dock_stay_ms == 0) flee(d);
        return true;
    case 1: case 2:
        // Orders 1 and 2 need a goal. Without one they fall back to order 4 with value -1, and the
        // think continues under the new order.
        if (!d.goal) {
            d.order = 4;
            set_order_value(d, -1);
        }
        return false;
    case 3:
        if (!d.leader) {
            d.order = 4;
            set_order_value(d, -1);
            if (d.leader_person > 0 && d.is_person()) order_stop(d);
        }
        return false;
    case 8: case 9: case 13: case 15: case 16: return true;
    // Ground and naval units go on to the target steps under order 12; for other types the think
    // ends.
    case 12: return !ground_or_naval(type_of(d));
    case 26:
        // Order 26 is the one flee sets. Without a target, flee is called again to find a
        // destination, and since the order is already 26 it does not tell the pilots twice.
        if (!d.target) flee(d);
        return true;
    default: return false;
    }
}

// Step 13: the goal was taken in tow.
void goal_towed_away(dynamic& d) {
    const dynamic* goal = dynamic_resolve(d.goal);
    // Nothing happens unless the towed goal is also the current target.
    if (!goal || !goal->towed_by || d.target != d.goal) return;
    d.goal = {};
    if (d.order == 1 || d.order == 2) {
        d.order = 4;
    } else if (d.order == 27) {
        set_target(d, nullptr);
        // With order 28 and a state other than 8, the following thinks end early in
        // ends_by_order_and_state.
        d.order = 28;
        d.state = 6;
    }
}

bool unarmed(const objdef* def) {
    // An object without a definition counts as unarmed, so ai_think ends before it searches for
    // attackers.
    return !def || (def->mount_count == 0 && def->turret_count == 0 && def->tube_count == 0 && def->weapon_kind == 0);
}

bool has_patrol(const dynamic& d) { return d.path_point_count != 0 || d.patrol_object_count != 0; }

// Step 19: the player's craft hears that an enemy turned on it.
void warn_player(const dynamic& d, handle32 first_target) {
    dynamic* player = dynamics_player_craft();
    // The comparison with the target held earlier in the same think makes the voice sound when the
    // player's craft becomes the target, not at every think while it stays one.
    if (!player || d.target != head_handle(player) || d.target == first_target) return;
    const handle32 p = head_handle(player);
    // Objects led by, based on or escorting the player's craft give no warning.
    if (d.leader == p || d.home == p || d.escorted == p) return;
    if (!d.is_enemy(player, false)) return;
    const craft_record* record = craft_record_of(player);
    if (record && record->kind_body) return;
    sound_queue_voice("ZRV3.WAV", 4000);
}

}  // namespace

bool think_ends_by_order_and_state(dynamic& d) { return ends_by_order_and_state(d); }
void think_warn_player(const dynamic& d, unsigned first_target_raw) {
    handle32 h;
    h.raw = first_target_raw;
    warn_player(d, h);
}

bool think_search_targets(dynamic& d) {
    if (!(flags_of(d) & class_no_target_search) && !disable_object_tracking && !d.derelict) search_targets(d);
    // True stops the think right after the search: during a transit, and for the craft the player
    // flies, targets are still searched but no decisions are made.
    return transit_mode != 0 || &d == dynamics_player_craft();
}

void ai_think(dynamic& d) {
    const objdef* def = d.definition();
    const int type = type_of(d);
    d.event_bits = uint8_t(d.event_bits & ~event_emd_active);
    if (d.owner_slot >= 0) {
        craft_record* record = craft_record_of(&d);
        if (record && record->shield_command == 0 && !d.has_tow_link()) record->set_shields(2, 0);
    }
    if (d.condition > 50 && (d.cloak_tactics & 0x04) && d.cloak_state == cloak_off) {
        // Setting bit 0x02 along with the cloak means the first decloak_to_fire call that finds
        // the cloak engaging or on drops it, instead of only marking the request.
        d.cloak_tactics = uint8_t(d.cloak_tactics | 0x02);
        cloak_engage(d);
    }
    if (think_search_targets(d)) return;
    if (d.owner_slot < 0) {
        if (!dynamics_network_client()) recover_bay_craft(d);
        if (d.armour != d.armour_max) {
            if (type == 21 || type == 23) d.armour += 1;
            else if (type == 24 || type == 25 || type == 26) d.armour += 5;
            // The step can overshoot, so the value is capped: 98 of 100 plus 5 gives 103 and is
            // set back to 100.
            if (d.armour > d.armour_max) d.armour = d.armour_max;
        }
    }
    if (ends_by_order_and_state(d)) return;
    // Kept for warn_player, before the steps below may change the target.
    const handle32 first_target = d.target;
    if (ends_by_order(d)) return;
    goal_towed_away(d);
    if (unarmed(def)) {
        if (on_surface(d) && (flags_of(d) & class_flies_missions) && !d.path_points) make_patrol_path(d);
        return;
    }
    if (protect(d)) return;
    // A goal that is no longer active is cleared before the steps below can make it the target.
    if (d.goal && !active(resolve(d.goal))) d.goal = {};
    if (!ground_or_naval(type)) {
        if (d.target && !active(resolve(d.target))) {
            // The lost target is cleared first so that the goal, if there is one, can replace it
            // later in the same think and set state 7.
            set_target(d, nullptr);
            d.order = 28;
            d.state = 6;
        }
        if (!d.target && set_target(d, resolve(d.goal))) d.state = 7;
    }
    if (!d.goal) {
        // Range 0 means no limit. Objects that target this one come first; only if there are none
        // does the second search accept an enemy whatever it targets. When both fail, the null
        // result is passed on to set_target.
        dynamic* x = find_attacker(d, d, 0, 2);
        if (!x) x = find_attacker(d, d, 0, 0);
        set_target(d, x);
        if (x && !ground_or_naval(type)) d.state = 7;
    }
    warn_player(d, first_target);
    // Ground and naval units skipped the earlier step that makes the goal the target, so it
    // happens here for them, without a change of state.
    if (!d.target) set_target(d, resolve(d.goal));
    if (on_surface(d)) {
        if (!d.path_points) make_patrol_path(d);
        return;
    }
    // A leader that is also the home does not stop the craft from being idle, so a craft led by
    // its own base can still return to it.
    const bool idle = !order_is_waypoint(d) && d.owner_slot < 0 && !d.target && !d.goal &&
                      (!d.leader || d.leader == d.home) && d.dock_stay_ms == 0;
    if (!idle) return;
    if (!d.home) {
        if (has_patrol(d)) {
            d.goal = {};
            follow_patrol(d);
        } else {
            flee(d);
        }
    } else if (order_is_free(d)) {
        break_off(d);
    }
}

// Returns the nearest object that passes every test, or null. Filter bit 2 asks for objects
// targeting the centre, bit 4 for those targeting d, and 0 accepts either kind and others.
// Distances are measured from the centre, while region, enmity, order and reach are judged for d.
dynamic* find_attacker(dynamic& d, dynamic& centre, int range, int filter) {
    const objdef* own = d.definition();
    const int own_type = own ? own->class_type : -1;
    const bool own_person = own && own->is_person();
    const bool surface = on_surface(d);
    const handle32 centre_handle = head_handle(&centre);
    const handle32 self = head_handle(&d);
    dynamic* best = nullptr;
    uint32_t best_order = 0;
    double best_distance = double(1 << 30);
    // The nearest candidate; of equal distances the first in the list.
    // Filters 2 and 4 want the objects targeting the centre or this object:
    // that test comes first, it turns nearly all of them away.
    const bool wants_target = (filter & 6) != 0;
    const handle32 wanted_target = (filter & 2) ? centre_handle : self;
    auto consider = [&](dynamic& c, uint32_t order) {
        if (wants_target && c.target != wanted_target) return;
        if (c.life != life_active || is_disabled(c) || (c.state_bits & state_docked)) return;
        const double dist = distance(centre, c);
        // The best candidate changes only after all tests below have passed, so a near object that
        // is refused does not hide a farther one that qualifies.
        if (!(dist < best_distance || (dist == best_distance && best && order < best_order))) return;
        const objdef* def = c.definition();
        const bool c_person = def && def->is_person();
        if (c_person && is_person_concealed(c)) return;
        // An object whose cloak is still engaging can be found; a fully cloaked one only while
        // this object's own cloak system is ready.
        if (c.cloak_state == cloak_on && !d.cloak_system_ready()) return;
        if (c.is_djp_class() || c.is_supply_platform()) return;
        if (c_person && !own_person) return;
        if (def && (def->class_flags & class_weapon)) return;
        if (c.towed_by) return;
        if (own_type != 26 && alliance_class_relation(own_type, def ? def->class_type : -1) == 0) return;
        if (!target_fits_order(d, c)) return;
        if ((filter & 2) && c.target != centre_handle) return;
        if ((filter & 4) && c.target != self) return;
        if (!d.is_enemy(&c, false)) return;
        if (range != 0 && dist > range) return;
        if (surface && dist > 250000.0) return;
        if (own && own->weapon_kind == 9 && dist > own->max_range) return;
        if (!target_in_reach(d, c, float(dist))) return;
        best = &c;
        best_order = order;
        best_distance = dist;
    };
    region* r = region_from_handle(d.region);
    if (!r) return nullptr;
    if (const region_index* index = region_index_of(*r)) {
        // Whom an object targets is not indexed: those searches pass over
        // the region once.
        if (wants_target) index->visit_targeting(wanted_target, consider);
        else index->visit_near(centre.position, [&] { return best_distance; }, consider);
    } else {
        // Counts list positions, which settle ties between equal distances.
        uint32_t order = 0;
        for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) consider(*o, order++);
    }
    return best;
}

void break_off(dynamic& d) {
    if (!(flags_of(d) & class_flies_missions)) return;
    // Clears the low 24 bits and keeps the top byte: 0x12345678 becomes 0x12000000.
    d.order_value = int32_t(uint32_t(d.order_value) & 0xff000000u);
    if (!d.home) {
        flee(d);
        return;
    }
    return_to_base(d);
    dynamic* home = dynamic_resolve(d.home);
    // The handle was set but may no longer resolve, so the home is checked a second time.
    if (!home) {
        flee(d);
        return;
    }
    // Craft in slots above 0 are done here; slot 0 and AI craft go on to hand over their wing and
    // mark their bay entry.
    if (d.owner_slot > 0) return;
    if (home->bay_capacity <= 0 || !home->bay_craft) return;
    promote_wingman(d);
    tell_tracking_pilots(d, "PILOT_TARGET_BREAK", false);
    std::span<uint8_t> bytes = block_bytes(home->bay_craft);
    // The smaller of the stated capacity and what the block can hold, so the loop stays inside the
    // block.
    const size_t count = std::min<size_t>(size_t(home->bay_capacity), bytes.size() / sizeof(bay_entry));
    const handle32 self = head_handle(&d);
    for (size_t i = 0; i < count; ++i) {
        bay_entry entry;
        // Entries are copied out and back through their bytes, so they need no alignment; only the
        // first entry for this craft is changed.
        std::memcpy(&entry, bytes.data() + i * sizeof entry, sizeof entry);
        if (entry.craft != self) continue;
        entry.state = 2;
        std::memcpy(bytes.data() + i * sizeof entry, &entry, sizeof entry);
        break;
    }
}

void recall_flight_group(int group) {
    for (int i = 0; i < region_count; ++i) {
        for (dynamic* o = dynamic_resolve(regions[i].objects); o;) {
            // Breaking off may reorder nothing, but fetch the next first: a
            // craft's list link is what the walk trusts.
            dynamic* next = dynamic_resolve(o->next);
            if (o->flight_group == group) break_off(*o);
            o = next;
        }
    }
}

void promote_wingman(dynamic& d) {
    const handle32 self = head_handle(&d);
    const bool ai_owned = d.owner_slot < 0;
    dynamic* w = nullptr;
    for_each_in_region(d, [&](dynamic& o) {
        if (o.leader != self || &o == &d) return;
        if (ai_owned && (is_captured(o) || o.owner_slot >= 0)) return;
        // The first follower found is replaced by a later one only if that one's type is not lower
        // and its condition not higher. From type 7 at 60 the choice moves to type 8 at 40, but
        // not on to type 9 at 70.
        if (!w || (type_of(o) >= type_of(*w) && o.condition <= w->condition)) w = &o;
    });
    if (!w) return;
    w->goal = d.goal;
    // If the old leader followed, escorted or targeted the chosen craft itself, that link is
    // cleared, or the craft would refer to itself.
    w->leader = d.leader == head_handle(w) ? handle32{} : d.leader;
    w->escorted = d.escorted == head_handle(w) ? handle32{} : d.escorted;
    set_target(*w, d.target == head_handle(w) ? nullptr : resolve(d.target));
    w->order = d.order;
    const handle32 heir = head_handle(w);
    for_each_in_region(d, [&](dynamic& o) {
        if (&o == w) return;
        // Only leader and goal links move to the new leader; escort and target links to the old
        // one stay as they are.
        if (o.leader == self) o.leader = heir;
        if (o.goal == self) o.goal = heir;
    });
}

object_core* pick_region_location(const dynamic& d, bool gates, bool bodies) {
    const region* r = region_from_handle(d.region);
    if (!r || r->surface_kind != 0) return nullptr;
    const std::span<region_location> locations = region_locations(*r);
    if (locations.empty()) return nullptr;
    // At most ten random draws, so the result can be null even if a wanted location exists, and
    // callers must cope with that. Kinds 1 to 3 answer to `bodies`, 4 to 6 to `gates`.
    for (int tries = 0; tries < 10; ++tries) {
        const region_location& l = locations[size_t(crt::rand()) % locations.size()];
        const bool body = l.kind >= 1 && l.kind <= 3;
        const bool gate = l.kind >= 4 && l.kind <= 6;
        if ((body && bodies) || (gate && gates)) return resolve(l.static_object);
    }
    return nullptr;
}

void flee(dynamic& d) {
    if (d.keyed_record || !(flags_of(d) & class_flies_missions) || !class_can_flee(d) || is_disabled(d) ||
        d.maneuver == 5)
        return;
    return_to_base(d);
    // An active home is refuge enough; only without one is a place in the region chosen, first
    // among bodies, then among bodies and gates together.
    if (const dynamic* home = dynamic_resolve(d.home); home && home->life == life_active) return;
    object_core* place = pick_region_location(d, false, true);
    if (!place) place = pick_region_location(d, true, true);
    d.goal = head_handle(set_target(d, place));
    d.state = 2;
    d.maneuver = 2;
    // Already fleeing: the destination was renewed, but the pilots are not told again.
    if (d.order == 26) return;
    d.order = 26;
    tell_tracking_pilots(d, "PILOT_TARGET_FLEE", true);
}

void withdraw(dynamic& d) {
    if (!class_can_flee(d) || is_disabled(d) || d.maneuver == 5) return;
    if (on_surface(d) && d.keyed_record) {
        d.order = 4;
        d.state = 14;
        return;
    }
    const region* r = region_from_handle(d.region);
    const std::span<region_location> locations = r ? region_locations(*r) : std::span<region_location>{};
    int bodies = 0;
    for (const region_location& l : locations) bodies += l.kind >= 1 && l.kind <= 3 ? 1 : 0;
    if (bodies == 0) {
        flee(d);
        return;
    }
    int pick = crt::rand() % bodies;
    for (const region_location& l : locations) {
        // Other kinds are skipped before pick is lowered, so it counts bodies only. With three
        // bodies and pick 1, the first lowers it to 0 and the second is taken.
        if (l.kind < 1 || l.kind > 3 || pick-- != 0) continue;
        d.goal = head_handle(set_target(d, resolve(l.static_object)));
        break;
    }
    d.order = 26;
    d.state = 2;
    d.maneuver = 2;
}

void salvage_derelict(dynamic& d) {
    dynamic* wreck = nullptr;
    dynamic* station = nullptr;
    for_each_in_region(d, [&](dynamic& o) {
        if (&o == &d) return;
        const bool loose = ((o.surrendered & 1) || o.derelict) && o.life == life_active && o.can_be_towed() &&
                           !o.towed_by;
        if (loose) {
            bool in_tow = false;
            // Another craft may have this object as its tow target while towed_by is still unset,
            // so the region is walked again for each loose object.
            for_each_in_region(d, [&](dynamic& tug) { in_tow = in_tow || tug.tow_target == head_handle(&o); });
            if (!in_tow) {
                // The walk goes on, so the last suitable wreck and the last friendly station in
                // the list are used. Returning here keeps a chosen wreck from also being taken as
                // the station.
                wreck = &o;
                return;
            }
        }
        if (type_of(o) == 26 && !d.is_enemy(&o, false)) station = &o;
    });
    if (wreck) {
        order_stop(*wreck);
        dynamic* destination = station ? station : route_nearest_of_types(d, 26, 43, 43);
        if (destination) {
            order_tow(d, wreck, 0, destination, 0);
            return;
        }
    }
    // Reached without a wreck, and also when a wreck was found but there is nowhere to tow it.
    return_to_base(d);
}

void start_evasion(dynamic& d) {
    if (d.state >= 18 && d.state <= 21) {
        d.walk_speed = 0;
        // The remainder 0 to 2 gives state 22, 23 or 24, and both timers are set to 2500; the next
        // step in ends_by_order_and_state leads back to 18. A further call before that goes to 19
        // at once.
        d.state = uint8_t(22 + crt::rand() % 3);
        d.think_countdown = d.think_period = 2500;
    } else if (d.state >= 22 && d.state <= 24) {
        d.walk_speed = 0;
        d.state = 19;
    }
}

bool class_can_flee(const dynamic& d) {
    const objdef* def = d.definition();
    if (!def) return false;
    const int t = def->class_type;
    if (t == 5 || (t >= 7 && t <= 9) || (t >= 19 && t <= 23) || (t >= 34 && t <= 37)) return true;
    return t == 24 && (def->class_flags & 0x08);
}
bool order_is_waypoint(const dynamic& d) { return d.order >= 7 && d.order <= 10; }
bool order_is_free(const dynamic& d) { return d.order >= 4 && d.order <= 10; }
bool is_station(const dynamic& d) { return type_of(d) == 26; }
bool is_player_vehicle(const dynamic& d) { return d.owner_slot >= 33 && d.owner_slot <= 48; }
bool is_cloaked(const dynamic& d) { return d.cloak_state == cloak_on; }
bool is_captured(const dynamic& d) { return d.script_id() != 0; }
// flee and withdraw refuse a disabled object, and find_attacker passes over it. Maneuvers 7 and 11
// disable whatever the class; 8 and 12 do so only if the class lacks the matching flag.
bool is_disabled(const dynamic& d) {
    if (d.derelict) return true;
    switch (d.maneuver) {
    case 11: case 7: return true;
    case 8: return !(flags_of(d) & 0x80000);
    case 12: return !(flags_of(d) & 0x10);
    default: return false;
    }
}
bool is_beached(const dynamic& d) { return d.maneuver == 7; }
bool is_in_water(const dynamic& d) { return d.maneuver == 8 || d.maneuver == 11; }
bool is_naval(const dynamic& d) {
    const objdef* def = d.definition();
    if (!def) return false;
    switch (def->class_type) {
    case 17: case 32: case 33: return true;
    // The reverse of the type 24 test in class_can_flee: with flag 0x08 such an object can flee,
    // without it it counts as naval.
    case 24: return (def->class_flags & 0x08) == 0;
    default: return false;
    }
}
