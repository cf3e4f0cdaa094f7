/*
 * Builds a box mesh under a single model node, registers that node in the model handle table, then
 * links a named group that refers to it by handle.
 */
#pragma once
// Model groups of one box for the collision and line-of-fire tests.
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "world/world.h"

namespace qvtest {

// A box mesh spanning `low`..`high` (model axes) as twelve listed triangles.
inline zrModel* crash_box_model(zrVector low, zrVector high) {
    auto* node = new zrModel;
    auto* m = new zrMesh;
    m->name = "box";
    // Bits 0, 1 and 2 of the corner number choose high x, y and z: corner 5 is high x, low y, high
    // z.
    for (int c = 0; c < 8; ++c) {
        zrVertex v{};
        v.x = c & 1 ? high.x : low.x;
        v.y = c & 2 ? high.y : low.y;
        v.z = c & 4 ? high.z : low.z;
        m->vertices.push_back(v);
    }
    // Each pair of triangles covers one side, wound so its normal points outwards as long as `low`
    // is below `high` on each axis.
    const uint16_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) m->listIndices.insert(m->listIndices.end(), {f[0], f[1], f[2]});
    m->boundsMin[0] = low.x, m->boundsMin[1] = low.y, m->boundsMin[2] = low.z;
    m->boundsMax[0] = high.x, m->boundsMax[1] = high.y, m->boundsMax[2] = high.z;
    // Counts the one node that holds the mesh.
    m->refCount = 1;
    node->mesh = m;
    return node;
}

inline object_group* crash_box_group(const char* name, zrVector low, zrVector high) {
    object_group* g = group_create(name);
    g->model = model_handles().insert(crash_box_model(low, high));
    group_link(g);
    return g;
}

}  // namespace qvtest
