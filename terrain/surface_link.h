#pragma once
// The game's side of the terrain engine: its start, stop and restart, the
// per-frame surface update that loads the region's planet and moves the
// engine's camera with the view, and the answers the flight model, AI,
// collision, HUD and tactical map ask of the ground: heights, the ground
// normal, the object standing at a point, the local time of day, the map's
// extent and the camera's position in kilometres. Craters made on a
// surface are kept with the region, so that a reload dents the ground again.
//
// Game positions on a surface: x, y horizontal, z up, the origin at the
// centre of the planet map; the engine's x = half + game y, z = half -
// game x, with half = `planet_half_extent`.
#include <cstddef>
#include <cstdint>

#include "core/core.h"

struct region;
struct dynamic;
struct obj_transform;

struct planet_link_state {
    bool terrain_started = false;
    bool camera_dirty = true;             // the next update sends the camera even if unmoved
    bool place_from_engine_table = true;  // the next placement reuses the engine's table
    double last_camera[3] = {};           // engine x, height, z sent last
    int32_t last_window[4] = {-1, -1, -1, -1};  // window origin x, z and camera global cell x, z
};
extern planet_link_state planet_link;
extern double planet_half_extent;
// What the last planet_surface_height found: read right after the call.
extern bool planet_ground_found;
extern bool planet_ground_fine;
extern vec3d planet_ground_normal;

// The engine starts only where a renderer draws; tests and the headless
// world tool set this to start it on the console renderer too.
extern bool planet_terrain_on_console;

// Starts the engine once (when a renderer exists); stop releases it;
// restart (the world flush's) stops and starts it when it runs, so the
// next update loads the region's planet again and re-applies its craters.
void planet_terrain_start();
void planet_terrain_stop();
void planet_terrain_restart();
bool planet_terrain_running();
// The next update re-sends the camera and re-places the objects.
void planet_surface_invalidate();
// Map zone `zone` of the planet named `planet` (both without regard to
// case): its tile column and row (tiles of 204,800) and the planet's half
// extent. False, with a line in the log, when the planet or its zone is
// unknown.
bool planet_find_mzone(const char* planet, const char* zone, int* grid_x, int* grid_y, double* half_extent);

// The view the surface update follows: the point the camera looks at, the
// eye's offset from it and the frame's origin (the scene's camera anchor,
// eye offset and render origin). The update raises `focus` and `origin`
// when the eye would sink below the ground and then sets `raised`.
struct planet_view {
    vec3d focus;
    vec3d eye_offset;
    vec3d origin;
    bool raised = false;
};
// Once per drawn frame of a surface region: loads the region's planet when
// another is loaded (with the region's time of day), applies its destroyed
// state and craters, and moves the engine's camera with the view. 1 when a
// planet is loaded.
int planet_surface_update(const region* surface, const obj_transform& orientation, bool keep_camera_on_ground,
                          bool place_objects, planet_view& view);
// The update where no view is drawn (the headless world, a launch): the
// view's focus at `position`, then the engine's own update around it, so
// the heights there are current.
void planet_surface_follow(const region* surface, const vec3d& position);
// The surface start of a restart: the region's planet loaded (its name in
// upper case) and its time of day set from the world's minute counter;
// false when the engine does not run or has no such planet.
bool planet_terrain_load(const region* surface, uint32_t world_minutes);
// True when `surface` is the loaded planet's region.
bool planet_surface_loaded(const region* surface);
// The ground at game (x, y): the height; sets planet_ground_found,
// planet_ground_fine and planet_ground_normal.
float planet_surface_height(double x, double y);
// The ground at engine (x, z): its height, the slopes per grid cell along
// +x and +z, the size of that cell (25 or 800), and whether terrain and the
// fine grid answered.
float planet_grid_height(double x, double z, double* slope_x, double* cell_size, double* slope_z, bool* found,
                         bool* fine);
bool planet_in_fine_grid(double x, double z);
bool planet_in_fine_grid_at(double x, double y);
// The object of the surface (never the player's craft) whose collision
// model meets a vertical segment through the point, nearest first; with a
// radius other than 0 only within it.
dynamic* planet_object_at(const region* surface, vec3d point, float radius);
// Three quarters of the planet map's side, 2^25 without a planet.
float planet_map_extent();
// The engine origin in kilometres (0 without a planet).
int32_t planet_camera_x_km();
int32_t planet_camera_z_km();
// The local time (minutes 0..1439) at game (x, y): false without a planet
// location or a loaded planet, or off the map.
bool planet_local_time(const region* surface, double x, double y, int32_t* minutes);
// "hh:mm <INFO_LOCAL>", the first ':' a space while `blink` is on;
// "--- : --- <INFO_LOCAL>" without a time, the text of "INFO_NO_PLANET"
// without a planet location.
const char* planet_local_time_text(const region* surface, char* out, size_t size, double x, double y, bool blink);
// Records a crater of `radius` world units at `point` with the region and
// dents the loaded planet (nothing unless the region's planet is loaded).
void planet_add_crater(region* surface, const vec3d& point, float radius);
// The day length in minutes of the surface's planet location (0 counts
// as a day of 1,440), 0 without a location.
int32_t planet_day_length(const region* surface);
// The frame's terrain clock on the loaded planet of `surface`: the game's
// minute plus the scripts' day offset within the planet's day, or
// midnight while the player looks through night sight.
void planet_terrain_clock(const region* surface, uint32_t world_minutes, bool night_sight);

// The HUD map window: the screen rectangle each edge at most 127 pixels
// from its middle and the tile-map texels it shows, one texel a pixel.
struct planet_map_window {
    int32_t x1, y1, x2, y2;
    float u1, v1, u2, v2;  // texels of the 256 x 256 tile map
};
planet_map_window planet_hud_map_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
