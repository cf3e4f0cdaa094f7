// The navigation step of people on foot and the transporter (see
// person_navigate.h).
#include "dynamics/person_navigate.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/craft_navigate.h"
#include "dynamics/walk_states.h"
#include "dynamics/motion.h"
#include "dynamics/navigation.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "dynamics/patrol.h"
#include "dynamics/standing.h"
#include "dynamics/steering.h"
#include "dynamics/update.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace person_nav_detail {

// Moves a person on foot through one tick. person_navigate derives an effective state from the
// stored state and several overrides, then hands over to one walker handler. Handlers that head
// somewhere put the goal in the shared steer_block and its distance in goal_distance before they
// walk, and they change the stored state for the next tick. transport_to places a person at a
// point and gives its followers staggered waits, which person_navigate later reads as standing
// still or walking to the break point.
enum : int {
    DRIFT = 0, BREAK = 1, COLLIDE = 2, ESCORT = 5, WAYFOLLOW = 6, PURSUE = 7, TARGET_SEARCH = 8,
    LEAVE_PLANET = 9, DEPLOYING = 11, BEAM_UP = 12, BEAM_DOWN = 13, HALT = 14, LAND = 15, WALK_AHEAD = 18,
    WALK_PAUSE = 19, WALK_TURN_LEFT = 20, WALK_TURN_RIGHT = 21, WALK_REV_BACK = 22, WALK_REV_LEFT = 23,
    WALK_REV_RIGHT = 24,
};

constexpr double pad_search_limit = 200000;

object_core* resolve(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }
const region* region_of(const object_core& o) { return region_from_handle(o.region); }
// An object whose region doesn't resolve counts as not being on a surface.
bool surface(const object_core& o) {
    const region* r = region_of(o);
    return r && r->surface_kind != 0;
}
float distance_to(const vec3d& goal) { return vec3d_length(vec3d_sub(goal, steer_block.position)); }
// The goal and its flag are set together; walker::other clears the flag when it has nothing to
// face.
void set_goal(const vec3d& goal) {
    steer_block.goal = goal;
    steer_block.goal_set = 1;
}
// Without a definition the distance is 0, and since no distance is below 0, waypoints and path
// points then never count as reached.
float arrival_distance(const dynamic& d) {
    const objdef* def = d.definition();
    return def ? def->nav_distance : 0.0f;
}

// A leader that isn't a person gives null, so stance and aim are copied from people only.
dynamic* person_leader(const dynamic& d) {
    dynamic* leader = dynamic_resolve(d.leader);
    return leader && leader->is_person() ? leader : nullptr;
}

// The pad of the region nearest to `at` and closer than the search limit.
dynamic* nearest_pad(const dynamic& d, const vec3d& at) {
    const region* r = region_of(d);
    if (!r) return nullptr;
    dynamic* best = nullptr;
    // Starting from the limit means a pad 200000 or farther away is never chosen. Of two equally
    // near pads the first in the region's list wins.
    double best_distance = pad_search_limit;
    for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) {
        if (!o->is_djp_class()) continue;
        const double distance = vec3d_length(vec3d_sub(o->position, at));
        if (distance < best_distance) {
            best_distance = distance;
            best = o;
        }
    }
    return best;
}

// Null means the path is missing or used up. The count is also capped by the block's size, so the
// pointer returned lies inside the block.
path_point* current_path_point(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.path_points);
    const int count = std::min<int>(d.path_point_count, int(bytes.size() / sizeof(path_point)));
    if (d.path_point_cursor < 0 || d.path_point_cursor >= count) return nullptr;
    return reinterpret_cast<path_point*>(bytes.data()) + d.path_point_cursor;
}

// Built afresh for each call of person_navigate around a reference to the person, so whatever must
// last until the next tick has to be stored in the dynamic itself.
struct walker {
    dynamic& d;
    int32_t dt;

    void fire() { fire_request = true; }
    void fire_guns() {
        if (!disable_gun_tracking) fire_request = true;
    }
    void walk(object_core* reference = nullptr) {
        fp_move(d, dt, reference);
        // The factor turns milliseconds into seconds: a dt of 50 passes 0.05. The move comes
        // first, so the turn starts from the new place.
        fp_turn_to_aim(d, float(dt) * 0.001f);
    }
    void stand() { fp_stop(d); }
    void halve() { d.velocity = vec3d_scale(d.velocity, 0.5f); }
    void signal_reach(object_core* reference) {
        if (reference) script_signal_reach(&d, region_location_id(region_of(d), reference), 0);
        // Reloaded after the script call, so that distances measured later in this tick start from
        // where the person now stands.
        steer_block.position = d.position;
    }

    void break_to_leader();
    void break_off();
    void collide();
    void escort();
    void wayfollow();
    void pursue();
    void target_search();
    void deploying();
    void other(int state);
};

// The last part of following a leader through a transporter: walk to the break point that
// transport_to assigned and, once within 3 of it, beam over to the pad nearest the leader. If
// either pad is missing, the person doesn't move this tick.
void walker::break_to_leader() {
    set_goal(d.break_point);
    d.goal_distance = distance_to(d.break_point);
    if (d.goal_distance >= 3) {
        walk();
        fire();
        return;
    }
    dynamic* leader = dynamic_resolve(d.leader);
    if (!leader) return;
    dynamic* leader_pad = nearest_pad(d, leader->position);
    dynamic* own_pad = nearest_pad(d, d.position);
    // The person lands at the leader's pad, but its own pad is passed as the destination, because
    // transport_to gives that position to this person's own followers. They gather at the pad it
    // left from and can come after it.
    if (own_pad && leader_pad) transport_to(d, own_pad, leader_pad->position);
}

void walker::break_off() {
    follow_leader_stance(d);
    object_core* target = resolve(d.target);
    object_core* ref = nav_reference(d);
    // With the target in another region, or nothing but itself to refer to, there is no one to
    // stay close to, so the chase resumes.
    if ((target && target->region != d.region) || !ref || ref == &d) {
        d.state = PURSUE;
        return;
    }
    steer_block.reference = ref->position;
    d.goal_distance = distance_to(ref->position);
    // This reach is one more than the distance at which pursue enters BREAK. For radius 1 against
    // an enemy target of radius 2, BREAK begins below 66 and ends above 67. Without that gap a
    // person at the border would change state on every tick.
    float reach = d.radius + 4;
    if (d.is_enemy(ref, false)) reach += 60;
    if (target) reach += ref->radius;
    if (d.goal_distance > reach) {
        d.state = PURSUE;
        return;
    }
    set_goal(ref->position);
    halve();
    dynamic* leader = person_leader(d);
    // A person with a leader heads for a spot 5 along the leader's second axis, not for the
    // reference itself.
    if (leader) set_goal(vec3d_add(leader->position, obj_transform_rotate(vec3d(0, 5, 0), leader->transform)));
    walk(ref);
    // Set after walking, so the leader's aim point doesn't affect this tick's step and only serves
    // what reads the goal later.
    if (leader) set_goal(leader->aim_point);
    fire();
    fire_guns();
}

void walker::collide() {
    object_core* ref = nav_reference(d);
    if (!ref || ref == &d) {
        // Someone with neither an owner slot nor a person id begins to search. Others go back to
        // their waypoints, or keep their state when they have none.
        if (d.owner_slot < 0 && d.person_id < 0) d.state = TARGET_SEARCH;
        else if (d.waypoint_set()) d.state = WAYFOLLOW;
        d.goal_distance = 0;
        halve();
        return;
    }
    set_goal(ref->position);
    d.goal_distance = distance_to(ref->position);
    // Under orders 7, 8 and 10 without a goal region, nearness doesn't count as arrival here and
    // the person keeps walking; follow_patrol has its own arrival test for stops. A route gate
    // suppresses arrival too.
    const bool keep = (d.order == 7 || d.order == 8 || d.order == 10) && d.goal_region == -1;
    if (keep || d.route_gate || d.goal_distance >= d.radius + 10) {
        walk(ref);
        fire();
        return;
    }
    arrive(d, resolve(d.target));
    signal_reach(ref);
}

void walker::escort() {
    dynamic* leader = dynamic_resolve(d.leader);
    if (!leader) {
        d.state = TARGET_SEARCH;
        return;
    }
    // An empty target is filled with the leader, or with the escorted object if that is in the
    // same region.
    if (!d.target) {
        d.target = d.leader;
        dynamic* escorted = dynamic_resolve(d.escorted);
        if (escorted && escorted->region == d.region) d.target = d.escorted;
    }
    object_core* target = resolve(d.target);
    const vec3d base = target ? target->collision_start : leader->collision_start;
    // The offset is turned by the leader's axes even when the base is another target, so the
    // formation swings with the leader and not with what it guards.
    const vec3d goal = vec3d_add(base, obj_transform_rotate(d.formation_offset, leader->transform));
    set_goal(goal);
    d.goal_distance = distance_to(goal);
    fire();
    walk(leader);
}

void walker::wayfollow() {
    waypoint_set* set = d.waypoint_set();
    if (!set) {
        d.goal_distance = 0;
        // Speed fades with time: a dt of 100 leaves 95 percent of the velocity.
        d.velocity = vec3d_scale(d.velocity, 1.0f - float(dt) * 0.0005f);
        if (d.owner_slot < 0 && d.person_id < 0) d.state = TARGET_SEARCH;
        return;
    }
    const int start = set->current;
    bool have_goal = false;
    object_core* reference = nullptr;
    // Several waypoints may be passed in one tick when they lie within arrival distance. The bound
    // ends the loop even if the whole set is that close together.
    for (int guard = 0; guard < 2 * waypoints_per_set + 2; ++guard) {
        const int n = set->current;
        if (n < 0 || n >= waypoints_per_set) break;
        const vec3d goal = set->position_at(n, d);
        set_goal(goal);
        d.goal_distance = distance_to(goal);
        have_goal = true;
        if (d.goal_distance >= arrival_distance(d)) {
            reference = set->object_at(n);
            break;
        }
        // A waypoint with a wait time switches to LAND and isn't advanced; the person still takes
        // this tick's step towards it.
        if (set->wait_time() > 0) {
            d.landing_point = goal;
            d.state = LAND;
            break;
        }
        // A result of 0 ends the chain, and the waypoint stays current for the next tick.
        if (waypoint_action(d, *set) == 0) break;
        const int moved = next_waypoint(d, set, start);
        if (moved == 0) return;
        if (moved == 1 || !set) break;
    }
    if (!have_goal) {
        d.velocity = vec3d_scale(d.velocity, 1.0f - float(dt) * 0.0005f);
        return;
    }
    walk(reference);
    fire();
}

void walker::pursue() {
    object_core* ref = nav_reference(d);
    // Without a reference the goal is the person's own position.
    const vec3d ref_point = ref ? ref->position : d.position;
    set_goal(ref_point);
    steer_block.reference = ref_point;
    d.goal_distance = distance_to(ref_point);
    if (ref && d.leader && ref == resolve(d.leader)) {
        // Step aside of the leader, away from the side it stands on.
        const double side = vec3d_dot(vec3d_sub(ref->position, d.position), d.transform.axis(1));
        d.velocity = vec3d_add(d.velocity, vec3d_scale(d.transform.axis(1), side > 0 ? -2.0f : 2.0f));
    }
    const bool enemy = ref && d.is_enemy(ref, false);
    if (d.order == 13) {
        const float reach = d.radius + 10 + (enemy ? 60 : 0) + (d.target && ref ? ref->radius : 0.0f);
        // Order 13 arrives from farther off, at three times the reach: radius 1 and a friendly
        // target of radius 40 give 51, so arrival begins below 153.
        if (d.goal_distance < arrival_distance(d) || d.goal_distance < 3 * reach) {
            signal_reach(ref);
            run_nav_order(d);
            // run_nav_order may have given a new target, so the reference is looked up again and
            // the old one isn't used after this.
            object_core* next = nav_reference(d);
            if (!next) return;
            set_goal(next->position);
            d.goal_distance = distance_to(next->position);
            walk(next);
            fire();
            return;
        }
    }
    if (!d.target) {
        d.state = d.waypoint_set() ? WAYFOLLOW : TARGET_SEARCH;
        return;
    }
    const float m = d.radius + 3 + (enemy ? 60 : 0) + (ref ? ref->radius : 0.0f);
    // Under manoeuvre 3 the pursuit goes on at any distance and never turns into BREAK.
    if (d.maneuver == 3 || d.goal_distance >= m) {
        fire();
        walk(ref);
        fire_guns();
        return;
    }
    signal_reach(ref);
    d.state = BREAK;
    d.break_timer_ms = 750;
    d.break_point = d.position;
}

// The choices come in a fixed order: waypoints for someone with a person id, then the path on a
// surface, then a target to pursue, then the leader, and at last standing still. The first two
// apply only without a target.
void walker::target_search() {
    if (!d.target) {
        if (d.person_id >= 0 && d.waypoint_set()) {
            d.state = WAYFOLLOW;
            return;
        }
        if (path_point* point = surface(d) ? current_path_point(d) : nullptr) {
            set_goal(point->position);
            d.goal_distance = distance_to(point->position);
            if (d.goal_distance < arrival_distance(d)) {
                d.path_point_cursor = int16_t(d.path_point_cursor + 1);
                if (path_point* next = current_path_point(d)) {
                    set_goal(next->position);
                } else {
                    set_goal(make_patrol_path(d));
                }
                d.goal_distance = distance_to(steer_block.goal);
            }
            fire();
            walk();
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
        // The follower stands until its formation point is very far off: with radii of 1 and 1,
        // more than 160002 away.
        if (distance_to(point) > d.radius + leader->radius + 160000) {
            set_goal(point);
            d.goal_distance = distance_to(point);
            walk(leader);
            return;
        }
        fp_stop(d);
        return;
    }
    stand();
}

void walker::deploying() {
    const dynamic* home = dynamic_resolve(d.home);
    // While home is in state 25 or 16 the goal is set 50 ahead anew each tick, so it is never
    // reached and the person keeps walking straight on. Once home leaves those states, or is gone,
    // an order is given below.
    if (home && (home->state == 25 || home->state == 16)) {
        const vec3d ahead = vec3d_add(d.position, vec3d_scale(d.transform.axis(0), 50.0f));
        set_goal(ahead);
        d.goal_distance = 50;
        walk();
        fire();
        return;
    }
    fp_select_best_weapon(d, 0);
    if (d.order == 12 || d.order == 29) {
        order_stop(d);
    } else if (is_marine_id(d.person_id)) {
        d.order = 4;
        d.goal_region = -1;
        // Only the low half is replaced: 0x00030005 becomes 0x0003ffff.
        d.order_value = int32_t((uint32_t(d.order_value) & 0xffff0000u) | 0xffffu);
        d.state = TARGET_SEARCH;
    } else {
        order_stop(d);
    }
}

void walker::other(int state) {
    if (d.gesture_step != 0) {
        halve();
        d.goal_distance = 0;
        stand();
        return;
    }
    // A follower waiting its turn stands still with the break point as its goal.
    if (d.station_wait > 1) {
        set_goal(d.break_point);
        fire();
        stand();
        return;
    }
    // Cleared first, so a goal from an earlier step doesn't linger when there is neither a
    // reference nor a leader to face.
    steer_block.goal_set = 0;
    d.goal_distance = 0;
    halve();
    object_core* ref = nav_reference(d);
    bool have_goal = false;
    if (ref && ref != &d) {
        set_goal(ref->position);
        have_goal = true;
    } else if (dynamic* leader = person_leader(d)) {
        set_goal(leader->aim_point);
        have_goal = true;
    }
    (void)state;
    if (have_goal) fire();
    fp_stop(d);
    fire_guns();
}

}  // namespace person_nav_detail

void follow_leader_stance(dynamic& person) {
    using namespace person_nav_detail;
    dynamic* leader = person_leader(person);
    if (!leader) return;
    const zrItemMgr* own = item_manager_of(person);
    const zrItemMgr* theirs = item_manager_of(*leader);
    if (!own || !theirs) return;
    // A posture of -1 is not copied, and an equal one isn't set again. Both people need an item
    // manager, or nothing is taken over.
    if (theirs->getPosture() != -1 && theirs->getPosture() != own->getPosture())
        fp_set_posture(person, theirs->getPosture());
    if (theirs->current_item() != -1) fp_select_best_weapon(person, 0);
}

void person_navigate(dynamic& d, int32_t dt) {
    using namespace person_nav_detail;
    walker w{d, dt};
    if (dynamic* leader = person_leader(d)) d.leader_person = int16_t(leader->person_id + 1);
    static constexpr uint8_t go_to_goal[] = {0, 11, 14, 19, 20, 21, 26, 27};
    // These orders mean going to a goal, so the stored state is forced to COLLIDE on each tick,
    // whatever a handler left there. Leaving a planet is the exception and may finish.
    if (std::find(std::begin(go_to_goal), std::end(go_to_goal), d.order) != std::end(go_to_goal) &&
        d.state != LEAVE_PLANET)
        d.state = COLLIDE;
    // The overrides below work on this copy, so the stored state is still there when a hold, wait
    // or gesture ends.
    int effective = d.state;
    if (d.derelict || ((d.hold_position & 1) && d.goal_region == -1)) effective = HALT;
    if (d.maneuver == 0 && effective != HALT && effective != LAND) d.maneuver = 2;
    if (!d.leader) d.station_wait = 0;
    if (d.station_wait > 1) effective = HALT;
    else if (d.station_wait == 1) effective = BREAK;
    // Later tests win: a gesture halts even a person due to walk to the break point, and a route
    // gate turns anything but HALT into COLLIDE.
    if (d.gesture_step != 0) effective = HALT;
    if (d.route_gate && effective != HALT) effective = COLLIDE;
    switch (effective) {
    case BREAK:
        if (d.station_wait == 1) w.break_to_leader();
        else w.break_off();
        break;
    case COLLIDE: w.collide(); break;
    case ESCORT: w.escort(); break;
    case WAYFOLLOW: w.wayfollow(); break;
    case PURSUE: w.pursue(); break;
    case TARGET_SEARCH: w.target_search(); break;
    case DEPLOYING: w.deploying(); break;
    case BEAM_UP:
    case BEAM_DOWN: {
        d.goal_distance = 0;
        fp_stop(d);
        const zrModel* model = model_handles().resolve(d.model);
        // The state holds until the effect has run to 1. Without a model there is nothing to wait
        // for, and the beam completes at once.
        if (model && model->effectProgress() < 1.0f) break;
        d.arrival_fx_timer = 5000;
        if (effective == BEAM_UP) {
            if (zrModel* m = model_handles().resolve(d.model)) m->setTransporterEffect(false);
            d.vanish();
        } else {
            d.event_bits = uint8_t(d.event_bits & ~0x20);
            fp_select_best_weapon(d, 0);
            d.state = d.order == 12 || d.order == 29 ? HALT : WAYFOLLOW;
        }
        break;
    }
    case WALK_AHEAD: w.walk(); break;
    case WALK_PAUSE: fp_stop(d); break;
    // Turning on the spot and walking backwards go as a craft's walking
    // states do.
    case WALK_TURN_LEFT:
    case WALK_TURN_RIGHT:
    case WALK_REV_BACK:
    case WALK_REV_LEFT:
    case WALK_REV_RIGHT: walk_state_step(d, effective, dt); break;
    default: w.other(effective); break;
    }
}

void transport_to(dynamic& t, object_core* destination, const vec3d& point) {
    using namespace person_nav_detail;
    if (t.station_wait != 0) t.station_wait = 0;
    const vec3d at = vec3d_sub(point, vec3d_scale(t.transform.axis(0), 3.0f));
    // The start of the tick and the steering position move along with the person, so the jump
    // isn't measured as a step from the old place.
    t.tick_start = at;
    steer_block.position = at;
    update_position(t, at);
    detach(t);
    sound_play("TRANSPORTER.WAV", nullptr, &t, 0, 1.0f, 0);
    dynamic* player = dynamics_player_craft();
    if (&t == player && !program_log) t.station_wait = 300000;
    const region* r = region_of(t);
    // The person has already been moved here; without a region or destination only the followers
    // are left uninstructed.
    if (!r || !destination) return;
    // Followers go one after another: the first gets 2000, the second 4000, the third 6000.
    // person_navigate halts a wait above 1 and sends a follower to the break point at exactly 1.
    int32_t wait = 2000;
    const platform::handle32 self = head_handle(&t);
    for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) {
        if (o == player || o == &t || o->life != life_active || o->derelict || !(o->leader == self)) continue;
        o->break_point = destination->position;
        o->station_wait = wait;
        wait += 2000;
    }
}

bool is_person_concealed(const dynamic& person) {
    using namespace person_nav_detail;
    // A running contact countdown rules out concealment whatever the posture. After that it takes
    // posture 2 and a network client.
    if (!person.is_person() || person.contact_countdown != 0) return false;
    return fp_posture(person) == 2 && dynamics_network_client();
}

void player_teleport_to_target() {
    using namespace person_nav_detail;
    standin_record("player_teleport_to_target", nullptr);
    dynamic* player = dynamics_player_craft();
    if (!player || !program_log) return;
    const craft_record* record = craft_record_of(player);
    object_core* target = record ? resolve(record->craft_target) : nullptr;
    if (!target || target == player) return;
    // The target serves as both landing point and destination, so the player's followers get its
    // position as their break point.
    transport_to(*player, target, target->position);
}
