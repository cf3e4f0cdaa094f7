#pragma once
// The camera: where the player looks from (the view mode and the kind of
// external view), the camera's globals, the switches between the cockpit
// stations and the external views, and the per-frame placement that turns
// them into the view frame every scene drawing uses.
//
// Axes: an object's own axes are x forward, y side, z up; an orientation is
// three columns (axis 0 forward, 1 side, 2 up) in `obj_transform::r`. After
// `camera_finalise` the frame's rotation rows are the camera's side, up and
// forward axes, so camera z is the depth.
#include <cstdint>

#include "core/core.h"
#include "platform/platform.h"

struct dynamic;
struct object_core;
struct region;

// View modes: a craft kind's base plus a station (+0 forward, +1 rear,
// +2 left, +3 right, +4 up, +5 down); the ground vehicle's left view is 30.
inline constexpr int view_base_carrier = 0;
inline constexpr int view_base_fighter = 6;
inline constexpr int view_base_shuttle = 12;
inline constexpr int view_base_vehicle = 18;
inline constexpr int view_base_foot = 24;
inline constexpr int view_vehicle_left = 30;
inline constexpr int view_external = 31;  // 32 is `view_mode_tactical_map` (core)

// Kinds of external view (`view_submode`).
inline constexpr int submode_locked = 1;      // orbits the followed object in its own axes
inline constexpr int submode_floating = 2;    // orbits it in world axes
inline constexpr int submode_static = 3;      // stays put and turns to it
inline constexpr int submode_spectator = 4;   // orbits `spectator_point`
inline constexpr int submode_tactical = 5;    // behind the object, looking at the secondary
inline constexpr int submode_itactical = 6;   // behind the secondary, looking at the object
inline constexpr int submode_third_person = 7;  // a caption only

extern int view_mode;     // -1 until the player first enters a craft or the world
extern int view_submode;  // 1 at start
extern int external_view_active;
// The object the external views follow (null: the player's own object) and
// the one the tactical views look at; handles, so a freed object reads null.
extern platform::handle32 view_target;
extern platform::handle32 camera_secondary;
// Place and region of the spectator view.
extern vec3d spectator_point;
extern region* spectator_region;
// The external views' orbit presets (binary angles, 2^32 a turn) and
// distance factor: the eye stands 2 x radius x distance from the object.
extern uint32_t camera_yaw, camera_pitch, camera_roll;
extern float camera_distance;

extern obj_transform camera_frame;
extern vec3d camera_anchor;        // A: the point the view hangs on
extern vec3d camera_eye_offset;    // E: the eye is at A - E
extern vec3d camera_follow_point;  // P: the working point (the static view's place)
extern vec3d static_view_target;   // the followed object in the static view
extern int hud_center_y;           // screen y of the HUD centre
extern uint8_t hud_hidden;         // the cockpit HUD is hidden (second press of key 1)
extern uint8_t stars_ready;        // cleared so that the backdrop rebuilds its stars
// The weapon zoom the HUD's optics set; 1.0 is no zoom. It lives with the
// camera that reads it, since the HUD stands on the scene.
extern float weapon_zoom;

// The single-player program's debug eye offset (filled by that program; the
// multiplayer program leaves the entries null: no offset, switch off).
struct camera_debug_hook_table {
    const vec3d* debug_view_offset = nullptr;
    const uint8_t* debug_view_offset_on = nullptr;
};
extern camera_debug_hook_table camera_debug_hooks;

// The player's body as the transition and on-foot code set it: the eye
// offset of the body's model and the head's look relative to the body.
extern vec3d player_body_view_offset;
extern obj_transform player_head_frame;

// Back to a cockpit view of the craft kind the player is in, by key 1..6
// (forward, left, right, rear, up, down); key 1 in the forward view already
// toggles `hud_hidden`. Always leaves the external view first.
void camera_select_cockpit_view(int key);
// Switches to an external view around the player's craft: presets 0..4
// fixed angles, 5 the player's identified target, 6 the tactical map's
// hovered object, above 6 the angles kept; then `camera_set_submode(key)`.
// Preset 5 without a target changes nothing.
void camera_set_external_view(int preset, int submode_key, float distance);
// Key 8 cycles the external kinds (1, 5, 2, 6); other keys set the kind.
void camera_set_submode(int key);

// Once a frame: C1-C4 of the placement. Returns the region to draw (the
// followed object's or the spectator's region in external views, else
// `draw_region`).
region* camera_place(region* draw_region);
// C5: the view rotation and camera-space origin from the placement and
// `render_origin`.
void camera_finalise();
// The camera's reference point in world space after `camera_finalise`.
vec3d camera_world_point();

vec3d& vec3d_negate(vec3d& out, const vec3d& v);

// The held-item eye offset for a person icon code and item; false when the
// table has no entry.
bool held_item_eye_offset(int icon_code, int item, vec3d& out);

// An object leaves the world: the camera's references to it go. When it
// was the followed object (and it leaves for good) an open tactical map
// returns to its region view, or, with no region shown, the cockpit view
// comes back unless the object was the player's own craft.
void camera_forget_object(const object_core* object, bool full);

// Every global back to its start value (tests, restart).
void camera_reset();
