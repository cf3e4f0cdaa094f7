/*
 * Runs particle systems on the processor and draws them as textured quads. A system keeps a fixed
 * array of slots; update moves and ages them and refills dead ones through spawnParticle, render
 * writes the live ones in camera space into locked buffers, and drawTree sets the blending and
 * draws children, then the system itself. The manager's render is the frame's entry: tunnel, then
 * update and drawing of each system, then beams and screen flashes. Systems are only marked dead
 * while lists are being walked and are deleted afterwards. One using a captured camera needs
 * captureCamera before each render.
 */
#include "effects/fast_particles.h"

#include <algorithm>
#include <cmath>

#include "effects/anomaly_fx.h"
#include "render/render.h"

fast_particle_screen_hooks fast_particle_screen;

namespace {

// Direct3D's numbers for the states the fast systems set.
enum : int {
    fp_blend_one = 2, fp_blend_src_alpha = 5, fp_blend_inv_src_alpha = 6, fp_cull_none = 1, fp_cull_ccw = 3,
    fp_tss_colorop = 1, fp_tss_colorarg1 = 2, fp_tss_colorarg2 = 3, fp_tss_alphaop = 4, fp_tss_alphaarg1 = 5,
    fp_tss_alphaarg2 = 6, fp_top_disable = 1, fp_top_selectarg1 = 2, fp_top_modulate = 4, fp_ta_diffuse = 0,
    fp_ta_texture = 2, fp_samp_addressu = 1, fp_samp_addressv = 2, fp_address_wrap = 1, fp_address_clamp = 3,
    fp_rs_zenable = 7, fp_rs_zwriteenable = 14, fp_rs_srcblend = 19, fp_rs_destblend = 20,
    fp_rs_alphablendenable = 27,
};

bool fp_drawing_renderer() { return gfx && gfx->isD3D(); }

// Milliseconds in 32 bits, which wrap; callers take differences in unsigned arithmetic, so a wrap
// between two readings does no harm.
uint32_t fp_clock() { return sfx_effect_clock ? sfx_effect_clock() : platform::time_ms(); }

// Parts are masked, not clamped: 256 becomes 0 and -1 becomes 255.
uint32_t fp_argb(int a, int r, int g, int b) {
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

}  // namespace

// A replaceable pointer, so each use tests it for null before the call and then tests the device
// it returns.
sfx_device* (*fast_particles_device)() = sfx_renderer_device;

// ---- the system ----

zrFastParticles::zrFastParticles(int count) : liveCount(count), capacity(std::max(0, count)) {
    // Without a Direct3D renderer the arrays stay empty, though liveCount and capacity keep their
    // values. Update and render therefore test particles.empty() before they index up to capacity.
    if (!fp_drawing_renderer()) return;
    particles.assign(size_t(capacity), zrFastParticle{});
    expired.assign(size_t(capacity), 0);
    restoreDeviceObjects();
}

// Cuts every link that could still lead here: dead list, parent, model and trigger. Then it
// deletes the children and gives back the texture. The manager's list of systems is not searched
// here, so whoever deletes a managed system takes it off that list first, as the manager's update
// and reset do.
zrFastParticles::~zrFastParticles() {
    // Never left on the manager's dead list: the purge would delete it again.
    if (zrFastParticleManager* m = zrFastParticleManager::instance()) {
        auto& dead = m->deadSystems;
        dead.erase(std::remove(dead.begin(), dead.end(), this), dead.end());
    }
    releaseBuffers();
    if (parent) parent->removeChild(this);
    // The model may have gone before its effects. A handle that no longer resolves to the same
    // model means the pointer must not be followed; a handle of zero cannot be checked, and the
    // pointer is then used as it is.
    if (ownerModel && (ownerHandle.raw == 0 || zrModel::fromHandle(ownerHandle) == ownerModel))
        ownerModel->removeFastParticles(this);
    // The trigger must outlive the system, since it is written to here to drop its pointer to the
    // emitter.
    if (trigger) {
        trigger->emitter = nullptr;
        trigger->state4 = 1;
    }
    // The list is emptied first and each child's parent cleared, so that a child's destructor does
    // not call removeChild on the list being walked.
    std::list<zrFastParticles*> owned;
    owned.swap(children);
    for (zrFastParticles* child : owned) {
        child->parent = nullptr;
        delete child;
    }
    if (texture >= 0 && gfx) gfx->releaseTexture(texture);
}

// A hidden system is frozen whole: its timers, its particles and its children all stand still
// until it is shown again.
void zrFastParticles::update(float dt) {
    if (particles.empty() || hidden) return;
    // With autoRemove, a system that has stopped emitting and drew nothing at its last render gets
    // 10 seconds of grace before it is marked dead. Any drawn particle starts the 10 seconds
    // again. drawnCount is still the previous frame's here, as the manager draws after updating.
    if (emitting || drawnCount != 0 || !autoRemove) {
        idleTimer = 10;
    } else {
        idleTimer -= dt;
        if (idleTimer < 0) zrFastParticleManager::instance()->markDead(this);
    }
    // Exactly -1 means no time limit. A timed system stays at 0 once it has run out, so setting
    // emitting by hand lasts only until the next update.
    if (emitTime != -1) {
        emitTime -= dt;
        if (emitTime <= 0) {
            emitTime = 0;
            emitting = false;
        }
    }
    for (int i = 0; i < capacity; ++i) {
        moveParticle(i, dt);
        zrFastParticle& p = particles[size_t(i)];
        p.life -= dt;
        if (p.life < 0) {
            p.life = 0;
            // A dead slot falls below zero again at each update, so the flag makes sure it lowers
            // liveCount once and not every frame.
            if (!emitting && !expired[size_t(i)]) {
                expired[size_t(i)] = 1;
                --liveCount;
            }
        }
        // A life of exactly 0 is respawned too. The new particle is neither moved nor aged until
        // the next update.
        if (p.life <= 0 && emitting) {
            spawnParticle(i);
            expired[size_t(i)] = 0;
        }
    }
    for (zrFastParticles* child : children) child->update(dt);
    // Only marked, because the manager or a parent is still walking a list that may hold this
    // system.
    if (liveCount < 1) zrFastParticleManager::instance()->markDead(this);
}

// Called before the particle ages, so an override sees the life left at the end of the previous
// update.
void zrFastParticles::moveParticle(int i, float dt) {
    zrFastParticle& p = particles[size_t(i)];
    p.position = p.position + p.velocity * dt;
}

// The handle is kept beside the pointer so that the destructor can tell whether the model still
// exists.
void zrFastParticles::setOwner(zrModel* model) {
    ownerModel = model;
    ownerHandle = model ? model->handle() : platform::handle32{};
}

// Draws each particle as a strip that lies along a fixed axis and turns about it to face the
// viewer. Positions stay in the particles' own space until the corners are built, then go through
// cameraMatrix, which must already hold the wanted view; unlike render, this does not ask for a
// fresh capture.
void zrFastParticles::renderStreaks(const zrVector& axis, float lengthFactor, float widthFactor) {
    drawnCount = 0;
    sfx_device* device = fast_particles_device ? fast_particles_device() : nullptr;
    if (!gfx || !device || particles.empty()) return;
    if (!madeOn(device)) restoreDeviceObjects();
    const int pair = gfx->currentViewport == 1 ? 1 : 0;
    if (!vertexBuffers[pair] || !indexBuffers[pair]) return;
    const zrMatrix& G = cameraMatrix;
    zrMatrix inverse;
    zrMatrix::inverse(inverse, G);
    // The camera sits at the origin of its own space, so the inverse matrix brings it into the
    // particles' space.
    const zrVector E = zrVector(0, 0, 0).transformed(inverse);
    auto* v = static_cast<zrFastVertex*>(
        device->lock(vertexBuffers[pair], 0, capacity * 4 * int(sizeof(zrFastVertex)), SFX_LOCK_DISCARD));
    if (!v) return;
    for (int i = 0; i < capacity; ++i) {
        const zrFastParticle& q = particles[size_t(i)];
        if (!(q.life > 0)) continue;
        zrVector w = q.position - E;
        const float len = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        if (len > 0) w = w * (1 / len);
        // The cross product of the axis and the unit view direction is at right angles to both.
        // Its length is the sine of the angle between them, so a streak seen end on narrows to
        // nothing. A size of 250 with factors 2.5 and 0.5 gives a half length of 625 and a half
        // width of up to 125.
        zrVector S(axis.y * w.z - axis.z * w.y, axis.z * w.x - axis.x * w.z, axis.x * w.y - axis.y * w.x);
        const zrVector A = axis * (q.size * lengthFactor);
        S = S * (q.size * widthFactor);
        const zrVector corners[4] = {q.position + A - S, q.position + A + S, q.position - A + S, q.position - A - S};
        zrVector p[4];
        for (int k = 0; k < 4; ++k) p[k] = corners[k].transformed(G);
        // The first corner decides for the whole streak. A skipped particle leaves no gap, since
        // drawnCount, not i, picks the place in the buffer.
        if (p[0].z < 1) continue;
        const float age = std::clamp(1 - q.life / maxLife, 0.0f, 1.0f);
        uint32_t colour;
        if (whiteByLife) {
            colour = fp_argb(int(q.life / maxLife * 255), 255, 255, 255);
        } else {
            colourByLife(i);
            colour = particles[size_t(i)].colour;
        }
        static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        zrFastVertex* o = v + drawnCount * 4;
        for (int k = 0; k < 4; ++k) o[k] = {p[k].x, p[k].y, p[k].z, colour, uv[k][0], uv[k][1], age};
        ++drawnCount;
    }
    device->unlock(vertexBuffers[pair]);
    // Each quad takes six 16-bit indices, 12 bytes. The largest index is 4 * capacity - 1, so the
    // format holds up to 16384 particles.
    auto* idx = static_cast<uint16_t*>(device->lock(indexBuffers[pair], 0, capacity * 12, SFX_LOCK_DISCARD));
    if (!idx) {
        drawnCount = 0;
        return;
    }
    for (int q = 0; q < drawnCount; ++q) {
        const int b = 4 * q;
        for (int k : {b, b + 1, b + 2, b + 2, b + 3, b}) *idx++ = uint16_t(k);
    }
    device->unlock(indexBuffers[pair]);
}

// Writes the live particles as quads facing the camera and leaves their number in drawnCount,
// which drawTree and the next update read. Each early return leaves it at 0, so nothing stale is
// drawn.
void zrFastParticles::render() {
    drawnCount = 0;
    sfx_device* device = fast_particles_device ? fast_particles_device() : nullptr;
    if (!gfx || !device || particles.empty()) return;
    if (!madeOn(device)) restoreDeviceObjects();
    // Viewport 1 has buffers of its own, so filling them does not overwrite the quads made for the
    // other viewport.
    const int pair = gfx->currentViewport == 1 ? 1 : 0;
    if (!vertexBuffers[pair] || !indexBuffers[pair]) return;

    zrMatrix T;
    if (useCapturedCamera) {
        // A capture serves one render. If the owner has not captured again since, the system is
        // not drawn, which also lets its idle time run.
        if (!cameraFresh) return;
        T = cameraMatrix;
        cameraFresh = false;
    } else {
        zrMatrix view;
        gfx->currentWVM(&view);
        // The choice is the owner's current world matrix, a stored matrix, or the renderer's
        // current model matrix. In each product the right-hand matrix is applied first.
        if (useStoredMatrix && ownerModel) {
            zrMatrix world;
            ownerModel->getWorldMatrix(&world);
            T = view * world;
        } else if (useStoredMatrix) {
            T = view * cameraMatrix;
        } else {
            zrMatrix model;
            gfx->currentMWM(&model);
            T = view * model;
        }
    }
    auto* v = static_cast<zrFastVertex*>(
        device->lock(vertexBuffers[pair], 0, capacity * 4 * int(sizeof(zrFastVertex)), SFX_LOCK_DISCARD));
    if (!v) return;
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < capacity; ++i) {
        const zrFastParticle& q = particles[size_t(i)];
        if (!(q.life > 0)) continue;
        const zrVector p = q.position.transformed(T);
        // Drops particles behind the camera or less than one unit in front of it.
        if (p.z < 1) continue;
        // The corners lie at quarter turns round the centre, so size is the distance to a corner:
        // at angle 0 a size of 1 gives a diamond with sides of about 1.41.
        const float A = q.size * c, B = q.size * s;
        // The age, 0 at full life and 1 at none, goes out as the third texture coordinate and so
        // picks the depth in a volume texture.
        const float w = std::clamp(1 - q.life / maxLife, 0.0f, 1.0f);
        uint32_t colour;
        if (whiteByLife) {
            colour = fp_argb(int(q.life / maxLife * 255), 255, 255, 255);
        } else {
            colourByLife(i);
            colour = particles[size_t(i)].colour;
        }
        zrFastVertex* o = v + drawnCount * 4;
        o[0] = {p.x + A, p.y + B, p.z, colour, 0, 0, w};
        o[1] = {p.x + B, p.y - A, p.z, colour, 1, 0, w};
        o[2] = {p.x - A, p.y - B, p.z, colour, 1, 1, w};
        o[3] = {p.x - B, p.y + A, p.z, colour, 0, 1, w};
        ++drawnCount;
    }
    device->unlock(vertexBuffers[pair]);
    auto* idx = static_cast<uint16_t*>(device->lock(indexBuffers[pair], 0, capacity * 12, SFX_LOCK_DISCARD));
    // Without indices the new vertices cannot be drawn, so the count is taken back and drawTree
    // stops.
    if (!idx) {
        drawnCount = 0;
        return;
    }
    for (int q = 0; q < drawnCount; ++q) {
        const uint16_t b = uint16_t(4 * q);
        uint16_t* o = idx + 6 * q;
        o[0] = b, o[1] = uint16_t(b + 1), o[2] = uint16_t(b + 2), o[3] = uint16_t(b + 2), o[4] = uint16_t(b + 3),
        o[5] = b;
    }
    device->unlock(indexBuffers[pair]);
}

void zrFastParticles::colourByLife(int index) {
    zrFastParticle& p = particles[size_t(index)];
    const float f = p.life / maxLife;
    const float g = std::clamp(f, 0.0f, 1.0f);
    int r, gr, b;
    if (g > 0.75f) {
        r = 255, gr = 255, b = int((g - 0.75f) / 0.25f * 255);
    } else if (g > 0.5f) {
        r = 255, gr = int((g - 0.25f) / 0.5f * 255), b = 0;
    } else {
        r = int(g / 0.5f * 255), gr = 0, b = 0;
    }
    if (index >= 351) r = gr = b = 16;  // the dark tail of a large explosion
    p.colour = fp_argb(int(f * 255), r, gr, b);
}

// Draws in a fixed order: fill the buffers, draw the children, then draw this system over them,
// which puts fire on top of its smoke. The children are reached only if this system has something
// to draw itself.
void zrFastParticles::drawTree() {
    zrFastParticleManager::instance()->countDraw();
    if (skipOnce) {
        skipOnce = false;
        return;
    }
    if (hidden) return;
    render();
    if (drawnCount < 1 || !gfx) return;
    // The captured matrix belongs to the viewport it was taken in, so the quads are not shown in
    // another one.
    if (useCapturedCamera && gfx->currentViewport != captureViewport) return;
    const bool framed = useCapturedCamera;
    if (framed) {
        gfx->pushMWM();
        gfx->pushWVM();
        gfx->identityMWM();
        // The captured matrix already combines view and model. Setting it as the view with an
        // identity model gives a child that reads the current matrices the same frame as its
        // parent.
        gfx->setWVM(&cameraMatrix);
    }
    for (zrFastParticles* child : children) child->drawTree();
    if (framed) {
        gfx->popMWM();
        gfx->popWVM();
    }

    sfx_device* device = fast_particles_device ? fast_particles_device() : nullptr;
    if (!device) return;
    const int pair = gfx->currentViewport == 1 ? 1 : 0;
    gfx->pushMWM();
    gfx->pushWVM();
    // The vertices are already in camera space, so both matrices must be identity or they would be
    // transformed twice.
    gfx->identityMWM();
    gfx->identityWVM();
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setState(GFX_STATE_SPECULARENABLE, 0);
    gfx->setState(GFX_STATE_LIGHTING, 0);
    const int dest = blendMode != 0 ? fp_blend_inv_src_alpha : fp_blend_one;
    gfx->pushState(GFX_STATE_SRCBLEND, fp_blend_src_alpha);
    gfx->pushState(GFX_STATE_DESTBLEND, dest);
    gfx->setTexture(texture, 0);
    gfx->setSamplerState(0, fp_samp_addressu, fp_address_clamp);
    gfx->setSamplerState(0, fp_samp_addressv, fp_address_clamp);
    gfx->setTextureStageState(0, fp_tss_alphaarg1, fp_ta_texture);
    gfx->setTextureStageState(0, fp_tss_alphaarg2, fp_ta_diffuse);
    // Mode 0 takes alpha from the vertex colour alone; the other modes multiply it by the
    // texture's alpha.
    gfx->setTextureStageState(0, fp_tss_alphaop, blendMode != 0 ? fp_top_modulate : 3 /* select arg 2 */);
    gfx->setTextureStageState(0, fp_tss_colorarg1, fp_ta_texture);
    gfx->setTextureStageState(0, fp_tss_colorarg2, fp_ta_diffuse);
    // With whiteByLife the texture's colour is used untouched and the vertex colour matters only
    // through its alpha.
    gfx->setTextureStageState(0, fp_tss_colorop, whiteByLife ? fp_top_selectarg1 : fp_top_modulate);
    gfx->setTextureStageState(1, fp_tss_colorop, fp_top_disable);
    gfx->setTextureStageState(1, fp_tss_alphaop, fp_top_disable);
    gfx->setPixelShader(0);
    gfx->pushState(GFX_STATE_CULLMODE, fp_cull_none);
    // The flush must come before the direct device calls below, or the queued blend states would
    // overwrite them.
    gfx->flushStates();
    device->set_render_state(fp_rs_srcblend, fp_blend_src_alpha);
    // Mode 1 alone keeps ordinary alpha blending. Modes 0 and 2 add light to the picture, although
    // mode 2 pushed the inverse alpha factor through the renderer above.
    device->set_render_state(fp_rs_destblend, blendMode == 1 ? fp_blend_inv_src_alpha : fp_blend_one);
    device->set_render_state(fp_rs_alphablendenable, 1);
    device->set_alpha_test(false);
    device->set_stream(vertexBuffers[pair], int(sizeof(zrFastVertex)), SFX_FVF_FAST);
    device->draw_quads(indexBuffers[pair], 0, 4 * drawnCount, drawnCount);
    gfx->popMWM();
    gfx->popWVM();
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->setState(GFX_STATE_CULLMODE, fp_cull_ccw);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_DESTBLEND);
    // In mode 2 the device was given a factor that differs from the one the renderer was told, so
    // the device is set back by hand.
    if (blendMode == 2) {
        device->set_render_state(fp_rs_srcblend, fp_blend_src_alpha);
        device->set_render_state(fp_rs_destblend, fp_blend_inv_src_alpha);
    }
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
}

// Call this while the renderer's matrices are the ones the system should be drawn with. It arms
// the next render and remembers the viewport.
void zrFastParticles::captureCamera() {
    if (!gfx) return;
    zrMatrix model, view;
    gfx->currentMWM(&model);
    gfx->currentWVM(&view);
    cameraMatrix = view * model;
    cameraFresh = true;
    captureViewport = gfx->currentViewport;
}

// Takes ownership: the child must come from new, as the parent's destructor deletes it.
void zrFastParticles::addChild(zrFastParticles* child) {
    if (!child || child == this) return;
    children.push_back(child);
    child->parent = this;
}

// Unlinks only: the child is not deleted and its parent pointer is left as it was.
void zrFastParticles::removeChild(zrFastParticles* child) { children.remove(child); }

// Can be called again at any time, as it makes only the buffers that are missing. For 100
// particles a pair is 11200 bytes of vertices and 1200 of indices; the 28 must match
// sizeof(zrFastVertex), which the locks use.
void zrFastParticles::restoreDeviceObjects() {
    sfx_device* device = fast_particles_device ? fast_particles_device() : nullptr;
    if (!madeOn(device)) {
        // Buffers of a device that is gone are dropped, never released on another.
        vertexBuffers[0] = vertexBuffers[1] = indexBuffers[0] = indexBuffers[1] = 0;
        bufferDevice = device;
        bufferSerial = device ? device->deviceSerial : 0;
    }
    if (device && capacity > 0 && !particles.empty()) {
        for (int k = 0; k < 2; ++k) {
            if (!vertexBuffers[k])
                vertexBuffers[k] = device->create_buffer(sfx_device::fast_vertices, capacity * 4 * 28);
            if (!indexBuffers[k]) indexBuffers[k] = device->create_buffer(sfx_device::quad_indices, capacity * 12);
        }
    }
    for (zrFastParticles* child : children) child->restoreDeviceObjects();
}

void zrFastParticles::releaseDeviceObjects() {
    releaseBuffers();
    for (zrFastParticles* child : children) child->releaseDeviceObjects();
}

// The handles are zeroed even when nothing could be released, so a second call does nothing and a
// render on the same device draws nothing until the buffers are made again.
void zrFastParticles::releaseBuffers() {
    // Only the device that made them releases them; a gone device's are dropped.
    sfx_device* device = fast_particles_device ? fast_particles_device() : nullptr;
    const bool live = device && madeOn(device);
    for (int k = 0; k < 2; ++k) {
        if (live && vertexBuffers[k]) device->release_buffer(vertexBuffers[k]);
        if (live && indexBuffers[k]) device->release_buffer(indexBuffers[k]);
        vertexBuffers[k] = indexBuffers[k] = 0;
    }
}

// ---- the manager ----

zrFastParticleManager* zrFastParticleManager::instance() {
    // Made at first use and never deleted, so systems destroyed late in the program's exit can
    // still reach it.
    static zrFastParticleManager* manager = new zrFastParticleManager();
    return manager;
}

// The manager now owns the system and deletes it. Duplicates are refused, because an entry listed
// twice would be updated twice a frame and deleted twice by reset.
void zrFastParticleManager::add(zrFastParticles* system) {
    if (system && std::find(systems.begin(), systems.end(), system) == systems.end()) systems.push_back(system);
}

// Takes the system off both lists without deleting it; the caller has it back.
void zrFastParticleManager::remove(zrFastParticles* system) {
    deadSystems.erase(std::remove(deadSystems.begin(), deadSystems.end(), system), deadSystems.end());
    systems.remove(system);
}

// Each entry is deleted once per listing, so a system must not be listed twice.
void zrFastParticleManager::markDead(zrFastParticles* system) {
    if (system && std::find(deadSystems.begin(), deadSystems.end(), system) == deadSystems.end())
        deadSystems.push_back(system);
}

void zrFastParticleManager::update() {
    drawCount = 0;
    const uint32_t now = fp_clock();
    // The first update after start or reset has no earlier time and runs with a step of 0.
    if (updateStamp == 0xFFFFFFFFu) updateStamp = now;
    // Unsigned subtraction survives the clock's wrap: a stamp of 0xFFFFFFF0 and a time of 16 give
    // 32 ms, or 0.032 seconds.
    const float dt = float(uint32_t(now - updateStamp)) / 1000.0f;
    for (auto it = systems.begin(); it != systems.end(); ++it) {
        zrFastParticles* s = *it;
        s->update(dt);
        s->drawTree();
        if (s->liveCount < 1) markDead(s);
    }
    // A system deleted here deletes its children, whose destructors take
    // them off the dead list, so a marked child is never deleted twice.
    while (!deadSystems.empty()) {
        zrFastParticles* s = deadSystems.front();
        // The entry goes before the delete, because the destructors edit this same list. The front
        // is read again each time round for the same reason.
        deadSystems.erase(deadSystems.begin());
        systems.remove(s);
        delete s;
    }
    updateStamp = now;
}

// The tunnel comes first, so that systems and beams are drawn over it, and the flashes come last,
// over everything. The tunnel's last-render time moves on only after drawTunnel, which takes the
// frame's length from the difference.
void zrFastParticleManager::render() {
    const uint32_t now = fp_clock();
    if (tunnelLastRender == 0) tunnelLastRender = now;
    tunnelClock = now;
    if (tunnelOn) drawTunnel();
    tunnelLastRender = tunnelClock;
    // Entering or leaving the tunnel starts a fade of 32 frames, counted in frames and not in
    // time: 32 * 8 is held at 255, the next frame gives 248 and the last gives 8.
    if (tunnelOn != tunnelWasOn && hyperspaceFX) tunnelFade = 32;
    tunnelWasOn = tunnelOn;
    if (tunnelFade >= 1) {
        if (fast_particle_screen.fadeGrey) fast_particle_screen.fadeGrey(std::min(255, tunnelFade * 8));
        --tunnelFade;
    }
    // While suppressed, the tunnel is switched off after each frame, so setFocus has to be called
    // every frame to keep it up.
    if (tunnelSuppressed) tunnelOn = false;
    update();
    if (render_import.drawBeams) render_import.drawBeams(0);
    drawFlashes(now);
}

// Each flash lowers its remaining milliseconds and restamps itself. White stays opaque for its
// first half and then fades, 128 with a quarter left; red fades evenly from the start. The total
// is a divisor only while time is left, so a flash started with 0 is never divided by it.
void zrFastParticleManager::drawFlashes(uint32_t now) {
    if (whiteFlashLeft > 0) {
        whiteFlashLeft = std::max(0.0f, whiteFlashLeft - float(uint32_t(now - whiteFlashStamp)));
        const float f = whiteFlashLeft / whiteFlashTotal;
        const int alpha = f > 0.5f ? 255 : int(f * 512);
        if (fast_particle_screen.flashWhite) fast_particle_screen.flashWhite(alpha);
        whiteFlashStamp = now;
    }
    if (redFlashLeft > 0) {
        redFlashLeft = std::max(0.0f, redFlashLeft - float(uint32_t(now - redFlashStamp)));
        const int alpha = int(redFlashLeft / redFlashTotal * 255);
        if (fast_particle_screen.flashRed) fast_particle_screen.flashRed(alpha);
        redFlashStamp = now;
    }
}

void zrFastParticleManager::setFocus(zrMatrix orientation) {
    tunnelOn = true;
    tunnelOrientation = orientation;
}

// A new flash replaces one still running; the times do not add up.
void zrFastParticleManager::startWhiteFlash(float ms) {
    whiteFlashTotal = whiteFlashLeft = ms;
    whiteFlashStamp = fp_clock();
}

void zrFastParticleManager::startRedFlash(float ms) {
    redFlashTotal = redFlashLeft = ms;
    redFlashStamp = fp_clock();
}

void zrFastParticleManager::releaseDeviceObjects() {
    for (zrFastParticles* s : systems) s->releaseDeviceObjects();
    for (zrAnomalyFX* a : anomalies) a->releaseDeviceObjects();
}

void zrFastParticleManager::restoreDeviceObjects() {
    for (zrFastParticles* s : systems) s->restoreDeviceObjects();
    for (zrAnomalyFX* a : anomalies) a->restoreDeviceObjects();
}

void zrFastParticleManager::addBeam(const zrVector& start, const zrVector& end, const zrVector& spare,
                                    const zrMatrix& camera, uint8_t big) {
    beams.push_back({start, end, spare, camera, big});
}

// Puts the manager back to its starting state and deletes every system it owns. Each one leaves
// the list before its delete, so the list never holds a pointer to a deleted system. Anomalies are
// not touched.
void zrFastParticleManager::reset() {
    beams.clear();
    releaseShaders();
    meshOverlay = nullptr;
    beamTextureOwner = 0;
    beamTexture = beamFlareTexture = -1;
    while (!systems.empty()) {
        zrFastParticles* s = systems.back();
        systems.pop_back();
        delete s;
    }
    deadSystems.clear();
    tunnelOn = tunnelWasOn = false;
    tunnelOrientation.setIdentity();
    tunnelSuppressed = hyperspaceFX = true;
    drawCount = tunnelFade = 0;
    whiteFlashTotal = whiteFlashLeft = redFlashTotal = redFlashLeft = 0;
    whiteFlashStamp = redFlashStamp = tunnelClock = tunnelLastRender = 0;
    tunnelScroll = 0;
    updateStamp = 0xFFFFFFFFu;
}

// ---- the tunnel ----

void zrFastParticleManager::buildTunnelLayer(int L, uint32_t frameMs, int64_t& scroll, zrTunnelVertex out[341]) {
    // A layer is an open tube of 11 rings with 31 vertices each, faded out at both ends. Layers 0,
    // 1 and 2 have radii 5, 6 and 7, and z runs from -75 to 75. The 31st vertex lies on the first
    // but has u one higher, so the texture closes without a seam.
    static const float ringAlpha[11] = {0, 0.125f, 0.33f, 1, 1, 1, 1, 1, 0.33f, 0.125f, 0};
    const double twoPi = 6.283185307179586;
    for (int r = 0; r < 11; ++r) {
        for (int s = 0; s < 31; ++s) {
            zrTunnelVertex& v = out[31 * r + s];
            const double a = s * twoPi / 30;
            v.x = float(std::cos(a) * (L + 5));
            v.y = float(std::sin(a) * (L + 5));
            v.z = float((r - 5) * 15);
            v.colour = fp_argb(int(ringAlpha[r] * 255), 255, 255, 255);
            const float u = float(s) / 30 + 0.25f * float(L), w = float(r) / 11 + 0.25f * float(L);
            // The sum grows at every vertex, not once a layer: at 16 ms a frame, one layer adds
            // 341 * 16 = 5456. The speeds below depend on that.
            scroll += frameMs;
            // The offsets are taken modulo one repeat of the texture, so
            // they keep their precision however long the jump lasts.
            const double k = double(scroll) / 1000 * 0.25 * (L + 1);
            v.u1 = u;
            v.v1 = w + float(std::fmod(k * 0.0025, 1.0));
            v.v2 = w + float(std::fmod(k * 0.000125, 1.0));
            v.u2 = u + float(std::fmod(k * 0.000125, 1.0));
        }
    }
}

// Built once: 10 bands of 30 quads with 6 indices each make 1800 indices, or 600 triangles. The
// next ring is 31 further on, and the highest index is 279 + 29 + 32 = 340, the last vertex.
const uint16_t* zrFastParticleManager::tunnelIndices() {
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> out;
        out.reserve(1800);
        for (int r = 0; r < 10; ++r) {
            for (int s = 0; s < 30; ++s) {
                const int b = 31 * r + s;
                for (int i : {b, b + 1, b + 32, b + 32, b + 31, b}) out.push_back(uint16_t(i));
            }
        }
        return out;
    }();
    return indices.data();
}

int zrFastParticleManager::tunnelTextureHandle() {
    // The texture belongs to the renderer that loaded it; a new one loads its own.
    if (!gfx) return -1;
    if (tunnelTextureOwner != uint64_t(gfx->serialNumber())) {
        tunnelTextureOwner = uint64_t(gfx->serialNumber());
        tunnelTexture = gfx->loadTexture("hspace.png", 21, 1, 0, 0);
    }
    return tunnelTexture;
}

void zrFastParticleManager::drawTunnel() {
    if (!gfx) return;
    const int texture = tunnelTextureHandle();
    zrMatrix orientation = tunnelOrientation, view;
    gfx->currentWVM(&view);
    // Without translations the tube stays centred on the camera, which only turns inside it and
    // never reaches an end.
    orientation.clearTranslation();
    view.clearTranslation();
    const zrMatrix tunnelView = view * orientation;  // the tunnel's turn first, then the view's
    const uint32_t frameMs = tunnelClock - tunnelLastRender;
    sfx_device* device = fast_particles_device ? fast_particles_device() : nullptr;
    static zrTunnelVertex vertices[341];
    for (int L = 2; L >= 0; --L) {
        buildTunnelLayer(L, frameMs, tunnelScroll, vertices);
        gfx->pushMWM();
        gfx->pushWVM();
        gfx->pushPM();
        gfx->identityMWM();
        gfx->setWVM(&tunnelView);
        if (fast_particle_screen.projection) {
            if (const zrMatrix* p = fast_particle_screen.projection()) gfx->setPM(p);
        }
        gfx->pushState(GFX_STATE_CULLMODE, fp_cull_none);
        gfx->pushState(GFX_STATE_ZENABLE, 0);
        gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
        gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->pushState(GFX_STATE_SRCBLEND, fp_blend_src_alpha);
        gfx->pushState(GFX_STATE_DESTBLEND, fp_blend_one);
        gfx->flushStates();
        if (device) {
            device->set_render_state(fp_rs_zenable, 0);
            device->set_render_state(fp_rs_zwriteenable, 0);
            device->set_alpha_test(false);
            device->set_render_state(fp_rs_alphablendenable, 1);
            device->set_render_state(fp_rs_srcblend, fp_blend_src_alpha);
            device->set_render_state(fp_rs_destblend, fp_blend_one);
        }
        gfx->setPixelShader(0);
        for (int stage = 0; stage < 2; ++stage) {
            gfx->setTexture(texture, stage);
            gfx->setSamplerState(stage, fp_samp_addressu, fp_address_wrap);
            gfx->setSamplerState(stage, fp_samp_addressv, fp_address_wrap);
        }
        gfx->setTextureStageState(0, fp_tss_colorarg1, fp_ta_texture);
        gfx->setTextureStageState(0, fp_tss_colorop, fp_top_selectarg1);
        gfx->setTextureStageState(0, fp_tss_alphaarg1, fp_ta_diffuse);
        gfx->setTextureStageState(0, fp_tss_alphaop, fp_top_selectarg1);
        gfx->setTextureStageState(1, fp_tss_colorop, fp_top_disable);
        gfx->setTextureStageState(1, fp_tss_alphaop, fp_top_disable);
        // With the effect off, the layers are still built, so the scroll goes on, but nothing is
        // drawn.
        if (hyperspaceFX)
            gfx->drawIndexedUP(vertices, GFX_VERTEX_DIFFUSE_TEX2, 341, tunnelIndices(), 600, GFX_TRIANGLE_LIST);
        gfx->popState(GFX_STATE_CULLMODE);
        gfx->popState(GFX_STATE_ZENABLE);
        gfx->popState(GFX_STATE_ZWRITEENABLE);
        gfx->popState(GFX_STATE_ALPHABLENDENABLE);
        gfx->popState(GFX_STATE_SRCBLEND);
        gfx->popState(GFX_STATE_DESTBLEND);
        gfx->popMWM();
        gfx->popWVM();
        gfx->popPM();
    }
}

// ---- start-up ----

void fast_particles_register() {
    // Hands the renderer its entry points into the particle code as plain function pointers. Of
    // these hooks only particlesLeft accepts null; the others follow the pointer at once.
    render_import.captureCamera = [](zrFastParticles* s) { s->captureCamera(); };
    render_import.drawTree = [](zrFastParticles* s) { s->drawTree(); };
    render_import.ownCamera = [](const zrFastParticles* s) { return s->useCapturedCamera; };
    render_import.setOwnCamera = [](zrFastParticles* s, bool on) { s->useCapturedCamera = on; };
    render_import.skipNextDraw = [](zrFastParticles* s) { s->skipOnce = true; };
    render_import.particlesLeft = [](const zrFastParticles* s) { return s ? s->liveCount : 0; };
    // A queued system is drawn with the view the renderer queued it with,
    // its captured camera off for the call.
    gfx_draw_deferred_emitter = [](zrFastParticles* s) {
        // With the flag off, render uses the matrices now set in the renderer and drawTree skips
        // its viewport check. The flag is put back afterwards for the system's normal draws.
        const bool saved = s->useCapturedCamera;
        s->useCapturedCamera = false;
        s->drawTree();
        s->useCapturedCamera = saved;
    };
}
