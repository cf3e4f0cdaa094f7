// Bitmaps on screen and the 2D texture cache.
#include "scene/bitmap2d.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "render/render.h"
#include "scene/batch.h"
#include "scene/frame2d.h"
#include "scene/palette.h"
#include "scene/projection.h"
#include "scene/camera.h"

// Turns bitmaps into device textures on first use and draws them on screen or in the 3D view. The
// drawing routines go through g2d_use_bitmap, which binds a ready texture, finds one in a cache
// keyed by bitmap name, or converts the pixel rows and uploads them. Some routines then draw
// triangles at once from memory, while others go through the shared g2d_poly_alpha batch. Large
// pictures can be split into tiles that borrow the parent's rows and are cached as textures of
// their own. The cache remembers which renderer owns its textures, so that they can be forgotten
// with it.
const GfxMaterial* g2d_current_material = nullptr;
uint8_t disable_icon_display = 0;
int scene_sun_light = -1;

namespace {

// One cached texture by bitmap name (names compare byte-wise, as the
// bitmaps are matched by name only).
struct cache_node {
    // A negative handle means no texture; g2d_use_bitmap then uploads again.
    int texture = -1;
    int size = 0;
    const GfxMaterial* material = nullptr;
};
// Two bitmaps with the same name share one texture, and pixels changed after the upload are not
// seen until the cache is emptied.
std::map<std::string, cache_node> texture_cache;

constexpr int kColourOp = 1;  // texture-stage state COLOROP
constexpr int kOpDisable = 1;
constexpr int kOpModulate = 4;

void release_node(cache_node& node) {
    if (!gfx) return;
    // The texture may still be bound to stage 0, so it is unbound before it is released.
    gfx->setTexture(GFX_NONE, 0);
    if (node.texture >= 0) gfx->releaseTexture(node.texture);
    node.texture = -1;
}

// Device formats of the upload.
constexpr int kFormat565 = 23, kFormat1555 = 25, kFormat8888 = 21, kFormatX888 = 22;

// The flags are tested in order, so 1555 wins over 565 and 565 over 8888. An 8-bit bitmap with
// none of them becomes 565.
int upload_format(int flags) {
    if (flags & BITMAP_1555) return kFormat1555;
    if (flags & BITMAP_565) return kFormat565;
    if (flags & BITMAP_8888) return kFormat8888;
    return kFormat565;
}

// Copying bytes lets a pixel be read at any address, as a row need not be aligned for the wider
// type.
uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t read16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A 16-bit source pixel as 0xAARRGGBB (for a device that made the texture 32-bit).
uint32_t expand16(uint16_t p, bool has1555) {
    // The top bits are repeated at the bottom so that full intensity stays full: 5-bit 31 becomes
    // 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    auto widen = [](uint32_t v, int bits) { return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4); };
    if (has1555)
        return ((p & 0x8000) ? 0xFF000000u : 0u) | widen(p >> 10 & 31, 5) << 16 | widen(p >> 5 & 31, 5) << 8 |
               widen(p & 31, 5);
    return 0xFF000000u | widen(p >> 11 & 31, 5) << 16 | widen(p >> 5 & 63, 6) << 8 | widen(p & 31, 5);
}

// One texel of the source as the texture's format wants it: `wide` is a
// 32-bit texture, `alpha1` a 1555 one.
void convert_row(const bitmap& b, const uint8_t* src, int columns, uint8_t* dst, bool wide, bool alpha1) {
    const int from = b.bytesPerPixel();
    const bool has1555 = (b.flags & BITMAP_1555) != 0;
    for (int x = 0; x < b.width; ++x) {
        uint32_t out = 0;
        // Columns past the source's own are written as 0, so the texture holds no leftover memory
        // there.
        if (x < columns) {
            const uint8_t* p = src + size_t(x) * size_t(from);
            if (from == 4) {
                uint32_t c = read32(p);
                uint32_t a = c >> 24, r = c >> 16 & 255, g = c >> 8 & 255, bl = c & 255;
                // The low bits are cut off when narrowing: 0xFFFF8000 becomes 0xFC00 in 565 and
                // 0xFE00 in 1555. The single alpha bit is set from 128 upwards.
                out = wide     ? c
                      : alpha1 ? (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3)
                               : (r >> 3) << 11 | (g >> 2) << 5 | (bl >> 3);
            } else if (from == 2) {
                uint16_t c = read16(p);
                // In a 16-bit texture the pixel is copied unchanged, which relies on upload_format
                // having asked for the source's own layout.
                out = wide ? expand16(c, has1555) : c;
            } else {
                // 8-bit: the working palette (6-bit components); index 16 is a fixed near-black.
                const palette_colour& e = palette[*p];
                // Red and blue lose one bit to fit 565 while green keeps its six, so palette white
                // (63, 63, 63) becomes 0xFFFF.
                uint16_t c = *p == 16 ? 0x0821 : uint16_t((e.r >> 1) << 11 | e.g << 5 | (e.b >> 1));
                out = wide ? expand16(c, false) : c;
            }
        }
        if (wide)
            std::memcpy(dst + size_t(x) * 4, &out, 4);
        else {
            uint16_t v = uint16_t(out);
            std::memcpy(dst + size_t(x) * 2, &v, 2);
        }
    }
}

// Creates and fills the bitmap's texture; the handle, or -1 when it cannot
// be created or locked.
int upload(const bitmap& b, int& size) {
    if (b.width <= 0 || b.rows <= 0) return GFX_NONE;
    int handle = gfx->createTexture(b.width, b.rows, b.name.c_str(), upload_format(b.flags), 1);
    if (handle < 0) return GFX_NONE;
    // The device may create a format other than the one asked for, so the conversion follows what
    // the lock reports. The pitch is the byte distance between rows and can exceed the width.
    int format = 0, pitch = 0;
    auto* bits = static_cast<uint8_t*>(gfx->lockTexture(handle, &format, &pitch));
    if (!bits) {
        gfx->releaseTexture(handle);
        return GFX_NONE;
    }
    const bool wide = format == kFormat8888 || format == kFormatX888;
    const bool alpha1 = format == kFormat1555;
    const size_t texel = wide ? 4 : 2;
    const size_t stride = pitch > 0 ? size_t(pitch) : size_t(b.width) * texel;
    // A tile of the last column holds only the parent's columns; the rest is 0.
    const int columns = b.ownColumns >= 0 && b.ownColumns < b.width ? b.ownColumns : b.width;
    for (int y = 0; y < b.rows; ++y) {
        uint8_t* dst = bits + size_t(y) * stride;
        // The row table may be shorter than the bitmap's height or hold null entries; both count
        // as rows without pixels.
        const uint8_t* src = size_t(y) < b.row.size() ? b.row[size_t(y)] : nullptr;
        if (src)
            convert_row(b, src, columns, dst, wide, alpha1);
        else
            std::memset(dst, 0, size_t(b.width) * texel);  // a row without pixels
    }
    gfx->unlockTexture(handle, 0);
    // Counted from the source's pixel size, not the device's format: 64 by 64 pixels of 8 bits
    // count as 8192 bytes.
    size = b.width * b.rows * (b.bytesPerPixel() == 4 ? 4 : 2);
    return handle;
}

// These codes differ from those of draw_blended: 0 turns blending off, 2 is alpha blending and the
// others are additive. Each call needs a matching pop_bitmap_states.
void push_bitmap_states(int blend) {
    gfx->pushState(GFX_STATE_SRCBLEND, 5);
    gfx->pushState(GFX_STATE_DESTBLEND, blend == 2 ? 6 : 2);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, blend != 0 ? 1 : 0);
    gfx->pushState(GFX_STATE_ZENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, 1);
}
void pop_bitmap_states() {
    for (int s : {GFX_STATE_SRCBLEND, GFX_STATE_DESTBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZENABLE,
                  GFX_STATE_CULLMODE})
        gfx->popState(s);
}

GFXVERTEXTM screen_vertex(float x, float y, float u, float v, uint32_t colour) {
    return {x, y, 0.01f, 1.0f, colour, u, v};
}

// Draws at once from memory and bypasses the shared batches, so vertices still pending in a live
// batch are drawn after these.
void draw_screen_triangles(bitmap* b, const GFXVERTEXTM (&v)[6]) {
    g2d_use_bitmap(b, &g2d_default_material);
    gfx->drawPrimitivesUP(v, 2, sizeof(GFXVERTEXTM), int(gfx_vertex_fvf(GFX_VERTEX_SCREEN_TEX1)), GFX_TRIANGLE_LIST);
}

// Set at each upload and compared in g2d_texture_cache_forget_device, so that releasing a
// different renderer leaves the cache alone.
Gfx* texture_cache_owner = nullptr;  // the renderer the cached textures live on

}  // namespace

// The tactical map replaces whatever material is asked for. Materials are compared by address, so
// changing the contents of the current one does not send it to the device again.
void g2d_set_material(const GfxMaterial* material) {
    if (view_mode == view_mode_tactical_map) material = &g2d_default_material;
    if (material == g2d_current_material) return;
    g2d_current_material = material;
    if (gfx) gfx->setMaterial(material);
}

// Returns 1 when a texture was bound to stage 0 and 0 when there is no bitmap, no renderer or no
// texture could be made.
int g2d_use_bitmap(bitmap* b, const GfxMaterial* material) {
    if (!b || !gfx) return 0;
    // A record that wraps a texture the device loaded itself (handles count from 0).
    if (b->texture >= 0) {
        g2d_set_material(material);
        gfx->setTexture(b->texture, 0);
        return 1;
    }
    auto found = texture_cache.find(b->name);
    if (found != texture_cache.end() && found->second.texture >= 0) {
        // Untextured drawing leaves this state on the plain vertex colour, so it is set again even
        // for a cached texture.
        gfx->setTextureStageState(0, kColourOp, kOpModulate);
        gfx->setTexture(found->second.texture, 0);
        return 1;
    }
    int size = 0;
    int handle = upload(*b, size);
    if (handle < 0) {
        // A texture that cannot be made or filled empties the whole cache.
        g2d_texture_cache_clear();
        return 0;
    }
    cache_node& node = texture_cache[b->name];
    node = {handle, size, material};
    texture_cache_owner = gfx;
    g2d_set_material(node.material);
    gfx->setTextureStageState(0, kColourOp, kOpModulate);
    // Stage 1 is switched off so that only the bitmap in stage 0 colours the result.
    gfx->setTextureStageState(1, kColourOp, kOpDisable);
    gfx->setTexture(handle, 0);
    return 1;
}

void g2d_texture_cache_forget_device(Gfx* device) {
    // Its textures went with it; a later renderer hands out the same handles.
    if (device != texture_cache_owner) return;
    texture_cache.clear();
    texture_cache_owner = nullptr;
}

void g2d_texture_cache_clear() {
    // Here the renderer still exists and its textures are released one by one; later uses upload
    // them again.
    for (auto& [name, node] : texture_cache) release_node(node);
    texture_cache.clear();
}

void g2d_texture_cache_drop() { g2d_texture_cache_clear(); }

int g2d_texture_cache_count() { return int(texture_cache.size()); }

// Looks up without inserting, so asking for an unknown name does not grow the cache.
g2d_cache_entry g2d_texture_cache_find(const std::string& name) {
    auto it = texture_cache.find(name);
    if (it == texture_cache.end()) return {};
    return {it->second.texture, it->second.size};
}

// ---- drawing ----

void g2d_draw_bitmap(int top, int bottom, int left, int right, bitmap* b, int blend, uint32_t colour) {
    if (!b || disable_icon_display || !gfx) return;
    push_bitmap_states(blend);
    const bool split = b->tileCount > 0 && !b->tiles.empty();
    // The edges are inclusive: left 10 and right 19 make 10 pixels.
    int cellW = right - left + 1, cellH = bottom - top + 1;
    // A split picture takes its cell size from the first tile, so right and bottom no longer
    // matter and the tiles are not scaled.
    if (split) cellW = b->tiles[0]->width, cellH = b->tiles[0]->rows;
    const int columns = split ? b->tileColumns : 1, rows = split ? b->tileRows : 1;
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < columns; ++k) {
            size_t index = size_t(j) * size_t(columns) + size_t(k);
            bitmap* tile = split ? (index < b->tiles.size() ? b->tiles[index] : nullptr) : b;
            if (!tile || tile->width <= 0 || tile->rows <= 0) continue;
            const float x = float(left + k * cellW), y = float(top + j * cellH);
            const float x2 = x + float(cellW), y2 = y + float(cellH);
            // Sampling starts one texel in and ends at 0.998, just short of the far edge; a tile
            // 64 wide begins at 1/64.
            const float u1 = 1.0f / float(tile->width), v1 = 1.0f / float(tile->rows);
            const GFXVERTEXTM tl = screen_vertex(x, y, u1, v1, colour), tr = screen_vertex(x2, y, 0.998f, v1, colour),
                              br = screen_vertex(x2, y2, 0.998f, 0.998f, colour),
                              bl = screen_vertex(x, y2, u1, 0.998f, colour);
            const GFXVERTEXTM v[6] = {tl, tr, br, tl, br, bl};
            draw_screen_triangles(tile, v);
        }
    pop_bitmap_states();
}

// Source positions are in pixels of the bitmap and are scaled without the one-texel shift of
// g2d_poly_alpha: 16 to 48 of a width of 64 gives 0.25 to 0.75. The corners run around the quad,
// with sx1 at corners 1 and 4.
void g2d_draw_bitmap_quad_px(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             float sx1, float sy1, float sx2, float sy2, bitmap* b, int blend, uint32_t colour) {
    // A bitmap without pixels has no texel size.
    if (!b || disable_icon_display || !gfx || b->width <= 0 || b->rows <= 0) return;
    push_bitmap_states(blend);
    const float w = float(b->width), h = float(b->rows);
    const GFXVERTEXTM p1 = screen_vertex(x1, y1, sx1 / w, sy1 / h, colour),
                      p2 = screen_vertex(x2, y2, sx2 / w, sy1 / h, colour),
                      p3 = screen_vertex(x3, y3, sx2 / w, sy2 / h, colour),
                      p4 = screen_vertex(x4, y4, sx1 / w, sy2 / h, colour);
    const GFXVERTEXTM v[6] = {p1, p2, p3, p1, p3, p4};
    draw_screen_triangles(b, v);
    pop_bitmap_states();
}

// The blend codes are those of draw_blended, and the pair it sets stays for later batches of the
// kind.
void g2d_draw_bitmap_uv(float top, float bottom, float left, float right, bitmap* b, float tv1, float tv2,
                        float tu1, float tu2, int blend, uint32_t colour) {
    if (disable_icon_display) return;
    g2d_poly_alpha batch;
    batch.draw_blended(top, bottom, left, right, b, tv1, tv2, tu1, tu2, blend, colour);
    batch.flush();
}

void g2d_draw_bitmap_quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                          float tu1, float tv1, float tu2, float tv2, bitmap* b, int blend, uint32_t colour) {
    if (!gfx) return;
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, blend != 0 ? 1 : 0);
    gfx->pushState(GFX_STATE_ZENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    {
        // The inner block ends the batch before the states are popped, so whatever its destructor
        // does still happens under them.
        g2d_poly_alpha batch;
        batch.set_texture(b);
        batch.quad4(x1, y1, x2, y2, x3, y3, x4, y4, tu1, tv1, tu2, tv2, colour);
        batch.flush();
    }
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZENABLE);
    gfx->popState(GFX_STATE_CULLMODE);
}

void g2d_draw_bitmap_cell(int x1, int y1, int x2, int y2, uint32_t colour, int cell, int cellWidth, int rowHeight,
                          float tv1, float tv2, bitmap* b) {
    // A sheet narrower than one cell has no cells (and no division by 0).
    if (!b || cellWidth <= 0 || cell < 0) return;
    const int perRow = b->width / cellWidth;
    if (perRow <= 0) return;
    // Cells are numbered along the rows. With a sheet 256 wide and cells of 32 there are 8 per
    // row, so cell 10 is column 2 of row 1: tu runs from 65 to 94, and tv moves down by one
    // rowHeight.
    const int column = cell % perRow, row = cell / perRow;
    const float rowOffset = float(row) * float(rowHeight);
    g2d_draw_bitmap_uv(float(y1), float(y2), float(x1), float(x2), b, tv1 + rowOffset, tv2 + rowOffset,
                       float(column * cellWidth + 1), float(column * cellWidth + cellWidth - 2), 3, colour);
}

void bitmap_split_tiles(bitmap* b, int tile) {
    // A second split would orphan the first one's tiles.
    if (!b || tile < 1 || b->tileCount > 0 || b->width <= 0 || b->rows <= 0) return;
    // Rounded up so that a partial tile covers the remainder: 300 pixels in tiles of 128 need 427
    // / 128 = 3 columns.
    const int columns = (b->width + tile - 1) / tile, rows = (b->rows + tile - 1) / tile;
    const int count = columns * rows;
    if (count == 0) return;
    std::vector<bitmap*> tiles;
    try {
        // Reserving the full count here means the push_back below never has to allocate.
        tiles.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        memory_allocation_failed("G2d", __LINE__);
        return;
    }
    const size_t bytes = size_t(b->bytesPerPixel());
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < columns; ++k) {
            // The texture cache goes by name, so a tile needs one of its own; otherwise the tiles
            // would share a texture.
            const std::string name = b->name + ":" + std::to_string(tiles.size());
            bitmap* t = bitmap_new(tile, tile, name.c_str(), b->flags, true);
            if (!t) return;
            // In a picture 300 wide with tiles of 128, the third tile owns 300 - 256 = 44 columns.
            // The upload fills the others with 0 instead of reading past the parent's row.
            t->ownColumns = std::min(tile, b->width - k * tile);
            t->row.resize(size_t(tile));
            for (int l = 0; l < tile; ++l) {
                // Below the picture the last row is repeated, unlike the columns to the right,
                // which are filled with 0.
                const int parentRow = std::min(j * tile + l, b->rows - 1);
                uint8_t* start = size_t(parentRow) < b->row.size() ? b->row[size_t(parentRow)] : nullptr;
                // The tile points into the parent's pixels and copies nothing, so those rows must
                // stay in place as long as the tile may still be uploaded.
                t->row[size_t(l)] = start ? start + size_t(k) * size_t(tile) * bytes : nullptr;
            }
            tiles.push_back(t);
        }
    // The parent is changed only once the tiles are complete, so an early return leaves it
    // drawable as one piece.
    b->tileCount = count;
    b->tileColumns = columns;
    b->tileRows = rows;
    b->tiles = std::move(tiles);
}

// Draws a tiled picture on the parallelogram spanned by corners 0, 1 and 3: columns run from
// corner 0 to 1, rows from 0 to 3. An unsplit bitmap draws nothing.
void g2d_draw_textured_quads3d(const g2d_textured_quads& record) {
    bitmap* b = record.picture;
    if (!gfx || !b || !record.corners || b->tileCount <= 0 || b->tiles.empty()) return;
    for (int s : {GFX_STATE_CULLMODE, GFX_STATE_LIGHTING, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZENABLE,
                  GFX_STATE_ZWRITEENABLE})
        gfx->pushState(s, s == GFX_STATE_CULLMODE ? 3 : 0);
    gfx->pushMWM();
    // The corners are brought into the view frame by view_from_world below, so the matrix must not
    // transform them a second time.
    gfx->identityMWM();
    g2d_untextured_begin();
    gfx->flushStates();
    vec3d c[4];
    for (int i = 0; i < 4; ++i) c[i] = view_from_world(record.frame, record.corners[i]);
    auto scaled = [](const vec3d& a, const vec3d& from, int n) {
        return vec3d{(a.x - from.x) / n, (a.y - from.y) / n, (a.z - from.z) / n};
    };
    // The steps for one tile along the two sides. A side 300 long with 3 columns gives a step of
    // 100.
    const vec3d l = scaled(c[1], c[0], b->tileColumns), m = scaled(c[3], c[0], b->tileRows);
    const unsigned fvf = gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1);
    auto vertex = [](const vec3d& p, float u, float v) {
        return GFXVERTEX1{float(p.x), float(p.y), float(p.z), 0xFFFFFFFFu, u, v};
    };
    size_t index = 0;
    // The tile array starts with the picture's top row, which lies along the far edge.
    for (int r = b->tileRows - 1; r >= 0; --r)
        for (int k = 0; k < b->tileColumns; ++k, ++index) {
            if (index >= b->tiles.size()) break;
            bitmap* tile = b->tiles[index];
            // A failed upload empties the texture cache, so the second try can succeed with the
            // room that was freed.
            if (!g2d_use_bitmap(tile, &g2d_default_material)) g2d_use_bitmap(tile, &g2d_default_material);
            // The tile's near corner. With two rows, tile 0 has r = 1 and k = 0 and starts one row
            // step away from corner 0.
            const vec3d w{c[0].x + k * l.x + r * m.x, c[0].y + k * l.y + r * m.y, c[0].z + k * l.z + r * m.z};
            const vec3d wm{w.x + m.x, w.y + m.y, w.z + m.z}, wl{w.x + l.x, w.y + l.y, w.z + l.z};
            const vec3d wlm{wm.x + l.x, wm.y + l.y, wm.z + l.z};
            // The v coordinate is 0 on the far edge and 0.998 on the near one, which keeps the top
            // of the tile on the far side.
            const GFXVERTEX1 first[3] = {vertex(w, 0, 0.998f), vertex(wm, 0, 0), vertex(wlm, 0.998f, 0)};
            const GFXVERTEX1 second[3] = {vertex(w, 0, 0.998f), vertex(wlm, 0.998f, 0), vertex(wl, 0.998f, 0.998f)};
            gfx->drawPrimitivesUP(first, 1, sizeof(GFXVERTEX1), int(fvf), GFX_TRIANGLE_LIST);
            gfx->drawPrimitivesUP(second, 1, sizeof(GFXVERTEX1), int(fvf), GFX_TRIANGLE_LIST);
        }
    gfx->popMWM();
    for (int s : {GFX_STATE_CULLMODE, GFX_STATE_LIGHTING, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZENABLE,
                  GFX_STATE_ZWRITEENABLE})
        gfx->popState(s);
}

void g2d_screenshot(const char* file) {
    // A missing renderer is reported in the same way as a failed save, through fatal_error.
    if (!gfx || !gfx->saveScreenShot(file)) fatal_error("Attempt to capture screen shot failed!");
}
