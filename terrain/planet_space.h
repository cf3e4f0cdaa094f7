#pragma once
// Planets seen from space: every planet, moon and gas giant of a region is a
// sphere the program builds itself in eight levels of detail, with its ring,
// its cloud layer and a rim glow in the average colour of its surface
// texture. The texture of a planet is its surface region's picture from
// space, "<region>.tga", split into eight 256 x 256 tiles, one per section
// of the sphere; the last four pictures drawn are kept.
#include <cstdint>
#include <vector>

#include "core/core.h"

struct bitmap;
class zrMesh;
struct zrFace;
struct object_core;
struct obj_transform;
struct region;

inline constexpr int planet_lod_count = 8;
inline constexpr int planet_ring_segments = 96;
inline constexpr int planet_ring_vertex_count = 2 * planet_ring_segments;
inline constexpr int planet_cache_entries = 4;
inline constexpr float planet_model_radius = 1000000.0f;
// The smallest picture that holds four tile columns and two tile rows.
inline constexpr int planet_texture_min_width = 1024, planet_texture_min_rows = 512;

// Sphere meshes of the levels 0 (finest) to 7; null until planet_init.
extern zrMesh* planet_lod_meshes[planet_lod_count];
extern bitmap* planet_flat_texture;  // "FLAT_PLANET": one grey texel
extern bitmap* planet_ring_texture;  // "RING": 128 x 128, sixteen bands
// A picture read for a surface region. A picture too small to tile is
// remembered as `untextured` so that it is not read again every frame.
struct planet_texture_entry {
    const region* key = nullptr;
    bitmap* picture = nullptr;
    bool untextured = false;
};
// Entry 0 is the newest; the tactical map reads its picture.
extern planet_texture_entry planet_texture_cache[planet_cache_entries];
bitmap* planet_texture_latest();
// Average colour (red, green, blue) of the last picture read, its brightest
// channel 255; 0 for a black picture.
extern int32_t planet_glow_colour[3];
// The inner ring's points, then the outer ring's, in model units.
extern zrVector planet_ring_points[planet_ring_vertex_count];
// Ring radii (percent of the planet radius) the ring points hold now.
extern int32_t planet_ring_inner, planet_ring_outer;
// The level the planet of the player's craft was drawn at last.
extern int32_t planet_player_lod;

// The point the frame's coordinates are relative to; the scene sets it
// before it ranges and draws its planets.
extern vec3d planet_draw_origin;

// What the drawing needs of the 2D layer, which lives beside this folder
// and calls into it: the scene fills the table before its planets are
// ranged and drawn. An empty entry is skipped (a bitmap is then shown by
// its own texture handle, or not at all).
struct planet_bitmap_services {
    // Makes the bitmap stage 0's texture; 1 on success.
    int (*use_bitmap)(bitmap* b) = nullptr;
    void (*split_tiles)(bitmap* b, int tile) = nullptr;
    // Frees the 2D layer's uploaded textures before a large picture is read.
    void (*texture_cache_drop)() = nullptr;
};
extern planet_bitmap_services planet_bitmaps;

// Subdivisions of a level's sphere (40 at level 0 down to 14 at level 7).
int planet_subdivisions(int level);
// Vertices of the sphere alone for `s` subdivisions: 2s² + s + 15.
inline int planet_sphere_vertices(int s) { return 2 * s * s + s + 15; }
// One sphere mesh with its ring, built on the CPU and uploaded when a
// renderer exists; the caller owns it.
zrMesh* planet_build_mesh(int level);
// The same with any even number of subdivisions from 4 up.
zrMesh* planet_build_mesh(int level, int subdivisions);

// Reads the surface region's picture into the cache under its name, else
// its second name; a picture found under neither ends the program.
bool planet_load_texture(const region* surface);
// Reads "<stem>.tga" into cache entry 0; false when there is no such picture.
bool planet_texture_read(const char* stem);
// The glow colour of 32-bit pixels (bytes blue, green, red, alpha).
void planet_glow_from_pixels(const bitmap& picture, int32_t out[3]);
// Averages the pixel pairs on either side of the tile seams.
void planet_smooth_seams(bitmap& picture);

// The first `count` ring points for radii `inner` and `outer` (percent).
void planet_ring_points_for(int inner, int outer, int count);
void planet_ring_vertices(zrMesh* mesh, bool to_device, int inner, int outer, int first, int count);
void planet_ring_faces(zrMesh* mesh, int inner, int outer, int first, int count);
zrFace* planet_mesh_add_face(zrMesh* mesh);
int planet_mesh_add_uv(zrMesh* mesh, float u, float v);

// The planet's turn about its pole: one whole turn of 2^32 a day, from the
// world's minute clock (a day of 0 minutes counts as 1,440).
uint32_t planet_turn_angle(int64_t minute_counter, int32_t minute_countdown, int32_t day_minutes);
// Scale, turn and place of a planet in the frame's coordinates; `enlarge`
// scales the sphere (the rim glow's is a little larger than the planet).
inline constexpr float planet_glow_enlarge = 1.05f;
zrMatrix planet_world_transform(const object_core& planet, float enlarge = 1.0f);

// The nearest view depth (at least 100) of the planet's ring points, -1
// without a location record or when its picture cannot be read.
float planet_near_depth(const object_core& planet, int textured, const obj_transform& camera);
// Draws the planet at a level (0 finest to 7), with its picture or in the
// flat grey; without shaders through planet_draw_fixed.
void planet_draw(const object_core& planet, int level, bool textured);
void planet_draw_fixed(const object_core& planet, int level, bool textured);

// What the scene asked for, for tests: when set, every planet_draw appends
// its planet, level and textured flag.
struct planet_draw_call {
    const object_core* planet;
    int level;
    bool textured;
};
extern std::vector<planet_draw_call>* planet_draw_calls;
