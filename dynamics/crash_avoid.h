#pragma once
// Obstacle avoidance of craft, vehicles and people, and the bump reaction of
// a person on foot. A mover that ran (or is about to run) into an obstacle
// either sidesteps or follows a detour around the obstacle's box; while the
// avoidance lasts the region update checks both sides of the path.
#include <cstdint>

struct dynamic;

// The mover plans its way around `obstacle`, starting from the contact point
// the last collision test left: a sidestep (no model box for the obstacle,
// or a freely flying mover) or a two-corner detour.
void plan_avoidance(dynamic& mover, dynamic& obstacle);
// Run before the update step of an object avoiding (manoeuvres 13-15): the
// avoidance countdown runs down by `dt` ms; at its end both sides are probed
// and the avoidance ends (FOLLOW) when neither is blocked.
void check_path_obstacles(dynamic& object, int32_t dt);
// A person on foot bumped into something: a gesture when hurt or tired, and
// the bump countdown (unless one runs and `always` is false).
void fp_bumped(dynamic& person, bool always);
