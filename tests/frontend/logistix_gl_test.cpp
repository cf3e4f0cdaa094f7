// LOGISTIX on the OpenGL device with the demo data: the power page after
// its sweep, the cargo page with the category strip unrolled by a scripted
// mouse, the load-out page of a fighter with its slots, the systems page's
// list with a highlighted row and its parts panel, a repair status and a
// fighter's service quote, read back from the frame.
#include <gtest/gtest.h>

#include <cstring>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t gl_green = 0xff00aa00u, gl_red = 0xffaa0000u, gl_yellow = 0xffffff00u, gl_grey = 0xffaaaaaau;

class LogistixGl;
LogistixGl* logistix_gl_self = nullptr;
int logistix_gl_presents = 0;
int logistix_gl_strip_yellow = 0;  // the most yellow pixels a present showed in the strip
int logistix_gl_strip_x = 0;

class LogistixGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        new_carrier();
        gamer->dock_location[0] = 0;
        active_screen = screen_logistix;
        fe_update_ship_mode();
    }
    void TearDown() override {
        logistix_reset();
        unload_data();
        KitDataGl::TearDown();
    }

public:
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

TEST_F(LogistixGl, ADecksSystemListWithAHighlightedRowAndItsPartsPanel) {
    GAMER_CLASS& g = *gamer;
    // The engine: damaged, its upgrade held, one part of two in the stores.
    component_record& engine = g.components[52];
    engine.condition = 60;
    engine.update_state();
    engine.parts_needed[0] = 1;
    engine.parts_needed[1] = 2;
    g.items[152] = 1;
    logistix_systems_page_draw();
    // The type strip slid in: four quarters, each a spot.
    int types = 0;
    for (const fe_hotspot* s = fe_layers[2]; s; s = s->next) types += s->callback == logistix_craft_type_clicked;
    EXPECT_EQ(types, 4);
    fe_pass_button = 1;
    fe_hotspot deck{};
    deck.value = 2;  // deck 3: components 24 to 55
    logistix_craft_selected(&deck);
    const std::vector<int> deck3 = logistix_listed_systems(0, 2);
    const int row = int(std::find(deck3.begin(), deck3.end(), 52 - 24) - deck3.begin());
    ASSERT_LT(row, 18);
    fe_hotspot pick{};
    pick.value = 52 - 24;
    pick.top = 75 + 17 * row;
    logistix_system_clicked(&pick);
    fe_pass_button = 0;
    EXPECT_EQ(logistix_system, 52 - 24);
    const int y = 75 + 17 * row;
    // The chosen row filled in its colour (yellow, damaged); the rows in
    // their colours: the other systems whole in light green.
    EXPECT_GT(count(400, y + 1, 560, y + 12, gl_yellow), 400);
    EXPECT_GT(count(331, 75, 500, 75 + 17 * 18, 0xff55ff55u), 100);
    // The panel: the upgrade's line (needed 1, held 2: yellow) and the
    // part's below the repair button (needed 2, held 1: red); the enabled
    // upgrade button's yellow caption.
    EXPECT_GT(count(51, 270, 300, 282, gl_yellow), 20);
    EXPECT_GT(count(51, 300, 300, 312, gl_red), 20);
    const int h = logistix_action_buttons[2][1].height;
    ASSERT_GT(h, 0);
    EXPECT_GT(count(45, 2 * h + 354, 300, 3 * h + 354, gl_yellow), 20);
}

// The hover callback redraws the craft's picture on every pass while the
// pointer rests: the kept picture draws the same each time, and again after
// the page released it.
TEST_F(LogistixGl, TheHoveredCraftsPictureDrawsTheSameOnEveryPass) {
    logistix_systems_page_draw();
    const auto picture = [this] {
        gfx->flushText();
        gfx->flushStates();
        std::vector<uint32_t> area;
        for (int y = 40; y < 200; y += 4)
            for (int x = 50; x < 306; x += 4) area.push_back(pixel(x, y));
        return area;
    };
    logistix_craft_picture(0);
    const std::vector<uint32_t> first = picture();
    int lit = 0;
    for (uint32_t c : first) lit += (c & 0xFFFFFFu) != 0;
    ASSERT_GT(lit, 100);  // the carrier's picture is there
    for (int pass = 0; pass < 3; ++pass) {
        logistix_craft_picture(0);
        EXPECT_EQ(picture(), first) << pass;
    }
    logistix_systems_release();
    logistix_systems_page_draw();
    logistix_craft_picture(0);
    EXPECT_EQ(picture(), first);
}

TEST_F(LogistixGl, ARepairStatus) {
    GAMER_CLASS& g = *gamer;
    component_record& c = g.components[4];
    c.condition = 55;
    c.update_state();
    logistix_systems_page_draw();
    c.set_repair_kind(1);
    g.repair_component(4, 0);
    g.assign_more_engineers(4, 2);
    ASSERT_EQ(c.state, component_under_repair);
    // The schedule word of a scheduled repair is the panel's own ninth word.
    msgtree_read_buffer("PAPI_SCHEDULED \"SCHEDULED\"\nLOGISTIX_REPAIRSTAT9 \"SCHEDULED\"\n");
    ASSERT_STREQ(c.schedule_text(), msgtree_lookup("LOGISTIX_REPAIRSTAT9"));
    logistix_repair_status(4, false);
    msgtree_free();
    const int h = logistix_action_buttons[4][0].height;
    const int top = 250 + h + 4;
    // Labels in grey, values in yellow, the schedule word in cyan.
    EXPECT_GT(count(45, top, 190, top + 14 * 7, gl_grey), 100);
    EXPECT_GT(count(200, top + 14, 300, top + 14 * 6, gl_yellow), 40);
    EXPECT_GT(count(200, top + 14 * 6, 300, top + 14 * 7, 0xff55ffffu), 10);
    // The add and remove arrows both answer.
    int arrows = 0;
    for (const fe_hotspot* s = fe_layers[4]; s; s = s->next) arrows += s->callback == logistix_engineers_changed;
    EXPECT_EQ(arrows, 2);
}

TEST_F(LogistixGl, AFightersQuote) {
    GAMER_CLASS& g = *gamer;
    g.craft_group = 1;
    g.craft_index = 0;
    fe_update_ship_mode();
    std::snprintf(g.dock_location, sizeof g.dock_location, "%s", "SLAG REEF");
    g.set_market_base(0);
    market* shop = market_from_handle(g.market);
    ASSERT_NE(shop, nullptr);
    component_record& c = g.fc[0].components[0];
    c.condition = 50;
    c.update_state();
    std::memset(c.parts_needed, 0, sizeof c.parts_needed);
    c.parts_needed[1] = 2;
    const system_entry* row = system_row(c.type);
    ASSERT_NE(row, nullptr);
    ASSERT_GE(row->part_count, 2);
    shop->stock[row->parts[1]] = 5;
    g.credits = 1000000;
    logistix_systems_page_draw();
    ASSERT_EQ(fe_ship_kind_cache, 1);
    logistix_repair_quote(65);
    // The repair button enabled (its yellow caption), the time and the cost
    // lines in grey below it; the service button of a craft at a station.
    const int h = logistix_action_buttons[4][1].height;
    EXPECT_GT(count(45, 250, 300, 250 + h, gl_yellow), 20);
    EXPECT_GT(count(45, 250 + h + 2, 300, 250 + h + 28, gl_grey), 60);
    int service = 0;
    for (const fe_hotspot* s = fe_layers[3]; s; s = s->next) service += s->callback == logistix_service_craft;
    EXPECT_EQ(service, 1);
}

}  // namespace
