#pragma once
// Weapons in use: the fire controls of craft and stations (forward guns
// with the missile decision, independent turrets, station missile tubes),
// the target tests they share, the lines of fire, and the flight of what
// they fire (guided and unguided missiles, shots, grenades).
//
// Angles: turn measures in 2048ths of a half turn (`vec3d_turn_angle`);
// rotations in 32-bit binary angles.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct object_core;
struct region;

// The settings of the fire controls, filled by the program's start-up.
struct weapon_fire_settings {
    // "/opt_ff": a gun whose line of fire meets a friend holds its fire.
    bool friendly_fire_hold = false;
    // "NpcCraftGunSounds": which AI shots make their firing sound.
    enum gun_sounds : uint8_t { sounds_all, sounds_at_my_craft, sounds_off };
    gun_sounds npc_gun_sounds = sounds_all;
};
extern weapon_fire_settings weapon_fire;
// The option's text ("ALL", "AT MY CRAFT", "OFF", without case); anything
// else reads as "ALL".
weapon_fire_settings::gun_sounds weapon_gun_sounds_from_text(const char* text);

// --- fire control -------------------------------------------------------
// The guns and missiles a craft aims with its whole body at its target; once
// a tick while the navigation asks for fire.
void gun_fire_control(dynamic& object);
// The independent turrets, each with its own target from the tracked list.
void turret_fire_control(dynamic& object);
// A station's missile tubes lock on and fire on their own.
void tube_fire_control(dynamic& object);
// One tube against one target: mode 1 acquires it as the tube's target,
// mode 0 runs the lock and launches when it is complete.
void tube_lock_step(dynamic& object, int tube, dynamic& target, int mode);
// Whether the missile class may be fired at the target here (1) or not (0).
int tube_missile_can_engage(const dynamic& launcher, int missile_class, const dynamic& target);
// Whether turret `turret` of the object may engage the target.
bool can_engage(const dynamic& object, const dynamic& target, int turret);
// A turret shot the master of a network-mastered object reports: the turret
// aims at the target unless it already does (multiplayer program only).
void turret_fire(dynamic& object, int turret, dynamic& target);
// Where a turret's beam ends while it sweeps across its target: from `start`
// towards the target's origin moved along `sweep` by x = 2 left / duration - 1,
// `range` long, where `left` is the beam's time left (`aiming_ms`) less the
// time since the tick that set it, never below 0. As the time left runs down
// the end moves from the sweep's far side across the target to its near side.
// A duration of 0 or less counts as 1 ms; a sweep ending on the start point
// gives the start itself.
vec3d turret_beam_end(const vec3d& start, const vec3d& target, const vec3d& sweep, int32_t aiming_ms,
                      int32_t since_tick_ms, int32_t duration_ms, float range);
// Where turret `turret`'s mount on the object is in the world now: its mount
// point turned and carried with the object (the object's origin when its
// class lists no mount points).
vec3d turret_mount_point(const dynamic& object, int turret);
// The object flies a collision avoidance turn (maneuvers 13-15).
bool is_avoiding(const dynamic& object);

// --- missiles --------------------------------------------------------------
// The missile decision of a craft with a target in reach: `distance` its
// surface distance; with `use_height` the height difference (target z - own
// z) must suit the missile class.
void launch_missiles(dynamic& launcher, dynamic& target, int32_t distance, bool use_height, float height_difference);
// On a planet surface ground missiles need ground targets and air missiles
// air targets; in space the missile must be a space missile.
bool missile_can_engage(const region* r, int missile_class, int target_class_flags);
// The class-list flags (0x400 ground, 0x800 air, 0x1000 space) of a class.
int class_list_flags(int class_index);

// How many target velocities ahead a missile at `distance` aims: behind
// the target between 500 and 1,000 units, ahead beyond, at most 2.
float missile_lead(float distance);

// --- flight ------------------------------------------------------------------
void guided_flight_step(dynamic& weapon, int32_t dt);
void unguided_flight_step(dynamic& weapon, float seconds);
void shot_update(object_core& shot, int32_t dt);
void grenade_flight_step(dynamic& grenade, float seconds);
// A ground or object contact of a grenade (`touched` the object, or the
// grenade itself for the ground).
void grenade_bounce(dynamic& grenade, dynamic& touched);

// --- the orbital strike -------------------------------------------------------
// A weapon sent down onto a planet surface (order 16 en route, 17 falling).
// The sequence runs while it falls: 0 idle, 1 falling, 2 low, 3 impact.
extern int32_t orbital_strike_sequence;
bool orbital_strike_running();
// The restart ends any strike.
void orbital_strike_reset();
// Whether an order-16 weapon is near enough to its planetary reference to
// begin its fall.
bool orbital_strike_due(const dynamic& weapon);
// The weapon leaves orbit: it joins its strike region high above its
// landing point and the camera follows it down.
void orbital_strike_begin(dynamic& weapon);
// One step of the fall; stages the new position for the motion commit.
void orbital_fall_step(dynamic& weapon, int32_t dt);

// The nearest missile aimed at the player this frame (the warning display);
// the frame resets the distance to 2^30.
struct missile_warning_state {
    float best_distance = float(1 << 30);
    vec3d best_position;
};
extern missile_warning_state missile_warning;

// --- lines of fire and target filters ------------------------------------------
// The object gun n (turret n) would hit if it fired now, or null.
dynamic* mount_line_of_fire(dynamic& object, int n);
dynamic* turret_line_of_fire(dynamic& object, int n);
// Nothing stands between the object and the target.
bool clear_line_to(dynamic& object, dynamic& target);
// Whether a candidate suits the searcher's order.
bool target_fits_order(const dynamic& object, const dynamic& candidate);
