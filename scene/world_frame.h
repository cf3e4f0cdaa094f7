#pragma once
// The world frame: one frame of the 3D world as the player sees it, with
// everything that lies over it, and the frame values other passes read.
#include <cstdint>
#include <string>

#include "core/core.h"
#include "render/render.h"

struct region;
struct dynamic;

// The frame's field of view in degrees (60, wider on foot, narrower zoomed).
extern float camera_fov;
// Fills `vp` as a perspective view of the whole screen and makes it device
// viewport `index`, selected.
struct GfxViewport;
void viewport_whole_screen(GfxViewport& vp, int index, float fov, float nearZ, float farZ);
// The frame's viewport, made on the first frame and kept for the run.
extern GfxViewport main_viewport;
// The region the tactical map drew last (the map writes it).
extern region* last_drawn_region;
// Centre and half sizes of the 3D view, from the full-screen clip.
extern int view_centre_x, view_centre_y, view_half_width, view_half_height;
// The frame-rate line and its counters.
extern uint8_t fps_display;
extern float fps_value;
extern int fps_frames;
extern uint32_t fps_period_start;
// The view mode of the last frame (the popup menu's view check reads it).
extern int last_view_mode;
// The terrain detail bias of space-view planets (the frame-rate line shows 8 - it).
extern int planet_lod_bias;

// The statistics of a network session that the frame-rate line's network
// line shows.
struct session_stats {
    double round_trip_s = 0;  // round-trip time, seconds
    double send_rate = 0;
    double receive_rate = 0;
    int lost_packets = 0;     // shown as resent and as lost
    int compression[2] = {};  // the compression statistics' two counters
    int merge[2] = {};        // the merge statistics' two counters
    double session_s = 0;     // how long the session has run, seconds
};

// What the frame calls on the floors above the scene: the cockpit layer
// (the HUD stands on the scene) and the multiplayer session's statistics.
// Filled by the shell; a null entry is skipped.
struct world_frame_hook_table {
    void (*cockpit_view_draw)(region* r, const obj_transform& camera) = nullptr;
    // The running session's statistics; false while no session exists.
    bool (*session_statistics)(session_stats& out) = nullptr;
};
extern world_frame_hook_table world_frame_hooks;

// Draws one frame. A frame without a region to draw ends the program on
// the fatal path ("NULL region in draw_all()", exit code 1).
void draw_all();
// The value the render-state cache wants next for a state.
int render_state_value(int state);
// The text panel about an object at the top left of the screen.
void object_debug_panel(dynamic* object, int y, const char* name);
// The person panel's names of a posture and a movement ("" outside the tables).
const char* posture_name(int posture);
const char* movement_name(int movement);
// " action posture movement animation" after a person's speed line; empty
// for a person without an item manager.
std::string person_panel_suffix(dynamic& person);
// Back to the start values (tests).
void world_frame_reset();
