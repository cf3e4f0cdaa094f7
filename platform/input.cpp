/*
 * Keeps the input state of the program and hands it out through devices shaped like DirectInput's.
 * The input_note_* functions write file-level tables, which the keyboard and mouse devices copy
 * out on read and which key_held and mouse_button_held look at directly. A device gives data only
 * after a successful acquire, and a focus loss advances a shared counter that makes an acquired
 * device fail its next check. Joystick devices read either an opened SDL joystick or, when created
 * with the script on, a state the script sets.
 */
#include "platform/input.h"
#include "platform/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

struct input_interface {
    // Result of the last attempt to start SDL's joystick support; while false,
    // input_interface_create tries again on its next call.
    bool joystick_on = false;
};

namespace {

// ---- the held table and what the window layer tells ----

uint8_t held_keys[256] = {};
bool numlock = false;
uint8_t held_buttons[8] = {};
// Movement adds up here until a mouse device reads it. It is shared, so a read by one mouse device
// takes it from another.
int32_t pending_x = 0, pending_y = 0, pending_z = 0;
bool focused = true;
// Counts focus losses: a device acquired under an older count has lost its input.
unsigned focus_losses = 0;

// ---- the scripted source ----

bool script_on = false;
input_caps script_mouse = {3, 5, 0};
bool script_joystick_attached = false;
input_caps script_joystick_caps;
joystick_state script_joystick;

class device_base : public input_device {
public:
    input_result acquire() override {
        // Failing leaves acquired_ and losses_ as they were, so a loss not yet reported still
        // comes out of the next check.
        if (!focused) return input_failed;
        acquired_ = true;
        losses_ = focus_losses;
        return input_ok;
    }
    void unacquire() override { acquired_ = false; }
    input_result poll() override { return check(); }

protected:
    // The lost input is reported once; then the device is simply not acquired.
    input_result check() {
        // Comparing counts rather than looking at `focused` also catches a focus that went and
        // came back between two checks. Acquired at count 2 with the count now 3, the device
        // reports input_lost, then input_not_acquired until acquire succeeds.
        if (acquired_ && losses_ != focus_losses) {
            acquired_ = false;
            return input_lost;
        }
        return acquired_ ? input_ok : input_not_acquired;
    }

private:
    bool acquired_ = false;
    unsigned losses_ = 0;
};

class keyboard_device : public device_base {
public:
    input_result read(void* state) override {
        input_result r = check();
        if (r == input_ok) std::memcpy(state, held_keys, sizeof held_keys);
        return r;
    }
    input_caps caps() const override { return {0, 256, 0}; }
};

class mouse_device : public device_base {
public:
    input_result read(void* state) override {
        input_result r = check();
        if (r != input_ok) return r;
        mouse_state m;
        m.x = pending_x;
        m.y = pending_y;
        m.z = pending_z;
        // A successful read consumes the movement, while buttons stay as they are held. The early
        // return above leaves the movement pending when the device is not acquired.
        pending_x = pending_y = pending_z = 0;
        std::memcpy(m.buttons, held_buttons, sizeof m.buttons);
        std::memcpy(state, &m, sizeof m);
        return r;
    }
    // SDL reports relative movement on two axes and the wheel, and five buttons.
    input_caps caps() const override { return script_on ? script_mouse : input_caps{3, 5, 0}; }
};

class script_joystick_device : public device_base {
public:
    // Attachment is tested before check(), so a focus loss during a detachment is still reported
    // once a controller is attached again.
    input_result poll() override { return script_joystick_attached ? check() : input_failed; }
    input_result read(void* state) override {
        if (!script_joystick_attached) return input_failed;
        input_result r = check();
        if (r == input_ok) std::memcpy(state, &script_joystick, sizeof script_joystick);
        return r;
    }
    input_caps caps() const override { return script_joystick_caps; }
};

// SDL's axes in DirectInput's order of use: X, Y, Z (throttle), twist, the
// two sliders, then the two remaining rotations.
int32_t* axis_slot(joystick_state& s, int sdl_axis) {
    switch (sdl_axis) {
        case 0: return &s.x;
        case 1: return &s.y;
        case 2: return &s.z;
        case 3: return &s.rz;
        case 4: return &s.sliders[0];
        case 5: return &s.sliders[1];
        case 6: return &s.rx;
        case 7: return &s.ry;
        default: return nullptr;
    }
}

// A diagonal lies halfway between its neighbours: right-down is 135 degrees, hence 13500. The
// centred hat, and a value that is no single direction, take the default.
uint32_t pov_of_hat(uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return pov_centred;
    }
}

class sdl_joystick_device : public device_base {
public:
    // Takes over the opened joystick; the destructor closes it.
    explicit sdl_joystick_device(SDL_Joystick* j) : joystick_(j) {}
    ~sdl_joystick_device() override {
        // Quitting SDL's joystick subsystem closes the joysticks still open, so the handle may be
        // closed here only while the subsystem runs.
        if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickClose(joystick_);
    }
    input_result poll() override {
        input_result r = check();
        if (r == input_ok) SDL_JoystickUpdate();
        return r;
    }
    input_result read(void* state) override {
        input_result r = check();
        if (r != input_ok) return r;
        if (!SDL_JoystickGetAttached(joystick_)) return input_failed;
        joystick_state s;
        int axes = std::min(SDL_JoystickNumAxes(joystick_), 8);
        // Shifts SDL's -32768..32767 to 0..65535, so a resting 0 becomes 32768 (0x8000). SDL
        // reports a failed count as a negative number, and the loop then does not run.
        for (int a = 0; a < axes; ++a) *axis_slot(s, a) = int32_t(SDL_JoystickGetAxis(joystick_, a)) + 32768;
        int hats = std::min(SDL_JoystickNumHats(joystick_), 4);
        // Fills all four entries, because the default 0 of a missing hat would read as "up".
        for (int h = 0; h < 4; ++h) s.pov[h] = h < hats ? pov_of_hat(SDL_JoystickGetHat(joystick_, h)) : pov_centred;
        int buttons = std::min(SDL_JoystickNumButtons(joystick_), 128);
        for (int b = 0; b < buttons; ++b) s.buttons[b] = SDL_JoystickGetButton(joystick_, b) ? 0x80 : 0;
        std::memcpy(state, &s, sizeof s);
        return r;
    }
    input_caps caps() const override {
        // The lower bound turns SDL's negative error result into "none".
        return {std::clamp(SDL_JoystickNumAxes(joystick_), 0, 8), std::clamp(SDL_JoystickNumButtons(joystick_), 0, 128),
                std::clamp(SDL_JoystickNumHats(joystick_), 0, 4)};
    }

private:
    SDL_Joystick* joystick_;
};

}  // namespace

input_interface* input_interface_create() {
    static input_interface the_interface;
    // Starts the subsystem on the first call, after a failed start, and when something has shut it
    // down since.
    if (!the_interface.joystick_on || !SDL_WasInit(SDL_INIT_JOYSTICK)) {
        // Keeps SDL from putting its own handlers on SIGINT and SIGTERM. SDL looks at this hint
        // while starting, so it has to be set before the subsystem.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The controller is read while the window is in the foreground; SDL
        // would otherwise drop its events whenever no SDL window has focus
        // (a server, or a window manager that never gives it).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        the_interface.joystick_on = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    return &the_interface;
}

std::unique_ptr<input_device> input_create_device(input_interface* in, input_kind kind, window_handle) {
    switch (kind) {
        case input_kind::keyboard: return std::make_unique<keyboard_device>();
        case input_kind::mouse: return std::make_unique<mouse_device>();
        case input_kind::joystick:
            // The source is settled at creation: a joystick device made before the script was
            // switched on or off keeps reading the source it was made with.
            if (script_on) {
                if (!script_joystick_attached) return nullptr;
                return std::make_unique<script_joystick_device>();
            }
            if (!in || !in->joystick_on || !SDL_WasInit(SDL_INIT_JOYSTICK)) return nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                // A listed joystick that does not open is passed over for the next one.
                if (SDL_Joystick* j = SDL_JoystickOpen(i)) return std::make_unique<sdl_joystick_device>(j);
            }
            return nullptr;
    }
    return nullptr;
}

bool key_held(int dik) { return dik >= 0 && dik < 256 && held_keys[dik] != 0; }
bool numlock_on() { return numlock; }
bool mouse_button_held(int index) { return index >= 0 && index < 8 && held_buttons[index] != 0; }
bool input_has_focus() { return focused; }

// Leaves numlock alone, which is a toggle and not a held key; input_script_enable resets it
// separately.
void input_clear_held() {
    std::memset(held_keys, 0, sizeof held_keys);
    std::memset(held_buttons, 0, sizeof held_buttons);
    pending_x = pending_y = pending_z = 0;
}

void input_note_key(int dik, bool down, bool numlock_state) {
    // Code 0 and codes outside the table change no key, but the numlock state that came with them
    // is still taken.
    if (dik > 0 && dik < 256) held_keys[dik] = down ? 0x80 : 0;
    numlock = numlock_state;
}

void input_note_mouse_button(int index, bool down) {
    if (index >= 0 && index < 8) held_buttons[index] = down ? 0x80 : 0;
}

void input_note_mouse_motion(int dx, int dy, int wheel) {
    pending_x += dx;
    pending_y += dy;
    pending_z += wheel;
}

void input_note_focus(bool has_focus) {
    // Only the step from focused to unfocused counts, so a repeated loss notice changes nothing.
    // Regaining the focus does not acquire devices again.
    if (focused && !has_focus) {
        ++focus_losses;
        input_clear_held();
    }
    focused = has_focus;
}

void input_script_enable(bool on) {
    script_on = on;
    // The focus is the script's from here on (input_script_focus), and the
    // display's again after.
    focused = true;
    if (!on) {
        script_joystick_attached = false;
        script_mouse = {3, 5, 0};
        numlock = false;
        input_clear_held();
    }
}

bool input_script_on() { return script_on; }

// Posts an event instead of calling input_note_key, since a key must also queue its message. The
// mouse movement and button calls below change only the tables.
void input_script_key(int dik, bool down) { post_key_event(dik, down); }
void input_script_numlock(bool on) { numlock = on; }
void input_script_mouse_move(int dx, int dy, int wheel) { input_note_mouse_motion(dx, dy, wheel); }
void input_script_mouse_button(int index, bool down) { input_note_mouse_button(index, down); }
void input_script_pointer(int x, int y, int buttons) { post_pointer_event(x, y, buttons); }
void input_script_mouse_caps(const input_caps& caps) { script_mouse = caps; }

void input_script_joystick_attach(const input_caps& caps) {
    script_joystick_attached = true;
    script_joystick_caps = caps;
    script_joystick = joystick_state{};
    // 0x8000 is the centre of 0..65535. Axes beyond the declared count stay 0.
    for (int a = 0; a < std::min(caps.axes, 8); ++a) *axis_slot(script_joystick, a) = 0x8000;
    for (uint32_t& p : script_joystick.pov) p = pov_centred;
}

void input_script_joystick_detach() { script_joystick_attached = false; }
// Refers to the one live state: changes show at the next read, and attaching again resets it in
// place.
joystick_state& input_script_joystick() { return script_joystick; }
void input_script_focus(bool has_focus) { input_note_focus(has_focus); }

}  // namespace platform
