// The 2D-only frame, the flash clear and the screen flash.
#include "scene/frame2d.h"

#include "core/core.h"
#include "render/render.h"
#include "scene/batch.h"
#include "scene/scene_services.h"
#include "world/world.h"

// Opens and closes a 2D-only frame and tints its background with a fading flash. screen_flash
// stores a colour and a level, which g2d_clear reads at the next clear. The g2d_frame constructor
// finishes a parked frame, begins the scene, clears and sets the 2D states; the destructor ends
// the scene before the pump and present hooks run.
uint32_t screen_flash_colour = 0x000000FFu;
int screen_flash_level = 0;
g2d_frame* g2d_pending_frame = nullptr;
uint8_t g2d_untextured = 0;

void screen_flash(int kind) {
    static constexpr uint32_t colours[4] = {0xFF0000FFu, 0xFFFFFFFFu, 0x00FFFFFFu, 0xA65338FFu};
    if (kind < 0 || kind > 3) return;
    screen_flash_colour = colours[kind];
    screen_flash_level = 500;
}

g2d_frame::g2d_frame() {
    // The parked frame must go first: its destructor ends its own scene, which may not happen
    // after the new beginScene. The pointer is cleared before the release, so it never refers to a
    // freed frame.
    if (g2d_pending_frame) {
        g2d_frame* parked = g2d_pending_frame;
        g2d_pending_frame = nullptr;
        parked->release();
    }
    if (gfx) {
        gfx->beginScene();
        g2d_clear();
        gfx->identityMWM();
        gfx->setState(GFX_STATE_FOGENABLE, 0);
        gfx->setState(GFX_STATE_LIGHTING, 0);
        gfx->setState(GFX_STATE_ZENABLE, 0);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
        gfx->setState(GFX_STATE_AMBIENT, int(0xFFFFFFFEu));
        gfx->setState(GFX_STATE_CULLMODE, 3);
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->flushText();
    }
    g2d_untextured_end();
    g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1);
}

g2d_frame::~g2d_frame() {
    if (gfx) gfx->endScene();
    if (scene_host_hooks.pump_messages) scene_host_hooks.pump_messages();
    if (scene_host_hooks.present_frame) scene_host_hooks.present_frame();
}

void g2d_clear() {
    if (!gfx) return;
    float depth = 1.0f;
    gfx->setClearValue(GFX_CLEAR_VALUE_DEPTH, &depth);
    int level = screen_flash_level;
    // Takes one byte of the flash colour and scales it by level/1000. For 0xA65338FF at level 500,
    // red 166 becomes 83 and blue 56 becomes 28.
    auto part = [&](int shift) { return uint32_t(muldiv_sat(int((screen_flash_colour >> shift) & 255), level, 1000)) & 255; };
    // Repacks red, green and blue from the top three bytes into the device's order under a full
    // alpha; the flash colour's lowest byte is not used.
    int colour = int(0xFF000000u | part(24) << 16 | part(16) << 8 | part(8));
    gfx->setClearValue(GFX_CLEAR_VALUE_COLOUR, &colour);
    gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
}

void g2d_untextured_begin() {
    if (g2d_untextured) return;
    g2d_untextured = 1;
    if (!gfx) return;
    gfx->setTexture(GFX_NONE, 0);
    gfx->setTextureStageState(0, 1, 4);  // COLOROP MODULATE
}

void g2d_untextured_end() {
    if (!g2d_untextured) return;
    g2d_untextured = 0;
    if (gfx) gfx->setTexture(GFX_NONE, 0);
}

void g2d_device_state(int state, int value) {
    // The cast gives null both for a null device and for one of another type, so one test covers
    // both.
    auto* d3d = dynamic_cast<GfxD3D*>(gfx);
    if (!d3d || !d3d->getDevice()) return;
    d3d->getDevice()->set_render_state(state, uint32_t(value));
}

void frame2d_reset() {
    delete g2d_pending_frame;
    g2d_pending_frame = nullptr;
    screen_flash_colour = 0x000000FFu;
    screen_flash_level = 0;
    g2d_untextured = 0;
}
