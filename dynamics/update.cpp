// The object update step, the tow follow and the rebuild countdown (see update.h and `dynamic::update` in object.h).
#include "dynamics/update.h"

#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/cloak.h"
#include "dynamics/craft_navigate.h"
#include "dynamics/damage.h"
#include "dynamics/factory.h"
#include "dynamics/gun_mounts.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/jump_transit.h"
#include "dynamics/motion.h"
#include "dynamics/net_motion.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/orders.h"
#include "dynamics/relations.h"
#include "dynamics/standing.h"
#include "dynamics/steering.h"
#include "dynamics/tow_checks.h"
#include "dynamics/update_standins.h"
#include "dynamics/weapons.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

// Advances one object by one tick: dynamic::update does the full work, remote_update the shorter
// work for a copy whose master runs elsewhere. Both load the object's position into the shared
// steer_block, let the motion, steering and tow steps change it there, and hand the result back
// through commit_motion. Timers come first, and several of them end the update early: stranding,
// expiry, a running rebuild countdown, a spent lifetime and weapon flight. A tug also updates the
// object it tows from inside its own update, and that nested call reuses steer_block, so
// dynamic::update commits the tug's motion before tow_step.
bool fire_request = false;
damage_fx_settings damage_fx;

// Copies both options into plain flags, so the per-tick code need not look them up by name. A
// changed option shows only after this runs again. dynamic::update tests the impact flag,
// remote_update the leak flag.
void damage_fx_settings_read() {
    damage_fx.leak = config.getBool("LeakDamageFX");
    damage_fx.impact = config.getBool("ImpactDamageFX");
}

namespace {

using platform::handle32;

constexpr int32_t arrival_shimmer_ms = 5000;
// Bounds the walk from tug to tug in arrival_shimmer, so tows that form a circle cannot hang the
// tick.
constexpr int tow_chain_cap = 4096;

bool has_graphics() { return !dedicated_server; }
bool is_active(const dynamic& d) { return d.life == life_active; }
bool is_ai(const dynamic& d) { return d.owner_slot < 0; }
bool on_planet_surface(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return r && r->surface_kind != 0;
}
void rebuild_contacts() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}
void refresh_contact(dynamic& d) {
    if (damage_import.radar_contact_refresh) damage_import.radar_contact_refresh(&d);
}
// A countdown lowered by `by`, not below 0 (packed fields go by value).
int32_t run_down(int32_t value, int32_t by) { return value - by > 0 ? value - by : 0; }

// --- steps with more than a few lines -----------------------------------------------

// Step 7: the silver shimmer of an arrival, unless a tug of the chain is
// still in transit.
void arrival_shimmer(dynamic& d) {
    // The event bit stays set on each early return here, so the shimmer is put off rather than
    // lost: it plays on the first tick without transit or cloak.
    if (!(d.event_bits & event_shimmer) || d.transit || d.cloak_state != cloak_off) return;
    bool chain_in_transit = false;
    int links = 0;
    for (const dynamic* t = dynamic_resolve(d.towed_by); t && links < tow_chain_cap;
         t = dynamic_resolve(t->towed_by), ++links) {
        if (t->transit) {
            chain_in_transit = true;
            break;
        }
    }
    if (d.towed_by && chain_in_transit) return;
    if (zrModel* model = model_handles().resolve(d.model))
        model->setNodeEffect(0, 100.0f, 100, "particle_silver.tga", true, false, false);
    // Cleared even when the model does not resolve, so one arrival is handled once and its timer
    // starts in either case.
    d.event_bits = uint8_t(d.event_bits & ~event_shimmer);
    d.arrival_fx_timer = arrival_shimmer_ms;
}

// Step 10: a tractor candidate the object can no longer hold.
void check_tractor_candidate(dynamic& d) {
    const dynamic* c = dynamic_resolve(d.tractor_candidate);
    if (!c) {
        d.tractor_candidate = {};
        return;
    }
    const dynamic* player = dynamics_player_craft();
    // The candidate must be active, not in tow and in the player's region. A cloaked one is kept
    // only while this object's own cloak system is ready. Without a player craft the candidate is
    // dropped, whoever holds it.
    bool drop = (c->cloak_state != cloak_off && !d.cloak_system_ready()) || c->towed_by || !is_active(*c) ||
                !player || c->region != player->region;
    if (!drop && d.is_player_craft()) {
        const craft_record* record = craft_record_of(&d);
        // A player craft holds a candidate only as long as its craft record still targets that
        // same object.
        drop = !record || record->craft_target != d.tractor_candidate;
    }
    if (drop) d.tractor_candidate = {};
}

// Step 13 while the countdown runs: a wreck structure sinks into the ground
// during the first three seconds and rises back over the rest of the time.
void wreck_sink(dynamic& d) {
    const objdef* def = d.definition();
    if (d.life == life_deactivated || !def || !def->leaves_ship_wreck()) return;
    vec3d low, high;
    if (!group_member_bounds(d, low, high)) return;
    const double total = double(def->wreck_minutes) * 60000.0;
    // The rise below divides by total - 3000, so a wreck time of three seconds or less must stop
    // here.
    if (total <= 3000.0) return;
    float ground = 0;
    // The keyed record's height wins over the terrain. Without either the ground counts as 0, also
    // when the height lookup fails.
    const ti_tag* tag = ti_tag_from_handle(d.keyed_record);
    if (tag) {
        ground = float(tag->position.z);
    } else {
        const region* r = region_from_handle(d.region);
        if (!(world_import.planet_surface_height && r &&
              world_import.planet_surface_height(r, d.position.x, d.position.y, &ground)))
            ground = 0;
    }
    const double model_height = high.z - low.z;
    const double left = d.rebuild_countdown;
    double altitude;
    // Sinking speeds up with the square of the time gone; the rise is linear. For 5 minutes total
    // is 300000: after 1500 ms the wreck is 0.1875 of its height down, after 3000 ms 0.75. The
    // rise takes over at that same 0.75, is at 0.375 with 148500 ms left and reaches the ground
    // height at 0.
    if (left >= total - 3000.0) {
        const double gone = total - left;
        altitude = ground - gone * gone * model_height * 0.75 / 9000000.0;
    } else {
        altitude = ground - left * model_height * 0.75 / (total - 3000.0);
    }
    // Both callers return right after the sinking, before commit_motion, so the height is written
    // straight into the transform.
    d.transform.origin.z = altitude;
}

// Step 13 at its end: repaired, back in action, announced to the script.
void end_rebuild(dynamic& d) {
    repair(d);
    // Bit 0x04 is set further down, just before script_on_start. An object whose first countdown
    // ends here therefore skips the re-arming, and the start event is raised once, not after later
    // rebuilds.
    if (d.event_bits & 0x04) {
        rearm_missiles(d);
        reset_bays(d);
        dynamic* station = dynamic_resolve(d.dock_station);
        if (d.is_person() && station) {
            d.dock_station = {};
            // A point on the station's own first axis, on the negative side, where the two radii
            // just touch.
            const vec3d point(-(double(station->radius) + d.radius), 0, 0);
            dynamic::place_at_local_offset(station, &d, point, vec3d(-1048576.0, 0, 0));
            // The working position was loaded at the start of the tick. Without loading it again
            // the rest of the update would go on from the place the person has just left.
            steer_block.position = d.position;
            if (station->landed) {
                d.landed = station->landed;
                d.ground_bits = uint8_t(d.ground_bits & ~1);
                d.ground_lift = 0;
            }
            d.state = 11;
        }
    }
    d.rebuild_countdown = 0;
    d.life = life_active;
    rebuild_contacts();
    // When this returns true, neither the start nor the seen event follows, and bit 0x04 stays as
    // it was.
    if (script_raise_if_captured(d)) return;
    if (!(d.event_bits & 0x04)) {
        d.event_bits = uint8_t(d.event_bits | 0x04);
        script_on_start(d);
    }
    script_on_seen(d);
}

// Step 15: the lifetime runs out; true when the update ends.
bool lifetime_step(dynamic& d, int32_t dt) {
    if (d.lifetime != 0) {
        d.lifetime -= dt;
        // 0 stands for no lifetime at all, so a countdown that lands on it must move on: 50 ms
        // left less a 50 ms tick gives -1, and the expiry below still happens.
        if (d.lifetime == 0) d.lifetime = -1;
    }
    if (d.lifetime >= 0) return false;
    if (d.is_missile()) {
        const dynamic* home = dynamic_resolve(d.home);
        if (home && home->owner_slot > 0 && damage_import.pilot_radio)
            damage_import.pilot_radio(home->owner_slot, msgtree_lookup("PILOT_MISSED"));
    }
    if (is_active(d)) {
        const ::objdef* def = d.definition();
        // Set before destroy, so the spent value is gone and the next tick does not find the
        // lifetime below 0 again.
        d.lifetime = def ? def->lifetime_ms : 0;
        d.destroy(nullptr, false, "Self-Detonation");
    }
    // A true result ends the caller's update before its own call for the marks, so they are aged
    // here.
    d.expire_impact_marks(dt);
    return true;
}

// Step 17: the class's spin, in regions that are not planet surfaces.
void spin_step(dynamic& d) {
    const objdef* def = d.definition();
    if (!def || on_planet_surface(d)) return;
    // More cargo_kinds mean a slower spin: with 0 the class rates are scaled by 65536, with 3 by
    // 16384. The turn is a fixed amount per update; dt does not enter.
    const double k = 65536.0 / (double(d.cargo_kinds) + 1.0);
    // The step through int64_t lets negative rates wrap as intended by unsigned arithmetic: -1.0
    // becomes 4294967295. Converting a negative double straight to uint32_t is undefined.
    obj_transform_rotate_x(d.transform, uint32_t(int64_t(double(def->spin_rate[0]) * k)));
    obj_transform_rotate_y(d.transform, uint32_t(int64_t(double(def->spin_rate[1]) * k)));
    obj_transform_rotate_z(d.transform, uint32_t(int64_t(double(def->spin_rate[2]) * k)));
}

// Step 18: a tumble that dies away.
void tumble_step(dynamic& d, int32_t dt) {
    if (d.tumble_rate == 0) return;
    const int32_t turn = tumble_turn(d, dt);
    d.transform.rotated = 1;
    d.tumble_rate -= turn;
    // A remainder between -14 and 14 is dropped, so the tumble really ends and the early return
    // above takes over.
    if (d.tumble_rate > -15 && d.tumble_rate < 15) d.tumble_rate = 0;
}

// Step 20: weapons fly their own way; true when the update ends.
bool weapon_flight(dynamic& d, int32_t dt) {
    const objdef* def = d.definition();
    if (!def || !(def->class_flags & 0x4000)) return false;
    if (is_grenade_type(def->class_type)) {
        d.fuse_time += dt;
        grenade_flight_step(d, float(dt) / 1000.0f);
        return true;
    }
    // On a planet surface order 17 is guided even without a target. Elsewhere order 17 without a
    // target returns false below, and the object goes through the rest of the update like a craft.
    if (d.order == 17 && on_planet_surface(d)) {
        guided_flight_step(d, dt);
        return true;
    }
    dynamic* target = dynamic_resolve(d.target);
    if (def->weapon_kind == 9 && !target) return false;
    if (!target) {
        if (d.order == 17) return false;
        unguided_flight_step(d, float(dt) / 1000.0f);
        return true;
    }
    bool lost = false;
    // The lock can only be lost to a full object in the same region. For other targets the guided
    // step simply goes on.
    if (target->region == d.region && target->is_full()) {
        if (target->cloak_state == cloak_on) {
            lost = true;
        } else {
            // A player craft's EMD efficiency comes with the vessel systems;
            // until then its EMD spoils no lock.
            int p = 100;
            // With condition 80 p is 100 - 36 = 64, and the roll of 0 to 99 beats it for 65 to 99,
            // so 35 ticks in 100 fly unguided. At p = 100 the roll cannot win.
            if ((target->event_bits & 0x80) && is_ai(*target)) p = 100 - muldiv_sat(target->condition, 45, 100);
            lost = crt::rand() % 100 > p;
        }
    }
    // The target is left in place, so a lost lock costs this tick's guidance and the test is made
    // afresh on the next one.
    if (lost) unguided_flight_step(d, float(dt) / 1000.0f);
    else guided_flight_step(d, dt);
    return true;
}

// Step 21: the missile tubes reload, and missiles in flight at the player
// are counted.
void tube_step(dynamic& d, int32_t dt) {
    // Cleared first and set again by the loop, so the bit speaks for this tick alone. A disabled
    // object or one without tubes keeps it clear.
    d.state_bits = uint8_t(d.state_bits & ~state_missile_at_player);
    const objdef* def = d.definition();
    if (!def || def->tube_count <= 0 || is_disabled(d)) return;
    std::span<uint8_t> bytes = block_bytes(d.tubes);
    // The class may name more tubes than the block has room for; the smaller number keeps the
    // copies inside the block.
    const size_t count = std::min(size_t(def->tube_count), bytes.size() / sizeof(tube_entry));
    dynamic* player = dynamics_player_craft();
    for (size_t i = 0; i < count; ++i) {
        tube_entry tube;
        std::memcpy(&tube, bytes.data() + i * sizeof tube, sizeof tube);
        // Reload comes before flight: while reload_ms runs, flight_ms stands still. The flight
        // time counts upwards, and 0 means nothing is in flight.
        if (tube.reload_ms != 0) {
            tube.reload_ms = run_down(tube.reload_ms, dt);
        } else if (tube.flight_ms != 0) {
            tube.flight_ms += dt;
            if (player && d.target == head_handle(player)) {
                d.state_bits = uint8_t(d.state_bits | state_missile_at_player);
                // Added for each tube in flight on each tick, so two missiles raise the count by 2
                // per update.
                if (craft_record* record = craft_record_of(player)) ++record->incoming_warnings[1];
            }
        }
        std::memcpy(bytes.data() + i * sizeof tube, &tube, sizeof tube);
    }
}

// Step 25: turret countdowns and firing beams.
void turret_step(dynamic& d, int32_t dt) {
    const objdef* def = d.definition();
    if (!def || def->turret_count <= 0) return;
    std::span<uint8_t> bytes = block_bytes(d.turrets);
    const size_t count = std::min(size_t(def->turret_count), bytes.size() / sizeof(turret_entry));
    int aimed_fire = -1;
    for (size_t i = 0; i < count; ++i) {
        // For owner slot 0 each turret has its own efficiency; for other objects one gun
        // efficiency serves them all.
        const int efficiency = d.owner_slot == 0 ? turret_array_efficiency(int(i)) : gun_efficiency(d);
        turret_entry t;
        std::memcpy(&t, bytes.data() + i * sizeof t, sizeof t);
        t.countdown_79 = run_down(t.countdown_79, dt);
        const object_core* target = static_cast<const object_core*>(head_resolve(t.target));
        // Losing the target breaks off the aim without a shot and without starting a reload.
        if (!target) t.aiming_ms = 0;
        if (t.aiming_ms > 0) {
            const objdef* weapon = objdef_from_handle(objdef_handle(t.weapon_class));
            t.aim_point = turret_beam_end(t.muzzle, target->transform.origin, t.aim_direction, t.aiming_ms, 0,
                                          weapon ? weapon->lifetime_ms : 0, float(def->weapon_range));
            t.aiming_ms -= dt;
            if (t.aiming_ms <= 0) {
                t.aiming_ms = 0;
                const int refire = weapon && weapon->reload_ms > 0 ? weapon->reload_ms : 0;
                // Spreads the reload over one to two times the weapon's own: 2000 ms gives 2000 to
                // 3999, so turrets that fired together drift apart.
                t.reload_ms = refire > 0 ? crt::rand() % refire + refire : 0;
                aimed_fire = int(i);
            }
        }
        // Damage slows the countdown rather than lengthening it: at efficiency 50 a 50 ms tick
        // takes off 25 ms, and at 0 nothing. A reload set just above already loses this tick's
        // share.
        t.reload_ms = run_down(t.reload_ms, muldiv_sat(dt, efficiency, 100));
        t.countdown_61 = run_down(t.countdown_61, muldiv_sat(dt, efficiency, 100));
        std::memcpy(bytes.data() + i * sizeof t, &t, sizeof t);
        // An aimed turret whose aim ran out fires at its target (the factory
        // writes the turret's record, so the copy above is back first).
        if (aimed_fire == int(i)) {
            aimed_fire = -1;
            object_core* aimed = static_cast<object_core*>(head_resolve(t.target));
            if (region* r = region_from_handle(d.region); r && aimed)
                launch_object(r, launch_turret_aimed, int(i), aimed, &d, 0, nullptr, 1.0f, -1);
            // The launch works on the turret block as well, so the span is taken again before the
            // next turret is read.
            bytes = block_bytes(d.turrets);
        }
    }
}

// Step 30, for objects that are not craft records: shields come back at the
// pace of the class type, large ships repair themselves.
int shield_timer(int class_type) {
    switch (class_type) {
    case 20: return 5;
    case 21: return 4;
    case 22: return 3;
    case 23: return 2;
    case 24: return 1;
    case 26: return 0;
    default: return 6;
    }
}
// Pairs with shield_timer: condition_step adds a shield point when the type's timer stands above
// this value, so type 22 uses timer 3 with 150 and type 26 timer 0 with 500. A type given its own
// timer needs a case here too, or it gets 400.
int shield_threshold(int class_type) {
    switch (class_type) {
    case 20: return 300;
    case 21: return 350;
    case 22: return 150;
    case 23: return 200;
    case 24: return 250;
    case 26: return 500;
    default: return 400;
    }
}

// One call does one small repair: either a shield that is down returns to 1, at a chance of one in
// five, or one of four health bytes picked at random gains a point. condition_step adds shield
// points only above 0, so without that first point a shield at 0 would stay down.
void self_repair(dynamic& d, int class_type) {
    if (d.shield == 0 && d.shield_max != 0 && crt::rand() % 5 == 0) {
        d.shield = 1;
        return;
    }
    uint8_t* bytes[4] = {&d.health_engines, &d.health_weapons, &d.health_structure, &d.health_systems};
    uint8_t& health = *bytes[crt::rand() & 3];
    if (health < 100) ++health;
    const int old_condition = d.condition;
    d.update_condition();
    // A surrender with bit 2 set outlasts the repair; others end with the first repaired point.
    if (!(d.surrendered & 2)) d.surrendered = 0;
    // A derelict comes back at 20, or 30 for type 26, well above the 15 below which condition_step
    // makes it one, so slight damage does not flip it back at once. Types 4, 10 and 12 stay
    // derelict.
    const int back = class_type == 26 ? 30 : 20;
    if (d.condition >= back && class_type != 4 && class_type != 10 && class_type != 12 && d.derelict &&
        d.condition > 14) {
        d.derelict = 0;
        d.expiry = 0;
        refresh_contact(d);
    }
    // The counterpart of the cloak drop below 45 in condition_step. Comparing with the old value
    // engages the cloak once, as the condition goes from 44 to 45, and not on each later repair.
    if ((d.cloak_tactics & 3) && old_condition < 45 && d.condition > 44) cloak_engage(d);
}

void condition_step(dynamic& d, int32_t dt) {
    if (!is_active(d)) {
        d.surrendered = 0;
        d.blink_phase = 0;
        return;
    }
    // Kept from before the change, so the contact is refreshed only in the tick when the state
    // really changes.
    const uint8_t was_derelict = d.derelict;
    if (d.condition < 15) {
        d.set_derelict(true);
        if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&d);
        d.set_expiry();
    }
    if ((d.cloak_tactics & 3) && d.condition < 45 &&
        (d.cloak_state == cloak_engaging || d.cloak_state == cloak_on))
        cloak_disengage(d);
    if (d.derelict != was_derelict) refresh_contact(d);
    // Shields, self-repair and the blink below are for owner slots outside 0 to 66; the derelict
    // and cloak rules above hold for all active objects.
    if (d.owner_slot >= 0 && d.owner_slot <= 66) return;
    const int type = class_type_of(d);
    const int k = shield_timer(type);
    if (d.shield > 0 && d.shield < d.shield_max && dynamics_periodic_timer(k) > shield_threshold(type)) ++d.shield;
    const bool large = type == 21 || type == 23 || type == 24 || type == 25 || type == 26;
    const bool needs_repair = (d.condition >= 1 && d.condition <= 99) || d.derelict || d.surrendered;
    if (large && !d.transit && needs_repair && dynamics_periodic_timer(7) > 2500) self_repair(d, type);
    if (d.blink_phase != 0) {
        // At 50 ms the phase rises by 13 an update, and a result outside 0 to 255 ends the blink
        // at 0.
        const int next = int(d.blink_phase) + 1 + dt / 4;
        d.blink_phase = int8_t(next < 0 || next > 255 ? 0 : next);
    }
}

// Step 34: weapon mounts count down and beams follow the mount.
void mount_step(dynamic& d, int32_t dt) {
    const objdef* def = d.definition();
    if (!def || def->mount_count <= 0) return;
    std::span<uint8_t> bytes = block_bytes(d.mounts);
    const size_t count = std::min(size_t(def->mount_count), bytes.size() / sizeof(mount_entry));
    const vec3d* tags = objdef_tag_pairs(def->mount_data, int(count));
    for (size_t i = 0; i < count; ++i) {
        mount_entry m;
        std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
        m.countdown = run_down(m.countdown, dt);
        // While the beam lasts, its start is the mount's tag point turned into the object's
        // attitude and its end lies weapon_range along the first axis, so it swings with the hull.
        // The reload begins when the beam is over.
        if (m.aiming_ms > 0) {
            m.aiming_ms -= dt;
            if (m.aiming_ms <= 0) {
                m.aiming_ms = 0;
                m.reload_ms = def->reload_ms;
            } else if (tags) {
                m.muzzle = vec3d_add(d.transform.origin, obj_transform_rotate(tags[2 * i], d.transform));
                m.aim_point = vec3d_add(m.muzzle, vec3d_scale(d.transform.axis(0), float(def->weapon_range)));
            }
        }
        m.reload_ms = run_down(m.reload_ms, muldiv_sat(dt, gun_efficiency(d), 100));
        std::memcpy(bytes.data() + i * sizeof m, &m, sizeof m);
    }
}

// Decides who flies the object in this tick. Transit, the player's autopilot and the disabled
// state each return before the turret fire control and mount_step, so mount countdowns stand still
// meanwhile. Everything else thinks, navigates if it may, and then fires.
void think_and_steer(dynamic& d, int32_t dt) {
    if (d.transit) return;
    dynamic* player = dynamics_player_craft();
    craft_record* record = &d == player ? craft_record_of(&d) : nullptr;
    if (!is_disabled(d) && record && (record->autopilot & 1)) {
        steer_block.goal = record->transit_position_3;
        steer_block.goal_set = 1;
        d.goal_distance = vec3d_length(vec3d_sub(record->transit_position_3, d.position));
        hyperspace_jump(d, nullptr, dt);
        steer(d, float(dt) / 1000.0f);
        return;
    }
    if (is_disabled(d)) {
        if (d.landed) {
            // Loses a tenth per tick whatever dt is: 100 falls to 90, then 81.
            d.velocity = vec3d_scale(d.velocity, 0.9f);
            if (d.is_person()) fp_stop(d);
        }
        return;
    }
    think_step(d, dt);
    // The player's own craft is navigated for them only when the low two order bits or state 12
    // ask for it. Other objects navigate each tick unless they are in tow.
    const bool navigates = &d != player || (record && (record->order_bits & 3)) || d.state == 12;
    if (navigates && !d.towed_by) {
        if (d.is_person()) {
            person_navigate(d, dt);
        } else {
            fire_request = false;  // the navigation asks again each tick
            craft_navigate(d, dt);
            if (d.maneuver == 6) {
                // Started once per manoeuvre: dynamic::update moves a timer that reaches 0 on to
                // -1, so this test does not start it again until another manoeuvre has put it back
                // to 0.
                if (d.align_timer_ms == 0) d.align_timer_ms = 5000;
            } else {
                d.align_timer_ms = 0;
            }
        }
        if (d.order >= 7 && d.order <= 10) follow_patrol(d);
    }
    const objdef* def = d.definition();
    if (def && def->turret_count > 0) {
        if (&d == player) {
            // The player's turrets fire by themselves only with second_power on and the weapons
            // engaged.
            if (record && record->second_power && record->weapons_engaged)
                turret_fire_control(d);
        } else {
            if (def->class_type == 26) tube_fire_control(d);
            turret_fire_control(d);
        }
    }
    mount_step(d, dt);
}

// Step 35: a person's on-foot timers.
void person_step(dynamic& d, int32_t dt) {
    dynamic* player = dynamics_player_craft();
    if (d.station_wait != 0) {
        d.station_wait -= dt;
        // For the player the wait ends at 0. For others it rests at 1, so the field stays nonzero
        // until something else clears it.
        if (d.station_wait <= 0) d.station_wait = &d == player ? 0 : 1;
    }
    d.station_service_ms = run_down(d.station_service_ms, dt);
    if (&d == player) {
        if (d.station_use) fp_use_station(d, dt);
        else station_notice_text = nullptr;
    }
    d.foot_countdown_1624 = run_down(d.foot_countdown_1624, dt);
    fp_gesture_update(d, dt);
    d.foot_countdown_1620 = run_down(d.foot_countdown_1620, dt);
    if (d.weapon_attached == 0 && d.attached_item != 0 && d.item_selection == d.attached_item) {
        fp_attach_weapon(d);
        d.weapon_attached = 1;
    }
    if (d.derelict) fp_stop(d);
    animate_to(d, dynamics_world_clock());
}

// Step 37: the tug holds, tows or refuses its target.
void tow_step(dynamic& d, int32_t dt) {
    dynamic* target = dynamic_resolve(d.tow_target);
    // The handle is tested apart from what it resolves to: no tow at all needs just the timer
    // cleared, while a target that is gone also needs its stale handle removed.
    if (!d.tow_target) {
        d.tow_time_ms = 0;
        return;
    }
    if (!target) {
        d.tow_target = {};
        d.tow_time_ms = 0;
        return;
    }
    // A disabled tug keeps its link, but from here it neither updates its target nor tries to lock
    // on.
    if (is_disabled(d)) return;
    // Both links must agree before the tow counts as established. The target's update runs here,
    // after the tug's commit_motion, so follow_tug sees where the tug is now.
    if (dynamic_resolve(target->towed_by) == &d) {
        d.tow_time_ms += dt;
        if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(target);
        if (target->flags & object_remote) remote_update(*target, dt);
        else target->update(dt);
        const region* r = region_from_handle(target->region);
        // The first ten seconds are free of the ground test, which gives a tug time to lift
        // something that starts out on the ground.
        if (d.tow_time_ms > 10000 && r && r->surface_kind != 0 && r->loaded) {
            float ground = 0;
            if (world_import.planet_surface_height &&
                world_import.planet_surface_height(r, target->position.x, target->position.y, &ground)) {
                const float bottom = target->model_bottom_offset();
                const double altitude = target->transform.origin.z;
                // With a bottom offset of 8 over ground at 120 the target is let go below 128.
                // Over water, with the ground at -40, sea level counts instead and the limit is 8.
                if (altitude < ground + bottom || (ground < 0 && altitude < bottom)) {
                    target->towed_by = {};
                    d.tow_target = {};
                    return;
                }
            }
        }
        target->renew_expiry();
        // A disabled target has its sinking, manoeuvre and surrender bit 1 cleared: at once off a
        // planet, but on a surface only after 300000 ms, five minutes, in tow.
        if (is_disabled(*target) && (!r || r->surface_kind == 0 || d.tow_time_ms > 300000)) {
            target->sink_ms = 0;
            target->seabed_ms = 0;
            target->maneuver = 0;
            target->surrendered = uint8_t(target->surrendered & ~1);
        }
        return;
    }
    const vec3d hook = tow_point(d);
    const int reach = d.is_person() ? person_tow_lock_distance : tow_lock_distance;
    const int distance = int(vec3d_length(vec3d_sub(target->position, hook)));
    // A failed test leaves tow_target set, so the tug tries again next tick. The loop test matters
    // because each tug updates its target: a circle of tows would call itself without end.
    if (distance >= reach || target->towed_by || tow_chain_loops(d) || !target->can_be_towed() ||
        (d.state_bits & state_docked))
        return;
    // People are never taken in tow: like a suicidal crew, they are destroyed at the moment of the
    // lock. Only the crew's end also damages a component of the tug, by 0 to 49.
    if (target->is_person() || crew_is_suicidal(*target)) {
        if (!target->is_person()) {
            if (d.owner_slot == 0 && damage_import.damage_component) {
                damage_import.damage_component(29, crt::rand() % 50);
            } else if (d.is_player_shuttle() && gamer) {
                gamer->damage_sc_component(d.owner_slot - 17, 10, crt::rand() % 50);
            }
        }
        target->destroy(&d, false, "Suicidal Crew");
        d.tow_target = {};
        return;
    }
    // This back link completes the lock; the next tick takes the holding branch above. What
    // follows happens once, at the moment of the lock.
    target->towed_by = head_handle(&d);
    if (d.owner_slot == 0 && world_import.radio_message_post)
        world_import.radio_message_post(8, msgtree_lookup("ZRV88HTO"), "ZRV88HTO.WAV", nullptr, 500, 15, 4);
    log_printf("%s tractor lock on \n", full_name(&d));
    if (craft_record* caught = target->is_player_craft() ? craft_record_of(target) : nullptr) caught->shields_down();
    switch (d.tow_after()) {
    case 0: return_to_base(d); break;
    case 3: {
        dynamic* to = dynamic_resolve(d.tow_destination);
        set_target(d, to);
        d.escorted = d.leader = to ? head_handle(to) : handle32{};
        break;
    }
    case 4:
        ask_for_orders(d);
        [[fallthrough]];
    case 1:
        set_target(d, nullptr);
        d.goal = {};
        order_stop(d);
        break;
    default:
        // Without a destination that still resolves, the tug keeps the goal and state it had.
        if (dynamic* to = dynamic_resolve(d.tow_destination)) {
            d.goal = head_handle(set_target(d, to));
            d.state = 2;
        }
        break;
    }
}

// Step 38: terrain following on planet surfaces.
void terrain_step(dynamic& d, int32_t dt) {
    if (d.transit || !on_planet_surface(d)) return;
    const objdef* def = d.definition();
    if (!def || !(def->class_flags & 0x08)) return;
    if (d.grace_ms >= 1000 || d.derelict || d.standing_on || d.landed || d.is_afloat() || d.is_under_water() ||
        is_disabled(d) || d.liftoff_ms != 0)
        return;
    if (d.state == 15 && !(d.goal_distance > 750.0f)) return;
    // Long ticks are cut into steps of at most 50 ms: 120 becomes 50, 50 and 20.
    for (int32_t left = dt; left > 0; left -= 50) terrain_follow(d, left > 50 ? 50 : left);
}

}  // namespace

vec3d tow_point(const dynamic& tug) {
    const dynamic* towed = dynamic_resolve(tug.tow_target);
    if (!towed) return tug.position;
    // The hook lies one sum of the radii from the tug, 30 degrees down from straight behind in its
    // own frame. Radii 60 and 40 give x = 100 and the offset (-86.6, 0, -50).
    const double x = double(tug.radius) + towed->radius;
    // A network client hangs the towed object behind the tug where the frame
    // draws the tug (its own tow is not followed, so a loop of tows ends);
    // a program that masters its objects uses the tug's position.
    vec3d base = tug.position;
    if (multiplayer_program && !dedicated_server && dynamics_import.frame_clock && !tug.orbit_centre)
        base = tug.extrapolated_position(dynamics_import.frame_clock());
    return vec3d_add(base, obj_transform_rotate(vec3d(-0.866 * x, 0, -0.5 * x), tug.transform));
}

// Shortens the countdown from outside the update but stops at 1, so that the next update still
// finds it running and does the repair and announcements itself: 3000 less 5000 gives 1, not 0.
// The held value 0x80000000 is left alone.
void dynamic::advance_rebuild(int32_t ms) {
    if (rebuild_countdown == 0 || uint32_t(rebuild_countdown) == 0x80000000u) return;
    rebuild_countdown -= ms;
    if (rebuild_countdown <= 0) rebuild_countdown = 1;
}

void dynamic::follow_tug() {
    const dynamic* tug = dynamic_resolve(towed_by);
    tractor_candidate = {};
    detach(*this);
    if (!tug) return;
    const vec3d hook = tow_point(*tug);
    steer_block.goal = hook;
    steer_block.goal_set = 1;
    // Here the object sits on the hook at once. In the other branch the gap halves each tick: 80,
    // 40, 20.
    if (multiplayer_program || tug->transit) {
        steer_block.position = hook;
    } else {
        // The single-player program eases the towed object in.
        steer_block.position = vec3d((steer_block.position.x + hook.x) * 0.5, (steer_block.position.y + hook.y) * 0.5,
                                     (steer_block.position.z + hook.z) * 0.5);
    }
    // Turning the first axis alone would leave the roll open; the second call lines up the lateral
    // axes as well.
    turn_towards(*this, 0, tug->transform.axis(0), transform.axis(0), 2000.0f, 1024, 0, nullptr);
    turn_towards(*this, 0, tug->transform.axis(1), transform.axis(1), 1500.0f, 1024, 0, nullptr);
}

void dynamic::update(int32_t dt) {
    dynamic& d = *this;
    // 1.-3.
    if (d.transit_countdown >= 0 && d.transit_countdown != -200.0f) d.transit_countdown -= float(dt) / 1000.0f;
    if (d.contact_countdown > 0) {
        d.contact_countdown -= dt;
        if (d.contact_countdown <= 0) {
            d.contact_countdown = 0;
            rebuild_contacts();
        }
    }
    if (has_graphics()) {
        gas_damage(d);
        if (damage_fx.impact) {
            d.state_bits = uint8_t(d.state_bits & ~0x80);
            damage_smoke(d);
        }
    }
    // 4.-5.
    d.tick_start = d.position;
    d.collision_start = d.tick_start;
    steer_block.position = d.position;
    steer_block.goal = d.position;
    steer_block.goal_set = 0;
    d.countdown_1473 = run_down(d.countdown_1473, dt);
    // 6. Stranding.
    if (d.order != 0) {
        // An order puts the timer back to 0, so only an unbroken time without orders strands an
        // object. Objects with a script id are not counted.
        d.stranded_timer = 0;
    } else if (is_active(d) && is_ai(d) && d.script_id() == 0) {
        if (d.stranded_timer == 0) {
            d.stranded_timer = stranded_timeout_ms;
        } else {
            // Reaching 0 ends it too: a timer that lands on 0 would
            // otherwise start again and never strand anybody.
            d.stranded_timer -= dt;
            if (d.stranded_timer <= 0) {
                d.destroy(nullptr, false, "Stranded");
                d.stranded_timer = 0;
                return;
            }
        }
    }
    // 7.-9.
    arrival_shimmer(d);
    d.arrival_fx_timer = run_down(d.arrival_fx_timer, dt);
    if (d.expiry > 0) {
        d.expiry -= dt;
        if (d.expiry <= 0) {
            log_printf("Disabled/SOS object %s was destroyed\n", full_name(&d));
            d.expiry = 0;
            d.vanish();
            return;
        }
    }
    // 10.-12.
    check_tractor_candidate(d);
    if (const ::region* r = region_from_handle(d.region); d.goal_region > 0 && r && d.goal_region == r->index) {
        d.goal_region = -1;
        d.route_gate = {};
    }
    if (ti_tag* tag = ti_tag_from_handle(d.keyed_record)) tag->keep_alive_ms = run_down(tag->keep_alive_ms, dt);
    // 13. Rebuild.
    if (d.rebuild_countdown != 0) {
        // The lowest int32_t marks a rebuild that is on hold: only impact marks still age. It must
        // be caught before the subtraction, which would overflow.
        if (uint32_t(d.rebuild_countdown) == 0x80000000u) {
            d.expire_impact_marks(dt);
            return;
        }
        d.rebuild_countdown -= dt;
        if (d.rebuild_countdown > 0) {
            d.expire_impact_marks(dt);
            wreck_sink(d);
            return;
        }
        // The object is active again from here, and the rest of this same update already runs for
        // it.
        end_rebuild(d);
    }
    // 14.-16.
    if (d.grace_ms != 0) {
        d.grace_ms -= dt;
        if (d.grace_ms <= 0) {
            d.grace_ms = 0;
            d.grace_object = {};
        }
    }
    if (lifetime_step(d, dt)) return;
    if (is_active(d) && is_ai(d) &&
        (std::fabs(steer_block.position.x) > range_limit || std::fabs(steer_block.position.y) > range_limit ||
         std::fabs(steer_block.position.z) > range_limit))
        d.destroy(nullptr, false, "Range Limit");
    // 17.-20.
    spin_step(d);
    tumble_step(d, dt);
    d.drop_trail_marker();
    // A weapon that flew is done: nothing below runs for it, commit_motion included.
    if (weapon_flight(d, dt)) return;
    // 21.-25.
    tube_step(d, dt);
    if (d.liftoff_ms != 0) {
        // Levelling is left to the last three seconds of the lift-off.
        if (d.liftoff_ms < 3000) self_level(d, dt);
        d.liftoff_ms = run_down(d.liftoff_ms, dt);
    }
    d.patrol_wait_ms = run_down(d.patrol_wait_ms, dt);
    d.hit_timer_ms = run_down(d.hit_timer_ms, dt);
    if (d.break_timer_ms != 0) {
        d.break_timer_ms = run_down(d.break_timer_ms, dt);
        if (d.break_timer_ms == 0) d.jink_code = 0;
    }
    // Passes over 0 to negative values, which think_and_steer reads as a timer already used.
    if (d.align_timer_ms != 0) {
        d.align_timer_ms -= dt;
        if (d.align_timer_ms == 0) d.align_timer_ms = -1;
    }
    if (d.refire_ms != 0) d.refire_ms = run_down(d.refire_ms, muldiv_sat(dt, gun_efficiency(d), 100));
    turret_step(d, dt);
    // 26.-29. The model's transition clock first, unless a draw ran it
    // since the last tick: effects end on a server and off screen too.
    node_effect_tick(model_handles().resolve(d.model));
    cloak_update(d, dt);
    if (d.countdown_byte != 0) --d.countdown_byte;
    if (d.is_commander_body()) {
        if (d.exertion == 0) {
            // At 50 ms a rest gives 25 on a surface and 100 elsewhere, up to 60000. Exertion costs
            // 50, five times that with bit 2, and about a third of it off a surface.
            d.stamina += on_planet_surface(d) ? dt / 2 : 2 * dt;
            if (d.stamina > 60000) d.stamina = 60000;
        } else {
            double loss = dt;
            if (d.exertion & 2) loss *= 5;
            if (!on_planet_surface(d)) loss *= 0.3333;
            d.stamina = std::max(0, int32_t(d.stamina - loss));
        }
    }
    if (d.jump_countdown_ms != 0) {
        const ::objdef* def = d.definition();
        // A ready carrier drive scales the time by jump_recharge_ms / 1500, so 3000 counts twice
        // as fast. Otherwise two percentages are multiplied, hence the 10000: 80 for engines and
        // 50 for towing turn 50 ms into 20.
        if (d.owner_slot == 0 && d.carrier_jump_drive_ready())
            d.jump_countdown_ms = run_down(d.jump_countdown_ms, muldiv_sat(dt, def ? def->jump_recharge_ms : 0, 1500));
        else
            d.jump_countdown_ms = run_down(d.jump_countdown_ms, muldiv_sat(dt, engine_efficiency(d) * towing_speed_percent(d), 10000));
    }
    if (d.script && d.nav_cursor == 0) run_nav_order(d);
    // 30. Condition, shields, self-repair.
    condition_step(d, dt);
    // 31.-33. Motion, gun mounts.
    if (!d.towed_by) {
        if (d.is_person()) {
            // A person moves by its own step.
            person_motion_step(d, dt);
        } else {
            craft_motion_step(d, dt);
        }
    } else {
        // Motion is skipped in tow, and the bit makes the speed 0 further down, after the steering
        // has had its say.
        d.event_bits = uint8_t(d.event_bits | event_towed);
    }
    if (is_ai(d)) {
        dynamic* target = dynamic_resolve(d.target);
        for (int set = 0; set < 3; ++set) aim_gun_mounts(d, target, set, 0);
    } else if (const craft_record* record = craft_record_of(&d)) {
        aim_gun_mounts(d, dynamic_resolve(record->craft_target), d.gun_weapon_set, d.gun_mount_value);
    }
    if (!on_planet_surface(d)) planet_proximity(d, dt);
    d.expire_impact_marks(dt);
    // 34.-36.
    think_and_steer(d, dt);
    if (d.is_person()) person_step(d, dt);
    // Comes after thinking and steering, so the hook overrides whatever they chose, and before
    // commit_motion, which takes over the result.
    if (d.towed_by) follow_tug();
    if (d.event_bits & event_towed) d.speed = 0;
    commit_motion(d);
    // 37.-38.
    tow_step(d, dt);
    terrain_step(d, dt);
}

namespace {

// Step 5 of a copy: a destroyed standing structure of a wreck-leaving class
// sinks and rises from its keyed record's height while the countdown runs.
void copy_wreck_sink(dynamic& d) {
    if (!is_active(d) || !ti_tag_from_handle(d.keyed_record)) return;
    wreck_sink(d);
}

// Step 7 of a copy: the beams its master shows sweep along their offsets
// until their time runs out; a copy fires nothing itself.
void copy_turret_beams(dynamic& d, int32_t ms) {
    const objdef* def = d.definition();
    if (!def || def->turret_count <= 0) return;
    std::span<uint8_t> bytes = block_bytes(d.turrets);
    const size_t count = std::min(size_t(def->turret_count), bytes.size() / sizeof(turret_entry));
    for (size_t i = 0; i < count; ++i) {
        turret_entry t;
        std::memcpy(&t, bytes.data() + i * sizeof t, sizeof t);
        // Only turrets with this byte set are handled; it is cleared together with the aim when
        // the target is gone or the time is up.
        if (!t.byte_155) continue;
        const object_core* target = static_cast<const object_core*>(head_resolve(t.target));
        if (!target) {
            t.aiming_ms = 0;
            t.byte_155 = 0;
        } else if (t.aiming_ms > 0) {
            // Taken from the mount on each tick, so the beam stays attached while the copy moves.
            t.muzzle = turret_mount_point(d, int(i));
            const objdef* weapon = objdef_from_handle(objdef_handle(t.weapon_class));
            t.aim_point = turret_beam_end(t.muzzle, target->transform.origin, t.aim_direction, t.aiming_ms, 0,
                                          weapon ? weapon->lifetime_ms : 0, float(def->weapon_range));
            t.aiming_ms -= ms;
            if (t.aiming_ms <= 0) {
                t.aiming_ms = 0;
                t.byte_155 = 0;
            }
        }
        std::memcpy(bytes.data() + i * sizeof t, &t, sizeof t);
    }
}

}  // namespace

// Keeps a copy going between messages from its master: timers, effects, beams and rebuild run
// here, but it does not think, pick targets or launch. Motion comes from one of several sources,
// namely transit, orbit, the tug or net_motion_drift. tow_step also calls this for a towed copy.
void remote_update(dynamic& d, int32_t ms) {
    // 1.-2.
    if (d.transit_countdown >= 0 && d.transit_countdown != -200.0f) d.transit_countdown -= float(ms) * 0.001f;
    if (d.contact_countdown > 0) {
        d.contact_countdown -= ms;
        if (d.contact_countdown <= 0) {
            d.contact_countdown = 0;
            rebuild_contacts();
        }
    }
    if (in_game) {
        gas_damage(d);
        if (damage_fx.leak) damage_smoke(d);
    }
    // 3.
    d.tick_start = d.position;
    d.collision_start = d.tick_start;
    steer_block.position = d.collision_start;
    steer_block.goal_set = 0;
    steer_block.goal = steer_block.position;
    // 4.
    arrival_shimmer(d);
    d.arrival_fx_timer = run_down(d.arrival_fx_timer, ms);
    // 5. Rebuild of a destroyed standing structure.
    if (d.rebuild_countdown != 0) {
        if (uint32_t(d.rebuild_countdown) == 0x80000000u) {
            d.expire_impact_marks(ms);
            return;
        }
        d.rebuild_countdown -= ms;
        if (d.rebuild_countdown > 0) {
            d.expire_impact_marks(ms);
            copy_wreck_sink(d);
            return;
        }
        // Repaired and re-armed without the script events that end_rebuild raises, and whether or
        // not the object had started before.
        repair(d);
        rearm_missiles(d);
        reset_bays(d);
        d.rebuild_countdown = 0;
        d.life = life_active;
        rebuild_contacts();
    }
    // 6.-8.
    d.expire_impact_marks(ms);
    copy_turret_beams(d, ms);
    if (d.lifetime != 0) {
        d.lifetime -= ms;
        if (d.lifetime == 0) d.lifetime = -1;
    }
    if (d.lifetime < 0 && is_active(d) && d.is_missile()) {
        // Every machine detonates its own copy: no message waits for it.
        const ::objdef* def = d.definition();
        d.lifetime = def ? def->lifetime_ms : 0;
        // The second argument is true here and false where dynamic::update destroys its own
        // objects.
        d.destroy(nullptr, true, "Self-Detonation");
    }
    // 9.-10.
    if (!d.transit) {
        // Only a copy with an orbit centre runs the motion and steering steps itself.
        if (d.orbit_centre) {
            craft_motion_step(d, ms);
            steer(d, float(ms) * 0.001f);
            if (d.event_bits & event_towed) d.speed = 0;
        }
    } else {
        transit_step(d, ms);
    }
    cloak_update(d, ms);
    d.drop_trail_marker();
    // 11.
    if (dynamic* towed = dynamic_resolve(d.tow_target); towed && !(towed->flags & object_remote)) towed->update(ms);
    if (d.towed_by) {
        d.event_bits = uint8_t(d.event_bits | event_towed);
        d.follow_tug();
    }
    // 12. A copy in free flight is carried on between its master's
    // messages, not left to jump at the next one.
    net_motion_drift(d, ms);
    commit_motion(d);
}
