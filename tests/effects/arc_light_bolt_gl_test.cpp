// Fixed frames on the offscreen device with the demo data's textures, under
// a fixed seed: an electric arc with its side branches across the view, a
// spot light lighting a flat floor under it with its beam fan above the
// floor, and a forked bolt whose every branch reaches the ground level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

class ArcLightBoltGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        savedSets = resfs_archive_defs;
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        savedClock = sfx_effect_clock;
        sfx_effect_clock = [] { return uint32_t(70000); };
        crt::srand(7);
        // The eye at the origin looking along +z, 60 degrees across.
        const float zn = 1, zf = 1000, xs = 1 / std::tan(0.5236f), ys = xs * 800 / 600;
        zrMatrix p;
        p.m[0] = xs, p.m[5] = ys, p.m[10] = zf / (zf - zn), p.m[11] = 1, p.m[14] = -zn * zf / (zf - zn), p.m[15] = 0;
        const zrMatrix identity;
        gfx->setPM(&p);
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        setClear(0xFF000000u);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    }
    void TearDown() override {
        sfx_manager.clearAll();
        sfx_effect_clock = savedClock;
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
        resfs_archive_defs = savedSets;
    }
    void frame() {
        gfx->beginScene();
        sfx_manager_frame();
        gfx->endScene();
        if (const char* out = std::getenv("QV_ARC_LIGHT_BOLT_SHOT")) {
            static int n = 0;
            const std::string file = std::string(out) + std::to_string(n++) + ".png";
            gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), file.c_str());
        }
    }
    int light(int x, int y) {
        if (x < 0 || y < 0 || x >= 800 || y >= 600) return 0;
        const uint32_t c = backPixel(x, y);
        return std::max({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)});
    }
    // The brightest pixel within `r` of a point.
    int lightNear(int x, int y, int r) {
        int best = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) best = std::max(best, light(x + dx, y + dy));
        return best;
    }
    static int screen_x(const zrVector& p) { return 400 + int(std::lround(p.x / p.z * 1.7320508f * 400)); }
    static int screen_y(const zrVector& p) { return 300 - int(std::lround(p.y / p.z * 1.7320508f * 400)); }

    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    decltype(resfs_archive_defs) savedSets;
};

}  // namespace

TEST_F(ArcLightBoltGl, AnArcWithItsBranchesAcrossTheView) {
    zrElectricityParams p;
    p.endPoint = zrVector(15, 0, 60);
    p.thickness = 0.4f, p.spread = 1.5f, p.alphaSpeed = 0, p.animStrength = 0.2f;
    auto* arc = new zrElectricity(zrVector(-15, 0, 60), &p, 0, "beam19.tga");
    ASSERT_GE(arc->texture, 0);
    sfx_manager.add(arc);
    frame();
    ASSERT_NE(arc->root, nullptr);
    // Lit at the middle of every segment, main arc and branches alike.
    int segments = 0, branchSegments = 0, lit = 0;
    const zrArcNode* main = arc->root;
    std::vector<const zrArcNode*> mainNodes;
    for (; main; main = main->children.empty() ? nullptr : main->children.back()) mainNodes.push_back(main);
    sfx_tree_walk(arc->root, [&](zrArcNode& n, zrArcNode& c) {
        const zrVector mid = (n.position + c.position) * 0.5f;
        ++segments;
        if (std::find(mainNodes.begin(), mainNodes.end(), &c) == mainNodes.end()) ++branchSegments;
        lit += lightNear(screen_x(mid), screen_y(mid), 1) > 64;
    });
    EXPECT_EQ(segments, arc->nodeCount - 1);
    EXPECT_GE(branchSegments, 3) << "the seed gives side branches";
    EXPECT_GE(lit, segments - 1);
    // Dark well away from the tree: past its ends and far above it.
    EXPECT_LT(lightNear(screen_x(zrVector(-30, 0, 60)), 300, 2), 20);
    EXPECT_LT(lightNear(screen_x(zrVector(30, 0, 60)), 300, 2), 20);
    EXPECT_LT(lightNear(400, screen_y(zrVector(0, 25, 60)), 2), 20);
}

TEST_F(ArcLightBoltGl, ASpotLightsTheFloorUnderItAndShowsItsBeam) {
    // The light 10 above a floor at y = -5, shining down, 60 degrees wide.
    zrLightParams p;
    p.direction = zrVector(0, -1, 0);
    p.range = 12, p.coneAngle = 1.0471976f, p.colour = 0xFFFFFFFFu;
    auto* spot = new zrLight(zrVector(0, 5, 50), &p, 0, "flare3.bmp");
    ASSERT_GE(spot->lightHandle, 0);
    sfx_manager.add(spot);
    // A flat grey floor, finely cut so that the lighting per vertex shows the cone.
    struct floor_vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    constexpr int cells = 48;
    std::vector<floor_vertex> v;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            v.push_back({-48 + 2.0f * float(i), -5, 20 + 2.0f * float(j), 0, 1, 0, 0, 0});
    std::vector<uint16_t> idx;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const auto a = uint16_t(j * (cells + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + cells + 1),
                       d = uint16_t(c + 1);
            for (uint16_t k : {a, c, d, a, d, b}) idx.push_back(k);
        }
    GfxMaterial m;
    m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = m.diffuse[3] = 1;
    gfx->setMaterial(&m);
    gfx->setTexture(-1, 0);
    gfx->pushState(GFX_STATE_LIGHTING, 1);
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    gfx->beginScene();
    gfx->drawIndexedUP(v.data(), GFX_VERTEX_NORMAL_TEX1, int(v.size()), idx.data(), int(idx.size() / 3),
                       GFX_TRIANGLE_LIST);
    gfx->endScene();
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_LIGHTING);
    const int under = lightNear(screen_x(zrVector(0, -5, 50)), screen_y(zrVector(0, -5, 50)), 1);
    const int aside = lightNear(screen_x(zrVector(25, -5, 50)), screen_y(zrVector(25, -5, 50)), 1);
    EXPECT_GT(under, 120) << "lit inside the cone";
    EXPECT_LT(aside, 30) << "dark outside it";
    frame();
    // The fan from the light down to the floor: a faint glow on its axis
    // (the flare's middle is reached only at its dark end), inside the
    // cone's width at that height (2.9 either side), nothing above the light.
    const zrVector half(0, 0, 50);
    EXPECT_GE(lightNear(screen_x(half), screen_y(half), 1), 10);
    EXPECT_LT(lightNear(screen_x(zrVector(4.5f, 0, 50)), screen_y(half), 1), 3);
    EXPECT_LT(lightNear(screen_x(zrVector(-4.5f, 0, 50)), screen_y(half), 1), 3);
    EXPECT_LT(lightNear(400, screen_y(zrVector(0, 8, 50)), 2), 3);
    EXPECT_TRUE(spot->drawable);
}

TEST_F(ArcLightBoltGl, AForkedBoltReachesTheGroundOnEveryBranch) {
    zrLightningParams p;
    p.groundLevel = -20, p.thickness = 0.3f, p.lifetime = 10;
    p.minSegmentLength = 3, p.maxSegmentLength = 7, p.minBranchChance = 15, p.maxBranchChance = 15;
    auto* bolt = new zrLightning(zrVector(0, 25, 90), &p, 0, "lightning.tga");
    ASSERT_GE(bolt->texture, 0);
    sfx_manager.add(bolt);
    frame();
    ASSERT_NE(bolt->root, nullptr);
    int forks = 0, tips = 0, litTips = 0, segments = 0, lit = 0;
    sfx_tree_walk(bolt->root, [&](zrBoltNode& n, zrBoltNode& c) {
        const zrVector mid = (n.position + c.position) * 0.5f;
        ++segments;
        lit += lightNear(screen_x(mid), screen_y(mid), 1) > 64;
        forks += c.children.size() > 1;
        if (c.children.empty()) {
            ++tips;
            EXPECT_LE(c.position.y, p.groundLevel) << "a tip reaches the ground";
            EXPECT_GT(n.position.y, p.groundLevel);
            litTips += lightNear(screen_x(mid), screen_y(mid), 1) > 64;
        }
    });
    EXPECT_GE(forks, 1) << "the seed forks the bolt";
    EXPECT_EQ(tips, forks + 1) << "each fork one more path to the ground";
    EXPECT_GE(lit, segments - 1);
    EXPECT_EQ(litTips, tips);
    // Nothing above its start.
    EXPECT_LT(lightNear(400, screen_y(zrVector(0, 30, 90)), 2), 8);
}
