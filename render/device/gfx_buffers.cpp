// GfxD3D: vertex and index buffers, lights and the directional light.
#include <algorithm>

#include "core/core.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

int GfxD3D::nextVertexBuffer = 0;
int GfxD3D::nextIndexBuffer = 0;

// ---- vertex buffers ----

gpu::result GfxD3D::makeVertexBuffer(GfxVertexBuffer& b) {
    gpu::pool memory = (b.usage & gpu::USAGE_DYNAMIC) ? gpu::pool::default_pool : gpu::pool::managed;
    b.buffer = 0;
    return device->create_vertex_buffer(b.count * b.stride, b.usage, gfx_vertex_fvf(b.format), memory, &b.buffer);
}

gpu::result GfxD3D::makeIndexBuffer(GfxIndexBuffer& b) {
    unsigned usage = b.dynamic ? (gpu::USAGE_DYNAMIC | gpu::USAGE_WRITEONLY) : gpu::USAGE_WRITEONLY;
    b.buffer = 0;
    return device->create_index_buffer(b.count * 2, usage, b.dynamic ? gpu::pool::default_pool : gpu::pool::managed,
                                       &b.buffer);
}

int GfxD3D::createVertexBuffer(int vertexCount, int format, int usage) {
    if (!device || vertexCount <= 0 || format < 0 || format >= GFX_VERTEX_FORMAT_COUNT) return GFX_NONE;
    GfxVertexBuffer b;
    b.format = format;
    b.count = vertexCount;
    b.stride = format == GFX_VERTEX_SHADER ? 68 : gfx_vertex_size(format);
    b.usage = unsigned(usage);
    if (failed(makeVertexBuffer(b))) return GFX_NONE;
    b.handle = nextVertexBuffer++;
    vertexBuffers[b.handle] = b;
    return b.handle;
}

int GfxD3D::releaseVertexBuffer(int handle) {
    auto it = vertexBuffers.find(handle);
    if (it == vertexBuffers.end()) return -1;
    if (device && it->second.buffer) device->release_buffer(it->second.buffer);
    vertexBuffers.erase(it);
    return 0;
}

void* GfxD3D::lockVertexBuffer(int handle, int first, int count, int flags) {
    auto it = vertexBuffers.find(handle);
    if (!device || it == vertexBuffers.end() || !it->second.buffer) return nullptr;
    const GfxVertexBuffer& b = it->second;
    unsigned lockFlags = unsigned(flags);
    // A dynamic buffer is always refilled: its old contents are discarded.
    if (b.usage & gpu::USAGE_DYNAMIC) lockFlags |= gpu::LOCK_DISCARD;
    void* bits = nullptr;
    if (failed(device->lock_buffer(b.buffer, first * b.stride, count * b.stride, lockFlags, &bits))) return nullptr;
    return bits;
}

void GfxD3D::unlockVertexBuffer(int handle) {
    auto it = vertexBuffers.find(handle);
    if (device && it != vertexBuffers.end() && it->second.buffer) failed(device->unlock_buffer(it->second.buffer));
}

int GfxD3D::getVertexCount(int handle) {
    auto it = vertexBuffers.find(handle);
    return it == vertexBuffers.end() ? 0 : it->second.count;
}

int GfxD3D::getVertexFormat(int handle) {
    auto it = vertexBuffers.find(handle);
    return it == vertexBuffers.end() ? GFX_VERTEX_FORMAT_COUNT : it->second.format;
}

// ---- index buffers ----

int GfxD3D::createIndexBufferOf(int indexCount, bool dynamic) {
    if (!device || indexCount <= 0) return GFX_NONE;
    GfxIndexBuffer b;
    b.count = indexCount;
    b.dynamic = dynamic;
    if (failed(makeIndexBuffer(b))) return GFX_NONE;
    b.handle = nextIndexBuffer++;
    indexBuffers[b.handle] = b;
    return b.handle;
}

int GfxD3D::createIndexBuffer(int indexCount) { return createIndexBufferOf(indexCount, false); }

int GfxD3D::createDynamicIndexBuffer(int indexCount) { return createIndexBufferOf(indexCount, true); }

int GfxD3D::releaseIndexBuffer(int handle) {
    auto it = indexBuffers.find(handle);
    if (it == indexBuffers.end()) return -1;
    if (device && it->second.buffer) device->release_buffer(it->second.buffer);
    indexBuffers.erase(it);
    return 0;
}

uint16_t* GfxD3D::lockIndexBuffer(int handle, int first, int count) {
    auto it = indexBuffers.find(handle);
    if (!device || it == indexBuffers.end() || !it->second.buffer) return nullptr;
    const GfxIndexBuffer& b = it->second;
    void* bits = nullptr;
    gpu::result r = b.dynamic ? device->lock_buffer(b.buffer, 0, b.count * 2, gpu::LOCK_DISCARD, &bits)
                              : device->lock_buffer(b.buffer, first * 2, count * 2, 0, &bits);
    if (failed(r)) return nullptr;
    return static_cast<uint16_t*>(bits);
}

void GfxD3D::unlockIndexBuffer(int handle) {
    auto it = indexBuffers.find(handle);
    if (device && it != indexBuffers.end() && it->second.buffer) failed(device->unlock_buffer(it->second.buffer));
}

int GfxD3D::getIndexCount(int handle) {
    auto it = indexBuffers.find(handle);
    return it == indexBuffers.end() ? 0 : it->second.count;
}

void GfxD3D::releaseDynamicBuffers() {
    for (auto& [handle, b] : vertexBuffers) {
        if (!(b.usage & gpu::USAGE_DYNAMIC) || !b.buffer) continue;
        device->release_buffer(b.buffer);
        b.buffer = 0;
    }
    for (auto& [handle, b] : indexBuffers) {
        if (!b.dynamic || !b.buffer) continue;
        device->release_buffer(b.buffer);
        b.buffer = 0;
    }
}

void GfxD3D::restoreDynamicBuffers() {
    for (auto& [handle, b] : vertexBuffers)
        if ((b.usage & gpu::USAGE_DYNAMIC) && !b.buffer) failed(makeVertexBuffer(b));
    for (auto& [handle, b] : indexBuffers)
        if (b.dynamic && !b.buffer) failed(makeIndexBuffer(b));
}

// ---- lights ----

namespace {

int floats_to_colour(const float c[4]) {
    auto byte = [](float f) { return uint32_t(int(f * 255.0f)) & 255u; };
    return int(byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]));
}

}  // namespace

GfxLight* GfxD3D::findLight(int light) {
    auto it = lights.find(light);
    return it == lights.end() ? nullptr : &it->second;
}

void GfxD3D::sendLight(int handle) {
    GfxLight* l = findLight(handle);
    if (l && device) failed(device->set_light(handle, l->light));
}

int GfxD3D::createLight() {
    int handle = 0;
    while (lights.count(handle)) ++handle;
    if (device) device->light_enable(handle, true);
    GfxLight l;
    l.enabled = true;
    lights[handle] = l;
    return handle;
}

int GfxD3D::getLightCount() {
    return int(std::count_if(lights.begin(), lights.end(), [](const auto& e) { return e.second.enabled; }));
}

int GfxD3D::getLightByOrdinal(int ordinal) {
    if (ordinal < 0 || ordinal >= int(lights.size())) return GFX_NONE;
    auto it = lights.begin();
    std::advance(it, ordinal);
    return it->first;
}

void GfxD3D::deleteLight(int light) {
    if (!findLight(light)) return;
    enableLight(light, false);
    lights.erase(light);
}

void GfxD3D::setLightDirection(int light, const zrVector* d) {
    GfxLight* l = findLight(light);
    if (!l || !d) return;
    l->light.direction[0] = d->x, l->light.direction[1] = d->y, l->light.direction[2] = d->z;
    sendLight(light);
}

void GfxD3D::setLightPosition(int light, const zrVector* p) {
    GfxLight* l = findLight(light);
    if (!l || !p) return;
    l->light.position[0] = p->x, l->light.position[1] = p->y, l->light.position[2] = p->z;
    sendLight(light);
}

void GfxD3D::setLightDiffuse(int light, int colour) {
    if (GfxLight* l = findLight(light)) gfx_colour_to_floats(colour, l->light.diffuse), sendLight(light);
}

void GfxD3D::setLightSpecular(int light, int colour) {
    if (GfxLight* l = findLight(light)) gfx_colour_to_floats(colour, l->light.specular), sendLight(light);
}

void GfxD3D::setLightAmbient(int light, int colour) {
    if (GfxLight* l = findLight(light)) gfx_colour_to_floats(colour, l->light.ambient), sendLight(light);
}

void GfxD3D::setLightRange(int light, float range) {
    if (GfxLight* l = findLight(light)) l->light.range = range, sendLight(light);
}

void GfxD3D::setLightFalloff(int light, float falloff) {
    if (GfxLight* l = findLight(light)) l->light.falloff = falloff, sendLight(light);
}

void GfxD3D::setLightAttenuation(int light, float a0, float a1, float a2) {
    GfxLight* l = findLight(light);
    if (!l) return;
    l->light.attenuation0 = a0, l->light.attenuation1 = a1, l->light.attenuation2 = a2;
    sendLight(light);
}

void GfxD3D::setLightSpotAngles(int light, float inner, float outer) {
    GfxLight* l = findLight(light);
    if (!l) return;
    l->light.theta = inner, l->light.phi = outer;
    sendLight(light);
}

void GfxD3D::enableLight(int light, bool on) {
    GfxLight* l = findLight(light);
    if (!l) return;
    if (device) device->light_enable(light, on);
    l->enabled = on;
}

void GfxD3D::setLightType(int light, int type) {
    GfxLight* l = findLight(light);
    if (!l) return;
    if (type >= GFX_LIGHT_POINT && type <= GFX_LIGHT_DIRECTIONAL) l->light.type = type;
    sendLight(light);
}

void GfxD3D::getLightType(int light, int* out) {
    if (GfxLight* l = findLight(light); l && out) *out = l->light.type;
}

void GfxD3D::getLightDirection(int light, zrVector* out) {
    if (GfxLight* l = findLight(light); l && out)
        out->x = l->light.direction[0], out->y = l->light.direction[1], out->z = l->light.direction[2];
}

void GfxD3D::getLightPosition(int light, zrVector* out) {
    if (GfxLight* l = findLight(light); l && out)
        out->x = l->light.position[0], out->y = l->light.position[1], out->z = l->light.position[2];
}

void GfxD3D::getLightDiffuse(int light, int* out) {
    if (GfxLight* l = findLight(light); l && out) *out = floats_to_colour(l->light.diffuse);
}

void GfxD3D::getLightSpecular(int light, int* out) {
    if (GfxLight* l = findLight(light); l && out) *out = floats_to_colour(l->light.specular);
}

void GfxD3D::getLightAmbient(int light, int* out) {
    if (GfxLight* l = findLight(light); l && out) *out = floats_to_colour(l->light.ambient);
}

void GfxD3D::getLightRange(int light, float* out) {
    if (GfxLight* l = findLight(light); l && out) *out = l->light.range;
}

void GfxD3D::getLightFalloff(int light, float* out) {
    if (GfxLight* l = findLight(light); l && out) *out = l->light.falloff;
}

void GfxD3D::getLightAttenuation(int light, float* a0, float* a1, float* a2) {
    GfxLight* l = findLight(light);
    if (!l) return;
    if (a0) *a0 = l->light.attenuation0;
    if (a1) *a1 = l->light.attenuation1;
    if (a2) *a2 = l->light.attenuation2;
}

void GfxD3D::getLightSpotAngles(int light, float* inner, float* outer) {
    GfxLight* l = findLight(light);
    if (!l) return;
    if (inner) *inner = l->light.theta;
    if (outer) *outer = l->light.phi;
}

void GfxD3D::isLightEnabled(int light, bool* out) {
    if (GfxLight* l = findLight(light); l && out) *out = l->enabled;
}

void GfxD3D::restoreLights() {
    if (!device) return;
    for (auto& [handle, l] : lights) {
        device->set_light(handle, l.light);
        device->light_enable(handle, l.enabled);
    }
}

// ---- the directional light of the shader techniques ----

zrDirLight& zrDirLight::instance() {
    static zrDirLight light;
    return light;
}

zrDirLight::zrDirLight() : direction(1, 1, 0) { direction.normalize(); }

void zrDirLight::setDirection(const zrVector& d) {
    direction = d;
    if (direction.length() > 0) direction.normalize();
}

void zrDirLight::setColour(float r, float g, float b) {
    colour[0] = r, colour[1] = g, colour[2] = b;
}

void zrDirLight::setIntensity(float value) { intensity = value; }
