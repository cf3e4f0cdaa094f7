/*
 * Checks the game's own binding and option tables through the global config object: what a first
 * run writes to qvconfig.ini, which defaults and key slots result, and how a changed value reaches
 * the file. The fixture gives each test a temporary current folder and tears config down
 * afterwards, since that object outlives the tests. The portrait search runs against fake texture
 * hooks, and the last test starts the real program to see when the file is written.
 */
#include "core/customized_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

class ConfigTable : public ::testing::Test {
protected:
    void TearDown() override { config.tear_down(); }
    std::string file_text() const { return qvtest::read_file(dir.path() / "qvconfig.ini"); }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(ConfigTable, AFirstRunWritesEveryKeyInItsSectionAndOrder) {
    ASSERT_EQ(config_static_build(), 0);
    platform::profile_document doc(file_text());
    EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"frontend", "Joystick", "FP", "config", "player",
                                                              "player_gear", "multiplayer", "reserved"}));
    // Every key of both tables, in table order, each with its default.
    std::map<std::string, std::vector<std::string>> expected;
    for (const key_binding& k : customized_keys) {
        expected[k.section].push_back(k.key);
        EXPECT_EQ(doc.get(k.section, k.key), k.key_text) << k.key;
    }
    // Appended after the bindings, so a section with both must list its bindings first. Only names
    // are collected, because a written value can differ from its table text; chosen values are
    // spelled out below.
    for (const config_option_def& o : customized_options) expected[o.section].push_back(o.name);
    for (auto& [section, keys] : expected) EXPECT_EQ(doc.key_names(section), keys) << section;
    EXPECT_EQ(file_text().rfind("[frontend]\nScreenShot=Ctrl+G\n", 0), 0u);  // no comment header, mixed case kept
    struct { const char* section; const char* key; const char* text; } values[] = {
        {"config", "SoundFX", "TRUE"},         {"config", "OptimizeModels", "FALSE"}, {"config", "MusicVolume", "5"},
        {"config", "Resolution", "800x600"},   {"config", "ZRKFontName2", "Arial"},   {"player", "Name", ""},
        {"player_gear", "GearWeight", "0.0"},  {"multiplayer", "MPMultiPlayType", "0"}, {"reserved", "ExitOption", "0"},
        {"FP", "TDU/WDU", "J"},                {"FP", "Weapon 1", "1"},
    };
    for (auto& v : values) EXPECT_EQ(doc.get(v.section, v.key), v.text) << v.key;
}

TEST_F(ConfigTable, DefaultsAfterAFirstRun) {
    ASSERT_TRUE(config.build());
    EXPECT_EQ(config.controller(), 2);
    EXPECT_STREQ(config.resolution(), "800x600");
    EXPECT_EQ(config.exitOption(), 0);
    EXPECT_EQ(config.mpConnectSpeed(), 0);
    EXPECT_FALSE(config.fullScreenFE());
    EXPECT_TRUE(config.soundFX());
    EXPECT_EQ(config.soundFXVolume(), 10);
    EXPECT_EQ(config.musicVolume(), 5);
    EXPECT_FALSE(config.pteNoOceanShader());
    EXPECT_STREQ(config.mpLastServerAddress(), "");
    EXPECT_EQ(config.getType("GearWeight"), config_float);
    EXPECT_EQ(config.playerImage(), nullptr);
    // Run (50) owns SHIFT+W; PitchLeft (43) has no key until it is re-bound.
    EXPECT_EQ(config.key_map[17][4], 50);
    char buffer[key_text_buffer_size];
    EXPECT_EQ(config.keyNameOfCommand(43, buffer), nullptr);
    EXPECT_STREQ(config.keyNameOfCommand(13, buffer), "SHIFT+CTRL+T");
    EXPECT_STREQ(config.keyNameOfCommand(32, buffer), "MBUTTON00");
    EXPECT_STREQ(config.keyNameOfCommand(25, buffer), "JBUTTON9");
    EXPECT_STREQ(config.keyNameOfCommand(14, buffer), "NUM-");
}

// A setter works in memory and the file changes at save. Tearing down before the second build
// makes sure that the values come from the file; until then a string getter gives null.
TEST_F(ConfigTable, SettersChangeOnlyTheValueUntilSaved) {
    ASSERT_TRUE(config.build());
    std::string before = file_text();
    config.setMpLastServerAddress("10.0.0.1:2400");
    config.setExitOption(16384);
    EXPECT_STREQ(config.mpLastServerAddress(), "10.0.0.1:2400");
    EXPECT_EQ(file_text(), before);
    ASSERT_TRUE(config.save());
    config.tear_down();
    EXPECT_EQ(config.mpLastServerAddress(), nullptr);  // torn down: empty again
    ASSERT_TRUE(config.build());
    EXPECT_STREQ(config.mpLastServerAddress(), "10.0.0.1:2400");
    EXPECT_EQ(config.exitOption(), 16384);
}

// ---- the portrait ----

struct fake_texture {
    int width, height;
    bool loads;
};
std::map<std::string, fake_texture> fake_textures;
// A handle is an index into this list, so a size query can find its texture by name. live_textures
// counts the loads not yet released.
std::vector<std::string> loaded;
int live_textures = 0;

const config_texture_hooks fake_hooks{
    [](const char* name) { return fake_textures.count(name) != 0; },
    [](const char* name) {
        // A failed load gives no handle and is not counted, so it must not be released. at throws
        // for an unknown name, so the search has to ask whether a texture exists before loading
        // it.
        if (!fake_textures.at(name).loads) return -1;
        loaded.push_back(name);
        ++live_textures;
        return static_cast<int>(loaded.size() - 1);
    },
    [](int handle, int& w, int& h) {
        const fake_texture& t = fake_textures.at(loaded.at(static_cast<size_t>(handle)));
        w = t.width;
        h = t.height;
    },
    [](int) { --live_textures; },
};

// The size must be exactly 128 by 128; a larger square is refused as well. With both pictures
// present the bmp wins over the png, and a tga that fails to load does not end the search.
TEST_F(ConfigTable, PlayerImageIsTheFirstLoadable128By128Portrait) {
    struct {
        std::map<std::string, fake_texture> textures;
        const char* chosen;
    } cases[] = {
        {{}, nullptr},
        {{{"player_img.png", {64, 64, true}}}, nullptr},
        {{{"player_img.png", {128, 128, true}}}, "player_img.png"},
        {{{"player_img.png", {128, 128, true}}, {"player_img.bmp", {128, 128, true}}}, "player_img.bmp"},
        {{{"player_img.tga", {128, 128, false}}, {"player_img.png", {128, 128, true}}}, "player_img.png"},
        {{{"player_img.tga", {128, 64, true}}, {"player_img.bmp", {256, 256, true}}}, nullptr},
    };
    ASSERT_TRUE(config.build());
    config_textures = &fake_hooks;
    for (auto& c : cases) {
        fake_textures = c.textures;
        loaded.clear();
        // Forgets the name found for the row before, so that it cannot pass for this row's result.
        player_image_name.reset();
        config.findPlayerImage();
        if (c.chosen)
            EXPECT_STREQ(config.playerImage(), c.chosen);
        else
            EXPECT_EQ(config.playerImage(), nullptr);
        EXPECT_EQ(live_textures, 0);  // every test texture is released again
    }
    config_textures = nullptr;
    player_image_name.reset();
    config.findPlayerImage();  // no renderer: no portrait
    EXPECT_EQ(config.playerImage(), nullptr);
}

// ---- the programs ----

// Runs the single-player program in the folder without a display: static
// set-up runs, then the window cannot open (-2).
int run_without_display(const qvtest::TempDir& dir) {
    // The program inherits this folder, so its files are looked for and written here. Without
    // either display variable the x11 driver has nothing to connect to. An exit status keeps eight
    // bits, so -1 arrives as 255 and -2 as 254.
    qvtest::ScopedCwd cwd(dir.path());
    std::string program = std::string(QV_BINARY_DIR) + "/programs/qvrn";
    return platform::wait_process(platform::start_process(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11", program, "-n"}));
}

// The two exit codes show how far the program came: without the setup file it stops before the
// configuration is written, and with it the file is already there when the window fails.
TEST(ConfigProgram, AFirstRunWritesTheConfigurationOnlyAfterTheSetupFile) {
    qvtest::TempDir without_setup;
    EXPECT_EQ(run_without_display(without_setup), 255);  // -1
    EXPECT_FALSE(std::filesystem::exists(without_setup.path() / "qvconfig.ini"));

    qvtest::TempDir with_setup;
    with_setup.write("qvsetup.ini", "[RESOURCE]\n");
    EXPECT_EQ(run_without_display(with_setup), 254);  // -2: no window
    platform::profile_document doc(qvtest::read_file(with_setup.path() / "qvconfig.ini"));
    EXPECT_EQ(doc.get("config", "Resolution"), "800x600");
    EXPECT_EQ(doc.get("reserved", "ExitOption"), "0");
}

}  // namespace
