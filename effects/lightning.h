#pragma once
// One forked lightning bolt shown for a fixed short time: from its start
// the bolt grows down in random zigzag segments until it passes below a
// ground level, forking now and then into side bolts that also run to the
// ground; every segment a textured strip added to the scene's colour.
#include <cstdint>
#include <vector>

#include "effects/particles.h"
#include "effects/strip_tree.h"

struct zrLightningParams {
    float groundLevel = 0;         // y (node's base frame) below which the bolt stops
    float thickness = 1.0f;        // half the width of every strip
    float lifetime = 1.0f;         // seconds shown, from the first update
    float tiling = 1.0f;           // texture v span of one segment
    float minSegmentLength = 10.0f;
    float maxSegmentLength = 30.0f;
    float minBranchChance = 10.0f;  // percent
    float maxBranchChance = 30.0f;  // percent

    void setDefaults() { *this = zrLightningParams(); }
};

struct zrBoltNode {
    zrVector position{0, 0, 0};
    std::vector<zrBoltNode*> children;  // owned; each the far end of one segment
};

class zrLightning : public zrParticleSystem {
public:
    zrLightning(const zrVector& offset, const zrLightningParams* params, int blendMode, const char* textureName,
                int typeId = 19);
    ~zrLightning() override;

    int loadTexture() override;
    void clearParticles() override;
    bool update() override;
    void queueBatch() override;
    void buildBillboards() override {}
    void renderCustom() override;
    void releaseDeviceObjects() override;

    // The bolt from the local offset (the first frame's work on a drawing
    // renderer); grown once.
    void buildBolt();
    // Grows one path from `node` down to the ground, with its forks.
    void growBolt(zrBoltNode* node);
    void freeTree();
    void writeVertices(zrSpriteVertex* out);

    zrLightningParams params;
    zrBoltNode* root = nullptr;
    int32_t nodeCount = 0;
    uint32_t startTime = 0;
    bool started = false;
    sfx_strip_buffers buffers;
};
