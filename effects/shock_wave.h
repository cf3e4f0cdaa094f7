#pragma once
// The expanding fronts of an explosion drawn as textured geometry: a flat
// ring whose inner and outer edges grow and fade on their own, and a
// growing, fading sphere half as tall as wide. Either may add a second,
// separately tiled and scrolled texture over the first.
#include <cstdint>
#include <string>
#include <vector>

#include "effects/particles.h"

struct zrShockVertex {
    float x, y, z;
    uint32_t colour;
    float u1, v1, u2, v2;
};
static_assert(sizeof(zrShockVertex) == 32);

struct zrShockWaveParams {
    float innerScaleSpeed = 5.0f;
    float outerScaleSpeed = 10.0f;
    float innerAlphaSpeed = 100.0f;
    float outerAlphaSpeed = 100.0f;
    float innerRadius = 0.01f;
    float outerRadius = 0.01f;
    float innerAlpha = 200.0f;
    float outerAlpha = 255.0f;
    float textureTiling = 10.0f;
    float uSpeed = 1.0f;
    float vSpeed = 0.0f;
    float secondTiling = 10.0f;
    float secUSpeed = 1.0f;
    float secVSpeed = 0.0f;
    int32_t segments = 32;
    std::string secondTexture;
    bool useTransform = false;

    void setDefaults() { *this = zrShockWaveParams(); }
};

struct zrShockWave3DParams {
    float radius = 1.0f;
    float radiusSpeed = 10.0f;
    float startAlpha = 255.0f;
    float alphaSpeed = 100.0f;
    int32_t uSegments = 32;
    int32_t vSegments = 32;
    bool backfaceCull = true;
    bool useTransform = false;
    float uScrollSpeed = 1.0f;
    float vScrollSpeed = 1.0f;
    float secUScrollSpeed = 1.0f;
    float secVScrollSpeed = 1.0f;
    bool scrollFX = true;
    bool secScrollFX = true;
    std::string secondTexture;

    void setDefaults() { *this = zrShockWave3DParams(); }
};

// What the ring and the sphere share: the second texture, the scroll
// offsets, the clock and the strip they draw.
class zrShockWaveBase : public zrParticleSystem {
public:
    zrShockWaveBase(const zrVector& position, int blendMode, const char* textureName, int typeId);
    ~zrShockWaveBase() override;

    std::vector<zrShockVertex> vertices;
    std::vector<uint16_t> indices;
    int32_t secondTexture = -1;
    float scroll[4] = {0, 0, 0, 0};  // u and v of the first layer, u and v of the second
    uint32_t lastUpdate = 0;         // 0: never updated

protected:
    // Seconds since the last update; 0 the first time.
    float tick();
    // The base's texture, the second one, the offsets, the clock and the
    // geometry all fresh.
    void loadTextures(const std::string& second);
    // The strip with the render states the ring and the sphere share.
    void drawStrip(int cullMode);
};

class zrShockWave : public zrShockWaveBase {
public:
    zrShockWave(const zrVector& position, const zrShockWaveParams* params, int blendMode, const char* textureName,
                int typeId = 7);
    ~zrShockWave() override;

    int loadTexture() override;
    bool update() override;
    void queueBatch() override;
    void buildBillboards() override {}
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    zrShockWaveParams params;
};

class zrShockWave3D : public zrShockWaveBase {
public:
    zrShockWave3D(const zrVector& position, const zrShockWave3DParams* params, int blendMode,
                  const char* textureName, int typeId = 11);
    ~zrShockWave3D() override;

    int loadTexture() override;
    bool update() override;
    void queueBatch() override;
    void buildBillboards() override {}
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    zrShockWave3DParams params;
};
