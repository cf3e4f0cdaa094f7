// The fast-particle manager's services to the rest of the 3D view: the turret
// beams of the frame with their flares, and the programs, constants, states
// and textures with which the model code draws a cloaking or jumping model.
#include <algorithm>
#include <cmath>

#include "effects/fast_shaders.h"
#include "render/render.h"

namespace {

// Direct3D's numbers for the states set here.
enum : int {
    fs_blend_one = 2, fs_cull_none = 1, fs_cull_cw = 2, fs_cull_ccw = 3, fs_rs_srcblend = 19, fs_rs_destblend = 20,
    fs_rs_alphablendenable = 27,
};

sfx_device* fs_device() { return fast_particles_device ? fast_particles_device() : nullptr; }

zrVector fs_normalized(const zrVector& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? zrVector(v.x / l, v.y / l, v.z / l) : zrVector(0, 0, 0);
}

zrVector fs_cross(const zrVector& a, const zrVector& b) {
    return zrVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The texture coordinates of a quad's corners, in vertex order.
const float fs_corner_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Quads written into the beam buffer, flushed as an indexed list whenever it
// is full and at the end.
class beam_batch {
public:
    beam_batch(sfx_device& d, uint32_t vb, uint32_t ib, int capacity) : d(d), vb(vb), ib(ib), capacity(capacity) {}
    void quad(const zrVector corners[4]) {
        if (count == capacity) flush();
        if (!v) v = static_cast<zrBeamVertex*>(d.lock(vb, 0, capacity * 4 * int(sizeof(zrBeamVertex)), SFX_LOCK_DISCARD));
        if (!v) return;  // a failed lock loses this quad, never writes past
        for (int k = 0; k < 4; ++k)
            v[count * 4 + k] = {corners[k].x, corners[k].y, corners[k].z, 0xFFFFFFFFu, fs_corner_uv[k][0],
                                fs_corner_uv[k][1]};
        ++count;
    }
    void flush() {
        if (!v) return;
        d.unlock(vb);
        v = nullptr;
        if (count > 0) {
            d.set_stream(vb, int(sizeof(zrBeamVertex)), SFX_FVF_QUAD);
            d.draw_quads(ib, 0, 4 * count, count);
        }
        count = 0;
    }

private:
    sfx_device& d;
    uint32_t vb, ib;
    int capacity;
    zrBeamVertex* v = nullptr;
    int count = 0;
};

// A square flare of half-size s about q, at q's depth.
void flare_quad(beam_batch& batch, const zrVector& q, float s) {
    const zrVector c[4] = {zrVector(q.x - s, q.y - s, q.z), zrVector(q.x + s, q.y - s, q.z),
                           zrVector(q.x + s, q.y + s, q.z), zrVector(q.x - s, q.y + s, q.z)};
    batch.quad(c);
}

// transpose(M x V x P), M applied first, as the programs take their matrices.
zrMatrix fs_view_proj() {
    zrMatrix M, V, P;
    gfx->getMWM(&M);
    gfx->getWVM(&V);
    gfx->getPM(&P);
    const zrMatrix all = P * (V * M);
    zrMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = all.m[r * 4 + c];
    return t;
}

// Both stages' tables; a name a stage does not have is refused by it alone.
void fs_set_float(GfxShader* s, const char* name, float value) {
    s->getVertexConstants()->set_float(name, value);
    if (s->hasPixelConstants()) s->getPixelConstants()->set_float(name, value);
}

// The shared constants of the cloak and the jump: the largest extent of the
// mesh's box halved and the effect's time.
void fs_effect_constants(GfxShader* shader, const zrMesh* bounds, float t) {
    float e = 0;
    if (bounds)
        for (int k = 0; k < 3; ++k) e = std::max(e, std::fabs(bounds->boundsMax[k] - bounds->boundsMin[k]));
    const float r = e / 2;
    shader->apply();
    ShaderMgr::instance()->useDirectLight(shader);
    const float blend[4] = {r, t, t, t};
    shader->getVertexConstants()->set_vector("blendParams", blend);
    if (shader->hasPixelConstants()) shader->getPixelConstants()->set_vector("blendParams", blend);
    fs_set_float(shader, "outerRadius", r);
    fs_set_float(shader, "time_A", t);
    fs_set_float(shader, "time", t);
    fs_set_float(shader, "time_B", t);
}

void fs_set_direction(GfxShader* shader, bool reverse) {
    if (!shader) return;
    shader->getVertexConstants()->set_bool("direction", reverse);
    if (shader->hasPixelConstants()) shader->getPixelConstants()->set_bool("direction", reverse);
}

void fs_mesh_setup(GfxShader* shader, float t, const zrMesh* bounds, bool jump) {
    zrFastParticleManager* m = zrFastParticleManager::instance();
    if (!gfx || !shader) {
        // Without the programs the model still draws, plainly lit.
        ShaderMgr::instance()->useDefaultTechnique();
        return;
    }
    const zrMatrix vp = fs_view_proj();
    shader->getVertexConstants()->set_matrix("view_proj_matrix", vp.m);
    if (jump) {
        const bool reverse = t < 0;
        m->setHyperjumpConstants(bounds, std::fabs(t));
        fs_set_direction(shader, reverse);
    } else {
        m->setCloakConstants(bounds, t);
    }
    m->setStates();
}

}  // namespace

// ---- beams ----

void zrFastParticleManager::drawBeams(bool glowPass) {
    sfx_device* device = fs_device();
    if (beams.empty() || !gfx || !device || !beamVertexBuffer || !beamIndexBuffer || beamDevice != device ||
        device->deviceSerial != beamDeviceSerial || beamCapacity < 1)
        return;
    if (beamTextureOwner != uint64_t(gfx->serialNumber())) {
        beamTextureOwner = uint64_t(gfx->serialNumber());
        beamTexture = gfx->loadTexture("beam18.tga", 21, 1, 0, 0);
        beamFlareTexture = gfx->loadTexture("flare7.bmp", 21, 1, 0, 0);
    }
    gfx->pushMWM();
    gfx->pushWVM();
    gfx->identityMWM();
    gfx->identityWVM();
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setState(GFX_STATE_SPECULARENABLE, 0);
    gfx->setState(GFX_STATE_LIGHTING, 0);
    gfx->pushState(GFX_STATE_SRCBLEND, fs_blend_one);
    gfx->pushState(GFX_STATE_DESTBLEND, fs_blend_one);
    device->set_render_state(fs_rs_srcblend, fs_blend_one);
    device->set_render_state(fs_rs_destblend, fs_blend_one);
    shader_programs_unbind();
    gfx->setPixelShader(0);
    device->set_render_state(fs_rs_alphablendenable, 1);
    device->set_alpha_test(false);
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    for (int a : {gpu::SAMP_ADDRESSU, gpu::SAMP_ADDRESSV, gpu::SAMP_ADDRESSW})
        gfx->setSamplerState(0, a, gpu::TADDRESS_CLAMP);
    gfx->pushState(GFX_STATE_CULLMODE, fs_cull_none);
    gfx->flushStates();

    auto* idx = static_cast<uint16_t*>(device->lock(beamIndexBuffer, 0, beamCapacity * 12, SFX_LOCK_DISCARD));
    if (idx) {
        for (int q = 0; q < beamCapacity; ++q) {
            const int b = 4 * q;
            for (int k : {b, b + 1, b + 2, b + 2, b + 3, b}) *idx++ = uint16_t(k);
        }
        device->unlock(beamIndexBuffer);
    }
    const auto width = [glowPass](const beam_record& b) {
        return glowPass ? (b.big ? 25.0f : 1.0f) : (b.big ? 45.0f : 2.0f);
    };
    const auto skipped = [glowPass](const beam_record& b) { return glowPass && b.start.z > 10000; };

    if (idx) {
        gfx->setTexture(beamTexture, 0);
        gfx->flushStates();
        beam_batch batch(*device, beamVertexBuffer, beamIndexBuffer, beamCapacity);
        for (const beam_record& b : beams) {
            if (skipped(b)) continue;
            const float w = width(b);
            zrMatrix inverse;
            zrMatrix::inverse(inverse, b.cameraMatrix);
            const zrVector E = inverse.getTranslation();
            const zrVector d = b.end - b.start;
            zrVector side[2];
            const zrVector ends[2] = {b.start, b.end};
            for (int k = 0; k < 2; ++k) side[k] = fs_normalized(fs_cross(d, fs_normalized(E - ends[k]))) * (w / 2);
            const zrVector c[4] = {b.start + side[0], b.start - side[0], b.end + side[1], b.end - side[1]};
            batch.quad(c);
        }
        batch.flush();

        gfx->setTexture(beamFlareTexture, 0);
        gfx->flushStates();
        beam_batch flares(*device, beamVertexBuffer, beamIndexBuffer, beamCapacity);
        for (const beam_record& b : beams) {
            if (skipped(b)) continue;
            const float h = width(b) / 2;
            if (b.start.z < 0 || b.end.z < 0) {
                // Where the beam crosses depth 1; a beam parallel to the view
                // plane never crosses it.
                const zrVector u = fs_normalized(b.end - b.start);
                if (u.z != 0) flare_quad(flares, b.start + u * ((1 - b.start.z) / u.z), 4 * h);
            }
            flare_quad(flares, b.start, h);
            flare_quad(flares, b.end, 2 * h);
        }
        flares.flush();
    }

    gfx->popState(GFX_STATE_CULLMODE);
    gfx->setState(GFX_STATE_CULLMODE, fs_cull_ccw);
    gfx->popMWM();
    gfx->popWVM();
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
}

// ---- programs, textures and buffers ----

void zrFastParticleManager::createShaders() {
    if (!gfx || !gfx->isD3D()) return;
    gpu::device* d = shader_device();
    // Both take the 40-byte mesh vertex.
    if (!cloakShader) {
        cloakShader = new GfxShader("cloak device shader", "cloak_1_1.vsh", "vs_main", "vs_1_1", true, "ps_main",
                                    "ps_1_1");
        cloakShader->createDeclaration(plain_mesh_declaration);
    }
    if (!hyperjumpShader) {
        hyperjumpShader = new GfxShader("hyperjump external view shader", "hjump_1_1.vsh", "vs_main", "vs_1_1", true,
                                        "ps_main", "ps_1_1");
        hyperjumpShader->createDeclaration(plain_mesh_declaration);
    }
    if (!d) return;
    // Ids kept from a device that is gone name nothing here, or worse another
    // surface of this one: they are dropped, never taken as made (a release
    // would then free a surface this device gave someone else).
    if (textureDeviceSerial != d->serial()) tunnelSurface = hyperjumpFlareTexture = boltTexture = 0;
    textureDeviceSerial = d->serial();
    struct slot {
        const char* file;
        int* texture;
    };
    for (const slot& s : {slot{"hspace.png", &tunnelSurface}, slot{"hjFlare.png", &hyperjumpFlareTexture},
                          slot{"bolt.png", &boltTexture}}) {
        if (*s.texture) continue;
        *s.texture = shader_texture_from_sets(*d, s.file);
        if (!*s.texture) {
            // The later textures and the beam buffers are not made: no beams.
            gfx_log.info("Couldn't load %s!\n", s.file);
            return;
        }
    }
    createBeamBuffers();
}

void zrFastParticleManager::createBeamBuffers() {
    sfx_device* device = fs_device();
    if (!device) return;
    if (beamDevice != device || device->deviceSerial != beamDeviceSerial) beamVertexBuffer = beamIndexBuffer = 0;
    beamDevice = device;
    beamDeviceSerial = device->deviceSerial;
    beamCapacity = 100;
    if (!beamVertexBuffer)
        beamVertexBuffer = device->create_buffer(sfx_device::quad_vertices, beamCapacity * 4 * int(sizeof(zrBeamVertex)));
    if (!beamIndexBuffer) beamIndexBuffer = device->create_buffer(sfx_device::quad_indices, beamCapacity * 12);
}

void zrFastParticleManager::releaseShaders() {
    delete cloakShader;
    delete hyperjumpShader;
    cloakShader = hyperjumpShader = nullptr;
    gpu::device* d = shader_device();
    const bool textureLive = d && d->serial() == textureDeviceSerial;
    for (int* t : {&tunnelSurface, &hyperjumpFlareTexture, &boltTexture}) {
        if (*t && textureLive) d->release(*t);
        *t = 0;
    }
    // Only the device that made the buffers releases them.
    sfx_device* device = fs_device();
    const bool bufferLive = device && device == beamDevice && device->deviceSerial == beamDeviceSerial;
    for (uint32_t* b : {&beamVertexBuffer, &beamIndexBuffer}) {
        if (*b && bufferLive) device->release_buffer(*b);
        *b = 0;
    }
}

void zrFastParticleManager::setCloakConstants(const zrMesh* bounds, float t) {
    if (cloakShader) fs_effect_constants(cloakShader, bounds, t);
    else ShaderMgr::instance()->useDefaultTechnique();
}

void zrFastParticleManager::setHyperjumpConstants(const zrMesh* bounds, float t) {
    if (hyperjumpShader) fs_effect_constants(hyperjumpShader, bounds, t);
    else ShaderMgr::instance()->useDefaultTechnique();
}

void zrFastParticleManager::setStates() {
    if (!gfx) return;
    // No pixel stage of either kind: the stages below colour the mesh.
    gfx->setPixelShader(-1);
    if (gpu::device* d = shader_device()) d->set_pixel_program(0);
    gfx->setState(GFX_STATE_CULLMODE, fs_cull_cw);
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG2);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(1, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(1, gpu::TSS_COLORARG2, gpu::TA_CURRENT);
    gfx->setTextureStageState(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
}

void cloak_mesh_setup(float t, const zrMesh* bounds, zrMatrix) {
    fs_mesh_setup(zrFastParticleManager::instance()->cloakShader, t, bounds, false);
}

void hyperjump_mesh_setup(float t, const zrMesh* bounds, zrMatrix) {
    fs_mesh_setup(zrFastParticleManager::instance()->hyperjumpShader, t, bounds, true);
}

void hyperjump_set_direction(bool reverse) { fs_set_direction(zrFastParticleManager::instance()->hyperjumpShader, reverse); }
