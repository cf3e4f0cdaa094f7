// Drawing through GfxD3D on Mesa's software renderer: coloured and screen
// space quads, blending, alpha test, fog, a lit triangle, culling, buffers
// across a simulated reset, and the light registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"
#include "tests/render/gl_fixture.h"

namespace {

using qvgl::channels_near;

struct Screen {  // format 5
    float x, y, z, rhw;
    uint32_t colour;
};
struct Coloured {  // format 0
    float x, y, z;
    uint32_t colour;
};
struct Lit {  // format 3
    float x, y, z, nx, ny, nz, u, v;
};

class GfxDrawTest : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        setClear(0xFF000000);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    }
    // Two triangles of a screen-space rectangle, left/top inside, right/bottom outside.
    void screenQuad(float l, float t, float r, float b, uint32_t colour, float z = 0.5f) {
        // Counter-clockwise on the screen: the initial culling drops clockwise triangles.
        Screen v[6] = {{l, t, z, 1, colour}, {l, b, z, 1, colour}, {r, b, z, 1, colour},
                       {l, t, z, 1, colour}, {r, b, z, 1, colour}, {r, t, z, 1, colour}};
        gfx->drawPrimitivesUP(v, 2, sizeof(Screen), int(gfx_vertex_fvf(GFX_VERTEX_SCREEN)), GFX_TRIANGLE_LIST);
    }
    // A square of half-size `s` facing the camera at depth z (view space = world space here).
    void colouredQuad(float s, float z, uint32_t colour) {
        Coloured v[6] = {{-s, s, z, colour}, {-s, -s, z, colour}, {s, -s, z, colour},
                         {-s, s, z, colour}, {s, -s, z, colour},  {s, s, z, colour}};
        gfx->drawPrimitivesUP(v, 2, sizeof(Coloured), int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE)), GFX_TRIANGLE_LIST);
    }
};

TEST_F(GfxDrawTest, ScreenSpaceQuadCoversExactlyItsPixels) {
    screenQuad(10, 30, 20, 40, 0xFF20C040);
    EXPECT_TRUE(channels_near(backPixel(10, 30), 0xFF20C040));
    EXPECT_TRUE(channels_near(backPixel(19, 39), 0xFF20C040));
    EXPECT_TRUE(channels_near(backPixel(9, 30), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(10, 29), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(20, 39), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(19, 40), 0xFF000000));
}

TEST_F(GfxDrawTest, IndexedScreenQuadFromMemoryUsesTheFormatsVertexSize) {
    Screen v[4] = {{100, 100, 0.5f, 1, 0xFF0000FF}, {110, 100, 0.5f, 1, 0xFF0000FF},
                   {110, 110, 0.5f, 1, 0xFF0000FF}, {100, 110, 0.5f, 1, 0xFF0000FF}};
    uint16_t indices[6] = {0, 3, 2, 0, 2, 1};
    EXPECT_EQ(gfx->drawIndexedUP(v, GFX_VERTEX_SCREEN, 4, indices, 2, GFX_TRIANGLE_LIST), 0);
    EXPECT_TRUE(channels_near(backPixel(105, 105), 0xFF0000FF));
    uint16_t bad[3] = {0, 1, 9};  // an index past the vertices is refused
    EXPECT_NE(gfx->drawIndexedUP(v, GFX_VERTEX_SCREEN, 4, bad, 1, GFX_TRIANGLE_LIST), 0);
}

TEST_F(GfxDrawTest, ColouredQuadInPerspectiveAndCulling) {
    colouredQuad(1, 10, 0xFFC08020);
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFFC08020));
    EXPECT_TRUE(channels_near(backPixel(5, 5), 0xFF000000));
    // The same square wound the other way round is culled (clockwise culling).
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    Coloured back[3] = {{-1, 1, 10, 0xFFFFFFFF}, {1, 1, 10, 0xFFFFFFFF}, {1, -1, 10, 0xFFFFFFFF}};
    gfx->drawPrimitivesUP(back, 1, sizeof(Coloured), int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE)), GFX_TRIANGLE_LIST);
    EXPECT_TRUE(channels_near(backPixel(420, 280), 0xFF000000));
    gfx->setState(GFX_STATE_CULLMODE, 1);
    gfx->drawPrimitivesUP(back, 1, sizeof(Coloured), int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE)), GFX_TRIANGLE_LIST);
    EXPECT_TRUE(channels_near(backPixel(420, 280), 0xFFFFFFFF));
}

TEST_F(GfxDrawTest, AlphaBlendingAndAlphaTest) {
    setClear(0xFF0000FF);
    gfx->clear(GFX_CLEAR_TARGET);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setState(GFX_STATE_SRCBLEND, 5);   // source alpha
    gfx->setState(GFX_STATE_DESTBLEND, 6);  // inverse source alpha
    screenQuad(0, 0, 10, 10, 0x80FF0000);
    EXPECT_TRUE(channels_near(backPixel(5, 5), 0xFF80007F, 3));
    // The initial alpha test passes alpha above 31 only.
    screenQuad(20, 0, 30, 10, 0x10FF0000);
    EXPECT_TRUE(channels_near(backPixel(25, 5), 0xFF0000FF));
    screenQuad(40, 0, 50, 10, 0x40FF0000);
    EXPECT_FALSE(channels_near(backPixel(45, 5), 0xFF0000FF));
}

TEST_F(GfxDrawTest, LinearAndExponentialFog) {
    gfx->setState(GFX_STATE_FOGENABLE, 1);
    gfx->setFog(GFX_FOG_LINEAR, 50, 150, 0, int(0xFFFFFFFF), true);
    colouredQuad(10, 100, 0xFF000000);  // halfway through the fog
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF808080, 3));
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    gfx->setFog(GFX_FOG_EXP, 0, 0, 0.01f, int(0xFFFFFFFF), false);
    colouredQuad(10, 100, 0xFF000000);  // fog factor e^-1
    int grey = int(std::lround(255 * (1 - std::exp(-1.0))));
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF000000u | uint32_t(grey * 0x010101), 3));
    // The same settings again without force change nothing on the device.
    gfx->getDevice()->set_render_state(gpu::RS_FOGTABLEMODE, 0);
    gfx->setFog(GFX_FOG_EXP, 0, 0, 0.01f, int(0xFFFFFFFF), false);
    EXPECT_EQ(gfx->getDevice()->get_render_state(gpu::RS_FOGTABLEMODE), 0u);
    gfx->setFog(GFX_FOG_EXP, 0, 0, 0.01f, int(0xFFFFFFFF), true);
    EXPECT_EQ(gfx->getDevice()->get_render_state(gpu::RS_FOGTABLEMODE), 1u);
}

TEST_F(GfxDrawTest, TriangleLitByTheDirectionalLight) {
    gfx->setState(GFX_STATE_LIGHTING, 1);
    gfx->setState(GFX_STATE_AMBIENT, 0);
    GfxMaterial m;
    m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = m.diffuse[3] = 1;
    gfx->setMaterial(&m);
    int light = gfx->createLight();
    gfx->setLightType(light, GFX_LIGHT_DIRECTIONAL);
    gfx->setLightDiffuse(light, int(0xFF808080));
    zrVector into(0, 0, 1);  // travelling away from the camera, onto the triangle's face
    gfx->setLightDirection(light, &into);
    Lit v[3] = {{-1, 1, 10, 0, 0, -1, 0, 0}, {0, -1, 10, 0, 0, -1, 0, 0}, {1, 1, 10, 0, 0, -1, 0, 0}};
    gfx->drawPrimitivesUP(v, 1, sizeof(Lit), int(gfx_vertex_fvf(GFX_VERTEX_NORMAL_TEX1)), GFX_TRIANGLE_LIST);
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF808080, 3));
    // At 60 degrees the light gives half.
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    zrVector slanted(0, std::sin(1.0471976f), std::cos(1.0471976f));
    gfx->setLightDirection(light, &slanted);
    gfx->drawPrimitivesUP(v, 1, sizeof(Lit), int(gfx_vertex_fvf(GFX_VERTEX_NORMAL_TEX1)), GFX_TRIANGLE_LIST);
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF404040, 3));
    // A light behind the face leaves it dark.
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    zrVector away(0, 0, -1);
    gfx->setLightDirection(light, &away);
    gfx->drawPrimitivesUP(v, 1, sizeof(Lit), int(gfx_vertex_fvf(GFX_VERTEX_NORMAL_TEX1)), GFX_TRIANGLE_LIST);
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF000000, 3));
}

TEST_F(GfxDrawTest, BuffersSurviveASimulatedReset) {
    int fixed = gfx->createVertexBuffer(6, GFX_VERTEX_SCREEN, 8);
    int dynamic = gfx->createVertexBuffer(4, GFX_VERTEX_SCREEN, 0x208);
    int indices = gfx->createDynamicIndexBuffer(6);
    ASSERT_GE(fixed, 0);
    ASSERT_GE(dynamic, 0);
    ASSERT_GE(indices, 0);
    auto* v = static_cast<Screen*>(gfx->lockVertexBuffer(fixed, 0, 6, 0));
    ASSERT_NE(v, nullptr);
    const Screen quad[6] = {{0, 0, 0.5f, 1, 0xFFFF0000},   {0, 10, 0.5f, 1, 0xFFFF0000},
                            {10, 10, 0.5f, 1, 0xFFFF0000}, {0, 0, 0.5f, 1, 0xFFFF0000},
                            {10, 10, 0.5f, 1, 0xFFFF0000}, {10, 0, 0.5f, 1, 0xFFFF0000}};
    std::memcpy(v, quad, sizeof quad);
    gfx->unlockVertexBuffer(fixed);

    gfx->simulateDeviceLoss();
    gfx->flip(-1, 0, 0);
    gfx->endDeviceLoss();
    gfx->flip(-1, 0, 0);
    ASSERT_FALSE(gfx->deviceLost);
    EXPECT_EQ(gfx->getVertexCount(dynamic), 4);
    EXPECT_EQ(gfx->getIndexCount(indices), 6);

    // The static buffer kept its contents; the dynamic ones are refilled under their handles.
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    EXPECT_EQ(gfx->drawPrimitives(fixed, 0, 2, GFX_TRIANGLE_LIST), 0);
    EXPECT_TRUE(channels_near(backPixel(5, 5), 0xFFFF0000));
    auto* d = static_cast<Screen*>(gfx->lockVertexBuffer(dynamic, 0, 4, 0));
    ASSERT_NE(d, nullptr);
    const Screen corners[4] = {{20, 0, 0.5f, 1, 0xFF00FF00}, {30, 0, 0.5f, 1, 0xFF00FF00},
                               {30, 10, 0.5f, 1, 0xFF00FF00}, {20, 10, 0.5f, 1, 0xFF00FF00}};
    std::memcpy(d, corners, sizeof corners);
    gfx->unlockVertexBuffer(dynamic);
    uint16_t* ix = gfx->lockIndexBuffer(indices, 3, 1);  // a dynamic buffer is locked whole
    ASSERT_NE(ix, nullptr);
    const uint16_t order[6] = {0, 3, 2, 0, 2, 1};
    std::memcpy(ix, order, sizeof order);
    gfx->unlockIndexBuffer(indices);
    gfx->drawIndexed(dynamic, 0, 4, indices, 0, 2, GFX_TRIANGLE_LIST);
    EXPECT_TRUE(channels_near(backPixel(25, 5), 0xFF00FF00));
}

// Small buffers come from the heap, large ones (64 KiB and more) straight
// from the kernel: either way a new buffer reads zero, even where a released
// one lay before, and holds every vertex it was made for, the last included.
TEST_F(GfxDrawTest, SmallAndLargeBuffersStartZeroAndHoldTheirLastVertex) {
    for (int count : {6, 3000, 3300, 4000, 100000}) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 2; ++round) {
            const int vb = gfx->createVertexBuffer(count, GFX_VERTEX_SCREEN, 8);
            ASSERT_GE(vb, 0);
            auto* v = static_cast<Screen*>(gfx->lockVertexBuffer(vb, 0, count, 0));
            ASSERT_NE(v, nullptr);
            const auto* bytes = reinterpret_cast<const unsigned char*>(v);
            const size_t size = size_t(count) * sizeof(Screen);
            EXPECT_EQ(std::count(bytes, bytes + size, 0), std::ptrdiff_t(size)) << "round " << round;
            // Dirty the whole buffer, so the next round's buffer of the same
            // size would show a reused block that was not cleared.
            std::memset(v, 0x5A, size);
            const Screen quad[6] = {{40, 0, 0.5f, 1, 0xFF0000FF},  {40, 10, 0.5f, 1, 0xFF0000FF},
                                    {50, 10, 0.5f, 1, 0xFF0000FF}, {40, 0, 0.5f, 1, 0xFF0000FF},
                                    {50, 10, 0.5f, 1, 0xFF0000FF}, {50, 0, 0.5f, 1, 0xFF0000FF}};
            std::memcpy(v + count - 6, quad, sizeof quad);
            gfx->unlockVertexBuffer(vb);
            gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
            EXPECT_EQ(gfx->drawPrimitives(vb, count - 6, 2, GFX_TRIANGLE_LIST), 0);
            EXPECT_TRUE(channels_near(backPixel(45, 5), 0xFF0000FF));
            EXPECT_EQ(gfx->releaseVertexBuffer(vb), 0);
        }
    }
}

TEST_F(GfxDrawTest, BufferRegistryEdges) {
    int before = gfx->createVertexBuffer(1, GFX_VERTEX_DIFFUSE, 8);
    EXPECT_EQ(gfx->createVertexBuffer(0, GFX_VERTEX_DIFFUSE, 8), GFX_NONE);
    EXPECT_EQ(gfx->createIndexBuffer(-3), GFX_NONE);
    EXPECT_EQ(gfx->createVertexBuffer(1, GFX_VERTEX_DIFFUSE, 8), before + 1);  // no handle used up
    EXPECT_EQ(gfx->getVertexFormat(9999), GFX_VERTEX_FORMAT_COUNT);
    EXPECT_EQ(gfx->getVertexCount(9999), 0);
    EXPECT_EQ(gfx->getIndexCount(9999), 0);
    EXPECT_EQ(gfx->lockVertexBuffer(9999, 0, 1, 0), nullptr);
    EXPECT_EQ(gfx->releaseVertexBuffer(9999), -1);
    EXPECT_EQ(gfx->releaseVertexBuffer(before), 0);
    EXPECT_EQ(gfx->drawPrimitives(before, 0, 1, GFX_TRIANGLE_LIST), 1);  // released: nothing drawn
    // Unregistered index buffer: nothing drawn, no state sent.
    int vb = before + 1;
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->drawIndexed(vb, 0, 1, 9999, 0, 1, GFX_TRIANGLE_LIST);
    EXPECT_EQ(gfx->getDevice()->get_render_state(gpu::RS_ZENABLE), 0u);  // the flush came first
    // A shader vertex buffer has a stride of 68.
    int shaderVb = gfx->createVertexBuffer(2, GFX_VERTEX_SHADER, 8);
    ASSERT_GE(shaderVb, 0);
    EXPECT_EQ(gfx->vertexBuffers[shaderVb].stride, 68);
}

TEST_F(GfxDrawTest, LightRegistry) {
    int a = gfx->createLight(), b = gfx->createLight(), c = gfx->createLight();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    gfx->deleteLight(1);
    EXPECT_EQ(gfx->createLight(), 1);
    gfx->enableLight(1, false);
    EXPECT_EQ(gfx->getLightCount(), 2);
    EXPECT_EQ(gfx->getLightByOrdinal(2), 2);
    EXPECT_EQ(gfx->getLightByOrdinal(3), GFX_NONE);
    int type = 0;
    gfx->setLightType(0, 7);
    gfx->getLightType(0, &type);
    EXPECT_EQ(type, GFX_LIGHT_DIRECTIONAL);
    gfx->setLightDiffuse(0, int(0xFF00FF00));
    int colour = 0;
    gfx->getLightDiffuse(0, &colour);
    EXPECT_EQ(uint32_t(colour), 0xFF00FF00u);
    float a0 = 0, a1 = 0, a2 = 0;
    gfx->getLightAttenuation(0, &a0, &a1, &a2);
    EXPECT_EQ(a0, 1.0f);
    bool on = true;
    gfx->isLightEnabled(1, &on);
    EXPECT_FALSE(on);
    zrVector unchanged(7, 7, 7);
    gfx->getLightDirection(42, &unchanged);
    EXPECT_EQ(unchanged.x, 7.0f);
}

TEST(ZrDirLight, DirectionIsNormalised) {
    zrDirLight& l = zrDirLight::instance();
    EXPECT_NEAR(l.direction.x, std::sqrt(0.5f), 1e-6);
    EXPECT_FLOAT_EQ(l.intensity, 1.0f);
    l.setDirection(zrVector(0, 0, 5));
    EXPECT_FLOAT_EQ(l.direction.z, 1.0f);
}

TEST_F(GfxDrawTest, QueuedQuadsDrawOnFlushAndNotAfterDiscard) {
    int white = gfx->createTexture(2, 2, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
    writeTexture(white, std::vector<uint32_t>(4, 0xFFFFFFFF));
    zrVector corners[4] = {zrVector(-1, 1, 10), zrVector(1, 1, 10), zrVector(1, -1, 10), zrVector(-1, -1, 10)};
    float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    zrMatrix world;
    gfx->queueQuad(world, white, false, true, corners, uv);
    gfx->discardQuads();
    gfx->flushQuads();
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFF000000));
    gfx->queueQuad(world, white, false, true, corners, uv);
    gfx->flushQuads();
    EXPECT_TRUE(channels_near(backPixel(400, 300), 0xFFFFFFFF));
    EXPECT_EQ(gfx->stateCache()[GFX_STATE_CULLMODE].wanted, 2);  // pushed states are back
    gfx->releaseTexture(white);
}

}  // namespace
