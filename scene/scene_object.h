#pragma once
// One object's model drawn at a given frame: the draw rules (HUD pictures
// and world use, anomalies, cloak, beaming, docking, the life byte, wrecks,
// persons), the planet light's tint for the object's side of the planet, the
// damage overlay, and in debug runs the box of the object's group. Also the
// eight extreme points of a group's model that the tow beam aims at.
#include <cstdint>

struct region;
struct object_core;
struct obj_transform;
class zrMatrix;
class zrModel;

// The head flag of a trail marker (it has no model).
constexpr uint32_t object_trail_marker = 0x100000u;

// The four damage textures (device handles; -1: the object code's, which
// `dynamic::pick_damage_texture` loads).
extern int damage_texture_handles[4];
// The option ExplodingChildParticleFX, copied every frame before drawing; a
// wreck's model draws with it off.
extern uint8_t exploding_child_fx;

// `lit` 0 draws untextured vertex colours without lighting; `show` 0 draws
// only the model's effects and special nodes; `world` 0 draws a picture on a
// HUD page rather than a part of the 3D world.
void scene_draw_object(region* r, object_core* object, const obj_transform& frame, int lit, int show, int world);
// The group's extreme points (cached by the group's flag 0x40); child nodes
// are placed by their pivots combined with their parents'.
void model_extreme_points(object_core& object, zrModel* node, const zrMatrix* matrix);

// The planet light's colour on an object whose direction from the planet
// light makes cosine `k` with the sun's direction: black at -0.25 and below,
// rising to 0.75 of `colour` (RGB 0..255 each) at 0 and above.
uint32_t planet_light_tint(double k, const int colour[3]);
// The damage overlay's opacity: 255 with the whole wreck time left, falling
// to 0; kept to 0..255 (a wreck time of 0 gives 255).
int damage_overlay_factor(int rebuild_ms, int wreck_minutes);
