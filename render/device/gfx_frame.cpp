// GfxD3D: the frame cycle, clearing, presentation, device loss and screenshots.
#include "core/core.h"
#include "platform/platform.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

// Runs the frame: scenes are opened and closed around drawing, flip shows the result, and lost
// devices are waited for and reset. Scene calls nest through sceneLevel, and only the outermost
// pair reaches the device. flip and waitForDevice keep that level across a present or reset by
// reopening the device's scene when the level is above zero. Rendering to a texture swaps the
// device's target and keeps the old one in savedTarget until endRenderToTexture puts it back.
void GfxD3D::beginScene() {
    if (!device) return;
    // The last flip found the device still busy, so its present is tried once more before new
    // drawing starts.
    if (presentPending) {
        device->present();
        presentPending = false;
    }
    if (sceneLevel == 0) device->begin_scene();
    ++sceneLevel;
}

void GfxD3D::endScene() {
    if (sceneLevel < 1) {
        sceneLevel = 0;
        return;
    }
    --sceneLevel;
    if (sceneLevel == 0) {
        // Text still waiting has to be drawn while the device's scene is open, so this comes
        // before end_scene.
        flushText();
        if (device) failed(device->end_scene());
    }
}

void GfxD3D::setClearValue(int kind, const void* value) {
    if (!value) return;
    // kind also fixes the type behind the pointer: int for colour and stencil, float for depth.
    switch (kind) {
        case GFX_CLEAR_VALUE_COLOUR: clearColour = *static_cast<const int*>(value); break;
        case GFX_CLEAR_VALUE_DEPTH: clearDepth = *static_cast<const float*>(value); break;
        case GFX_CLEAR_VALUE_STENCIL: clearStencil = *static_cast<const int*>(value); break;
        default: break;
    }
}

void GfxD3D::clear(unsigned flags) {
    if (!device || !(flags & 7)) return;
    unsigned deviceFlags = flags & 7;
    gpu::result r;
    if (renderingToTexture) {
        r = device->clear(nullptr, 0, deviceFlags, uint32_t(clearColour), clearDepth, uint32_t(clearStencil));
    } else {
        const GfxViewport& v = viewports[size_t(currentViewport)];
        // The device wants edges, not sizes: x = 100 with width 200 gives a right edge of 300.
        // This keeps the clear inside the current viewport.
        gpu::rect area{v.x, v.y, v.x + v.width, v.y + v.height};
        r = device->clear(&area, 1, deviceFlags, uint32_t(clearColour), clearDepth, uint32_t(clearStencil));
    }
    failed(r);
}

int GfxD3D::flip(int texture, int x, int y) {
    if (!device) return -1;
    gpu::result r = gpu::OK;
    if (sceneLevel != 0) {
        gfx_log.errorValue("Begin/End block opened at Flip call. level: ", sceneLevel);
        // Only the device's scene ends here; sceneLevel is kept, so reopen can restore the scene
        // for callers still inside their begin and end pair.
        r = device->end_scene();
        failed(r);
    }
    unsigned now = platform::time_ms();
    // Unsigned subtraction stays right when the millisecond counter wraps. A gap of 16 ms gives
    // 0.016 seconds.
    frameSeconds = float(now - lastFlipTime) * 0.001f;
    lastFlipTime = now;
    if (now - lastAgingTime > 999) {
        runTextureAging(now);
        lastAgingTime = now;
    }
    auto reopen = [&] {
        if (sceneLevel != 0) r = device->begin_scene();
    };
    r = device->test_cooperative_level();
    if (r == gpu::ERR_DEVICELOST) {
        // Nothing can be presented or reset yet, so the caller gets the error and a later flip
        // tests again.
        deviceLost = true;
        reopen();
        return r;
    }
    if (r == gpu::ERR_DEVICENOTRESET) {
        deviceLost = false;
        // The blank surface is in the default pool, which must be emptied before a Direct3D 9
        // reset, so texture rendering stops first and is started again after it.
        endRenderToTexture();
        resetDevice();
        beginRenderToTexture(texture);
        reopen();
        return r;
    }
    if (gpu::failed(r)) {
        reopen();
        return r;
    }
    GfxTextureInfo* info = texture >= 0 ? findRecord(texture) : nullptr;
    if (info) {
        ensureCreated(*info);
        gpu::surface_id back = device->back_buffer();
        if (renderingToTexture && blankSurface) {
            gpu::rect whole{0, 0, width, height};
            r = device->stretch_rect(blankSurface, &whole, back, &whole, false);
        }
        if (info->object) copySurface(back, info->object, x, y, 0, 0, info->width, info->height, 0);
    }
    r = device->present();
    // A busy device is not waited for; the next beginScene repeats the present.
    presentPending = r == gpu::ERR_WASSTILLDRAWING;
    failed(r);
    reopen();
    return r;
}

void GfxD3D::waitForDevice() {
    if (!device) return;
    for (;;) {
        gpu::result r = device->test_cooperative_level();
        if (r == gpu::ERR_DEVICELOST) {
            deviceLost = true;
            if (gfxDeviceHooks.pumpMessages) gfxDeviceHooks.pumpMessages();
            // Only a lost device keeps the loop going, with a test about every 100 ms; other
            // results leave it, after a reset if one is due.
            platform::sleep_ms(100);
            continue;
        }
        if (r == gpu::ERR_DEVICENOTRESET) {
            deviceLost = false;
            resetDevice();
            if (sceneLevel != 0) device->begin_scene();
        }
        return;
    }
}

int GfxD3D::saveScreenShot(const char* file) {
    if (!device) {
        gfx_log.error("Can't get render target");
        return 0;
    }
    // A failure to write the file is not reported, as the caller expects.
    device->save_surface_png(device->back_buffer(), file);
    return 1;
}

// ---- render to texture ----

bool GfxD3D::beginRenderToTexture(int handle) {
    if (!device || renderingToTexture) return false;
    GfxTextureInfo* info = handle >= 0 ? findRecord(handle) : nullptr;
    if (!info) return false;
    ensureCreated(*info);
    clear(GFX_CLEAR_TARGET);
    gpu::surface_id saved = device->render_target();
    gpu::surface_desc desc;
    if (!device->describe(saved, &desc)) {
        lastError = gpu::error_name(gpu::ERR_INVALIDCALL);
        return false;
    }
    if (failed(device->set_render_target(info->object))) return false;
    gpu::surface_id blank = 0;
    gpu::result r = device->create_offscreen_plain_surface(desc.width, desc.height, desc.format,
                                                           gpu::pool::default_pool, &blank);
    if (!gpu::failed(r)) r = device->color_fill(blank, nullptr, 0);
    if (failed(r)) {
        if (blank) device->release(blank);
        // Undoes the target switch. The members are set only after this point, so a failed start
        // leaves the object as if not rendering to a texture.
        device->set_render_target(saved);
        return false;
    }
    savedTarget = saved;
    blankSurface = blank;
    renderingToTexture = true;
    return true;
}

bool GfxD3D::endRenderToTexture() {
    if (!device || !renderingToTexture) return false;
    if (blankSurface) device->release(blankSurface);
    // Zeroed before the target is restored, so if that fails and the caller tries again, the
    // surface is not released twice.
    blankSurface = 0;
    if (failed(device->set_render_target(savedTarget))) return false;
    savedTarget = 0;
    renderingToTexture = false;
    return true;
}
