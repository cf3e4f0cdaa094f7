#pragma once
// The event messages of networked objects: shots, turret fire and impact
// marks spread from the machine that made them; the end of an object, a hit
// on an object another machine masters, docking, status, tows, a person's
// pose on foot and cargo travel between master and copies (the builders and
// senders here, the actions in replication.h).
//
// What a client may state is checked before any action runs: facts about
// an object (its shots' launcher, its turrets, its status, tow, docking,
// pose, cargo and its end) only for ids of its own range; damage and impact
// marks name the object hit, which may be anybody's.
#include <cstdint>
#include <span>

#include "multiplayer/messages.h"

struct dynamic;
struct object_core;
struct impact_mark;
struct region;
struct turret_entry;
struct mp_client;

// A hit on an object another machine masters: sent to its master's side
// (a client to the server, the server to every client), plain delivery.
void mp_send_damage(dynamic* object, int32_t amount, dynamic* attacker, bool bypass_shields, bool body_hit);
// Announces the end of a networked object this machine holds under its id
// (reason 1 destroyed, 0 vanished), forced, and releases the id.
void mp_object_destroyed(dynamic* object, dynamic* killer, int reason);
// The local player's craft docked at `station`: the docked bit, the own
// record's `docked_at` and a forced dock message to the server; false when
// it went out (as `transmit`).
bool mp_send_dock_station(dynamic* station);

// ---- builders ----
mpm_create_laser mp_laser_message(const object_core& shot);
mpm_create_turret_fire mp_turret_fire_message(const dynamic& owner, int turret, const dynamic& target);
mpm_create_armor_anim mp_armor_message(const dynamic& object, const impact_mark& mark);
mpm_status_update mp_status_message(dynamic& object);
// True when any field but type, id and sender player differs.
bool differs(const mpm_status_update& a, const mpm_status_update& b);
mpm_tractor mp_tractor_message(const dynamic& tug);
mpm_dock_station mp_dock_message(const dynamic& object);
mpm_character_state mp_character_message(dynamic& person);

// The turret records of an object, clipped to what its block holds.
std::span<turret_entry> mp_turrets(dynamic& object);

// ---- a client's frame ----
// Every shot of the region still to announce goes to the server (plain)
// and loses its new flag.
void mp_send_new_shots(region* where);
// Every impact mark still to announce, of every networked object.
void mp_send_new_impact_marks();

// The status pass of the state sender: a new status is sent only when it
// differs from the last one sent (kept behind `mp_status_copy`).
void mp_send_status(dynamic& object);
// The turret pass: each turret that fired at a full object since the last
// pass is announced; its fired flag is cleared.
void mp_send_turret_fire(dynamic& object);

// ---- the actions ----
void mpm_create_laser_action(const mp_decoded& message, mp_client& from);
void mpm_create_turret_fire_action(const mp_decoded& message, mp_client& from);
void mpm_create_armor_anim_action(const mp_decoded& message, mp_client& from);
void mpm_destroy_object_action(const mp_decoded& message, mp_client& from);
void mpm_status_update_action(const mp_decoded& message, mp_client& from);
void mpm_tractor_action(const mp_decoded& message, mp_client& from);
void mpm_damage_object_action(const mp_decoded& message, mp_client& from);
void mpm_dock_station_action(const mp_decoded& message, mp_client& from);
void mpm_character_state_action(const mp_decoded& message, mp_client& from);
void mpm_req_contents_action(const mp_decoded& message, mp_client& from);
void mpm_send_contents_action(const mp_decoded& message, mp_client& from);
