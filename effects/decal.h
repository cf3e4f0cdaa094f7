#pragma once
// A decal: one textured square lying in a plane at a point (a scorch mark,
// an animated splash), at full opacity for a hold time, then fading out
// linearly and ending. Its picture is a numbered series played at a frame
// rate, looping or holding its last frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/animated_texture.h"
#include "effects/particles.h"

class zrDecal;

struct zrDecalParams {
    float holdTime = 10.0f;  // seconds at full opacity
    float fadeTime = 10.0f;  // seconds of the fade after the hold
    float size = 10.0f;      // half the square's edge
    zrVector pointU{0, 0, 1};  // gives the square's first axis from `centre`
    zrVector pointV{1, 0, 0};  // with pointU, the square's plane
    zrVector centre{0, 0, 0};  // in the node's frame; the effect's local offset
    float frameRate = 15.0f;
    bool loopFrames = true;  // false: the last frame stays
    // Drawn by the owner of `ownerList` instead of by itself; the decal
    // takes itself off the list when it goes.
    bool listed = false;
    std::vector<zrDecal*>* ownerList = nullptr;

    void setDefaults() { *this = zrDecalParams(); }
};

class zrDecal : public zrParticleSystem {
public:
    // `frameName` is the series' base name; empty: a plain square of the
    // vertex colour.
    zrDecal(const zrDecalParams* params, int blendMode, const char* frameName);
    ~zrDecal() override;

    int loadTexture() override;
    void clearParticles() override;
    void initParticle(zrParticle& p) override;
    bool update() override;
    void queueBatch() override;
    void renderCustom() override;

    zrDecalParams params;
    zrVector uAxis{0, 0, 0}, vAxis{0, 0, 0};
    // False when the three points lie in a line: the decal has no plane, so
    // it draws nothing, yet it ages and ends as any other.
    bool hasSquare = false;
    bool animated = false;
    std::unique_ptr<FrameSequence> frames;
    zrSpriteVertex vertices[4] = {};
};

// At most this many frames of a decal's series are loaded.
inline constexpr int decal_max_frames = 32;
