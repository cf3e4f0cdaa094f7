/*
 * Turns key events into the numeric codes the game view acts on, and lets the game queue codes of
 * its own ahead of them. Both kinds leave through key_next_code, so a hat direction that injects a
 * code is handled like a key press from then on. The hat code compares each direction with the one
 * stored by the previous call, which makes a held hat act once. The rest hands window, cursor and
 * view state to other modules through hooks, and gives out the player's HUD settings as
 * references.
 */
#include "game/key_queue.h"

#include "game/key_input.h"
#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "game/chat_input.h"
#include "game/command_line.h"
#include "game/shell.h"
#include "game/startup.h"
#include "scene/scene.h"
#include "platform/platform.h"

namespace {

// The count tells a full ring from an empty one, since the two cursors are equal in both cases.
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
    // The modifiers come from the keyboard's present state, not from bits 16 and 17 of the event,
    // and they add up: scan code 30 gives 130 with Shift, 430 with Ctrl and 530 with both.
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
    // Clearing the injected codes first means the flush has only key events left to drain.
    injected = injected_ring{};
    key_flush();
}

int control_open() {
    input_options_read();
    return 1;
}

platform::input_interface* direct_input_create() { return platform::input_interface_create(); }

void input_center() {
    if (input_state.controller == 0) return;
    for (int axis = 0; axis < 4; ++axis) input_state.axis_center[axis] = config.joystickAxis(axis);
    radio_message_post(0, msgtree_lookup("SYS_JOYSTICK_CENTERED"), "BEEP07.WAV", nullptr, 500, 15, 4);
}

namespace {

// The rear, left, right, up and down views of carrier, fighter, shuttle and
// ground vehicle.
bool non_forward_cockpit_view(int mode) {
    return (mode >= 1 && mode <= 5) || (mode >= 7 && mode <= 11) || (mode >= 13 && mode <= 17) || mode == 19 ||
           (mode >= 21 && mode <= 23) || mode == 30;
}

void first_hat_view_key(int direction) {
    static constexpr int keys[4] = {60, 62, 61, 59};  // left F2, down F4, right F3, up F1
    key_inject(keys[direction]);
}

// The HUD settings the target hat sets are those of the player's craft
// record, where the HUD reads them.
void first_hat_target_key(int direction) {
    craft_record* c = craft_record_of(player_craft);
    if (!c) return;
    // Page 1 is set for every direction before the switch; only direction 1 then puts page 0 back,
    // with the display left on.
    vdd_page(*c) = 1;
    if (active_display(*c) == 2) active_display(*c) = 0;
    vdd_display_on(*c) = 1;
    switch (direction) {
        case 0: key_inject(51); break;  // previous target
        case 1: vdd_page(*c) = 0; break;
        case 2: key_inject(52); break;  // next target
        case 3:
            c->engage();
            key_inject(14);
            break;
        default: break;
    }
}

}  // namespace

void joystick_hat_mode_toggle() {
    if (!input_has_hat() || external_view_active) return;
    int next = input_state.hat_mode + 1;
    // Starting from -1, the value set while there is no hat, the first toggle gives 0, the next 1,
    // and after that 2 is turned back to 0.
    if (next != 0 && next != 1) next = 0;
    input_state.hat_mode = next;
    if (craft_record* c = craft_record_of(player_craft)) vdd_page(*c) = uint8_t(next);
    // Entering target mode from one of the listed views injects the code the hat's up direction
    // uses in view mode.
    if (next == 1 && non_forward_cockpit_view(view_mode)) key_inject(59);
}

void joystick_hat_views() {
    if (input_state.controller != 1 || radio_prompt != 0) return;
    if (!input_has_hat()) input_state.hat_mode = -1;
    int first = input_state.hat_dir[0];
    // Direction 4 is the hat at rest. It injects nothing but is still stored below, so pushing the
    // same way again after a release counts as a new push.
    if (first != 4 && first != input_state.prev_hat_dir[0] && !external_view_active) {
        if (input_state.hat_mode == 0) first_hat_view_key(first);
        else if (input_state.hat_mode == 1) first_hat_target_key(first);
    }
    input_state.prev_hat_dir[0] = first;
    int second = input_state.hat_dir[1];
    if (second == input_state.prev_hat_dir[1]) return;
    // Repeating the direction that opened the external view goes back to the cockpit. Left,
    // release, left, release, left gives preset 2, the cockpit view, then preset 2 again, because
    // the second push resets the stored direction to 4.
    if (second == input_state.last_external_dir && second != 4) {
        camera_select_cockpit_view(1);
        input_state.last_external_dir = 4;
    } else if (second != 4) {
        static constexpr int presets[4] = {2, 0, 1, 3};  // left, down, right, up
        camera_set_external_view(presets[second], 1, 2.0f);
        input_state.last_external_dir = second;
    }
    input_state.prev_hat_dir[1] = second;
}

// The lambdas capture nothing and read the globals when called, so the hooks follow later changes
// and need installing only once.
void input_hooks_install() {
    input_hooks.window_focused = [] { return platform::window_has_focus(main_window); };
    input_hooks.window_inactive = [] { return window_inactive != 0; };
    input_hooks.cursor = [](int& x, int& y) {
        x = cursor_x;
        y = cursor_y;
    };
    input_hooks.screen_size = [](int& width, int& height) {
        width = screen_width;
        height = screen_height;
    };
    input_hooks.view_mode = [] { return view_mode; };
    input_hooks.chat_state = [] { return chat_state; };
    input_hooks.popup_has_focus = [] { return popup_menu_chain && popup_menu_chain->focus; };
    input_hooks.twist_allowed = [] { return !joystick_twist_off; };
    // The body on foot: the mouse steers it and goes back to the centre.
    foot_control_import.place_cursor = [](int x, int y) {
        cursor_x = x;
        cursor_y = y;
        place_os_cursor();
    };
    foot_control_import.external_view = [] { return external_view_active != 0; };
    foot_control_import.weapon_zoom = [] { return weapon_zoom; };
    foot_control_import.reset_weapon_zoom = [] { weapon_zoom = 1.0f; };
    foot_control_import.popup_open = [] { return popup_menu_chain != nullptr; };
    foot_control_import.mouse_buttons = [] { return mouse_buttons; };
    foot_control_import.test_mode = [] { return test_mode; };
    // lethal_atmosphere stays unset: no region records its air yet, so every air is breathable.
}

player_hud_settings_refs player_hud_settings() {
    // The spare bytes are static so that the returned references stay valid after the call; they
    // also keep what was written to them. The references to a craft record stay with that record,
    // so call again after the player changes craft.
    static uint8_t spare[7];
    if (craft_record* c = craft_record_of(player_craft))
        return {vdd_page(*c),        active_display(*c), vdd_display_on(*c),     radar_display_on(*c),
                nav_display_on(*c), nav_page(*c),       selected_probe_slot(*c)};
    return {spare[0], spare[1], spare[2], spare[3], spare[4], spare[5], spare[6]};
}
