#pragma once
// Steering: the scratch steering block the navigation, steering and motion
// steps share during one object's update; the rate-limited turn of the
// orientation (or of one vector) towards a direction; the turn-rate limiter
// scaled by the engines and the tow; the steering entry with the fixed orbit
// and the maneuver-driven steering; terrain following over planet surfaces.
//
// Angles: 32-bit binary angles (2^32 a turn) for the rotations, turn units
// (65536ths of a turn, 16384 = 90 degrees) for `turn_towards`, and the
// smoothed rates in binary angle per step.
#include <cstdint>

#include "core/core.h"

struct dynamic;

struct steering_scratch {
    vec3d position;  // the working position, copied from the object at the start of its update
    vec3d goal;
    uint8_t goal_set = 0;
    vec3d direction;  // unit vector from the working position to the goal; zero when they meet
    vec3d reference;  // the plain position of the navigation reference (navigation sets it)
};
extern steering_scratch steer_block;

// Turns the orientation (out null: every axis so that b swings towards a)
// or *out (towards b) about a x b by |a x b| x scale turn units (16 when
// a x b is zero), at most `max`. sign_axis 1-3 takes the sense from the
// sign of a's local x, y or z unless keep_sign is 0, which always turns the
// positive way. Returns the turn units used (0: nothing changed).
int turn_towards(dynamic& object, int sign_axis, const vec3d& a, const vec3d& b, float scale, int max, int keep_sign,
                 vec3d* out);
// The up axis towards world up by at most 45 degrees, gain 20 x ms.
int self_level(dynamic& object, int ms);
// The smoothed turn rate for an error (2048ths of a half turn) with its
// sign: the class limit (degrees per second) scaled by the engine efficiency
// and the tow to 20-100 %, capped by `cap` when that is lower; the rate keeps
// three quarters of its old value. Returns the new rate.
float limited_turn_rate(const dynamic& object, int error, int sign, float rate, float class_limit, float dt, float cap,
                        int divisor);
// The steering entry of an active craft, once a tick after navigation.
void steer(dynamic& object, float dt);
// The maneuver-driven steering of `steer` (FOLLOW, the three alignments,
// the collision avoidance turns).
void maneuver_steer(dynamic& object, float dt);
// Terrain following of a flyer over a planet surface, for `ms` (50 at most).
void terrain_follow(dynamic& object, int ms);
// The ground height at a point of the object's surface region: 0 where the
// terrain knows none or it lies below 0.
float ground_at(const dynamic& object, double x, double y);
