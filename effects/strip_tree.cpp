/*
 * Keeps a strip tree's two buffers tied to the device that made them, and builds and draws its
 * quads. Both releases go through adopt first, so handles from another device are zeroed, not
 * released there.
 */
#include "effects/strip_tree.h"

void sfx_strip_buffers::adopt(sfx_device* device) {
    // The serial catches a different device at the same address.
    if (device == owner && (!device || device->deviceSerial == ownerSerial)) return;
    vertexBuffer = indexBuffer = 0;
    owner = device;
    ownerSerial = device ? device->deviceSerial : 0;
}

void sfx_strip_buffers::releaseVertices(sfx_device* device) {
    adopt(device);
    if (vertexBuffer && device) device->release_buffer(vertexBuffer);
    vertexBuffer = 0;
}

void sfx_strip_buffers::release(sfx_device* device) {
    releaseVertices(device);
    if (indexBuffer && device) device->release_buffer(indexBuffer);
    indexBuffer = 0;
}

void sfx_strip_buffers::draw(sfx_device* device) const {
    // A failed fill leaves vertexCount 0, so nothing is drawn.
    if (!device || device != owner || !vertexBuffer || !indexBuffer || vertexCount == 0) return;
    device->set_stream(vertexBuffer, 24, SFX_FVF_QUAD);
    device->draw_quads(indexBuffer, 0, vertexCount, indexCount / 6);
}

void sfx_strip_quad(zrSpriteVertex out[4], const zrVector& node, const zrVector& child, float thickness,
                    uint32_t colour, float vChild, float vNode) {
    // The segment turned a quarter in x-y: node (0,0), child (0,2), thickness 0.5 give w (-0.5,0),
    // so the edges lie at x 0.5 and -0.5.
    zrVector w(-(child.y - node.y), child.x - node.x, 0);
    if (w.lengthSquared() > 0) {
        w.normalize();
        w *= thickness;
        out[0] = {child.x - w.x, child.y - w.y, child.z, colour, 0, vChild};
        out[1] = {child.x + w.x, child.y + w.y, child.z, colour, 1, vChild};
        out[2] = {node.x + w.x, node.y + w.y, node.z, colour, 1, vNode};
        out[3] = {node.x - w.x, node.y - w.y, node.z, colour, 0, vNode};
        return;
    }
    // Without x-y length, normalizing would divide by zero.
    for (int k = 0; k < 4; ++k)
        out[k] = {child.x, child.y, child.z, colour, k == 1 || k == 2 ? 1.0f : 0.0f, k < 2 ? vChild : vNode};
}
