// The OpenGL-backed Direct3D device on Mesa's software renderer: creation,
// the frame cycle through the virtual back buffer, screenshots, a simulated
// device loss, blits, fills, render targets and the pointer.
#include "render/device/gfx_d3d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

using qvgl::channels_near;

// Checks the device layer at three depths: mode enumeration on hand-made adapter records without a
// window, GfxD3D's integer handles through the fixture's gfx, and raw gpu::device calls for locks
// and sampling. The drawing tests set a clear colour, draw or copy, then read pixels back from the
// back buffer, the window or a texture. Expected pixels sit on both sides of an edge, so an image
// shifted or scaled by one pixel fails. channels_near tolerates small colour differences, while
// blits between A8R8G8B8 textures are compared bit for bit.
TEST(GfxEnumBuild, KeepsModesOfAtLeast640x400SortedAndChoosesTheWindowedDevice) {
    gpu::adapter_info a;
    a.description = "Test GL";
    a.desktop = {1024, 768, gpu::FMT_R5G6B5};
    // 320x200 falls below the minimum and the two 640x480 entries share a size, so three sizes
    // remain. The six modes expected below are those three in each of two formats, though 1024x768
    // and 1280x1024 are listed here as X8R8G8B8 alone.
    a.modes = {{1280, 1024, gpu::FMT_X8R8G8B8}, {320, 200, gpu::FMT_X8R8G8B8}, {640, 480, gpu::FMT_X8R8G8B8},
               {640, 480, gpu::FMT_R5G6B5}, {1024, 768, gpu::FMT_X8R8G8B8}};
    a.vertexShaderVersion = a.pixelShaderVersion = 2.0f;
    GfxEnum e;
    ASSERT_TRUE(e.build({a}));
    ASSERT_EQ(e.chosen, 0);
    EXPECT_TRUE(e.windowed);
    const GfxDeviceInfo& d = e.adapters[0].devices[0];
    // A 16-bit desktop: R5G6B5 modes first, then X8R8G8B8; each list smallest first.
    ASSERT_EQ(d.modes.size(), 6u);
    EXPECT_EQ(d.modes[0].width, 640);
    EXPECT_EQ(d.modes[0].format, gpu::FMT_R5G6B5);
    // Index 2 closes the R5G6B5 run with its largest size and index 3 starts the X8R8G8B8 run.
    EXPECT_EQ(d.modes[2].width, 1280);
    EXPECT_EQ(d.modes[3].format, gpu::FMT_X8R8G8B8);
    // The current mode matches the desktop in size and format, so it is the 16-bit 1024x768 entry
    // and not the X8R8G8B8 one of the same size.
    EXPECT_EQ(d.modes[d.currentMode].width, 1024);
    EXPECT_EQ(d.modes[d.currentMode].format, gpu::FMT_R5G6B5);
    EXPECT_EQ(d.modes[0].behaviour, GFX_VP_HARDWARE);
    EXPECT_EQ(d.modes[0].depthFormat, gpu::FMT_D24S8);
}

// build reports failure both for an adapter whose modes were all dropped and for an empty adapter
// list.
TEST(GfxEnumBuild, NoUsableModeLeavesNoAdapter) {
    gpu::adapter_info a;
    a.desktop = {320, 200, gpu::FMT_X8R8G8B8};
    a.modes = {{320, 200, gpu::FMT_X8R8G8B8}};
    GfxEnum e;
    EXPECT_FALSE(e.build({a}));
    EXPECT_FALSE(e.build({}));
}

TEST(GfxD3DDeathTest, NoVideoEndsWithNoCompatibleDevices) {
    // The threadsafe style runs the test binary again for the child instead of forking in place,
    // which matters once earlier tests may have started driver threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the changed SDL_VIDEODRIVER does not reach the later
    // tests. The constructor alone must end the process, before any createDevice call, and the
    // text is matched against stderr.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            GfxD3D d;
        },
        ::testing::ExitedWithCode(1), "No compatible 3D devices found");
}

class GfxD3DTest : public qvgl::DeviceFixture {};

TEST_F(GfxD3DTest, CreationDescribesTheDeviceAndKeepsHardwareProcessing) {
    std::string description = gfx->getDeviceDescription();
    // rfind with position 0 can match at the very start only, so this is a prefix test.
    EXPECT_EQ(description.rfind("HAL (hw vp): ", 0), 0u) << description;
    // llvmpipe is Mesa's software rasteriser; on another GL driver this expectation fails.
    EXPECT_NE(description.find("llvmpipe"), std::string::npos) << description;
    // The suffix is eight characters long, counting its leading space.
    EXPECT_EQ(description.substr(description.size() - 8), " (D24S8)");
    EXPECT_FLOAT_EQ(gfx->getVertexShaderVersion(), 2.0f);
    EXPECT_FLOAT_EQ(gfx->getPixelShaderVersion(), 2.0f);
    EXPECT_TRUE(gfx->isD3D());
    EXPECT_TRUE(gfx->hasAdapters());
    EXPECT_EQ(gfx->width, 800);
    EXPECT_EQ(gfx->height, 600);
    EXPECT_EQ(gfx->viewports[0].width, 800);
    EXPECT_EQ(gfx->backBufferDesc.width, 800);
    // Asking for hardware processing to be off still answers true: the device keeps it on.
    EXPECT_TRUE(gfx->setHardwareTL(false));
}

TEST_F(GfxD3DTest, FrameThroughTheVirtualBackBufferLandsAtTheOffset) {
    // 640x480 on an 800x600 back buffer leaves a border of 80 columns and 60 rows on each side,
    // which is the offset given to flip below.
    int vbb = gfx->createTexture(640, 480, "Virtual Backbuffer", 0, GFX_TEX_RENDER_TARGET);
    ASSERT_GE(vbb, 0);
    EXPECT_STREQ(gfx->getTextureInfo(vbb)->name, "Virtual Backbuffer");
    // Something on the back buffer first, which the frame must cover with black.
    setClear(0xFF00FF00);
    gfx->clear(GFX_CLEAR_TARGET);
    ASSERT_TRUE(gfx->beginRenderToTexture(vbb));
    gfx->beginScene();
    setClear(0xFFC04020);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    gfx->endScene();
    // The pass into vbb is still open here; flip copies the texture to the back buffer and
    // presents without the test ending the pass first.
    EXPECT_EQ(gfx->flip(vbb, 80, 60), 0);
    gfx->beginScene();
    // The picture covers x 80 to 719 and y 60 to 539, so these two are its first and last pixels.
    // The three after them lie just outside and must be black, not the green cleared earlier.
    EXPECT_TRUE(channels_near(backPixel(80, 60), 0xFFC04020));
    EXPECT_TRUE(channels_near(backPixel(719, 539), 0xFFC04020));
    EXPECT_TRUE(channels_near(backPixel(79, 60), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(720, 539), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(400, 540), 0xFF000000));
    // The window shows the same picture.
    EXPECT_TRUE(channels_near(gfx->getDevice()->read_window_pixel(100, 100), 0xFFC04020));
    gfx->endScene();
    // True shows that flip left the render-to-texture pass open.
    EXPECT_TRUE(gfx->endRenderToTexture());
    gfx->releaseTexture(vbb);
}

TEST_F(GfxD3DTest, ScreenshotPngHoldsTheFrame) {
    setClear(0xFF2050A0);
    gfx->clear(GFX_CLEAR_TARGET);
    qvtest::TempDir dir;
    std::string file = (dir.path() / "shot.png").string();
    // No flip comes first, so the shot has to take the frame from the back buffer. Success is 1
    // here, whereas flip reports it as 0.
    EXPECT_EQ(gfx->saveScreenShot(file.c_str()), 1);
    std::string bytes = qvtest::read_file(file);
    gpu::decoded_image image;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr));
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    EXPECT_TRUE(channels_near(image.argb[0], 0xFF2050A0));
    // The last pixel, index 479999: rows are stored without padding, 800 values each.
    EXPECT_TRUE(channels_near(image.argb[599 * 800 + 799], 0xFF2050A0));
}

TEST_F(GfxD3DTest, FlipWithAnOpenSceneKeepsItOpenAndFlipWithoutTexturePresents) {
    gfx->beginScene();
    gfx->beginScene();
    // Texture -1 means there is nothing to copy, so the back buffer is presented as it is. Both
    // nested scene levels must be back afterwards.
    EXPECT_EQ(gfx->flip(-1, 0, 0), 0);
    EXPECT_EQ(gfx->sceneLevel, 2);
    EXPECT_TRUE(gfx->isInScene());
    gfx->endScene();
    gfx->endScene();
    gfx->endScene();  // one too many: stays at 0
    EXPECT_EQ(gfx->sceneLevel, 0);
    EXPECT_FALSE(gfx->isInScene());
}

TEST_F(GfxD3DTest, SimulatedLossAndResetKeepEveryHandle) {
    // A render target, a surface and a texture of a kept format, so that recovery is checked for
    // different creation flags.
    int vbb = gfx->createTexture(640, 480, "Virtual Backbuffer", 0, GFX_TEX_RENDER_TARGET);
    int plain = gfx->createTexture(32, 16, "plain", 0, GFX_TEX_SURFACE);
    int managed = gfx->createTexture(64, 32, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT);
    ASSERT_GE(vbb, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(managed, 0);
    // The pass and the scene stay open across the loss, because recovery has to bring both back.
    ASSERT_TRUE(gfx->beginRenderToTexture(vbb));
    gfx->beginScene();

    gfx->simulateDeviceLoss();
    // flip is where the loss gets noticed: it sets deviceLost, and a further flip while the device
    // is still gone leaves the flag set.
    gfx->flip(vbb, 0, 0);
    EXPECT_TRUE(gfx->deviceLost);
    EXPECT_FALSE(gfx->resetDevice());  // refused while lost
    gfx->flip(vbb, 0, 0);
    EXPECT_TRUE(gfx->deviceLost);

    // This only makes a reset possible again. The next flip performs the recovery itself, with no
    // resetDevice call from the test.
    gfx->endDeviceLoss();
    gfx->flip(vbb, 0, 0);
    EXPECT_FALSE(gfx->deviceLost);
    EXPECT_EQ(gfx->getDevice()->test_cooperative_level(), gpu::OK);
    // Drawing went back into the same texture, and the scene is open again.
    EXPECT_TRUE(gfx->renderingToTexture);
    EXPECT_EQ(gfx->sceneLevel, 1);
    // The handles are the integers from before the loss; each must still lead to a record with a
    // live device object behind it.
    for (int h : {vbb, plain, managed}) {
        const GfxTextureInfo* t = gfx->getTextureInfo(h);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->created);
        EXPECT_NE(t->object, 0);
    }
    EXPECT_EQ(gfx->getTextureWidth(plain), 32);
    EXPECT_EQ(gfx->getTextureWidth(managed), 64);
    EXPECT_EQ(gfx->getTextureFormat(managed), gpu::FMT_A8R8G8B8);
    // The restored target still draws and presents.
    setClear(0xFF406080);
    gfx->clear(GFX_CLEAR_TARGET);
    gfx->endScene();
    // With the offset (10, 20), texel (0, 0) of the target lands on the pixel read next.
    EXPECT_EQ(gfx->flip(vbb, 10, 20), 0);
    EXPECT_TRUE(channels_near(backPixel(10, 20), 0xFF406080));
    EXPECT_TRUE(gfx->endRenderToTexture());
    for (int h : {vbb, plain, managed}) gfx->releaseTexture(h);
}

TEST_F(GfxD3DTest, ResetFollowsTheWindowSizeAndAZeroAreaBecomesOnePixel) {
    // resetDevice takes no size, so it must read the new one from the window's client area.
    platform::set_window_client_size(window, 1024, 640, false);
    ASSERT_TRUE(gfx->resetDevice());
    EXPECT_EQ(gfx->width, 1024);
    EXPECT_EQ(gfx->height, 640);
    EXPECT_EQ(gfx->viewports[0].width, 1024);
    // The back buffer itself is asked too, since gfx->height could change without a new surface
    // behind it.
    gpu::surface_desc d;
    gfx->getDevice()->describe(gfx->getDevice()->back_buffer(), &d);
    EXPECT_EQ(d.height, 640);
}

TEST_F(GfxD3DTest, ColourKeyedBlitSkipsKeyPixelsOfAnyAlphaAndKeepsOthersWithAlpha) {
    // Kept format and no mipmaps, so the texels written are the texels read back and can be
    // compared exactly.
    int src = gfx->createTexture(4, 1, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
    int dst = gfx->createTexture(4, 1, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
    ASSERT_GE(src, 0);
    ASSERT_GE(dst, 0);
    writeTexture(src, {0xFFFF00FF, 0x10FF00FF, 0x80123456, 0xFF000000});
    gfx->fillTexture(dst, int(0xFF0000FF));
    // Width and height of -1 take the whole source. The key is compared on its low 24 bits, so
    // 0xFFFF00FF and 0x10FF00FF both match and leave the blue fill in place.
    gfx->blitTextureToTexture(dst, src, 0, 0, 0, 0, -1, -1, 0x00FF00FF);
    std::vector<uint32_t> out = readTexture(dst);
    // 0x80123456 arrives with its alpha of 0x80: the texel is copied, not blended over the blue.
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0x80123456, 0xFF000000}));
    // Colour key 0 cannot skip black: a plain copy.
    gfx->fillTexture(dst, int(0xFF0000FF));
    gfx->blitTextureToTexture(dst, src, 0, 0, 0, 0, -1, -1, 0);
    EXPECT_EQ(readTexture(dst)[3], 0xFF000000u);
    gfx->releaseTexture(src);
    gfx->releaseTexture(dst);
}

TEST_F(GfxD3DTest, BlitClipsANegativeSourceAndRefusesWhatFallsOutside) {
    int src = gfx->createTexture(10, 1, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
    int dst = gfx->createTexture(20, 1, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
    gfx->fillTexture(src, int(0xFFFF0000));
    gfx->fillTexture(dst, int(0xFF000000));
    // sx = -5, w = 10: five columns land at dx + 5.
    gfx->blitTextureToTexture(dst, src, 2, 0, -5, 0, 10, 1, 0);
    std::vector<uint32_t> out = readTexture(dst);
    // The first five of ten columns lie left of the source, so dx moves from 2 to 7 and columns 7
    // to 11 turn red.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(out[size_t(x)], x >= 7 && x < 12 ? 0xFFFF0000u : 0xFF000000u) << x;
    // A copy that clips to nothing copies nothing.
    gfx->fillTexture(dst, int(0xFF000000));
    // First a source range from -10 to -1, which ends before column 0, then a destination of 25 in
    // a texture 20 wide.
    gfx->blitTextureToTexture(dst, src, 0, 0, -10, 0, 10, 1, 0);
    gfx->blitTextureToTexture(dst, src, 25, 0, 0, 0, 10, 1, 0);
    for (uint32_t p : readTexture(dst)) EXPECT_EQ(p, 0xFF000000u);
    gfx->releaseTexture(src);
    gfx->releaseTexture(dst);
}

TEST_F(GfxD3DTest, BlitToTheScreenAndFillRect) {
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    int sprite = gfx->createTexture(8, 8, nullptr, gpu::FMT_A8R8G8B8, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
    std::vector<uint32_t> pixels(64, 0xFF30C030);
    pixels[0] = 0xFFFF00FF;  // keyed out
    writeTexture(sprite, pixels);
    // The 8x8 sprite covers x 100 to 107 and y 50 to 57. Its keyed first texel lets the black
    // background through at (100, 50).
    gfx->blitTexture(sprite, 100, 50, 0, 0, -1, -1, 0x00FF00FF);
    EXPECT_TRUE(channels_near(backPixel(100, 50), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(101, 50), 0xFF30C030));
    EXPECT_TRUE(channels_near(backPixel(107, 57), 0xFF30C030));
    EXPECT_TRUE(channels_near(backPixel(108, 57), 0xFF000000));
    gfx->releaseTexture(sprite);

    int before = gfx->getTextureCount();
    // The arguments are two corners, not a size: x 10 to 19 and y 10 to 14 are filled, with right
    // and bottom excluded.
    gfx->fillRect(10, 10, 20, 15, int(0xFFE0A010));
    EXPECT_EQ(gfx->getTextureCount(), before);  // the temporary texture is gone
    EXPECT_TRUE(channels_near(backPixel(10, 10), 0xFFE0A010));
    EXPECT_TRUE(channels_near(backPixel(19, 14), 0xFFE0A010));
    EXPECT_TRUE(channels_near(backPixel(20, 14), 0xFF000000));
    EXPECT_TRUE(channels_near(backPixel(19, 15), 0xFF000000));
}

// A grab of width and height -1 stretches the whole back buffer over the
// texture (the water reads its pictures at each pixel's place on screen);
// a grab of a size copies that rectangle as it stands.
TEST_F(GfxD3DTest, AWholeScreenGrabStretchesTheBackBufferOverTheTexture) {
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    // The right half becomes blue and the lower left quarter red, so the upper left quarter alone
    // stays black.
    gfx->fillRect(400, 0, 800, 600, int(0xFF0000FF));
    gfx->fillRect(0, 300, 400, 600, int(0xFFFF0000));
    const int whole = gfx->createTexture(32, 32, "whole", gpu::FMT_X8R8G8B8, GFX_TEX_RENDER_TARGET);
    const int corner = gfx->createTexture(32, 32, "corner", gpu::FMT_X8R8G8B8, GFX_TEX_RENDER_TARGET);
    // Each texel stands for 25 by 18.75 pixels. Texel (27, 4) comes from about (687, 84), in the
    // blue half, and texel (4, 27) from about (112, 515), in the red quarter.
    gfx->grabScreen(whole, 0, 0, 0, 0, -1, -1);
    gfx->grabScreen(corner, 0, 0, 0, 0, 32, 32);
    const std::vector<uint32_t> w = readTexture(whole), c = readTexture(corner);
    ASSERT_EQ(w.size(), 32u * 32u);
    ASSERT_EQ(c.size(), 32u * 32u);
    EXPECT_TRUE(channels_near(w[4 * 32 + 4], 0xFF000000));
    EXPECT_TRUE(channels_near(w[4 * 32 + 27], 0xFF0000FF));
    EXPECT_TRUE(channels_near(w[27 * 32 + 4], 0xFFFF0000));
    EXPECT_TRUE(channels_near(w[27 * 32 + 27], 0xFF0000FF));
    // The unstretched grab takes the 32x32 pixels at the origin, deep in the black quarter; a
    // stretched one would contain blue and red.
    for (uint32_t p : c) EXPECT_TRUE(channels_near(p, 0xFF000000));
    gfx->releaseTexture(whole);
    gfx->releaseTexture(corner);
}

TEST_F(GfxD3DTest, RenderToTextureDrawsIntoTheTextureOnly) {
    setClear(0xFF101010);
    gfx->clear(GFX_CLEAR_TARGET);
    int rt = gfx->createTexture(64, 32, "target", 0, GFX_TEX_RENDER_TARGET);
    int other = gfx->createTexture(64, 32, "other", 0, GFX_TEX_RENDER_TARGET);
    ASSERT_TRUE(gfx->beginRenderToTexture(rt));
    // The refused call must leave the first pass alone, since the clear below has to reach rt.
    EXPECT_FALSE(gfx->beginRenderToTexture(other));  // one pass at a time
    setClear(0xFF00C000);
    gfx->clear(GFX_CLEAR_TARGET);
    EXPECT_TRUE(gfx->endRenderToTexture());
    EXPECT_FALSE(gfx->endRenderToTexture());
    EXPECT_TRUE(channels_near(backPixel(5, 5), 0xFF101010));
    gfx->blitTexture(rt, 200, 100, 0, 0, -1, -1, 0);
    EXPECT_TRUE(channels_near(backPixel(200, 100), 0xFF00C000));
    // The 64x32 target drawn at (200, 100) ends at (263, 131), and column 264 still shows the grey
    // background.
    EXPECT_TRUE(channels_near(backPixel(263, 131), 0xFF00C000));
    EXPECT_TRUE(channels_near(backPixel(264, 131), 0xFF101010));
    gfx->releaseTexture(rt);
    gfx->releaseTexture(other);
}

TEST_F(GfxD3DTest, LockedPixelsReadBackInEachLayout) {
    struct Case {
        int format;
        int bytes;
        std::vector<uint8_t> pixel;
    };
    // Each layout as Direct3D stores it, little-endian.
    const Case cases[] = {
        {gpu::FMT_A8R8G8B8, 4, {0x11, 0x22, 0x33, 0x44}},
        {gpu::FMT_X8R8G8B8, 4, {0x11, 0x22, 0x33, 0xFF}},
        {gpu::FMT_R5G6B5, 2, {0x34, 0x12}},
        {gpu::FMT_A1R5G5B5, 2, {0x34, 0x92}},
        {gpu::FMT_A4R4G4B4, 2, {0x34, 0x12}},
        {gpu::FMT_R8G8B8, 3, {0x11, 0x22, 0x33}},
    };
    for (const Case& c : cases) {
        // Three texels make rows of 12, 6 or 9 bytes, so the pitch may be larger than the packed
        // row.
        int t = gfx->createTexture(3, 2, nullptr, c.format, GFX_TEX_KEEP_FORMAT | GFX_TEX_NO_MIPMAPS);
        ASSERT_GE(t, 0) << c.format;
        int format = 0, pitch = 0;
        auto* bits = static_cast<uint8_t*>(gfx->lockTexture(t, &format, &pitch));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(format, c.format);
        EXPECT_GE(pitch, 3 * c.bytes);
        // The last texel, column 2 of row 1, is addressed through the pitch; a wrong pitch or
        // texel size would put the bytes elsewhere.
        std::memcpy(bits + pitch + 2 * c.bytes, c.pixel.data(), size_t(c.bytes));
        gfx->unlockTexture(t, 0);
        // Locking anew makes the bytes travel through the texture and back in its own layout.
        bits = static_cast<uint8_t*>(gfx->lockTexture(t, &format, &pitch));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(bits + pitch + 2 * c.bytes, bits + pitch + 3 * c.bytes), c.pixel) << c.format;
        gfx->unlockTexture(t, 0);
        gfx->releaseTexture(t);
    }
}

// Locks hand their bytes on to later locks: none may show another lock's.
TEST_F(GfxD3DTest, ALockSeesOnlyItsOwnSurfacesBytes) {
    gpu::device* d = gfx->getDevice();
    gpu::surface_id white = 0, other = 0;
    ASSERT_EQ(d->create_texture(16, 16, 1, gpu::FMT_A8R8G8B8, gpu::pool::managed, &white), gpu::OK);
    ASSERT_EQ(d->create_texture(8, 4, 1, gpu::FMT_R5G6B5, gpu::pool::managed, &other), gpu::OK);
    gpu::locked_rect locked;
    ASSERT_EQ(d->lock_rect(white, nullptr, 0, &locked), gpu::OK);
    std::memset(locked.bits, 0xFF, size_t(locked.pitch) * 16);
    d->unlock_rect(white);
    // Gathers the rows without the padding a pitch may add, so that they compare with a packed
    // vector.
    auto bytes = [](const gpu::locked_rect& l, int rows, int rowBytes) {
        std::vector<uint8_t> out;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* line = static_cast<const uint8_t*>(l.bits) + y * l.pitch;
            out.insert(out.end(), line, line + rowBytes);
        }
        return out;
    };
    // A discarding lock starts black, and a reading one reads the surface,
    // both after the white texture's larger lock.
    ASSERT_EQ(d->lock_rect(other, nullptr, gpu::LOCK_DISCARD, &locked), gpu::OK);
    // Eight texels of two bytes give 16 bytes a row, and four rows give 64.
    EXPECT_EQ(bytes(locked, 4, 16), std::vector<uint8_t>(64, 0));
    uint8_t* corner = static_cast<uint8_t*>(locked.bits);
    // R5G6B5 keeps blue in its low five bits, which little-endian order puts in the first byte.
    corner[0] = 0x1F;  // blue in the first texel
    d->unlock_rect(other);
    // This lock stays open while the other texture is locked, so the two must not share memory.
    ASSERT_EQ(d->lock_rect(white, nullptr, 0, &locked), gpu::OK);
    gpu::locked_rect second;
    ASSERT_EQ(d->lock_rect(other, nullptr, gpu::LOCK_READONLY, &second), gpu::OK);
    EXPECT_NE(second.bits, locked.bits);
    std::vector<uint8_t> expected(64, 0);
    expected[0] = 0x1F;
    EXPECT_EQ(bytes(second, 4, 16), expected);
    EXPECT_EQ(bytes(locked, 16, 64), std::vector<uint8_t>(1024, 0xFF));
    d->unlock_rect(other);
    d->unlock_rect(white);
    // A part of the texture, read through a smaller lock.
    const gpu::rect part{2, 3, 5, 4};
    ASSERT_EQ(d->lock_rect(other, &part, gpu::LOCK_READONLY, &locked), gpu::OK);
    EXPECT_EQ(locked.pitch, 6);
    EXPECT_EQ(bytes(locked, 1, 6), std::vector<uint8_t>(6, 0));
    d->unlock_rect(other);
    d->release(white);
    d->release(other);
}

TEST_F(GfxD3DTest, ReferencesAndRecords) {
    int t = gfx->createTexture(16, 8, nullptr, 0, 0);
    ASSERT_GE(t, 0);
    char expected[32];
    // A texture created without a name is named after its handle.
    std::snprintf(expected, sizeof expected, "Bitmap %d", t);
    EXPECT_STREQ(gfx->getTextureInfo(t)->name, expected);
    EXPECT_EQ(gfx->getTextureSize(t), 16 * 8 * 4);
    EXPECT_EQ(gfx->getTextureFormat(t), gpu::FMT_A8R8G8B8);  // the default format, supported as is
    // The count is now two: the first release keeps the record and the second removes it, after
    // which the queries answer null, -1 and 0.
    gfx->addTextureRef(t);
    gfx->releaseTexture(t);
    EXPECT_NE(gfx->getTextureInfo(t), nullptr);
    gfx->releaseTexture(t);
    EXPECT_EQ(gfx->getTextureInfo(t), nullptr);
    EXPECT_EQ(gfx->getTextureFormat(t), -1);
    EXPECT_EQ(gfx->getTextureWidth(t), 0);
    int keep = gfx->createTexture(4, 4, nullptr, 0, GFX_TEX_PERSISTENT);
    gfx->releaseTexture(keep);
    EXPECT_NE(gfx->getTextureInfo(keep), nullptr);  // persistent records stay
    int dup = gfx->duplicateTexture(keep);
    EXPECT_GE(dup, 0);
    EXPECT_NE(dup, keep);
    // A null bitmap and one without content are both refused with GFX_NONE.
    EXPECT_EQ(gfx->createTextureFromBitmap(nullptr, 0, 0), GFX_NONE);
    GfxDib empty;
    EXPECT_EQ(gfx->createTextureFromBitmap(&empty, 0, 0), GFX_NONE);
}

TEST_F(GfxD3DTest, CursorImageFromTheTextureSetIsDrawnWhenTheWindowSystemRefusesIt) {
    qvtest::TempDir dir;
    // A 4 x 4 TGA, 32 bits, top row first: opaque red with a transparent corner.
    std::string tga(18, '\0');
    // Header fields of an uncompressed true-colour TGA: type 2, the low bytes of width and height,
    // 32 bits per pixel, and 0x28 for eight alpha bits with the top row first.
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 32;
    tga[17] = 0x28;
    // Pixels are stored blue, green, red, alpha. The explicit length of 4 is needed because a
    // plain string literal would stop at its first zero byte. Pixel 15 is column 3 of row 3.
    for (int i = 0; i < 16; ++i) tga += i == 15 ? std::string("\0\0\0\0", 4) : std::string("\0\0\xff\xff", 4);
    dir.write("pointer.tga", tga);
    // The set has to be listed before resfs_open can find it by name. The list outlives this test,
    // so the entry is taken off again at the end.
    resfs_archive_defs.push_back({"pointers", {{dir.str() + "/", false, {"*"}}}});
    gfx->textureSetA = resfs_open("pointers");
    ASSERT_GT(gfx->textureSetA, 0);

    EXPECT_EQ(gfx->setCursorImage("missing.tga", 0, 0), -1);
    ASSERT_EQ(gfx->setCursorImage("pointer.tga", 1, 1), 0);
    EXPECT_EQ(gfx->cursorFile, "pointer.tga");
    // SDL's offscreen driver has no colour pointers: the device draws it.
    EXPECT_TRUE(gfx->getDevice()->cursor_drawn());
    // showCursor returns the previous state: 0 here, and 1 when the pointer is hidden below.
    EXPECT_EQ(gfx->showCursor(true), 0);
    EXPECT_EQ(gfx->setCursorPosition(300, 200), 0);
    setClear(0xFF000000);
    gfx->clear(GFX_CLEAR_TARGET);
    gfx->flip(-1, 0, 0);
    // The hot spot (1, 1) sits at (300, 200), so the image spans (299, 199) to (302, 202), with
    // the transparent corner at its last pixel.
    EXPECT_TRUE(channels_near(gfx->getDevice()->read_window_pixel(299, 199), 0xFFFF0000));
    EXPECT_TRUE(channels_near(gfx->getDevice()->read_window_pixel(302, 202), 0xFF000000));  // transparent corner
    EXPECT_TRUE(channels_near(gfx->getDevice()->read_window_pixel(310, 210), 0xFF000000));
    // Never into the back buffer.
    EXPECT_TRUE(channels_near(backPixel(299, 199), 0xFF000000));
    EXPECT_EQ(gfx->showCursor(false), 1);
    // Hiding takes effect in the window with the next present.
    gfx->flip(-1, 0, 0);
    EXPECT_TRUE(channels_near(gfx->getDevice()->read_window_pixel(299, 199), 0xFF000000));
    // A reset sets the pointer again.
    ASSERT_TRUE(gfx->resetDevice());
    EXPECT_TRUE(gfx->getDevice()->cursor_drawn());
    resfs_close_set(gfx->textureSetA);
    resfs_archive_defs.pop_back();
}

}  // namespace

namespace {

// A stage that sampled a texture of one level without mipmaps samples the
// next texture bound there with its own again: a checkerboard drawn at a
// quarter of its size shows its grey mip level, the one-level board its
// black texel of level 0.
TEST_F(GfxD3DTest, MipmapsAreSampledAgainAfterATextureOfOneLevel) {
    gpu::device* d = gfx->getDevice();
    // Level count 0 asks for the full chain down to 1x1, as in Direct3D; those lower levels are
    // filled by generate_mipmaps.
    auto checkerboard = [&](int levels) {
        gpu::surface_id t = 0;
        EXPECT_EQ(d->create_texture(8, 8, levels, gpu::FMT_A8R8G8B8, gpu::pool::managed, &t), gpu::OK);
        gpu::locked_rect locked;
        EXPECT_EQ(d->lock_rect(t, nullptr, 0, &locked), gpu::OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Even sums are black, so texel (0, 0) is black. Each 2x2 block holds two black
                // and two white texels and averages to about 0x80, which makes the smaller levels
                // plain grey.
                const uint32_t c = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
                std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &c, 4);
            }
        d->unlock_rect(t);
        if (levels != 1) EXPECT_EQ(d->generate_mipmaps(t), gpu::OK);
        return t;
    };
    const gpu::surface_id one = checkerboard(1), chain = checkerboard(0);
    // Point filtering takes one texel of one level, so grey cannot come from blending neighbours
    // of level 0.
    for (int type : {gpu::SAMP_MINFILTER, gpu::SAMP_MAGFILTER, gpu::SAMP_MIPFILTER})
        d->set_sampler_state(0, type, gpu::TEXF_POINT);
    d->set_texture_stage_state(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    d->set_texture_stage_state(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    d->set_texture_stage_state(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    d->set_render_state(gpu::RS_ZENABLE, 0);
    d->set_render_state(gpu::RS_CULLMODE, 1);
    d->set_render_state(gpu::RS_ALPHABLENDENABLE, 0);
    d->set_fvf(gpu::FVF_XYZRHW | 1u << gpu::FVF_TEXCOUNT_SHIFT);
    // The field order has to follow the vertex format set above: a transformed position with rhw,
    // then one texture coordinate pair.
    struct {
        float x, y, z, rhw, u, v;
    } quad[4] = {{100, 100, 0.5f, 1, 0, 0}, {102, 100, 0.5f, 1, 1, 0}, {102, 102, 0.5f, 1, 1, 1},
                 {100, 102, 0.5f, 1, 0, 1}};
    // The order alternates so that the chain is drawn after the one-level texture twice. Eight
    // texels over two pixels are four per pixel, which selects level 2 where it exists.
    const struct {
        gpu::surface_id texture;
        uint32_t expected;
    } draws[] = {{one, 0xFF000000}, {chain, 0xFF808080}, {one, 0xFF000000}, {chain, 0xFF808080}};
    for (const auto& draw : draws) {
        d->set_texture(0, draw.texture);
        ASSERT_EQ(d->draw_primitive_up(gpu::PT_TRIANGLEFAN, 2, quad, sizeof quad[0]), gpu::OK);
        EXPECT_TRUE(qvgl::channels_near(backPixel(100, 100), draw.expected, 3)) << (draw.texture == one ? "one" : "chain");
    }
    // Unbound before the release, so the stage no longer refers to a texture about to go.
    d->set_texture(0, 0);
    d->release(one);
    d->release(chain);
}

}  // namespace
