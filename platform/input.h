#pragma once
// The game's input devices in the shape its configuration manager expects:
// a keyboard as a 256-byte state by DirectInput scan code, a mouse with
// relative movement, a wheel and 8 buttons, and the first game controller
// with DirectInput's axes (0..65535, centred at 0x8000), point-of-view hats
// (hundredths of a degree clockwise from up, 0xFFFFFFFF centred) and 128
// buttons. Devices are acquired in the foreground: when the game's window
// loses the focus every device is unacquired, its next read reports the
// lost input, and it must be acquired again (which fails until the focus
// returns).
//
// Keys and mouse buttons come from one held table fed by the window's
// translated events (or by the scripted source), so the keyboard state,
// get_async_key_state and the key messages always agree, also for events
// that were pushed into SDL rather than typed.
//
// The scripted source (`input_script_*`) stands in for real devices in tests
// and tools, also without video: it sets every state and attaches or detaches
// a controller.
#include <cstdint>
#include <memory>

#include "platform/window.h"

namespace platform {

enum input_result : int {
    input_ok = 0,
    input_lost = 1,          // the focus went since the device was acquired
    input_not_acquired = 2,
    input_failed = 3,        // acquiring without the focus
};

// DirectInput's extended mouse state (20 bytes).
struct mouse_state {
    int32_t x = 0, y = 0;  // movement since the last read, in pixels
    int32_t z = 0;         // wheel movement, 120 per notch
    uint8_t buttons[8] = {};  // 0 left, 1 right, 2 middle, 3 and 4 the side buttons; 0x80 held
};
static_assert(sizeof(mouse_state) == 20);

// DirectInput's extended joystick state (272 bytes).
struct joystick_state {
    int32_t x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;  // rz: the twist
    int32_t sliders[2] = {};
    uint32_t pov[4] = {};
    uint8_t buttons[128] = {};
    int32_t motion[24] = {};  // velocity, acceleration and force groups; always 0
};
static_assert(sizeof(joystick_state) == 272);

inline constexpr uint32_t pov_centred = 0xFFFFFFFFu;

// The capabilities the game reads of a device.
struct input_caps {
    int axes = 0;
    int buttons = 0;
    int povs = 0;
};

enum class input_kind { keyboard, mouse, joystick };

class input_device {
public:
    virtual ~input_device() = default;
    virtual input_result acquire() = 0;
    virtual void unacquire() = 0;
    // Asks a controller to sample its state (keyboard and mouse need nothing).
    virtual input_result poll() = 0;
    // Copies the immediate state into `state`: 256 bytes for the keyboard, a
    // mouse_state or a joystick_state. Nothing is written unless it succeeds.
    virtual input_result read(void* state) = 0;
    virtual input_caps caps() const = 0;
};

// The interface the devices are created through (DirectInput8Create's
// counterpart): starts SDL's joystick support. Never null.
struct input_interface;
input_interface* input_interface_create();

// The device of that kind for the window; null for a controller when none is
// attached. The SDL controller is the first one SDL lists (SDL's virtual
// joysticks included).
std::unique_ptr<input_device> input_create_device(input_interface* in, input_kind kind, window_handle w);

// ---- the held table ----

// 0x80 while the key with that DirectInput scan code is held (extended keys at +128).
bool key_held(int dik);
bool numlock_on();
// Held mouse buttons in the mouse state's order.
bool mouse_button_held(int index);
// Whether the game's windows have the input focus as far as input knows.
bool input_has_focus();
// Forgets every held key and button and pending movement (tests, focus loss).
void input_clear_held();

// ---- the window layer feeds these ----
void input_note_key(int dik, bool down, bool numlock);
void input_note_mouse_button(int index, bool down);
void input_note_mouse_motion(int dx, int dy, int wheel);
void input_note_focus(bool has_focus);

// ---- the scripted source ----

// While on, the controller and the mouse's capabilities are the script's and
// SDL's controllers are ignored; keys and buttons go through the same held
// table as real ones either way.
void input_script_enable(bool on);
// A key press or release: the held table, and the key message a real key
// would queue to the first living window (a headless window too).
void input_script_key(int dik, bool down);
void input_script_numlock(bool on);
void input_script_mouse_move(int dx, int dy, int wheel);
void input_script_mouse_button(int index, bool down);
// The pointer at (x, y) of the game window's picture with those buttons held
// (bit 0 left, 1 right, 2 middle): the mouse messages a real pointer would
// queue to the first living window, and the held table.
void input_script_pointer(int x, int y, int buttons);
void input_script_mouse_caps(const input_caps& caps);
// Attaches a controller (replacing one attached before) with every axis
// centred, every hat centred and no button held.
void input_script_joystick_attach(const input_caps& caps);
void input_script_joystick_detach();
// The controller's state, to set values directly.
joystick_state& input_script_joystick();
void input_script_focus(bool has_focus);

}  // namespace platform
