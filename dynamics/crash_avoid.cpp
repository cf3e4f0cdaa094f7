// Obstacle avoidance and the bump reaction (see crash_avoid.h).
#include "dynamics/crash_avoid.h"

#include <cstring>
#include <span>

#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "dynamics/patrol.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

// Steers a mover round an obstacle it has met and decides when the detour is over. plan_avoidance
// picks a sidestep or two detour corners, sets the manoeuvre and starts avoid_countdown_ms;
// check_path_obstacles runs that countdown down and probes both sides before it returns the object
// to FOLLOW. Planning reads crash_contact.point, so it must come before any further collision
// test, these side probes included.
constexpr int32_t avoid_plan_ms = 5000;

// The sidestep for an obstacle in direction (x, y) of the ground plane:
// 1 = +x, 2 = +y, 3 = -x, 4 = -y, 0 = none. An obstacle straight along one
// axis is passed on either side with equal odds.
int avoid_sidestep_choice(double x, double y) {
    const int bits = (x > 0 ? 1 : 0) | (x < 0 ? 2 : 0) | (y > 0 ? 4 : 0) | (y < 0 ? 8 : 0);
    switch (bits) {
    case 1:
    case 2: return (crt::rand() & 1) ? 2 : 4;
    case 4:
    case 8: return (crt::rand() & 1) ? 1 : 3;
    // Off the axes the step goes along the axis with the smaller component and keeps its sign:
    // (0.8, 0.6) gives bits 5 and, as 0.8 > 0.6, the answer 2, +y.
    case 5: return x <= y ? 1 : 2;
    case 6: return -x <= y ? 3 : 2;
    case 9: return x <= -y ? 1 : 4;
    case 10: return -x <= -y ? 3 : 4;
    default: return 0;
    }
}

// A probe of the object's radius along its side axis (`side` +1 or -1),
// ten radii long, against every other object of its region.
bool avoid_side_blocked(dynamic& object, int side) {
    region* r = region_from_handle(object.region);
    if (!r) return false;
    object_core probe;
    probe.radius = object.radius;
    probe.collision_start = object.position;
    probe.tick_start = vec3d_add(object.position, vec3d_scale(object.transform.axis(1), 10.0f * object.radius * side));
    for (dynamic* other = dynamic_resolve(r->objects); other; other = dynamic_resolve(other->next)) {
        if (other == &object) continue;
        // The segment is tested as it stands, not widened by the mover's size, and the first hit
        // ends the search. A hit overwrites crash_contact.
        if (crash_segment_test(*other, probe, other->collision_start, true, true, 0)) return true;
    }
    return false;
}

}  // namespace

void plan_avoidance(dynamic& mover, dynamic& obstacle) {
    vec3d low, high;
    const objdef* def = mover.definition();
    const bool free_flyer = def && (def->class_flags & 0x08);
    if (free_flyer || !group_member_bounds(obstacle, low, high)) {
        const vec3d d = vec3d_normalize(vec3d_sub(crash_contact.point, mover.position));
        switch (avoid_sidestep_choice(d.x, d.y)) {
        case 1: mover.avoid_vector = {1, 0, 0}; break;
        case 2: mover.avoid_vector = {0, 1, 0}; break;
        case 3: mover.avoid_vector = {-1, 0, 0}; break;
        case 4: mover.avoid_vector = {0, -1, 0}; break;
        default: break;
        }
        mover.avoid_countdown_ms = avoid_plan_ms;
        mover.maneuver = 14;  // AVOID COLLISION TURN
        return;
    }
    clear_avoid_points(mover);
    mover.avoid_countdown_ms = avoid_plan_ms;
    mover.maneuver = 15;  // AVOID FOLLOW
    // Pushes the corners outward so that the mover's own size clears the box: a mover of radius 10
    // round an obstacle of radius 40 gives 1.5.
    const double k = obstacle.radius > 0 ? 2.0 * mover.radius / obstacle.radius + 1.0 : 1.0;
    const vec3d corners[4] = {
        {low.x, low.y, low.z}, {high.x, low.y, low.z}, {high.x, high.y, low.z}, {low.x, high.y, low.z}};
    const int first = crt::rand() % 4;
    for (int key = 0; key < 2; ++key) {
        // The two points are neighbouring corners, so the detour runs along one side of the box; a
        // start at 3 wraps to corner 0.
        const vec3d& c = corners[(first + key) % 4];
        add_avoid_point(mover, vec3d_add(obstacle.position, obj_transform_rotate(vec3d_scale(c, float(k)), obstacle.transform)),
                        key);
    }
}

void check_path_obstacles(dynamic& object, int32_t dt) {
    if (object.avoid_countdown_ms == 0) {
        if (!object.is_person()) object.maneuver = 2;  // FOLLOW
        return;
    }
    object.avoid_countdown_ms -= dt;
    if (object.avoid_countdown_ms > 0) return;
    // Clamped because the test at the top looks for exactly 0: 30 ms left less a 50 ms tick would
    // leave -20.
    object.avoid_countdown_ms = 0;
    if (avoid_side_blocked(object, 1) || avoid_side_blocked(object, -1)) {
        // Still blocked: the avoidance goes on for another 1000 to 1499 ms before the next probe.
        object.avoid_countdown_ms = 1000 + crt::rand() % 500;
        return;
    }
    if (!object.is_person()) object.maneuver = 2;
}

void fp_bumped(dynamic& person, bool always) {
    if (&person == dynamics_player_craft()) return;
    // Runs on each bump of a person other than the player's, even while the countdown is still
    // going.
    fp_self_care_check(person);
    if (!always && person.foot_countdown_1624 > 0) return;
    person.foot_countdown_1624 = 3000;
}
