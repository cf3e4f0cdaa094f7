// LOGISTIX on the OpenGL device with the demo data: the power page after
// its sweep, the cargo page with the category strip unrolled by a scripted
// mouse, and the load-out page of a fighter with its slots, read back from
// the frame.
#include <gtest/gtest.h>

#include <cstring>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/frontend/kit_gl_fixture.h"

namespace {

constexpr uint32_t gl_green = 0xff00aa00u, gl_red = 0xffaa0000u, gl_yellow = 0xffffff00u, gl_grey = 0xffaaaaaau;

class LogistixGl;
LogistixGl* logistix_gl_self = nullptr;
int logistix_gl_presents = 0;
int logistix_gl_strip_yellow = 0;  // the most yellow pixels a present showed in the strip
int logistix_gl_strip_x = 0;

class LogistixGl : public KitGl {
protected:
    void SetUp() override {
        KitGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(config.build());
        gamedata_set = set;
        multiplayer_program = false;
        gamedata_load();
        assets_load(set);
        Initialize_System();
        ASSERT_TRUE(fe_font_create(fe_font));
        gamer = new GAMER_CLASS();
        std::strcpy(gamer->asset_model, "Maravel fleet carrier");
        gamer->new_game(7);
        gamer->dock_location[0] = 0;
        active_screen = screen_logistix;
        fe_update_ship_mode();
    }
    void TearDown() override {
        logistix_reset();
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        entity_table.clear();
        fe_release_system();
        fe_release_shared_bitmaps();
        fe_font_delete(fe_font);
        gamedata_free();
        asset_manager.clear();
        gamedata_set = 0;
        config.tear_down();
        scene_host_hooks = {};
        KitGl::TearDown();
    }

public:
    // Pixels of the rectangle (inclusive) near the colour.
    int count(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 40) {
        gfx->flushText();
        gfx->flushStates();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += qvgl::channels_near(pixel(x, y), colour, tolerance);
        return n;
    }
    int entry(const char* name) {
        const AssetClass* a = gamer->asset_class();
        for (int e = 0; a && e < a->power_count(); ++e)
            if (a->power_at(e)->name == name) return e;
        ADD_FAILURE() << name;
        return 0;
    }
};

TEST_F(LogistixGl, ThePowerPageAfterItsSweep) {
    GAMER_CLASS& g = *gamer;
    // Life support at its maximum, the engine off, nothing spare.
    for (int k = 0; k < 20; ++k) g.power[k] = 0;
    const int life = entry("main life support"), engine = entry("engine");
    g.power[life] = 80;
    g.aux_power = 0;
    g.reactor_output = 80;
    g.items[71] = 950;
    g.items[58] = 10;
    logistix_power_page_draw();
    // The full slider reaches the track's end; the empty one shows its 4 pixels.
    const int life_fill = 73 + 17 * life + 5, engine_fill = 73 + 17 * engine + 5;
    const uint32_t fill_colour = pixel(505 + 14 + 1, life_fill);
    EXPECT_GT(int(fill_colour >> 8 & 255), 0x60) << std::hex << fill_colour;  // the green fill
    EXPECT_TRUE(qvgl::channels_near(pixel(505 + 14 + 38, life_fill), fill_colour, 60)) << std::hex
                                                                                         << pixel(505 + 14 + 38, life_fill);
    EXPECT_TRUE(qvgl::channels_near(pixel(505 + 14 + 2, engine_fill), fill_colour, 60));
    EXPECT_FALSE(qvgl::channels_near(pixel(505 + 14 + 20, engine_fill), fill_colour, 60));
    // " 80" in green and "OFF" in red at the right edge.
    EXPECT_GT(count(575, 74 + 17 * life, 612, 74 + 17 * life + 13, gl_green), 8);
    EXPECT_GT(count(575, 74 + 17 * engine, 612, 74 + 17 * engine + 13, gl_red), 8);
    // Spare power 0 in red; the radine count in green, the iridium's in red.
    EXPECT_GT(count(250, 98 + 17 * 8, 280, 98 + 17 * 8 + 13, gl_red), 4);
    EXPECT_GT(count(250, 340, 280, 353, gl_green), 8);
    EXPECT_GT(count(250, 374, 280, 387, gl_red), 4);
    // The labels in grey.
    EXPECT_GT(count(30, 98, 200, 111, gl_grey), 20);
    EXPECT_GT(count(320, 74 + 17 * life, 480, 74 + 17 * life + 13, gl_grey), 20);
}

TEST_F(LogistixGl, TheCargoPageWithTheCategoryStripUnrolled) {
    for (int item = 83; item <= 94; ++item) gamer->items[item] = 0;
    gamer->items[85] = 12;
    logistix_cargo_page(1);
    // The bays' labels, and the pod's 500 free in green.
    EXPECT_GT(count(340, 90, 440, 103, gl_grey), 20);
    EXPECT_GT(count(550, 190, 590, 203, gl_green), 8);
    // The category button at y 40, centred on x 170: pressed, its strip
    // unrolls below it and the mouse picks the third category.
    const fe_bitmap& button = logistix_category_buttons[0][1];
    ASSERT_GT(button.height, 0);
    const int strip_top = 40 + button.height;
    logistix_gl_self = this;
    logistix_gl_presents = 0;
    logistix_gl_strip_yellow = 0;
    logistix_gl_strip_x = 170 - button.width / 2;
    static int strip_top_y = 0;
    strip_top_y = strip_top;
    gl_mouse_x = 170;
    gl_mouse_y = strip_top + 2 * button.height + button.height / 2;
    gl_buttons = 0;
    scene_host_hooks.present_frame = [] {
        ++logistix_gl_presents;
        logistix_gl_strip_yellow =
            std::max(logistix_gl_strip_yellow, logistix_gl_self->count(logistix_gl_strip_x, strip_top_y,
                                                                       logistix_gl_strip_x + 127, strip_top_y + 180,
                                                                       gl_yellow));
    };
    gl_pumps = 0;
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        // Click once the strip has shown a few frames, then let go (a strip
        // that never presents fails, it does not hang).
        if (logistix_gl_presents >= 8 || gl_pumps > 2000000) gl_buttons = gl_buttons ? 0 : 1;
    };
    fe_hotspot spot{};
    spot.value = 0;
    logistix_category_menu(&spot);
    EXPECT_GE(logistix_gl_presents, 8);
    EXPECT_GT(logistix_gl_strip_yellow, 20) << "the category under the mouse lit";
    EXPECT_EQ(logistix_category, 2);
    EXPECT_EQ(logistix_first_item, 83);
    // The list of raw materials: the held ore in grey, the others dark.
    const int held_row = 75 + 15 * 2;
    EXPECT_GT(count(44, held_row, 200, held_row + 12, gl_grey), 20);
    EXPECT_EQ(count(44, 75, 200, 87, gl_grey, 20), 0);
    EXPECT_GT(count(44, 75, 200, 87, 0xff5a5f64u, 12), 10);
}

TEST_F(LogistixGl, TheLoadoutPageWithItsSlots) {
    GAMER_CLASS& g = *gamer;
    g.craft_group = 1;
    g.craft_index = 0;
    fe_update_ship_mode();
    for (int k = 0; k < 10; ++k) g.fc[0].weapons[k] = empty_item;
    g.fc[0].weapons[0] = g.fc[0].weapons[1] = 304;
    g.fc[0].weapons[2] = 305;
    logistix_loadout_page(1);
    ASSERT_EQ(logistix_loadout_items, (std::vector<int>{304, 305, 306}));
    // Armed items in grey, the unarmed one dark; one holder: the ten slots,
    // 7 free in yellow.
    EXPECT_GT(count(44, 75, 200, 87, gl_grey), 20);
    EXPECT_GT(count(44, 105, 200, 117, 0xff5a5f64u, 12), 10);
    EXPECT_GT(count(340, 90, 440, 103, gl_grey), 20);
    EXPECT_GT(count(560, 90, 590, 103, gl_yellow), 4);
    EXPECT_EQ(count(340, 115, 440, 128, gl_grey), 0);
    // The armed item chosen, then one more slot armed with it.
    fe_hotspot spot{};
    spot.value = 0;
    logistix_item_clicked(&spot);
    EXPECT_EQ(logistix_amount, 2);
    EXPECT_GT(count(340, 275, 560, 288, gl_grey), 20);
    spot.value = 1;
    logistix_slot_changed(&spot);
    EXPECT_EQ(logistix_amount, 3);
    EXPECT_EQ(int{g.fc[0].weapons[3]}, 304);
    EXPECT_GT(count(560, 90, 590, 103, gl_yellow), 4);  // 6 free
}

}  // namespace
