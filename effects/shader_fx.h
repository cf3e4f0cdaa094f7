#pragma once
// Stand-ins for what the shader manager calls in the special effects (the
// fast-particle manager's programs, device objects and beams); the sky box's
// cube texture (effects/skybox.h) switches the glow on. They record the calls;
// the special-effects issue replaces them behind render/services.h.

// Calls seen since the last reset.
struct shader_fx_record {
    int createShaders = 0;
    int releaseShaders = 0;
    int releaseDeviceObjects = 0;
    int restoreDeviceObjects = 0;
    int clearBeams = 0;
};
extern shader_fx_record shader_fx_log;

// Fills the shader manager's calls into the effects (start-up does this once).
void shader_fx_register();
