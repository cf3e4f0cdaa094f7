#pragma once
// A straight, camera-facing textured beam between two points that fades
// out over time, its texture repeated along it and scrolling, with an
// optional flare at its start that shows when the beam points at the eye.
#include <cstdint>
#include <string>

#include "effects/particles.h"

// Seconds the last drawn frame took, which the beams fade and scroll by;
// the effects' frame sets it before the passes.
extern float sfx_frame_time;

struct zrLaserParams {
    zrVector endPoint{0, 0, 0};  // in the frame of the node's base matrix
    float thickness = 2.0f;      // half the beam's width; the unit of the flare's size
    float startAlpha = 255.0f;
    float endAlpha = 255.0f;
    float startAlphaSpeed = 250.0f;
    float endAlphaSpeed = 250.0f;
    float tiling = 10.0f;
    float scrollSpeed = 0.0f;
    std::string flareTexture;
    bool fadeFlare = true;
    float flareSize = 1.0f;

    // Every field to its default but the end point.
    void setDefaults() {
        const zrVector end = endPoint;
        *this = zrLaserParams();
        endPoint = end;
    }
};

class zrLaser : public zrParticleSystem {
public:
    zrLaser(const zrVector& position, const zrLaserParams* params, int blendMode, const char* textureName,
            int typeId = 8);
    ~zrLaser() override;

    int loadTexture() override;
    bool update() override;
    void queueBatch() override;
    void buildBillboards() override {}
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    zrLaserParams params;
    int32_t flareTexture = -1;
    zrSpriteVertex flare[4] = {};
    zrSpriteVertex beam[4] = {};
    float scroll = 0;
    // Decided: the flare starts dark and brightens as the beam turns to the eye.
    float flareBrightness = 0;
    // False while the beam has no direction or no side (zero length, or its
    // start and end on one line of sight): it is not drawn that frame.
    bool drawable = false;
};
