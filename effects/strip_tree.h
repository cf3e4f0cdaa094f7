#pragma once
// What the electric arc and the lightning bolt share: a tree of points whose
// every parent-child pair is one textured strip, drawn from a dynamic vertex
// buffer of its own with an index buffer filled once. The walks are
// iterative (a bolt's path may hold thousands of nodes) and visit the
// segments depth first, children in order, so that indices and vertices
// match.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/core.h"
#include "effects/particles.h"

// The most nodes one tree grows: 4 vertices a segment must stay within the
// 16-bit indices.
inline constexpr int sfx_tree_node_cap = 16384;

// For every segment, depth first: visit(parent, child); the child's own
// segments follow before its next sibling's.
template <class Node, class Visit>
void sfx_tree_walk(Node* root, Visit visit) {
    if (!root) return;
    std::vector<std::pair<Node*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        Node* node = stack.back().first;
        const size_t i = stack.back().second;
        if (i >= node->children.size()) {
            stack.pop_back();
            continue;
        }
        ++stack.back().second;
        Node* child = node->children[i];
        visit(*node, *child);
        if (!child->children.empty()) stack.emplace_back(child, 0);
    }
}

// Deletes a whole tree.
template <class Node>
void sfx_tree_free(Node* root) {
    if (!root) return;
    std::vector<Node*> all{root};
    sfx_tree_walk(root, [&](Node&, Node& child) { all.push_back(&child); });
    for (Node* n : all) delete n;
}

// The device side of a strip tree: its buffers and running counters.
struct sfx_strip_buffers {
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    // The device the buffers were made on: a gone device's buffers are
    // dropped, never released on another.
    sfx_device* owner = nullptr;
    uint64_t ownerSerial = 0;

    // Forgets buffers made on a device other than `device`.
    void adopt(sfx_device* device);
    // Makes the buffers for a tree of `nodes` nodes when missing (the
    // indices filled once from the tree), then refills the vertices with
    // `writeVertices` (taking the locked memory). False when there is
    // nothing to draw or a buffer cannot be made or locked.
    template <class Node, class WriteVertices>
    bool fill(sfx_device* device, Node* root, int nodes, WriteVertices writeVertices);
    // Both buffers' release (the vertex buffer alone on a device reset).
    void releaseVertices(sfx_device* device);
    void release(sfx_device* device);
    // Stream 0 and the indexed draw of every segment.
    void draw(sfx_device* device) const;
};

// Four vertices of the strip from `node` to `child`, in the x-y plane of
// the tree's frame, half `thickness` wide: 0 and 1 at the child, 2 and 3 at
// the node, v from `vChild` to `vNode`. A segment along z has no side: its
// quad collapses to the child's point and draws nothing.
void sfx_strip_quad(zrSpriteVertex out[4], const zrVector& node, const zrVector& child, float thickness,
                    uint32_t colour, float vChild, float vNode);

template <class Node, class WriteVertices>
bool sfx_strip_buffers::fill(sfx_device* device, Node* root, int nodes, WriteVertices writeVertices) {
    adopt(device);
    // Whatever fails below leaves nothing to draw this frame.
    vertexCount = 0;
    if (!device || !root || nodes < 2) return false;
    const int vertices = 4 * nodes - 4, indices = 6 * nodes - 6;
    if (!vertexBuffer) vertexBuffer = device->create_buffer(sfx_device::quad_vertices, vertices * 24);
    if (!indexBuffer) {
        indexBuffer = device->create_buffer(sfx_device::managed_indices, indices * 2);
        auto* out = indexBuffer ? static_cast<uint16_t*>(device->lock(indexBuffer, 0, indices * 2, 0)) : nullptr;
        if (!out) {
            // Made again, and filled, by a later frame.
            if (indexBuffer) device->release_buffer(indexBuffer);
            indexBuffer = 0;
            return false;
        }
        vertexCount = indexCount = 0;
        sfx_tree_walk(root, [&](Node&, Node&) {
            const uint16_t n = uint16_t(vertexCount);
            const uint16_t six[6] = {n, uint16_t(n + 1), uint16_t(n + 2), n, uint16_t(n + 2), uint16_t(n + 3)};
            for (int k = 0; k < 6; ++k) out[indexCount + k] = six[k];
            vertexCount += 4;
            indexCount += 6;
        });
        device->unlock(indexBuffer);
        vertexCount = 0;
    }
    if (!vertexBuffer) return false;
    auto* out = static_cast<zrSpriteVertex*>(device->lock(vertexBuffer, 0, vertices * 24, SFX_LOCK_DISCARD));
    if (!out) return false;
    writeVertices(out);
    device->unlock(vertexBuffer);
    return vertexCount > 0;
}
