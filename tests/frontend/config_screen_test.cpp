// CONFIG's rules: the resolution list from the adapter's modes, the working
// values read and written by option type (with the number rule), the
// arrows' wrapping, and key capture with mouse and joystick names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/config_screen.h"
#include "tests/support/kit_fixture.h"

namespace {

// The screen keeps its working values, key pages and resolution list in globals beside the
// configuration, so both are set up fresh for each test.
class ConfigScreen : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        config_screen_reset();
    }
    void TearDown() override {
        // The tests write button states straight into the shared devices; clearing them keeps a
        // held button from reaching the next test.
        config.devices.joystick = {};
        config.devices.mouse = {};
        config_screen_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    // Searches the option table and then the controller table, each ended by a row with a negative
    // id. An unknown key records a failure and returns the first option, so the caller still has a
    // valid row and the test can go on.
    static const config_option_row& option(const char* key) {
        for (const config_option_row* r = config_options; r->id >= 0; ++r)
            if (std::strcmp(r->key, key) == 0) return *r;
        for (const config_option_row* r = config_controllers; r->id >= 0; ++r)
            if (std::strcmp(r->key, key) == 0) return *r;
        ADD_FAILURE() << key;
        return config_options[0];
    }
    static std::vector<std::string> resolutions() {
        std::vector<std::string> out;
        // Row 6 is the resolution option, whose values are filled in from the adapter's modes. The
        // count is asked for on each pass and limited by config_max_values.
        const config_option_row& r = config_options[6];
        for (int i = 0; i < config_value_count(r, config_max_values); ++i) out.push_back(r.values[i]);
        return out;
    }
};

TEST_F(ConfigScreen, ResolutionsAreTheAllowedModesTheAdapterOffersByArea) {
    using modes = std::vector<std::pair<int, int>>;
    using names = std::vector<std::string>;
    struct row {
        modes offered;
        names want;
    } rows[] = {
        {{{1600, 1200}, {640, 480}, {1280, 720}, {1152, 864}, {800, 600}, {1280, 720}, {1920, 1080}},
         {"800x600", "1280x720", "1152x864", "1600x1200"}},
        {{{1280, 1024}, {1280, 960}, {1280, 768}, {1024, 768}},
         {"1024x768", "1280x768", "1280x960", "1280x1024"}},
        {{{640, 480}, {1920, 1080}}, {}},
        {{}, {}},
    };
    // In the first row 640x480 and 1920x1080 drop out, the doubled 1280x720 appears once, and the
    // order is by area. The rows share one list, so the empty results after a filled one show that
    // building replaces it.
    for (const row& r : rows) {
        config_build_resolutions_from(r.offered);
        EXPECT_EQ(resolutions(), r.want);
    }
    // The narrower mode is the larger one here: 1280x720 is 921,600 pixels and 1152x864 is
    // 995,328. Ordering by width would turn them round.
    EXPECT_TRUE(display_mode_area_less({1280, 720}, {1152, 864}));
    EXPECT_FALSE(display_mode_area_less({1152, 864}, {1280, 720}));
}

TEST_F(ConfigScreen, ValuesLoadAndStoreByOptionType) {
    struct row {
        const char* key;
        void (*set)();
        // The place expected in config_values after loading, not the stored value: FullScreenAA 4
        // is at place 2 and must be stored as 4 again.
        int index;
        void (*check)();
    } rows[] = {
        {"SoundFX", [] { config.setBool("SoundFX", false); }, 0, [] { EXPECT_FALSE(config.getBool("SoundFX")); }},
        {"Music", [] { config.setBool("Music", true); }, 1, [] { EXPECT_TRUE(config.getBool("Music")); }},
        // Numbers shown are the numbers stored, not their places.
        {"FullScreenAA", [] { config.setInt("FullScreenAA", 4); }, 2, [] { EXPECT_EQ(config.getInt("FullScreenAA"), 4); }},
        {"SoundFXVolume", [] { config.setInt("SoundFXVolume", 7); }, 7, [] { EXPECT_EQ(config.getInt("SoundFXVolume"), 7); }},
        // Words stored as their places.
        {"Controller", [] { config.setInt("Controller", 2); }, 2, [] { EXPECT_EQ(config.getInt("Controller"), 2); }},
        {"Gamma", [] { config.setString("Gamma", "2.2"); }, 3, [] { EXPECT_STREQ(config.getString("Gamma"), "2.2"); }},
        {"LightingQuality", [] { config.setString("LightingQuality", "low"); }, 2,
         [] { EXPECT_STREQ(config.getString("LightingQuality"), "LOW"); }},
        // "0" reads as OFF; a value not listed as the first.
        {"WaterReflection", [] { config.setString("WaterReflection", "0"); }, 0,
         [] { EXPECT_STREQ(config.getString("WaterReflection"), "OFF"); }},
        {"TerrainVisibility", [] { config.setString("TerrainVisibility", "FAR"); }, 0,
         [] { EXPECT_STREQ(config.getString("TerrainVisibility"), "MAX"); }},
    };
    // All settings are made before a single load, and all are checked after a single store, so an
    // option that overwrote another's value would show up.
    for (const row& r : rows) r.set();
    config_load_values();
    for (const row& r : rows) EXPECT_EQ(config_values[option(r.key).id], r.index) << r.key;
    // Nothing is edited in between, yet storing still normalises: "low" comes back as "LOW", "0"
    // as "OFF", and the unlisted "FAR" as "MAX", the first value.
    config_store_values();
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        r.check();
    }
}

TEST_F(ConfigScreen, ArrowsWrapAtBothEnds) {
    const config_option_row& gamma = option("Gamma");
    const config_option_row& sound = option("SoundFX");
    // The arguments are the row, the current place, the step and the most values to count.
    // Wrapping uses the row's own count within that limit: Gamma has 11 values, so 0 steps back to
    // 10, while SoundFX has two and steps back to 1.
    EXPECT_EQ(config_step(gamma, 0, -1, 11), 10);
    EXPECT_EQ(config_step(gamma, 10, 1, 11), 0);
    EXPECT_EQ(config_step(gamma, 4, 1, 11), 5);
    EXPECT_EQ(config_step(sound, 0, -1, 11), 1);
    EXPECT_EQ(config_step(sound, 1, 1, 11), 0);
    EXPECT_EQ(config_value_count(gamma, 11), 11);
    EXPECT_EQ(config_value_count(option("FullScreenAA"), 11), 4);
}

TEST_F(ConfigScreen, KeysAreReadBoundAndKeptOnBothPages) {
    // A command re-bound in this run shows its new key, though the maps
    // still answer to the old one until the next start.
    config.bindKey(17, "JBUTTON4");
    config_load_values();
    EXPECT_STREQ(config_key_pages[0].entries[5].key, "JBUTTON4");
    EXPECT_STREQ(config_key_pages[1].entries[1].key, "W");
    std::snprintf(config_key_pages[1].entries[1].key, 256, "%s", "UP");
    config_store_values();
    // Storing turns the key name into a scan code and writes its command into key_map, so the
    // binding is checked where the map holds it and not just as text on the page.
    EXPECT_EQ(config.key_map[200][0], 33);  // the up arrow's scan code
    // Drops the working pages, so the "UP" read next must come from the configuration and not from
    // the edit above.
    config_screen_reset();
    config_load_values();
    EXPECT_STREQ(config_key_pages[1].entries[1].key, "UP");
}

// The capture's scripted devices: what is held by pump number.
int capture_mouse_until = 0, capture_joystick_from = 0, capture_click_at = 0;

TEST_F(ConfigScreen, CaptureTakesAJoystickButtonAndRefusesTheMouseThere) {
    config_page = 0;
    fe_hotspot spot{};
    spot.value = 6;  // FIRE MISSILE
    struct row {
        const char* what;
        int mouse_until, joystick_from, click_at;
        const char* want;
    } rows[] = {
        {"a joystick button after the click is let go", 3, 6, 0, "JBUTTON3"},
        {"the mouse alone, then a click", 0, 0, 5, "JBUTTON2"},
    };
    for (const row& r : rows) {
        // Puts the old binding back, so the first row's JBUTTON3 cannot carry over into the
        // second, which expects the key unchanged.
        std::snprintf(config_key_pages[0].entries[6].key, 256, "%s", "JBUTTON2");
        capture_mouse_until = r.mouse_until;
        capture_joystick_from = r.joystick_from;
        capture_click_at = r.click_at;
        kit_state().pumps = 0;
        // The lambda captures nothing and reads the row from the capture_ variables. Row one holds
        // the mouse through pump 3, then joystick button index 2 from pump 6, named JBUTTON3
        // because those names count from one. Row two clicks on pumps 5 to 7, which ends the
        // capture without binding the mouse.
        kit_state().script = [](int pump) {
            const bool click = capture_click_at && pump >= capture_click_at && pump < capture_click_at + 3;
            config.devices.mouse.buttons[0] = pump <= capture_mouse_until || click ? 0x80 : 0;
            kit_state().buttons = click ? 1 : 0;
            config.devices.joystick.buttons[2] = capture_joystick_from && pump >= capture_joystick_from ? 0x80 : 0;
            if (pump > 40) loop_exit_state = 3;  // a capture that never ends fails below
        };
        EXPECT_EQ(config_capture_key(&spot), 0);
        EXPECT_EQ(loop_exit_state, 0) << r.what << " after " << kit_state().pumps;
        loop_exit_state = 0;
        EXPECT_STREQ(config_key_pages[0].entries[6].key, r.want) << r.what;
        // No row stays selected once the capture is over, whether it bound a key or not.
        EXPECT_EQ(config_selected, -1);
    }
    // On the first-person page a mouse button binds.
    config_page = 1;
    spot.value = 0;
    // The click that ended the last capture may have left a button held, and here it could be
    // taken as the new binding.
    config.devices.mouse = {};
    kit_state().buttons = 0;
    kit_state().pumps = 0;
    kit_state().script = [](int pump) {
        // Index 1 becomes MBUTTON01: mouse names count from zero, unlike the joystick's, where
        // index 2 is JBUTTON3.
        config.devices.mouse.buttons[1] = pump >= 3 && pump < 6 ? 0x80 : 0;
        if (pump > 40) loop_exit_state = 3;
    };
    config_capture_key(&spot);
    EXPECT_EQ(loop_exit_state, 0);
    loop_exit_state = 0;
    EXPECT_STREQ(config_key_pages[1].entries[0].key, "MBUTTON01");
}

TEST_F(ConfigScreen, LeavingWithoutSaveKeepsTheConfigurationAndReturnsWhereItCameFrom) {
    config.setString("Gamma", "2.2");
    struct row {
        int from, want;
    } rows[] = {{screen_3d_view, screen_3d_view}, {screen_options, screen_quit}, {screen_roster, screen_roster}};
    // Coming from the options screen, leaving answers the quit screen although the active screen
    // becomes the options screen again; from the other two, answer and active screen agree.
    for (const row& r : rows) {
        return_screen = int16_t(r.from);
        config_enter();
        // Place 3 is Gamma "2.2". From the second row on this also shows that entering loads the
        // configuration afresh, since the previous row left 7 in the working value.
        EXPECT_EQ(config_values[10], 3);
        config_values[10] = 7;
        // Flips SoundFX in the working values alone. Leaving does not store them, so the
        // configuration still answers true below.
        config_values[0] = int16_t(!config_values[0]);
        EXPECT_EQ(config_leave(), r.want);
        EXPECT_EQ(active_screen, r.from);
        EXPECT_STREQ(config.getString("Gamma"), "2.2");
        EXPECT_TRUE(config.getBool("SoundFX"));
    }
    // Nothing kept but the panel the computer's screens share.
    fe_release_shared_bitmaps();
    // Counted after the shared panel is released, so a texture that one of the three visits left
    // behind would show here.
    EXPECT_EQ(device.liveTextures(), 0);
}

}  // namespace
