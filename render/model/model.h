#pragma once
// zrModel: one node of a model tree. The root stands for a whole model read
// from a .3D file: a placement, one shared mesh (render/mesh/mesh.h), up to
// 100 children, a list of tags (render/model/tag.h) and animation state.
//
// Models load headless: on the console device every node gets its mesh with
// the geometry built on the CPU, its transforms, bounds and tags; only the
// upload is skipped. Every node holds a 4-byte handle, so byte-exact records
// can name a node and a deleted node resolves to null.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "render/mesh/mesh.h"
#include "render/model/tag.h"

class zrFastParticles;
struct explosion_def_file;
struct EffectAnchor;

constexpr int MODEL_MAX_CHILDREN = 100;

class zrModel {
public:
    zrModel();
    // The empty node, then `load` by name; a model whose file was missing or
    // refused has no mesh.
    explicit zrModel(const char* file, const char* textureOverride = nullptr, bool optimise = false);
    // A deep copy of the tree sharing every mesh.
    zrModel(const zrModel& other);
    zrModel& operator=(const zrModel&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~zrModel();  // 0
    // 1: reads a model file image; returns false in every case.
    virtual bool load(byte_reader& stream, const char* file, const char* textureOverride, bool optimise);
    // 2: the file from the renderer's primary resource set; false when it is not there.
    virtual bool load(const char* file, const char* textureOverride, bool optimise);
    // 3: the node and its subtree (render/model/model_draw.cpp), children
    // first, with the object's placement on the model-world stack.
    // `drawEffects` lets the transition and tag effects run, `drawMeshes`
    // the ordinary mesh draw; `detail` goes to the sphere test (0: no
    // distance rejection); `opaquePass` to the mesh draw.
    virtual void draw(bool drawEffects, bool drawMeshes, float detail, bool opaquePass);
    virtual void setPivotMatrix(const zrMatrix* m) { pivot = *m; }      // 4
    virtual void setWorldMatrix(const zrMatrix* m) { worldMatrix = *m; }  // 5
    virtual void setLocalMatrix(const zrMatrix* m) { localMatrix = *m; }  // 6
    virtual void getPivotMatrix(zrMatrix* out) const { *out = pivot; }      // 7
    virtual void getWorldMatrix(zrMatrix* out) const { *out = worldMatrix; }  // 8
    virtual void getLocalMatrix(zrMatrix* out) const { *out = localMatrix; }  // 9

    // ---- hierarchy ----
    int getChildCount() const { return childCount; }
    zrModel* getChild(int i) const;
    // A null child, or one past the 100 slots, is ignored.
    void addChild(zrModel* child);
    // As addChild, but the child is not deleted with this node.
    void attachChild(zrModel* child);
    void detachChild(zrModel* child);
    // The last node of the subtree in pre-order whose mesh name equals `name`
    // without case; null when none does.
    zrModel* findNode(const char* name);
    zrMesh* getMesh() const { return mesh; }
    const char* getMeshName() const { return mesh ? mesh->name.c_str() : nullptr; }
    void releaseMeshes();

    // ---- placement ----
    void setRotation(const zrVector& degrees);
    void setPosition(const zrVector& v);
    void getRotation(zrVector* out) const { *out = rotation; }
    void getPosition(zrVector* out) const { *out = position; }
    // Rebuilds every node's worldMatrix from the root down. The parent's
    // world matrix is handed down as an argument, so the renderer's
    // model-world stack is left as it was.
    void updateTransforms(float dt);

    // ---- bounds ----
    void getBounds(zrVector* min, zrVector* max) const;
    void getMeshBounds(zrVector* min, zrVector* max) const;
    void getTransformedBounds(zrVector* min, zrVector* max) const;
    void computeBounds(zrVector& accMin, zrVector& accMax);

    // ---- tags ----
    int getTagCount() const { return tagCount; }
    zrTag* getTag(int n) const;
    void addTag(const zrTag* record);
    // For the node and then every child: `shown` = on. Hiding also releases
    // the effect attached to each of the node's tags (`tag_release_effect`)
    // and clears it; shown again, the tag effects attach afresh at their next
    // draw. The drawing of the meshes does not read `shown`.
    void setShown(bool on);
    // False keeps the tag effects' spotlights out (the tag effects pass reads it).
    bool shown = true;

    // ---- animation (render/model/model_animation.cpp) ----
    // The full reader of the list file and the frames (root only, run by the
    // load that created the root mesh).
    void readAnimations(const char* file);
    // Only the list file, for a root whose mesh came from the cache.
    void countAnimations(const char* file);
    // The animation clock, run by updateTransforms for nodes whose mesh has
    // an animation table.
    void advanceAnimation(float dt);
    void setAnimation(int index, int loop);
    void setAnimationFrame(int offset);
    const char* getAnimationName(int i) const;
    int findAnimation(const char* name) const;
    int getAnimationLength(int i) const;
    int getFrame(bool relative) const;
    float getAnimationPhase() const;

    // Builds every node's geometry; with `optimise` the tree is first merged
    // into one node with one mesh (mergeTree).
    void prepare(bool optimise);
    // Merges the subtree into this node (render/model/model_merge.cpp): one
    // mesh "Optimized" in this node's space, the children's tags moved onto
    // it, the owned children deleted. False when nothing was merged (stored
    // animations, or more than 16-bit indices can name).
    bool mergeTree();

    // ---- node transition effects (render/model/node_effects.cpp) ----
    // Arms effect `mode` on the subtree (0 ends it); `size`, `count`,
    // `texture` and `flag3` are kept or ignored, nothing reads them.
    void setNodeEffect(int mode, float size, int count, const char* texture, bool reverse, bool alongY,
                       bool flag3);
    void setEffectDuration(float seconds);
    // 0 before the effect's start, then the part of its duration that has run.
    float effectProgress() const;
    float effectProgress2() const { return effectProgress(); }
    void setLightningEffect(bool on);
    void setEffectActive(bool on);
    // The transporter particles of this node alone.
    void setTransporterEffect(bool on);
    void shareEffectAnchor(bool on);
    // The root's 256 x 1 ramp texture, made on first use; other nodes answer their root's.
    int getAlphaRampTexture();
    static void fillAlphaRamp(int texture, int level, bool reverse);
    static void fillAlphaUniform(int texture, float f);

    // ---- tag effects (render/model/tag_effects.cpp) ----
    // The per-node pass the model draw runs at the end of a visible node:
    // the quads of sprites, strobes and flares, the contrails, spotlights,
    // the one-shot effects of timed tags and the node's electric sparks.
    void drawTagEffects(bool drawEffects);
    // The quad of one tag; `modelView` is the model-to-view product.
    void drawTagQuad(zrTag* tag, const zrMatrix& modelView);
    void drawContrail(zrTag* tag, const zrMatrix& modelView);
    // `sparking` of the subtree (the cloak sets it while it is not ready).
    void setNodeEffectFlag(bool on);
    // The particle emitter at the first /COCKPIT tag of the tree (pre-order,
    // a node's tags before its children): started on a drawing device,
    // stopped and deleted.
    void startTagEmitter();
    void stopTagEmitter();
    // The node's list of attached fast-particle systems.
    void addFastParticles(zrFastParticles* system);
    void removeFastParticles(zrFastParticles* system);
    // One frame of electric sparks (nine frames in ten make none).
    void sparkingStep();
    bool sparking = false;                 // electric sparks crawl over the node
    std::string beamTexture = "beam19.tga";  // the sparks' texture
    // The break-up's clock and the origin of its timed tags (milliseconds; a
    // clock of 0 shows no timed tag), and its large-explosion flag.
    uint32_t breakupClock = 0;
    uint32_t tagTimeOrigin = 0;
    bool largeExplosion = false;
    // A big ship (transports, cruisers, carriers, military ships, stations):
    // its shock-wave impacts spray larger sparks.
    bool largeShip = false;

    // ---- break-up (render/model/breakup.cpp) ----
    // Every node but the root becomes a piece that, after its random delay,
    // flies from its parent's centre, spins, may fall and bounce, and fades
    // over 30 s of its own clock.
    void setExplodeSpeed(float speed);  // the subtree's
    void startBreakup();                // parent before children
    // Raises the clocks of the started nodes whose parents passed their
    // delays; pieces with a "body" mesh get their burning emitters while
    // `model_breakup_body_emitters` is on.
    void advanceBreakup(int ms);
    // Back to the unbroken tree: fields, opacity 1, tags' fired marks, the
    // body emitters deleted.
    void resetState();
    void setOpacity(float value, bool wholeSubtree);
    // The piece's matrix at its clock (false for a root or a piece still
    // waiting); a bounce on the parent's y = 0 plane restarts its motion.
    bool breakupMatrix(zrMatrix* out);
    int32_t breakupDelay = 0;     // ms of the parent's clock before the piece moves
    int32_t motionTimeBase = 0;   // clock value the motion counts from (the last bounce)
    int32_t tagLeadIn = 0;        // ms before the timed tags' zero
    zrVector breakupStart{0, 0, 0};
    zrVector breakupVelocity{0, 0, 0};
    zrVector spinAxis{1, 1, 1};
    float spinRate = 0;           // degrees a second
    float gravity = 0;
    float explodeSpeed = 1.0f;
    bool emittersMade = false;

    // ---- explosion definitions (render/model/explosion_defs.cpp) ----
    // Adds the sprites of the definition `name` of `file` to this node and
    // every child; 1 when the definition is not there (nothing done), else 0.
    int applyExplosionDefinition(const explosion_def_file& file, const char* name, bool replace);
    // Removes the kind-1 tags whose text holds "xpl" or "XPL".
    void removeExplosionTags();

    // ---- lightning (render/model/lightning.cpp) ----
    // The node's bolt between two of its mesh positions while
    // `lightningEffect` is on; also drawn into the glow.
    void drawLightning();
    zrVector boltPoints[22];  // node space; 0 the start, 20 the end

    platform::handle32 handle() const { return handle_; }
    static zrModel* fromHandle(platform::handle32 h);
    static size_t liveNodes();

    bool skinned = false;
    int32_t tagCount = 0;
    zrTag* tags = nullptr;
    int32_t ignoreBounds = 0;
    std::string fileName;
    uint32_t nodeFlags = 0;  // bit 0: ignores the parent's transform
    zrMatrix worldMatrix;
    zrMatrix localMatrix;
    zrVector rotation{0, 0, 0};
    zrVector position{0, 0, 0};
    zrMatrix pivot;
    zrVector boundsMin{0, 0, 0};
    zrVector boundsMax{0, 0, 0};
    zrVector subtreeMin{0, 0, 0};
    zrVector subtreeMax{0, 0, 0};
    float size = 0;
    zrMesh* mesh = nullptr;
    zrModel* parent = nullptr;
    uint16_t childCount = 0;
    zrModel* children[MODEL_MAX_CHILDREN] = {};
    int32_t childNotOwned[MODEL_MAX_CHILDREN] = {};

    // Animation state.
    int32_t frame = 0;
    int32_t nextFrame = 0;
    float blend = 0;
    int32_t animationsRead = 0;
    int32_t currentAnimation = -1;
    int32_t frameTotal = 0;
    int32_t listEntries = 0;
    int32_t switchPending = 0;
    int32_t switching = 0;
    float speed = 0.6f;
    int32_t queuedAnimation = -1;
    float lastUpdateTime = 0;

    void* anomaly = nullptr;              // root only: the anomaly effect attached by name
    // Drawing (render/model/model_draw.cpp).
    // The mesh box in the root's space: 0-7 the corners, 8 the centre of the
    // far face, 9 the box centre (the sphere test's centre, radius `size`).
    zrVector boxPoints[10] = {};
    float opacity = 1.0f;       // below 1 the node's materials are drawn with it
    zrMatrix sceneMatrix;       // the node's whole transform into the world at its last draw
    std::vector<zrFastParticles*> emitters;           // attached by other code, not owned
    zrFastParticles* explosionEmitter = nullptr;      // damage emitter, not owned
    zrFastParticles* planetfallEmitter = nullptr;     // damage or tag emitter, not owned
    // Transition effect state, read by the drawing (the node effects set it).
    int32_t effectMode = 0;     // 0 none; 1 jump transit, 2/3 cloak fade out/in, 4/5 transporter, 6 dissolve
    int32_t effectPhase = 0;    // 0 idle
    float effectDuration = 5.0f;  // seconds
    bool lightningEffect = false;
    std::vector<void*> fastEmitters;      // fast-particle systems made for this node
    size_t treeEnd = 0;                   // root only: where the node tree ended in the file
    // More transition effect state (render/model/node_effects.cpp).
    uint32_t effectFlags = 0;       // bit 0 along y, bit 1 reverse, bit 2 kept only
    int32_t dissolveActive = 0;
    int32_t effectStart = -1;       // clock milliseconds; -1: the next drawn frame starts it
    bool effectActive = false;
    int32_t boltStart = 0;
    int32_t boltState[3] = {-1, -1, -1};
    bool transporterActive = false;
    float transporterCountdown = 0;
    int32_t transporterTime = 0;
    int32_t alphaRampTexture = -1;  // root only
    EffectAnchor* effectAnchor = nullptr;
    float effectSize = 0;           // kept, never read
    int32_t effectCount = 0;        // kept, never read
    bool effectDrawn = false;       // root only: the draw ran the clock since the last world tick

private:
    std::string readNode(byte_reader& in);
    std::string readTags(byte_reader& in);
    bool readTagBlock(byte_reader& in, std::string& fault);
    void updateNode(float dt, const zrMatrix& parentWorld);
    void clear();
    void releaseOwnMesh();

    platform::handle32 handle_;
};

// The hooks through which a model makes and deletes the special effects that
// some model files carry by name (the jump gate; black hole, wormhole and flux
// anomalies). The effects fill them at start-up; null entries make nothing.
// Only the Direct3D-shaped device makes them, never a server.
struct zrModelEffects {
    void* (*createJumpGate)(zrModel* root) = nullptr;         // added to the fast-particle manager too
    void* (*createAnomaly)(zrModel* root, int kind) = nullptr;  // 1 black hole, 2 wormhole, 3 flux
    void (*deleteEmitter)(void* emitter) = nullptr;            // taken out of the manager, then deleted
    void (*deleteAnomaly)(void* anomaly) = nullptr;
};
extern zrModelEffects model_effects;

// Where the animation readers find the list and animation files: the whole
// file by name, false when it is not there. Until set otherwise, the
// renderer's primary resource set.
extern std::function<bool(const std::string& name, std::vector<uint8_t>& out)> model_animation_files;

// Equal texts without regard to ASCII case (mesh and animation names).
bool same_text_nocase(const std::string& a, const std::string& b);

// The per-node update of the model drawing, run at the end of each node's
// transform update: the box points (model_box_points).
extern void (*model_node_update)(zrModel* node);
// Rebuilds `boxPoints` from the node's worldMatrix and its mesh's bounds.
void model_box_points(zrModel* node);

// What the model drawing calls in the node effects, the break-up, the
// lightning and the tag effects. The first four are the node effects
// (render/model/node_effects.h), then the break-up's piece motion
// (render/model/breakup.h), the bolt and the tag pass
// (render/model/tag_effects.h). Tests replace any of them.
struct model_draw_hooks {
    void (*advanceEffectClock)(zrModel* root);       // the per-frame transition clock, roots only
    float (*effectTime)(const zrModel* node);         // seconds since the node's effect started
    void (*rampCoordinates)(zrModel* node);           // the effect's ramp on the mesh
    void (*drawEffect)(zrModel* node, bool opaquePass);  // the transition effect draw
    bool (*breakUpMatrix)(zrModel* node, zrMatrix* out);  // true while breaking up (sets opacity too)
    void (*drawLightning)(zrModel* node);             // the node's lightning bolt
    void (*tagEffects)(zrModel* node, bool drawEffects);  // the tag effects pass
};
extern model_draw_hooks model_draw_import;
// Back to the stand-ins (tests).
void model_draw_hooks_reset();
