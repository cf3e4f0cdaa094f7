/*
 * Runs particle effects through a frame and draws them as textured quads or point sprites. The
 * manager owns the effects in a list: each pass walks it, an effect whose update returns false is
 * deleted, and the survivors build camera-facing quads and lend pointers to them to batches keyed
 * by blend mode and texture. Drawing copies vertices in fixed-size chunks into a ring, whose
 * single cursor is shared by the point and quad buffers. An effect's position comes from the node,
 * anchor or matrix it follows and is refreshed before its update. The passes must run in the order
 * of runPasses, because the batches hold bare pointers into the effects.
 */
#include "effects/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "render/render.h"

// The position is the type id, so the order must not change: 19 is "Lightning", the default id of
// zrLightning. readParameters and writeParameters look sections up by these texts.
const char* const sfx_type_names[21] = {
    "Manual", "Sparks",    "Smoke",       "FlareLight",  "BitmapExplosion", "Bubbles", "Snow",
    "ShockWave", "Laser",  "Light",       "Electricity", "ShockWave3D",     "Shield",  "SparkRing",
    "Blood",  "BloodSplat", "Animation",  "Decal",       "Weather",         "Lightning", "Spiral"};

zrSFXManager sfx_manager;
uint32_t (*sfx_effect_clock)() = platform::time_ms;
zrSFXManager* sfx_current_manager = &sfx_manager;

namespace {

// Direct3D's numbers for the states the effects set.
enum : int {
    sfx_blend_one = 2, sfx_blend_src_alpha = 5, sfx_blend_inv_src_alpha = 6, sfx_cmp_less_equal = 4,
    sfx_cull_none = 1, sfx_tss_colorop = 1, sfx_tss_alphaop = 4, sfx_tss_alphaarg1 = 5, sfx_tss_alphaarg2 = 6,
    sfx_top_disable = 1, sfx_top_selectarg1 = 2, sfx_top_selectarg2 = 3, sfx_top_modulate = 4,
    sfx_ta_diffuse = 0, sfx_ta_texture = 2, sfx_samp_addressu = 1, sfx_samp_addressv = 2, sfx_address_wrap = 1,
    sfx_format_a8r8g8b8 = 21, sfx_rs_point_size_min = 155, sfx_rs_point_scale_a = 158, sfx_rs_point_scale_b = 159,
    sfx_rs_point_scale_c = 160,
};
// A float render state's value: the float's bits.
unsigned sfx_float_bits(float f) {
    uint32_t bits;
    // Copying the bytes keeps the bit pattern, where a cast would convert the value: 1.0f gives
    // 0x3F800000, not 1.
    std::memcpy(&bits, &f, 4);
    return bits;
}
constexpr int sfx_point_stride = 16;
constexpr int sfx_quad_stride = 24;
// Texture coordinates for the corners in the order the billboards are built, from (-0.5, -0.5)
// round to (-0.5, 0.5). v runs downwards, so the two lower corners get v = 1.
constexpr float sfx_quad_uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

// The effects by handle, so that 32-bit references of records resolve to
// null once an effect is gone. Never destroyed: the manager's own
// destructor at exit deletes the effects still alive, and each leaves the
// table then.
platform::handle_table<zrParticleSystem>& sfx_handles() {
    static auto* const table = new platform::handle_table<zrParticleSystem>;
    return *table;
}

struct sfx_point_vertex {
    float x, y, z;
    uint32_t colour;
};
struct sfx_quad_vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The structs are written straight into locked buffers, so their sizes must equal the strides
// given to set_stream and lockChunk.
static_assert(sizeof(sfx_point_vertex) == sfx_point_stride && sizeof(sfx_quad_vertex) == sfx_quad_stride);

void sfx_push_draw_states() {
    if (!gfx) return;
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, sfx_cull_none);
    gfx->pushState(GFX_STATE_ZFUNC, sfx_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    // The blend factors are pushed as -1 just to save the old ones; setBlendStates sets the real
    // ones for modes 0 and 1 before the draw.
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
}

void sfx_pop_draw_states() {
    if (!gfx) return;
    // The stage and sampler states are not on the push stack, so they are put to fixed values by
    // hand; the six pushed states are then popped.
    gfx->setTextureStageState(0, sfx_tss_alphaop, sfx_top_selectarg1);
    gfx->setSamplerState(0, sfx_samp_addressu, sfx_address_wrap);
    gfx->setSamplerState(0, sfx_samp_addressv, sfx_address_wrap);
    for (int s : {GFX_STATE_ZWRITEENABLE, GFX_STATE_CULLMODE, GFX_STATE_ZFUNC, GFX_STATE_ALPHABLENDENABLE,
                  GFX_STATE_SRCBLEND, GFX_STATE_DESTBLEND})
        gfx->popState(s);
}

uint32_t sfx_vertex_colour(uint32_t colour, float alpha) {
    // The alpha replaces the colour's top byte: colour 0xFFFFFFFF with alpha 128 gives 0x80FFFFFF.
    // Alpha must stay within 0..255, since 256 would shift out and become 0.
    return (colour & 0x00FFFFFFu) | (uint32_t(sfx_round(alpha)) << 24);
}

// Writes up to 48 quads into the next ring chunk and draws them; the
// number of quads taken from `next`.
template <typename Next>
void sfx_draw_quad_chunks(zrSFXManager& m, Next next) {
    const uint32_t buffer = m.quadVertexBuffer();
    for (;;) {
        // With 100 quads the loop draws 48, 48 and 4. A short chunk ends it; if the total is an
        // exact multiple of 48, one more round finds nothing and returns.
        zrParticleQuad* chunk[SFX_CHUNK_QUADS];
        int count = 0;
        while (count < SFX_CHUNK_QUADS)
            if (zrParticleQuad* q = next()) chunk[count++] = q;
            else break;
        if (count == 0) return;
        // When the lock fails the chunk is skipped, but its quads have already been taken from
        // `next`, so the loop still comes to an end.
        if (auto* v = static_cast<sfx_quad_vertex*>(m.lockChunk(buffer, sfx_quad_stride))) {
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < 4; ++k) {
                    const zrVector& c = chunk[i]->corner[k];
                    *v++ = {c.x, c.y, c.z, chunk[i]->colour, sfx_quad_uv[k][0], sfx_quad_uv[k][1]};
                }
            m.device->unlock(buffer);
            m.device->draw_quads(m.quadIndices, m.vertexCursor, count * 4, count);
        }
        m.advance();
        if (count < SFX_CHUNK_QUADS) return;
    }
}

}  // namespace

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int sfx_round(float value) { return int(std::nearbyint(value)); }

zrVector sfx_facing_spans(const zrMatrix& base, zrVector span[4]) {
    static const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    zrMatrix view;
    if (gfx) gfx->getWVM(&view);
    // The corners are laid out in view space and carried back through the inverse, so scale in
    // `base` is cancelled: with a base scale of 2 a corner at 0.5 comes back as 0.25, and drawing
    // through `base` restores 0.5. Subtracting the eye leaves pure offsets that can be added to a
    // point.
    const zrMatrix toView = view * base;  // the base matrix first, then the view
    zrMatrix inverse;
    zrMatrix::inverse(inverse, toView);
    const zrVector eye = inverse.transformPoint(zrVector(0, 0, 0));
    for (int k = 0; k < 4; ++k) {
        const zrVector c = inverse.transformPoint(zrVector(corners[k][0], corners[k][1], 0));
        span[k] = zrVector(c.x - eye.x, c.y - eye.y, c.z - eye.z);
    }
    return eye;
}

zrVector sfx_random_direction() {
    const float u1 = rand_float(1), u2 = rand_float(1);
    // Taking the cosine of the polar angle evenly from -1..1 spreads directions evenly over the
    // sphere; an even angle would crowd the poles. For example u2 = 0.5 gives the equator and u2 =
    // 0.25 gives 120 degrees.
    const double azimuth = u1 * 6.283185307179586, polar = std::acos(2.0 * u2 - 1.0);
    return zrVector(float(std::cos(azimuth) * std::sin(polar)), float(std::sin(azimuth) * std::sin(polar)),
                    float(std::cos(polar)));
}

// ---- node ----

void zrNode::attachToObject(zrModel* node) {
    // Null clears the handle, and updatePosition then falls back to the anchor or the followed
    // matrix if one is set.
    parentNode = node ? node->handle() : platform::handle32{};
    updatePosition();
}

void zrNode::attachToModelNode(EffectAnchor* a) {
    // Attaching the same anchor again must not raise its count, since the destructor gives back
    // one hold only. A new anchor is counted before the old one is released.
    if (a == anchor) return updatePosition();
    if (a) ++a->refCount;
    effect_anchor_release(anchor);
    anchor = a;
    updatePosition();
}

void zrNode::followMatrix(const zrMatrix* matrix) {
    // The pointer is kept and read again at each updatePosition, so the matrix must outlive its
    // use here. It has effect only while no parent node or anchor is set.
    followedMatrix = matrix;
    updatePosition();
}

namespace {

// A node's matrix into the world. A model's own world matrix is the
// object's placement only at its root (the scene sets it after each draw);
// a child node's holds just its place in the model, so once the node has
// been drawn its whole transform of that draw is the one to follow. A node
// never drawn keeps the identity there; a drawn one whose whole transform
// is the identity has that as its place in the model too.
const zrMatrix& node_world(const zrModel* node) {
    static const zrMatrix identity;
    // The comparison is of exact bytes: a matrix that differs from the identity by the slightest
    // rounding counts as drawn.
    const bool drawn = std::memcmp(node->sceneMatrix.m, identity.m, sizeof identity.m) != 0;
    return node->parent && drawn ? node->sceneMatrix : node->worldMatrix;
}

}  // namespace

void zrNode::updatePosition() {
    // Sources are tried in a fixed order: parent node, anchor, followed matrix, then the identity.
    // A handle to a deleted node is still non-zero, so it keeps the effect where it was instead of
    // letting a later source take over.
    if (parentNode.raw) {
        // A gone node keeps the last matrix.
        if (const zrModel* node = zrModel::fromHandle(parentNode)) baseMatrix = node_world(node);
    } else if (anchor) {
        if (anchor->node) baseMatrix = node_world(anchor->node);
    } else if (followedMatrix) {
        baseMatrix = *followedMatrix;
    } else {
        baseMatrix = zrMatrix();
    }
    zrVector p = localOffset;
    p.w = 1;
    worldPosition = baseMatrix.transformPoint(p);
    worldPosition.w = 1;
}

// ---- particle system ----

zrParticleSystem::zrParticleSystem(int particleCount, const zrVector& offset, int blend, const char* name, int type)
    : blendMode(blend), typeId(type) {
    // The constructor keeps just the texture's name. Until loadTexture runs, the texture is -1 and
    // the new particles have their alive bit clear.
    localOffset = offset;
    if (name) textureName = name;
    setParticleCount(particleCount);
}

zrParticleSystem::~zrParticleSystem() {
    // Inside a destructor a virtual call reaches this class's own version, so a derived effect
    // must free what it holds in its own destructor.
    clearParticles();
    if (handle.raw) sfx_handles().erase(handle);
    effect_anchor_release(anchor);
}

int zrParticleSystem::loadTexture() {
    // The position must be current before respawnAll, because initParticle places particles at
    // worldPosition.
    updatePosition();
    // The handle this replaces is released, so that a re-tuned effect does
    // not leave its old texture loaded.
    if (texture >= 0 && gfx) gfx->releaseTexture(texture);
    texture = -1;
    liveCount = 0;
    respawnAll();
    if (!textureName.empty() && gfx) {
        texture = gfx->loadTexture(textureName.c_str(), sfx_format_a8r8g8b8, 1, 0, 0);
        if (texture < 0) gfx_log.error("Cannot load particle texture");
    }
    // The result is 0 even when the texture fails to load; the effect then goes on with a negative
    // texture handle.
    return 0;
}

void zrParticleSystem::clearParticles() {
    particles.clear();
    quads.clear();
}

void zrParticleSystem::initParticle(zrParticle& p) {
    p.position = worldPosition;
    p.flags |= 1;
    // Gives 55 to 254, so a new particle is never invisible at birth; the size below starts from
    // at least 1, which also keeps update from killing it at once.
    p.alpha = float(55 + rand() % 200);
    p.colour = (uint32_t(sfx_round(p.alpha)) << 24) | 0x00FFFFFFu;
    p.velocity = zrVector(0, 0, 0);
    p.size = 1.0f + rand_float(10);
}

void zrParticleSystem::resetTransform() {
    transform = zrMatrix();
    updatePosition();
}

bool zrParticleSystem::update() {
    // The count is made afresh each time. A particle whose alpha or size has reached zero loses
    // its alive bit, and when none is left the false result makes updateAll delete the effect. An
    // effect that keeps no particles must therefore override this.
    liveCount = 0;
    for (zrParticle& p : particles) {
        if (!(p.flags & 1)) continue;
        if (p.alpha <= 0 || p.size <= 0) p.flags &= ~1u;
        else ++liveCount;
    }
    return liveCount > 0;
}

// The batch stores addresses of elements of `quads`, so that vector must not be resized or cleared
// between this call and the end of renderAll.
void zrParticleSystem::queueBatch() {
    zrSFXBatch& b = sfx_current_manager->bucket(blendMode, texture);
    // Counted again rather than trusting that liveCount matches the quads.
    for (size_t j = 0; j < quads.size() && j < particles.size(); ++j)
        if (particles[j].flags & 1) b.quads.push_back(&quads[j]);
}

void zrParticleSystem::buildBillboards() {
    static const zrVector unit[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    zrMatrix wvm, inverse;
    if (gfx) gfx->getWVM(&wvm);
    // queueAll sets the model matrix to identity first, so this undoes the view alone and the
    // corners come out in world space. A particle of size 4 gets corners 2 units to each side of
    // its position.
    zrMatrix::inverse(inverse, wvm);
    const zrVector centre = inverse.transformPoint(zrVector(0, 0, 0));
    zrVector span[4];
    for (int k = 0; k < 4; ++k) {
        const zrVector c = inverse.transformPoint(unit[k]);
        span[k] = zrVector(c.x - centre.x, c.y - centre.y, c.z - centre.z);
    }
    for (size_t i = 0; i < quads.size() && i < particles.size(); ++i) {
        const zrParticle& p = particles[i];
        if (!(p.flags & 1)) continue;
        for (int k = 0; k < 4; ++k)
            quads[i].corner[k] = zrVector(p.position.x + span[k].x * p.size, p.position.y + span[k].y * p.size,
                                          p.position.z + span[k].z * p.size);
        quads[i].colour = sfx_vertex_colour(p.colour, p.alpha);
    }
}

void zrParticleSystem::respawnAll() {
    liveCount = 0;
    for (zrParticle& p : particles) initParticle(p);
}

int zrParticleSystem::readParameters(const char* model, const char* mod) {
    // A type id outside the table falls back to entry 0, "Manual". When the section is missing, -1
    // is returned and the effect is left as it was.
    const sfxMod* section = findMod(model, sfx_type_names[typeId >= 0 && typeId < SFX_TYPE_COUNT ? typeId : 0], mod);
    if (!section) return -1;
    // The pool is emptied first because setParticleCount ignores zero: a section without
    // NumParticles must end with no particles, not with the old ones.
    clearParticles();
    const char* name = getString(section, "Texture");
    textureName = name ? name : "";
    // A missing BlendMode keeps the current mode, while a text other than "AlphaBlend", in
    // whatever letter case, selects mode 0.
    if (const char* blend = getString(section, "BlendMode")) blendMode = strcasecmp(blend, "AlphaBlend") == 0 ? 1 : 0;
    int count = 0;
    getInt(section, "NumParticles", count);
    // Kept to a sane pool: a damaged file must not ask for gigabytes.
    setParticleCount(std::clamp(count, 0, 16384));
    loadTexture();
    return 0;
}

int zrParticleSystem::writeParameters(const char* model, const char* mod) {
    sfxMod* section =
        findOrCreateMod(model, sfx_type_names[typeId >= 0 && typeId < SFX_TYPE_COUNT ? typeId : 0], mod);
    setString(section, "Texture", textureName.c_str());
    setString(section, "BlendMode", blendMode == 1 ? "AlphaBlend" : "AddAlpha");
    setInt(section, "NumParticles", int(particles.size()));
    return 0;
}

void zrParticleSystem::setParticleCount(int n) {
    // Zero or less changes nothing; clearParticles is the way to empty the pool. Both vectors get
    // the same length because quad i belongs to particle i.
    if (n <= 0) return;
    particles.resize(size_t(n));
    quads.resize(size_t(n));
}

void zrParticleSystem::spawnParticle() {
    // The new particle gets no quad. Point sprites draw it, but the billboard loops stop at the
    // shorter of the two vectors.
    zrParticle p;
    initParticle(p);
    particles.push_back(p);
}

void zrParticleSystem::setTexture(const char* name) {
    // Names are compared without regard to case, and an equal one is not reloaded. Unlike
    // loadTexture, this leaves the particles as they are.
    if (!name || strcasecmp(name, textureName.c_str()) == 0) return;
    if (texture >= 0 && gfx) gfx->releaseTexture(texture);
    textureName = name;
    texture = gfx ? gfx->loadTexture(name, sfx_format_a8r8g8b8, 1, 0, 0) : -1;
}

void zrParticleSystem::drawPointSprites() {
    zrSFXManager& m = *sfx_current_manager;
    if (!m.device) return;
    if (gfx) gfx->pushMWM(), gfx->identityMWM();
    sfx_push_draw_states();
    m.device->set_alpha_test(false);
    m.device->set_point_sprites(true, true);
    // A sprite's side shrinks with its distance d alone: sqrt(1 / d^2). The
    // size itself is the caller's.
    m.device->set_render_state(sfx_rs_point_size_min, sfx_float_bits(0.0f));
    m.device->set_render_state(sfx_rs_point_scale_a, sfx_float_bits(0.0f));
    m.device->set_render_state(sfx_rs_point_scale_b, sfx_float_bits(0.0f));
    m.device->set_render_state(sfx_rs_point_scale_c, sfx_float_bits(1.0f));
    const uint32_t buffer = m.pointVertexBuffer();
    m.device->set_stream(buffer, sfx_point_stride, SFX_FVF_POINT);
    if (gfx) gfx->setTexture(texture, 0);
    m.setBlendStates(blendMode, texture);
    if (gfx) gfx->flushStates();
    size_t next = 0;
    while (next < particles.size()) {
        auto* v = static_cast<sfx_point_vertex*>(m.lockChunk(buffer, sfx_point_stride));
        int written = 0;
        // Dead particles take no room in a chunk, so 500 live ones go out as 192, 192 and 116.
        // Counting continues even when the lock failed, which moves `next` on and lets the outer
        // loop finish.
        for (; next < particles.size() && written < SFX_CHUNK_VERTICES; ++next) {
            const zrParticle& p = particles[next];
            if (!(p.flags & 1)) continue;
            if (v) v[written] = {p.position.x, p.position.y, p.position.z, sfx_vertex_colour(p.colour, p.alpha)};
            ++written;
        }
        if (v) {
            m.device->unlock(buffer);
            if (written) m.device->draw_points(m.vertexCursor, written);
        }
        m.advance();
    }
    m.device->set_point_sprites(false, false);
    sfx_pop_draw_states();
    if (gfx) gfx->popMWM();
}

void zrParticleSystem::drawQuads(const zrMatrix* world, void (*overlay)(zrParticleSystem&)) {
    zrSFXManager& m = *sfx_current_manager;
    if (!m.device) return;
    if (gfx) {
        gfx->pushMWM();
        if (world)
            gfx->setMWM(world);
        else
            gfx->identityMWM();
    }
    sfx_push_draw_states();
    m.device->set_alpha_test(false);
    m.device->set_point_sprites(false, false);
    // quadVertexBuffer also creates the index buffer, so it has to be called before the chunks are
    // drawn with quadIndices.
    m.device->set_stream(m.quadVertexBuffer(), sfx_quad_stride, SFX_FVF_QUAD);
    if (gfx) gfx->setTexture(texture, 0);
    m.setBlendStates(blendMode, texture);
    if (gfx) gfx->flushStates();
    size_t next = 0;
    sfx_draw_quad_chunks(m, [&]() -> zrParticleQuad* {
        while (next < quads.size())
            if (zrParticleQuad* q = &quads[next++]; q->colour != 0) return q;
        return nullptr;
    });
    if (overlay) overlay(*this);
    sfx_pop_draw_states();
    if (gfx) gfx->popMWM();
}

// ---- manager ----

zrSFXManager::~zrSFXManager() {
    // At exit the renderer's device may already be gone: the buffers are
    // dropped with it rather than released through it.
    device = nullptr;
    clearAll();
}

zrParticleSystem* zrSFXManager::add(zrParticleSystem* effect) {
    // The manager takes ownership of the effect and becomes the current one, which queueBatch and
    // the direct draws use. A handle is given just once, so references already stored stay valid.
    sfx_current_manager = this;
    if (!effect->handle.raw) effect->handle = sfx_handles().insert(effect);
    effects.push_back(effect);
    return effect;
}

void zrSFXManager::remove(zrParticleSystem* effect) {
    if (effects.empty() || !effect) return;
    auto it = std::find(effects.begin(), effects.end(), effect);
    // An effect that is not in this manager's list is not deleted.
    if (it == effects.end()) return;
    effects.erase(it);
    delete effect;
}

zrParticleSystem* zrSFXManager::fromHandle(platform::handle32 h) {
    return sfx_handles().resolve(h);
}

void zrSFXManager::preUpdateAll() {
    for (zrParticleSystem* e : effects) e->preUpdate();
}

void zrSFXManager::resetTransformAll() {
    for (zrParticleSystem* e : effects) e->resetTransform();
}

void zrSFXManager::updateAll() {
    for (auto it = effects.begin(); it != effects.end();) {
        if ((*it)->update()) {
            ++it;
            continue;
        }
        zrParticleSystem* gone = *it;
        // The iterator moves on before the delete, and erasing from a list leaves the other
        // iterators valid.
        it = effects.erase(it);
        delete gone;
    }
}

void zrSFXManager::queueAll() {
    // The pointers queued last frame may belong to effects deleted since, so they are dropped
    // before new ones are collected. For each effect the quads are built before they are queued.
    resetBatches();
    for (zrParticleSystem* e : effects) {
        if (gfx) gfx->pushMWM(), gfx->identityMWM();
        e->buildBillboards();
        if (gfx) gfx->popMWM();
        e->queueBatch();
    }
}

void zrSFXManager::renderAll() {
    // Effects with their own drawing go first, even without a device. The stream and states are
    // set after them, so whatever they leave bound does not reach the batches.
    for (zrParticleSystem* e : effects) e->renderCustom();
    if (batches.empty() || !device) return;
    if (gfx) gfx->pushWVM(), gfx->pushMWM();
    sfx_push_draw_states();
    device->set_alpha_test(false);
    device->set_point_sprites(false, false);
    device->set_stream(quadVertexBuffer(), sfx_quad_stride, SFX_FVF_QUAD);
    for (zrSFXBatch& b : batches) {
        if (b.quads.empty()) continue;
        if (gfx) gfx->setTexture(b.texture, 0);
        setBlendStates(b.blendMode, b.texture);
        if (gfx) gfx->flushStates();
        size_t next = 0;
        sfx_draw_quad_chunks(*this, [&]() { return next < b.quads.size() ? b.quads[next++] : nullptr; });
    }
    device->set_point_sprites(false, false);
    if (gfx) gfx->popWVM(), gfx->popMWM();
    sfx_pop_draw_states();
}

void zrSFXManager::runPasses() {
    preUpdateAll();
    resetTransformAll();
    // Finished effects are deleted here, before queueAll takes pointers into the remaining ones.
    updateAll();
    queueAll();
    renderAll();
}

void zrSFXManager::releaseDeviceObjects() {
    // Zeroing the ids makes the buffer getters create new ones on next use. The quad buffer and
    // its indices must go together, since the indices are made only when the quad buffer is
    // missing.
    for (uint32_t* b : {&pointBuffer, &quadBuffer, &quadIndices})
        if (*b) {
            if (device) device->release_buffer(*b);
            *b = 0;
        }
    for (zrParticleSystem* e : effects) e->releaseDeviceObjects();
}

void zrSFXManager::clearAll() {
    releaseDeviceObjects();
    // Each effect leaves the list before it is deleted, so the list never holds a dead pointer.
    while (!effects.empty()) {
        zrParticleSystem* e = effects.front();
        effects.pop_front();
        delete e;
    }
    resetBatches();
}

uint32_t zrSFXManager::pointVertexBuffer() {
    if (!pointBuffer && device) pointBuffer = device->create_buffer(sfx_device::point_vertices, 24576);
    return pointBuffer;
}

uint32_t zrSFXManager::quadVertexBuffer() {
    if (!quadBuffer && device) {
        // Room for the whole ring: 1536 vertices of 24 bytes. The index buffer covers one chunk,
        // 48 quads of six 2-byte indices, and serves every chunk because the draw adds
        // vertexCursor as the base vertex.
        quadBuffer = device->create_buffer(sfx_device::quad_vertices, 36864);
        quadIndices = device->create_buffer(sfx_device::quad_indices, 576);
        if (void* p = quadIndices ? device->lock(quadIndices, 0, 576, 0) : nullptr) {
            auto* index = static_cast<uint16_t*>(p);
            for (uint16_t i = 0; i < SFX_CHUNK_QUADS; ++i) {
                const uint16_t base = uint16_t(4 * i);
                // Two triangles share the diagonal from corner 0 to corner 2: quad 1 gives 4, 5, 6
                // and 4, 6, 7.
                const uint16_t six[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                         base, uint16_t(base + 2), uint16_t(base + 3)};
                std::memcpy(index + 6 * i, six, sizeof six);
            }
            device->unlock(quadIndices);
        }
    }
    return quadBuffer;
}

void zrSFXManager::setBlendStates(int mode, int) {
    if (!gfx) return;
    gfx->setTextureStageState(1, sfx_tss_alphaop, sfx_top_disable);
    gfx->setTextureStageState(1, sfx_tss_colorop, sfx_top_disable);
    gfx->setTextureStageState(0, sfx_tss_alphaarg2, sfx_ta_diffuse);
    // Mode 0 adds: the source times the vertex alpha goes on top of what is there. Mode 1 mixes by
    // texture alpha times vertex alpha. With source 200, background 100 and a resulting alpha of
    // one half, mode 0 gives 200 and mode 1 gives 150. Other modes leave the blend factors
    // unchanged.
    if (mode == 0) {
        gfx->setState(GFX_STATE_SRCBLEND, sfx_blend_src_alpha);
        gfx->setState(GFX_STATE_DESTBLEND, sfx_blend_one);
        gfx->setTextureStageState(0, sfx_tss_alphaop, sfx_top_selectarg2);
    } else if (mode == 1) {
        gfx->setState(GFX_STATE_SRCBLEND, sfx_blend_src_alpha);
        gfx->setState(GFX_STATE_DESTBLEND, sfx_blend_inv_src_alpha);
        gfx->setTextureStageState(0, sfx_tss_alphaarg1, sfx_ta_texture);
        gfx->setTextureStageState(0, sfx_tss_alphaop, sfx_top_modulate);
    }
}

void zrSFXManager::resetBatches() {
    // The batches themselves stay, so their memory is reused and they keep their drawing order;
    // renderAll passes over the empty ones.
    for (zrSFXBatch& b : batches) b.quads.clear();
}

zrSFXBatch& zrSFXManager::bucket(int mode, int texture) {
    for (zrSFXBatch& b : batches)
        if (b.blendMode == mode && b.texture == texture) return b;
    // Adding a batch can move the vector, so a reference returned earlier must not be used after
    // another call.
    zrSFXBatch& b = batches.emplace_back();
    b.blendMode = mode;
    b.texture = texture;
    return b;
}

void* zrSFXManager::lockChunk(uint32_t buffer, int stride) {
    if (!device || !buffer) return nullptr;
    // At the start of the ring the old contents are discarded, so the device need not wait for
    // draws still reading them. Later chunks promise not to touch vertices already written: cursor
    // 192 with stride 24 locks 4608 bytes from offset 4608.
    const unsigned flags = vertexCursor == 0 ? SFX_LOCK_DISCARD : SFX_LOCK_NOOVERWRITE;
    return device->lock(buffer, vertexCursor * stride, SFX_CHUNK_VERTICES * stride, flags);
}

void zrSFXManager::advance() {
    // The ring holds eight chunks; after the one at 1344 the cursor reaches 1536 and returns to 0.
    vertexCursor += SFX_CHUNK_VERTICES;
    if (vertexCursor >= SFX_RING_VERTICES) vertexCursor = 0;
}
