// Steering: the rate-limited turn, the turn-rate limiter, the steering entry
// with the fixed orbit, the maneuver steering and the terrain following (see
// steering.h).
#include "dynamics/steering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/motion.h"
#include "dynamics/navigation.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

// Turns a craft towards its goal during its update, working from this scratch block, whose
// position and goal must be filled in before steer is called. steer derives the unit direction and
// hands over to maneuver_steer, or to fixed_orbit, which places the craft itself. The maneuver
// number on the object is the state kept between steps: the alignment functions change it once
// their error is small, so a hard turn can run through roll, pitch and then follow over several
// steps. Those turns pass through limited_turn_rate, while terrain_follow and self_level rotate
// the axes through turn_towards.
steering_scratch steer_block;

namespace {

// This is 2^-21. An axis with all three components this close to zero counts as no axis, and
// turn_towards then leaves the orientation alone.
constexpr double axis_epsilon = 4.76837158203125e-07;
constexpr float degrees_to_bam = 11930464.0f;  // 2^32 / 360, truncated

const vec3d world_up(0, 0, 1);

// The comparison is exact, with no tolerance, so a very short vector still counts as a direction.
bool zero(const vec3d& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// v turned about the unit axis k by the binary angle (Rodrigues), with the
// fixed-point sine and cosine; `transpose` applies the transpose of that
// rotation (the same sine negated, so both are exact inverses).
vec3d rotate_about(const vec3d& v, const vec3d& k, uint32_t angle, bool transpose = false) {
    int c = 0, s = 0;
    sincos_bam(c, s, angle);
    // The fixed-point values are scaled by 2^30 - 1, so 1073741823 becomes 1.0. Negating the sine
    // alone gives the opposite turn about the same axis.
    const double cosine = c / 1073741823.0, sine = (transpose ? -s : s) / 1073741823.0;
    const double dot = k.x * v.x + k.y * v.y + k.z * v.z;
    const vec3d cross(k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x);
    return vec3d(v.x * cosine + cross.x * sine + k.x * dot * (1 - cosine),
                 v.y * cosine + cross.y * sine + k.y * dot * (1 - cosine),
                 v.z * cosine + cross.z * sine + k.z * dot * (1 - cosine));
}

bool on_surface(const dynamic& d) {
    // A region handle that does not resolve counts as open space, so the surface rules below are
    // not applied.
    const region* r = region_from_handle(d.region);
    return r && r->surface_kind != 0;
}

const objdef* steering_class_of(const dynamic& d) { return d.definition(); }

// A turn measure and its sign from `from` to `to` about `reference`.
struct turn {
    int error = 0;
    int sign = 0;
};
// The error is in 2048ths of a half turn: 1024 is 90 degrees and 2048 the largest error used here.
// The sign is kept apart because limited_turn_rate applies it itself.
turn turn_angle(const vec3d& from, const vec3d& to, const vec3d& reference) {
    turn t;
    t.error = vec3d_turn_angle(t.sign, from, to, reference);
    return t;
}

// The stored rate goes in as the old value, which carries the smoothing from step to step. The
// result is already an angle for this step, so it is applied without another dt. Without a class
// the limit is 0 and the remaining rate fades by a quarter a step.
void yaw(dynamic& d, turn t, float dt, float cap, int divisor) {
    const objdef* def = steering_class_of(d);
    d.yaw_rate = limited_turn_rate(d, t.error, t.sign, d.yaw_rate, def ? def->yaw_rate : 0, dt, cap, divisor);
    obj_transform_rotate_z(d.transform, uint32_t(int32_t(d.yaw_rate)));
}
void pitch(dynamic& d, turn t, float dt, float cap, int divisor) {
    const objdef* def = steering_class_of(d);
    d.pitch_rate = limited_turn_rate(d, t.error, t.sign, d.pitch_rate, def ? def->pitch_rate : 0, dt, cap, divisor);
    obj_transform_rotate_y(d.transform, uint32_t(int32_t(d.pitch_rate)));
}
void roll(dynamic& d, turn t, float dt, float cap, int divisor) {
    const objdef* def = steering_class_of(d);
    d.roll_rate = limited_turn_rate(d, t.error, t.sign, d.roll_rate, def ? def->roll_rate : 0, dt, cap, divisor);
    obj_transform_rotate_x(d.transform, uint32_t(int32_t(d.roll_rate)));
}

// The axes are rebuilt from scratch each step: axis 2 points at the centre, axis 1 is world up and
// axis 0, their cross product, is the way of travel. When the centre no longer resolves, the craft
// is stopped and leaves the orbit maneuver.
void fixed_orbit(dynamic& d, float dt) {
    const dynamic* centre = dynamic_resolve(d.orbit_centre);
    if (!centre) {
        order_stop(d);
        d.maneuver = 0;
        return;
    }
    vec3d p = steer_block.position;
    const vec3d c = centre->position;
    steer_block.direction = vec3d_normalize(vec3d_sub(steer_block.goal, p));
    const vec3d s = vec3d_normalize(vec3d_sub(c, p));
    const vec3d q = vec3d_cross(world_up, s);
    d.transform.set_axis(0, q.x, q.y, q.z);
    d.transform.set_axis(1, world_up.x, world_up.y, world_up.z);
    d.transform.set_axis(2, s.x, s.y, s.z);
    const vec3d before = p;
    // The radius error is closed in proportion to dt: 1200 from the centre with an orbit radius of
    // 1000 and dt 0.05 moves the craft 10 inwards. A craft that is too close gets a negative value
    // and moves out.
    const double off = (double(vec3d_length(vec3d_sub(p, c))) - d.orbit_radius) * dt;
    p = vec3d(p.x + s.x * off, p.y + s.y * off, p.z + s.z * off);
    const double ahead = double(d.speed) * dt;
    p = vec3d(p.x + q.x * ahead, p.y + q.y * ahead, p.z + q.z * ahead);
    // The velocity is derived from the distance really covered, including the radius correction.
    // With dt 0 the old one stays, as the division has no result.
    if (dt != 0) d.velocity = vec3d((p.x - before.x) / dt, (p.y - before.y) / dt, (p.z - before.z) / dt);
    steer_block.position = p;
    if (d.orbit_tilt[0] != 0) obj_transform_rotate_x(d.transform, uint32_t(int32_t(d.orbit_tilt[0])) << 16);
    if (d.orbit_tilt[1] != 0) obj_transform_rotate_y(d.transform, uint32_t(int32_t(d.orbit_tilt[1])) << 16);
    if (const objdef* def = steering_class_of(d)) {
        for (int k = 0; k < 3; ++k) {
            if (def->spin_rate[k] == 0) continue;
            // The angle is accumulated on the object and applied to the fresh axes, since a spin
            // put into the matrix alone would be lost at the next rebuild. It counts 65536ths of a
            // turn, hence the shift by 16.
            d.spin_angle[k] = d.spin_angle[k] + int32_t(float(def->spin_rate[k]) * dt * 10.0f);
            const uint32_t angle = uint32_t(d.spin_angle[k]) << 16;
            if (k == 0) obj_transform_rotate_x(d.transform, angle);
            else if (k == 1) obj_transform_rotate_y(d.transform, angle);
            else obj_transform_rotate_z(d.transform, angle);
        }
    }
    d.event_bits = uint8_t(d.event_bits & ~event_towed);
}

// The current avoidance point of an AVOID FOLLOW, as its list holds it.
bool avoid_point(const dynamic& d, int index, vec3d& out) {
    std::span<uint8_t> bytes = block_bytes(d.avoid_points);
    // The records are packed 29 bytes apart with the point at their start, so they are not aligned
    // and have to be copied out. The block's real size is tested as well as the count: index 2
    // needs at least 87 bytes.
    constexpr size_t stride = 29;
    if (index < 0 || index >= d.avoid_point_count || bytes.size() < (size_t(index) + 1) * stride) return false;
    std::memcpy(&out, bytes.data() + size_t(index) * stride, sizeof out);
    return true;
}

// Makes the current avoidance point the goal and moves on to the next one within five radii of it,
// so a craft of radius 100 switches 500 away. When the list is empty or used up, the maneuver
// falls back to 2 and the goal already in the block stands.
void avoid_follow(dynamic& d) {
    vec3d point;
    if (d.avoid_point_count <= 0 || !avoid_point(d, d.avoid_point_cursor, point)) {
        d.maneuver = 2;
        return;
    }
    if (vec3d_length(vec3d_sub(point, steer_block.position)) > 5.0f * d.radius) {
        steer_block.goal = point;
        return;
    }
    d.avoid_point_cursor = int16_t(d.avoid_point_cursor + 1);
    if (!avoid_point(d, d.avoid_point_cursor, point)) {
        d.maneuver = 2;
        return;
    }
    steer_block.goal = point;
}

// The bank after FOLLOW steering of a flyer: roll towards the reference's up.
void bank_to_reference(dynamic& d, float dt) {
    // The up direction to match is the leader's when the goal is within 1000, else the navigation
    // reference's within 500, else world up. Farther out, the craft therefore levels with the
    // world instead of copying another's bank.
    vec3d n = world_up;
    const dynamic* leader = dynamic_resolve(d.leader);
    if (leader && d.goal_distance < 1000.0f) {
        n = leader->transform.axis(2);
    } else if (const object_core* ref = nav_reference(d); ref && d.goal_distance < 500.0f) {
        n = ref->transform.axis(2);
    }
    // Z x X is Y, so putting n in the place of Z gives the sideways axis the craft would have if
    // its up leaned towards n with the nose held. With the nose along n there is no such axis and
    // no bank.
    const vec3d v = vec3d_cross(n, d.transform.axis(0));
    if (zero(v)) return;
    roll(d, turn_angle(vec3d_normalize(v), d.transform.axis(1), d.transform.axis(0)), dt, 75, 2);
}

void pitch_align(dynamic& d, float dt, bool flag8, int type, bool surface, const vec3d& g, bool behind);

// Rolls until the goal lies in the half plane of nose and up, so that a pitch alone can then reach
// it. It moves the maneuver on from 3 to 4, but leaves any other value alone because pitch_align
// calls it too. Craft without flag 0x08 and the excepted classes go to the yaw alignment, maneuver
// 6.
void roll_align(dynamic& d, float dt, bool flag8, int type, bool surface, const vec3d& g, bool behind) {
    if (!flag8 || type == 19 || (type == 20 && surface && d.state != 9)) {
        d.maneuver = 6;
        return;
    }
    const objdef* def = steering_class_of(d);
    // The tolerance is about 1.4 degrees (16 of 2048) for a class that rolls quickly and 2.8 for a
    // slower one.
    const int tr = def && def->roll_rate > 20 ? 16 : 32;
    const vec3d X = d.transform.axis(0);
    const turn t = turn_angle(vec3d_normalize(vec3d_cross(g, X)), d.transform.axis(1), X);
    // Over a surface, an inverted craft with the goal behind does not finish the roll; it goes
    // straight on to pitching.
    if (t.error <= tr || (surface && behind && d.transform.axis(2).z < 0)) {
        if (d.maneuver == 3) d.maneuver = 4;
        return;
    }
    roll(d, t, dt, 75, 2);
}

void pitch_align(dynamic& d, float dt, bool flag8, int type, bool surface, const vec3d& g, bool behind) {
    if (!flag8 || type == 19 || (type == 20 && surface && d.state != 9)) {
        d.maneuver = 6;
        return;
    }
    turn t;
    if (behind) {
        const vec3d X = d.transform.axis(0);
        // Tilted more than 120 degrees from upright near a surface, the craft also rolls towards
        // level while it pitches.
        if (surface && d.transform.axis(2).z < -0.5) {
            const vec3d c = vec3d_cross(world_up, X);
            if (!zero(c)) roll(d, turn_angle(vec3d_normalize(c), d.transform.axis(1), X), dt, 75, 2);
        }
        // With the goal behind, the full error and one fixed sense are used, so the pull keeps its
        // direction from step to step instead of depending on a measured angle.
        t = {2048, 1};
    } else {
        const vec3d Y = d.transform.axis(1);
        // X x Y is Z, so g x Y is the up axis the craft would have with its nose swung to the
        // goal. Below 17, about 1.5 degrees, pitching is done and follow takes over.
        t = turn_angle(vec3d_normalize(vec3d_cross(g, Y)), d.transform.axis(2), Y);
    }
    if (t.error < 17) d.maneuver = 2;
    else pitch(d, t, dt, 180, 3);
    roll_align(d, dt, flag8, type, surface, g, behind);
}

// FOLLOW steering of a flyer once the goal is off the nose by 640 or more.
void follow_turn_hard(dynamic& d, bool surface, const vec3d& g, bool state_test) {
    // Only picks the maneuver; the turn itself starts with the next step. Yaw is the default, and
    // pitch is taken when the goal stands more than about 37 degrees above or below the wing plane
    // (sine 0.6). A class that rolls faster than it yaws overrides both with roll, except in state
    // 15 when the caller asks for that test.
    const objdef* def = steering_class_of(d);
    d.maneuver = 6;
    if (!surface) {
        const vec3d local = obj_transform_unrotate(g, d.transform);
        if (std::fabs(local.z) > 0.6) d.maneuver = 4;
    }
    if (def && def->roll_rate > def->yaw_rate && (!state_test || d.state != 15)) d.maneuver = 3;
}

void follow(dynamic& d, float dt, bool flag8, bool surface, const vec3d& g, const turn& angle, bool behind) {
    const objdef* def = steering_class_of(d);
    const int ty = def && def->yaw_rate > 20 ? 8 : 20;
    const vec3d Y = d.transform.axis(1), Z = d.transform.axis(2);
    if (angle.error != 0) {
        // Without flag 0x08 the craft steers by yaw alone, with no pitch and no bank. A goal
        // behind gets the full error towards the side it lies on, and errors within ty are left
        // alone so the craft does not hunt around its heading.
        if (!flag8) {
            turn t;
            if (behind) t = {2048, vec3d_dot(g, Y) < 0 ? 1 : -1};
            else t = turn_angle(vec3d_normalize(vec3d_cross(Z, g)), Y, Z);
            if (t.error > ty) yaw(d, t, dt, 75, 2);
            return;
        }
        if (behind) {
            d.maneuver = 6;
            if (def && def->roll_rate > def->yaw_rate && d.state != 15) d.maneuver = 3;
            return;
        }
        // 640 is 56.25 degrees. Below it the craft pitches and yaws at once with a lower gain; the
        // yaw reads its axes again because the pitch has just changed them.
        if (angle.error >= 640) {
            follow_turn_hard(d, surface, g, true);
        } else {
            pitch(d, turn_angle(vec3d_normalize(vec3d_cross(g, Y)), Z, Y), dt, 15, 4);
            yaw(d, turn_angle(vec3d_normalize(vec3d_cross(d.transform.axis(2), g)), d.transform.axis(1),
                              d.transform.axis(2)),
                dt, 15, 4);
        }
    } else if (behind) {
        // A zero measure with the goal behind the nose still needs a turn and must not pass for
        // being on course.
        follow_turn_hard(d, surface, g, false);
    }
    if (flag8) bank_to_reference(d, dt);
}

void yaw_align(dynamic& d, float dt, bool flag8, int type, bool surface, const vec3d& g, bool behind) {
    const objdef* def = steering_class_of(d);
    const int ta = def && def->yaw_rate > 20 ? 10 : 20;
    const vec3d Y = d.transform.axis(1), Z = d.transform.axis(2);
    // With the goal behind, the error is fixed at 2048, so the change to maneuver 2 just below is
    // reached only once the goal is ahead.
    const turn t = behind ? turn{2048, 1} : turn_angle(vec3d_normalize(vec3d_cross(Z, g)), Y, Z);
    if (t.error <= ta) {
        d.maneuver = 2;
    } else {
        yaw(d, t, dt, 75, 2);
        // Speed bleeds off while yawing: with dt 0.05, 1.75 percent a step over a surface and 0.75
        // elsewhere.
        const float k = dt * (surface ? 0.35f : 0.15f);
        d.velocity = vec3d_sub(d.velocity, vec3d_scale(d.velocity, k));
    }
    if (!flag8 || !behind) return;
    const vec3d Y2 = d.transform.axis(1);
    const turn e2 = turn_angle(vec3d_normalize(vec3d_cross(g, Y2)), d.transform.axis(2), Y2);
    // While the goal is behind and less than about 3.6 degrees off in pitch, yaw alone goes on.
    // Beyond that the craft changes to pitching, or to follow when it is inverted over a surface.
    if (e2.error < 41) return;
    if (surface && d.transform.axis(2).z < -0.5) d.maneuver = 2;
    else if (d.state != 15 && type != 19 && (type != 20 || d.state == 9)) d.maneuver = 4;
}

}  // namespace

int turn_towards(dynamic& object, int sign_axis, const vec3d& a, const vec3d& b, float scale, int max, int keep_sign,
                 vec3d* out) {
    // The sense starts negative and becomes positive only through the sign of a's local component.
    // With keep_sign 0 the block below overrides it, which is how the callers in this file turn
    // towards their target whichever way it lies.
    int sign = -1;
    if (sign_axis >= 1 && sign_axis <= 3) {
        const vec3d local = obj_transform_unrotate(a, object.transform);
        const double component = sign_axis == 1 ? local.x : sign_axis == 2 ? local.y : local.z;
        if (component >= 0) sign = 1;
    }
    const vec3d c = vec3d_cross(a, b);
    int m = zero(c) ? 16 : int(vec3d_length(c) * scale);
    if (!(keep_sign != 0 || sign >= 0)) {
        if (m < 0) m = 16;
        sign = 1;
    }
    m = std::min(m, max);
    // The cast drops fractions, so a small angle gives no turn: a sine of 0.0005 with scale 1000
    // is 0 units.
    if (m == 0) return 0;
    const double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    const vec3d k = length > 0 ? vec3d(c.x / length, c.y / length, c.z / length) : vec3d();
    if (std::fabs(k.x) <= axis_epsilon && std::fabs(k.y) <= axis_epsilon && std::fabs(k.z) <= axis_epsilon) return m;
    // Shifting by 16 makes a 32-bit angle of the turn units: 16384 becomes 2^30, a quarter turn. A
    // negative product wraps to the equivalent turn the other way.
    const uint32_t angle = uint32_t(sign * m) << 16;
    if (out) {
        *out = rotate_about(*out, k, angle);
        return m;
    }
    // The transpose of the rotation: the body's axes turn the other way.
    for (int i = 0; i < 3; ++i) {
        const vec3d turned = rotate_about(object.transform.axis(i), k, angle, true);
        object.transform.set_axis(i, turned.x, turned.y, turned.z);
    }
    object.transform.rotated = 1;
    return m;
}

// For 50 ms the scale is 1000, so a tilt of 30 degrees (sine 0.5) is reduced by 500 units, about
// 2.7 degrees. The correction shrinks with the tilt and does not overshoot.
int self_level(dynamic& object, int ms) {
    return turn_towards(object, 3, world_up, object.transform.axis(2), float(ms) * 20000.0f * 0.001f, 8192, 0, nullptr);
}

float limited_turn_rate(const dynamic& object, int error, int sign, float rate, float class_limit, float dt, float cap,
                        int divisor) {
    float r = float(sign < 0 ? -error : error) * dt / float(divisor);
    // The scale runs from 2500 to 12500, so a craft without thrust keeps a fifth of its turning. A
    // class limit of 30 at efficiency 50 without a tow gives 7500 of 12500, or 18 degrees a
    // second, which is 0.9 degrees for dt 0.05.
    const int scale = engine_efficiency(object) * towing_speed_percent(object) + 2500;
    const float o = float(muldiv_sat(int(class_limit), scale, 12500)) * dt;
    const float limit = cap != 0 && cap <= o ? cap : o;
    r = std::clamp(r, -limit, limit);
    // The new rate goes a quarter of the way to the wanted one, so a turn builds up and fades over
    // several steps instead of jumping.
    return rate + (r * degrees_to_bam - rate) * 0.25f;
}

// Craft in the water are left to the water steps. The fixed orbit returns early because it sets
// position, axes and velocity itself.
void steer(dynamic& object, float dt) {
    const objdef* def = steering_class_of(object);
    if (object.life != life_active || !def || def->class_type == 17 || def->class_type == 32) return;
    if (object.is_afloat() || object.is_under_water() || object.is_on_seabed() || object.maneuver == 7) return;
    if (object.maneuver == 5) {
        fixed_orbit(object, dt);
        return;
    }
    // A goal on the working position gives no direction and no turn.
    steer_block.direction = vec3d_normalize(vec3d_sub(steer_block.goal, steer_block.position));
    maneuver_steer(object, dt);
}

void maneuver_steer(dynamic& object, float dt) {
    dynamic& d = object;
    const objdef* def = steering_class_of(d);
    const bool flag8 = def && (def->class_flags & 0x08);
    const int type = def ? def->class_type : -1;
    const bool surface = on_surface(d);
    if (d.maneuver == 15) {
        avoid_follow(d);
        // avoid_follow may have replaced the goal, which makes the direction from steer stale.
        steer_block.direction = vec3d_normalize(vec3d_sub(steer_block.goal, steer_block.position));
    }
    const vec3d g = steer_block.direction;
    if (zero(g)) return;
    const vec3d X = d.transform.axis(0);
    const turn angle = turn_angle(X, g, d.transform.axis(2));
    const bool behind = vec3d_dot(g, X) < 0;
    switch (d.maneuver) {
    case 2:
    case 15: follow(d, dt, flag8, surface, g, angle, behind); break;
    case 3: roll_align(d, dt, flag8, type, surface, g, behind); break;
    case 4: pitch_align(d, dt, flag8, type, surface, g, behind); break;
    case 6: yaw_align(d, dt, flag8, type, surface, g, behind); break;
    case 13:
    case 14: {
        // The avoidance turns level the craft first and then yaw towards avoid_vector rather than
        // the goal. Maneuver 14 becomes 13 once the heading fits; 13 keeps correcting it.
        self_level(d, int(dt * 1000.0f));
        const int ty = def && def->yaw_rate > 20 ? 8 : 20;
        const vec3d Z = d.transform.axis(2);
        const turn t = turn_angle(vec3d_normalize(vec3d_cross(Z, d.avoid_vector)), d.transform.axis(1), Z);
        if (t.error > ty) yaw(d, t, dt, 75, 2);
        else d.maneuver = 13;
        break;
    }
    default: break;
    }
}

float ground_at(const dynamic& d, double x, double y) {
    const region* r = region_from_handle(d.region);
    float h = 0;
    if (!(r && world_import.planet_surface_height && world_import.planet_surface_height(r, x, y, &h))) return 0;
    // Sea floor below 0 reads as 0, so over water the craft keeps its distance from the water
    // level.
    return h < 0 ? 0 : h;
}

namespace {

void hud_ground_proximity(float clearance) {
    if (dynamics_import.hud_set_ground_proximity) dynamics_import.hud_set_ground_proximity(clearance);
}

}  // namespace

void terrain_follow(dynamic& object, int ms) {
    dynamic& d = object;
    float low = 0;
    // Looks ahead along the velocity at four moments and keeps the worst clearance, or 0 when all
    // points are clear. At height 200 over flat ground at 0, sinking at 100, the last point gives
    // 200 - 160 - 106.68 = -66.68.
    for (float t : {0.1f, 0.6f, 1.1f, 1.6f}) {
        const vec3d point = vec3d_add(d.position, vec3d_scale(d.velocity, t));
        const float clearance = float(point.z) - ground_at(d, point.x, point.y) - 106.68f;
        low = std::min(low, clearance);
    }
    float v = d.terrain_clearance;
    if (v > low) v = low;
    // A worse clearance is taken at once but forgotten slowly, so the pull-up does not stop the
    // moment the look-ahead clears a ridge. For 50 ms, -100 becomes -89: a tenth plus 1.
    if (v < 0) v += 1.0f - float(muldiv_sat(int(v), ms, 500));
    else if (v > 0) v += float(-muldiv_sat(int(v), ms, 500)) - 1.0f;
    d.terrain_clearance = v;
    low = v;
    const bool player = &d == dynamics_player_craft();
    const craft_record* record = player ? craft_record_of(&d) : nullptr;
    if (player) {
        if (record && record->flight_mode == 1) return;
        if (record && (record->order_bits & 3) == 0) {
            hud_ground_proximity(-low);
            if (d.cruise_altitude < 0) return;
        }
    }
    const vec3d X = d.transform.axis(0), Z = d.transform.axis(2);
    if (low < 0) {
        const float speed = vec3d_length(d.velocity);
        // The nose is raised only when the craft flies within about 45 degrees of where it points.
        // With clearance -89 and 50 ms the gain is 445 units; from -204.8 down the limit of 1024,
        // about 5.6 degrees, applies to a level nose.
        if (speed > 0.001f && vec3d_dot(vec3d_normalize(d.velocity), X) > 0.707f) {
            low = std::max(low, -400.0f);
            turn_towards(d, 0, world_up, X, float(ms) * -low * 0.1f, 1024, 0, nullptr);
        } else if (d.state == 14) {
            turn_towards(d, 0, world_up, Z, float(ms) * 10.0f, 1024, 0, nullptr);
        }
        if (d.maneuver != 14) d.maneuver = 2;
        return;
    }
    if (player && record && (record->order_bits & 3) == 0 && d.cruise_altitude < 0) return;
    if (d.maneuver != 2) return;
    const float f = vec3d_dot(d.velocity, X);
    if (f <= 50.0f) {
        turn_towards(d, 0, Z, vec3d(0, 0, -1), float(ms) * 0.01f, 1024, 0, nullptr);
        return;
    }
    vec3d vel = d.velocity;
    const float alt = float(d.position.z) - ground_at(d, d.position.x, d.position.y);
    float target = d.cruise_altitude;
    const float seconds = float(ms) * 0.001f;
    if (player && target > 0) {
        // The climb grows with the height missing and the forward speed, less a term that damps
        // the present climb rate. Missing 100 at forward speed 100 for 50 ms adds 50 when the
        // craft is not yet climbing.
        vel.z += (target - alt - seconds * 20.0f * float(vel.z)) * f * seconds * 0.1f;
        if (std::fabs(X.z) > 0.001f || std::fabs(d.transform.axis(1).z) > 0.001f) self_level(d, int(float(ms) * 0.3f));
    } else {
        const objdef* def = steering_class_of(d);
        // The class heights give the altitude by speed: low 100, high 1000 and half the top speed
        // make (100 + 800 x 0.5) x 1.1 = 550. A class without these values keeps the cruise
        // altitude.
        if (def && def->height_low != 0 && def->height_high != 0 && def->max_speed != 0)
            target = (def->height_low + (def->height_high * 0.9f - def->height_low) * d.cruise_speed /
                                            float(def->max_speed)) * 1.1f;
        if (target > 0) {
            if (alt > target) vel.z -= muldiv_sat(muldiv_sat(int(alt - target), int(f), 20), ms, 1000);
            else vel.z += muldiv_sat(muldiv_sat(int(target - alt), int(f), 20), ms, 1000);
        }
    }
    d.velocity = vel;
    const vec3d Y = d.transform.axis(1);
    // The velocity was just changed, so the nose is eased after it: velocity x Y is the up axis
    // that puts the nose along the flight path.
    turn_towards(d, 0, vec3d_normalize(vec3d_cross(vel, Y)), d.transform.axis(2), float(ms) * 2.0f, 1024, 0, nullptr);
    turn_towards(d, 0, vec3d(-0.031234, 0, 0.999512), d.transform.axis(2), float(ms) * 0.005f, 1024, 0, nullptr);
}
