// Motion of network copies: the received orientation turned into a spin to
// extrapolate and a correction to spread over the next interval, the
// received position carried on between messages with the copy's error
// blended out, and the samples a position set records (see motion.h).
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "dynamics/imports.h"
#include "dynamics/motion.h"
#include "dynamics/net_motion.h"
#include "dynamics/object.h"
#include "dynamics/steering.h"

// Named apart: the unity build joins this file with others. Vectors go by
// value: the motion records are packed.
namespace {
namespace net_motion_local {

constexpr double pi = 3.14159265358979323846;
// A copy further than this from its master's received position jumps there
// (a teleport or a lost stretch of messages): sliding it would look worse.
constexpr double snap_distance = 1000.0;
// How quickly a copy closes on its master's track: the gap shrinks by the
// tick's share of this time each update.
constexpr double blend_seconds = 0.25;
// A master silent for this long: its copy stops where it is.
constexpr int32_t drift_hold_ms = 5000;
// Radians to a binary angle: 2^32 is one turn.
constexpr double radians_per_unit = 2.0 * pi / 4294967296.0;

double dot(vec3d a, vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3d cross(vec3d a, vec3d b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v scaled to length 1; (0, 0, 0) for a zero or non-finite length.
vec3d unit(vec3d v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 0) || !std::isfinite(length)) return {};
    return {v.x / length, v.y / length, v.z / length};
}
vec3d minus(vec3d a, vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3d plus(vec3d a, vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
bool finite(vec3d v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
vec3d times(vec3d v, double s) { return {v.x * s, v.y * s, v.z * s}; }
// The angle whose sine is |v|: a received axis a little longer than 1 (or a
// hostile one far longer) gives at most a right angle, never NaN.
double asin_of_length(vec3d v) { return std::asin(std::min(1.0, std::sqrt(dot(v, v)))); }

// A binary angle from radians; NaN or out-of-range values turn nothing.
uint32_t binary_angle(double radians) {
    const double units = std::trunc(radians / radians_per_unit);
    if (!(std::fabs(units) < 9.0e18)) return 0;
    return uint32_t(uint64_t(int64_t(units)));
}

// x, y and the velocity turned about `axis` by `radians`.
void turn_about(vec3d axis, double radians, vec3d& x, vec3d& y, vec3d& velocity) {
    const uint32_t angle = binary_angle(radians);
    if (angle == 0) return;
    obj_transform r;
    matrix_from_axis_angle(r, axis.x, axis.y, axis.z, angle);
    x = obj_transform_rotate(x, r);
    y = obj_transform_rotate(y, r);
    velocity = obj_transform_rotate(velocity, r);
}

// The smoothing of a mastered copy at a position set: the orientation spun
// on at the measured rate and eased towards the last received one. The
// records are packed: they are worked on as copies.
void smooth_copy(dynamic& d, int32_t now) {
    motion_blend cur = d.blends[0], last = d.blends[1];
    const motion_blend prev = d.blends[2];
    const double dt = (int64_t(now) - cur.sample_time) * 0.001;
    cur.sample_time = now;
    const double t1 = (int64_t(cur.sample_time) - last.sample_time) * 0.001;
    const double t2 = 2.0 * ((int64_t(last.sample_time) - prev.sample_time) * 0.001);
    if (!(dt > 0 && t1 > 0 && t2 > 0)) {
        d.blends[0] = cur;
        return;
    }
    vec3d x = d.transform.axis(0), y = d.transform.axis(1), velocity = d.velocity;
    if (last.spin_rate != 0) turn_about(last.spin_axis, last.spin_rate * dt, x, y, velocity);
    // The correction gathers pace over the first half of the expected
    // interval and gives it back over the second.
    const double a = last.correction_target * t1 / t2;
    if (t1 < t2 * 0.5) last.correction_applied += a * dt;
    else if (t1 < t2) last.correction_applied = std::max(0.0, last.correction_applied - a * dt);
    else last.correction_applied = 0;
    if (last.correction_applied != 0) turn_about(last.correction_axis, last.correction_applied, x, y, velocity);
    cur.forward_axis = x;
    cur.lateral_axis = y;
    d.blends[0] = cur;
    d.blends[1] = last;
    d.velocity = velocity;
    d.transform.set_axis(0, x.x, x.y, x.z);
    d.transform.set_axis(1, y.x, y.y, y.z);
    d.transform.rotated = 1;
}

}  // namespace net_motion_local
}  // namespace

void net_motion_target(dynamic& d, const vec3d& received_forward, const vec3d& received_lateral) {
    using namespace net_motion_local;
    // A sample newer than the copy's last turn: the copy first turns on to
    // the sample's time, so both are compared at one time. Otherwise, with
    // the clocks in step, each message would cost the copy the turn of the
    // tick it arrives in, and a copy in a long turn would fall ever further
    // behind its master.
    if ((d.flags & object_remote) && !d.transit && clock_after(d.stamp, d.blends[0].sample_time) > 0)
        smooth_copy(d, d.stamp);
    motion_blend cur = d.blends[0];
    const motion_blend last = d.blends[1];
    // Axes from the network are taken as directions only: a zero or
    // overlong one turns nothing.
    const vec3d forward = unit(received_forward), lateral = unit(received_lateral);
    const vec3d x = d.transform.axis(0), y = d.transform.axis(1);
    cur.sample_time = d.stamp;
    cur.forward_axis = forward;
    cur.lateral_axis = lateral;
    // How far the copy stands from the received orientation, about which axis.
    const vec3d c1 = cross(x, forward), c2 = cross(y, lateral);
    double off;
    if (dot(c2, c2) > dot(c1, c1)) {
        off = asin_of_length(c2);
        cur.correction_axis = unit(c2);
        if (dot(y, lateral) < 0) off = pi - off;
    } else {
        off = asin_of_length(c1);
        cur.correction_axis = unit(c1);
        if (dot(x, forward) < 0) off = pi - off;
    }
    cur.correction_applied = 0;
    const int64_t interval = int64_t(cur.sample_time) - last.sample_time;
    const double inv = interval != 0 ? 1.0 / (double(interval) * 0.001) : 0.0;
    cur.velocity = d.velocity;
    cur.acceleration = times(minus(cur.velocity, last.velocity), inv);
    // How far the master turned between its last two messages.
    const vec3d d1 = cross(last.forward_axis, cur.forward_axis), d2 = cross(last.lateral_axis, cur.lateral_axis);
    const vec3d turned = dot(d1, d1) <= dot(d2, d2) ? d2 : d1;
    cur.spin_axis = unit(turned);
    const double spin = asin_of_length(turned);
    if (2.0 * spin <= off) {
        // Far off its master: correct only.
        cur.spin_rate = 0;
        cur.correction_target = off;
    } else {
        cur.spin_rate = spin * inv;
        cur.correction_target = off * 0.25;
    }
    d.blends[0] = cur;
    d.blends[2] = last;
    d.blends[1] = cur;
}

int32_t net_motion_clock() { return tick_clock_ms; }

vec3d net_position_target(dynamic& d, const vec3d& received) {
    using namespace net_motion_local;
    motion_blend last = d.blends[1];
    last.position = received;
    d.blends[1] = last;
    const bool free_copy = (d.flags & object_remote) && !d.transit && !(d.state_bits & state_initialised);
    const vec3d off = minus(d.position, received);
    if (!free_copy || !(dot(off, off) <= snap_distance * snap_distance)) return received;
    return d.position;
}

void net_motion_drift(dynamic& d, int32_t ms) {
    using namespace net_motion_local;
    motion_blend last = d.blends[1];
    vec3d p = steer_block.position;
    const bool free_flight = !d.transit && !d.orbit_centre && !d.towed_by && !d.standing_on &&
                             !(d.state_bits & (state_docked | state_initialised)) &&
                             (d.life == life_active || d.life == life_vanished) && ms > 0 &&
                             clock_after(net_motion_clock(), d.stamp) <= drift_hold_ms;
    bool on_track = false;
    if (free_flight) {
        // The track: the last received position carried on at the copy's
        // velocity, which the smoothing turns with the copy.
        const double dt = ms * 0.001;
        const vec3d step = times(d.velocity, dt);
        const vec3d track = plus(last.position, step);
        vec3d next = plus(p, step);
        const vec3d gap = minus(track, next);
        next = plus(next, times(gap, std::min(1.0, dt / blend_seconds)));
        if (finite(next) && finite(track) && dot(gap, gap) <= snap_distance * snap_distance) {
            p = next;
            last.position = track;
            on_track = true;
        }
    }
    // Moved some other way (an orbit, a transit, its tug, the deck it
    // stands on) or held: the track starts again where the copy is, so
    // nothing pulls it back later.
    if (!on_track) last.position = p;
    d.blends[1] = last;
    steer_block.position = p;
}

void net_motion_sample(dynamic& d, const vec3d& position) {
    using net_motion_local::smooth_copy;
    const int32_t now = net_motion_clock();
    const int32_t sampled = d.blends[0].sample_time;
    if ((d.flags & object_remote) && !d.transit) {
        if (now != sampled) smooth_copy(d, now);
        return;
    }
    if (now != sampled) {
        motion_blend cur = d.blends[0];
        cur.position = position;
        cur.acceleration = {};
        cur.velocity = d.velocity;
        cur.sample_time = now;
        d.blends[0] = cur;
    }
    d.stamp = now;
}
