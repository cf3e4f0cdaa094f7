// Texture fonts: the glyph texture, the text quads and their batches.
#include "render/device/texture_font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/gfx.h"

// Draws text by rasterising a font's glyphs into one texture and turning each string into textured
// screen-space quads that are queued in a vertex buffer and drawn in batches. A font needs
// initDeviceObjects first, for the texture and the shared index buffer, then restoreDeviceObjects,
// for the vertex buffer and state blocks. Teardown runs the other way, invalidateDeviceObjects
// before deleteDeviceObjects. drawText leaves the vertex buffer locked between calls and draws
// only when a batch fills, so the last quads wait for flush. Lines skip the queue and are drawn at
// once. The index buffer is shared by the fonts and lives until its last user goes.
gpu::buffer_id TextureFont::indexBuffer = 0;
// Counts the fonts whose device is set. It rises at the end of a successful initDeviceObjects and
// falls in deleteDeviceObjects, so the two must stay paired for the buffer to be released at the
// right time.
int TextureFont::indexUsers = 0;

namespace {

// Batches flush once more than this many vertices are queued, so a batch
// never holds more than the buffer's 200.
constexpr unsigned kFlushAbove = 196;
// Text and 2D lines are pre-transformed and drawn with the depth test off, so this depth does not
// decide what covers them.
constexpr float kTextZ = 0.9f;

// GDI's MulDiv: a x b / c rounded half away from zero, in 64 bits.
int64_t mul_div(int64_t a, int64_t b, int64_t c) {
    int64_t p = a * b;
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// The states both blocks hold: the text states of a flush.
void record_text_states(gpu::state_block& b, gpu::surface_id texture) {
    b.texture(0, texture);
    b.render_state(gpu::RS_ALPHABLENDENABLE, 1);
    b.render_state(gpu::RS_SRCBLEND, 5);   // SRCALPHA
    b.render_state(gpu::RS_DESTBLEND, 6);  // INVSRCALPHA
    // With an opaque text colour, the faintest stored alpha, 1 of 15, reads as 17 of 255 and
    // passes the reference of 8, while empty texels with alpha 0 are rejected.
    b.render_state(gpu::RS_ALPHATESTENABLE, 1);
    b.render_state(gpu::RS_ALPHAREF, 8);
    b.render_state(gpu::RS_ALPHAFUNC, 7);  // GREATEREQUAL
    b.render_state(gpu::RS_FILLMODE, 3);   // SOLID
    // The index order built in initDeviceObjects winds both triangles of a quad clockwise on
    // screen, so this culling keeps them. Changing either one alone makes the text vanish.
    b.render_state(gpu::RS_CULLMODE, 3);   // CCW
    b.render_state(gpu::RS_ZENABLE, 0);
    b.render_state(gpu::RS_STENCILENABLE, 0);
    b.render_state(gpu::RS_CLIPPING, 1);
    b.render_state(gpu::RS_CLIPPLANEENABLE, 0);
    b.render_state(gpu::RS_VERTEXBLEND, 0);
    b.render_state(gpu::RS_INDEXEDVERTEXBLENDENABLE, 0);
    b.render_state(gpu::RS_FOGENABLE, 0);
    b.stage_state(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    b.stage_state(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    b.stage_state(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    b.stage_state(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    b.stage_state(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    b.stage_state(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
    b.sampler_state(0, gpu::SAMP_MINFILTER, 1);  // POINT
    b.sampler_state(0, gpu::SAMP_MAGFILTER, 1);
    b.sampler_state(0, gpu::SAMP_MIPFILTER, 0);  // NONE
    b.stage_state(0, gpu::TSS_TEXCOORDINDEX, 0);
    b.stage_state(0, gpu::TSS_TEXTURETRANSFORMFLAGS, 0);
    b.stage_state(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    b.stage_state(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
}

}  // namespace

TextureFont::TextureFont(const char* face_, unsigned height_, unsigned flags_) : height(height_), flags(flags_) {
    // Longer names are cut: the record holds 79 characters.
    if (face_) std::strncpy(face, face_, sizeof face - 1);
}

// The order matters: deleteDeviceObjects clears the device pointer, which invalidateDeviceObjects
// needs to unlock and release the vertex buffer.
TextureFont::~TextureFont() {
    invalidateDeviceObjects();
    deleteDeviceObjects();
}

// Height 50 wants 1024; with a maxWidth of 512 the result is 512 and the scale 0.5. A maxWidth of
// 0 or less counts as no limit here.
int TextureFont::textureSizeFor(unsigned height_, int maxWidth, float* scale) {
    int size = height_ > 40 ? 1024 : height_ > 20 ? 512 : 256;
    float s = 1.0f;
    if (maxWidth > 0 && maxWidth < size) {
        s = float(maxWidth) / float(size);
        size = maxWidth;
    }
    if (scale) *scale = s;
    return size;
}

namespace {

// Where each glyph lands: left to right in rows, one pixel apart. False when
// the glyphs do not fit a square of `size`.
struct glyph_place {
    int x, y, width, height;
};
using glyph_extents = platform::font::extent[TextureFont::kGlyphCount];
bool lay_out(const glyph_extents& extents, int size, glyph_place (&places)[TextureFont::kGlyphCount]) {
    int x = 0, y = 0;
    for (int i = 0; i < TextureFont::kGlyphCount; ++i) {
        const platform::font::extent& e = extents[i];
        // The spare pixel keeps neighbouring glyphs apart. A new row moves down by the height of
        // the glyph that opens it, which relies on the glyphs sharing one height.
        if (x + e.width + 1 > size) {
            x = 0;
            y += e.height + 1;
        }
        // This is tested after the wrap, so it catches a glyph too wide for even an empty row as
        // well as a row that runs past the bottom edge.
        if (e.width + 1 > size || y + e.height > size) return false;
        places[i] = {x, y, e.width, e.height};
        x += e.width + 1;
    }
    return true;
}

// The glyph texture grows no further than this: its bitmap is held in memory while it is made.
constexpr int kLargestTexture = 4096;

}  // namespace

bool TextureFont::initDeviceObjects(gpu::device* d, const char** error) {
    // The description serves one call only. The pointer is cleared before anything can fail, so a
    // caller must set it again before the next attempt.
    const GfxLogFont* description = logFont;
    logFont = nullptr;
    // A failure drops a texture already made and leaves the device unset, so the font is not
    // counted as an index buffer user and deleteDeviceObjects has nothing to undo.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        if (texture && d) d->release(texture);
        texture = 0;
        return false;
    };
    if (!d) return fail("no device");
    if (device) return true;
    int maxWidth = d->max_texture_width();
    int size = textureSizeFor(height, maxWidth, &textScale);

    std::string why;
    std::unique_ptr<platform::font> font;
    if (description) {
        // The extra zero byte ends the name even when all 32 characters of the description's field
        // are used.
        char name[sizeof description->lfFaceName + 1] = {};
        std::memcpy(name, description->lfFaceName, sizeof description->lfFaceName);
        font = platform::font::open(name, description->lfHeight, description->lfWeight, description->lfItalic != 0,
                                    &why);
    } else {
        // Points become pixels at 96 per inch, reduced by the texture scale. Height 12 at scale 1
        // gives 12 x 96 / 72 = 16; height 50 at scale 0.5 gives 50 x 48 / 72, rounded to 33. The
        // result is passed negated because a negative height means character height, not cell
        // height.
        int64_t pixels = mul_div(int64_t(height), int64_t(96.0f * textScale), 72);
        if (pixels <= platform::font_height_limit)
            font = platform::font::open(face, -int(pixels), (flags & GFX_FONT_BOLD) ? 700 : 400,
                                        (flags & GFX_FONT_ITALIC) != 0, &why);
    }
    if (!font) return fail("the font cannot be made");

    // The size the height asks for holds 224 glyphs only of the narrower
    // faces; the texture grows until they fit rather than lose the last rows.
    // Each glyph is measured once, whatever the number of sizes tried.
    glyph_extents extents;
    for (int i = 0; i < kGlyphCount; ++i) extents[i] = font->measure(uint8_t(kFirstChar + i));
    glyph_place places[kGlyphCount];
    // Each attempt lays out all the glyphs afresh. Doubling leaves textScale alone, since the
    // font's pixel size does not change, only the room around it.
    while (!lay_out(extents, size, places)) {
        if (size * 2 > std::min(maxWidth, kLargestTexture)) return fail("the glyphs do not fit the font texture");
        size *= 2;
    }
    textureWidth = textureHeight = size;
    if (gpu::failed(d->create_texture(size, size, 1, gpu::FMT_A4R4G4B4, gpu::pool::managed, &texture)))
        return fail("the glyph texture cannot be made");

    // The alpha rule: the top four bits of the coverage; covered texels are white.
    // Every texel is written: the texture's old contents are not read back.
    gpu::locked_rect locked;
    if (gpu::failed(d->lock_rect(texture, nullptr, gpu::LOCK_DISCARD, &locked)))
        return fail("the glyph texture cannot be locked");
    // The gaps between glyphs and the unused rest of the texture belong to no cell, so they are
    // cleared here. Rows are stepped by the pitch, which can be larger than the two bytes per
    // texel that are cleared.
    for (int row = 0; row < size; ++row)
        std::memset(reinterpret_cast<uint8_t*>(locked.bits) + size_t(row) * size_t(locked.pitch), 0, size_t(size) * 2);
    // Each glyph is drawn into a bitmap of its own cell (the cells do not
    // overlap), so no image of the whole texture is made.
    std::vector<uint32_t> cell;
    for (int i = 0; i < kGlyphCount; ++i) {
        const glyph_place& p = places[i];
        float* g = glyphs[i];
        // The coordinates are stored before the empty-glyph test below, so a glyph without pixels
        // still has a valid rectangle and gives its width to the text layout.
        g[0] = float(p.x) / float(size);
        g[1] = float(p.y) / float(size);
        g[2] = float(p.x + p.width) / float(size);
        g[3] = float(p.y + p.height) / float(size);
        if (p.width <= 0 || p.height <= 0) continue;
        cell.assign(size_t(p.width) * size_t(p.height), 0);
        font->draw(uint8_t(kFirstChar + i), 0, 0, cell.data(), p.width, p.height);
        for (int row = 0; row < p.height && p.y + row < size; ++row) {
            auto* out = reinterpret_cast<uint8_t*>(locked.bits) + size_t(p.y + row) * size_t(locked.pitch);
            for (int col = 0; col < p.width && p.x + col < size; ++col) {
                // The coverage is the low byte of the pixel. A coverage of 200 becomes 12 and the
                // texel 0xCFFF: alpha 12 and full white. Coverage below 16 becomes 0, a fully
                // clear texel.
                unsigned a = (cell[size_t(row) * size_t(p.width) + size_t(col)] & 0xFFu) >> 4;
                uint16_t texel = a ? uint16_t(a * 4096 + 4095) : 0;
                std::memcpy(out + size_t(p.x + col) * 2, &texel, 2);
            }
        }
    }
    d->unlock_rect(texture);

    // The indices are the same for every font, so only the first user builds them and later fonts
    // reuse the buffer.
    if (indexUsers == 0 || !indexBuffer) {
        void* bits = nullptr;
        if (gpu::failed(d->create_index_buffer(kBatchQuads * 6 * 2, gpu::USAGE_WRITEONLY, gpu::pool::managed,
                                               &indexBuffer)) ||
            gpu::failed(d->lock_buffer(indexBuffer, 0, 0, 0, &bits))) {
            if (indexBuffer) d->release_buffer(indexBuffer);
            indexBuffer = 0;
            return fail("the text index buffer cannot be made");
        }
        auto* index = static_cast<uint16_t*>(bits);
        for (int q = 0; q < kBatchQuads; ++q) {
            uint16_t v = uint16_t(4 * q);
            // A quad's corners are top left, bottom left, top right and bottom right. Quad 1
            // starts at vertex 4 and gets 5, 4, 7 and 6, 7, 4, two triangles that share the
            // diagonal from top left to bottom right.
            const uint16_t six[6] = {uint16_t(v + 1), v, uint16_t(v + 3), uint16_t(v + 2), uint16_t(v + 3), v};
            std::memcpy(index + 6 * q, six, sizeof six);
        }
        d->unlock_buffer(indexBuffer);
    }
    ++indexUsers;
    device = d;
    return true;
}

// Needs a successful initDeviceObjects, whose texture goes into both state blocks. A second call
// changes nothing. After invalidateDeviceObjects it must run again before anything can be drawn.
bool TextureFont::restoreDeviceObjects() {
    if (!device) return false;
    if (vertexBuffer) return true;
    if (gpu::failed(device->create_vertex_buffer(kBufferVertices * int(sizeof(GfxTextVertex)),
                                                 gpu::USAGE_DYNAMIC | gpu::USAGE_WRITEONLY, kTextFvf,
                                                 gpu::pool::default_pool, &vertexBuffer))) {
        vertexBuffer = 0;
        return false;
    }
    record_text_states(savedStates, texture);
    record_text_states(drawStates, texture);
    return true;
}

// Gives up what a Direct3D device reset demands, the default-pool vertex buffer. The texture and
// index buffer are in the managed pool and stay. Queued quads that were not flushed are lost.
void TextureFont::invalidateDeviceObjects() {
    if (device && vertexBuffer) {
        if (locked) device->unlock_buffer(vertexBuffer);
        device->release_buffer(vertexBuffer);
    }
    vertexBuffer = 0;
    locked = false;
    writePointer = nullptr;
    // The queued quads went with the buffer.
    batchTriangleCount = batchVertexCount = 0;
    savedStates.clear();
    drawStates.clear();
}

void TextureFont::deleteDeviceObjects() {
    if (!device) return;
    if (texture) device->release(texture);
    texture = 0;
    if (--indexUsers <= 0) {
        indexUsers = 0;
        if (indexBuffer) device->release_buffer(indexBuffer);
        indexBuffer = 0;
    }
    device = nullptr;
}

// The height of the space glyph stands for every row. It is in texture pixels, so drawText divides
// it by textScale while getTextExtent uses it as it is.
float TextureFont::rowHeight() const {
    const float* space = glyphs[0];
    return (space[3] - space[1]) * float(textureHeight);
}

// Newlines and skipped control characters do not use up the count. For "AB\nC" a count of 2 stops
// before the newline and gives one row, a count of 3 gives two. Empty or null text is 0 wide and
// one row high.
void TextureFont::getTextExtent(const char* text, int* width, int* height_, int count) const {
    float row = rowHeight(), rowWidth = 0, widest = 0, total = row;
    int taken = 0;
    for (const char* p = text ? text : ""; *p && (count < 0 || taken < count); ++p) {
        // The unsigned type keeps characters above 127 from becoming negative and indexing in
        // front of the glyph table.
        auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            total += row;
            rowWidth = 0;
            continue;
        }
        if (c < kFirstChar) continue;
        const float* g = glyphs[c - kFirstChar];
        rowWidth += (g[2] - g[0]) * float(textureWidth);
        widest = std::max(widest, rowWidth);
        ++taken;
    }
    if (width) *width = int(widest);
    if (height_) *height_ = int(total);
}

gpu::result TextureFont::lockBuffer() {
    unsigned lockFlags = gpu::LOCK_NOOVERWRITE;
    // An empty or full batch starts again at the front with a discarding lock, so the driver can
    // hand out fresh memory while the GPU still reads the old. Otherwise the lock promises not to
    // touch vertices already queued, and writing resumes behind them.
    if (batchVertexCount == 0 || batchVertexCount > kFlushAbove) {
        lockFlags = gpu::LOCK_DISCARD;
        batchVertexCount = 0;
    }
    void* bits = nullptr;
    gpu::result r = device->lock_buffer(vertexBuffer, 0, 0, lockFlags, &bits);
    if (gpu::failed(r)) return r;
    locked = true;
    writePointer = static_cast<GfxTextVertex*>(bits) + batchVertexCount;
    return gpu::OK;
}

void TextureFont::appendQuad(const GfxTextVertex (&corners)[4]) {
    // Without a write pointer or with no room for four vertices the quad is dropped and the counts
    // stay as they are, so nothing is written past the buffer.
    if (!writePointer || batchVertexCount + 4 > unsigned(kBufferVertices)) return;
    std::copy(corners, corners + 4, writePointer);
    writePointer += 4;
    batchVertexCount += 4;
    batchTriangleCount += 2;
}

gpu::result TextureFont::drawText(float x, float y, uint32_t colour, const char* text, const GfxRect* clip) {
    if (!device || !vertexBuffer) return gpu::ERR_INVALIDCALL;
    if (!locked) {
        gpu::result r = lockBuffer();
        if (gpu::failed(r)) return r;
    }
    const float startX = x;
    for (const char* p = text ? text : ""; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            x = startX;
            // Glyph sizes are in texture pixels; dividing by textScale brings them back to the
            // size that was asked for when the texture had to be shrunk.
            y += rowHeight() / textScale;
            continue;
        }
        if (c < kFirstChar) continue;
        const float* g = glyphs[c - kFirstChar];
        float w = (g[2] - g[0]) * float(textureWidth) / textScale;
        float h = (g[3] - g[1]) * float(textureHeight) / textScale;
        // Direct3D 9 places pixel centres on whole coordinates, so the half-pixel shift lines
        // texels up with pixels and keeps the point-sampled glyphs sharp.
        float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x0 + w, y1 = y0 + h;
        float u0 = g[0], v0 = g[1], u1 = g[2], v1 = g[3];
        // The position advances before the clip test, so a glyph that is cut away still takes up
        // its space and the rest of the string does not move.
        x += w;
        if (clip) {
            // The glyph's rectangle cut to the clip's, its texture corners cut in proportion.
            float cl = float(clip->left), ct = float(clip->top), cr = float(clip->right), cb = float(clip->bottom);
            float nx0 = std::max(x0, cl), ny0 = std::max(y0, ct), nx1 = std::min(x1, cr), ny1 = std::min(y1, cb);
            if (nx0 >= nx1 || ny0 >= ny1) continue;
            // Finds the texture coordinate at a cut edge. For a glyph from x 9.5 to 19.5 cut at
            // 12, the fraction is 2.5 / 10, so the left texture edge moves a quarter of the way
            // towards the right one.
            auto along = [](float a0, float a1, float b0, float b1, float a) {
                return a1 == a0 ? b0 : b0 + (a - a0) / (a1 - a0) * (b1 - b0);
            };
            float nu0 = along(x0, x1, u0, u1, nx0), nu1 = along(x0, x1, u0, u1, nx1);
            float nv0 = along(y0, y1, v0, v1, ny0), nv1 = along(y0, y1, v0, v1, ny1);
            x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1, u0 = nu0, u1 = nu1, v0 = nv0, v1 = nv1;
        }
        const GfxTextVertex quad[4] = {
            {x0, y0, kTextZ, 1.0f, colour, u0, v0},
            {x0, y1, kTextZ, 1.0f, colour, u0, v1},
            {x1, y0, kTextZ, 1.0f, colour, u1, v0},
            {x1, y1, kTextZ, 1.0f, colour, u1, v1},
        };
        appendQuad(quad);
        // 49 quads, 196 vertices, still leave room for one more; the 50th makes 200 and draws the
        // batch. flush locks the buffer again, so the loop can go on appending.
        if (batchVertexCount > kFlushAbove) {
            gpu::result r = flush();
            if (gpu::failed(r)) return r;
        }
    }
    return gpu::OK;
}

gpu::result TextureFont::flush() {
    if (batchTriangleCount == 0) return gpu::OK;
    if (!device) return gpu::ERR_INVALIDCALL;
    // The buffer must be unlocked before it is drawn from. The earlier state is remembered so that
    // a flush in the middle of drawText hands back a buffer ready for writing.
    bool wasLocked = locked;
    if (locked) {
        device->unlock_buffer(vertexBuffer);
        locked = false;
        writePointer = nullptr;
    }
    // Capture has to come before apply: it takes the caller's values of the listed states, which
    // are put back after the draw.
    savedStates.capture(*device);
    drawStates.apply(*device);
    device->set_vertex_program(0);  // text and lines draw without a vertex shader
    device->set_fvf(kTextFvf);
    device->set_stream_source(vertexBuffer, int(sizeof(GfxTextVertex)));
    device->set_indices(indexBuffer);
    // Each quad has four vertices and two triangles, so the vertex count is twice the triangle
    // count: 100 triangles use 200 vertices.
    gpu::result r = device->draw_indexed_primitive(gpu::PT_TRIANGLELIST, 0, 0, int(2 * batchTriangleCount), 0,
                                                   int(batchTriangleCount));
    // A batch that failed to draw is dropped, so the buffer never overflows.
    batchTriangleCount = 0;
    savedStates.apply(*device);
    // Cleared before the lock below, so that lockBuffer chooses the discarding lock and writing
    // starts at the front of the buffer.
    batchVertexCount = 0;
    if (wasLocked) lockBuffer();
    return r;
}

// Does not flush the queue, so text queued earlier but not yet flushed is drawn after the line. It
// needs restoreDeviceObjects to have recorded the state blocks.
void TextureFont::drawLine(unsigned fvf, const void* vertices, int stride, bool depth) {
    if (!device || !vertexBuffer) return;
    savedStates.capture(*device);
    drawStates.apply(*device);
    // These overrides come after the text states, which would multiply by the glyph texture. They
    // touch only states the blocks list, as does the depth test below, so the final apply restores
    // them.
    device->set_texture_stage_state(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG2);
    device->set_texture_stage_state(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    device->set_texture_stage_state(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG2);
    device->set_texture_stage_state(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
    if (depth) device->set_render_state(gpu::RS_ZENABLE, 1);
    device->set_vertex_program(0);  // text and lines draw without a vertex shader
    device->set_fvf(fvf);
    device->draw_primitive_up(gpu::PT_LINELIST, 1, vertices, stride);
    savedStates.apply(*device);
}

// The coordinates are screen pixels and are not transformed. The alpha byte of the colour is
// forced to 255, since blending and the alpha test stay on.
void TextureFont::drawLine2D(float x1, float y1, float x2, float y2, uint32_t colour) {
    struct {
        float x, y, z, rhw;
        uint32_t colour;
    } v[2] = {{x1, y1, kTextZ, 1.0f, colour | 0xFF000000u}, {x2, y2, kTextZ, 1.0f, colour | 0xFF000000u}};
    // The size check guards the stride of 20 passed below: four floats and a colour with no
    // padding, in the order the vertex format expects.
    static_assert(sizeof v == 40);
    drawLine(gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE, v, 20, false);
}

// The points pass through the device's current transforms and are tested against the depth buffer,
// unlike 2D lines. The vertex has no rhw, hence the stride of 16.
void TextureFont::drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour) {
    struct {
        float x, y, z;
        uint32_t colour;
    } v[2] = {{x1, y1, z1, colour | 0xFF000000u}, {x2, y2, z2, colour | 0xFF000000u}};
    static_assert(sizeof v == 32);
    drawLine(gpu::FVF_XYZ | gpu::FVF_DIFFUSE, v, 16, true);
}
