// Electric arcs, spot lights and lightning bolts on a recording renderer
// and device: the arc's tree sizes and bounds, the frames it is drawn per
// alpha speed, its fade and scroll with and without jitter; the spot
// light's renderer light (set-up, following its node, given back) and its
// beam fan; the bolt's lifetime from its first update, its growth to the
// ground and the node cap; the strips' buffers through a device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"

namespace {

// A renderer that says it draws and records its lights and its draws from
// memory.
class alb_gfx : public GfxCon {
public:
    // Tests set `drawing` to false to play a renderer without output. An arc then builds no tree
    // and makes no buffers, yet still fades.
    bool isD3D() override { return drawing; }
    // No test changes `view` from its default, so view space and world space are the same here and
    // expected positions can be written in world coordinates.
    void getWVM(zrMatrix* out) override { *out = view; }
    // Handles count up from 0, so 0 is a valid light. An effect without a renderer light must hold
    // -1, and a test of the handle against zero would be wrong.
    int createLight() override {
        calls.push_back("create");
        live[next] = true;
        return next++;
    }
    // Erasing the handle makes `live.size()` the number of lights not yet given back, which is how
    // the tests see a leak or a double set-up.
    void deleteLight(int light) override {
        calls.push_back("delete " + std::to_string(light));
        live.erase(light);
    }
    // The setters below drop the handle and log name and value as text, so one comparison of
    // `calls` checks values and order together.
    void setLightDiffuse(int, int c) override { calls.push_back("diffuse " + hex(uint32_t(c))); }
    void setLightAmbient(int, int c) override { calls.push_back("ambient " + hex(uint32_t(c))); }
    void setLightSpecular(int, int c) override { calls.push_back("specular " + hex(uint32_t(c))); }
    void setLightType(int, int type) override { calls.push_back("type " + std::to_string(type)); }
    void setLightFalloff(int, float f) override { calls.push_back("falloff " + num(f)); }
    void setLightSpotAngles(int, float inner, float outer) override {
        calls.push_back("cone " + num(inner) + " " + num(outer));
    }
    void setLightRange(int, float r) override { calls.push_back("range " + num(r)); }
    void setLightAttenuation(int, float a, float b, float c) override {
        calls.push_back("attenuation " + num(a) + " " + num(b) + " " + num(c));
    }
    // The vector is kept as well as logged, because the logged text is cut to three significant
    // digits and later checks need the full floats.
    void setLightDirection(int, const zrVector* d) override {
        direction = *d;
        calls.push_back("direction " + num(d->x) + " " + num(d->y) + " " + num(d->z));
    }
    void setLightPosition(int, const zrVector* p) override {
        position = *p;
        calls.push_back("position " + num(p->x) + " " + num(p->y) + " " + num(p->z));
    }
    void enableLight(int, bool on) override { calls.push_back(on ? "enable" : "disable"); }
    // Only the two counts are kept. Tests that need the beam's corners read them from the light's
    // own `beam` array.
    int drawIndexedUP(const void*, int, int vertices, const uint16_t*, int primitives, int) override {
        fans.push_back({vertices, primitives});
        return 0;
    }

    // Fixed at eight upper-case digits, so a colour with zero alpha still reads "00000000" and
    // matches the expected text exactly.
    static std::string hex(uint32_t v) {
        char s[16];
        std::snprintf(s, sizeof s, "%08X", v);
        return s;
    }
    // Three significant digits hide float noise: an inner cone of 0.9 times 0.5 logs as "0.45"
    // whatever its last bits are.
    static std::string num(float v) {
        char s[32];
        std::snprintf(s, sizeof s, "%.3g", double(v));
        return s;
    }

    bool drawing = true;
    zrMatrix view;
    std::vector<std::string> calls;
    std::map<int, bool> live;
    int next = 0;
    zrVector direction, position;
    std::vector<std::pair<int, int>> fans;
};

// Records the buffers and draws; locks hand out real memory.
class alb_device : public sfx_device {
public:
    // A released buffer stays in the list with its flag set. Erasing it would shift the later
    // entries and break the handles that index them.
    struct buffer {
        buffer_kind kind;
        std::vector<uint8_t> bytes;
        bool released = false;
    };
    struct draw_call {
        uint32_t indices;
        int vertices, quads;
    };
    // A handle is the buffer's index plus one, which keeps 0 free to mean failure. The list's size
    // therefore also counts the buffers made since it was last cleared.
    uint32_t create_buffer(buffer_kind kind, int bytes) override {
        if (fail_creates) return 0;
        buffers.push_back({kind, std::vector<uint8_t>(size_t(bytes)), false});
        return uint32_t(buffers.size());
    }
    // `at` throws for handle 0, since 0 - 1 wraps to a huge index, so an effect that releases a
    // buffer it never got fails the test.
    void release_buffer(uint32_t b) override { buffers.at(b - 1).released = true; }
    // The offset is in bytes. What an effect writes here stays in the buffer after unlock, so
    // tests can read vertices and indices back once the frame is over.
    void* lock(uint32_t b, int offset, int, unsigned) override {
        if (fail_locks) return nullptr;
        return buffers.at(b - 1).bytes.data() + offset;
    }
    void unlock(uint32_t) override {}
    void set_alpha_test(bool) override {}
    void set_point_sprites(bool, bool) override {}
    void set_stream(uint32_t b, int stride, unsigned fvf) override { streams.push_back({b, stride, fvf}); }
    void draw_quads(uint32_t indices, int, int vertices, int quads) override {
        draws.push_back({indices, vertices, quads});
    }
    void draw_points(int, int) override {}

    // The live buffers of a kind.
    int live(buffer_kind kind) const {
        int n = 0;
        for (const buffer& b : buffers) n += b.kind == kind && !b.released;
        return n;
    }
    const zrSpriteVertex* vertices(uint32_t b) const {
        return reinterpret_cast<const zrSpriteVertex*>(buffers.at(b - 1).bytes.data());
    }
    const uint16_t* indices(uint32_t b) const {
        return reinterpret_cast<const uint16_t*>(buffers.at(b - 1).bytes.data());
    }

    std::vector<buffer> buffers;
    std::vector<std::tuple<uint32_t, int, unsigned>> streams;
    std::vector<draw_call> draws;
    bool fail_creates = false, fail_locks = false;
};

// The clock hook is a plain function pointer, which a capturing lambda cannot become. The time
// therefore lives at namespace scope, where the hook can read it and the tests can set it.
uint32_t alb_now = 1000;

class ArcLightBolt : public ::testing::Test {
protected:
    // Points the global renderer, the clock and the current manager at this fixture's own objects.
    // The seed is fixed so that the random trees come out the same on each run.
    void SetUp() override {
        saved = ::gfx;
        ::gfx = &renderer;
        manager.device = &device;
        savedClock = sfx_effect_clock;
        alb_now = 1000;
        sfx_effect_clock = [] { return alb_now; };
        crt::srand(11);
        // Effects made outside a manager use the current one for their device.
        sfx_current_manager = &manager;
    }
    void TearDown() override {
        // The effects go first, while the fake device and renderer are still in place, because
        // they give back their buffers and lights through them. Restoring the globals earlier
        // would send those releases elsewhere.
        manager.clearAll();
        sfx_current_manager = &sfx_manager;
        sfx_effect_clock = savedClock;
        sfx_tree.clear();
        ::gfx = saved;
    }
    // Runs the manager's passes in the order of a real frame. Updates come before drawing, so a
    // frame shows the alpha after that frame's step, and an effect that ends in its update is not
    // drawn.
    void frame() {
        manager.preUpdateAll();
        manager.resetTransformAll();
        manager.updateAll();
        manager.queueAll();
        manager.renderAll();
    }

    // The nodes of an arc's tree, and the longest side branch.
    static void measure(const zrArcNode* root, int& nodes, int& longestBranch, zrVector& end) {
        // The outputs are reset here, so the caller's starting values do not matter. `end` is
        // overwritten at each main node and is left holding the last one.
        nodes = 0, longestBranch = 0;
        const zrArcNode* main = root;
        while (main) {
            ++nodes;
            end = main->position;
            // The main arc goes on through the last child. Where a node has two children the first
            // one starts a side branch, so following `front` here would leave the main arc.
            const zrArcNode* next = main->children.empty() ? nullptr : main->children.back();
            if (main->children.size() == 2) {
                int length = 0;
                for (const zrArcNode* b = main->children.front(); b; b = b->children.empty() ? nullptr : b->children[0]) {
                    EXPECT_LE(b->children.size(), 1u) << "a side branch is a chain";
                    ++length;
                }
                // Branch nodes are added to the total here because the outer loop counts main
                // nodes only. The sum can then be held against the arc's own `nodeCount`.
                nodes += length;
                longestBranch = std::max(longestBranch, length);
            }
            EXPECT_LE(main->children.size(), 2u);
            main = next;
        }
    }

    alb_gfx renderer;
    alb_device device;
    zrSFXManager manager;
    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
};

}  // namespace

TEST_F(ArcLightBolt, ArcTreesHoldTheirMainNodesBranchesAndBounds) {
    struct tree_case {
        const char* what;
        int subdivisions, depth;
        // A main arc has its subdivisions plus 2 nodes: 8 give 10, and a million are held to 1024,
        // giving 1026. Each subdivision may carry one side branch, so the defaults allow at most
        // 10 + 8 * 10 = 90.
        int minNodes, maxNodes;  // inclusive
        int mainNodes;           // along the main arc, root and end included
        int branchLimit;
    } cases[] = {
        {"no subdivisions: one segment", 0, 10, 2, 2, 2, 0},
        {"no branches", 8, 0, 10, 10, 10, 0},
        {"a negative count is none", -5, 10, 2, 2, 2, 0},
        {"the defaults", 8, 10, 10, 10 + 8 * 10, 10, 10},
        {"subdivisions bounded", 1000000, 0, 1026, 1026, 1026, 0},
        {"branch depth bounded", 4, 100000, 6, 6 + 4 * 64, 6, 64},
        {"the node cap", 1000000, 1000000, 1026, sfx_tree_node_cap, 1026, 64},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrElectricityParams p;
        p.endPoint = zrVector(0, 0, 40);
        p.mainSubDivs = c.subdivisions;
        p.maxTreeDepth = c.depth;
        p.spread = 0.5f;
        zrElectricity arc(zrVector(0, 0, 0), &p, 0, "beam19.tga");
        // The tree is built directly, without a manager or a frame, so no fade, jitter or buffer
        // takes part in the counts.
        arc.buildTree();
        int nodes = 0, longest = 0;
        zrVector end;
        measure(arc.root, nodes, longest, end);
        // The walk and the arc's own count must agree, also when the cap cuts growth short, as the
        // strip buffers depend on the number of segments.
        EXPECT_EQ(nodes, arc.nodeCount);
        EXPECT_GE(arc.nodeCount, c.minNodes);
        EXPECT_LE(arc.nodeCount, c.maxNodes);
        EXPECT_LE(longest, c.branchLimit);
        // Compared exactly: the spread of 0.5 may move the nodes between, but the last one must be
        // the end point itself.
        EXPECT_EQ(end.z, 40.0f) << "the main arc ends at the end point";
    }
}

TEST_F(ArcLightBolt, ArcStripsFillTheirBuffersAndDrawEveryFrameUntilFaded) {
    struct fade_case {
        float startAlpha, alphaSpeed;
        // The alpha drops before the draw. From 255 at 20 a frame, 12 frames leave 15, still
        // drawn, and the 13th goes below zero and ends the arc. At 255 a frame the first update
        // already reaches 0, so nothing is drawn.
        int drawnFrames;
    } cases[] = {{255, 150, 1}, {255, 255, 0}, {255, 20, 12}, {255, 10, 25}};
    for (const fade_case& c : cases) {
        SCOPED_TRACE(c.alphaSpeed);
        zrElectricityParams p;
        p.endPoint = zrVector(10, 0, 0);
        p.startAlpha = c.startAlpha, p.alphaSpeed = c.alphaSpeed;
        manager.add(new zrElectricity(zrVector(0, 0, 0), &p, 0, "beam19.tga"));
        device.draws.clear();
        // The limit of 40 only stops a hang should an arc never end; the slowest case, 10 a frame,
        // is gone in its 26th.
        for (int f = 0; f < 40 && !manager.effects.empty(); ++f) frame();
        EXPECT_TRUE(manager.effects.empty());
        EXPECT_EQ(int(device.draws.size()), c.drawnFrames);
        EXPECT_EQ(device.live(sfx_device::quad_vertices), 0) << "the arc's buffers go with it";
        EXPECT_EQ(device.live(sfx_device::managed_indices), 0);
    }

    // One frame's buffers: 4 vertices and 6 indices a segment, the indices
    // of consecutive quads, white at the arc's alpha with v scrolled.
    zrElectricityParams p;
    p.endPoint = zrVector(10, 0, 0);
    // Three subdivisions and no branches make 5 nodes and so 4 segments, the count behind all the
    // sizes below.
    p.mainSubDivs = 3, p.maxTreeDepth = 0, p.alphaSpeed = 55, p.scrollSpeed = 0.25f, p.tiling = 2;
    auto* arc = static_cast<zrElectricity*>(manager.add(new zrElectricity(zrVector(0, 0, 0), &p, 0, "beam19.tga")));
    // Cleared after the arc is added and before its first frame, so the two buffers found below
    // show that they are made when the arc is first drawn.
    device.buffers.clear();
    device.draws.clear();
    frame();
    ASSERT_EQ(device.buffers.size(), 2u);
    // 4 segments of 4 vertices at 24 bytes each, 384 in all. The indices below take 4 * 6 entries
    // of 2 bytes, 48 in all.
    EXPECT_EQ(device.buffers[0].bytes.size(), 4u * 4 * 24);
    EXPECT_EQ(device.buffers[1].kind, sfx_device::managed_indices);
    EXPECT_EQ(device.buffers[1].bytes.size(), 4u * 6 * 2);
    const uint16_t* index = device.indices(arc->buffers.indexBuffer);
    // The second quad repeats the pattern 0 1 2, 0 2 3 with 4 added, as its vertices start at 4.
    EXPECT_EQ(std::vector<uint16_t>(index + 6, index + 12), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].vertices, 16);
    EXPECT_EQ(device.draws[0].quads, 4);
    const zrSpriteVertex* v = device.vertices(arc->buffers.vertexBuffer);
    EXPECT_EQ(v[0].colour, 0xC8FFFFFFu);  // 255 - 55
    // One update moves the scroll from 0 to 0.25. The segment's other end adds the tiling of 2,
    // hence 2.25 below.
    EXPECT_FLOAT_EQ(v[0].v, 0.25f);
    EXPECT_FLOAT_EQ(v[2].v, 2.25f);
    // Each strip is twice the thickness wide, across its segment in x-y.
    const float width = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
    EXPECT_NEAR(width, 2 * p.thickness, 1e-4);
}

// Converting a float outside the integer's range is undefined in C++, and NaN fails every ordered
// comparison. The alpha must therefore be clamped before the conversion, in a way that sends NaN
// to 0.
TEST_F(ArcLightBolt, ArcAlphaFromAnyTunableNumberIsHeldToAByte) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float startAlpha;
        uint32_t alpha;
    } rows[] = {{200.4f, 200}, {300, 255}, {-5, 0}, {1e30f, 255}, {inf, 255}, {-inf, 0}, {std::nanf(""), 0}};
    zrElectricityParams p;
    p.endPoint = zrVector(10, 0, 0);
    // No subdivisions leave the root and the end: one segment and 4 vertices. The buffer below has
    // room for 8, as it is sized by nodes.
    p.mainSubDivs = 0, p.maxTreeDepth = 0;
    zrElectricity arc(zrVector(0, 0, 0), &p, 0, "beam19.tga");
    arc.buildTree();
    std::vector<zrSpriteVertex> out(size_t(4 * arc.nodeCount));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.startAlpha);
        arc.params.startAlpha = row.startAlpha;
        // Zeroed before each call, so that the 4 checked afterwards comes from this row and not
        // from the one before.
        arc.buffers.vertexCount = 0;
        arc.writeVertices(out.data());
        ASSERT_EQ(arc.buffers.vertexCount, 4);
        // Only the alpha byte varies; the colour below it stays white. A value that spilled past
        // 255 would show up as a wrong top byte.
        EXPECT_EQ(out[0].colour, row.alpha << 24 | 0x00FFFFFFu);
    }
}

TEST_F(ArcLightBolt, WithoutJitterTheArcKeepsItsShapeButScrollsAndFades) {
    for (bool animate : {false, true}) {
        SCOPED_TRACE(animate);
        zrElectricityParams p;
        p.endPoint = zrVector(0, 20, 0);
        p.animate = animate, p.alphaSpeed = 10;
        auto* arc = static_cast<zrElectricity*>(manager.add(new zrElectricity(zrVector(0, 0, 0), &p, 0, "beam19.tga")));
        frame();
        std::vector<float> first;
        // The arc runs along y, so x holds only the sideways offsets, which is where jitter shows.
        sfx_tree_walk(arc->root, [&](zrArcNode&, zrArcNode& c) { first.push_back(c.position.x); });
        // Copied by value before the second frame, since that frame changes both fields in place.
        const float alpha = arc->params.startAlpha, scroll = arc->scroll;
        frame();
        std::vector<float> second;
        sfx_tree_walk(arc->root, [&](zrArcNode&, zrArcNode& c) { second.push_back(c.position.x); });
        EXPECT_EQ(first == second, !animate);
        EXPECT_EQ(arc->params.startAlpha, alpha - 10);
        EXPECT_EQ(arc->scroll, scroll + 1);
        manager.remove(arc);
    }
    // On a renderer that draws nothing no tree is built, and the arc fades
    // out in the same frames.
    renderer.drawing = false;
    device.buffers.clear();
    zrElectricityParams p;
    p.alphaSpeed = 20;
    auto* arc = static_cast<zrElectricity*>(manager.add(new zrElectricity(zrVector(0, 0, 0), &p, 0, "beam19.tga")));
    int frames = 0;
    for (; frames < 40 && !manager.effects.empty(); ++frames) {
        frame();
        // The manager destroys the arc when it has faded, so the pointer may be read only while
        // the list still holds it.
        if (!manager.effects.empty()) EXPECT_EQ(arc->root, nullptr);
    }
    // 255 - 12 * 20 = 15 is still alive and the 13th step gives -5, the same end as on a renderer
    // that draws.
    EXPECT_EQ(frames, 13);
    EXPECT_TRUE(device.buffers.empty());
}

TEST_F(ArcLightBolt, ArcTunablesStartFromTheDefaultsAndKeepTheEndPoint) {
    // The section name joins the prefix, the effect's kind and the effect's name, so
    // `readParameters("ship", "cloak")` on an arc finds this one.
    std::istringstream in("[ship.Electricity.cloak]\nStartAlpha=200\nMaxTreeDepth=3\nThickness=0.5\nTiling=4\n"
                          "ScrollSpeed=0.5\nAlphaSpeed=12\nMainSubDivs=5\nAnimate=no\nAnimStrength=0.2\n"
                          "Spread=1.5\nAnimateEnd=no\nTexture=beam19.tga\n");
    qvsfx_read(in);
    zrElectricityParams p;
    // The end point has no key in the section. It belongs to the one arc and must survive each
    // read, also the failed one at the end.
    p.endPoint = zrVector(1, 2, 3);
    p.thickness = 9;
    zrElectricity arc(zrVector(0, 0, 0), &p, 0, "");
    ASSERT_EQ(arc.readParameters("ship", "cloak"), 0);
    const zrElectricityParams& r = arc.params;
    EXPECT_EQ(r.endPoint.z, 3.0f);
    EXPECT_EQ(r.startAlpha, 200.0f);
    EXPECT_EQ(r.maxTreeDepth, 3);
    EXPECT_EQ(r.thickness, 0.5f);
    EXPECT_EQ(r.tiling, 4.0f);
    EXPECT_EQ(r.alphaSpeed, 12.0f);
    EXPECT_EQ(r.mainSubDivs, 5);
    EXPECT_FALSE(r.animate);
    // `AnimateStart` is not in the section, so this is the default showing through.
    EXPECT_TRUE(r.animateStart);
    EXPECT_FALSE(r.animateEnd);
    EXPECT_EQ(arc.textureName, "beam19.tga");
    // Written back and read into another arc: the same record.
    ASSERT_EQ(arc.writeParameters("copy", "cloak"), 0);
    // A null record gives the defaults, so any value that differs from them after the read must
    // have come from the written section.
    zrElectricity again(zrVector(0, 0, 0), nullptr, 0, "");
    ASSERT_EQ(again.readParameters("copy", "cloak"), 0);
    EXPECT_EQ(again.params.mainSubDivs, 5);
    EXPECT_EQ(again.params.spread, 1.5f);
    EXPECT_FALSE(again.params.animateEnd);
    // No section: -1, and the record back at its defaults.
    EXPECT_EQ(arc.readParameters("ship", "none"), -1);
    // The 200 read earlier is gone: a failed read does not leave the last good values behind.
    EXPECT_EQ(arc.params.startAlpha, 255.0f);
    EXPECT_EQ(arc.params.endPoint.z, 3.0f);
}

TEST_F(ArcLightBolt, SpotLightSetsUpItsRendererLightInOrderAndGivesItBack) {
    zrMatrix place;
    place.setTranslation(zrVector(100, 0, 0));
    // The light sits 2 up the y axis, which a turn about y leaves alone. Its expected place is
    // then simply (100, 2, 0).
    place.rotateY(90);
    zrLightParams p;
    // The length of 4 is on purpose: the renderer must receive the unit vector, logged as
    // "direction 0 -1 0".
    p.direction = zrVector(0, -4, 0);
    p.range = 30, p.coneAngle = 0.5f, p.colour = 0xFFFFF0C8u;
    auto* light = static_cast<zrLight*>(manager.add(new zrLight(zrVector(0, 2, 0), &p, 0, "flare3.bmp")));
    // The light keeps the pointer and reads the matrix again each frame, so `place` must outlive
    // the light. The set-up logged below ran before this call and so shows the untransformed
    // position.
    light->followMatrix(&place);
    EXPECT_EQ(light->lightHandle, 0);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"create", "diffuse FFFFF0C8", "ambient 00000000",
                                                         "specular 00000000", "type 2", "falloff 1", "cone 0.45 0.5",
                                                         "range 30", "attenuation 1 0 0", "direction 0 -1 0",
                                                         "position 0 2 0", "enable"}));
    // The light follows the node: its matrix moved, the next frame's light moves.
    frame();
    EXPECT_FLOAT_EQ(renderer.position.x, 100);
    EXPECT_FLOAT_EQ(renderer.position.y, 2);
    place.setIdentity();
    // A turn about x carries both the offset and the beam from y into z, so a light that followed
    // only the translation would fail here.
    place.rotateX(90);
    place.setTranslation(zrVector(0, 0, 50));
    frame();
    const zrVector moved = place.transformPoint(zrVector(0, 2, 0));
    EXPECT_NEAR(renderer.position.y, moved.y, 1e-4);
    EXPECT_NEAR(renderer.position.z, moved.z, 1e-4);
    // `transformed` also adds the translation, which a direction must not have, so it is taken off
    // again.
    const zrVector turned = zrVector(0, -1, 0).transformed(place) - place.getTranslation();
    EXPECT_NEAR(renderer.direction.y, turned.y, 1e-5);
    EXPECT_NEAR(renderer.direction.z, turned.z, 1e-5);
    // Two frames have moved the light, and both used the one made at set-up.
    EXPECT_EQ(renderer.live.size(), 1u);

    // Reloading swaps the light for a new one; removing gives it back.
    light->readParameters("none", "none");  // no section: nothing reloads
    std::istringstream in("[ship.Light.spot]\nTexture=flare3.bmp\n");
    qvsfx_read(in);
    light->readParameters("ship", "spot");
    // Still one light after the reload, so the old one was given back and not left behind when its
    // successor was made.
    EXPECT_EQ(renderer.live.size(), 1u);
    manager.remove(light);
    EXPECT_TRUE(renderer.live.empty());

    // Without "castsLight": no renderer light, the beam still drawn.
    renderer.calls.clear();
    renderer.fans.clear();
    p.castsLight = false;
    light = static_cast<zrLight*>(manager.add(new zrLight(zrVector(0, 0, 10), &p, 0, "flare3.bmp")));
    frame();
    EXPECT_EQ(light->lightHandle, -1);
    EXPECT_TRUE(renderer.calls.empty());
    ASSERT_EQ(renderer.fans.size(), 1u);
    // Five vertices and two triangles: the light's end, and a far end with a centre and two edges.
    EXPECT_EQ(renderer.fans[0], (std::pair<int, int>{5, 2}));
}

TEST_F(ArcLightBolt, SpotBeamFansOutToTheConeAtItsRange) {
    struct beam_case {
        const char* what;
        zrVector at, direction;
        float cone, range;
        // A beam along the line of sight has no sideways direction in the view to widen in, and a
        // zero direction has none at all. Both must be skipped, not normalised.
        bool drawn;
        // Twice the range times the tangent of half the cone: 2 * 100 * tan 30 degrees = 115.47,
        // and 2 * 10 * tan 45 degrees = 20.
        float endWidth;
    } cases[] = {
        {"across the view, 60 degrees", {0, 0, 50}, {1, 0, 0}, 1.0471976f, 100, true, 115.47f},
        {"up, 90 degrees", {0, 0, 50}, {0, 3, 0}, 1.5707964f, 10, true, 20},
        {"straight at the eye", {0, 0, 50}, {0, 0, -1}, 1.0f, 10, false, 0},
        {"no direction", {0, 0, 50}, {0, 0, 0}, 1.0f, 10, false, 0},
    };
    for (const beam_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrLightParams p;
        p.direction = c.direction, p.coneAngle = c.cone, p.range = c.range, p.colour = 0x80FF0000u;
        p.castsLight = false;
        auto* light = static_cast<zrLight*>(manager.add(new zrLight(c.at, &p, 0, "flare3.bmp")));
        renderer.fans.clear();
        frame();
        EXPECT_EQ(light->drawable, c.drawn);
        EXPECT_EQ(renderer.fans.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            const zrSpriteVertex* b = light->beam;
            EXPECT_NEAR(std::hypot(b[4].x - b[3].x, b[4].y - b[3].y), c.endWidth, 0.01);
            EXPECT_NEAR(light->beamEndWidth(), c.endWidth, 0.01);
            EXPECT_EQ(b[0].colour, 0x80FF0000u);
            // The far end has zero colour and alpha, so the beam fades out along its length and
            // has no hard edge at its range.
            EXPECT_EQ(b[2].colour, 0u);
            EXPECT_EQ(b[3].z, b[2].z) << "the end lies in the view plane through its centre";
            // Both drawn cases point across the view with a z of 0, so the far end must stay at
            // the light's depth.
            EXPECT_NEAR(b[2].z - b[0].z, c.direction.z * c.range, 1e-3);
        }
        manager.remove(light);
    }
}

TEST_F(ArcLightBolt, BoltLivesItsLifetimeFromItsFirstUpdate) {
    zrLightningParams p;
    // Seconds here, while the clock counts milliseconds, so the bolt lasts 100 ticks.
    p.lifetime = 0.1f;
    auto* bolt = static_cast<zrLightning*>(manager.add(new zrLightning(zrVector(0, 50, 0), &p, 0, "lightning.tga")));
    alb_now = 5000;  // long after it was made
    struct step {
        // From a first update at 5000 the bolt is still shown at 5100, exactly its lifetime, and
        // gone at 5101. Counted from its making at 1000, it would be over before its first frame.
        uint32_t at;
        bool alive;
    } steps[] = {{5000, true}, {5060, true}, {5100, true}, {5101, false}};
    for (const step& s : steps) {
        SCOPED_TRACE(s.at);
        alb_now = s.at;
        device.draws.clear();
        frame();
        EXPECT_EQ(manager.effects.size(), s.alive ? 1u : 0u);
        EXPECT_EQ(device.draws.size(), s.alive ? 1u : 0u);
        // Read only while the bolt lives, as the manager has destroyed it by the last step. Later
        // updates must not move the start.
        if (s.alive) EXPECT_EQ(bolt->startTime, 5000u);
    }
}

TEST_F(ArcLightBolt, BoltsGrowToTheGroundWithForksUpToTheNodeCap) {
    struct bolt_case {
        const char* what;
        float startY, ground, minLength, maxLength, minChance, maxChance;
        // Root included. Falling 400 in steps of at most 30 takes at least 14 segments, so 15
        // nodes. The upper bound is loose because slanted segments cover less height.
        int minNodes, maxNodes;
        bool forks;
    } cases[] = {
        {"below the ground: the root alone", -5, 0, 10, 30, 10, 30, 1, 1, false},
        {"at the ground: the root alone", 0, 0, 10, 30, 10, 30, 1, 1, false},
        {"no forks: one path", 400, 0, 10, 30, 0, 0, 15, 400, false},
        {"forks", 400, 0, 10, 30, 30, 30, 15, sfx_tree_node_cap, true},
        // A fork grows whole before its parent path goes on: the cap comes
        // while the newest fork is still growing.
        {"the node cap", 0, -1e7f, 1, 1, 50, 50, sfx_tree_node_cap, sfx_tree_node_cap, false},
    };
    for (const bolt_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrLightningParams p;
        p.groundLevel = c.ground, p.minSegmentLength = c.minLength, p.maxSegmentLength = c.maxLength;
        p.minBranchChance = c.minChance, p.maxBranchChance = c.maxChance;
        // Seeded again for each case, so adding or reordering cases does not change the shapes of
        // the others.
        crt::srand(21);
        zrLightning bolt(zrVector(0, c.startY, 0), &p, 0, "lightning.tga");
        bolt.buildBolt();
        EXPECT_GE(bolt.nodeCount, c.minNodes);
        EXPECT_LE(bolt.nodeCount, c.maxNodes);
        // The walk hands over pairs of parent and child, so the root never arrives as `child` and
        // is counted here in advance.
        int nodes = 1, leaves = 0, forked = 0;
        sfx_tree_walk(bolt.root, [&](zrBoltNode& n, zrBoltNode& child) {
            ++nodes;
            EXPECT_LE(child.position.y, n.position.y) << "every segment runs down or level";
            if (child.children.empty()) {
                ++leaves;
                // Growth that stops at the cap leaves its tip in the air, so the ground rule holds
                // only for trees below it.
                if (bolt.nodeCount < sfx_tree_node_cap) EXPECT_LE(child.position.y, c.ground) << "ends at the ground";
            } else if (bolt.nodeCount < sfx_tree_node_cap) {
                EXPECT_GT(child.position.y, c.ground) << "goes on only above the ground";
            }
            forked += child.children.size() > 1;
        });
        EXPECT_EQ(nodes, bolt.nodeCount);
        // The cap case expects no forks despite a branch chance of 50: growth stops inside the
        // newest fork, before any node above it has received its second child.
        EXPECT_EQ(forked > 0, c.forks);
        // A root alone is never seen as a leaf by the walk, so it would give 0 leaves and has to
        // be left out.
        if (!c.forks && bolt.nodeCount > 1) EXPECT_EQ(leaves, 1);
    }

    // Grown once: the shape stays while it is shown, and a root alone draws
    // nothing yet lives.
    zrLightningParams p;
    auto* bolt = static_cast<zrLightning*>(manager.add(new zrLightning(zrVector(0, 100, 0), &p, 0, "lightning.tga")));
    frame();
    // A copy, not a reference, so the next frame can be compared with it.
    const zrVector firstTip = bolt->root->children.at(0)->position;
    frame();
    EXPECT_EQ(bolt->root->children.at(0)->position.x, firstTip.x);
    manager.remove(bolt);
    device.draws.clear();
    // Starting at -1 puts the bolt below the default ground level, so it never gets a segment.
    manager.add(new zrLightning(zrVector(0, -1, 0), &p, 0, "lightning.tga"));
    frame();
    EXPECT_EQ(manager.effects.size(), 1u);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(ArcLightBolt, StripBuffersSurviveAResetAndFailuresSkipTheDraw) {
    struct strip_case {
        const char* what;
        std::function<zrParticleSystem*()> make;
    } cases[] = {
        {"arc",
         [] {
             zrElectricityParams p;
             // A fade of 1 a frame keeps the arc alive through all the frames below. The bolt gets
             // the same from a lifetime of 100 seconds and a clock that stands still.
             p.endPoint = zrVector(0, 10, 0), p.alphaSpeed = 1;
             return static_cast<zrParticleSystem*>(new zrElectricity(zrVector(0, 0, 0), &p, 0, "beam19.tga"));
         }},
        {"bolt",
         [] {
             zrLightningParams p;
             p.lifetime = 100;
             return static_cast<zrParticleSystem*>(new zrLightning(zrVector(0, 100, 0), &p, 0, "lightning.tga"));
         }},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, so the manager's pointer to the device stays good. The previous
        // effect was removed at the end of its pass, so none still holds a handle into the old
        // list.
        device = alb_device();
        zrParticleSystem* e = manager.add(c.make());
        frame();
        EXPECT_EQ(device.live(sfx_device::quad_vertices), 1);
        EXPECT_EQ(device.live(sfx_device::managed_indices), 1);
        // A reset: the vertex buffer goes, the managed indices stay; the
        // next frame makes vertices again from the same tree and draws.
        manager.releaseDeviceObjects();
        EXPECT_EQ(device.live(sfx_device::quad_vertices), 0);
        EXPECT_EQ(device.live(sfx_device::managed_indices), 1);
        // Released buffers stay in the list, so its growth by exactly one below means that only
        // the vertex buffer was made again.
        const size_t made = device.buffers.size();
        device.draws.clear();
        frame();
        EXPECT_EQ(device.buffers.size(), made + 1);
        EXPECT_EQ(device.live(sfx_device::quad_vertices), 1);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_GT(device.draws[0].quads, 0);
        // Locks that fail and buffers that cannot be made: no draw, no harm.
        device.draws.clear();
        // First the locks fail on buffers that exist. Then, with the vertex buffer released,
        // creating fails too, so both ways of missing a buffer are met.
        device.fail_locks = true;
        frame();
        manager.releaseDeviceObjects();
        device.fail_creates = true;
        frame();
        EXPECT_TRUE(device.draws.empty());
        device.fail_locks = device.fail_creates = false;
        frame();
        // The effect must not remember the failure: once the device works again, the next frame
        // makes its buffer and draws.
        EXPECT_EQ(device.draws.size(), 1u);
        manager.remove(e);
        EXPECT_EQ(device.live(sfx_device::quad_vertices), 0);
        EXPECT_EQ(device.live(sfx_device::managed_indices), 0);
    }
}

TEST_F(ArcLightBolt, ASegmentAlongZHasNoSideAndDrawsNothing) {
    zrSpriteVertex q[4];
    // With no extent in x-y the side vector has zero length, and scaling it to the thickness would
    // divide by zero. All four corners fall on the far end (1, 2, 9) instead, a quad without area.
    sfx_strip_quad(q, zrVector(1, 2, 0), zrVector(1, 2, 9), 3, 0xFFFFFFFFu, 0, 1);
    for (const zrSpriteVertex& v : q) {
        EXPECT_EQ(v.x, 1.0f);
        EXPECT_EQ(v.y, 2.0f);
        EXPECT_EQ(v.z, 9.0f);
    }
    sfx_strip_quad(q, zrVector(0, 0, 0), zrVector(0, 10, 0), 3, 0xFFFFFFFFu, 0, 1);
    EXPECT_EQ(q[0].x, 3.0f);  // c - w, with w = (-10, 0, 0) scaled to 3
    EXPECT_EQ(q[1].x, -3.0f);
    // The first pair of corners lies at one end of the segment and the second pair at the other,
    // here the starting point with y = 0.
    EXPECT_EQ(q[2].y, 0.0f);
}
