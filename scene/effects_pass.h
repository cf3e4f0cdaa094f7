#pragma once
// The additive effects of one region, drawn after its objects: the
// flight-path trails, the flash sprites of impacts and muzzle flashes, the
// laser shots and the tow strands, each built in camera space into one
// textured triangle batch per kind. The weapon beams are queued for the
// fast-particle manager.
#include <cstdint>
#include <vector>

#include "core/core.h"

struct region;
struct bitmap;
struct dynamic;
struct object_core;

// The diagnostics menu's switches (`disable_laser_rendering` is the
// object pass's too, region_scene.h).
extern uint8_t disable_beam_rendering, disable_shield_anims;

// "trail.tga", loaded on first use; while it is missing the load is tried
// again every frame.
extern bitmap* trail_texture;

// The texture stems of the flash sprite kinds 0..15; kinds 0..3 are
// animated over 16 frames ("%s%02d.tga"), the others have one texture.
extern const char* const flash_sprite_names[16];

// The state of the hyperspace anomaly holding `object` (2 opening, 3 and 4
// under way, 5 closing), or -1 when none holds it. Null: none ever does
// (the hyperspace code fills it).
extern int (*effects_anomaly_state)(const dynamic& object);

void scene_effects_pass(region* r, const obj_transform& camera);
void effects_draw_trails(region* r, const obj_transform& camera);
void effects_queue_weapon_beams(region* r, const obj_transform& camera);
void effects_draw_flash_sprites(region* r, const obj_transform& camera);
void effects_draw_lasers(region* r, const obj_transform& camera);
void effects_draw_tow_beams(region* r, const obj_transform& camera);

// ---- the values the steps compute ----
// A trail vertex's colour (ARGB) at `life_ms` left: fades to black and
// transparent together, the marker's palette colour at 5000.
uint32_t trail_vertex_colour(int life_ms, int palette_index);
// The frame of a flash sprite of `kind` with `remaining` ms: 15 - 16 r / 1500
// for the animated kinds 0..3, else 0; -1 when it falls outside 0..15.
int flash_sprite_frame(int kind, int remaining);
// The texture name of a bucket: "impact1_07.tga", "07.tga", "muzzle3.tga".
void flash_sprite_texture_name(int kind, int frame, char (&out)[32]);
// The half length of a long flash (kinds 10..15): a fast rise from 0 at
// 125 ms left to `size` / 2 at 117.1875 ms, then a linear fall to 0.
float long_flash_half_length(float size, int remaining);
// A flash sprite in camera space: centre and half-axes (`remaining` ms
// left; `a` and `b` its two axes already turned to camera space).
struct flash_shape {
    vec3d centre, u, v;
    bool drawn = true;  // false: the long flash lies along the view axis
};
flash_shape flash_sprite_shape(int kind, float size, int remaining, const vec3d& centre, const vec3d& a,
                               const vec3d& b);
// The four corners P0..P3 of a sprite: a square for the long flashes, a
// diamond for the rest.
void flash_sprite_corners(int kind, const flash_shape& s, vec3d (&p)[4]);
// The tow strands' alpha for the anomaly state holding the tower (-1 none)
// and its model's effect progress; -1 when the strands are not drawn.
int tow_strand_alpha(int anomaly_state, float progress);

// A weapon beam of this frame, as queued for the fast-particle manager: its
// ends in camera space, whether a large ship fires it (the wide beam) and
// the weapon class's effect texture: only a weapon with one shows a beam,
// which the particle manager draws with its own beam textures.
struct weapon_beam {
    vec3d start, end;
    bool big = false;
    const char* texture = nullptr;
};
// The beams of the region's firing weapon mounts and turrets, in the order
// they are queued: each object's mounts, then its turrets.
std::vector<weapon_beam> effects_weapon_beams(region* r, const obj_transform& camera);
// The camera matrix queued with the beams: the frame's axes without its
// offset, so that the beams, which lie in camera space, face the eye at the
// origin.
zrMatrix beam_camera_matrix(const obj_transform& camera);
