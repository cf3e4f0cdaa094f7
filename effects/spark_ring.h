#pragma once
// A ring of spark emitters: it draws nothing itself but places several
// sparks effects on a circle that turns and drifts, each throwing its
// sparks along the circle, for a fixed lifetime.
#include <cstdint>
#include <vector>

#include "effects/sparks.h"

struct zrSparkRingParams {
    float size = 2.0f;         // the sub-systems' spark size
    float variation = 4.0f;    // replaced by the steering before a spark is launched
    float gravity = -0.2f;
    float birthRate = 0.0f;
    float decaySpeed = 100.0f;
    bool colorify = false;
    int32_t numSystems = 10;
    float radius = 40.0f;
    float rotateSpeed = 0.1f;  // turns per second
    zrVector axis0{1, 0, 0};   // the circle's plane
    zrVector axis1{0, 1, 0};
    zrVector moveAxis{0, 0, 1};  // the way the centre drifts
    float moveSpeed = 0.0f;      // units per second
    float lifeTime = 10.0f;      // seconds from the last load

    // Every field to its default but the three axes.
    void setDefaults() {
        const zrVector a0 = axis0, a1 = axis1, move = moveAxis;
        *this = zrSparkRingParams();
        axis0 = a0, axis1 = a1, moveAxis = move;
    }
};

class zrSparkRing : public zrParticleSystem {
public:
    zrSparkRing(int particleCount, const zrVector& position, const zrSparkRingParams* params, int blendMode,
                const char* textureName, int typeId = 13);
    ~zrSparkRing() override;

    int loadTexture() override;
    void clearParticles() override;
    void preUpdate() override;
    bool update() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    // The sub-systems the ring steers; null for one the manager has
    // already deleted.
    zrSparks* subSystem(size_t i) const;
    // "NumSystems" as the ring uses it: 1 to 256.
    int systemCount() const;

    zrSparkRingParams params;
    // The sub-systems by handle: the manager owns and deletes them, and
    // may do so before the ring.
    std::vector<platform::handle32> subSystems;
    uint32_t startTime = 0;  // effect clock ms of the last load
    int32_t creatorCount = 0;
};
