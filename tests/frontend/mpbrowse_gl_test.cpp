// The server browser on the OpenGL device with the demo pictures: a list of
// two servers with the first selected, its icons, the details line and its
// players, and the chosen options filled, read back from the frame.
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/multiplayer.h"
#include "tests/support/kit_gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Starts a LAN listing against a loopback socket, feeds it two servers by calling the list's
// callbacks directly, then checks areas of the drawn frame for text, icons and fill colours. SetUp
// builds the config and the font before the test draws, and points the settings path at a
// temporary file. The test sets the options, adds the servers, gives the change notice, refreshes
// and clicks a row in that order, since the checks read what earlier steps left on the frame.
// TearDown closes the listing and puts the settings path back.
class MpBrowseGl : public KitGl {
protected:
    void SetUp() override {
        KitGl::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(config.build());
        ASSERT_TRUE(fe_font_create(fe_font));
        fe_font_select(nullptr);
        saved_settings_path = mp_settings_path;
        mp_settings_path = dir.write("qvsetupmp.ini", "[server]\nlan_query_address=127.0.0.1\n").string();
        ASSERT_TRUE(sink.open(0, "127.0.0.1"));
        browser_list_lan(sink.port());
        mpbrowse_reset();
        active_screen = screen_server_browser;
    }
    void TearDown() override {
        browser_close();
        mp_settings_path = saved_settings_path;
        mpbrowse_reset();
        fe_release_shared_bitmaps();
        fe_font_delete(fe_font);
        config.tear_down();
        KitGl::TearDown();
    }
    // Values come first, then players, each group between its begin and complete calls. The id
    // keeps the addresses apart: id 2 gets port 9002.
    static void server(int id, const char* name, bool flags, int players) {
        const std::string port = std::to_string(9000 + id);
        browser_on_server_found(id, ("SESSION://UDP@127.0.0.1:" + port).c_str(), ("127.0.0.1:" + port).c_str(),
                                0x7F000001u);
        browser_on_values_begin(id);
        browser_on_value(id, "hostname", name);
        browser_on_value(id, "clients", "2");
        browser_on_value(id, "maxclients", "16");
        browser_on_value(id, "map", "PROCON");
        browser_on_value(id, "server_maxconnection", "3");
        for (const char* rule : {"private", "dedicated", "fleet"}) browser_on_value(id, rule, flags ? "1" : "0");
        browser_on_values_complete(id);
        browser_on_players_begin(id);
        for (int p = 0; p < players; ++p) browser_on_player(id, ("Pilot" + std::to_string(p)).c_str(), "T;Hawk;0;0;0;");
        browser_on_players_complete(id);
    }
    qvtest::TempDir dir;
    platform::ms_socket sink;
    std::string saved_settings_path;
};

TEST_F(MpBrowseGl, ASelectedServerWithItsDetailsAndPlayers) {
    fe_load_background("locbak.bmp", "ros-mp.bmp");
    const char* icons[] = {"server_password.bmp", "server_ded.bmp", "server_fleet.bmp"};
    for (int i = 0; i < 3; ++i) mpbrowse_icons[i].load(nullptr, icons[i]);
    // Type and filter must be set before the options are drawn; the fill checks at y 138 and y 360
    // rely on them.
    mpbrowse_type = 1;
    mpbrowse_filters = 4;
    mpbrowse_draw_options();
    server(1, "Ravelin Station", true, 3);
    server(2, "Open Yard", false, 0);
    mpbrowse_notify_changed();
    mpbrowse_refresh();
    ASSERT_EQ(mpbrowse_count, 2);
    const int h = gfx->getTextHeight("W", 1);
    // The bands below are h - 1 pixels high; with a tiny h the checks for zero ink would pass
    // without looking at anything.
    ASSERT_GT(h, 4);
    // Both rows printed; only the first has its three icons.
    EXPECT_GT(ink(60, 100, 180, 100 + h - 1), 20);
    EXPECT_GT(ink(60, 117, 180, 117 + h - 1), 20);
    for (int x : {10, 25, 40}) {
        EXPECT_GT(ink(x, 100, x + 11, 111), 10) << x;
        EXPECT_EQ(ink(x, 117, x + 11, 128), 0) << x;
    }
    EXPECT_EQ(ink(20, 430, 430, 430 + h - 1), 0);

    // The first row picked: its bar filled white, the details and players shown.
    fe_pass_button = 1;
    gl_buttons = 1;
    fe_hotspot row{};
    row.value = 0;
    mpbrowse_row_clicked(&row);
    gl_buttons = 0;
    EXPECT_EQ(mpbrowse_selected, 0);
    EXPECT_TRUE(qvgl::channels_near(backPixel(300, 100 + h / 2), 0xffffffff, 8)) << std::hex << backPixel(300, 100 + h / 2);
    EXPECT_GT(ink(20, 430, 430, 430 + h - 1), 100);
    // Player rows start at y 246 and are 17 pixels apart, so the third is at 280 and the band at
    // 297 must stay empty.
    for (int p = 0; p < 3; ++p) {
        EXPECT_GT(ink(40, 246 + 17 * p, 120, 246 + 17 * p + h - 1), 10) << p;
        EXPECT_GT(ink(320, 246 + 17 * p, 380, 246 + 17 * p + h - 1), 10) << p;
    }
    EXPECT_EQ(ink(40, 246 + 17 * 3, 380, 246 + 17 * 3 + h - 1), 0);
    EXPECT_EQ(mpbrowse_player_count, 3);
    // The chosen options are filled, the others show the panel's boxes.
    EXPECT_TRUE(qvgl::channels_near(backPixel(455, 138), 0xff9b5900, 8)) << std::hex << backPixel(455, 138);
    EXPECT_TRUE(qvgl::channels_near(backPixel(455, 360), 0xff9b5900, 8)) << std::hex << backPixel(455, 360);
    EXPECT_FALSE(qvgl::channels_near(backPixel(455, 122), 0xff9b5900, 8));
    EXPECT_FALSE(qvgl::channels_near(backPixel(455, 326), 0xff9b5900, 8));
}

}  // namespace
