/*
 * Moves a fixed pool of tree instances along with the camera and draws them as billboards from one
 * vertex buffer. ded2InitTrees builds the kinds and scatters the instances; ded2DrawTrees then
 * asks ded2TreesRebuildDue each frame and, when due, lets ded2RebuildTrees wrap, place, sort and
 * write the instances before it draws. Everything shares ded2Trees, and the instances point into
 * its kinds array, so that array may not be replaced without resetting those pointers. The rebuild
 * also records the camera position that the next check compares with.
 */
#include "terrain/ded2/trees.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/clouds.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/near_grid.h"
#include "terrain/ded2/passes.h"
#include "terrain/ded2/textures.h"

ded2TreeState ded2Trees;
ded2TreeObstacle ded2TreeObstacles[ded2TreeInstanceCount];
int32_t ded2TreeObstacleCount = 0;

namespace {

constexpr int32_t ded2CompareGreater = 5;
// With the greater comparison, pixels of alpha 80 and up are drawn and those of 79 and below are
// dropped.
constexpr int32_t ded2TreeAlphaRef = 79;

radix_sorter& ded2TreeSorter() {
    static radix_sorter sorter;
    return sorter;
}


// Sets one texture stage to multiply its two colour arguments and, separately, its two alpha
// arguments.
void ded2StageModulate(int stage, int colour1, int colour2, int alpha1, int alpha2) {
    gfx->setTextureStageState(stage, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(stage, gpu::TSS_COLORARG1, colour1);
    gfx->setTextureStageState(stage, gpu::TSS_COLORARG2, colour2);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAARG1, alpha1);
    gfx->setTextureStageState(stage, gpu::TSS_ALPHAARG2, alpha2);
}

}  // namespace

int32_t ded2TreeKindIndex(int32_t index, int32_t variant, int32_t kindCount) {
    // The rule assumes whole groups of four variants; a list that ends
    // inside a group would reach past its last kind.
    return std::clamp(index / 4 * 4 + variant, 0, std::max(kindCount - 1, 0));
}

void ded2CreateTreeShader() {
    // The old program goes first, so the function can be called again. The new one may be null,
    // and the draw is then skipped.
    delete ded2Trees.program;
    ded2Trees.program = ded2CreateBillboardProgram("trees_1_1.vsh");
}

void ded2CreateVegetationLight() {
    if (!gfx) return;
    const int light = gfx->createLight();
    if (light < 0) return;
    // Stored only for a light that was really created; otherwise the handle stays as it was.
    ded2Trees.light = light;
    const zrVector direction(-1.0f, -1.0f, -1.0f), origin(0, 0, 0);
    gfx->setLightType(light, GFX_LIGHT_DIRECTIONAL);
    gfx->setLightDirection(light, &direction);
    // The largest range whose square still fits a float.
    gfx->setLightRange(light, std::sqrt(FLT_MAX));
    // The ambient and diffuse colours set here last until ded2DrawTrees replaces them with the sky
    // colour.
    gfx->setLightAmbient(light, int(0xFF7F7F7Fu));
    gfx->setLightDiffuse(light, int(0xFFFFFFFFu));
    gfx->setLightSpecular(light, int(0xFFFFFFFFu));
    // Constant attenuation only, so the light does not weaken with distance.
    gfx->setLightAttenuation(light, 1.0f, 0.0f, 0.0f);
    gfx->setLightPosition(light, &origin);
    gfx->setLightFalloff(light, 0.0f);
    gfx->enableLight(light, true);
}

void ded2InitTrees(int32_t, int32_t) {
    ded2TreeState& t = ded2Trees;
    ded2CreateTreeShader();
    delete[] t.kinds;
    t.kinds = nullptr;
    t.kindCount = 0;
    t.texture = -1;
    int32_t definitions = 0;
    // The definitions are counted first because the array must not grow later: the instances keep
    // pointers into it.
    for (const ded2Tree* d = ded2TreeList; d; d = d->next) ++definitions;
    if (definitions > 0) t.kinds = new ded2TreeKind[size_t(definitions)];
    for (const ded2Tree* d = ded2TreeList; d; d = d->next) {
        // A definition's index is later used as a position in this array, so the kinds must keep
        // the order of the list.
        ded2TreeKind& k = t.kinds[t.kindCount++];
        ded2VegetationQuad(k.vertices, d->cell, d->size);
        k.tree = d;
    }
    for (ded2TreeInstance& i : t.instances) {
        // Whole units from 0 to 999. The first rebuild wraps them into the square around the
        // camera, and replace = 1 makes it place every instance. The order of the random calls
        // decides the scatter for a given seed.
        i.x = float(crt::rand() % 1000);
        i.z = float(crt::rand() % 1000);
        i.y = 0;
        i.variant = crt::rand() % 4;
        i.replace = 1;
        i.visible = 0;
        i.groundType = 0;
        i.kind = nullptr;
    }
    ded2CreateVegetationLight();
    // The billboard clouds stand with the trees' device objects: their
    // texture and field once here, their buffers in the hook below.
    ded2BillboardClouds.init();
    ded2TreeBufferCreate();
}

// Sets the height of a tree and, unless heightOnly is set, its kind and visibility from the ground
// under it. The first tree set that lists the ground type decides, and later sets with the same
// type are not reached.
void ded2PlaceTree(ded2TreeInstance& tree, int32_t heightOnly) {
    const float wx = float(ded2Camera.cellX * ded2CellUnits) + tree.x;
    const float wz = float(ded2Camera.cellZ * ded2CellUnits) + tree.z;
    int32_t fineX = 1, fineZ = 1;
    // The foot stands one unit below the ground height. The call also yields the near grid cell,
    // which is clamped below before it is used as an index.
    tree.y = ded2GroundHeightCell(wx, wz, &fineX, &fineZ) - 1.0f;
    if (heightOnly) return;
    const int32_t type = ded2VegetationGroundType(wx, wz);
    const int32_t cover = 255 - ded2NearGrid.cells[std::clamp(fineX, 0, ded2NearSide - 1)]
                                                  [std::clamp(fineZ, 0, ded2NearSide - 1)].shade;
    // No tree stands where the shade is above 245, on types above 32, or on type 0 with the ground
    // below 5, as y is already one lower. Clearing replace settles this until the tree wraps, the
    // camera changes cell or it jumps.
    if (cover < 10 || type > 32 || (type == 0 && tree.y < 4.0f)) {
        tree.visible = 0;
        tree.replace = 0;
        return;
    }
    for (const ded2TreeSet* set = ded2Light.treeSets; set; set = set->next)
        for (int32_t g = 0; g < set->textureCount; ++g) {
            if (set->texture[g] != type) continue;
            // A new pick only when the ground changed (or nothing was picked yet).
            if ((tree.groundType != type || !tree.kind) && set->treeCount > 0 && ded2Trees.kindCount > 0) {
                const ded2Tree* d = set->trees[crt::rand() % set->treeCount];
                // A null entry leaves the kind and ground type as they were, so a later placement
                // on this ground picks again.
                if (d) {
                    tree.kind = &ded2Trees.kinds[ded2TreeKindIndex(d->index, tree.variant, ded2Trees.kindCount)];
                    tree.groundType = type;
                }
            }
            tree.visible = tree.kind ? 1 : 0;
            tree.replace = 0;
            return;
        }
    tree.visible = 0;  // no set grows here: looked at again at the next rebuild
}

// The two axes are tested apart, so a move of 24 along both, about 34 units in all, does not yet
// cause a rebuild.
bool ded2TreesRebuildDue() {
    const ded2TreeState& t = ded2Trees;
    const ded2CameraRecord& c = ded2Camera;
    const ded2VegetationCameraRecord& last = ded2VegetationCamera;
    return ded2VegetationReplace || c.globalCellX != last.globalCellX || c.globalCellZ != last.globalCellZ ||
           std::fabs(c.cellFracX - t.lastFracX) > ded2TreeRebuildMove ||
           std::fabs(c.cellFracZ - t.lastFracZ) > ded2TreeRebuildMove ||
           // An empty buffer waits for an eye low enough to fill it.
           (t.buffer > 0 && !t.bufferFilled && ded2EyeAboveGround() <= ded2TreeEyeReach);
}

void ded2RebuildTrees(ded2VegetationVertex* out) {
    ded2TreeState& t = ded2Trees;
    ded2VegetationCameraRecord& last = ded2VegetationCamera;
    const ded2CameraRecord& c = ded2Camera;
    // Must be worked out before the remembered camera is overwritten further down.
    const bool cellChanged = c.globalCellX != last.globalCellX || c.globalCellZ != last.globalCellZ;
    const bool jumped = ded2VegetationReplace != 0;
    ++t.rebuilds;
    t.triangles = 0;
    ded2TreeObstacleCount = 0;
    const float side = 2.0f * ded2TreeHalfWidth;
    for (int32_t n = 0; n < ded2TreeInstanceCount; ++n) {
        ded2TreeInstance& i = t.instances[n];
        // Positions count from the camera cell's corner, so they shift against the camera's step
        // to keep a tree at its place: after a step to a higher cell, x = 850 becomes 50.
        if (c.globalCellX < last.globalCellX) i.x += 800.0f;
        if (c.globalCellX > last.globalCellX) i.x -= 800.0f;
        if (c.globalCellZ < last.globalCellZ) i.z += 800.0f;
        if (c.globalCellZ > last.globalCellZ) i.z -= 800.0f;
        // With the camera at 100 the allowed span is -400 to 600, so a tree at 650 reappears at
        // -350. That is other ground, hence the new placement.
        if (ded2VegetationWrap(i.x, c.cellFracX, ded2TreeHalfWidth, side)) i.replace = 1;
        if (ded2VegetationWrap(i.z, c.cellFracZ, ded2TreeHalfWidth, side)) i.replace = 1;
        // When the camera only moves within its cell, unwrapped trees keep their height and kind.
        if (i.replace || cellChanged || jumped) ded2PlaceTree(i, 0);
        const float dx = i.x - c.cellFracX, dz = i.z - c.cellFracZ;
        // Distance over the ground plane only; height plays no part in the sorting or in the
        // obstacle radius.
        t.keys[n] = std::sqrt(dx * dx + dz * dz);
        if (t.keys[n] < ded2TreeNearRadius && i.visible)
            ded2TreeObstacles[ded2TreeObstacleCount++] = {double(i.x), double(i.y), double(i.z)};
    }
    // Remembered before the early return for a high eye; otherwise a camera high above the ground
    // would rebuild on every frame.
    t.lastFracX = c.cellFracX;
    t.lastFracZ = c.cellFracZ;
    last.globalCellX = c.globalCellX;
    last.globalCellZ = c.globalCellZ;
    last.cellFracX = c.cellFracX;
    last.cellFracZ = c.cellFracZ;
    // Nothing written yet: a frame too high above the ground leaves the
    // buffer empty, and the next frame low enough fills it.
    t.bufferFilled = 0;
    if (ded2EyeAboveGround() > ded2TreeEyeReach) return;
    const uint32_t* ranks = ded2TreeSorter().sort(t.keys, ded2TreeInstanceCount).ranks();
    if (!ranks) return;
    constexpr int order[6] = {0, 1, 2, 0, 2, 3};
    int32_t written = 0;
    // The ranks list the instances from the nearest to the farthest, so walking them backwards
    // lets near trees blend over those behind.
    for (int32_t r = ded2TreeInstanceCount - 1; r >= 0; --r) {
        const ded2TreeInstance& i = t.instances[ranks[r]];
        if (!i.visible || !i.kind) continue;
        t.order[written++] = int32_t(ranks[r]);
        if (out) {
            // Each tree adds two triangles, so the next one starts six vertices on. The whole pool
            // needs 2,536 x 6 = 15,216 vertices, half of what the buffer holds.
            ded2VegetationVertex* v = out + t.triangles * 3;
            for (int k = 0; k < 6; ++k) {
                v[k] = i.kind->vertices[order[k]];
                // All six vertices get the same foot position; only their texture and corner
                // fields tell them apart. The z axis is negated for the renderer.
                v[k].x = i.x;
                v[k].y = i.y;
                v[k].z = -i.z;
            }
        }
        // Counted without an output buffer too, so the count and the order list do not depend on a
        // device.
        t.triangles += 2;
    }
    for (int32_t r = written; r < ded2TreeInstanceCount; ++r) t.order[r] = -1;
    t.bufferFilled = out ? 1 : 0;
}

void ded2SetTreeShaderConstants(float fade) { ded2SetBillboardConstants(ded2Trees.program, fade, ded2Trees.constants); }

// Runs the tree pass for one frame. Rebuilding comes before the test of the eye height, so the
// obstacles and the remembered camera stay current while nothing is drawn.
void ded2DrawTrees() {
    ded2TreeState& t = ded2Trees;
    t.drawn = 0;
    if (!ded2TreesOn) return;
    gpu::device* d = gfx && gfx->isD3D() ? shader_device() : nullptr;
    if (d && t.buffer <= 0) ded2TreeBufferCreate();
    // A missing picture is remembered as 0, not looked for again each frame.
    if (t.texture == -1) t.texture = std::max(0, ded2LoadTextureInFormat("treeall01.tga", 0));
    if (gfx) gfx->setTextureFactor(int(ded2Light.skyColour));
    void* bits = nullptr;
    // Locked only for a rebuild, and unlocked again on every path below.
    const bool wanted = d && t.buffer > 0;
    bool locked = false;
    auto lockBuffer = [&]() -> ded2VegetationVertex* {
        if (!wanted) return nullptr;
        // Discarding drops the old contents, so a rebuild has to write every visible tree again.
        // If the lock fails, the rebuild still moves and places the trees but leaves bufferFilled
        // at 0, and the next frame with a low enough eye tries again.
        locked = !gpu::failed(d->lock_buffer(t.buffer, 0, 0, gpu::LOCK_DISCARD, &bits)) && bits;
        return locked ? static_cast<ded2VegetationVertex*>(bits) : nullptr;
    };
    if (ded2TreesRebuildDue()) {
        ded2RebuildTrees(lockBuffer());
        if (locked) d->unlock_buffer(t.buffer);
    }
    if (ded2EyeAboveGround() > ded2TreeEyeReach || !gfx) return;
    ded2SetPassStates(11);
    if (d) d->set_render_state(gpu::RS_ALPHATESTENABLE, 1);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 1);
    gfx->pushState(GFX_STATE_ZENABLE, 1);
    gfx->pushState(GFX_STATE_CULLMODE, ded2VegetationCullNone);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    // Colour: texture x sky x sky; alpha: texture x vertex x vertex.
    ded2StageModulate(0, gpu::TA_TEXTURE, gpu::TA_TFACTOR, gpu::TA_TEXTURE, gpu::TA_DIFFUSE);
    ded2StageModulate(1, gpu::TA_TFACTOR, gpu::TA_CURRENT, gpu::TA_DIFFUSE, gpu::TA_CURRENT);
    for (int stage = 2; stage < 4; ++stage) {
        gfx->setTextureStageState(stage, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
        gfx->setTextureStageState(stage, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
    }
    // 0.003 times the depths 333 and 667 gives about 1 and 2, the two ends of the fade.
    ded2SetTreeShaderConstants(0.003f);
    ded2SetTexture(t.texture > 0 ? t.texture : -1, 0);
    gfx->setState(GFX_STATE_DEPTHBIAS, 1);
    if (t.triangles > 0 && d && t.buffer > 0 && t.bufferFilled && t.program) {
        // The draw goes straight to the device, so the states set through gfx are flushed first
        // and the alpha test is set after them.
        gfx->flushStates();
        d->set_render_state(gpu::RS_ALPHATESTENABLE, 1);
        d->set_render_state(gpu::RS_ALPHAFUNC, ded2CompareGreater);
        d->set_render_state(gpu::RS_ALPHAREF, ded2TreeAlphaRef);
        t.program->apply();
        d->set_stream_source(t.buffer, int(sizeof(ded2VegetationVertex)));
        d->draw_primitive(gpu::PT_TRIANGLELIST, 0, t.triangles);
        shader_programs_unbind();
        t.drawn = 1;
    }
    // Outside the drawing branch, because the alpha test was switched on even if nothing was
    // drawn.
    if (d) {
        d->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
        d->set_render_state(gpu::RS_ALPHAREF, 0);
    }
    if (t.light >= 0) {
        gfx->setLightDiffuse(t.light, int(ded2Light.skyColour));
        gfx->setLightAmbient(t.light, int(ded2Light.skyColour));
    }
    // Popped in the reverse order of the pushes above; an early return between them would leave
    // the state stacks uneven.
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ZENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
}

// Keeps a buffer that already exists, so repeated calls are harmless to it. In Direct3D,
// default-pool buffers must be released before a device reset, which is why creation and release
// stand apart from the tree data. The dynamic usage is what permits the discarding lock.
void ded2TreeBufferCreate() {
    gpu::device* d = gfx && gfx->isD3D() ? shader_device() : nullptr;
    if (d && ded2Trees.buffer <= 0) {
        gpu::buffer_id id = 0;
        if (!gpu::failed(d->create_vertex_buffer(ded2TreeBufferBytes, gpu::USAGE_DYNAMIC | gpu::USAGE_WRITEONLY, 0,
                                                  gpu::pool::default_pool, &id)))
            ded2Trees.buffer = id;
        ded2Trees.bufferFilled = 0;  // a new buffer holds nothing yet
    }
    ded2BillboardClouds.createBuffers();
}

void ded2TreeBufferRelease() {
    if (ded2Trees.buffer > 0)
        if (gpu::device* d = shader_device()) d->release_buffer(ded2Trees.buffer);
    // Cleared even without a device, so the next draw creates a new buffer and the rebuild check
    // asks for it to be filled.
    ded2Trees.buffer = 0;
    ded2Trees.bufferFilled = 0;
    ded2BillboardClouds.releaseBuffers();
}

void ded2ReleaseTrees() {
    ded2TreeState& t = ded2Trees;
    ded2TreeBufferRelease();
    if (t.light >= 0 && gfx) gfx->deleteLight(t.light);
    t.light = -1;
    delete[] t.kinds;
    t.kinds = nullptr;
    t.kindCount = 0;
    for (ded2TreeInstance& i : t.instances) i.kind = nullptr;  // the kinds are gone
    // 0 stands for a picture that was not found, so only positive handles are released. The -1
    // below makes a later draw look for it again.
    if (t.texture > 0) ded2ReleaseTexture(t.texture);
    t.texture = -1;
    delete t.program;
    t.program = nullptr;
}
