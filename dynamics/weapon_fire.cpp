// Fire control of guns, turrets and missile tubes, the missile decision, and
// the lines of fire and target filters they rest on (see weapons.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/cloak.h"
#include "dynamics/crash.h"
#include "dynamics/factory.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/launch_services.h"
#include "dynamics/weapons.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "world/world.h"

// Decides when an object's guns, turrets and missile tubes fire and at what, and passes the shots
// to launch_object. gun_fire_control works on the object's single target and tries launch_missiles
// before the guns. turret_fire_control and tube_fire_control instead give each turret or tube its
// own target from the tracked list and act on it in a later call. The line-of-fire functions tell
// which object a ray meets first. What lasts between calls sits in the object and its tables:
// refire, reload and aiming times, lock counters and targets.
weapon_fire_settings weapon_fire;

// Case is ignored, and null or unknown text falls back to all sounds.
weapon_fire_settings::gun_sounds weapon_gun_sounds_from_text(const char* text) {
    if (text && platform::equal_nocase(text, "AT MY CRAFT")) return weapon_fire_settings::sounds_at_my_craft;
    if (text && platform::equal_nocase(text, "OFF")) return weapon_fire_settings::sounds_off;
    return weapon_fire_settings::sounds_all;
}

namespace {

constexpr int wf_half_turn = 2048;
constexpr uint8_t wf_attacks_player = 0x08;  // state bit 3
constexpr uint8_t wf_not_targeted = 0x20;    // state bit 5

const region* wf_region(const object_core& o) { return region_from_handle(o.region); }
bool wf_on_surface(const object_core& o) {
    const region* r = wf_region(o);
    return r && r->surface_kind != 0;
}

// Tables of the object's own records (tubes, turrets, missile stock),
// clipped to what the block holds.
template <typename T>
std::span<T> wf_table(platform::handle32 h, int count) {
    std::span<uint8_t> bytes = block_bytes(h);
    // The smaller of the two sizes wins: a count of 6 over a block with room for 4 entries gives
    // 4, and a count of zero or less gives an empty span. The span points into the block itself,
    // so writes through it change the object.
    const size_t n = count > 0 ? std::min(size_t(count), bytes.size() / sizeof(T)) : 0;
    return {reinterpret_cast<T*>(bytes.data()), n};
}
std::span<tube_entry> wf_tubes(dynamic& d) {
    const objdef* def = d.definition();
    return wf_table<tube_entry>(d.tubes, def ? def->tube_count : 0);
}
std::span<turret_entry> wf_turrets(dynamic& d) {
    const objdef* def = d.definition();
    return wf_table<turret_entry>(d.turrets, def ? def->turret_count : 0);
}
std::span<missile_stock_entry> wf_stock(dynamic& d) {
    return wf_table<missile_stock_entry>(d.missile_stock, d.missile_kinds);
}
std::span<platform::handle32> wf_tracked(dynamic& d) {
    return wf_table<platform::handle32>(d.tracked, d.tracked_count);
}

// A cloak setting of 0, or one with bit 2 (the craft drops its cloak to
// fire), lets it fire.
bool wf_cloak_holds_fire(const dynamic& d) { return d.cloak_tactics != 0 && !(d.cloak_tactics & 4); }
bool wf_hold_fire_ordered(const dynamic& d) { return (d.weapons_switch & 1) != 0; }

// Hostility as the fire controls see it: a STRIKE order on this very target
// forces it.
bool wf_hostile(const dynamic& d, const dynamic& target) {
    const bool strike = d.order == 1 && d.goal == head_handle(&target);
    return d.is_enemy(&target, strike);
}

// An object that attacks the player's craft says so (state bit 3, the
// warning counter).
void wf_note_attack_on_player(dynamic& d, const dynamic& target) {
    dynamic* player = dynamics_player_craft();
    if (!player || &target != player) return;
    d.state_bits = uint8_t(d.state_bits | wf_attacks_player);
    // The counter grows by one per call, not per attacker: three turrets of one craft holding the
    // player as target add three in a single pass.
    if (craft_record* record = craft_record_of(player)) ++record->incoming_warnings[0];
}

vec3d wf_to_world(const dynamic& d, const vec3d& local) {
    return vec3d_add(obj_transform_rotate(local, d.transform), d.transform.origin);
}

// The first object of the object's region (not the object, not
// deactivated) that a zero-radius probe from `from` towards `to` meets,
// nearest to `from` by its centre; null when none is met.
dynamic* wf_first_on_line(dynamic& self, const vec3d& from, const vec3d& to) {
    const region* r = wf_region(self);
    if (!r) return nullptr;
    object_core probe;
    probe.radius = 0;
    probe.collision_start = from;
    probe.tick_start = to;
    dynamic* best = nullptr;
    double best_distance = 0;
    for (dynamic* x = dynamic_resolve(r->objects); x; x = dynamic_resolve(x->next)) {
        // The line may begin at the object's own muzzle or hull, so the object itself must not
        // count as something in the way.
        if (x == &self || x->life == life_deactivated) continue;
        if (!crash_segment_test(*x, probe, x->position, true, false, 0)) continue;
        const vec3d v = vec3d_sub(x->position, from);
        // Squares are enough for ranking, so no root is taken; they are formed in double because a
        // separation of 1000000 squares to 1e12, more than a float holds exactly.
        const double distance = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
        if (!best || distance < best_distance) {
            best = x;
            best_distance = distance;
        }
    }
    return best;
}

// The line from a tag pair of the object (local start and direction point),
// as long as a gun reaches here.
dynamic* wf_line_from_pair(dynamic& d, const vec3d& p_local, const vec3d& q_local) {
    const vec3d p = wf_to_world(d, p_local);
    const vec3d q = wf_to_world(d, q_local);
    const vec3d dir = vec3d_sub(q, p);
    // Two equal points give no direction to normalize; the null returned then reads like a line
    // that meets nothing.
    if (dir.x == 0 && dir.y == 0 && dir.z == 0) return nullptr;
    const float length = wf_on_surface(d) ? 10000.0f : 1000000.0f;
    return wf_first_on_line(d, p, vec3d_add(p, vec3d_scale(vec3d_normalize(dir), length)));
}

bool wf_player_fire_allowed(const dynamic& d) {
    // Owner slots 0 to 66 need a craft record with its weapons engaged, and a slot in that range
    // without a record may not fire. Objects with an owner outside the range are not held back.
    if (d.owner_slot < 0 || d.owner_slot > 66) return true;
    const craft_record* record = craft_record_of(&d);
    return record && record->weapons_engaged;
}

// The AI's firing sound by the option: every shot, or those at the craft
// the player controls.
bool wf_sound_wanted(const dynamic& target) {
    switch (weapon_fire.npc_gun_sounds) {
    case weapon_fire_settings::sounds_all: return true;
    case weapon_fire_settings::sounds_at_my_craft: return &target == dynamics_player_craft();
    case weapon_fire_settings::sounds_off: return false;
    }
    return false;
}

// Every gun mount fires; true when a shot left.
bool wf_fire_guns(dynamic& d, dynamic& target) {
    const objdef* def = d.definition();
    region* r = region_from_handle(d.region);
    if (!def || !r) return false;
    bool fired = false;
    // Every mount is tried even after another was refused; one success is enough for the true
    // result and for the single sound.
    for (int m = 0; m < def->mount_count; ++m)
        if (launch_object(r, launch_gunfire, m, &target, &d, 0, nullptr, 1.0f, -1)) fired = true;
    // The player's own guns sound through the factory's launch.
    if (fired && &d != dynamics_player_craft() && wf_sound_wanted(target)) sound_gun(&d);
    return fired;
}

// A launch from a tube and what follows it: the refire wait, the tube's
// reload, one missile fewer, the player's racks refilled. The counters move
// even when the factory refuses the launch.
void wf_launch_from_tube(dynamic& d, dynamic& target, int tube, missile_stock_entry& entry) {
    region* r = region_from_handle(d.region);
    const objdef* def = d.definition();
    if (r) launch_object(r, launch_missile, tube, &target, &d, entry.missile_class, nullptr, 1.0f, -1);
    // This wait belongs to the whole object, so it also silences the guns, which gun_fire_control
    // fires only at refire_ms zero. The tubes wait on their own reload_ms.
    d.refire_ms = 3000;
    std::span<tube_entry> tubes = wf_tubes(d);
    if (size_t(tube) < tubes.size()) tubes[size_t(tube)].reload_ms = def ? def->tube_reload_ms : 0;
    // Nothing here guards against going below zero: callers must pass an entry whose count is
    // above zero, as launch_missiles and tube_lock_step do.
    --entry.count;
    if (d.is_player_craft()) d.sync_store_list();
}

// Whether an object of the region already flies from this launcher at this
// target.
bool wf_missile_in_flight(const dynamic& launcher, const dynamic& target) {
    region* r = region_from_handle(launcher.region);
    if (!r) return false;
    const platform::handle32 self = head_handle(&launcher);
    const platform::handle32 aimed = head_handle(&target);
    // In a tick the region's index lists the objects by their target: the
    // few aimed at this one, not the whole region.
    if (const region_index* index = aimed ? region_index_of(*r) : nullptr) {
        bool found = false;
        index->visit_targeting(aimed, [&](const dynamic& x, uint32_t) {
            // Launcher and target must both match, so another craft's missile at the same target
            // does not count, nor does this launcher's missile at a different one.
            if (x.home == self && x.target == aimed) found = true;
        });
        return found;
    }
    for (dynamic* x = dynamic_resolve(r->objects); x; x = dynamic_resolve(x->next))
        if (x->home == self && x->target == aimed) return true;
    return false;
}

// The turret's direction in world axes: its mount's first axis, which
// object set-up pointed along the turret's tag.
bool wf_turret_direction(const dynamic& d, int turret, vec3d& out) {
    const objdef* def = d.definition();
    if (!def || turret < 0 || turret >= def->turret_count) return false;
    std::span<uint8_t> bytes = block_bytes(d.turrets);
    // The whole record must lie inside the block: turret 2 needs room for three entries.
    if (bytes.size() < size_t(turret + 1) * sizeof(turret_entry)) return false;
    turret_entry t;
    std::memcpy(&t, bytes.data() + size_t(turret) * sizeof t, sizeof t);
    vec3d local = t.mount.axis(0);
    // A mount never set up looks along the object's nose.
    if (local.x == 0 && local.y == 0 && local.z == 0) local = vec3d(1, 0, 0);
    out = vec3d_normalize(obj_transform_rotate(local, d.transform));
    return true;
}

// The turn between two directions of any length (2048 a half turn); none
// for a zero direction.
int wf_turn_angle(const vec3d& a, const vec3d& b) {
    // A zero angle means straight ahead to the callers, so a target at the object's own position
    // passes their angle tests.
    if ((a.x == 0 && a.y == 0 && a.z == 0) || (b.x == 0 && b.y == 0 && b.z == 0)) return 0;
    int sign = 0;
    // The side of the turn comes back in sign and is dropped. Callers look at the size only, where
    // 1024 is a right angle.
    return vec3d_turn_angle(sign, vec3d_normalize(a), vec3d_normalize(b), vec3d(0, 0, 1));
}

// Starts the aim of an aimed turret (class flag 0x20000).
void wf_start_turret_aim(dynamic& d, turret_entry& t, int index, const dynamic& target) {
    const objdef* def = d.definition();
    const objdef* turret_class = objdef_from_handle(objdef_handle(t.weapon_class));
    const vec3d* pairs = def ? objdef_tag_pairs(def->turret_mounts, def->turret_count) : nullptr;
    if (!def || !turret_class) return;
    // turret_fire_control passes over the turret until this time is back at zero, so one aim runs
    // to its end before the next begins.
    t.aiming_ms = turret_class->lifetime_ms;
    // Tag pairs lie flat in one array, start point first and direction point second, so turret 3
    // starts at element 6. A class without pairs aims from the object's centre.
    t.muzzle = pairs ? wf_to_world(d, pairs[2 * index]) : d.position;
    const vec3d to = vec3d_sub(target.position, t.muzzle);
    // The aim point lies at full weapon range on the line through the target, not at the target:
    // with a range of 8000 and a target 2000 away, it is 6000 beyond it.
    t.aim_point = vec3d_add(t.muzzle, vec3d_scale(vec3d_normalize(to), float(def->weapon_range)));
    t.byte_155 = 0;  // aiming
    t.byte_156 = 1;  // fresh
}

}  // namespace

int class_list_flags(int class_index) {
    // An index outside the list gives no flags, which missile_can_engage refuses for a missile
    // both on a surface and off it.
    if (class_index < 0 || size_t(class_index) >= object_class_list.size()) return 0;
    return object_class_list[size_t(class_index)].flags;
}

// On a surface, missile and target must share bit 0x400 or bit 0x800. Elsewhere, and with a null
// region, the target's flags play no part: the missile needs 0x1000 and must lack 0x400. A missile
// with 0x1400 can thus engage a 0x400 target on a surface but nothing off it.
bool missile_can_engage(const region* r, int missile_class, int target_flags) {
    const int missile = class_list_flags(missile_class);
    if (r && r->surface_kind != 0)
        return ((missile & 0x400) && (target_flags & 0x400)) || ((missile & 0x800) && (target_flags & 0x800));
    return !(missile & 0x400) && (missile & 0x1000);
}

int tube_missile_can_engage(const dynamic& launcher, int missile_class, const dynamic& target) {
    return missile_can_engage(wf_region(launcher), missile_class, class_list_flags(target.class_index)) ? 1 : 0;
}

// Sweeps the beam across the target while the aiming time runs out. The aim moves from target plus
// sweep to target minus sweep, and the end point lies at the given range from the start, however
// near the target is.
vec3d turret_beam_end(const vec3d& start, const vec3d& target, const vec3d& sweep, int32_t aiming_ms,
                      int32_t since_tick_ms, int32_t duration_ms, float range) {
    // With 750 ms of aiming, 250 ms since the tick and a duration of 1000 ms, 500 ms are left, so
    // x is 0 and the beam passes through the target itself. A full 1000 ms left gives x = 1, none
    // left gives -1. The clamp at zero stops the sweep at its far end, and a duration of zero or
    // less divides by 1.
    const int64_t left = std::max<int64_t>(0, int64_t(aiming_ms) - since_tick_ms);
    const double x = 2.0 * double(left) / double(duration_ms > 0 ? duration_ms : 1) - 1.0;
    const vec3d aim(target.x + x * sweep.x, target.y + x * sweep.y, target.z + x * sweep.z);
    return vec3d_add(start, vec3d_scale(vec3d_normalize(vec3d_sub(aim, start)), range));
}

vec3d turret_mount_point(const dynamic& d, int turret) {
    const objdef* def = d.definition();
    const vec3d* mounts = def && turret >= 0 && turret < def->turret_count
                              ? objdef_tag_pairs(def->turret_mounts, def->turret_count)
                              : nullptr;
    // A bad turret number or a class without tag pairs leaves a zero offset, so the result is the
    // origin of the object's transform.
    const vec3d mount = mounts ? mounts[2 * turret] : vec3d{};
    return vec3d_add(obj_transform_rotate(mount, d.transform), d.transform.origin);
}

bool is_avoiding(const dynamic& object) { return object.maneuver >= 13 && object.maneuver <= 15; }

// Launches at most one missile per call. Loaded tubes are tried in order, and for each tube the
// stock entries in order; the first pairing that passes class, height, range and lock tests is
// used. Tubes passed over on the way may still have their lock started.
void launch_missiles(dynamic& d, dynamic& target, int32_t distance, bool use_height, float height_difference) {
    if (wf_cloak_holds_fire(d) || (d.event_bits & 0x80)) return;
    const int target_flags = class_list_flags(target.class_index);
    std::span<tube_entry> tubes = wf_tubes(d);
    std::span<missile_stock_entry> stock = wf_stock(d);
    const region* r = wf_region(d);
    for (size_t t = 0; t < tubes.size(); ++t) {
        if (tubes[t].reload_ms != 0) continue;
        for (missile_stock_entry& entry : stock) {
            if (entry.count <= 0 || !missile_can_engage(r, entry.missile_class, target_flags)) continue;
            const objdef* missile = objdef_from_handle(objdef_handle(entry.missile_class));
            if (!missile) continue;
            if (use_height) {
                // A height limit of 0 means no limit on that side. Otherwise the target's height
                // above the launcher must lie between the two, ends included.
                if (missile->height_low != 0 && missile->height_low > height_difference) continue;
                if (missile->height_high != 0 && missile->height_high < height_difference) continue;
            }
            if (!(missile->min_range < float(distance) && float(distance) < missile->max_range)) continue;
            // flight_ms serves as the tube's lock counter. It starts at 1 and must exceed
            // lock_count, so a missile with lock_count 0 can go in this same call, while one with
            // 5 waits until the counter reaches 6.
            if (tubes[t].flight_ms == 0) tubes[t].flight_ms = 1;
            if (tubes[t].flight_ms <= missile->lock_count) continue;
            // One missile in flight at this target is enough to end the whole call, not just the
            // turn of this tube. The lock counter stays as it is, so a launch can follow as soon
            // as that missile is gone.
            if (wf_missile_in_flight(d, target)) return;
            wf_launch_from_tube(d, target, int(t), entry);
            tubes = wf_tubes(d);  // the refill may have rebuilt nothing, but read again
            // The other tubes keep half their lock, so the next launch comes sooner than from
            // nothing: a counter of 9 becomes 4. The tube that fired starts again from zero.
            for (size_t o = 0; o < tubes.size(); ++o)
                if (o != t) tubes[o].flight_ms /= 2;
            tubes[t].flight_ms = 0;
            return;
        }
    }
}

void gun_fire_control(dynamic& d) {
    if (d.derelict || d.transit || d.life != life_active || wf_cloak_holds_fire(d) || wf_hold_fire_ordered(d)) return;
    dynamic* target = dynamic_resolve(d.target);
    if (!target || target->life != life_active || !wf_hostile(d, *target)) return;
    const objdef* def = d.definition();
    const region* r = wf_region(d);
    if (!def || !r) return;
    // Region flag 0x400 decides for class type 24, flag 0x100 for the other types. The result
    // feeds the engage decision and gates the missile launch below.
    const bool guns_allowed = !(r->flags & (def->class_type == 24 ? 0x400 : 0x100));
    bool engage = true;
    const vec3d aim = target->position;
    // This is the gap between the hulls. Radii of 50 and 30 with centres 100 apart give 20; with
    // centres 60 apart the gap would be -20 and is replaced by the sum of the radii, 80.
    float distance = vec3d_length(vec3d_sub(aim, d.position)) - d.radius - target->radius;
    if (distance < 0) distance = d.radius + target->radius;
    if (!d.is_missile()) {
        // Missiles skip these tests and keep their target even when it cloaks. The player's craft
        // is excused only from the reach test; the other reasons drop its target too.
        const bool drop = (!d.is_player_craft() && !target_in_reach(d, *target, distance)) ||
                          target->cloak_state == cloak_on || is_person_concealed(*target) ||
                          (target->state_bits & wf_not_targeted) || is_disabled(*target);
        if (drop) {
            // The goal goes along with the target, so a STRIKE order no longer forces hostility
            // towards the dropped object.
            d.goal = {};
            d.target = {};
            return;
        }
    }
    const objdef* target_def = target->definition();
    engage = alliance_class_relation(def->class_type, target_def ? target_def->class_type : -1) == 0;
    int stock_total = 0;
    for (const missile_stock_entry& e : wf_stock(d)) stock_total += std::max<int>(e.count, 0);
    // More missiles in stock than missile_total override the class relation: entries of 4 and 2
    // against a missile_total of 5 turn engage on. Negative counts were added as zero, so they
    // cannot hide real stock.
    if (!engage && guns_allowed && stock_total > d.missile_total) engage = true;
    // Off a surface, a target slower than 10 is not worth a missile. This comes after the stock
    // rule and so overrules it, but an object with condition below 80 still launches.
    if (engage && !wf_on_surface(d) && vec3d_length(target->velocity) < 10.0f) engage = false;
    // Noted before any angle or range test, so holding the player as target counts as an attack
    // even in calls where nothing is fired.
    wf_note_attack_on_player(d, *target);

    const vec3d to_target = vec3d_sub(aim, d.position);
    const int a = wf_turn_angle(d.transform.axis(0), to_target);
    const bool flies = (def->class_flags & 8) != 0;
    // Below 1024, a quarter turn, the target is in the half space ahead. With bit 1 of
    // cloak_tactics set the other branch is taken whatever the angle, so no missile is launched
    // and the locks are cleared.
    if (a < 1024 && !(d.cloak_tactics & 2)) {
        if (def->tube_count > 0 && guns_allowed && (engage || d.condition < 80)) {
            const bool use_height = wf_on_surface(d) && !flies;
            launch_missiles(d, *target, int32_t(distance), use_height, float(target->position.z - d.position.z));
        }
        if (d.refire_ms == 0 && !flies && def->mount_count >= 0 && distance < float(def->weapon_range)) {
            // Only the friendly-fire hold looks down the guns' lines: each look
            // is a ray through the region's collision models.
            dynamic* player = dynamics_player_craft();
            for (int m = 0; weapon_fire.friendly_fire_hold && m < def->mount_count; ++m) {
                dynamic* met = mount_line_of_fire(d, m);
                if (!met) continue;
                // The target itself on the line is what the gun is for: a
                // raider aiming at the player's side would otherwise never
                // fire at all with the hold on.
                if (met == target) continue;
                // Friendship is judged from the player's side, not the shooter's: an object
                // hostile to the player does not hold fire. Without a player craft, whatever is
                // met other than the target does.
                if (player && met->is_enemy(player, false)) continue;
                if (weapon_fire.friendly_fire_hold) {
                    if (log_level > 0)
                        log_printf("%s holding fire to avoid possible hit on %s\n", full_name(&d), full_name(met));
                    // The wait of 1000 to 1499 ms also spaces out the costly line tests, since
                    // this branch is entered only at refire_ms zero.
                    d.refire_ms += crt::rand() % 500 + 1000;
                    return;
                }
                break;
            }
            wf_fire_guns(d, *target);
            return;
        }
        // With the target ahead, only classes with flag 8 really go on to the nose guns. Objects
        // still waiting to refire or without mounts pass this line too, but the next gun test
        // returns for them.
        if (!(d.refire_ms != 0 || flies || def->mount_count <= 0)) return;
    } else {
        for (tube_entry& t : wf_tubes(d)) t.flight_ms = 0;
    }
    // Forward guns along the nose, within the target's angular size.
    int32_t range = def->weapon_range;
    if (d.cloak_tactics & 2) range /= 2;
    if (d.refire_ms != 0 || def->mount_count <= 0) return;
    if (!(distance < float(range) && distance >= d.radius + target->radius)) return;
    // The allowed angle is the target's radius over its distance, scaled to 1024: radius 50 at 400
    // gives 128, about 11 degrees. The range test above keeps the distance at no less than the
    // target's radius, so the result stays within a quarter turn.
    const int32_t angular = muldiv_sat(1024, int32_t(target->radius), std::max(int32_t(distance), 1));
    if (a >= angular) return;
    if (!wf_player_fire_allowed(d)) return;
    // The cloak must be down before the shots leave. Only objects whose cloak setting is 0 or has
    // bit 2 get this far, as the first test of the function turned the others away.
    if (d.cloak_state != cloak_off) decloak_to_fire(d);
    wf_fire_guns(d, *target);
}

bool can_engage(const dynamic& d, const dynamic& target, int turret) {
    const objdef* def = d.definition();
    const objdef* target_def = target.definition();
    if (!def) return false;
    const int tt = target_def ? target_def->class_type : -1;
    // Turrets of class type 14 leave these target types alone, whatever the hostility.
    if (def->class_type == 14 && (tt == 10 || tt == 14 || tt == 17 || tt == 18 || tt == 25)) return false;
    if (!target.is_full() || target.life != life_active || (target.state_bits & wf_not_targeted) ||
        target.cloak_state == cloak_on || is_person_concealed(target) || target.derelict || target.is_person())
        return false;
    if (target.relation_filter && !target.is_player_craft()) return false;
    // The limit is twice the weapon range, so a turret can pick and hold a target before it may
    // fire. With a range of 5000, a target at 7000 is kept, but turret_fire_control waits until it
    // is nearer than 5000.
    if (d.surface_distance(&target) >= 2.0f * float(def->weapon_range)) return false;
    if (!wf_hostile(d, target)) return false;
    vec3d direction;
    if (!wf_turret_direction(d, turret, direction)) return false;
    const vec3d to = vec3d_sub(target.position, d.position);
    if (to.x == 0 && to.y == 0 && to.z == 0) return false;
    // A dot product above 0.5 is a cone of 60 degrees around the turret's direction: 45 degrees
    // off gives 0.71 and passes, 70 degrees gives 0.34 and fails. The line to the target is taken
    // from the object's centre, not from the turret.
    return vec3d_dot(vec3d_normalize(to), direction) > 0.5f;
}

void turret_fire_control(dynamic& d) {
    if (wf_cloak_holds_fire(d) || d.transit || wf_hold_fire_ordered(d) || d.life != life_active || d.derelict) return;
    const objdef* def = d.definition();
    if (!def || def->turret_count <= 0) return;
    region* r = region_from_handle(d.region);
    std::span<turret_entry> turrets = wf_turrets(d);
    std::span<platform::handle32> tracked = wf_tracked(d);
    for (size_t i = 0; i < turrets.size(); ++i) {
        turret_entry& t = turrets[i];
        // Any running wait leaves the turret alone in this call, including its choice of target.
        if (t.countdown_61 != 0 || t.reload_ms != 0 || t.aiming_ms != 0) continue;
        dynamic* target = dynamic_resolve(t.target);
        if (target && can_engage(d, *target, int(i))) {
            wf_note_attack_on_player(d, *target);
            // The target is kept and no wait is set, so the range is tested again on the next
            // call.
            if (d.surface_distance(target) >= float(def->weapon_range)) continue;
            const objdef* turret_class = objdef_from_handle(objdef_handle(t.weapon_class));
            // Turret classes without flag 0x20000 shoot at once, provided the target is the first
            // object on the turret's line. Otherwise the 300 wait keeps the line from being tested
            // on every call.
            if (!(turret_class && (turret_class->class_flags & 0x20000))) {
                if (turret_line_of_fire(d, int(i)) == target && r)
                    launch_object(r, launch_turret_aimed, int(i), target, &d, 0, nullptr, 1.0f, -1);
                else
                    t.countdown_61 = 300;
                continue;
            }
            // Only the craft in owner slot 0 is subject to the efficiency test; a turret there
            // with efficiency 0 keeps its target but does not aim.
            const craft_record* carrier = d.owner_slot == 0 ? craft_record_of(&d) : nullptr;
            if (carrier && turret_array_efficiency(int(i)) == 0) continue;
            wf_start_turret_aim(d, t, int(i), *target);
            const craft_record* record0 = craft_record_at(0);
            // With the sound option off, the turret is still heard as long as craft record 0 has a
            // non-zero slot_state; with the other settings wf_sound_wanted decides.
            const bool crewed = record0 && record0->slot_state != 0;
            if ((weapon_fire.npc_gun_sounds == weapon_fire_settings::sounds_off && crewed) ||
                (weapon_fire.npc_gun_sounds != weapon_fire_settings::sounds_off && wf_sound_wanted(*target)))
                sound_turret(&d);
            continue;
        }
        // A new target: the first free candidate, else the first shared one.
        t.target = {};
        // Spreads the turrets over the tracked objects. If turret 0 holds X and the list is X, Y,
        // turret 1 passes X as taken and gets Y; if it can engage only X, it shares X. The choice
        // is only stored here, and the turret fires on a later call.
        dynamic* shared = nullptr;
        for (platform::handle32 h : tracked) {
            dynamic* x = dynamic_resolve(h);
            if (!x || !can_engage(d, *x, int(i))) continue;
            bool taken = false;
            for (size_t o = 0; o < turrets.size(); ++o)
                if (o != i && turrets[o].target == h) taken = true;
            if (!taken) {
                t.target = h;
                break;
            }
            if (!shared) shared = x;
        }
        if (!t.target && shared) t.target = head_handle(shared);
        // With nothing to engage, the turret waits before it goes through the tracked list again.
        if (!t.target) t.countdown_61 = 300;
    }
}

void turret_fire(dynamic& d, int turret, dynamic& target) {
    std::span<turret_entry> turrets = wf_turrets(d);
    if (turret < 0 || size_t(turret) >= turrets.size()) return;
    turret_entry& t = turrets[size_t(turret)];
    if (t.byte_155) return;
    t.target = head_handle(&target);
    wf_start_turret_aim(d, t, turret, target);
    // wf_start_turret_aim has just written 0 and 1 to these two bytes, so they must be set after
    // it. The 1 in byte_155 makes a further call return early while it stands.
    t.byte_155 = 1;
    t.byte_156 = 0;
}

// Mode 1 only assigns the target to the tube; any other mode carries the lock on and launches when
// it is complete. Both need a stock entry that suits the target's class, distance and bearing.
// When none does, or the target is dead or derelict, the end of the function frees the tube.
void tube_lock_step(dynamic& d, int tube, dynamic& target, int mode) {
    std::span<tube_entry> tubes = wf_tubes(d);
    const objdef* def = d.definition();
    if (!def || tube < 0 || size_t(tube) >= tubes.size()) return;
    if (target.life == life_active && !target.derelict) {
        const float distance = d.surface_distance(&target);
        const vec3d* pairs = objdef_tag_pairs(def->tube_data, def->tube_count);
        // The nose direction stands in when the class has no tube tags or when both points of the
        // pair coincide.
        vec3d direction = d.transform.axis(0);
        if (pairs) {
            const vec3d local = vec3d_sub(pairs[2 * tube + 1], pairs[2 * tube]);
            if (local.x != 0 || local.y != 0 || local.z != 0) direction = obj_transform_rotate(local, d.transform);
        }
        for (missile_stock_entry& entry : wf_stock(d)) {
            if (entry.count <= 0 || !tube_missile_can_engage(d, entry.missile_class, target)) continue;
            const objdef* missile = objdef_from_handle(objdef_handle(entry.missile_class));
            if (!missile || !(missile->min_range <= distance && distance <= missile->max_range)) continue;
            if (wf_turn_angle(direction, vec3d_sub(target.position, d.position)) >= 1024) continue;
            tube_entry& t = tubes[size_t(tube)];
            if (mode == 1) {
                // The raw handle in value_8 is the tube's memory of its target; tube_fire_control
                // turns it back into a handle on the next call. The counter restarts because a
                // lock on one target says nothing about another.
                t.value_8 = int32_t(head_handle(&target).raw);
                t.flight_ms = 0;
                return;
            }
            // The player's craft is warned only as the counter leaves zero, so once per lock and
            // not on every call.
            if (t.flight_ms == 0) {
                t.flight_ms = 1;
                if (&target == dynamics_player_craft())
                    if (craft_record* record = craft_record_of(&target)) ++record->incoming_warnings[1];
            }
            // Reaching lock_count is enough here, so a missile with lock_count 1 leaves in the
            // same call that starts the lock. The other tubes then lose their locks entirely,
            // where launch_missiles would halve them.
            if (t.flight_ms >= missile->lock_count) {
                wf_launch_from_tube(d, target, tube, entry);
                tubes = wf_tubes(d);
                for (size_t o = 0; o < tubes.size(); ++o)
                    if (o != size_t(tube)) tubes[o].flight_ms = 0;
            }
            return;
        }
    }
    tubes[size_t(tube)].flight_ms = 0;
    tubes[size_t(tube)].value_8 = 0;
}

void tube_fire_control(dynamic& d) {
    const region* r = wf_region(d);
    // Either of the region flags 0x100 and 0x200 stops the tubes.
    if ((r && (r->flags & 0x300)) || d.transit || wf_hold_fire_ordered(d) || d.life != life_active || d.derelict)
        return;
    std::span<tube_entry> tubes = wf_tubes(d);
    for (size_t i = 0; i < tubes.size(); ++i) {
        if (tubes[i].reload_ms != 0) continue;
        platform::handle32 aimed;
        aimed.raw = uint32_t(tubes[i].value_8);
        // A tube with a target only works on that lock. If the handle no longer resolves, the tube
        // is cleared and looks for a new target on the next call, not in this one.
        if (tubes[i].value_8 != 0) {
            if (dynamic* target = dynamic_resolve(aimed)) tube_lock_step(d, int(i), *target, 0);
            else tubes[i].value_8 = 0, tubes[i].flight_ms = 0;
            continue;
        }
        for (platform::handle32 h : wf_tracked(d)) {
            dynamic* x = dynamic_resolve(h);
            if (!x || !x->is_full() || x->is_person()) continue;
            const objdef* xd = x->definition();
            if (!xd || (xd->class_flags & 0x4000)) continue;
            const int type = xd->class_type;
            if (type == 7 || type == 12 || type == 10 || type == 20) continue;
            if (x->cloak_state == cloak_on || (x->state_bits & wf_not_targeted) || x->cloak_tactics) continue;
            if (!wf_hostile(d, *x)) continue;
            wf_note_attack_on_player(d, *x);
            tube_lock_step(d, int(i), *x, 1);
            // tube_lock_step leaves value_8 non-zero only when it accepted the target; after a
            // refusal it is zero and the next tracked object is tried.
            if (tubes[i].value_8 != 0) break;
        }
    }
}

// Here n counts muzzles, not mounts. Null means that the line is clear, but also that n is out of
// range or the class has no tag pairs.
dynamic* mount_line_of_fire(dynamic& d, int n) {
    const objdef* def = d.definition();
    if (!def || n < 0 || n >= def->mount_count) return nullptr;
    const vec3d* pairs = objdef_tag_pairs(def->mount_data, def->mount_count);
    if (!pairs) return nullptr;
    vec3d p = pairs[2 * n];
    vec3d q = pairs[2 * n + 1];
    // The muzzles of the present mounts of the selected set, in mount order,
    // take the place of the class table when the model has them.
    const int set = std::clamp(int(d.gun_weapon_set), 0, 2);
    // The count runs on across mounts: with two muzzles on each of the first two present mounts, n
    // = 2 is the first muzzle of the second. Sets hold four mounts each, so mount 1 of set 2 has
    // index 9.
    int counted = 0;
    bool any_mount = false;
    bool found = false;
    for (int m = 0; m < 4 && !found; ++m) {
        if (!d.gun_mount_present(set, m)) continue;
        any_mount = true;
        for (int k = 0; k < 4; ++k) {
            vec3d mp, mq;
            if (!gun_mount_tag_vectors(d, set * 4 + m, k, mp, mq)) break;
            if (counted++ == n) {
                p = mp;
                q = mq;
                found = true;
                break;
            }
        }
    }
    // The class table serves only objects with no mount present in the set. When mounts are
    // present but have too few muzzles, there is no line for this n.
    if (any_mount && !found) return nullptr;
    return wf_line_from_pair(d, p, q);
}

dynamic* turret_line_of_fire(dynamic& d, int n) {
    const objdef* def = d.definition();
    if (!def || n < 0 || n >= def->turret_count) return nullptr;
    const vec3d* pairs = objdef_tag_pairs(def->turret_mounts, def->turret_count);
    if (!pairs) return nullptr;
    return wf_line_from_pair(d, pairs[2 * n], pairs[2 * n + 1]);
}

bool clear_line_to(dynamic& d, dynamic& target) {
    // A target at the very place, or one without a collision model (no
    // probe can meet it), is in sight.
    const vec3d to = vec3d_sub(target.position, d.position);
    if ((to.x == 0 && to.y == 0 && to.z == 0) || !group_from_handle(target.group)) return true;
    // The line starts on the object's bounding sphere, on the side facing the target, so things
    // within its own radius are not in the way.
    const vec3d from = vec3d_add(d.position, vec3d_scale(vec3d_normalize(to), d.radius));
    return wf_first_on_line(d, from, target.position) == &target;
}

bool target_fits_order(const dynamic& d, const dynamic& candidate) {
    const objdef* def = d.definition();
    const objdef* cd = candidate.definition();
    const int type = cd ? cd->class_type : -1;
    // -1 asks for any class; so does 0, the value of an object whose order
    // never named one (class type 0, the weapons, is never a target).
    const int preferred = int16_t(d.order_value & 0xFFFF);
    const bool any = preferred <= 0;
    switch (d.order) {
    case 4: return any || type == preferred;
    case 5: {
        static constexpr int sead[] = {10, 11, 13, 14, 18, 27, 28};
        // The list binds even when a class is named: a preferred type outside it never fits, and
        // one inside it fits only itself.
        return std::find(std::begin(sead), std::end(sead), type) != std::end(sead) && (any || type == preferred);
    }
    case 6:
        if (!(type == 10 || (type >= 19 && type <= 24))) return false;
        // With no class named, the answer depends on the ordered object's own class flag 8, not on
        // the candidate.
        return any ? (def && (def->class_flags & 8)) : type == preferred;
    case 7:
    case 8:
    case 9:
    case 10: {
        // These orders accept any class and judge distance alone, comparing squares to avoid a
        // root. A candidate 300000 away fits off a surface but not on one.
        const vec3d v = vec3d_sub(candidate.position, d.position);
        const double reach = wf_on_surface(d) ? 240000.0 : 1200000.0;
        return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z < reach * reach;
    }
    default: return true;
    }
}
