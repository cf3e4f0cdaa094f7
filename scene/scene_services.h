#pragma once
// What the 2D layer and the HUD take from the application above them, and
// the stand-ins for the space backdrop's services that start-up and the main
// loop call until the backdrop lands.
#include <cstdint>

// The application's side of the 2D layer and the HUD, filled by the shell at
// start-up (tests fill it with fakes). Every entry may be null: a null call is
// skipped and a null value reads as its start value (the accessors below).
struct scene_host_hook_table {
    void (*present_frame)() = nullptr;  // shows the finished frame
    void (*pump_messages)() = nullptr;  // sound and window messages
    void (*key_inject)(int code) = nullptr;
    void (*set_screen)(int screen, const char* message, int return_screen) = nullptr;
    void (*game_shutdown)() = nullptr;
    // The clocks, flags and pointer the main loop keeps.
    const int* frame_ms = nullptr;        // the last frame's length (100 at start)
    const int* frame_clock_ms = nullptr;  // the drawing clock
    int (*hud_blink)() = nullptr;         // 1 during two of every four 100 ms steps
    const int* blink_phase = nullptr;     // 1 late in each 750 ms of the game minute
    const int* hud_pulse = nullptr;       // the ping circle's growth
    const int* game_minutes = nullptr;
    const int* mouse_x = nullptr;
    const int* mouse_y = nullptr;
    const int* mouse_buttons = nullptr;
    const int* screen_width = nullptr;  // null: the renderer's mode, else 640 x 480
    const int* screen_height = nullptr;
    const uint16_t* noise_patterns = nullptr;  // 97 random words (null: no static noise)
};
extern scene_host_hook_table scene_host_hooks;
constexpr int noise_pattern_count = 97;

int scene_frame_ms();
int scene_frame_clock_ms();
int scene_hud_blink();
int scene_blink_phase();
int scene_hud_pulse();
int scene_game_minutes();
int scene_mouse_x();
int scene_mouse_y();
int scene_mouse_buttons();
int scene_screen_width();
int scene_screen_height();
// A height given in 480ths and a width in 640ths of the screen, in pixels of
// the screen on show (the HUD and the panels are laid out for 640 x 480).
int h_units(int n);
int w_units(int n);

// The 2D frame as the main loop and the shell's screens use it: one frame
// parked in `g2d_pending_frame` (scene/frame2d.h).
// Opens a 2D frame unless one is open.
void g2d_frame_open();
// Ends the open 2D frame and presents it; nothing when none is open.
void g2d_frame_close();
bool g2d_frame_is_open();

struct region;
extern int scene_fade_level;  // the life byte value of an active object while a frame draws
// Frees the 2D layer: the sky box, the texture cache, the scene's sun light
// and the font slots.
void g2d_shutdown();
