// The main menu on a recording device: the buttons scaled to the screen, each
// button by mouse and by key (Shift the same), the overlays and their texts,
// the resume of a profile whose gamer must go back to the profile screen, the
// menu drawn again at a new screen size, and the M button starting the chat
// client (a fake qvrnmp) before the program quits.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"

namespace {

// Notes the size each texture was loaded at.
class SizedGfx : public RecordingGfx {
public:
    int loadTexture(const char* file, int format, unsigned flags, int w, int h) override {
        sizes.push_back(std::string(file) + " " + std::to_string(w) + "x" + std::to_string(h));
        return RecordingGfx::loadTexture(file, format, flags, w, h);
    }
    std::vector<std::string> sizes;
};

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.build());
        config.setInt("PlayerProfile", 3);
        config.setString("Resolution", "640x480");
        saved = gfx;
        gfx = &rec;
        scene_reset();
        fe_reset();
        // The computer's screens leave at once for the 3D view.
        fe_stand_in_player = [](int) { return int(screen_3d_view); };
        frontend_glue_reset();
        key_flush();
        window_mode = 2;
        screen_width = 640;
        screen_height = 480;
        cursor_x = cursor_y = 0;
        mouse_buttons = 0;
        return_screen = screen_3d_view;
        multiplayer_program = false;
    }
    void TearDown() override {
        if (program_log) qvtest::stop_log();
        scene_reset();
        gfx = saved;
        fe_reset();
        frontend_glue_reset();
        key_flush();
        sound_reset();
        controls_reset();
        chat_client_folder.clear();
        gamer = nullptr;
        config.tear_down();
        window_mode = 0;
        multiplayer_program = false;
    }
    // The 2D layer's state belongs to the device: a fresh start on this one.
    static void scene_reset() {
        g2d_frame_close();
        frame2d_reset();
        g2d_kinds_reset();
        g2d_fonts_shutdown();
        for (g2d_font_slot& s : g2d_fonts) s = {};
        g2d_texture_cache_clear();
        g2d_current_material = nullptr;
        palette_load(0);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // A text with a shadow is drawn twice.
        for (const auto& t : rec.texts)
            if (out.empty() || out.back() != t.text) out.push_back(t.text);
        return out;
    }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    SizedGfx rec;
    Gfx* saved = nullptr;
};

TEST(MainMenu, ButtonsScaleWithTheScreen) {
    struct {
        int x, y, width, height, value;
    } cases[] = {{8, 456, 640, 480, 19},    {60, 477, 640, 480, 19}, {61, 460, 640, 480, -1},
                 {600, 470, 640, 480, 16},  {1200, 940, 1280, 960, 16}, {300, 100, 640, 480, -1},
                 {300, 460, 640, 480, 38}};
    for (auto c : cases) EXPECT_EQ(main_menu_button_at(c.x, c.y, c.width, c.height), c.value) << c.x << "," << c.y;
}

TEST_F(Menu, EachButtonByMouseAndByKeyWithItsOverlay) {
    const std::string wait = msgtree_lookup("PLEASE_WAIT");
    const std::string restoring = msgtree_lookup("RESTORING_GAME");
    struct row {
        int value;
        int choice, roster, back;
        std::vector<std::string> texts;  // drawn by the choice
        std::vector<int> screens;        // front-end screens shown
    } rows[] = {
        {19, 2, 1, 20, {wait}, {}},           {46, 2, 0, 20, {wait}, {}},
        {23, 5, 1, 20, {}, {}},               {38, 4, 1, 20, {restoring}, {}},
        {31, 4, 1, 26, {wait}, {}},           {24, 3, 1, 7, {wait}, {7, 20}},
        {16, 1, 1, 20, {}, {}},
    };
    // A screen twice the menu's size: the buttons scale.
    screen_width = 1280;
    screen_height = 960;
    for (const row& r : rows) {
        const main_menu_button* button = nullptr;
        for (const main_menu_button& b : main_menu_button_table)
            if (b.value == r.value) button = &b;
        ASSERT_NE(button, nullptr);
        // The mouse over the button's middle picks its value.
        cursor_x = button->left + button->right;
        cursor_y = button->top + button->bottom;
        rec.texts.clear();
        const int hovered = main_menu_buttons(-1, 0, nullptr);
        EXPECT_EQ(hovered, r.value);
        EXPECT_EQ(texts(), std::vector<std::string>{"v " + std::string(game_version)});
        // With an overlay nothing is hovered and no version is drawn.
        rec.texts.clear();
        EXPECT_EQ(main_menu_buttons(-1, int(0xC0000018), nullptr), -1);
        EXPECT_TRUE(texts().empty());
        // The key, and the key with Shift, choose as the click does.
        for (int input : {hovered, r.value, r.value + 100}) {
            SCOPED_TRACE(input);
            return_screen = screen_3d_view;
            roster_flag = 9;
            fe_screens_run.clear();
            rec.texts.clear();
            EXPECT_EQ(main_menu_choice(input), r.choice);
            EXPECT_EQ(int(roster_flag), r.roster);
            EXPECT_EQ(int(return_screen), r.back);
            EXPECT_EQ(fe_screens_run, r.screens);
            EXPECT_EQ(texts(), r.texts);
            screen_width = 1280;
            screen_height = 960;
        }
    }
    // Escape quits; keys without a button do nothing.
    EXPECT_EQ(main_menu_choice(1), 1);
    for (int input : {2, 57, 28, 157}) EXPECT_EQ(main_menu_choice(input), 0) << input;
}

TEST_F(Menu, ResumeLogsTheProfileAndSendsALostGamerToTheProfileScreen) {
    auto bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
    std::memset(bytes.get(), 0, sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(bytes.get());
    struct {
        int status, choice;
    } rows[] = {{0, 4}, {1, 4}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 4}};
    for (const auto& r : rows) {
        gamer->status = int16_t(r.status);
        return_screen = 26;
        qvtest::start_log();
        EXPECT_EQ(main_menu_choice(138), r.choice) << r.status;
        EXPECT_EQ(qvtest::stop_log(), "Resume Profile... 3\n");
        EXPECT_EQ(int(return_screen), r.choice == 4 ? 20 : 26) << r.status;
    }
    const std::string log = qvtest::read_file(dir.path() / "save" / "player.log");
    EXPECT_NE(log.find(" - System"), std::string::npos) << log;
    EXPECT_NE(log.find("    Resume Profile... 3"), std::string::npos) << log;
    // Without a gamer the line goes to the program log only.
    gamer = nullptr;
    qvtest::start_log();
    EXPECT_EQ(main_menu_choice(38), 4);
    EXPECT_EQ(qvtest::stop_log(), "Resume Profile... 3\n");
}

TEST_F(Menu, ANewScreenSizeDrawsTheMenuAgainAtThatSize) {
    // O opens the options, where the player picks 800x600; once the menu is
    // shown at that size the player presses Escape.
    fe_stand_in_player = [](int screen) {
        if (screen == 7) config.setString("Resolution", "800x600");
        return 20;
    };
    scene_host_hooks.present_frame = [] {
        if (screen_width == 800) key_inject(1);
    };
    key_inject(24);
    EXPECT_EQ(main_menu(), 1);
    scene_host_hooks.present_frame = nullptr;
    // The options screen loads the computer's shared pictures in between;
    // the menu's own picture is loaded at each size.
    std::vector<std::string> menu_pictures;
    for (const std::string& size : rec.sizes)
        if (size.rfind("mmenu.tga ", 0) == 0) menu_pictures.push_back(size);
    EXPECT_EQ(menu_pictures, (std::vector<std::string>{"mmenu.tga 640x480", "mmenu.tga 800x600"}));
    EXPECT_EQ(rec.sizes.back(), "mmenu.tga 800x600");
    EXPECT_EQ(rec.liveTextures(), 0);
    EXPECT_EQ(screen_width, 800);
}

class ChatClient : public Menu {
protected:
    // A qvrnmp that writes its arguments and working folder beside itself.
    void fake_program() {
        const std::filesystem::path program = dir.write("bin/qvrnmp",
                                                        "#!/bin/sh\n"
                                                        "echo \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                                                        "pwd >> \"$(dirname \"$0\")/arguments\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        chat_client_folder = dir.str() + "/bin/";
    }
};

TEST_F(ChatClient, TheMButtonStartsTheChatClientInThisWindowModeAndQuits) {
    fake_program();
    struct {
        int mode;
        const char* arguments;
    } rows[] = {{2, "-w1 -c -logchat"}, {1, "-w2 -c -logchat"}, {0, "-c -logchat"}};
    for (const auto& r : rows) {
        window_mode = r.mode;
        std::filesystem::remove(dir.path() / "bin" / "arguments");
        roster_flag = 1;
        rec.texts.clear();
        EXPECT_EQ(main_menu_choice(150), 1) << r.mode;
        ASSERT_TRUE(chat_client.valid());
        EXPECT_EQ(platform::wait_process(chat_client), 0);
        EXPECT_EQ(qvtest::read_file(dir.path() / "bin" / "arguments"),
                  std::string(r.arguments) + "\n" + std::filesystem::canonical(dir.path()).string() + "\n");
        EXPECT_EQ(int(roster_flag), 0);
        EXPECT_EQ(texts(), std::vector<std::string>{msgtree_lookup("PLEASE_WAIT")});
    }
}

TEST_F(ChatClient, AChatClientThatCannotStartStillQuitsWithALogLine) {
    chat_client_folder = dir.str() + "/nowhere/";
    qvtest::start_log();
    EXPECT_EQ(main_menu_choice(50), 1);
    const std::string log = qvtest::stop_log();
    EXPECT_NE(log.find("could not be started"), std::string::npos) << log;
    EXPECT_FALSE(chat_client.valid());
    // The multiplayer program's M button does nothing.
    multiplayer_program = true;
    fake_program();
    EXPECT_EQ(main_menu_choice(50), 0);
    EXPECT_FALSE(chat_client.valid());
}

}  // namespace
