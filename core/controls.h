#pragma once
// What the game asks of the keyboard and the game controller outside the key
// queue: whether a key is held now (flight control, the HUD, the tactical
// map), the controller's axes, throttle and hats, the command timers and the
// mouse-flight flag. The raw states come from the configuration manager's
// input devices (`config`).

#include <cstdint>

// The controller state, filled by input_options_read.
struct input_state_record {
    int controller = 0;        // 0 none, 1 joystick, 2 mouse
    int throttle_enabled = 0;  // forced to 0 without a controller
    int primary_hat_mode = 0;
    int mouse_invert_y = 0;
    int axis_center[4] = {0x8000, 0x8000, 0x8000, 0x8000};  // X, Y, Z, twist
    int last_axis[4] = {};     // index 2: the last throttle value
    int hat_dir[2] = {4, 4};   // 0 left, 1 down, 2 right, 3 up, 4 centred
    int prev_hat_dir[2] = {4, 4};
    int hat_mode = 0;          // -1 no hat, 0 view mode, 1 target mode
    int last_external_dir = 4; // the second-hat direction whose external view is on; 4 none
};
extern input_state_record input_state;

// Countdowns in seconds of commands that must not repeat every frame; timer
// 10 belongs to the hat-mode command.
inline constexpr int command_timer_count = 11;
extern float command_timers[command_timer_count];
// While the controller is the mouse, flight control reads it only while this is on.
extern uint8_t mouse_flight;

// What key_down and the axes need of higher floors; game/ fills the table at
// start-up. A null entry answers as nothing open, the window focused and
// active, the cursor at 0,0 of a 640 x 480 screen, view mode 0 and the twist
// axis allowed.
struct input_host_hooks {
    bool (*popup_has_focus)() = nullptr;  // a popup menu holds the keyboard focus
    int (*chat_state)() = nullptr;        // the chat or order input; 0 closed
    bool (*window_focused)() = nullptr;   // the main window has the keyboard focus
    bool (*window_inactive)() = nullptr;  // the main window is inactive
    void (*cursor)(int& x, int& y) = nullptr;
    void (*screen_size)(int& width, int& height) = nullptr;
    int (*screen_centre_y)() = nullptr;   // the world renderer's vertical centre
    int (*view_mode)() = nullptr;
    bool (*twist_allowed)() = nullptr;    // false with -j on the command line
};
extern input_host_hooks input_hooks;

inline constexpr int view_mode_tactical_map = 32;

// True while the key with that scan code (1..88, no extended bit) is held.
bool key_down(int scan_code);

// Reads Controller, PrimaryHatMode, Throttle and MouseInvertY, polls the
// devices once and centres the four axes at 0x8000.
void input_options_read();
// Axis 0 roll or turn, 1 pitch, 2 Z, 3 twist: -500..500 after the dead band.
int input_axis(int axis);
// 0..99 (full forward 99), or 100 without a throttle.
int input_throttle();
// The directions of the first two hats (4 for centred, diagonal or missing).
void input_hat(int directions[2]);
void input_hat_poll();
bool input_has_throttle_axis();
bool input_has_twist_axis();
bool input_has_hat();
bool input_has_second_hat();

// Puts every value here back to its start (tests).
void controls_reset();
