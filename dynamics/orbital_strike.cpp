// The orbital strike: a weapon sent from orbit onto a point of a planet
// surface falls from high above it, followed by the strike camera, and wipes
// out what lies within its impact radius (a planet killer the whole region).
#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/motion.h"
#include "dynamics/object.h"
#include "dynamics/damage.h"
#include "dynamics/steering.h"
#include "dynamics/update_standins.h"
#include "dynamics/weapons.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "world/world.h"

int32_t orbital_strike_sequence = 0;

namespace {

constexpr uint8_t ors_hit_bit = 0x40;          // event bit 6: the strike has hit
constexpr int16_t ors_planet_destroyed = 0x20;  // region flag
constexpr uint8_t ors_planet_killer = 10;      // weapon sub-kind
// 50 feet: the lowest the strike falls before it hits, and the altitude
// added above twice the impact radius where it starts.
constexpr float ors_impact_altitude = 15.24f;
constexpr float ors_start_altitude = 15240.0f;

float ors_impact_radius(const dynamic& d) {
    const objdef* def = d.definition();
    return def ? def->max_range : 0.0f;
}

// Every other object of the region within `radius` of `point` (all of them
// when radius < 0), taken before any of them is destroyed.
std::vector<dynamic*> ors_victims(const dynamic& weapon, region& r, const vec3d& point, float radius) {
    std::vector<dynamic*> out;
    for (dynamic* o = dynamic_resolve(r.objects); o; o = dynamic_resolve(o->next)) {
        if (o == &weapon || o->life != life_active) continue;
        if (radius < 0 || vec3d_length(vec3d_sub(o->position, point)) <= radius) out.push_back(o);
    }
    return out;
}

// The first impact: the flash and the blast, and a planet killer's end of
// the planet's surface.
void ors_impact(dynamic& d, region& r, const vec3d& point, float radius) {
    if (damage_import.screen_flash) damage_import.screen_flash(1);
    sound_play("EXPLODE_PLANET3.WAV", nullptr, &d, 0.0f, 0.9f, 0);
    dynamic* carrier = craft_record_at(0);
    for (dynamic* o : ors_victims(d, r, point, radius)) o->destroy(carrier, false, "OTS Weapon");
    const objdef* def = d.definition();
    if (!def || def->weapon_kind != ors_planet_killer) return;
    r.flags = int16_t(r.flags | ors_planet_destroyed);
    const std::string name = platform::upper_ascii(r.name() ? r.name() : "");
    if (dynamics_import.planet_set_destroyed) dynamics_import.planet_set_destroyed(name.c_str());
    for (dynamic* o : ors_victims(d, r, point, -1)) {
        if (o->owner_slot < 0 && o->person_id < 0) o->vanish();
        else o->destroy(nullptr, false, "RANDOM Weapon");
    }
    r.purge_dead(false);
}

}  // namespace

bool orbital_strike_running() { return orbital_strike_sequence != 0; }

void orbital_strike_reset() { orbital_strike_sequence = 0; }

bool orbital_strike_due(const dynamic& d) {
    if (d.order != 16) return false;
    const object_core* reference = static_cast<const object_core*>(head_resolve(d.target));
    if (!reference || !reference->is_planetary_location()) return false;
    const float reach = reference->radius + 50000.0f + d.radius;
    return vec3d_length(vec3d_sub(reference->position, d.position)) < reach;
}

void orbital_strike_begin(dynamic& d) {
    region* there = region_from_handle(d.nav_region);
    if (!there) return;
    const float radius = ors_impact_radius(d);
    d.target = {};
    d.order = 17;
    if (region* here = region_from_handle(d.region)) here->remove_dynamic(&d, false);
    there->add_dynamic(&d, nullptr);
    const vec3d point = d.landing_point;
    d.position = vec3d(point.x, point.y, 2.0f * radius + ors_start_altitude);
    d.speed = 0;
    d.velocity = vec3d(10, 0, 0);
    // A quarter turn about y that puts the nose straight down: the flight
    // swings towards the nose, so this is what makes it fall.
    d.transform.reset();
    obj_transform_rotate_y(d.transform, 0xC0000000u);
    d.transform.origin = d.position;
    d.transform.rotated = 1;
    steer_block.position = d.position;
    if (dynamics_import.strike_view) dynamics_import.strike_view(there, point, 45.72f, 2.0f * radius);
    orbital_strike_sequence = 1;
    const objdef* def = d.definition();
    if (def && def->weapon_kind == ors_planet_killer && dynamics_import.planet_killer_raised)
        dynamics_import.planet_killer_raised();
    sound_play("TWEET.WAV", nullptr, &d, 0.0f, 0.9f, 0);
}

void orbital_fall_step(dynamic& d, int32_t dt) {
    d.start_trail();
    const objdef* def = d.definition();
    const float speed = def ? float(orbital_strike_sequence >= 0 ? def->max_speed : def->cruise_speed) : 0.0f;
    const float step = float(dt) / 1000.0f;
    // The velocity holds one step's share of the speed and the position
    // moves by a step's share of that: a slow, steady fall for the camera.
    d.velocity = vec3d_length(d.velocity) > 0 ? vec3d_scale(vec3d_normalize(d.velocity), speed * step) : vec3d();
    steer_block.position = vec3d_add(d.position, vec3d_scale(d.velocity, step));
    region* r = region_from_handle(d.region);
    float h = 0;
    const bool found = r && world_import.planet_surface_height &&
                       world_import.planet_surface_height(r, steer_block.position.x, steer_block.position.y, &h);
    h = std::max(h, 0.0f);
    if (dynamics_import.strike_ground_height) dynamics_import.strike_ground_height(h);
    if (!found) return;
    const float radius = ors_impact_radius(d);
    const float altitude = steer_block.position.z - h;
    if (altitude < 2.0f * radius) {
        if (orbital_strike_sequence == 1) orbital_strike_sequence = 2;
        d.refire_ms = std::max(d.refire_ms - dt, 0);
    }
    if (!(altitude < radius && altitude < ors_impact_altitude)) return;
    if (orbital_strike_sequence == 2) orbital_strike_sequence = 3;
    const vec3d point(d.landing_point.x, d.landing_point.y, h);
    if (!(d.event_bits & ors_hit_bit)) {
        d.event_bits = uint8_t(d.event_bits | ors_hit_bit);
        ors_impact(d, *r, point, radius);
    }
    d.vanish();
    d.velocity = vec3d();
    d.speed = 0;
    if (dynamics_import.planet_add_crater) dynamics_import.planet_add_crater(r, point, radius);
}
