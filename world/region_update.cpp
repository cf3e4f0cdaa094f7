// The per-tick region update, the impact view, the per-frame ageing and the
// world tick's region steps (see region_update.h).
#include "world/region_update.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/crash_pass.h"
#include "world/craft_docking.h"
#include "world/craft_energy.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/person_standins.h"
#include "world/proximity.h"
#include "world/region_ageing.h"
#include "world/region.h"
#include "world/region_index.h"
#include "world/region_records.h"
#include "world/script_events.h"
#include "world/walk_ahead.h"

impact_view_state impact_view;
uint8_t launch_requests = 0;
bool collisions_off = false;
bool age_paused = false;
bool region_walk_ahead = true;
bool region_update_ahead = true;

std::span<const size_t> update_first_reads() { return walk_ahead_detail::update_fields; }

platform::handle32 tactical_map_region;

namespace {

// The regions (by index) a drawn frame aged since the last world tick: their
// frames step them, so the tick's own ageing leaves them alone. A frame that
// runs a tick would otherwise step a dying craft's break-up twice.
std::vector<int16_t> frame_aged_regions;

bool aged_by_a_frame(const region& r) {
    return std::find(frame_aged_regions.begin(), frame_aged_regions.end(), r.index) != frame_aged_regions.end();
}

using platform::handle32;

object_core* update_core_resolve(handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

bool ai_home(const dynamic& d, int class_type) {
    const dynamic* home = dynamic_resolve(d.home);
    return home && home->owner_slot < 0 && (class_type < 0 || class_type_of(*home) == class_type);
}

// Steps 2 and 3: the first pass and the crowd flags.
void first_pass(region& r, bool drawn, bool in_view) {
    int missiles = 0, station_missiles = 0, carrier_missiles = 0;
    int persons = 0, station_persons = 0, carrier_persons = 0;
    walk_ahead ahead(r.objects);
    for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next), ahead.step()) {
        d->state_bits = uint8_t(d->state_bits & ~(0x08 | state_missile_at_player));
        if (!drawn && dynamics_import.release_model_effects) dynamics_import.release_model_effects(d);
        d->collision_start = d->tick_start;
        if (d->is_missile() && ai_home(*d, -1)) {
            ++missiles;
            if (ai_home(*d, 26)) ++station_missiles;
            if (ai_home(*d, 24)) ++carrier_missiles;
        }
        if (r.surface_kind == 0 && d->is_person()) {
            if (d->person_id < 0) ++persons;
            if (ai_home(*d, 26)) ++station_persons;
            if (ai_home(*d, 24)) ++carrier_persons;
        }
        if (in_view) d->renew_expiry();
    }
    auto flag = [&r](int16_t bit, bool on) { r.flags = int16_t(on ? (r.flags | bit) : (r.flags & ~bit)); };
    flag(crowd_ai_missiles, missiles > 16);
    flag(crowd_station_missiles, station_missiles >= 9);
    flag(crowd_carrier_missiles, carrier_missiles >= 5);
    flag(crowd_persons, persons >= 9);
    flag(crowd_station_persons, station_persons >= 5);
    flag(crowd_carrier_persons, carrier_persons >= 5);
}

// Step 4c: a tow whose link no longer holds is let go.
void check_tow_link(dynamic& d) {
    dynamic* tug = dynamic_resolve(d.towed_by);
    if (tug && tug->has_tow_link()) return;
    if (tug && tug->owner_slot == 0 && world_import.radio_message_post)
        world_import.radio_message_post(8, msgtree_lookup("ZRV88ITO"), "ZRV88ITO.WAV", nullptr, 500, 15, 4);
    d.towed_by = {};
    log_printf("%s lost tractor lock\n", full_name(&d));
    if (damage_import.radar_contact_refresh) damage_import.radar_contact_refresh(&d);
}

// Step 4e: the player's craft launches what the flight controls asked for.
void serve_launch_requests(dynamic& d) {
    craft_record* record = craft_record_of(&d);
    const objdef* def = d.definition();
    const bool ready = record && !d.transit && record->weapons_engaged;
    if (launch_requests & launch_main_weapon) {
        if (ready && def && (d.has_guns() || record->kind_vehicle)) {
            if (def->mount_count > 0) record->launch(1);
            else if (def->turret_count > 0) record->launch(3);
        }
    }
    if ((launch_requests & launch_store_weapon) && ready && d.has_weapon_pods()) record->launch(4);
    launch_requests = 0;
}

// Step 4f: objects riding on this one keep their place on it and turn with it.
void carry_riders(dynamic& d, const obj_transform& before) {
    for (handle32 link = d.attached; !block_bytes(link).empty();) {
        std::span<uint8_t> bytes = block_bytes(link);
        if (bytes.size() < sizeof(attachment_node)) break;
        attachment_node node;
        std::memcpy(&node, bytes.data(), sizeof node);
        link = node.next;
        object_core* rider = update_core_resolve(node.object);
        if (!rider) continue;
        const vec3d place = vec3d_add(d.position, obj_transform_rotate(node.offset, d.transform));
        rider->position = place;
        rider->transform.origin = place;
        for (int i = 0; i < 3; ++i) {
            // The axis in the carrier's old frame, then back out in its new one.
            const vec3d local = obj_transform_unrotate(rider->transform.axis(i), before);
            const vec3d turned = obj_transform_rotate(local, d.transform);
            rider->transform.set_axis(i, turned.x, turned.y, turned.z);
        }
        rider->transform.rotated = 1;
        region_index_moved(*rider);
    }
}

// Step 4g: the object's place on what it stands on follows where it is now.
void renew_standing_offset(dynamic& d) {
    if (dynamic* under = dynamic_resolve(d.standing_on)) attach(*under, d);
}

void update_object(dynamic& d, int32_t dt, bool plays) {
    const obj_transform before = d.transform;
    fire_request = false;
    const bool remote = (d.flags & object_remote) != 0;
    if (!d.towed_by) {
        if (remote) {
            remote_update(d, dt);
        } else {
            if (d.maneuver >= 13 && d.maneuver <= 15) check_path_obstacles(d, dt);
            d.update(dt);
        }
    } else {
        if (remote) remote_update(d, dt);
        check_tow_link(d);
    }
    if (fire_request) {
        if (d.is_person()) fp_combat(d);
        else gun_fire_control(d);
    }
    if (plays && &d == dynamics_player_craft()) serve_launch_requests(d);
    carry_riders(d, before);
    renew_standing_offset(d);
}

// Step 5: the region's shots.
void update_shots(region& r, int32_t dt) {
    for (object_core* shot = update_core_resolve(r.shots); shot; shot = update_core_resolve(shot->next)) {
        shot->tick_start = shot->position;
        shot->collision_start = shot->position;
        bool moved = false;
        if (shot->lifetime != -2) {
            if (shot->grace_ms != 0) {
                shot->grace_ms -= dt;
                if (shot->grace_ms <= 0) {
                    shot->grace_ms = 0;
                    shot->grace_object = {};
                }
            }
            if (shot->lifetime != 0) {
                shot->lifetime -= dt;
                if (shot->lifetime <= 0) {
                    shot->lifetime = -1;
                    if (!(shot->flags & shot_no_miss_log) && log_level > 3)
                        log_printf("%s missed target\n", full_name(shot->as_dynamic()));
                }
            }
            if (shot->lifetime > 0 || (shot->flags & shot_outlives_lifetime)) {
                steer_block.position = shot->position;
                shot_update(*shot, dt);
                moved = true;
            }
        }
        if (!moved && shot->lifetime != -2) continue;
        if (shot->lifetime != -2 || shot->life != life_active) continue;
        const objdef* def = shot->core_definition();
        if (def && (def->class_flags & 0x800)) continue;
        // Out of energy: the shot becomes the depletion class and dies.
        shot->class_index = int16_t(fallback_class);
        shot->core_def = objdef_handle(fallback_class);
        const objdef* depleted = shot->core_definition();
        shot->lifetime = depleted ? depleted->lifetime_ms : -1;
        object_destroy(*shot, nullptr, false, "Energy Depletion");
    }
}

// Step 7: the impact view pulls out, settles and returns.
void animate_impact_view(int32_t dt) {
    impact_view_state& v = impact_view;
    switch (v.state) {
    case 1:
        v.distance += float(dt) * 152.4f / 1000.0f;
        v.pitch -= muldiv_sat(int32_t(uint32_t(v.pitch) + 0x40000000u), dt, 5000);
        v.yaw += muldiv_sat(0x071C0000, dt, 1000);
        break;
    case 2: {
        const int target = int(v.target_distance);
        v.pitch -= muldiv_sat(int32_t(uint32_t(v.pitch) + 0x40000000u), dt, 500);
        v.distance += float(dt) / 1000.0f * (float(target) - v.distance);
        if (v.distance > float(target)) v.distance = float(target);
        v.yaw += muldiv_sat(0x0AAA0000, dt, 1000);
        break;
    }
    case 3:
        v.distance -= float(dt) / 1000.0f * v.distance;
        if (v.distance < impact_view_near) {
            v.distance = impact_view_near;
            v.state = 0;
        }
        if (v.distance < v.target_distance * 7.0f / 8.0f) v.pitch -= int32_t(double(v.pitch) * dt * 0.0005);
        v.yaw -= int32_t(double(dt) / 1000.0 * 298261600.0);
        break;
    default: break;
    }
}

// The fade step of one object of the walk.
void fade(object_head* head) {
    if (!(head->flags & object_placed)) return;
    auto* object = static_cast<object_core*>(head);
    const uint8_t life = object->life;
    if (life == life_active || life == life_vanished || life == life_deactivated) return;
    object->life = uint8_t(life + 1);
    if (life == 29) {
        if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
        forget_dynamic(object, true);
    }
}

// The fade and dying steps of every object of the walk, `ms` on.
void age_region(region& r, int32_t ms) {
    if (age_paused) return;
    for (object_head* head = r.first_object(); head; head = r.next_object()) {
        prefetch_walk_fields(head_resolve(head->next));
        fade(head);
        if ((head->flags & object_placed) && (head->flags & object_is_dynamic))
            static_cast<object_core*>(head)->as_dynamic()->dying_step(ms);
    }
}

}  // namespace

region* viewed_region() {
    if (region* r = region_from_handle(tactical_map_region)) return r;
    const dynamic* player = dynamics_player_craft();
    return player ? region_from_handle(player->region) : nullptr;
}

void region_update_dynamics(int32_t dt, region& r, bool drawn) {
    const bool graphics = !dedicated_server;
    const bool in_view = !graphics || viewed_region() == &r;
    // The player's keys launch in a process that plays: the single-player
    // program keeps `dedicated_server` set, so that flag cannot tell it.
    const bool plays = in_game && !console_mode;
    first_pass(r, drawn, in_view);
    const region_index_scope indexed(r);
    for (dynamic* d = dynamic_resolve(r.objects); d;) {
        const handle32 next = d->next;
        update_ahead_step(*d);
        update_object(*d, dt, plays);
        // Also what the network layer or a tow wrote straight into it.
        region_index_moved(*d);
        // An object that left the region during its update hands on the
        // link it had; otherwise its own link (objects it linked after
        // itself are updated in this tick too).
        d = d->region == region_handle(r.index) ? dynamic_resolve(d->next) : dynamic_resolve(next);
    }
    update_shots(r, dt);
    if (!collisions_off) crash_region_pass(r);
    r.purge_dead(true);
    if (region_from_handle(impact_view.region) == &r) animate_impact_view(dt);
}

void region::age_objects(int32_t frame_ms) {
    if (!aged_by_a_frame(*this)) frame_aged_regions.push_back(index);
    age_region(*this, frame_ms);
}

void region_ageing_reset() { frame_aged_regions.clear(); }

void world_tick_marks(int32_t tick_ms, bool transition_running) {
    const dynamic* player = dynamics_player_craft();
    const region* player_region = player ? region_from_handle(player->region) : nullptr;
    for_each_loaded_region([&](region& r) {
        if (r.trail_count > 0 || r.trails) {
            if (transition_running) r.clear_trails();
            else r.age_trails(tick_ms);
        }
        r.flags = int16_t(r.flags & ~(region_update_mark | region_detail_mark | region_detail_mark_2));
        if (&r == player_region) r.flags = int16_t(r.flags | region_update_mark | region_detail_mark);
        if (&r == region_from_handle(tactical_map_region)) r.flags = int16_t(r.flags | region_update_mark);
    });
    if (dedicated_server) {
        if (world_import.mark_observed_regions) world_import.mark_observed_regions();
        else for_each_loaded_region([](region& r) { r.flags = int16_t(r.flags | region_update_mark); });
        return;
    }
    for_each_loaded_region([](region& r) {
        if (r.surface_kind == 0) r.flags = int16_t(r.flags | region_update_mark);
    });
    for (int slot = 0; craft_records && slot < craft_record_count; ++slot) {
        craft_record* c = craft_record_at(slot);
        if (!c || c->slot_state == slot_aboard) continue;
        if (region* r = region_from_handle(c->region)) {
            r->flags = int16_t(r->flags | region_update_mark | (slot == 0 ? region_detail_mark : 0));
        }
    }
}

void world_tick_updates(int32_t tick_ms) {
    crash_counters = {};
    damage_fx_settings_read();
    proximity_warning_tick(tick_ms);
    surface_tick(tick_ms);
    region* viewer = dedicated_server ? region_from_handle(tactical_map_region) : viewed_region();
    if (dynamics_player_craft()) {
        // The HUD's cloak-flicker indicator lasts one tick unless renewed.
        for (int slot = 0; craft_records && slot < craft_record_count; ++slot)
            if (craft_record* c = craft_record_at(slot)) c->craft_bits = uint8_t(c->craft_bits & ~craft_cloak_flicker);
    }
    {
        // A battle's hits and kills each ask every scripted object: the
        // listeners come from an index rather than a walk of the world per
        // event (built again only when an object list or a script changed).
        const script_listener_scope listeners;
        for_each_loaded_region([&](region& r) {
            if (!(r.flags & region_update_mark)) return;
            region_update_dynamics(tick_ms, r, &r == viewer);
            Anomaly_update(r, tick_ms);
        });
    }
    if (dynamics_player_craft()) {
        for (int slot = 0; craft_records && slot < craft_record_count; ++slot) {
            craft_record* c = craft_record_at(slot);
            if (!c || c->slot_state == slot_aboard) continue;
            // An EMD too weak to work switches itself off.
            if ((c->event_bits & 0x80) && c->emd_efficiency() < 20) c->event_bits = uint8_t(c->event_bits & ~0x80);
            craft_update(*c);
        }
    }
    // Holding fighters count down by world ticks, so a fast frame rate does
    // not shorten the holding pattern.
    if (dynamics_player_craft()) craft_hold_countdowns();
    designation_timers_step(tick_ms);
    // A server draws nothing, so nothing else ages its objects; the
    // single-player program keeps `dedicated_server` set and draws, and the
    // region its frames age steps once a frame, not once more a tick.
    if (dedicated_server)
        for_each_loaded_region([&](region& r) {
            if (!aged_by_a_frame(r)) age_region(r, tick_ms);
        });
    frame_aged_regions.clear();
}

void world_advance_rebuilds(int32_t ms) {
    for_each_loaded_region([ms](region& r) {
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) d->advance_rebuild(ms);
    });
}
