#pragma once
// Texture fonts: a font rasterised once into a 4-bit-alpha texture holding
// the glyphs of characters 32 to 255; strings become screen-space quads
// appended to a dynamic vertex buffer and drawn 50 at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

struct GfxRect;

// A font description in the layout of the Windows LOGFONT (60 bytes).
#pragma pack(push, 1)
struct GfxLogFont {
    int32_t lfHeight = 0;  // negative: character height in pixels; positive: cell height
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;  // 400 normal, 700 bold
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};  // need not end in a zero byte
};
#pragma pack(pop)
static_assert(sizeof(GfxLogFont) == 60);
static_assert(offsetof(GfxLogFont, lfWeight) == 16);
static_assert(offsetof(GfxLogFont, lfItalic) == 20);
static_assert(offsetof(GfxLogFont, lfCharSet) == 23);
static_assert(offsetof(GfxLogFont, lfQuality) == 26);
static_assert(offsetof(GfxLogFont, lfFaceName) == 28);

// One vertex of a text quad (flexible vertex format 0x144).
struct GfxTextVertex {
    float x, y, z, rhw;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(GfxTextVertex) == 28);

enum : int { GFX_FONT_BOLD = 1, GFX_FONT_ITALIC = 2 };

class TextureFont {
public:
    static constexpr unsigned kTextFvf = 0x144;
    static constexpr int kBatchQuads = 50;
    static constexpr int kBufferVertices = 200;
    static constexpr int kFirstChar = 32;
    static constexpr int kGlyphCount = 224;

    // The face is cut to 79 characters; a null face is an empty name.
    TextureFont(const char* face, unsigned height, unsigned flags);
    ~TextureFont();
    TextureFont(const TextureFont&) = delete;
    TextureFont& operator=(const TextureFont&) = delete;

    // Rasterises the glyph texture. False (with the reason in `error`) when
    // the font cannot be made or its glyphs do not fit the texture.
    bool initDeviceObjects(gpu::device* d, const char** error = nullptr);
    // The vertex buffer (default pool) and the two state blocks.
    bool restoreDeviceObjects();
    void invalidateDeviceObjects();
    void deleteDeviceObjects();

    // Width and height of the first `count` printable characters (-1: all),
    // in texture pixels; a newline starts a row.
    void getTextExtent(const char* text, int* width, int* height, int count = -1) const;
    // Appends the string's quads at (x, y); with `clip`, each quad is cut to it.
    gpu::result drawText(float x, float y, uint32_t colour, const char* text, const GfxRect* clip);
    // Draws the queued quads.
    gpu::result flush();
    // Lines drawn at once with the text states, the colour opaque.
    void drawLine2D(float x1, float y1, float x2, float y2, uint32_t colour);
    void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour);

    // The square texture a height wants (1,024 above 40, 512 above 20, else
    // 256), shrunk to `maxWidth`; `scale` becomes maxWidth / wanted then, else 1.
    // The glyph texture starts at this size and doubles while the glyphs do not fit.
    static int textureSizeFor(unsigned height, int maxWidth, float* scale);
    // The shared index buffer and the fonts counted in it.
    static gpu::buffer_id sharedIndexBuffer() { return indexBuffer; }
    static int sharedIndexUsers() { return indexUsers; }

    char face[80] = {};
    unsigned height = 20;
    unsigned flags = 0;
    unsigned batchTriangleCount = 0;
    unsigned batchVertexCount = 0;
    bool locked = false;
    GfxTextVertex* writePointer = nullptr;
    gpu::device* device = nullptr;
    gpu::surface_id texture = 0;
    gpu::buffer_id vertexBuffer = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    const GfxLogFont* logFont = nullptr;  // read only while initDeviceObjects runs
    float textScale = 1.0f;
    float glyphs[kGlyphCount][4] = {};  // left, top, right, bottom in texture units
    gpu::state_block savedStates;
    gpu::state_block drawStates;

private:
    gpu::result lockBuffer();
    void appendQuad(const GfxTextVertex (&corners)[4]);
    // One line-list primitive from memory, coloured by its vertices alone.
    void drawLine(unsigned fvf, const void* vertices, int stride, bool depth);
    float rowHeight() const;
    static gpu::buffer_id indexBuffer;
    static int indexUsers;
};
