// The Direct3D device in a real window (an X display, xvfb under the test
// command): created, shown, cleared and presented.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "render/device/gfx_d3d.h"

namespace {

// Runs the device against a window from the platform layer instead of the shared fixture, with a
// callback that answers 0 to each message. Video starts first, then the window is made and shown,
// then the device draws three frames.
intptr_t quiet(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

TEST(GfxD3DWindow, OpensInAWindowAndPresents) {
    std::string error;
    ASSERT_TRUE(platform::video_start(&error)) << error;
    platform::window_handle window =
        platform::create_window("device", 640, 480, platform::window_style::captioned, false, quiet, &error);
    ASSERT_NE(window, nullptr) << error;
    platform::show_window(window);
    {
        // The inner scope destroys the device while its window still exists.
        GfxD3D gfx;
        ASSERT_EQ(gfx.createDevice(nullptr, window), 1) << gfx.getLastError();
        EXPECT_EQ(std::string(gfx.getDeviceDescription()).rfind("HAL (hw vp): ", 0), 0u);
        int colour = int(0xFF0080FF);
        gfx.setClearValue(GFX_CLEAR_VALUE_COLOUR, &colour);
        for (int frame = 0; frame < 3; ++frame) {
            gfx.beginScene();
            gfx.clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
            gfx.endScene();
            EXPECT_EQ(gfx.flip(-1, 0, 0), 0) << gfx.getLastError();
        }
        // Success is 1, the reverse of flip's 0; /dev/null discards the picture.
        EXPECT_EQ(gfx.saveScreenShot("/dev/null"), 1);
    }
    platform::destroy_window(window);
}

}  // namespace
