// Collision tests between objects: the tick-long pair test and the segment
// test against an object's collision model.
#include <cmath>

#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/crash_avoid.h"
#include "dynamics/imports.h"
#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

// Decides whether two objects meet within one tick and leaves the details of the hit in the shared
// `crash_contact`. The pair test sweeps both paths from `collision_start` to `tick_start`, first
// against a grown box, then by closest approach; in mode 2 it finishes with the segment test
// against one object's collision model. Each stage may overwrite `crash_contact`, so its fields
// have to be read before another test runs. The pair test also gives a ground vehicle the chance
// to plan a way around the other object, which does not affect the result.
crash_contact_record crash_contact;
uint8_t disable_collision_detect = 0;

namespace {

const objdef* crash_definition(const object_core& o) {
    if (const dynamic* d = o.as_dynamic()) return d->definition();
    return o.core_definition();
}

bool crash_is_zero(const vec3d& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Both ends into the target's frame: relative to its position, then its
// orientation undone.
void crash_into_frame(vec3d& p, const object_core& target, const vec3d& target_position) {
    p = obj_transform_unrotate(vec3d_sub(p, target_position), target.transform);
}

void crash_lengthen(vec3d& s0, vec3d& s1, float by) {
    // The segment must have some length, because its direction is normalised; callers reject a
    // zero segment first. Both ends move outward, so a segment of 10 lengthened by 3 becomes 16.
    const vec3d dir = vec3d_normalize(vec3d_sub(s1, s0));
    s0 = vec3d_sub(s0, vec3d_scale(dir, by));
    s1 = vec3d_add(s1, vec3d_scale(dir, by));
}

// A ground vehicle that looks ahead plans its way around what lies on its
// path; this never decides the pair's result.
void crash_ground_look_ahead(object_core& a, object_core& b, float reach) {
    dynamic* p = a.as_dynamic();
    dynamic* q = b.as_dynamic();
    if (!p || !q) return;
    const region* r = region_from_handle(p->region);
    if (!r || r->surface_kind == 0) return;
    // The returns from here on filter out pairs not worth a model test: `q` too far off, `p` a
    // weapon or well above `q`, two persons, or `p` not moving horizontally. Only `p` looks ahead,
    // so the order of the arguments matters.
    if (vec3d_sub(p->tick_start, q->tick_start).longer_than(4 * reach)) return;
    if (crash_is_weapon(*p) || p->position.z - q->position.z >= reach) return;
    const objdef* pdef = p->definition();
    const objdef* qdef = q->definition();
    if (qdef && (qdef->class_flags & 0x20) && !q->landed) return;
    if (p->is_person() && q->is_person()) return;
    if (!pdef || !(pdef->class_flags & 0x20)) return;
    if (p->velocity.x == 0 && p->velocity.y == 0) return;
    if (p->maneuver == 14 || p->maneuver == 15) return;
    // The probe stands in for the vehicle on a path four times its speed long along its axis 0. It
    // starts from the present position, not from the tick's segment.
    object_core probe;
    probe.radius = p->radius;
    probe.collision_start = p->position;
    probe.tick_start = vec3d_add(p->position, vec3d_scale(p->transform.axis(0), 4.0f * p->speed));
    // Keeping the segment stops it from being grown by the probe's size and also switches off the
    // shortcut that reports a hit on very small targets. The vehicle's width is covered by the
    // margin instead. The test writes `crash_contact`, so it has to run before the pair test
    // stores its own contact.
    if (crash_segment_test(*q, probe, q->collision_start, true, true, 1.5f * p->radius) &&
        dynamics_import.ground_avoidance && dynamics_import.ground_avoidance())
        plan_avoidance(*p, *q);
}

}  // namespace

bool crash_is_weapon(const object_core& o) {
    const objdef* def = crash_definition(o);
    return def && (def->class_flags & 0x4000);
}

int crash_class_type(const object_core& o) {
    const objdef* def = crash_definition(o);
    return def ? def->class_type : -1;
}

bool crash_is_fixed(const dynamic& d) {
    const ti_tag* tag = ti_tag_from_handle(d.keyed_record);
    // An object counts as fixed through its tag's flag 0x20 or through maneuver 5 alone; without a
    // tag only the maneuver decides.
    return (tag && (tag->flags & 0x20)) || d.maneuver == 5;
}

bool crash_segment_test(object_core& target, object_core& mover, const vec3d& target_position, bool keep_segment,
                        bool box_only, float margin) {
    // A target with a radius under 1 is taken as hit without consulting its model, and
    // `crash_contact` keeps the point the caller's coarse test left there.
    if (!keep_segment && target.radius < 1.0f) return true;
    vec3d s0 = mover.collision_start;
    vec3d s1 = mover.tick_start;
    if (mover.is_person()) {
        const vec3d up = vec3d_scale(mover.transform.axis(2), 0.1f);
        s0 = vec3d_add(s0, up);
        s1 = vec3d_add(s1, up);
        crash_into_frame(s0, target, target_position);
        crash_into_frame(s1, target, target_position);
        if (crash_is_zero(vec3d_sub(s1, s0))) return false;
        // The zero test above has to come first, since lengthening needs a direction. A person's
        // segment is lengthened even when `keep_segment` is set.
        crash_lengthen(s0, s1, mover.radius);
    } else {
        if (!keep_segment) {
            const vec3d d = vec3d_sub(s1, s0);
            if (crash_is_zero(d)) return false;
            vec3d low, high;
            if (group_member_bounds(mover, low, high)) {
                // The segment grows by the model's extent behind and ahead
                // of it along the motion.
                const vec3d u = obj_transform_unrotate(vec3d_normalize(d), mover.transform);
                // The direction is taken into the mover's own axes so that its bounds can scale
                // it. For motion along +x with x bounds -5 to 8, the start moves back by 5 and the
                // end forward by 8.
                s0 = vec3d_add(s0, obj_transform_rotate({u.x * low.x, u.y * low.y, u.z * low.z}, mover.transform));
                s1 = vec3d_add(s1, obj_transform_rotate({u.x * high.x, u.y * high.y, u.z * high.z}, mover.transform));
            } else {
                crash_lengthen(s0, s1, mover.radius);
            }
        }
        crash_into_frame(s0, target, target_position);
        crash_into_frame(s1, target, target_position);
        if (crash_is_zero(vec3d_sub(s1, s0))) return false;
    }
    const vec3d m0 = crash_to_model(s0);
    const vec3d m1 = crash_to_model(s1);
    // The face is cleared first so that one left by an earlier test cannot pass for a hit; it is
    // checked together with `t`, where 0 is the start of the segment and 1 its end.
    crash_contact.face = -1;
    float t = 0;
    if (!crash_group_ray_test(group_from_handle(target.group), t, m0, m1, box_only, margin)) return false;
    if (t > 1.0f || crash_contact.face < 0) return false;
    const vec3d hit = vec3d_add(m0, vec3d_scale(vec3d_sub(m1, m0), t));
    // The ray ran in the frame of `target_position`, but the contact is placed on the target where
    // it stands now: `position` for a full object, `tick_start` for any other.
    const vec3d base = target.is_full() ? target.position : target.tick_start;
    crash_contact.point = vec3d_add(obj_transform_rotate(crash_to_world(hit), target.transform), base);
    return true;
}

bool crash_pair_test(object_core& a, object_core& b, int mode, bool same_target, bool box_only) {
    ++crash_contact.pair_tests;
    crash_contact.hit = 0;
    float reach = a.radius + b.radius;
    bool mine_contact = false;
    // An armed mine reaches far for a full object that did not lay it.
    const auto mine_reach = [&](const object_core& mine, const object_core& other) {
        if (mine.is_armed_mine() && other.is_full() && mine.home != head_handle(&other)) {
            reach += 250;
            mine_contact = true;
        }
    };
    mine_reach(a, b);
    mine_reach(b, a);
    // The factors multiply. Radii of 10 and 15 give a reach of 50 in mode 2, 150 in mode 0 and 600
    // in mode 0 with the same target. The mine's 250 is added before doubling, so it widens the
    // reach by 500.
    reach *= 2;
    if (mode == 0) reach *= 3;
    if (same_target) reach *= 4;

    crash_ground_look_ahead(a, b, reach);

    // Swept boxes: the longer tick segment's box, grown by the reach, against
    // the other segment's ends.
    const vec3d a_path = vec3d_sub(a.tick_start, a.collision_start);
    const vec3d b_path = vec3d_sub(b.tick_start, b.collision_start);
    const bool a_longer = vec3d_dot(a_path, a_path) >= vec3d_dot(b_path, b_path);
    const object_core& boxed = a_longer ? a : b;
    const object_core& other = a_longer ? b : a;
    const auto at = [](const vec3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    for (int axis = 0; axis < 3; ++axis) {
        const double s0 = at(boxed.collision_start, axis), s1 = at(boxed.tick_start, axis);
        const double o0 = at(other.collision_start, axis), o1 = at(other.tick_start, axis);
        const double low = std::fmin(s0, s1) - reach;
        const double high = std::fmax(s0, s1) + reach;
        // The pair is dropped only when both ends lie beyond the same side of the box; ends on
        // opposite sides may mean that the path passes through it.
        if ((o0 < low && o1 < low) || (o0 > high && o1 > high)) return false;
    }

    // Closest approach within the tick.
    vec3d r0 = vec3d_sub(a.collision_start, b.collision_start);
    vec3d d = vec3d_sub(vec3d_sub(a.tick_start, b.tick_start), r0);
    const double closing = -(d.x * r0.x + d.y * r0.y + d.z * r0.z);
    if (!crash_is_zero(d) && closing > 0) {
        // `closing / dd` is the fraction of the tick at which the distance is least; when it is 1
        // or more, the end of the tick is used. A relative start of (100, 20, 0) moving by (-200,
        // 0, 0) gives 20000 / 40000 = 0.5, so the offset becomes (0, 20, 0) and the distance 20.
        const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
        if (dd > closing) d = {d.x * closing / dd, d.y * closing / dd, d.z * closing / dd};
        r0 = vec3d_add(r0, d);
    }
    if (r0.longer_than(reach)) return false;
    // This marks the coarse test as passed and stays set even if the segment test below fails, so
    // the return value is what gives the pair's result.
    crash_contact.hit = 1;
    // `r0` is now A relative to B at the closest approach. Subtracting it from A's start puts the
    // point at B's offset from A, and the normal runs from A towards B.
    crash_contact.point = vec3d_sub(a.collision_start, r0);
    const vec3d n = crash_to_model(vec3d_normalize(vec3d_sub(crash_contact.point, a.collision_start)));
    crash_contact.normal = zrVector(float(n.x), float(n.y), float(n.z));
    if (mine_contact || mode != 2) return true;
    ++crash_contact.detailed_tests;
    // The larger of two full objects is the target whose model is tested, and the other is the
    // mover. If the radii are equal or either object is not full, A is the target.
    if (a.is_full() && b.is_full() && b.radius > a.radius)
        return crash_segment_test(b, a, b.collision_start, false, box_only, 0);
    return crash_segment_test(a, b, a.collision_start, false, box_only, 0);
}
