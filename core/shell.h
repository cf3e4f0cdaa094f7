#pragma once
// The program shell of both game programs: the entry WinMain with the command
// line, the main window and its window procedure, the message pump, the
// typed-character and key-event rings that key input reads, the presentation
// of a finished frame, the resolution change and the release of the graphics
// layer at the end. Everything runs on the program's one thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

// ---- process-wide state (lifetime: the process) ----

extern bool multiplayer_program;  // qvrnmp (true) or qvrn: chosen by the program's command-line table

extern int window_mode;        // 0 exclusive full screen, 1 borderless on top, 2 captioned window
extern int full_screen;        // 1 in window modes 0 and 1: the keyboard hook swallows keys only then
extern uint8_t console_mode;   // -console: the dedicated server's text console
extern uint8_t network_client;  // -c or "+connect"
extern uint8_t dedicated_server;  // starts 1; 0 for a client; chooses the log stem
extern uint8_t in_game;        // starts 1; 0 for a dedicated server (-s)
extern uint8_t no_logo;        // never play the logo movie; starts 1 in the multiplayer program
extern platform::window_handle main_window;
extern char work_folder[260];
extern int screen_width, screen_height;        // current client size
extern int screen_half_width, screen_half_height;  // and its halves
extern int screen_centre_x, screen_centre_y;   // the screen centre (the halves, as WindowResize sets them)
extern int cursor_x, cursor_y;   // game cursor in client pixels; -1 after the pointer left with no button held
extern int mouse_buttons, mouse_buttons_before;  // 1 left, 2 right, 4 middle
extern uint8_t window_inactive;  // a windowed main window lost the keyboard focus
extern int shift_down;           // 1 after a Shift key went down
extern int alt_down;             // 8 while Alt is held
extern int drop_next_char;       // the next character message is not delivered
extern uint8_t cursor_visible;   // the renderer's cursor is shown
extern int virtual_backbuffer;   // texture handle of the 640x480 "Virtual Backbuffer", -1 when none
extern int virtual_backbuffer_on;  // frames are drawn into the virtual back buffer
extern int frame_offset_x, frame_offset_y;  // the virtual back buffer centred in the client area
extern int resize_allowed;       // 1 while game_main runs
extern int language_number;      // -L
extern uint8_t client_start;     // -c
extern uint8_t auto_connect;     // "+connect" with an address
extern char scenario_override[9];    // "+scenario"
extern char connect_password[128];   // "+password"; never logged, echoed or saved
extern char connect_address[128];    // "+connect" address without its port
extern int connect_port;             // its port (2302 unless one was given)
extern int up_rate, down_rate;       // "+up" and "+down", bits per second
extern uint8_t up_rate_given, down_rate_given;
// The multiplayer code's names for two of them.
inline char (&mp_scenario)[9] = scenario_override;
inline char (&command_line_password)[128] = connect_password;

// Switches of the command line that other subsystems read.
extern int sound_software_only;          // -x: no hardware sound channels
extern bool friendly_fire_hold_switch;   // -opt_ff
extern bool ground_avoid_switch;         // -a
extern bool joystick_twist_off;          // -j: the joystick's twist axis is not used
extern bool frontend_640;                // -ffe: the front end runs at 640x480
extern bool no_master_server;            // -nms
extern uint8_t lobby_on;                 // -gtl
extern uint8_t net_beep;                 // -b (toggles)
extern bool test_mode;                   // single player: -keq_ajkezp_fl
extern bool damage_off_switch;           // single player: -i
extern bool jink_switch;                 // single player: -J

// ---- the command line ----

// One row of a program's command-line table: the first row whose test
// matches a word takes it.
struct command_line_word {
    const char* name;  // the word the row stands for
    bool (*matches)(std::string_view word);
    void (*apply)(std::string_view word);
};

struct command_line_table {
    bool multiplayer;
    std::vector<std::string> (*split)(std::string_view line);
    std::span<const command_line_word> words;
};

extern const command_line_table qvrnmp_command_line;  // the multiplayer program
extern const command_line_table qvrn_command_line;    // the single-player program

// The multiplayer program's words: blanks separate words, a double quote,
// backquote or single quote runs to its next occurrence (the quotes stay in
// the word), at most 255 characters a word.
std::vector<std::string> split_quoted_words(std::string_view line);
// The single-player program's words: split at blanks only.
std::vector<std::string> split_blank_words(std::string_view line);
// The arguments of main as one command line; an argument holding a blank is
// quoted so that it stays one word for the quoting splitter.
std::string join_arguments(int argc, char** argv);

// Runs the table over the line and the steps that follow the words (chat log,
// server address and port, password quotes, the last server address saved).
void parse_command_line(const command_line_table& program, std::string_view line);

// "Resolution" is two decimal numbers joined by 'x'. False (and 640x480) when
// the text is not such a size.
bool parse_resolution(std::string_view text, int& width, int& height);
// The configured resolution (640x480 when it is missing).
void configured_resolution(int& width, int& height);

// ---- the shell ----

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
// pump_messages, then the multiplayer world tick.
void pump_and_tick();

// The two 16-slot rings: equal cursors mean empty.
struct key_ring {
    int slots[16];
    int write;
    int read;
};
extern key_ring typed_char_ring;
extern key_ring key_event_ring;

// pump_messages, then the next typed character or key event (0 when none).
// A key event: bits 0-7 the character, 8-15 the scan code, 16 Shift, 17 Alt.
int next_typed_char();
int key_event_next();
// The window procedure's side. A push into a ring holding 15 unread entries is
// dropped (the ring would otherwise read as empty).
void typed_char_push(int character);
void key_event_push(int value);  // adds bit 16 with shift_down and bit 17 with alt_down
// Empties the typed-character ring.
void typed_char_ring_clear();

// True while the key with this scan code is held (its virtual key by the
// scan-code mapping, asynchronous state).
bool virtual_key_down(int scan_code);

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

// Stand-in for the game until start-up and shutdown land (they replace it).
void game_main();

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
    void (*sound_update)();                  // the sound device's per-pump update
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
