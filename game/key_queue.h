#pragma once
// The key codes of the 3D view: a key press becomes its scan code plus 100
// with Shift, 200 with Alt and 400 with Ctrl (held at the moment the code is
// read). Codes injected by the game come first, exactly as injected.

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

// The controller options start-up reads for flight control.
struct input_state_record {
    int controller = 0;        // 0 none, 1 joystick, 2 mouse
    int throttle_enabled = 0;  // forced to 0 without a controller
    int primary_hat_mode = 0;
    int mouse_invert_y = 0;
    int axis_center[4] = {0x8000, 0x8000, 0x8000, 0x8000};
    int hat_mode = 0;          // 1 target mode when PrimaryHatMode is set, else 0 view mode
};
extern input_state_record input_state;
void input_options_read();
