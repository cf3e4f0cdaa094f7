// The motion step of craft and persons, the motion helpers and the
// efficiency getters (see motion.h).
#include "dynamics/motion.h"
#include "dynamics/net_motion.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/navigation.h"
#include "dynamics/object.h"
#include "dynamics/steering.h"
#include "dynamics/surface_contact.h"
#include "dynamics/jump_transit.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Bounds the walk along tow links, which would not end if the links formed a ring.
constexpr int tow_chain_cap = 4096;
// Binary angle units in one degree: 2^32 units make a full turn, and 2^32 / 360 is about 11930464.
constexpr float degrees_to_bam = 11930464.0f;

bool zero(const vec3d& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

const region* region_of(const dynamic& d) { return region_from_handle(d.region); }
bool on_surface(const dynamic& d) { return region_is_surface(region_of(d)); }

float ground_at(const dynamic& d, double x, double y, bool& known) {
    const region* r = region_of(d);
    float h = 0;
    known = r && world_import.planet_surface_height && world_import.planet_surface_height(r, x, y, &h);
    return known ? h : 0;
}

vec3d add_scaled(const vec3d& p, const vec3d& v, double k) { return vec3d(p.x + v.x * k, p.y + v.y * k, p.z + v.z * k); }

// Contact with the deck of what the object stands on, in space.
void deck_contact(dynamic& d, int ms) {
    const vec3d Z = d.transform.axis(2);
    const vec3d reach = vec3d_scale(Z, d.radius);
    // The probe runs along the object's own up axis, from one radius above its position to one
    // radius below.
    const float height = crash_surface_probe(region_of(d), vec3d_add(steer_block.position, reach),
                                             vec3d_sub(steer_block.position, reach), dynamic_resolve(d.standing_on));
    const vec3d normal = crash_contact.surface_normal;
    if (!crash_contact.probe_hit) {
        detach(d);
        d.landed = 0;
        return;
    }
    const float bottom = d.model_bottom_offset();
    // With a hit at height 100, a bottom offset of 2 and a radius of 10, the object is set on the
    // deck up to z 112; above that it is no longer landed.
    if (steer_block.position.z <= height + bottom + d.radius) {
        // Set down along the probe's axis, the bottom offset above the point
        // it hit. Set straight up from a tilted deck (a carrier climbing or
        // diving), the object would end farther from the deck than the probe
        // reaches and fall off it the next tick; on a level deck this is the
        // height of the hit plus the bottom offset.
        steer_block.position = vec3d_add(crash_contact.point, vec3d_scale(Z, bottom));
        d.position = steer_block.position;
        d.transform.origin = steer_block.position;
        turn_towards(d, 3, normal, d.transform.axis(2), float(ms) * 100.0f, 4096, 0, nullptr);
    } else {
        d.landed = 0;
    }
}

// The trail follows a craft faster than 5 % of its cruise speed.
void trail_by_speed(dynamic& d, const objdef* def) {
    // A craft with cruise speed 200 gets its trail above 10 along its nose; drifting sideways or
    // backwards does not count. Without a class record the trail is released.
    if (def && vec3d_dot(d.velocity, d.transform.axis(0)) > float(def->cruise_speed) * 0.05f) d.start_trail();
    else if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&d);
}

void integrate(dynamic& d, int ms) {
    const double seconds = double(ms) * 0.001;
    steer_block.position = add_scaled(steer_block.position, vec3d_add(d.push, d.velocity), seconds);
    d.push = vec3d();
}

}  // namespace

void craft_motion_step(dynamic& d, int32_t ms) {
    const objdef* def = d.definition();
    const uint32_t flags = def ? def->class_flags : 0;
    if (d.transit) {
        transit_step(d, ms);
        return;
    }
    // Cleared here and set again on the last line, so the paths that return early (an immobile
    // class, maneuver 5) end without setting it.
    d.event_bits = uint8_t(d.event_bits & ~event_towed);
    bool known = false;
    // Class flag 0x10 keeps an object out of the water step unless 0x80000 is set too. Class type
    // 33 also stays on the land path where the ground is above 0; an unknown height counts as 0
    // and leads to the water step.
    if ((!(flags & 0x10) || (flags & 0x80000)) &&
        (is_naval(d) || d.is_afloat() || d.is_under_water() || d.is_on_seabed())) {
        const bool land_above = def && def->class_type == 33 &&
                                ground_at(d, steer_block.position.x, steer_block.position.y, known) > 0;
        if (!land_above) {
            water_step(d, ms);
            return;
        }
    }
    if (!(flags & 0x20)) {
        // An immobile class is set on the ground once and never moves.
        const bool unset = (d.landed && !(d.ground_bits & 1)) || !(d.ground_bits & 2);
        if (unset) {
            const float h = ground_at(d, steer_block.position.x, steer_block.position.y, known);
            if (known) {
                steer_block.position.z = h + d.model_bottom_offset();
                d.position = steer_block.position;
                d.transform.origin = steer_block.position;
                d.ground_bits = uint8_t(d.ground_bits | 1 | 2);
            }
        }
        return;
    }
    const vec3d X = d.transform.axis(0);
    const vec3d thrust = d.life == life_active ? vec3d_scale(X, d.speed) : vec3d();
    if (d.maneuver == 5) {
        d.velocity = thrust;
    } else if ((!(flags & 0x08) && on_surface(d)) || d.landed) {
        // On the ground the velocity is forced along the nose, so there is no sideways slip. With
        // d.speed 2 and a velocity of length 10, moving ahead gives 12; moving backwards gives 2 -
        // 10 = -8, still backwards but slower.
        const float s = vec3d_length(d.velocity);
        static constexpr int generated_types[] = {14, 17, 18, 27, 28, 32, 33};
        const bool generated = dedicated_server && d.keyed_record && def &&
                               std::find(std::begin(generated_types), std::end(generated_types), def->class_type) !=
                                   std::end(generated_types);
        if (generated) d.velocity = vec3d();
        else if (vec3d_dot(d.velocity, X) < 0) d.velocity = vec3d_scale(X, d.speed - s);
        else d.velocity = vec3d_scale(X, d.speed + s);
    } else {
        d.velocity = vec3d_add(d.velocity, thrust);
    }
    d.speed = vec3d_length(d.velocity);
    if (d.speed >= 0.0001f || !zero(d.push)) {
        integrate(d, ms);
        trail_by_speed(d, def);
    } else if (dynamics_import.release_model_effects) {
        dynamics_import.release_model_effects(&d);
    }
    // Contact is tested after the move, against the new position; person_motion_step does it the
    // other way round.
    if (on_surface(d)) {
        ground_contact(d, ms);
    } else if (!d.standing_on) {
        d.landed = 0;
    } else if (d.landed) {
        deck_contact(d, ms);
    }
    if (d.maneuver == 5) return;
    if (!d.landed) {
        detach(d);
        const dynamic* player = dynamics_player_craft();
        const craft_record* record = &d == player ? craft_record_of(&d) : nullptr;
        if (!(record && record->flight_mode != 0) && d.speed > 0.5f && !(flags & 0x8000)) {
            int a = 0;
            if (d.liftoff_ms == 0) {
                vec3d v = d.velocity;
                a = turn_towards(d, 1, vec3d_normalize(v), d.transform.axis(0), 2000.0f, 16384, 1, &v);
                d.velocity = v;
            }
            const float f = float(a) / 16384.0f;
            // Above cruise speed a turn costs speed. With cruise 200, maximum 400, speed 300 and a
            // = 8192, f is 0.5 and k is 0.25 * 0.5 = 0.125, so 87.5 % of the velocity stays. Equal
            // cruise and maximum speeds skip the division, which would be by zero.
            if (def && d.speed > float(def->cruise_speed)) {
                float k = f * 0.5f;
                if (def->max_speed != def->cruise_speed)
                    k *= (d.speed - float(def->cruise_speed)) / float(def->max_speed - def->cruise_speed);
                k = std::clamp(k, 0.0f, 1.0f);
                d.velocity = vec3d_scale(d.velocity, 1.0f - k);
            }
        }
    }
    d.event_bits = uint8_t(d.event_bits | event_towed);
}

void person_motion_step(dynamic& d, int32_t ms) {
    d.event_bits = uint8_t(d.event_bits & ~event_towed);
    // Someone in the water with exertion set and not moving down skips the swim step and goes on
    // as on land.
    if ((d.is_afloat() || d.is_under_water() || d.is_on_seabed()) && !(d.exertion != 0 && d.velocity.z >= 0)) {
        person_swim_step(d, ms);
        return;
    }
    if (d.is_afloat() || d.is_on_seabed()) {
        d.posture = 0;
        d.maneuver = 2;
    }
    if (d.life == life_active) d.velocity = vec3d_add(d.velocity, vec3d_scale(d.transform.axis(0), d.speed));
    d.speed = vec3d_length(d.velocity);
    if (on_surface(d)) {
        person_ground_contact(d, float(ms) * 0.001f);
    } else if (!d.standing_on || d.exertion != 0) {
        detach(d);
        d.landed = 0;
    } else if (d.landed) {
        deck_contact(d, ms);
    }
    if (d.speed >= 0.0001f || !zero(d.push)) integrate(d, ms);
    if (!d.landed) detach(d);
    d.event_bits = uint8_t(d.event_bits | event_towed);
}

int32_t tumble_turn(object_core& o, int32_t dt) {
    // tumble_rate is in units of 1/65536 turn per second: a rate of 2000 over 50 ms is a turn of
    // 100, shifted up 16 bits to a 32-bit angle, about 0.55 degrees.
    const int32_t turn = muldiv_sat(o.tumble_rate, dt, 1000);
    obj_transform spin;
    matrix_from_axis_angle(spin, o.tumble_axis.x, o.tumble_axis.y, o.tumble_axis.z, uint32_t(turn) << 16);
    const vec3d origin = o.transform.origin;
    obj_transform_compose(o.transform, spin, o.transform);
    o.transform.origin = origin;
    return turn;
}

void commit_motion(dynamic& object) {
    object.tick_start = steer_block.position;
    update_position(object, steer_block.position);
    if (object.transform.rotated) obj_transform_orthonormalize(object.transform);
}

void update_position(dynamic& object, const vec3d& position) {
    // The multiplayer program records the motion sample its messages send,
    // or smooths a copy's turn; its radar entries read the position again
    // when they are next used. The single-player program's entry takes the
    // point now.
    if (multiplayer_program) net_motion_sample(object, position);
    // position and transform.origin must stay equal, and both are written before the region index
    // is told of the move.
    object.position = position;
    object.transform.origin = position;
    region_index_moved(object);
    if (object.contact_index >= 0 && dynamics_import.contact_moved)
        dynamics_import.contact_moved(&object, position, multiplayer_program);
}

void obj_transform_orthonormalize(obj_transform& t) {
    // Axis 0 keeps its direction, axis 2 is rebuilt from the cross product, and axis 1 is then
    // corrected to fit both.
    const vec3d c0 = vec3d_normalize(t.axis(0));
    vec3d c1 = vec3d_normalize(t.axis(1));
    const vec3d c2 = vec3d_normalize(vec3d_cross(c0, c1));
    c1 = vec3d_normalize(vec3d_cross(c2, c0));
    t.set_axis(0, c0.x, c0.y, c0.z);
    t.set_axis(1, c1.x, c1.y, c1.z);
    t.set_axis(2, c2.x, c2.y, c2.z);
    t.rotated = 0;
}

vec3d vec3d_divide(const vec3d& v, float s) { return vec3d(v.x / s, v.y / s, v.z / s); }

void damp_reverse(dynamic& d, int ms) {
    // A craft standing still has a product of 0 and goes on too. In 50 ms the velocity loses 15 %
    // and gains 0.5 along the nose.
    if (vec3d_dot(d.velocity, d.transform.axis(0)) > 0) return;
    self_level(d, ms);
    d.velocity = vec3d_sub(d.velocity, vec3d_scale(d.velocity, float(ms) * 0.003f));
    d.velocity = vec3d_add(d.velocity, vec3d_scale(d.transform.axis(0), float(ms) * 0.01f));
}

void bank_into_turn(dynamic& d, int ms) {
    const vec3d X = d.transform.axis(0);
    const vec3d r = vec3d_cross(vec3d(0, 0, 1), X);
    // The length of r is the cosine of the nose's pitch: steeper than about 26 degrees up or down,
    // the craft is left as it is.
    if (!(vec3d_length(r) > 0.9f)) return;
    int sign = 0;
    const int b = vec3d_turn_angle(sign, vec3d_normalize(r), d.transform.axis(1), X) * (sign < 0 ? -1 : 1);
    const float limit = float(ms) * 100.0f;
    const float bank = std::clamp(float(b) * float(ms) / 5000.0f, -limit, limit);
    d.roll_rate = d.roll_rate + (bank * degrees_to_bam - d.roll_rate) * 0.25f;
    obj_transform_rotate_x(d.transform, uint32_t(int32_t(d.roll_rate)));
}

void roll_level(dynamic& d, int ms) {
    const bool upside = d.transform.axis(2).z < 0;
    const float xz = float(d.transform.axis(0).z);
    if (std::fabs(xz) > 0.001f) {
        // 1310720 is 20 << 16: a fixed 20 units plus 20 per millisecond times the slope. With 50
        // ms and a slope of 0.1 that is 20 + 100 = 120 units of 1/65536 turn, about 0.66 degrees.
        // Upside down the sign flips.
        const int32_t a = int32_t((xz > 0 ? 20 : -20) << 16) + int32_t(float(ms) * 1310720.0f * xz);
        obj_transform_rotate_y(d.transform, uint32_t(upside ? a : -a));
    }
    const float yz = float(d.transform.axis(1).z);
    if (yz != 0) {
        const int32_t a = int32_t((yz > 0 ? 10 : -10) << 16) + int32_t(float(ms) * 1310720.0f * yz);
        obj_transform_rotate_x(d.transform, uint32_t(a));
    }
    const craft_record* record = craft_record_of(&d);
    if (d.owner_slot < 0 || (record && record->flight_mode != 0)) d.velocity = vec3d_scale(d.velocity, 0.5f);
}

void jink(dynamic& d, float dt) {
    const float j = vec3d_length(d.velocity) * 0.2f;
    vec3d offset;
    int roll_sign = 0, pitch_sign = 0;
    // Codes 1 to 4 shift and turn the craft, 5 to 8 only shift it, 9 only rolls it, and any other
    // does nothing.
    switch (d.jink_code) {
    case 1: offset = vec3d(-j, 0, 0), roll_sign = -1; break;
    case 2: offset = vec3d(j, 0, 0), roll_sign = 1; break;
    case 3: offset = vec3d(0, 0, j), pitch_sign = 1; break;
    case 4: offset = vec3d(0, 0, -j), pitch_sign = -1; break;
    case 5: offset = vec3d(-j, 0, 0); break;
    case 6: offset = vec3d(j, 0, 0); break;
    case 7: offset = vec3d(0, 0, j); break;
    case 8: offset = vec3d(0, 0, -j); break;
    case 9: roll_sign = 1; break;
    default: break;
    }
    const objdef* def = d.definition();
    if (roll_sign) {
        d.roll_rate = limited_turn_rate(d, 100, roll_sign, d.roll_rate, def ? def->roll_rate : 0, dt, 75, 2);
        obj_transform_rotate_x(d.transform, uint32_t(int32_t(d.roll_rate)));
    }
    if (pitch_sign) {
        d.pitch_rate = limited_turn_rate(d, 100, pitch_sign, d.pitch_rate, def ? def->pitch_rate : 0, dt, 75, 2);
        obj_transform_rotate_y(d.transform, uint32_t(int32_t(d.pitch_rate)));
    }
    // The offset is in the craft's axes and is turned to world axes after the rotations above. At
    // speed 100 and dt 0.05 the shift is 20 * 0.05 = 1.
    if (!zero(offset)) steer_block.position = add_scaled(steer_block.position, obj_transform_rotate(offset, d.transform), dt);
}

void planet_proximity(dynamic& d, int32_t tick_ms) {
    if (d.transit || &d == dynamics_player_craft() || d.towed_by || d.orbit_centre || d.standing_on) return;
    const region* r = region_of(d);
    if (!r) return;
    const double tick = tick_ms;
    for (const region_location& location : region_locations(*r)) {
        if (location.kind < 1 || location.kind > 3) continue;
        const object_core* body = static_cast<const object_core*>(head_resolve(location.static_object));
        if (!body) continue;
        const vec3d offset = vec3d_sub(d.position, body->transform.origin);
        const double distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const double reach = double(body->radius) + d.radius;
        if (!(distance < reach + 200000.0)) continue;
        if (body == nav_reference(d)) continue;  // flying to it: left alone
        const vec3d out = vec3d_normalize(offset);
        const double speed = vec3d_length(d.velocity);
        // Both bands fade to nothing at 100000 beyond reach, so the craft is drawn to that
        // distance: pulled in from farther out, pushed away from nearer. At 150000 with speed 1000
        // and a 50 ms tick, f is 0.5 and the pull is 0.05 * 2000 * 0.5 * 0.05 = 2.5.
        if (distance >= reach + 100000.0) {
            const double f = std::clamp((distance - (reach + 100000.0)) / 100000.0, 0.0, 1.0);
            steer_block.position = add_scaled(steer_block.position, out, tick * 0.001 * -(speed + 1000.0) * f * 0.05);
        } else if (distance < reach + 55000.0) {
            // Closer than 55000 the craft is placed outright, 1 % outside the limit: with a reach
            // of 10000, at 65650 from the centre.
            steer_block.position = add_scaled(body->transform.origin, out, (reach + 55000.0) * 1.01);
        } else {
            const double f = std::clamp(1.0 - (distance - (reach + 55000.0)) / 45000.0, 0.0, 1.0);
            steer_block.position = add_scaled(steer_block.position, out, tick * 0.001 * (speed + 10000.0) * f * 0.05);
        }
        return;
    }
}

void lift_off(dynamic& d) {
    const objdef* def = d.definition();
    if (!on_surface(d) || d.derelict || !d.landed || !def || !(def->class_flags & 0x08) || d.liftoff_ms != 0) return;
    // Bit 0x10000 of the mission flags holds the object on the ground.
    script_flags_clear(0x10000, d.script_id());
    d.liftoff_ms = 4000;
    d.landed = 0;
    // In the craft's own axes: a radius of 10 gives 10 ahead and 20 up.
    d.velocity = obj_transform_rotate(vec3d(d.radius, 0, 2.0 * d.radius), d.transform);
    d.maneuver = 2;
    if (d.owner_slot < 0) return;
    if (craft_record* record = craft_record_of(&d)) {
        record->engines_start();
        record->flight_mode = 1;  // VTOL
    }
}

void pick_break_point(dynamic& d) {
    double reach = double(d.radius) + 100.0;
    // With a target, the navigation reference adds its size.
    if (d.target) {
        if (const object_core* ref = nav_reference(d)) reach += ref->radius;
    }
    // 4 to 7 times reach: radius 20 without a target gives a reach of 120 and a distance from 480
    // to 840.
    const int distance = int(double(crt::rand() % 4 + 4) * reach);
    const uint32_t angle = uint32_t(crt::rand()) << 16;
    int c = 0, s = 0;
    sincos_bam(c, s, angle);
    if (d.is_person() && d.station_wait != 0) return;
    // As far to the side as ahead, at a random angle about the nose, so the point lies 45 degrees
    // off the nose, about 1.41 times distance from steer_block.reference.
    const vec3d local(distance, fixed_mul(distance, c), fixed_mul(distance, s));
    vec3d point = vec3d_add(steer_block.reference, obj_transform_rotate(local, d.transform));
    if (on_surface(d)) {
        bool known = false;
        // Ground below 0 counts as 0. Classes without flag 0x08 get a point on the ground, the
        // others one at least 45.72 above it.
        const float h = std::max(0.0f, ground_at(d, point.x, point.y, known));
        const objdef* def = d.definition();
        if (!def || !(def->class_flags & 0x08)) point.z = h;
        else if (point.z - h < 45.72) point.z = h + 45.72;
    }
    d.break_point = point;
}

int engine_efficiency(const dynamic& d) {
    // A transition sequence flies the player's craft at full power.
    if (transit_mode != 0 && &d == dynamics_player_craft()) return 100;
    if (d.derelict) return 0;
    if (d.owner_slot >= 0) {
        // A player craft runs on its engines' component in the command
        // state; kinds without one (teams, the body) and a world without
        // the command state run at full power.
        const craft_record* record = craft_record_of(&d);
        if (!record || !gamer) return 100;
        if (!record->engines_on) return 0;
        if (record->kind_carrier) return gamer->system_power(3) > 4 ? craft_component(*record, 52) : 0;
        if (record->kind_fighter) return craft_component(*record, 7);
        if (record->kind_support) return craft_component(*record, 4);
        if (record->kind_vehicle) return craft_component(*record, 6);
        return 100;
    }
    const objdef* def = d.definition();
    return def && (def->class_flags & 0x80) ? d.health_engines : 0;
}

int gun_efficiency(const dynamic& d) {
    if (d.derelict) return 0;
    if (d.owner_slot >= 0) return d.is_player_shuttle() ? 0 : 100;
    return d.health_weapons;
}

int towing_speed_percent(const dynamic& d) {
    // An object that is itself towed counts at full speed, so only the head of a chain is slowed.
    if (d.towed_by || !d.has_tow_link()) return 100;
    double total = d.radius;
    const dynamic* link = &d;
    for (int n = 0; n < tow_chain_cap && link && link->has_tow_link(); ++n) {
        link = dynamic_resolve(link->tow_target);
        if (link) total += link->radius;
    }
    if (total == 0) return 100;
    // The towing object's share of the radii in the whole chain: 30 towing 70 gives 30 %, while 10
    // towing 90 gives 10 and is raised to 25.
    const double p = double(d.radius) * 100.0 / total;
    if (p <= 25) return 25;
    if (p >= 100) return 100;
    return int(p);
}

bool is_towed(const dynamic& d) {
    const dynamic* tug = dynamic_resolve(d.towed_by);
    // Both ends must agree: an object still naming a tug that now tows something else is not
    // towed.
    return tug && dynamic_resolve(tug->tow_target) == &d;
}

// False for anything but a commander body, even in flight.
bool is_off_ground(const dynamic& d) { return d.is_commander_body() && (d.exertion != 0 || !d.landed); }
