// The display frames drawn through GfxD3D on Mesa's software renderer at
// 800 x 600, read back: each outline where the layout puts it, bright and
// dim, the side between the tab's edges left open, and the tabs of the
// carrier and of a ground vehicle; then the carrier's whole HUD frame with
// the demo icon sheet, read back and saved as a screenshot: the last chosen
// display bright and the mode and page buttons tinted lit or unlit; then
// each cockpit and the on-foot view with their status blocks, gauges, fleet
// lamps, lamp row and status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvgl::channels_near;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kBright = 0xFFFFA92Au, kDim = 0xFFA06A1Au;

int screen_w = 800, screen_h = 600;
dynamic* player = nullptr;

// 640 x 480 units on the 800 x 600 screen.
int sx(int v) { return v * 800 / 640; }
int sy(int v) { return v * 600 / 480; }

class DisplayFramesGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        dynamics_import.player_craft = [] { return player; };
        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &screen_w;
        scene_host_hooks.screen_height = &screen_h;
        palette_load(0);
        begin();
    }
    void TearDown() override {
        if (::gfx == gfx.get()) {
            gfx->endScene();
            g2d_kinds_reset();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        dynamics_import.player_craft = nullptr;
        player = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvgl::DeviceFixture::TearDown();
    }
    void begin() {
        gfx->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, 799, 599);
    }
    void again() {
        gfx->endScene();
        begin();
    }
    // The pixel at 640 x 480 units (x, y).
    uint32_t at(int x, int y) { return backPixel(sx(x), sy(y)); }
    // The brightest pixel of a button's rectangle (its label; edges are filtered).
    uint32_t label(int x1, int y1, int x2, int y2) {
        uint32_t best = 0;
        int best_sum = -1;
        for (int y = sy(y1); y <= sy(y2); ++y)
            for (int x = sx(x1); x <= sx(x2); ++x) {
                const uint32_t p = backPixel(x, y);
                const int sum = int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
                if (sum > best_sum) best_sum = sum, best = p;
            }
        return best;
    }
    static int sum(uint32_t p) { return int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255); }
    // Saves the frame as a screenshot file and reads it back (empty when it
    // cannot be decoded).
    static gpu::decoded_image screenshot(const std::string& path) {
        g2d_screenshot(path.c_str());
        const std::string bytes = qvtest::read_file(path);
        gpu::decoded_image image;
        std::string error;
        EXPECT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
            << error;
        return image;
    }
    Gfx* saved = nullptr;
};

TEST_F(DisplayFramesGl, RadarFrameBrightAndDimInACarrierAndAGroundVehicle) {
    struct kind_case {
        int slot;
        bool tab_from_350;
    };
    for (const kind_case c : {kind_case{0, true}, kind_case{33, false}}) {
        SCOPED_TRACE(c.slot);
        player = craft_record_at(c.slot);
        for (const uint32_t colour : {kBright, kDim}) {
            again();
            const int r = int(colour >> 16 & 255), g = int(colour >> 8 & 255), b = int(colour & 255);
            hud_draw_radar_frame(r, g, b);
            g2d_kinds_reset();  // the batch has drawn
            EXPECT_TRUE(channels_near(at(300, 344), colour));  // top
            EXPECT_TRUE(channels_near(at(300, 477), colour));  // bottom
            EXPECT_TRUE(channels_near(at(419, 400), colour));  // right side
            EXPECT_TRUE(channels_near(at(219, 440), colour));  // left side below the tab
            EXPECT_TRUE(channels_near(at(200, 390), colour));  // the tab's outer edge
            EXPECT_TRUE(channels_near(at(210, 404), colour));  // the tab's bottom
            // Open between the tab's edges; nothing inside the display.
            EXPECT_TRUE(channels_near(at(219, 380), kBlack));
            EXPECT_TRUE(channels_near(at(300, 400), kBlack));
            // The tab's top: 350 on the carrier, 12 units lower in a ground vehicle.
            EXPECT_TRUE(channels_near(at(210, 350), c.tab_from_350 ? colour : kBlack));
            EXPECT_TRUE(channels_near(at(210, 362), c.tab_from_350 ? kBlack : colour));
        }
    }
}

TEST_F(DisplayFramesGl, NavigationTabOnTheRightAndVisualDataTabByKind) {
    struct kind_case {
        int slot;
        int nav_bottom, vdd_top, vdd_bottom;
    };
    for (const kind_case c : {kind_case{0, 474, 351, 465}, kind_case{33, 460, 365, 437}}) {
        SCOPED_TRACE(c.slot);
        player = craft_record_at(c.slot);
        again();
        hud_draw_nav_display_frame(255, 169, 42);
        hud_draw_vdd_frame(160, 106, 26);
        g2d_kinds_reset();
        EXPECT_TRUE(channels_near(at(100, 344), kBright));
        EXPECT_TRUE(channels_near(at(2, 400), kBright));    // the left side, whole
        EXPECT_TRUE(channels_near(at(218, 440), kBright));  // the tab's outer edge
        EXPECT_TRUE(channels_near(at(207, c.nav_bottom), kBright));
        EXPECT_TRUE(channels_near(at(207, 416), kBright));  // the tab's top
        EXPECT_TRUE(channels_near(at(198, 380), kBright));  // the side above the tab
        EXPECT_TRUE(channels_near(at(198, 440), kBlack));   // open beside the tab
        EXPECT_TRUE(channels_near(at(540, 344), kDim));
        EXPECT_TRUE(channels_near(at(430, c.vdd_top), kDim));
        EXPECT_TRUE(channels_near(at(430, c.vdd_bottom), kDim));
        EXPECT_TRUE(channels_near(at(422, 400), kDim));
    }
}

// With the demo data's icon sheets as the device's texture set.
class HudGl : public DisplayFramesGl {
protected:
    void SetUp() override {
        DisplayFramesGl::SetUp();
        if (HasFatalFailure()) return;
        pushed = true;
        resfs_archive_defs.push_back(
            {"hudart", {{(qvtest::demo_working() / "reslib3").string() + "/", false, {"*"}}}});
        gfx->textureSetB = resfs_open("hudart");
        ASSERT_GT(gfx->textureSetB, 0);
    }
    void TearDown() override {
        g2d_fonts_shutdown();
        g2d_texture_cache_clear();
        g2d_current_material = nullptr;
        g2d_alpha_bitmap = nullptr;
        bitmap_free_all();
        if (gfx && gfx->textureSetB > 0) resfs_close_set(gfx->textureSetB);
        if (pushed) resfs_archive_defs.pop_back();
        hud_view_rect = {};
        hud_frame_reset();
        hotspot_tables_reset();
        DisplayFramesGl::TearDown();
    }
    bool pushed = false;
};

TEST_F(HudGl, CarrierHudWithItsFramesAndButtons) {
    craft_record& carrier = *craft_record_at(0);
    for (uint8_t& t : carrier.display_toggles) t = 1;
    player = &carrier;
    active_display(carrier) = 1;    // the navigation display chosen last
    radar_target_mode(carrier) = 2;  // space
    nav_page(carrier) = 0;
    vdd_page(carrier) = 7;
    hud_draw(camera_frame, nullptr);
    // The frames: navigation bright, the others dim.
    EXPECT_TRUE(channels_near(at(100, 344), kBright));
    EXPECT_TRUE(channels_near(at(300, 344), kDim));
    EXPECT_TRUE(channels_near(at(540, 344), kDim));
    // A lit button's label is yellow, an unlit one's blue.
    const uint32_t space = label(201, 351, 220, 361), air = label(201, 363, 220, 375);
    EXPECT_GT(space >> 16 & 255, 0x80u);
    EXPECT_LT(space & 255, 0x80u);
    EXPECT_GT(air & 255, 0x80u);
    EXPECT_LT(air >> 16 & 255, 0x80u);
    const uint32_t mask = label(423, 450, 442, 464), system = label(423, 352, 442, 364);
    EXPECT_GT(mask >> 16 & 255, 0x80u);
    EXPECT_GT(system & 255, 0x80u);
    // The frame as a screenshot file.
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "hud.png").string();
    const gpu::decoded_image image = screenshot(path);
    ASSERT_EQ(image.width, 800);
    EXPECT_TRUE(channels_near(image.argb[size_t(sy(344) * 800 + sx(100))], kBright));
    EXPECT_TRUE(channels_near(image.argb[size_t(sy(344) * 800 + sx(300))], kDim));
}

// One picture per craft kind and on foot, with fixed clocks: every status
// block's and fleet lamp's box, the armour gauge three quarters lit, the
// lamp row's first lamp and the status line where the layout puts them.
TEST_F(HudGl, BlocksLampsAndStatusLineOfEachCockpitAndOnFoot) {
    static int blink_phase = 0;
    scene_host_hooks.hud_blink = [] { return 0; };
    scene_host_hooks.blink_phase = &blink_phase;
    object_class_list.clear();
    object_class_list.push_back({"flyer.3D", "flyer", 0x20});
    struct kind_case {
        const char* name;
        int slot;
    };
    const kind_case cases[] = {{"carrier", 0}, {"fighter", 1}, {"shuttle", 17}, {"rover", 33}, {"on foot", 66}};
    qvtest::TempDir dir;
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        craft_record& craft = *craft_record_at(c.slot);
        craft.class_index = 0;
        craft.region = region_handle(0);
        craft.armour = 75;
        craft.armour_max = 100;
        hud_panel_visibility(craft) = 3;
        player = &craft;
        hud_draw(camera_frame, nullptr);
        g2d_kinds_reset();
        const hotspot* table = hotspot_table_for_player();
        if (c.slot == 66) {
            // The status line, centred at the bottom.
            EXPECT_GT(sum(label(200, 410, 440, 420)), 150);
            // No lamp row.
            EXPECT_LT(sum(label(200, 327, 440, 337)), 30);
        } else {
            ASSERT_NE(table, nullptr);
            // Every status block's and fleet lamp's box: its outline drawn.
            hud_block_state state;
            int blocks = 0, lamps = 0;
            for (const hotspot* h = table; h->id != 0; ++h) {
                const bool block = (h->flags & hotspot_left_column) && hud_status_block_content(h->id, state).known;
                const bool lamp = (h->flags & hotspot_right_column) && hud_fleet_lamp_content(h->id, state, false).known;
                if (!block && !lamp) continue;
                blocks += block, lamps += lamp;
                SCOPED_TRACE(h->id);
                EXPECT_GT(sum(backPixel(sx((h->x0 + h->x1) / 2 + 4), sy(h->y0 + h->height))), 60);
                // The armour gauge: three quarters of its 32 units lit.
                if (h->id == 42) {
                    EXPECT_GT(sum(label(h->x1 + 5, h->y0 + 3, h->x1 + 20, h->y0 + 8)), 200);
                    EXPECT_LT(sum(label(h->x1 + 31, h->y0 + 3, h->x1 + 34, h->y0 + 8)), 30);
                }
            }
            EXPECT_GT(blocks, 3);
            EXPECT_GT(lamps, 0);
            // The lamp row's first lamp, and the status line at the left.
            const int n = int(hud_lamp_row_lamps(craft).size());
            const int left = hud_lamp_left(0, n);
            EXPECT_GT(sum(label(left + 2, 327, left + 25, 337)), 150);
            EXPECT_GT(sum(label(1, 325, 120, 335)), 150);
        }
        const std::string path = (dir.path() / (std::string("hud_") + std::to_string(c.slot) + ".png")).string();
        const gpu::decoded_image image = screenshot(path);
        ASSERT_EQ(image.width, 800);
        player = nullptr;
        hud_frame_reset();
        hotspot_tables_reset();
    }
    object_class_list.clear();
}

// The fighter's and the rover's flight symbols on screen, saved as a
// screenshot: the fighter's velocity marker and horizon rung at the HUD
// centre and its heading above the view; the rover (no flying class) only
// the heading.
TEST_F(HudGl, FlightSymbolsOfTheFighterAndTheRover) {
    static int blink_phase = 0;
    scene_host_hooks.hud_blink = [] { return 0; };
    scene_host_hooks.blink_phase = &blink_phase;
    object_class_list.clear();
    object_class_list.push_back({"flyer.3D", "flyer", 0x20});
    object_class_list.push_back({"rover.3D", "rover", 0});
    hud_center_y = 300 - 25;  // half the height, raised by 20 units
    // The brightest pixel sum in a rectangle of screen pixels.
    auto brightest = [this](int x1, int y1, int x2, int y2) {
        int best = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) best = std::max(best, sum(backPixel(x, y)));
        return best;
    };
    struct flyer_case {
        const char* name;
        int slot, class_index;
        bool flight_hud;
    };
    const flyer_case cases[] = {{"fighter", 1, 0, true}, {"rover", 33, 1, false}};
    qvtest::TempDir dir;
    for (const flyer_case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        craft_record& craft = *craft_record_at(c.slot);
        craft.class_index = int16_t(c.class_index);
        craft.transform.set_axis(0, 1, 0, 0);
        craft.transform.set_axis(1, 0, 1, 0);
        craft.transform.set_axis(2, 0, 0, 1);
        craft.velocity = {100, 0, 0};
        craft.attitude_cos_roll = 1 << 30;
        hud_panel_visibility(craft) = 0;
        player = &craft;
        hud_draw(camera_frame, nullptr);
        g2d_kinds_reset();
        const uint32_t hud = hud_palette_argb(hud_color());
        // The heading above the view.
        EXPECT_GT(brightest(385, 140, 415, 165), 150);
        // The marker's right arm, the horizon rung right of it, the boresight
        // (colour 4: no energy for a shot).
        EXPECT_EQ(channels_near(backPixel(409, 275), hud), c.flight_hud);
        EXPECT_EQ(channels_near(backPixel(432, 275), hud), c.flight_hud);
        EXPECT_EQ(channels_near(backPixel(397, 275), hud_palette_argb(4)), c.flight_hud);
        const std::string path = (dir.path() / (std::string("flight_") + c.name + ".png")).string();
        const gpu::decoded_image image = screenshot(path);
        ASSERT_EQ(image.width, 800);
        EXPECT_EQ(channels_near(image.argb[size_t(275 * 800 + 432)], hud), c.flight_hud);
        player = nullptr;
        hud_frame_reset();
        hotspot_tables_reset();
    }
    hud_center_y = 0;
    object_class_list.clear();
}

// The visual data display's System Status page in the carrier and in the
// fighter, saved as a screenshot: each lamp where the layout puts it, a
// sound system's lamp red, a worn one's yellow.
TEST_F(HudGl, SystemStatusPageInTheCarrierAndTheFighter) {
    static int blink_phase = 0;
    scene_host_hooks.hud_blink = [] { return 0; };
    scene_host_hooks.blink_phase = &blink_phase;
    auto gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
    std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
    for (int i = 0; i < component_index_count; ++i) gamer->component(i)->condition = 100;
    gamer->power[19] = 10;
    ASSERT_EQ(asset_manager.parse("CLASS SHIP\n{\n  ASSET { CARRIER, COMMAND, SHIP, Ship asset, 1 }\n}\n"), 0);
    std::memcpy(gamer->asset_model, "Ship asset", 11);
    // The brightest pixel of a lamp's cell at (x, y), 30 x 25 pixels.
    auto lamp = [this](int x, int y) {
        uint32_t best = 0;
        for (int py = y; py < y + 25; ++py)
            for (int px = x; px < x + 30; ++px)
                if (sum(backPixel(px, py)) > sum(best)) best = backPixel(px, py);
        return best;
    };
    auto red = [](uint32_t p) { return int(p >> 16 & 255) > 0x40 && int(p >> 8 & 255) < 0x20 && int(p & 255) < 0x20; };
    auto yellow = [](uint32_t p) {
        const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
        return r > 0x60 && g > 0x60 && std::abs(r - g) < 0x20 && b < 0x30;
    };
    struct kind_case {
        const char* name;
        int slot;
        int first_x, first_y;  // the first lamp's corner (800 x 600, display inset by 2)
        int worn_component;     // made worn: the second lamp of the first row
    };
    const kind_case cases[] = {{"carrier", 0, 580, 461, 50}, {"fighter", 1, 594, 476, 65 + 6}};
    qvtest::TempDir dir;
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        craft_record& craft = *craft_record_at(c.slot);
        craft.owner_slot = int16_t(c.slot);
        craft.reactor_on = 1;
        craft.engines_on = 1;
        vdd_page(craft) = 0;
        player = &craft;
        for (int i = 0; i < component_index_count; ++i) gamer->component(i)->condition = 100;
        gamer->component(c.worn_component)->condition = 50;
        hud_draw_vdd(w_units(442), h_units(344), w_units(637), h_units(477));
        g2d_kinds_reset();
        // The carrier's first row: icons 0 {51, 50} (worn: 50), 20 {2}; the
        // fighter's: 24 {0}, 0 {6} (worn).
        EXPECT_TRUE(red(lamp(c.first_x, c.first_y + 27))) << std::hex << lamp(c.first_x, c.first_y + 27);
        EXPECT_TRUE(yellow(lamp(c.slot == 0 ? c.first_x : c.first_x + 32, c.first_y)))
            << std::hex << lamp(c.first_x + 32, c.first_y);
        // Nothing left of the first lamp inside the display.
        EXPECT_LT(sum(lamp(c.first_x - 32, c.first_y)), 200);
        const std::string path = (dir.path() / (std::string("vdd_") + c.name + ".png")).string();
        const gpu::decoded_image image = screenshot(path);
        ASSERT_EQ(image.width, 800);
        player = nullptr;
    }
    asset_manager.clear();
    gamer = nullptr;
}

}  // namespace
