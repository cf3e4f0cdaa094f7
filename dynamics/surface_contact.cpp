// Contact with a planet surface: ground, water and air (see surface_contact.h).
#include "dynamics/surface_contact.h"

#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/standing.h"
#include "dynamics/steering.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Keeps craft and persons in step with the terrain and the water, whose level is height 0, by
// correcting the working position together with velocity, landed flag and maneuver. ground_contact
// and person_ground_contact first let map_presence probe the surface, then decide between falling,
// touching down, splashing and leaving the ground. A splash sets maneuver 8, and water_step and
// person_swim_step deal with motion in the water, reading negative terrain heights as the sea
// floor. steer_block.position must be loaded before any of them runs. surface_tick advances the
// wave clocks and the settle factor these steps read.
float surface_settle = 1.0f;
int32_t wave_clock[2] = {0, 0};

namespace {
// The waves' phase is clock x G / 100 modulo 65,535 for a hull factor G:
// every hull's phase repeats after 100 x 65,535 ms, so the clocks wrap
// there, which keeps clock x G within 32 bits and never saturates.
constexpr int64_t wave_period = 100 * 65535;
}  // namespace

void surface_tick(int32_t tick_ms) {
    // The factor grows by a hundredth per call whatever tick_ms is, so it takes about 100 calls
    // from 0 to full strength. Pulls and waves scaled by it set in gradually.
    surface_settle = std::min(1.0f, surface_settle + 0.01f);
    wave_clock[0] = int32_t((int64_t(wave_clock[0]) + tick_ms) % wave_period);
    // The second clock runs about a sixteenth faster, 53 for a tick of 50, so the tilts about the
    // two axes drift apart and the rocking does not repeat in a short cycle. The sum is made in 64
    // bits before it wraps.
    wave_clock[1] = int32_t((int64_t(wave_clock[1]) + tick_ms + tick_ms / 16) % wave_period);
}

// Starts the ramp of surface_tick again, which keeps stalling craft and waves from acting at full
// force at once.
void surface_settle_restart() { surface_settle = 0; }

namespace {

constexpr float craft_fall = 1.2192f;     // sink rate of a stalling craft per ms
constexpr float water_gravity = 97.536f;  // the water step's pull
constexpr float person_gravity = 9.7536f;

const region* region_of(const dynamic& d) { return region_from_handle(d.region); }

// The terrain height at (x, y); `known` false off the terrain map.
float terrain_height(const dynamic& d, double x, double y, bool& known) {
    // Unlike ground_at this keeps negative heights, which the callers need to tell water from land
    // and to find the sea floor.
    const region* r = region_of(d);
    float h = 0;
    known = r && world_import.planet_surface_height && world_import.planet_surface_height(r, x, y, &h);
    return known ? h : 0;
}

// What lies under the working position: the surface probe along the up axis
// (the object stood on when it is met, else the ground), whether the point
// is on the terrain map, and the surface's normal there.
struct surface_probe {
    float h = 0;
    bool on_map = false;
    bool hit = false;
    vec3d normal{0, 0, 1};
};

// The probe runs from one radius above the point to one radius below it along the object's own up
// axis, so its result depends on the present tilt.
surface_probe probe_at(dynamic& d, const vec3d& at) {
    surface_probe p;
    const vec3d e = vec3d_scale(d.transform.axis(2), d.radius);
    p.h = crash_surface_probe(region_of(d), vec3d_add(at, e), vec3d_sub(at, e), dynamic_resolve(d.standing_on));
    // crash_contact is shared and the next probe overwrites it, so the hit and the normal are
    // taken over here.
    p.hit = crash_contact.probe_hit != 0;
    // Asked of the terrain separately, because a carrier can be met where the terrain map knows
    // nothing.
    terrain_height(d, at.x, at.y, p.on_map);
    p.normal = p.hit ? crash_contact.surface_normal : terrain_normal(d, at.x, at.y);
    return p;
}

// The working position, the object's position and the transform's origin must agree; changing one
// alone would leave the model and the later steps at different heights.
void ground_set(dynamic& d, double z) {
    steer_block.position.z = z;
    d.position.z = z;
    d.transform.origin.z = z;
}

void set_working(dynamic& d, const vec3d& p) {
    steer_block.position = p;
    d.position = p;
    d.transform.origin = p;
}

// Turns by at most 4096 units, 22.5 degrees. The callers' usual gain for 50 ms is 5000, which
// takes a tilt of 5.7 degrees (sine 0.1) back by 500 units, about 2.7 degrees, so the object
// settles over a few steps.
void align(dynamic& d, const vec3d& n, float gain) { turn_towards(d, 3, n, d.transform.axis(2), gain, 4096, 0, nullptr); }

// Moves the working point onto the surface along n, keeping the model's
// bottom on it.
void reseat(dynamic& d, const vec3d& n, float bottom) {
    // Finds the foot point below the object along n, puts that on the surface and goes back up
    // along n. With n (0.6, 0, 0.8) and bottom 10 the foot lies 6 to the side and 8 below. Callers
    // align first, because the probe uses the up axis.
    vec3d p = vec3d_sub(steer_block.position, vec3d_scale(n, bottom));
    p.z = probe_at(d, p).h;
    set_working(d, vec3d_add(p, vec3d_scale(n, bottom)));
}

// A negative owner slot means no craft record, so callers have to test for null.
craft_record* record_of(const dynamic& d) { return d.owner_slot >= 0 ? craft_record_of(&d) : nullptr; }

bool is_player_view_craft(const dynamic& d) { return &d == dynamics_player_craft(); }

// The player's O2 indicator: the air-supply flag of the record the player
// controls. Only the player's own object moves it, so another person's
// breath never switches off the player's rebreather.
void o2_indicator(const dynamic& d, bool on) {
    if (!is_player_view_craft(d)) return;
    if (craft_record* c = record_of(d))
        c->craft_bits = on ? uint8_t(c->craft_bits | craft_air_supply) : uint8_t(c->craft_bits & ~craft_air_supply);
}

// Coming onto or leaving the terrain map: the height gained on the way in
// is given back exactly on the way out.
surface_probe map_presence(dynamic& d, bool craft) {
    surface_probe p = probe_at(d, steer_block.position);
    const float bottom = d.model_bottom_offset();
    // The carrier is no longer under the object. A craft is in the air at once and leaves taxi
    // mode; a person stays landed when the ground is higher than the feet, and the seating then
    // lifts them onto it.
    if (!p.hit && d.standing_on) {
        detach(d);
        if (craft) {
            d.landed = 0;
            if (craft_record* c = record_of(d); c && c->flight_mode == 2) c->flight_mode = 0;
        } else if (p.h < 0 || p.h + bottom <= steer_block.position.z) {
            d.landed = 0;
        }
    }
    const float sign = craft ? -1.0f : 1.0f;
    if (!p.on_map) {
        if (d.ground_bits & 1) {
            d.ground_bits = uint8_t(d.ground_bits & ~1);
            if (program_log && log_level > 2) log_printf("%s left map, moved %f\n", full_name(&d), double(sign * d.ground_lift));
            // Takes back the stored lift, not the height at the exit point, which may differ. A
            // craft that came in at 1000 over ground of 300 went to 1300; leaving at 1500 it goes
            // to 1200.
            steer_block.position.z -= d.ground_lift;
            d.ground_lift = 0;
        }
        return p;
    }
    bool known = false;
    d.ground_height = terrain_height(d, steer_block.position.x, steer_block.position.y, known);
    if (!(d.ground_bits & 1)) {
        d.ground_bits = uint8_t(d.ground_bits | 1);
        // A craft entering over water gets no lift, because a negative height would push it down
        // by the depth of the sea.
        d.ground_lift = craft && p.h < 0 ? 0.0f : p.h;
        if (program_log && log_level > 2)
            log_printf("%s returned to map, moved %f\n", full_name(&d), double(sign * d.ground_lift));
        steer_block.position.z += d.ground_lift;
    }
    return p;
}

// Impact damage of a touch-down: a quarter of the downward and the total
// speed, each counted only from its threshold up, at most 1000.
int impact_of(const vec3d& v, int down_from, int total_from) {
    // With thresholds 50 and 100, a velocity of (80, 0, -60) counts 60 down and 100 in total,
    // giving 40. A climb counts nothing as downward speed, and a gentle landing below both
    // thresholds gives 0.
    int down = int(-v.z);
    if (down < down_from) down = 0;
    int total = int(vec3d_length(v));
    if (total < total_from) total = 0;
    return std::min((down + total) / 4, 1000);
}

// The four bottom corners of the model's box on the ground: aligns the
// object with the plane of the three corners that do not drop the most.
// False when a corner's ground lies farther than a radius from the object.
bool seat_on_corners(dynamic& d, const vec3d& box_min, const vec3d& box_max, float ms, float bottom) {
    // The corners go round the box in order, so the three after the one left out are neighbours
    // and form two edges for the cross product.
    const vec3d local[4] = {{box_min.x, box_min.y, box_min.z},
                            {box_max.x, box_min.y, box_min.z},
                            {box_max.x, box_max.y, box_min.z},
                            {box_min.x, box_max.y, box_min.z}};
    vec3d corner[4];
    int deepest = 0;
    double drop = -1e30;
    for (int i = 0; i < 4; ++i) {
        corner[i] = vec3d_add(steer_block.position, obj_transform_rotate(local[i], d.transform));
        const float ground = probe_at(d, corner[i]).h;
        // Gives up before anything has been moved, for example with a corner over a cliff edge,
        // where the plane would tip the object over.
        if (std::fabs(steer_block.position.z - ground) > d.radius) return false;
        // The gap between corner and ground. With gaps 0.1, 0.2, 1.5 and 0.3 the third corner is
        // left hanging and the plane goes through the other three.
        const double di = corner[i].z - ground;
        if (di > drop) {
            drop = di;
            deepest = i;
        }
        corner[i].z = ground;
    }
    const vec3d& a = corner[(deepest + 1) % 4];
    const vec3d& b = corner[(deepest + 2) % 4];
    const vec3d& c = corner[(deepest + 3) % 4];
    vec3d n = vec3d_cross(vec3d_sub(b, a), vec3d_sub(c, b));
    // Which way the cross product points depends on the winding and the pose, so it is turned to
    // face up. Corners in one line give no plane, and the object keeps its tilt.
    if (n.z < 0) n = vec3d_scale(n, -1.0f);
    if (vec3d_length(n) <= 0) return true;
    n = vec3d_normalize(n);
    align(d, n, ms * 100.0f);
    reseat(d, n, bottom);
    return true;
}

}  // namespace

vec3d terrain_normal(const dynamic& d, double x, double y) {
    bool known = false;
    const double step = 1.0;
    // The slope comes from the height difference over two units in x and in y. Heights 10 and 12
    // on either side in x give (-2, 0, 2) before normalizing, a slope of 45 degrees leaning away
    // from the rise.
    const float h0 = terrain_height(d, x - step, y, known);
    if (!known) return vec3d(0, 0, 1);
    const float h1 = terrain_height(d, x + step, y, known);
    const float h2 = terrain_height(d, x, y - step, known);
    const float h3 = terrain_height(d, x, y + step, known);
    return vec3d_normalize(vec3d(double(h0 - h1), double(h2 - h3), 2.0 * step));
}

void ground_contact(dynamic& d, int32_t ms) {
    const objdef* def = d.definition();
    const uint32_t flags = def ? def->class_flags : 0;
    const bool flies = (flags & 0x08) != 0;
    const float bottom = d.model_bottom_offset();
    vec3d& w = steer_block.position;
    surface_probe p = map_presence(d, true);
    const float h = p.h;
    // No jinking below 1000 ft.
    if (d.position.z - h + bottom < 304.80002) {
        d.jink_code = 0;
        d.break_timer_ms = 0;
    }
    craft_record* record = record_of(d);
    const vec3d X = d.transform.axis(0);
    if (!d.landed) {
        // Classes with neither flag, and craft already taxiing, count as landed straight away,
        // without impact or sound.
        if (!(flags & (0x08 | 0x100)) || (record && record->flight_mode == 2 && !d.is_afloat())) {
            d.landed = 1;
        } else if (d.ground_bits & 1) {
            // Land contact and splash are separate tests: over a sea floor at -40 with bottom 5,
            // the hull splashes below 5 but touches the floor only below -35.
            bool touching = w.z < h + bottom;
            bool splash = h < 0 && w.z < bottom;
            // In flight mode 1 a climbing craft, or one still lifting off, must not be caught by
            // the ground it is leaving.
            if (record && record->flight_mode == 1 && (d.velocity.z > 0 || d.liftoff_ms != 0)) touching = splash = false;
            if (!touching && !splash) {
                if (d.liftoff_ms == 0) {
                    // Held up by the forward speed; pushed down near the ceiling.
                    int lift = d.derelict ? 0 : muldiv_sat(int(std::fabs(vec3d_dot(d.velocity, X)) * 1000.0), engine_efficiency(d), 100);
                    int stall = 85000;
                    const float ceiling = def ? def->height_high : 0.0f;
                    if (ceiling != 0) {
                        const int alt = std::max(0, int(w.z - (std::max(0, int(h)) + bottom)));
                        // The speed needed to stay up grows with the height, from nothing at the
                        // ground to 85 at the ceiling for full engine efficiency. A class without
                        // a ceiling needs 85 at any height.
                        stall = muldiv_sat(85000, alt, int(ceiling));
                        // Above nine tenths of the ceiling a growing push sets in, at half
                        // strength at 9500 for a ceiling of 10000, so the craft cannot climb on
                        // without limit.
                        if (d.state != 9 && alt > 0.9f * ceiling)
                            d.velocity.z += double(ms) * -craft_fall * surface_settle * (float(alt) - 0.9f * ceiling) / (0.1f * ceiling);
                    }
                    // The player's throttle lever holds up to a tenth of the stall.
                    if (record && record->throttle_percent != 0)
                        lift = std::max(lift, muldiv_sat(stall, record->throttle_percent * 2, 2000));
                    const bool held = record && record->flight_mode != 0 && engine_efficiency(d) > 25;
                    if (lift <= stall && !held) {
                        // The sink rate replaces the vertical speed rather than adding to it, so a
                        // stall does not accelerate. Lift 60000 against 85000 leaves 29 percent of
                        // the full rate; a needed lift of 0 is handled apart to avoid dividing by
                        // it.
                        d.velocity.z = stall == 0 ? double(ms) * -craft_fall * surface_settle
                                                  : double(ms) * -craft_fall * surface_settle * float(stall - lift) / float(stall);
                    }
                }
            } else {
                if (touching) d.landed = 1;
                if (def && def->bounce_factor != 0) {
                    d.velocity.z = -d.velocity.z * def->bounce_factor;
                } else {
                    const int impact = impact_of(d.velocity, 50, 100);
                    if (impact > 0) d.damage(impact, nullptr, "Ground collision", true, false);
                    if (touching && is_player_view_craft(d)) sound_play("HIT_SHIELD3.WAV", nullptr, &d, 0.0f, 1.0f, 0);
                    if (record) {
                        record->flight_state = uint8_t(record->flight_state & ~0x2);
                        // A flyer slower than nine tenths of its least flying speed goes over to
                        // taxiing; a faster one keeps flight mode 0.
                        if (flies && vec3d_dot(d.velocity, X) < 0.9 * double(def->surface_speed)) {
                            record->flight_mode = 2;  // TAXI
                            record->current_speed = 0;
                        } else {
                            record->flight_mode = 0;
                        }
                    }
                    d.velocity = vec3d();
                    d.speed = 0;
                }
                if (splash) {
                    d.maneuver = 8;  // FLOATING
                    // Classes without this flag cannot stay afloat: power, tow and engagements
                    // end, and water_step starts the listing when the 120 seconds run out.
                    if (!(flags & 0x80000)) {
                        if (record && d.owner_slot <= 32) {
                            record->reactor_stop();
                            record->engines_stop();
                            record->release_tow();
                            record->clear_engaged();
                        }
                        d.sink_ms = 120000;
                        d.surrendered = uint8_t(d.surrendered | 1);
                    }
                    if (is_player_view_craft(d)) sound_play("WATER_SPLASH_BIG.WAV", nullptr, &d, 0.0f, 1.0f, 0);
                }
                if (d.state == 15) {
                    script_on_landed(&d, d.landing_pad);
                    d.state = 25;  // LANDING OPS
                }
                // A derelict does not survive touching down. Destroying it ends the step, as
                // nothing further may be done with the object.
                if (d.derelict) {
                    d.destroy(nullptr, false, "Self-Destruct");
                    return;
                }
                d.velocity.z = 0;
                d.speed = 0.8f * float(vec3d_length(d.velocity));
            }
        }
    }
    if (d.landed) {
        // Stays down while it cannot fly, is too slow or is in state 15. Creeping below 0.05 is
        // cut to a standstill so a parked flyer does not drift.
        if (!flies || vec3d_dot(d.velocity, X) <= double(def ? def->surface_speed : 0) || d.state == 15) {
            if (flies && d.speed < 0.05f) {
                d.velocity = vec3d();
                d.speed = 0;
            }
        } else {
            // A flyer faster than its least flying speed takes off.
            detach(d);
            d.landed = 0;
            if (record) record->flight_mode = 0;
        }
    }
    if (!d.landed && d.liftoff_ms == 0) return;
    // Only a landed craft that is not lifting off is set on the surface and tilted to it; during
    // lift-off its height is left to the flight.
    const bool seated = d.landed && d.liftoff_ms == 0;
    if (seated) ground_set(d, h + bottom);
    else if (h < 0) p.normal = vec3d(0, 0, 1);
    // Off the terrain map a craft can still sit on a carrier: it has been given its height above,
    // but is not tilted.
    if (!p.on_map || !seated) return;
    vec3d box_min, box_max;
    if (!group_member_bounds(d, box_min, box_max)) {
        align(d, p.normal, float(ms) * 100.0f);
        reseat(d, p.normal, bottom);
        return;
    }
    // The false result needs no handling here, since the craft then just keeps its tilt for this
    // step.
    seat_on_corners(d, box_min, box_max, float(ms), bottom);
}

void water_step(dynamic& d, int32_t ms) {
    d.release_model_effects();
    // The timer drives the wreck's stages: when it runs out a floating hull lists for 8 seconds,
    // then sinks for 10. Stage 10 ends through the seabed test further down, not through the
    // timer.
    if (d.sink_ms != 0) {
        d.surrendered = uint8_t(d.surrendered | 1);
        d.sink_ms -= ms;
        if (d.sink_ms <= 0) {
            d.sink_ms = 0;
            if (d.maneuver == 9) {
                d.maneuver = 10;  // SINKING
                d.sink_ms = 10000;
            } else if (d.maneuver != 10 && d.maneuver != 11 && d.maneuver != 12) {
                // A wreck already under water or on the seabed does not
                // start listing again (it would float back up).
                d.maneuver = 9;  // LISTING
                d.sink_ms = 8000;
            }
        }
    }
    if (d.seabed_ms != 0) {
        d.surrendered = uint8_t(d.surrendered | 1);
        d.seabed_ms -= ms;
        if (d.seabed_ms <= 0) {
            // The player's carrier stays on the seabed while the debug log is open.
            if (program_log && d.owner_slot == 0) {
                d.seabed_ms = 1800000;
            } else {
                d.destroy(nullptr, false, "Sinking");
                return;
            }
        }
    }
    // After a step longer than 250 ms only the timers advance, because the pulls and springs below
    // would throw the hull about.
    if (ms > 250) return;
    const objdef* def = d.definition();
    const uint32_t flags = def ? def->class_flags : 0;
    const bool amphibious = (flags & 0x80000) != 0;
    const float bottom = d.model_bottom_offset();
    const float r = d.radius;
    vec3d& w = steer_block.position;
    // The hull's middle over the water, pulled towards the bottom while the
    // surface settles.
    const double depth = surface_settle * (d.position.z - bottom * 0.5) + bottom * (1.0f - surface_settle);
    bool known = false;
    const float h = terrain_height(d, w.x, w.y, known);
    // A hull that is going down ends on the seabed as soon as its bottom meets the floor. In stage
    // 10 it must not be rising at that moment.
    if ((d.maneuver == 11 || (d.maneuver == 10 && d.velocity.z <= 0)) && h + bottom > w.z) {
        d.maneuver = 12;  // ON SEABED
        d.seabed_ms = d.is_player_craft() ? 1800000 : is_naval(d) ? 900000 : 60000;
    }
    if (d.maneuver == 12) {
        d.velocity = vec3d();
        const vec3d n = terrain_normal(d, w.x, w.y);
        // On a slope the hull is set higher so that its uphill side does not sink into the floor:
        // with bottom 10 and a normal leaning 0.1 in x it sits 2 higher.
        const double c = (std::fabs(n.x) + std::fabs(n.y)) * bottom * 2 + h + bottom;
        if (known) {
            ground_set(d, c);
            align(d, n, float(ms) * 100.0f);
        }
        return;
    }
    const bool sinking = d.derelict || d.life != life_active || d.maneuver == 11 || d.maneuver == 10;
    const double s = double(ms) * 0.001;
    if (!amphibious) {
        d.velocity.x *= 0.15;
        d.velocity.y *= 0.15;
        if (depth > 0) {
            // While the hull sinks, the pull grows with the time spent in that stage: with 7500 ms
            // left it is a quarter of water_gravity.
            const double g = d.maneuver == 10 ? double(10000 - d.sink_ms) / 10000.0 * water_gravity : water_gravity;
            d.velocity.z = d.velocity.z * 0.1 - s * g;
        }
    }
    bool waves = false;
    // Within one radius of the water level the hull bobs: a weak pull down from above, twice as
    // strong a push up from below. A sinking one is pulled down on either side.
    if (depth > -r && depth < r) {
        waves = true;
        d.velocity.z += depth > 0 || sinking ? s * -6.096 : s * 12.192;
    } else if (depth >= r) {
        if (amphibious) {
            d.maneuver = 0;
            d.velocity.z += s * -water_gravity;
        }
    } else if (!sinking) {
        d.velocity.x *= 0.5;
        d.velocity.y *= 0.5;
        if (d.velocity.z < 0) {
            d.velocity.z += s * water_gravity;
        } else {
            if (depth < -2.0 * r) d.velocity.z *= 0.5;
            // The hull rises back.
            const double lift = double(r) * (def && def->class_type == 32 ? 5 : 25);
            // The rise speeds up by a tenth of its limit per second and stops at the limit, so
            // with radius 20 it gains 2.5 in 50 ms and ends at 500.
            d.velocity.z = std::min(d.velocity.z + s * lift * 0.1, lift);
        }
    } else if (d.maneuver != 11) {
        d.velocity.z += s * -water_gravity;
    }
    d.event_bits = uint8_t(d.event_bits & ~0x10);
    w = vec3d_add(w, vec3d_scale(vec3d_add(d.velocity, d.push), float(s)));
    // The push lasts for one step and would be added again if it were kept.
    d.push = vec3d();
    if (!waves && d.maneuver != 11) return;
    if (d.maneuver == 11) {
        // Under water the hull rolls over and is not aligned.
        obj_transform spin;
        // One full roll takes 2^32 / 2^17 = 32768 ms, about half a degree in 50 ms. The origin is
        // saved and put back so that the hull turns in place.
        matrix_from_axis_angle(spin, 1, 0, 0, uint32_t(ms) << 17);
        const vec3d origin = d.transform.origin;
        obj_transform_compose(d.transform, d.transform, spin);
        d.transform.origin = origin;
        return;
    }
    // Small hulls rock faster: radius 50 gives G 200 and a cycle of about 33 seconds, radius 5
    // gives 2000 and 3.3 seconds. The clamp bounds the phase speed for extreme sizes.
    const int G = std::clamp(int(10000.0f / std::max(r, 0.0001f)), 200, 20000);
    const int pa = muldiv_sat(wave_clock[0], G, 100) % 65535;
    const int pb = muldiv_sat(wave_clock[1], G, 100) % 65535;
    int ca = 0, cb = 0, unused = 0;
    sincos_bam(ca, unused, uint32_t(pa) << 16);
    sincos_bam(cb, unused, uint32_t(pb) << 16);
    // The cosine peaks near 16383 after the shift, against 655350 upwards, so the waves tilt the
    // hull by at most about 1.4 degrees on each axis.
    vec3d n = vec3d_normalize(vec3d((ca >> 16) * surface_settle, (cb >> 16) * surface_settle, 65535.0 * 10));
    obj_transform turn;
    if (d.maneuver == 9) {
        // The list grows from 0 to 0x18000000, which is 33.75 degrees, while the timer runs down
        // from 8000.
        n = obj_transform_rotate(n, matrix_from_axis_angle(turn, 1, 0, 0, uint32_t(muldiv_sat(8000 - d.sink_ms, 0x18000000, 8000))));
    } else if (d.maneuver == 10) {
        // Sinking starts at the full list and takes it back to 0 while the hull pitches up to
        // 0x3F000000, about 88.6 degrees. It therefore carries on from the listing pose without a
        // jump.
        n = obj_transform_rotate(n, matrix_from_axis_angle(turn, 1, 0, 0, uint32_t(muldiv_sat(d.sink_ms, 0x18000000, 10000))));
        n = obj_transform_rotate(n, matrix_from_axis_angle(turn, 0, 1, 0, uint32_t(muldiv_sat(10000 - d.sink_ms, 0x3F000000, 10000))));
    }
    align(d, n, float(ms) * 100.0f);
}

// The indicator is cleared first and set again only while a commander's body still has air, so it
// goes out when the supply ends. percent scales how fast the air is used up.
void breathe(dynamic& d, int32_t ms, int percent) {
    o2_indicator(d, false);
    if (d.air > 0) {
        d.air = std::max(0, d.air - muldiv_sat(tick_ms, percent, 100));
        if (d.air > 0 && d.is_commander_body() && gamer && gamer->air_warning != 0) o2_indicator(d, true);
        return;
    }
    // Without air, one health point goes about every 300 ms: a counter falling from 320 to 270
    // takes a point and goes on at 570. The sound plays at health values divisible by 10. Without
    // a living person the object is ended at the first loss.
    d.choke_ms -= ms;
    if (d.choke_ms >= 300) return;
    d.choke_ms += 300;
    PERSON_CLASS* person = person_by_id(d.person_id);
    if (person && person->is_alive()) {
        person->health = int8_t(std::max(0, person->health - 1));
        if (&d == dynamics_player_craft() && person->health % 10 == 0)
            sound_play("PLAYER_CHOKE.WAV", nullptr, &d, 0.0f, 1.0f, 0);
        if (person->health > 0) return;
    }
    d.explode(nullptr, false, "Insufficient Air");
}

void person_ground_contact(dynamic& d, float dt) {
    const objdef* def = d.definition();
    const float bottom = d.model_bottom_offset();
    vec3d& w = steer_block.position;
    surface_probe p = map_presence(d, false);
    const float h = p.h;
    const bool is_player = &d == dynamics_player_craft();
    if (!d.landed) {
        if (!d.is_afloat() && d.exertion == 0) d.velocity.z += dt * -person_gravity;
        bool touching = w.z < h + bottom;
        // A splash needs water below, feet under its level and no upward motion, so somebody
        // leaping out of the water does not fall in again at once.
        const bool splash = h < 0 && bottom > w.z && d.velocity.z <= 0;
        if ((d.posture == 3 || d.posture == 8) && d.velocity.z > 0) touching = false;
        if (!touching && !splash) {
            const float ceiling = def ? def->height_high : 0.0f;
            if (d.liftoff_ms == 0 && ceiling != 0) {
                const int alt = std::max(0, int(w.z - (std::max(0, int(h)) + bottom)));
                const float c95 = ceiling * 0.95f;
                if (alt > c95) d.velocity.z += (alt - c95) * dt * -1219.2001f * surface_settle / (ceiling - c95);
                // Thin air.
                const float pct = (float(alt) - 152.40001f) * 100.0f / (c95 - 152.40001f);
                if (pct < 1) o2_indicator(d, false);
                else breathe(d, int(dt * 1000.0f), int(std::min(pct, 100.0f)));
            }
        } else {
            o2_indicator(d, false);
            if (touching) d.landed = 1;
            // While this is not 0, the ceiling and thin-air block above is skipped, and the
            // aligning at the end also runs for a person who is not landed.
            d.liftoff_ms = 4000;
            const int impact = impact_of(d.velocity, 10, 10);
            if (impact > 0) d.damage(impact, nullptr, "Ground collision", true, false);
            if (touching && is_player) sound_play("HIT_SHIELD3.WAV", nullptr, &d, 0.0f, 1.0f, 0);
            if (d.is_player_craft())
                if (craft_record* c = record_of(d)) c->flight_state = uint8_t(c->flight_state & ~0x2);
            if (splash) {
                d.maneuver = 8;
                if (d.is_commander_body()) sound_play("WATER_SPLASH_SMALL.WAV", nullptr, &d, 0.0f, 1.0f, 0);
            }
            if (d.state == 15) d.state = 25;
            if (d.derelict) {
                d.destroy(nullptr, false, "Self-Destruct");
                return;
            }
            d.velocity.z = 0;
            // The vertical part was cleared just before, so the person runs on with 80 percent of
            // the horizontal speed: (10, 0, -5) leaves 8.
            d.speed = 0.8f * float(vec3d_length(d.velocity));
        }
    }
    if (d.landed) {
        o2_indicator(d, false);
        // Wading deeper than 2.2 without a carrier underfoot becomes floating. person_swim_step
        // puts a person back on their feet only where the water is shallower than 1.2, and this
        // gap stops the two from switching back and forth.
        if (!d.standing_on && h < -2.2f) {
            fp_select_item(d, -1, -1);
            d.landed = 0;
            d.maneuver = 8;
        } else if (!is_off_ground(d) || d.state == 15) {
            if (d.speed < 0.3f) {
                d.velocity = vec3d();
                d.speed = 0;
            }
        } else {
            d.landed = 0;
            detach(d);
        }
    }
    if (!d.landed && d.liftoff_ms == 0) return;
    if (d.landed) ground_set(d, h + bottom);
    else if (h < 0) p.normal = vec3d(0, 0, 1);
    // A person on a steep slope drops low.
    if (d.transform.axis(2).z < 0.81 && d.posture != 1 && d.posture != 2) fp_set_posture(d, 1);
    // Only postures 1 and 2 lie along the slope; in the others the body is kept upright. The
    // height is corrected afterwards because the tilt moves the foot point.
    const vec3d n = d.posture == 1 || d.posture == 2 ? p.normal : vec3d(0, 0, 1);
    align(d, n, dt * 100000.0f);
    if (d.landed) reseat(d, n, bottom);
}

void person_swim_step(dynamic& d, int32_t ms) {
    o2_indicator(d, false);
    const int posture = d.posture;
    vec3d& w = steer_block.position;
    const float bottom = d.model_bottom_offset();
    if (d.is_on_seabed()) {
        if (posture == 3) {
            fp_select_item(d, -1, -1);
            d.maneuver = 8;
        } else {
            d.landed = 1;
        }
    } else if (posture == 4 || posture == 5 || posture == 3) {
        d.landed = 0;
        detach(d);
    } else {
        d.speed = 0;
        if (posture != 0) {
            fp_select_item(d, -1, -1);
            d.maneuver = 12;
        }
        fp_set_posture(d, 4);
    }
    // Read after the changes above, which may have put the person into posture 4.
    const bool swimming = d.posture == 5;
    if (swimming) bank_into_turn(d, ms);
    const vec3d X = d.transform.axis(0);
    d.velocity = vec3d_add(d.velocity, vec3d_scale(X, d.speed));
    bool known = false;
    const float h = terrain_height(d, w.x, w.y, known);
    // Returns before any movement, so from the next update the ground step takes over with the
    // person landed.
    if (h > -1.2f) {
        // Shallow water: back on its feet.
        d.landed = 1;
        d.maneuver = 2;
        fp_set_posture(d, 0);
        return;
    }
    // In water less than 2 deep, or in posture 3, the person lets go of the floor and floats.
    if (h >= -2.0f || d.posture == 3) {
        if (d.is_on_seabed()) {
            d.landed = 0;
            detach(d);
            d.maneuver = 8;
            fp_set_posture(d, 4);
        }
    } else if (h + bottom <= w.z) {
        // Persons other than the player drift upwards when clear of the floor; the player's height
        // is left to the controls.
        if (&d != dynamics_player_craft()) d.velocity.z += double(ms) * 12.192 * 0.001;
    } else {
        // The feet have reached the floor: the person now walks on the seabed, and swimming
        // postures end.
        d.landed = 1;
        d.maneuver = 12;
        if (d.posture > 2) fp_set_posture(d, 0);
    }
    if (ms >= 251) return;
    const double s = double(ms) * 0.001;
    bool consume = false;
    if (d.is_on_seabed()) {
        if (d.posture != 3) ground_set(d, h + bottom);
        align(d, terrain_normal(d, w.x, w.y), float(ms) * 100.0f);
        consume = true;
    } else {
        if (swimming && X.z > 0 && w.z > -10) {
            // A swimmer heading up near the surface is pitched by an angle that weakens with
            // depth: 50 ms, nose 0.5 up and 5 below the level give 5,000,000, about 0.4 degrees.
            // Above the level there is no division.
            float turn = -float(ms) * float(X.z) * 1000000.0f;
            if (w.z < 0) turn /= float(-w.z);
            obj_transform pitch;
            matrix_from_axis_angle(pitch, 0, 1, 0, uint32_t(int32_t(turn)));
            const vec3d origin = d.transform.origin;
            obj_transform_compose(d.transform, d.transform, pitch);
            d.transform.origin = origin;
        }
        // As in water_step, positive means above the water. The body floats slightly lower when it
        // is not swimming hard, through the larger factor.
        const double depth = d.radius * (swimming ? 0.55 : 0.6) + w.z - bottom;
        if (depth > -d.radius && depth < d.radius) {
            if (&d == dynamics_player_craft() && d.air < dynamic::air_supply_ms())
                sound_play("PLAYER_O2_INHALE.WAV", nullptr, &d, 0.0f, 1.0f, 0);
            // Around the water level the head is out, so the supply is refilled at once. The
            // inhaling sound plays only if some air had been used.
            d.air = dynamic::air_supply_ms();
            if (d.exertion == 0) d.velocity = vec3d_scale(d.velocity, 0.5f);
            // Moves the position itself back towards the floating height, in proportion to the
            // distance from it, so the bobbing builds up no speed.
            if (depth > 0 || d.life != life_active || d.velocity.z >= 0) w.z += -d.radius * depth * s * 3.0;
        } else if (depth >= d.radius) {
            // Well above the water, a person with exertion goes back to maneuver 0; anyone else is
            // put back at the water level and slowed.
            if (d.exertion != 0) {
                d.maneuver = 0;
            } else {
                w.z = 0;
                d.velocity.x *= 0.5;
                d.velocity.y *= 0.5;
            }
            d.velocity.z += s * -water_gravity;
        } else {
            // Fully under water the air runs out at the full rate. A dead body is pulled down,
            // while a living one that is not swimming loses half its speed a step.
            consume = true;
            if (d.life != life_active) d.velocity.z += s * -water_gravity;
            else if (!swimming) d.velocity = vec3d_scale(d.velocity, 0.5f);
        }
    }
    if (consume) breathe(d, ms, 100);
    d.event_bits = uint8_t(d.event_bits & ~0x10);
    w = vec3d_add(w, vec3d_scale(vec3d_add(d.velocity, d.push), float(s)));
    d.push = vec3d();
    // A swimmer keeps the tilt of the stroke; others are righted by up to 1000 units, about 5.5
    // degrees, for 50 ms.
    if (!swimming) turn_towards(d, 3, vec3d(0, 0, 1), d.transform.axis(2), float(ms) * 20.0f, 4096, 0, nullptr);
}
