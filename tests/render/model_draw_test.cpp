// Model drawing on a headless device with real transform stacks that records
// every indexed draw: visibility, child-first order, grouping nodes, the
// distance rule, effect modes, the reflection pass, IG nodes, opacity words,
// scene matrices, the attached particle systems per viewport and the glow
// queues. The meshes draw through the fixed-function path (no pixel shaders).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "render/services.h"
#include "render/shader/shader_mgr.h"
#include "render/transform.h"
#include "tests/support/box_node.h"

namespace {

// Keeps the transform stacks of its base class working while the device calls overridden here do
// nothing but hand out ids or record. A test can therefore check which buffer was drawn and under
// which matrix without a window.
class DrawDevice : public GfxTransformDevice {
public:
    struct Draw {
        int vertexBuffer;
        int primitives;
        zrMatrix world;  // the model-world top at the call
    };
    int createDevice(GfxInstance, GfxWindow) override { return 1; }
    int releaseDevice() override { return 0; }
    const char* getDeviceDescription() override { return "model draw test"; }
    const char* getLastError() override { return ""; }
    void clear(unsigned) override {}
    // Vertex and index buffers share one counter, so an id belongs to a single buffer for the life
    // of the device. nodeOf relies on this to lead a vertex buffer back to one node, even after
    // several loads in a test.
    int createVertexBuffer(int, int, int) override { return next++; }
    int createIndexBuffer(int) override { return next++; }
    // Both indexed draw calls end in record, so the tests hold whichever of the two the model
    // uses.
    void drawIndexed(int vb, int, int, int, int, int primitives, int) override { record(vb, primitives); }
    void drawIndexedCurrent(int vb, int, int, int, int, int primitives, int) override { record(vb, primitives); }

    std::vector<Draw> draws;
    // Runs inside the draw call, after the record is stored, for checks on state that holds only
    // while a node is being drawn. May be left empty.
    std::function<void()> onDraw;
    int next = 0;

protected:
    void sendTransform(GfxTransform, const zrMatrix&) override {}
    bool applyViewport(const GfxRect&) override { return true; }

private:
    void record(int vb, int primitives) {
        // The top matrix is copied here because the stack moves on as soon as the model leaves the
        // node.
        draws.push_back({vb, primitives, mwmStack.top()});
        if (onDraw) onDraw();
    }
};

model_node_desc node(const std::string& name, vec3f at, float half, int materials = 1) {
    model_node_desc n = qvtest::box_node(name, half, at, materials);
    // Each material gets its own opacity, 0.25, 0.5 and 0.75 for three of them, so a value that
    // was not put back after a draw shows up.
    for (int i = 0; i < materials; ++i) n.mesh.materials[size_t(i)].record.opacity = 0.25f * float(i + 1);
    return n;
}

model_tag_desc tag(const std::string& text) { return {text, 0, {{0, 0, 0}}}; }

// Hull (tagged) with Bridge (tagged) and Turret; Turret carries Barrel (tagged).
model_desc ship() {
    model_desc d;
    d.root = node("Hull", {0, 0, 0}, 10);
    d.root.tags = {tag("/ENGINE")};
    model_node_desc bridge = node("Bridge", {0, 12, -5}, 2);
    bridge.tags = {tag("/COCKPIT")};
    model_node_desc turret = node("Turret", {6, 10, 5}, 1);
    model_node_desc barrel = node("Barrel", {0, 0, 2}, 0.5f);
    barrel.tags = {tag("/GUN:0")};
    // Children are copied by value: the barrel needs its tag before this line, and the turret
    // needs its barrel before it is copied into the root below.
    turret.children.push_back(barrel);
    d.root.children = {bridge, turret};
    return d;
}

zrMatrix translation(float x, float y, float z) {
    zrMatrix m;
    m.setTranslation({x, y, z});
    return m;
}

// Compares element by element with an absolute tolerance, since the expected matrices are
// multiplied in the test and may round differently from the stack's products.
bool same(const zrMatrix& a, const zrMatrix& b) {
    for (int i = 0; i < 16; ++i)
        if (std::abs(a.m[i] - b.m[i]) > 1e-4f) return false;
    return true;
}

// What the particle hooks saw: the calls in order, and each system's own-camera flag. The hooks
// capture nothing, so the log lives at namespace scope and SetUp empties it for each test.
struct SystemLog {
    std::vector<std::string> calls;
    std::map<const zrFastParticles*, bool> ownCamera;
};
SystemLog systems;

// The tests build system pointers from a character code, such as 'E', and this reads the low byte
// back as the name. Such a pointer is just a label and must not be dereferenced.
std::string name_of(const zrFastParticles* s) {
    return std::string(1, char(reinterpret_cast<uintptr_t>(s) & 0xFF));
}

class ModelDrawTest : public ::testing::Test {
protected:
    // Puts the recording device in the global gfx before a model is loaded, and clears the shared
    // shader lists, hooks and import table so that no state from an earlier test leaks in.
    void SetUp() override {
        saved_ = gfx;
        gfx = &device;
        GfxViewport vp;
        vp.width = 800;
        vp.height = 600;
        vp.fov = 60;
        vp.nearZ = 1;
        vp.farZ = 100000;
        device.setViewport(0, &vp);
        // Viewport 2 has the same settings as viewport 0, so a test that switches between them
        // changes the index and not what is in view.
        device.setViewport(2, &vp);
        device.selectViewport(0);
        ShaderMgr::instance()->clearLists();
        ShaderMgr::instance()->setReflectionPass(false);
        model_draw_hooks_reset();
        systems = {};
        render_import = {};
        render_import.captureCamera = [](zrFastParticles* s) { systems.calls.push_back("capture " + name_of(s)); };
        // The flag is read at the moment of the draw, so the log shows whether it was switched off
        // around the call. A system missing from the map counts as false.
        render_import.drawTree = [](zrFastParticles* s) {
            systems.calls.push_back("draw " + name_of(s) + (systems.ownCamera[s] ? " own" : " borrowed"));
        };
        render_import.ownCamera = [](const zrFastParticles* s) { return systems.ownCamera[s]; };
        render_import.setOwnCamera = [](zrFastParticles* s, bool on) { systems.ownCamera[s] = on; };
        render_import.skipNextDraw = [](zrFastParticles* s) { systems.calls.push_back("skip " + name_of(s)); };
        // Taken before a model exists, so TearDown can tell whether the model released every node
        // it made.
        nodesBefore = zrModel::liveNodes();
    }
    void TearDown() override {
        // The model has to go first: the node count is checked right after, and gfx still points
        // at the device while the model is destroyed.
        model.reset();
        EXPECT_EQ(zrModel::liveNodes(), nodesBefore);
        // A depth of zero shows that the draws popped each matrix they pushed.
        EXPECT_EQ(device.mwmStack.depth(), 0);
        render_import = {};
        model_draw_hooks_reset();
        ShaderMgr::instance()->setReflectionPass(false);
        ShaderMgr::instance()->clearLists();
        gfx = saved_;
    }
    // Loads `d` as `file`, places it `distance` ahead of the camera and updates its transforms.
    zrModel* load(const model_desc& d, const char* file = "ship.3D", float distance = 100) {
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        // Replaces the model of an earlier load, so node pointers kept from that load are dead
        // after this line.
        model = std::make_unique<zrModel>();
        byte_reader in(bytes);
        model->load(in, file, nullptr, false);
        // Must come before drawing: it sets the world matrices that the draw uses and the tests
        // compare against.
        model->updateTransforms(0);
        // The placement is kept outside the model and applied in drawAll, so a test can move the
        // model by assigning a new one without loading again.
        placement = translation(0, 0, distance);
        return model.get();
    }
    // Draws once with the camera at the origin and the placement as the base matrix. The recorded
    // draws start afresh here, but the particle log does not, so a test that draws twice clears
    // that itself.
    void drawAll(bool drawEffects = true, float detail = 0) {
        device.draws.clear();
        const zrMatrix view;
        device.loadWVM(&view);
        device.loadMWM(&placement);
        model->draw(drawEffects, true, detail, true);
    }
    // The vertex buffers drawn, in order, by node.
    std::vector<std::string> drawnNodes() {
        std::vector<std::string> out;
        for (const DrawDevice::Draw& d : device.draws) {
            std::string name = nodeOf(model.get(), d.vertexBuffer);
            // A node makes one draw per material, so a run of equal names is folded into one:
            // three draws of a three-material Hull give a single "Hull". A node drawn again after
            // another one would still be listed twice.
            if (out.empty() || out.back() != name) out.push_back(name);
        }
        return out;
    }
    // Searches the subtree depth first and skips nodes without a mesh. An empty result means the
    // buffer was not found.
    std::string nodeOf(zrModel* n, int vb) {
        if (n->mesh && n->mesh->vertexBuffer == vb) return n->mesh->name;
        for (int i = 0; i < n->childCount; ++i) {
            std::string s = nodeOf(n->children[i], vb);
            if (!s.empty()) return s;
        }
        return "";
    }

    // Declared before the model so that it is destroyed after it.
    DrawDevice device;
    std::unique_ptr<zrModel> model;
    zrMatrix placement;
    size_t nodesBefore = 0;

private:
    Gfx* saved_ = nullptr;
};

TEST_F(ModelDrawTest, ChildrenDrawFirstUnderTheirOwnTransformAndLeaveTheirSceneMatrix) {
    zrModel* m = load(ship());
    drawAll();
    // Siblings draw in list order and a parent after its whole subtree, which puts Barrel between
    // Bridge and Turret.
    EXPECT_EQ(drawnNodes(), (std::vector<std::string>{"Bridge", "Barrel", "Turret", "Hull"}));
    zrModel* barrel = m->findNode("Barrel");
    // The barrel's whole transform: its place in the root, then the placement.
    const zrMatrix expected = placement * barrel->worldMatrix;
    for (const DrawDevice::Draw& d : device.draws) {
        if (d.vertexBuffer == barrel->mesh->vertexBuffer) {
            EXPECT_TRUE(same(d.world, expected));
        }
    }
    EXPECT_TRUE(same(barrel->sceneMatrix, expected));
    EXPECT_TRUE(same(m->sceneMatrix, placement * m->worldMatrix));
    // The box points follow the node into the root's space: the barrel's centre is at (6, 10, 7).
    EXPECT_NEAR(barrel->boxPoints[9].x, 6, 1e-4);
    EXPECT_NEAR(barrel->boxPoints[9].y, 10, 1e-4);
    EXPECT_NEAR(barrel->boxPoints[9].z, 7, 1e-4);
    // The barrel's half size is 0.5, so its face lies at 7 + 0.5 = 7.5.
    EXPECT_NEAR(barrel->boxPoints[8].z, 7.5f, 1e-4);  // the far face
}

TEST_F(ModelDrawTest, VisibilityCases) {
    struct Case {
        // setUp receives the freshly loaded root and changes it before the draw; distance goes to
        // load, detail to drawAll.
        const char* what;
        std::function<void(zrModel*)> setUp;
        float distance, detail;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"in view", [](zrModel*) {}, 100, 0, {"Bridge", "Barrel", "Turret", "Hull"}},
        {"behind the camera", [](zrModel*) {}, -500, 0, {}},
        {"IG node: children only", [](zrModel* m) { m->findNode("Turret")->ignoreBounds = 1; }, 100, 0,
         {"Bridge", "Barrel", "Hull"}},
        {"effect modes outside the view: visited, but no ordinary draw",
         [](zrModel* m) {
             // The hull's mode gets it visited although it is behind the camera, and so its
             // children are tested too. The turret needs a mode of its own to be visited in turn.
             m->effectMode = 2;
             m->findNode("Turret")->effectMode = 2;
         },
         -500, 0, {}},
        {"effect mode in view: no ordinary draw", [](zrModel* m) { m->findNode("Bridge")->effectMode = 3; }, 100,
         0, {"Barrel", "Turret", "Hull"}},
        {"effect finished (phase 1, time past the duration)",
         [](zrModel* m) {
             // A time equal to the duration already counts as finished. Only the hull itself drops
             // out; its children still draw.
             m->effectPhase = 1;
             m->effectDuration = 0.5f;
             model_draw_import.effectTime = [](const zrModel*) { return 0.5f; };
         },
         100, 0, {"Bridge", "Barrel", "Turret"}},
        {"effect running (time below the duration)",
         [](zrModel* m) {
             // At 0.4 of 0.5 the effect is still running, so the hull draws as usual.
             m->effectPhase = 1;
             m->effectDuration = 0.5f;
             model_draw_import.effectTime = [](const zrModel*) { return 0.4f; };
         },
         100, 0, {"Bridge", "Barrel", "Turret", "Hull"}},
    };
    for (const Case& c : cases) {
        // Each case loads a new model, so fields changed by the case before it are gone.
        zrModel* m = load(ship(), "ship.3D", c.distance);
        // Has to run before the case's setUp, which may install its own effectTime; it also
        // removes the one left by the previous case.
        model_draw_hooks_reset();
        // Only what the draw reads of the effect state: no clock, no effect draw.
        model_draw_import.advanceEffectClock = [](zrModel*) {};
        model_draw_import.drawEffect = [](zrModel*, bool) {};
        c.setUp(m);
        drawAll(true, c.detail);
        EXPECT_EQ(drawnNodes(), c.drawn) << c.what;
    }
}

TEST_F(ModelDrawTest, TheDetailRejectsByViewDepthOnly) {
    model_desc d;
    d.root = node("Rock", {0, 0, 0}, 1);
    // The limit is detail x 64 x size. With size 40, detail 2 gives 5,120: depth 5,100 passes and
    // 5,130 fails. Detail 64 gives 163,840, so 5,130 passes. Detail 0 turns the rule off, and
    // 90,000 is still inside the far plane at 100,000.
    const struct {
        float depth, detail;
        bool drawn;
    } cases[] = {{5100, 2, true}, {5130, 2, false}, {5130, 64, true}, {90000, 0, true}};
    for (const auto& c : cases) {
        zrModel* m = load(d, "rock.3D", c.depth);
        m->size = 40;  // 2 x 64 x 40 = 5,120 (the sphere's centre is the box centre)
        drawAll(true, c.detail);
        EXPECT_EQ(!device.draws.empty(), c.drawn) << c.depth << " at detail " << c.detail;
    }
}

TEST_F(ModelDrawTest, ACulledRootGivesEveryTaggedNodeThePlacementAndSkipsItsEmitters) {
    zrModel* m = load(ship(), "ship.3D", -500);
    zrModel* turret = m->findNode("Turret");
    // Differs from the placement, so an overwritten matrix can be told from an untouched one.
    const zrMatrix marker = translation(1, 2, 3);
    turret->sceneMatrix = marker;  // untagged: left alone
    m->explosionEmitter = reinterpret_cast<zrFastParticles*>(uintptr_t('E'));
    m->planetfallEmitter = reinterpret_cast<zrFastParticles*>(uintptr_t('P'));
    drawAll();
    EXPECT_TRUE(device.draws.empty());
    // Barrel hangs under the untagged Turret, so this also shows that the walk carries on below a
    // node it leaves alone.
    for (const char* tagged : {"Hull", "Bridge", "Barrel"})
        EXPECT_TRUE(same(m->findNode(tagged)->sceneMatrix, placement)) << tagged;
    EXPECT_TRUE(same(turret->sceneMatrix, marker));
    // The emitters of a culled model are told to skip instead of being captured, the explosion
    // first.
    EXPECT_EQ(systems.calls, (std::vector<std::string>{"skip E", "skip P"}));
}

TEST_F(ModelDrawTest, AGroupingNodeIsNeverDrawnButItsChildrenAreTestedOnTheirOwn) {
    model_desc d;
    d.root.mesh.name = "Group";  // no positions: flag 0x80
    d.root.tags = {tag("/CENTRE")};
    model_node_desc near = node("Near", {0, 0, 0}, 1);
    near.tags = {tag("/A")};
    // With the placement at 100 the node ends up at depth -200, and the size of 4 set below keeps
    // it wholly behind the near plane at 1.
    model_node_desc far = node("Far", {0, 0, -300}, 1);  // behind the camera
    far.tags = {tag("/B")};
    d.root.children = {near, far};
    zrModel* m = load(d, "group.3D", 100);
    ASSERT_TRUE(m->mesh->flags & MESH_NO_POSITIONS);
    m->findNode("Far")->size = 4;  // the node's own box, not the loader's sum from the root
    drawAll();
    EXPECT_EQ(drawnNodes(), std::vector<std::string>{"Near"});
    zrModel* nearNode = m->findNode("Near");
    // A node that is drawn stores its full transform, while the culled Far and the undrawn group
    // get the bare placement.
    EXPECT_TRUE(same(nearNode->sceneMatrix, placement * nearNode->worldMatrix));
    EXPECT_TRUE(same(m->findNode("Far")->sceneMatrix, placement));
    EXPECT_TRUE(same(m->sceneMatrix, placement));
}

TEST_F(ModelDrawTest, OnlyNavalModelsDrawInTheReflectionPass) {
    // Both rounds load the same model, so the file name alone decides the outcome: the first
    // draws, the second does not.
    for (const char* file : {"naval_cutter.3D", "ship.3D"}) {
        load(ship(), file);
        ShaderMgr::instance()->setReflectionPass(true);
        drawAll();
        EXPECT_EQ(device.draws.empty(), std::string(file) == "ship.3D") << file;
    }
}

TEST_F(ModelDrawTest, OpacityOverridesEveryMaterialDuringTheNodesDrawOnly) {
    model_desc d;
    d.root = node("Hull", {0, 0, 0}, 10, 3);
    zrModel* m = load(d, "ship.3D");
    ASSERT_EQ(m->mesh->materials.size(), 3u);
    m->opacity = 0.5f;
    std::vector<float> seen;
    // Looks at the materials from inside the draw, because the override is gone once drawAll
    // returns. The lambda refers to locals, so nothing may draw after the test body ends.
    device.onDraw = [&] {
        for (const zrMaterial& mat : m->mesh->materials) seen.push_back(mat.opacity);
    };
    drawAll();
    // Guards the loop below, which would pass with nothing seen. Three draws of three materials
    // give nine values.
    ASSERT_EQ(device.draws.size(), 3u);
    for (float v : seen) EXPECT_EQ(v, 0.5f);
    // The first and third values prove the restore; the second material's own opacity equals the
    // override.
    EXPECT_EQ(m->mesh->materials[0].opacity, 0.25f);
    EXPECT_EQ(m->mesh->materials[1].opacity, 0.5f);
    EXPECT_EQ(m->mesh->materials[2].opacity, 0.75f);
}

TEST_F(ModelDrawTest, AttachedSystemsTakeTheCameraInViewportZeroAndDrawAtOnceElsewhere) {
    zrModel* m = load(ship());
    zrFastParticles* E = reinterpret_cast<zrFastParticles*>(uintptr_t('E'));
    zrFastParticles* P = reinterpret_cast<zrFastParticles*>(uintptr_t('P'));
    zrFastParticles* A = reinterpret_cast<zrFastParticles*>(uintptr_t('A'));
    zrFastParticles* B = reinterpret_cast<zrFastParticles*>(uintptr_t('B'));
    m->explosionEmitter = E;
    m->planetfallEmitter = P;
    m->emitters = {A, B};
    // E and B start with their own camera and A without, so both starting values are covered for
    // the list systems. P is left out and reads as false.
    systems.ownCamera = {{E, true}, {A, false}, {B, true}};
    drawAll();
    EXPECT_EQ(systems.calls, (std::vector<std::string>{"capture P", "capture E", "capture A", "capture B"}));
    systems.calls.clear();
    // In this viewport the explosion and the list systems draw at once with the flag off, while
    // the planetfall system is still just captured.
    device.selectViewport(2);
    drawAll();
    EXPECT_EQ(systems.calls,
              (std::vector<std::string>{"capture P", "draw E borrowed", "draw A borrowed", "draw B borrowed"}));
    // The explosion's flag ends on; each list system gets its own back.
    EXPECT_TRUE(systems.ownCamera[E]);
    EXPECT_FALSE(systems.ownCamera[A]);
    EXPECT_TRUE(systems.ownCamera[B]);
    device.selectViewport(0);
}

TEST_F(ModelDrawTest, EffectHooksRunForVisibleNodesAndTheGlowQueuesFill) {
    // Static because the hooks below capture nothing, and cleared because it would otherwise keep
    // entries if the test ran twice in one process.
    static std::vector<std::string> calls;
    calls.clear();
    zrModel* m = load(ship());
    model_draw_import.advanceEffectClock = [](zrModel* n) { calls.push_back("clock " + n->mesh->name); };
    model_draw_import.drawEffect = [](zrModel* n, bool) { calls.push_back("effect " + n->mesh->name); };
    model_draw_import.drawLightning = [](zrModel* n) { calls.push_back("bolt " + n->mesh->name); };
    // Calls with the flag off are not logged, so the expected lists say nothing about them.
    model_draw_import.tagEffects = [](zrModel* n, bool on) {
        if (on) calls.push_back("tags " + n->mesh->name);
    };
    m->findNode("Bridge")->effectPhase = 2;
    m->findNode("Turret")->lightningEffect = true;
    drawAll();
    // The clock advances once, on the root and before the children. Each node's effect or bolt
    // then comes ahead of its tag effects, and the parent follows its children.
    EXPECT_EQ(calls, (std::vector<std::string>{"clock Hull", "effect Bridge", "tags Bridge", "tags Barrel",
                                               "bolt Turret", "tags Turret", "tags Hull"}));
    ShaderMgr* sm = ShaderMgr::instance();
    // SetUp emptied the queues, so the single entry comes from this one draw of the lightning
    // node.
    ASSERT_EQ(sm->glowHeatTrails.size(), 1u);
    EXPECT_EQ(sm->glowHeatTrails[0].model, m->findNode("Turret"));
    // A node with an effect mode counts as visible outside the view: its
    // effect draws and its children are visited.
    calls.clear();
    m->findNode("Bridge")->effectPhase = 0;
    m->findNode("Turret")->lightningEffect = false;
    m->effectMode = 2;
    m->findNode("Turret")->effectMode = 2;
    placement = translation(0, 0, -500);
    drawAll();
    EXPECT_TRUE(device.draws.empty());
    // Bridge and Barrel have no mode and lie behind the camera, so they leave no entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"clock Hull", "effect Turret", "tags Turret", "effect Hull",
                                               "tags Hull"}));
    m->effectMode = 0;
    m->findNode("Turret")->effectMode = 0;
    m->findNode("Bridge")->effectPhase = 2;
    m->findNode("Turret")->lightningEffect = true;
    placement = translation(0, 0, 100);
    // Effects off: neither the effect draw nor the tag effects.
    calls.clear();
    // The bolt does not depend on the effects switch: it still runs, while Bridge's phase 2 effect
    // does not.
    drawAll(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"clock Hull", "bolt Turret"}));
}

TEST_F(ModelDrawTest, ABreakUpMatrixGoesBeforeTheNodesOwnTransform) {
    model_desc d;
    d.root = node("Hull", {0, 0, 0}, 10);
    zrModel* m = load(d, "ship.3D");
    // Returning true tells the draw to use the matrix written to out. The hook answers alike for
    // every node, which is enough for a model with just a root.
    model_draw_import.breakUpMatrix = [](zrModel*, zrMatrix* out) {
        *out = translation(0, 5, 0);
        return true;
    };
    drawAll();
    // Stops the test here if nothing was drawn, since the next line reads the first record.
    ASSERT_FALSE(device.draws.empty());
    EXPECT_TRUE(same(device.draws[0].world, placement * m->worldMatrix * translation(0, 5, 0)));
}

}  // namespace
