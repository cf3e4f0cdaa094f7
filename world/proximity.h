#pragma once
// What the player's craft meets among its region's locations, once a frame:
// the near and close warnings on the radio, planetfall at a planet, the jump
// through a targeted gate it flies into, nulspace far out, the climb back to
// space above a surface's ceiling, a wormhole's pull and a black hole's harm.
#include <cstdint>

// Set each frame while the player is close to a wormhole (the flight
// control's roll pull); 0 otherwise.
extern int32_t wormhole_pull;
// While above 0 no new warning is given (ms; the world tick counts it down).
extern int32_t proximity_warning_timer;

// Beyond this from the region's centre, in any coordinate or in length, the
// player's craft falls into nulspace (25 x 2^31 units).
constexpr double proximity_world_edge = 53687091200.0;

// The check of one frame (the main loop runs it while no transition runs).
void transit_proximity_warnings();
// The world tick's count-down of the warning timer.
void proximity_warning_tick(int32_t tick_ms);

// The bands of a location of `kind` round its object, for the two radii.
struct proximity_bands {
    double arrival, close, near;
};
proximity_bands location_proximity_bands(int kind, double location_radius, double craft_radius);
