// The tactical map in the single-player game over a real window on the demo
// data: Alt+S opens it over the player's region, a click scripted as the
// window's mouse messages zooms in on the pointer, and Alt+S or F1 return to
// the cockpit. The panel's buttons act through the same clicks, and a saved
// frame shows the bar, the status column, a lamp row, the video window and
// the list under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/cockpit_window.h"
#include "tests/support/test_support.h"

namespace {

class TacopsWindow : public qvtest::CockpitWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(frame(), 1);
    }
    void TearDown() override {
        // The scanner's view flag outlives a game (the world frame's reset
        // runs only at the program's start): the next test's cockpit must
        // not open on the scanner.
        perscan_shown = 0;
        CockpitWindowTest::TearDown();
    }
    void key(int code) {
        key_inject(code);
        ASSERT_EQ(frame(), 1);
    }
    void pointer(int x, int y, int buttons) {
        platform::input_script_pointer(x, y, buttons);
        ASSERT_EQ(frame(), 1);
    }
    void click(int x, int y) { CockpitWindowTest::click({x, y}); }
    // A click in the middle of a button of the map's panel.
    void press(int id) {
        for (const hotspot& h : hotspots_tacops)
            if (h.kind == hotspot_button && h.id == id) {
                click((hotspot_scale_x(h.x0) + hotspot_scale_x(h.x1)) / 2, hotspot_scale_y(h.y0 + h.height / 2));
                return;
            }
        ADD_FAILURE() << "no button " << id;
    }

    struct picture {
        int width = 0, height = 0;
        std::vector<uint32_t> argb;
        uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    };
    // One frame saved by the screenshot key, read back.
    picture shot() {
        request_screenshot();
        EXPECT_EQ(frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        const std::string bytes = qvtest::read_file(dir.path() / "SHOTS" / name);
        gpu::decoded_image image;
        picture p;
        if (!gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr))
            return p;
        p.width = image.width;
        p.height = image.height;
        p.argb = image.argb;
        return p;
    }
};

TEST_F(TacopsWindow, AltSOpensTheMapAClickZoomsInAndAltSOrF1ReturnToTheCockpit) {
    const region* home = region_from_handle(player_craft->region);
    ASSERT_NE(home, nullptr);
    const int cockpit = view_mode;
    for (int leave_key : {231, 59}) {
        key(231);
        ASSERT_EQ(view_mode, 32);
        ASSERT_EQ(tacops_region, home);
        const float range = tacops_zoom;
        // Off the middle, where the player's own craft has its label.
        const int x = scene_screen_width() / 4, y = scene_screen_height() / 4;
        pointer(x, y, 0);
        pointer(x, y, 1);
        pointer(x, y, 0);
        EXPECT_EQ(tacops_zoom, range / 2) << leave_key;
        EXPECT_EQ(tacops_view_depth(), 1);
        key(leave_key);
        EXPECT_EQ(tacops_region, nullptr) << leave_key;
        EXPECT_EQ(view_mode, cockpit) << leave_key;
        EXPECT_EQ(tacops_view_depth(), 0);
    }
}

}  // namespace

namespace {

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Every channel within `tolerance`.
bool channels_near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance) return false;
    return true;
}

uint32_t palette_rgb(int index) {
    const palette_colour& c = base_palette[size_t(index & 255)];
    return uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

// `over` laid on `under` with alpha a (0..255).
uint32_t blend(uint32_t over, uint32_t under, int a) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= uint32_t((channel(over, shift) * a + channel(under, shift) * (255 - a)) / 255) << shift;
    return out;
}

TEST_F(TacopsWindow, ThePanelsButtonsSetAWaypointToggleTheLampsAndOpenTheVideoAndScanner) {
    key(231);
    ASSERT_EQ(view_mode, 32);
    craft_record* carrier = craft_record_of(player_craft);
    ASSERT_NE(carrier, nullptr);
    ASSERT_TRUE(carrier->kind_carrier);
    press(1);
    EXPECT_EQ(tacops_mode, 1);
    press(11);
    ASSERT_EQ(tacops_mode, 2);
    EXPECT_EQ(tacops_button_label(17), "CC");

    // ADD, SETPOS and a click on the map: a new waypoint of the carrier's
    // route where the pointer was.
    const int before = waypoints_count(0);
    press(21);
    ASSERT_EQ(waypoints_count(0), before + 1);
    const int added = waypoints_current(0);
    press(23);
    ASSERT_EQ(tacops_pick, tacops_pick_waypoint_position);
    const int w = scene_screen_width(), h = scene_screen_height();
    click(w / 4, h / 3);
    EXPECT_EQ(tacops_pick, tacops_pick_none);
    const waypoint_set* set = waypoint_sets(0);
    ASSERT_NE(set, nullptr);
    const vec3d placed = set->points[added];
    EXPECT_NE(placed.x, 0.0);
    EXPECT_NE(placed.y, 0.0);
    EXPECT_EQ(waypoints_count(0), before + 1);

    // The status column and the lamp rows of the right-hand panel.
    hud_panel_visibility(*carrier) |= 1;
    const std::vector<tacops_status_line> lines = tacops_status_lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].text.rfind("LOCATION:", 0), 0u) << lines[1].text;
    EXPECT_GT(lines[1].text.size(), std::string("LOCATION:").size());
    EXPECT_EQ(lines[2].text.size(), 8u) << lines[2].text;
    EXPECT_EQ(lines[3].text.size(), 10u) << lines[3].text;
    const uint8_t strips = hud_strip_flags(*carrier);
    press(35);
    EXPECT_EQ(hud_strip_flags(*carrier), strips ^ 0x1);
    press(38);
    EXPECT_EQ(hud_strip_flags(*carrier), strips ^ 0x9);

    // VIDEO opens the corner window on the selected craft; PERSCAN opens
    // the scanner.
    tacops_selected = player_craft;
    press(2);
    EXPECT_TRUE(tacops_display_flags & tacops_flag_video);
    EXPECT_EQ(tacops_selected, player_craft);
    press(5);
    EXPECT_EQ(perscan_shown, 1);
}

TEST_F(TacopsWindow, TheSavedFrameShowsTheBarColumnLampsVideoWindowAndHoverList) {
    key(231);
    ASSERT_EQ(view_mode, 32);
    craft_record* carrier = craft_record_of(player_craft);
    ASSERT_NE(carrier, nullptr);
    hud_panel_visibility(*carrier) |= 1;
    hud_strip_flags(*carrier) = 0;
    press(1);
    press(11);
    ASSERT_EQ(tacops_mode, 2);
    const int w = scene_screen_width(), h = scene_screen_height();
    // Before: no lamps, no video window, the pointer off every label.
    pointer(w / 2, h / 8, 0);
    const picture before = shot();
    ASSERT_EQ(before.width, w);
    ASSERT_EQ(before.height, h);

    hud_strip_flags(*carrier) = 0x1;
    tacops_display_flags |= tacops_flag_video;
    tacops_selected = player_craft;
    // The player's own label lies in the middle of the map.
    pointer(w / 2, h / 2, 0);
    ASSERT_GT(tacops_label_count, 0);
    const picture after = shot();
    ASSERT_EQ(after.width, w);
    const auto sx = [](int v) { return hotspot_scale_x(v); };
    const auto sy = [](int v) { return hotspot_scale_y(v); };
    constexpr uint32_t frame_colour = 0xFFC000;
    // A frame pixel of a button, within one pixel of its line.
    const auto framed = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (channels_near(after.at(x, y + dy), frame_colour, 24)) return true;
        return false;
    };
    // The bar in waypoint mode: MENU, the Close button, ADD and the order.
    for (int id : {1, 14, 21, 25}) {
        const hotspot* b = nullptr;
        for (const hotspot& r : hotspots_tacops)
            if (r.kind == hotspot_button && r.id == id) b = &r;
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(framed((sx(b->x0) + sx(b->x1)) / 2, sy(b->y0))) << id;
    }
    // The status column: the date in the HUD colour right of the map.
    const uint32_t text_colour = palette_rgb(hud_color());
    int lit = 0;
    for (int y = sy(420) - 8; y <= sy(420) + 8; ++y)
        for (int x = w - sx(90); x < w - sx(8) + 2; ++x) lit += channels_near(after.at(x, y), text_colour, 40);
    EXPECT_GE(lit, 10);
    // The first FC lamp laid over what was there before.
    const int lx = sx(572) + 1, ly = sy(328) + 1;
    const uint32_t lamp = blend(palette_rgb(tacops_lamp_colour(0, 0)), before.at(lx, ly), 0xC0);
    EXPECT_TRUE(channels_near(after.at(lx, ly), lamp, 24)) << std::hex << after.at(lx, ly) << " " << lamp;
    // The video window's left side, right of the open bar.
    int x1, x2, y1, y2;
    tacops_video_rect(x1, x2, y1, y2);
    bool side = false;
    for (int dx = -1; dx <= 1; ++dx) side |= channels_near(after.at(x1 + dx, (y1 + y2) / 2), frame_colour, 24);
    EXPECT_TRUE(side);
    // The hover list beside the pointer.
    int changed = 0;
    for (int y = h / 2 - 40; y <= h / 2 + 40; ++y)
        for (int x = std::max(0, w / 2 - 200); x < std::min(w, w / 2 + 200); ++x)
            changed += !channels_near(after.at(x, y), before.at(x, y), 40);
    EXPECT_GE(changed, 300);
}

}  // namespace
