#pragma once
// Bitmaps on screen: the 2D material, the texture cache that turns a bitmap
// of the bitmap store into a device texture on first use (shared by name
// until the cache is cleared), the bitmap drawing routines, square tiles of
// large bitmaps, a tiled bitmap as a flat picture in 3D, screenshots and the
// release of the 2D layer.
#include <cstdint>
#include <string>

#include "core/core.h"
#include "render/render.h"

struct bitmap;

// The material last handed to the device by g2d_set_material (null at start).
extern const GfxMaterial* g2d_current_material;
// In the tactical map's view mode every material is the 2D default; a
// material equal to the current one is not sent again.
void g2d_set_material(const GfxMaterial* material);

// Makes the bitmap the texture of stage 0 (uploading it into the cache on
// first use); 1 on success, 0 on failure (the whole cache is then cleared).
int g2d_use_bitmap(bitmap* b, const GfxMaterial* material);
// Every cached texture released, the cache empty.
void g2d_texture_cache_clear();
void g2d_texture_cache_drop();
// The cache emptied without releasing when `device`, the renderer its
// textures live on, has been released.
void g2d_texture_cache_forget_device(Gfx* device);
// What the cache holds for a name: the texture handle (-1 none) and its size in bytes.
struct g2d_cache_entry {
    int texture = -1;
    int size = 0;
};
int g2d_texture_cache_count();
g2d_cache_entry g2d_texture_cache_find(const std::string& name);

// While set, g2d_draw_bitmap, g2d_draw_bitmap_quad_px and g2d_draw_bitmap_uv draw nothing.
extern uint8_t disable_icon_display;

// Blend codes of g2d_draw_bitmap and g2d_draw_bitmap_quad_px: 0 opaque,
// 2 alpha blending, anything else additive (source alpha, one).
// The bitmap stretched onto the rectangle; a split bitmap tile by tile at
// its own size from (left, top).
void g2d_draw_bitmap(int top, int bottom, int left, int right, bitmap* b, int blend, uint32_t colour);
// The source rectangle (sx1, sy1)..(sx2, sy2) in texels onto a free quad.
void g2d_draw_bitmap_quad_px(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             float sx1, float sy1, float sx2, float sy2, bitmap* b, int blend, uint32_t colour);
// Through a textured batch with its blend codes (g2d_poly_alpha::draw_blended).
void g2d_draw_bitmap_uv(float top, float bottom, float left, float right, bitmap* b, float tv1, float tv2,
                        float tu1, float tu2, int blend, uint32_t colour);
// A free quad through a textured batch; blending is on whatever the code
// (0 draws additively too).
void g2d_draw_bitmap_quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                          float tu1, float tv1, float tu2, float tv2, bitmap* b, int blend, uint32_t colour);
// Cell `cell` of a sheet of cellWidth-wide cells laid out row by row,
// texel rows tv1..tv2 of the cell's row (rows rowHeight apart), blend 3.
void g2d_draw_bitmap_cell(int x1, int y1, int x2, int y2, uint32_t colour, int cell, int cellWidth, int rowHeight,
                          float tv1, float tv2, bitmap* b);

// Splits the bitmap into square tiles of `tile` pixels that share its
// pixels, named "<name>:<i>" row by row. Nothing for a tile size below 1
// or a bitmap already split.
void bitmap_split_tiles(bitmap* b, int tile);

// A tiled bitmap as a flat picture in 3D: corner 0, corner 1 along the
// width, corner 3 along the height (corner 2 unused), seen through `frame`.
struct g2d_textured_quads {
    obj_transform frame;
    bitmap* picture = nullptr;
    const vec3d* corners = nullptr;  // four positions
};
void g2d_draw_textured_quads3d(const g2d_textured_quads& record);

// The back buffer as a PNG file; a failure is reported on the fatal path
// and the game goes on.
void g2d_screenshot(const char* file);

// The sun light of the region scene (-1 none); released by g2d_shutdown.
extern int scene_sun_light;
