#pragma once
// A console device with real buffer memory that records what drawing code
// asks of a renderer: textures by name with their reference counts, vertex
// and index buffers whose locks hand out real memory, draw calls with the
// vertices drawn and the render-state cache's wanted values at that moment,
// texture binds, texture-stage states, pixel shaders and texts, and the 2D
// operations: blits, texture copies and grabs, fills, rectangles and masked
// quads (the draws from memory with their sampler states). Meshes, models,
// the 2D layer, the HUD and the ship computer's kit are tested against it. Include it from
// tests that link render.
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "render/render.h"

class RecordingGfx : public GfxCon {
public:
    struct Buffer {
        int count = 0;
        int format = 0;
        int usage = 0;
        std::vector<uint8_t> bytes;
        bool released = false;
        bool locked = false;
    };
    struct Lock {
        int buffer, first, count, flags;
    };
    struct Draw {
        int buffer, startVertex, primitiveCount, primitiveType;
        std::vector<uint8_t> vertices;         // the vertices the call draws
        std::array<int, GFX_STATE_COUNT> states;  // wanted values of the state cache
        int texture0;                          // stage 0's texture at the call
    };
    struct StageState {
        int stage, type, value;
    };
    struct Text {
        std::string text;
        int x, y, colour;
        int hAlign = 0, vAlign = 0;
        bool clipped = false;
        GfxRect clip{};
        int background = 0;
        int font = GFX_NONE;  // the font selected at the call
    };
    struct Font {
        std::string face;
        int height, width;
    };
    struct Line3D {
        float x1, y1, z1, x2, y2, z2;
        int colour;
    };
    struct Clear {
        unsigned flags;
        int colour;
        float depth;
    };

    // Pretends to have a screen of this size (points outside it are dropped).
    explicit RecordingGfx(int screenWidth = 640, int screenHeight = 480) {
        width = screenWidth;
        height = screenHeight;
    }

    // A name loaded twice gives the same handle and one more reference; a
    // name in `missingFiles` gives none. Its size is `textureSizes[name]`
    // (0 x 0 when not given, as on the console device).
    int loadTexture(const char* file, int, unsigned flags, int, int) override {
        loads.push_back(file);
        loadFlags.push_back(flags);
        if (missingFiles.count(file)) return GFX_NONE;
        auto it = handles.find(file);
        if (it == handles.end()) it = handles.emplace(file, static_cast<int>(handles.size())).first;
        ++refs[it->second];
        return it->second;
    }
    void addTextureRef(int handle) override { ++refs[handle]; }
    int getTextureWidth(int handle) override { return sizeOf(handle).first; }
    int getTextureHeight(int handle) override { return sizeOf(handle).second; }
    std::pair<int, int> sizeOf(int handle) const {
        if (handle >= 1000 && handle - 1000 < int(created.size()))
            return {created[size_t(handle - 1000)].width, created[size_t(handle - 1000)].height};
        for (const auto& [name, h] : handles)
            if (h == handle) {
                auto it = textureSizes.find(name);
                return it == textureSizes.end() ? std::pair{0, 0} : it->second;
            }
        return {0, 0};
    }
    void releaseTexture(int handle) override { --refs[handle]; }
    // Texture handles whose references are not back at 0.
    int liveTextures() const {
        int n = 0;
        for (const auto& [handle, count] : refs) n += count != 0;
        return n;
    }

    int createVertexBuffer(int count, int format, int usage) override {
        if (failCreates) return GFX_NONE;
        vertexBuffers.push_back({count, format, usage, std::vector<uint8_t>(size_t(count) * gfx_vertex_size(format))});
        return int(vertexBuffers.size()) - 1;
    }
    int releaseVertexBuffer(int handle) override {
        vertexBuffers.at(size_t(handle)).released = true;
        return 0;
    }
    void* lockVertexBuffer(int handle, int first, int count, int flags) override {
        locks.push_back({handle, first, count, flags});
        if (failLocks || handle < 0 || handle >= int(vertexBuffers.size())) return nullptr;
        Buffer& b = vertexBuffers[size_t(handle)];
        if (b.locked || first < 0 || first > b.count) return nullptr;
        b.locked = true;
        return b.bytes.data() + size_t(first) * size_t(gfx_vertex_size(b.format));
    }
    void unlockVertexBuffer(int handle) override {
        if (handle >= 0 && handle < int(vertexBuffers.size())) vertexBuffers[size_t(handle)].locked = false;
    }
    int createIndexBuffer(int count) override {
        indexBuffers.push_back({count, 0, 0, std::vector<uint8_t>(size_t(count) * 2)});
        return int(indexBuffers.size()) - 1;
    }
    int releaseIndexBuffer(int handle) override {
        indexBuffers.at(size_t(handle)).released = true;
        return 0;
    }
    uint16_t* lockIndexBuffer(int handle, int, int) override {
        return reinterpret_cast<uint16_t*>(indexBuffers.at(size_t(handle)).bytes.data());
    }
    int drawPrimitives(int buffer, int start, int count, int type) override {
        flushStates();
        Draw d{buffer, start, count, type, {}, {}, texture0};
        for (int i = 0; i < GFX_STATE_COUNT; ++i) d.states[size_t(i)] = stateCache()[size_t(i)].wanted;
        if (buffer >= 0 && buffer < int(vertexBuffers.size())) {
            const Buffer& b = vertexBuffers[size_t(buffer)];
            int per = type == GFX_LINE_LIST ? 2 : type == GFX_TRIANGLE_LIST ? 3 : 1;
            size_t size = gfx_vertex_size(b.format);
            size_t from = size_t(start) * size, bytes = size_t(count * per) * size;
            if (from + bytes <= b.bytes.size()) d.vertices.assign(b.bytes.begin() + long(from),
                                                                 b.bytes.begin() + long(from + bytes));
        }
        draws.push_back(std::move(d));
        return 0;
    }
    void setTexture(int handle, int stage) override {
        binds.push_back({stage, handle});
        if (stage == 0) texture0 = handle;
    }
    void setTextureStageState(int stage, int type, int value) override { stageStates.push_back({stage, type, value}); }
    bool setPixelShader(int handle) override {
        pixelShaders.push_back(handle);
        return true;
    }
    void drawText(const char* text, int x, int y, int colour, int hAlign, int vAlign, const GfxRect* clip,
                  int background) override {
        texts.push_back({text ? text : "", x, y, colour, hAlign, vAlign, clip != nullptr, clip ? *clip : GfxRect{},
                         background, selectedFont});
    }
    // Fonts get handles from 1 in the order made; every font measures 10
    // pixels a character.
    int createFont(const char* face, const GfxLogFont* logFont) override {
        fonts.push_back({face ? face : "", logFont ? logFont->lfHeight : 0, logFont ? logFont->lfWidth : 0});
        return int(fonts.size());
    }
    // Sized fonts are kept with their size as height and their flags as width.
    int createFontSized(const char* face, int size, int flags) override {
        fonts.push_back({face ? face : "", size, flags});
        return int(fonts.size());
    }
    void selectFont(int font) override { selectedFont = font; }
    void deleteFont(int font) override { deletedFonts.push_back(font); }
    int getTextWidth(const char*, int count) override { return 10 * count; }
    void setClearValue(int kind, const void* value) override {
        if (kind == GFX_CLEAR_VALUE_COLOUR) std::memcpy(&clearColour, value, sizeof clearColour);
        if (kind == GFX_CLEAR_VALUE_DEPTH) std::memcpy(&clearDepth, value, sizeof clearDepth);
    }
    void clear(unsigned flags) override { clears.push_back({flags, clearColour, clearDepth}); }
    void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, int colour) override {
        lines3d.push_back({x1, y1, z1, x2, y2, z2, colour});
    }
    void beginScene() override { ++scenesBegun; }
    void endScene() override { ++scenesEnded; }

    // Created textures get handles from 1000 in the order made, each with
    // real texel memory; `createdFormat` (when not 0) is the format the lock
    // reports instead of the one asked for, `createdPitch` (when not 0) the
    // row pitch it reports.
    struct Created {
        int width, height;
        std::string name;
        int format, flags;
        int pitch;
        std::vector<uint8_t> texels;
    };
    int createTexture(int w, int h, const char* name, int format, unsigned flags) override {
        if (failTextureCreates) return GFX_NONE;
        int actual = createdFormat ? createdFormat : format;
        int bytes = (actual == 21 || actual == 22) ? 4 : 2;
        int pitch = createdPitch ? createdPitch : w * bytes;
        created.push_back({w, h, name ? name : "", actual, int(flags), pitch, std::vector<uint8_t>(size_t(pitch) * size_t(h))});
        int handle = 1000 + int(created.size()) - 1;
        ++refs[handle];
        return handle;
    }
    void* lockTexture(int handle, int* format, int* pitch) override {
        textureLocks.push_back(handle);
        if (failTextureLocks || handle < 1000 || handle - 1000 >= int(created.size())) return nullptr;
        Created& c = created[size_t(handle - 1000)];
        if (format) *format = c.format;
        if (pitch) *pitch = c.pitch;
        return c.texels.data();
    }
    int unlockTexture(int handle, int) override {
        textureUnlocks.push_back(handle);
        return 0;
    }
    // Texel (x, y) of a created texture as 16 or 32 bits.
    uint32_t texel(int handle, int x, int y) const {
        const Created& c = created.at(size_t(handle - 1000));
        uint32_t v = 0;
        int bytes = (c.format == 21 || c.format == 22) ? 4 : 2;
        std::memcpy(&v, c.texels.data() + size_t(y) * size_t(c.pitch) + size_t(x) * size_t(bytes), size_t(bytes));
        return v;
    }
    void setMaterial(const GfxMaterial* material) override { materials.push_back(material); }
    // Draws from memory go into `draws` with buffer -1.
    int drawPrimitivesUP(const void* vertices, int count, int stride, int fvf, int type) override {
        flushStates();
        Draw d{-1, 0, count, type, {}, {}, texture0};
        for (int i = 0; i < GFX_STATE_COUNT; ++i) d.states[size_t(i)] = stateCache()[size_t(i)].wanted;
        int per = type == GFX_LINE_LIST ? 2 : type == GFX_TRIANGLE_LIST ? 3 : 1;
        int extra = type == GFX_TRIANGLE_FAN ? 2 : 0;  // a fan's first two corners
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        if (bytes) d.vertices.assign(bytes, bytes + size_t(count * per + extra) * size_t(stride));
        draws.push_back(std::move(d));
        upFormats.push_back(fvf);
        return 0;
    }
    int saveScreenShot(const char* file) override {
        screenshots.push_back(file ? file : "");
        return failScreenShots ? 0 : 1;
    }
    void deleteLight(int light) override { deletedLights.push_back(light); }

    // The 2D operations, each as its arguments.
    struct Blit {
        int handle, dx, dy, sx, sy, w, h, key;
    };
    struct Copy {
        int dst, src, dx, dy, sx, sy, w, h, key;
    };
    struct Box {
        int left, top, right, bottom, colour;
    };
    struct Sampler {
        int sampler, type, value;
    };
    void blitTexture(int handle, int dx, int dy, int sx, int sy, int w, int h, int key) override {
        blits.push_back({handle, dx, dy, sx, sy, w, h, key});
    }
    void grabScreen(int handle, int sx, int sy, int dx, int dy, int w, int h) override {
        grabs.push_back({handle, -1, dx, dy, sx, sy, w, h, 0});
    }
    void blitTextureToTexture(int dst, int src, int dx, int dy, int sx, int sy, int w, int h, int key) override {
        copies.push_back({dst, src, dx, dy, sx, sy, w, h, key});
    }
    // A duplicate is a created texture of the source's size.
    int duplicateTexture(int handle) override {
        duplicated.push_back(handle);
        auto [w, h] = sizeOf(handle);
        return createTexture(w, h, "duplicate", 0, 0);
    }
    void fillRect(int left, int top, int right, int bottom, int colour) override {
        fills.push_back({left, top, right, bottom, colour});
    }
    void drawRect(int left, int top, int right, int bottom, int colour) override {
        rects.push_back({left, top, right, bottom, colour});
    }
    void setSamplerState(int sampler, int type, int value) override { samplerStates.push_back({sampler, type, value}); }
    void flushText() override { ++textFlushes; }

    std::set<std::string> missingFiles;
    std::map<std::string, std::pair<int, int>> textureSizes;  // width, height
    std::vector<unsigned> loadFlags;
    std::vector<Blit> blits;
    std::vector<Copy> copies, grabs;  // a grab's source is -1: the screen
    std::vector<int> duplicated;
    std::vector<Box> fills, rects;
    std::vector<Sampler> samplerStates;
    int textFlushes = 0;

    // The vertices of draw call i as records of type V.
    template <class V>
    std::vector<V> drawn(size_t i) const {
        std::vector<V> out(draws.at(i).vertices.size() / sizeof(V));
        if (!out.empty()) std::memcpy(out.data(), draws.at(i).vertices.data(), out.size() * sizeof(V));
        return out;
    }

    bool failCreates = false;
    bool failTextureCreates = false;
    bool failTextureLocks = false;
    bool failScreenShots = false;
    int createdFormat = 0;
    int createdPitch = 0;
    std::vector<Created> created;
    std::vector<int> textureLocks, textureUnlocks;
    std::vector<const GfxMaterial*> materials;
    std::vector<int> upFormats;  // the FVF codes of drawPrimitivesUP
    std::vector<std::string> screenshots;
    std::vector<int> deletedLights;
    bool failLocks = false;
    int texture0 = GFX_NONE;
    std::vector<std::string> loads;
    std::map<std::string, int> handles;
    std::map<int, int> refs;
    std::vector<Buffer> vertexBuffers;
    std::vector<Buffer> indexBuffers;
    std::vector<Lock> locks;
    std::vector<Draw> draws;
    std::vector<std::array<int, 2>> binds;  // stage, handle
    std::vector<StageState> stageStates;
    std::vector<int> pixelShaders;
    std::vector<Text> texts;
    std::vector<Font> fonts;
    std::vector<int> deletedFonts;
    int selectedFont = GFX_NONE;
    std::vector<Clear> clears;
    int clearColour = 0;
    float clearDepth = 0;
    int scenesBegun = 0, scenesEnded = 0;
    std::vector<Line3D> lines3d;
};
