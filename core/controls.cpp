/*
 * Turns raw keyboard, mouse and joystick readings into the values the game asks for each frame.
 * input_options_read copies the configured controller choice into input_state and recentres the
 * axes, so it has to run before the axis, throttle and hat queries mean anything. Those queries
 * read the devices through config, scale the result and keep the last axis and throttle values in
 * input_state, to be repeated while the window is inactive. Calls to higher floors go through
 * input_hooks, where a null entry falls back to a fixed answer.
 */
#include "core/controls.h"

#include <algorithm>

#include "core/customized_config.h"
#include "core/fixed_point.h"
#include "platform/platform.h"

input_state_record input_state;
float command_timers[command_timer_count] = {};
uint8_t mouse_flight = 0;
input_host_hooks input_hooks;

namespace {

bool window_focused() { return !input_hooks.window_focused || input_hooks.window_focused(); }
bool window_inactive() { return input_hooks.window_inactive && input_hooks.window_inactive(); }

// Keypad keys under their numeric-keypad virtual keys (NumLock on). Keypad
// minus and plus keep their own keys.
int numpad_key(int scan_code) {
    switch (scan_code) {
        case 71: return platform::VK_NUMPAD0 + 7;
        case 72: return platform::VK_NUMPAD0 + 8;
        case 73: return platform::VK_NUMPAD0 + 9;
        case 75: return platform::VK_NUMPAD0 + 4;
        case 76: return platform::VK_NUMPAD0 + 5;
        case 77: return platform::VK_NUMPAD0 + 6;
        case 79: return platform::VK_NUMPAD0 + 1;
        case 80: return platform::VK_NUMPAD0 + 2;
        case 81: return platform::VK_NUMPAD0 + 3;
        case 82: return platform::VK_NUMPAD0;
        case 83: return platform::VK_DECIMAL;
        default: return 0;
    }
}

// A hat reports its angle in hundredths of a degree clockwise from up, so 9000 is right. A
// diagonal such as 4500 matches no case and counts as centred.
int hat_direction(int pov) {
    switch (pov) {
        case 0: return 3;
        case 9000: return 2;
        case 18000: return 1;
        case 27000: return 0;
        default: return 4;
    }
}

}  // namespace

bool key_down(int scan_code) {
    if (input_hooks.popup_has_focus && input_hooks.popup_has_focus() &&
        (scan_code == 28 || scan_code == 57 || scan_code == 72 || scan_code == 80))
        return false;
    // While chat is open the letters belong to the text, so just Ctrl (29), left Shift (42) and
    // Alt (56) still register.
    if (input_hooks.chat_state && input_hooks.chat_state() != 0 && scan_code != 29 && scan_code != 42 &&
        scan_code != 56)
        return false;
    if (!window_focused()) return false;
    int vk = int(platform::map_virtual_key(unsigned(scan_code), platform::MAPVK_VSC_TO_VK));
    if (vk != 0 && (platform::get_async_key_state(vk) & 0x8000) != 0) return true;
    // The mapping above gives the keypad's navigation keys, for example Up for scan code 72. With
    // NumLock on Windows reports the digit key instead, so that one is asked for too.
    if (platform::numlock_on()) {
        int numpad = numpad_key(scan_code);
        if (numpad != 0 && platform::get_async_key_state(numpad) != 0) return true;
    }
    return false;
}

void input_options_read() {
    input_state.controller = config.controller();
    input_state.primary_hat_mode = config.primaryHatMode();
    input_state.throttle_enabled = input_state.controller == 0 ? 0 : config.throttle();
    input_state.mouse_invert_y = config.mouseInvertY();
    input_state.hat_mode = input_state.primary_hat_mode != 0 ? 1 : 0;
    config.poll();
    for (int& c : input_state.axis_center) c = 0x8000;
}

int input_axis(int axis) {
    // Guards the four-entry axis_center and last_axis arrays.
    if (axis < 0 || axis > 3) return 0;
    int v = 0;
    if (input_state.controller == 0) return 0;
    if (input_state.controller == 2) {
        int view = input_hooks.view_mode ? input_hooks.view_mode() : 0;
        if (!mouse_flight || view == view_mode_tactical_map) return 0;
        int x = 0, y = 0, width = 640, height = 480;
        if (input_hooks.cursor) input_hooks.cursor(x, y);
        if (input_hooks.screen_size) input_hooks.screen_size(width, height);
        if (width <= 0 || height <= 0) return 0;
        int centre_y = input_hooks.screen_centre_y ? input_hooks.screen_centre_y() : height / 2;
        if (axis == 0) {
            // The offset from the centre in thousandths of the width: at x = 480 on a 640 wide
            // screen, 160 * 1000 / 640 = 250. Axes 2 and 3 have no mouse source and stay 0.
            v = (x - width / 2) * 1000 / width;
        } else if (axis == 1) {
            v = (centre_y - y) * 1000 / height;
            if (input_state.mouse_invert_y) v = -v;
        }
    } else {
        if (config.joystickAxisCount() < 2) {
            // Turns the controller off for later calls as well, until input_options_read runs
            // again.
            input_state.controller = 0;
            return 0;
        }
        // The factor 1050 lets the stick reach full deflection before its end stop: an offset of
        // about 31208 from the centre already gives 500, and the clamp below cuts the rest.
        v = muldiv_sat(config.joystickAxis(axis) - input_state.axis_center[axis], 1050, 65536);
    }
    if (window_inactive()) return input_state.last_axis[axis];
    v = std::clamp(v, -500, 500);
    int d = input_state.controller == 1 ? 250 : 25;
    // Inside the band the response is squared and keeps its sign, which softens small movements
    // without a jump at the edge. With d = 250, 125 becomes 62 and 249 becomes 248.
    if (v > -d && v < d) v = v < 0 ? -(v * v / d) : v * v / d;
    input_state.last_axis[axis] = v;
    return v;
}

int input_throttle() {
    if (input_state.throttle_enabled == 0) return 100;
    if (window_inactive()) return input_state.last_axis[2];
    int raw = config.joystickAxis(2);
    if (raw == 0) raw = config.joystickAxis(6);
    // The cast turns a negative reading into a huge number, which the minimum brings down to
    // 65535, that is, zero throttle.
    uint32_t u = std::min(uint32_t(raw), 65535u);
    // The raw axis runs backwards: 0 gives 65535 / 656 = 99, 32768 gives 49 and 65535 gives 0.
    int value = int((65535u - u) / 656u);
    input_state.last_axis[2] = value;
    return value;
}

void input_hat(int directions[2]) {
    for (int i = 0; i < 2; ++i) directions[i] = hat_direction(config.joystickPov(i));
}

void input_hat_poll() {
    if (input_state.controller != 0) input_hat(input_state.hat_dir);
}

bool input_has_throttle_axis() { return input_state.throttle_enabled == 1 && config.joystickAxisCount() > 2; }

bool input_has_twist_axis() {
    bool twist = !input_hooks.twist_allowed || input_hooks.twist_allowed();
    return input_state.controller == 1 && twist && config.joystickAxisCount() > 3;
}

bool input_has_hat() { return config.joystickPovCount() >= 1; }
bool input_has_second_hat() { return config.joystickPovCount() >= 2; }

void controls_reset() {
    input_state = input_state_record{};
    std::fill(std::begin(command_timers), std::end(command_timers), 0.0f);
    mouse_flight = 0;
    // The hooks are cleared too, so they must be filled again before input depends on them.
    input_hooks = input_host_hooks{};
}
