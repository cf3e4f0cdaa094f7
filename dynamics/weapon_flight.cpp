// The flight of what weapons fire: guided and unguided missiles, plain
// shots and fragments, grenades (see weapons.h).
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/jink.h"
#include "dynamics/motion.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/steering.h"
#include "dynamics/update_standins.h"
#include "dynamics/weapons.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

// One record shared by all guided missiles: wfl_warn_player only ever lowers its distance, so
// without the reset each frame an old close missile would keep hiding those farther off.
missile_warning_state missile_warning;

namespace {

constexpr int16_t wfl_moving_weapons = 0x40;  // region flag: moving weapons in flight
constexpr uint8_t wfl_emd_on = 0x80;           // event bit 7

region* wfl_region(const object_core& o) { return region_from_handle(o.region); }
bool wfl_on_surface(const object_core& o) {
    const region* r = wfl_region(o);
    return r && r->surface_kind != 0;
}
void wfl_mark_region(const object_core& o) {
    if (region* r = wfl_region(o)) r->flags = int16_t(r->flags | wfl_moving_weapons);
}

// The terrain height at a point of the object's surface region, and
// whether the terrain knows one there.
bool wfl_terrain(const object_core& o, const vec3d& p, float& height) {
    const region* r = wfl_region(o);
    // Zeroed before the query, because unguided_flight_step and grenade_flight_step ignore the
    // result and then take unknown terrain as ground at height 0.
    height = 0;
    return r && world_import.planet_surface_height && world_import.planet_surface_height(r, p.x, p.y, &height);
}

vec3d wfl_add_scaled(const vec3d& p, const vec3d& v, double k) {
    return vec3d(p.x + v.x * k, p.y + v.y * k, p.z + v.z * k);
}

// The warnings of a missile at the object the player controls.
void wfl_warn_player(const dynamic& missile, const dynamic& target) {
    // Reads goal_distance, so the guided step must store it first. The counters rise only for a
    // missile nearer than the best one so far; one farther off that comes later adds nothing.
    if (&target != dynamics_player_craft() || target.region != missile.region) return;
    if (missile.goal_distance >= missile_warning.best_distance) return;
    missile_warning.best_distance = missile.goal_distance;
    missile_warning.best_position = missile.position;
    craft_record* record = craft_record_of(&target);
    if (!record) return;
    ++record->incoming_warnings[0];
    ++record->incoming_warnings[2];
    const objdef* def = missile.definition();
    // A kind of 0, of 10 or above 11 raises the two counters but sets neither of the flags below.
    const int sub = def ? def->weapon_kind : 0;
    if (sub >= 1 && sub <= 4) record->incoming_warnings[4] = 1;
    else if ((sub >= 5 && sub <= 9) || sub == 11) record->incoming_warnings[3] = 1;
}

// The target's electromagnetic disruptor may come on against the missile.
void wfl_try_emd(dynamic& missile, dynamic& target, float lead) {
    const objdef* def = missile.definition();
    // missile_lead reaches 2 at 3000 units, so the disruptor can answer only a missile closer than
    // that.
    if (!def || !target.has_emd() || !(lead < 2.0f)) return;
    // With a lifetime_ms of 30000, nothing happens while the missile's lifetime is still above
    // 20000.
    if (missile.lifetime > def->lifetime_ms - 10000 || missile.grace_ms != 0) return;
    if ((target.event_bits & wfl_emd_on) || target.shield == 0) return;
    if (&target == dynamics_player_craft()) {
        const craft_record* record = craft_record_of(&target);
        if (!record || !(record->order_bits & 2)) return;
    }
    // The roll is repeated on each guided step that passes the tests above, one chance in ten each
    // time, so the disruptor grows more likely the longer the missile stays in reach.
    if (crt::rand() % 10 != 0) return;
    target.event_bits = uint8_t(target.event_bits | wfl_emd_on);
    if (log_level > 1) log_printf("%s EMD enabled\n", full_name(&target));
    start_jink(target);
}

}  // namespace

float missile_lead(float distance) {
    // Up to 500 units the lead stays 0. A distance of 800 gives -0.3, 2500 gives 1.5, and from
    // 3000 on the clamp holds it at 2.
    float lead = 0;
    if (distance > 1000) lead = (distance - 1000) * 0.001f;
    else if (distance > 500) lead = -(distance - 500) * 0.001f;
    return std::clamp(lead, -1.5f, 2.0f);
}

void guided_flight_step(dynamic& d, int32_t dt) {
    wfl_mark_region(d);
    const objdef* def = d.definition();
    steer_block.position = d.position;
    if (d.order != 17) {
        // On entry speed holds the thrust that the last step worked out, a change of velocity
        // along the nose and not a speed. It is spent here, then speed becomes the real length of
        // the velocity for the calculations below, and the end of the step stores the next thrust
        // in it.
        d.velocity = vec3d_add(d.velocity, vec3d_scale(d.transform.axis(0), d.speed));
        steer_block.position = wfl_add_scaled(d.position, d.velocity, double(dt) / 1000.0);
        float ground = 0;
        // Tested at the staged position, before anything is committed. A point the terrain does
        // not know never counts as an impact.
        if (wfl_on_surface(d) && wfl_terrain(d, steer_block.position, ground) && ground > steer_block.position.z &&
            d.life == life_active) {
            d.destroy(nullptr, false, "Ground Impact");
            return;
        }
    }
    if (d.life != life_active) {
        // Clears the stored thrust, so that a weapon no longer active coasts on its velocity
        // instead of being pushed again at the next step.
        d.speed = 0;
        commit_motion(d);
        return;
    }
    // Comes before the second test for order 17, so that a strike beginning now can take its first
    // fall in this same step.
    if (orbital_strike_due(d)) orbital_strike_begin(d);
    d.speed = vec3d_length(d.velocity);
    // The flight swings towards the nose, as a craft's does: a missile whose
    // nose alone turned would keep its course.
    if (d.speed > 0.5f) {
        // Below a speed of 0.5 the velocity gives no dependable direction to normalize, so it is
        // left alone.
        vec3d v = d.velocity;
        turn_towards(d, 1, vec3d_normalize(v), d.transform.axis(0), 2000.0f, 16384, 1, &v);
        d.velocity = v;
    }
    if (d.order == 17) {
        orbital_fall_step(d, dt);
        commit_motion(d);
        return;
    }
    dynamic* target = dynamic_resolve(d.target);
    if (!target || !def) {
        // Without a target the missile flies straight on, with no thrust and no steering.
        d.speed = 0;
        commit_motion(d);
        return;
    }
    const vec3d goal = target->position;
    const vec3d to_goal = vec3d_sub(goal, steer_block.position);
    const float distance = vec3d_length(to_goal);
    d.goal_distance = distance;
    wfl_warn_player(d, *target);
    // Despite its name this grows with distance: 0 at the target, 0.5 at 500 units and 1 from 1000
    // units on.
    const float closeness = std::min(distance / 1000.0f, 1.0f);
    // At distance 0 there is no direction to normalize, so the nose stands in for it.
    vec3d direction = distance > 0 ? vec3d_normalize(to_goal) : d.transform.axis(0);
    float lead = 0;
    // Only a full object is led and may answer with its disruptor; any other target is aimed at
    // where it stands.
    if (target->is_full()) {
        lead = missile_lead(distance);
        const vec3d aim = wfl_add_scaled(goal, target->velocity, lead);
        const vec3d to_aim = vec3d_sub(aim, steer_block.position);
        if (vec3d_length(to_aim) > 0) direction = vec3d_normalize(to_aim);
        wfl_try_emd(d, *target, lead);
    }
    bool fast = false;
    bool slow = false;
    const vec3d nose = d.transform.axis(0);
    // The target lies behind the nose. The missile does not turn until it is more than 2000 units
    // away, which gives it room to come round instead of circling close to the target.
    if (vec3d_dot(to_goal, nose) < 0) {
        slow = true;
        if (distance > 2000) {
            // 11930464 is 2^32 / 360, one degree as a binary angle, so this turns 90 degrees a
            // second: a dt of 50 ms gives 4.5 degrees.
            const double angle = double(dt) * 90.0 * 11930464.0 * 0.001;
            obj_transform_rotate_y(d.transform, uint32_t(int64_t(angle)));
            d.transform.rotated = 1;
        }
    } else {
        // The turn rate rises on the way in: 750 from 1000 units out, 1375 at 500 and close to
        // 2000 at the target.
        const float rate = (1.0f - closeness) * 1250.0f + 750.0f;
        turn_towards(d, 0, direction, d.transform.axis(0), rate, 32768, 0, nullptr);
        int sign = 0;
        // The angle still left after the turn just made. Below 175 (about 15 degrees) the missile
        // may speed up, above 300 (about 26 degrees) it slows, and in between it gets no thrust.
        const int left = vec3d_turn_angle(sign, d.transform.axis(0), direction, vec3d(0, 0, 1));
        if (left < 175) {
            if (distance > 50) fast = true;
            else if (distance > 10) slow = true;
        } else if (left > 300) {
            slow = true;
        }
        d.maneuver = 2;
    }
    if (fast || slow) {
        const float top = float(def->max_speed), cruise = float(def->cruise_speed), low = float(def->surface_speed);
        // Slow runs from surface_speed at the target to cruise_speed at 1000 units; fast runs from
        // cruise_speed to max_speed over the same range.
        const float u = slow ? low + (cruise - low) * closeness : cruise + (top - cruise) * closeness;
        // Stores the thrust for the next step. With u 300, a speed of 200, a gain of 2 and 50 ms
        // this is 10; a missile above u gets a negative value and brakes.
        d.speed = (u - d.speed) * def->thrust_gain * float(dt) / 1000.0f;
    } else {
        d.speed = 0;
    }
    commit_motion(d);
}

void unguided_flight_step(dynamic& d, float seconds) {
    wfl_mark_region(d);
    // Uses the velocity from before this step's thrust, which therefore moves the weapon only from
    // the next step on.
    const vec3d p = wfl_add_scaled(d.position, d.velocity, seconds);
    if (wfl_on_surface(d)) {
        float ground = 0;
        wfl_terrain(d, p, ground);
        // Ground below 0 counts as 0, and the weapon hits as soon as its radius touches: with
        // ground at -5 and a radius of 2 it is destroyed below a height of 2.
        if (std::max(ground, 0.0f) + d.radius > p.z && d.life == life_active) {
            d.destroy(nullptr, false, "Ground Impact");
            return;
        }
    }
    const objdef* def = d.definition();
    if (def) d.speed = (float(def->max_speed) - d.speed) * seconds * def->thrust_gain / 100.0f;
    d.velocity = vec3d_add(d.velocity, vec3d_scale(d.transform.axis(0), d.speed));
    update_position(d, p);
}

void shot_update(object_core& shot, int32_t dt) {
    const objdef* def = shot.core_definition();
    if (def && (def->class_flags & 0x800)) return;
    // Shots with this flag do not mark the region and fall under gravity on a surface; the others
    // mark it and fly straight.
    if (!(shot.flags & 0x200000)) wfl_mark_region(shot);
    else if (wfl_on_surface(shot)) shot.velocity.z -= 9.8f * float(dt) * 0.001f;
    if (shot.tumble_rate != 0) {
        tumble_turn(shot, dt);
        // Repeated small turns let rounding skew the axes, so they are squared up again after each
        // one.
        obj_transform_orthonormalize(shot.transform);
    } else if (def) {
        // The shift makes spin_rate 65536ths of a full turn per call, whatever dt is: 16384 is a
        // quarter turn at each update.
        obj_transform_rotate_x(shot.transform, uint32_t(def->spin_rate[0]) << 16);
        obj_transform_rotate_y(shot.transform, uint32_t(def->spin_rate[1]) << 16);
        obj_transform_rotate_z(shot.transform, uint32_t(def->spin_rate[2]) << 16);
    }
    shot.position = wfl_add_scaled(shot.position, shot.velocity, double(dt) * 0.001);
    // The shot is moved directly and not through commit_motion, so the other copies of its
    // position are brought into line here.
    shot.transform.origin = shot.position;
    shot.tick_start = shot.position;
}

void grenade_bounce(dynamic& g, dynamic&) {
    // States 0 and 1 swap at each contact and set the fuse time to 0. State 2 ends in 3, the
    // resting state, which no contact changes.
    switch (g.foot_value_1590) {
    case 0: g.foot_value_1590 = 1, g.fuse_time = 0; break;
    case 1: g.foot_value_1590 = 0, g.fuse_time = 0; break;
    case 2: g.foot_value_1590 = 3, g.velocity = vec3d(); break;
    default: break;
    }
}

void grenade_flight_step(dynamic& g, float seconds) {
    if (g.life != life_active || g.foot_value_1590 == 3) return;
    wfl_mark_region(g);
    const objdef* def = g.definition();
    if (def) {
        // The angles are summed up and the transform rebuilt from them each step, so rounding
        // cannot skew it. A rate of 100 over 0.05 seconds adds 50.
        for (int k = 0; k < 3; ++k) g.spin_angle[k] += int32_t(float(def->spin_rate[k]) * seconds * 10.0f);
        const vec3d origin = g.transform.origin;
        g.transform.reset();
        obj_transform_rotate_x(g.transform, uint32_t(g.spin_angle[0]) << 16);
        obj_transform_rotate_y(g.transform, uint32_t(g.spin_angle[1]) << 16);
        obj_transform_rotate_z(g.transform, uint32_t(g.spin_angle[2]) << 16);
        g.transform.origin = origin;
    }
    steer_block.position = g.position;
    if (dynamic_resolve(g.standing_on)) {
        // Resting on an object ends the flight: this step commits the grenade where it is, and
        // later ones return at the top.
        g.velocity = vec3d();
        g.foot_value_1590 = 3;
    } else if (wfl_on_surface(g)) {
        const vec3d below(g.position.x, g.position.y, g.position.z - g.radius);
        const vec3d above(g.position.x, g.position.y, g.position.z + g.radius);
        // A structure whose model holds the point below the grenade, else the ground.
        const region* r = wfl_region(g);
        const object_core* under = r && world_import.planet_object_at
                                       ? world_import.planet_object_at(r, below.x, below.y, below.z, &g)
                                       : nullptr;
        // The probe runs from one radius above the centre to one below. Its hit flag lies in the
        // shared crash_contact, so it must be read before another probe runs.
        float w = crash_surface_probe(r, above, below, under);
        if (!crash_contact.probe_hit) {
            float ground = 0;
            wfl_terrain(g, below, ground);
            w = std::max(ground, 0.0f);
        }
        if (w + g.radius > g.position.z) {
            // Lifts the grenade until it just rests on the surface, so the next step does not
            // start inside it.
            steer_block.position.z = w + g.radius;
            // Class type 40 stops at its first contact, the others once they are slower than 9.
            const bool stops = (def && def->class_type == 40) || vec3d_length(g.velocity) < 9.0f;
            if (stops) {
                const vec3d origin = g.transform.origin;
                g.transform.reset();
                // A quarter turn about the y axis replaces the spin, so the grenade comes to rest
                // in a fixed attitude.
                obj_transform_rotate_y(g.transform, 0x40000000u);
                g.transform.origin = origin;
                g.foot_value_1590 = 3;
                g.velocity.z = 0;
            } else {
                grenade_bounce(g, g);
                // A fall at 20 becomes a rise at 6. A contact that ended in state 3 has already
                // cleared the velocity.
                if (g.foot_value_1590 != 3) g.velocity.z *= -0.3f;
            }
        }
        // The air slows it by the square of its speed.
        g.velocity = vec3d_sub(g.velocity, vec3d_scale(g.velocity, vec3d_length(g.velocity) * 0.002f * seconds));
        g.velocity.z -= 9.8f * seconds;
    }
    steer_block.position = wfl_add_scaled(steer_block.position, g.velocity, seconds);
    commit_motion(g);
}
