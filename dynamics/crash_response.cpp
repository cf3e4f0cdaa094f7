// The collision response (see crash_response.h).
#include "dynamics/crash_response.h"

#include <cmath>
#include <cstdlib>

#include "ai/ai.h"
#include "dynamics/cloak.h"
#include "dynamics/crash_avoid.h"
#include "dynamics/blasts.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/jink.h"
#include "dynamics/motion.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/standing.h"
#include "dynamics/weapons.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

// Turns a contact that a collision test has found into its effects: new velocities, spin, damage,
// sounds and changes of place. crash_body_body sorts two dynamics into cases and
// crash_shot_response handles a hit by a shot; both lead to crash_impulse, which exchanges the
// speeds along the contact normal. The handlers read crash_contact, so they must run before
// another test refills it. They also share grace_object and grace_ms, which remember the last
// partner, so the sound and damage checks must read them before they are set anew.
const objdef* response_definition(const object_core& o) {
    if (const dynamic* d = o.as_dynamic()) return d->definition();
    return o.core_definition();
}

// Selects the flat mass rule in crash_impulse and lets things other than people stand on
// structures; a region that does not resolve counts as no surface.
bool response_on_surface(const object_core& o) {
    const region* r = region_from_handle(o.region);
    return r && r->surface_kind != 0;
}

// The new velocity, limited to the class's top speed.
void response_set_velocity(object_core& o, const vec3d& v) {
    const objdef* def = response_definition(o);
    // A record without a class has no top speed, so it takes the velocity whole. Otherwise only
    // the length is cut and the direction stays.
    if (!def || v.shorter_than(float(def->max_speed))) {
        o.velocity = v;
        return;
    }
    o.velocity = vec3d_scale(vec3d_normalize(v), float(def->max_speed));
}

void response_collision_sound(dynamic& craft) {
    // The player's own person on foot falls; a craft's shield rings.
    const char* name = craft.is_person() ? "PLAYER_FALL.WAV" : "HIT_SHIELD3.WAV";
    sound_play(name, nullptr, &craft, 0, 1.0f, 0);
}

bool response_walking(const dynamic& d) { return d.state == 18 || d.state == 22 || d.state == 23 || d.state == 24; }

// Put back one radius (along its motion) before the contact point.
void response_put_back(dynamic& d) {
    const vec3d p = vec3d_sub(crash_contact.point, vec3d_scale(d.motion_dir, d.radius));
    // The three copies of the position move together. With collision_start left behind, the next
    // segment test would still start from the old place.
    d.position = p;
    d.transform.origin = p;
    d.collision_start = p;
    d.event_bits |= 0x02;
}

}  // namespace

// Works in a frame whose x axis runs from the contact to b's position. Only the x parts of the
// velocities change; the parts across the normal pass through untouched. `keep_a` and `keep_b`
// leave that object's velocity as it was, though its mass still counts in the exchange.
void crash_impulse(const vec3d& contact, const vec3d& b_position, const vec3d& a_velocity, const vec3d& b_velocity,
                   object_core& a, object_core& b, float a_size, float b_size, float restitution, bool flat,
                   bool keep_a, bool keep_b) {
    const double qa = 4.0 * a_size, qb = 4.0 * b_size;
    // Mass grows with the square of the size on a surface and with the cube elsewhere: sizes 2 and
    // 1 weigh 64 to 16 when flat, else 512 to 64.
    const double ma = flat ? qa * qa : qa * qa * qa;
    const double mb = flat ? qb * qb : qb * qb * qb;
    // A contact right on b's centre gives no direction to normalise, so random ones are drawn
    // until one is long enough.
    vec3d n = vec3d_sub(b_position, contact);
    while (n.shorter_than(0.001f)) n = {double(crt::rand() / 8), double(crt::rand() / 8), double(crt::rand() / 8)};
    obj_transform frame;
    obj_transform_set_direction(frame, vec3d_normalize(n));
    // Both velocities are copied before either object is written. Callers pass the objects' own
    // velocity fields by reference, so writing a first would otherwise change the input for b.
    vec3d la = obj_transform_unrotate(a_velocity, frame);
    vec3d lb = obj_transform_unrotate(b_velocity, frame);
    double sa = la.x, sb = lb.x;
    const double p = sa * ma + sb * mb;
    double d = sb - sa;
    // A slow meeting would hardly part the two, so a difference below 1000 either way is replaced
    // by twice the sum of the sizes: sizes 10 and 20 give 60.
    if (std::fabs(d) < 1000) {
        const double c = double(a_size) + b_size;
        d = 2 * c;
    }
    const double m = ma + mb;
    // The speed both would share if they stuck together. With equal masses, sa 3000, sb -1000 and
    // restitution 0.75, it is 1000, the k term comes to 1500, and both leave at -500.
    const double u = p / m;
    const double k = -restitution * d / m;
    // Both normal speeds take the same sign of k, as the exchange has always
    // been tuned (not the textbook opposite signs).
    la.x = u - mb * k;
    lb.x = u - ma * k;
    if (!keep_a) response_set_velocity(a, obj_transform_rotate(la, frame));
    if (!keep_b) response_set_velocity(b, obj_transform_rotate(lb, frame));
}

void crash_impact_spin(dynamic& body, int other_size, const vec3d& relative_velocity) {
    const objdef* def = body.definition();
    // Only bodies of class flag 0x08, not landed and with a radius of at most 1000, are set
    // spinning.
    if (body.radius > 1000 || !def || !(def->class_flags & 0x08) || body.landed) return;
    const vec3d r = vec3d_normalize(vec3d_sub(crash_contact.point, body.position));
    const vec3d v = vec3d_normalize(relative_velocity);
    const vec3d w = vec3d_cross(r, v);
    // The spin grows with how glancing the blow is (|w| as 0..65,536) and
    // with the striker's size, and falls with the body's radius: a glancing
    // blow from a large object spins a small body fastest.
    const int glance = int(std::fmin(1.0, vec3d_length(w)) * 65536.0);
    // Half a full glance (32,768) from a striker of size 100 on a body of radius 50 gives 65,536.
    // The divisor is held at 1 or more for tiny bodies, and the clamp below caps the rate at four
    // times 65,536.
    const int rate = muldiv_sat(glance, other_size, std::max(1, int(body.radius)));
    body.tumble_rate = std::clamp(rate, -262144, 262144);
    body.tumble_axis = vec3d_normalize(w);
    if (body.maneuver == 3 || body.maneuver == 4 || body.maneuver == 6) body.maneuver = 2;
}

void crash_impact(dynamic& body, object_core& striker) {
    // Kept from before the exchange, which overwrites both fields; the resting test below needs
    // the old speeds.
    const vec3d body_before = body.velocity;
    const vec3d striker_before = striker.velocity;
    // The striker goes in as A, with a size made from its hit value and radius: damage 100 and
    // radius 5 count as size 1.0. A weak shot therefore barely moves a large body.
    crash_impulse(crash_contact.point, body.position, striker.velocity, body.velocity, striker, body,
                  float(striker.damage) * striker.radius * 0.002f, body.radius, 0.75f, response_on_surface(body),
                  false, false);
    // A resting body on a surface stays put unless both rest.
    dynamic* other = striker.as_dynamic();
    const bool both_landed = body.landed && other && other->landed;
    // Resting means landed with a squared speed below 10, a speed of about 3.2 at most.
    if (body.landed && vec3d_dot(body_before, body_before) < 10 && !both_landed) body.velocity = body_before;
    if (other && other->landed && vec3d_dot(striker_before, striker_before) < 10 && !both_landed)
        striker.velocity = striker_before;
    if (body.shield == 0) {
        crash_impact_spin(body, int(striker.radius), vec3d_sub(body.velocity, striker.velocity));
    } else if (&body == dynamics_player_craft() && body.grace_object != head_handle(&striker)) {
        sound_play("HIT_SHIELD1.WAV", nullptr, &body, 0, 1.0f, 0);
    }
    body.grace_object = head_handle(&striker);
    body.grace_ms = 1000;
}

void crash_ship_ship(dynamic& a, dynamic& b, bool with_damage, bool keep_a, bool keep_b) {
    // The first object of the exchange is B, the second A.
    crash_impulse(crash_contact.point, a.position, b.velocity, a.velocity, b, a, b.radius, a.radius, 0.75f,
                  response_on_surface(a), keep_b, keep_a);
    // Spin and damage follow the speeds after the exchange: two equal bodies
    // leave it with one speed along the normal, so what hurts them is their
    // speed across it (a head-on meeting of equals deals nothing).
    const vec3d closing = vec3d_sub(a.velocity, b.velocity);
    cloak_interrupt(a);
    cloak_interrupt(b);
    if (a.state == 1) pick_break_point(a);
    if (b.state == 1) pick_break_point(b);
    const platform::handle32 ha = head_handle(&a), hb = head_handle(&b);
    int impact = 0;
    if (with_damage) {
        // Spin is given only to a body without shield, and it comes before the exemptions, which
        // cancel the damage alone.
        if (a.shield == 0) crash_impact_spin(a, int(b.radius), closing);
        if (b.shield == 0) crash_impact_spin(b, int(a.radius), vec3d_scale(closing, -1));
        impact = int(vec3d_length(closing));
        // No damage between an object and its home, tow target, leader or escorted object, between
        // two followers of one leader, or between partners whose last contact is still within its
        // grace time.
        const bool exempt = a.home == hb || b.home == ha || a.tow_target == hb || b.tow_target == ha ||
                            a.leader == hb || b.leader == ha || a.escorted == hb || b.escorted == ha ||
                            (b.grace_object == ha && b.grace_ms > 0) || (a.grace_object == hb && a.grace_ms > 0) ||
                            (a.leader && a.leader == b.leader);
        if (exempt) impact = 0;
        if (impact != 0) {
            const auto hurt = [impact](dynamic& victim, dynamic& source) {
                if (victim.class_flags() & 0x1000000) return;
                const double r = victim.radius;
                // Damage falls with the victim's radius and is cut to a whole number. At radius 20
                // an impact of 1000 gives 1199 / 201, so 5 points, and an impact of 1 gives none.
                victim.damage(int32_t((impact + 10 * r - 1) / (10 * r + 1)), &source, "ship/ship", true, false);
            };
            hurt(a, b);
            hurt(b, a);
        }
    }
    dynamic* player = dynamics_player_craft();
    // Must precede the grace update below, or the partner would already be recorded and no contact
    // would sound.
    if (player == &b && b.grace_object != ha) response_collision_sound(b);
    else if (player == &a && a.grace_object != hb) response_collision_sound(a);
    a.grace_object = hb;
    b.grace_object = ha;
    a.grace_ms = b.grace_ms = 1000;
    // Contacts without damage and exempt ones have impact 0 and are not logged. The figure printed
    // is the closing speed, not the points dealt.
    if (program_log && impact != 0) {
        const region* r = region_from_handle(a.region);
        const char* a_name = full_name(&a);
        log_printf("%s:%s and %s collided (dmg:%d)\n", r ? r->name() : "", a_name, full_name(&b), impact);
    }
}

// The cases are tried in order and the first that applies ends the response: one lands on the
// other, walking people evade, two objects that are not people, a person against an object, and
// last two people.
void crash_body_body(dynamic& a, dynamic& b) {
    const bool planet = response_on_surface(a);
    // Standing on a structure.
    const auto stands = [planet](dynamic& base, dynamic& rider) {
        const int rider_type = crash_class_type(rider);
        if (!(base.is_standing_structure() || rider_type == 40) || !(planet || rider.is_person())) return false;
        // Grenade types do not come to rest on a structure, except type 40 on a base that is not a
        // person.
        if (is_grenade_type(rider_type) && !(rider_type == 40 && !base.is_person())) return false;
        return land_on(rider, &base, true);
    };
    // The second pairing is tried only when the first did not land, so the two cannot end up
    // standing on each other.
    if (stands(a, b) || stands(b, a)) return;
    // Walking people back off.
    bool evaded = false;
    for (dynamic* d : {&a, &b})
        if (response_walking(*d)) {
            start_evasion(*d);
            evaded = true;
        }
    if (evaded) return;
    const bool pa = a.is_person(), pb = b.is_person();
    if (!pa && !pb) {
        const bool ga = is_grenade_type(crash_class_type(a)), gb = is_grenade_type(crash_class_type(b));
        if (!ga && !gb) {
            bool fixed_a = crash_is_fixed(a), fixed_b = crash_is_fixed(b);
            if (!fixed_a && !fixed_b) {
                // With neither fixed by its nature, one more than five times as large counts as
                // fixed: radius 600 against 100 does, 500 against 100 does not.
                fixed_a = a.radius > 5 * b.radius;
                fixed_b = b.radius > 5 * a.radius;
            }
            if (!fixed_a && !fixed_b) {
                crash_ship_ship(a, b, true, false, false);
            } else if (fixed_b) {
                crash_ship_ship(a, b, false, false, true);
                response_put_back(a);
            } else {
                // The arguments are swapped so that the fixed object is again the second, whose
                // velocity is kept.
                crash_ship_ship(b, a, false, false, true);
                response_put_back(b);
            }
        } else if (ga != gb) {
            grenade_bounce(ga ? a : b, ga ? b : a);
            // The keep flags are crossed: when a is the grenade, b keeps its velocity, and the
            // other way round. Two grenades do not react to each other at all.
            crash_ship_ship(a, b, false, gb, ga);
        }
        return;
    }
    if (pa != pb) {
        // The person steps back two radii and stops; the other is not moved.
        dynamic& person = pa ? a : b;
        dynamic& other = pa ? b : a;
        // The bit is set once he has been put back, so further contacts do not push him again
        // while it stands.
        if (person.event_bits & 0x02) return;
        vec3d back = vec3d_sub(crash_contact.point, vec3d_scale(person.motion_dir, 2.0f * person.radius));
        if (person.landed && dynamic_resolve(person.standing_on)) {
            // On a deck he steps back along it and keeps his height over it:
            // a contact above his middle (a tall service object) would lift
            // him out of the deck probe's reach and he would drift away.
            const vec3d up = person.transform.axis(2);
            // Removes the part of the step that lies along his own up axis: a point 2 behind and 3
            // above him becomes 2 behind at the same height.
            back = vec3d_sub(back, vec3d_scale(up, vec3d_dot(vec3d_sub(back, person.position), up)));
        }
        update_position(person, back);
        fp_stop(person);
        fp_bumped(person, true);
        person.event_bits |= 0x02;
        // Plans from the new position towards the contact point, so it follows the move.
        plan_avoidance(person, other);
        if (dynamic* carrier = dynamic_resolve(person.standing_on)) attach(*carrier, person);
        return;
    }
    // Two people push each other apart.
    crash_ship_ship(a, b, false, false, false);
    // Points from b to a, so each moves away from the other by 0.35 of its own radius: two of
    // radius 1 gain 0.7 between them.
    const vec3d n = vec3d_normalize(vec3d_sub(a.position, b.position));
    update_position(a, vec3d_add(a.position, vec3d_scale(n, 0.35f * a.radius)));
    update_position(b, vec3d_sub(b.position, vec3d_scale(n, 0.35f * b.radius)));
    for (dynamic* d : {&a, &b}) {
        fp_stop(*d);
        fp_bumped(*d, true);
    }
}

void crash_ship_debris(dynamic& body, object_core& debris) {
    // Measured before the exchange, as between two craft.
    const vec3d closing = vec3d_sub(body.velocity, debris.velocity);
    // The debris is A and keeps its velocity; only the body is deflected.
    crash_impulse(crash_contact.point, body.position, debris.velocity, body.velocity, debris, body, debris.radius,
                  body.radius, 0.75f, response_on_surface(body), true, false);
    cloak_interrupt(body);
    if (body.shield == 0) crash_impact_spin(body, int(debris.radius), closing);
    const int impact = int(vec3d_length(closing));
    if (impact != 0 && !(body.class_flags() & 0x1000000)) {
        // Uses the closing speed in place of the striker's size and replaces any spin set above,
        // whatever the shield.
        crash_impact_spin(body, impact, closing);
        const double r = body.radius;
        body.damage(int32_t((impact + 10 * r - 1) / (10 * r + 1)), &debris, "ship/asteroid", true, false);
    }
    if (&body == dynamics_player_craft() && body.grace_object != head_handle(&debris)) response_collision_sound(body);
    body.grace_object = head_handle(&debris);
    body.grace_ms = 1000;
    if (program_log) {
        const region* r = region_from_handle(body.region);
        const char* body_name = full_name(&body);
        log_printf("%s:%s and %s collided (dmg:%d)\n", r ? r->name() : "", body_name, full_name(&debris), impact);
    }
}

// The smaller of the two shifts its place in the formation, and both do when the radii are equal.
// No velocity changes here.
void crash_formation_spacing(dynamic& a, dynamic& b) {
    const auto step_aside = [](dynamic& mover, const dynamic& other) {
        if (mover.is_person()) return;
        const dynamic* target = dynamic_resolve(mover.target);
        if (!target) return;
        vec3d d = obj_transform_unrotate(vec3d_sub(mover.position, other.position), target->transform);
        // In the target's axes x points ahead. Dropping it moves the place sideways or up and
        // down, never forward or back along the target's course.
        d.x = 0;
        if (d.y == 0 && d.z == 0) return;
        // Adds up over repeated calls: each contact with a neighbour of radius 40 moves the place
        // by another 20.
        mover.formation_offset = vec3d_add(mover.formation_offset, vec3d_scale(vec3d_normalize(d), other.radius * 0.5f));
    };
    if (a.radius <= b.radius) step_aside(a, b);
    if (b.radius <= a.radius) step_aside(b, a);
}

void crash_weapon_detonate(dynamic& weapon, dynamic* target) {
    // Forgets the weapon before it goes, so that last_launched does not keep naming it.
    if (last_launched == head_handle(&weapon)) last_launched = {};
    weapon.transform.origin = crash_contact.point;
    // With a null target, as when a shot hits the weapon, nobody is damaged here and the weapon
    // just ends at the contact point.
    if (target && !(target->class_flags() & 0x1000000)) {
        // `damage` of a dynamic names the damage step; the hit value is the record's.
        const int16_t hit = static_cast<object_core&>(weapon).damage;
        target->damage(hit, static_cast<object_core*>(head_resolve(weapon.home)), "weapon", false, false);
    }
    weapon.velocity = {0, 0, 0};
    weapon.speed = 0;
    weapon.position = crash_contact.point;
    const objdef* def = weapon.definition();
    // Only a class with fragments goes through destroy; other weapons simply vanish.
    if (def && def->fragment_count() != 0) weapon.destroy(nullptr, true, "Collision");
    else weapon.vanish();
}

void crash_shot_response(dynamic& x, object_core& shot, int32_t tick_ms) {
    const objdef* def = response_definition(shot);
    const uint32_t shot_flags = def ? def->class_flags : 0;
    const dynamic* launcher = dynamic_resolve(shot.home);
    const bool person_launcher = launcher && launcher->is_person();
    // At log level 2 or below the effect is left out for shots with flag 0x400000 and for shots
    // fired by a person; above level 2 it is always made.
    if ((!(shot_flags & 0x400000) || log_level > 2) && (log_level > 2 || !launcher || !person_launcher))
    {
        standin_record("crash_hit_effect", &x);
        // The normal from the model's axes (x port, y up, z ahead) into the
        // object's (ahead, starboard, up); the object's turn is not applied.
        const zrVector& n = crash_contact.normal;
        shockwave(x, crash_contact.point, vec3d_normalize(vec3d(n.z, -n.x, n.y)), false);
    }
    // Class flags that spare the object this damage. A shot that is not a weapon and was fired by
    // a person is also stopped by 0x4000000.
    uint32_t mask = 0x3000000;
    if (launcher && !(shot_flags & 0x4000) && person_launcher) mask |= 0x4000000;
    if (!(x.class_flags() & mask))
        x.damage(muldiv_sat(tick_ms, shot.damage, 1000) + 1, static_cast<object_core*>(head_resolve(shot.home)),
                 "laser", false, false);
    if (response_walking(x)) start_evasion(x);
    if (crash_is_weapon(x)) {
        crash_weapon_detonate(x, nullptr);
    } else if (shot.flags & shot_outlives_lifetime) {
        // A piece of asteroid-field debris bounces off and becomes an asteroid.
        crash_ship_debris(x, shot);
        if (dynamics_import.asteroid_clone) dynamics_import.asteroid_clone(&shot);
    } else {
        crash_impact(x, shot);
    }
    start_jink(x);
    // Comes last because it moves the shot to the contact point and ends an ordinary one. It also
    // deals the shot's full hit value, on top of the tick's share above.
    crash_shot_hit(x, shot);
}

void crash_shot_hit(dynamic& x, object_core& shot) {
    const uint32_t flags = x.class_flags();
    object_core* launcher = static_cast<object_core*>(head_resolve(shot.home));
    if (!(shot.flags & shot_outlives_lifetime)) {
        // An ordinary shot is used up by the hit even when the object takes no damage from it.
        shot.lifetime = -1;
        if (!(flags & 0x1000000)) {
            const objdef* def = response_definition(shot);
            const uint32_t shot_flags = def ? def->class_flags : 0;
            const dynamic* person = dynamic_resolve(shot.home);
            uint32_t mask = 0x2000000;
            if (!(shot_flags & 0x4000) && person && person->is_person()) mask |= 0x4000000;
            // Shot flag 0x200000 overrides the sparing flags in the mask, but not 0x1000000, which
            // was tested before.
            if (!(flags & mask) || (shot_flags & 0x200000))
                x.damage(shot.damage, launcher, "fragment", false, true);
        }
    } else if (!(flags & 0x1000000)) {
        // Debris has no launcher to blame, so the damage carries no source.
        x.damage(shot.damage, nullptr, "asteroid field debris", false, false);
    }
    shot.position = crash_contact.point;
    shot.transform.origin = crash_contact.point;
}
