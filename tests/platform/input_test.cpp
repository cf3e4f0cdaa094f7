// The input devices: the held table that keys, the keyboard state and the
// key messages share, the foreground rule, the mouse's relative movement,
// and a controller from the scripted source and from SDL's virtual joystick.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// Turns the scripted source on around each test. TearDown runs even when an ASSERT leaves the test
// early, so the source does not stay on for the next one.
class Input : public ::testing::Test {
protected:
    void SetUp() override { input_script_enable(true); }
    void TearDown() override { input_script_enable(false); }
    // Gives null when there is no such device. The result of acquire is dropped here, so a failure
    // shows up in the test's first read.
    std::unique_ptr<input_device> make(input_kind kind) {
        auto device = input_create_device(input_interface_create(), kind, nullptr);
        if (device) device->acquire();
        return device;
    }
};

TEST_F(Input, ScriptedKeysReachTheKeyboardStateAndTheAsyncStateAlike) {
    input_script_key(56, true);   // left Alt
    input_script_key(25, true);   // P
    input_script_key(200, true);  // the Up arrow (extended)
    uint8_t state[256];
    // The whole 256-byte tables are compared below, so a key that only one of the two paths
    // reports would also fail.
    keyboard_dik_state(state);
    auto keyboard = make(input_kind::keyboard);
    uint8_t read[256];
    ASSERT_EQ(keyboard->read(read), input_ok);
    EXPECT_EQ(std::memcmp(state, read, 256), 0);
    EXPECT_EQ(read[56], 0x80);
    EXPECT_EQ(read[25], 0x80);
    EXPECT_EQ(read[200], 0x80);
    // The arrow's code is the keypad key's plus 128 (200 = 72 + 128), so a lost extended bit would
    // light this entry instead.
    EXPECT_EQ(read[72], 0);  // keypad 8 is another key
    // VK_MENU stands for either Alt key, while the left and right codes must tell them apart.
    EXPECT_EQ(get_async_key_state(VK_MENU), 0x8000);
    EXPECT_EQ(get_async_key_state(VK_LMENU), 0x8000);
    EXPECT_EQ(get_async_key_state(VK_RMENU), 0);
    EXPECT_EQ(get_async_key_state('P'), 0x8000);
    EXPECT_EQ(get_async_key_state(VK_UP), 0x8000);
    input_script_key(25, false);
    EXPECT_EQ(get_async_key_state('P'), 0);
}

TEST_F(Input, KeypadKeysFollowNumLock) {
    input_script_key(72, true);  // keypad 8
    EXPECT_EQ(get_async_key_state(VK_UP), 0x8000);
    // The numpad virtual keys are consecutive, so VK_NUMPAD9 - 1 is the keypad's 8.
    EXPECT_EQ(get_async_key_state(VK_NUMPAD9 - 1), 0);
    // Key 72 is still held from before, with no new press, so the held key must change its meaning
    // when Num Lock changes.
    input_script_numlock(true);
    EXPECT_EQ(get_async_key_state(VK_UP), 0);
    EXPECT_EQ(get_async_key_state(VK_NUMPAD9 - 1), 0x8000);
}

TEST_F(Input, FocusLossIsLostInputUntilTheFocusReturns) {
    auto keyboard = make(input_kind::keyboard);
    auto mouse = make(input_kind::mouse);
    input_script_key(30, true);
    input_script_mouse_button(0, true);
    input_script_focus(false);
    EXPECT_EQ(get_async_key_state('A'), 0);  // held keys are forgotten
    EXPECT_EQ(get_async_key_state(VK_LBUTTON), 0);
    uint8_t state[256];
    mouse_state m;
    // The first read after the loss reports input_lost and ends the acquisition, so the second
    // gives input_not_acquired. The mouse still reports its own loss afterwards, as each device
    // tracks this for itself.
    EXPECT_EQ(keyboard->read(state), input_lost);
    EXPECT_EQ(keyboard->read(state), input_not_acquired);
    EXPECT_EQ(mouse->read(&m), input_lost);
    EXPECT_EQ(keyboard->acquire(), input_failed);  // the foreground is needed
    input_script_focus(true);
    EXPECT_EQ(keyboard->acquire(), input_ok);
    EXPECT_EQ(keyboard->read(state), input_ok);
}

TEST_F(Input, MouseMovementIsRelativeToTheLastRead) {
    auto mouse = make(input_kind::mouse);
    EXPECT_EQ(mouse->caps().axes, 3);
    // Moves add up until a read: 5 + 2 = 7, -3 + 1 = -2 and 120 + 120 = 240 for the wheel.
    input_script_mouse_move(5, -3, 120);
    input_script_mouse_move(2, 1, 120);
    input_script_mouse_button(1, true);
    mouse_state m;
    ASSERT_EQ(mouse->read(&m), input_ok);
    EXPECT_EQ(m.x, 7);
    EXPECT_EQ(m.y, -2);
    EXPECT_EQ(m.z, 240);
    EXPECT_EQ(m.buttons[1], 0x80);
    EXPECT_EQ(get_async_key_state(VK_RBUTTON), 0x8000);
    // The read above used up the movement, so the axes are 0 now, while buttons are a state and
    // not a change.
    ASSERT_EQ(mouse->read(&m), input_ok);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.z, 0);
    EXPECT_EQ(m.buttons[1], 0x80);  // still held
}

TEST_F(Input, ScriptedControllerAttachesAndDetaches) {
    EXPECT_EQ(make(input_kind::joystick), nullptr);
    // The numbers are axes, buttons and hats, in that order.
    input_script_joystick_attach({5, 12, 2});
    auto joystick = make(input_kind::joystick);
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(joystick->caps().axes, 5);
    EXPECT_EQ(joystick->caps().povs, 2);
    joystick_state s;
    ASSERT_EQ(joystick->read(&s), input_ok);
    // Axes run from 0 to 65535, so an untouched one rests at 0x8000, the middle.
    EXPECT_EQ(s.x, 0x8000);
    EXPECT_EQ(s.sliders[0], 0x8000);  // the fifth axis
    EXPECT_EQ(s.pov[0], pov_centred);
    input_script_joystick_detach();
    // A controller that is gone gives input_failed and not input_lost, which is the answer to a
    // lost focus.
    EXPECT_EQ(joystick->read(&s), input_failed);
}

// SDL's virtual joystick through the real device gives what the scripted
// source gives for the same values.
TEST_F(Input, VirtualJoystickMatchesTheScriptedSource) {
    // The fixture has switched the scripted source on. It must be off before the device is
    // created, so that the device comes from SDL.
    input_script_enable(false);
    input_interface* in = input_interface_create();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 5, 12, 2);
    ASSERT_GE(index, 0) << SDL_GetError();
    // This second opening of the stick is the test's own, needed to set the virtual values. It is
    // closed separately at the end.
    SDL_Joystick* virtual_stick = SDL_JoystickOpen(index);
    ASSERT_NE(virtual_stick, nullptr);
    auto device = input_create_device(in, input_kind::joystick, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->acquire(), input_ok);

    // Each value is moved up by 32768 to fit 0 to 65535: -32768 becomes 0, 32767 becomes 65535,
    // 1000 becomes 33768 and -1000 becomes 31768. The scripted values below are these sums.
    const int16_t axes[5] = {-32768, 32767, 0, 1000, -1000};
    for (int a = 0; a < 5; ++a) SDL_JoystickSetVirtualAxis(virtual_stick, a, axes[a]);
    SDL_JoystickSetVirtualHat(virtual_stick, 0, SDL_HAT_RIGHT);
    // Hats read as hundredths of a degree clockwise from up, so right is 9000 and left-up is
    // 31500.
    SDL_JoystickSetVirtualHat(virtual_stick, 1, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualButton(virtual_stick, 3, SDL_PRESSED);
    // SDL holds virtual values back until its next joystick update, so the poll has to come
    // between setting and reading them.
    ASSERT_EQ(device->poll(), input_ok);
    joystick_state real;
    ASSERT_EQ(device->read(&real), input_ok);

    // Switched on only after the real state has been read, so the two sources do not mix.
    input_script_enable(true);
    input_script_joystick_attach({5, 12, 2});
    // A reference to the source's own state, so the assignments below are what the scripted device
    // reads.
    joystick_state& script = input_script_joystick();
    script.x = 0;
    script.y = 65535;
    script.z = 32768;
    script.rz = 33768;
    script.sliders[0] = 31768;
    script.pov[0] = 9000;
    script.pov[1] = 31500;
    script.buttons[3] = 0x80;
    auto scripted = make(input_kind::joystick);
    joystick_state from_script;
    ASSERT_EQ(scripted->read(&from_script), input_ok);

    EXPECT_EQ(device->caps().axes, scripted->caps().axes);
    EXPECT_EQ(device->caps().buttons, scripted->caps().buttons);
    EXPECT_EQ(device->caps().povs, scripted->caps().povs);
    EXPECT_EQ(real.x, from_script.x);
    EXPECT_EQ(real.y, from_script.y);
    EXPECT_EQ(real.z, from_script.z);
    EXPECT_EQ(real.rz, from_script.rz);
    EXPECT_EQ(real.sliders[0], from_script.sliders[0]);
    EXPECT_EQ(real.pov[0], from_script.pov[0]);
    EXPECT_EQ(real.pov[1], from_script.pov[1]);
    EXPECT_EQ(real.pov[2], pov_centred);
    EXPECT_EQ(std::memcmp(real.buttons, from_script.buttons, sizeof real.buttons), 0);

    // The device is released before the stick is closed and detached, so it does not hold a
    // joystick that is gone.
    device.reset();
    SDL_JoystickClose(virtual_stick);
    SDL_JoystickDetachVirtual(index);
}

}  // namespace

namespace {

// The scripted pointer presses and releases through the held table too; a
// repeated state changes nothing.
TEST_F(Input, ScriptedPointerButtonsReachTheHeldTable) {
    // The last argument is a mask of all buttons held: 1 is the left and 2 the right. A button
    // missing from it is released, so 0 lets go of both.
    input_script_pointer(10, 20, 1);
    EXPECT_EQ(get_async_key_state(VK_LBUTTON), 0x8000);
    EXPECT_EQ(get_async_key_state(VK_RBUTTON), 0);
    input_script_pointer(11, 20, 1 | 2);
    EXPECT_EQ(get_async_key_state(VK_LBUTTON), 0x8000);
    EXPECT_EQ(get_async_key_state(VK_RBUTTON), 0x8000);
    input_script_pointer(11, 21, 0);
    EXPECT_EQ(get_async_key_state(VK_LBUTTON), 0);
    EXPECT_EQ(get_async_key_state(VK_RBUTTON), 0);
}

}  // namespace
