/*
 * Gives the scene code its clocks, mouse, screen size and HUD values through a table of hooks the
 * host may fill, with a fixed start value wherever a hook is null. It also opens and closes the
 * pending 2D frame and frees the 2D layer's resources.
 */
#include "scene/scene_services.h"

#include "core/core.h"
#include "render/render.h"
#include "scene/backdrop.h"
#include "scene/bitmap2d.h"
#include "scene/frame2d.h"
#include "scene/text2d.h"

scene_host_hook_table scene_host_hooks{};

namespace {
int value_or(const int* p, int start) { return p ? *p : start; }
}  // namespace

int scene_frame_ms() { return value_or(scene_host_hooks.frame_ms, 100); }
int scene_frame_clock_ms() { return value_or(scene_host_hooks.frame_clock_ms, 0); }
int scene_hud_blink() { return scene_host_hooks.hud_blink ? scene_host_hooks.hud_blink() : 0; }
int scene_blink_phase() { return value_or(scene_host_hooks.blink_phase, 0); }
int scene_hud_pulse() { return value_or(scene_host_hooks.hud_pulse, 1); }
int scene_game_minutes() { return value_or(scene_host_hooks.game_minutes, 0); }
int scene_mouse_x() { return value_or(scene_host_hooks.mouse_x, 0); }
int scene_mouse_y() { return value_or(scene_host_hooks.mouse_y, 0); }
int scene_mouse_buttons() { return value_or(scene_host_hooks.mouse_buttons, 0); }
// The hook comes first, then the device's width if positive, then 640.
int scene_screen_width() { return value_or(scene_host_hooks.screen_width, gfx && gfx->width > 0 ? gfx->width : 640); }
int scene_screen_height() {
    return value_or(scene_host_hooks.screen_height, gfx && gfx->height > 0 ? gfx->height : 480);
}
// Scales a length laid out for a screen 480 high: 10 units at a height of 960 give 20.
int h_units(int n) { return float_muldiv(float(n), float(scene_screen_height()), 480.0f); }
int w_units(int n) { return float_muldiv(float(n), float(scene_screen_width()), 640.0f); }

void g2d_frame_open() {
    if (!g2d_pending_frame) g2d_pending_frame = new g2d_frame;
}

void g2d_frame_close() {
    if (!g2d_pending_frame) return;
    g2d_frame* frame = g2d_pending_frame;
    // Cleared before the release, so the global never points at a frame being released.
    g2d_pending_frame = nullptr;
    frame->release();
}

bool g2d_frame_is_open() { return g2d_pending_frame != nullptr; }

int scene_fade_level = 0;
void g2d_shutdown() {
    skybox_release();
    g2d_texture_cache_clear();
    if (gfx && scene_sun_light >= 0) {
        gfx->deleteLight(scene_sun_light);
        // With -1 stored, a second shutdown does not delete the light again.
        scene_sun_light = -1;
    }
    g2d_fonts_shutdown();
}
