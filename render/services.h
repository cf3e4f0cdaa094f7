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
    // The loading screen (text centred, corner text bottom right) that the
    // model preloading shows between loads; the game's start-up fills it.
    void (*showLoadingScreen)(const char* text, const char* corner) = nullptr;
};
extern render_services render_import;
