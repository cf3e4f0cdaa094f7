#pragma once
// The player's transition sequences: short camera-driven runs of a fixed
// length that take the player's craft down to a planet (approach, descent,
// landing), back up to orbit, or watch the loss of the player's craft or of
// the carrier. `transit_mode` (world_services.h) names the running one:
//   0 none, 1 climb to orbit, 2 launch from a station, 3 the player's craft
//   lost, 4 the carrier lost, 5 planetfall approach, 6 planetfall descent,
//   7 planetfall landing.
// Each counts down `transit_countdown` by the frame time in
// `transit_update` and always ends through `transit_end_step`.
//
// The sequences drive the scene's external view. The scene owns its values;
// start-up points `transition_view` at them (tests at their own), and a
// null entry is skipped.
#include <cstdint>

#include "core/core.h"

struct dynamic;

extern int32_t transit_countdown;  // ms left in the current mode
extern float transit_zoom_step;    // added to the view distance every frame of mode 3

struct transition_view_links {
    platform::handle32* view_target = nullptr;  // the object the external view follows
    int* view_mode = nullptr;                   // 31: the external view
    int* submode = nullptr;                     // 1 follows the object, 3 a static camera
    int* follow = nullptr;                      // the follow flag the cockpit reads with the view target
    uint32_t* angles[3] = {};                   // the two orbit angles and the third (2^32 a turn)
    float* distance = nullptr;                  // a multiple of the followed object's radius
    vec3d* static_point = nullptr;              // where the static camera stands
    // One of the camera's external-view presets around the player's craft.
    void (*external_view_preset)(int preset, int submode_key, float distance) = nullptr;
    // The terrain engine's camera must be placed anew (the craft changes
    // between space and a surface).
    void (*terrain_camera_invalidate)() = nullptr;
};
extern transition_view_links transition_view;

// One frame of the running sequence, `frame_ms` long. Ends it at once when
// the view follows nothing.
void transit_update(int32_t frame_ms);
// Ends the current mode: the next mode of planetfall, or the sequence's end.
void transit_end_step();

// Planetfall towards `point` (the position of the craft's planet location):
// the approach of mode 5.
void transit_autopilot_to(const vec3d& point);
// The end of the approach: the craft goes down into its planet's surface region.
void transit_enter_planet();
// The climb from a planet surface to the space above it (mode 1); nothing
// when the craft has no planet or its region no parent.
void transit_return_to_space();
