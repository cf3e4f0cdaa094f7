#pragma once
// Network copies between their master's messages: the position a copy
// follows and the clock its motion samples keep (the orientation's spin and
// correction are in motion.h).
#include <cstdint>

#include "core/core.h"

struct dynamic;

// A copy's position received from its master: the start of the track the
// copy follows until the next message. Answers where the copy is to stand
// now: where it stands (it closes on the track as it moves) unless it waits
// for its first position, is in a transit or is too far off, when it jumps.
vec3d net_position_target(dynamic& object, const vec3d& received);
// The last step of a copy's update, on the working position: a copy in
// free flight between its master's messages moves on by its velocity, as
// does its track, and closes a share of its gap to the track. A copy in an
// orbit or a transit, towed, docked, waiting for its first position, whose
// master fell silent or whose track lies too far off keeps the working
// position, and its track starts there.
void net_motion_drift(dynamic& object, int32_t ms);
// The clock of motion samples and `stamp` in the multiplayer program: the
// tick clock the messages carry.
int32_t net_motion_clock();
