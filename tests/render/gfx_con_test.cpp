// The console device: the dedicated server's renderer runs the game's whole
// start-up, frames and shutdown without a display and draws nothing.
#include "render/gfx_con.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "render/gfx_log.h"

namespace {

// No display of any kind for the process: whatever the console device did
// with a window system would fail here.
class GfxConsole : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // SDL picks its video driver by this name; one that does not exist makes its video
        // start-up fail even on a machine with a display.
        setenv("SDL_VIDEODRIVER", "none-such", 1);
    }
};

TEST_F(GfxConsole, StartUpFramesAndShutdownWithoutADisplay) {
    // The log opens before the device exists and closes after it is deleted, so it is there for
    // the device's whole life.
    gfx_log.open();
    gfx = new GfxCon;

    // Start-up, in the application core's order.
    gfx->setMode(true, 0, 0, 0, 2, false);
    ASSERT_NE(gfx->createDevice(nullptr, nullptr), -1);
    gfx->defaultTextureFormat = 21;
    gfx->setCompressedTextures(true);
    gfx->setSpecularLighting(true);
    gfx->setHardwareTL(true);
    EXPECT_EQ(gfx->loadTexture("explosion.dds", 0, 1025, 0, 0), 0);
    gfx->clear(GFX_CLEAR_TARGET);
    // Handle 0 is a valid answer, so failure is a negative number; a test for nonzero would take
    // the console's texture for a missing one.
    int virtualBackbuffer = gfx->createTexture(640, 480, "Virtual Backbuffer", 0, 4);
    EXPECT_GE(virtualBackbuffer, 0);  // so start-up reports no missing virtual framebuffer
    EXPECT_FALSE(gfx->getPixelShaderVersion() < 1.1f || gfx->getVertexShaderVersion() < 1.1f);
    EXPECT_EQ(gfx->setCursorImage("cursor01.tga", 0, 0), 0);
    gfx->showCursor(true);

    // Frames.
    gfx->beginScene();
    for (int frame = 0; frame < 3; ++frame) {
        gfx->beginRenderToTexture(virtualBackbuffer);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
        GfxViewport view;
        view.width = 640;
        view.height = 480;
        view.fov = 60;
        view.nearZ = 1;
        view.farZ = 1000;
        gfx->setViewport(1, &view);
        gfx->selectViewport(1);
        zrMatrix camera;
        gfx->loadWVM(&camera);
        gfx->pushMWM();
        gfx->multMWM(&camera);
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
        gfx->flushStates();
        int vb = gfx->createVertexBuffer(4, GFX_VERTEX_DIFFUSE, 0);
        // The lock gives no memory, so code that fills vertices must check for null before it
        // writes. Unlocking and drawing the same buffer must still work.
        EXPECT_EQ(gfx->lockVertexBuffer(vb, 0, 4, 0), nullptr);
        gfx->unlockVertexBuffer(vb);
        gfx->drawPrimitives(vb, 0, 2, GFX_TRIANGLE_STRIP);
        gfx->queueParticleDraw(1, &camera, nullptr);
        zrVector a(0, 0, 0), b(1, 1, 1);
        gfx->drawLine(&a, &b, int(0xFFFFFFFF));
        gfx->drawBox(&a, &b, int(0xFF00FF00));
        gfx->flushQuads();
        gfx->drawText("status", 10, 10, int(0xFFFFFFFF), 0, 0, nullptr, 0);
        gfx->popState(GFX_STATE_ZWRITEENABLE);
        gfx->popMWM();
        gfx->selectViewport(0);
        gfx->releaseVertexBuffer(vb);
        gfx->endRenderToTexture();
        gfx->endScene();
        EXPECT_FALSE(gfx->isInScene());
        gfx->flip(virtualBackbuffer, 0, 0);
        gfx->beginScene();
    }
    gfx->endScene();
    EXPECT_EQ(gfx->saveScreenShot("photo000.png"), 0);

    // Shutdown.
    gfx->releaseTexture(virtualBackbuffer);
    EXPECT_EQ(gfx->releaseDevice(), 0);
    delete gfx;
    gfx = nullptr;
    gfx_log.close();
}

TEST_F(GfxConsole, AnswersOfTheConsole) {
    GfxCon con;
    Gfx& g = con;
    EXPECT_STREQ(g.getDeviceDescription(), "Console Device");
    EXPECT_EQ(g.getLastError(), nullptr);
    EXPECT_FALSE(g.hasAdapters());

    // Every create hands out handle 0, every lookup answers 0.
    EXPECT_EQ(g.createTexture(640, 480, "Virtual Backbuffer", 0, 4), 0);
    EXPECT_EQ(g.loadTexture("a.tga", 0, 8, 0, 0), 0);
    EXPECT_EQ(g.findTexture("a.tga", false, 0, 0, 0), 0);
    EXPECT_EQ(g.duplicateTexture(0), 0);
    EXPECT_EQ(g.createTextureFromBitmap(nullptr, 0, 0), 0);
    EXPECT_EQ(g.createLight(), 0);
    EXPECT_EQ(g.createVertexBuffer(3, 0, 0), 0);
    EXPECT_EQ(g.createIndexBuffer(3), 0);
    EXPECT_EQ(g.createDynamicIndexBuffer(3), 0);
    EXPECT_EQ(g.createPixelShader("ps.1.1", -1), 0);
    EXPECT_EQ(g.createFont("Arial", nullptr), 0);
    EXPECT_EQ(g.createFontSized("Arial", 12, 1), 0);
    EXPECT_EQ(g.getTextureFormat(0), 22);
    EXPECT_EQ(g.getTextureWidth(0), 0);
    EXPECT_EQ(g.getTextureCount(), 0);
    // The answer is -1 and not 0, since 0 is the handle createLight gave above: no light can be
    // listed by ordinal.
    EXPECT_EQ(g.getLightByOrdinal(0), -1);
    EXPECT_EQ(g.getTextWidth("abc", -1), 0);

    // Locks and the texture record answer null.
    int format = 7, pitch = 9;
    EXPECT_EQ(g.lockTexture(0, &format, &pitch), nullptr);
    // The start value 7 is still there, so a caller cannot take a format from a lock that returned
    // null.
    EXPECT_EQ(format, 7);
    EXPECT_EQ(g.lockVertexBuffer(0, 0, 3, 0), nullptr);
    EXPECT_EQ(g.lockIndexBuffer(0, 0, 3), nullptr);
    EXPECT_EQ(g.getTextureInfo(0), nullptr);

    // Shader versions 2.0; device queries and option setters false.
    EXPECT_FLOAT_EQ(g.getPixelShaderVersion(), 2.0f);
    EXPECT_FLOAT_EQ(g.getVertexShaderVersion(), 2.0f);
    EXPECT_FALSE(g.isD3D());
    EXPECT_FALSE(g.isInScene());
    EXPECT_FALSE(g.resetDevice());
    // This is false although the shader version reads 2.0, so neither answer can be worked out
    // from the other.
    EXPECT_FALSE(g.hasPixelShaders());
    EXPECT_FALSE(g.supportsWBuffer());
    EXPECT_FALSE(g.setHardwareTL(true));
    EXPECT_FALSE(g.setSpecularLighting(true));
    EXPECT_FALSE(g.setCompressedTextures(true));
    EXPECT_FALSE(g.setPixelShader(0));

    // Out-parameters of the light getters are left as they were.
    float range = 5;
    g.getLightRange(0, &range);
    EXPECT_EQ(range, 5);
}

TEST_F(GfxConsole, ProjectionRunsOverIdentityTransforms) {
    GfxCon con;
    zrMatrix m;
    m.m[12] = 99;
    con.loadMWM(&m);  // the console keeps no transforms
    con.getMWM(&m);
    EXPECT_EQ(m.m[12], 99);  // left as it was

    // Viewport 0 is filled in directly and none is selected: a new device projects through this
    // entry.
    GfxViewport& vp = con.viewports[0];
    vp.x = 10;
    vp.y = 20;
    vp.width = 200;
    vp.height = 100;
    zrVector world(0.5f, -0.5f, 0.2f), window, back;
    con.project(&window, &world);
    // x is 10 + (0.5 + 1) / 2 * 200 = 160 and y is 20 + (-0.5 + 1) / 2 * 100 = 45, so window y
    // grows with world y and is not turned over. Depth goes from the range -1 to 1 into 0 to 1:
    // (0.2 + 1) / 2 = 0.6.
    EXPECT_FLOAT_EQ(window.x, 160);
    EXPECT_FLOAT_EQ(window.y, 45);
    EXPECT_FLOAT_EQ(window.z, 0.6f);
    // The way back undoes each step, for y (45 - 20) / 100 * 2 - 1 = -0.5. Rounding on both ways
    // is why the checks allow a small difference.
    con.unproject(&back, &window);
    EXPECT_NEAR(back.x, 0.5f, 1e-6);
    EXPECT_NEAR(back.y, -0.5f, 1e-6);
    EXPECT_NEAR(back.z, 0.2f, 1e-6);
}

}  // namespace
