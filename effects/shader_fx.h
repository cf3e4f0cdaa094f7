#pragma once
// Stand-ins for what the shader manager calls in the special effects (the
// fast-particle manager's programs, device objects and beams); the sky box's
// cube texture (effects/skybox.h) switches the glow on. They record the calls
// (the device objects' release and restore also reach the fast-particle
// manager); the special-effects issue replaces them behind render/services.h.

// Calls seen since the last reset.
struct shader_fx_record {
    int createShaders = 0;
    int releaseShaders = 0;
    int releaseDeviceObjects = 0;
    int restoreDeviceObjects = 0;
    int clearBeams = 0;
    // The node effects' and the glow's calls.
    int transportersMade = 0;
    int hyperjumpDirections = 0;
    bool hyperjumpReverse = false;  // the last "direction" given
    int cloakGlowSetups = 0;
    int hyperjumpGlowSetups = 0;
    float lastGlowSetupValue = 0;
    int beamDraws = 0;
    int lastBeamMode = -1;
    int anomalyGlowDraws = 0;
};
extern shader_fx_record shader_fx_log;

// The transition effects' calls record too: the transporter particles (no
// system is made yet), the jump program's direction, the glow sections'
// cloak and jump set-ups (the default technique, so the sections show), the
// beams and anomaly glows (nothing to draw). The jump flare is "hjFlare.png"
// of the resource sets, loaded once per device.
// Fills the shader manager's calls into the effects (start-up does this once).
void shader_fx_register();
