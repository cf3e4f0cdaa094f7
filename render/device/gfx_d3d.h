#pragma once
// The Direct3D device of the game, `GfxD3D`, written against the device
// layer of platform/gpu (a Direct3D 9 shaped interface over OpenGL). It owns
// the adapter enumeration, the device with its reset and release, the frame
// cycle, the texture registry, the blits, render targets and the pointer.
#include <forward_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "render/device/texture_font.h"
#include "render/transform.h"

// A bitmap in memory: 32-bit A8R8G8B8 rows, top row first, `pitch` bytes apart.
struct GfxDib {
    int width = 0;
    int height = 0;
    int pitch = 0;
    const uint8_t* bits = nullptr;  // null: a blank (black) bitmap
};

// One registered texture, read-only to callers through getTextureInfo.
struct GfxTextureInfo {
    char name[64] = {};
    int handle = GFX_NONE;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int format = 0;             // Direct3D format of the device object
    unsigned flags = 0;
    Gfx* owner = nullptr;       // the renderer that loaded the file; set only by loadTexture
    bool fromFile = false;      // can be loaded again from its file
    gpu::surface_id object = 0; // the device object; 0 while dropped
    bool isSurface = false;     // flags 2 or 4: a surface, not a texture
    int refCount = 0;
    bool created = false;       // `object` is present
    unsigned lastUsed = 0;      // flip time when last bound, locked or created
    bool dbFlag1 = false, dbFlag2 = false, dbFlag3 = false;
    int dbValue = 0;
    // A cube texture's six faces (+X, -X, +Y, -Y, +Z, -Z, each width x
    // width, 0xAARRGGBB), kept so a device reset can make the cube again.
    std::shared_ptr<const std::vector<uint32_t>> cubeFaces;
};

// Texture flags.
enum : unsigned {
    GFX_TEX_NO_MIPMAPS = 0x1,
    GFX_TEX_SURFACE = 0x2,
    GFX_TEX_RENDER_TARGET = 0x4,
    GFX_TEX_FROM_SET_A = 0x8,
    GFX_TEX_KEEP_FORMAT = 0x10,
    GFX_TEX_FROM_SET_B = 0x20,
    GFX_TEX_PERSISTENT = 0x40,
    GFX_TEX_COLOUR_KEY = 0x200,
    GFX_TEX_VOLUME = 0x400,
};

// One line of TextureDB.ini: drawing hints the mesh materials and shaders read.
struct TextureDBEntry {
    bool flag1 = false, flag2 = false, flag3 = false;
    int value = 0;
};
using TextureDB = std::map<std::string, TextureDBEntry>;  // by lower-case texture name

// Reads the text of a TextureDB.ini into `db`: '#' comments, lines of at most
// 253 characters (a longer line is skipped whole), CR and LF stripped, five
// fields (name, three flags true when they begin with 't', a decimal value);
// a line with fewer fields is skipped and a later line replaces an earlier one.
void texture_db_parse(std::string_view text, TextureDB& db);

// The file part of a texture name: what follows its last backslash, unless
// the only backslash is the first character.
const char* texture_file_part(const char* name);

// The configuration's texture queries (`config_textures`), answered through
// the renderer `gfx`; the first GfxD3D to create its device installs them.
struct config_texture_hooks;
extern const config_texture_hooks gfx_config_textures;

// A vertex buffer of the registry.
struct GfxVertexBuffer {
    gpu::buffer_id buffer = 0;  // 0 while released for a reset
    int format = GFX_VERTEX_FORMAT_COUNT;
    int count = 0;
    int handle = GFX_NONE;
    int stride = 0;
    unsigned usage = 0;  // 0x200: dynamic, in the default pool
};

// An index buffer of 16-bit indices.
struct GfxIndexBuffer {
    gpu::buffer_id buffer = 0;
    int count = 0;
    int handle = GFX_NONE;
    bool dynamic = false;
};

// A fixed-function light of the registry; its handle is the device's light index.
struct GfxLight {
    gpu::light light;
    bool enabled = false;
};

// A pixel shader of the registry: its program text is kept so the device
// object can be made again after a reset.
struct GfxPixelShader {
    std::string code;          // the assembly turned into the device layer's program text
    int handle = GFX_NONE;
    gpu::shader_id shader = 0;  // 0 while released for a reset
};

// A queued quad.
struct GfxQuad {
    int texture = GFX_NONE;
    bool zWrite = false;
    bool alphaBlend = false;
    zrVector corners[4];
    float uv[8] = {};
    zrMatrix world;
};

// The one directional light the shader techniques read.
class zrDirLight {
public:
    static zrDirLight& instance();
    void setDirection(const zrVector& d);  // normalised
    void setColour(float r, float g, float b);
    void setIntensity(float value);

    zrVector direction;
    float colour[3] = {0.91f, 0.98f, 0.99f};
    float intensity = 1.0f;
    float ambient[3] = {0.2f, 0.2f, 0.2f};

private:
    zrDirLight();
};

// Vertex-processing behaviours of a display mode, by their Direct3D flags.
enum : int { GFX_VP_SOFTWARE = 0x20, GFX_VP_HARDWARE = 0x40, GFX_VP_PURE = 0x10, GFX_VP_MIXED = 0x80 };

struct GfxModeInfo {
    int width = 0, height = 0;
    int format = 0;       // display format
    int behaviour = 0;    // vertex-processing flags to create the device with
    int depthFormat = 0;  // depth-stencil format
};

struct GfxDeviceInfo {
    int deviceType = 1;  // HAL
    std::string name = "HAL";
    bool canDoWindowed = false;
    std::vector<GfxModeInfo> modes;
    int currentMode = 0;
    bool windowed = false;
    int multiSampleType = 0;
    float vertexShaderVersion = 0;
    float pixelShaderVersion = 0;
};

struct GfxAdapterInfo {
    std::string description;  // the driver's name
    gpu::display_mode desktopMode;
    std::vector<GfxDeviceInfo> devices;
    int currentDevice = 0;
};

// The adapter enumeration. It is built empty at static set-up and filled by
// the first GfxD3D, so a console server never starts the video.
struct GfxEnum {
    std::vector<GfxAdapterInfo> adapters;
    int chosen = -1;
    bool windowed = false;
    bool done = false;
    // Builds the adapter list from what the device layer reports (kept apart
    // so that tests can feed it any list). False when no adapter remains.
    bool build(const std::vector<gpu::adapter_info>& found);
};
extern GfxEnum gfxEnum;

// Calls the renderer makes into subsystems above it or not built yet; each
// is skipped while null. The owners register them at start-up.
struct GfxDeviceHooks {
    void (*releaseEffects)() = nullptr;       // the effects' device objects, before a reset
    void (*releaseTerrain)() = nullptr;       // the terrain's tree and water buffers
    void (*restoreTerrain)() = nullptr;
    void (*pumpMessages)() = nullptr;         // the window messages while the device is lost
    void (*textureAging)(unsigned now) = nullptr;  // extra ageing work per second (unused here)
    // The device's buffers are gone: holders of its handles above forget them.
    void (*deviceReleased)(Gfx* device) = nullptr;
};
extern GfxDeviceHooks gfxDeviceHooks;

// A texture file's picture: a DDS file through our reader (every face or
// slice; `depth` the slices of a volume), else through the image library.
bool decode_texture_file(const uint8_t* data, size_t size, gpu::decoded_image& picture, int* depth);
// A managed A8R8G8B8 texture of `levels` levels (0: a whole chain) holding the
// picture's first width x height pixels in its top level; 0 when it cannot be made.
gpu::surface_id upload_argb_texture(gpu::device& d, const gpu::decoded_image& picture, int levels);
// A managed A8R8G8B8 cube texture of one level holding six square faces of
// `size` pixels (+X, -X, +Y, -Y, +Z, -Z); 0 when it cannot be made.
gpu::surface_id upload_cube_texture(gpu::device& d, int size, const uint32_t* faces);
// Reads a DDS cube file of six square faces into `cube`; false with the
// reason in `why` when the bytes are anything else.
bool decode_cube_file(const uint8_t* data, size_t size, gpu::dds_image& cube, std::string* why);

class GfxD3D : public GfxTransformDevice {
public:
    explicit GfxD3D(bool secondAdapter = false);
    ~GfxD3D() override;

    // ---- device (slots 1-5, 30) ----
    int createDevice(GfxInstance instance, GfxWindow window) override;
    bool hasAdapters() override;
    int releaseDevice() override;
    const char* getDeviceDescription() override { return description.c_str(); }
    const char* getLastError() override { return lastError; }
    bool resetDevice() override;
    void setFullScreenAA(int samples);

    // ---- textures (slots 7-23) ----
    int loadTexture(const char* file, int format, unsigned flags, int width, int height) override;
    int findTexture(const char* name, bool localOnly, int width, int height, int flags) override;
    int reloadTextures() override;
    int createTextureFromBitmap(GfxDib* bitmap, int format, unsigned flags) override;
    int createTexture(int width, int height, const char* name, int format, unsigned flags) override;
    int duplicateTexture(int handle) override;
    void* lockTexture(int handle, int* format, int* pitch) override;
    int unlockTexture(int handle, int ignored) override;
    void releaseTexture(int handle) override;
    void setTexture(int handle, int stage) override;
    void addTextureRef(int handle) override;
    const GfxTextureInfo* getTextureInfo(int handle) override;
    int getTextureCount() override { return int(textures.size()); }
    int getTextureWidth(int handle) override;
    int getTextureHeight(int handle) override;
    int getTextureSize(int handle) override;
    int getTextureFormat(int handle) override;
    // A cube texture from the bytes of a DDS cube file of six square faces
    // (what D3DX makes of a cube file in memory), as a texture record that
    // binds like any other and is made again after a device reset;
    // GFX_NONE when the bytes are no such cube or the device cannot make it.
    int createCubeTextureFromFileInMemory(const void* data, size_t size);
    // The TextureDB.ini hints of a texture; false or 0 when it is not registered or not listed.
    bool textureDBFlag1(int handle);
    bool textureDBFlag2(int handle);
    bool textureDBFlag3(int handle);
    int textureDBValue(int handle);

    // ---- frame cycle (slots 27-33, 61-62, 64) ----
    int flip(int texture, int x, int y) override;
    void clear(unsigned flags) override;
    int saveScreenShot(const char* file) override;
    bool beginRenderToTexture(int handle) override;
    bool endRenderToTexture() override;
    bool isInScene() override { return sceneLevel != 0; }
    void beginScene() override;
    void endScene() override;
    void setClearValue(int kind, const void* value) override;
    bool isD3D() override { return true; }
    bool setHardwareTL(bool) override { return true; }
    bool setSpecularLighting(bool on) override;
    bool setCompressedTextures(bool on) override;
    bool getCompressedTextures() { return compressedTextures; }
    float getPixelShaderVersion() override;
    float getVertexShaderVersion() override;
    void setFog(int mode, float start, float end, float density, int colour, bool force) override;
    void setTextureFactor(int colour) override;
    void flushStates() override;
    void setTextureStageState(int stage, int type, int value) override;
    void setSamplerState(int sampler, int type, int value) override;
    bool supportsWBuffer() override { return false; }

    // ---- drawing (slots 76-90, 133-135) ----
    int drawPrimitives(int vertexBuffer, int startVertex, int primitiveCount, int primitiveType) override;
    void drawIndexedShader(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                           int primitiveCount, GfxShader* shader, int primitiveType) override;
    void drawIndexedCurrent(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                            int primitiveCount, int primitiveType) override;
    int drawPrimitivesUP(const void* vertices, int primitiveCount, int stride, int fvf, int primitiveType) override;
    int drawPrimitivesUPShader(const void* vertices, int primitiveCount, int stride, GfxShader* shader,
                               int primitiveType) override;
    void drawTriangle(const float* p0, const float* p1, const float* p2, const float* uv0, const float* uv1,
                      const float* uv2) override;
    void drawLine(const zrVector* a, const zrVector* b, int colour) override;
    void drawLine2D(float x1, float y1, float x2, float y2, int colour) override;
    void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, int colour) override;
    void drawBox(const zrVector* min, const zrVector* max, int colour) override;
    void queueQuad(zrMatrix world, int texture, bool alphaBlend, bool zWrite, const zrVector* corners,
                   const float* uv) override;
    void flushQuads() override;
    void discardQuads() override;
    void drawAxes(const zrMatrix* m, float length) override;
    void drawAxes2(const zrMatrix* m, float length) override;
    void drawIndexed(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                     int primitiveCount, int primitiveType) override;
    int drawIndexedUP(const void* vertices, int format, int vertexCount, const uint16_t* indices, int primitiveCount,
                      int primitiveType) override;
    void setMaterial(const GfxMaterial* material) override;

    // ---- lights (slots 91-116) ----
    int createLight() override;
    int getLightCount() override;
    int getLightByOrdinal(int ordinal) override;
    void deleteLight(int light) override;
    void setLightDirection(int light, const zrVector* direction) override;
    void setLightDiffuse(int light, int colour) override;
    void setLightSpecular(int light, int colour) override;
    void setLightAmbient(int light, int colour) override;
    void setLightRange(int light, float range) override;
    void setLightFalloff(int light, float falloff) override;
    void setLightAttenuation(int light, float a0, float a1, float a2) override;
    void setLightSpotAngles(int light, float inner, float outer) override;
    void enableLight(int light, bool on) override;
    void setLightType(int light, int type) override;
    void setLightPosition(int light, const zrVector* position) override;
    void getLightType(int light, int* out) override;
    void getLightDirection(int light, zrVector* out) override;
    void getLightPosition(int light, zrVector* out) override;
    void getLightDiffuse(int light, int* out) override;
    void getLightSpecular(int light, int* out) override;
    void getLightAmbient(int light, int* out) override;
    void getLightRange(int light, float* out) override;
    void getLightFalloff(int light, float* out) override;
    void getLightAttenuation(int light, float* a0, float* a1, float* a2) override;
    void getLightSpotAngles(int light, float* inner, float* outer) override;
    void isLightEnabled(int light, bool* out) override;

    // ---- vertex and index buffers (slots 117-128) ----
    int createVertexBuffer(int vertexCount, int format, int usage) override;
    int releaseVertexBuffer(int handle) override;
    void* lockVertexBuffer(int handle, int first, int count, int flags) override;
    void unlockVertexBuffer(int handle) override;
    int getVertexCount(int handle) override;
    int getVertexFormat(int handle) override;
    int createIndexBuffer(int indexCount) override;
    int createDynamicIndexBuffer(int indexCount) override;
    int releaseIndexBuffer(int handle) override;
    uint16_t* lockIndexBuffer(int handle, int first, int count) override;
    void unlockIndexBuffer(int handle) override;
    int getIndexCount(int handle) override;

    // ---- text and fonts (slots 136-143) ----
    void drawText(const char* text, int x, int y, int colour, int hAlign, int vAlign, const GfxRect* clip,
                  int background) override;
    int getTextWidth(const char* text, int count) override;
    int getTextHeight(const char* text, int count) override;
    void deleteFont(int font) override;
    void selectFont(int font) override;
    int createFont(const char* face, const GfxLogFont* logFont) override;
    int createFontSized(const char* face, int size, int flags) override;
    void flushText() override;
    // The registered font of a handle; null for none or an empty entry.
    TextureFont* findFont(int font);

    // ---- pixel shaders (slots 129-132) and gamma ----
    int createPixelShader(const char* source, int length) override;
    bool setPixelShader(int handle) override;
    void setPixelShaderConstants(int first, const float* values, int count) override;
    bool hasPixelShaders() override { return getPixelShaderVersion() >= 1.0f; }
    // Stores `gamma` and sends its ramp to the display.
    void setGamma(float value);
    // The ramp of a gamma value: i x 257 for exactly 1, else 65535 x (i / 256)^gamma.
    static void gammaRamp(float value, uint16_t ramp[256]);

    // ---- blits, fills, cursor (slots 144-154) ----
    void blitTexture(int handle, int dx, int dy, int sx, int sy, int w, int h, int colourKey) override;
    void grabScreen(int handle, int sx, int sy, int dx, int dy, int w, int h) override;
    void blitTextureToTexture(int dst, int src, int dx, int dy, int sx, int sy, int w, int h,
                              int colourKey) override;
    void scaleTexture(int dst, int src) override;
    void fillTexture(int handle, int colour) override;
    void drawRect(int left, int top, int right, int bottom, int colour) override;
    void fillRect(int left, int top, int right, int bottom, int colour) override;
    int setCursorImage(const char* file, int hotX, int hotY) override;
    int showCursor(bool show) override;
    int setCursorPosition(int x, int y) override;
    int getAvailableTextureMem() override;
    void stretchTexture(int handle, int sx, int sy, int dx, int dy, int w, int h);

    // Returns when the device is usable (resetting it when it can be reset).
    void waitForDevice();

    // The device layer, for the Parts that touch the device directly; null
    // before createDevice and after releaseDevice.
    gpu::device* getDevice() { return device.get(); }

    // Test hook: the next flips and waits see a lost device until
    // `endDeviceLoss`, then a device that must be reset.
    void simulateDeviceLoss();
    void endDeviceLoss();

    // ---- members ----
    bool presentPending = false;
    bool pixelShadersOn = true;
    std::unique_ptr<gpu::device> device;
    int multiSample = 0;
    float gamma = 1.0f;
    const char* lastError = "";
    int viewportResult = 0;
    int sceneLevel = 0;
    GfxInstance instance = nullptr;
    GfxWindow window = nullptr;
    gpu::present_parameters present;
    std::map<int, GfxTextureInfo> textures;
    TextureDB textureDB;
    int clearColour = int(0xFF000000);
    float clearDepth = 1.0f;
    int clearStencil = 0;
    int fogMode = GFX_FOG_LINEAR;
    float fogStart = 200.0f, fogEnd = 2000.0f, fogDensity = 0.01f;
    int fogColour = int(0xFF000000);
    bool secondAdapter = false;
    std::string description;
    std::vector<int> supportedFormats;
    gpu::surface_desc backBufferDesc;
    TextureFont* defaultFont = nullptr;  // made by createDevice
    // Fonts by handle; an entry may be empty (handle 0 made for the current font).
    std::map<int, std::unique_ptr<TextureFont>> fonts;
    TextureFont* currentFont = nullptr;
    float frameSeconds = 0.1f;
    unsigned lastAgingTime = 0;
    int nextFontHandle = 0;
    GfxD3D* nextDevice = nullptr;
    // Render-to-texture: the saved target and a black plain surface of the
    // back buffer's size exist only while a pass is open.
    gpu::surface_id savedTarget = 0;
    gpu::surface_id blankSurface = 0;
    bool renderingToTexture = false;
    bool deviceLost = false;
    bool cursorShown = false;
    int cursorHotX = 0, cursorHotY = 0;
    std::string cursorFile;
    int compressedOpaque = 0;
    int compressedAlpha = 0;
    bool compressedTextures = false;
    std::forward_list<GfxQuad> quads;  // newest first
    std::map<int, GfxVertexBuffer> vertexBuffers;
    std::map<int, GfxIndexBuffer> indexBuffers;
    std::map<int, GfxLight> lights;
    std::map<int, GfxPixelShader> pixelShaders;
    static int nextPixelShader;  // process-wide, never reused
    // Handle counters of the buffers: process-wide, never reused.
    static int nextVertexBuffer;
    static int nextIndexBuffer;

    // Process-wide: the time of the latest flip (also the clock of lastUsed)
    // and the head of the list of live devices.
    static unsigned lastFlipTime;
    static GfxD3D* firstDevice;

protected:
    void sendTransform(GfxTransform which, const zrMatrix& m) override;
    bool applyViewport(const GfxRect& area) override;

    // Stores the device layer's name of a failed result; true when it failed.
    bool failed(gpu::result r);
    // Registers a device object as a new texture record.
    int registerTexture(gpu::surface_id object, unsigned flags);
    GfxTextureInfo* findRecord(int handle);
    // Makes sure the texture's device object exists (re-creation on use).
    void ensureCreated(GfxTextureInfo& info);
    // The format a bitmap texture gets: the wanted one or the first supported substitute; 0 when none.
    int substituteFormat(int wanted);
    // The surface copy shared by the blits; false when nothing was copied.
    bool copySurface(gpu::surface_id dst, gpu::surface_id src, int dx, int dy, int sx, int sy, int w, int h,
                     int colourKey);
    // Releases and re-creates the default-pool objects around a device reset.
    void releaseDefaultPool();
    void restoreDefaultPool();
    // Parts still to come: the initial device states, the default font,
    // TextureDB.ini and the gamma ramp. Each does its share once built.
    void setInitialStates();
    // Texture stages 0 and 1 and samplers 0 to 3 to their defaults (at creation and after a reset).
    void setStageDefaults();
    // Sends the tops of the projection, view and world stacks to the device.
    void sendTransformTops();
    void drawIndexedWith(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                         int primitiveCount, int primitiveType, bool setFormat);
    gpu::result makeVertexBuffer(GfxVertexBuffer& b);
    gpu::result makeIndexBuffer(GfxIndexBuffer& b);
    int createIndexBufferOf(int indexCount, bool dynamic);
    // Registers a font and makes its device objects.
    int addFont(std::unique_ptr<TextureFont> font, const GfxLogFont* logFont);
    // The entry of handle 0, made empty when missing.
    TextureFont* fontZero();
    void releaseDynamicBuffers();
    void restoreDynamicBuffers();
    GfxLight* findLight(int light);
    void sendLight(int light);
    void restoreLights();
    // Reads TextureDB.ini from the primary texture set, else the supplemental one.
    void loadTextureDB();
    void runTextureAging(unsigned now);
    // The texture file loader: finds the file in the resource sets the flags
    // name and makes its device object; 0 when the file is missing or cannot
    // be decoded.
    gpu::surface_id loadTextureFile(const char* name, int format, unsigned flags, int width, int height);
    gpu::surface_id loadTextureFile(const GfxTextureInfo& t) {
        return loadTextureFile(t.name, t.format, t.flags, t.width, t.height);
    }
    // Makes the device object of a decoded image file (a volume texture from
    // a DDS file is added with the DDS reader); 0 on failure.
    virtual gpu::surface_id textureFromFileData(const char* name, const uint8_t* data, size_t size, int format,
                                                unsigned flags, int width, int height);
};
