#pragma once
// The tactical operations map: a full-screen command view of one region
// (space or a planet surface) from a free camera. This header holds the
// map's state (one map per process), its labels and view stack, entering,
// leaving, zoom and the planet detail modes, the keys and the mouse, and the
// small drawing helpers the map's frame uses.
//
// Map space is the shown region's world space in metres. On a planet surface
// its origin is the middle of the planet's square: with H = planet size x
// 102400, a planet-grid point (x, z) lies at map (H - z, x - H).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "command/host_hooks.h"
#include "core/core.h"

struct region;
struct dynamic;
struct object_core;
struct obj_transform;
struct ded2MZone;
struct ded2Site;

// ---- records ----

// Label kinds: what `ref` and `sub` of a label mean.
inline constexpr int tacops_label_object = 0;             // ref: contact index
inline constexpr int tacops_label_position_waypoint = 1;  // ref: craft slot, sub: waypoint
inline constexpr int tacops_label_object_waypoint = 2;    // ref: craft slot, sub: waypoint
inline constexpr int tacops_label_mzone = 3;              // ref: map zone index
inline constexpr int tacops_label_site = 4;               // ref: site ordinal in the zone

// One clickable label the drawing placed in the current frame.
struct tacops_label {
    int32_t screen_x = 0, screen_y = 0;
    int32_t ref = 0;
    int32_t sub = 0;
    int32_t kind = 0;
    vec3d pos;
    int32_t picked = 0;
};

// A view to return to when zooming out (newest first).
struct tacops_view {
    tacops_view* next = nullptr;
    vec3d camera;
    int32_t yaw = 0, pitch = 0, roll = 0;
    int32_t detail = 0;
    float zoom = 0;
    ::region* region = nullptr;  // recorded only: restoring keeps the map's region
    dynamic* tracked = nullptr;
    uint8_t mzone_focused = 0;
    ded2MZone* mzone = nullptr;
};

inline constexpr int tacops_label_capacity = 2048;
inline constexpr float tacops_zoom_widest = 2147483648.0f;  // 2^31 metres
inline constexpr float tacops_zoom_closest = 1.5f;
inline constexpr int32_t tacops_pitch_down = int32_t(0xC0000000u);  // looking straight down
inline constexpr double tacops_tile_units = 204800.0;                // one map-zone tile
inline constexpr int32_t tacops_filter_start = 0x7F7FFD;

// Display flag bits.
inline constexpr int32_t tacops_flag_space = 0x01;   // Space toggles it
inline constexpr int32_t tacops_flag_enter = 0x02;   // Enter toggles it
inline constexpr int32_t tacops_flag_grid = 0x10;
inline constexpr int32_t tacops_flag_video = 0x80;   // the video window
inline constexpr int32_t tacops_flag_video_lines = 0x800;

// Pick modes: what the next left click sets.
inline constexpr int tacops_pick_none = 0;
inline constexpr int tacops_pick_transporter = 2;
inline constexpr int tacops_pick_detonation = 3;
inline constexpr int tacops_pick_waypoint_target = 4;
inline constexpr int tacops_pick_waypoint_position = 5;

// ---- the map's state ----

extern region* tacops_region;  // the region shown; null while the map is closed
extern vec3d tacops_camera;    // the focus point in map space
extern int32_t tacops_yaw, tacops_pitch, tacops_roll;  // binary angles about z, y, x
extern float tacops_zoom;                               // the view's range in metres
extern int tacops_detail;  // 0 space map, 1 planet overview, 2 map-zone tile, 3 local
extern bool tacops_view_ready;
extern tacops_view* tacops_view_stack;
extern dynamic* tacops_tracked;   // the object the camera follows
extern dynamic* tacops_selected;  // the object picked on the map
extern ded2MZone* tacops_mzone;
extern bool tacops_mzone_focused;
extern int32_t tacops_mzone_origin_x, tacops_mzone_origin_y;
extern int32_t tacops_anim_ms;
extern vec3d tacops_cursor;       // the map point under the mouse
extern vec3d tacops_drag_anchor;  // the map point a pan grabbed
extern char tacops_title[80];
extern std::array<tacops_label, tacops_label_capacity> tacops_labels;
extern int tacops_label_count;
extern int32_t tacops_display_flags;
extern int32_t tacops_filter;  // the radar's contact filter while the map shows
extern int tacops_mode;        // button bar: 0 closed, 1 menu, 2 waypoints, 3 transporter, 4 orbital weapon
extern int tacops_pick;
extern int tacops_craft_slot;  // the waypoint buttons' craft slot (designation index)
extern int tacops_ots_weapon;  // store slot of the orbital weapon, 20 the random weapon, -1 none
extern int tacops_ots_state;   // 0 idle, 1 countdown, 2 ready
extern int32_t tacops_ots_countdown;
extern char tacops_launch_text[20];
extern dynamic* ots_missile;  // the orbital weapon last launched
extern bool tacops_transporter_set;
extern vec3d tacops_transporter_pos;
extern int32_t tacops_transporter_colour;
extern vec3d tacops_detonation_pos;
extern bool tacops_hold;  // display updates paused
extern float tacops_video_zoom;
extern int32_t tacops_video_yaw, tacops_video_pitch, tacops_video_roll;
extern uint8_t tacops_video_line;
extern bool tacops_leave_pending;  // the map closes at the next key-handler call
// The mouse as the drawing sampled it at the end of the last map frame
// (buttons: bit 0 left, bit 1 right).
extern int32_t tacops_mouse_x, tacops_mouse_y, tacops_mouse_buttons;
extern bool tacops_mouse_hold;  // ignore the mouse until both buttons are up
// An eye offset the space views once kept for the map; nothing reads it.
extern vec3d tacops_view_offset;

// The mouse gestures.
extern uint8_t tacops_left_down, tacops_right_down;    // a button held on the map
extern uint8_t tacops_left_drag, tacops_right_drag;    // a pan, a rotation under way
extern uint8_t tacops_left_moved, tacops_right_moved;  // that drag moved: its release is no click
extern uint8_t tacops_click_in_video;                  // the left press began in the video window
extern int32_t tacops_drag_video;                      // the drag acts on the video camera

// Every value above back to the program's start (tests).
void tacops_state_reset();

// ---- state and view ----

// The start of a game (restart and its flush).
void tacops_init();
void tacops_enter();
void tacops_leave();
// Back to the start view; `full` also resets camera and zoom.
void tacops_reset_view(bool full);
// The map moves to region `r` (loaded if it is not): its planet pictures
// go and its view starts over. Nothing happens for a null region.
void tacops_view_region(region* r);
// Returning from the front end to the map: the cursor at the camera.
void tacops_store_view_position();
void tacops_set_zoom(float range);
void tacops_push_view();
void tacops_pop_view();
void tacops_clear_views();
int tacops_view_depth();
void tacops_add_label(int32_t screen_x, int32_t screen_y, int32_t ref, int32_t sub, int32_t kind, int32_t map_x,
                      int32_t map_y, int32_t map_z);
// An object leaves the world: every reference of the map to it goes.
void tacops_forget_object(const object_core* object);
// "CC", "FC1".."FC16", "SC1".., "OC1".., "TEAM1".."TEAM16" for slots 0-64;
// other slots leave `out` unchanged. `out` holds at least 8 bytes.
void crew_slot_designation(int slot, char* out);
void tacops_focus_mzone(ded2MZone* mzone, bool keep_zoom);
void tacops_focus_site(const ded2Site* site);
ded2MZone* tacops_mzone_by_index(int index);
void tacops_detail_finer();
void tacops_weather_sounds_off();
// The eye: the focus less the view axis times the zoom.
vec3d tacops_eye_position();

// ---- keys and mouse ----

// A key command code (scan code + 100 Shift + 200 Alt + 400 Ctrl, 0 for
// none) while the map is open; runs one mouse step too. Returns 0 when the
// key was used, else the code for the caller.
int tacops_handle_key(int code, int character);
void tacops_handle_mouse();
// A new left press on the map: true when a label took it.
bool tacops_click_map();
// Marks the labels under the mouse; the nearest one's index or -1, their
// count and the map-space box around them.
int tacops_pick_labels(vec3d& minimum, vec3d& maximum, int& count);
void tacops_zoom_in();
void tacops_zoom_out();
void tacops_home();
bool tacops_in_planet_bounds(int32_t x, int32_t y, bool overview);
void tacops_rotate_begin();
void tacops_rotate_drag(int x, int y);
void tacops_rotate_end();
void tacops_pan_begin();
void tacops_pan_drag(int x, int y);
void tacops_pan_end();
void tacops_zoom_drag_begin();
void tacops_zoom_drag(int x, int y);

// ---- the map's frame ----

// One frame of the map over `tacops_region` (nothing without one).
void tacops_draw(int frame_ms);
// The map's viewport, made on its first frame and kept for the run.
struct GfxViewport;
extern GfxViewport tacops_viewport;
// The field of view every map frame sets (degrees).
extern float view_fov;
// The region a context menu's view-region order chose last: the map stays
// on it wherever the player's craft is.
extern region* tacops_chosen_region;

// ---- overlays ----

// The contacts of this frame's list with their labels, the detonation
// flare, the transporter cross-hair and the waypoint-target cross.
void tacops_draw_contacts(bool on_planet);
// The waypoint routes of every player craft slot in the map's region.
void tacops_draw_routes();
// The detonation flare's pulse, 0..1999 ms.
extern int tacops_flare_ms;

// ---- the panel ----

// Everything the map draws over its picture, once a map frame: the radio
// strip, the orbital weapon's countdown, the status column and lamp rows,
// the button bar and right-hand buttons, the video window, the hover list.
void tacops_panel_draw();
void tacops_draw_buttons();
// Whether a button of the map's bar may be used now (the hotspot handler
// asks before it runs one). Sets `tacops_craft_slot` to the player craft's
// own slot unless the player commands a carrier.
bool tacops_button_enabled(int id);
// A craft slot (1-16 FC, 17-32 SC, 33-48 OC) that can take orders.
bool tacops_slot_ready(int slot);
// The transporter and evacuation may act on the map's planet surface.
bool tacops_surface_ops_ready();
bool tacops_waypoints_usable();
// A bar button's label and palette colour as drawn now ("" for none).
std::string tacops_button_label(int id);
int tacops_button_colour(int id);
// Whether a bar button (ids 1-33) is on show in the current mode.
bool tacops_button_visible(int id);
bool tacops_right_button_shown(int id);
// The status column's lines from the bottom up (position, location, time,
// date, title, tracking, support locator); an empty text is not drawn but
// keeps its row.
struct tacops_status_line {
    std::string text;
    int colour = 0;
};
std::vector<tacops_status_line> tacops_status_lines();
// The palette colour of lamp i of a lamp row (0 FC, 1 SC, 2 OC, 3 probes).
int tacops_lamp_colour(int row, int i);
// One drawn frame's countdown step and launch text.
void tacops_countdown_step();
// The video window (inclusive pixels), the pointer in it while it shows,
// and the shown object's transform in the window's camera space.
void tacops_video_rect(int& x1, int& x2, int& y1, int& y2);
bool tacops_mouse_in_video();
obj_transform tacops_video_transform(const object_core& object);
void tacops_draw_video();
void tacops_draw_radio();
// The rows of the list of the labels under the pointer (empty for none),
// with their menu values; the list is drawn for one frame and freed.
struct tacops_hover_line {
    std::string text;
    int value = 0;
};
std::vector<tacops_hover_line> tacops_hover_lines();
void tacops_draw_hover_list();
// Tests: the next n allocations of the hover list fail (the program ends).
extern int tacops_fail_allocations;

// ---- drawing helpers ----

// The nearest int32 of a coordinate (far points stay defined).
int32_t tacops_clamp_int32(double v);

// A map point through the camera (`camera_frame` and the render origin):
// true with its pixel when it lies in front of the camera and inside the
// view's cone.
bool tacops_project(const vec3d& point, int& sx, int& sy);
// A screen pixel at depth `depth` back to a map-space offset from the focus.
vec3d tacops_unproject(int sx, int sy, float depth);
void tacops_draw_world_text(const char* text, const vec3d& point, int flags, int font, uint32_t colour,
                            int max_length);
void tacops_draw_marker(const obj_transform& camera, const vec3d& object_point, vec3d base, uint32_t colour,
                        bool square, bool height_text, float half_size, bool line);
bool tacops_planet_contact_shown(const dynamic* object);
void tacops_dot(int x, int y, int palette);
// Full-screen static: the map has lost its region.
void tacops_static_frame();
// The static's random draws (rand() by default; tests seed their own).
extern int (*tacops_static_random)();
