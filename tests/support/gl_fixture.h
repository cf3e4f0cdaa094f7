/*
 * Gives render tests a real device to draw on and lets them check the result by pixel value. The
 * fixture starts the video, makes a window and creates the device on it; a test then draws, and
 * reads back through short locks of the back buffer or a texture. Colours come out of back buffer
 * reads as 0xAARRGGBB, ready for the tolerant comparison. Each test gets its own window and
 * device, while the video stays started between tests.
 */
#pragma once
// A GfxD3D on an 800 x 600 window of SDL's offscreen driver, with helpers
// that read and write pixels through the device layer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/test_support.h"

namespace qvgl {

// Each channel of two 0xAARRGGBB colours within `tolerance`.
inline ::testing::AssertionResult channels_near(uint32_t actual, uint32_t expected, int tolerance = 2) {
    // Alpha is compared too. With tolerance 2, 0xFF406080 against 0xFF406083 fails on blue, 128 to
    // 131.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

inline void pin_driver_libraries() { qvtest::pin_gl_driver_libraries(); }

// Handles no message: each one is answered with 0.
inline intptr_t quiet_procedure(platform::window_handle, unsigned, uintptr_t, intptr_t) { return 0; }

class DeviceFixture : public ::testing::Test {
protected:
    // Each step needs the one before: driver choice, video, window, device. A failed assertion
    // only leaves this function, so a derived SetUp must check HasFatalFailure() before it uses
    // `gfx`.
    void SetUp() override {
        qvtest::use_offscreen_video();
        std::string error;
        ASSERT_TRUE(platform::video_start(&error)) << error;
        window = platform::create_window("gl test", 800, 600, platform::window_style::captioned, false,
                                         quiet_procedure, &error);
        ASSERT_NE(window, nullptr) << error;
        gfx = std::make_unique<GfxD3D>();
        ASSERT_EQ(gfx->createDevice(nullptr, window), 1) << gfx->getLastError();
        gfx->defaultTextureFormat = 21;
        pin_driver_libraries();
    }
    void TearDown() override {
        // The device was created on the window, so it goes first.
        gfx.reset();
        // The video stays on for the whole program: stopping it would unload
        // the OpenGL driver, whose allocations then look like leaks.
        platform::destroy_window(window);
    }

    void setClear(uint32_t colour) {
        int value = int(colour);
        gfx->setClearValue(GFX_CLEAR_VALUE_COLOUR, &value);
    }
    // One pixel of the back buffer as 0xAARRGGBB.
    uint32_t backPixel(int x, int y) {
        gpu::device* d = gfx->getDevice();
        gpu::rect r{x, y, x + 1, y + 1};
        gpu::locked_rect locked;
        // The marker for a failed lock is itself a possible colour, so a test should not expect
        // 0xDEADBEEF.
        if (gpu::failed(d->lock_rect(d->back_buffer(), &r, gpu::LOCK_READONLY, &locked))) return 0xDEADBEEF;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        // Only one pixel is locked, so `bits` points straight at it and no pitch is needed.
        uint32_t p = gpu::pixel_to_argb(desc.format, static_cast<const uint8_t*>(locked.bits));
        d->unlock_rect(d->back_buffer());
        return p;
    }
    // Writes and reads an A8R8G8B8 texture, rows top first.
    void writeTexture(int handle, const std::vector<uint32_t>& pixels) {
        int format = 0, pitch = 0;
        auto* bits = static_cast<uint8_t*>(gfx->lockTexture(handle, &format, &pitch));
        ASSERT_NE(bits, nullptr);
        int w = gfx->getTextureWidth(handle);
        // Rows are `pitch` bytes apart, which may be more than width * 4. At width 4, pixel 6
        // lands in row 1, column 2, at byte pitch + 8. The caller must pass no more than width *
        // height pixels.
        for (size_t i = 0; i < pixels.size(); ++i)
            std::memcpy(bits + (i / size_t(w)) * size_t(pitch) + (i % size_t(w)) * 4, &pixels[i], 4);
        gfx->unlockTexture(handle, 0);
    }
    std::vector<uint32_t> readTexture(int handle) {
        int format = 0, pitch = 0;
        auto* bits = static_cast<uint8_t*>(gfx->lockTexture(handle, &format, &pitch));
        // A failed lock gives an empty vector, not a test failure.
        if (!bits) return {};
        int w = gfx->getTextureWidth(handle), h = gfx->getTextureHeight(handle);
        std::vector<uint32_t> out(size_t(w) * size_t(h));
        for (size_t i = 0; i < out.size(); ++i)
            std::memcpy(&out[i], bits + (i / size_t(w)) * size_t(pitch) + (i % size_t(w)) * 4, 4);
        gfx->unlockTexture(handle, 0);
        return out;
    }

    // Lit pixels (any channel above 64) of the back buffer's rectangle
    // l..r-1, t..b-1, with their bounding box.
    struct LitArea {
        // Starts inverted so that the first lit pixel sets all four edges; with count 0, left
        // stays greater than right.
        int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    LitArea litArea(int l, int t, int r, int b) {
        LitArea out;
        gpu::device* d = gfx->getDevice();
        gpu::rect area{l, t, r, b};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &area, gpu::LOCK_READONLY, &locked))) return out;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                // The locked bits begin at (l, t), hence the subtraction.
                const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y - t) * size_t(locked.pitch);
                uint32_t p = gpu::pixel_to_argb(desc.format, row + size_t(x - l) * 4);
                // Alpha is left out, so opaque black is not lit.
                if (((p >> 16 & 255) | (p >> 8 & 255) | (p & 255)) <= 64) continue;
                ++out.count;
                out.left = std::min(out.left, x), out.right = std::max(out.right, x);
                out.top = std::min(out.top, y), out.bottom = std::max(out.bottom, y);
            }
        d->unlock_rect(d->back_buffer());
        return out;
    }

    platform::window_handle window = nullptr;
    // Hides the global `gfx` inside the class; a derived fixture that installs this device must
    // write ::gfx.
    std::unique_ptr<GfxD3D> gfx;
};

}  // namespace qvgl
