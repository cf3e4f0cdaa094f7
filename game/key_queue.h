#pragma once
// The key codes of the 3D view: a key press becomes its scan code plus 100
// with Shift, 200 with Alt and 400 with Ctrl (held at the moment the code is
// read). Codes injected by the game come first, exactly as injected. The
// controller's axes and hats are core/controls.h; here are the parts that
// inject codes or move the camera.
#include <cstdint>

#include "platform/platform.h"

constexpr int key_inject_capacity = 10;

// The next injected code, else the next key event with the live modifiers
// added, else 0 (reading a key event pumps the window's messages first).
int key_next_code();
// The next typed character, 0 when none.
int key_next_char();
// Queues a code; the new count, or 0 when ten codes wait (the code is dropped).
int key_inject(int code);
// Reads key codes until none is left.
void key_flush();
// Empties the injected ring, then drains the key events.
void keyboard_open();
// Reads the input options (input_options_read) and returns 1.
int control_open();

// The input interface the devices are opened through (start-up).
platform::input_interface* direct_input_create();
// Takes the controller's present position as the rest position of its four
// axes and says so on the radio.
void input_center();
// The hat-mode command: view mode and target mode of the first hat.
void joystick_hat_mode_toggle();
// Per frame: the first hat injects view or target keys, the second takes and
// leaves the external chase views.
void joystick_hat_views();
// Fills core's input_hooks from the shell's window state (start-up).
void input_hooks_install();

// The display settings of the player's craft record that the keys change and
// the HUD shows: the visual-data page, the display last chosen (0 radar, 1
// navigation, 2 visual data), the visual-data, radar and navigation
// displays' switches, the navigation page and the probe slot its probe page
// shows.
// Without a player craft record the keys change a spare set nobody shows.
struct player_hud_settings_refs {
    uint8_t& vdd_page;
    uint8_t& focus;
    uint8_t& vdd_on;
    uint8_t& radar_on;
    uint8_t& nav_on;
    uint8_t& nav_page;
    uint8_t& probe_slot;
};
player_hud_settings_refs player_hud_settings();
