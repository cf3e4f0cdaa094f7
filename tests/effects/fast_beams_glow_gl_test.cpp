// Fixed frames on the offscreen device with the demo data: turret beams with
// their flares (one reaching behind the camera), a cloaking and a jumping
// hull through their programs at set times, the jump gate's swirl and the
// transporter's ring at a fixed clock; the programs' constants read back by
// name; a missing texture stopping the set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/box_node.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

uint32_t bggl_now = 70000;

int bggl_red(uint32_t c) { return int(c >> 16 & 255); }
int bggl_green(uint32_t c) { return int(c >> 8 & 255); }
int bggl_blue(uint32_t c) { return int(c & 255); }
int bggl_light(uint32_t c) { return std::max({bggl_red(c), bggl_green(c), bggl_blue(c)}); }

// Screen x and y of a view-space point (60 degrees across, 800 x 600).
int bggl_x(float x, float z) { return 400 + int(std::lround(x / z * 1.7320508f * 400)); }
int bggl_y(float y, float z) { return 300 - int(std::lround(y / z * 1.7320508f * 400)); }

class BeamsGlowGl : public qvgl::DeviceFixture {
protected:
    virtual bool demoSets() const { return true; }
    void SetUp() override {
        savedSets = resfs_archive_defs;
        if (demoSets()) {
            ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        } else {
            resfs_archive_defs.clear();
            resfs_archive_defs.push_back({"reslib4", {{own.str() + "/", false, {"*"}}}});
            resfs_archive_defs.push_back({"reslib2", {{own.str() + "/", false, {"*"}}}});
        }
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        savedClock = sfx_effect_clock;
        bggl_now = 70000;
        sfx_effect_clock = [] { return bggl_now; };
        savedImport = render_import;
        shader_fx_register();
        crt::srand(11);
        manager().reset();
        manager().createShaders();
        const float zn = 1, zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * 800 / 600;
        zrMatrix p;
        p.m[0] = xs, p.m[5] = ys, p.m[10] = zf / (zf - zn), p.m[11] = 1, p.m[14] = -zn * zf / (zf - zn), p.m[15] = 0;
        const zrMatrix identity;
        gfx->setPM(&p);
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        clearTo(0xFF000000u);
    }
    void TearDown() override {
        manager().reset();
        render_import = savedImport;
        sfx_effect_clock = savedClock;
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
        resfs_archive_defs = savedSets;
    }
    static zrFastParticleManager& manager() { return *zrFastParticleManager::instance(); }
    void clearTo(uint32_t colour) {
        setClear(colour);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    }
    // The brightest of each channel in a 7 x 7 square around (x, y).
    uint32_t peak(int x, int y) {
        int r = 0, g = 0, b = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const uint32_t c = backPixel(x + dx, y + dy);
                r = std::max(r, bggl_red(c)), g = std::max(g, bggl_green(c)), b = std::max(b, bggl_blue(c));
            }
        }
        return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }

    qvtest::TempDir own;
    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    render_services savedImport;
    decltype(resfs_archive_defs) savedSets;
};

TEST_F(BeamsGlowGl, ProgramsTexturesAndBuffersComeAndGoTogether) {
    zrFastParticleManager& m = manager();
    ASSERT_NE(m.cloakShader, nullptr);
    ASSERT_NE(m.hyperjumpShader, nullptr);
    EXPECT_NE(m.cloakShader->vertexShader, 0);
    EXPECT_NE(m.hyperjumpShader->vertexShader, 0);
    EXPECT_NE(m.cloakShader->pixelShader, 0);
    EXPECT_NE(m.tunnelSurface, 0);
    EXPECT_NE(m.hyperjumpFlareTexture, 0);
    EXPECT_NE(m.boltTexture, 0);
    EXPECT_NE(m.beamVertexBuffer, 0u);
    EXPECT_NE(m.beamIndexBuffer, 0u);
    // The model code's flare and the lightning's bolt are these textures.
    EXPECT_EQ(render_import.flareTexture(), m.hyperjumpFlareTexture);
    EXPECT_EQ(render_import.boltTexture(), m.boltTexture);
    // A second set-up (a quality change) keeps what exists.
    const int flare = m.hyperjumpFlareTexture;
    m.createShaders();
    EXPECT_EQ(m.hyperjumpFlareTexture, flare);
    m.releaseShaders();
    EXPECT_EQ(m.cloakShader, nullptr);
    EXPECT_EQ(m.hyperjumpShader, nullptr);
    EXPECT_EQ(m.tunnelSurface + m.hyperjumpFlareTexture + m.boltTexture, 0);
    EXPECT_EQ(m.beamVertexBuffer + m.beamIndexBuffer, 0u);
}

// The manager outlives devices: ids kept from a device that is gone name
// other surfaces of the next one (ids count up per device), so its set-up on
// a new device makes its own textures and a release frees none of the others.
TEST_F(BeamsGlowGl, TexturesLeftFromAGoneDeviceAreNeitherKeptNorReleased) {
    zrFastParticleManager& m = manager();
    const int kept = std::max({m.tunnelSurface, m.hyperjumpFlareTexture, m.boltTexture});
    ASSERT_GT(kept, 0);
    // The device goes without the manager's release, as a renderer made again does.
    qvgl::DeviceFixture::TearDown();
    qvgl::DeviceFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ::gfx = gfx.get();
    gpu::device& d = *gfx->getDevice();
    std::vector<gpu::surface_id> others;
    while (others.empty() || others.back() < kept) {
        gpu::surface_id id = 0;
        ASSERT_EQ(d.create_texture(4, 4, 1, gpu::FMT_A8R8G8B8, gpu::pool::managed, &id), gpu::OK);
        others.push_back(id);
    }
    m.createShaders();
    for (int t : {m.tunnelSurface, m.hyperjumpFlareTexture, m.boltTexture})
        EXPECT_GT(t, others.back()) << "an id of the gone device was taken as made";
    m.releaseShaders();
    gpu::surface_desc desc;
    for (gpu::surface_id id : others) EXPECT_TRUE(d.describe(id, &desc)) << id << " was released";
}

TEST_F(BeamsGlowGl, ConstantsByNameAndTheJumpsDirection) {
    zrMesh bounds;
    const float lo[3] = {-1, 0, 0}, hi[3] = {3, 1, 2};  // largest extent 4
    std::copy(lo, lo + 3, bounds.boundsMin);
    std::copy(hi, hi + 3, bounds.boundsMax);
    zrMatrix model;
    model.setTranslation(zrVector(0, 0, 20));
    gfx->setMWM(&model);
    auto read = [](GfxShader* s, const char* name) {
        float out[16] = {};
        int count = 0;
        EXPECT_EQ(s->getVertexConstants()->get(name, out, &count), gpu::OK) << name;
        return std::vector<float>(out, out + count);
    };
    GfxShader* jump = manager().hyperjumpShader;
    hyperjump_mesh_setup(-0.25f, &bounds, model);
    EXPECT_EQ(read(jump, "blendParams"), (std::vector<float>{2, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(read(jump, "outerRadius"), std::vector<float>{2});
    for (const char* name : {"time_A", "time", "time_B"}) EXPECT_EQ(read(jump, name), std::vector<float>{0.25f});
    EXPECT_EQ(read(jump, "direction"), std::vector<float>{1});
    // transpose(M x V x P): the model's point (0, 0, 0) lands at depth 20 in clip w.
    const std::vector<float> vp = read(jump, "view_proj_matrix");
    ASSERT_EQ(vp.size(), 16u);
    EXPECT_NEAR(vp[15], 20, 1e-4);  // row 3 of the transpose: (0, 0, 1, 0) . (0, 0, 20, 1)
    hyperjump_mesh_setup(0.5f, &bounds, model);
    EXPECT_EQ(read(jump, "direction"), std::vector<float>{0});
    EXPECT_EQ(read(jump, "time"), std::vector<float>{0.5f});
    // The jump's own direction entry, as the model's draw sets it.
    render_import.setHyperjumpDirection(true);
    EXPECT_EQ(read(jump, "direction"), std::vector<float>{1});

    GfxShader* cloak = manager().cloakShader;
    cloak_mesh_setup(0.75f, &bounds, model);
    EXPECT_EQ(read(cloak, "blendParams"), (std::vector<float>{2, 0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(read(cloak, "time_B"), std::vector<float>{0.75f});
    // The set-up's states: culling clockwise, no pixel program.
    EXPECT_EQ(gfx->stateCache()[GFX_STATE_CULLMODE].wanted, 2);
    EXPECT_EQ(gfx->getDevice()->pixel_program(), 0);
    const zrMatrix identity;
    gfx->setMWM(&identity);
}

TEST_F(BeamsGlowGl, BeamsWithTheirFlares) {
    zrFastParticleManager& m = manager();
    const zrMatrix camera;
    m.addBeam(zrVector(-15, 10, 50), zrVector(15, 10, 50), zrVector(0, 0, 0), camera, 0);
    gfx->beginScene();
    m.drawBeams(false);
    gfx->endScene();
    EXPECT_GT(bggl_light(peak(bggl_x(0, 50), bggl_y(10, 50))), 40);  // along the beam
    // The flares show past both ends, the end's twice the start's.
    EXPECT_GT(bggl_light(peak(bggl_x(-15.5f, 50), bggl_y(10, 50))), 40);
    EXPECT_GT(bggl_light(peak(bggl_x(16.2f, 50), bggl_y(10, 50))), 40);
    EXPECT_LT(bggl_light(peak(bggl_x(-16.2f, 50), bggl_y(10, 50))), 8);
    EXPECT_LT(bggl_light(peak(bggl_x(0, 50), bggl_y(-10, 50))), 8);  // nothing elsewhere
    // The glow pass draws it half as wide: lit a unit off the axis only in the normal pass.
    const int off = bggl_y(10.8f, 50);
    const int normalWide = bggl_light(backPixel(bggl_x(0, 50), off));
    clearTo(0xFF000000u);
    gfx->beginScene();
    m.drawBeams(true);
    gfx->endScene();
    EXPECT_LT(bggl_light(backPixel(bggl_x(0, 50), off)), normalWide);
    EXPECT_GT(bggl_light(peak(bggl_x(0, 50), bggl_y(10, 50))), 30);

    // A beam reaching behind the camera: the big flare where it crosses depth 1.
    clearTo(0xFF000000u);
    m.clearBeams();
    m.addBeam(zrVector(5, -5, 20), zrVector(-5, 5, -20), zrVector(0, 0, 0), camera, 0);
    gfx->beginScene();
    m.drawBeams(false);
    gfx->endScene();
    EXPECT_GT(bggl_light(peak(bggl_x(0.25f, 1), bggl_y(-0.25f, 1))), 60);
}

TEST_F(BeamsGlowGl, ACloakedHullShimmersAndFadesAndAJumpingOneStretches) {
    model_desc d;
    d.root = qvtest::box_node("Hull", 2);
    auto model = qvtest::load_model(d, "hull.3D");
    zrMesh* mesh = model->getMesh();
    ASSERT_NE(mesh, nullptr);
    zrMatrix place;
    place.setTranslation(zrVector(0, 0, 20));
    auto cloaked = [&](float t) {
        clearTo(0xFF606060u);
        gfx->setMWM(&place);
        gfx->beginScene();
        mesh->drawCloaked(t);
        gfx->endScene();
    };
    // Whole: the untextured hull covers the grey; gone: the grey shows through.
    cloaked(1);
    EXPECT_LT(bggl_light(backPixel(400, 300)), 0x20);
    cloaked(0);
    EXPECT_NEAR(bggl_green(backPixel(400, 300)), 0x60, 3);
    // Half way: the shimmer lays a blue-white light over the half-faded
    // hull (the grey and the hull's own light have no tint).
    cloaked(0.5f);
    const uint32_t half = backPixel(400, 300);
    EXPECT_GT(bggl_blue(half), bggl_red(half) + 12);
    cloaked(0.95f);
    const uint32_t late = backPixel(400, 300);
    EXPECT_LT(bggl_blue(late) - bggl_red(late), bggl_blue(half) - bggl_red(half));

    // The jump seen from the side: the hull's z axis along the screen's x.
    zrMatrix side;
    side.rotateAxis(zrVector(0, 1, 0), 90);
    side.setTranslation(zrVector(0, 0, 30));
    auto jumping = [&](float factor, bool reverse) {
        clearTo(0xFF000000u);
        gfx->setMWM(&side);
        gfx->beginScene();
        render_import.setHyperjumpDirection(reverse);
        mesh->drawHyperjump(factor);
        gfx->endScene();
    };
    auto lit = [&](float x) { return bggl_light(backPixel(bggl_x(x, 30), 300)); };
    jumping(0, false);
    EXPECT_LT(lit(0), 0x20);  // unstretched and dark: nothing past its ends
    EXPECT_LT(lit(6), 4);
    EXPECT_LT(lit(-6), 4);
    jumping(0.6f, false);
    const bool stretchedRight = lit(6) > 20, stretchedLeft = lit(-6) > 20;
    EXPECT_NE(stretchedRight, stretchedLeft);  // one way only
    EXPECT_GT(lit(0), 0x20);                    // and brighter
    jumping(0.6f, true);
    EXPECT_EQ(lit(6) > 20, stretchedLeft);  // the reverse runs the other way
    EXPECT_EQ(lit(-6) > 20, stretchedRight);
    const zrMatrix identity;
    gfx->setMWM(&identity);
}

TEST_F(BeamsGlowGl, TheGateSwirlsAndTheTransporterRingsAtAFixedClock) {
    model_desc d;
    d.root = qvtest::box_node("Hull", 2);
    auto model = qvtest::load_model(d, "hull.3D");
    zrFastParticleManager& m = manager();
    auto* gate = new zrFastJumpGateFX(nullptr);
    auto* transporter = new zrFastTransporterFX(model.get());
    m.add(gate);
    m.add(transporter);
    // The model draws capture the camera every frame.
    auto capture = [&] {
        zrMatrix place;
        place.setTranslation(zrVector(-10, 0, 60));
        gfx->setMWM(&place);
        gate->captureCamera();
        place.setTranslation(zrVector(12, 0, 30));
        gfx->setMWM(&place);
        transporter->captureCamera();
        const zrMatrix identity;
        gfx->setMWM(&identity);
    };
    for (int frame = 0; frame < 2; ++frame) {
        clearTo(0xFF000000u);
        capture();
        gfx->beginScene();
        m.render();
        gfx->endScene();
        bggl_now += 250;
    }
    // The gate: cyan-white quads about its centre, nothing far off it.
    const uint32_t gateCentre = peak(bggl_x(-10, 60), 300);
    EXPECT_GT(bggl_blue(gateCentre), 80);
    EXPECT_GT(bggl_green(gateCentre), 80);
    EXPECT_LT(bggl_light(peak(bggl_x(-10, 60), bggl_y(25, 60))), 8);
    // The transporter: cyan (no red) at its ring's side, low on the box.
    // (its particles rose 0.3 to 0.6 units in the quarter second)
    uint32_t ring = 0;
    for (float y = -2; y <= -1.2f; y += 0.2f) {
        const uint32_t c = peak(bggl_x(12 - 2.83f, 30), bggl_y(y, 30));
        if (bggl_green(c) > bggl_green(ring)) ring = c;
    }
    EXPECT_GT(bggl_green(ring), 40);
    EXPECT_GT(bggl_blue(ring), 40);
    EXPECT_LT(bggl_red(ring), 8);
}

// Sets holding the tunnel and the bolt but not the jump flare between them.
class BeamsGlowMissingGl : public BeamsGlowGl {
protected:
    bool demoSets() const override { return false; }
    void SetUp() override {
        const std::filesystem::path set4 = qvtest::built_demo_working() / "reslib4";
        for (const char* name : {"hspace.png", "bolt.png"}) own.write(name, qvtest::read_file(set4 / name));
        BeamsGlowGl::SetUp();
    }
};

TEST_F(BeamsGlowMissingGl, AMissingTextureStopsTheSetUpAndLeavesNoBeams) {
    zrFastParticleManager& m = manager();
    EXPECT_NE(m.tunnelSurface, 0);
    EXPECT_EQ(m.hyperjumpFlareTexture, 0);
    EXPECT_EQ(m.boltTexture, 0);  // present, but after the missing one
    EXPECT_EQ(m.beamVertexBuffer, 0u);
    m.addBeam(zrVector(-15, 0, 50), zrVector(15, 0, 50), zrVector(0, 0, 0), zrMatrix(), 0);
    gfx->beginScene();
    m.drawBeams(false);
    gfx->endScene();
    EXPECT_LT(bggl_light(peak(400, 300)), 4);
    // The programs' files are missing too: the hull draws plainly lit.
    model_desc d;
    d.root = qvtest::box_node("Hull", 2);
    auto model = qvtest::load_model(d, "hull.3D");
    zrMatrix place;
    place.setTranslation(zrVector(0, 0, 20));
    gfx->setMWM(&place);
    gfx->beginScene();
    model->getMesh()->drawCloaked(0.5f);
    gfx->endScene();
    const zrMatrix identity;
    gfx->setMWM(&identity);
}

}  // namespace
