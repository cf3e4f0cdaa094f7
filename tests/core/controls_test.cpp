// The configuration manager's input devices (the command scan over the key
// maps, the controller queries) and the controls over them: key_down, the
// axes, the throttle and the hats.
#include "core/controls.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/config_mgr.h"
#include "core/customized_config.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// ---- the command scan, over the scripted devices ----

class Commands : public ::testing::Test {
protected:
    // The controller must be attached before openDevices, which goes without one if none is there.
    // The caps give it four axes and one hat. The key maps are filled directly, with no table or
    // file.
    void SetUp() override {
        input_script_enable(true);
        input_script_mouse_caps({3, 5, 0});
        input_script_joystick_attach({4, 8, 1});
        mgr.key_map[17][0] = 1;                          // W
        // The arguments are SHIFT, CTRL and ALT, in this order; column 0 is the plain key.
        mgr.key_map[17][modifier_column(true, false, false)] = 2;  // SHIFT+W
        mgr.key_map[30][modifier_column(false, true, true)] = 3;   // CTRL+ALT+A
        mgr.key_map[31][0] = 4;                          // S
        mgr.mouse_map[6] = 5;                            // beyond the mouse's five buttons
        mgr.mouse_map[1] = 6;
        mgr.joystick_map[2] = 7;
        ASSERT_TRUE(mgr.openDevices(nullptr, input_interface_create()));
    }
    // The script is shared by the whole program, so it is switched off after each test, once the
    // devices that read from it are closed.
    void TearDown() override {
        mgr.closeDevices();
        input_script_enable(false);
    }
    void hold(std::vector<int> keys) {
        for (int k : keys) input_script_key(k, true);
    }
    // nextCommand polls and starts a scan, and nextPressedCommand goes on within the same poll. A
    // reported input is cleared from the state, which moves the scan on until 0 says that nothing
    // is left.
    std::vector<int> commands() {
        std::vector<int> out;
        for (int c = mgr.nextCommand(); c != 0; c = mgr.nextPressedCommand()) out.push_back(c);
        return out;
    }
    ConfigMgr mgr;
};

// The exact column counts, with no fallback: SHIFT+W gives 2 without 1, and CTRL+A does not reach
// the CTRL+ALT slot. Left and right modifier keys choose the same column.
TEST_F(Commands, ModifiersChooseTheSlot) {
    struct {
        std::vector<int> held;
        std::vector<int> expected;
    } cases[] = {
        {{42, 17}, {2}},      // SHIFT+W, not W
        {{54, 17}, {2}},      // the right SHIFT too
        {{42}, {}},           // SHIFT alone
        {{17}, {1}},
        {{29, 56, 30}, {3}},  // CTRL+ALT slot
        {{157, 184, 30}, {3}},
        {{29, 30}, {}},       // CTRL+A is bound to nothing
    };
    for (auto& c : cases) {
        // hold only adds keys, so those of the row before must be released first.
        input_clear_held();
        hold(c.held);
        EXPECT_EQ(commands(), c.expected) << c.held.size();
    }
}

// The order is that of the scan codes, W (17) before S (31), not the order of pressing.
TEST_F(Commands, HeldKeysComeInScanOrderOncePerPoll) {
    hold({31, 17});
    EXPECT_EQ(commands(), (std::vector<int>{1, 4}));
    EXPECT_EQ(commands(), (std::vector<int>{1, 4}));  // a new poll reports them again
    input_script_key(17, false);
    EXPECT_EQ(commands(), (std::vector<int>{4}));
}

// Mouse commands come before controller commands. Button 6 has a binding, but the mouse reports
// five buttons, so the scan stops short of it. The states left afterwards show what the scan
// consumed.
TEST_F(Commands, ButtonsBeyondTheCountAndUnboundButtons) {
    input_script_mouse_button(6, true);
    input_script_mouse_button(1, true);
    input_script_joystick().buttons[0] = 0x80;  // unbound
    input_script_joystick().buttons[2] = 0x80;
    hold({32});                                 // D: unbound
    EXPECT_EQ(commands(), (std::vector<int>{6, 7}));
    EXPECT_EQ(mgr.devices.mouse.buttons[6], 0x80);     // never reported
    EXPECT_EQ(mgr.devices.joystick.buttons[0], 0x80);  // unbound buttons are not consumed
    EXPECT_EQ(mgr.devices.joystick.buttons[2], 0);
    EXPECT_EQ(mgr.devices.keyboard[32], 0);            // a held key is, bound or not
}

// While input is lost the states are cleared to 0, which for an axis is not the centre, 0x8000.
// The script keeps x, so 1234 returns by itself, but the forgotten key has to be pressed again.
TEST_F(Commands, LostInputIsReacquiredByTheNextPollOnceTheFocusIsBack) {
    hold({17});
    input_script_joystick().x = 1234;
    ASSERT_TRUE(mgr.pollDevices());
    input_script_focus(false);  // forgets the held keys; the devices lose their input
    EXPECT_FALSE(mgr.pollDevices());  // the controller cannot be acquired in the background
    EXPECT_EQ(mgr.devices.keyboard[17], 0);
    EXPECT_EQ(mgr.devices.joystick.x, 0);
    input_script_focus(true);
    input_script_key(17, true);
    EXPECT_TRUE(mgr.pollDevices());
    EXPECT_EQ(mgr.devices.keyboard[17], 0x80);
    EXPECT_EQ(mgr.devices.joystick.x, 1234);
}

// Axis kinds are numbers: 2 is z, 3 is rz and 6 the first slider, while 4, 5 and -1 have no axis
// and give 0. The untouched axes 0 and 1 rest at 0x8000.
TEST_F(Commands, ControllerQueriesAndTheWheel) {
    input_script_joystick().z = 40000;
    input_script_joystick().rz = 30000;
    input_script_joystick().sliders[0] = 111;
    input_script_joystick().pov[0] = 9000;
    input_script_mouse_move(0, 0, -240);
    // Brings the scripted values into the manager's states, which the queries below report.
    ASSERT_TRUE(mgr.poll());
    EXPECT_EQ(mgr.joystickAxisCount(), 4);
    EXPECT_EQ(mgr.joystickPovCount(), 1);
    const std::pair<int, int> axes[] = {{0, 0x8000}, {1, 0x8000}, {2, 40000}, {3, 30000}, {6, 111}, {4, 0}, {5, 0}, {-1, 0}};
    for (auto [kind, value] : axes) EXPECT_EQ(mgr.joystickAxis(kind), value) << kind;
    EXPECT_EQ(mgr.joystickPov(0), 9000);
    EXPECT_EQ(mgr.joystickPov(1), -1);  // not below the hat count
    EXPECT_EQ(mgr.joystickPov(-1), -1);
    EXPECT_EQ(mgr.mouseWheel(), -240);
    char name[key_text_buffer_size];
    input_script_joystick().buttons[5] = 0x80;
    EXPECT_STREQ(mgr.pressedKeyName(name), "JBUTTON6");  // the name polls
}

// A missing controller is no failure: opening and polling still succeed, and the device pointer
// stays null. Its axes then read 0, not the centre value, and its hats -1. Only the null interface
// is refused.
TEST(CommandsWithoutDevices, EveryQueryFollowsTheFailureRules) {
    input_script_enable(true);
    ConfigMgr mgr;
    EXPECT_FALSE(mgr.openDevices(nullptr, nullptr));
    ASSERT_TRUE(mgr.openDevices(nullptr, input_interface_create()));  // no controller attached
    EXPECT_EQ(mgr.devices.joystick_device, nullptr);
    EXPECT_TRUE(mgr.pollDevices());
    EXPECT_EQ(mgr.joystickAxisCount(), 0);
    EXPECT_EQ(mgr.joystickPovCount(), 0);
    EXPECT_EQ(mgr.joystickPov(0), -1);
    for (int kind : {0, 1, 2, 3, 6}) EXPECT_EQ(mgr.joystickAxis(kind), 0);
    EXPECT_EQ(mgr.nextCommand(), 0);
    input_script_enable(false);
}

// ---- key_down and the controller values, over the manager's states ----

class Controls : public ::testing::Test {
protected:
    // These tests use the global config and write its joystick state directly, with no device
    // open. The centres must be set because input_axis measures from them, and the caps grant two
    // hats.
    void SetUp() override {
        controls_reset();
        input_script_enable(true);
        config.devices.joystick = joystick_state{};
        config.devices.joystick_caps = {4, 8, 2};
        for (int& c : input_state.axis_center) c = 0x8000;
    }
    // Tests leave hooks, caps and states changed, all of them global, so they are put back here
    // for the next test.
    void TearDown() override {
        controls_reset();
        config.devices.joystick = joystick_state{};
        config.devices.joystick_caps = {};
        input_script_enable(false);
    }
};

int chat_open() { return 1; }
bool popup_focus() { return true; }
bool no_focus() { return false; }

// One hook is set at a time, so each rule shows alone: chat blocks W but not Alt, a popup blocks
// the arrow but not W, and a window without focus blocks W too. A null hook blocks nothing. Code
// 72 also answers for the Up arrow, scan code 200.
TEST_F(Controls, KeyDownRules) {
    input_script_key(200, true);  // the Up arrow
    input_script_key(17, true);   // W
    input_script_key(56, true);   // Alt
    EXPECT_TRUE(key_down(72));
    EXPECT_TRUE(key_down(17));
    input_hooks.chat_state = chat_open;
    EXPECT_FALSE(key_down(17));
    EXPECT_TRUE(key_down(56));
    input_hooks.chat_state = nullptr;
    input_hooks.popup_has_focus = popup_focus;
    EXPECT_FALSE(key_down(72));
    EXPECT_TRUE(key_down(17));
    input_hooks.popup_has_focus = nullptr;
    input_hooks.window_focused = no_focus;
    EXPECT_FALSE(key_down(17));
}

// Code 72 finds keypad 8 in either NumLock state. After its release, the held minus key must not
// answer for it.
TEST_F(Controls, KeyDownOfTheKeypadFollowsNumLock) {
    input_script_key(72, true);  // keypad 8
    EXPECT_TRUE(key_down(72));   // NumLock off: keypad 8 is Up
    input_script_numlock(true);
    EXPECT_TRUE(key_down(72));   // NumLock on: tested again as the keypad key
    input_script_key(72, false);
    input_script_key(74, true);  // keypad minus is not remapped but is its own key
    EXPECT_TRUE(key_down(74));
    EXPECT_FALSE(key_down(72));
}

// The expected values fit offset * 525 / 32768, clamped to 500 either way: 20000 gives 320. Below
// 250 the value is squared and divided by 250, so 160 becomes 102, and at 250 both rules agree,
// which leaves no jump. The sign is kept.
TEST_F(Controls, JoystickAxes) {
    input_state.controller = 1;
    struct {
        int raw;
        int expected;
    } cases[] = {
        {0x8000, 0},
        {0x8000 + 1000, 1},     // 16, inside the dead band: 16 * 16 / 250
        {0x8000 - 1000, -1},
        {0x8000 + 10000, 102},  // 160 * 160 / 250
        {0x8000 + 15604, 250},  // where the band meets the straight line
        {0x8000 + 20000, 320},
        {0, -500},              // -525, clamped
        {0x8000 + 40000, 500},
    };
    for (auto& c : cases) {
        config.devices.joystick.x = c.raw;
        EXPECT_EQ(input_axis(0), c.expected) << c.raw;
    }
    config.devices.joystick.y = 0x8000 - 20000;
    EXPECT_EQ(input_axis(1), -320);
    config.devices.joystick.x = 0x8000;
    input_hooks.window_inactive = [] { return true; };
    // The stick is centred by now, so 500 can only be the value kept from the last row. It is kept
    // per axis: axis 1 has since given -320.
    EXPECT_EQ(input_axis(0), 500);  // the last value while inactive
    input_hooks.window_inactive = nullptr;
    config.devices.joystick_caps.axes = 1;  // too few axes switch the controller off
    EXPECT_EQ(input_axis(0), 0);
    EXPECT_EQ(input_state.controller, 0);
    EXPECT_EQ(input_axis(4), 0);
}

// The distance from the screen centre is scaled to 500 at the edge: 8 of 400 pixels gives 10, and
// the dead band makes that 4. Up is positive, so y = 294, above the centre, gives +4. Controller 2
// selects the mouse.
TEST_F(Controls, MouseAxes) {
    input_state.controller = 2;
    int x = 0, y = 0;
    // The cursor hook is a lambda without captures, so it reaches x and y through these static
    // pointers.
    static int *px, *py;
    px = &x;
    py = &y;
    input_hooks.cursor = [](int& cx, int& cy) {
        cx = *px;
        cy = *py;
    };
    input_hooks.screen_size = [](int& w, int& h) {
        w = 800;
        h = 600;
    };
    x = 400, y = 300;
    EXPECT_EQ(input_axis(0), 0);  // mouse flight is off
    mouse_flight = 1;
    struct {
        int x, y, axis0, axis1;
    } cases[] = {
        {400, 300, 0, 0},    // the exact centre
        {800, 300, 500, 0},  // the right edge: 500 before and after the dead band
        {408, 294, 4, 4},    // 10 -> 10 * 10 / 25 = 4
        {392, 306, -4, -4},
        {0, 0, -500, 500},
    };
    for (auto& c : cases) {
        x = c.x;
        y = c.y;
        EXPECT_EQ(input_axis(0), c.axis0) << c.x;
        EXPECT_EQ(input_axis(1), c.axis1) << c.y;
    }
    input_state.mouse_invert_y = 1;
    EXPECT_EQ(input_axis(1), -500);
    input_hooks.view_mode = [] { return view_mode_tactical_map; };
    EXPECT_EQ(input_axis(0), 0);
}

// The scale is inverted: 65535 gives 0 and 1 gives 99. The slider is used only when z is 0, and
// 70000 and -5, outside the range, both give 0. With a throttle enabled these rows stop at 99; 100
// is the answer without one.
TEST_F(Controls, Throttle) {
    EXPECT_EQ(input_throttle(), 100);  // no throttle
    input_state.throttle_enabled = 1;
    struct {
        int z, slider, expected;
    } cases[] = {
        {65535, 0, 0}, {1, 0, 99}, {0, 0, 99}, {0, 65535, 0}, {0, 32768, 49}, {70000, 0, 0}, {-5, 0, 0},
    };
    for (auto& c : cases) {
        config.devices.joystick.z = c.z;
        config.devices.joystick.sliders[0] = c.slider;
        EXPECT_EQ(input_throttle(), c.expected) << c.z << " " << c.slider;
    }
    // An active window would give 99 for z = 1, so the 0 below is the value kept from the last
    // row.
    config.devices.joystick.z = 1;
    input_hooks.window_inactive = [] { return true; };
    EXPECT_EQ(input_throttle(), 0);  // the last value
}

// Only the four exact directions count, in hundredths of a degree: 0, 9000, 18000 and 27000 give
// 3, 2, 1 and 0. Diagonals and 36000, which is not wrapped to 0, read as centred, 4.
TEST_F(Controls, HatsAndTheirTests) {
    struct {
        uint32_t pov0, pov1;
        int dir0, dir1;
    } cases[] = {
        {0, 9000, 3, 2}, {18000, 27000, 1, 0}, {4500, 31500, 4, 4}, {pov_centred, 36000, 4, 4},
    };
    input_state.controller = 1;
    for (auto& c : cases) {
        config.devices.joystick.pov[0] = c.pov0;
        config.devices.joystick.pov[1] = c.pov1;
        input_hat_poll();
        EXPECT_EQ(input_state.hat_dir[0], c.dir0) << c.pov0;
        EXPECT_EQ(input_state.hat_dir[1], c.dir1) << c.pov1;
    }
    EXPECT_TRUE(input_has_hat());
    EXPECT_TRUE(input_has_second_hat());
    config.devices.joystick_caps.povs = 1;
    // With two hats this 0 would give direction 3.
    config.devices.joystick.pov[1] = 0;  // a missing hat reads as centred
    int dirs[2];
    input_hat(dirs);
    EXPECT_EQ(dirs[1], 4);
    EXPECT_FALSE(input_has_second_hat());
    EXPECT_FALSE(input_has_throttle_axis());
    input_state.throttle_enabled = 1;
    EXPECT_TRUE(input_has_throttle_axis());
    EXPECT_TRUE(input_has_twist_axis());
    input_hooks.twist_allowed = [] { return false; };
    EXPECT_FALSE(input_has_twist_axis());
}

// build writes its file to the current folder, hence the temporary one. The values set here stay
// in memory, and input_options_read takes them from there. The odd centre 5 shows that reading the
// options centres the axes again.
TEST(ControlOptions, ReadFromTheConfigurationAndCentred) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    ASSERT_TRUE(config.build());
    config.setInt("Controller", 0);
    config.setInt("Throttle", 1);
    input_state.axis_center[1] = 5;
    input_options_read();
    EXPECT_EQ(input_state.controller, 0);
    EXPECT_EQ(input_state.throttle_enabled, 0);  // no controller, no throttle
    EXPECT_EQ(input_state.hat_mode, 1);          // PrimaryHatMode 1
    EXPECT_EQ(input_state.axis_center[1], 0x8000);
    // Throttle is still 1 from above, so turning the controller on is enough to enable it.
    config.setInt("Controller", 1);
    config.setInt("PrimaryHatMode", 0);
    input_options_read();
    EXPECT_EQ(input_state.throttle_enabled, 1);
    EXPECT_EQ(input_state.hat_mode, 0);
    config.tear_down();
    controls_reset();
}

}  // namespace
