#pragma once
// The classic effects: the particle-system base every effect derives from,
// the node that places it in the world, and the one manager that owns the
// effects, runs their five passes each drawn frame and draws their
// billboards in batches of one (blend mode, texture) from a ring of shared
// dynamic vertex buffers.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/core.h"
#include "effects/sfx_tree.h"
#include "platform/platform.h"

class zrModel;
struct EffectAnchor;

// What the effects do on the device directly (buffers, locks, point
// sprites, the stream and the draws), apart from the renderer's state
// stacks. The game's one comes over the renderer's device; tests record.
class sfx_device {
public:
    // fast_vertices: the fast particles' 28-byte vertices (three texture
    // coordinates); managed_indices: 16-bit indices kept through a device
    // reset (the arcs' and the bolts').
    enum buffer_kind { point_vertices, quad_vertices, quad_indices, fast_vertices, managed_indices };
    virtual ~sfx_device() = default;
    // 0 when the buffer cannot be made.
    virtual uint32_t create_buffer(buffer_kind kind, int bytes) = 0;
    virtual void release_buffer(uint32_t buffer) = 0;
    // Null when the lock fails; `flags` are the device's DISCARD / NOOVERWRITE.
    virtual void* lock(uint32_t buffer, int offset, int bytes, unsigned flags) = 0;
    virtual void unlock(uint32_t buffer) = 0;
    virtual void set_alpha_test(bool on) = 0;
    virtual void set_point_sprites(bool on, bool scaling) = 0;
    virtual void set_stream(uint32_t buffer, int stride, unsigned fvf) = 0;
    // An indexed triangle list of `quads` quads from vertex `base`.
    virtual void draw_quads(uint32_t indices, int base, int vertices, int quads) = 0;
    virtual void draw_points(int start, int count) = 0;
    // The texture matrix of `stage` (its use is switched by the stage's
    // texture-transform flags); the shield turns and slides its pattern by it.
    virtual void set_texture_transform(int /*stage*/, const zrMatrix* /*matrix*/) {}
    // A render state set on the device itself, past the renderer's cache
    // (Direct3D's numbers).
    virtual void set_render_state(int /*state*/, unsigned /*value*/) {}

    // The serial of the device underneath (0 for none): an adapter made for
    // a later device may reuse a gone one's address, never its serial.
    uint64_t deviceSerial = 0;
};

enum : unsigned { SFX_LOCK_DISCARD = 0x2000, SFX_LOCK_NOOVERWRITE = 0x1000 };
enum : unsigned { SFX_FVF_POINT = 0x42, SFX_FVF_QUAD = 0x142, SFX_FVF_FAST = 0x10142 };

// The tunables section names of the effect types, by type id.
extern const char* const sfx_type_names[21];
enum { SFX_TYPE_COUNT = 21 };

// The millisecond clock the effects that keep their own time advance by
// (the free-running counter; tests set their own).
extern uint32_t (*sfx_effect_clock)();

int sfx_round(float value);
// The corners of a unit quad facing the eye, as offsets in the frame of
// `base` (the base matrix applied first, then the renderer's view), from
// (-0.5, -0.5) round to (-0.5, 0.5); returns the eye's place in that frame.
zrVector sfx_facing_spans(const zrMatrix& base, zrVector span[4]);
zrVector sfx_random_direction();

struct zrParticle {
    uint32_t flags = 0;  // bit 0: alive
    zrVector spawnPoint{0, 0, 0};
    zrVector position{0, 0, 0};
    zrVector velocity{0, 0, 0};
    uint32_t colour = 0;  // 0xAARRGGBB
    float alpha = 0;      // 0..255
    float energy = 0;
    float size = 0;  // billboard edge in world units
    float growth = 0;
    float birthTime = 0;
};

// A vertex of the quads the effects draw from memory (beams, flares).
struct zrSpriteVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

struct zrParticleQuad {
    zrVector corner[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    uint32_t colour = 0;
};

struct zrSFXBatch {
    int32_t blendMode = 0;
    int32_t texture = -1;
    std::vector<zrParticleQuad*> quads;  // valid within the frame that queued them
};

// Places an effect: `localOffset` transformed by the matrix of what it
// follows (a model node, held by handle so that a deleted node is seen as
// gone and the last matrix kept; a node's effect anchor, whose count it
// holds; or a matrix).
class zrNode {
public:
    void attachToObject(zrModel* node);
    // Follows the anchor's node and holds the anchor until the effect goes.
    void attachToModelNode(EffectAnchor* anchor);
    void followMatrix(const zrMatrix* matrix);
    void updatePosition();
    const zrVector& getWorldPosition() const { return worldPosition; }
    const zrVector& getLocalOffset() const { return localOffset; }
    void setLocalOffset(const zrVector& v) { localOffset = v; }

    zrVector worldPosition{0, 0, 0};
    zrVector localOffset{0, 0, 0};
    platform::handle32 parentNode{};
    EffectAnchor* anchor = nullptr;
    const zrMatrix* followedMatrix = nullptr;
    zrMatrix baseMatrix;
};

class zrParticleSystem : public zrNode, public zrSFXBase {
public:
    zrParticleSystem(int particleCount, const zrVector& offset, int blendMode, const char* textureName, int typeId);
    zrParticleSystem(const zrParticleSystem&) = delete;
    zrParticleSystem& operator=(const zrParticleSystem&) = delete;

    virtual int loadTexture();
    virtual void clearParticles();
    virtual ~zrParticleSystem();
    virtual void initParticle(zrParticle& p);
    virtual void preUpdate() {}
    virtual void resetTransform();
    virtual bool update();
    virtual void queueBatch();
    virtual void buildBillboards();
    virtual void respawnAll();
    virtual void renderCustom() {}
    virtual void releaseDeviceObjects() {}
    virtual int readParameters(const char* model, const char* mod);
    virtual int writeParameters(const char* model, const char* mod);

    void setParticleCount(int n);
    void spawnParticle();
    void setTexture(const char* name);
    void drawPointSprites();
    // The live quads through the manager's ring, in the frame of `world`
    // (null: the quads are in world space); `overlay` draws inside the same
    // render states after them.
    void drawQuads(const zrMatrix* world = nullptr, void (*overlay)(zrParticleSystem&) = nullptr);

    int32_t texture = -1;
    std::string textureName;
    int32_t blendMode = 0;
    int32_t typeId = 0;
    zrMatrix transform;
    std::vector<zrParticle> particles;
    std::vector<zrParticleQuad> quads;
    int32_t liveCount = 0;
    // The manager's handle of this effect (records keep 32-bit references).
    platform::handle32 handle{};
};

class zrSFXManager {
public:
    zrSFXManager() = default;
    ~zrSFXManager();
    zrSFXManager(const zrSFXManager&) = delete;
    zrSFXManager& operator=(const zrSFXManager&) = delete;

    zrParticleSystem* add(zrParticleSystem* effect);
    void remove(zrParticleSystem* effect);
    // The effect a 32-bit reference names; null once it is gone.
    static zrParticleSystem* fromHandle(platform::handle32 h);

    void preUpdateAll();
    void resetTransformAll();
    void updateAll();
    void queueAll();
    void renderAll();
    // The five passes in order, inside the view matrix of the camera.
    void runPasses();

    void releaseDeviceObjects();
    void clearAll();
    uint32_t pointVertexBuffer();
    uint32_t quadVertexBuffer();
    void setBlendStates(int blendMode, int texture);
    void resetBatches();
    zrSFXBatch& bucket(int blendMode, int texture);

    // Locks the next ring chunk of `buffer` (stride bytes a vertex); null
    // when the lock fails. `advance` moves the ring after the draw.
    void* lockChunk(uint32_t buffer, int stride);
    void advance();

    std::list<zrParticleSystem*> effects;
    uint32_t pointBuffer = 0;
    uint32_t quadBuffer = 0;
    uint32_t quadIndices = 0;
    std::vector<zrSFXBatch> batches;
    int32_t vertexCursor = 0;
    // Where the device work goes; null draws nothing (a server, a test of
    // the passes alone).
    sfx_device* device = nullptr;
};

enum { SFX_RING_VERTICES = 1536, SFX_CHUNK_VERTICES = 192, SFX_CHUNK_QUADS = 48 };

// One tunables key of an effect's parameter record and the field it reads
// and writes: exactly one of the members is set. A record's keys in a table
// serve both directions, in the order they are written.
template <class Record>
struct sfx_key {
    const char* key;
    float Record::*real = nullptr;
    int32_t Record::*whole = nullptr;
    bool Record::*flag = nullptr;
    std::string Record::*text = nullptr;  // a missing key reads as the empty text
    zrVector Record::*vector = nullptr;   // the tunables' vector text
};

template <class Record, size_t N>
void sfx_read_keys(const sfxMod* section, Record& r, const sfx_key<Record> (&keys)[N]) {
    for (const sfx_key<Record>& k : keys) {
        if (k.real) zrSFXBase::getFloat(section, k.key, r.*k.real);
        if (k.whole) zrSFXBase::getInt(section, k.key, r.*k.whole);
        if (k.flag) zrSFXBase::getBool(section, k.key, r.*k.flag);
        if (k.text) {
            const char* value = zrSFXBase::getString(section, k.key);
            r.*k.text = value ? value : "";
        }
        if (k.vector) zrSFXBase::getVector(section, k.key, r.*k.vector);
    }
}

template <class Record, size_t N>
void sfx_write_keys(sfxMod* section, const Record& r, const sfx_key<Record> (&keys)[N]) {
    for (const sfx_key<Record>& k : keys) {
        if (k.real) zrSFXBase::setFloat(section, k.key, r.*k.real);
        if (k.whole) zrSFXBase::setInt(section, k.key, r.*k.whole);
        if (k.flag) zrSFXBase::setBool(section, k.key, r.*k.flag);
        if (k.text) zrSFXBase::setString(section, k.key, (r.*k.text).c_str());
        if (k.vector) zrSFXBase::setVector(section, k.key, r.*k.vector);
    }
}

// The manager that effects use; `add` makes it the one it is called on.
extern zrSFXManager sfx_manager;
extern zrSFXManager* sfx_current_manager;

// Start-up: the throw-away "Manual" effect that makes the global manager
// the one effects use, and the release before a device reset.
void sfx_manager_start();
// Each drawn frame, inside the camera's view matrix: the five passes on the
// renderer's current device.
void sfx_manager_frame();
// The effects' device over the renderer's current device (bound anew when
// the device changes); null when the renderer has none.
sfx_device* sfx_renderer_device();
// Removes the effect a record's 32-bit reference names; a stale or null
// one removes nothing.
void sfx_remove_reference(int32_t reference);
