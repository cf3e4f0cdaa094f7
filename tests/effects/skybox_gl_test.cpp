// The sky box's environment cube on the offscreen OpenGL device: loaded from
// the texture sets by the sky box itself, each face where a direction looks,
// kept across a device reset, and what turns the glow on; a damaged or flat
// file leaves the sky box without a cube.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

using qvgl::channels_near;

// The faces in the cube's order +X, -X, +Y, -Y, +Z, -Z.
constexpr uint32_t face_colour[6] = {0xFFC02010, 0xFF10C020, 0xFF2010C0, 0xFFC0C010, 0xFF10C0C0, 0xFFC010C0};
constexpr int face_side = 8;

std::string cube_file(int faces = 6, gpu::dds_kind kind = gpu::dds_kind::cube) {
    gpu::dds_image image;
    image.kind = kind;
    image.width = image.height = face_side;
    image.faces = faces;
    for (int f = 0; f < faces; ++f) image.argb.insert(image.argb.end(), face_side * face_side, face_colour[f]);
    std::vector<uint8_t> bytes = gpu::dds_file_bytes(image);
    return std::string(bytes.begin(), bytes.end());
}

// A face whose left half is red and right half blue.
std::string edges_file() {
    constexpr int side = 4;
    std::vector<uint32_t> px(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) px[size_t(y * side + x)] = x < side / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    const std::vector<uint8_t> png = gpu::png_file_bytes(side, side, px.data());
    return std::string(png.begin(), png.end());
}

class SkyCube : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        // The renderer opens its two sets when it is made: the test's folders.
        resfs_archive_defs.push_back({"reslib4", {{primary.str() + "/", false, {"*"}}}});
        resfs_archive_defs.push_back({"reslib2", {{supplemental.str() + "/", false, {"*"}}}});
        supplemental.write("sol.dds", cube_file());
        primary.write("flat.dds", cube_file(1, gpu::dds_kind::flat));
        primary.write("cut.dds", cube_file().substr(0, 300));
        primary.write("edges.png", edges_file());
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        shader_fx_register();
    }
    void TearDown() override {
        ::gfx = saved;
        render_import = {};
        qvgl::DeviceFixture::TearDown();
        resfs_archive_defs.resize(resfs_archive_defs.size() - 2);
    }

    // Draws the bound cube of stage 0 alone on six screen squares, one
    // looking along each axis, and reads each square's centre.
    std::vector<uint32_t> looks(int cube) {
        struct vertex {
            float x, y, z, rhw;
            float s, t, r;
        };
        static const float axis[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        gpu::device* d = gfx->getDevice();
        d->clear(nullptr, 0, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d->begin_scene();
        gfx->setTexture(cube, 0);
        d->set_texture_stage_state(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
        d->set_texture_stage_state(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
        d->set_texture_stage_state(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
        d->set_render_state(gpu::RS_ZENABLE, 0);
        d->set_render_state(gpu::RS_ALPHABLENDENABLE, 0);
        d->set_render_state(gpu::RS_CULLMODE, 1);
        // Pre-transformed positions, one set of three texture coordinates.
        constexpr unsigned fvf = gpu::FVF_XYZRHW | (1u << gpu::FVF_TEXCOUNT_SHIFT) | (1u << 16);
        d->set_fvf(fvf);
        for (int f = 0; f < 6; ++f) {
            const float x = 40.0f + 120.0f * float(f), y = 40.0f, s = 60.0f;
            const float* a = axis[f];
            vertex quad[4] = {{x, y, 0, 1, a[0], a[1], a[2]},
                              {x + s, y, 0, 1, a[0], a[1], a[2]},
                              {x, y + s, 0, 1, a[0], a[1], a[2]},
                              {x + s, y + s, 0, 1, a[0], a[1], a[2]}};
            EXPECT_EQ(d->draw_primitive_up(GFX_TRIANGLE_STRIP, 2, quad, int(sizeof(vertex))), gpu::OK);
        }
        d->end_scene();
        gfx->setTexture(GFX_NONE, 0);
        std::vector<uint32_t> out;
        for (int f = 0; f < 6; ++f) out.push_back(backPixel(70 + 120 * f, 70));
        return out;
    }

    qvtest::TempDir primary, supplemental;
    Gfx* saved = nullptr;
};

TEST_F(SkyCube, TheSkyBoxLoadsItsCubeAndEveryFaceLiesWhereItsAxisLooks) {
    zrSkyBox box(2000.0f, 0xFFFFFF);
    EXPECT_FALSE(ShaderMgr::instance()->glowEnabled());  // a sky box without its cube yet
    EXPECT_TRUE(box.load("sky\\sol", ".png", 0));
    ASSERT_GE(box.environmentMap, 0);
    EXPECT_TRUE(ShaderMgr::instance()->glowEnabled());
    std::vector<uint32_t> seen = looks(box.environmentMap);
    for (int f = 0; f < 6; ++f) EXPECT_TRUE(channels_near(seen[size_t(f)], face_colour[f])) << "face " << f;

    // A reset makes every texture again: the cube comes back with its faces.
    ASSERT_TRUE(gfx->resetDevice());
    seen = looks(box.environmentMap);
    for (int f = 0; f < 6; ++f) EXPECT_TRUE(channels_near(seen[size_t(f)], face_colour[f])) << "after reset, face " << f;

    // A second load lets the first cube go before it takes the new one.
    const int textures = gfx->getTextureCount();
    box.load("sky\\sol", ".png", 0);
    EXPECT_GE(box.environmentMap, 0);
    EXPECT_EQ(gfx->getTextureCount(), textures);
}

TEST_F(SkyCube, AFileThatIsNoWholeCubeLeavesTheSkyBoxWithout) {
    for (const char* base : {"flat", "cut", "missing"}) {
        const int textures = gfx->getTextureCount();
        zrSkyBox box(2000.0f, 0xFFFFFF);
        EXPECT_TRUE(box.load(base, ".png", 0)) << base;
        EXPECT_EQ(box.environmentMap, -1) << base;
        EXPECT_FALSE(ShaderMgr::instance()->glowEnabled()) << base;
        EXPECT_EQ(gfx->getTextureCount(), textures) << base;  // nothing half-made is kept
    }
}

TEST_F(SkyCube, TheSkyBoxLetsItsCubeGoWithIt) {
    const int textures = gfx->getTextureCount();
    {
        zrSkyBox box(2000.0f, 0xFFFFFF);
        box.load("sol", ".png", 0);
        EXPECT_EQ(gfx->getTextureCount(), textures + 1);
    }
    EXPECT_EQ(gfx->getTextureCount(), textures);
    EXPECT_EQ(ShaderMgr::instance()->skyBox, nullptr);
}

// A sky face is sampled clamped to its edges: a face whose left column is
// red and right column blue, stretched over the whole view, shows pure red
// along the view's left edge and pure blue along its right one, never the
// other edge's colour wrapped round into the seam.
TEST_F(SkyCube, AFaceShowsNoColourOfItsOppositeEdge) {
    zrSkyFace face;
    face.loadTexture("edges.png", 0);
    ASSERT_EQ(face.tileCount, 1);
    // The corners in clip space under identity matrices, with the sky's own
    // texture range just inside 0..1.
    zrSkyTile::vertex corners[4];
    const float u0 = 0.00001f, u1 = 0.99999f;
    sfx_set_vertex(corners[0], zrVector(-1, 1, 0.5f), u0, u0, 0xFFFFFFFF);
    sfx_set_vertex(corners[1], zrVector(1, 1, 0.5f), u1, u0, 0xFFFFFFFF);
    sfx_set_vertex(corners[2], zrVector(1, -1, 0.5f), u1, u1, 0xFFFFFFFF);
    sfx_set_vertex(corners[3], zrVector(-1, -1, 0.5f), u0, u1, 0xFFFFFFFF);
    face.buildTiles(corners);
    gfx->identityPM();
    gfx->identityWVM();
    gfx->identityMWM();
    gfx->setState(GFX_STATE_CULLMODE, 1);
    gfx->setState(GFX_STATE_LIGHTING, 0);
    gfx->setState(GFX_STATE_ZFUNC, 8);  // always
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    face.tiles.front().draw();
    for (int y : {10, 300, 590}) {
        EXPECT_TRUE(channels_near(backPixel(0, y), 0xFFFF0000u)) << std::hex << backPixel(0, y);
        EXPECT_TRUE(channels_near(backPixel(799, y), 0xFF0000FFu)) << std::hex << backPixel(799, y);
    }
}

}  // namespace
