/*
 * Draws three kinds of anomaly as a mesh of rings whose vertices are computed anew for each
 * drawing from a phase that follows the clock. A normal draw advances the phase, draws the
 * particles of kinds 1 and 3 and then the mesh, and keeps the matrices it used. In viewport 0 it
 * then queues the object with the shader manager, and drawGlow puts those matrices back and draws
 * again without moving time on. The device buffers belong to one device and serial and are made
 * again when these change, while the textures belong to the renderer that loaded them. Each object
 * enters itself in the particle manager's list and must leave both that list and the glow queue
 * when destroyed.
 */
#include "effects/anomaly_fx.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/fast_glow.h"
#include "render/render.h"

namespace {

// Direct3D's numbers for the states the anomalies set.
enum : int {
    an_blend_one = 2, an_blend_src_alpha = 5, an_blend_inv_src_alpha = 6, an_cull_cw = 2, an_cull_ccw = 3,
    an_tss_colorop = 1, an_tss_colorarg1 = 2, an_tss_alphaop = 4, an_tss_alphaarg2 = 6, an_top_disable = 1,
    an_top_selectarg1 = 2, an_top_selectarg2 = 3, an_ta_diffuse = 0, an_ta_texture = 2, an_samp_addressu = 1,
    an_samp_addressv = 2, an_address_wrap = 1, an_rs_zenable = 7, an_rs_zwriteenable = 14, an_rs_srcblend = 19,
    an_rs_destblend = 20, an_rs_alphablendenable = 27,
};

const double an_two_pi = 6.283185307179586, an_pi = 3.141592653589793;

uint32_t an_clock() { return sfx_effect_clock ? sfx_effect_clock() : platform::time_ms(); }

std::list<zrAnomalyFX*>& an_registry() { return zrFastParticleManager::instance()->anomalies; }

}  // namespace

zrAnomalyFX::zrAnomalyFX(int k) : kind(k), lastTick(an_clock()) {
    an_registry().push_back(this);
    if (gfx) {
        textureOwner = uint64_t(gfx->serialNumber());
        const char* first = kind == 1 ? "blackhole.png" : kind == 2 ? "wormhole.png" : kind == 3 ? "fluxfield.png" : nullptr;
        // A kind outside 1 to 3 loads no texture, and drawMesh draws nothing for it.
        if (first) texture = gfx->loadTexture(first, 0, 1, 0, 0);
        if (kind == 1) texture2 = gfx->loadTexture("blackhole2.png", 0, 1, 0, 0);
    }
    restoreDeviceObjects();
}

zrAnomalyFX::~zrAnomalyFX() {
    // Must come before spew is deleted, since it also releases the device objects of the spew.
    releaseDeviceObjects();
    an_registry().remove(this);
    // Never left queued for a glow pass that would draw it after it is gone.
    auto& queued = ShaderMgr::instance()->glowEffects;
    queued.erase(std::remove(queued.begin(), queued.end(), this), queued.end());
    delete spew;
    // Released only on the renderer that loaded them.
    if (gfx && uint64_t(gfx->serialNumber()) == textureOwner) {
        if (texture >= 0) gfx->releaseTexture(texture);
        if (texture2 >= 0) gfx->releaseTexture(texture2);
    }
}

sfx_device* zrAnomalyFX::device() const { return fast_particles_device ? fast_particles_device() : nullptr; }

void zrAnomalyFX::releaseDeviceObjects() {
    sfx_device* d = device();
    // A gone device's buffers are dropped, never released on another.
    const bool live = d && d == bufferDevice && d->deviceSerial == bufferSerial;
    // Both handles become 0 even when nothing could be released, so that the next restore makes
    // new buffers.
    for (uint32_t* b : {&vertexBuffer, &indexBuffer}) {
        if (live && *b) d->release_buffer(*b);
        *b = 0;
    }
    if (spew) spew->releaseDeviceObjects();
}

void zrAnomalyFX::restoreDeviceObjects() {
    if (spew) spew->restoreDeviceObjects();
    sfx_device* d = device();
    // The same pointer with another serial counts as a new device, and the old handles are
    // forgotten, not released.
    if (d != bufferDevice || (d && d->deviceSerial != bufferSerial)) {
        vertexBuffer = indexBuffer = 0;
        bufferDevice = d;
        bufferSerial = d ? d->deviceSerial : 0;
    }
    if (!d) return;
    // A vertex takes 24 bytes: 12 for the position, 4 for the colour and 8 for u and v. A handle
    // still 0 after this makes the next draw try again.
    if (!vertexBuffer) vertexBuffer = d->create_buffer(sfx_device::quad_vertices, vertexCount * 24);
    if (!indexBuffer) {
        // The indices never change: filled once with the buffer. One that
        // cannot be locked is dropped and made again at the next drawing.
        indexBuffer = d->create_buffer(sfx_device::quad_indices, indexCount * 2);
        if (!indexBuffer) return;
        if (void* idx = d->lock(indexBuffer, 0, indexCount * 2, 0)) {
            std::copy_n(indices(), int(indexCount), static_cast<uint16_t*>(idx));
            d->unlock(indexBuffer);
        } else {
            d->release_buffer(indexBuffer);
            indexBuffer = 0;
        }
    }
}

uint32_t zrAnomalyFX::ringColour(int ring) {
    static const float brightness[rings] = {0, 0.55f, 0.95f, 0.88f, 0.55f, 0.35f, 0};
    if (ring < 0 || ring >= rings) return 0;
    // The multiplication copies one byte into all four channels, so alpha equals the grey: 0.55
    // gives 140, or 0x8C8C8C8C. The first and last rings are 0, which lets the edges of the mesh
    // fade out.
    return uint32_t(brightness[ring] * 255) * 0x01010101u;
}

void zrAnomalyFX::buildVertices(int kind, float phase, bool glow, zrSpriteVertex out[vertexCount]) {
    for (int i = 0; i < rings; ++i) {
        // The radius shrinks with the square: ring 0 has factor 1 and ring 6 has 0.25, so 1500
        // becomes 375. Kind 2 does not use it.
        const double s = ((12.0 - i) / 12) * ((12.0 - i) / 12);
        // Half a turn at ring 0 and a seventh of that less on each further ring, with the phase
        // turning them all together. Only kind 2 uses it.
        const double beta = (7.0 - i) / 7 * an_pi + phase;
        const uint32_t colour = ringColour(i);
        for (int j = 0; j < columns; ++j) {
            // Thirty-five steps make a full turn, and u grows by 1 over the same span, so the
            // texture goes round the ring once.
            const double theta = j * an_two_pi / 35;
            const double c = std::cos(theta), n = std::sin(theta);
            zrSpriteVertex& v = out[i * columns + j];
            v.colour = colour;
            v.u = float(j) / 35;
            v.v = float(i) / 7 + phase * 0.25f;
            if (kind == 1) {
                // The glow drawing of kind 1 uses a wider funnel, so that it reaches beyond the
                // normal one.
                const double R = glow ? 2500 : 1500;
                v.x = float(c * s * R), v.y = float(n * s * R), v.z = float(-200 * i);
            } else if (kind == 2) {
                // Every ring keeps its radius of 1500 while its centre moves away from the axis,
                // from 0 at ring 0 to about 3429 at ring 6. With beta this bends the tube into a
                // turning spiral.
                const double push = 4000.0 * i / 7;
                v.x = float(c * 1500 + std::cos(beta) * push), v.y = float(n * 1500 + std::sin(beta) * push);
                v.z = float(200 * i);
            } else {
                v.x = float(c * s * 1500), v.y = float(n * s * 1500), v.z = float(-20 * i);
                // Here the texture slides along u as well as v, a quarter of its size per second
                // in each.
                v.u += phase * 0.25f;
            }
        }
    }
}

const uint16_t* zrAnomalyFX::indices() {
    // Seven bands: the last reaches past the mesh and is never drawn.
    static const std::vector<uint16_t> list = [] {
        std::vector<uint16_t> out;
        out.reserve(indexCount);
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < columns - 1; ++j) {
                // Points a and b share a column on neighbouring rings; with the next column they
                // form a quad of two triangles, six indices in all. The list is built at the first
                // call and shared by all anomalies.
                const int a = columns * i + j, b = columns * (i + 1) + j;
                for (int k : {a, a + 1, b + 1, b + 1, b, a}) out.push_back(uint16_t(k));
            }
        return out;
    }();
    return list.data();
}

void zrAnomalyFX::draw(bool glowPass) {
    if (!gfx) return;
    // Buffers that could not be made earlier, or that belong to another device, are replaced here
    // before use.
    if (!vertexBuffer || !indexBuffer || device() != bufferDevice) restoreDeviceObjects();
    nowTick = an_clock();
    // Only a normal drawing moves the animation: a glow drawing of the same
    // frame shows the same phase.
    if (!glowPass) phase += float(uint32_t(nowTick - lastTick)) / 1000.0f;
    const bool facing = kind == 2 || kind == 3;
    if (facing) {
        gfx->pushWVM();
        gfx->pushMWM();
        zrMatrix model, view;
        gfx->getMWM(&model);
        gfx->getWVM(&view);
        // The model's place is now part of V, so the world matrix becomes the identity to avoid
        // applying it twice.
        zrMatrix V = view * model;  // the model's matrix first, then the view
        gfx->identityMWM();
        // Unit axes leave only the translation, so the mesh always faces the camera, without the
        // model's rotation or scale. Kind 1 keeps its own orientation.
        V.setXAxis(zrVector(1, 0, 0));
        V.setYAxis(zrVector(0, 1, 0));
        V.setZAxis(zrVector(0, 0, 1));
        gfx->setWVM(&V);
    }
    drawMesh(glowPass);
    // The glow pass runs later, under other matrices. For kinds 2 and 3 these are the facing view
    // and the identity, from which a second draw gets the same result.
    gfx->getWVM(&keptView);
    gfx->getMWM(&keptWorld);
    if (!glowPass) {
        // Other viewports do not queue a glow, so kind 1 draws its own at once. The inner call is
        // a glow pass and goes no deeper.
        if (gfx->currentViewport == 0) {
            ShaderMgr::instance()->queueGlow(this);
        } else if (kind == 1) {
            draw(true);
        }
        // Moved on only after the mesh is drawn, because the particle update there measures its
        // time from lastTick too.
        lastTick = nowTick;
    }
    if (facing) {
        gfx->popMWM();
        gfx->popWVM();
    }
}

void zrAnomalyFX::drawMesh(bool glowPass) {
    if (kind < 1 || kind > 3) return;
    if (kind == 1 && !spew) spew = new zrFastBlackHoleSpew1();
    if (kind == 3 && !spew) spew = new zrFastBlackHoleSpew2(500, spewReference);
    sfx_device* d = device();
    // A buffer that cannot be made or locked skips the mesh.
    bool filled = false;
    if (d && vertexBuffer && indexBuffer) {
        // The whole buffer is rewritten for each drawing, as the normal and glow shapes share it.
        // Discarding gives fresh memory, so a drawing still under way keeps its vertices.
        if (void* v = d->lock(vertexBuffer, 0, vertexCount * 24, SFX_LOCK_DISCARD)) {
            buildVertices(kind, phase, kind == 1 && glowPass, static_cast<zrSpriteVertex*>(v));
            d->unlock(vertexBuffer);
            filled = true;
        }
    }
    gfx->pushMWM();
    // Particles move and appear only in the normal pass, otherwise a glow would advance them twice
    // in one frame. They are drawn even when the mesh buffer failed. One unit of their time is 250
    // ms, so 50 ms passes 0.2.
    if (!glowPass && spew && kind != 2) {
        spew->captureCamera();
        spew->update(float(uint32_t(nowTick - lastTick)) / 250.0f);
        spew->drawTree();
    }
    // Filled also implies a device, so the code below may use d freely.
    if (!filled) {
        gfx->popMWM();
        return;
    }
    // Kind 2 blends as an ordinary transparent surface and writes depth; the others add their
    // light to the picture.
    const bool additive = kind != 2;
    gfx->pushState(GFX_STATE_ZENABLE, kind == 2 ? 1 : 0);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, kind == 2 ? 1 : 0);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, an_blend_src_alpha);
    gfx->pushState(GFX_STATE_DESTBLEND, additive ? an_blend_one : an_blend_inv_src_alpha);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->pushState(GFX_STATE_SPECULARENABLE, 0);
    gfx->flushStates();
    // Set on the device after the flush, so it comes later than the 0 that kinds 1 and 3 pushed
    // for the depth test.
    d->set_render_state(an_rs_zenable, 1);
    if (kind != 3) d->set_render_state(an_rs_zwriteenable, kind == 2 ? 1 : 0);
    d->set_alpha_test(false);
    d->set_render_state(an_rs_alphablendenable, 1);
    d->set_render_state(an_rs_srcblend, an_blend_src_alpha);
    d->set_render_state(an_rs_destblend, additive ? an_blend_one : an_blend_inv_src_alpha);
    gfx->setPixelShader(-1);
    if (gpu::device* g = shader_device()) g->set_pixel_program(0);
    // Colour comes from the texture alone and alpha from the vertex alone, so the ring brightness
    // acts purely as the fade.
    gfx->setTextureStageState(0, an_tss_colorop, an_top_selectarg1);
    gfx->setTextureStageState(0, an_tss_colorarg1, an_ta_texture);
    gfx->setTextureStageState(0, an_tss_alphaop, an_top_selectarg2);
    gfx->setTextureStageState(0, an_tss_alphaarg2, an_ta_diffuse);
    gfx->setTextureStageState(1, an_tss_colorop, an_top_disable);
    gfx->setTextureStageState(1, an_tss_alphaop, an_top_disable);
    gfx->setTexture(kind == 1 && !glowPass ? texture2 : texture, 0);
    // Wrapping is needed because the phase keeps growing and carries the texture coordinates far
    // past 1.
    for (int sampler = 0; sampler < 2; ++sampler) {
        gfx->setSamplerState(sampler, an_samp_addressu, an_address_wrap);
        gfx->setSamplerState(sampler, an_samp_addressv, an_address_wrap);
    }
    d->set_stream(vertexBuffer, 24, SFX_FVF_QUAD);
    // Both faces: clockwise culling first, then counter-clockwise.
    gfx->pushState(GFX_STATE_CULLMODE, an_cull_cw);
    gfx->flushStates();
    d->draw_quads(indexBuffer, 0, vertexCount, drawnTriangles / 2);
    // Replaces the value pushed above instead of pushing another, so a single pop restores the
    // culling mode.
    gfx->setState(GFX_STATE_CULLMODE, an_cull_ccw);
    gfx->flushStates();
    d->draw_quads(indexBuffer, 0, vertexCount, drawnTriangles / 2);
    // Popped in the reverse order of the pushes, once for each state.
    for (int s : {GFX_STATE_CULLMODE, GFX_STATE_SPECULARENABLE, GFX_STATE_LIGHTING, GFX_STATE_DESTBLEND,
                  GFX_STATE_SRCBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZWRITEENABLE, GFX_STATE_ZENABLE})
        gfx->popState(s);
    gfx->popMWM();
}

void zrAnomalyFX::drawGlow() {
    if (!gfx) return;
    // The outer pushes protect the caller's matrices, since draw saves and restores them itself
    // only for kinds 2 and 3.
    gfx->pushMWM();
    gfx->setMWM(&keptWorld);
    gfx->pushWVM();
    gfx->setWVM(&keptView);
    draw(true);
    gfx->popWVM();
    gfx->popMWM();
}
