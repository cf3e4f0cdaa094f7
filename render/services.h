#pragma once
// What the renderer's shader manager calls in the special effects above it
// (the fast-particle manager's programs and device objects, the beams queued
// for the frame, the sky box's cube texture). The effects fill the table at
// start-up; an entry that is null is skipped (and the sky box then counts as
// having no cube texture).
class zrSkyBox;

struct render_services {
    void (*createParticleShaders)() = nullptr;         // zrFastParticleManager::createShaders
    void (*releaseParticleShaders)() = nullptr;        // zrFastParticleManager::releaseShaders
    void (*releaseParticleDeviceObjects)() = nullptr;  // zrFastParticleManager::releaseDeviceObjects
    void (*restoreParticleDeviceObjects)() = nullptr;  // zrFastParticleManager::restoreDeviceObjects
    void (*clearBeams)() = nullptr;                    // zrFastParticleManager::clearBeams
    bool (*skyBoxCubeLoaded)(const zrSkyBox* skyBox) = nullptr;  // the sky box's cube texture exists
    int (*skyBoxCubeTexture)(const zrSkyBox* skyBox) = nullptr;  // its renderer texture handle, -1 while none
    bool (*backdropSkyBox)() = nullptr;  // the space backdrop has its sky box (the scene's backdrop_sky_box)
};
extern render_services render_import;
