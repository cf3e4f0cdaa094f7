#include "game/key_queue.h"

#include "game/key_input.h"
#include "core/core.h"
#include "platform/platform.h"

input_state_record input_state;

namespace {

struct injected_ring {
    int slots[key_inject_capacity];
    int count;
    int write;
    int read;
};
injected_ring injected{};

bool held(int vk) { return (platform::get_async_key_state(vk) & 0x8000) != 0; }

}  // namespace

int key_next_code() {
    if (injected.count > 0) {
        int code = injected.slots[injected.read];
        injected.read = (injected.read + 1) % key_inject_capacity;
        --injected.count;
        return code;
    }
    int event = key_event_next();
    if (event == 0) return 0;
    int code = (event >> 8) & 0xFF;
    if (held(platform::VK_SHIFT)) code += 100;
    if (held(platform::VK_MENU)) code += 200;
    if (held(platform::VK_CONTROL)) code += 400;
    return code;
}

int key_next_char() { return next_typed_char(); }

int key_inject(int code) {
    if (injected.count == key_inject_capacity) return 0;
    injected.slots[injected.write] = code;
    injected.write = (injected.write + 1) % key_inject_capacity;
    return ++injected.count;
}

void key_flush() {
    while (key_next_code() != 0) {
    }
}

void keyboard_open() {
    injected = injected_ring{};
    key_flush();
}

void input_options_read() {
    // The device poll of the input devices has no counterpart yet: the
    // joystick and mouse devices replace this when they land.
    input_state.controller = config.controller();
    input_state.primary_hat_mode = config.primaryHatMode();
    input_state.throttle_enabled = input_state.controller == 0 ? 0 : config.throttle();
    input_state.mouse_invert_y = config.mouseInvertY();
    input_state.hat_mode = input_state.primary_hat_mode != 0 ? 1 : 0;
    for (int& c : input_state.axis_center) c = 0x8000;
}

int control_open() {
    input_options_read();
    return 1;
}
