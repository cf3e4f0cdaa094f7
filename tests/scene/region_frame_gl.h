#pragma once
// One frame of a region drawn on black by the offscreen device, the back
// buffer read back as 0xAARRGGBB, rows top first (empty when it cannot be read).
#include <cstdint>
#include <vector>

#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

namespace qvtest {

// `after_scene`, when given, draws into the frame after the region (what the
// frame's later passes would draw).
inline std::vector<uint32_t> region_frame_gl(GfxD3D& device, region* r, int width, int height,
                                             void (*after_scene)() = nullptr) {
    const int black = int(0xFF000000u);
    const float far = 1.0f;
    device.setClearValue(GFX_CLEAR_VALUE_COLOUR, &black);
    device.setClearValue(GFX_CLEAR_VALUE_DEPTH, &far);
    device.beginScene();
    device.clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    device.setState(GFX_STATE_ZENABLE, 1);
    device.setState(GFX_STATE_ZWRITEENABLE, 1);
    const zrMatrix identity;
    device.setWVM(&identity);
    device.setMWM(&identity);
    scene_fade_level = -128;
    scene_draw_region(r);
    if (after_scene) after_scene();
    ShaderMgr::instance()->finishFrame();
    device.endScene();
    std::vector<uint32_t> out(size_t(width) * size_t(height), 0);
    gpu::device* dev = device.getDevice();
    gpu::rect all{0, 0, width, height};
    gpu::locked_rect locked;
    if (gpu::failed(dev->lock_rect(dev->back_buffer(), &all, gpu::LOCK_READONLY, &locked))) return {};
    gpu::surface_desc desc;
    dev->describe(dev->back_buffer(), &desc);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = gpu::pixel_to_argb(
                desc.format, static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch) + size_t(x) * 4);
    dev->unlock_rect(dev->back_buffer());
    return out;
}

}  // namespace qvtest
