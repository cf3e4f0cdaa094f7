// Primitive batches of the 2D layer and the 2D clip rectangle.
#include "scene/batch.h"

#include <utility>

#include "core/core.h"
#include "scene/bitmap2d.h"
#include "scene/palette.h"

namespace {

// Gathers vertices of points, lines and triangles in one dynamic buffer per vertex kind and draws
// them in runs. A batch object locks its kind's buffer when built; a drawing method fetches the
// write pointer, fills vertices and calls commit, and a flush draws the range from firstUnflushed
// to vertexCount. Because the record is shared, a change of primitive type, blend pair, depth test
// or bitmap first flushes what is pending. A flush may lock the buffer anew, so a pointer fetched
// before needType or commit must not be used after it. The last part clips line segments to one
// global rectangle.
g2d_kind_state kinds[4];  // codes 0, 1, 5, 6

// Pairs with the limit in commit: a count of 1020 is flushed there, and the lock that follows sees
// 1020 > 1019 and starts again at vertex 0.
constexpr int kRestartAbove = 1019;

// Primitive types and the vertices one primitive takes.
int vertices_per(int type) { return type == 2 ? 2 : type == 4 ? 3 : 1; }

}  // namespace

// A code other than 0, 1 and 5 gets the record of code 6, so a wrong code shares that state
// instead of failing.
g2d_kind_state& g2d_kind(int code) {
    switch (code) {
        case 0: return kinds[0];
        case 1: return kinds[1];
        case 5: return kinds[2];
        default: return kinds[3];
    }
}

namespace {

// A released renderer's buffers and textures are gone: the kinds that wrote
// into one start again with a new buffer on the next renderer, and the 2D
// texture cache forgets the textures it held there.
void forget_device_buffers(Gfx* device) {
    g2d_texture_cache_forget_device(device);
    for (g2d_kind_state& k : kinds)
        if (k.owner == device) {
            // Only the buffer's own fields are cleared here; blend pair, depth test and primitive
            // type carry over to the next renderer.
            k.vertexBuffer = -1;
            k.owner = nullptr;
            k.vertexCount = k.firstUnflushed = 0;
            k.locked = false;
            k.writePointer = nullptr;
        }
}

}  // namespace

// Buffers are forgotten, not released, and the texture cache is left alone.
void g2d_kinds_reset() {
    for (g2d_kind_state& k : kinds) k = {};
    g2d_alpha_bitmap = g2d_mapped_bitmap = nullptr;
}

const GfxMaterial g2d_default_material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
bitmap* g2d_alpha_bitmap = nullptr;
bitmap* g2d_mapped_bitmap = nullptr;

// ---- the batch of a kind ----

template <int Code, class Vertex>
g2d_batch_render<Code, Vertex>::g2d_batch_render() {
    g2d_kind_state& k = kind();
    if (gfx && k.owner && k.owner != gfx) forget_device_buffers(k.owner);  // made by another renderer
    // An enclosing batch of the same kind may hold the lock. That is remembered so that finish can
    // lock again for it, and the lock is given up so that this batch can take its own.
    nested = k.locked;
    unlock();
    if (k.vertexBuffer < 0 && gfx) {
        k.vertexBuffer = gfx->createVertexBuffer(g2d_batch_vertices, Code, 0x208);
        k.owner = gfx;
        gfxDeviceHooks.deviceReleased = forget_device_buffers;
    }
    lock();
}

// A derived destructor has called finish by now, so this call returns at once for those classes.
template <int Code, class Vertex>
g2d_batch_render<Code, Vertex>::~g2d_batch_render() {
    finish();
}

// Derived destructors call this themselves because a virtual call from the base destructor would
// reach the base flush, which binds no texture and sets no texture stage. The finished flag keeps
// the base destructor from doing the work twice.
template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::finish() {
    if (finished) return;
    finished = true;
    unlock();
    flush();
    if (nested) lock();
}

// Leaves writePointer null when there is no buffer, no renderer or the lock fails; the drawing
// methods test for that and then add nothing.
template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::lock() {
    g2d_kind_state& k = kind();
    if (k.vertexCount > kRestartAbove) {
        flush();
        k.vertexCount = k.firstUnflushed = 0;
    }
    k.writePointer = nullptr;
    k.locked = false;
    if (k.vertexBuffer < 0 || !gfx) return;
    // The locked range starts at the first undrawn vertex. From 0 the old contents may be
    // discarded; further on, the lock promises not to touch vertices the device may still be
    // drawing. With first = 30 and vertexCount = 36 the pointer lands 6 vertices into the range.
    int first = k.firstUnflushed;
    void* bits = gfx->lockVertexBuffer(k.vertexBuffer, first, g2d_batch_vertices - first,
                                       first == 0 ? 0x2000 : 0x1000);  // DISCARD : NOOVERWRITE
    if (!bits) return;
    // The write pointer goes on after what is written but not yet drawn.
    k.writePointer = static_cast<Vertex*>(bits) + (k.vertexCount - first);
    k.locked = true;
}

template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::unlock() {
    g2d_kind_state& k = kind();
    if (!k.locked) return;
    if (gfx) gfx->unlockVertexBuffer(k.vertexBuffer);
    k.writePointer = nullptr;
    k.locked = false;
}

// Counts n vertices the caller has already written at the write pointer. The count moves even when
// the pointer is null, so callers must check the pointer first.
template <int Code, class Vertex>
Vertex* g2d_batch_render<Code, Vertex>::commit(int n) {
    g2d_kind_state& k = kind();
    if (k.writePointer) k.writePointer = writePointer() + n;
    k.vertexCount += n;
    // Flushing from 1020 on leaves room for the next primitive: the highest count that stays is
    // 1019, and a triangle takes it to 1022 of 1024.
    if (k.vertexCount + 4 >= g2d_batch_vertices) flush();
    return writePointer();
}

template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::flush() {
    baseFlush();
}

// Draws the pending range with the blend pair, depth test and type the record holds now, not those
// in force when the vertices were written. This is why the setters flush before they store a new
// value.
template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::baseFlush() {
    g2d_kind_state& k = kind();
    // Whole primitives only: 7 pending vertices of type 4 make 2 triangles, and the seventh is
    // dropped when firstUnflushed moves up to vertexCount.
    int primitives = (k.vertexCount - k.firstUnflushed) / vertices_per(k.primitiveType);
    if (primitives < 1 || !gfx) {
        k.firstUnflushed = k.vertexCount;
        return;
    }
    // The buffer must not be locked while it is drawn from. The lock is taken again at the end
    // only if it was held, and that lock may restart the buffer.
    bool wasLocked = k.locked;
    unlock();
    gfx->setPixelShader(-1);
    gfx->pushState(GFX_STATE_SRCBLEND, k.srcBlend);
    gfx->pushState(GFX_STATE_DESTBLEND, k.destBlend);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_ZENABLE, k.depthTest ? 1 : 0);
    gfx->drawPrimitives(k.vertexBuffer, k.firstUnflushed, primitives, k.primitiveType);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZENABLE);
    k.firstUnflushed = k.vertexCount;
    if (wasLocked) lock();
}

// Must run before the write pointer is fetched, since the flush can move it. The old type has to
// stay in place until the flush is done, because baseFlush divides the pending count by its
// vertices per primitive.
template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::needType(int type) {
    if (kind().primitiveType == type) return;
    flush();
    kind().primitiveType = type;
}

// An unchanged pair returns early, which keeps a run of equal draws in one batch.
template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::setBlend(int src, int dest) {
    g2d_kind_state& k = kind();
    if (k.srcBlend == src && k.destBlend == dest) return;
    flush();
    k.srcBlend = src;
    k.destBlend = dest;
}

template <int Code, class Vertex>
void g2d_batch_render<Code, Vertex>::setDepthTest(bool on) {
    g2d_kind_state& k = kind();
    if (k.depthTest == on) return;
    flush();
    k.depthTest = on;
}

// The member definitions live in this source file, so a code and vertex pair not listed here will
// not link elsewhere. The code is also the format passed to createVertexBuffer and must describe
// the structure beside it.
template class g2d_batch_render<0, GFXVERTEXP>;
template class g2d_batch_render<1, GFXVERTEX1>;
template class g2d_batch_render<5, GFXVERTEXT>;
template class g2d_batch_render<6, GFXVERTEXTM>;

namespace {

// Untextured drawing: stage 0 takes the diffuse colour and alpha (not restored).
void untextured_stage() {
    gfx->setTexture(GFX_NONE, 0);
    gfx->setTextureStageState(0, 1, 3);  // COLOROP SELECTARG2
    gfx->setTextureStageState(0, 3, 0);  // COLORARG2 DIFFUSE
    gfx->setTextureStageState(0, 4, 3);  // ALPHAOP SELECTARG2
    gfx->setTextureStageState(0, 6, 0);  // ALPHAARG2 DIFFUSE
}

}  // namespace

// ---- g2d_poly ----

g2d_poly::g2d_poly() { flush(); }

// Fills in colour, depth and rhw, so point, line and triangle write only x and y. This has to
// happen before the base commit moves the pointer on. As the colour is stored per vertex, changing
// it between shapes needs no flush.
GFXVERTEXT* g2d_poly::commit(int n) {
    if (GFXVERTEXT* v = writePointer()) {
        for (int i = 0; i < n; ++i) {
            v[i].colour = colour;
            v[i].z = depth;
            v[i].rhw = 1.0f;
        }
    }
    return g2d_batch_render::commit(n);
}

void g2d_poly::flush() {
    if (!pending() || !gfx) return;
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    untextured_stage();
    baseFlush();
    gfx->popState(GFX_STATE_CULLMODE);
}

// Components are masked, not clamped: 256 becomes 0. The result is 0xAARRGGBB, so (255, 128, 0,
// 255) gives 0xFFFF8000.
void g2d_poly::set_color(int r, int g, int b, int a) {
    colour = uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

// Palette components have 6 bits, so the shift turns 63 into 252, the brightest value reached. The
// index wraps at 256.
void g2d_poly::set_palette_color(int index, int alpha) {
    const palette_colour& c = palette[size_t(index & 255)];
    set_color(c.r << 2, c.g << 2, c.b << 2, alpha);
}

// A point outside the clip rectangle, or outside the screen when clipping is off, is dropped
// before a vertex is written.
void g2d_poly::point(int x, int y) {
    needType(1);
    if (clip) {
        if (x < g2d_clip.left || x > g2d_clip.right - 1 || y < g2d_clip.top || y > g2d_clip.bottom - 1) return;
    } else if (!gfx || x < 0 || x > gfx->width - 1 || y < 0 || y > gfx->height - 1) {
        return;
    }
    GFXVERTEXT* v = writePointer();
    if (!v) return;
    // Half a pixel is taken off, so pixel 10 is placed at 9.5. The line method shifts its ends the
    // same way; triangle does not.
    v[0].x = float(x) - 0.5f;
    v[0].y = float(y) - 0.5f;
    commit(1);
}

void g2d_poly::line(int x1, int y1, int x2, int y2) {
    needType(2);
    if (clip) {
        // A return of 1 means nothing is visible. Otherwise the cut ends are in the global
        // g2d_clipped_line and are copied at once, before another call can overwrite them.
        if (g2d_clip_line(x1, y1, x2, y2)) return;
        x1 = g2d_clipped_line.x1, y1 = g2d_clipped_line.y1, x2 = g2d_clipped_line.x2, y2 = g2d_clipped_line.y2;
    }
    GFXVERTEXT* v = writePointer();
    if (!v) return;
    v[0].x = float(x1) - 0.5f;
    v[0].y = float(y1) - 0.5f;
    v[1].x = float(x2) - 0.5f;
    v[1].y = float(y2) - 0.5f;
    commit(2);
    flush();  // every line is its own draw
}

// The corners are neither clipped nor shifted, whatever the clip flag says.
void g2d_poly::triangle(int x1, int y1, int x2, int y2, int x3, int y3) {
    needType(4);
    GFXVERTEXT* v = writePointer();
    if (!v) return;
    const int xy[3][2] = {{x1, y1}, {x2, y2}, {x3, y3}};
    for (int i = 0; i < 3; ++i) {
        v[i].x = float(xy[i][0]);
        v[i].y = float(xy[i][1]);
    }
    commit(3);
}

void g2d_shaded_triangle(g2d_poly& poly, int x1, int y1, uint32_t colour1, int x2, int y2, uint32_t colour2, int x3,
                         int y3, uint32_t colour3) {
    poly.needType(4);
    GFXVERTEXT* v = poly.writePointer();
    if (!v) return;
    v[0] = {float(x1), float(y1), poly.depth, 1.0f, colour1};
    v[1] = {float(x2), float(y2), poly.depth, 1.0f, colour2};
    v[2] = {float(x3), float(y3), poly.depth, 1.0f, colour3};
    // Calls the base commit directly: g2d_poly::commit would overwrite the three corner colours
    // with the batch's single colour.
    poly.g2d_batch_render::commit(3);
}

// ---- g2d_poly_alpha ----

g2d_poly_alpha::g2d_poly_alpha() { needType(4); }

// The bitmap is bound here, at draw time, and not when a quad is added. The current bitmap must
// therefore stay alive until the quads that use it are drawn.
void g2d_poly_alpha::flush() {
    if (!pending() || !g2d_alpha_bitmap || !gfx) return;
    g2d_use_bitmap(g2d_alpha_bitmap, &g2d_default_material);
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    baseFlush();
    gfx->popState(GFX_STATE_CULLMODE);
}

void g2d_poly_alpha::set_texture(bitmap* b) {
    // Pending quads belong to the old bitmap and are drawn with it first; setting the same bitmap
    // again keeps the run going.
    if (b != g2d_alpha_bitmap && g2d_alpha_bitmap) flush();
    g2d_alpha_bitmap = b;
}

bool g2d_poly_alpha::texels(float tu1, float tv1, float tu2, float tv2, float uv[4]) const {
    // A bitmap without pixels has no texel size: nothing is drawn.
    if (!g2d_alpha_bitmap || g2d_alpha_bitmap->width <= 0 || g2d_alpha_bitmap->rows <= 0) return false;
    float w = float(g2d_alpha_bitmap->width), h = float(g2d_alpha_bitmap->rows);
    // Positions are moved one texel in before scaling: for a width of 64, tu 0 and 62 become 1/64
    // and 63/64.
    uv[0] = (tu1 + 1) / w;
    uv[1] = (tv1 + 1) / h;
    uv[2] = (tu2 + 1) / w;
    uv[3] = (tv2 + 1) / h;
    return true;
}

void g2d_poly_alpha::corner(const float (&xy)[2], float u, float v, uint32_t colour, GFXVERTEXTM& out) const {
    out = {xy[0], xy[1], 0.99f, 1.0f, colour, u, v};
}

// The corners run around the quad: tu1 belongs to corners 1 and 4, tu2 to 2 and 3, tv1 to 1 and 2,
// tv2 to 3 and 4. The diagonal from corner 1 to corner 3 splits it into two triangles.
void g2d_poly_alpha::quad4(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float tu1,
                           float tv1, float tu2, float tv2, uint32_t colour) {
    float uv[4];
    if (!texels(tu1, tv1, tu2, tv2, uv)) return;
    needType(4);
    const float p[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    const float tex[4][2] = {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}};
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& tri : triangles) {
        // Fetched again for the second triangle, because the commit of the first may have flushed
        // and restarted the buffer.
        GFXVERTEXTM* v = writePointer();
        if (!v) return;
        for (int i = 0; i < 3; ++i) corner(p[tri[i]], tex[tri[i]][0], tex[tri[i]][1], colour, v[i]);
        commit(3);
    }
}

void g2d_poly_alpha::quad(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                          uint32_t colour) {
    quad4(x1, y1, x2, y1, x2, y2, x1, y2, tu1, tv1, tu2, tv2, colour);
}

void g2d_poly_alpha::draw_blended(float top, float bottom, float left, float right, bitmap* b, float tv1, float tv2,
                                  float tu1, float tu2, int blend, uint32_t colour) {
    // For a texel of 200 at half alpha over a background of 100, codes 0 and 1 give 200, code 2
    // gives 100 and code 3 gives 150. The pair stays in the shared record afterwards.
    switch (blend) {
        case 0:
        case 1: setBlend(5, 2); break;
        case 2: setBlend(5, 1); break;
        case 3: setBlend(5, 6); break;
        default: break;
    }
    set_texture(b);
    quad(left, top, right, bottom, tu1, tv1, tu2, tv2, colour);
}

// ---- g2d_poly3d ----

GFXVERTEXP* g2d_poly3d::commit(int n) {
    if (GFXVERTEXP* v = writePointer())
        for (int i = 0; i < n; ++i) v[i].colour = colour;
    return g2d_batch_render::commit(n);
}

void g2d_poly3d::flush() {
    if (!pending() || !gfx) return;
    untextured_stage();
    baseFlush();
}

// Lines gather until a flush, unlike g2d_poly::line. They are transformed when drawn, so the
// matrices must not change between this call and the flush.
void g2d_poly3d::line(float x1, float y1, float z1, float x2, float y2, float z2) {
    needType(2);
    GFXVERTEXP* v = writePointer();
    if (!v) return;
    v[0].x = x1, v[0].y = y1, v[0].z = z1;
    v[1].x = x2, v[1].y = y2, v[1].z = z2;
    commit(2);
}

// ---- g2d_poly3d_mapped ----

g2d_poly3d_mapped::g2d_poly3d_mapped() { kind().depthTest = true; }

void g2d_poly3d_mapped::flush() {
    if (!pending() || !g2d_mapped_bitmap || !gfx) return;
    g2d_use_bitmap(g2d_mapped_bitmap, &g2d_default_material);
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    baseFlush();
    gfx->popState(GFX_STATE_CULLMODE);
}

void g2d_poly3d_mapped::set_bitmap(bitmap* b) {
    // Triangles already added were meant for the old bitmap, so they are drawn before the pointer
    // changes.
    if (b != g2d_mapped_bitmap && g2d_mapped_bitmap && pending()) flush();
    g2d_mapped_bitmap = b;
}

void g2d_poly3d_mapped::triangle(const GFXVERTEX1& a, const GFXVERTEX1& b, const GFXVERTEX1& c) {
    needType(4);
    GFXVERTEX1* v = writePointer();
    if (!v) return;
    v[0] = a, v[1] = b, v[2] = c;
    commit(3);
}

// ---- the 2D clip rectangle ----

g2d_rect g2d_clip;
// Holds the result of the last g2d_clip_line that returned 0; a call that returns 1 leaves it
// unchanged.
g2d_line_ends g2d_clipped_line;

// The arguments come as left, top, right, bottom, but the structure stores left, right, top,
// bottom.
void g2d_set_clip(int left, int top, int right, int bottom) { g2d_clip = {left, right, top, bottom}; }

// Tags each end with the sides it lies beyond and moves an outside end onto one edge per pass
// until both are inside. With edges 0 and 100, the segment (-50, 0) to (50, 100) has its first end
// moved to (0, 50). A point exactly on an edge counts as inside.
int g2d_clip_line(int x1, int y1, int x2, int y2) {
    const g2d_rect& c = g2d_clip;
    auto outcode = [&](int x, int y) {
        return (x < c.left ? 8 : 0) | (x > c.right ? 4 : 0) | (y < c.top ? 2 : 0) | (y > c.bottom ? 1 : 0);
    };
    for (;;) {
        int a = outcode(x1, y1), b = outcode(x2, y2);
        // A shared bit means both ends lie beyond the same edge, so no part can be visible.
        if (a & b) return 1;
        if ((a | b) == 0) break;
        // The steps below move the first end only, so an outside end is swapped into its place.
        // The result can therefore come out with its ends reversed.
        if (a == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(a, b);
        }
        // The divisor cannot be 0: the other end lacks this bit, or the shared-bit test would have
        // returned, so the two y values differ. The same holds for the other three edges.
        if (a & 1) {
            x1 += muldiv_sat(x2 - x1, c.bottom - y1, y2 - y1);
            y1 = c.bottom;
        } else if (a & 2) {
            x1 += muldiv_sat(x2 - x1, c.top - y1, y2 - y1);
            y1 = c.top;
        } else if (a & 4) {
            y1 += muldiv_sat(y2 - y1, c.right - x1, x2 - x1);
            x1 = c.right;
        } else {
            y1 += muldiv_sat(y2 - y1, c.left - x1, x2 - x1);
            x1 = c.left;
        }
    }
    g2d_clipped_line = {x1, y1, x2, y2};
    return 0;
}
