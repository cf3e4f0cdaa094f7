#pragma once
// The 2D-only frame, the clear in the screen-flash colour, the screen flash,
// the untextured switch and the device states the
// 2D layer sets outside the render-state cache.
#include <cstdint>

// The flash: red in bits 24..31, green 16..23, blue 8..15; the level
// (0..1000) scales it and the main loop counts it down by the frame time.
extern uint32_t screen_flash_colour;
extern int screen_flash_level;
// Kinds 0..3 (red, white, cyan, amber) start a flash at level 500; any
// other kind changes nothing.
void screen_flash(int kind);

// A frame that draws only in 2D (main menu, loading and connect screens).
// Built, it ends a parked frame, begins the scene, clears in the flash
// colour and sets the 2D states; destroyed, it ends the scene, pumps the
// messages and presents the frame.
class g2d_frame {
public:
    g2d_frame();
    ~g2d_frame();
    g2d_frame(const g2d_frame&) = delete;
    g2d_frame& operator=(const g2d_frame&) = delete;
    // Ends the frame and frees it (a frame made with new).
    void release() { delete this; }
};
// The one heap frame the main loop may leave open; null otherwise.
extern g2d_frame* g2d_pending_frame;

// Clears target, depth and stencil of the current viewport: depth 1.0, the
// colour the flash colour scaled by the flash level (black at level 0).
void g2d_clear();

// Untextured 3D drawing: stage 0 unbound and modulating.
extern uint8_t g2d_untextured;
void g2d_untextured_begin();
void g2d_untextured_end();

// Sets a Direct3D render state (by its number) on the drawing device itself,
// outside the render-state cache; nothing on a device without one (the
// console device).
void g2d_device_state(int state, int value);
constexpr int g2d_rs_alphatestenable = 15;

// Every value above back to its start (tests).
void frame2d_reset();
