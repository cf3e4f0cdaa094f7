#pragma once
// The graphics device interface. All drawing of the game goes through one
// renderer, `gfx`: the Direct3D device, or the console device of a dedicated
// server, which draws nothing. Callers reach the device only through the
// virtual operations below and refer to every device resource by an int
// handle. The virtual operations are declared in their fixed slot order;
// a new operation goes after the last one, never between two.
//
// Handles (textures, vertex buffers, index buffers, lights, fonts, pixel
// shaders) are ints counted from 0; -1 means none, as a result and as an
// argument. An operation given -1 or a handle that is not registered does
// nothing and answers with its failure value (0, false, null or -1).
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/core.h"

// Types of other parts of the renderer and of the effects that cross this
// interface only by pointer; their owners define them.
class zrFastParticles;    // a fast-particle system (effects)
class GfxShader;          // a vertex shader program
struct GfxTextureInfo;    // a registered texture, read-only to callers
struct GfxLogFont;        // a font description in the Windows LOGFONT layout
struct GfxDib;            // a bitmap in memory, the source of a new texture

// The program instance and main window given to createDevice, as the
// platform layer hands them out.
using GfxInstance = void*;
using GfxWindow = void*;

constexpr int GFX_NONE = -1;  // no handle

// A rectangle of pixels: left and top inside, right and bottom outside.
struct GfxRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The fixed-function material: colours as red, green, blue, alpha floats.
struct GfxMaterial {
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0;
};
static_assert(sizeof(GfxMaterial) == 68);

// Clear flags (combinable) and clear-value kinds.
enum : int { GFX_CLEAR_TARGET = 1, GFX_CLEAR_DEPTH = 2, GFX_CLEAR_STENCIL = 4 };
enum : int { GFX_CLEAR_VALUE_COLOUR = 1, GFX_CLEAR_VALUE_DEPTH = 2, GFX_CLEAR_VALUE_STENCIL = 4 };
// Fog modes.
enum : int { GFX_FOG_NONE = 0, GFX_FOG_EXP = 1, GFX_FOG_EXP2 = 2, GFX_FOG_LINEAR = 3 };
// Primitive types, by their Direct3D codes.
enum : int {
    GFX_POINT_LIST = 1,
    GFX_LINE_LIST = 2,
    GFX_LINE_STRIP = 3,
    GFX_TRIANGLE_LIST = 4,
    GFX_TRIANGLE_STRIP = 5,
    GFX_TRIANGLE_FAN = 6,
};
// Light types.
enum : int { GFX_LIGHT_POINT = 1, GFX_LIGHT_SPOT = 2, GFX_LIGHT_DIRECTIONAL = 3 };

// Vertex formats (`GfxVertexFormat`), an index into the tables below.
using GfxVertexFormat = int;
enum : int {
    GFX_VERTEX_DIFFUSE = 0,           // position, diffuse
    GFX_VERTEX_DIFFUSE_TEX1 = 1,      // position, diffuse, one uv pair
    GFX_VERTEX_DIFFUSE_TEX2 = 2,      // position, diffuse, two uv pairs
    GFX_VERTEX_NORMAL_TEX1 = 3,       // position, normal, one uv pair
    GFX_VERTEX_NORMAL_TEX2 = 4,       // position, normal, two uv pairs
    GFX_VERTEX_SCREEN = 5,            // transformed x, y, z, rhw, diffuse
    GFX_VERTEX_SCREEN_TEX1 = 6,       // transformed, diffuse, one uv pair
    GFX_VERTEX_NORMAL_DIFFUSE_TEX2 = 7,
    GFX_VERTEX_NORMAL_TEX3 = 8,       // position, normal, uv sets of 2, 4 and 4 floats
    GFX_VERTEX_SHADER = 9,            // shader vertex, no fixed-function description
    GFX_VERTEX_FORMAT_COUNT = 10,
};
// Size of one vertex in bytes; 0 for a format outside the table.
int gfx_vertex_size(int format);
// The Direct3D flexible-vertex-format code; 0 for the shader vertex and for
// a format outside the table.
unsigned gfx_vertex_fvf(int format);

// Colour helpers shared by the device operations. Colours are 0xAARRGGBB.
// Four floats red, green, blue, alpha, each byte / 255.
void gfx_colour_to_floats(int colour, float rgba[4]);
// Each float x 255 truncated to a byte; a float outside 0..1 is held at the
// nearer end, so an over-bright channel stays bright instead of wrapping.
int gfx_floats_to_colour(const float rgba[4]);
// 0x00RRGGBB to R5G6B5.
uint16_t gfx_colour_to_r5g6b5(int colour);
// Repeats one pixel value over `count` pixels of 16, 24 (bytes blue, green,
// red of 0x00RRGGBB) or 32 bits; other depths write nothing.
void gfx_fill_pixels(void* pixels, int count, int bitsPerPixel, uint32_t value);

// The render states that the render-state cache drives, by cache index.
enum : int {
    GFX_STATE_ZENABLE = 0,
    GFX_STATE_FILLMODE = 1,
    GFX_STATE_ZWRITEENABLE = 2,
    GFX_STATE_SRCBLEND = 3,
    GFX_STATE_DESTBLEND = 4,
    GFX_STATE_CULLMODE = 5,
    GFX_STATE_ZFUNC = 6,
    GFX_STATE_ALPHABLENDENABLE = 7,
    GFX_STATE_FOGENABLE = 8,
    GFX_STATE_SPECULARENABLE = 9,
    GFX_STATE_DEPTHBIAS = 10,
    GFX_STATE_CLIPPING = 11,
    GFX_STATE_LIGHTING = 12,
    GFX_STATE_AMBIENT = 13,
    GFX_STATE_COLORVERTEX = 14,
    GFX_STATE_NORMALIZENORMALS = 15,
    GFX_STATE_COUNT = 16,
};
// The Direct3D render-state number a cache entry drives; -1 outside the cache.
int gfx_state_render_state(int index);
// The value a device sets an entry to when it is created (the depth test is
// a W-buffer where the device has one); -1 outside the cache.
int gfx_state_default(int index, bool wBuffer);

// One entry of the render-state cache.
struct GfxStateEntry {
    int wanted = -1;               // the value the next flush sends
    int current = -1;              // the value last sent; -1 forces a send
    std::deque<int> saved = {-1};  // values pushed by pushState
};

// A particle system queued to be drawn when its viewport is left.
struct GfxParticleDraw {
    zrFastParticles* emitter = nullptr;
    zrMatrix view;  // the view matrix at the time of queueing
};

struct GfxViewport {
    int x = 0, y = 0;           // top-left corner on the back buffer
    int width = 0, height = 0;
    int ortho = 0;              // 1 orthographic, 0 perspective
    float fov = 0;              // degrees, or the view width in world units when ortho
    float nearZ = 0, farZ = 0;
    float xScale = 0;           // 1 / tan(fov), set by setViewport
    float yScale = 0;           // xScale x width / height, set by setViewport
    zrMatrix projection;
    std::vector<GfxParticleDraw> deferredParticles;
};

constexpr int GFX_VIEWPORT_COUNT = 8;

class Gfx {
public:
    Gfx();
    Gfx(const Gfx&) = delete;
    Gfx& operator=(const Gfx&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~Gfx();                                                      // 0
    virtual int createDevice(GfxInstance instance, GfxWindow window) = 0;  // 1: 1 ok, -1 failed
    virtual bool hasAdapters() { return false; }                         // 2
    virtual int releaseDevice() = 0;                                     // 3
    virtual const char* getDeviceDescription() = 0;                      // 4
    virtual const char* getLastError() = 0;                              // 5
    virtual void queueParticleDraw(int viewport, const zrMatrix* view, zrFastParticles* emitter) = 0;  // 6

    // Textures (slots 7-23).
    virtual int loadTexture(const char* /*file*/, int /*format*/, unsigned /*flags*/, int /*width*/,
                            int /*height*/) { return 0; }
    virtual int findTexture(const char* /*name*/, bool /*localOnly*/, int /*width*/, int /*height*/,
                            int /*flags*/) { return 0; }
    virtual int duplicateTexture(int /*handle*/) { return 0; }
    virtual int createTextureFromBitmap(GfxDib* /*bitmap*/, int /*format*/, unsigned /*flags*/) { return 0; }
    virtual int createTexture(int /*width*/, int /*height*/, const char* /*name*/, int /*format*/,
                              unsigned /*flags*/) { return 0; }
    virtual void* lockTexture(int /*handle*/, int* /*format*/, int* /*pitch*/) { return nullptr; }
    virtual int unlockTexture(int /*handle*/, int /*ignored*/) { return 0; }
    virtual void releaseTexture(int /*handle*/) {}
    virtual void setTexture(int /*handle*/, int /*stage*/) {}
    virtual int reloadTextures() { return 0; }
    virtual void addTextureRef(int /*handle*/) {}
    virtual const GfxTextureInfo* getTextureInfo(int /*handle*/) { return nullptr; }
    virtual int getTextureCount() { return 0; }
    virtual int getTextureWidth(int /*handle*/) { return 0; }
    virtual int getTextureHeight(int /*handle*/) { return 0; }
    virtual int getTextureSize(int /*handle*/) { return 0; }
    virtual int getTextureFormat(int /*handle*/) { return 22; }

    // Viewports, frame cycle, render to texture (slots 24-33).
    virtual void selectViewport(int /*index*/) {}
    virtual void setViewport(int /*index*/, const GfxViewport* /*viewport*/) {}
    virtual bool isSphereVisible(const zrMatrix* toView, const zrVector* centre, float radius, float detail);
    virtual int flip(int /*texture*/, int /*x*/, int /*y*/) { return 0; }
    virtual void clear(unsigned flags) = 0;
    virtual int saveScreenShot(const char* /*file*/) { return 0; }
    virtual bool resetDevice() { return false; }
    virtual bool beginRenderToTexture(int /*handle*/) { return false; }
    virtual bool endRenderToTexture() { return false; }
    virtual bool isInScene() { return false; }

    // Projection, model-world and world-view transforms (slots 34-58).
    virtual void setPerspective(float /*fovDegrees*/, float /*nearZ*/, float /*farZ*/) {}
    virtual void setOrtho(float /*width*/, float /*nearZ*/, float /*farZ*/) {}
    virtual void currentPM(zrMatrix* /*out*/) {}
    virtual void getPM(zrMatrix* /*out*/) {}
    virtual void loadPM(const zrMatrix* /*m*/) {}
    virtual void setPM(const zrMatrix* /*m*/) {}
    virtual void identityPM() {}
    virtual void pushPM() {}
    virtual void popPM() {}
    virtual void identityMWM() {}
    virtual void multMWM(const zrMatrix* /*m*/) {}
    virtual void pushMWM() {}
    virtual void popMWM() {}
    virtual void currentMWM(zrMatrix* /*out*/) {}
    virtual void getMWM(zrMatrix* /*out*/) {}
    virtual void loadMWM(const zrMatrix* /*m*/) {}
    virtual void setMWM(const zrMatrix* /*m*/) {}
    virtual void multWVM(const zrMatrix* /*m*/) {}
    virtual void currentWVM(zrMatrix* /*out*/) {}
    virtual void getWVM(zrMatrix* /*out*/) {}
    virtual void loadWVM(const zrMatrix* /*m*/) {}
    virtual void setWVM(const zrMatrix* /*m*/) {}
    virtual void identityWVM() {}
    virtual void pushWVM() {}
    virtual void popWVM() {}
    virtual void unproject(zrVector* out, const zrVector* window);  // 59
    virtual void project(zrVector* out, const zrVector* world);     // 60

    // Scene, fog, options and device states (slots 61-75).
    virtual void beginScene() {}
    virtual void endScene() {}
    virtual void setFog(int /*mode*/, float /*start*/, float /*end*/, float /*density*/, int /*colour*/,
                        bool /*force*/) {}
    virtual void setClearValue(int /*kind*/, const void* /*value*/) {}
    virtual bool isD3D() { return false; }
    virtual bool setHardwareTL(bool /*on*/) { return false; }
    virtual bool setSpecularLighting(bool /*on*/) { return false; }
    virtual bool setCompressedTextures(bool /*on*/) { return false; }
    virtual float getPixelShaderVersion() { return 2.0f; }
    virtual float getVertexShaderVersion() { return 2.0f; }
    virtual void setTextureFactor(int /*colour*/) {}
    virtual void flushStates() {}
    virtual void setTextureStageState(int /*stage*/, int /*type*/, int /*value*/) {}
    virtual void setSamplerState(int /*sampler*/, int /*type*/, int /*value*/) {}
    virtual bool supportsWBuffer() { return false; }

    // Drawing (slots 76-90).
    virtual int drawPrimitives(int /*vertexBuffer*/, int /*startVertex*/, int /*primitiveCount*/,
                               int /*primitiveType*/) { return 0; }
    virtual void drawIndexedShader(int /*vertexBuffer*/, int /*minIndex*/, int /*vertexCount*/,
                                   int /*indexBuffer*/, int /*startIndex*/, int /*primitiveCount*/,
                                   GfxShader* /*shader*/, int /*primitiveType*/) {}
    virtual void drawIndexedCurrent(int /*vertexBuffer*/, int /*minIndex*/, int /*vertexCount*/,
                                    int /*indexBuffer*/, int /*startIndex*/, int /*primitiveCount*/,
                                    int /*primitiveType*/) {}
    virtual int drawPrimitivesUP(const void* /*vertices*/, int /*primitiveCount*/, int /*stride*/,
                                 int /*fvf*/, int /*primitiveType*/) { return 0; }
    virtual int drawPrimitivesUPShader(const void* /*vertices*/, int /*primitiveCount*/, int /*stride*/,
                                       GfxShader* /*shader*/, int /*primitiveType*/) { return 0; }
    virtual void drawTriangle(const float* /*p0*/, const float* /*p1*/, const float* /*p2*/,
                              const float* /*uv0*/, const float* /*uv1*/, const float* /*uv2*/) {}
    virtual void drawLine(const zrVector* /*a*/, const zrVector* /*b*/, int /*colour*/) {}
    virtual void drawLine2D(float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, int /*colour*/) {}
    virtual void drawLine3D(float /*x1*/, float /*y1*/, float /*z1*/, float /*x2*/, float /*y2*/,
                            float /*z2*/, int /*colour*/) {}
    virtual void drawBox(const zrVector* /*min*/, const zrVector* /*max*/, int /*colour*/) {}
    virtual void queueQuad(zrMatrix /*world*/, int /*texture*/, bool /*alphaBlend*/, bool /*zWrite*/,
                           const zrVector* /*corners*/, const float* /*uv*/) {}
    virtual void flushQuads() {}
    virtual void discardQuads() {}
    virtual void drawAxes(const zrMatrix* /*m*/, float /*length*/) {}
    virtual void drawAxes2(const zrMatrix* /*m*/, float /*length*/) {}

    // Lights (slots 91-116).
    virtual int createLight() { return 0; }
    virtual int getLightCount() { return 0; }
    virtual int getLightByOrdinal(int /*ordinal*/) { return GFX_NONE; }
    virtual void deleteLight(int /*light*/) {}
    virtual void setLightDirection(int /*light*/, const zrVector* /*direction*/) {}
    virtual void setLightDiffuse(int /*light*/, int /*colour*/) {}
    virtual void setLightSpecular(int /*light*/, int /*colour*/) {}
    virtual void setLightAmbient(int /*light*/, int /*colour*/) {}
    virtual void setLightRange(int /*light*/, float /*range*/) {}
    virtual void setLightFalloff(int /*light*/, float /*falloff*/) {}
    virtual void setLightAttenuation(int /*light*/, float /*a0*/, float /*a1*/, float /*a2*/) {}
    virtual void setLightSpotAngles(int /*light*/, float /*inner*/, float /*outer*/) {}
    virtual void enableLight(int /*light*/, bool /*on*/) {}
    virtual void setLightType(int /*light*/, int /*type*/) {}
    virtual void setLightPosition(int /*light*/, const zrVector* /*position*/) {}
    virtual void getLightType(int /*light*/, int* /*out*/) {}
    virtual void getLightDirection(int /*light*/, zrVector* /*out*/) {}
    virtual void getLightPosition(int /*light*/, zrVector* /*out*/) {}
    virtual void getLightDiffuse(int /*light*/, int* /*out*/) {}
    virtual void getLightSpecular(int /*light*/, int* /*out*/) {}
    virtual void getLightAmbient(int /*light*/, int* /*out*/) {}
    virtual void getLightRange(int /*light*/, float* /*out*/) {}
    virtual void getLightFalloff(int /*light*/, float* /*out*/) {}
    virtual void getLightAttenuation(int /*light*/, float* /*a0*/, float* /*a1*/, float* /*a2*/) {}
    virtual void getLightSpotAngles(int /*light*/, float* /*inner*/, float* /*outer*/) {}
    virtual void isLightEnabled(int /*light*/, bool* /*out*/) {}

    // Vertex and index buffers (slots 117-128).
    virtual int createVertexBuffer(int /*vertexCount*/, int /*format*/, int /*usage*/) { return 0; }
    virtual int releaseVertexBuffer(int /*handle*/) { return 0; }
    virtual void* lockVertexBuffer(int /*handle*/, int /*first*/, int /*count*/, int /*flags*/) { return nullptr; }
    virtual void unlockVertexBuffer(int /*handle*/) {}
    virtual int getVertexCount(int /*handle*/) { return 0; }
    virtual int getVertexFormat(int /*handle*/) { return 0; }
    virtual int createIndexBuffer(int /*indexCount*/) { return 0; }
    virtual int createDynamicIndexBuffer(int /*indexCount*/) { return 0; }
    virtual int releaseIndexBuffer(int /*handle*/) { return 0; }
    virtual uint16_t* lockIndexBuffer(int /*handle*/, int /*first*/, int /*count*/) { return nullptr; }
    virtual void unlockIndexBuffer(int /*handle*/) {}
    virtual int getIndexCount(int /*handle*/) { return 0; }

    // Pixel shaders (slots 129-132).
    virtual int createPixelShader(const char* /*source*/, int /*length*/) { return 0; }
    virtual bool setPixelShader(int /*handle*/) { return false; }
    virtual void setPixelShaderConstants(int /*first*/, const float* /*values*/, int /*count*/) {}
    virtual bool hasPixelShaders() { return false; }

    // Indexed drawing and material (slots 133-135).
    virtual void drawIndexed(int /*vertexBuffer*/, int /*minIndex*/, int /*vertexCount*/, int /*indexBuffer*/,
                             int /*startIndex*/, int /*primitiveCount*/, int /*primitiveType*/) {}
    virtual int drawIndexedUP(const void* /*vertices*/, int /*format*/, int /*vertexCount*/,
                              const uint16_t* /*indices*/, int /*primitiveCount*/, int /*primitiveType*/) {
        return 0;
    }
    virtual void setMaterial(const GfxMaterial* /*material*/) {}

    // Text and fonts (slots 136-143).
    virtual void drawText(const char* /*text*/, int /*x*/, int /*y*/, int /*colour*/, int /*hAlign*/,
                          int /*vAlign*/, const GfxRect* /*clip*/, int /*background*/) {}
    virtual int getTextWidth(const char* /*text*/, int /*count*/) { return 0; }
    virtual int getTextHeight(const char* /*text*/, int /*count*/) { return 0; }
    virtual void deleteFont(int /*font*/) {}
    virtual void selectFont(int /*font*/) {}
    virtual int createFont(const char* /*face*/, const GfxLogFont* /*logFont*/) { return 0; }
    virtual int createFontSized(const char* /*face*/, int /*size*/, int /*flags*/) { return 0; }
    virtual void flushText() {}

    // Blits, fills, cursor and memory (slots 144-154).
    virtual void blitTexture(int /*handle*/, int /*dx*/, int /*dy*/, int /*sx*/, int /*sy*/, int /*w*/,
                             int /*h*/, int /*colourKey*/) {}
    virtual void grabScreen(int /*handle*/, int /*sx*/, int /*sy*/, int /*dx*/, int /*dy*/, int /*w*/,
                            int /*h*/) {}
    virtual void blitTextureToTexture(int /*dst*/, int /*src*/, int /*dx*/, int /*dy*/, int /*sx*/,
                                      int /*sy*/, int /*w*/, int /*h*/, int /*colourKey*/) {}
    virtual void scaleTexture(int /*dst*/, int /*src*/) {}
    virtual void fillTexture(int /*handle*/, int /*colour*/) {}
    virtual void drawRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, int /*colour*/) {}
    virtual void fillRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, int /*colour*/) {}
    virtual int setCursorImage(const char* /*file*/, int /*hotX*/, int /*hotY*/) { return 0; }
    virtual int showCursor(bool /*show*/) { return 0; }
    virtual int setCursorPosition(int /*x*/, int /*y*/) { return 0; }
    virtual int getAvailableTextureMem() { return 0; }

    // ---- render-state cache ----
    // Nothing reaches the device until flushStates. An index outside the
    // cache is a caller error: it is logged and ignored.
    void setState(int index, int value);
    // Saves the wanted value, then sets `value` unless it is -1.
    void pushState(int index, int value);
    // Restores the last saved value. More pops than pushes would empty the
    // queue; such a pop is logged and ignored, so the cache stays usable.
    void popState(int index);

    // ---- display mode and loading ----
    // Only stores the wanted mode; the device reads it at creation and reset.
    void setMode(bool windowed, int width, int height, int depth, int refresh, bool flags);
    void setLoadingMode(bool on) { loadingMode = on; }

    // The texture resource sets opened by the first renderer: the primary set
    // is searched first, the supplemental second. 0 when a set is not open.
    static int primaryResourceSet() { return primarySet_; }
    static int supplementalResourceSet() { return supplementalSet_; }
    static int liveCount() { return liveCount_; }
    // One number per renderer made in this process, counted from 1: names
    // that must tell renderers apart use it instead of an address, so they
    // repeat from run to run.
    int serialNumber() const { return serial_; }

    // The render-state cache as it stands; only the cache operations and the
    // device's flush change it.
    const std::array<GfxStateEntry, GFX_STATE_COUNT>& stateCache() const { return states; }

    int defaultTextureFormat = 23;  // R5G6B5; the application core sets A8R8G8B8 after creation
    bool fullScreen = false;
    int width = 0;
    int height = 0;
    int depth = 0;
    // The last two values of setMode, kept for the device: the refresh value
    // (the application core passes 2) and the mode flag (it passes false).
    int modeRefresh = 0;
    bool modeFlags = false;
    std::array<GfxViewport, GFX_VIEWPORT_COUNT> viewports;
    bool loadingMode = false;
    int currentViewport = 0;
    int textureSetA = 0;  // further sets a texture may come from (texture flags 0x8 and 0x20)
    int textureSetB = 0;

protected:
    std::array<GfxStateEntry, GFX_STATE_COUNT> states;

    // The device side of flushStates: sends every entry whose wanted value
    // differs from the value last sent, as (render-state number, value), and
    // skips the rest.
    template <class Send>
    void flushStateCache(Send send) {
        for (int i = 0; i < GFX_STATE_COUNT; ++i) {
            GfxStateEntry& e = states[i];
            if (e.wanted == e.current) continue;
            e.current = e.wanted;
            send(gfx_state_render_state(i), e.wanted);
        }
    }
    // After a device reset nothing of the cache is known to be on the device.
    void forgetSentStates();
    // Logs every entry whose saved queue is not back at its one initial value
    // (unbalanced pushes and pops); a device calls it when it is destroyed.
    void reportStateStacks();

private:
    GfxStateEntry* stateEntry(int index);

    int serial_ = 0;
    static int madeCount_;
    static int liveCount_;
    static int primarySet_;
    static int supplementalSet_;
};

// The renderer of the process, or null before start-up creates it.
extern Gfx* gfx;
