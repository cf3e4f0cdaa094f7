// The tag effects pass of a model node, its quads and contrails, the
// switches the object code uses (shown, sparking, the cockpit emitter, the
// node's attached systems) and the electric sparking step.
//
// Departures from the plain reading, each a mended fault:
// - The picture of a kind-1 or kind-10 tag, the label picture of a strobe or
//   flare and a video's texture are looked up once and kept in `state1`, so
//   a tag drawn every frame takes one texture reference, not one a frame;
//   `state2` keeps the video's last copied frame alone (one field cannot
//   hold both the video's texture and its frame number).
// - A frame-cycling tag without a frame range (end frame not above the
//   first) shows its first frame: the cycle would divide by zero.
// - Emitters of tags draw at once in every viewport but 0, as the model
//   draw's own emitters do; viewport 0 records their camera.
// - A picture source shows one cell of its 4 x 4 sheet for SINGLEFRAME tags
//   as for ANIMATE ones (a sprite sheet cycled by the world tick).
// - Strobes and flares whose switch time lies whole periods behind the
//   clock skip those periods at once instead of stepping through them.
#include "render/model/tag_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"
#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/model/node_effects.h"
#include "render/model/tag.h"
#include "render/services.h"

std::string tag_video_folder;
const int* tag_world_ticks = &world_tick_count;

namespace {

constexpr int tag_texture_format = 21;
constexpr int sequence_frames = 30;
constexpr int tag_cull_none = 1;

// The animation name of a kind-1 or kind-10 tag.
std::string tag_name(const zrTag& t) { return std::string(t.number, strnlen(t.number, sizeof t.number)); }

bool in_resource_sets(const std::string& file) {
    return resfs_find(Gfx::primaryResourceSet(), file.c_str()) != nullptr ||
           resfs_find(Gfx::supplementalResourceSet(), file.c_str()) != nullptr;
}

// "%s\gfx\avi\%s.avi" of the game folder.
std::string video_path(const std::string& name) {
    const std::string folder = tag_video_folder.empty() ? platform::current_folder() : tag_video_folder;
    return folder + "\\gfx\\avi\\" + name + ".avi";
}

// The video branch of the look-up: the source found, or -1.
int32_t open_video(zrTag& t, const std::string& name) {
    const std::string path = video_path(name);
    if (!platform::file_exists(path)) {
        gfx_log.errorText("Can't open file", path.c_str());
        return TAG_SOURCE_UNSEEN;
    }
    const bool open = (render_import.videoIsOpen && render_import.videoIsOpen(name.c_str())) ||
                      (render_import.videoOpen && render_import.videoOpen(name.c_str()));
    if (!open) {
        gfx_log.error("Error initializing AVI");
        return TAG_SOURCE_UNSEEN;
    }
    int w = 0, h = 0;
    if (render_import.videoSize) render_import.videoSize(name.c_str(), &w, &h);
    const int texture = w > 0 && h > 0 ? gfx->createTexture(w, h, nullptr, tag_texture_format, 1) : GFX_NONE;
    if (texture < 0) {
        gfx_log.error("Error creating AVI texture");
        return TAG_SOURCE_UNSEEN;
    }
    t.state1 = texture;
    gfx_log.errorText("File opened", path.c_str());
    return TAG_SOURCE_VIDEO;
}

// The texture source of a kind-1 or kind-10 tag, looked up once.
void look_up_source(zrTag& t) {
    const std::string name = tag_name(t);
    int32_t source = TAG_SOURCE_UNSEEN;
    if (in_resource_sets(name + ".tga")) {
        t.state1 = gfx->loadTexture((name + ".tga").c_str(), tag_texture_format, 1, 0, 0);
        source = TAG_SOURCE_PICTURE;
    } else if ((render_import.frameSequenceCached && render_import.frameSequenceCached(name.c_str())) ||
               (render_import.frameSequenceLoad && render_import.frameSequenceLoad(name.c_str(), sequence_frames))) {
        source = TAG_SOURCE_FRAMES;
    } else {
        source = open_video(t, name);
    }
    t.state3 = source < 0 ? TAG_SOURCE_NONE : source;
}

// Strobes and flares: lit for `paramB` ms, dark for `paramD` ms; true while lit.
bool blink_lit(zrTag& t, uint32_t now) {
    if (t.paramD == 0) return true;
    const uint32_t period = uint32_t(t.paramB) + uint32_t(t.paramD);
    const uint32_t behind = now - uint32_t(t.paramC);
    if (int32_t(behind) >= 0 && period > 0 && behind >= period) t.paramC = int32_t(uint32_t(t.paramC) + behind / period * period);
    while (int32_t(now - uint32_t(t.paramC)) >= 0) {
        if (t.paramDStart) {
            t.paramC = int32_t(uint32_t(t.paramC) + uint32_t(t.paramD));
            t.paramDStart = 0;
        } else {
            t.paramC = int32_t(uint32_t(t.paramC) + uint32_t(t.paramB));
            t.paramDStart = 1;
        }
    }
    return t.paramDStart != 0;
}

// The viewer in node space: the view origin through the inverse of M.
zrVector viewer_in_node(const zrMatrix& modelView) {
    zrMatrix inverse;
    if (!zrMatrix::inverse(inverse, modelView)) return {};
    return zrVector{0, 0, 0}.transformed(inverse);
}

zrVector scaled_unit(zrVector v, float length) {
    if (v.length() > 0) v.normalize();
    return v * length;
}

void tag_corners(const zrTag& t, const zrMatrix& m, zrVector c[4]) {
    const zrVector* p = t.points;
    switch (t.tagMode) {
        case 1: {
            zrVector k = (p[0] + p[2]) * 0.5f;
            float h = (p[0] - k).length() / 1.14142f;
            if (t.kind == TAG_FLARE) k = p[0], h = t.flareScale;
            const zrVector r = scaled_unit(m.column1(), h), u = scaled_unit(m.column0(), h);
            c[0] = k + r + u, c[1] = k + r - u, c[2] = k - r - u, c[3] = k - r + u;
            break;
        }
        case 2: {
            const zrVector k = (p[0] + p[2]) * 0.5f;
            const float l1 = (p[3] - p[0]).length(), l2 = (p[1] - p[0]).length();
            const zrVector e = viewer_in_node(m);
            const zrVector a = scaled_unit((p[1] - p[0]).cross(p[3] - p[0]), l1 / 2);
            const zrVector b = scaled_unit(a.cross(k - e), l2 / 2);
            c[0] = k - a - b, c[1] = k - a + b, c[2] = k + a + b, c[3] = k + a - b;
            break;
        }
        default: c[0] = p[2], c[1] = p[3], c[2] = p[0], c[3] = p[1]; break;
    }
}

// A system bound to a tag: drawn now, or its camera kept for the scene's
// effects pass; used up, it goes on the manager's pending-removal list.
void tag_emitter(zrTag& t, const zrMatrix& m) {
    zrFastParticles* system = t.emitter;
    if (gfx->currentViewport != 0) {
        if (render_import.setOwnCamera) render_import.setOwnCamera(system, false);
        if (render_import.drawTree) render_import.drawTree(system);
        if (render_import.setOwnCamera) render_import.setOwnCamera(system, true);
    } else {
        gfx->pushMWM();
        gfx->pushWVM();
        gfx->setMWM(&m);
        gfx->identityWVM();
        if (render_import.captureCamera) render_import.captureCamera(system);
        gfx->popMWM();
        gfx->popWVM();
    }
    if (render_import.particlesLeft && render_import.particlesLeft(system) == 0) {
        if (render_import.markDead) render_import.markDead(system);
        t.state4 = 1;
    }
}

// Kinds 1 and 10 with a first value of -1: the frame follows the world tick.
void cycle_frame(zrTag& t) {
    const int range = t.paramE - t.paramC;
    const int ticks = tag_world_ticks ? *tag_world_ticks : 0;
    t.paramDStart = range > 0 ? ((ticks % range) + range) % range + t.paramC : t.paramC;
}

}  // namespace

void zrModel::drawTagQuad(zrTag* tag, const zrMatrix& m) {
    if (!tag || !gfx) return;
    zrTag& t = *tag;
    if (t.emitter) {
        tag_emitter(t, m);
        return;
    }
    const bool blinker = t.kind == TAG_STROBE || t.kind == TAG_FLARE;
    if (!blinker && t.state3 == TAG_SOURCE_UNSEEN) look_up_source(t);
    int texture = GFX_NONE;
    if (blinker) {
        if (t.state1 < 0) t.state1 = gfx->loadTexture(t.label, tag_texture_format, 0, 0, 0);
        texture = t.state1;
        if (!blink_lit(t, node_effect_clock())) return;
    } else {
        switch (t.state3) {
            case TAG_SOURCE_PICTURE: texture = t.state1; break;
            case TAG_SOURCE_FRAMES:
                texture = render_import.frameSequenceFrame
                              ? render_import.frameSequenceFrame(tag_name(t).c_str(), t.paramDStart + 1)
                              : GFX_NONE;
                break;
            case TAG_SOURCE_VIDEO:
                if (!render_import.videoIsOpen || !render_import.videoIsOpen(tag_name(t).c_str())) {
                    gfx_log.error("Attempt to use uninitalized AVI texture");
                    return;
                }
                if (render_import.videoCopyFrame) render_import.videoCopyFrame(tag_name(t).c_str(), t.state1, t.paramDStart);
                t.state2 = t.paramDStart;
                texture = t.state1;
                break;
            default: break;
        }
    }
    if (texture < 0 || t.state3 < 0) {
        // A frame past the sequence's end shortens the range instead of
        // drawing nothing for ever.
        if (t.paramDStart != 0) {
            t.paramE = t.paramDStart - 1;
            if (t.paramE <= t.paramC) t.paramE = t.paramC + 1;
            t.paramDStart = 0;
        }
        return;
    }
    gfx->setTexture(texture, 0);
    if (blinker) {
        gfx->setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
        gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG2);
        gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    }
    zrVector corners[4];
    tag_corners(t, m, corners);
    const bool alphaBlend = !t.prefixDollar;
    const bool zWrite = t.prefixDollar || blinker;
    float a = 0, b = 0, w = 1;
    if (t.state3 == TAG_SOURCE_PICTURE && !blinker) {
        a = float(t.paramDStart & 3) * 0.25f;
        b = float((t.paramDStart >> 2) & 3) * 0.25f;
        w = 0.25f;
    }
    const float uv[8] = {a, b, a + w, b, a + w, b + w, a, b + w};
    zrMatrix world;
    gfx->getMWM(&world);
    gfx->queueQuad(world, texture, alphaBlend, zWrite, corners, uv);
}

void zrModel::drawContrail(zrTag* tag, const zrMatrix& m) {
    if (!tag || !tag->emitter || !gfx) return;
    zrMatrix view = m;
    gfx->queueParticleDraw(gfx->currentViewport, &view, tag->emitter);
    if (render_import.particlesLeft && render_import.particlesLeft(tag->emitter) == 0) {
        if (render_import.markDead) render_import.markDead(tag->emitter);
        tag->state4 = 1;
    }
}

void zrModel::drawTagEffects(bool drawEffects) {
    if (!gfx) return;
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->pushState(GFX_STATE_CULLMODE, tag_cull_none);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, -1);
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, -1);
    const zrMatrix m = gfx_model_view();
    for (zrTag* t = tags; t; t = t->next) {
        switch (t->kind) {
            case TAG_ANIMATE:
            case TAG_SINGLEFRAME: {
                if (t->paramA == -1) {
                    cycle_frame(*t);
                    drawTagQuad(t, m);
                    break;
                }
                if (breakupClock == 0) break;
                const int64_t s = (int64_t(breakupClock) - int64_t(tagTimeOrigin)) / 1000;
                const int64_t last = int64_t(t->paramE - t->paramC) * std::max(t->paramA, 1) + t->paramB;
                if (s < t->paramB || s > last) break;
                if (!t->emitter && t->state4 == 0 && render_import.createTagExplosion)
                    t->emitter = render_import.createTagExplosion(this, t, largeExplosion);
                const int32_t kind = t->effectKind();
                if (kind != 0 && !t->fired && drawEffects) {
                    t->fired = 1;
                    zrVector lo{0, 0, 0}, hi{0, 0, 0};
                    if (parent) getBounds(&lo, &hi);
                    else getMeshBounds(&lo, &hi);
                    const zrVector centre = (lo + hi) * 0.5f;
                    if (render_import.createTagEffect && kind >= 2 && kind <= 5) {
                        const std::string model(t->effectModel, strnlen(t->effectModel, sizeof t->effectModel));
                        const std::string mod(t->label, strnlen(t->label, sizeof t->label));
                        t->effect = render_import.createTagEffect(kind, this, centre, model.c_str(), mod.c_str());
                    }
                    if (kind == 4 || kind == 5) break;
                }
                drawTagQuad(t, m);
                break;
            }
            case TAG_STROBE:
            case TAG_FLARE: drawTagQuad(t, m); break;
            case TAG_CONTRAIL: drawContrail(t, m); break;
            case TAG_SPOTLIGHT:
                if (shown && t->effect == 0 && render_import.createSpotlight) {
                    t->effect = render_import.createSpotlight(this, t->points[0], t->points[1] - t->points[0],
                                                              t->coneAngle(), t->spotValue(), t->colour, t->spotFlag());
                } else if (!shown && t->effect != 0) {
                    if (tag_release_effect) tag_release_effect(t->effect);
                    t->effect = 0;
                }
                break;
            default: break;
        }
    }
    if (sparking) sparkingStep();
    gfx->popState(GFX_STATE_LIGHTING);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
}

void zrModel::sparkingStep() {
    if (crt::rand() % 10 > 0) return;
    if (!mesh || mesh->vertexCount <= 3) return;
    const float size = (boundsMax - boundsMin).length();
    const int d = crt::rand() % (mesh->vertexCount - 1);
    const zrVector p0 = mesh->position(d), p1 = mesh->position(d + 1);
    const float thickness = size * 0.01f * rand_float(1);
    const float alphaSpeed = rand_float(10) + 10;
    const float spread = size * 0.01f * rand_float(1);
    if (render_import.createElectricity)
        render_import.createElectricity(this, p1, p0, thickness, alphaSpeed, spread, size * 0.01f, beamTexture.c_str());
}

void zrModel::setNodeEffectFlag(bool on) {
    sparking = on;
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->setNodeEffectFlag(on);
}

namespace {

// The first node of the tree with a /COCKPIT tag, its own tags before its children's.
zrModel* cockpit_node(zrModel* node) {
    if (!node) return nullptr;
    for (const zrTag* t = node->tags; t; t = t->next)
        if (t->kind == TAG_COCKPIT) return node;
    for (int i = 0; i < node->childCount; ++i)
        if (zrModel* found = cockpit_node(node->children[i])) return found;
    return nullptr;
}

}  // namespace

void zrModel::startTagEmitter() {
    zrModel* node = cockpit_node(this);
    if (!node || node->planetfallEmitter || !gfx || !gfx->isD3D() || !render_import.createPlanetfall) return;
    node->planetfallEmitter = render_import.createPlanetfall(node, 250, 0);
}

void zrModel::stopTagEmitter() {
    zrModel* node = cockpit_node(this);
    if (!node || !node->planetfallEmitter) return;
    zrFastParticles* system = node->planetfallEmitter;
    node->planetfallEmitter = nullptr;
    if (render_import.deleteFastParticles) render_import.deleteFastParticles(system);
}

void zrModel::addFastParticles(zrFastParticles* system) {
    if (!system || system == explosionEmitter || system == planetfallEmitter) return;
    if (std::find(emitters.begin(), emitters.end(), system) == emitters.end()) emitters.push_back(system);
}

void zrModel::removeFastParticles(zrFastParticles* system) {
    if (explosionEmitter == system) explosionEmitter = nullptr;
    if (planetfallEmitter == system) planetfallEmitter = nullptr;
    emitters.erase(std::remove(emitters.begin(), emitters.end(), system), emitters.end());
}

void tag_effects_pass(zrModel* node, bool drawEffects) {
    if (node) node->drawTagEffects(drawEffects);
}
