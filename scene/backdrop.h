#pragma once
// The space backdrop behind every view: the star field around the camera,
// the sun's direction and sprite, the lens flares after the scene, and the
// sky box of space regions.
#include <cstdint>

#include "core/core.h"

struct region;
class zrSkyBox;
class SkyboxParser;

constexpr int star_count = 1024;
extern vec3d star_positions[star_count];
extern uint32_t star_colours[star_count];
// The sun in world axes and in the view frame (z forward), unit length.
extern vec3d sun_direction;
extern vec3d sun_view_direction;
extern int sun_visible;          // the sun's sprite was drawn this frame
extern uint8_t dynamic_stars_fx; // the frame copies option DynamicStarsFX here

// The sky box of the space region last drawn, that region, its ambient
// colour and the sky colour table (filled once, from skybox.ini).
extern zrSkyBox* skybox_object;
extern region* skybox_region;
extern uint32_t skybox_ambient;
extern SkyboxParser skybox_colours;

// A new star field around the camera and a new random sun direction.
void stars_init();
// Star `index` at `centre` + a random direction of random length up to
// 30,000 (or of 27,000 when `random_distance` is false).
void star_place(const vec3d& centre, int index, bool random_distance);
// The sun's direction for this frame; `view` gets the camera frame (turned by
// the day angle on planet surfaces).
void sun_direction_update(region* r, bool planet, obj_transform& view, const obj_transform& camera);
// Stars and sun (and the asteroid fields of space regions).
void horizon_draw(region* r, const obj_transform& camera);
// The sun's flares after the scene, unless an object of the region stands
// between the eye and the sun.
void lens_flares_draw(region* r);
// The sky box of a space region: made anew when the region's sky changes.
void skybox_draw(const obj_transform& camera, region* r);
// The option SpaceBackground ("16" or "32").
const char* option_space_background();
// Deletes the sky box (the 2D layer's release).
void skybox_release();
