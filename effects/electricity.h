#pragma once
// A crackling electric arc from the effect's place to an end point: a
// jagged main arc of straight segments with random side branches, every
// segment a textured strip whose texture scrolls along it, the whole arc
// jittering every frame and fading by a fixed step per drawn frame.
#include <cstdint>
#include <vector>

#include "effects/particles.h"
#include "effects/strip_tree.h"

struct zrElectricityParams {
    zrVector endPoint{0, 0, 0};  // in the frame of the node's base matrix
    float thickness = 1.0f;      // half the width of every strip
    float startAlpha = 255.0f;   // the whole arc's alpha; falls every update
    float alphaSpeed = 150.0f;   // alpha lost per update
    float tiling = 2.0f;         // texture v span of one segment
    float scrollSpeed = 1.0f;    // texture v added per update
    int32_t maxTreeDepth = 10;   // most nodes in one side branch
    int32_t mainSubDivs = 8;     // inner nodes of the main arc
    bool animate = true;         // jitter the arc every frame
    float animStrength = 0.5f;   // distance of the jitter
    float spread = 2.0f;         // distance of the scatter of new nodes
    bool animateStart = true;    // kept in the tunables; changes nothing
    bool animateEnd = true;      // kept in the tunables; changes nothing

    // Every field to its default but the end point.
    void setDefaults() {
        const zrVector end = endPoint;
        *this = zrElectricityParams();
        endPoint = end;
    }
};

// The most inner nodes of a main arc and the longest side branch a
// tunables file can ask for.
inline constexpr int32_t arc_max_subdivisions = 1024;
inline constexpr int32_t arc_max_branch_depth = 64;

struct zrArcNode {
    zrVector position{0, 0, 0};      // where it is drawn
    zrVector basePosition{0, 0, 0};  // where it was made; the jitter is about it
    std::vector<zrArcNode*> children;  // owned; each the far end of one segment
};

class zrElectricity : public zrParticleSystem {
public:
    zrElectricity(const zrVector& offset, const zrElectricityParams* params, int blendMode, const char* textureName,
                  int typeId = 10);
    ~zrElectricity() override;

    int loadTexture() override;
    void clearParticles() override;
    bool update() override;
    void queueBatch() override;
    void buildBillboards() override {}
    void renderCustom() override;
    void releaseDeviceObjects() override;
    int readParameters(const char* model, const char* mod) override;
    int writeParameters(const char* model, const char* mod) override;

    // The tree from the local offset to the end point (the first frame's
    // work on a drawing renderer).
    void buildTree();
    void addBranch(zrArcNode* parent, int depth);
    void jitterTree();
    void freeTree();
    // The strips of the whole tree into `out` (4 a segment).
    void writeVertices(zrSpriteVertex* out);

    zrElectricityParams params;
    zrArcNode* root = nullptr;
    int32_t nodeCount = 0;
    float scroll = 0;
    sfx_strip_buffers buffers;

private:
    // Main nodes still to come while the tree grows: a branch leaves room
    // for them under the node cap.
    int32_t reserved = 0;
};
