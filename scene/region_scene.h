#pragma once
// The region scene: everything of one region drawn for the current camera.
// The sun and planet lights first; then, in space, the depth ranges of the
// frame, the planets and other locations in their own depth range, the
// objects in theirs, the queued quads and the effects pass. A planet
// surface goes to the background pass instead.
#include <cstdint>

#include "core/core.h"

struct region;
struct obj_transform;
struct GfxMaterial;

// Device lights, made on first use (the planet light only together with the
// sun's); `scene_sun_light` lives with the 2D layer, which frees both.
extern int scene_planet_light;
// The planet light's colour (red, green, blue 0..255), set by the planet code.
extern int planet_light_colour[3];
// The planet light's diffuse colour as last sent to the device.
extern uint32_t scene_planet_diffuse;
extern vec3d planet_light_position;
// Planets drawn with the near mesh this frame (at most four).
extern int planets_detailed;
// The depth range of the planets and other locations.
extern float location_depth_near, location_depth_far;
// The diagnostics menu's switches.
extern uint8_t disable_planet_rendering, disable_dynamic_rendering, disable_laser_rendering;
extern const GfxMaterial planet_material_gloss, planet_material_matte;
// The graphics option of specular lighting, copied every frame.
extern uint8_t specular_lighting_fx;

void scene_draw_region(region* r);
void scene_depth_ranges(region* r, const obj_transform& camera);
// The region's objects and the locations of kinds 4..7. With
// `viewport_pending` set, the first object drawn sets up the object
// viewport and clears it.
void scene_draw_objects(region* r, const obj_transform& camera, bool& viewport_pending);

// The sun's grey levels on a planet surface at local time `minutes`.
struct surface_light_levels {
    int diffuse;   // 0..255
    int ambient;   // 63 by day, 16 at night
    int specular;  // 0..255, 0 with specular lighting off
};
surface_light_levels surface_light_at(int minutes, bool specular_on);
// The near-mesh level of a planet whose camera-space distance is `distance`
// and radius `radius`: 7 lowered by one while the distance is below
// 2^level x radius; -1 at 80 radii or more (the far mesh).
int planet_mesh_level(double distance, double radius);
// The player's craft is drawn with its plain meshes in the current view.
bool player_craft_shown();

// One frame of a planet surface (scene/surface_pass.h); the caller passes
// `camera_frame`, which a raised eye moves. The effects pass is
// scene/effects_pass.h.
void scene_background_pass(region* r, const obj_transform& camera, bool& viewport_pending);

// Back to the start state (tests).
void region_scene_reset();
