#pragma once
// Small shared services of the scene: the day-light tint of the sky's
// palette entries, the projection of camera-space points to screen pixels
// and back, object frames as matrices, world lines, the scene's depth
// extent and a few text and option helpers.
#include <cstdint>

#include "core/core.h"

struct region;
struct object_core;
class zrModel;

// ---- day light ----
// The brightness 10..60 of the last update; -1 forces the next one.
extern int daylight_level;
// The brightness at a minute of a day of `day_length` minutes: 10 through
// the night, 60 through the day, ramps at dawn and dusk; 0 when the day
// length is 0 or less (there is no day to divide).
int daylight_brightness(int minutes, int day_length);
// Palette entries 240..254: a gradient from (d, d, b) to (c, b, b) for
// brightness b.
void palette_daylight_gradient(int brightness);
// The length of a day in minutes on a region's planet, 0 when it has none
// (the planet records come with the terrain; until then none).
extern int (*scene_planet_day_length)(const region* r);
// Each frame on planet surfaces: the sky entries follow the time of day of
// the region on show (the tactical map's while it shows one in a detail
// mode above 0, else the player craft's). Nothing without such a region,
// without a day cycle, or with a day length of 0 or less.
void palette_update_daylight();

// ---- projection ----
// The device's projection matrix, fetched by the frame after it sets its
// viewport; elements 0 (x scale), 5 (y scale) and 14 (depth offset) are used.
extern zrMatrix g2d_projection;
// Camera space (x right, y up, z forward) to a screen pixel; callers project
// only points in front of the camera.
void g2d_project(double x, double y, double z, int& sx, int& sy);
// A screen pixel at depth z back to camera space.
void g2d_unproject(vec3d& out, int sx, int sy, float z);

// ---- frames as matrices ----
// The game's object axes onto the renderer's: rows (-o1, -o4, -o7),
// (o2, o5, o8), (o0, o3, o6), the origin.
zrMatrix& matrix_from_frame(zrMatrix& out, const obj_transform& frame);
// The same without negating row 0.
zrMatrix& matrix_from_frame_plain(zrMatrix& out, const obj_transform& frame);
// The transposed orientation with the origin as translation.
zrMatrix& view_matrix_from_frame(zrMatrix& out, const obj_transform& frame);

// The position the current view is drawn from.
extern vec3d render_origin;
// A world point seen through the view frame: its orientation times the
// point less render_origin, plus the frame's origin.
vec3d view_from_world(const obj_transform& view, const vec3d& p);
// A 3D line between two world points seen through the view frame; with
// `limit`, a line whose farther end lies deeper than 50,000 is pulled
// towards the eye to that depth (it keeps its direction from the eye).
void g2d_world_line(const obj_transform& view, vec3d p1, vec3d p2, uint32_t colour, bool limit);

// Places a group member at a node of its model. The node's whole placement
// P = local x pivot (the local matrix applied first, translations
// included; a node's place in the file is its pivot's translation) gives
// the position p = P's translation as (-p.z, p.x, 0.99 p.y) (object and
// frame origin) and, from P's rotation, the orientation, turned half a turn
// about its z axis.
void model_node_placement(const zrModel& node, object_core& member);

// Fills the class values' hook into the model layer (`objdef_models`): the
// effect texture of a class comes from the last kind-10 tag of the model of
// its group (found or loaded). Start-up runs it.
void objdef_models_install();

// ---- the scene's depth extent ----
extern float scene_depth_near, scene_depth_far;
// In camera space: not wholly behind the eye.
bool sphere_not_behind(const vec3d& position, float radius);
// Widens the depth extent by a sphere at camera-space (x, y, z); a far end
// of 2,000,000 or more is left out.
void depth_range_include(double x, double y, double z, float radius);

// ---- small helpers ----
// The last occurrence of `c` in the text, or null (also for a null text).
const char* find_last_char(const char* text, char c);
// The configuration option WeatherQuality.
const char* option_weather_quality();
