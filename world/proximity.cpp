// The player's craft among its region's locations (see proximity.h).
#include "world/proximity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/region.h"
#include "world/transit.h"
#include "world/transit_standins.h"
#include "world/world_services.h"

// Set only inside a wormhole's close band, and put back to 0 by each pass that gets beyond the
// transit check.
int32_t wormhole_pull = 0;
// Milliseconds until the next warning. All messages here share it, the black hole's voice
// included, so one warning holds back the others.
int32_t proximity_warning_timer = 0;

namespace {

enum : int {
    location_black_hole = 7,
    location_wormhole = 6,
    location_flux_field = 5,
    location_jump_point = 4,
    location_moon = 2,
    location_beacon = 11,
};
constexpr int32_t proximity_repeat_ms = 5000;
constexpr int32_t black_hole_repeat_ms = 3000;
constexpr int32_t black_hole_damage = 100;
constexpr double wormhole_pull_reach = 20000.0;
constexpr uint8_t sequence_owns_craft = 0x01;
constexpr uint8_t craft_state_flying = 9;

// The world clock of the tick in which the black hole last did harm, so a
// craft inside its band is hurt once a tick however fast the frames run.
int32_t black_hole_tick = -1;

bool proximity_planetary(int kind) { return kind >= 1 && kind <= 3; }

// The edge is a sphere. The box test settles far points early, but a point at 0.8 of the edge on
// two axes passes it and fails the second test, as 1.28 exceeds 1.
bool proximity_beyond_edge(const vec3d& p) {
    const double e = proximity_world_edge;
    if (std::fabs(p.x) > e || std::fabs(p.y) > e || std::fabs(p.z) > e) return true;
    return p.x * p.x + p.y * p.y + p.z * p.z > e * e;
}

// The timer starts even when no radio is installed.
void proximity_post(int channel, const char* text) {
    if (world_import.radio_message_post) world_import.radio_message_post(channel, text, nullptr, nullptr, 1000, 15, 0);
    proximity_warning_timer = proximity_repeat_ms;
}

void proximity_close_warning(int kind) {
    const char* key = proximity_planetary(kind)         ? "TRANSIT_CLOSE_TO_PLANET"
                      : kind == location_jump_point     ? "TRANSIT_CLOSE_TO_JUMPGATE"
                      : kind == location_flux_field     ? "TRANSIT_CLOSE_TO_FLUXFIELD"
                      : kind == location_wormhole       ? "TRANSIT_CLOSE_TO_WORMHOLE"
                                                        : nullptr;
    if (key) proximity_post(0, msgtree_lookup(key));
}

void proximity_near_warning(region_location& l, const craft_record* record) {
    // Marked before any message is chosen, so a location counts as announced even when its message
    // is suppressed or it has none.
    l.announced = 1;
    if (proximity_planetary(l.kind)) {
        // A nonzero `warning_state` silences the text but still starts the timer.
        if (record && record->warning_state != 0) {
            proximity_warning_timer = proximity_repeat_ms;
            return;
        }
        char text[256];
        const char* key = l.kind == location_moon ? "TRANSIT_NEAR_TO_MOON" : "TRANSIT_NEAR_TO_PLANET";
        std::snprintf(text, sizeof text, "%s %s", msgtree_lookup(key), connect_string(l.name));
        proximity_post(0, text);
        return;
    }
    // Only gates, flux fields and wormholes have a near message; a field site
    // (an asteroid field) is passed through in silence.
    const char* key = l.kind == location_jump_point   ? "TRANSIT_NEAR_TO_JUMPGATE"
                      : l.kind == location_flux_field ? "TRANSIT_NEAR_TO_FLUXFIELD"
                      : l.kind == location_wormhole   ? "TRANSIT_NEAR_TO_WORMHOLE"
                                                      : nullptr;
    if (key) proximity_post(4, msgtree_lookup(key));
}

// Flown into: the targeted gate takes the craft through, a planet pulls it
// down (a body on foot dies).
void proximity_arrival(dynamic& craft, region_location& l, object_core& object, craft_record* record) {
    // The range test relies on jump point, flux field and wormhole being 4, 5 and 6. Flying into
    // one does nothing unless it is the craft's target, `right_page` is 1 and the craft isn't
    // towed.
    if (l.kind >= location_jump_point && l.kind <= location_wormhole) {
        if (head_resolve(craft.target) == &object && record && record->right_page == 1 && !is_towed(craft))
            transit_jump(&craft, &l, nullptr);
        return;
    }
    // Only a planet, moon or body pulls a craft down; flying into a field
    // site does nothing.
    if (!proximity_planetary(l.kind)) return;
    // Stands before both outcomes below, so it holds off the death on foot as well as the descent.
    if (record && record->warning_state != 0) return;
    if (record && record->kind_body) {
        if (PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr) self->kill();
        return;
    }
    if (!is_towed(craft)) transit_autopilot_to(object.position);
}

void proximity_surface(dynamic& craft, craft_record* record) {
    if (!gamer || !record) return;
    const int career = gamer->career;
    if (career != 0 && career != 2 && career != 9) return;
    if (!(record->order_bits & sequence_owns_craft) || craft.state != craft_state_flying) return;
    // A craft in the flying state that climbs above its maximum altitude goes back to space.
    if (craft.max_altitude() < craft.position.z) transit_return_to_space();
}

}  // namespace

// Bands are measured from centre to centre, with both radii added. A planet of radius 6000 and a
// craft of 50 give 56050, 81050 and 106050; a gate of radius 500 gives 1050, 2050 and 3550.
proximity_bands location_proximity_bands(int kind, double location_radius, double craft_radius) {
    const double r = location_radius + craft_radius;
    if (proximity_planetary(kind)) return {r + 50000, r + 75000, r + 100000};
    return {r + 500, r + 1500, r + 3000};
}

void proximity_warning_tick(int32_t tick_ms) {
    // Stops at exactly 0, which the black hole's voice tests for.
    if (proximity_warning_timer > 0) proximity_warning_timer = std::max(0, proximity_warning_timer - tick_ms);
}

// Handles surface and world edge first, then picks one location and acts on the innermost band
// that holds the craft: arrival, close or near. At most one location is handled in a pass.
void transit_proximity_warnings() {
    dynamic* craft = dynamics_player_craft();
    if (!craft || anomaly_resolve(craft->transit)) return;
    wormhole_pull = 0;
    region* r = region_from_handle(craft->region);
    if (!r) return;
    craft_record* record = craft_record_of(craft);
    if (r->surface_kind != 0) {
        proximity_surface(*craft, record);
        return;
    }
    if (proximity_beyond_edge(craft->position)) {
        transit_jump(craft, nullptr, nullptr);
        return;
    }
    region_location* chosen = nullptr;
    object_core* chosen_object = nullptr;
    proximity_bands bands{};
    double distance = 0;
    // The first location in list order whose near band holds the craft wins, even if another is
    // closer. A black hole reached in this search ends the pass.
    for (region_location& l : region_locations(*r)) {
        auto* object = static_cast<object_core*>(head_resolve(l.static_object));
        if (!object || l.kind == 0 || l.kind == location_beacon) continue;
        const vec3d offset = vec3d_sub(craft->position, object->position);
        const proximity_bands b = location_proximity_bands(l.kind, object->radius, craft->radius);
        if (l.kind == location_black_hole) {
            // Harm once a world tick, and only inside the hole's near band.
            if (offset.longer_than(float(b.near))) continue;
            const int32_t tick = dynamics_world_clock();
            if (tick != black_hole_tick) {
                black_hole_tick = tick;
                craft->damage(black_hole_damage, nullptr, "blackhole", false, false);
            }
            if (proximity_warning_timer == 0) {
                sound_queue_voice("ZRV7.WAV", 2000);
                proximity_warning_timer = black_hole_repeat_ms;
            }
            return;
        }
        if (offset.longer_than(float(b.near))) continue;
        chosen = &l;
        chosen_object = object;
        bands = b;
        distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        break;
    }
    if (!chosen) return;
    // Done on every pass within the near band, whether or not a message is due.
    if (proximity_planetary(chosen->kind)) set_planet_location(*craft, chosen);
    const vec3d offset = vec3d_sub(craft->position, chosen_object->position);
    if (!offset.longer_than(float(bands.arrival))) {
        proximity_arrival(*craft, *chosen, *chosen_object, record);
        return;
    }
    if (!offset.longer_than(float(bands.close))) {
        // The pull grows towards the centre: 300 at a distance of 5000 and 360 at 2000. It is set
        // before the timer test, so a withheld message doesn't stop it.
        if (chosen->kind == location_wormhole) wormhole_pull = int32_t((wormhole_pull_reach - distance) / 50.0);
        if (proximity_warning_timer > 0) return;
        proximity_close_warning(chosen->kind);
        return;
    }
    // Near messages come once per location while `announced` stays set; close warnings repeat
    // whenever the timer has run out.
    if (proximity_warning_timer > 0 || chosen->announced) return;
    proximity_near_warning(*chosen, record);
}
