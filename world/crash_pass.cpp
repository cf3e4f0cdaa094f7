// The region collision pass: candidates, the pair loop with its skip rules,
// and the shot scan. The geometric tests are in dynamics/crash_tests.cpp,
// what a hit does in dynamics/crash_response.cpp.
#include "world/crash_pass.h"

#include <cmath>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/craft_actions.h"
#include "world/region.h"

namespace {

constexpr uint8_t crash_candidate_bit = 0x01;
constexpr uint8_t crash_repositioned_bit = 0x02;

uint32_t crash_def_flags(const object_core& o) {
    const objdef* def = o.as_dynamic() ? o.as_dynamic()->definition() : o.core_definition();
    return def ? def->class_flags : 0;
}

bool crash_is_candidate(const dynamic& d) {
    if (int8_t(d.life) >= 1) return false;
    if (d.state == 12 || d.state == 13) return false;  // beaming up or down
    if (d.transit && !d.towed_by) return false;
    if (crash_def_flags(d) & 0x800) return false;
    if (d.order == 17) return false;  // target lock
    return d.life == life_active || !crash_is_weapon(d);
}

// Rules 1 and 2: a weapon never meets its launcher, a craft ramming its
// target on purpose never gets the body response from it.
bool crash_own_pair(const dynamic& a, platform::handle32 b_handle) {
    if (crash_is_weapon(a)) return a.home == b_handle;
    return a.target == b_handle && a.state == 2;
}

bool crash_weapon_kind(const dynamic& d) { return crash_is_weapon(d) && !is_grenade_type(crash_class_type(d)); }

// The mode for a weapon pair by the size of the body and the homing of the
// weapons: a small target is met early, a large one only at its model.
int crash_weapon_mode(const dynamic& a, const dynamic& b, int kind) {
    int mode = 1;
    const float size = kind == 1 ? b.radius : kind == 2 ? a.radius : 0;
    if (kind != 3) {
        if (size > 250) mode = 2;
        else if (size < 50) mode = 0;
    }
    const auto homing = [&mode](const dynamic& weapon, const dynamic& other) {
        if (!crash_is_weapon(weapon)) return;
        if (weapon.target == head_handle(&other)) {
            if (weapon.velocity.shorter_than(50)) mode = 2;
        } else {
            mode = 2;
        }
    };
    homing(a, b);
    homing(b, a);
    return mode;
}

void crash_pair(dynamic& a, dynamic& b) {
    // A weapon that already went off in this pass (the other order of its
    // pair, or another body) meets nothing more.
    if (!crash_is_candidate(a) || !crash_is_candidate(b)) return;
    const platform::handle32 ha = head_handle(&a), hb = head_handle(&b);
    if (crash_own_pair(a, hb) || crash_own_pair(b, ha)) return;
    if ((a.tow_target == hb && b.towed_by == ha) || (b.tow_target == ha && a.towed_by == hb)) return;
    const int kind = (crash_weapon_kind(a) ? 1 : 0) | (crash_weapon_kind(b) ? 2 : 0);
    if (kind == 3 && crash_class_type(a) != 10 && crash_class_type(b) != 10) return;
    if (crash_is_fixed(a) && crash_is_fixed(b)) return;

    if (kind == 0) {
        const bool thin = !a.is_standing_structure() && !b.is_standing_structure();
        bool hit;
        if (a.target && a.target == b.target) {
            hit = crash_pair_test(a, b, 2, true, thin);
            if (crash_contact.hit) {
                // Spacing moves objects; the body response reads the contact
                // of the test, kept across it.
                const crash_contact_record found = crash_contact;
                crash_formation_spacing(a, b);
                crash_contact = found;
            }
        } else {
            hit = crash_pair_test(a, b, 2, false, thin);
        }
        if (hit) crash_body_body(a, b);
        return;
    }
    if (!crash_pair_test(a, b, crash_weapon_mode(a, b, kind), false, false)) return;
    if (kind == 1) {
        crash_impact(b, a);
        crash_weapon_detonate(a, &b);
    } else if (kind == 2) {
        crash_impact(a, b);
        crash_weapon_detonate(b, &a);
    } else if (a.home != b.home || crash_class_type(a) != crash_class_type(b)) {
        crash_weapon_detonate(a, nullptr);
        crash_weapon_detonate(b, nullptr);
    }
}

struct crash_box {
    vec3d low, high;
};

// The axis-aligned box of a tick segment, grown by `by`.
crash_box crash_tick_box(const vec3d& from, const vec3d& to, double by) {
    return {{std::fmin(from.x, to.x) - by, std::fmin(from.y, to.y) - by, std::fmin(from.z, to.z) - by},
            {std::fmax(from.x, to.x) + by, std::fmax(from.y, to.y) + by, std::fmax(from.z, to.z) + by}};
}

bool crash_boxes_overlap(const crash_box& a, const crash_box& b) {
    return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y &&
           a.low.z <= b.high.z && b.low.z <= a.high.z;
}

double crash_distance_sq(const vec3d& a, const vec3d& b) {
    const vec3d d = vec3d_sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The nearest object on the shot's path this tick receives its hit.
void crash_shot_scan(object_core& shot, const std::vector<dynamic*>& objects) {
    if (shot.damage == 0 || (crash_def_flags(shot) & 0x800)) return;
    const crash_box path = crash_tick_box(shot.collision_start, shot.tick_start, 1.1 * shot.radius);
    double best_distance = double(int64_t(1) << 60);
    dynamic* best = nullptr;
    crash_contact_record found;
    for (dynamic* x : objects) {
        ++crash_contact.pair_tests;
        if (head_handle(x) == shot.home || x->life != life_active) continue;
        const int type = crash_class_type(*x);
        if (type == 4 && (shot.flags & 0x200000)) continue;  // this shot passes through cargo
        if (crash_is_weapon(*x) && type != 10) continue;
        if (!crash_boxes_overlap(path, crash_tick_box(x->collision_start, x->tick_start, 1.1 * x->radius))) continue;
        const double distance = crash_distance_sq(x->position, shot.collision_start);
        if (distance > best_distance) continue;
        ++crash_contact.detailed_tests;
        if (!crash_segment_test(*x, shot, x->collision_start, true, false, 0)) continue;
        best = x;
        best_distance = distance;
        found = crash_contact;
    }
    if (!best) return;
    crash_contact = found;
    crash_shot_response(*best, shot, world_tick_ms);
}

}  // namespace

void crash_region_pass(region& r) {
    if (disable_collision_detect) return;
    std::vector<dynamic*> objects;
    std::vector<dynamic*> candidates;
    for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
        objects.push_back(d);
        d->event_bits = uint8_t(d->event_bits & ~(crash_candidate_bit | crash_repositioned_bit));
        d->motion_dir = d->velocity.x == 0 && d->velocity.y == 0 && d->velocity.z == 0
                            ? vec3d(0, 0, 0)
                            : vec3d_normalize(d->velocity);
        if (!crash_is_candidate(*d)) continue;
        d->event_bits |= crash_candidate_bit;
        candidates.push_back(d);
    }
    for (dynamic* a : candidates) {
        if (a->state == 19 || a->state == 20 || a->state == 21) continue;  // walk pause and turns
        for (dynamic* b : candidates)
            if (b != a) crash_pair(*a, *b);
    }
    std::vector<object_core*> shots;
    for (object_head* s = head_resolve(r.shots); s; s = head_resolve(s->next))
        if (!(s->flags & object_is_dynamic)) shots.push_back(static_cast<object_core*>(s));
    for (object_core* s : shots) crash_shot_scan(*s, objects);
}
