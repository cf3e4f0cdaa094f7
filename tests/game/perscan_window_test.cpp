// The personnel scanner in the single-player game's carrier cockpit over a
// real window on the demo data: Alt+P shows it in place of the bridge, the
// marines run on into the second column, a hovered marine shows his
// portrait and name, a dragged title and strip change what the sections
// show, EXIT pressed and released closes it, and so does any key.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/support/test_support.h"

namespace {

uint32_t scan_clock_ms = 1000;

class PerscanWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game();
        if (HasFatalFailure()) return;
        scan_clock_ms = 1000;
        loop_clock = [] { return scan_clock_ms; };
        main_loop_enter();
        platform::input_script_enable(true);
        platform::input_script_pointer(0, 0, 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        player_craft->speed = 0;
        camera_select_cockpit_view(1);
        ASSERT_EQ(frame(), 1);
        ASSERT_EQ(view_mode, view_base_carrier);
    }
    void TearDown() override {
        platform::input_script_pointer(0, 0, 0);
        platform::input_script_enable(false);
        loop_clock = saved_clock;
        qvtest::end_demo_game();
    }
    int frame() {
        scan_clock_ms += 100;
        return main_loop_frame();
    }
    void point(int x, int y, int buttons = 0) {
        platform::input_script_pointer(x, y, buttons);
        ASSERT_EQ(frame(), 1);
    }
    // Orange pixels (the scanner's frames) in the saved frame.
    int orange_pixels() {
        request_screenshot();
        EXPECT_EQ(frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        const std::string bytes = qvtest::read_file(dir.path() / "SHOTS" / name);
        gpu::decoded_image image;
        if (!gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr)) return -1;
        int n = 0;
        for (uint32_t p : image.argb)
            n += (p >> 16 & 255) >= 0xF0 && (p >> 8 & 255) >= 0xB0 && (p >> 8 & 255) <= 0xD0 && (p & 255) <= 0x20;
        return n;
    }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

TEST_F(PerscanWindow, AltPShowsTheCrewOverTheBridgeAndExitClosesIt) {
    const int bridge_orange = orange_pixels();
    key_inject(225);  // Alt+P
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(perscan_shown, 1);
    EXPECT_TRUE(perscan_active());
    ASSERT_EQ(frame(), 1);
    EXPECT_GT(orange_pixels(), bridge_orange + 2000) << "the frames of the sections";
    // The demo crew: the marines go on at the top of the second column.
    const perscan_section& marines = perscan_sections[perscan_marines];
    EXPECT_EQ(marines.count, 40);
    ASSERT_EQ(marines.strip_count, 2);
    EXPECT_EQ(marines.strip[1][1], 4);
    EXPECT_EQ(marines.strip[1][0], 4 + w_units(320));

    // The pointer resting on the third marine's row.
    const int T = h_units(12);
    point(marines.strip[0][0] + 20, marines.strip[0][1] + T + 2 * 9 + 4);
    EXPECT_EQ(marines.selected_id, 79);
    ASSERT_NE(marines.picture, nullptr);
    EXPECT_STREQ(marines.picture, person_portrait(79));
    EXPECT_FALSE(marines.show_names);

    // A title dragged up 27 pixels hides three lines of the section above.
    const perscan_section& flight = perscan_sections[perscan_flight_engineers];
    const int systems_rows = perscan_sections[perscan_system_engineers].rows;
    const int tx = flight.title_rect[0] + 100, ty = flight.title_rect[1] + 3;
    point(tx, ty, 1);
    point(tx, ty - 27, 1);
    point(tx, ty - 27, 0);
    point(tx, ty - 27, 0);  // the released drag settles
    EXPECT_EQ(perscan_sections[perscan_system_engineers].rows, systems_rows - 3);
    // END OF LOG's title dragged up 90 pixels shows ten marines fewer ...
    const perscan_section& end = perscan_sections[perscan_end_of_log];
    const int ex0 = end.title_rect[0] + 100, ey0 = end.title_rect[1] + 3;
    point(ex0, ey0, 1);
    point(ex0, ey0 - 90, 1);
    point(ex0, ey0 - 90, 0);
    point(ex0, ey0 - 90, 0);
    EXPECT_EQ(marines.rows, 30);
    // ... and their strip dragged up two rows scrolls them.
    const int sx = marines.strip[0][0] + 30, sy = marines.strip[0][1] + 40;
    point(sx, sy, 1);
    point(sx, sy - 18, 1);
    point(sx, sy - 18, 0);
    point(sx, sy - 18, 0);
    EXPECT_EQ(marines.first_row, 2);

    // EXIT pressed, then released.
    const int ex = w_units(30), ey = scene_screen_height() - T / 2;
    point(ex, ey, 1);
    EXPECT_EQ(perscan_shown, 1);
    point(ex, ey, 0);
    EXPECT_EQ(perscan_shown, 0);
    EXPECT_LT(orange_pixels(), bridge_orange + 200);

    // Shown again, any key closes it.
    key_inject(225);
    ASSERT_EQ(frame(), 1);
    ASSERT_EQ(perscan_shown, 1);
    key_inject(37);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(perscan_shown, 0);
}

}  // namespace
