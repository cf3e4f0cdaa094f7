#pragma once
// Trees: 2,536 camera-facing billboards scattered over a 1,000 x 1,000
// square around the camera, cut from one atlas ("treeall01.tga"). The kind
// standing at a place follows the ground type and the climate's tree sets;
// they are drawn back to front after a radix sort by distance, alpha
// tested, faded out between view depths of about 333 and 667. The pass
// keeps the list of trees near the camera that the flocks steer around,
// owns the light of the flock models, and its device hooks carry the
// cloud billboards' buffers too.
#include <cstdint>

#include "terrain/ded2/vegetation.h"

class GfxShader;
struct ded2Tree;

inline constexpr int32_t ded2TreeInstanceCount = 2536;
inline constexpr float ded2TreeHalfWidth = 500.0f;
inline constexpr float ded2TreeRebuildMove = 25.0f;
inline constexpr float ded2TreeNearRadius = 100.0f;
inline constexpr float ded2TreeEyeReach = 1000.0f;
inline constexpr int32_t ded2TreeBufferBytes = 973824;  // 30,432 vertices

struct ded2TreeKind {
    ded2VegetationVertex vertices[4];  // top-left, top-right, bottom-right, bottom-left
    const ded2Tree* tree = nullptr;
};

struct ded2TreeInstance {
    float x = 0, y = 0, z = 0;  // from the camera cell's corner; y the ground
    int32_t groundType = 0;     // the type the kind was last chosen for
    uint8_t replace = 1;
    uint8_t visible = 0;
    int32_t variant = 0;        // 0..3, fixed
    ded2TreeKind* kind = nullptr;
};

struct ded2TreeObstacle {
    double x, y, z;
};

struct ded2TreeState {
    ded2TreeKind* kinds = nullptr;  // one per tree definition, in list order
    int32_t kindCount = 0;
    ded2TreeInstance instances[ded2TreeInstanceCount];
    float keys[ded2TreeInstanceCount] = {};  // distance to the camera
    int32_t texture = -1;        // -1 until the first draw
    int32_t buffer = 0;          // device vertex buffer; 0 is none
    uint8_t bufferFilled = 0;    // the buffer holds the last rebuild's vertices
    int32_t triangles = 0;       // of the last fill
    float lastFracX = 0, lastFracZ = 0;
    int32_t light = -1;          // the flock models' light; -1 none
    GfxShader* program = nullptr;
    float constants[9][4] = {};  // the registers of the last constants call
    int32_t rebuilds = 0;        // counted, for the tests
    uint8_t drawn = 0;           // the last pass drew its triangles
    // The instances in the order the last rebuild wrote them (farthest first).
    int32_t order[ded2TreeInstanceCount] = {};
};
extern ded2TreeState ded2Trees;
// The trees near the camera the ground flocks steer around.
extern ded2TreeObstacle ded2TreeObstacles[ded2TreeInstanceCount];
extern int32_t ded2TreeObstacleCount;

void ded2PlaceTree(ded2TreeInstance& tree, int32_t heightOnly);
// Device objects: the tree buffer (on a Direct3D renderer), then the
// cloud billboards' buffers; and their release.
void ded2TreeBufferCreate();
void ded2TreeBufferRelease();
void ded2CreateVegetationLight();
void ded2CreateTreeShader();
void ded2SetTreeShaderConstants(float fade);
// The kind a set's pick of definition `index` gives an instance of
// `variant`: (index div 4) x 4 + variant, held below the kind count.
int32_t ded2TreeKindIndex(int32_t index, int32_t variant, int32_t kindCount);
// Whether the pass rebuilds this frame: after a camera jump, in another
// cell, after a move of more than 25, or with a buffer not yet filled.
bool ded2TreesRebuildDue();
// The rebuild: instances moved and placed, obstacles listed, the camera
// remembered, and (eye low enough) the instances sorted and, when `out` is
// given, their vertices written there farthest first.
void ded2RebuildTrees(ded2VegetationVertex* out);
