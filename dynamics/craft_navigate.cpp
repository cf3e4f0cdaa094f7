// The craft navigation step, the arrival step, waypoint stepping, the
// descent onto a planet and the throttle step (see craft_navigate.h).
#include "dynamics/craft_navigate.h"
#include "dynamics/walk_states.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/anomaly.h"
#include "dynamics/factory.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/jink.h"
#include "dynamics/motion.h"
#include "dynamics/names.h"
#include "dynamics/navigation.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/orders.h"
#include "dynamics/patrol.h"
#include "dynamics/shuttle_craft.h"
#include "dynamics/steering.h"
#include "dynamics/update.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

// Flies a craft through one step of its orders. craft_navigate settles orders, route gates and
// holds into an effective state and hands it to the matching `nav_call` handler. A handler writes
// its goal to the shared `steer_block` and the range to `goal_distance`, then usually runs the
// throttle (hyperspace_jump) before the steering, since the throttle reads that range. Reaching a
// goal leads on to arrive, waypoint_action and next_waypoint, or to enter_planet. Whatever moves
// the craft must also refresh `steer_block.position`, because distances are measured from there.
uint8_t disable_gun_tracking = 0;
uint8_t disable_missile_tracking = 0, disable_turret_tracking = 0;

namespace {

constexpr uint8_t speed_hold = event_towed;  // the motion step keeps `speed` at 0 while set

// The named values of `state`. Others are used as bare numbers: 10 deploys the crew, 12 and 13
// beam up and down, 18 to 24 walk, 25 works through a landing, and 11, 16 and 17 do nothing in
// this step.
enum nav_state : uint8_t {
    DRIFT = 0, BREAK = 1, COLLIDE = 2, ENTER_ORBIT = 3, ORBIT = 4, ESCORT = 5, WAYFOLLOW = 6, PURSUE = 7,
    TARGET_SEARCH = 8, LEAVE_PLANET = 9, HALT = 14, LAND = 15,
};

object_core* resolve(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }
const region* region_of(const object_core& o) { return region_from_handle(o.region); }

// Where a craft climbing out of a planet surface comes out in the space
// above: the point its record kept, else its orbit point, else beside the
// planet that leads down here (towards its target when that waits above).
vec3d nav_planet_exit_point(dynamic& d) {
    vec3d exit = d.orbit_point;
    // The slot is checked against the record count before the lookup. A craft with a record takes
    // the record's point outright, so its orbit point no longer counts even when the record's is
    // zero.
    if (const craft_record* c = d.owner_slot >= 0 && d.owner_slot < craft_record_count ? craft_record_of(&d) : nullptr)
        exit = c->transit_position_3;
    // An all-zero vector stands for no point kept.
    if (exit.x != 0 || exit.y != 0 || exit.z != 0) return exit;
    const region* surface = region_from_handle(d.region);
    const region* parent = surface ? region_from_handle(surface->parent) : nullptr;
    if (!parent) return exit;
    for (const region_location& l : region_locations(*parent)) {
        // The location sought is the one whose first link leads to this surface.
        if (l.kind < 1 || l.kind > 3) continue;
        const std::span<const platform::handle32> links = location_links(l);
        if (links.empty() || region_from_handle(links[0]) != surface) continue;
        const object_core* planet = resolve(l.static_object);
        vec3d centre;
        std::memcpy(&centre, l.position, sizeof centre);
        // A planet object that resolves gives the live centre; the location's stored position is
        // the fallback.
        if (planet) centre = planet->position;
        const object_core* target = resolve(d.target);
        const vec3d direction = target && region_from_handle(target->region) == parent
                                    ? vec3d_normalize(vec3d_sub(target->position, centre))
                                    : random_unit_vector();
        // With a planet radius of 60000 and a craft radius of 50 the craft comes out 210050 from
        // the centre.
        const float out = (planet ? planet->radius : 0.0f) + 150000.0f + d.radius;
        return vec3d_add(centre, vec3d_scale(direction, out));
    }
    return exit;
}

// A craft leaving the region: the flash when the player watches it go, the
// line on the announcement and from the probes watching.
void nav_announce_leave(dynamic& d) {
    region* r = region_from_handle(d.region);
    if (transit_import.screen_flash && transit_import.shown_region) {
        const dynamic* player = dynamics_player_craft();
        if (player && region_from_handle(player->region) == transit_import.shown_region())
            transit_import.screen_flash(1);
    }
    std::string place = r && r->name() ? r->name() : "";
    // One trailing z or Z is cut from the region's name, so "ALPHAZ" is announced as "ALPHA".
    if (!place.empty() && (place.back() == 'z' || place.back() == 'Z')) place.pop_back();
    char text[256];
    std::snprintf(text, sizeof text, "%s %s %s", full_name(&d), msgtree_lookup("DYN_TAC_LEFT"), place.c_str());
    if (r) probe_announce_in_region(r, text);
}
// An object whose region cannot be resolved counts as being in space.
bool on_surface(const object_core& o) {
    const region* r = region_of(o);
    return r && r->surface_kind != 0;
}
int region_index_of(const object_core& o) {
    const region* r = region_of(o);
    return r ? r->index : -1;
}
// Measured from the working position, not from `d.position`. After a move the two differ until the
// caller copies the new position over.
float distance_to(const vec3d& goal) { return vec3d_length(vec3d_sub(goal, steer_block.position)); }
void set_goal(const vec3d& goal) {
    steer_block.goal = goal;
    steer_block.goal_set = 1;
}
// Without a definition the distance is 0, and since a range is not below 0 the craft then does not
// count as arrived.
float arrival_distance(const objdef* def) { return def ? def->nav_distance : 0.0f; }

// A planet or moon standing for a location of its region.
bool is_planetary(const object_core* o) {
    // A dynamic object knows its location record; a static one is looked for among the locations
    // of its region. Kinds 1 and 2 count as planetary.
    const dynamic* d = o ? o->as_dynamic() : nullptr;
    const region_location* l = d ? d->location_record() : nullptr;
    if (!l && o && !d) {
        // A static object: find its location in its region.
        if (const region* r = region_of(*o))
            for (const region_location& at : region_locations(*r))
                if (head_resolve(at.static_object) == o) l = &at;
    }
    return l && (l->kind == 1 || l->kind == 2);
}

float ground_height(const dynamic& d, const vec3d& at) { return ground_at(d, at.x, at.y); }

// Null for any craft but the player's, so callers can use it both as a test and to update the
// player's record.
craft_record* local_record(dynamic& d) { return &d == dynamics_player_craft() ? craft_record_of(&d) : nullptr; }
// Bit 2 of `order_bits` hands the craft to the autopilot. next_waypoint clears the bits when the
// route runs out, which gives the craft back to the player.
bool flown_by_hand(dynamic& d) {
    const craft_record* record = local_record(d);
    return record && !(record->order_bits & 2);
}
bool has_waypoints(const dynamic& d) { return d.waypoint_set() != nullptr; }
bool is_player_ground_vehicle(const dynamic& d) { return d.owner_slot >= 33 && d.owner_slot <= 48; }

// The script path of the object: the point at its cursor, moving on, and a
// new random path that starts at the first point of the old one.
path_point* current_path_point(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.path_points);
    // The count is cut to what the block really holds, so a count larger than the block cannot
    // lead to a read past its end.
    const int count = std::min<int>(d.path_point_count, int(bytes.size() / sizeof(path_point)));
    // The cursor may stand one past the last point: that is a finished path and gives null.
    if (d.path_point_cursor < 0 || d.path_point_cursor >= count) return nullptr;
    return reinterpret_cast<path_point*>(bytes.data()) + d.path_point_cursor;
}
// Says nothing about the cursor: a path that has been flown to its end still counts as one.
bool has_path(const dynamic& d) { return d.path_point_count > 0 && !block_bytes(d.path_points).empty(); }
void advance_path_point(dynamic& d) { d.path_point_cursor = int16_t(d.path_point_cursor + 1); }
bool restart_patrol_path(dynamic& d, vec3d& first) {
    const std::span<uint8_t> bytes = block_bytes(d.path_points);
    if (bytes.size() < sizeof(path_point)) return false;
    // Copied out before the old path is cleared; the block is then looked up again, as the earlier
    // span belongs to the old path.
    first = reinterpret_cast<const path_point*>(bytes.data())->position;
    clear_path_points(d);
    make_patrol_path(d);
    const std::span<uint8_t> made = block_bytes(d.path_points);
    if (made.size() < sizeof(path_point)) return false;
    reinterpret_cast<path_point*>(made.data())->position = first;
    return true;
}
int32_t game_minute() { return dynamics_game_clock().minute_counter; }
void post_system_text(const char* key) {
    if (world_import.radio_message_post)
        world_import.radio_message_post(0, msgtree_lookup(key), "BEEP01.WAV", nullptr, 750, 15, 0);
}
bool ai_without_person(const dynamic& d) { return d.owner_slot < 0 && d.person_id < 0; }

// The crew places of a player shuttle (20) or ground vehicle (4); none
// for any other craft.
int crew_places(const dynamic& d) {
    // Giving 0 without `gamer` also protects crew_leaving_at, which uses `gamer` unchecked and is
    // called for places below this count.
    if (!gamer) return 0;
    if (d.owner_slot >= 17 && d.owner_slot <= 32) return 20;
    if (d.owner_slot >= 33 && d.owner_slot <= 48) return 4;
    return 0;
}

// The person in crew place `n` who is still aboard and may leave here (an
// SFORCE marine only in space, anyone else only on a planet surface), or -1.
int crew_leaving_at(const dynamic& d, int n) {
    const int slot = d.owner_slot;
    // Shuttle slots 17 to 32 and vehicle slots 33 to 48 are each counted from 0: slot 20 asks for
    // shuttle 3, slot 35 for vehicle 2.
    const int id = slot <= 32 ? gamer->find_sc_crew(slot - 17, n) : gamer->find_oc_crew(slot - 33, n);
    if (id == 0 || id == 255) return -1;
    const PERSON_CLASS* p = gamer->person(id);
    // A person aboard has the craft's slot plus 58 as location: 78 for slot 20. Anyone who has
    // already left has another location and is passed over.
    if (!p || p->location_id != slot + 58) return -1;
    const region* r = region_from_handle(d.region);
    const bool in_space = !r || r->surface_kind == 0;
    // Both sides must agree: a marine in space (true, true) or anyone else on a surface (false,
    // false) may leave; the mixed cases give -1.
    return is_sforce_marine_id(id) == in_space ? id : -1;
}

// One navigation call: the object, the tick and what the preamble found.
struct nav_call {
    // craft_navigate fills `by_hand`, `def` and `margin` before it runs a handler. `def` may be
    // null, so the handlers test it.
    dynamic& d;
    int32_t dt;
    bool by_hand = false;
    // The distance that counts as contact: the craft's radius plus 100, and the reference's radius
    // too when there is a target.
    float margin = 0;
    const objdef* def = nullptr;

    // Fly on: the throttle step while `liftoff_ms` is 0, then the steering
    // while it is below 2000 (`tests` false: both always).
    void fly_on(object_core* reference, bool tests = true) {
        if (!tests || d.liftoff_ms == 0) hyperspace_jump(d, reference, dt);
        if (!tests || d.liftoff_ms < 2000) steer(d, float(dt) * 0.001f);
    }
    // Ends a pass: off to a break point in BREAK for 750 ms, flying on.
    void start_break(object_core* reference) {
        pick_break_point(d);
        // The range to the break point is measured from the working position, so that is brought
        // up to date first.
        steer_block.position = d.position;
        d.state = BREAK;
        d.break_timer_ms = 750;
        set_goal(d.break_point);
        d.goal_distance = distance_to(d.break_point);
        fly_on(reference);
    }
    // Tells the object's script it reached the reference's location and
    // refreshes the working position.
    void signal_reach(object_core* reference) {
        if (reference) script_signal_reach(&d, region_location_id(region_of(d), reference), 0);
        steer_block.position = d.position;
    }
    void fire_guns() {
        // A craft flown by hand gets no automatic fire request; the player's trigger is his own.
        if (!by_hand && !disable_gun_tracking) fire_request = true;
    }
    // A tick of 40 ms takes 2 percent off the velocity.
    void coast() { d.velocity = vec3d_scale(d.velocity, 1.0f - float(dt) * 0.0005f); }

    void break_off();
    void collide();
    void orbit(bool entering);
    void escort();
    void wayfollow();
    void pursue();
    void target_search();
    void leave_planet();
    void crew_states(int state);
    void halt();
    void land();
    void landing_ops();
    void deploy_team();
    void pod_crew_step_out(region* r);
    void beam_up();
    void beam_down();
};

// Flies to the break point and returns to PURSUE in one of three ways: the timer has run out and
// the reference is more than eight margins away, the break point is as good as reached, or there
// is no reference or the target has changed region.
void nav_call::break_off() {
    d.formation_offset = vec3d();
    damp_reverse(d, dt);
    object_core* target = resolve(d.target);
    object_core* ref = nav_reference(d);
    if ((!target || target->region == d.region) && ref) {
        if (on_surface(d)) {
            const float h = ground_height(d, d.break_point);
            const bool vertical = def && (def->class_flags & 0x08);
            // Classes with flag 0x08 stay at least 45.72 above the ground: over ground at 100 the
            // point lies no lower than 145.72. The others get it on the ground itself.
            d.break_point.z = vertical ? std::max(double(d.break_point.z), h + 45.72) : h;
            if (vertical && d.landed) {
                d.speed = 4800;
                // While the hold bit is set the motion step keeps `speed` at 0, so the push just
                // given would be lost without this.
                d.event_bits = uint8_t(d.event_bits & ~speed_hold);
            }
        }
        steer_block.reference = ref->position;
        d.goal_distance = distance_to(ref->position);
        // With a margin of 250 the craft must be more than 2000 away before it turns back for the
        // next run.
        if (d.break_timer_ms == 0 && d.goal_distance > 8 * margin) {
            d.state = PURSUE;
            return;
        }
        vec3d goal = d.break_point;
        // Over a surface the goal is not set below the craft's present height, so breaking off
        // does not lead into a dive.
        if (on_surface(d)) goal.z = std::max(goal.z, steer_block.position.z);
        set_goal(goal);
        d.goal_distance = distance_to(goal);
        if (d.goal_distance >= d.radius + 25) {
            fly_on(nullptr, false);
            return;
        }
    }
    d.state = PURSUE;
}

// Flies at the reference until it is within the margin and then calls arrive. Planets are left to
// enter_planet, which has its own range test. With no usable reference the velocity is halved on
// each call while the craft looks for other work.
void nav_call::collide() {
    damp_reverse(d, dt);
    object_core* ref = nav_reference(d);
    if (!ref || ref == &d) {
        if (ai_without_person(d)) {
            d.state = TARGET_SEARCH;
            if (d.order == 27) return_to_base(d);
        } else if (has_waypoints(d)) {
            d.state = WAYFOLLOW;
        }
        d.goal_distance = 0;
        d.velocity = vec3d_scale(d.velocity, 0.5f);
        return;
    }
    lift_off(d);
    vec3d goal = nav_goal_position(d, true);
    steer_block.reference = goal;
    dynamic* full = ref->as_dynamic();
    // Order 2 docks with a target that has surrendered and whose hit timer is 0. As soon as either
    // fails, the station is dropped and the craft goes back to PURSUE, where the opposite test
    // returns it here.
    if (d.order == 2 && full && (!(full->surrendered & 1) || full->hit_timer_ms != 0)) {
        d.dock_station = {};
        d.state = PURSUE;
        return;
    }
    dynamic* tow = dynamic_resolve(d.tow_target);
    // The tow is locked once the towed object points back at this craft.
    const bool tow_locked = tow && tow->towed_by == head_handle(&d);
    if (d.order == 27 && tow && !tow_locked) {
        // Until the lock, a tug aims beside the object, not at its centre: for a radius of 200,
        // 200 along its axis 0 and 100 along its axis 1.
        const vec3d along = vec3d_add(tow->transform.axis(0), vec3d_scale(tow->transform.axis(1), 0.5f));
        goal = vec3d_add(goal, vec3d_scale(along, tow->radius));
    }
    set_goal(goal);
    d.goal_distance = distance_to(goal);
    if (is_planetary(ref)) {
        if (!enter_planet(d, ref, int32_t(d.goal_distance), nullptr)) fly_on(ref, false);
        return;
    }
    // Orders 7, 8 and 10 do not end by closeness unless the craft is on its way to another region.
    const bool counts = d.order < 7 || (d.order > 8 && d.order != 10) || d.goal_region != -1;
    bool reached = counts && d.goal_distance < margin;
    // With order 27, closeness counts for a tug that has its load locked and is at something other
    // than that load, namely the place it is towing to.
    if (d.order == 27 && (!tow_locked || ref == tow)) reached = false;
    if (reached) {
        // A route gate is passed on as itself; otherwise the craft arrives at its target.
        arrive(d, ref == resolve(d.route_gate) ? ref : resolve(d.target));
        signal_reach(ref);
        return;
    }
    fly_on(ref);
}

// Leads the craft round the reference by moving the orbit point ahead of it. `entering` tells the
// approach from the lasting orbit.
void nav_call::orbit(bool entering) {
    object_core* target = resolve(d.target);
    if (entering == (target != nullptr)) {
        d.state = HALT;
        return;
    }
    if (entering) damp_reverse(d, dt);
    object_core* ref = nav_reference(d);
    const vec3d centre = ref ? ref->position : d.position;
    d.goal_distance = distance_to(d.orbit_point);
    // A craft close enough to the point pushes it on: the point is moved along the nose by the
    // remaining distance and then drawn back to 8000 from the centre. This way it runs on around
    // the body and is not caught up with for good.
    if (d.goal_distance < (entering ? 1000.0f : 1000000.0f)) {
        const vec3d moved = vec3d_add(d.orbit_point, vec3d_scale(d.transform.axis(0), d.goal_distance));
        d.orbit_point = vec3d_add(centre, vec3d_scale(vec3d_normalize(vec3d_sub(moved, centre)), 8000.0f));
    }
    set_goal(d.orbit_point);
    d.goal_distance = distance_to(d.orbit_point);
    if (entering && d.goal_distance < arrival_distance(def)) {
        d.event_bits = uint8_t(d.event_bits & ~speed_hold);
        d.speed = 150;
        if (transit_import.set_tacops_view_offset) transit_import.set_tacops_view_offset(vec3d(0, 0, 500000));
        d.state = ORBIT;
        transit_arrival_voice(d);
        signal_reach(ref);
    }
    hyperspace_jump(d, nullptr, dt);
    steer(d, float(dt) * 0.001f);
}

// Keeps the craft at its formation offset. Without a leader it goes back to searching; without a
// target it takes the leader, or the escorted object when both are in this region.
void nav_call::escort() {
    dynamic* leader = dynamic_resolve(d.leader);
    if (!leader) {
        d.state = TARGET_SEARCH;
        return;
    }
    if (!d.target) {
        // Plain links: the formation offset is kept.
        d.target = d.leader;
        dynamic* escorted = dynamic_resolve(d.escorted);
        if (escorted && leader->region == d.region && escorted->region == d.region) d.target = d.escorted;
        region_index_retargeted(d);
    }
    object_core* target = resolve(d.target);
    // The place is counted from the target when there is one, but the offset turns with the
    // leader's frame.
    const vec3d base = target ? target->collision_start : leader->collision_start;
    const vec3d goal = vec3d_add(base, obj_transform_rotate(d.formation_offset, leader->transform));
    set_goal(goal);
    d.goal_distance = distance_to(goal);
    // Giving the leader as goal lets the throttle ask for up to 1.2 times his speed, so a craft
    // that has fallen behind can catch up.
    hyperspace_jump(d, leader, dt);
    steer(d, float(dt) * 0.001f);
}

// Works through the waypoints. Several may be finished in one call, as each one reached is acted
// on and the loop goes on with the next; the guard limits the turns should the route not settle.
void nav_call::wayfollow() {
    waypoint_set* set = d.waypoint_set();
    if (!set) {
        d.goal_distance = 0;
        // With no route left the craft slows down: a velocity above 3200 is halved on each call.
        if (vec3d_length(d.velocity) > 3200) d.velocity = vec3d_scale(d.velocity, 0.5f);
        d.speed = 0;
        if (ai_without_person(d)) d.state = TARGET_SEARCH;
        return;
    }
    damp_reverse(d, dt);
    // Remembered so that next_waypoint can report a full round. A circular route whose points all
    // lie within reach would otherwise keep the loop running.
    const int start = set->current;
    bool have_goal = false;
    object_core* reference = nullptr;
    for (int guard = 0; guard < 2 * waypoints_per_set + 2; ++guard) {
        const int n = set->current;
        if (n < 0 || n >= waypoints_per_set) break;
        // Order 16 goes down to the planet the waypoint's region belongs to. The planet becomes
        // the target, and the flight there replaces the normal waypoint handling.
        if (d.order == 16) {
            if (!d.target) {
                const region* there = set->region_at(n);
                const region_location* down = there ? location_from_handle(there->planet_location) : nullptr;
                if (down) set_target(d, resolve(down->static_object));
            }
            object_core* target = resolve(d.target);
            const vec3d goal = nav_goal_position(d, true);
            set_goal(goal);
            d.goal_distance = distance_to(goal);
            if (is_planetary(target)) {
                // The craft is in another region now, or gone, so the goal set above no longer
                // applies.
                if (enter_planet(d, target, int32_t(d.goal_distance), set)) return;
                fly_on(target);
            } else {
                fly_on(nullptr);
            }
            return;
        }
        vec3d goal = set->position_at(n, d);
        set_goal(goal);
        d.goal_distance = distance_to(goal);
        float reach = arrival_distance(def);
        const int32_t wait = set->wait_time();
        // A fast craft at a waypoint with a wait gets four times the reach, to have room for
        // landing. At speed 200 and distance 2400 the limit is 2400 / 15 = 160, so the wider reach
        // applies.
        if (on_surface(d) && wait > 0 && vec3d_length(d.velocity) > d.goal_distance / 15) {
            reach *= 4;
            goal.z = ground_height(d, goal);
            set_goal(goal);
        }
        have_goal = true;
        if (d.goal_distance >= reach) {
            reference = set->object_at(n);
            break;
        }
        int answer;
        if (wait == 0) {
            // A waypoint without a wait is acted on in passing.
            answer = waypoint_action(d, *set);
        } else if (!is_player_ground_vehicle(d)) {
            // A wait means landing first; the action then follows in landing_ops once the craft is
            // down. Player ground vehicles skip this, being on the ground already.
            d.landing_point = goal;
            d.landing_pad = -1;
            d.state = LAND;
            break;
        } else {
            d.goal_distance = 0;
            d.velocity = vec3d_scale(d.velocity, 0.5f);
            have_goal = false;
            answer = waypoint_action(d, *set);
        }
        // An answer of 0 means the waypoint is not finished, so the route does not move on.
        if (answer == 0) break;
        const int moved = next_waypoint(d, set, start);
        if (moved == 0) return;
        if (moved == 1 || !set) break;
    }
    // There is nothing to steer for after a stop at a waypoint, so the craft just loses speed.
    if (!have_goal) {
        coast();
        return;
    }
    lift_off(d);
    fly_on(reference);
}

// Closes on the target. Classes with flag 0x20 but not 0x4000 make passes and break off when near;
// the rest, and those still further out, steer for the point where a shot would meet the target
// and match its speed.
void nav_call::pursue() {
    damp_reverse(d, dt);
    lift_off(d);
    object_core* ref = nav_reference(d);
    const vec3d ref_point = ref ? nav_goal_position(d, true) : d.position;
    set_goal(ref_point);
    steer_block.reference = ref_point;
    // A negative product with the nose axis means the reference lies behind. No aiming point is
    // worked out then; the craft first turns round.
    const bool behind = vec3d_dot(vec3d_sub(ref_point, steer_block.position), d.transform.axis(0)) < 0;
    d.goal_distance = distance_to(ref_point);
    dynamic* full = ref ? ref->as_dynamic() : nullptr;
    // The target has given up and its hit timer is 0: it becomes the docking station and COLLIDE
    // takes over the approach.
    if (d.order == 2 && full && (full->surrendered & 1) && full->hit_timer_ms == 0) {
        set_goal(full->position);
        d.dock_station = head_handle(full);
        d.state = COLLIDE;
    } else if (d.order == 13) {
        // Order 13 is a step of a list. Once near enough, the next step is run and the goal is
        // taken afresh from whatever reference that leaves.
        if (d.goal_distance < arrival_distance(def) || d.goal_distance < 3 * margin) {
            signal_reach(ref);
            run_nav_order(d);
            object_core* next = nav_reference(d);
            if (next) {
                set_goal(nav_goal_position(d, true));
                d.goal_distance = distance_to(steer_block.goal);
            }
            fly_on(next);
            if (next && next != &d) return;
        }
    } else if (d.order == 16) {
        // As in wayfollow, the planet above the waypoint's region becomes the target when none is
        // set.
        if (!d.target)
            if (waypoint_set* set = d.waypoint_set()) {
                const region* there = set->region_at(set->current);
                const region_location* down = there ? location_from_handle(there->planet_location) : nullptr;
                if (down) set_target(d, resolve(down->static_object));
            }
        object_core* target = resolve(d.target);
        if (target && enter_planet(d, target, int32_t(d.goal_distance), d.waypoint_set())) return;
        fly_on(target, false);
        return;
    }
    if (!d.target) {
        d.state = has_waypoints(d) ? WAYFOLLOW : TARGET_SEARCH;
        return;
    }
    const bool passes = def && (def->class_flags & 0x20) && !(def->class_flags & 0x4000);
    float lead = 0;
    bool pass_over = false;
    if (passes && !is_planetary(ref)) {
        dynamic* leader = dynamic_resolve(d.leader);
        // The leader has left this surface, so the craft climbs out after him instead of making
        // its pass.
        if (leader && leader->region != d.region && on_surface(d)) {
            d.state = LEAVE_PLANET;
            return;
        }
        const vec3d relative = full ? vec3d_sub(d.velocity, full->velocity) : d.velocity;
        // The time the turn needs, by the slower axis; a rate of 0 adds nothing. Pitch 30 and roll
        // 60 give 2 and 1, so 2 counts. At a relative speed of 300 and radii of 50 and 150 the
        // break then starts at 600 + 200 = 800.
        const float turn = std::max(def->pitch_rate > 0 ? 60.0f / def->pitch_rate : 0.0f,
                                    def->roll_rate > 0 ? 60.0f / def->roll_rate : 0.0f);
        lead = vec3d_length(relative) * turn + d.radius + (ref ? ref->radius : 0.0f);
        if (d.goal_distance < lead) {
            signal_reach(ref);
            pass_over = true;
        }
    }
    if (pass_over) {
        start_break(ref);
        return;
    }
    // Set once speed matching has chosen `speed`; the normal throttle would overwrite it.
    bool skip_throttle = false;
    if (!behind && full && full != &d && full->maneuver != 5) {
        const vec3d aim = vec3d_add(full->position, obj_transform_rotate(d.formation_offset, full->transform));
        const float own_forward = vec3d_dot(d.velocity, d.transform.axis(0));
        // The craft's own speed stands in when there is no weapon to ask.
        double shot_speed = vec3d_length(d.velocity);
        if (def && def->mount_count > 0) {
            const std::span<uint8_t> bytes = block_bytes(d.mounts);
            if (bytes.size() >= sizeof(mount_entry)) {
                mount_entry m;
                // Copied out of the raw block bytes, so the entry's alignment does not matter. The
                // first mount alone decides the aiming.
                std::memcpy(&m, bytes.data(), sizeof m);
                // Flag 0x20000 is treated as almost instant. Otherwise the craft's forward speed
                // is added: a weapon of 2000 from a craft at 300 flies at 2300. Flying backwards
                // takes nothing off.
                if (const objdef* weapon = objdef_from_handle(objdef_handle(m.weapon_class)))
                    shot_speed = (weapon->class_flags & 0x20000) ? 1000000.0
                                                                 : weapon->max_speed + std::max(0.0f, own_forward);
            }
        }
        vec3d point;
        double time = 0;
        // When no meeting point is found the goal stays on the reference itself.
        if (intercept_time(&point, time, aim, full->velocity, steer_block.position, shot_speed)) {
            set_goal(point);
            d.goal_distance = distance_to(point) - d.radius - full->radius;
            if (d.goal_distance < 10000) {
                d.formation_offset = vec3d_scale(d.formation_offset, 0.999f);
                const float sum = d.radius + full->radius;
                // The band in which speed is matched. Radii adding up to 100 give 3000, cut to
                // 1600; a craft of radius 60 that makes no passes asks for at least 240, so 1600
                // stands and the far edge is 1920.
                float near = std::clamp(sum * 100 * 0.3f, 50.0f, sum + 1500);
                near = std::max(near, passes ? 4 * lead : 4 * d.radius);
                const float far = 1.2f * near;
                d.start_trail();
                const float ref_forward = vec3d_dot(full->velocity, full->transform.axis(0));
                if (ref_forward >= 0 && own_forward > 0) {
                    // Beyond the band the craft flies at 1.15 times the target's forward speed,
                    // inside it at 0.3 times, and between the edges evenly graded: at 1760 in a
                    // band from 1600 to 1920 the factor is 0.725. Outside the band the formation
                    // offset also shrinks faster.
                    float factor;
                    if (d.goal_distance > far) {
                        factor = 1.15f;
                        d.formation_offset = vec3d_scale(d.formation_offset, 0.99f);
                    } else if (d.goal_distance < near) {
                        factor = 0.3f;
                        d.formation_offset = vec3d_scale(d.formation_offset, 0.99f);
                    } else {
                        factor = 0.3f + (1.15f - 0.3f) * (d.goal_distance - near) / (far - near);
                    }
                    // The clamp needs a class whose `surface_speed` is not above its `max_speed`.
                    const float wanted = std::clamp(ref_forward * factor, float(def ? def->surface_speed : 0),
                                                    float(def ? def->max_speed : 0));
                    // `speed` receives the change still wanted, not the speed itself: wanting 300
                    // while flying at 200 gives 5 for a 50 ms tick.
                    d.speed = (wanted - own_forward) * float(dt) * 0.001f;
                    if (craft_record* record = local_record(d))
                        record->current_speed = int32_t(vec3d_length(d.velocity));
                    d.event_bits = uint8_t(d.event_bits & ~speed_hold);
                    skip_throttle = true;
                }
            }
        }
    }
    if (!skip_throttle && d.liftoff_ms == 0) hyperspace_jump(d, ref, dt);
    if (d.liftoff_ms < 2000) steer(d, float(dt) * 0.001f);
    fire_guns();
}

// Finds something to do for a craft without a target, in this order: its waypoints, its script
// path, closing up to a distant leader, and at last coasting. A target ends the search and leads
// to PURSUE.
void nav_call::target_search() {
    lift_off(d);
    damp_reverse(d, dt);
    if (!d.target) {
        if (!ai_without_person(d) && has_waypoints(d)) {
            d.state = WAYFOLLOW;
            return;
        }
        if (path_point* point = has_path(d) ? current_path_point(d) : nullptr) {
            const bool surface = on_surface(d);
            vec3d goal = point->position;
            // Over a surface the path gives the course and not the height, so the goal is put at
            // the craft's own height.
            if (surface) goal.z = steer_block.position.z;
            set_goal(goal);
            d.goal_distance = distance_to(goal);
            const float reach = arrival_distance(def);
            bool reached = d.goal_distance < reach;
            // Points of kind 1 are for landing. From six times the reach the goal is lowered to
            // the ground, and at four times the reach the point counts as reached, which leaves
            // LAND room to bring the craft down.
            if (surface && point->kind == 1) {
                reached = false;
                if (!d.landed && d.goal_distance < 6 * reach) {
                    goal.z = ground_height(d, goal);
                    set_goal(goal);
                }
                if (d.goal_distance < 4 * reach) {
                    d.goal_distance = distance_to(goal) / 4;
                    reached = true;
                }
            }
            if (!reached) {
                lift_off(d);
                fly_on(nullptr);
                return;
            }
            if (surface && point->kind == 1 && !is_player_ground_vehicle(d)) {
                d.state = LAND;
                d.landing_point = steer_block.goal;
                d.landing_pad = point->key;
                // `point` looks straight into the path's block, so the key is copied before the
                // cursor moves and the script is told.
                const int16_t key = point->key;
                advance_path_point(d);
                script_signal_reach(&d, key, 1);
                if (!current_path_point(d)) return;
                lift_off(d);
                fly_on(nullptr);
                return;
            }
            // A negative key has no script to tell, and the cursor moves on here. A point with a
            // key is reported, and the cursor is not moved by this step.
            if (point->key < 0) {
                advance_path_point(d);
            } else {
                script_signal_reach(&d, point->key, point->kind == 2 ? 0 : 1);
            }
            // Asked again because the script may have changed the path.
            if (!has_path(d)) return;
            if (path_point* next = current_path_point(d)) {
                // A path flown to its end is replaced by a new patrol that begins at the old first
                // point, which becomes the goal at once.
                goal = next->position;
            } else if (!restart_patrol_path(d, goal)) {
                return;
            }
            if (surface) goal.z = steer_block.position.z;
            set_goal(goal);
            d.goal_distance = distance_to(goal);
            lift_off(d);
            fly_on(nullptr);
            return;
        }
    }
    set_goal(d.collision_start);
    d.goal_distance = 0;
    if (d.target) {
        d.state = PURSUE;
        return;
    }
    if (dynamic* leader = dynamic_resolve(d.leader)) {
        const vec3d point = vec3d_add(leader->position, obj_transform_rotate(d.formation_offset, leader->transform));
        // The craft closes up when it is more than 160000 beyond both radii from its place; nearer
        // than that it coasts.
        if (distance_to(point) > d.radius + leader->radius + 160000) {
            set_goal(point);
            d.goal_distance = distance_to(point);
            fly_on(leader);
            return;
        }
    }
    d.goal_distance = 0;
    coast();
}

// Climbs until the height reaches 15240 and then moves the craft to the parent region.
void nav_call::leave_planet() {
    damp_reverse(d, dt);
    // The goal is set from the present position each time, six up for one along, so it stays ahead
    // and is not reached.
    set_goal(vec3d_add(steer_block.position, vec3d(3048, 0, 18288)));
    lift_off(d);
    if (steer_block.position.z >= 15240) {
        d.state = TARGET_SEARCH;
        // Worked out while the craft is still in the surface region, because the search goes by
        // that region.
        const vec3d exit = nav_planet_exit_point(d);
        region* from = region_from_handle(d.region);
        // The exit point is the new position; its double lies further out on the same line from
        // the origin and gives the heading.
        transit_object_to_region(&d, exit, vec3d_scale(exit, 2.0f), from, from ? region_from_handle(from->parent) : nullptr);
        steer_block.position = exit;
    }
    fly_on(nullptr);
}

// The dust-off count of a halted craft: the text of the step of the count
// that `before` - tick crossed, if any (minutes above a minute, tens of
// seconds down to ten, then each of the last five seconds).
struct dustoff_text {
    char text[160] = {};
    int display_ms = 150;
    // Stays false on a tick that crosses no step, and nothing is to be posted then.
    bool ready = false;
};
dustoff_text dustoff_count(const char* name, int32_t before, int32_t after) {
    dustoff_text t;
    int32_t r = before / 1000 * 1000;
    const char* format = nullptr;
    int value = 0;
    if (r <= 5000) {
        format = "%s, DUST-OFF IN %d...";
        value = r / 1000;
        t.display_ms = 500;
    } else if ((r = before / 10000 * 10000) <= 60000) {
        format = "%s, DUST-OFF IN %d SECONDS";
        value = r / 1000;
    } else {
        r = before / 60000 * 60000;
        format = "%s, DUST-OFF IN %d MINUTES";
        value = r / 60000;
    }
    // One line per step: from 10020 to 9980 the count crosses 10000 and gives "10 SECONDS". A
    // count that starts exactly on a step has not crossed it and stays silent.
    if (before > r && after <= r) {
        std::snprintf(t.text, sizeof t.text, format, name, value);
        t.ready = true;
    }
    return t;
}

// Brakes the craft and runs its dust-off count, after which it goes on to the next waypoint.
void nav_call::halt() {
    d.goal_distance = 0;
    // A 40 ms tick keeps 0.964 of the velocity. The limits hold the factor at 0.5 or more on a
    // very long tick and below 1 on a negative one.
    float f = 1.0f - float(dt) * 0.001f * 0.9f;
    if (f > 1) f = 0.99f;
    if (f < 0.5f) f = 0.5f;
    d.velocity = vec3d_scale(d.velocity, f);
    const int type = def ? def->class_type : 0;
    if (d.maneuver == 5) {
        steer(d, float(dt) * 0.001f);
    } else if (type == 14 || type == 17 || type == 32 || type == 33) {
        // Ground and naval units keep turning their guns on a target.
        steer(d, float(dt) * 0.001f);
        if (d.target) fire_guns();
    }
    // 0 means that no count is running, and the craft stays where it is.
    if (d.dustoff_ms == 0) return;
    const int32_t before = d.dustoff_ms;
    d.dustoff_ms -= tick_ms;
    const dustoff_text t = dustoff_count(full_name(&d), before, d.dustoff_ms);
    if (d.dustoff_ms <= 0) {
        d.dustoff_ms = 0;
        waypoint_set* set = d.waypoint_set();
        // A start of -1 matches no waypoint, so a route with a single point still counts as moved
        // on.
        if (set && next_waypoint(d, set, -1) != 0 && d.order != 0) resume_waypoints(d);
        return;
    }
    if (t.ready && world_import.radio_message_post)
        world_import.radio_message_post(0, t.text, "BEEP01.WAV", nullptr, t.display_ms, 15, 0);
}

// Brings the craft down in stages: a far approach along the ground, slowing and sinking near the
// pad, a straight run to it, and the last vertical part. Near the pad it writes the velocity
// directly instead of using the throttle.
void nav_call::land() {
    if (!on_surface(d)) return;
    const vec3d X = d.transform.axis(0);
    // A craft that is not moving forwards is first levelled and its backward motion damped; the
    // rest relies on forward flight.
    if (vec3d_dot(d.velocity, X) <= 0) {
        self_level(d, dt);
        damp_reverse(d, dt);
        return;
    }
    const float reach = arrival_distance(def);
    waypoint_set* set = d.waypoint_set();
    vec3d goal = d.landing_point;
    // With waypoints the current one is the goal, in place of the stored landing point.
    if (set) goal = set->position_at(set->current, d);
    // At the craft's own height the range to the goal is purely horizontal, and the stages below
    // are chosen by it.
    goal.z = steer_block.position.z;
    const int m = d.maneuver;
    if (m == 14 || m == 4 || m == 6 || m == 3) {
        set_goal(goal);
        steer(d, float(dt) * 0.001f);
        // In maneuver 6 the craft sinks faster on each call, with the downward speed limited to
        // 50.
        if (m == 6) d.velocity.z = std::max(d.velocity.z - double(dt) * 9.7536 * 0.01, -50.0);
        return;
    }
    // The sideways drift dies away.
    const vec3d Y = d.transform.axis(1);
    // A 50 ms tick removes 5 percent of the sideways part and leaves the rest of the velocity
    // alone.
    d.velocity = vec3d_sub(d.velocity, vec3d_scale(Y, float(vec3d_dot(d.velocity, Y) * double(dt) * 0.001)));
    if (d.landed) {
        d.velocity = vec3d_scale(d.velocity, 0.5f);
        return;
    }
    set_goal(goal);
    const float bottom = d.model_bottom_offset();
    const vec3d up(0, 0, d.radius);
    // Looks from one radius above the craft to one radius below it, handing over what it stands
    // on.
    const float probed = crash_surface_probe(region_of(d), vec3d_add(steer_block.position, up),
                                             vec3d_sub(steer_block.position, up), dynamic_resolve(d.standing_on));
    const float ground = std::max(0.0f, probed - bottom);
    const float height = std::max(0.0f, float(steer_block.position.z) - bottom - ground);
    constexpr float hover = 30.48f;
    d.goal_distance = distance_to(goal);
    // Cleared within twice the reach so that the final stages can start. With a reach of 500, a
    // craft at 1200 still follows the ground under its maneuver, and at 900 it goes on to the
    // final approach.
    if (d.maneuver != 0 && d.goal_distance <= 2 * reach) d.maneuver = 0;
    // Steers at the goal on ground level, which sets aside the level goal that was used for
    // measuring.
    auto follow_ground = [&] {
        vec3d g = goal;
        g.z = ground;
        set_goal(g);
        if (d.maneuver == 0) d.maneuver = 2;  // FOLLOW
        steer(d, float(dt) * 0.001f);
    };
    if (d.goal_distance >= 3 * reach || d.maneuver != 0) {
        follow_ground();
        if (height > hover) d.velocity.z -= double(dt) * 9.7536 * 0.01;
        return;
    }
    // Over the last 750 the terrain is no longer followed, so the craft can settle; the tick
    // handed over is limited to 50.
    if (d.goal_distance > 750) terrain_follow(d, std::min<int>(dt, 50));
    const float limit = std::min(75.0f, def ? float(def->cruise_speed) : 75.0f);
    const vec3d flat(d.velocity.x, d.velocity.y, 0);
    const float horizontal = vec3d_length(flat);
    bool touched = false;
    bool straight = false;
    if (horizontal > limit || height > hover) {
        // The higher the craft, the weaker the braking: at 304.8 the factor is 0.5, at 1219.2 it
        // is 0.125, or 2.5 and 0.625 percent on a 50 ms tick. The 0.001 keeps a height of 0 from
        // dividing by zero.
        const float k = d.landed ? float(dt) * 0.0005f
                                 : float(dt) * 0.001f * std::min(0.5f, 304.8f / (2.0f * std::max(height, 0.001f)));
        d.velocity = vec3d_scale(d.velocity, 1.0f - k);
        // Too high but slow: the craft is sped up towards the limit so that it does not hang in
        // the air. With a limit of 75, speed 55 and 50 ms the velocity doubles.
        if (horizontal < limit) d.velocity = vec3d_scale(d.velocity, 1.0f + float(dt) * 0.001f * (limit - horizontal));
    } else if (d.goal_distance >= 15) {
        // Straight in at the pad.
        self_level(d, dt);
        float s = horizontal;
        // Within 160 the speed follows the distance: at 26 it stays as it is, at 16 it is halved.
        // The clamp below keeps a limit of 75 between 7.5 and 73.9, so the craft neither stops
        // short nor gets back over the limit.
        if (d.goal_distance < 160) s = (d.goal_distance - 6) * s * 0.05f;
        s = std::clamp(s, 0.1f * limit, limit - 1.1f);
        vec3d to = vec3d_sub(goal, steer_block.position);
        to.z = 0;
        d.velocity = vec3d_scale(vec3d_normalize(to), s);
        straight = true;
    } else {
        // Almost all of the old motion is removed first, so the pull added next makes the
        // direction point mostly down.
        d.velocity = vec3d_scale(d.velocity, 0.01f);
        d.velocity.z -= double(dt) * 9.7536 * 0.001;
        const vec3d along = vec3d_normalize(d.velocity);
        const float sense = vec3d_dot(d.velocity, X) < 0 ? -1.0f : 1.0f;
        if (height >= hover) {
            const float s = std::min(height - hover + 70.0f, 0.75f * limit);
            d.velocity = vec3d_scale(along, s * sense);
        } else {
            touched = true;
            if (craft_record* record = local_record(d)) record->flight_state = uint8_t(record->flight_state | 2);
            // The sinking speed falls with the height: 22 at 30.48, 11.5 at half that, and 1 at
            // the ground, so the craft still reaches it.
            const float s = height * 0.3f * 70.0f / hover + 1.0f;
            d.velocity = vec3d_scale(along, s);
            const vec3d pad_up(0, 0, d.radius);
            // Called for what it leaves in `crash_contact`, which the next line reads; another
            // probe in between would replace it.
            crash_surface_probe(region_of(d), vec3d_add(d.landing_point, pad_up), vec3d_sub(d.landing_point, pad_up),
                                dynamic_resolve(d.standing_on));
            // With nothing hit the craft is set level, its axis 2 turned to straight up.
            const vec3d normal = crash_contact.probe_hit ? crash_contact.surface_normal : vec3d(0, 0, 1);
            turn_towards(d, 3, normal, d.transform.axis(2), float(dt) * 80000.0f * 0.001f, 4096, 0, nullptr);
        }
    }
    // The velocity has been set by hand above, so the throttle's `speed` is held at 0 and cannot
    // add to it.
    d.event_bits = uint8_t(d.event_bits | speed_hold);
    if (straight) d.velocity.z = 0;
    if (!touched && !straight) follow_ground();
}

}  // namespace

// The walking states 18-24, shared with the navigation step of people on
// foot (person_navigate.cpp).
void walk_state_step(dynamic& d, int state, int32_t dt) {
    constexpr uint32_t walk_turn = 200u << 16;  // about 1.1 degrees a call
    auto turn = [&](bool left) {
        obj_transform spin;
        matrix_from_axis_angle(spin, 0, 0, 1, left ? walk_turn : uint32_t(-int32_t(walk_turn)));
        // The turn is made on the spot: composing may change the origin, so it is put back
        // afterwards.
        const vec3d origin = d.transform.origin;
        obj_transform_compose(d.transform, d.transform, spin);
        d.transform.origin = origin;
    };
    // Walking speed grows with size: a radius of 1 makes 12800 into a velocity of 12.8.
    const float k = d.radius * 0.001f;
    switch (state) {
    case 18:
        d.speed = 0;
        // Gains 0.4 per ms, 20 on a 50 ms tick, and takes 32000 ms from standing to the cap.
        d.walk_speed = std::min(12800.0f, d.walk_speed + float(dt) * 0.4f);
        d.velocity = vec3d_scale(d.transform.axis(0), k * d.walk_speed);
        break;
    case 19: {
        d.speed = 0;
        // Either direction stops exactly at 0 and does not swing past it, so the test for 0 below
        // holds. Backward motion dies away twice as fast.
        if (d.walk_speed > 0) d.walk_speed = std::max(0.0f, d.walk_speed - float(dt) * 0.4f);
        else d.walk_speed = std::min(0.0f, d.walk_speed + float(dt) * 0.8f);
        if (d.walk_speed == 0) d.velocity = vec3d();
        else d.velocity = vec3d_scale(vec3d_normalize(d.velocity), k * std::fabs(d.walk_speed));
        break;
    }
    case 20: turn(true); break;
    case 21: turn(false); break;
    default:  // 22-24, walking backwards
        d.speed = 0;
        // Backwards the cap is half the forward one and is reached in 8000 ms from standing.
        d.walk_speed = std::max(-6400.0f, d.walk_speed - float(dt) * 0.8f);
        d.velocity = vec3d_scale(d.transform.axis(0), k * d.walk_speed);
        if (state == 23) turn(true);
        if (state == 24) turn(false);
        break;
    }
}

namespace {

// Decides what a craft that is down does next: a pod lets its people out, while a craft at a
// waypoint with a wait carries out the action and starts its dust-off count. Most ways through end
// in HALT.
void nav_call::landing_ops() {
    if (d.order == 29) {
        // An escape pod down on the surface.
        order_stop(d);
        d.lifetime = 120000;
        char line[200];
        region* r = region_from_handle(d.region);
        std::snprintf(line, sizeof line, "%s escape pod landed on %s", full_name(&d), r ? r->name() : "");
        if (world_import.radio_message_post) world_import.radio_message_post(0, line, "BEEP01.WAV", nullptr, 1000, 15, 0);
        pod_crew_step_out(r);
        d.order = 28;
    } else if (waypoint_set* set = d.waypoint_set(); d.dustoff_ms == 0 && set && set->wait_time() > 0) {
        const int32_t wait = set->wait_time();
        const int answer = waypoint_action(d, *set);
        // The action has chosen what comes next itself, as with deploying the crew in state 10, so
        // no count is started.
        if (answer == 0) return;
        if (answer == 2) {
            d.state = HALT;
            // A short count that ends without a line: 999 lies below the first step, and halt
            // moves on at zero before it posts anything.
            d.dustoff_ms = 999;
            return;
        }
        // The extra second puts the count above its first step, so that step is announced: a wait
        // of 60000 starts at 61000 and gives "60 SECONDS" shortly after.
        d.dustoff_ms = wait + 1000;
    }
    if (d.owner_slot == 0)
        if (craft_record* record = craft_record_of(&d)) record->engines_stop();
    d.state = HALT;
}

// The people in a landed escape pod's post step out: the player on foot,
// and up to two of the fighter's pilots beside the pod, surrendered and
// heading home; a pilot whose person cannot be made dies.
void nav_call::pod_crew_step_out(region* r) {
    if (!gamer) return;
    // Slot 1 gives post 777, slot 16 gives 792.
    const int post = 777 + d.owner_slot - 1;
    const PERSON_CLASS* commander = gamer->person(0);
    if (commander && commander->location_id == post && r) {
        player_exit_craft(r->index, 0);
        // The player's craft is asked for again after stepping out. Were it still the pod, nobody
        // has left it, and the pod must not be marked as the person.
        if (dynamic* body = dynamics_player_craft(); body && body != &d) {
            body->surrendered = 1;
            body->flags |= object_evacuate;
        }
    }
    int out = 0;
    for (int pilot = 0; pilot < 8 && out < 2; ++pilot) {
        PERSON_CLASS* p = gamer->person(9 + pilot);
        if (!p || p->location_id != post) continue;
        const int kind = out == 0 ? launch_beside_up : launch_beside_down;
        // Counted before the launch, so a pilot who could not be made still uses up one of the two
        // places.
        ++out;
        object_core* made =
            launch_object(r, kind, 0, nullptr, &d, 0, person_model_name(9 + pilot), 1.0f, int16_t(p->type));
        dynamic* person = made ? made->as_dynamic() : nullptr;
        if (!person) {
            p->kill();
            continue;
        }
        // Not the pod's owner slot: a person under a craft's slot would
        // count as that craft (a player fighter) and, in a region's purge
        // and release, as one of the craft records, which are never freed.
        person->owner_slot = -1;
        // Stops the person first and then sets the order, so that the order for the way home is
        // the one that remains.
        order_stop(*person);
        person->order = 28;
        person->velocity = {};
        person->speed = 0;
        person->script_id_alt = int16_t(person_icon_code(p->type));
        person->surrendered = 1;
        person->flags |= object_evacuate;
        p->site = int16_t(region_planet_location_id(r));
        p->set_duty(duty_code::away_at_site);
        p->mission = 0;
        gamer->move_person(p, 107);
        fp_select_best_weapon(*person, 0);
    }
}

// One person of the crew leaves every 500 ms, behind the craft, as long as
// the waypoint's deliver order finds someone who may leave.
void nav_call::deploy_team() {
    if (d.refire_ms != 0) {
        // Held at 0 or above, so the wait ends exactly on the value tested.
        d.refire_ms = std::max(0, d.refire_ms - dt);
        return;
    }
    region* r = region_from_handle(d.region);
    for (int n = 0; n < crew_places(d); ++n) {
        const int id = crew_leaving_at(d, n);
        // An empty place, or one whose person may not leave here, is passed over, and the next is
        // tried in the same call.
        if (id < 0) continue;
        d.refire_ms = 500;
        object_core* made =
            launch_object(r, launch_beside_left, 0, nullptr, &d, 0, person_model_name(id), 1.0f, int16_t(id));
        dynamic* person = made ? made->as_dynamic() : nullptr;
        if (!person) continue;
        person->state = 11;  // DEPLOYING
        person->script_id_alt = int16_t(person_icon_code(id));
        if (PERSON_CLASS* p = gamer->person(id)) {
            p->site = int16_t(region_planet_location_id(r));
            p->set_duty(duty_code::away_at_site);
        }
        break;
    }
    // Back to the step that asks the waypoint again. While someone may still leave,
    // waypoint_action sets state 10 once more and the next person follows; when nobody may, it
    // answers 2 and the craft moves on.
    d.state = d.owner_slot >= 17 && d.owner_slot <= 32 ? 25 : WAYFOLLOW;
}

// The transporter's shimmer has run its full time (no model: at once).
bool transporter_done(dynamic& d) {
    const zrModel* model = model_handles().resolve(d.model);
    return !model || model->effectProgress() >= 1.0f;
}

void nav_call::beam_up() {
    if (!transporter_done(d)) return;
    d.arrival_fx_timer = 5000;
    // Announced before the object vanishes, while its name and region can still be read.
    nav_announce_leave(d);
    // The commander himself going back aboard is the player's side's
    // business (the controlled craft and the tactical map's region).
    if (d.person_id == 0) standin_record("player_beamed_up", &d);
    d.vanish();
}

void nav_call::beam_down() {
    if (!transporter_done(d)) return;
    d.arrival_fx_timer = 5000;
    d.event_bits = uint8_t(d.event_bits & ~0x20);
    // Orders 12 and 29 stay where they were set down; any other order goes on with its waypoints.
    d.state = d.order == 12 || d.order == 29 ? HALT : WAYFOLLOW;
}

// Takes the states that craft_navigate has no case for, by number. One it does not know either is
// recorded and otherwise ignored.
void nav_call::crew_states(int state) {
    switch (state) {
    case HALT: halt(); break;
    case 12: beam_up(); break;
    case 13: beam_down(); break;
    case LAND: land(); break;
    case 25: landing_ops(); break;
    case 10: deploy_team(); break;
    default:
        if (state >= 18 && state <= 24) walk_state_step(d, state, dt);
        else standin_record("craft_crew_state", &d);
        break;
    }
}

}  // namespace

// Works out the state for this call and runs its handler. Engines off, a route gate or a hold
// change `effective` alone and leave `d.state` as it was, so the craft takes up its former work
// when they end.
void craft_navigate(dynamic& d, int32_t dt) {
    nav_call call{d, dt};
    call.def = d.definition();
    bool pass_over = false;
    // A negative timer is the sign that a pass has been aligning too long. It is taken back here
    // and acted on further down, once the reference and margin are known.
    if (d.align_timer_ms < 0) {
        d.align_timer_ms = 0;
        pass_over = true;
    }
    call.by_hand = flown_by_hand(d);
    static constexpr uint8_t go_to_goal[] = {0, 11, 14, 19, 20, 21, 26, 27};
    // These orders fly straight to their goal, so the stored state is set back to COLLIDE on each
    // call, except while the craft is still climbing out of a planet.
    if (std::find(std::begin(go_to_goal), std::end(go_to_goal), d.order) != std::end(go_to_goal) &&
        d.state != LEAVE_PLANET)
        d.state = COLLIDE;
    int effective = d.state;
    // Evasive movement runs until the last 100 ms of a break. It is left out for a craft flown by
    // hand and while the player's autopilot is on.
    if (!dedicated_server && !call.by_hand && d.break_timer_ms > 100) {
        const craft_record* player = craft_record_of(dynamics_player_craft());
        if (!player || player->autopilot == 0) jink(d, float(dt) * 0.001f);
    }
    if (d.is_player_fighter() && on_surface(d)) {
        const craft_record* record = craft_record_of(&d);
        // A player's fighter standing on a surface with its engines off is neither steered nor
        // throttled.
        if (record && record->engines_on == 0) effective = DRIFT;
    }
    // Route legs: a goal or leader gone to another region is chased through
    // the route there; a target here needs no gate.
    if (d.goal_region == -1) {
        if (!d.route_gate) {
            object_core* goal = resolve(d.goal);
            if (goal && goal->in_space() && goal->region != d.region) set_target(d, goal);
            object_core* leader = resolve(d.leader);
            // Comes after the goal, so when both are in other regions the leader becomes the
            // target.
            if (leader && leader->in_space() && leader->region != d.region) set_target(d, leader);
        }
        object_core* target = resolve(d.target);
        if (target && target->in_space()) {
            // The target is in this region, so a gate left from the route would lead the craft
            // away from it.
            if (target->region == d.region) d.route_gate = {};
            else if (!d.route_gate) nav_reference(d);
        }
    } else if (d.goal_region == region_index_of(d)) {
        d.goal_region = -1;
    } else if (!d.route_gate) {
        nav_reference(d);
    }
    // The gate comes before the craft's own work, whatever that is, except when it halts or
    // drifts.
    if (d.route_gate && effective != HALT && effective != DRIFT) effective = COLLIDE;
    if (d.derelict) effective = HALT;
    else if ((d.hold_position & 1) && d.goal_region == -1) effective = HALT;
    // The throttle refuses most maneuvers but accepts 2, so an idle craft that can fly is given
    // that one.
    if (d.maneuver == 0 && effective != HALT && effective != LAND && !is_disabled(d)) d.maneuver = 2;
    object_core* ref = nav_reference(d);
    // Radius 50 against a target of radius 200 gives 350; without a target it is 150.
    call.margin = d.radius + 100 + (d.target && ref ? ref->radius : 0.0f);
    if (pass_over && effective == PURSUE && d.target) {
        // A pass that has been aligning too long ends here.
        call.start_break(ref);
        return;
    }
    switch (effective) {
    case BREAK: call.break_off(); break;
    case COLLIDE: call.collide(); break;
    case ENTER_ORBIT: call.orbit(true); break;
    case ORBIT: call.orbit(false); break;
    case ESCORT: call.escort(); break;
    case WAYFOLLOW: call.wayfollow(); break;
    case PURSUE: call.pursue(); break;
    case TARGET_SEARCH: call.target_search(); break;
    case LEAVE_PLANET: call.leave_planet(); break;
    // The motion is left as it is: nothing here steers or throttles the craft in these states.
    case DRIFT: case 11: case 16: case 17: break;
    default: call.crew_states(effective); break;
    }
}

namespace {

// The player's own craft docks through his docking command (its target is
// the station); any other craft docks at once.
void nav_dock_with(dynamic& d, dynamic& station) {
    if (&d == dynamics_player_craft()) {
        craft_record* record = craft_record_of(&d);
        // transit_player_dock takes no station, so it is handed over through the record's target,
        // which is cleared afterwards.
        if (record) record->target = head_handle(&station);
        transit_player_dock();
        if (record) record->target = {};
        return;
    }
    d.dock(station);
}

// The home bay entry holding `object` goes into service for the time the
// recovering craft's class and condition give; false when no entry holds it.
bool nav_bay_into_service(dynamic& base, const dynamic& object, const dynamic& by) {
    const std::span<uint8_t> bytes = block_bytes(base.bay_craft);
    // Limited by both the stated capacity and the size of the block, so neither can lead past the
    // end; a capacity of 0 or less gives no entries.
    const size_t n = base.bay_capacity <= 0 ? 0 : std::min<size_t>(size_t(base.bay_capacity), bytes.size() / sizeof(bay_entry));
    auto* bays = reinterpret_cast<bay_entry*>(bytes.data());
    const objdef* def = by.definition();
    for (size_t i = 0; i < n; ++i) {
        if (bays[i].craft != head_handle(&object)) continue;
        bays[i].craft = {};
        bays[i].state = 3;
        // The better the condition, the shorter the service: a turnaround of 60000 takes 10
        // minutes at condition 100 and 20 at condition 80.
        bays[i].ready_time = minute_counter + muldiv_sat(def ? def->turnaround : 0, 120 - by.condition, 120000);
        return true;
    }
    return false;
}

// A tug at its tow destination hands the towed object over: a capture is
// scored, the player's craft go home or to his docking, another docks.
void nav_deliver_tow(dynamic& tug, dynamic& towed, dynamic& destination) {
    // Asked while the tow link still stands; it is cut on the next line.
    if (tug.can_capture(&towed, &destination)) score_capture(&towed);
    towed.towed_by = {};
    // A craft without a player slot simply docks. The tug's own link is cleared by arrive, which
    // made this call.
    if (towed.owner_slot < 0) {
        towed.dock(destination);
        return;
    }
    if (tug.owner_slot >= 0) {
        order_stop(tug);
        const craft_record* record = craft_record_of(&towed);
        // A tug that has brought in the carrier itself goes aboard it.
        if (record && record->kind_carrier) tug.dock(towed);
    }
    if (&towed == dynamics_player_craft()) nav_dock_with(towed, destination);
    tug.tow_target = {};
}

}  // namespace

// Carries out what the craft's order asks for at the place it has reached. A route gate counts as
// a jump whatever the order is, so the order itself is still there to be finished beyond the gate.
void arrive(dynamic& d, object_core* ref) {
    if (!ref) return;
    dynamic* full = ref->as_dynamic();
    if (ref->life != life_active) {
        const objdef* own = d.definition();
        const objdef* theirs = full ? full->definition() : nullptr;
        // The reference is no longer active. One exception is let through: a person arriving at an
        // object whose class leaves a wreck for some minutes.
        if (!(own && own->is_person() && theirs && theirs->wreck_minutes != 0)) return;
    }
    const bool at_gate = head_handle(ref) == d.route_gate;
    const int order = at_gate ? 14 : d.order;
    if (d.order == 9 && d.tow_mode() == 4) {
        dynamic* target = dynamic_resolve(d.target);
        if (!target) return;
        const objdef* def = target->definition();
        if (target->cargo_kinds != 0 || (def && def->class_type == 4)) transfer_cargo(d, target, 445, 461);
        return;
    }
    auto jump = [&] {
        object_core* gate = resolve(d.route_gate);
        if (!gate) gate = resolve(d.target);
        // The gate stands in the craft's own region (a static object of the
        // scene need not carry its region).
        const region_location* where = nullptr;
        if (gate)
            if (const region* r = region_of(d))
                for (const region_location& l : region_locations(*r))
                    if (head_resolve(l.static_object) == gate) where = &l;
        // Planets and moons are not jumped through; enter_planet takes a craft down to them.
        if (!where || where->kind == 1 || where->kind == 2) return;
        // The move drops a static target of the old region: whether the
        // gate was the target is asked first.
        const bool gate_targeted = head_handle(gate) == d.target;
        transit_jump(&d, where, nullptr);
        // The gate was itself the goal of the trip, so the trip ends here. Otherwise the order
        // goes on, and the next leg is looked up below.
        if (order == 14 && gate_targeted) {
            d.state = HALT;
            set_target(d, nullptr);
        }
        d.route_gate = {};
        nav_reference(d);
    };
    switch (order) {
    case 2:
        // Order 2 captures a target that is both goal and docking station, has surrendered and has
        // a hit timer of 0. Anything else is treated like order 0 and docks, or jumps at a static
        // object.
        if (full && ref == resolve(d.goal) && ref == resolve(d.dock_station) && (full->surrendered & 1) &&
            full->hit_timer_ms == 0) {
            // The capturing crew stays aboard a quarter of an hour.
            full->capture(d);
            d.dock_stay_ms = 900000;
            d.dock(*full);
            return_to_base(d);
            return;
        }
        [[fallthrough]];
    case 0:
        if (!full) {
            jump();
            return;
        }
        nav_dock_with(d, *full);
        return;
    case 14:
        jump();
        return;
    case 11: {
        dynamic* target = dynamic_resolve(d.target);
        if (!target) return;
        const objdef* def = target->definition();
        if (!(def && def->is_person())) {
            if (target->cargo_kinds != 0 || (def && def->class_type == 4))
                transfer_cargo(d, target, 0, cargo_item_types - 1);
            // The order was 11 on the way in, so a 0 here was set during the transfer and must not
            // be overwritten below.
            if (d.owner_slot >= 0 && d.order == 0) return;
        } else {
            // A bay's crew person back aboard: its entry goes into service.
            dynamic* base = target->person_id < 0 ? dynamic_resolve(target->home) : nullptr;
            if (base && nav_bay_into_service(*base, *target, d)) {
                target->vanish();
                return_to_base(d);
                return;
            }
            return_to_base(d);
        }
        set_target(d, nullptr);
        d.order = 28;
        if (!is_disabled(d)) d.maneuver = 2;
        d.state = WAYFOLLOW;
        // The script hears of it while the target still exists; the target may be removed a few
        // lines further down.
        script_on_picked_up(target, &d);
        steer_block.position = d.position;
        // A pod the cargo transfer emptied is gone already: vanishing it
        // again would run its destroyed handlers twice, and hiding it would
        // bring it back.
        if (target->owner_slot < 0 && d.order_value != 1 && target->life == life_active) {
            if (d.order_value == 0) target->vanish();
            else target->deactivate();
        }
        return;
    }
    case 26: {
        nav_announce_leave(d);
        region* to = region_from_handle(region_handle(d.goal_region));
        // With no region to go to, a craft without a target flees and one with a target vanishes.
        if (d.goal_region < 0 || !to) {
            if (!d.target) flee(d);
            else d.vanish();
            return;
        }
        transit_object_to_region(&d, d.position, vec3d_add(d.position, d.transform.axis(0)), region_from_handle(d.region), to);
        // The move kept the old region's coordinates, so the craft is put at a location of the new
        // region, and the working position with it.
        if (const object_core* place = pick_region_location(d, false, true)) {
            d.set_position(place->position);
            steer_block.position = place->position;
        }
        d.goal_region = -1;
        if (d.nav_cursor) script_run_nav_order(d);
        else d.state = TARGET_SEARCH;
        return;
    }
    // Order 27 arrives here for two reasons: the tug is at the destination with its load, or it is
    // anywhere else, in which case it lets the target go and returns to its waypoints.
    case 27: {
        dynamic* towed = dynamic_resolve(d.tow_target);
        if (ref == resolve(d.tow_destination) && towed) {
            if (d.tow_mode() != 1 && d.tow_mode() != 2) {
                // The load may not dock here yet, so the tow is kept and the test is made again on
                // the next arrival.
                if (full && !d.shuttle_may_dock(*full)) return;
                if (full) nav_deliver_tow(d, *towed, *full);
            }
            // Both ends of the link are cleared before the follow-up is chosen, so the tug sets
            // out without its load.
            towed->towed_by = {};
            d.tow_target = {};
            switch (d.tow_after()) {
            case 1: order_stop(d); break;
            case 2: if (full) d.dock(*full); break;
            case 3:
                if (full) {
                    d.escorted = head_handle(full);
                    set_leader(d, full);
                }
                break;
            case 4:
                ask_for_orders(d);
                order_stop(d);
                break;
            default: return_to_base(d); break;
            }
            d.tow_destination = {};
            d.order_value = 0;
            return;
        }
        // The object is on someone else's tow, or on none, so this craft leaves its order as it
        // stands.
        if (towed && towed->towed_by != head_handle(&d)) return;
        if (d.owner_slot >= 0 && towed)
            if (craft_record* record = craft_record_of(&d)) record->shields_down();
        set_target(d, nullptr);
        d.order = 28;
        d.state = WAYFOLLOW;
        if (!is_disabled(d)) d.maneuver = 2;
        return;
    }
    default:
        return;
    }
}

namespace {

// Whether one of the craft's crew places (20 in a player shuttle, 4 in a
// player ground vehicle) holds a person still aboard who may leave here: a
// marine of the SFORCE corps only in space, anyone else only on a planet
// surface.
bool nav_crew_may_leave(const dynamic& d) {
    for (int n = 0; n < crew_places(d); ++n)
        if (crew_leaving_at(d, n) >= 0) return true;
    return false;
}

}  // namespace

// Carries out the waypoint's code. 0 keeps the craft at the waypoint, 1 and 2 let it move on. On
// the ground the difference counts: landing_ops waits out the full time after 1 and leaves almost
// at once after 2.
int waypoint_action(dynamic& d, waypoint_set& set) {
    const int code = set.current_code();
    // Two code ranges each share one numbering: 218 to 221 give drones 0 to 3 and 176 to 187 give
    // 4 to 15, so 180 fetches drone 8. The oc codes work the same way from 222 and 188.
    if (code >= 176 && code <= 187) retrieve_drone(d, code - 172);
    else if (code >= 188 && code <= 199) retrieve_oc(d, code - 184);
    else if (code >= 218 && code <= 221) retrieve_drone(d, code - 218);
    else if (code >= 222 && code <= 225) retrieve_oc(d, code - 222);
    if ((code >= 176 && code <= 199) || (code >= 218 && code <= 225)) return 1;
    switch (code) {
    case 202: {
        const int32_t minute = game_minute();
        // Asks again every second minute: a request at minute 10 stores 11, and the next is made
        // at 12.
        if (set.wait_stamp < minute) {
            set.wait_stamp = minute + 1;
            ask_for_orders(d);
        }
        return 0;
    }
    case 212: jettison_cargo(d); return 2;
    case 213:
        // Nobody is left to go, which also ends the loop between this action and deploy_team.
        if (!nav_crew_may_leave(d)) return 2;
        d.refire_ms = 500;
        d.state = 10;
        return 0;
    case 214: deploy_drone(d); return 2;
    case 215: deploy_oc(d); return 2;
    // 237 halts the craft for good and 245 keeps it at the waypoint; both halve the velocity on
    // each call.
    case 237:
        d.state = HALT;
        [[fallthrough]];
    case 245:
        d.goal_distance = 0;
        d.velocity = vec3d_scale(d.velocity, 0.5f);
        return 0;
    default: return 1;
    }
}

// Moves to the next waypoint and makes its object the target. Gives 0 when there is no route or
// the player's has ended, 1 when the round is back at `start` or another craft's route has ended,
// and 2 for a normal step.
int next_waypoint(dynamic& d, waypoint_set*& set, int start) {
    if (!set) return 0;
    if (!set->advance() || set->current < 0) {
        if (&d == dynamics_player_craft()) {
            craft_record* record = craft_record_of(&d);
            if (record && record->kind_carrier) {
                post_system_text("SYS_NO_WAYPOINTS");
                order_stop(d);
            } else {
                post_system_text("SYS_NO_WAYPOINTS_AP");
                // Clearing the bits switches the autopilot off, and flown_by_hand holds from the
                // next step.
                if (record) record->order_bits = 0;
            }
            return 0;
        }
        if (d.person_id < 0) {
            return_to_base(d);
            if (factory_import.pilot_radio_message)
                factory_import.pilot_radio_message(d.owner_slot, msgtree_lookup("PILOT_RTB1"));
        } else {
            d.flags ^= object_evacuate;
            order_stop(d);
        }
        return 1;
    }
    // Read after the advance, so the target belongs to the new waypoint.
    set_target(d, set->object_at(set->current));
    return set->current == start ? 1 : 2;
}

// Takes a craft close to a planet down to its surface region. 1 means the craft has changed region
// or vanished, and the caller must drop its old goal; 0 means it should fly on.
int enter_planet(dynamic& d, object_core* planet, int32_t distance, waypoint_set* set) {
    // The range is taken between the surfaces: with radii of 60000 and 50 the descent starts below
    // a distance of 105050.
    if (!planet || planet->region != d.region || distance - d.radius - planet->radius >= 45000) return 0;
    if (d.order == 26) {
        d.vanish();
        return 1;
    }
    region* surface = planet->location_linked_region();
    if (!surface) return 0;
    if (craft_record_of(&d)) set_planet_location(d, planet->location_record());
    // Down over the ground's origin, over the target waiting on that
    // surface, or over the next waypoint when it lies there.
    const objdef* def = d.definition();
    const float altitude = def ? def->height_high : 0.0f;
    vec3d aim(0, 0, altitude);
    if (const object_core* target = resolve(d.target); target && region_of(*target) == surface) aim = target->position;
    // Comes after the target, so a waypoint on this surface wins over it.
    if (set && set->current >= 0 && set->current < waypoints_per_set && set->region_at(set->current) == surface)
        aim = set->position_at(set->current, d);
    vec3d entry = aim;
    // The craft comes in 1066.8 to 1369.8 to the side on both axes, not straight above the place,
    // and craft going to the same place are spread out.
    entry.x += crt::rand() % 304 + 1066.8;
    entry.y += crt::rand() % 304 + 1066.8;
    entry.z = altitude;
    // Just below the entry height, 9900 for 10000, so the craft comes in with its nose slightly
    // down.
    aim.z = 0.99 * double(altitude);
    // Has to precede the move: the exit point is worked out from the craft's position beside the
    // planet.
    set_planet_exit_point(d, *planet);
    log_printf("%s entered planet at:%08f,%08f,%08f\n", full_name(&d), entry.x, entry.y, entry.z);
    transit_object_to_region(&d, entry, aim, region_from_handle(d.region), surface);
    log_printf("%s on planet at:%08f,%08f,%08f\n", full_name(&d), d.position.x, d.position.y, d.position.z);
    // The descent is done. Left at 16, the order would send the waypoint step looking for a planet
    // again.
    if (d.order == 16) d.order = 4;
    // The position now belongs to the new region; distances from the old one would be meaningless.
    steer_block.position = d.position;
    d.velocity = vec3d_scale(d.transform.axis(0), 250.0f);
    d.speed = 0;
    d.ground_bits = uint8_t(d.ground_bits & ~0x01);
    d.event_bits = uint8_t(d.event_bits & ~speed_hold);
    return 1;
}

// Keeps the place where the craft will come out again, on the side from which it went in.
// nav_planet_exit_point reads it on the way back; a craft without a record keeps nothing.
void set_planet_exit_point(dynamic& d, const object_core& planet) {
    craft_record* c = d.owner_slot >= 0 && d.owner_slot < craft_record_count ? craft_record_of(&d) : nullptr;
    if (!c) return;
    const vec3d out = vec3d_normalize(vec3d_sub(d.position, planet.position));
    // 210000 from the centre for a radius of 60000. That is well outside the 45000 at which
    // enter_planet takes hold, so a craft coming out is not drawn straight back.
    const double reach = double(planet.radius) + 150000;
    c->transit_position_2 = planet.position;
    c->transit_position_3 = vec3d_add(planet.position, vec3d(out.x * reach, out.y * reach, out.z * reach));
}

namespace {

constexpr int32_t jump_payment_wait_ms = 1000;
constexpr int jump_first_fighter_slot = 1, jump_last_fighter_slot = 16;

// The jump itself: the escorting pilots' call, the anomaly, the pilot's own.
void jump_into_anomaly(dynamic& d, int efficiency) {
    if (factory_import.pilot_radio_message) {
        const platform::handle32 self = head_handle(&d);
        for (int slot = jump_first_fighter_slot; slot <= jump_last_fighter_slot; ++slot) {
            const craft_record* fighter = craft_record_at(slot);
            if (!fighter || fighter->slot_state != slot_in_space) continue;
            // The first fighter in space that has this craft as either of its targets makes the
            // call; the loop then ends, so one pilot speaks for all.
            if (!(fighter->craft_target == self) && !(fighter->target == self)) continue;
            factory_import.pilot_radio_message(slot, msgtree_lookup("PILOT_TARGET_JUMPING"));
            break;
        }
    }
    const objdef* def = d.definition();
    anomaly_create(d, anomaly_duration(def ? def->jump_range : 0, efficiency, towing_speed_percent(d)));
    if (d.owner_slot >= jump_first_fighter_slot && d.owner_slot <= jump_last_fighter_slot &&
        factory_import.pilot_radio_message)
        factory_import.pilot_radio_message(d.owner_slot, msgtree_lookup("PILOT_JUMPING"));
    d.jump_countdown_ms = 0;
    log_printf("%s entered hyperspace\n", full_name(&d));
}

}  // namespace

// Sets the throttle for the distance in `goal_distance`, and opens an anomaly when the goal is far
// enough for the jump drive. Callers must have set that distance first. Returning early leaves
// `speed` as it was.
void hyperspace_jump(dynamic& d, object_core* goal, int32_t) {
    const objdef* def = d.definition();
    if (transit_mode || !def || def->thrust_gain == 0) return;
    // In any other maneuver the speed belongs to whatever set the maneuver.
    if (!(d.maneuver == 0 || d.maneuver == 2 || (d.maneuver >= 13 && d.maneuver <= 15))) return;
    const int e = engine_efficiency(d);
    const double D = d.goal_distance;
    if (goal && D != 0) {
        if (D < 4) return;
        // Grows with both sizes up to 2000: radii of 50 and 200 give 650, so a jump needs more
        // than 650 * 50 + 320000 = 352500; at the cap it needs 420000.
        const int c = std::min(2000, int(5 * d.radius + 2 * goal->radius));
        const bool drive = def->jump_range != 0 && e >= 75 && (def->class_type >= 20 || def->class_type == 12);
        // A craft already flying through an anomaly opens no second one.
        if (!d.derelict && !d.transit && D > c * 50.0 + 320000 && !on_surface(d) && d.jump_countdown_ms == 0 &&
            drive) {
            if (d.check_jump_fuel()) {
                jump_into_anomaly(d, e);
                return;
            }
            d.jump_countdown_ms += jump_payment_wait_ms;  // the drive waits a second before it tries again
        }
        // The goal is behind, so no thrust is chosen until the craft has turned.
        if (vec3d_dot(vec3d_sub(goal->position, d.position), d.transform.axis(0)) < 0) return;
    }
    const int tow = towing_speed_percent(d);
    // Two percentages multiplied, so the 0.0001 brings full efficiency without a load back to
    // exactly `thrust_gain`.
    double k = double(e) * tow * def->thrust_gain * 0.0001;
    double target = 0;
    // With an efficiency of 24 or less, or in maneuver 14, the target stays 0 and the craft is
    // braked.
    if (e > 24 && d.maneuver != 14) {
        // A tow slows the top speed but not the cruise speed: 1000 at tow 50 and efficiency 80
        // gives 400.
        double top = muldiv_sat(def->max_speed, tow * e, 10000);
        double cruise = muldiv_sat(def->cruise_speed, e, 100);
        const bool surface = on_surface(d);
        if (surface && cruise > 500) {
            // Low flight is slowed in proportion: a height of 750 halves both speeds. The floor of
            // 500 leaves a third, so a craft near the ground can still move.
            const double altitude = std::max(500.0, double(d.position.z) - ground_height(d, d.position));
            if (altitude < 1500) {
                top *= altitude / 1500;
                cruise *= altitude / 1500;
            }
        }
        if ((def->class_flags & 0x08) && d.maneuver == 6) k *= 0.2;
        const dynamic* full = goal ? goal->as_dynamic() : nullptr;
        const double g = full ? 1.2 * vec3d_length(full->velocity) : 0.0;
        // A moving goal is followed at 1.2 times its speed, as far as the craft's top speed
        // allows.
        cruise = std::min(std::max(cruise, g), top);
        const double m = surface ? 100 : 10;
        // Fades from top speed to cruise on the approach. In space with `nav_distance` 100, top
        // 1000 and distance 1500 the share is (1500 - 1000) / 1000 = 0.5; with cruise 200 the
        // target is 600.
        const double f = top > 0 ? std::clamp((D - def->nav_distance * m) / top, 0.0, 1.0) : 0.0;
        target = cruise + (top - cruise) * f;
    }
    if (d.speed < target && d.maneuver == 2) d.start_trail();
    // As in the speed matching of pursue, `speed` receives a scaled difference and not the target:
    // from 100 towards 600 with a factor of 0.1 it becomes 50.
    d.speed = float((target - d.speed) * k);
    d.event_bits = uint8_t(d.event_bits & ~speed_hold);
}
