// The player's transition sequences: planetfall, the climb to orbit and the
// loss of the player's craft or of the carrier.
#include "world/transitions.h"

#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/craft_docking.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/losses.h"
#include "world/region.h"
#include "world/region_load.h"
#include "world/restart.h"
#include "world/transit.h"
#include "world/world_services.h"

int32_t transit_countdown = 0;
float transit_zoom_step = 0;
transition_view_links transition_view;

namespace {

constexpr uint8_t seq_order_owned = 0x01;    // a sequence owns the craft
constexpr uint8_t seq_order_descent = 0x02;  // the descent runs
constexpr uint32_t seq_approach_pitch = 0xD8000000u;

dynamic* seq_player() { return restart_import.player_craft ? restart_import.player_craft() : nullptr; }

void seq_set_view_target(const dynamic* object) {
    if (transition_view.view_target) *transition_view.view_target = head_handle(object);
}
// Without a camera (no scene) the view never counts as following nothing.
bool seq_view_follows_nothing() {
    return transition_view.view_target && !head_resolve(*transition_view.view_target);
}
void seq_set(int* value, int v) {
    if (value) *value = v;
}
void seq_set_angle(int index, uint32_t angle) {
    if (transition_view.angles[index]) *transition_view.angles[index] = angle;
}
void seq_turn_angle(int index, uint32_t by) {
    if (transition_view.angles[index]) *transition_view.angles[index] -= by;
}
float seq_distance() { return transition_view.distance ? *transition_view.distance : 0.0f; }
void seq_set_distance(float distance) {
    if (transition_view.distance) *transition_view.distance = distance;
}
void seq_terrain_invalidate() {
    if (transition_view.terrain_camera_invalidate) transition_view.terrain_camera_invalidate();
}
void seq_contacts_reset() {
    if (transit_import.view_caches_reset) transit_import.view_caches_reset();
    else if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}
void seq_drop_radio() {
    if (restart_import.radio_messages_free_all) restart_import.radio_messages_free_all();
}

bool seq_is_player_fighter(const dynamic& craft) { return craft.owner_slot >= 1 && craft.owner_slot <= 16; }

// The planet of the craft's planet location: its object, and its centre
// and radius (the location's own position when its object is not loaded).
object_core* seq_planet(const dynamic& craft, vec3d& centre, float& radius) {
    const region_location* location = planet_location(craft);
    // Both outputs are cleared first, so a craft without a planet location gives centre (0, 0, 0)
    // and radius 0. A null return alone does not tell that case from a planet whose object is not
    // loaded, which is why `transit_return_to_space` asks `planet_location` as well.
    centre = {};
    radius = 0;
    if (!location) return nullptr;
    std::memcpy(&centre, location->position, sizeof centre);
    object_core* planet = static_cast<object_core*>(head_resolve(location->static_object));
    if (planet) {
        centre = planet->position;
        radius = planet->radius;
    }
    return planet;
}

// The view mode of the cockpit of the craft's kind.
int seq_cockpit_view(const craft_record* c) {
    if (!c) return 6;
    return c->kind_carrier ? 0 : c->kind_support ? 12 : c->kind_vehicle ? 18 : 6;
}

// Ends the climb, the launch and the landing alike, dropping the target on both the object and its
// record. `craft` may be null; without a record view mode 6 is chosen.
void seq_common_ending(dynamic* craft) {
    transit_mode = 0;
    seq_set(transition_view.follow, 0);
    seq_set_view_target(nullptr);
    seq_set(transition_view.submode, 1);
    craft_record* c = craft_record_of(craft);
    if (craft) craft->target = {};
    if (c) {
        c->craft_target = {};
        c->keep_target = 0;
    }
    seq_set(transition_view.view_mode, seq_cockpit_view(c));
    seq_contacts_reset();
}

void seq_start(int mode, int32_t ms) {
    transit_mode = mode;
    transit_countdown = ms;
}

// Mode 3 for the player's craft (or, without one, for `lost`).
void seq_craft_lost(dynamic* lost, bool state_first) {
    dynamic* craft = seq_player();
    craft_record* c = craft_record_of(craft ? craft : lost);
    // A craft already marked lost is left alone, so a second report cannot start the 8000 ms
    // afresh or halve the view distance again.
    if (!c || c->slot_state == slot_lost) return;
    // The caller picks whether the preset hook runs with the slot already lost (`carrier_lost`) or
    // still in its old state (`player_craft_lost`). Either way the slot is lost by the time the
    // sequence starts.
    if (state_first) c->slot_state = slot_lost;
    if (transition_view.external_view_preset) transition_view.external_view_preset(3, 1, 2.0f);
    if (!state_first) c->slot_state = slot_lost;
    // The view starts at half its distance and gains a quarter of that each frame: from 2.0 it
    // starts at 1.0 and grows by 0.25. The step goes by frames and not by milliseconds, so the
    // frame rate sets how far it gets.
    const float halved = seq_distance() * 0.5f;
    seq_set_distance(halved);
    seq_start(3, 8000);
    transit_zoom_step = halved * 0.25f;
}

}  // namespace

void transit_update(int32_t frame_ms) {
    // When the followed object is gone the mode ends whatever time is left. Planetfall then runs
    // through 5, 6 and 7 on successive frames, and in mode 0 the call just clears the countdown.
    if (seq_view_follows_nothing()) {
        transit_end_step();
        return;
    }
    // A negative frame time counts as 0; converted as it is, it would become a huge unsigned turn.
    const uint32_t f = uint32_t(frame_ms > 0 ? frame_ms : 0);
    switch (transit_mode) {
        case 2:
            if (transit_countdown < 5000) {
                for (int i = 0; i < 3; ++i) seq_set_angle(i, 0);
                seq_set(transition_view.submode, 3);
            }
            break;
        case 3:
            // The first 2000 of the 8000 ms only zoom out. After that 0x30000 per ms turns the
            // first angle by about 16.5 degrees a second, and 0x10000 the second by about 5.5.
            if (transit_countdown < 6000) {
                seq_turn_angle(0, f * 0x30000u);
                seq_turn_angle(1, f * 0x10000u);
            }
            seq_set_distance(seq_distance() + transit_zoom_step);
            break;
        case 4:
            seq_turn_angle(0, f * 0x30000u);
            seq_turn_angle(1, f * 0x10000u);
            break;
        case 5: {
            if (dynamic* craft = seq_player()) {
                vec3d centre;
                float radius = 0;
                seq_planet(*craft, centre, radius);
                // The orbit shrinks with the countdown: 290000 above the planet's radius at 6000
                // ms, 170000 at 3000 and 50000 at the end. This replaces the value
                // `transit_autopilot_to` set.
                craft->orbit_radius = int32_t(double(transit_countdown) * 40 + 50000 + double(radius));
            }
            seq_set_distance(float(transit_countdown) * 0.0005f + 0.4f);
            seq_set_angle(0, uint32_t(muldiv_sat(0x10000000, transit_countdown, 6000)) + 0x41000000u);
            // 36000 is six times the length of the mode, so the angle only moves from 5/6 of the
            // approach pitch (-46.875 degrees) to all of it (-56.25).
            seq_set_angle(1, uint32_t(muldiv_sat(int32_t(seq_approach_pitch), 36000 - transit_countdown, 36000)));
            break;
        }
        case 6:
            // The first 1000 of the 4000 ms hold the camera where the approach left it. Then `t`
            // grows from 0 to 3000: the second angle starts at 0xD80320FF, next to the approach's
            // last 0xD8000000, so the view does not jump, and ends at 0x190320FF, while the
            // distance goes from 0.4 to 1.6.
            if (transit_countdown < 3000) {
                const int32_t t = 3000 - transit_countdown;
                seq_set_angle(0, 0x41000000u - uint32_t(muldiv_sat(0x10000000, t, 6000)));
                seq_set_angle(1, uint32_t(muldiv_sat(0x41000000, t, 3000)) - 0x27FCDF01u);
                seq_set_distance(float(t) * 0.0004f + 0.4f);
            }
            break;
        default: break;
    }
    // A countdown already at 0 ends nothing. Overshoot is not carried on: with 20 ms left a 50 ms
    // frame ends the mode, and the next one gets its full length.
    if (transit_countdown > 0) {
        transit_countdown -= int32_t(f);
        if (transit_countdown < 1) transit_end_step();
    }
}

void transit_end_step() {
    transit_countdown = 0;
    dynamic* craft = seq_player();
    craft_record* c = craft_record_of(craft);
    switch (transit_mode) {
        case 1:
            if (craft && c) {
                // The climb ends exactly at the exit point `transit_return_to_space` stored,
                // however far the flight got. Position and transform origin are written together
                // so that they agree.
                craft->position = craft->transform.origin = c->transit_position;
                c->order_bits = uint8_t(c->order_bits & ~(seq_order_owned | seq_order_descent));
                const objdef* def = craft->definition();
                craft->cruise_speed = float(def ? def->max_speed : 0);
                c->autopilot = 0;
            }
            seq_common_ending(craft);
            break;
        case 2:
        case 7:
            if (craft) hide_model(*craft);
            seq_common_ending(craft);
            break;
        case 3:
            transit_mode = 0;
            // A slot in the bailed-out state keeps it. For fighters, slots 1 to 16 become indexes
            // 0 to 15 of `fc_destroyed`, which is called before the slot is set aboard because its
            // test reads the old state.
            if (c && c->slot_state != slot_bailed_out) {
                if (seq_is_player_fighter(*c) && c->slot_state != slot_aboard && damage_import.fc_destroyed)
                    damage_import.fc_destroyed(c->owner_slot - 1);
                c->slot_state = slot_aboard;
            }
            seq_drop_radio();
            break;
        case 4:
            transit_mode = 0;
            if (craft_record* carrier = craft_record_at(0)) carrier->slot_state = slot_aboard;
            if (gamer) gamer->carrier_destroyed();
            seq_drop_radio();
            break;
        case 5:
            if (!craft) {
                transit_mode = 0;
                break;
            }
            craft->maneuver = 2;
            craft->state = 6;
            transit_enter_planet();
            // Has to come after `transit_enter_planet`, which clears both of these bits.
            if (c) c->order_bits = uint8_t(c->order_bits | seq_order_owned | seq_order_descent);
            seq_start(6, 4000);
            if (c && !c->kind_vehicle && !c->kind_body) c->current_speed = 250;
            if (c) c->flight_state = 0;
            if (seq_is_player_fighter(*craft)) sound_queue_voice("ZRV6.WAV", 4000);
            break;
        case 6:
            // A fighter had its voice line at the start of the descent and gets the pilot's radio
            // message here; other craft get the voice line now.
            if (craft && seq_is_player_fighter(*craft) && factory_import.pilot_radio_message)
                factory_import.pilot_radio_message(craft->owner_slot, msgtree_lookup("PILOT_PLANETFALL"));
            else if (craft && !seq_is_player_fighter(*craft))
                sound_queue_voice("ZRV6.WAV", 4000);
            if (craft) craft->start_trail();
            // `transit_update` has no case for mode 7, so the camera keeps the descent's last
            // angles and distance for these 1500 ms.
            seq_start(7, 1500);
            break;
        default: break;
    }
}

void player_craft_lost(dynamic* body) {
    loss_record("player_craft_lost", body);
    seq_craft_lost(body, false);
}

void carrier_lost(dynamic* craft) {
    loss_record("carrier_lost", craft);
    seq_craft_lost(craft, true);
}

void carrier_destroyed() {
    loss_record("carrier_destroyed", nullptr);
    craft_record* carrier = craft_record_at(0);
    if (!carrier || carrier->slot_state == slot_lost) return;
    // A process without a player craft of its own (a dedicated server)
    // switches nobody onto the carrier.
    if (seq_player()) player_switch_craft(0);
    if (transition_view.external_view_preset) transition_view.external_view_preset(7, 1, 2.0f);
    // Marks the carrier so that another call returns at the check above. `seq_craft_lost` passes
    // over a lost record too, so it cannot replace mode 4 by mode 3 for the carrier.
    carrier->slot_state = slot_lost;
    seq_start(4, 8000);
}

void transit_autopilot_to(const vec3d& point) {
    dynamic* craft = seq_player();
    craft_record* c = craft_record_of(craft);
    if (!craft || !c) return;
    const vec3d direction = vec3d_normalize(vec3d_sub(craft->position, point));
    vec3d centre;
    float radius = 0;
    object_core* planet = seq_planet(*craft, centre, radius);
    craft->orbit_centre = head_handle(planet);
    craft->orbit_radius = int32_t(double(radius) + 50000);
    const double reach = double(craft->orbit_radius);
    c->transit_position = vec3d_add(point, vec3d(direction.x * reach, direction.y * reach, direction.z * reach));
    c->transit_position_2 = point;
    seq_set(transition_view.follow, 1);
    seq_set(transition_view.submode, 1);
    seq_set_view_target(craft);
    seq_set_angle(0, 0);
    seq_set_angle(1, seq_approach_pitch);
    seq_set_angle(2, 0);
    craft->weapon_attached = 0;
    craft->orbit_tilt[1] = 0;
    craft->orbit_tilt[0] = 0x7FFF;
    c->autopilot = 1;
    craft->target = {};
    craft->contact_index = -1;
    c->order_bits = uint8_t(c->order_bits | seq_order_owned);
    seq_set(transition_view.view_mode, 31);
    craft->maneuver = 5;
    craft->state = 4;
    craft->speed = craft->cruise_speed = radius * 0.05f;
    // `transit_update` scales this mode by 6000 and 36000 ms; a different length here needs those
    // changed too, or the camera curves no longer start where they do now.
    seq_start(5, 6000);
    c->flight_state = 0;
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(craft);
    show_model(*craft);
}

void transit_enter_planet() {
    dynamic* craft = seq_player();
    if (!craft) return;
    seq_terrain_invalidate();
    vec3d centre;
    float radius = 0;
    // The approach ends on the planet's doorstep: the descent is not held
    // back by how far the orbit still keeps the craft.
    if (object_core* planet = seq_planet(*craft, centre, radius))
        enter_planet(*craft, planet, int32_t(craft->radius + planet->radius), craft->waypoint_set());
    if (craft_record* c = craft_record_of(craft)) c->order_bits = uint8_t(c->order_bits & ~(seq_order_owned | seq_order_descent));
    const objdef* def = craft->definition();
    craft->cruise_speed = float(def ? def->cruise_speed : 0);
    craft->cruise_altitude = -1.0f;
}

void transit_return_to_space() {
    dynamic* craft = seq_player();
    craft_record* c = craft_record_of(craft);
    if (!craft || !c) return;
    region* surface = region_from_handle(craft->region);
    region* above = surface ? region_from_handle(surface->parent) : nullptr;
    vec3d centre;
    float radius = 0;
    // Looked up while the craft is still on the surface, since the search for a planet location
    // can depend on its region. The planet's handle is put back after the move.
    object_core* planet = seq_planet(*craft, centre, radius);
    // Without the space above or a planet to climb from, the craft stays.
    if (!above || !planet_location(*craft)) return;
    craft->orbit_radius = int32_t(double(radius) + 50000);
    // Straight up along y: for radius 10000 the craft arrives 60000 from the centre and heads for
    // a point 85000 out.
    const vec3d exit = vec3d_add(centre, vec3d(0, double(radius) + 75000, 0));
    const vec3d arrival = vec3d_add(centre, vec3d(0, double(radius) + 50000, 0));
    c->transit_position = exit;
    seq_terrain_invalidate();
    region_load(above, true, true);
    transit_object_to_region(craft, arrival, exit, surface, above);
    // The move forgets what the craft circled: the planet it left is kept.
    craft->orbit_centre = head_handle(planet);
    const vec3d out = vec3d_sub(exit, arrival);
    const double r = craft->radius;
    if (transition_view.static_point)
        *transition_view.static_point = vec3d_add(arrival, vec3d(out.x / 10 - 4 * r, out.y / 10, out.z / 10 - 8 * r));
    seq_set(transition_view.follow, 1);
    seq_set(transition_view.submode, 3);
    seq_set_view_target(craft);
    craft->weapon_attached = 0;
    c->order_bits = uint8_t(c->order_bits | seq_order_owned);
    seq_set(transition_view.view_mode, 31);
    craft->speed = craft->cruise_speed = 500.0f;
    craft->velocity = vec3d_scale(vec3d_normalize(out), 500.0f);
    c->autopilot = 1;
    c->transit_position_3 = exit;
    craft->target = {};
    craft->contact_index = -1;
    craft->state = 6;
    // Mode 1 has no case in `transit_update`: the static camera stays as set here until the 7000
    // ms are over and `transit_end_step` puts the craft at the exit.
    seq_start(1, 7000);
}
