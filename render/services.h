#pragma once
// What the renderer's shader manager, mesh drawing and model drawing call in
// the special effects above it (the fast-particle manager's programs, device
// objects, mesh overlay and effect constants, the beams queued for the frame,
// the sky box's cube texture, the particle systems attached to model nodes). The effects fill the table at
// start-up; an entry that is null is skipped (and the sky box then counts as
// having no cube texture).
#include "core/core.h"

class zrSkyBox;
class zrModel;
class zrAnomalyFX;
class zrMesh;
class zrFastParticles;
class GfxShader;
struct zrTag;

struct render_services {
    void (*createParticleShaders)() = nullptr;         // zrFastParticleManager::createShaders
    void (*releaseParticleShaders)() = nullptr;        // zrFastParticleManager::releaseShaders
    void (*releaseParticleDeviceObjects)() = nullptr;  // zrFastParticleManager::releaseDeviceObjects
    void (*restoreParticleDeviceObjects)() = nullptr;  // zrFastParticleManager::restoreDeviceObjects
    void (*clearBeams)() = nullptr;                    // zrFastParticleManager::clearBeams
    bool (*skyBoxCubeLoaded)(const zrSkyBox* skyBox) = nullptr;  // the sky box's cube texture exists
    int (*skyBoxCubeTexture)(const zrSkyBox* skyBox) = nullptr;  // its renderer texture handle, -1 while none
    bool (*backdropSkyBox)() = nullptr;  // the space backdrop has its sky box (the scene's backdrop_sky_box)
    // What the mesh drawing asks of the fast-particle manager.
    GfxShader* (*meshOverlay)() = nullptr;           // zrFastParticleManager::getMeshOverlay; null: none
    void (*particleSetStates)() = nullptr;           // zrFastParticleManager::setStates
    void (*setCloakConstants)(zrMesh* mesh, float factor) = nullptr;      // binds the cloak program
    void (*setHyperjumpConstants)(zrMesh* mesh, float factor) = nullptr;  // binds the jump program
    // What the model drawing asks of a fast-particle system attached to a node.
    void (*captureCamera)(zrFastParticles* system) = nullptr;  // drawn later with the scene's effects
    void (*drawTree)(zrFastParticles* system) = nullptr;       // drawn at once, with its children
    bool (*ownCamera)(const zrFastParticles* system) = nullptr;
    void (*setOwnCamera)(zrFastParticles* system, bool on) = nullptr;
    void (*skipNextDraw)(zrFastParticles* system) = nullptr;   // the skip-once flag
    void (*drawAnomaly)(void* anomaly, int pass) = nullptr;    // zrAnomalyFX::draw
    // What the node transition effects and the full-screen glow ask of the
    // fast-particle manager.
    zrFastParticles* (*createTransporter)(zrModel* node) = nullptr;  // a new zrFastTransporterFX, managed
    void (*setHyperjumpDirection)(bool reverse) = nullptr;  // the jump program's vertex constant "direction"
    int (*flareTexture)() = nullptr;                         // the device texture of "hjFlare.png"; 0 none
    void (*cloakGlowSetup)(float value, zrMesh* mesh, zrMatrix matrix) = nullptr;      // a glow section's set-up
    void (*hyperjumpGlowSetup)(float value, zrMesh* mesh, zrMatrix matrix) = nullptr;  // a glow section's set-up
    void (*drawBeams)(int glowMode) = nullptr;               // the frame's beams
    void (*drawAnomalyGlow)(zrAnomalyFX* effect) = nullptr;  // an anomaly effect's glow draw
    // What the tag effects (render/model/tag_effects.h) ask of the effects
    // and the fast-particle manager. Effects are handles of the effects
    // manager (0 none; `tag_release_effect` removes one); each entry made
    // here is added to its manager by the effects, which also attach it.
    zrFastParticles* (*createTagExplosion)(zrModel* node, zrTag* tag, bool large) = nullptr;  // zrFastExplosion
    zrFastParticles* (*createPlanetfall)(zrModel* node, int particles, int flag) = nullptr;   // zrFastPlanetfall
    void (*deleteFastParticles)(zrFastParticles* system) = nullptr;  // out of the manager, then deleted
    void (*markDead)(zrFastParticles* system) = nullptr;            // zrFastParticleManager::markDead
    int (*particlesLeft)(const zrFastParticles* system) = nullptr;  // the live particles; 0 used up
    // kind 2 shockwave, 3 3D shockwave, 4 smoke, 5 sparks at `centre` in the
    // node's space, its tunables read with (model, mod), attached to the node.
    int32_t (*createTagEffect)(int kind, zrModel* node, const zrVector& centre, const char* model,
                               const char* mod) = nullptr;
    // A zrLight ("flare3.bmp", type 9) at `at` shining along `direction`.
    int32_t (*createSpotlight)(zrModel* node, const zrVector& at, const zrVector& direction, float coneAngle,
                               float value, uint32_t colour, bool flag) = nullptr;
    // A zrElectricity (type 10) from `from` to `to` in the node's space with
    // the beam texture; attached through the node's effect anchor when it
    // has one, else to the node.
    int32_t (*createElectricity)(zrModel* node, const zrVector& from, const zrVector& to, float thickness,
                                 float alphaSpeed, float spread, float animStrength, const char* texture) = nullptr;
    // The numbered-frame sequences and videos, cached by name.
    bool (*frameSequenceCached)(const char* name) = nullptr;
    bool (*frameSequenceLoad)(const char* name, int frames) = nullptr;  // false: no first frame
    int (*frameSequenceFrame)(const char* name, int frame) = nullptr;   // a texture handle, -1 none
    bool (*videoIsOpen)(const char* name) = nullptr;
    bool (*videoOpen)(const char* name) = nullptr;                      // AviTexture::open
    bool (*videoSize)(const char* name, int* width, int* height) = nullptr;
    void (*videoCopyFrame)(const char* name, int texture, int frame) = nullptr;
    int (*boltTexture)() = nullptr;  // the device texture of "bolt.png"; 0 none
    // The loading screen (text centred, corner text bottom right) that the
    // model preloading shows between loads; the game's start-up fills it.
    void (*showLoadingScreen)(const char* text, const char* corner) = nullptr;
};
extern render_services render_import;
