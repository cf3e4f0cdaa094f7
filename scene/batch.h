#pragma once
// Primitive batches of the 2D layer: short-lived objects built on the stack
// by a drawing routine that append vertices into one dynamic vertex buffer
// per vertex kind and draw them when the primitive type, blending, depth test
// or texture changes, when the buffer is nearly full and when the batch ends.
// All batches of a kind share one state (the four records below), so a blend
// pair or depth test set through one batch stays for the next of its kind.
#include <cstdint>

#include "render/render.h"

struct bitmap;

// The vertex structures, by vertex-format code.
struct GFXVERTEXP {  // code 0: position, colour
    float x, y, z;
    uint32_t colour;
};
struct GFXVERTEX1 {  // code 1: position, colour, one texture pair
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct GFXVERTEXT {  // code 5: screen pixels, depth, rhw, colour
    float x, y, z, rhw;
    uint32_t colour;
};
struct GFXVERTEXTM {  // code 6: screen pixels, depth, rhw, colour, one texture pair
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GFXVERTEXP) == 16 && sizeof(GFXVERTEX1) == 24);
static_assert(sizeof(GFXVERTEXT) == 20 && sizeof(GFXVERTEXTM) == 28);

// The state every batch of one vertex kind shares.
struct g2d_kind_state {
    int vertexBuffer = -1;    // made on first use: 1,024 vertices, dynamic and write-only
    Gfx* owner = nullptr;     // the renderer that made it
    int srcBlend = 5;         // SRCALPHA
    int destBlend = 2;        // ONE: additive until changed
    int primitiveType = 1;    // 1 points, 2 lines, 4 triangles
    int vertexCount = 0;      // written since the buffer restarted
    int firstUnflushed = 0;   // vertices before it are drawn
    bool locked = false;
    bool depthTest = false;
    void* writePointer = nullptr;  // null when not locked
};
constexpr int g2d_batch_vertices = 1024;

// The kinds' states by code (0, 1, 5, 6).
g2d_kind_state& g2d_kind(int code);
// Every kind back to its start, its buffer forgotten (tests; a new renderer).
void g2d_kinds_reset();

// The material of the 2D layer: white diffuse and ambient.
extern const GfxMaterial g2d_default_material;
// The bitmaps the textured kinds draw with (null: none).
extern bitmap* g2d_alpha_bitmap;
extern bitmap* g2d_mapped_bitmap;

template <int Code, class Vertex>
class g2d_batch_render {
public:
    g2d_batch_render();
    virtual ~g2d_batch_render();
    g2d_batch_render(const g2d_batch_render&) = delete;
    g2d_batch_render& operator=(const g2d_batch_render&) = delete;

    // Advances by n written vertices; flushes when fewer than five slots remain.
    virtual Vertex* commit(int n);
    virtual void flush();
    void lock();
    void unlock();
    // Flush first when the pair or the flag changes.
    void setBlend(int src, int dest);
    void setDepthTest(bool on);

    static g2d_kind_state& kind() { return g2d_kind(Code); }
    int code = Code;
    bool nested = false;  // the kind's buffer was locked by an enclosing batch

protected:
    // What every class's flush ends with: the pending primitives drawn with the kind's states.
    void baseFlush();
    bool pending() const { return kind().vertexCount > kind().firstUnflushed; }
    // Switches the kind's primitive type, flushing first when it changes.
    void needType(int type);
    Vertex* writePointer() const { return static_cast<Vertex*>(kind().writePointer); }
    // Unlock, flush, lock again for an enclosing batch: each class's destructor.
    void finish();
    bool finished = false;
};

// 2D in screen pixels.
class g2d_poly : public g2d_batch_render<5, GFXVERTEXT> {
public:
    g2d_poly();
    ~g2d_poly() override { finish(); }
    GFXVERTEXT* commit(int n) override;
    void flush() override;
    void setColour(uint32_t argb) { colour = argb; }
    void set_color(int r, int g, int b, int a);
    void set_palette_color(int index, int alpha);
    void setClip(bool on) { clip = on; }
    void setDepth(float z) { depth = z; }
    void point(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    void hline(int x1, int x2, int y) { line(x1, y, x2, y); }
    void triangle(int x1, int y1, int x2, int y2, int x3, int y3);

    uint32_t colour = 0xFFFFFFFFu;
    bool clip = false;
    float depth = 0.999f;
    friend void g2d_shaded_triangle(g2d_poly& poly, int x1, int y1, uint32_t colour1, int x2, int y2,
                                    uint32_t colour2, int x3, int y3, uint32_t colour3);
};
void g2d_shaded_triangle(g2d_poly& poly, int x1, int y1, uint32_t colour1, int x2, int y2, uint32_t colour2, int x3,
                         int y3, uint32_t colour3);

// Textured 2D quads with the current alpha bitmap.
class g2d_poly_alpha : public g2d_batch_render<6, GFXVERTEXTM> {
public:
    g2d_poly_alpha();
    ~g2d_poly_alpha() override { finish(); }
    void flush() override;
    void set_texture(bitmap* b);
    void set_blend(int src, int dest) { setBlend(src, dest); }
    // tu, tv: texel positions in the current bitmap.
    void quad(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2, uint32_t colour);
    void quad4(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float tu1, float tv1,
               float tu2, float tv2, uint32_t colour);
    // Blend codes: 0 and 1 additive, 2 replace scaled by alpha, 3 alpha blending, others unchanged.
    void draw_blended(float top, float bottom, float left, float right, bitmap* b, float tv1, float tv2, float tu1,
                      float tu2, int blend, uint32_t colour);

private:
    bool texels(float tu1, float tv1, float tu2, float tv2, float uv[4]) const;
    void corner(const float (&xy)[2], float u, float v, uint32_t colour, GFXVERTEXTM& out) const;
};

// 3D lines through the current matrices.
class g2d_poly3d : public g2d_batch_render<0, GFXVERTEXP> {
public:
    g2d_poly3d() = default;
    ~g2d_poly3d() override { finish(); }
    GFXVERTEXP* commit(int n) override;
    void flush() override;
    void setColour(uint32_t argb) { colour = argb; }
    void line(float x1, float y1, float z1, float x2, float y2, float z2);
    void line(const zrVector& a, const zrVector& b) { line(a.x, a.y, a.z, b.x, b.y, b.z); }
    uint32_t colour = 0xFFFFFFFFu;
};

// Textured 3D triangles with the current mapped bitmap, depth-tested.
class g2d_poly3d_mapped : public g2d_batch_render<1, GFXVERTEX1> {
public:
    g2d_poly3d_mapped();
    ~g2d_poly3d_mapped() override { finish(); }
    void flush() override;
    void set_bitmap(bitmap* b);
    void triangle(const GFXVERTEX1& a, const GFXVERTEX1& b, const GFXVERTEX1& c);
};

// ---- the 2D clip rectangle ----
struct g2d_rect {
    int left = 0, right = 0, top = 0, bottom = 0;  // inclusive
};
extern g2d_rect g2d_clip;
struct g2d_line_ends {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
extern g2d_line_ends g2d_clipped_line;
void g2d_set_clip(int left, int top, int right, int bottom);
// 1 when the segment lies wholly outside the clip rectangle; else 0 with
// the visible part in g2d_clipped_line.
int g2d_clip_line(int x1, int y1, int x2, int y2);
