// The region collision pass: candidates, the pair loop with its skip rules,
// and the shot scan. The geometric tests are in dynamics/crash_tests.cpp,
// what a hit does in dynamics/crash_response.cpp.
#include "world/crash_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/craft_actions.h"
#include "world/region.h"
#include "world/walk_ahead.h"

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
int crash_weapon_mode(const dynamic& a, const dynamic& b, int kind, platform::handle32 ha, platform::handle32 hb) {
    int mode = 1;
    const float size = kind == 1 ? b.radius : kind == 2 ? a.radius : 0;
    if (kind != 3) {
        if (size > 250) mode = 2;
        else if (size < 50) mode = 0;
    }
    const auto homing = [&mode](const dynamic& weapon, platform::handle32 other) {
        if (!crash_is_weapon(weapon)) return;
        if (weapon.target == other) {
            if (weapon.velocity.shorter_than(50)) mode = 2;
        } else {
            mode = 2;
        }
    };
    homing(a, hb);
    homing(b, ha);
    return mode;
}

// `ha` and `hb` are the two objects' handles, null to look them up here.
void crash_pair(dynamic& a, dynamic& b, platform::handle32 ha = {}, platform::handle32 hb = {}) {
    ++crash_counters.pairs;
    // A weapon that already went off in this pass (the other order of its
    // pair, or another body) meets nothing more.
    if (!crash_is_candidate(a) || !crash_is_candidate(b)) return;
    if (!ha) ha = head_handle(&a);
    if (!hb) hb = head_handle(&b);
    if (crash_own_pair(a, hb) || crash_own_pair(b, ha)) return;
    if ((a.tow_target == hb && b.towed_by == ha) || (b.tow_target == ha && a.towed_by == hb)) return;
    const int kind = (crash_weapon_kind(a) ? 1 : 0) | (crash_weapon_kind(b) ? 2 : 0);
    if (kind == 3 && crash_class_type(a) != 10 && crash_class_type(b) != 10) return;
    if (crash_is_fixed(a) && crash_is_fixed(b)) return;
    ++crash_counters.tests;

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
    if (!crash_pair_test(a, b, crash_weapon_mode(a, b, kind, ha, hb), false, false)) return;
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

// The objects' tick boxes as the shot scan starts, sorted along x, so that
// each shot looks only at the objects whose box can meet its path, in list
// order as the plain scan would. A hit's response may move objects (a
// placement, a put-back): after each, the objects whose tick segment or
// radius changed are looked at by every later shot.
struct crash_shot_boxes {
    const std::vector<dynamic*>& objects;
    std::vector<crash_box> boxes;
    std::vector<vec3d> starts, ends;  // what the boxes were made from
    std::vector<float> radii;
    std::vector<double> lows;         // the boxes' low x, ascending
    std::vector<uint32_t> by_low;     // list indices in that order
    double widest = 0;                // the widest box along x among them
    std::vector<uint8_t> always_flag;
    std::vector<uint32_t> always;     // list indices every shot visits, ascending

    explicit crash_shot_boxes(const std::vector<dynamic*>& list) : objects(list) {
        const size_t n = objects.size();
        boxes.resize(n);
        starts.resize(n);
        ends.resize(n);
        radii.resize(n);
        always_flag.assign(n, 0);
        std::vector<double> widths;
        for (size_t i = 0; i < n; ++i) {
            prefetch_ahead_in(objects, i, pass_reads::place);
            const dynamic& x = *objects[i];
            starts[i] = x.collision_start;
            ends[i] = x.tick_start;
            radii[i] = x.radius;
            boxes[i] = crash_tick_box(starts[i], ends[i], 1.1 * x.radius);
            const double w = boxes[i].high.x - boxes[i].low.x;
            if (std::isfinite(w) && std::isfinite(boxes[i].low.x)) widths.push_back(w);
        }
        // A few very wide boxes (large hulls, fast movers) would widen every
        // search: every shot visits them instead.
        double wide = HUGE_VAL;
        if (!widths.empty()) {
            auto ninth = widths.begin() + std::ptrdiff_t(widths.size() * 9 / 10);
            std::nth_element(widths.begin(), ninth, widths.end());
            wide = std::max(4.0 * *ninth, 1.0);
        }
        for (uint32_t i = 0; i < n; ++i) {
            const double w = boxes[i].high.x - boxes[i].low.x;
            if (!(std::isfinite(w) && std::isfinite(boxes[i].low.x)) || w > wide) {
                always_flag[i] = 1;
                always.push_back(i);
                continue;
            }
            widest = std::max(widest, w);
            by_low.push_back(i);
        }
        std::sort(by_low.begin(), by_low.end(), [this](uint32_t a, uint32_t b) {
            return boxes[a].low.x < boxes[b].low.x || (boxes[a].low.x == boxes[b].low.x && a < b);
        });
        lows.reserve(by_low.size());
        for (uint32_t i : by_low) lows.push_back(boxes[i].low.x);
    }

    // The list indices of the objects whose box may meet `path`, ascending.
    void near(const crash_box& path, std::vector<uint32_t>& out) const {
        out.clear();
        if (!std::isfinite(path.low.x) || !std::isfinite(path.high.x)) {
            for (uint32_t i = 0; i < objects.size(); ++i) out.push_back(i);
            return;
        }
        // A box reaches past its low x by at most the widest; the margin
        // covers the rounding of the widths and of this difference.
        const double from = path.low.x - widest - (std::abs(path.low.x) + widest) * 1e-12 - 1e-9;
        const auto first = std::lower_bound(lows.begin(), lows.end(), from);
        const auto last = std::upper_bound(first, lows.end(), path.high.x);
        for (auto it = first; it != last; ++it) {
            const uint32_t i = by_low[size_t(it - lows.begin())];
            if (!always_flag[i] && crash_boxes_overlap(path, boxes[i])) out.push_back(i);
        }
        const size_t found = out.size();
        out.insert(out.end(), always.begin(), always.end());
        std::sort(out.begin(), out.begin() + std::ptrdiff_t(found));
        std::inplace_merge(out.begin(), out.begin() + std::ptrdiff_t(found), out.end());
    }

    // After a response: objects whose box is no longer the one made are
    // visited by every shot from now on.
    void recheck() {
        const auto same = [](const vec3d& a, const vec3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        bool added = false;
        for (uint32_t i = 0; i < objects.size(); ++i) {
            prefetch_ahead_in(objects, i, pass_reads::place);
            if (always_flag[i]) continue;
            const dynamic& x = *objects[i];
            if (same(x.collision_start, starts[i]) && same(x.tick_start, ends[i]) && x.radius == radii[i]) continue;
            always_flag[i] = 1;
            always.push_back(i);
            added = true;
        }
        if (added) std::sort(always.begin(), always.end());
    }
};

// The nearest object on the shot's path this tick receives its hit. With
// `boxes` only the objects whose box can meet the path are looked at (and
// counted as tests, as the pair loop's sweep counts only the pairs it
// tests).
void crash_shot_scan(object_core& shot, const std::vector<dynamic*>& objects, crash_shot_boxes* boxes,
                     std::vector<uint32_t>& visit) {
    if (shot.damage == 0 || (crash_def_flags(shot) & 0x800)) return;
    const crash_box path = crash_tick_box(shot.collision_start, shot.tick_start, 1.1 * shot.radius);
    double best_distance = double(int64_t(1) << 60);
    dynamic* best = nullptr;
    crash_contact_record found;
    // The launcher found once by its handle: asking each object for its own
    // handle is a table lookup per object, and every shot scans them all.
    const object_head* home = head_resolve(shot.home);
    if (boxes) {
        boxes->near(path, visit);
    } else {
        visit.resize(objects.size());
        for (uint32_t i = 0; i < objects.size(); ++i) visit[i] = i;
    }
    for (uint32_t i : visit) {
        dynamic* x = objects[i];
        ++crash_contact.pair_tests;
        if (static_cast<const object_head*>(x) == home || x->life != life_active) continue;
        // The boxes first: most objects are far from the shot's path, and
        // the class tests below look the definition up.
        if (!crash_boxes_overlap(path, crash_tick_box(x->collision_start, x->tick_start, 1.1 * x->radius))) continue;
        const int type = crash_class_type(*x);
        if (type == 4 && (shot.flags & 0x200000)) continue;  // this shot passes through cargo
        if (crash_is_weapon(*x) && type != 10) continue;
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
    if (boxes) boxes->recheck();
}

// The nearest object a beam from `muzzle` to `aim` meets this tick; with
// `include_self` the beam's own ship counts too (a turret can hit it).
dynamic* crash_beam_target(dynamic& a, const std::vector<dynamic*>& objects, const vec3d& muzzle, const vec3d& aim,
                           bool include_self, crash_contact_record& found) {
    object_core probe;
    probe.radius = 10;
    probe.collision_start = muzzle;
    probe.tick_start = aim;
    const crash_box beam = crash_tick_box(muzzle, aim, 1.1 * probe.radius);
    double best_distance = double(int64_t(1) << 60);
    dynamic* best = nullptr;
    for (dynamic* x : objects) {
        if ((x == &a && !include_self) || x->life != life_active) continue;
        ++crash_contact.pair_tests;
        if (!crash_boxes_overlap(beam, crash_tick_box(x->collision_start, x->tick_start, 1.1 * x->radius))) continue;
        const double distance = crash_distance_sq(x->position, muzzle);
        if (distance > best_distance) continue;
        ++crash_contact.detailed_tests;
        if (!crash_segment_test(*x, probe, x->collision_start, true, false, 0)) continue;
        best = x;
        best_distance = distance;
        found = crash_contact;
    }
    return best;
}

// The beam's hit: it ends at the contact, deals its per-tick share and, at
// most every 50 ms, shows the hit effect.
// (The mount and turret records are packed: the effect countdown comes by
// value and goes back as the result.)
int32_t crash_beam_hit(dynamic& a, dynamic& x, int weapon_class, int32_t effect_ms, const char* cause) {
    if (!(x.class_flags() & 0x3000000)) {
        const objdef* weapon = objdef_from_handle(objdef_handle(weapon_class));
        const int32_t d = weapon ? weapon->blast_strength : 0;
        x.damage(muldiv_sat(world_tick_ms, d, 1000) + 1, &a, cause, false, false);
    }
    if (effect_ms != 0) return effect_ms;
    if (!a.is_person()) {
        const zrVector& n = crash_contact.normal;
        shockwave(x, crash_contact.point, vec3d_normalize(crash_to_world({n.x, n.y, n.z})), false);
    }
    return 50;
}

// A beam timer read in place from a packed table.
int32_t aiming_at(std::span<const uint8_t> bytes, size_t at) {
    int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Step 7: the beams of A's weapon mounts and turrets that are firing.
void crash_beam_scans(dynamic& a, const std::vector<dynamic*>& objects) {
    const objdef* def = a.definition();
    if (!def) return;
    crash_contact_record found;
    if (def->mount_count > 0) {
        std::span<uint8_t> bytes = block_bytes(a.mounts);
        const size_t count = std::min(size_t(def->mount_count), bytes.size() / sizeof(mount_entry));
        for (size_t i = 0; i < count; ++i) {
            // Most mounts are idle: their timer alone is read first, one
            // cache line of the entry rather than all of it.
            if (crash_pass_lean && aiming_at(bytes, i * sizeof(mount_entry) + offsetof(mount_entry, aiming_ms)) == 0)
                continue;
            mount_entry m;
            std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
            if (m.aiming_ms == 0) continue;
            dynamic* x = crash_beam_target(a, objects, m.muzzle, m.aim_point, false, found);
            if (!x) continue;
            crash_contact = found;
            m.aim_point = crash_contact.point;
            m.countdown = crash_beam_hit(a, *x, m.weapon_class, m.countdown, "beam");
            std::memcpy(bytes.data() + i * sizeof m, &m, sizeof m);
        }
    }
    if (def->turret_count > 0) {
        std::span<uint8_t> bytes = block_bytes(a.turrets);
        const size_t count = std::min(size_t(def->turret_count), bytes.size() / sizeof(turret_entry));
        for (size_t i = 0; i < count; ++i) {
            if (crash_pass_lean && aiming_at(bytes, i * sizeof(turret_entry) + offsetof(turret_entry, aiming_ms)) == 0)
                continue;
            turret_entry t;
            std::memcpy(&t, bytes.data() + i * sizeof t, sizeof t);
            if (t.aiming_ms == 0) continue;
            dynamic* x = crash_beam_target(a, objects, t.muzzle, t.aim_point, true, found);
            if (!x) continue;
            crash_contact = found;
            if (x == &a) {
                // The turret's beam met its own ship: it holds its fire.
                const objdef* weapon = objdef_from_handle(objdef_handle(t.weapon_class));
                t.byte_156 = 0;
                t.aiming_ms = 0;
                if (multiplayer_program) t.target = {};
                t.countdown_61 = (weapon ? weapon->reload_ms : 0) + 1000;
            } else {
                t.aim_point = crash_contact.point;
                t.countdown_79 = crash_beam_hit(a, *x, t.weapon_class, t.countdown_79, "turret beam");
            }
            std::memcpy(bytes.data() + i * sizeof t, &t, sizeof t);
        }
    }
}

// The broad phase. Every pair whose response can do anything has tick
// boxes within the pair's reach of each other (the swept-box rejection), or
// on a planet surface within four reaches (the ground look-ahead). The reach
// is at most 8 x (the two radii + 500): twice the sum with the mines' 250
// each, four times for a shared target (three in mode 0). So each tick box
// widened by 8 x (radius + 250; the 250 only while an armed mine is in the
// pass), or four times that on a surface, overlaps
// the other's in every pair that matters. A sweep along x over the widened
// boxes gives each candidate its neighbours, tested in list order as the
// plain loop would; an object that a response moved (its tick segment no
// longer the one the boxes were made from) is tested against everything
// from then on, so the pairs and their order stay those of the loop.
struct crash_sweep {
    std::vector<crash_box> boxes;             // widened, at the start of the pass
    std::vector<vec3d> starts, ends, places;  // the tick segments they were made from, the positions
    std::vector<std::vector<uint32_t>> near;  // neighbours by list index, ascending
    std::vector<uint8_t> moved;
    std::vector<uint32_t> moved_list;         // ascending

    void build(const std::vector<dynamic*>& c, bool surface) {
        const size_t n = c.size();
        const double factor = surface ? 32.0 : 8.0;
        // The mines' 250 widens every box only while an armed mine is about.
        double mine_pad = 0;
        for (size_t i = 0; i < n; ++i) {
            prefetch_ahead_in(c, i, pass_reads::definition);
            if (c[i]->is_armed_mine()) mine_pad = 250;
        }
        boxes.resize(n);
        starts.resize(n);
        ends.resize(n);
        places.resize(n);
        near.assign(n, {});
        moved.assign(n, 0);
        moved_list.clear();
        std::vector<uint32_t> order(n);
        for (uint32_t i = 0; i < n; ++i) {
            prefetch_ahead_in(c, i, pass_reads::place);
            starts[i] = c[i]->collision_start;
            ends[i] = c[i]->tick_start;
            places[i] = c[i]->position;
            boxes[i] = crash_tick_box(starts[i], ends[i], factor * (double(c[i]->radius) + mine_pad));
            order[i] = i;
        }
        std::sort(order.begin(), order.end(),
                  [this](uint32_t a, uint32_t b) { return boxes[a].low.x < boxes[b].low.x || (boxes[a].low.x == boxes[b].low.x && a < b); });
        std::vector<uint32_t> active;
        for (uint32_t i : order) {
            const crash_box& box = boxes[i];
            size_t keep = 0;
            for (uint32_t j : active) {
                if (boxes[j].high.x < box.low.x) continue;  // ended before this one starts
                active[keep++] = j;
                if (crash_boxes_overlap(box, boxes[j])) {
                    near[i].push_back(j);
                    near[j].push_back(i);
                }
            }
            active.resize(keep);
            active.push_back(i);
        }
        for (std::vector<uint32_t>& list : near) std::sort(list.begin(), list.end());
    }

    // Marks the object moved when a response changed its tick segment or
    // its position.
    void check(uint32_t i, const dynamic& d) {
        if (moved[i]) return;
        const auto same = [](const vec3d& a, const vec3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        if (same(d.collision_start, starts[i]) && same(d.tick_start, ends[i]) && same(d.position, places[i])) return;
        moved[i] = 1;
        moved_list.insert(std::upper_bound(moved_list.begin(), moved_list.end(), i), i);
    }
};

}  // namespace

bool crash_broad_phase = true;
bool crash_shot_broad_phase = true;
bool crash_pass_lean = true;
crash_tick_counters crash_counters;

void crash_region_pass(region& r) {
    if (disable_collision_detect) return;
    std::vector<dynamic*> objects;
    std::vector<dynamic*> candidates;
    // Each candidate's handle, the one the list reached it by: the pair
    // tests compare handles, and looking a record's handle up is a hash
    // probe into a table as large as the world.
    std::vector<platform::handle32> handles;
    walk_ahead ahead(r.objects);
    for (platform::handle32 h = r.objects; h; ahead.step()) {
        dynamic* d = dynamic_resolve(h);
        if (!d) break;
        const platform::handle32 here = h;
        h = d->next;
        objects.push_back(d);
        d->event_bits = uint8_t(d->event_bits & ~(crash_candidate_bit | crash_repositioned_bit));
        d->motion_dir = d->velocity.x == 0 && d->velocity.y == 0 && d->velocity.z == 0
                            ? vec3d(0, 0, 0)
                            : vec3d_normalize(d->velocity);
        if (!crash_is_candidate(*d)) continue;
        d->event_bits |= crash_candidate_bit;
        candidates.push_back(d);
        handles.push_back(crash_pass_lean ? here : platform::handle32{});
    }
    const auto walking_still = [](const dynamic& d) { return d.state == 19 || d.state == 20 || d.state == 21; };
    if (!crash_broad_phase) {
        for (dynamic* a : candidates) {
            if (walking_still(*a)) continue;  // walk pause and turns
            for (dynamic* b : candidates)
                if (b != a) crash_pair(*a, *b);
            crash_beam_scans(*a, objects);
        }
    } else {
        crash_sweep sweep;
        sweep.build(candidates, r.surface_kind != 0);
        const uint32_t n = uint32_t(candidates.size());
        std::vector<uint32_t> merged;
        for (uint32_t ia = 0; ia < n; ++ia) {
            prefetch_ahead_in(candidates, ia, pass_reads::walk, 2);
            // The next one's beam tables: its record's fields came with the walk's.
            if (region_update_ahead && ia + 1 < n) prefetch_owned_blocks(*candidates[ia + 1], true);
            dynamic* a = candidates[ia];
            if (walking_still(*a)) continue;
            // The neighbours and every moved object, in list order.
            merged.clear();
            std::set_union(sweep.near[ia].begin(), sweep.near[ia].end(), sweep.moved_list.begin(),
                           sweep.moved_list.end(), std::back_inserter(merged));
            uint32_t done = 0;  // list indices below this were visited
            for (uint32_t ib : merged) {
                if (sweep.moved[ia]) break;
                if (ib == ia) continue;
                crash_pair(*a, *candidates[ib], handles[ia], handles[ib]);
                done = ib + 1;
                sweep.check(ia, *a);
                sweep.check(ib, *candidates[ib]);
            }
            // Once A itself moved, the rest of the list is visited in full.
            if (sweep.moved[ia]) {
                for (uint32_t ib = done; ib < n; ++ib) {
                    if (ib == ia) continue;
                    crash_pair(*a, *candidates[ib], handles[ia], handles[ib]);
                    sweep.check(ib, *candidates[ib]);
                }
            }
            crash_beam_scans(*a, objects);
        }
    }
    std::vector<object_core*> shots;
    for (object_head* s = head_resolve(r.shots); s; s = head_resolve(s->next))
        if (!(s->flags & object_is_dynamic)) shots.push_back(static_cast<object_core*>(s));
    if (shots.empty()) return;
    std::vector<uint32_t> visit;
    // The plain scan looks at every object for every shot.
    std::unique_ptr<crash_shot_boxes> boxes;
    if (crash_broad_phase && crash_shot_broad_phase) boxes = std::make_unique<crash_shot_boxes>(objects);
    for (object_core* s : shots) crash_shot_scan(*s, objects, boxes.get(), visit);
}
