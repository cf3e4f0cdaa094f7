// The techniques of the shader manager and the skinned set on the demo
// programs: the constants each loads, read back by name; and what the demo
// texts draw with them (a lit sphere, the rim, the turning clouds, the
// palette, the additive specular pass).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/device/gfx_d3d.h"
#include "tests/render/shader_fixture.h"

namespace {

using namespace qvshader;
using qvgl::channels_near;

// A constant of one stage and the floats it must hold.
struct Expect {
    bool pixel;
    const char* name;
    std::vector<float> value;
};

std::vector<float> floats(const zrMatrix& m) { return {m.m, m.m + 16}; }
std::vector<float> vec4(const zrVector& v, float w) { return {v.x, v.y, v.z, w}; }

// d as a row vector through the upper 3x3 of m, normalised.
zrVector through(const zrVector& d, const zrMatrix& m) {
    zrVector r(d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
               d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]);
    r.normalize();
    return r;
}

zrMatrix no_translation(zrMatrix m) {
    m.m[12] = m.m[13] = m.m[14] = 0;
    return m;
}

class TechniqueTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        zrDirLight& light = zrDirLight::instance();
        savedLight = {light.direction, {light.colour[0], light.colour[1], light.colour[2]},
                      {light.ambient[0], light.ambient[1], light.ambient[2]}};
        setLight(zrVector(0.3f, -0.5f, 0.8f), 0.9f, 0.8f, 0.7f, 0.2f, 0.85f, 0.95f);
        M = rows({0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 0.3f, -0.2f, 0.5f, 1});
        W = rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 6, 1});
        float zn = 1, zf = 100, q = zf / (zf - zn);
        P = rows({1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, q, 1, 0, 0, -q * zn, 0});
        setStacks();
        ShaderMgr::cloudClock = [] { return clock; };
        render_import.skyBoxCubeTexture = [](const zrSkyBox*) { return skyCube; };
        render_import.backdropSkyBox = [] { return backdrop; };
        clock = 0;
        skyCube = -1;
        backdrop = false;
    }
    void TearDown() override {
        zrDirLight& light = zrDirLight::instance();
        light.direction = savedLight.direction;
        for (int i = 0; i < 3; ++i) {
            light.colour[i] = savedLight.colour[i];
            light.ambient[i] = savedLight.ambient[i];
        }
        ShaderMgr::cloudClock = &platform::time_ms;
        if (gfx) static_cast<GfxD3D*>(gfx.get())->pixelShadersOn = true;
        ShaderMgr::instance()->setSkyBox(nullptr);
        ShaderTest::TearDown();
    }
    void setLight(zrVector d, float r, float g, float b, float ar, float ag, float ab) {
        zrDirLight& light = zrDirLight::instance();
        d.normalize();
        light.direction = d;
        light.colour[0] = r, light.colour[1] = g, light.colour[2] = b;
        light.ambient[0] = ar, light.ambient[1] = ag, light.ambient[2] = ab;
    }
    void setStacks() {
        gfx->setMWM(&M);
        gfx->setWVM(&W);
        gfx->setPM(&P);
    }
    zrVector d() const { return zrDirLight::instance().direction; }
    zrVector colourVector() const {
        const float* c = zrDirLight::instance().colour;
        return zrVector(c[0], c[1], c[2]);
    }
    zrVector ambientVector(float lift = 0) const {
        const float* a = zrDirLight::instance().ambient;
        auto c = [&](float v) { return std::min(v + lift, 1.0f); };
        return zrVector(c(a[0]), c(a[1]), c(a[2]));
    }
    zrVector LV() const { return through(d(), W); }
    // The three view matrices of a model-view matrix, as loaded (transposed).
    std::vector<Expect> viewMatrices(const zrMatrix& MW) const {
        return {{false, "view_proj_matrix", floats(transposed(product(MW, P)))},
                {false, "view_matrix", floats(transposed(MW))},
                {false, "normal_matrix", floats(transposed(no_translation(MW)))}};
    }
    std::vector<Expect> withView(const zrMatrix& MW, const std::vector<Expect>& more) const {
        std::vector<Expect> e = viewMatrices(MW);
        e.insert(e.end(), more.begin(), more.end());
        return e;
    }
    // What useDirectLight loads, the pixel part only when the program has one.
    std::vector<Expect> directLight(bool pixel) const {
        std::vector<Expect> e = viewMatrices(product(M, W));
        e.push_back({false, "proj_matrix", floats(transposed(product(W, P)))});
        e.push_back({false, "world_matrix", floats(transposed(M))});
        e.push_back({false, "dlightPos", vec4(d(), 1)});
        e.push_back({false, "ambient", vec4(ambientVector(), 1)});
        if (pixel) {
            e.push_back({true, "dlightPos", vec4(LV(), 1)});
            e.push_back({true, "dlightColor", vec4(colourVector(), 1)});
            e.push_back({true, "ambient", vec4(ambientVector(), 1)});
            e.push_back({true, "specularPower", {55}});
        }
        return e;
    }
    // Every expected constant holds its value; `unloaded` names the program's
    // own constants that the technique must leave at 0.
    void expectLoaded(GfxShader* s, const std::vector<Expect>& expected, const std::string& what,
                      const std::vector<Expect>& unloaded = {}) {
        ASSERT_NE(s, nullptr) << what;
        for (const Expect& e : expected) {
            gpu::constant_table* t = e.pixel ? s->getPixelConstants() : s->getVertexConstants();
            float got[16];
            int count = 0;
            ASSERT_EQ(t->get(e.name, got, &count), gpu::OK) << what << (e.pixel ? " pixel " : " vertex ") << e.name;
            ASSERT_EQ(size_t(count), e.value.size()) << what << " " << e.name;
            for (int i = 0; i < count; ++i)
                EXPECT_NEAR(got[i], e.value[size_t(i)], 1e-5f) << what << (e.pixel ? " pixel " : " vertex ") << e.name
                                                               << "[" << i << "]";
        }
        for (const Expect& e : unloaded) {
            gpu::constant_table* t = e.pixel ? s->getPixelConstants() : s->getVertexConstants();
            float got[16] = {};
            int count = 0;
            if (gpu::failed(t->get(e.name, got, &count))) continue;  // not even in the program
            for (int i = 0; i < count; ++i) EXPECT_EQ(got[i], 0.0f) << what << " loaded " << e.name;
        }
    }
    // A texture of one colour on the renderer, its device surface.
    gpu::surface_id plainTexture(uint32_t argb, int* handle = nullptr) {
        int h = gfx->createTexture(4, 4, nullptr, 0, 0);
        writeTexture(h, std::vector<uint32_t>(16, argb));
        textures.push_back(h);
        if (handle) *handle = h;
        return gfx->getTextureInfo(h)->object;
    }

    struct {
        zrVector direction;
        float colour[3], ambient[3];
    } savedLight;
    zrMatrix M, W, P;
    std::vector<int> textures;
    static inline uint32_t clock = 0;
    static inline int skyCube = -1;
    static inline bool backdrop = false;
};

TEST_F(TechniqueTest, EachLightingTechniqueLoadsItsConstants) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    ASSERT_EQ(m->shaderModel, 2);
    zrMatrix MW = product(M, W);
    std::vector<Expect> specular = withView(MW, {{true, "dlightPos", vec4(LV(), 1)},
                                               {true, "dlightColor", vec4(colourVector(), 1)},
                                               {true, "ambient", vec4(ambientVector(), 1)},
                                               {true, "specularPower", {5}}});
    const struct {
        const char* what;
        std::function<void()> use;
        GfxShader* program;
        std::vector<Expect> expected;
        std::vector<Expect> unloaded;
    } cases[] = {
        {"default", [&] { m->useDefaultTechnique(); }, m->posShader, directLight(false), {}},
        {"glow fade", [&] { m->useGlowFadeTechnique(); }, m->planetGlowFadeShader, directLight(true), {}},
        {"environment map", [&] { m->useEnvironmentMapTechnique(); }, m->envmapShader, directLight(true), {}},
        {"direct light", [&] { m->useDirectLightTechnique(); }, m->dlightShader,
         withView(MW, {{false, "specularPower", {15}},
                     {false, "dlightPos", vec4(LV(), 1)},
                     {true, "dlightColor", vec4(colourVector(), 1)},
                     {true, "dlightPos", vec4(LV(), 1)},
                     {true, "ambient", vec4(ambientVector(), 10)},
                     {true, "specularPower", {15}}}),
         {}},
        {"planet", [&] { m->useDirectLightColour(); }, m->planetShader,
         withView(MW, {{true, "dlightPos", vec4(LV(), 1)},
                     {true, "dlightColor", vec4(colourVector(), 1)},
                     {true, "ambient", vec4(ambientVector(), 10)}}),
         {}},
        {"specular", [&] { m->useSpecularTechnique(); }, m->dlightSpecShader, specular, {}},
        {"specular environment", [&] { m->useSpecularEnvironmentTechnique(); }, m->envmapSpecShader, specular, {}},
    };
    for (const auto& c : cases) {
        c.use();
        expectLoaded(c.program, c.expected, c.what, c.unloaded);
        EXPECT_EQ(dev().vertex_program(), c.program->vertexShader) << c.what;
        EXPECT_EQ(dev().pixel_program(), c.program->pixelShader) << c.what;
    }
    // The default technique's program has no pixel part: the fixed-function stage colours it.
    EXPECT_FALSE(m->posShader->hasPixelConstants());
    EXPECT_EQ(m->posShader->pixelShader, 0);
}

TEST_F(TechniqueTest, TheViewLightOfTheExampleAndTheWorldLightBeside) {
    // The light along +z, a world-view matrix that turns +z into +x.
    setLight(zrVector(0, 0, 1), 1, 1, 1, 0.2f, 0.2f, 0.2f);
    W = rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 6, 7, 1});
    setStacks();
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    m->useGlowFadeTechnique();
    expectLoaded(m->planetGlowFadeShader, {{true, "dlightPos", {1, 0, 0, 1}}, {false, "dlightPos", {0, 0, 1, 1}}},
                 "example");
}

TEST_F(TechniqueTest, WithoutPixelProgramsOnlyTheVertexConstantsAreLoaded) {
    ShaderMgr* m = ShaderMgr::instance();
    // The set built again without pixel parts. (Built so from the start, a
    // process that never compiled a pixel program trips the leak checker's
    // thread scan at exit under llvmpipe.)
    m->init();
    static_cast<GfxD3D*>(gfx.get())->pixelShadersOn = false;
    m->setUp();
    ASSERT_FALSE(m->dlightShader->hasPixelConstants());
    gpu::surface_id marker = plainTexture(0xFF102030);
    dev().set_texture(1, marker);
    m->useDirectLightTechnique();
    expectLoaded(m->dlightShader,
                 withView(product(M, W), {{false, "specularPower", {15}}, {false, "dlightPos", vec4(LV(), 1)}}),
                 "direct light, no pixel programs");
    EXPECT_EQ(dev().texture(1), 0);
    EXPECT_EQ(dev().pixel_program(), 0);
    float got[16];
    int count = 0;
    EXPECT_NE(m->dlightShader->getPixelConstants()->get("dlightColor", got, &count), gpu::OK);
    // The planet glow still binds and loads the set-up, and adds nothing.
    m->usePlanetGlow();
    expectLoaded(m->planetGlowShader, directLight(false), "glow, no pixel programs");
    EXPECT_EQ(dev().vertex_program(), m->planetGlowShader->vertexShader);
    EXPECT_EQ(gfx->stateCache()[GFX_STATE_SRCBLEND].wanted, 1);
    EXPECT_EQ(gfx->stateCache()[GFX_STATE_DESTBLEND].wanted, 2);
    // The clouds get their three matrices only.
    clock = 5000;
    m->usePlanetClouds();
    zrMatrix R;
    R.rotateY(90);
    expectLoaded(ShaderMgr::cloudShader, viewMatrices(product(product(R, M), W)), "clouds, no pixel programs",
                 {{false, "cloudTime", {}}});
    EXPECT_NE(dev().texture(1), m->cloudMap);
}

TEST_F(TechniqueTest, TheSkyBoxCubeAndTheBackdropDecideTexturesAndThePlanetAmbient) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    gpu::surface_id marker = plainTexture(0xFF102030);
    // Without a sky box the environment techniques leave their stage as it was.
    dev().set_texture(1, marker);
    dev().set_texture(2, marker);
    m->useEnvironmentMapTechnique();
    m->useSpecularEnvironmentTechnique();
    EXPECT_EQ(dev().texture(1), marker);
    EXPECT_EQ(dev().texture(2), marker);
    // With one, its cube goes on stage 1 (environment map) or 2 (specular environment).
    int handle = -1;
    gpu::surface_id cube = plainTexture(0xFF405060, &handle);
    skyCube = handle;
    m->setSkyBox(reinterpret_cast<zrSkyBox*>(&skyCube));  // only compared, never read
    m->useEnvironmentMapTechnique();
    EXPECT_EQ(dev().texture(1), cube);
    dev().set_texture(1, marker);
    m->useSpecularEnvironmentTechnique();
    EXPECT_EQ(dev().texture(2), cube);
    EXPECT_EQ(dev().texture(1), marker);  // the caller's specular map stays
    // The planet: half ambient against the backdrop's sky, the light's own with 10 elsewhere.
    const struct {
        bool backdrop;
        std::vector<float> ambient;
    } planet[] = {{true, {0.5f, 0.5f, 0.5f, 1.0f}}, {false, vec4(ambientVector(), 10)}};
    for (const auto& p : planet) {
        backdrop = p.backdrop;
        m->useDirectLightColour();
        expectLoaded(m->planetShader, {{true, "ambient", p.ambient}}, p.backdrop ? "in space" : "outside");
    }
}

TEST_F(TechniqueTest, CloudsTurnByTheClockAndTheRimTakesTheStoredColour) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    const struct {
        uint32_t ms;
        float turn, degrees;
    } times[] = {{0, 0, 0}, {5000, 0.25f, 90}, {12345, 0.61725f, 222.21f}, {1200000 + 5000, 0.25f, 90}};
    for (const auto& t : times) {
        clock = t.ms;
        m->usePlanetClouds();
        zrMatrix R;
        R.rotateY(t.degrees);
        zrMatrix RMW = product(product(R, M), W);
        std::vector<Expect> e = withView(RMW, {{false, "cloudTime", {t.turn}},
                                               {true, "dlightPos", vec4(through(d(), product(R, W)), 1)},
                                               {true, "dlightColor", vec4(colourVector(), 1)},
                                               {true, "ambient", {0.5f, 0.5f, 0.5f, 1}}});
        for (Expect& x : e)
            if (x.value.size() == 16) {
                // Degrees through sine and cosine: compare a little more loosely.
                float got[16];
                int n = 0;
                ASSERT_EQ(ShaderMgr::cloudShader->getVertexConstants()->get(x.name, got, &n), gpu::OK);
                for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], x.value[size_t(i)], 1e-3f) << x.name << t.ms;
                x.value.clear();
            }
        std::erase_if(e, [](const Expect& x) { return x.value.empty(); });
        expectLoaded(ShaderMgr::cloudShader, e, "clouds at " + std::to_string(t.ms));
        EXPECT_EQ(dev().texture(1), m->cloudMap);
    }
    // The time base stays precise and still turns once in 20 seconds across its wrap.
    EXPECT_NEAR(ShaderMgr::cloudTime(1199999u) - ShaderMgr::cloudTime(1180000u), 0.99995f, 1e-5f);
    EXPECT_LT(ShaderMgr::cloudTime(0xFFFFFFFFu), 60.0f);

    // The rim: "rim_color" is what the previous setRimColour stored; (0, 1, 1) after set-up.
    m->usePlanetGlow();
    expectLoaded(m->planetGlowShader, directLight(true), "glow");
    expectLoaded(m->planetGlowShader, {{true, "rim_color", {0, 1, 1, 1}}}, "rim after set-up");
    m->setRimColour(1.0f, 0.5f, 0.0f);
    m->usePlanetGlow();
    expectLoaded(m->planetGlowShader, {{true, "rim_color", {1, 0.5f, 0, 1}}}, "rim");
    const auto& cache = gfx->stateCache();
    EXPECT_EQ(cache[GFX_STATE_CULLMODE].wanted, 3);
    EXPECT_EQ(cache[GFX_STATE_ALPHABLENDENABLE].wanted, 1);
    EXPECT_EQ(cache[GFX_STATE_SRCBLEND].wanted, 2);
    EXPECT_EQ(cache[GFX_STATE_DESTBLEND].wanted, 2);
    m->endPlanetGlow();
    EXPECT_EQ(cache[GFX_STATE_SRCBLEND].wanted, 5);
    EXPECT_EQ(cache[GFX_STATE_DESTBLEND].wanted, 6);
    EXPECT_EQ(cache[GFX_STATE_CULLMODE].wanted, 3);
    EXPECT_EQ(cache[GFX_STATE_ALPHABLENDENABLE].wanted, 1);
    EXPECT_EQ(dev().pixel_program(), 0);
}

TEST_F(TechniqueTest, TheSpecularAddPassSetsItsStagesAndClampedSamplers) {
    versions(1.1f, 1.1f);
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    ASSERT_EQ(m->shaderModel, 0);
    ASSERT_NE(m->normaliserCubeMap(), 0);
    ASSERT_NE(m->envSpecMap, 0);
    gpu::surface_id specMap = plainTexture(0xFFFFFFFF);
    auto clamped = [&](int sampler) {
        for (int type : {gpu::SAMP_ADDRESSU, gpu::SAMP_ADDRESSV, gpu::SAMP_ADDRESSW})
            if (dev().get_sampler_state(sampler, type) != gpu::TADDRESS_CLAMP) return false;
        return true;
    };
    dev().set_texture(0, specMap);
    m->useSpecularAddTechnique(true);
    expectLoaded(m->specularAddSpecShader, directLight(true), "with map");
    EXPECT_EQ(dev().texture(0), specMap);
    EXPECT_EQ(dev().texture(1), m->normaliserCubeMap());
    EXPECT_EQ(dev().texture(2), m->normaliserCubeMap());
    EXPECT_TRUE(clamped(1));
    EXPECT_TRUE(clamped(2));
    m->useSpecularAddTechnique(false);
    expectLoaded(m->specularAddShader, directLight(true), "without map");
    EXPECT_EQ(dev().texture(0), m->envSpecMap);
    EXPECT_EQ(dev().texture(1), m->normaliserCubeMap());
    EXPECT_TRUE(clamped(0));
    m->endSpecularAdd();
    EXPECT_EQ(dev().pixel_program(), 0);
    // On this set the specular techniques bind the same file's second program.
    m->useSpecularTechnique();
    expectLoaded(m->dlightSpecShader, {{true, "specularPower", {5}}}, "1.1 specular");
    m->endDirectLight();
    m->useDirectLightTechnique();
    EXPECT_NE(dev().pixel_program(), 0);
    m->endDirectLight();
    EXPECT_EQ(dev().pixel_program(), 0);
    m->useDirectLightColour();
    m->endPlanet();
    EXPECT_EQ(dev().pixel_program(), 0);
}

// A skinned mesh of `bones` bones, bone i's skin matrix a translation by (i, 2i, 3i).
struct SkinnedMesh {
    explicit SkinnedMesh(int bones) {
        mesh.boneCount = bones;
        mesh.bones.resize(size_t(bones));
        for (int i = 0; i < bones; ++i) mesh.bones[size_t(i)].skinMatrix.setTranslation(zrVector(i, 2.0f * i, 3.0f * i));
    }
    zrMesh mesh;
};

TEST_F(TechniqueTest, SkinnedTechniquesLoadThePaletteUntransposedAndCappedAmbients) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    SkinnedShaderSet* set = SkinnedShaderSet::instance();
    ASSERT_NE(set->litShader, nullptr);
    ASSERT_TRUE(set->litShader->hasPixelConstants());
    SkinnedMesh skinned(3);
    zrMatrix inverseM;
    ASSERT_TRUE(zrMatrix::inverse(inverseM, M));
    zrVector LO = through(d(), inverseM);
    zrMatrix MW = product(M, W);
    auto lit = [&](const zrVector& light, float lift) {
        return withView(MW, {{false, "boneMats[0]", floats(skinned.mesh.bones[0].skinMatrix)},
                             {false, "boneMats[1]", floats(skinned.mesh.bones[1].skinMatrix)},
                             {false, "boneMats[2]", floats(skinned.mesh.bones[2].skinMatrix)},
                             {false, "dlightPos", vec4(light, 1)},
                             {true, "dlightPos", vec4(light, 1)},
                             {true, "dlightColor", vec4(colourVector(), 1)},
                             {true, "ambient", vec4(ambientVector(lift), 10)},
                             {true, "specularPower", {55}}});
    };
    // Ambient (0.2, 0.85, 0.95): +0.2 capped gives (0.4, 1, 1), +0.1 gives (0.3, 0.95, 1).
    EXPECT_NEAR(ambientVector(0.2f).y, 1.0f, 1e-6f);
    set->useLitTechnique(&skinned.mesh);
    expectLoaded(set->litShader, lit(LO, 0.2f), "lit", {{false, "boneMats[3]", {}}});
    set->useOccluderTechnique(&skinned.mesh);
    expectLoaded(set->depthShader, lit(LV(), 0.2f), "occluder", {{false, "boneMats[3]", {}}});
    set->useDissolveTechnique(&skinned.mesh, 0.5f);
    std::vector<Expect> dissolve = lit(LO, 0.1f);
    dissolve.push_back({true, "entropy", {4}});
    expectLoaded(set->dissolveShader, dissolve, "dissolve");
    EXPECT_EQ(dev().texture(1), set->decayMap);
    EXPECT_EQ(dev().texture(2), set->deathMap);
    EXPECT_EQ(dev().get_sampler_state(2, gpu::SAMP_ADDRESSU), gpu::TADDRESS_CLAMP);
    EXPECT_EQ(dev().get_sampler_state(2, gpu::SAMP_ADDRESSV), gpu::TADDRESS_CLAMP);
    set->useFadeTechnique(&skinned.mesh, 0.5f);
    EXPECT_EQ(dev().texture(1), set->decayMap);
    EXPECT_EQ(dev().texture(2), set->transportMap);

    // The alpha reference at the factors, and outside 0 to 1.
    const struct {
        float factor;
        uint32_t ref;
    } refs[] = {{0.5f, 127}, {0.0f, 0}, {1.0f, 255}, {0.999f, 254}, {1.01f, 255}, {-0.1f, 255}, {2.0f, 255}};
    for (const auto& r : refs)
        for (bool fade : {false, true}) {
            dev().set_render_state(gpu::RS_ALPHATESTENABLE, 0);
            if (fade)
                set->useFadeTechnique(&skinned.mesh, r.factor);
            else
                set->useDissolveTechnique(&skinned.mesh, r.factor);
            EXPECT_EQ(dev().get_render_state(gpu::RS_ALPHAREF), r.ref) << r.factor << (fade ? " fade" : "");
            EXPECT_EQ(dev().get_render_state(gpu::RS_ALPHATESTENABLE), 1u);
            EXPECT_EQ(dev().get_render_state(gpu::RS_ALPHAFUNC), 5u);
        }
    // A skeleton larger than the palette loads its first 30 bones only.
    SkinnedMesh large(40);
    set->useLitTechnique(&large.mesh);
    expectLoaded(set->litShader, {{false, "boneMats[29]", floats(large.mesh.bones[29].skinMatrix)}}, "large");
    EXPECT_EQ(SkinnedShaderSet::nearestTableNormal(0, 0, 1), nearest_normal(vec3f{0, 0, 1}));
}

// ---- what the demo texts draw ----

// A sphere of radius 1 about the origin: normals outward, u round the y axis
// (0.75 faces -z), v from the top; every triangle clockwise seen from
// outside, the front face of the device.
std::vector<zrVertex> sphere(int slices = 64, int stacks = 32) {
    const float pi = 3.14159265f;
    auto at = [&](int i, int j) {
        float u = float(i) / float(slices), v = float(j) / float(stacks);
        float theta = v * pi, phi = u * 2 * pi;
        float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
        return zrVertex{x, y, z, x, y, z, u, v, u, v};
    };
    std::vector<zrVertex> out;
    auto triangle = [&](zrVertex a, zrVertex b, zrVertex c) {
        zrVector ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        zrVector centre(a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z);
        if (ab.cross(ac).dot(centre) < 0) std::swap(b, c);
        if (ab.cross(ac).lengthSquared() < 1e-12f) return;  // the poles' empty triangles
        out.insert(out.end(), {a, b, c});
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return out;
}

// The sphere in front of the eye: M identity, W 5 along z, an orthographic
// projection in which the sphere is 200 pixels round on the 800 x 600 frame.
class SphereTest : public TechniqueTest {
protected:
    void SetUp() override {
        TechniqueTest::SetUp();
        if (HasFatalFailure()) return;
        M = zrMatrix();
        W = rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});
        float zn = 1, zf = 10;
        P = rows({0.5f, 0, 0, 0, 0, 2.0f / 3.0f, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, -zn / (zf - zn), 1});
        setStacks();
        ball = sphere();
    }
    // Clears the frame and sets the states a plain opaque draw needs.
    void prepare(gpu::surface_id base) {
        setClear(0xFF000000);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        gpu::device& d = dev();
        d.set_render_state(gpu::RS_ZENABLE, 1);
        d.set_render_state(gpu::RS_ZFUNC, 4);
        d.set_render_state(gpu::RS_ZWRITEENABLE, 1);
        d.set_render_state(gpu::RS_CULLMODE, 1);
        d.set_render_state(gpu::RS_ALPHABLENDENABLE, 0);
        d.set_render_state(gpu::RS_ALPHATESTENABLE, 0);
        d.set_render_state(gpu::RS_FOGENABLE, 0);
        d.set_render_state(gpu::RS_LIGHTING, 0);
        d.set_texture(0, base);
    }
    void draw() {
        ASSERT_EQ(dev().draw_primitive_up(gpu::PT_TRIANGLELIST, int(ball.size() / 3), ball.data(), sizeof(zrVertex)),
                  gpu::OK);
    }
    // The view-space point and normal of the sphere behind a pixel; false off the sphere or near its edge.
    static bool surface(int px, int py, float limit, zrVector& point, zrVector& normal) {
        float x = ((px + 0.5f) / 400.0f - 1) / 0.5f, y = (1 - (py + 0.5f) / 300.0f) / (2.0f / 3.0f);
        float rr = x * x + y * y;
        if (rr > limit * limit) return false;
        float z = -std::sqrt(1 - rr);
        normal = zrVector(x, y, z);
        point = zrVector(x, y, 5 + z);
        return true;
    }
    // Every 10th pixel of the frame's middle.
    template <typename F>
    void samples(F f) {
        for (int py = 150; py < 450; py += 10)
            for (int px = 250; px < 550; px += 10) f(px, py);
    }
    std::vector<zrVertex> ball;
};

float saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

uint32_t to_argb(float r, float g, float b) {
    auto c = [](float v) { return uint32_t(std::lround(saturate(v) * 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

TEST_F(SphereTest, TheLitSphereMatchesTheDirectLightFormula) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    setLight(zrVector(1, -1, 1), 0.9f, 0.8f, 0.7f, 0.2f, 0.25f, 0.3f);
    prepare(plainTexture(0xFF808080));
    m->useDirectLightTechnique();
    draw();
    const float base = 128.0f / 255.0f;
    zrVector L = d();
    const float* c = zrDirLight::instance().colour;
    const float* a = zrDirLight::instance().ambient;
    int facing = 0, far = 0, highlights = 0, checked = 0;
    samples([&](int px, int py) {
        zrVector point, n;
        if (!surface(px, py, 0.85f, point, n)) return;
        zrVector eye = point.negated();
        eye.normalize();
        float diffuse = std::max(n.dot(L.negated()), 0.0f);
        zrVector r = L - n * (2 * n.dot(L));
        float highlight = std::pow(std::max(r.dot(eye), 0.0f), 15.0f);
        uint32_t want = to_argb(base * (a[0] + c[0] * diffuse) + c[0] * highlight,
                                base * (a[1] + c[1] * diffuse) + c[1] * highlight,
                                base * (a[2] + c[2] * diffuse) + c[2] * highlight);
        EXPECT_TRUE(channels_near(backPixel(px, py), want, 6)) << px << "," << py;
        facing += diffuse > 0.9f;
        far += diffuse == 0.0f;
        highlights += highlight > 0.8f;
        ++checked;
    });
    EXPECT_GT(checked, 300);
    EXPECT_GT(facing, 5);
    EXPECT_GT(far, 20);
    EXPECT_GT(highlights, 0);
    m->endDirectLight();
    EXPECT_EQ(dev().pixel_program(), 0);
}

TEST_F(SphereTest, TheRimGlowOnlyAddsAndMostAtTheEdge) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    setLight(zrVector(1, -1, 1), 0.9f, 0.8f, 0.7f, 0.2f, 0.25f, 0.3f);
    prepare(plainTexture(0xFF406080));
    m->useDirectLightColour();
    draw();
    m->endPlanet();
    EXPECT_EQ(dev().pixel_program(), 0);
    std::vector<uint32_t> before;
    samples([&](int px, int py) { before.push_back(backPixel(px, py)); });
    m->setRimColour(1.0f, 0.5f, 0.0f);
    m->usePlanetGlow();  // loads the colour stored before: (1, 0.5, 0)
    gfx->flushStates();
    dev().set_render_state(gpu::RS_ZENABLE, 0);
    draw();
    size_t i = 0;
    int edgeRed = 0, middleRed = 0, edges = 0, middles = 0;
    samples([&](int px, int py) {
        uint32_t was = before[i++], now = backPixel(px, py);
        for (int shift : {16, 8, 0})
            EXPECT_GE(int(now >> shift & 0xFF), int(was >> shift & 0xFF) - 1) << px << "," << py;
        zrVector point, n;
        int red = int(now >> 16 & 0xFF) - int(was >> 16 & 0xFF);
        if (surface(px, py, 0.3f, point, n)) {
            middleRed += red;
            ++middles;
        } else if (surface(px, py, 0.97f, point, n) && !surface(px, py, 0.9f, point, n)) {
            edgeRed += red;
            ++edges;
        }
    });
    ASSERT_GT(edges, 0);
    ASSERT_GT(middles, 0);
    EXPECT_GT(edgeRed / edges, 40);
    EXPECT_LT(middleRed / middles, edgeRed / edges / 4);
    m->endPlanetGlow();
    gfx->flushStates();
    EXPECT_EQ(dev().pixel_program(), 0);
    EXPECT_EQ(dev().get_render_state(gpu::RS_SRCBLEND), 5u);
    EXPECT_EQ(dev().get_render_state(gpu::RS_DESTBLEND), 6u);
    EXPECT_EQ(dev().get_render_state(gpu::RS_ALPHABLENDENABLE), 1u);
}

TEST_F(SphereTest, CloudsTurnAQuarterInFiveSeconds) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    // Four bands round the sphere, each centred on a quarter of u.
    int handle = gfx->createTexture(16, 4, nullptr, 0, 0);
    textures.push_back(handle);
    const uint32_t bands[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    std::vector<uint32_t> px(64);
    for (int i = 0; i < 64; ++i) px[size_t(i)] = bands[((i % 16 + 2) / 4) % 4];
    writeTexture(handle, px);
    gpu::surface_id saved = m->cloudMap;
    m->cloudMap = gfx->getTextureInfo(handle)->object;
    setLight(zrVector(0, 0, 1), 0, 0, 0, 0.2f, 0.2f, 0.2f);  // the layer under its fixed ambient alone
    auto band = [&](uint32_t ms) {
        clock = ms;
        prepare(0);
        m->usePlanetClouds();
        draw();
        uint32_t p = backPixel(400, 300);
        for (int b = 0; b < 4; ++b)
            if (channels_near(p, 0xFF000000u | ((bands[b] >> 1) & 0x7F7F7Fu), 3)) return b;
        ADD_FAILURE() << std::hex << p << " at " << std::dec << ms;
        return -1;
    };
    int first = band(1000);
    EXPECT_EQ(first, 3);
    int quarter = band(6000);
    EXPECT_TRUE(quarter == (first + 1) % 4 || quarter == (first + 3) % 4) << quarter;
    EXPECT_EQ(band(11000), (first + 2) % 4);
    EXPECT_EQ(band(16000), (2 * first - quarter + 8) % 4);
    EXPECT_EQ(band(21000), first);
    m->cloudMap = saved;
}

TEST_F(SphereTest, ThePaletteMovesAVertexByTheBlendOfItsBones) {
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    SkinnedShaderSet* set = SkinnedShaderSet::instance();
    setLight(zrVector(0, 0, 1), 1, 1, 1, 1, 1, 1);
    SkinnedMesh skinned(2);
    skinned.mesh.bones[0].skinMatrix = zrMatrix();
    skinned.mesh.bones[1].skinMatrix = zrMatrix();
    skinned.mesh.bones[1].skinMatrix.setTranslation(zrVector(0.4f, 0, 0));
    // A strip square: its left edge on bone 0 alone, its right edge half on each bone.
    auto vertex = [](float x, float y, bool right) {
        return zrSkinVertex{x, y, 0, 0, 0, -1, 0, 0, {0, right ? 1.0f : 0.0f, 0, 0}, {right ? 0.5f : 1.0f, right ? 0.5f : 0, 0, 0}};
    };
    const zrSkinVertex strip[4] = {vertex(-0.5f, 0.5f, false), vertex(0.5f, 0.5f, true), vertex(-0.5f, -0.5f, false),
                                   vertex(0.5f, -0.5f, true)};
    prepare(plainTexture(0xFFFFFFFF));
    set->useLitTechnique(&skinned.mesh);
    ASSERT_EQ(dev().draw_primitive_up(gpu::PT_TRIANGLESTRIP, 2, strip, sizeof(zrSkinVertex)), gpu::OK);
    // x -0.5 is pixel 300, the right edge moved by 0.2 to x 0.7, pixel 540.
    const struct {
        int x;
        bool covered;
    } row[] = {{295, false}, {305, true}, {495, true}, {505, true}, {535, true}, {545, false}, {585, false}};
    for (const auto& r : row) {
        uint32_t p = backPixel(r.x, 300);
        EXPECT_EQ(channels_near(p, 0xFF000000, 8), !r.covered) << r.x << " " << std::hex << p;
    }
}

// The renderer's point and spot lights on a flat model through the direct-
// light programs of both sets: a wall across the whole view, turned away from
// the directional light, so that only the ambient and the renderer's light
// reach it. Every sampled pixel matches the fixed-function light formula: a
// spot bright inside its inner cone, fading to its outer one and dark beyond;
// a point light attenuated with distance and cut off at its range; a switched
// off light, or none, leaves the wall as the ambient alone makes it. The view
// is turned from the world, so the lights must come through the view matrix.
TEST_F(SphereTest, PointAndSpotLightsOfTheRendererLightAFlatModelAsTheFixedPipelineWould) {
    // World to view: (x, y, z) -> (z, y, -x).
    W = rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    setStacks();
    auto to_world = [](const zrVector& v) { return zrVector(-v.z, v.y, v.x); };
    // The wall at view z = 3, facing the eye: world x = -3, normal +x.
    auto corner = [&](float vx, float vy) {
        const zrVector w = to_world(zrVector(vx, vy, 3));
        return zrVertex{w.x, w.y, w.z, 1, 0, 0, 0, 0, 0, 0};
    };
    const zrVertex wall[4] = {corner(-2.5f, 2), corner(2.5f, 2), corner(-2.5f, -2), corner(2.5f, -2)};
    const float base = 128.0f / 255.0f, ambient = 0.2f;
    const zrVector lamp(0.3f, -0.2f, 1.0f);  // the light's place in view space, 2 before the wall
    struct light_case {
        const char* what;
        int type;
        bool on;
        float range, a0, a1, a2, inner, outer;
        int colour;
    } cases[] = {
        {"spot", GFX_LIGHT_SPOT, true, 12, 1, 0, 0, 0.9f * 1.0471976f, 1.0471976f, 0x00C0A080},
        {"point to its range", GFX_LIGHT_POINT, true, 2.6f, 0.2f, 0.4f, 0, 0, 0, 0x00FFFFFF},
        {"switched off", GFX_LIGHT_SPOT, false, 12, 1, 0, 0, 0.9f * 1.0471976f, 1.0471976f, 0x00FFFFFF},
    };
    for (float version : {2.0f, 1.1f}) {
        versions(version, version);
        ShaderMgr* m = ShaderMgr::instance();
        m->init();
        setLight(zrVector(1, 0, 0), 0.9f, 0.9f, 0.9f, ambient, ambient, ambient);  // world +x: behind the wall
        for (const light_case& c : cases) {
            const std::string what = std::string(c.what) + (version > 1.5f ? " 2.0" : " 1.1");
            const int light = gfx->createLight();
            gfx->setLightDiffuse(light, c.colour);
            gfx->setLightType(light, c.type);
            gfx->setLightFalloff(light, 1.0f);
            gfx->setLightSpotAngles(light, c.inner, c.outer);
            gfx->setLightRange(light, c.range);
            gfx->setLightAttenuation(light, c.a0, c.a1, c.a2);
            const zrVector at = to_world(lamp), axis = to_world(zrVector(0, 0, 1));
            gfx->setLightDirection(light, &axis);
            gfx->setLightPosition(light, &at);
            gfx->enableLight(light, c.on);
            prepare(plainTexture(0xFF808080));
            m->useDirectLightTechnique();
            ASSERT_EQ(dev().draw_primitive_up(gpu::PT_TRIANGLESTRIP, 2, wall, sizeof(zrVertex)), gpu::OK) << what;
            m->endDirectLight();
            gfx->deleteLight(light);
            const float r = float(c.colour >> 16 & 255) / 255, g = float(c.colour >> 8 & 255) / 255,
                        b = float(c.colour & 255) / 255;
            int full = 0, partly = 0, dark = 0;
            for (int py = 5; py < 600; py += 10)
                for (int px = 5; px < 800; px += 10) {
                    // The wall's view-space point behind the pixel (orthographic).
                    const zrVector point(((px + 0.5f) / 400.0f - 1) / 0.5f, (1 - (py + 0.5f) / 300.0f) / (2.0f / 3.0f), 3);
                    zrVector l = lamp - point;
                    const float d = l.length();
                    l = l * (1 / d);
                    // The cut at the range is sharp: a point on it may fall either way.
                    if (std::fabs(d - c.range) < 0.01f) continue;
                    float share = 0;
                    if (c.on && d <= c.range) {
                        float spot = 1;
                        if (c.type == GFX_LIGHT_SPOT) {
                            // The spot's axis is +z: rho is its cosine with the way from the light.
                            const float rho = -l.z, ci = std::cos(c.inner / 2), co = std::cos(c.outer / 2);
                            spot = rho > ci ? 1 : rho <= co ? 0 : (rho - co) / (ci - co);
                        }
                        // The wall's normal is -z.
                        share = std::max(-l.z, 0.0f) / (c.a0 + c.a1 * d + c.a2 * d * d) * spot;
                    }
                    const uint32_t want = to_argb(base * (ambient + r * share), base * (ambient + g * share),
                                                  base * (ambient + b * share));
                    EXPECT_TRUE(channels_near(backPixel(px, py), want, 4))
                        << what << " at " << px << "," << py << ": " << std::hex << backPixel(px, py) << " want " << want;
                    full += share > 0.9f;
                    partly += share > 0.05f && share < 0.9f;
                    dark += share == 0;
                }
            if (!c.on) {
                EXPECT_EQ(full + partly, 0) << what;
                continue;
            }
            EXPECT_GT(full, 10) << what;
            EXPECT_GT(partly, 10) << what;
            EXPECT_GT(dark, 100) << what;
        }
    }
}

TEST_F(SphereTest, TheSpecularAddPassOnlyAddsLight) {
    versions(1.1f, 1.1f);
    ShaderMgr* m = ShaderMgr::instance();
    m->init();
    ASSERT_EQ(m->shaderModel, 0);
    setLight(zrVector(1, -1, 1), 0.9f, 0.8f, 0.7f, 0.2f, 0.25f, 0.3f);
    gpu::surface_id base = plainTexture(0xFF806040);
    for (bool withMap : {false, true}) {
        prepare(base);
        m->useDirectLightTechnique();
        draw();
        m->endDirectLight();
        std::vector<uint32_t> before;
        samples([&](int px, int py) { before.push_back(backPixel(px, py)); });
        gpu::device& d = dev();
        d.set_render_state(gpu::RS_ZENABLE, 0);
        d.set_render_state(gpu::RS_ALPHABLENDENABLE, 1);
        d.set_render_state(gpu::RS_SRCBLEND, 2);
        d.set_render_state(gpu::RS_DESTBLEND, 2);
        d.set_texture(0, base);
        m->useSpecularAddTechnique(withMap);
        draw();
        m->endSpecularAdd();
        EXPECT_EQ(d.pixel_program(), 0);
        // The caller's blending stays.
        EXPECT_EQ(d.get_render_state(gpu::RS_SRCBLEND), 2u);
        size_t i = 0;
        int brighter = 0;
        samples([&](int px, int py) {
            uint32_t was = before[i++], now = backPixel(px, py);
            bool more = false;
            for (int shift : {16, 8, 0}) {
                EXPECT_GE(int(now >> shift & 0xFF), int(was >> shift & 0xFF)) << px << "," << py << " " << withMap;
                more = more || int(now >> shift & 0xFF) > int(was >> shift & 0xFF) + 8;
            }
            brighter += more;
        });
        EXPECT_GT(brighter, 3) << withMap;
    }
}

}  // namespace
