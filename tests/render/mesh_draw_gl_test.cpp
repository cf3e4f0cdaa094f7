// Mesh drawing on the OpenGL device with the demo program set: the technique
// chosen per material (as the program bound at each section's draw), the
// alpha, culling and blending states, the glow queue and glow-map fallback,
// the specular-add pass, the skinned fades and the states a draw leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "render/services.h"
#include "render/shader/shader_mgr.h"
#include "render/shader/skinned_shaders.h"
#include "tests/render/shader_fixture.h"
#include "tests/support/box_node.h"

namespace {

// A Direct3D device that notes the program and the states of every indexed draw.
class RecordingD3D : public GfxD3D {
public:
    // A snapshot of one indexed draw, taken just before it: which of the two draw calls it came
    // through, the program bound and the states. record fills it by position, so the order of the
    // fields must match the list there.
    struct Call {
        bool current;
        int type, primitives;
        gpu::program_id vertexProgram;
        uint32_t alphaTest, alphaRef, alphaFunc, cull, blend, src, dest;
    };
    // Records first and then draws, so that the noted program and states are the ones this draw
    // uses and not what it leaves.
    void drawIndexedCurrent(int vb, int minIndex, int count, int ib, int start, int primitives, int type) override {
        record(true, type, primitives);
        GfxD3D::drawIndexedCurrent(vb, minIndex, count, ib, start, primitives, type);
    }
    void drawIndexed(int vb, int minIndex, int count, int ib, int start, int primitives, int type) override {
        record(false, type, primitives);
        GfxD3D::drawIndexed(vb, minIndex, count, ib, start, primitives, type);
    }
    std::vector<Call> calls;

private:
    void record(bool current, int type, int primitives) {
        // States set through the cache reach the device at a flush. Without this one the queries
        // below could read values from before the last setState.
        flushStates();
        gpu::device* d = getDevice();
        calls.push_back({current, type, primitives, d->vertex_program(), d->get_render_state(gpu::RS_ALPHATESTENABLE),
                         d->get_render_state(gpu::RS_ALPHAREF), d->get_render_state(gpu::RS_ALPHAFUNC),
                         d->get_render_state(gpu::RS_CULLMODE), d->get_render_state(gpu::RS_ALPHABLENDENABLE),
                         d->get_render_state(gpu::RS_SRCBLEND), d->get_render_state(gpu::RS_DESTBLEND)});
    }
};

// The shader tests' fixture on a device that records its draws.
class MeshDrawTest : public qvshader::ShaderTest {
protected:
    void SetUp() override {
        qvshader::ShaderTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the device is used.
        if (HasFatalFailure()) return;
        // The fixture's device again, as one that records its draws.
        gfx.reset();
        auto recording = std::make_unique<RecordingD3D>();
        rec = recording.get();
        ASSERT_EQ(recording->createDevice(nullptr, window), 1) << recording->getLastError();
        recording->defaultTextureFormat = 21;
        gfx = std::move(recording);
        ::gfx = gfx.get();
        sm = ShaderMgr::instance();
        sm->environmentMap = true;
        sm->setReflectionPass(false);
        // Answers yes without looking at the sky box, which lets glow() pass the address of a
        // plain int as one.
        render_import.skyBoxCubeLoaded = [](const zrSkyBox*) { return true; };
        zrMesh::detailedLighting = true;
        // Runs after the device has been replaced, because the tests compare the program ids of
        // these shaders with the ids bound on the recording device.
        sm->init();
        ASSERT_NE(sm->dlightShader, nullptr);
    }
    // The detail flag and the shader manager outlive the test, so they are put back; skyBox may
    // point at a member of this fixture and must not stay set. The manager is fetched anew because
    // sm is still null when SetUp stopped early.
    void TearDown() override {
        model.reset();
        zrMesh::detailedLighting = true;
        ShaderMgr::instance()->setReflectionPass(false);
        ShaderMgr::instance()->skyBox = nullptr;
        ShaderMgr::instance()->clearLists();
        qvshader::ShaderTest::TearDown();
    }
    // The shader manager's set for a device of these versions.
    void versions(float vs, float ps) {
        qvshader::ShaderTest::versions(vs, ps);
        SkinnedShaderSet::instance()->release();
        sm->init();
    }
    // A box of `materials` materials as `file`, each with its own base texture.
    zrMesh* mesh(int materials, const char* file = "box.3D") {
        // Writes the described box to model-file bytes and loads those through the model's own
        // reader. The file name matters: the tests use naval_cutter.3D to get a naval mesh made of
        // strips. The previous model is destroyed, so a mesh pointer from an earlier call is dead.
        model_desc d;
        d.root = qvtest::box_node("Box", 1, {0, 0, 0}, materials);
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        model.reset();
        model = std::make_unique<zrModel>();
        byte_reader in(bytes);
        model->load(in, file, nullptr, false);
        zrMesh* m = model->mesh;
        for (zrMaterial& mat : m->materials) mat.textures[0] = texture();
        return m;
    }
    int texture() {
        int t = gfx->createTexture(4, 4, nullptr, 0, 0);
        writeTexture(t, std::vector<uint32_t>(16, 0xFF808080));
        return t;
    }
    // The glow on or off (a sky box with a cube texture, or none).
    void glow(bool on) { sm->skyBox = on ? reinterpret_cast<zrSkyBox*>(&skyBoxStandIn) : nullptr; }
    std::vector<RecordingD3D::Call> drawn(zrMesh* m, bool opaque = true) {
        rec->calls.clear();
        m->draw(opaque);
        return rec->calls;
    }
    gpu::program_id program(GfxShader* s) { return s ? s->vertexShader : 0; }

    RecordingD3D* rec = nullptr;
    ShaderMgr* sm = nullptr;
    std::unique_ptr<zrModel> model;
    int skyBoxStandIn = 0;
};

TEST_F(MeshDrawTest, TheTechniqueTable) {
    // setUp changes a fresh mesh and its material; envOK switches the environment option and the
    // glow together. expected is a pointer to member, so the shader is read from the manager when
    // the row is checked.
    struct Row {
        const char* what;
        std::function<void(zrMesh*, zrMaterial&)> setUp;
        bool envOK, opaque;
        GfxShader* ShaderMgr::*expected;
    };
    // The rows show which condition wins. The blended pass, missing detailed lighting, indexed
    // normals and two-sided materials give posShader even with the environment on; a specular map
    // counts only if it differs from the base texture, and then it wins over the planet value.
    const Row rows[] = {
        {"plain", [](zrMesh*, zrMaterial&) {}, false, true, &ShaderMgr::dlightShader},
        {"environment", [](zrMesh*, zrMaterial&) {}, true, true, &ShaderMgr::envmapShader},
        {"blended pass", [](zrMesh*, zrMaterial&) {}, true, false, &ShaderMgr::posShader},
        {"no detailed lighting", [](zrMesh*, zrMaterial&) { zrMesh::detailedLighting = false; }, true, true,
         &ShaderMgr::posShader},
        {"own specular map", [this](zrMesh*, zrMaterial& m) { m.flags |= MATERIAL_SPECULAR_MAP, m.textures[2] = texture(); },
         false, true, &ShaderMgr::dlightSpecShader},
        {"own specular map, environment",
         [this](zrMesh*, zrMaterial& m) { m.flags |= MATERIAL_SPECULAR_MAP, m.textures[2] = texture(); }, true, true,
         &ShaderMgr::envmapSpecShader},
        {"specular map equal to the base",
         [](zrMesh*, zrMaterial& m) { m.flags |= MATERIAL_SPECULAR_MAP, m.textures[2] = m.textures[0]; }, false, true,
         &ShaderMgr::dlightShader},
        {"planet value", [this](zrMesh*, zrMaterial& m) { rec->textures[m.textures[0]].dbValue = 1; }, true, true,
         &ShaderMgr::planetShader},
        {"planet value under a specular map",
         [this](zrMesh*, zrMaterial& m) {
             rec->textures[m.textures[0]].dbValue = 1;
             m.flags |= MATERIAL_SPECULAR_MAP, m.textures[2] = texture();
         },
         false, true, &ShaderMgr::dlightSpecShader},
        {"indexed normals", [](zrMesh* mesh, zrMaterial&) { mesh->flags |= MESH_INDEXED_NORMALS; }, true, true,
         &ShaderMgr::posShader},
        {"two-sided", [](zrMesh*, zrMaterial& m) { m.flags |= MATERIAL_TWO_SIDED; }, true, true, &ShaderMgr::posShader},
    };
    for (const Row& r : rows) {
        zrMesh* m = mesh(1);
        zrMesh::detailedLighting = true;
        sm->environmentMap = r.envOK;
        glow(r.envOK);
        r.setUp(m, m->materials[0]);
        auto calls = drawn(m, r.opaque);
        ASSERT_EQ(calls.size(), 1u) << r.what;
        EXPECT_EQ(calls[0].vertexProgram, program(sm->*r.expected)) << r.what;
        EXPECT_TRUE(calls[0].current) << r.what;
    }
    // The environment needs both the option and the glow.
    zrMesh* m = mesh(1);
    sm->environmentMap = false;
    glow(true);
    EXPECT_EQ(drawn(m)[0].vertexProgram, program(sm->dlightShader));
    sm->environmentMap = true;
    glow(false);
    EXPECT_EQ(drawn(m)[0].vertexProgram, program(sm->dlightShader));
}

TEST_F(MeshDrawTest, AnOverlayReplacesEveryTechniqueAndCullsCounterClockwise) {
    static GfxShader* overlay = nullptr;
    // Assigned apart from the declaration, because a static's initialiser runs once and would keep
    // the shader of the first run. Being static, it can be read by the lambda without a capture.
    overlay = sm->glowShader2;
    render_import.meshOverlay = [] { return overlay; };
    zrMesh* m = mesh(2);
    m->materials[1].flags |= MATERIAL_TWO_SIDED;
    auto calls = drawn(m);
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_EQ(c.vertexProgram, program(overlay));
        // 3 is counter-clockwise culling in Direct3D. The second material is two-sided and still
        // gets it, so the overlay takes over the culling for the whole mesh.
        EXPECT_EQ(c.cull, 3u);
        EXPECT_EQ(c.blend, 1u);
    }
    render_import.meshOverlay = nullptr;
    calls = drawn(m);
    EXPECT_EQ(calls[0].cull, 2u);
    EXPECT_EQ(calls[1].cull, 1u);  // two-sided: culling off
}

TEST_F(MeshDrawTest, AlphaStatesFollowTheBaseTexturesTextureDBFlags) {
    zrMesh* m = mesh(3);
    rec->textures[m->materials[1].textures[0]].dbFlag2 = true;
    rec->textures[m->materials[2].textures[0]].dbFlag1 = true;
    gpu::device* d = rec->getDevice();
    d->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
    auto calls = drawn(m);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].alphaTest, 0u);
    EXPECT_EQ(calls[1].alphaTest, 1u);
    // 5 is the Direct3D greater-than comparison: with 143 a pixel of alpha 143 is dropped and one
    // of 144 is drawn. The third material's reference 0 drops just the fully transparent ones.
    EXPECT_EQ(calls[1].alphaRef, 143u);
    EXPECT_EQ(calls[1].alphaFunc, 5u);
    EXPECT_EQ(calls[1].blend, 1u);
    EXPECT_EQ(calls[2].alphaTest, 1u);
    EXPECT_EQ(calls[2].alphaRef, 0u);
    // A cut-out material turns the test off after itself.
    EXPECT_EQ(d->get_render_state(gpu::RS_ALPHATESTENABLE), 0u);
    // The blended pass tests alpha above 0 for every material.
    calls = drawn(m, false);
    for (const auto& c : calls) EXPECT_EQ(c.alphaTest, 1u);
    EXPECT_EQ(d->get_render_state(gpu::RS_ALPHATESTENABLE), 0u);
}

TEST_F(MeshDrawTest, GlowMapsQueueWithTheGlowAndFallBackWithoutIt) {
    const struct {
        const char* what;
        bool glow, detailed;
        size_t queued;
        // The programs expected, one for each draw in order. With the glow off the fallback takes
        // the place of the normal draw; without detailed lighting the glow map neither queues nor
        // falls back.
        std::vector<GfxShader* ShaderMgr::*> programs;
    } cases[] = {
        {"glow on", true, true, 1, {&ShaderMgr::envmapShader}},
        {"glow off: the fallback pass alone", false, true, 0, {&ShaderMgr::planetGlowFadeShader}},
        {"no detailed lighting", true, false, 0, {&ShaderMgr::posShader}},
        {"no detailed lighting, glow off", false, false, 0, {&ShaderMgr::posShader}},
    };
    for (const auto& c : cases) {
        zrMesh* m = mesh(1);
        m->materials[0].flags |= MATERIAL_GLOW_MAP;
        m->materials[0].textures[4] = texture();
        glow(c.glow);
        zrMesh::detailedLighting = c.detailed;
        sm->clearLists();
        auto calls = drawn(m);
        EXPECT_EQ(sm->glowSections.size(), c.queued) << c.what;
        ASSERT_EQ(calls.size(), c.programs.size()) << c.what;
        for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].vertexProgram, program(sm->*c.programs[i])) << c.what;
        // The mesh is an occluder of the glow either way (it is not vertex-animated).
        EXPECT_EQ(sm->glowOccluders.size(), 1u) << c.what;
    }
    // TextureDB flag 3 on the glow map: the old glow draws the fallback pass as well.
    zrMesh* m = mesh(1);
    m->materials[0].flags |= MATERIAL_GLOW_MAP;
    m->materials[0].textures[4] = texture();
    rec->textures[m->materials[0].textures[4]].dbFlag3 = true;
    glow(true);
    zrMesh::detailedLighting = true;
    // With 1.1 programs the manager takes the old glow, which the next line makes sure of. The
    // first draw is then the normal one and the second the fallback.
    versions(1.1f, 1.1f);
    ASSERT_FALSE(sm->useNewGlow());
    auto calls = drawn(m);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1].vertexProgram, program(sm->planetGlowFadeShader));
}

TEST_F(MeshDrawTest, TheSpecularAddPassLeavesTwoSidedMaterialsOut) {
    versions(1.1f, 1.1f);
    ASSERT_TRUE(sm->useSpecularAdd());
    zrMesh* m = mesh(3);
    m->materials[1].flags |= MATERIAL_TWO_SIDED;
    m->materials[2].flags |= MATERIAL_SPECULAR_MAP;
    m->materials[2].textures[2] = texture();
    glow(false);
    auto calls = drawn(m);
    // Three normal draws, then one added draw each for materials 0 and 2; the two-sided material 1
    // gets none. The added draws come after all the normal ones, so they are calls 3 and 4.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].vertexProgram, program(sm->specularAddShader));
    EXPECT_EQ(calls[4].vertexProgram, program(sm->specularAddSpecShader));
    for (size_t i = 3; i < 5; ++i) {
        // 2 is the Direct3D factor one, here for source and destination: the pass adds its colour
        // to what is there. Afterwards the usual blend, 5 and 6 for source alpha and its inverse,
        // has to be back.
        EXPECT_EQ(calls[i].src, 2u);
        EXPECT_EQ(calls[i].dest, 2u);
    }
    gpu::device* d = rec->getDevice();
    EXPECT_EQ(d->get_render_state(gpu::RS_SRCBLEND), 5u);
    EXPECT_EQ(d->get_render_state(gpu::RS_DESTBLEND), 6u);
    // Not in the blended pass, nor for indexed normals.
    EXPECT_EQ(drawn(m, false).size(), 3u);
    m->flags |= MESH_INDEXED_NORMALS;
    EXPECT_EQ(drawn(m).size(), 3u);
}

TEST_F(MeshDrawTest, NothingIsDrawnOrChangedInTheReflectionPassForAMeshThatIsNotNaval) {
    gpu::device* d = rec->getDevice();
    zrMesh* m = mesh(2);
    sm->setReflectionPass(true);
    std::vector<uint32_t> before;
    for (int s = 0; s < gpu::RS_COUNT; ++s) before.push_back(d->get_render_state(s));
    // A copy, not a reference, or the comparison after the draw would hold the cache against
    // itself.
    const auto cache = rec->stateCache();
    EXPECT_TRUE(drawn(m).empty());
    for (int s = 0; s < gpu::RS_COUNT; ++s) EXPECT_EQ(d->get_render_state(s), before[size_t(s)]) << s;
    for (int i = 0; i < GFX_STATE_COUNT; ++i) {
        EXPECT_EQ(rec->stateCache()[size_t(i)].wanted, cache[size_t(i)].wanted);
        EXPECT_EQ(rec->stateCache()[size_t(i)].saved.size(), cache[size_t(i)].saved.size());
    }
    EXPECT_TRUE(sm->glowOccluders.empty());
    // A naval mesh draws.
    zrMesh* naval = mesh(2, "naval_cutter.3D");
    EXPECT_EQ(drawn(naval).size(), 2u);
}

TEST_F(MeshDrawTest, TheDrawLeavesItsClosingStates) {
    gpu::device* d = rec->getDevice();
    zrMesh* m = mesh(2);
    m->materials[0].flags |= MATERIAL_TWO_SIDED;
    rec->textures[m->materials[1].textures[0]].dbFlag1 = true;
    // 3 is a cull mode this draw does not use itself, 2 and 1 being those of its one-sided and
    // two-sided materials, so finding 3 at the end shows that it was restored.
    rec->setState(GFX_STATE_CULLMODE, 3);
    const auto cache = rec->stateCache();
    drawn(m);
    EXPECT_EQ(rec->stateCache()[GFX_STATE_CULLMODE].wanted, 3);
    EXPECT_EQ(rec->stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted, 1);
    for (int i = 0; i < GFX_STATE_COUNT; ++i)
        EXPECT_EQ(rec->stateCache()[size_t(i)].saved.size(), cache[size_t(i)].saved.size()) << i;
    EXPECT_EQ(d->get_render_state(gpu::RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(d->get_render_state(gpu::RS_SRCBLEND), 5u);
    EXPECT_EQ(d->get_render_state(gpu::RS_DESTBLEND), 6u);
    EXPECT_EQ(d->get_render_state(gpu::RS_ALPHATESTENABLE), 0u);
    // The draw unbinds both textures and the pixel program and leaves stage 0 modulating and stage
    // 1 off, so that what is drawn next through the fixed stages does not inherit its set-up.
    EXPECT_EQ(d->texture(0), 0u);
    EXPECT_EQ(d->texture(1), 0u);
    EXPECT_EQ(d->pixel_program(), 0u);
    EXPECT_EQ(d->get_texture_stage_state(0, gpu::TSS_COLOROP), uint32_t(gpu::TOP_MODULATE));
    EXPECT_EQ(d->get_texture_stage_state(1, gpu::TSS_COLOROP), uint32_t(gpu::TOP_DISABLE));
}

TEST_F(MeshDrawTest, SkinnedFadesTestAlphaAgainstTheirFactor) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        // fade picks drawSkinnedAlphaFade, otherwise the dissolve is called. A fade of 0.5 gives
        // 127.5, cut to 127; 1.5 holds at 255. A negative factor and NaN give 255 too, not 0, and
        // as no alpha is greater than 255 nothing then shows.
        bool fade;
        float factor;
        uint32_t reference;
    } cases[] = {{true, 1.5f, 255}, {true, 0.5f, 127}, {true, 0.0f, 0}, {true, -0.5f, 255}, {true, nan, 255},
                 {false, 0.05f, 102}, {false, 0.2f, 255}};
    gpu::device* d = rec->getDevice();
    for (const auto& c : cases) {
        zrMesh* m = mesh(2);
        // Marks the plain box as skinned by hand, which is what lets the fades draw it; the flag
        // is cleared again before the mesh is destroyed.
        m->skinned = true;
        rec->calls.clear();
        if (c.fade) m->drawSkinnedAlphaFade(c.factor);
        else m->drawSkinnedAlphaDissolve(c.factor);
        ASSERT_EQ(rec->calls.size(), 2u);
        for (const auto& call : rec->calls) {
            EXPECT_EQ(call.alphaTest, 1u);
            EXPECT_EQ(call.alphaFunc, 5u);
            EXPECT_EQ(call.alphaRef, c.reference) << c.fade << " " << c.factor;
        }
        EXPECT_EQ(d->get_render_state(gpu::RS_ALPHATESTENABLE), 0u);
        EXPECT_EQ(d->get_render_state(gpu::RS_ALPHAREF), 0u);
        m->skinned = false;
    }
    // Unskinned meshes have no fades.
    zrMesh* m = mesh(1);
    rec->calls.clear();
    m->drawSkinnedAlphaFade(0.5f);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(MeshDrawTest, CloakAndJumpBlendOverWhatIsBehindWithTheEffectsConstants) {
    static std::vector<float> factors;
    factors.clear();
    // Notes the factor it is handed and selects the default technique, which is why posShader is
    // expected in all four draws. The same hook serves the jump.
    render_import.setCloakConstants = [](zrMesh*, float f) {
        factors.push_back(f);
        ShaderMgr::instance()->useDefaultTechnique();
    };
    render_import.setHyperjumpConstants = render_import.setCloakConstants;
    zrMesh* m = mesh(2);
    // Blending starts off, so a 1 in the recorded draws was turned on by the effects, and the 0
    // found at the end was put back by them.
    rec->setState(GFX_STATE_ALPHABLENDENABLE, 0);
    rec->calls.clear();
    m->drawCloaked(0.25f);
    m->drawHyperjump(1.0f);
    ASSERT_EQ(rec->calls.size(), 4u);
    for (const auto& c : rec->calls) {
        EXPECT_EQ(c.vertexProgram, program(sm->posShader));
        EXPECT_EQ(c.blend, 1u);
        EXPECT_EQ(c.src, 5u);
        EXPECT_EQ(c.dest, 6u);
    }
    // Two effects over two materials make four draws, but the hook runs once per effect and not
    // once per material.
    ASSERT_EQ(factors.size(), 2u);
    EXPECT_EQ(factors[0], 0.25f);
    EXPECT_NEAR(factors[1], 1.0f, 1e-6);  // sin(factor x pi / 2)
    EXPECT_EQ(rec->stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted, 0);
    // Skinned meshes have neither.
    m->skinned = true;
    rec->calls.clear();
    m->drawCloaked(0.5f);
    m->drawHyperjump(0.5f);
    EXPECT_TRUE(rec->calls.empty());
    m->skinned = false;
}

TEST_F(MeshDrawTest, OneCallDrawsCoverTheMeshAndAStripMeshGoesSectionBySection) {
    zrMesh* list = mesh(2);
    rec->calls.clear();
    list->drawPlain();
    // One call covers the sections of both materials, because the triangles of a list stand alone
    // and adjacent ranges can be joined.
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].type, GFX_TRIANGLE_LIST);
    EXPECT_EQ(rec->calls[0].primitives, 12);
    zrMesh* strips = mesh(2, "naval_cutter.3D");
    ASSERT_TRUE(strips->sections[0].isStrip);
    rec->calls.clear();
    strips->drawOccluder();
    // Each section is a strip of its own, and a strip carries on from its last vertices, so one
    // call over both would draw triangles that join them.
    ASSERT_EQ(rec->calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rec->calls[i].type, GFX_TRIANGLE_STRIP);
        EXPECT_EQ(rec->calls[i].primitives, strips->sections[i].primitiveCount);
    }
    // Meshes flagged as drawing nothing draw nothing.
    strips->flags |= MESH_NO_MATERIALS_2;
    rec->calls.clear();
    strips->drawPlain();
    strips->drawOccluder();
    EXPECT_TRUE(rec->calls.empty());
}

}  // namespace
