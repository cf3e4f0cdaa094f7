// Key codes and held keys from two sources: SDL key events pushed into a
// window of SDL's offscreen driver, and the scripted input source with a
// headless window and no video. Both must give the same codes. Then the
// joystick hats' views.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

class key_source {
public:
    virtual ~key_source() = default;
    virtual void key(int dik, bool down) = 0;
    virtual void numlock(bool on) = 0;
};

class script_source : public key_source {
public:
    script_source() {
        input_script_enable(true);
        main_window = create_window("test", 640, 480, window_style::captioned, true, window_proc, nullptr);
    }
    ~script_source() override { input_script_enable(false); }
    void key(int dik, bool down) override { input_script_key(dik, down); }
    void numlock(bool on) override { input_script_numlock(on); }
};

class sdl_source : public key_source {
public:
    sdl_source() {
        qvtest::use_offscreen_video();
        std::string error;
        EXPECT_TRUE(video_start(&error)) << error;
        main_window = create_window("test", 640, 480, window_style::captioned, false, window_proc, &error);
        EXPECT_NE(main_window, nullptr) << error;
        show_window(main_window);
        qvtest::pin_gl_driver_libraries();  // the video stays on for the program's life
        id_ = SDL_GetWindowID(static_cast<SDL_Window*>(native_window(main_window)));
    }
    void key(int dik, bool down) override {
        static const std::map<int, SDL_Scancode> codes = {
            {25, SDL_SCANCODE_P},     {30, SDL_SCANCODE_A},      {17, SDL_SCANCODE_W},
            {29, SDL_SCANCODE_LCTRL}, {42, SDL_SCANCODE_LSHIFT}, {56, SDL_SCANCODE_LALT},
            {72, SDL_SCANCODE_KP_8},  {200, SDL_SCANCODE_UP},
        };
        if (down) mods_ |= mod_of(dik);
        else mods_ &= uint16_t(~mod_of(dik));
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id_;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = codes.at(dik);
        e.key.keysym.sym = SDL_GetKeyFromScancode(codes.at(dik));
        e.key.keysym.mod = uint16_t(mods_ | (numlock_ ? KMOD_NUM : 0));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void numlock(bool on) override { numlock_ = on; }

private:
    static uint16_t mod_of(int dik) {
        return dik == 29 ? KMOD_LCTRL : dik == 42 ? KMOD_LSHIFT : dik == 56 ? KMOD_LALT : 0;
    }
    uint32_t id_ = 0;
    uint16_t mods_ = 0;
    bool numlock_ = false;
};

class KeyCodes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        shell_reset();
        controls_reset();
        if (GetParam()) source = std::make_unique<sdl_source>();
        else source = std::make_unique<script_source>();
        ASSERT_NE(main_window, nullptr);
        input_hooks_install();
        input_hooks.window_focused = nullptr;  // the offscreen window never gets the focus
        keyboard_open();
    }
    void TearDown() override {
        for (int dik : {25, 30, 17, 29, 42, 56, 72, 200}) source->key(dik, false);
        pump_messages();
        keyboard_open();
        source.reset();
        destroy_window(main_window);
        clear_message_queue();
        controls_reset();
        shell_reset();
    }
    void tap(int dik) {
        source->key(dik, true);
        source->key(dik, false);
    }
    std::vector<int> codes() {
        std::vector<int> out;
        for (int c; (c = key_next_code()) != 0;) out.push_back(c);
        return out;
    }
    std::unique_ptr<key_source> source;
};

TEST_P(KeyCodes, ModifierSumsComeFromTheHeldState) {
    source->key(56, true);  // Alt
    tap(25);
    EXPECT_EQ(codes(), (std::vector<int>{225}));
    source->key(42, true);  // and Shift
    tap(25);
    EXPECT_EQ(codes(), (std::vector<int>{325}));
    source->key(42, false);
    source->key(56, false);
    source->key(29, true);  // Ctrl alone, still held when read
    EXPECT_EQ(codes(), (std::vector<int>{429}));
    source->key(29, false);
    tap(29);  // released before the read: no modifier is held any more
    EXPECT_EQ(codes(), (std::vector<int>{29}));
    tap(42);  // Shift alone
    EXPECT_EQ(codes(), (std::vector<int>{}));
    // The sum is taken when the code is read: Shift held now counts.
    tap(30);
    pump_messages();
    source->key(42, true);
    EXPECT_EQ(codes(), (std::vector<int>{130}));
}

TEST_P(KeyCodes, InjectedCodesComeFirstUnchangedAndTheEleventhIsDropped) {
    tap(30);
    pump_messages();
    source->key(42, true);  // Shift held while the injected codes are read
    for (int i = 1; i <= key_inject_capacity + 1; ++i) key_inject(640 + i);
    std::vector<int> expected;
    for (int i = 1; i <= key_inject_capacity; ++i) expected.push_back(640 + i);
    expected.push_back(130);
    EXPECT_EQ(codes(), expected);
}

TEST_P(KeyCodes, KeyDownFollowsNumLockAndTheChatInput) {
    source->key(72, true);  // keypad 8
    pump_messages();
    EXPECT_TRUE(key_down(72));
    source->key(72, false);
    source->key(200, true);  // the Up arrow
    source->numlock(true);
    source->key(17, true);
    source->key(56, true);
    pump_messages();
    EXPECT_TRUE(key_down(72));
    EXPECT_TRUE(key_down(17));
    input_hooks.chat_state = [] { return 1; };
    EXPECT_FALSE(key_down(17));
    EXPECT_TRUE(key_down(56));
    input_hooks.chat_state = nullptr;
    source->key(200, false);
    source->key(72, true);
    pump_messages();
    EXPECT_TRUE(key_down(72));  // NumLock on: keypad 8 under its keypad key
}

INSTANTIATE_TEST_SUITE_P(Sources, KeyCodes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PushedSdlEvents" : "ScriptedSource"; });

// ---- the hats' views ----

class HatViews : public ::testing::Test {
protected:
    void SetUp() override {
        controls_reset();
        view_services_reset();
        keyboard_open();
        input_state.controller = 1;
        input_state.hat_mode = 0;
        config.devices.joystick_caps = {4, 8, 2};
        for (uint32_t& p : config.devices.joystick.pov) p = pov_centred;
    }
    void TearDown() override {
        player_craft = nullptr;
        config.devices.joystick_caps = {};
        config.devices.joystick = joystick_state{};
        controls_reset();
        view_services_reset();
        keyboard_open();
    }
    // One frame with the hats at these positions (hundredths of a degree).
    std::vector<int> frame(uint32_t first, uint32_t second = pov_centred) {
        config.devices.joystick.pov[0] = first;
        config.devices.joystick.pov[1] = second;
        input_hat_poll();
        joystick_hat_views();
        std::vector<int> out;
        for (int c; (c = key_next_code()) != 0;) out.push_back(c);
        return out;
    }
};

TEST_F(HatViews, FirstHatInjectsViewKeysOncePerPress) {
    const std::pair<uint32_t, int> cases[] = {{27000, 60}, {18000, 62}, {9000, 61}, {0, 59}};
    for (auto [pov, code] : cases) {
        EXPECT_EQ(frame(pov), (std::vector<int>{code})) << pov;
        EXPECT_EQ(frame(pov), (std::vector<int>{})) << pov;  // held: once
        EXPECT_EQ(frame(pov_centred), (std::vector<int>{}));
    }
    EXPECT_EQ(frame(4500), (std::vector<int>{}));  // a diagonal is centred
    external_view_active = 1;
    EXPECT_EQ(frame(0), (std::vector<int>{}));
}

// The target hat writes the HUD settings of the player's craft record, where
// the HUD reads them, and engages the craft.
TEST_F(HatViews, TargetModeActsOnThePlayersCraft) {
    ASSERT_EQ(craft_records_static_build(), 0);
    for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
    craft_record& fighter = *craft_record_at(3);
    player_craft = &fighter;
    input_state.hat_mode = 1;
    active_display(fighter) = 2;
    vdd_display_on(fighter) = 0;
    fighter.weapons_engaged = 0;
    EXPECT_EQ(frame(27000), (std::vector<int>{51}));
    EXPECT_EQ(vdd_page(fighter), 1);
    EXPECT_EQ(active_display(fighter), 0);
    EXPECT_EQ(vdd_display_on(fighter), 1);
    active_display(fighter) = 1;  // another display keeps its focus
    frame(pov_centred);
    EXPECT_EQ(frame(9000), (std::vector<int>{52}));
    EXPECT_EQ(active_display(fighter), 1);
    frame(pov_centred);
    EXPECT_EQ(frame(18000), (std::vector<int>{}));
    EXPECT_EQ(vdd_page(fighter), 0);
    frame(pov_centred);
    EXPECT_EQ(frame(0), (std::vector<int>{14}));
    EXPECT_EQ(fighter.weapons_engaged, 1);
    // The mode toggle shows the page of the new mode: view mode, system status.
    joystick_hat_mode_toggle();
    EXPECT_EQ(input_state.hat_mode, 0);
    EXPECT_EQ(vdd_page(fighter), 0);
    joystick_hat_mode_toggle();
    EXPECT_EQ(vdd_page(fighter), 1);
    player_craft = nullptr;
    frame(pov_centred);
    EXPECT_EQ(frame(0), (std::vector<int>{}));  // no craft, no target keys
    craft_records_free_targets();
    craft_records_static_tear_down();
}

TEST_F(HatViews, SecondHatTakesAndLeavesTheExternalViews) {
    frame(pov_centred, 27000);  // left: preset 2
    EXPECT_EQ(camera_yaw, 0xA0000000u);
    EXPECT_EQ(external_view_active, 1);
    frame(pov_centred, pov_centred);
    frame(pov_centred, 9000);  // a new direction switches presets without the cockpit
    EXPECT_EQ(camera_yaw, 0x60000000u);
    EXPECT_EQ(external_view_active, 1);
    frame(pov_centred, pov_centred);
    frame(pov_centred, 9000);  // the same direction again: back to the cockpit
    EXPECT_EQ(external_view_active, 0);
    EXPECT_EQ(view_mode, view_external);  // no craft: no cockpit station to go back to
    EXPECT_EQ(input_state.last_external_dir, 4);
    config.devices.joystick_caps.povs = 1;  // no second hat: nothing
    frame(pov_centred, 0);
    EXPECT_EQ(external_view_active, 0);
}

TEST_F(HatViews, NoHatAndAWaitingPrompt) {
    config.devices.joystick_caps.povs = 0;
    EXPECT_EQ(frame(0), (std::vector<int>{}));
    EXPECT_EQ(input_state.hat_mode, -1);
    config.devices.joystick_caps.povs = 2;
    input_state.hat_mode = 0;
    radio_prompt = 1;
    EXPECT_EQ(frame(0), (std::vector<int>{}));
    radio_prompt = 0;
}

TEST_F(HatViews, ModeToggleReturnsToTheForwardViewOnlyIntoTargetMode) {
    view_mode = 9;  // a fighter's rear view
    struct {
        int before, after;
        std::vector<int> injected;
    } cases[] = {{0, 1, {59}}, {1, 0, {}}, {-1, 0, {}}};
    for (auto& c : cases) {
        input_state.hat_mode = c.before;
        joystick_hat_mode_toggle();
        EXPECT_EQ(input_state.hat_mode, c.after) << c.before;
        EXPECT_EQ(frame(pov_centred), c.injected) << c.before;
    }
    external_view_active = 1;
    joystick_hat_mode_toggle();
    EXPECT_EQ(input_state.hat_mode, 0);  // unchanged in the external view
}

TEST_F(HatViews, CentringTakesThePresentPositionOfTheFourAxes) {
    config.devices.joystick.x = 100;
    config.devices.joystick.y = 200;
    config.devices.joystick.z = 300;
    config.devices.joystick.rz = 400;
    input_center();
    EXPECT_EQ(std::vector<int>(input_state.axis_center, input_state.axis_center + 4),
              (std::vector<int>{100, 200, 300, 400}));
    EXPECT_EQ(input_axis(0), 0);
    input_state.controller = 0;  // without a controller nothing changes
    config.devices.joystick.x = 900;
    input_center();
    EXPECT_EQ(input_state.axis_center[0], 100);
}

}  // namespace
