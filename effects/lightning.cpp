/*
 * Grows a random branching bolt as a tree of points and draws each link between a node and its
 * child as a quad. queueBatch grows the tree if there is none, then has the buffers filled from
 * it, and renderCustom draws those buffers. The shape therefore stays the same from frame to frame
 * until the tree is freed. Device work goes through sfx_current_manager, which must be set, even
 * on destruction.
 */
#include "effects/lightning.h"

#include <cmath>

#include "effects/tag_fx.h"
#include "render/render.h"

namespace {

// Direct3D's numbers for the states the bolt sets.
enum : int {
    bolt_blend_one = 2, bolt_cmp_less_equal = 4, bolt_cull_none = 1, bolt_tss_colorop = 1, bolt_tss_alphaop = 4,
    bolt_top_disable = 1, bolt_top_selectarg1 = 2,
};

}  // namespace

zrLightning::zrLightning(const zrVector& offset, const zrLightningParams* p, int blend, const char* name, int type)
    : zrParticleSystem(0, offset, blend, name, type) {
    if (p) params = *p;
    loadTexture();
}

zrLightning::~zrLightning() { zrLightning::clearParticles(); }

int zrLightning::loadTexture() {
    zrParticleSystem::loadTexture();
    liveCount = 1;
    root = nullptr;
    nodeCount = 0;
    buffers.vertexCount = buffers.indexCount = 0;
    startTime = 0;
    // The lifetime starts at the first update after this, not at loading. A separate flag is
    // needed because 0 is a valid clock value.
    started = false;
    particles.clear();
    quads.clear();
    return 0;
}

void zrLightning::clearParticles() {
    freeTree();
    buffers.release(sfx_current_manager->device);
    zrParticleSystem::clearParticles();
}

// Clearing root is what makes the next queueBatch grow a new bolt.
void zrLightning::freeTree() {
    sfx_tree_free(root);
    root = nullptr;
    nodeCount = 0;
}

bool zrLightning::update() {
    const uint32_t now = sfx_effect_clock();
    if (!started) startTime = now, started = true;
    // The unsigned difference survives a wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10 is
    // 32. The lifetime is in seconds.
    return double(uint32_t(now - startTime)) <= double(params.lifetime) * 1000.0;
}

void zrLightning::buildBolt() {
    freeTree();
    root = new zrBoltNode{getLocalOffset(), {}};
    // The root is counted, so a tree of n nodes has n - 1 segments.
    nodeCount = 1;
    growBolt(root);
}

void zrLightning::growBolt(zrBoltNode* node) {
    // The open paths, each at its newest node; a fork is grown whole before
    // the path it left goes on, as a recursive growth would.
    std::vector<zrBoltNode*> paths{node};
    while (!paths.empty()) {
        zrBoltNode* at = paths.back();
        // A path ends at or below the ground, and its last segment may overshoot it, as nothing is
        // clipped. Once the cap is reached the remaining paths are popped without growing, so the
        // loop ends even if the steps hardly descend.
        if (!(params.groundLevel < at->position.y) || nodeCount >= sfx_tree_node_cap) {
            paths.pop_back();
            continue;
        }
        const float theta = rand_float(6.2831855f), r1 = rand_float(1), s = rand_float(1), r2 = rand_float(1);
        // s lies between 0 and 1 radian, so y runs from 0 to about -0.84 and a path does not
        // climb; s = 0.5 gives -0.48 before normalizing.
        zrVector v(std::sin(theta) * r2, -std::sin(s), std::cos(theta) * r1);
        if (v.lengthSquared() > 0) v.normalize();
        const float length = rand_float(params.maxSegmentLength - params.minSegmentLength) + params.minSegmentLength;
        auto* n = new zrBoltNode{at->position + v * length, {}};
        ++nodeCount;
        at->children.push_back(n);
        // The path moves on to n before a fork pushes n again. Both entries then grow from n, the
        // fork first as it is on top, and n gets two children.
        paths.back() = n;
        // A percentage cut to a whole number: 15.7 becomes 15, and a draw from 0 to 100 below it
        // forks.
        const int chance = int(rand_float(params.maxBranchChance - params.minBranchChance) + params.minBranchChance);
        if (rand_float(100) < float(chance)) paths.push_back(n);
    }
}

// vertexCount is also the write position, moving four vertices per segment. Each segment is given
// the same 0 and params.tiling.
void zrLightning::writeVertices(zrSpriteVertex* out) {
    sfx_tree_walk(root, [&](zrBoltNode& node, zrBoltNode& child) {
        sfx_strip_quad(out + buffers.vertexCount, node.position, child.position, params.thickness, 0xFFFFFFFFu, 0,
                       params.tiling);
        buffers.vertexCount += 4;
    });
}

void zrLightning::queueBatch() {
    if (!tag_fx_real_effects()) return;
    if (!root) buildBolt();
    buffers.fill(sfx_current_manager->device, root, nodeCount, [&](zrSpriteVertex* out) { writeVertices(out); });
}

void zrLightning::renderCustom() {
    sfx_device* device = sfx_current_manager->device;
    if (!tag_fx_real_effects() || !device || buffers.vertexCount == 0 || !buffers.vertexBuffer || !buffers.indexBuffer)
        return;
    gfx->setTexture(texture, 0);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, bolt_cull_none);
    gfx->pushState(GFX_STATE_ZFUNC, bolt_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    gfx->setTextureStageState(1, bolt_tss_alphaop, bolt_top_disable);
    gfx->setTextureStageState(1, bolt_tss_colorop, bolt_top_disable);
    gfx->setTextureStageState(0, bolt_tss_alphaop, bolt_top_disable);
    // Added to the scene whatever the effect's blend mode.
    gfx->setState(GFX_STATE_SRCBLEND, bolt_blend_one);
    gfx->setState(GFX_STATE_DESTBLEND, bolt_blend_one);
    gfx->flushStates();
    gfx->pushMWM();
    // The bolt's points are in the node's own frame, so the base matrix places them and the view
    // matrix stays as it is.
    gfx->setMWM(&baseMatrix);
    buffers.draw(device);
    gfx->popMWM();
    gfx->setTextureStageState(0, bolt_tss_alphaop, bolt_top_selectarg1);
    for (int state : {GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZFUNC,
                      GFX_STATE_CULLMODE, GFX_STATE_ZWRITEENABLE})
        gfx->popState(state);
}

// The tree is kept, so a later queueBatch passes the same bolt to fill instead of growing another.
void zrLightning::releaseDeviceObjects() { buffers.releaseVertices(sfx_current_manager->device); }
