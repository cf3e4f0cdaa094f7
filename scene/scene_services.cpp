#include "scene/scene_services.h"

#include "render/render.h"

scene_host_hook_table scene_host_hooks{};
int screen_flash_level = 0;

namespace {
bool frame_open = false;
}

void g2d_frame_open() {
    if (frame_open) return;
    frame_open = true;
    if (!gfx) return;
    gfx->beginScene();
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
}

void g2d_frame_close() {
    if (!frame_open) return;
    frame_open = false;
    if (gfx) gfx->endScene();
    if (scene_host_hooks.present_frame) scene_host_hooks.present_frame();
}

bool g2d_frame_is_open() { return frame_open; }

void stars_init() {}
void asteroid_clock_reset() {}
void asteroid_fields_age(int, bool) {}
void g2d_shutdown() {}
