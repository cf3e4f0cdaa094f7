#pragma once
// The navigation step of people on foot: the orders and states of craft,
// but the person walks, turns and shoots through the on-foot actions
// (ai/foot_kit.h, ai/foot_weapons.h) instead of the flight steering. Also
// the transporter that moves a person (and the people following it) to a
// point, and the concealment of a person lying prone.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct object_core;

// One navigation tick of `dt` milliseconds of a person on foot.
void person_navigate(dynamic& person, int32_t dt);
// A follower takes its person leader's posture and draws its best weapon
// while the leader holds an item.
void follow_leader_stance(dynamic& person);
// Moves the person to three units before `point` (facing as before), off
// what it stood on; its followers come after 2, 4, 6 ... seconds through
// the pads. The player may not use it again for five minutes unless the
// debug log is open.
void transport_to(dynamic& person, object_core* destination, const vec3d& point);
// A prone person of a multiplayer client whose lying-down countdown has run
// out is hidden from target searches and the contact list.
bool is_person_concealed(const dynamic& person);
// The debug teleport: the player's body goes through the transporter to its
// craft target (only while the program log is open).
void player_teleport_to_target();
