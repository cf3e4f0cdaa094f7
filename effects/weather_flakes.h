#pragma once
// Falling flakes filling a sphere about the viewer: each is born at a random
// point of the sphere, falls with the common velocity plus a small random
// part, and is born again when it has fallen longer than its fall time or
// left the sphere (then on the sphere's surface), so the viewer stands in
// steady rain or snow wherever it goes. Flakes are camera-facing quads,
// stretched along the fall on the screen for rain. The creator makes the
// node follow the view matrix, so the base matrix is the camera's view.
#include "effects/particles.h"

struct zrWeatherFXParams {
    float radius = 100.0f;      // of the sphere the flakes live in
    float fallHeight = 100.0f;  // fallen in one fall time
    zrVector velocity{0, 0, 0};  // common, units a second, world frame
    float minSize = 0.5f;
    float maxSize = 3.0f;
    float minAlpha = 200.0f;  // 0..255
    float maxAlpha = 255.0f;
    float jitter = 0.1f;    // length of each flake's random velocity part
    float stretch = 1.0f;   // along the fall direction; 1 square
    float extraLife = 1.0f;  // seconds a flake lives past its fall time
    // Every field but the velocity back to its default.
    void setDefaults();
};

class zrWeatherFX : public zrParticleSystem {
public:
    zrWeatherFX(int particleCount, const zrVector& offset, const zrWeatherFXParams* params, int blendMode,
                const char* textureName, int typeId);

    int loadTexture() override;
    void initParticle(zrParticle& p) override;
    bool update() override;
    void queueBatch() override {}  // drawn by the effect itself
    void buildBillboards() override;
    void renderCustom() override;

    void pause() { paused = true; }
    void resume() { paused = false; }
    // Seconds a flake takes to fall `fallHeight`; a y velocity of 0 counts
    // as 1 unit a second, so the time stays finite.
    float fallTime() const;

    zrWeatherFXParams params;
    float spawnInterval = 0;  // seconds between births
    float lastTime = -1;      // -1: not updated since the load
    int32_t particleCount = 0;
    bool paused = false;
};
