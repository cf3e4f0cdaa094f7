// The turret beams on a recording device (their batches, widths, the glow
// pass's far skip and the flares), and the glowing systems under a fixed
// seed: the black hole's disc and jet, the transporter and the jump gate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"

namespace {

// Buffers in memory; each draw keeps a copy of the quads it drew.
class beam_recorder : public sfx_device {
public:
    uint32_t create_buffer(buffer_kind kind, int bytes) override {
        memory.emplace_back(size_t(bytes));
        kinds.push_back(kind);
        return uint32_t(memory.size());
    }
    void release_buffer(uint32_t) override { ++released; }
    void* lock(uint32_t buffer, int offset, int, unsigned flags) override {
        locks.push_back({buffer, flags});
        return memory[buffer - 1].data() + offset;
    }
    void unlock(uint32_t) override {}
    void set_alpha_test(bool) override { ++states; }
    void set_point_sprites(bool, bool) override { ++states; }
    void set_stream(uint32_t buffer, int stride, unsigned) override {
        stream = buffer;
        strides.push_back(stride);
    }
    void draw_quads(uint32_t, int, int, int quads) override {
        const auto* v = reinterpret_cast<const zrBeamVertex*>(memory[stream - 1].data());
        draws.emplace_back(v, v + 4 * quads);
    }
    void draw_points(int, int) override {}
    void set_render_state(int, unsigned) override { ++states; }

    std::vector<std::vector<uint8_t>> memory;
    std::vector<buffer_kind> kinds;
    std::vector<std::pair<uint32_t, unsigned>> locks;
    std::vector<int> strides;
    std::vector<std::vector<zrBeamVertex>> draws;  // the vertices of each draw
    uint32_t stream = 0;
    int released = 0, states = 0;
};

// A drawing renderer without a device: textures by name, their binds counted.
class beam_gfx : public GfxCon {
public:
    bool isD3D() override { return true; }
    int loadTexture(const char* file, int, unsigned, int, int) override {
        loads.push_back(file);
        return int(loads.size());
    }
    void setTexture(int handle, int) override { bound.push_back(handle); }
    std::vector<std::string> loads;
    std::vector<int> bound;
};

beam_recorder* beam_device = nullptr;

class FastBeams : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ::gfx;
        ::gfx = &drawing;
        beam_device = &device;
        savedDevice = fast_particles_device;
        fast_particles_device = [] { return static_cast<sfx_device*>(beam_device); };
        manager().reset();
        manager().createBeamBuffers();
    }
    void TearDown() override {
        manager().reset();
        fast_particles_device = savedDevice;
        ::gfx = saved;
    }
    static zrFastParticleManager& manager() { return *zrFastParticleManager::instance(); }
    static void add(const zrVector& a, const zrVector& b, int big = 0) {
        manager().addBeam(a, b, zrVector(0, 0, 0), zrMatrix(), uint8_t(big));
    }
    std::vector<size_t> quadsPerDraw() const {
        std::vector<size_t> out;
        for (const auto& d : device.draws) out.push_back(d.size() / 4);
        return out;
    }
    // The flares are the draws after the beams' draws.
    static float half(const zrBeamVertex* q) { return (q[1].x - q[0].x) / 2; }
    static zrVector centre(const zrBeamVertex* q) { return zrVector((q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2, q[0].z); }

    beam_gfx drawing;
    beam_recorder device;
    Gfx* saved = nullptr;
    sfx_device* (*savedDevice)() = nullptr;
};

TEST_F(FastBeams, BatchesOfTheCapacityFlushedWithDiscard) {
    ASSERT_EQ(manager().beamCapacity, 100);
    ASSERT_EQ(device.kinds, (std::vector<sfx_device::buffer_kind>{sfx_device::quad_vertices, sfx_device::quad_indices}));
    EXPECT_EQ(device.memory[0].size(), 400 * sizeof(zrBeamVertex));
    EXPECT_EQ(device.memory[1].size(), 600 * sizeof(uint16_t));
    for (int i = 0; i < 101; ++i) add(zrVector(-10, float(i), 50), zrVector(10, float(i), 60));
    manager().drawBeams(false);
    // 101 beam quads, then 202 flares (none behind the camera).
    EXPECT_EQ(quadsPerDraw(), (std::vector<size_t>{100, 1, 100, 100, 2}));
    for (int s : device.strides) EXPECT_EQ(s, 24);
    for (const auto& l : device.locks) EXPECT_EQ(l.second, SFX_LOCK_DISCARD);
    // The index buffer covers every quad: (4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q).
    const auto* idx = reinterpret_cast<const uint16_t*>(device.memory[1].data());
    const uint16_t last[6] = {396, 397, 398, 398, 399, 396};
    EXPECT_EQ(std::memcmp(idx + 594, last, sizeof last), 0);
    // The beam texture for the quads, the flare's for the flares, each loaded once.
    EXPECT_EQ(drawing.loads, (std::vector<std::string>{"beam18.tga", "flare7.bmp"}));
    manager().drawBeams(true);
    EXPECT_EQ(drawing.loads.size(), 2u);
}

TEST_F(FastBeams, TheQuadFacesTheCameraPointAtTheBeamsWidth) {
    struct Case {
        bool glow;
        int big;
        float width;
    } cases[] = {{false, 0, 2}, {false, 1, 45}, {true, 0, 1}, {true, 1, 25}};
    for (const Case& c : cases) {
        manager().clearBeams();
        device.draws.clear();
        add(zrVector(-10, 0, 50), zrVector(10, 0, 50), c.big);
        manager().drawBeams(c.glow);
        ASSERT_EQ(device.draws.size(), 2u);
        const std::vector<zrBeamVertex>& q = device.draws[0];
        // start+, start-, end+, end-: the side is across the beam, in the
        // plane facing the eye at the origin.
        EXPECT_NEAR(q[0].x, -10, 1e-4);
        EXPECT_NEAR(q[0].y - q[1].y, c.width, 1e-4) << c.glow << c.big;
        EXPECT_NEAR(q[2].x, 10, 1e-4);
        EXPECT_NEAR(q[2].y - q[3].y, c.width, 1e-4);
        EXPECT_NEAR(q[0].z, 50, 1e-4);
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q[size_t(k)].u, uv[k][0]);
            EXPECT_EQ(q[size_t(k)].v, uv[k][1]);
            EXPECT_EQ(q[size_t(k)].colour, 0xFFFFFFFFu);
        }
        // The flares: h at the start, 2h at the end.
        const std::vector<zrBeamVertex>& f = device.draws[1];
        ASSERT_EQ(f.size(), 8u);
        EXPECT_NEAR(half(&f[0]), c.width / 2, 1e-4);
        EXPECT_NEAR(half(&f[4]), c.width, 1e-4);
    }
    // The camera point comes from the inverse of the camera matrix: a camera
    // at (0, 100, 50) above the beam turns its quad flat (side along z).
    manager().clearBeams();
    device.draws.clear();
    zrMatrix camera;
    camera.setTranslation(zrVector(0, -100, -50));  // its inverse puts the eye at (0, 100, 50)
    manager().addBeam(zrVector(-10, 0, 50), zrVector(10, 0, 50), zrVector(0, 0, 0), camera, 0);
    manager().drawBeams(false);
    ASSERT_FALSE(device.draws.empty());
    EXPECT_NEAR(device.draws[0][0].y, 0, 1e-4);
    EXPECT_NEAR(std::fabs(device.draws[0][0].z - device.draws[0][1].z), 2, 1e-4);
}

TEST_F(FastBeams, TheGlowPassSkipsBeamsStartingPastTenThousand) {
    add(zrVector(0, 0, 10000.5f), zrVector(0, 10, 10001));
    add(zrVector(0, 0, 10000), zrVector(0, 10, 10001));
    manager().drawBeams(true);
    EXPECT_EQ(quadsPerDraw(), (std::vector<size_t>{1, 2}));
    device.draws.clear();
    manager().drawBeams(false);  // the normal pass draws both
    EXPECT_EQ(quadsPerDraw(), (std::vector<size_t>{2, 4}));
}

TEST_F(FastBeams, ABeamReachingBehindGetsAThirdFlareWhereItCrossesDepthOne) {
    add(zrVector(0, 0, 5), zrVector(12, 0, -7));  // behind the camera at its end
    manager().drawBeams(false);
    ASSERT_EQ(quadsPerDraw(), (std::vector<size_t>{1, 3}));
    const zrBeamVertex* f = device.draws[1].data();
    // u = (12, 0, -12)/|.|: depth 1 is reached 4/12 of the way along x.
    const zrVector q = centre(f);
    EXPECT_NEAR(q.x, 4, 1e-3);
    EXPECT_NEAR(q.z, 1, 1e-4);
    EXPECT_NEAR(half(f), 4, 1e-4);  // four times the half-width 1
    EXPECT_NEAR(half(f + 4), 1, 1e-4);
    EXPECT_NEAR(centre(f + 4).z, 5, 1e-4);
    EXPECT_NEAR(half(f + 8), 2, 1e-4);
    EXPECT_NEAR(centre(f + 8).z, -7, 1e-4);
    // A beam behind the camera but parallel to the view plane never crosses
    // depth 1: only its two end flares.
    manager().clearBeams();
    device.draws.clear();
    add(zrVector(-5, 0, -1), zrVector(5, 0, -1));
    manager().drawBeams(false);
    EXPECT_EQ(quadsPerDraw(), (std::vector<size_t>{1, 2}));
    for (const zrBeamVertex& v : device.draws[1]) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
}

TEST_F(FastBeams, NoBeamsOrNoBuffersChangeNothing) {
    const int before = drawing.stateCache()[GFX_STATE_CULLMODE].wanted;
    manager().drawBeams(false);
    manager().drawBeams(true);
    EXPECT_TRUE(device.locks.empty());
    EXPECT_EQ(device.states, 0);
    EXPECT_TRUE(drawing.loads.empty());
    EXPECT_TRUE(drawing.bound.empty());
    EXPECT_EQ(drawing.stateCache()[GFX_STATE_CULLMODE].wanted, before);
    // Beams, but the buffers were released: nothing is drawn.
    add(zrVector(0, 0, 10), zrVector(0, 1, 10));
    manager().releaseShaders();
    EXPECT_EQ(device.released, 2);
    manager().drawBeams(false);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.locks.empty());
    // The next frame's list starts empty.
    manager().clearBeams();
    EXPECT_TRUE(manager().beams.empty());
}

TEST_F(FastBeams, AFrameWithBeamsLeavesTheStateCacheAsItFoundIt) {
    Gfx& g = drawing;
    g.setState(GFX_STATE_ZWRITEENABLE, 1);
    g.setState(GFX_STATE_ALPHABLENDENABLE, 0);
    g.setState(GFX_STATE_SRCBLEND, 5);
    g.setState(GFX_STATE_DESTBLEND, 6);
    add(zrVector(0, 0, 10), zrVector(0, 1, 10));
    manager().drawBeams(false);
    EXPECT_EQ(g.stateCache()[GFX_STATE_ZWRITEENABLE].wanted, 1);
    EXPECT_EQ(g.stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted, 0);
    EXPECT_EQ(g.stateCache()[GFX_STATE_SRCBLEND].wanted, 5);
    EXPECT_EQ(g.stateCache()[GFX_STATE_DESTBLEND].wanted, 6);
    EXPECT_EQ(g.stateCache()[GFX_STATE_CULLMODE].wanted, 3);  // counter-clockwise after the beams
}

// ---- the glowing systems ----

class drawing_gfx : public GfxCon {
public:
    bool isD3D() override { return true; }
};

class GlowSystems : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ::gfx;
        ::gfx = &drawing;
        savedDevice = fast_particles_device;
        fast_particles_device = [] { return static_cast<sfx_device*>(nullptr); };
        crt::srand(7);
        zrFastParticleManager::instance()->reset();
    }
    void TearDown() override {
        zrFastParticleManager::instance()->reset();
        fast_particles_device = savedDevice;
        ::gfx = saved;
    }
    static int alpha(uint32_t c) { return int(c >> 24); }
    static uint32_t colourAt(zrFastParticles& s, float life) {
        s.particles[0].life = life;
        s.colourByLife(0);
        return s.particles[0].colour;
    }
    drawing_gfx drawing;
    Gfx* saved = nullptr;
    sfx_device* (*savedDevice)() = nullptr;
};

// A model whose mesh box is (-w/2..w/2, 0..h, -w/2..w/2).
std::unique_ptr<zrModel> box_model(float w, float h) {
    model_desc d;
    d.root.mesh.name = "Box";
    d.root.mesh.boundsMin = {-w / 2, 0, -w / 2};
    d.root.mesh.boundsMax = {w / 2, h, w / 2};
    std::vector<uint8_t> bytes = model_file_bytes(d).value();
    auto m = std::make_unique<zrModel>();
    byte_reader in(bytes);
    m->load(in, "box.3D", nullptr, false);
    return m;
}

TEST_F(GlowSystems, TheirTables) {
    zrMatrix reference;
    zrFastBlackHoleSpew1 s1;
    zrFastBlackHoleSpew2 s2(0, reference);
    auto model = box_model(4, 2);
    zrFastTransporterFX tr(model.get());
    zrFastJumpGateFX gate(model.get());
    struct Row {
        zrFastParticles* s;
        int capacity, blend;
        bool captured, autoRemove;
        float maxLife, emitTime;
    } rows[] = {{&s1, 1000, 2, false, true, 4, -1},
                {&s2, 500, 2, true, false, 3, -1},
                {&tr, 250, 0, true, true, 2, 3.5f},
                {&gate, 500, 0, true, true, 1.5f, -1}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.s->capacity, r.capacity);
        EXPECT_EQ(int(r.s->particles.size()), r.capacity);
        EXPECT_EQ(r.s->blendMode, r.blend);
        EXPECT_EQ(r.s->useCapturedCamera, r.captured);
        EXPECT_EQ(r.s->autoRemove, r.autoRemove);
        EXPECT_EQ(r.s->maxLife, r.maxLife);
        EXPECT_EQ(r.s->emitTime, r.emitTime);
        EXPECT_FALSE(r.s->whiteByLife);
        EXPECT_TRUE(r.s->emitting);
    }
    EXPECT_EQ(s1.scale.x, 100);
    EXPECT_EQ(tr.ownerModel, model.get());
    EXPECT_EQ(gate.ownerModel, model.get());
}

TEST_F(GlowSystems, TheDiscSpiralsInwardsAndSinks) {
    zrFastBlackHoleSpew1 s;
    // The first fill lies on the ring of 2,500 with its own velocities.
    for (const zrFastParticle& p : s.particles) {
        EXPECT_NEAR(std::hypot(p.position.x, p.position.y), 2500, 0.5f);
        EXPECT_EQ(p.position.z, 0);
        EXPECT_NEAR(std::hypot(p.velocity.x, p.velocity.y), 200, 0.05f);  // 2 scaled by 100
        EXPECT_EQ(p.size, 500);
    }
    // A particle at 3 of 4 seconds, at angle 0, moved by a quarter second.
    zrFastParticle& p = s.particles[0];
    p.life = 3, p.velocity.x = 0;
    s.update(0.25f);
    // The motion runs before the ageing: radius (3/4)^2 x 2500, z (4-3)/3 x -1000.
    EXPECT_NEAR(p.position.x, 0.5625f * 2500, 0.01f);
    EXPECT_NEAR(p.position.y, 0, 1e-3);
    EXPECT_NEAR(p.position.z, -1000.0f / 3, 0.01f);
    EXPECT_NEAR(p.velocity.x, 0.125f, 1e-6);  // half a radian a second
    EXPECT_NEAR(p.life, 2.75f, 1e-6);
    // A reborn particle starts on the ring of 1,500 with its angle x 100.
    s.spawnParticle(1);
    const zrFastParticle& q = s.particles[1];
    EXPECT_NEAR(std::hypot(q.position.x, q.position.y), 1500, 0.5f);
    EXPECT_NEAR(q.velocity.x, std::atan2(q.position.y, q.position.x) < 0
                                  ? (std::atan2(q.position.y, q.position.x) + 6.2831853f) * 100
                                  : std::atan2(q.position.y, q.position.x) * 100,
                0.1f);
    EXPECT_EQ(q.velocity.y, 0);
}

TEST_F(GlowSystems, Colours) {
    zrMatrix reference;
    zrFastBlackHoleSpew1 s1;
    zrFastBlackHoleSpew2 s2(0, reference);
    auto model = box_model(4, 2);
    zrFastTransporterFX tr(model.get());
    zrFastJumpGateFX gate(model.get());
    struct Row {
        zrFastParticles* s;
        float life;
        uint32_t colour;
    } rows[] = {
        // The disc: yellow-white at birth with no glow, dark under a glow of 64 at half-life.
        {&s1, 4, 0x00FFFF7Fu},
        {&s1, 2, 0x40000000u},
        {&s1, 0, 0x00000000u},
        // The jet: c = sin(f) x 255.
        {&s2, 3, 0xD6D6FF6Bu},
        {&s2, 0, 0x0000FF00u},
        // The transporter: cyan, its alpha held at 255 at full life.
        {&tr, 2, 0xFF00FFFFu},
        {&tr, 1, 0x8000FFFFu},
        // The gate: c = f x 255.
        {&gate, 1.5f, 0xFFFFFFFFu},
        {&gate, 0.75f, 0x7F7FFFFFu},
    };
    for (const Row& r : rows) EXPECT_EQ(colourAt(*r.s, r.life), r.colour) << r.life;
}

TEST_F(GlowSystems, TheTransporterRingHugsTheMeshBox) {
    auto model = box_model(4, 2);
    zrFastTransporterFX tr(model.get());
    // Half extents 2 and 2: the ring's radius is their corner distance.
    EXPECT_NEAR(tr.ringRadius, std::sqrt(8.0f), 1e-5);
    for (int i = 0; i < tr.capacity; ++i) {
        const zrFastParticle& p = tr.particles[size_t(i)];
        if (i <= 125) {
            EXPECT_NEAR(std::hypot(p.position.x, p.position.z), std::sqrt(8.0f), 1e-4) << i;
            EXPECT_EQ(p.position.y, 0);  // the box's bottom
            EXPECT_GE(p.velocity.y, 2 * tr.scale.y - 1e-4) << i;
        } else {
            EXPECT_EQ(p.position.x, 0);
            EXPECT_EQ(p.position.y, 1);  // the box's middle
        }
    }
    // It emits for 3.5 seconds; then its particles run out and it ends.
    zrFastParticleManager* m = zrFastParticleManager::instance();
    auto* fx = new zrFastTransporterFX(model.get());
    m->add(fx);
    for (int i = 0; i < 3; ++i) fx->update(1.0f);
    EXPECT_TRUE(fx->emitting);
    fx->update(1.0f);
    EXPECT_FALSE(fx->emitting);
    EXPECT_GT(fx->liveCount, 0);
    fx->update(2.5f);  // longer than any life
    EXPECT_EQ(fx->liveCount, 0);
    EXPECT_EQ(m->deadSystems.size(), 1u);
}

TEST_F(GlowSystems, TheGateTurnsAndNeverStops) {
    auto model = box_model(4, 2);
    zrFastJumpGateFX gate(model.get());
    for (int i = 0; i < 20; ++i) gate.update(0.5f);
    EXPECT_NEAR(gate.angle, 25, 1e-3);  // 2.5 radians a second
    EXPECT_EQ(gate.liveCount, 500);
    EXPECT_TRUE(zrFastParticleManager::instance()->deadSystems.empty());
    for (const zrFastParticle& p : gate.particles) {
        EXPECT_GT(p.life, 0);
        EXPECT_NEAR(p.velocity.z, 0, 1e-6);  // in the gate's plane
    }
}

TEST_F(GlowSystems, TheModelMakesItsGateAndTheTransporterThroughTheirEntries) {
    model_fx_register();
    shader_fx_register();
    zrFastParticleManager* m = zrFastParticleManager::instance();
    {
        model_desc d;
        d.root.mesh.name = "Gate";
        d.root.mesh.boundsMin = {-1, -1, -1};
        d.root.mesh.boundsMax = {1, 1, 1};
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        zrModel gateModel;
        byte_reader in(bytes);
        gateModel.load(in, "JUMP.3D", nullptr, false);
        ASSERT_EQ(gateModel.fastEmitters.size(), 1u);
        ASSERT_EQ(m->systemCount(), 1);
        auto* gate = static_cast<zrFastJumpGateFX*>(gateModel.fastEmitters[0]);
        EXPECT_EQ(gateModel.emitters, std::vector<zrFastParticles*>{gate});  // the draw captures its camera

        zrFastParticles* fx = render_import.createTransporter(&gateModel);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(m->systemCount(), 2);
    }
    // The gate went with its model; the transporter outlives it and lets go
    // of nothing when it ends.
    EXPECT_EQ(m->systemCount(), 1);
    m->reset();
    // A manager that deletes a gate first leaves its model nothing to delete.
    {
        zrModel gateModel;
        model_desc d;
        d.root.mesh.name = "Gate";
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        byte_reader in(bytes);
        gateModel.load(in, "jump.3D", nullptr, false);
        ASSERT_EQ(m->systemCount(), 1);
        m->reset();
        EXPECT_TRUE(gateModel.fastEmitters.empty());
        EXPECT_TRUE(gateModel.emitters.empty());
    }
    // A renderer that draws nothing makes neither.
    ::gfx = nullptr;
    EXPECT_EQ(render_import.createTransporter(nullptr), nullptr);
    model_effects = {};
    render_import = {};
}

}  // namespace
