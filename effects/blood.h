#pragma once
// Blood: a fountain of drops that fly from the effect's place under gravity,
// and the flat marks they leave where they reach the ground plane (height
// 0), held and faded by a splat effect of their own, which outlives its
// fountain until its last mark has gone.
#include <cstdint>
#include <string>

#include "effects/particles.h"

struct zrBloodSplatParams {
    float lifeTime = 10.0f;  // seconds a mark stays
    float fadeSpeed = 0.0f;  // alpha lost a second
    float size = 1.0f;       // half a mark's edge

    void setDefaults() { *this = zrBloodSplatParams(); }
};

struct zrBloodParams {
    float size = 1.0f;  // a drop's edge
    float speed = 1.0f;
    bool useDirection = false;   // launch along `direction` (in the node's frame), else anywhere
    zrVector direction{0, 1, 0};
    float variation = 1.0f;      // the random part added to a directed launch
    float gravity = -1.0f;
    float birthRate = 50.0f;     // first launches 1 / birthRate seconds apart; 0: all at once
    std::string splatTexture = "particle_blood1.bmp";
    zrBloodSplatParams splat;

    // Every field to its default but the direction.
    void setDefaults() {
        const zrVector keep = direction;
        *this = zrBloodParams();
        direction = keep;
    }
};

class zrBloodSplat : public zrParticleSystem {
public:
    // A splat starts without marks: they are added one by one as drops land.
    zrBloodSplat(const zrBloodSplatParams* params, const char* textureName, int typeId = 15);

    void initParticle(zrParticle& p) override;
    bool update() override;
    void buildBillboards() override;
    // A mark at (x, 0, z) of `at`, born `now` (seconds): a gone mark's slot
    // is taken first, and at the limit the oldest mark makes way.
    void addMark(const zrVector& at, float now);

    zrBloodSplatParams params;
    bool ended = false;  // its fountain has gone: it ends with its last mark
};

inline constexpr size_t blood_max_marks = 4096;

class zrBlood : public zrParticleSystem {
public:
    zrBlood(int particleCount, const zrVector& position, const zrBloodParams* params, int blendMode,
            const char* textureName, int typeId = 14);
    ~zrBlood() override;

    int loadTexture() override;
    void clearParticles() override;
    void initParticle(zrParticle& p) override;
    bool update() override;
    void queueBatch() override;
    void buildBillboards() override;
    void renderCustom() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    // The splat effect of this fountain; null once the manager has deleted it.
    zrBloodSplat* splatEffect() const;

    zrBloodParams params;
    float interval = 0;     // seconds between first launches
    float lastUpdate = -1;  // seconds; -1: never updated
    platform::handle32 splat{};
};
