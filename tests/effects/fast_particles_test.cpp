// The fast-particle systems and their manager on a recording device: the
// update rule, the colours, the quads and their depth cut, the captured
// camera, the tree of children, the purge, the flashes and the tunnel's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"

namespace {

// Buffers in memory; the draws and the buffers' life are recorded.
class fp_recorder : public sfx_device {
public:
    uint32_t create_buffer(buffer_kind kind, int bytes) override {
        memory.emplace_back(size_t(bytes));
        kinds.push_back(kind);
        ++created;
        return uint32_t(memory.size());
    }
    void release_buffer(uint32_t) override { ++released; }
    void* lock(uint32_t buffer, int offset, int, unsigned) override { return memory[buffer - 1].data() + offset; }
    void unlock(uint32_t) override {}
    void set_alpha_test(bool) override {}
    void set_point_sprites(bool, bool) override {}
    void set_stream(uint32_t buffer, int, unsigned fvf) override { streams.push_back({buffer, fvf}); }
    void draw_quads(uint32_t, int, int, int quads) override { draws.push_back(quads); }
    void draw_points(int, int) override {}

    const zrFastVertex* vertices(uint32_t buffer) const {
        return reinterpret_cast<const zrFastVertex*>(memory[buffer - 1].data());
    }

    std::vector<std::vector<uint8_t>> memory;
    std::vector<buffer_kind> kinds;
    std::vector<std::pair<uint32_t, unsigned>> streams;
    std::vector<int> draws;  // quads of each draw
    int created = 0, released = 0;
};

// A drawing renderer without a device: its tunnel draws are counted.
class fp_gfx : public GfxCon {
public:
    bool isD3D() override { return true; }
    int drawIndexedUP(const void*, int format, int vertexCount, const uint16_t*, int primitives, int) override {
        tunnelDraws.push_back({format, vertexCount, primitives});
        return 1;
    }
    struct draw {
        int format, vertices, primitives;
    };
    std::vector<draw> tunnelDraws;
};

// Particles born 10 units ahead with a life of `maxLife`.
class fp_test_system : public zrFastParticles {
public:
    explicit fp_test_system(int count, float life = 2) : zrFastParticles(count) {
        maxLife = life;
        for (int i = 0; i < count; ++i) spawnParticle(i);
    }
    void spawnParticle(int i) override {
        if (particles.empty()) return;
        particles[size_t(i)].position = zrVector(0, 0, 10);
        particles[size_t(i)].life = maxLife;
        particles[size_t(i)].size = 1;
        ++births;
    }
    int births = 0;
};

fp_recorder* fp_device = nullptr;
uint32_t fp_now = 0;
std::vector<int> fp_white, fp_red, fp_grey;

class FastParticles : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ::gfx;
        ::gfx = &drawing;
        fp_device = &device;
        savedDevice = fast_particles_device;
        fast_particles_device = [] { return static_cast<sfx_device*>(fp_device); };
        savedClock = sfx_effect_clock;
        fp_now = 1000;
        sfx_effect_clock = [] { return fp_now; };
        fp_white.clear(), fp_red.clear(), fp_grey.clear();
        savedScreen = fast_particle_screen;
        fast_particle_screen.flashWhite = [](int a) { fp_white.push_back(a); };
        fast_particle_screen.flashRed = [](int a) { fp_red.push_back(a); };
        fast_particle_screen.fadeGrey = [](int l) { fp_grey.push_back(l); };
        manager().reset();
    }
    void TearDown() override {
        manager().reset();
        fast_particle_screen = savedScreen;
        sfx_effect_clock = savedClock;
        fast_particles_device = savedDevice;
        ::gfx = saved;
    }
    static zrFastParticleManager& manager() { return *zrFastParticleManager::instance(); }

    fp_gfx drawing;
    fp_recorder device;
    Gfx* saved = nullptr;
    sfx_device* (*savedDevice)() = nullptr;
    uint32_t (*savedClock)() = nullptr;
    fast_particle_screen_hooks savedScreen;
};

TEST_F(FastParticles, NoParticlesOrBuffersWithoutADrawingRenderer) {
    ::gfx = nullptr;
    fp_test_system s(10);
    EXPECT_TRUE(s.particles.empty());
    EXPECT_EQ(device.created, 0);
    s.update(1);  // nothing to move
    EXPECT_EQ(s.liveCount, 10);
}

TEST_F(FastParticles, TheUpdateRule) {
    // Emission runs out: 0.5 s, then two steps of 0.3 s.
    {
        fp_test_system s(4);
        s.emitTime = 0.5f;
        s.update(0.3f);
        EXPECT_TRUE(s.emitting);
        EXPECT_FLOAT_EQ(s.emitTime, 0.2f);
        s.update(0.3f);
        EXPECT_FALSE(s.emitting);
        EXPECT_EQ(s.emitTime, 0);
    }
    // Rebirth while emitting: a particle that dies is born again at once.
    {
        fp_test_system s(3, 0.5f);
        s.births = 0;
        s.update(0.6f);
        EXPECT_EQ(s.births, 3);
        EXPECT_EQ(s.liveCount, 3);
    }
    // The idle timer runs only for an auto-removed system that neither
    // emits nor draws; below 0 the system is marked dead.
    struct idle_case {
        bool emitting, autoRemove;
        int drawn;
        float expectedTimer;
        bool dead;
    };
    const idle_case idle[] = {
        {true, true, 0, 10, false},
        {false, false, 0, 10, false},
        {false, true, 3, 10, false},
        {false, true, 0, -1, true},
    };
    for (const idle_case& c : idle) {
        auto* s = new fp_test_system(2, 100);
        manager().add(s);
        s->emitting = c.emitting, s->autoRemove = c.autoRemove, s->drawnCount = c.drawn;
        s->update(11);
        EXPECT_FLOAT_EQ(s->idleTimer, c.expectedTimer) << c.emitting << c.autoRemove << c.drawn;
        EXPECT_EQ(manager().deadSystems.size(), c.dead ? 1u : 0u);
        manager().remove(s);
        delete s;
    }
}

TEST_F(FastParticles, AnExpiredParticleCountsOnceAndTheSystemGoesWhenAllHaveExpired) {
    auto* s = new fp_test_system(100, 5);
    s->emitting = false;
    for (int i = 0; i < 10; ++i) s->particles[size_t(i)].life = 0.05f;
    manager().add(s);
    s->update(0.1f);
    EXPECT_EQ(s->liveCount, 90);
    s->update(0.1f);
    EXPECT_EQ(s->liveCount, 90);  // the same ten are not counted again
    // The manager deletes it in the pass in which the last one expires,
    // after drawing it in that pass.
    manager().update();  // the first pass advances by 0 s
    EXPECT_EQ(s->liveCount, 90);
    EXPECT_EQ(manager().systemCount(), 1);
    fp_now += 4700;
    manager().update();
    EXPECT_EQ(s->liveCount, 90);
    EXPECT_EQ(manager().systemCount(), 1);
    fp_now += 200;
    manager().update();
    EXPECT_EQ(manager().systemCount(), 0);
}

TEST_F(FastParticles, TheFireRampAndTheWhiteByAge) {
    struct ramp_case {
        int index;
        float life;  // of a maxLife of 1
        uint32_t colour;
    };
    const ramp_case cases[] = {
        {0, 1.0f, 0xFFFFFFFFu},   {0, 0.75f, 0xBFFFFF00u}, {0, 0.6f, 0x99FFB200u},
        {0, 0.25f, 0x3F7F0000u},  {351, 1.0f, 0xFF101010u}, {351, 0.1f, 0x19101010u},
        {350, 0.1f, 0x19330000u}, {0, 1.5f, 0x7EFFFFFFu},  // past full life the alpha byte wraps
    };
    fp_test_system s(400, 1);
    for (const ramp_case& c : cases) {
        s.particles[size_t(c.index)].life = c.life;
        s.colourByLife(c.index);
        EXPECT_EQ(s.particles[size_t(c.index)].colour, c.colour) << c.index << " at " << c.life;
    }
    // White by age: the colour of the quads.
    fp_test_system w(2, 2);
    w.whiteByLife = true;
    w.particles[1].life = 1;
    w.render();
    ASSERT_EQ(w.drawnCount, 2);
    const zrFastVertex* v = device.vertices(w.vertexBuffers[0]);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[4].colour, 0x7FFFFFFFu);
    EXPECT_FLOAT_EQ(v[4].w, 0.5f);  // the age fraction for the volume texture
}

TEST_F(FastParticles, QuadsInViewSpaceAndTheDepthCut) {
    fp_test_system s(3);
    s.particles[0].position = zrVector(2, 3, 1);
    s.particles[1].position = zrVector(0, 0, 0.999f);
    s.particles[2].position = zrVector(0, 0, 5);
    s.particles[2].life = 0;  // dead
    s.particles[0].size = 0.5f;
    s.render();
    ASSERT_EQ(s.drawnCount, 1);
    const zrFastVertex* v = device.vertices(s.vertexBuffers[0]);
    const float expected[4][5] = {{2.5f, 3, 1, 0, 0}, {2, 2.5f, 1, 1, 0}, {1.5f, 3, 1, 1, 1}, {2, 3.5f, 1, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].x, expected[k][0], 1e-5) << k;
        EXPECT_NEAR(v[k].y, expected[k][1], 1e-5) << k;
        EXPECT_FLOAT_EQ(v[k].z, expected[k][2]) << k;
        EXPECT_EQ(v[k].u, expected[k][3]) << k;
        EXPECT_EQ(v[k].v, expected[k][4]) << k;
    }
    const auto* idx = reinterpret_cast<const uint16_t*>(device.memory[s.indexBuffers[0] - 1].data());
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 6), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // Viewport 1 fills the second pair.
    drawing.currentViewport = 1;
    s.render();
    EXPECT_EQ(device.vertices(s.vertexBuffers[1])[0].x, v[0].x);
    EXPECT_NE(s.vertexBuffers[0], s.vertexBuffers[1]);
}

TEST_F(FastParticles, OneCaptureServesOneDrawAndAParentWithoutQuadsDrawsNoChildren) {
    auto* parent = new fp_test_system(2);
    auto* child = new fp_test_system(2);
    parent->addChild(child);
    parent->useCapturedCamera = true;
    parent->drawTree();  // never captured
    EXPECT_TRUE(device.draws.empty());
    parent->captureCamera();
    parent->drawTree();
    EXPECT_EQ(device.draws, (std::vector<int>{2, 2}));  // the child first, then the parent
    parent->drawTree();  // the capture is spent: neither draws
    EXPECT_EQ(device.draws.size(), 2u);

    // A parent whose particles are all behind the eye draws no children.
    parent->useCapturedCamera = false;
    for (auto& p : parent->particles) p.position = zrVector(0, 0, -5);
    device.draws.clear();
    parent->drawTree();
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(child->drawnCount, 2);  // from before: never rendered again

    // Skip once: counted, nothing drawn, then drawn again.
    for (auto& p : parent->particles) p.position = zrVector(0, 0, 5);
    manager().drawCount = 0;
    parent->skipOnce = true;
    parent->drawTree();
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(manager().getDrawCount(), 1);
    parent->drawTree();
    EXPECT_EQ(device.draws.size(), 2u);
    // Hidden: neither moved nor drawn.
    parent->setHidden();
    const float life = parent->particles[0].life;
    parent->update(0.5f);
    EXPECT_EQ(parent->particles[0].life, life);
    delete parent;  // and its child
}

TEST_F(FastParticles, ThePurgeDeletesAParentAndItsMarkedChildOnceAndSparesARemovedSystem) {
    auto* parent = new fp_test_system(2);
    auto* child = new fp_test_system(2);
    auto* kept = new fp_test_system(2);
    parent->addChild(child);
    manager().add(parent);
    manager().add(kept);
    manager().markDead(parent);
    manager().markDead(child);
    manager().markDead(kept);
    manager().markDead(kept);  // no duplicates
    EXPECT_EQ(manager().deadSystems.size(), 3u);
    manager().remove(kept);
    manager().update();
    EXPECT_EQ(manager().systemCount(), 0);
    EXPECT_TRUE(manager().deadSystems.empty());
    EXPECT_EQ(kept->particles.size(), 2u);  // still ours
    delete kept;

    // A marked child alone leaves its parent.
    parent = new fp_test_system(2);
    child = new fp_test_system(2);
    parent->addChild(child);
    manager().add(parent);
    manager().markDead(child);
    manager().update();
    EXPECT_TRUE(parent->children.empty());
    EXPECT_EQ(manager().systemCount(), 1);
}

TEST_F(FastParticles, DestructionLetsGoOfTheModelAndTheTrigger) {
    zrModel model;
    zrTag tag;
    auto* onModel = new fp_test_system(1);
    onModel->ownerModel = &model;
    model.addFastParticles(onModel);
    auto* onTag = new fp_test_system(1);
    onTag->trigger = &tag;
    tag.emitter = onTag;
    delete onModel;
    delete onTag;
    EXPECT_TRUE(model.emitters.empty());
    EXPECT_EQ(tag.emitter, nullptr);
    EXPECT_EQ(tag.state4, 1);  // played: not started again
}

TEST_F(FastParticles, ReleaseAndRestoreRebuildTheBuffersOfEverySystemAndChild) {
    auto* parent = new fp_test_system(4);
    parent->addChild(new fp_test_system(4));
    manager().add(parent);
    EXPECT_EQ(device.created, 8);
    EXPECT_EQ(device.kinds[0], sfx_device::fast_vertices);
    manager().releaseDeviceObjects();
    EXPECT_EQ(device.released, 8);
    parent->render();
    EXPECT_EQ(parent->drawnCount, 0);  // no buffers: nothing drawn
    manager().restoreDeviceObjects();
    EXPECT_EQ(device.created, 16);
    parent->render();
    EXPECT_EQ(parent->drawnCount, 4);
    manager().reset();
    EXPECT_EQ(device.released, 16);
}

TEST_F(FastParticles, FlashCurves) {
    struct flash_case {
        bool white;
        float ms;
        uint32_t at;  // ms after the start
        int alpha;    // -1: not drawn
    };
    const flash_case cases[] = {
        {true, 6000, 0, 255},    {true, 6000, 2999, 255}, {true, 6000, 3000, 256}, {true, 6000, 4500, 128},
        {true, 6000, 6000, 0},   {true, 6000, 7000, 0},   {false, 250, 0, 255},    {false, 250, 125, 127},
        {false, 250, 250, 0},    {false, 250, 400, 0},
    };
    for (const flash_case& c : cases) {
        manager().reset();
        fp_white.clear(), fp_red.clear();
        fp_now = 1000;
        c.white ? manager().startWhiteFlash(c.ms) : manager().startRedFlash(c.ms);
        fp_now += c.at;
        manager().render();
        const std::vector<int>& seen = c.white ? fp_white : fp_red;
        ASSERT_EQ(seen.size(), 1u) << c.at;
        EXPECT_EQ(seen[0], c.alpha) << (c.white ? "white " : "red ") << c.at;
        manager().render();  // once at 0, never again
        if (c.alpha == 0) EXPECT_EQ(seen.size(), 1u) << c.at;
    }
}

TEST_F(FastParticles, TheTunnelAndItsGreyFadeFollowHyperspaceFX) {
    for (bool fx : {true, false}) {
        manager().reset();
        drawing.tunnelDraws.clear();
        fp_grey.clear();
        manager().setHyperspaceFX(fx);
        manager().setTunnelSuppressed(false);
        manager().setFocus(zrMatrix());
        manager().render();
        ASSERT_EQ(drawing.tunnelDraws.size(), fx ? 3u : 0u) << fx;
        if (fx) {
            EXPECT_EQ(drawing.tunnelDraws[0].format, GFX_VERTEX_DIFFUSE_TEX2);
            EXPECT_EQ(drawing.tunnelDraws[0].vertices, 341);
            EXPECT_EQ(drawing.tunnelDraws[0].primitives, 600);
        }
        for (int i = 0; i < 40; ++i) manager().render();
        manager().clearFocus();
        for (int i = 0; i < 40; ++i) manager().render();
        if (!fx) {
            EXPECT_TRUE(fp_grey.empty());
            continue;
        }
        // 32 frames when it starts and 32 when it stops, from 255 down to 8.
        ASSERT_EQ(fp_grey.size(), 64u);
        EXPECT_EQ(fp_grey[0], 255);
        EXPECT_EQ(fp_grey[1], 248);
        EXPECT_EQ(fp_grey[31], 8);
        EXPECT_EQ(fp_grey[32], 255);
        EXPECT_EQ(drawing.tunnelDraws.size(), 41u * 3);
    }
    // Suppressed (no region drawn yet): shown for the one frame it was
    // asked for, then off.
    manager().reset();
    drawing.tunnelDraws.clear();
    manager().setFocus(zrMatrix());
    manager().render();
    manager().render();
    EXPECT_EQ(drawing.tunnelDraws.size(), 3u);
}

TEST_F(FastParticles, TheTunnelLayers) {
    zrTunnelVertex v[341];
    int64_t scroll = 0;
    zrFastParticleManager::buildTunnelLayer(1, 0, scroll, v);
    const uint8_t alphas[11] = {0, 31, 84, 255, 255, 255, 255, 255, 84, 31, 0};
    for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(v[31 * r].colour >> 24, alphas[r]) << r;
        EXPECT_FLOAT_EQ(v[31 * r].z, float((r - 5) * 15)) << r;
    }
    EXPECT_NEAR(std::hypot(v[7].x, v[7].y), 6, 1e-5);
    EXPECT_NEAR(v[30].x, v[0].x, 1e-5);  // the seam closes
    EXPECT_NEAR(v[31 * 3 + 6].u1, 6.0f / 30 + 0.25f, 1e-6);
    EXPECT_NEAR(v[31 * 3 + 6].v1, 3.0f / 11 + 0.25f, 1e-6);
    // The scroll grows by the frame time at each vertex.
    zrFastParticleManager::buildTunnelLayer(0, 20, scroll, v);
    EXPECT_EQ(scroll, 341 * 20);
    // Hours into a jump the offsets stay within one repeat.
    scroll = int64_t(3) * 3600 * 1000 * 1023 * 60;
    zrFastParticleManager::buildTunnelLayer(2, 16, scroll, v);
    for (int r = 0; r < 11; ++r) {
        for (int k = 0; k < 31; ++k) {
            const zrTunnelVertex& t = v[31 * r + k];
            const float v1 = t.v1 - (float(r) / 11 + 0.5f), u2 = t.u2 - t.u1;
            EXPECT_TRUE(v1 >= -1e-4f && v1 < 1.0001f && u2 >= -1e-4f && u2 < 1.0001f) << r << " " << k;
        }
    }
    const uint16_t* idx = zrFastParticleManager::tunnelIndices();
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 6), (std::vector<uint16_t>{0, 1, 32, 32, 31, 0}));
    EXPECT_EQ(idx[1799], 9 * 31 + 29);
}

TEST_F(FastParticles, TheRenderImportsAndTheDeferredDraw) {
    tag_fx_register();  // as start-up does: the tag effects' entries, then the systems'
    fast_particles_register();
    auto* s = new fp_test_system(2);
    manager().add(s);
    render_import.setOwnCamera(s, true);
    EXPECT_TRUE(render_import.ownCamera(s));
    render_import.captureCamera(s);
    EXPECT_TRUE(s->cameraFresh);
    render_import.skipNextDraw(s);
    render_import.drawTree(s);
    EXPECT_TRUE(device.draws.empty());
    // Queued by the renderer: drawn with the queue's view, its own camera off for the call.
    s->cameraFresh = false;
    gfx_draw_deferred_emitter(s);
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_TRUE(s->useCapturedCamera);
    EXPECT_EQ(render_import.particlesLeft(s), 2);
    render_import.markDead(s);
    manager().update();
    EXPECT_EQ(manager().systemCount(), 0);
}

}  // namespace
