/*
 * Draws a branching electric arc from the effect's local offset to params.endPoint. The first
 * queueBatch() grows a random tree of nodes, later ones may jitter it, and each call writes a quad
 * for every parent and child pair into the buffers that renderCustom() draws. update() only
 * scrolls the texture and lowers the alpha until the arc ends. nodeCount is handed to the buffer
 * fill along with the tree, so code that adds or frees nodes must keep it exact.
 */
#include "effects/electricity.h"

#include <algorithm>

#include "effects/tag_fx.h"
#include "render/render.h"

namespace {

// Direct3D's numbers for the states the arc sets.
enum : int { arc_cmp_less_equal = 4, arc_cull_none = 1, arc_tss_alphaop = 4, arc_top_selectarg1 = 2 };

using arc_field = sfx_key<zrElectricityParams>;
const arc_field arc_keys[] = {
    {"StartAlpha", &zrElectricityParams::startAlpha},
    {"MaxTreeDepth", nullptr, &zrElectricityParams::maxTreeDepth},
    {"Thickness", &zrElectricityParams::thickness},
    {"Tiling", &zrElectricityParams::tiling},
    {"ScrollSpeed", &zrElectricityParams::scrollSpeed},
    {"AlphaSpeed", &zrElectricityParams::alphaSpeed},
    {"MainSubDivs", nullptr, &zrElectricityParams::mainSubDivs},
    {"Animate", nullptr, nullptr, &zrElectricityParams::animate},
    {"AnimStrength", &zrElectricityParams::animStrength},
    {"Spread", &zrElectricityParams::spread},
    {"AnimateStart", nullptr, nullptr, &zrElectricityParams::animateStart},
    {"AnimateEnd", nullptr, nullptr, &zrElectricityParams::animateEnd},
};

}  // namespace

zrElectricity::zrElectricity(const zrVector& offset, const zrElectricityParams* p, int blend, const char* name,
                             int type)
    : zrParticleSystem(0, offset, blend, name, type) {
    if (p) params = *p;
    loadTexture();
}

zrElectricity::~zrElectricity() { zrElectricity::clearParticles(); }

int zrElectricity::loadTexture() {
    zrParticleSystem::loadTexture();
    // The arc lives in its tree and the particle pool stays empty, so liveCount is set by hand to
    // keep the effect going until update() clears it.
    liveCount = 1;
    scroll = 0;
    // Every path here after construction has freed the tree and the buffers.
    root = nullptr;
    nodeCount = 0;
    buffers.vertexCount = buffers.indexCount = 0;
    particles.clear();
    quads.clear();
    return 0;
}

void zrElectricity::clearParticles() {
    freeTree();
    buffers.release(sfx_current_manager->device);
    zrParticleSystem::clearParticles();
}

void zrElectricity::freeTree() {
    sfx_tree_free(root);
    // A null root is also what makes queueBatch() grow a new tree.
    root = nullptr;
    nodeCount = 0;
}

bool zrElectricity::update() {
    // Both speeds are per update, not per second: a startAlpha of 255 with an alphaSpeed of 5 ends
    // at the 51st update.
    params.startAlpha -= params.alphaSpeed;
    scroll += params.scrollSpeed;
    // Written as a negated test so that a NaN alpha ends the arc as well.
    if (!(params.startAlpha > 0)) liveCount = 0;
    return liveCount > 0;
}

void zrElectricity::buildTree() {
    freeTree();
    const int subdivisions = std::clamp(params.mainSubDivs, 0, arc_max_subdivisions);
    const zrVector start = getLocalOffset(), end = params.endPoint;
    // Four subdivisions put the inner nodes near 1/5, 2/5, 3/5 and 4/5 of the way. With none, the
    // arc is one straight piece.
    const zrVector step = (end - start) * (1.0f / float(subdivisions + 1));
    root = new zrArcNode{start, start, {}};
    nodeCount = 1;
    // Counts the trunk nodes still to come, the end included. addBranch() adds it to nodeCount, so
    // early branches cannot use up the room the trunk needs under the cap.
    reserved = subdivisions + 1;
    zrVector p = start;
    zrArcNode* parent = root;
    for (int i = 0; i < subdivisions; ++i) {
        p = p + step;
        // The random offset goes into a copy while p stays on the straight line, so the offsets do
        // not add up along the trunk.
        const zrVector at = p + sfx_random_direction() * params.spread;
        auto* n = new zrArcNode{at, at, {}};
        ++nodeCount;
        --reserved;
        parent->children.push_back(n);
        parent = n;
        // An even draw below 256 starts a branch about 78% of the time (200 / 256).
        if (rand_float(256) < 200) addBranch(n, params.maxTreeDepth);
    }
    // The end node gets no spread, so a newly built arc meets endPoint exactly.
    parent->children.push_back(new zrArcNode{end, end, {}});
    ++nodeCount;
    reserved = 0;
}

void zrElectricity::addBranch(zrArcNode* parent, int depth) {
    depth = std::min(depth, int(arc_max_branch_depth));
    // A branch is a chain: grown in a loop, one node a level.
    while (depth >= 1 && nodeCount + reserved < sfx_tree_node_cap) {
        const zrVector at = parent->position + sfx_random_direction() * params.spread;
        auto* b = new zrArcNode{at, at, {}};
        parent->children.push_back(b);
        ++nodeCount;
        if (!(rand_float(256) < 200)) return;
        parent = b;
        --depth;
    }
}

void zrElectricity::jitterTree() {
    if (!root) return;
    const auto jitter = [&](zrArcNode& n) {
        // Measured from basePosition, not from the last position, so the arc trembles about its
        // built shape instead of drifting away.
        n.position = n.basePosition + sfx_random_direction() * params.animStrength;
    };
    // The walk below moves only children, and the root is nobody's child.
    jitter(*root);
    sfx_tree_walk(root, [&](zrArcNode&, zrArcNode& child) { jitter(child); });
}

void zrElectricity::writeVertices(zrSpriteVertex* out) {
    // Held in 0..255 before rounding: the tunables may give any number
    // (inf, NaN, 1e30), and no integer holds those.
    const float alpha = params.startAlpha >= 0.0f ? std::min(params.startAlpha, 255.0f) : 0.0f;
    const uint32_t colour = uint32_t(sfx_round(alpha)) << 24 | 0x00FFFFFFu;
    sfx_tree_walk(root, [&](zrArcNode& node, zrArcNode& child) {
        // buffers.vertexCount serves as the write position. A tree of 6 nodes has 5 links and so
        // writes 20 vertices.
        sfx_strip_quad(out + buffers.vertexCount, node.position, child.position, params.thickness, colour, scroll,
                       params.tiling + scroll);
        buffers.vertexCount += 4;
    });
}

void zrElectricity::queueBatch() {
    if (!tag_fx_real_effects()) return;
    if (!root)
        buildTree();
    else if (params.animate)
        jitterTree();
    // Filled again even when the tree stands still, because the alpha and the scroll are written
    // into the vertices.
    buffers.fill(sfx_current_manager->device, root, nodeCount, [&](zrSpriteVertex* out) { writeVertices(out); });
}

void zrElectricity::renderCustom() {
    sfx_device* device = sfx_current_manager->device;
    if (!tag_fx_real_effects() || !device || buffers.vertexCount == 0 || !buffers.vertexBuffer || !buffers.indexBuffer)
        return;
    gfx->setTexture(texture, 0);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, arc_cull_none);
    gfx->pushState(GFX_STATE_ZFUNC, arc_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    sfx_current_manager->setBlendStates(blendMode, texture);
    gfx->pushMWM();
    gfx->setMWM(&baseMatrix);
    gfx->flushStates();
    buffers.draw(device);
    gfx->popMWM();
    gfx->setTextureStageState(0, arc_tss_alphaop, arc_top_selectarg1);
    for (int state : {GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZFUNC,
                      GFX_STATE_CULLMODE, GFX_STATE_ZWRITEENABLE})
        gfx->popState(state);
}

// The tree is kept, so the arc has the same shape when its vertices are next filled.
void zrElectricity::releaseDeviceObjects() { buffers.releaseVertices(sfx_current_manager->device); }

int zrElectricity::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "Electricity", mod);
    // Leaves the present tree and buffers alone, though params has already been reset.
    if (!section) return -1;
    // Must come before loadTexture(), which drops the root pointer without freeing the nodes.
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, arc_keys);
    loadTexture();
    return 0;
}

int zrElectricity::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "Electricity", mod);
    zrParticleSystem::writeParameters(model, mod);
    sfx_write_keys(section, params, arc_keys);
    return 0;
}
