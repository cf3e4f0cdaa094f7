#pragma once
// The program shell of both game programs: the entry WinMain with the command
// line, the main window and its window procedure, the message pump, the
// presentation of a finished frame, the resolution change and the release of
// the graphics layer at the end. The command line (game/command_line.h) and
// the key rings (game/key_input.h) are modules of their own. Everything runs
// on the program's one thread.
#include <cstdint>
#include <string_view>

#include "core/core.h"
#include "game/command_line.h"
#include "platform/platform.h"

// ---- the shell's state (lifetime: the process) ----

extern int full_screen;        // 1 in window modes 0 and 1: the keyboard hook swallows keys only then
extern platform::window_handle main_window;
extern char work_folder[260];
extern int screen_width, screen_height;        // current client size
extern int screen_half_width, screen_half_height;  // and its halves
extern int screen_centre_x, screen_centre_y;   // the screen centre (the halves, as WindowResize sets them)
extern int cursor_x, cursor_y;   // game cursor in client pixels; -1 after the pointer left with no button held
extern int mouse_buttons, mouse_buttons_before;  // 1 left, 2 right, 4 middle
extern uint8_t window_inactive;  // a windowed main window lost the keyboard focus
extern uint8_t cursor_visible;   // the renderer's cursor is shown
extern int virtual_backbuffer;   // texture handle of the 640x480 "Virtual Backbuffer", -1 when none
extern int virtual_backbuffer_on;  // frames are drawn into the virtual back buffer
extern int frame_offset_x, frame_offset_y;  // the virtual back buffer centred in the client area
extern int resize_allowed;       // 1 while game_main runs

// "Resolution" is two decimal numbers joined by 'x'. False (and 640x480) when
// the text is not such a size.
bool parse_resolution(std::string_view text, int& width, int& height);
// The configured resolution (640x480 when it is missing).
void configured_resolution(int& width, int& height);

// ---- the shell ----

// The whole run of a game program (its main): the SIGINT/SIGTERM handler
// before anything else, so that a signal during the static set-up takes the
// quit path once the window runs; then the program's set-up list, WinMain
// with the arguments as one command line, and the tear-down. The exit code of
// a failed set-up step (0 when a step ended the set-up as a quit), else WinMain's.
int program_main(std::span<const static_setup_step> setup_steps, const command_line_table& program, int argc,
                 char** argv);

// What the lower floors take from the game, filled at WinMain's start: the
// logs' pump, the sounds, the world's imports, the front end's screens and
// the player-state file's hooks. Tests that skip WinMain call it.
void program_hooks_install(bool multiplayer);
// The program's entry: the exit code (0 orderly, -1 no window class, -2 no
// window; without -console, no video display also gives -2).
int WinMain(const command_line_table& program, const char* command_line, int show_command);
// Registers the window class (which empties both rings), reads the
// configured resolution and creates and shows the main window: 0, or -2 when
// no video display opens or the window cannot be created.
int create_main_window(int show_command);
intptr_t window_proc(platform::window_handle window, unsigned message, uintptr_t wparam, intptr_t lparam);

// Handles every waiting window message; a quit message ends the process.
// Returns 1.
int pump_messages();
// Pumps the messages until no mouse button is held (or the window is gone).
void wait_for_buttons_released();
// pump_messages, then the multiplayer world tick.
void pump_and_tick();

void present_frame();
// The throttle of present_frame: never twice within 2 ms, at most every 40 ms
// while another window is active (the single-player program then presents nothing).
bool present_frame_due(uint32_t now_ms, uint32_t last_present_ms, bool other_window_active, bool multiplayer);

void WindowResize(int width, int height);
void keep_window_placement(platform::window_handle window);
void place_os_cursor();
void set_cursor_visible(bool flag);
void graphics_shutdown();
void play_logo_movie();
// The accessibility hot keys (sticky, toggle and filter keys) have no
// counterpart here: switching them is a no-op.
void accessibility_keys(bool restore);
// Which keys the full-screen keyboard hook swallows: Ctrl+Esc, Alt+Tab,
// Alt+Esc and the Windows keys, only in full screen. The pump drops such keys.
bool keyboard_hook_swallows(bool full_screen_flag, unsigned message, int vk, bool alt_flag, bool ctrl_held);

// ---- what the shell asks of other subsystems ----

// The renderer calls of the shell. The graphics device registers an
// implementation in `shell_gfx` (owned by the shell: the window's destruction
// deletes it); while it is null the shell runs as without a renderer.
class shell_renderer {
public:
    virtual ~shell_renderer() = default;
    virtual bool is_direct3d() const { return true; }  // false for the console renderer
    virtual bool device_lost() const { return false; }
    virtual void set_device_lost(bool) {}
    virtual void flip(int texture, int x, int y) { (void)texture, (void)x, (void)y; }
    virtual void begin_scene() {}
    virtual void end_scene() {}
    virtual void end_render_to_texture() {}
    virtual void reset_device() {}
    virtual void release_device() {}
    virtual void release_texture(int texture) { (void)texture; }
    virtual void reload_textures() {}
    virtual void set_display_mode(int width, int height, int bits, bool full_screen_mode) {
        (void)width, (void)height, (void)bits, (void)full_screen_mode;
    }
    virtual void show_cursor(bool show) { (void)show; }
    virtual void set_cursor_position(int x, int y) { (void)x, (void)y; }
};
extern shell_renderer* shell_gfx;

// Calls into subsystems that arrive later; each is skipped while null.
struct shell_hook_table {
    void (*mp_server_close)();               // closes the multiplayer server on WM_QUIT
    void (*pump_mp_tick)();                  // the multiplayer world tick of pump_and_tick
    void (*terrain_stop)();                  // stops the terrain engine
    void (*free_preloaded_models)();
    void (*free_preloaded_person_models)();
    void (*texture_cache_clear)();           // the 2D texture cache
    int (*cutscene_play)(const char* file);  // the movie player
};
extern shell_hook_table shell_hooks;

// How the process ends on the quit message: the program's globals are torn
// down and the process exits with the code. Tests may replace it.
extern void (*process_exit)(int code);

// Puts every global of the shell back to its start value (tests).
void shell_reset();
