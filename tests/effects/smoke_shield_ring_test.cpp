// Smoke, shields and spark rings under a fixed clock and seed: the smoke's
// timing, fading, 255 hold and rebirth; the shield's pulse and fade, its
// caps by spread and mode around the mesh's centre, the texture turn and
// the one shader; the ring's placement, speeds, lifetime and reload; and
// the blast entries that make shields and fragment trails.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/box_node.h"

namespace {

uint32_t ssr_now = 0;
uint32_t ssr_clock() { return ssr_now; }

// A renderer that says it draws and records what the shield asks of it.
class ssr_gfx : public GfxCon {
public:
    bool isD3D() override { return true; }
    int createPixelShader(const char* source, int) override {
        shaderTexts.push_back(source);
        return 7;
    }
    bool setPixelShader(int handle) override {
        shaders.push_back(handle);
        return true;
    }
    void setPixelShaderConstants(int first, const float* v, int count) override {
        if (first == 0 && count == 1) c0.assign(v, v + 4);
    }
    void setTextureStageState(int stage, int type, int value) override {
        if (stage == 0 && type == 24) transformFlags.push_back(value);
    }
    int drawIndexedUP(const void*, int format, int vertexCount, const uint16_t*, int primitives, int type) override {
        draws.push_back({format, vertexCount, primitives, type});
        return 0;
    }
    struct draw {
        int format, vertices, primitives, type;
    };
    std::vector<std::string> shaderTexts;
    std::vector<int> shaders, transformFlags;
    std::vector<float> c0;
    std::vector<draw> draws;
};

// The effects' own device work: here only the texture matrix matters.
class ssr_device : public sfx_device {
public:
    uint32_t create_buffer(buffer_kind, int) override { return 0; }
    void release_buffer(uint32_t) override {}
    void* lock(uint32_t, int, int, unsigned) override { return nullptr; }
    void unlock(uint32_t) override {}
    void set_alpha_test(bool) override {}
    void set_point_sprites(bool, bool) override {}
    void set_stream(uint32_t, int, unsigned) override {}
    void draw_quads(uint32_t, int, int, int) override {}
    void draw_points(int, int) override {}
    void set_texture_transform(int stage, const zrMatrix* m) override {
        if (stage == 0 && m) textureMatrices.push_back(*m);
    }
    std::vector<zrMatrix> textureMatrices;
};

class SmokeShieldRing : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock = sfx_effect_clock;
        sfx_effect_clock = ssr_clock;
        ssr_now = 100000;
        crt::srand(12345);
        savedGfx = ::gfx;
        ::gfx = &drawing;
        savedShader = g_shield_pixel_shader;
        g_shield_pixel_shader = GFX_NONE;
        sfx_manager.device = &device;
    }
    void TearDown() override {
        sfx_manager.clearAll();
        sfx_manager.device = nullptr;
        sfx_effect_clock = savedClock;
        ::gfx = savedGfx;
        g_shield_pixel_shader = savedShader;
        sfx_tree.clear();
    }
    static void at(int ms) { ssr_now = 100000 + uint32_t(ms); }
    static void read_tunables(const char* text) {
        std::istringstream in(text);
        qvsfx_read(in);
    }

    ssr_gfx drawing;
    ssr_device device;
    uint32_t (*savedClock)() = nullptr;
    Gfx* savedGfx = nullptr;
    int savedShader = GFX_NONE;
};

// ---- smoke ----

TEST_F(SmokeShieldRing, SmokeTimingByCountOrBirthRate) {
    struct timing_case {
        const char* what;
        int count;
        float birthRate;
        float interval;
    } cases[] = {
        {"the mean lifetime over 10 slots", 10, 0, 0.2625f},
        {"a birth rate of 4", 10, 4, 0.25f},
        {"a creator asking for no slots times as one", 0, 0, 2.625f},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrSmokeParams p;
        p.birthRate = c.birthRate;
        zrSmoke s(c.count, zrVector(0, 0, 0), &p, 0, "particle_smoke1.tga");
        EXPECT_NEAR(s.interval, c.interval, 1e-5);
    }
    // "NumParticles" changes the pool, not the timing: the creator's count stays.
    read_tunables("[ship.Smoke.vent]\nNumParticles=20\nWindDirection=0, 2, 0\n");
    zrSmoke s(10, zrVector(0, 0, 0), nullptr, 0, "particle_smoke1.tga");
    ASSERT_EQ(s.readParameters("ship", "vent"), 0);
    EXPECT_EQ(s.particles.size(), 20u);
    EXPECT_NEAR(s.interval, 0.2625f, 1e-5);
    EXPECT_FLOAT_EQ(s.params.windDirection.y, 2);
    // A missing section: -1 with the defaults, the wind kept.
    s.params.alwaysAlive = true;
    EXPECT_EQ(s.readParameters("ship", "none"), -1);
    EXPECT_FALSE(s.params.alwaysAlive);
    EXPECT_FLOAT_EQ(s.params.windDirection.y, 2);
    // Written back as the file's vector text.
    s.writeParameters("ship", "copy");
    EXPECT_STREQ(zrSFXBase::getString(zrSFXBase::findMod("ship", "Smoke", "copy"), "WindDirection"),
                 "(0.000, 2.000, 0.000)");
}

TEST_F(SmokeShieldRing, SmokeFadesByEnergyAndHoldsItsQuadAlphaAt255) {
    struct fade_case {
        const char* what;
        float energy;
        int ms;
        float alpha;       // the puff's
        uint32_t quadAlpha;  // its quad's
        bool alive;
    } cases[] = {
        {"born: energy x 10", 10, 0, 100, 100, true},
        {"one second later", 10, 1000, 80, 80, true},
        {"spent after energy / speed", 10, 5000, 0, 0, false},
        {"above 25.5 the quad holds 255", 40, 0, 400, 255, true},
        {"and still does later", 40, 1000, 380, 255, true},
    };
    for (const fade_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrSmokeParams p;
        p.initEnergyMin = p.initEnergyMax = c.energy;
        zrSmoke s(1, zrVector(0, 0, 0), &p, 0, "particle_smoke1.tga");
        at(0);
        s.update();
        at(c.ms);
        s.update();
        s.buildBillboards();
        EXPECT_NEAR(s.particles[0].alpha, c.alpha, 0.01f);
        EXPECT_EQ(bool(s.particles[0].flags & 1), c.alive);
        EXPECT_EQ(s.quads[0].colour >> 24, c.quadAlpha);
    }
}

TEST_F(SmokeShieldRing, SmokeRisesGrowsAndEndsOrLivesOn) {
    // Defaults: every puff rises at 0.4 to 0.6 units a second and grows 0.3.
    zrSmoke s(10, zrVector(0, 0, 0), nullptr, 0, "particle_smoke1.tga");
    at(0);
    s.update();
    at(250);
    s.update();
    ASSERT_TRUE(s.particles[0].flags & 1);
    const zrParticle& first = s.particles[0];
    EXPECT_NEAR(first.position.y, 0.125f, 0.026f);
    EXPECT_NEAR(first.size, first.growth + 0.075f, 1e-5);
    EXPECT_EQ(s.liveCount, 10);  // one puff out, nine slots still ahead

    // Without "AlwaysAlive" each slot lives once and the effect ends.
    int endedAt = -1;
    for (int t = 250; t <= 20000 && endedAt < 0; t += 50) {
        at(t);
        if (!s.update()) endedAt = t;
    }
    EXPECT_GT(endedAt, 2362);   // after the last slot's birth
    EXPECT_LE(endedAt, 7400);   // and its longest life

    // A slot still ahead keeps the effect alive with nothing to see.
    zrSmokeParams late;
    late.birthRate = 0.1f, late.initEnergyMin = late.initEnergyMax = 0.5f;
    zrSmoke waiting(2, zrVector(0, 0, 0), &late, 0, "particle_smoke1.tga");
    at(0);
    waiting.update();
    at(1000);
    EXPECT_TRUE(waiting.update());
    EXPECT_FALSE(waiting.particles[0].flags & 1);
    EXPECT_FALSE(waiting.particles[1].flags & 1);
}

TEST_F(SmokeShieldRing, SmokeIsRebornWithAlwaysAlive) {
    // Birth rate 4 over 10 slots: a puff still visible at the recycling age
    // of 2.5 s is launched again, within the last frame.
    zrSmokeParams p;
    p.alwaysAlive = true, p.birthRate = 4, p.initEnergyMin = p.initEnergyMax = 10;
    zrSmoke s(10, zrVector(0, 0, 0), &p, 0, "particle_smoke1.tga");
    at(0);
    s.update();
    at(2400);
    s.update();
    EXPECT_FLOAT_EQ(s.particles[0].birthTime, 0);
    at(2600);
    EXPECT_TRUE(s.update());
    EXPECT_GE(s.particles[0].birthTime, 2.4f);
    EXPECT_LE(s.particles[0].birthTime, 2.6f);
    EXPECT_TRUE(s.particles[0].flags & 1);
    // A faded puff is reborn too, where the emitter was in that frame.
    zrSmokeParams quick;
    quick.alwaysAlive = true, quick.initEnergyMin = quick.initEnergyMax = 0.5f, quick.windDistortion = 0;
    zrSmoke q(1, zrVector(0, 0, 0), &quick, 0, "particle_smoke1.tga");
    at(0);
    q.update();
    at(300);
    q.update();  // spent after 0.25 s: dead
    EXPECT_FALSE(q.particles[0].flags & 1);
    q.setLocalOffset(zrVector(10, 0, 0));
    at(400);
    EXPECT_TRUE(q.update());
    EXPECT_TRUE(q.particles[0].flags & 1);
    EXPECT_GE(q.particles[0].spawnPoint.x, 0);
    EXPECT_LE(q.particles[0].spawnPoint.x, 10.01f);
}

// ---- shield ----

TEST_F(SmokeShieldRing, ShieldPulseStaysInsideItsClampedRange) {
    struct pulse_case {
        const char* what;
        float start, range;
        float clamped, low, high;
    } cases[] = {
        {"near the top", 250, 20, 4.99f, 245.01f, 254.99f},
        {"near the bottom", 10, 20, 9.99f, 0.01f, 19.99f},
        {"inside", 55, 20, 20, 35, 75},
    };
    for (const pulse_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrShieldParams p;
        p.alphaStart = c.start, p.alphaRange = c.range, p.alphaSpeed = 200;
        zrShield s(zrVector(0, 0, 0), &p, 0, "shock8.tga");
        EXPECT_NEAR(s.params.alphaRange, c.clamped, 1e-4);
        float low = 1e9f, high = -1e9f;
        at(0);
        s.update();
        for (int t = 0; t < 5000; t += 37) {
            at(t);
            EXPECT_TRUE(s.update());
            if (t > 1000) low = std::min(low, s.shieldAlpha), high = std::max(high, s.shieldAlpha);
        }
        EXPECT_GE(low, c.low - 1e-3f);
        EXPECT_LE(high, c.high + 1e-3f);
        EXPECT_LT(low, c.low + 5);  // it swings over the range
        EXPECT_GT(high, c.high - 5);
    }
}

TEST_F(SmokeShieldRing, ShieldWithoutPulseFadesAfterEachHit) {
    zrShieldParams p;
    p.pulse = false, p.alphaStart = 30, p.alphaSpeed = 50, p.decalAlphaSpeed = 300;
    zrShield s(zrVector(0, 0, 0), &p, 0, "shock8.tga");
    at(0);
    s.update();
    EXPECT_EQ(s.shieldAlpha, 0);
    s.addHit(zrVector(0, 0, 5), 0.5f, 1);
    EXPECT_EQ(s.shieldAlpha, 30);
    EXPECT_EQ(s.hitAlpha, 255);
    at(200);
    s.update();
    EXPECT_NEAR(s.shieldAlpha, 20, 1e-4);
    EXPECT_NEAR(s.hitAlpha, 195, 1e-3);
    at(2000);
    s.update();
    EXPECT_EQ(s.shieldAlpha, 0);  // and stays there
    at(3000);
    s.update();
    EXPECT_EQ(s.shieldAlpha, 0);
    EXPECT_LT(s.hitAlpha, 0);  // the glow may fall below 0; nothing draws then
    drawing.draws.clear();
    s.renderCustom();
    EXPECT_TRUE(drawing.draws.empty());
}

TEST_F(SmokeShieldRing, ShieldHitLightsACapAroundTheMeshCentre) {
    // The mesh sits around (0, 5, 0), as a shield around a box off its
    // model's origin does; the hit comes from +z of that centre.
    zrShieldParams p;
    p.radius = 10, p.slices = 16, p.rings = 16;
    const zrVector centre(0, 5, 0);
    // The glow of the vertex nearest the direction `towards` from the centre.
    auto glow_towards = [&](const zrShield& s, const zrVector& towards) {
        zrVector want = towards;
        want.normalize();
        float best = -2;
        uint32_t colour = 0;
        for (const zrSpriteVertex& v : s.meshVertices) {
            zrVector m(v.x - centre.x, v.y - centre.y, v.z - centre.z);
            m.normalize();
            if (m.dot(want) > best) best = m.dot(want), colour = v.colour;
        }
        return int(colour >> 24);
    };
    struct cap_case {
        const char* what;
        zrVector point;
        float spread;
        int mode;
        int atHit, at45, at90, behind;
        float hitAlpha;
    } cases[] = {
        {"spread 0.5: full at the hit, none past 60 degrees", {0, 5, 3}, 0.5f, 0, 255, 105, 0, 0, 255},
        {"mode 1 lights the same cap", {0, 5, 30}, 0.5f, 1, 255, 105, 0, 0, 255},
        {"spread 2 lights all of it", {0, 5, 3}, 2.0f, 0, 255, 255, 255, 255, 255},
        {"mode 2 changes nothing", {0, 5, 3}, 0.5f, 2, 255, 255, 255, 255, 0},
        {"a hit at the centre lights nothing but restarts the glow", {0, 5, 0}, 2.0f, 0, 0, 0, 0, 0, 255},
    };
    for (const cap_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrShield s(centre, &p, 0, "shock8.tga");
        s.addHit(c.point, c.spread, c.mode);
        EXPECT_NEAR(glow_towards(s, zrVector(0, 0, 1)), c.atHit, 1);
        EXPECT_NEAR(glow_towards(s, zrVector(0, 1, 1)), c.at45, 3);
        EXPECT_NEAR(glow_towards(s, zrVector(1, 0, 0)), c.at90, 1);
        EXPECT_NEAR(glow_towards(s, zrVector(0, 0, -1)), c.behind, 1);
        EXPECT_EQ(s.hitAlpha, c.hitAlpha);
    }
}

TEST_F(SmokeShieldRing, ShieldMeshTurnAndOneShader) {
    zrShieldParams p;
    p.slices = 8, p.rings = 4, p.radius = 2, p.scale = zrVector(1, 0.5f, 1), p.texRotSpeed = 1, p.texMovSpeed = 0.5f;
    zrShield s(zrVector(1, 0, 0), &p, 0, "shock8.tga");
    zrShield other(zrVector(0, 0, 0), nullptr, 0, "shock8.tga");
    // One shader for every shield, from the shield's own text.
    ASSERT_EQ(drawing.shaderTexts.size(), 1u);
    EXPECT_EQ(drawing.shaderTexts[0], "ps.1.1 tex t0 mov r0.rgb, t0 +mad_sat r0.a, v0.a, c0.b, c0.a ");
    EXPECT_EQ(g_shield_pixel_shader, 7);
    // (a + 1)(b + 1) vertices, 2ab indices; the poles on the y axis, scaled.
    ASSERT_EQ(s.meshVertices.size(), 45u);
    ASSERT_EQ(s.meshIndices.size(), 64u);
    EXPECT_FLOAT_EQ(s.meshVertices[0].y, 1);
    EXPECT_FLOAT_EQ(s.meshVertices[44].y, -1);
    EXPECT_FLOAT_EQ(s.meshVertices[2 * 9].x, 3);  // the equator's first column, around x = 1
    EXPECT_EQ(std::vector<uint16_t>(s.meshIndices.begin(), s.meshIndices.begin() + 4),
              (std::vector<uint16_t>{0, 9, 1, 10}));
    EXPECT_EQ(s.meshIndices[16], 9);  // the next ring pair follows without a break
    // The radius sets the record's sparks.
    EXPECT_FLOAT_EQ(s.params.sparks.speed, 0.2f);
    EXPECT_FLOAT_EQ(s.params.sparks.size, 0.08f);
    EXPECT_EQ(s.params.sparks.birthRate, 200);

    // The texture angle wraps once it passes a full turn.
    at(0);
    s.update();
    float highest = 0;
    for (int t = 0; t <= 20000; t += 100) {
        at(t);
        s.update();
        highest = std::max(highest, s.texAngle);
    }
    EXPECT_LT(highest, 6.2832f + 0.1f);
    EXPECT_NEAR(s.texOffset, 10, 1e-3);

    // Drawing: the strip less its last triangle, the matrix that turns then
    // slides, the constant of both brightnesses, and the transform off again.
    s.shieldAlpha = 51, s.hitAlpha = 102;
    s.renderCustom();
    ASSERT_EQ(drawing.draws.size(), 1u);
    EXPECT_EQ(drawing.draws[0].primitives, 61);
    EXPECT_EQ(drawing.draws[0].type, GFX_TRIANGLE_STRIP);
    EXPECT_EQ(drawing.draws[0].format, GFX_VERTEX_DIFFUSE_TEX1);
    EXPECT_EQ(drawing.transformFlags, (std::vector<int>{2, 0}));
    EXPECT_EQ(drawing.shaders, (std::vector<int>{7, -1}));
    ASSERT_EQ(drawing.c0.size(), 4u);
    EXPECT_FLOAT_EQ(drawing.c0[2], 0.4f);
    EXPECT_FLOAT_EQ(drawing.c0[3], 0.2f);
    ASSERT_EQ(device.textureMatrices.size(), 1u);
    const zrMatrix& m = device.textureMatrices[0];
    const float c = std::cos(s.texAngle), sn = std::sin(s.texAngle);
    EXPECT_NEAR(m.m[0], c, 1e-5);
    EXPECT_NEAR(m.m[1], sn, 1e-5);
    EXPECT_NEAR(m.m[4], -sn, 1e-5);
    EXPECT_NEAR(m.m[8], s.texOffset, 1e-4);
    EXPECT_NEAR(m.m[9], s.texOffset, 1e-4);
}

TEST_F(SmokeShieldRing, ShieldTunablesResetTheRecord) {
    read_tunables("[ship.Shield.hit]\nAlphaStart=100\nTexRotSpeed=2\nNumParticles=0\n");
    zrShieldParams p;
    p.radius = 50, p.pulse = false;
    zrShield s(zrVector(0, 0, 0), &p, 0, "shock8.tga");
    ASSERT_EQ(s.readParameters("ship", "hit"), 0);
    EXPECT_EQ(s.params.alphaStart, 100);
    EXPECT_EQ(s.params.texRotSpeed, 2);
    EXPECT_EQ(s.params.radius, 1000);  // the creator's radius is back at its default
    EXPECT_TRUE(s.params.pulse);
    EXPECT_FLOAT_EQ(s.meshVertices[0].y, 1000);
    EXPECT_EQ(s.readParameters("ship", "none"), -1);
    EXPECT_EQ(s.params.alphaStart, 55);
    // The blast entry keeps its own record and takes only the keys a section names.
    zrShieldParams q;
    q.radius = 50;
    EXPECT_TRUE(shield_tunables(q, "ship", "hit"));
    EXPECT_EQ(q.alphaStart, 100);
    EXPECT_EQ(q.radius, 50);
    EXPECT_EQ(q.alphaSpeed, 55);
}

TEST_F(SmokeShieldRing, BlastEntriesMakeTheShieldAndFragmentTrails) {
    // A model whose box lies off its origin: 2 x 4 x 6 around (0, 3, 5).
    model_desc d;
    d.root = qvtest::box_node("hull", 1);
    model_mesh_desc& mesh = d.root.mesh;
    for (vec3f& v : mesh.positions) v = {v.x, v.y * 2 + 3, v.z * 3 + 5};
    mesh.boundsMin = {-1, 1, 2};
    mesh.boundsMax = {1, 5, 8};
    auto model = qvtest::load_model(d, "raider.3d");
    zrVector lo, hi;
    model->getBounds(&lo, &hi);
    const zrVector box = hi - lo;
    const int32_t reference = blast_fx_shield(model.get(), 6 * 0.7f, box * (1.0f / 6));
    auto* shield = dynamic_cast<zrShield*>(zrSFXManager::fromHandle(platform::handle32{uint32_t(reference)}));
    ASSERT_NE(shield, nullptr);
    EXPECT_NEAR(shield->getLocalOffset().y, (lo.y + hi.y) / 2, 1e-4);
    EXPECT_NEAR(shield->getLocalOffset().z, (lo.z + hi.z) / 2, 1e-4);
    EXPECT_FALSE(shield->params.pulse);
    EXPECT_EQ(shield->params.alphaStart, 30);
    EXPECT_FLOAT_EQ(shield->params.radius, 4.2f);
    EXPECT_EQ(shield->textureName, "shock8.tga");
    // A weak hit from ahead (the object's axis 0, the model's +z) with the
    // weak picture: the cap faces ahead, the stern stays dark.
    blast_fx_shield_trigger(reference, zrVector(1, 0, 0), 0.5f, 1, "shock7.tga");
    EXPECT_EQ(shield->textureName, "shock7.tga");
    EXPECT_EQ(shield->shieldAlpha, 30);
    const zrVector c = shield->getLocalOffset();
    int ahead = 0, astern = 0;
    for (const zrSpriteVertex& v : shield->meshVertices) {
        if (v.z - c.z > 0.9f * 4.2f * box.z / 6) ahead = std::max(ahead, int(v.colour >> 24));
        if (v.z - c.z < -0.9f * 4.2f * box.z / 6) astern = std::max(astern, int(v.colour >> 24));
    }
    EXPECT_GT(ahead, 200);
    EXPECT_EQ(astern, 0);
    // A hull hit (kind 2) leaves the shield as it was.
    blast_fx_shield_trigger(reference, zrVector(-1, 0, 0), 2.0f, 2, nullptr);
    EXPECT_EQ(shield->textureName, "shock7.tga");
    tag_fx_release(reference);
    EXPECT_EQ(zrSFXManager::fromHandle(platform::handle32{uint32_t(reference)}), nullptr);

    // Fragment trails read "grenade" / "trail"; once the fragment's model
    // is gone the trail stops being reborn and ends.
    read_tunables("[grenade.Smoke.trail]\nNumParticles=2\nAlwaysAlive=yes\nInitEnergyMax=1\n");
    auto fragment = qvtest::load_model(d, "frag0.3d");
    const int32_t trail = blast_fx_fragment_trail(fragment.get(), false);
    auto* smoke = dynamic_cast<zrSmoke*>(zrSFXManager::fromHandle(platform::handle32{uint32_t(trail)}));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->particles.size(), 2u);
    EXPECT_TRUE(smoke->params.alwaysAlive);
    fragment.reset();
    at(0);
    EXPECT_TRUE(smoke->update());
    EXPECT_FALSE(smoke->params.alwaysAlive);

    // A renderer that draws nothing makes none of them.
    ::gfx = nullptr;
    EXPECT_EQ(blast_fx_shield(model.get(), 1, zrVector(1, 1, 1)), 0);
    EXPECT_EQ(blast_fx_fragment_trail(model.get(), true), 0);
    EXPECT_EQ(trail_fx_smoke(model.get(), zrVector(0, 0, 0), zrVector(0, 1, 0), true, "fighter", "ENGINE"), 0);
}

// ---- spark ring ----

TEST_F(SmokeShieldRing, SparkRingPlacesItsSubSystemsOnATurningCircle) {
    struct ring_case {
        const char* what;
        float rotateSpeed;
        int ms;
        float speed;  // the sub-systems' launch speed
    } cases[] = {
        {"defaults: 8 pi tangential, a fifteenth of it", 0.1f, 0, 1.6755f},
        {"a quarter of a turn later", 0.1f, 2500, 1.6755f},
        {"standing still", 0, 2500, 0},
    };
    for (const ring_case& c : cases) {
        SCOPED_TRACE(c.what);
        zrSparkRingParams p;
        p.rotateSpeed = c.rotateSpeed;
        at(0);
        auto* ring = new zrSparkRing(100, zrVector(0, 0, 0), &p, 0, "particle_fire1.tga");
        sfx_manager.add(ring);
        ASSERT_EQ(ring->subSystems.size(), 10u);
        at(c.ms);
        ring->preUpdate();
        const float a0 = float(c.ms) * 0.001f * 6.2831853f * c.rotateSpeed;
        for (size_t i = 0; i < 10; ++i) {
            zrSparks* s = ring->subSystem(i);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->particles.size(), 10u);
            const float a = a0 + float(i) * 0.62831853f;
            EXPECT_NEAR(s->getLocalOffset().x, 40 * std::cos(a), 1e-3);
            EXPECT_NEAR(s->getLocalOffset().y, 40 * std::sin(a), 1e-3);
            EXPECT_NEAR(s->params.direction.x, std::sin(a), 1e-4);
            EXPECT_NEAR(s->params.direction.y, -std::cos(a), 1e-4);
            EXPECT_NEAR(s->params.speed, c.speed, 1e-3);
            EXPECT_NEAR(s->params.variation, c.speed / 2, 1e-3);
            EXPECT_TRUE(s->params.alwaysAlive);
        }
        sfx_manager.clearAll();  // the sub-systems go before the ring: nothing dangles
    }
}

TEST_F(SmokeShieldRing, SparkRingEndsAfterItsLifetimeAndReloads) {
    zrSparkRingParams p;
    p.moveSpeed = 2;
    at(0);
    auto* ring = new zrSparkRing(30, zrVector(0, 0, 0), &p, 0, "particle_fire1.tga");
    sfx_manager.add(ring);
    at(9990);
    EXPECT_TRUE(ring->update());
    ring->preUpdate();
    EXPECT_NEAR(ring->subSystem(0)->getLocalOffset().z, 19.98f, 1e-3);  // the centre drifts
    at(10000);
    EXPECT_FALSE(ring->update());

    // A reload lets the old set fade out and makes the new one; "NumSystems"
    // is kept between 1 and 256.
    struct reload_case {
        const char* text;
        size_t systems;
        size_t sparksEach;
    } cases[] = {
        {"NumSystems=3\nRadius=5\n", 3, 10},
        {"NumSystems=0\n", 1, 30},
        {"NumSystems=100000\n", 256, 0},
    };
    for (const reload_case& c : cases) {
        SCOPED_TRACE(c.text);
        read_tunables((std::string("[show.SparkRing.ring]\n") + c.text).c_str());
        const zrSparks* before = ring->subSystem(0);
        const size_t effects = sfx_manager.effects.size();
        const size_t old = ring->subSystems.size();
        ASSERT_EQ(ring->readParameters("show", "ring"), 0);
        EXPECT_FALSE(before->params.alwaysAlive);
        ASSERT_EQ(ring->subSystems.size(), c.systems);
        EXPECT_EQ(ring->subSystem(0)->particles.size(), c.sparksEach);
        EXPECT_EQ(sfx_manager.effects.size(), effects + c.systems);
        EXPECT_NE(ring->subSystem(0), before);
        (void)old;
    }
    // Written back with its axes as vector text.
    ring->writeParameters("show", "copy");
    EXPECT_STREQ(zrSFXBase::getString(zrSFXBase::findMod("show", "SparkRing", "copy"), "Axis1"),
                 "(0.000, 1.000, 0.000)");
    // The ring deleted, its sub-systems die out by themselves.
    const platform::handle32 last = ring->subSystems.back();
    sfx_manager.remove(ring);
    auto* orphan = static_cast<zrSparks*>(zrSFXManager::fromHandle(last));
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->params.alwaysAlive);
}

// The demo tunables: every smoke section gives puffs that rise or trail,
// every ship class its shield.
TEST_F(SmokeShieldRing, DemoTunablesGiveSmokeAndShields) {
    std::ifstream in(QV_SOURCE_DIR "/data/files/working/qvsfx.ini", std::ios::binary);
    ASSERT_TRUE(in);
    qvsfx_read(in);
    struct smoke_section {
        const char* model;
        const char* mod;
        bool alwaysAlive;
    } smokes[] = {
        {"grenade", "trail", true}, {"demo", "shuttle", false}, {"demo", "station", false},
        {"demo", "carrier", false}, {"missile", "ENGINE", true},
    };
    for (const smoke_section& c : smokes) {
        SCOPED_TRACE(std::string(c.model) + "." + c.mod);
        zrSmoke s(10, zrVector(0, 0, 0), nullptr, 0, "particle_smoke1.tga");
        ASSERT_EQ(s.readParameters(c.model, c.mod), 0);
        EXPECT_GT(s.particles.size(), 0u);
        EXPECT_GT(s.params.windDirection.length(), 0.1f);
        EXPECT_EQ(s.params.alwaysAlive, c.alwaysAlive);
        EXPECT_EQ(s.textureName, "particle_smoke1.tga");
    }
    for (const char* model : {"maravel", "halberd", "skewer", "drayman"}) {
        SCOPED_TRACE(model);
        zrShieldParams p;
        EXPECT_TRUE(shield_tunables(p, model, "default"));
        EXPECT_GT(p.alphaStart, 0);
        EXPECT_GT(p.decalAlphaSpeed, 0);
    }
}

}  // namespace
