#pragma once
// The fast-particle family: systems of points moved by a constant velocity,
// each drawn as camera-facing quads that it writes into its own pair of
// buffers per viewport, and the one manager that owns them, advances and
// draws them each frame and carries the hyperspace tunnel, its grey fade and
// the full-screen white and red flashes.
#include <cstdint>
#include <list>
#include <vector>

#include "core/core.h"
#include "effects/particles.h"

class zrModel;
class zrMesh;
class GfxShader;
class zrAnomalyFX;
struct zrTag;

struct zrFastParticle {
    zrVector position{0, 0, 0};
    zrVector velocity{0, 0, 0};
    float size = 0;
    float life = 0;       // seconds left; at or below 0 the particle is dead
    uint32_t colour = 0;  // 0xAARRGGBB, written by colourByLife
};

// The quad vertex in view space; w of the texture is the particle's age
// fraction, so a volume texture animates over each particle's life.
struct zrFastVertex {
    float x, y, z;
    uint32_t colour;
    float u, v, w;
};
static_assert(sizeof(zrFastVertex) == 28);

class zrFastParticles {
public:
    explicit zrFastParticles(int capacity);
    // Virtual, so a subclass deleted through the base releases what it owns.
    virtual ~zrFastParticles();
    zrFastParticles(const zrFastParticles&) = delete;
    zrFastParticles& operator=(const zrFastParticles&) = delete;

    virtual void spawnParticle(int /*index*/) {}
    virtual void update(float dt);
    virtual void render();
    virtual void colourByLife(int index);

    void drawTree();
    void captureCamera();
    void addChild(zrFastParticles* child);
    void removeChild(zrFastParticles* child);
    void setHidden() { hidden = true; }
    void setVisible() { hidden = false; }
    void restoreDeviceObjects();
    void releaseDeviceObjects();
    // The owner model, followed by its handle: a model gone before the
    // system is not touched when the system goes.
    void setOwner(zrModel* model);

    // Buffers of viewport 1 at [1], of every other viewport at [0]; 0 none.
    uint32_t vertexBuffers[2] = {0, 0};
    uint32_t indexBuffers[2] = {0, 0};
    bool hidden = false;
    zrMatrix cameraMatrix;
    zrFastParticles* parent = nullptr;
    std::list<zrFastParticles*> children;
    bool useCapturedCamera = false;
    bool useStoredMatrix = false;
    bool whiteByLife = false;
    int32_t captureViewport = 0;
    bool autoRemove = false;
    int32_t liveCount = 0;
    float idleTimer = 10;
    int32_t blendMode = 0;  // 0 added with vertex alpha, 1 alpha blended, 2 added with texture x vertex alpha
    int32_t capacity = 0;
    std::vector<zrFastParticle> particles;  // empty unless the renderer draws
    float maxLife = 1;
    zrVector scale{1, 1, 1};
    zrVector drift{0, 0, 0};
    int32_t drawnCount = 0;
    int32_t texture = -1;
    zrModel* ownerModel = nullptr;
    float angle = 0;
    zrTag* trigger = nullptr;  // its link is cleared and its "played" flag set when the system goes
    bool cameraFresh = false;
    bool skipOnce = false;
    bool emitting = true;
    float emitTime = -1;
    platform::handle32 ownerHandle{};

protected:
    // One particle's motion in the update; the base moves it by its velocity.
    virtual void moveParticle(int index, float dt);
    // Thin streaks in place of the quads: each particle a quad along `axis`
    // of half-length size x `lengthFactor`, turned about the axis to face the
    // viewer, half as wide as size x `widthFactor` times the sine of the
    // angle between axis and view; filled into the buffers of the current
    // viewport, the pair the tree draws.
    void renderStreaks(const zrVector& axis, float lengthFactor, float widthFactor);

private:
    void releaseBuffers();
    // Each particle's expiry is counted once: set when it is counted, cleared
    // at its rebirth.
    std::vector<uint8_t> expired;
    // The device the buffers were made on; a different one drops them.
    sfx_device* bufferDevice = nullptr;
    uint64_t bufferSerial = 0;
    bool madeOn(const sfx_device* device) const {
        return device == bufferDevice && (!device || device->deviceSerial == bufferSerial);
    }
};

// What the manager draws on the screen through the scene (filled at
// start-up); a null entry draws nothing, a null projection keeps the
// renderer's own.
struct fast_particle_screen_hooks {
    void (*fadeGrey)(int level) = nullptr;
    void (*flashWhite)(int alpha) = nullptr;
    void (*flashRed)(int alpha) = nullptr;
    const zrMatrix* (*projection)() = nullptr;
};
extern fast_particle_screen_hooks fast_particle_screen;

// The device the systems make their buffers on and draw with: the
// renderer's (tests put their recorder here); null draws nothing.
extern sfx_device* (*fast_particles_device)();

// The tunnel's vertex.
struct zrTunnelVertex {
    float x, y, z;
    uint32_t colour;
    float u1, v1, u2, v2;
};
static_assert(sizeof(zrTunnelVertex) == 32);

// One beam queued for the frame, in view space.
struct beam_record {
    zrVector start, end;
    zrVector spare;  // kept, not drawn
    zrMatrix cameraMatrix;  // the camera's world matrix when queued
    int32_t big = 0;        // non-zero: a large ship's wide beam
};

// The beam vertex: view-space position, colour, one texture coordinate.
struct zrBeamVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(zrBeamVertex) == 24);

class zrFastParticleManager {
public:
    static zrFastParticleManager* instance();

    void add(zrFastParticles* system);
    void remove(zrFastParticles* system);
    void markDead(zrFastParticles* system);
    void update();
    void render();
    void setFocus(zrMatrix orientation);
    void clearFocus() { tunnelOn = false; }
    void setTunnelSuppressed(bool on) { tunnelSuppressed = on; }
    void setHyperspaceFX(bool on) { hyperspaceFX = on; }
    void startWhiteFlash(float ms);
    void startRedFlash(float ms);
    // Queues a beam for this frame; the list empties at the next frame's
    // start (`clearBeams`).
    void addBeam(const zrVector& start, const zrVector& end, const zrVector& spare, const zrMatrix& camera,
                 uint8_t big);
    void clearBeams() { beams.clear(); }
    // The queued beams as camera-facing quads with flares at their ends;
    // the glow pass draws them narrower and skips the far ones.
    void drawBeams(bool glowPass);
    // The cloak and jump programs, their textures and the beam buffers;
    // the shader manager pairs the two around a device reset.
    void createShaders();
    void releaseShaders();
    // The beam buffers alone, on the systems' device (the last step of
    // `createShaders`).
    void createBeamBuffers();
    GfxShader* getMeshOverlay() const { return meshOverlay; }
    void setMeshOverlay(GfxShader* overlay) { meshOverlay = overlay; }
    // The constants of a cloaking or jumping mesh (its bounding box and the
    // effect's time), with its program bound and lit.
    void setCloakConstants(const zrMesh* bounds, float t);
    void setHyperjumpConstants(const zrMesh* bounds, float t);
    void setStates();
    void releaseDeviceObjects();
    void restoreDeviceObjects();
    int systemCount() const { return int(systems.size()); }
    int getDrawCount() const { return drawCount; }
    void countDraw() { ++drawCount; }

    // Deletes every system and returns the manager to its state after
    // construction (tests, and a program that shuts down).
    void reset();

    // The tunnel of one layer (2, 1 or 0) as the render pass builds it:
    // 341 vertices; `scroll` grows as the vertices are made.
    static void buildTunnelLayer(int layer, uint32_t frameMs, int64_t& scroll, zrTunnelVertex out[341]);
    static const uint16_t* tunnelIndices();  // 1,800 indices

    bool tunnelOn = false;
    zrMatrix tunnelOrientation;
    std::list<zrFastParticles*> systems;
    // The anomalies of the loaded models (owned by their models): listed
    // here for the device's release and restore only.
    std::list<zrAnomalyFX*> anomalies;
    bool tunnelSuppressed = true;
    bool hyperspaceFX = true;
    int tunnelTexture = -1;
    int32_t drawCount = 0;
    std::vector<zrFastParticles*> deadSystems;
    std::vector<beam_record> beams;
    uint32_t beamVertexBuffer = 0, beamIndexBuffer = 0;  // 0 none
    int32_t beamCapacity = 0;
    int tunnelSurface = 0;          // device textures, 0 none
    int hyperjumpFlareTexture = 0;
    int boltTexture = 0;
    GfxShader* cloakShader = nullptr;
    GfxShader* hyperjumpShader = nullptr;
    GfxShader* meshOverlay = nullptr;

    // Times in milliseconds of the effects' clock.
    float whiteFlashTotal = 0, whiteFlashLeft = 0;
    uint32_t whiteFlashStamp = 0;
    float redFlashTotal = 0, redFlashLeft = 0;
    uint32_t redFlashStamp = 0;
    uint32_t tunnelClock = 0, tunnelLastRender = 0;
    // 64 bits: a 32-bit sum of 1,023 frame times a frame overflows within
    // half an hour of tunnel.
    int64_t tunnelScroll = 0;
    bool tunnelWasOn = false;
    int32_t tunnelFade = 0;
    uint32_t updateStamp = 0xFFFFFFFFu;

private:
    zrFastParticleManager() = default;
    void drawTunnel();
    void drawFlashes(uint32_t now);
    int tunnelTextureHandle();
    uint64_t tunnelTextureOwner = 0;
    // The device the beam buffers and the programs' textures were made on.
    sfx_device* beamDevice = nullptr;
    uint64_t beamDeviceSerial = 0;
    uint64_t textureDeviceSerial = 0;
    // The beam and flare textures of the renderer that loaded them.
    int beamTexture = -1, beamFlareTexture = -1;
    uint64_t beamTextureOwner = 0;
};

// Start-up: the render imports of the systems a model draws, the deferred
// draw of the renderer and the manager's device hooks.
void fast_particles_register();
