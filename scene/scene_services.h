#pragma once
// Stand-ins for the 2D layer's services that start-up, the main loop and the
// menu call, until the 2D layer and the space backdrop land (they replace
// these here). The 2D frame is real: it brackets a frame on the renderer and
// presents it through the application's present hook.

// Starts a 2D-only frame (beginScene, clear) unless one is open.
void g2d_frame_open();
// Ends the open 2D frame (endScene) and presents it; nothing when none is open.
void g2d_frame_close();
bool g2d_frame_is_open();

// What the 2D layer needs of the application above it (filled at start-up).
struct scene_host_hook_table {
    void (*present_frame)();
};
extern scene_host_hook_table scene_host_hooks;

// Fills the background star table (stand-in: nothing).
void stars_init();
// Resets the asteroid fields' clock (stand-in: nothing).
void asteroid_clock_reset();
// Ages the asteroid fields by `ms`; `purge_all` drops every field (stand-in: nothing).
void asteroid_fields_age(int ms, bool purge_all);
// Frees the 2D layer (sky box, texture cache, light, fonts) (stand-in: nothing).
void g2d_shutdown();
// The screen-flash level, counted down by the main loop.
extern int screen_flash_level;
