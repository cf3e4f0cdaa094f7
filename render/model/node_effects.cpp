// Node transition effects: the setters of every node, the root's clock, the
// ramp texture and its fills, the ramp coordinates of the meshes and the
// effect draw with the jump transit's flare.
#include "render/model/node_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/gfx.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/services.h"
#include "render/shader/gfx_shader.h"
#include "render/shader/shader_mgr.h"

// Runs timed transitions on a tree of model nodes: the setters store mode, phase and start time on
// the nodes, the clock step turns the root's elapsed time into the alpha of a 256 x 1 texture, and
// the draw masks a mesh with that alpha. The texture belongs to the root, and the other nodes
// reach it through their parent links. In mode 1 the ramp level also passes from the fill to the
// draw through a file-level variable, so the clock step has to come first for the draw to use this
// frame's level. An unskinned mesh also needs its ramp coordinates computed before the texture can
// mask it.
int model_draw_switch = 1;

// Start marks and elapsed times in this code are all read through this pointer, so replacing it
// moves them together.
uint32_t (*node_effect_clock)() = &platform::time_ms;

namespace {

// Direct3D values of the states the effect draw sets.
enum : int {
    BLEND_ZERO = 1, BLEND_ONE = 2,
    CMP_EQUAL = 3, CMP_GREATER = 5, CMP_ALWAYS = 8,
    STENCILOP_KEEP = 1,
};

// Only numbers the texture names. Releasing a texture does not lower it, so a name does not come
// back until node_effects_reset.
int rampTexturesMade = 0;
// Written by fillAlphaRamp and read by draw_jump, which derives the strength of the jump and its
// flare from it. The uniform fill leaves it alone.
int rampLevel = 0;

uint32_t now() { return node_effect_clock(); }

// Visits the children before the node and skips empty child slots. The callback must not delete
// nodes or change child lists, because the callers up the recursion are still walking them.
template <class F>
void for_subtree(zrModel* node, const F& f) {
    for (int i = 0; i < node->childCount; ++i)
        if (node->children[i]) for_subtree(node->children[i], f);
    f(node);
}

zrModel* root_of(zrModel* node) {
    while (node->parent) node = node->parent;
    return node;
}

bool reverse_of(const zrModel* node) { return (node->effectFlags & 2) != 0; }
bool along_y_of(const zrModel* node) { return (node->effectFlags & 1) != 0; }

// 255 at the start down to 0 at the end of the duration.
int ramp_level_at(float t, float duration) {
    // One second into a 4 s effect gives 255 - 63.75 = 191.25, cut to 191. A zero duration divides
    // to infinity or NaN, and both end as level 0.
    float l = 255.0f - 255.0f * t / duration;
    if (!(l >= 0.0f)) l = 0.0f;  // NaN too
    if (l > 255.0f) l = 255.0f;
    return int(l);
}

// Runs `write` over the locked texels of a ramp texture; a texture that
// locks to nothing (the console device) is left unwritten.
template <class F>
void with_locked_ramp(int texture, const F& write) {
    if (!gfx) return;
    int format = 0, pitch = 0;
    auto* bits = static_cast<uint8_t*>(gfx->lockTexture(texture, &format, &pitch));
    if (!bits) return;
    // The ramp is a single row, so the pitch is not needed; the format tells the callback how wide
    // a texel is.
    write(bits, format);
    gfx->unlockTexture(texture, 0);
}

// Goes straight to the device and past the pushed states, so no popState undoes it; whoever sets a
// state here must also set it back here.
void device_state(int state, uint32_t value) {
    if (gpu::device* d = shader_device()) d->set_render_state(state, value);
}

// A material whose texture slot 4 is -1 is passed over. The matrix is read once, so the sections
// of one mesh are queued with the same view.
void queue_glow_sections(zrMesh* mesh, void (*setup)(float, zrMesh*, zrMatrix), float value) {
    const zrMatrix toView = gfx_model_view();
    for (size_t i = 0; i < mesh->materials.size(); ++i)
        if (mesh->materials[i].textures[4] != -1)
            ShaderMgr::instance()->queueGlowSectionCallback(mesh, int(i), toView, setup, value);
}

}  // namespace

// ---- the setters ----

void zrModel::setNodeEffect(int mode, float size, int count, const char*, bool reverse, bool alongY, bool flag3) {
    shareEffectAnchor(true);
    // One reading for the whole tree, so its nodes cannot start a millisecond apart.
    const uint32_t t = now();
    for_subtree(this, [&](zrModel* n) {
        n->effectMode = mode;
        // Bit 0 picks the Y axis and bit 1 the reverse direction; along_y_of and reverse_of read
        // them back.
        n->effectFlags = (alongY ? 1u : 0u) | (reverse ? 2u : 0u) | (flag3 ? 4u : 0u);
        n->effectSize = size;
        n->effectCount = count;
        // Phase 1 or 2 means armed but not yet running, and its low four bits later give the ramp
        // direction. The start mark -1 in modes 4 to 6 leaves the start to the first clock step.
        switch (mode) {
            case 0: n->effectPhase = 0; break;
            case 1: n->effectStart = int32_t(t); break;
            case 2: n->effectStart = int32_t(t), n->effectPhase = 1; break;
            case 3: n->effectStart = int32_t(t), n->effectPhase = 2; break;
            case 4: n->effectStart = -1, n->effectPhase = 2; break;
            case 5:
            case 6: n->effectStart = -1, n->effectPhase = 1; break;
            default: break;
        }
    });
}

void zrModel::setEffectDuration(float seconds) {
    for_subtree(this, [&](zrModel* n) { n->effectDuration = seconds; });
}

float zrModel::effectProgress() const {
    // Only the mark -1 means "not started": a clock reading past 2^31 is a
    // start like any other.
    if (effectStart == -1) return 0.0f;
    // The unsigned difference survives the wrap of the clock: a start at 0xFFFFFF00 read at
    // 0x00000100 gives 512 ms, so 0.512 s.
    const float t = float(now() - uint32_t(effectStart)) * 0.001f;
    // An effect without a duration has run as soon as it started.
    if (!(effectDuration > 0.0f)) return 1.0f;
    // Not capped at 1: three seconds into a 2 s effect this returns 1.5.
    return t / effectDuration;
}

void zrModel::setLightningEffect(bool on) {
    const uint32_t t = now();
    for_subtree(this, [&](zrModel* n) {
        // Only the change from off to on restarts the bolts; switching on twice keeps the running
        // start time and states.
        if (on && !n->lightningEffect) {
            n->boltStart = int32_t(t);
            n->boltState[0] = n->boltState[1] = n->boltState[2] = -1;
        }
        n->lightningEffect = on;
    });
}

void zrModel::setEffectActive(bool on) {
    for_subtree(this, [&](zrModel* n) { n->effectActive = on; });
}

void zrModel::setTransporterEffect(bool on) {
    if (on) {
        // Unlike the lightning and active setters, this one changes this node alone. The emitter
        // is added only if the list does not hold it yet, since createTransporter may hand back
        // one that is already there.
        transporterActive = true;
        if (render_import.createTransporter)
            if (zrFastParticles* fx = render_import.createTransporter(this))
                if (std::find(emitters.begin(), emitters.end(), fx) == emitters.end()) emitters.push_back(fx);
        // Seconds left of the skinned fade. node_effect_draw counts them down from
        // transporterTime, so switching on again restarts the fade at its full 3.5.
        transporterCountdown = 3.5f;
        transporterTime = int32_t(now());
    } else {
        // The particle system ends on its own.
        transporterActive = false;
        transporterCountdown = 0.0f;
    }
}

void zrModel::shareEffectAnchor(bool on) {
    if (on) {
        // The node that creates the anchor is recorded in it, and only that node may later detach
        // it. The count starts at 0 because nodes are not counted, only effects.
        if (!effectAnchor) effectAnchor = new EffectAnchor{this, 0};
        // Reaches the direct children only, and not those marked as owned elsewhere.
        for (int i = 0; i < childCount; ++i)
            if (children[i] && !childNotOwned[i]) children[i]->effectAnchor = effectAnchor;
        return;
    }
    if (!effectAnchor) return;
    // The node that made the anchor lets go of it: the root, or a node
    // whose own effect was set on it alone.
    if (effectAnchor->node == this) {
        // Kept in a local because the walk below also clears this node's own pointer. The pointers
        // go before the delete, so no node of the subtree is left with a freed anchor.
        EffectAnchor* anchor = effectAnchor;
        anchor->node = nullptr;
        // No node of the tree keeps it: from now on only the effects that
        // hold it do, and the last of them frees it.
        for_subtree(this, [&](zrModel* n) {
            if (n->effectAnchor == anchor) n->effectAnchor = nullptr;
        });
        if (anchor->refCount == 0) delete anchor;
    }
    effectAnchor = nullptr;
}

void effect_anchor_release(EffectAnchor* anchor) {
    if (!anchor) return;
    // The count stops at 0. While a node still holds the anchor it stays alive even at 0, and
    // shareEffectAnchor(false) frees it then.
    if (anchor->refCount > 0) --anchor->refCount;
    if (!anchor->node && anchor->refCount == 0) delete anchor;
}

int zrModel::getAlphaRampTexture() {
    // Only the root ever creates a texture, so the whole tree shares one ramp. Without graphics
    // the result stays -1 and a later call tries again.
    if (parent) return parent->getAlphaRampTexture();
    if (alphaRampTexture == -1 && gfx) {
        char name[64];
        std::snprintf(name, sizeof name, "Alpha Channel Effect %d", rampTexturesMade++);
        alphaRampTexture = gfx->createTexture(256, 1, name, gpu::FMT_A8R8G8B8, 0);
    }
    return alphaRampTexture;
}

void zrModel::fillAlphaRamp(int texture, int level, bool reverse) {
    // Recorded before the lock, so the level is kept even when there is no texture to write.
    rampLevel = level;
    with_locked_ramp(texture, [&](uint8_t* bits, int format) {
        for (int i = 0; i < 256; ++i) {
            if (format == gpu::FMT_A8R8G8B8) {
                int a;
                if (reverse) {
                    if (i > level) a = 255;
                    else if (i < level - 10) a = 0;
                    else a = std::max(0, int(255.0f - float(level - i) * 255.0f * 0.1f));
                } else {
                    // The edge is ten texels wide. At level 100, texels below 90 get 255, texels
                    // above 100 get 0, and texel 95 gets 5 * 25.5 = 127. The reverse branch
                    // mirrors this.
                    if (i > level) a = 0;
                    else if (i < level - 10) a = 255;
                    else a = std::max(0, int(float(level - i) * 255.0f * 0.1f));
                }
                // Only the alpha byte is written; the colour bytes of the texel stay as they were.
                bits[i * 4 + 3] = uint8_t(a);
            } else if (format == gpu::FMT_A1R5G5B5) {
                // One alpha bit cannot hold the soft edge, so the cut is hard at the level. The
                // byte also carries the top colour bits, which change with it.
                bits[i * 2 + 1] = (reverse ? level < i : level >= i) ? 0xFF : 0;
            }
        }
    });
}

void zrModel::fillAlphaUniform(int texture, float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    // Truncated, so 0.5 becomes 127 and anything below 1/255 becomes 0. The one-bit format stays
    // opaque for every value above 0.
    int v = int(f * 255.0f);
    with_locked_ramp(texture, [&](uint8_t* bits, int format) {
        for (int i = 0; i < 256; ++i) {
            if (format == gpu::FMT_A8R8G8B8) bits[i * 4 + 3] = uint8_t(v);
            else if (format == gpu::FMT_A1R5G5B5) bits[i * 2 + 1] = v > 0 ? 0xFF : 0;
        }
    });
}

int node_effect_ramp_level() { return rampLevel; }

// ---- the clock ----

float node_effect_time(const zrModel* node) {
    return float(now() - uint32_t(node->effectStart)) * 0.001f;
}

void node_effect_clock_step(zrModel* root) {
    if (!root) return;
    const int mode = root->effectMode;
    // Most models have no effect running: leave before reading the clock,
    // since the world tick steps every undrawn model.
    if (mode != 1 && root->effectPhase == 0 && mode != 2 && mode != 4 && mode != 5) return;
    const uint32_t clock = now();
    float t = float(clock - uint32_t(root->effectStart)) * 0.001f;
    const float duration = root->effectDuration;
    if (mode == 1) {
        if (root->effectStart == -1) {
            t = 0.0f;
            // The first step is time zero; t was computed from the mark -1 and has no meaning
            // before this.
            root->effectStart = int32_t(clock);
        }
        zrModel::fillAlphaRamp(root->getAlphaRampTexture(), ramp_level_at(t, duration), reverse_of(root));
        return;
    }
    if (root->effectStart == -1) {
        t = 0.0f;
        root->effectStart = int32_t(clock);
    }
    // When t equals the duration exactly, neither branch applies and the ending waits for the next
    // step.
    if (root->effectPhase != 0 && t < duration) {
        if (root->effectPhase == 1 || root->effectPhase == 2) {
            // The run counts from its first step, not from the setter. Adding 16 makes the phase
            // 17 or 18, so this block is entered once; t keeps its earlier value for this one
            // step.
            root->effectStart = int32_t(clock);
            root->effectPhase += 16;
            if (mode == 4 || mode == 5) root->setTransporterEffect(true);
            else if (mode == 6) root->dissolveActive = 1;
            else root->setEffectActive(true);
        }
        if (mode == 2 || mode == 3) {
            const int level = ramp_level_at(t, duration);
            // The low four bits survive the added 16: 17 gives direction 1 for mode 2, and 18
            // gives direction 2, the reversed ramp, for mode 3.
            const int direction = root->effectPhase & 15;
            if (direction == 1) zrModel::fillAlphaRamp(root->getAlphaRampTexture(), level, false);
            else if (direction == 2) zrModel::fillAlphaRamp(root->getAlphaRampTexture(), level, true);
        } else {
            // One second into a 4 s effect gives 0.25. Mode 5 turns it into 0.75, which the fill
            // stores as alpha 191.
            float f = t / duration;
            if (mode == 5) f = 1.0f - f;
            zrModel::fillAlphaUniform(root->getAlphaRampTexture(), f);
        }
    } else if (t > duration && (root->lightningEffect || root->effectActive || root->transporterActive) &&
               root->effectPhase > 16) {
        if (mode == 4 || mode == 5) {
            root->setTransporterEffect(false);
        } else if (mode == 6) {
            root->dissolveActive = 0;
            root->transporterActive = false;
        } else {
            root->setEffectActive(false);
        }
        // Back at 1 or 2 the phase fails the test above 16, so the ending runs once. With t past
        // the duration, the start block is not entered again either.
        root->effectPhase &= 15;
        // The tree returns to ordinary drawing.
        if (mode == 3 || mode == 4) root->setNodeEffect(0, 100.0f, 100, "particle_silver.tga", true, false, false);
    }
}

void node_effect_tick(zrModel* root) {
    if (!root) return;
    // effectDrawn tells that a draw has already stepped the clock since the last tick. It is
    // cleared afterwards, so each tick judges only the time since the one before.
    if (!root->effectDrawn) node_effect_clock_step(root);
    root->effectDrawn = false;
}

// ---- the ramp coordinates ----

void node_effect_ramp_coordinates(zrModel* node) {
    // Skinned meshes get no ramp coordinates; their vertices are left untouched.
    if (!node || node->effectMode == 0 || !node->mesh || node->mesh->skinned) return;
    const bool alongY = node->effectMode == 1 && along_y_of(node);
    const uint32_t bit = alongY ? 0x2000u : 0x1000u;
    // The flag bit remembers the axis the vertices were last computed for, so a repeated call
    // costs nothing until the axis changes.
    if (node->nodeFlags & bit) return;
    // The root's bounds are used for every node, so the ramp runs once across the whole model
    // instead of starting anew on each part.
    const zrModel* root = root_of(node);
    const zrVector min = root->boundsMin, max = root->boundsMax;
    const float lo = alongY ? min.y : min.z;
    const float extent = alongY ? max.y - min.y : max.z - min.z;
    // The bits below 0x1000 stay: bit 0 is the node's own transform rule.
    node->nodeFlags = (node->nodeFlags & ~0x3000u) | bit;
    for (zrVertex& v : node->mesh->vertices) {
        const zrVector q = zrVector(v.x, v.y, v.z).transformed(node->worldMatrix);
        // The ends map to 0.01 and 0.99, just inside the texture. With lo = -2 and an extent of 8,
        // a vertex at 0 gets 0.25 * 0.98 + 0.01 = 0.255.
        const float at = alongY ? q.y : q.z;
        // A flat model has no extent along the axis: the middle of the ramp.
        v.su = extent > 0.0f ? (at - lo) / extent * 0.98f + 0.01f : 0.5f;
        v.sv = 0.5f;
    }
    node->mesh->uploadVertices();
}

// ---- the draw ----

void node_effect_flare_quad(int B, const zrVector& origin, node_effect_flare_vertex out[4]) {
    // The size swells and shrinks as half a sine wave: B = 7 gives 0.707 and a quad about 566
    // units wide, B = 15 the full 800, and B = 31 almost nothing.
    const float S = std::sin(float(B + 1) / 32.0f * 3.14159265358979f);
    // Rounded to the nearest whole number, ties to even: 1 while B + 1 < 16.
    const uint32_t alpha = uint32_t(std::nearbyint(1.0f - float(B + 1) / 32.0f));
    const uint32_t colour = 0x00FFFFFFu | (alpha << 24);
    static const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        out[i].x = origin.x + corners[i][0] * 800.0f * S;
        out[i].y = origin.y + corners[i][1] * 800.0f * S;
        out[i].z = origin.z;
        out[i].colour = colour;
        out[i].u = uv[i][0];
        out[i].v = uv[i][1];
    }
}

namespace {

void draw_flare(int B) {
    zrMatrix mw, wv;
    gfx->getMWM(&mw);
    gfx->getWVM(&wv);
    // The node's origin is taken to view space before both matrices become identity. The quad is
    // built around that point and faces the viewer, and a matrix left in place would transform it
    // twice.
    const zrVector origin = zrVector(0, 0, 0).transformed(mw).transformed(wv);
    node_effect_flare_vertex quad[4];
    node_effect_flare_quad(B, origin, quad);
    gfx->pushMWM();
    gfx->identityMWM();
    gfx->pushWVM();
    gfx->identityWVM();
    gfx->setSamplerState(0, gpu::SAMP_ADDRESSU, gpu::TADDRESS_CLAMP);
    gfx->setSamplerState(0, gpu::SAMP_ADDRESSV, gpu::TADDRESS_CLAMP);
    gfx->pushState(GFX_STATE_ZFUNC, CMP_ALWAYS);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, BLEND_ONE);
    gfx->pushState(GFX_STATE_DESTBLEND, BLEND_ONE);
    // The draw below is issued on the device itself, so the pushed states must have reached it by
    // then.
    gfx->flushStates();
    // The effect draw's alpha test hides the quad once its alpha byte is 0;
    // the jump's mesh draw switched it off, so it is set again here.
    device_state(gpu::RS_ALPHATESTENABLE, 1);
    device_state(gpu::RS_ALPHAREF, 0);
    device_state(gpu::RS_ALPHAFUNC, CMP_GREATER);
    if (gpu::device* d = shader_device()) {
        d->set_texture(0, render_import.flareTexture ? render_import.flareTexture() : 0);
        gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG2);
        // The quad is drawn by the fixed-function stages.
        shader_programs_unbind();
        d->set_fvf(gpu::FVF_XYZ | gpu::FVF_DIFFUSE | (1u << gpu::FVF_TEXCOUNT_SHIFT));
        static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        d->draw_indexed_primitive_up(gpu::PT_TRIANGLELIST, 0, 4, 2, indices, quad, sizeof(node_effect_flare_vertex));
    }
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZFUNC);
    gfx->setSamplerState(0, gpu::SAMP_ADDRESSU, gpu::TADDRESS_WRAP);
    gfx->setSamplerState(0, gpu::SAMP_ADDRESSV, gpu::TADDRESS_WRAP);
    gfx->popMWM();
    gfx->popWVM();
}

void draw_jump(zrModel* node, bool opaquePass) {
    zrMesh* mesh = node->mesh;
    // The level falls from 255, so the jump shows only below 63 and the flare only below 31. At
    // level 20, A is 43 and B is 11.
    const int A = std::max(0, 63 - rampLevel), B = std::max(0, 31 - rampLevel);
    const bool reverse = reverse_of(node);
    if (render_import.setHyperjumpDirection) render_import.setHyperjumpDirection(reverse);
    // A forward jump looks ordinary until A rises above 0. A reversed one uses the hyperjump draw
    // throughout, even at strength 0.
    if (A == 0 && !reverse) {
        if (!node->anomaly) mesh->draw(opaquePass);
    } else {
        mesh->drawHyperjump(float(A) / 64.0f);
    }
    // The sign carries the direction: at A = 32 the glow gets 0.5 forward and -0.5 reversed.
    if (A != 0) queue_glow_sections(mesh, render_import.hyperjumpGlowSetup, float(A) / 64.0f * (reverse ? -1.0f : 1.0f));
    if (B != 0) draw_flare(B);
}

}  // namespace

void node_effect_draw(zrModel* node, bool opaquePass) {
    if (!node || !node->mesh || !gfx) return;
    zrMesh* mesh = node->mesh;
    // The alpha comes from the ramp texture, read with the second coordinate set. The test drops
    // pixels of alpha 0 and the one/zero blend overwrites with the rest, so the ramp cuts the mesh
    // instead of blending it.
    gfx->setTexture(node->getAlphaRampTexture(), 0);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_TEXCOORDINDEX, 1);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, BLEND_ONE);
    gfx->pushState(GFX_STATE_DESTBLEND, BLEND_ZERO);
    device_state(gpu::RS_ALPHATESTENABLE, 1);
    device_state(gpu::RS_ALPHAREF, 0);
    device_state(gpu::RS_ALPHAFUNC, CMP_GREATER);

    // The effect's share run so far (an effect without a duration has run).
    const float progress = node->effectProgress();
    switch (node->effectMode) {
        case 6: mesh->drawSkinnedAlphaDissolve(progress); break;
        case 4:
        case 5:
            // In modes 4 and 5 an unskinned node draws nothing here.
            if (node->skinned) {
                const uint32_t clock = now();
                // Counts the time between draws, apart from effectStart. After 1.4 s there are 2.1
                // left, so mode 4 fades at 0.6 and mode 5 at 0.4.
                node->transporterCountdown -= float(clock - uint32_t(node->transporterTime)) / 1000.0f;
                node->transporterTime = int32_t(clock);
                node->transporterCountdown = std::max(0.0f, node->transporterCountdown);
                float f = node->transporterCountdown / 3.5f;
                if (node->effectMode == 5) f = 1.0f - f;
                mesh->drawSkinnedAlphaFade(std::clamp(f, 0.0f, 1.0f));
            }
            break;
        case 2:
        case 3: {
            // Modes 2 and 3 run the same cloak value in opposite directions: a quarter of the way
            // through, mode 2 gives 0.75 and mode 3 gives 0.25.
            const float v = node->effectMode == 2 ? 1.0f - progress : progress;
            mesh->drawCloaked(v);
            queue_glow_sections(mesh, render_import.cloakGlowSetup, v);
            break;
        }
        case 1:
            // On Direct3D the jump needs the pixel shader stage; without it the mesh falls through
            // to the plain draw.
            if (!gfx->isD3D() || shader_pixel_stage_on()) {
                draw_jump(node, opaquePass);
                break;
            }
            [[fallthrough]];
        default: mesh->drawPlain(); break;
    }

    // Set back by hand because device_state does not go through the pushed states.
    device_state(gpu::RS_ALPHATESTENABLE, 0);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->setTextureStageState(0, gpu::TSS_TEXCOORDINDEX, 0);
    device_state(gpu::RS_STENCILFUNC, CMP_EQUAL);
    device_state(gpu::RS_STENCILFAIL, STENCILOP_KEEP);
}

void node_effects_release(zrModel* node) {
    if (!node) return;
    // Only the root's texture is released, as the root is the one that creates it.
    if (!node->parent && node->alphaRampTexture != -1 && gfx) gfx->releaseTexture(node->alphaRampTexture);
    node->alphaRampTexture = -1;
    // This must run while the child links are still valid, since detaching the anchor walks the
    // subtree.
    node->shareEffectAnchor(false);
}

// The clock pointer is not put back, so a test that replaced it has to restore it.
void node_effects_reset() {
    model_draw_switch = 1;
    rampLevel = 0;
    rampTexturesMade = 0;
}
